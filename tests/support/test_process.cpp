/*
 * Windows only: suppresses system error boxes and sends C runtime errors to stderr.
 */
#include "test_process.h"

#ifdef _WIN32
#include <windows.h>

#include <cstdlib>
#endif

void failWithoutDialogs() {
#ifdef _WIN32
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    _set_error_mode(_OUT_TO_STDERR);
#endif
}
