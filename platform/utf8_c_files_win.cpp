// The C library's narrow file calls, taking UTF-8 names: for a C library that opens files by a char*
// name (the workbook writer), whose copy made at build time calls these in place of the C library's own
// (see tools/links/CMakeLists.txt). The C library's versions read such names in the ANSI code page, which
// cannot name every file.
#include "platform/wide_text_win.h"

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

// The library was built against this layout of struct stat: the one of _stat64i32.
static_assert(sizeof(struct stat) == sizeof(struct _stat64i32));
static_assert(offsetof(struct stat, st_mode) == offsetof(struct _stat64i32, st_mode));

extern "C" {

FILE* varrow_fopen_utf8(const char* name, const char* mode) {
    return _wfopen(platform::widen(name).c_str(), platform::widen(mode).c_str());
}

int varrow_stat_utf8(const char* name, struct stat* status) {
    return _wstat64i32(platform::widen(name).c_str(), reinterpret_cast<struct _stat64i32*>(status));
}

int varrow_open_utf8(const char* name, int flags, ...) {
    int mode = 0;
    if (flags & _O_CREAT) {
        va_list arguments;
        va_start(arguments, flags);
        mode = va_arg(arguments, int);
        va_end(arguments);
    }
    return _wopen(platform::widen(name).c_str(), flags, mode);
}

// The library calls _open through the pointer a DLL import leaves under this name.
int (*__imp_varrow_open_utf8)(const char*, int, ...) = &varrow_open_utf8;

} // extern "C"
