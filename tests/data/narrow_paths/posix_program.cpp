// A file that includes a header Windows lacks builds only for POSIX, where narrow names are native.
#include <filesystem>
#include <string>
#include <sys/wait.h>

std::filesystem::path childLog(const std::filesystem::path& directory, const std::string& name) {
    return directory / name;
}
