/*
 * Starts the program by handing control to run, which never returns.
 */
#include "app/run.h"

int main()
{
    plovet::app::run();
}
