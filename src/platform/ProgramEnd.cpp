#include "platform/ProgramEnd.h"

#include <cstdio>
#include <unistd.h>

// Present only in a build with the leak checker.
extern "C" void __lsan_do_leak_check() __attribute__((weak));

namespace kestrion {

void endProgram(int exitCode)
{
    std::fflush(nullptr);
    if (&__lsan_do_leak_check)
        __lsan_do_leak_check();
    ::_exit(exitCode);
}

} // namespace kestrion
