// The sanitizers' options for the sanitized unit tests, built in so that they hold however
// the tests are run (ctest, by hand, test discovery): the first report ends the run with a
// failure, leaks included; the environment's ASAN_OPTIONS and UBSAN_OPTIONS still override.
extern "C" const char* __asan_default_options()
{
    return "halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1";
}

extern "C" const char* __ubsan_default_options()
{
    return "halt_on_error=1:print_stacktrace=1";
}
