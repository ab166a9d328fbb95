#pragma once

#include "platform/files.h"

#include <expected>
#include <filesystem>
#include <memory>
#include <string_view>

namespace platform {

/// Replaces one file whole. The new content goes into a hidden temporary in the target's folder, which
/// takes the target's name in one step when committed; until then the target is not touched, and a
/// replacement dropped before its commit removes its temporary (so does the end of the program, see
/// unfinished_writes.h). What a killed run leaves is removed by the next replacement in that folder.
///
/// The target follows symbolic links: the file a link leads to is replaced, in its own folder, and the
/// link stays. A target that exists but is not a regular file (a folder, a device, a pipe) is refused
/// and left as it is, and so is a file its owner made read-only, whoever runs the program. The new file gets
/// the old one's permission bits, and its owner and group where the system allows.
class FileReplacement {
public:
    /// Starts replacing `target` (made when missing); first removes what killed runs left in its folder.
    static std::expected<FileReplacement, FileError> begin(const std::filesystem::path& target);

    FileReplacement(FileReplacement&&) noexcept;
    FileReplacement& operator=(FileReplacement&&) noexcept;
    ~FileReplacement();

    /// The file being replaced, with symbolic links followed.
    const std::filesystem::path& target() const;

    /// The temporary, for a writer that can only open a file by its name: it may truncate and write it,
    /// never remove or rename it.
    std::filesystem::path temporaryPath() const;

    /// A hidden folder beside the temporary, made on first use and removed with everything in it when the
    /// replacement ends, for the scratch files of a writer: what a killed run leaves there goes with the
    /// next replacement in the target's folder, like the temporary itself.
    std::expected<std::filesystem::path, FileError> scratchFolder();

    /// Appends `bytes` to the new content.
    std::expected<void, FileError> write(std::string_view bytes);

    /// Flushes the new content to disk and puts it in the target's place. On failure the target keeps
    /// its old content and the temporary is gone.
    std::expected<void, FileError> commit();

private:
    struct State;
    explicit FileReplacement(std::unique_ptr<State> state);
    std::unique_ptr<State> m_state;
};

} // namespace platform
