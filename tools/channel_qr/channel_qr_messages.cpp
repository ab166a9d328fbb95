/*
 * Turns a SaveError into the user-facing message for its kind, built around the path as
 * platform::shownPath prints it.
 */
#include "tools/channel_qr/channel_qr_messages.h"

#include "platform/file_messages.h"

namespace channel_qr {

using platform::withReason;

std::string pictureSaveErrorText(const SaveError& error) {
    const std::string path = platform::shownPath(error.path);
    using Kind = SaveError::Kind;
    // Kinds that carry an errno go through withReason so that the system's reason is appended; the
    // others state a fixed cause.
    switch (error.kind) {
    case Kind::MissingPicture:
        return "还没有生成“" + path + "”的二维码，什么也没有保存。";
    case Kind::CannotCreateFolder:
        return withReason("无法创建文件夹“" + path + "”", error.systemError);
    case Kind::NotAFolder:
        return "无法写入文件夹“" + path + "”：同名的文件已经存在，它不是文件夹。";
    case Kind::NotAFile:
        return "无法写入“" + path + "”：同名的文件夹或其他非普通文件已经存在。";
    case Kind::ReadOnly:
        return "无法整组替换图片：“" + path + "”是只读的，原来的图片都保持原样。";
    case Kind::HoldsAFolder:
        return "无法整组替换图片：输出文件夹里有子文件夹“" + path + "”，请先把它移到别处。";
    case Kind::CannotWrite:
        return withReason("无法写入“" + path + "”", error.systemError);
    case Kind::CannotReplace:
        return withReason("无法替换“" + path + "”", error.systemError);
    case Kind::HoldsWorkingDirectory:
        return "无法替换文件夹“" + path + "”：当前所在的文件夹就是它或在它里面，请换一个输出目录。";
    // A stop the user asked for is not an error to show, so it falls through to the empty string
    // after the switch, as does any unlisted kind.
    case Kind::Stopped:
        break;
    }
    return {};
}

} // namespace channel_qr
