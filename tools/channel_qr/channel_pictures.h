#pragma once

#include "qr/qr_module.h"
#include "tools/channel_qr/channels.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace channel_qr {

/// The directory, under the run directory, that receives the ten pictures.
inline constexpr std::string_view kOutputDirectoryName = "生成的渠道码";

/// The size of every picture box, and so of every code picture.
struct PictureSize {
    int width = 200;
    int height = 200;
};

/// One channel's code: its caption, the link it encodes and the BMP file bytes of the picture.
struct ChannelPicture {
    std::string caption;
    std::string link;
    std::vector<std::uint8_t> bmp;
};

using ChannelPictures = std::array<ChannelPicture, kChannelCount>;

/// Why a generation stopped: the QR module's report for the channel (0-based) it could not encode, or
/// no report when it was asked to stop before that channel.
struct GenerationError {
    std::size_t channel = 0;
    std::optional<qr::ErrorReport> report;
};

/// Why saving stopped, about the picture file or the folder that the user knows (never a temporary).
struct SaveError {
    enum class Kind {
        MissingPicture,        ///< the set lacks this picture: nothing was written
        CannotCreateFolder,    ///< the output folder could not be made
        NotAFolder,            ///< the output folder's name is taken by something else
        NotAFile,              ///< the picture's name is taken by a folder or the like
        ReadOnly,              ///< the older picture of this name is read-only: the set stays as it was
        HoldsAFolder,          ///< the output folder holds a folder, which replacing the set would not keep
        CannotWrite,           ///< a picture or the folder could not be written (a read-only folder, say)
        CannotReplace,         ///< the new set could not take the older one's place
        HoldsWorkingDirectory, ///< the output folder is the working directory or holds it
        Stopped,               ///< the caller asked to stop; the older pictures are as they were
    };
    Kind kind = Kind::CannotWrite;
    std::filesystem::path path;
    int systemError = 0; ///< errno of the failing call, 0 when none applies
};

/// The code picture of one channel link (white background, black modules).
std::expected<ChannelPicture, qr::ErrorReport> makeChannelPicture(const ChannelLink& channel,
                                                                  PictureSize size = {});

/// Makes one channel's picture; makeChannelPicture unless a test puts another in.
using PictureMaker =
    std::function<std::expected<ChannelPicture, qr::ErrorReport>(const ChannelLink&, PictureSize)>;

/// Asked before each step of a long task; true makes it stop.
using StopCheck = std::function<bool()>;

/// What the loop over a product's channels asks and tells as it goes; each member may be left empty.
struct GenerationSteps {
    PictureMaker makePicture;
    StopCheck stopRequested;                                                     // asked before each channel
    std::function<void(std::size_t channel, const ChannelPicture&)> pictureMade; // as soon as it is made
};

/// The ten code pictures of a product's channel links, in channel order.
std::expected<ChannelPictures, GenerationError>
generatePictures(const ChannelLinks& links, PictureSize size = {}, const GenerationSteps& steps = {});

/// The file name of a channel's picture: its caption with ".jpg" (the content is BMP, as it always was;
/// other tools of the users read these files by these names).
std::filesystem::path pictureFileName(std::string_view caption);

/// Whether a save first removes what killed saves left beside the output directory. A batch that saves
/// many products into one parent sweeps it once, then saves each with AlreadySwept.
enum class Leftovers { Sweep, AlreadySwept };

/// Writes the ten pictures into kOutputDirectoryName under `baseDirectory`, replacing the older set as one:
/// after a failure or a stop, the older pictures are all still there and nothing else is left. Returns
/// the output directory. A set with a missing picture writes nothing. `stopRequested` is asked before
/// each picture is written and before the set takes the directory's place (which cannot be stopped
/// half-way).
std::expected<std::filesystem::path, SaveError> savePictures(const std::filesystem::path& baseDirectory,
                                                             const ChannelPictures& pictures,
                                                             const StopCheck& stopRequested = {});

/// Writes the ten pictures straight into `directory`, as savePictures does.
std::expected<std::filesystem::path, SaveError> savePicturesInto(const std::filesystem::path& directory,
                                                                 const ChannelPictures& pictures,
                                                                 const StopCheck& stopRequested = {},
                                                                 Leftovers leftovers = Leftovers::Sweep);

} // namespace channel_qr
