/*
 * Turns a product's ten channel links into QR code pictures and writes them to disk as one set.
 * generatePictures walks the channels in order, asks the optional stop check before each one, and
 * uses the injected maker or else makeChannelPicture. It reports each picture as soon as it is
 * made, and fails with the channel index plus, unless it was stopped, the QR module's report.
 * savePicturesInto refuses a set with any empty picture, then stages every file in a
 * platform::FolderReplacement and commits it only after all are added and no stop was asked.
 * saveErrorKind translates folder failures into SaveError kinds.
 */
#include "tools/channel_qr/channel_pictures.h"

#include "platform/folder_replacement.h"
#include "platform/utf8_path.h"

#include <utility>

namespace channel_qr {
namespace {

// The ground and module colour values handed to qr::CreateQrCode, giving a white background with
// black modules.
constexpr std::int32_t kWhite = 0xFFFFFF;
constexpr std::int32_t kBlack = 0x000000;

// Maps each folder-replacement failure onto the save error of the same meaning; CannotReplace
// breaks out to the shared return after the switch, which also catches any value outside the
// listed cases.
SaveError::Kind saveErrorKind(platform::FolderError::Kind kind) {
    using Folder = platform::FolderError::Kind;
    switch (kind) {
    case Folder::CannotCreate:
        return SaveError::Kind::CannotCreateFolder;
    case Folder::NotAFolder:
        return SaveError::Kind::NotAFolder;
    case Folder::NotAFile:
        return SaveError::Kind::NotAFile;
    case Folder::ReadOnly:
        return SaveError::Kind::ReadOnly;
    case Folder::HoldsAFolder:
        return SaveError::Kind::HoldsAFolder;
    case Folder::CannotWrite:
        return SaveError::Kind::CannotWrite;
    case Folder::HoldsWorkingDirectory:
        return SaveError::Kind::HoldsWorkingDirectory;
    case Folder::Stopped:
        return SaveError::Kind::Stopped;
    case Folder::CannotReplace:
        break;
    }
    return SaveError::Kind::CannotReplace;
}

} // namespace

// Encodes the link at the channel's own error-correction level into a picture of the requested
// size; on success the caption view is copied into an owned string beside the link and the BMP
// bytes.
std::expected<ChannelPicture, qr::ErrorReport> makeChannelPicture(const ChannelLink& channel,
                                                                  PictureSize size) {
    qr::QrImage image =
        qr::CreateQrCode(channel.link, channel.level, size.width, size.height, kWhite, kBlack);
    if (!image)
        return std::unexpected(std::move(*image.error));
    return ChannelPicture{std::string(channel.caption), channel.link, std::move(image.bmp)};
}

// Stops at the first channel that fails: a stop seen before channel 3 returns {3, nullopt}, and
// pictures 0 to 2, though made and reported, are discarded.
std::expected<ChannelPictures, GenerationError> generatePictures(const ChannelLinks& links, PictureSize size,
                                                                 const GenerationSteps& steps) {
    ChannelPictures pictures;
    for (std::size_t i = 0; i < kChannelCount; ++i) {
        // An empty stop check means never stop.
        if (steps.stopRequested && steps.stopRequested())
            return std::unexpected(GenerationError{i, std::nullopt});
        // A test may supply its own maker; otherwise the real encoder runs.
        auto picture =
            steps.makePicture ? steps.makePicture(links[i], size) : makeChannelPicture(links[i], size);
        if (!picture)
            return std::unexpected(GenerationError{i, std::move(picture.error())});
        // The callback sees the picture before it is moved into the array, while it is still
        // intact.
        if (steps.pictureMade)
            steps.pictureMade(i, *picture);
        pictures[i] = std::move(*picture);
    }
    return pictures;
}

// The caption is read as UTF-8 when it becomes a path.
std::filesystem::path pictureFileName(std::string_view caption) {
    return platform::pathFromUtf8(std::string(caption) + ".jpg");
}

// Only appends the fixed output folder name to the base directory; sweeping, staging and
// committing all happen in savePicturesInto with Leftovers::Sweep.
std::expected<std::filesystem::path, SaveError> savePictures(const std::filesystem::path& baseDirectory,
                                                             const ChannelPictures& pictures,
                                                             const StopCheck& stopRequested) {
    return savePicturesInto(baseDirectory / platform::pathFromUtf8(kOutputDirectoryName), pictures,
                            stopRequested);
}

std::expected<std::filesystem::path, SaveError> savePicturesInto(const std::filesystem::path& directory,
                                                                 const ChannelPictures& pictures,
                                                                 const StopCheck& stopRequested,
                                                                 Leftovers leftovers) {
    // Check the whole set first, so a broken set never replaces a whole one.
    for (const ChannelPicture& picture : pictures)
        if (picture.bmp.empty())
            return std::unexpected(
                SaveError{SaveError::Kind::MissingPicture, directory / pictureFileName(picture.caption)});

    // Reports a folder failure with the path and errno it carries, which may name a picture file
    // rather than the output directory.
    const auto failed = [](const platform::FolderError& error) {
        return std::unexpected(SaveError{saveErrorKind(error.kind), error.path, error.systemError});
    };
    // The ten files are one set: they are written into a folder of their own, which then takes the
    // directory's place in one step, so a failure never leaves one product's codes beside another's.
    auto replacement = platform::FolderReplacement::begin(directory);
    // If the replacement cannot even begin, nothing has been written.
    if (!replacement)
        return failed(replacement.error());
    // The sweep looks in the target's parent, where killed saves left their staging folders.
    if (leftovers == Leftovers::Sweep)
        platform::removeAbandonedReplacements(replacement->target().parent_path());
    // An empty StopCheck never stops.
    const auto stopped = [&] { return stopRequested && stopRequested(); };
    for (const ChannelPicture& picture : pictures) {
        // A stopped save drops the replacement, which removes what it wrote.
        if (stopped())
            return std::unexpected(SaveError{SaveError::Kind::Stopped, directory});
        // Views the BMP bytes as chars without copying them, because addFile takes a string_view.
        const std::string_view bytes(reinterpret_cast<const char*>(picture.bmp.data()), picture.bmp.size());
        if (auto added = replacement->addFile(pictureFileName(picture.caption), bytes); !added)
            return failed(added.error());
    }
    // Without this check, a stop asked during the last write would still replace the older set.
    if (stopped())
        return std::unexpected(SaveError{SaveError::Kind::Stopped, directory});
    // Only here does the new set take the directory's place; until then the older pictures are
    // untouched.
    const auto placed = replacement->commit();
    if (!placed)
        return failed(placed.error());
    // Returns the directory the caller passed, not a staging path.
    return directory;
}

} // namespace channel_qr
