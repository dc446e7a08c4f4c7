#pragma once

#include <string>
#include <utility>
#include <variant>

namespace base {

// What kind of failure an Error is, so that callers tell failures apart by this and never by
// their text.
enum class ErrorKind {
    Failed,   // the operation did not work
    Refused,  // the system or a rule said no to this one request (another client holds it)
    Absent,   // the facility does not exist here at all (not in this session)
    Invalid,  // the request itself is malformed: a bad argument, name or value
};

// A failure with the text a person reads.
struct Error {
    std::string text;
    ErrorKind kind = ErrorKind::Failed;
};

// A value or an Error. Small on purpose: callers check ok() and take one side.
template <class T>
class Result {
public:
    Result(T value) : m_value(std::move(value)) {}
    Result(Error error) : m_value(std::move(error)) {}

    bool ok() const { return std::holds_alternative<T>(m_value); }
    T& value() { return std::get<T>(m_value); }
    const T& value() const { return std::get<T>(m_value); }
    const Error& error() const { return std::get<Error>(m_value); }

private:
    std::variant<T, Error> m_value;
};

// Success or an Error, for operations that give nothing back.
class Outcome {
public:
    Outcome() = default;
    Outcome(Error error) : m_error(std::move(error)), m_failed(true) {}

    static Outcome success() { return {}; }
    bool ok() const { return !m_failed; }
    const Error& error() const { return m_error; }

private:
    Error m_error;
    bool m_failed = false;
};

}  // namespace base

// Returns the Error of a failed Outcome or Result from the enclosing function, which gives an
// Outcome or a Result.
#define PLOVET_TRY(expression)                                      \
    do {                                                            \
        if (auto&& plovet_tried = (expression); !plovet_tried.ok()) \
            return plovet_tried.error();                            \
    } while (false)

// Sets `target` (a declaration such as `auto name`, or a variable) to the value of a
// Result, or returns the Result's Error from the enclosing function.
#define PLOVET_TRY_ASSIGN(target, expression) \
    PLOVET_TRY_ASSIGN_AT(PLOVET_TRY_JOIN(plovet_tried_, __LINE__), target, expression)

#define PLOVET_TRY_JOIN(a, b) PLOVET_TRY_JOIN_NOW(a, b)
#define PLOVET_TRY_JOIN_NOW(a, b) a##b
#define PLOVET_TRY_ASSIGN_AT(result, target, expression) \
    auto result = (expression);                          \
    if (!result.ok())                                    \
        return result.error();                           \
    target = std::move(result.value())
