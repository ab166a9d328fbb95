#include "file_access.h"

// Nothing to drop: Windows has no account that writes past a file's permissions the way root does on
// Linux, and the Windows tests' failure cases (a file held open, a folder in a file's place) do not
// rest on permissions, so they hold under Wine run by root too.
void dropFileAccessOverride() {}

void asUserAndAsRoot(const std::function<void()>& check) {
    check();
}
