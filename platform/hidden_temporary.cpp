#include "platform/hidden_temporary.h"

#include "platform/hidden_names.h"
#include "platform/utf8_path.h"

#include <cerrno>
#include <utility>

namespace platform {
namespace {

std::expected<calls::Folder, int> makeIn(const calls::Folder& parent, const std::filesystem::path& name,
                                         HiddenTemporary::Kind kind) {
    if (kind != HiddenTemporary::Kind::File)
        return calls::makeHiddenFolder(parent, name, kind == HiddenTemporary::Kind::PrivateFolder);
    auto file = calls::makeHiddenFile(parent, name);
    if (!file)
        return std::unexpected(file.error());
    return calls::Folder{parent.path / name, std::move(*file)};
}

} // namespace

std::expected<void, int> HiddenTemporary::make(const calls::Folder& parent, Kind kind,
                                               std::optional<ReplacementStep> step) {
    m_parent = &parent;
    m_kind = kind;
    const auto tracking = kind == Kind::File ? TemporarySlot::Kind::File : TemporarySlot::Kind::Folder;
    for (int attempt = 0; attempt < 8; ++attempt) {
        const std::filesystem::path name = pathFromUtf8(hidden::freshName());
        m_tracked.reset();
        // Known before it exists, so that no moment is left in which the end of the program could miss it.
        m_tracked.emplace(parent, name, tracking);
        const TemporaryStep making(*m_tracked);
        if (!making.taken())
            return std::unexpected(ECANCELED);
        auto made =
            step ? runStep(*step, [&] { return makeIn(parent, name, kind); }) : makeIn(parent, name, kind);
        if (!made && (made.error() == EEXIST || made.error() == EAGAIN))
            continue; // the name is taken, or a sweep took what we made before our claim: it removes it
        if (!made)
            return std::unexpected(made.error());
        m_name = name;
        m_held = std::move(*made);
        m_holdsOurs = true;
        return {};
    }
    return std::unexpected(EEXIST);
}

void HiddenTemporary::remove() {
    if (!m_holdsOurs)
        return;
    m_holdsOurs = false;
    if (m_kind == Kind::File) {
        m_held.held.close(); // Windows removes no file that is still open
        calls::remove(*m_parent, m_name);
    } else {
        calls::removeFolderOfFiles(*m_parent, m_name, std::move(m_held));
    }
}

void HiddenTemporary::release() {
    m_holdsOurs = false;
    m_tracked.reset();
    m_held.held.close();
}

} // namespace platform
