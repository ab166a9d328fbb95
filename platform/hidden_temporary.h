#pragma once

// A hidden temporary beside what a replacement replaces (hidden_names.h), the same on every system: made
// under a fresh name, known to the end of the program from just before it exists, and claimed as a running
// write's own (hidden_temporaries_*.h) so that no sweep takes it.

#include "platform/folder_target.h"
#include "platform/replacement_calls.h"
#include "platform/tracked_temporary.h"

#include <expected>
#include <filesystem>
#include <optional>

namespace platform {

class HiddenTemporary {
public:
    enum class Kind {
        File,          ///< new content, open for writing
        Folder,        ///< a new set of files
        PrivateFolder, ///< a writer's scratch files, for this process's user alone
    };

    HiddenTemporary() = default;
    HiddenTemporary(const HiddenTemporary&) = delete;
    HiddenTemporary& operator=(const HiddenTemporary&) = delete;
    /// Removes it while it holds this write's own.
    ~HiddenTemporary() { remove(); }

    /// Makes it in `parent`, which must stay open while this lives. ECANCELED once the writes are
    /// abandoned; `step`, where given, is a test's to fail first (setReplacementFaultForTests).
    std::expected<void, int> make(const calls::Folder& parent, Kind kind,
                                  std::optional<ReplacementStep> step = std::nullopt);

    /// Whether it is made and holds this write's own, which it removes when it goes.
    bool holdsOurs() const { return m_holdsOurs; }
    /// Its name now holds something else (the target's old content after an exchange), or nothing
    /// (it has taken the target's name); `true` again once an undo has put ours back under it.
    void setHoldsOurs(bool ours) { m_holdsOurs = ours; }

    const std::filesystem::path& name() const { return m_name; }
    /// The file, open for writing.
    const calls::File& file() const { return m_held.held; }
    /// The folder, held.
    const calls::Folder& folder() const { return m_held; }
    /// For a step that changes what its name holds (TemporaryStep).
    TrackedTemporary& tracked() { return *m_tracked; }

    /// Removes it now, a folder with the files in it, unless it holds something else.
    void remove();
    /// Done with: no longer held open nor known to the end of the program.
    void release();

private:
    const calls::Folder* m_parent = nullptr;
    Kind m_kind = Kind::File;
    std::filesystem::path m_name;
    calls::Folder m_held; // a file's handle, or the folder
    std::optional<TrackedTemporary> m_tracked;
    bool m_holdsOurs = false;
};

} // namespace platform
