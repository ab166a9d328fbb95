/*
 * Checks, row by row, the exact Chinese message that channel_qr::pictureSaveErrorText builds for
 * each SaveError kind from the kind, the path it names and, where given, an errno value.
 */
#include "tools/channel_qr/channel_qr_messages.h"

#include "platform/utf8_path.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

using channel_qr::SaveError;

// A path from UTF-8 text: a plain string would be read in the system's narrow encoding, which on Windows
// cannot hold these names.
std::filesystem::path pathOf(std::string_view utf8) {
    return platform::pathFromUtf8(utf8);
}

TEST(ChannelQrMessages, PictureSaveFailures) {
    struct Case {
        SaveError error;
        const char* text;
    };
    // Each errno appears in the message as a Chinese reason in parentheses (EACCES, ENOSPC, EROFS
    // here). Kinds given no errno name only the path. Stopped must give an empty text.
    const Case cases[] = {
        {{SaveError::Kind::MissingPicture, pathOf("码/微详情.jpg")},
         "还没有生成“码/微详情.jpg”的二维码，什么也没有保存。"},
        {{SaveError::Kind::CannotCreateFolder, pathOf("码"), EACCES}, "无法创建文件夹“码”（没有访问权限）。"},
        {{SaveError::Kind::NotAFolder, pathOf("码")},
         "无法写入文件夹“码”：同名的文件已经存在，它不是文件夹。"},
        {{SaveError::Kind::NotAFile, pathOf("码/问大家.jpg")},
         "无法写入“码/问大家.jpg”：同名的文件夹或其他非普通文件已经存在。"},
        {{SaveError::Kind::HoldsAFolder, pathOf("码/旧图")},
         "无法整组替换图片：输出文件夹里有子文件夹“码/旧图”，请先把它移到别处。"},
        {{SaveError::Kind::ReadOnly, pathOf("码/问大家.jpg"), EACCES},
         "无法整组替换图片：“码/问大家.jpg”是只读的，原来的图片都保持原样。"},
        {{SaveError::Kind::CannotWrite, pathOf("码/问大家.jpg"), ENOSPC},
         "无法写入“码/问大家.jpg”（磁盘空间不足）。"},
        {{SaveError::Kind::CannotReplace, pathOf("码/问大家.jpg"), EROFS},
         "无法替换“码/问大家.jpg”（所在位置是只读的）。"},
        {{SaveError::Kind::HoldsWorkingDirectory, pathOf(".")},
         "无法替换文件夹“.”：当前所在的文件夹就是它或在它里面，请换一个输出目录。"},
        {{SaveError::Kind::Stopped, pathOf("码")}, ""},
    };
    // Every row is checked even after a mismatch, because EXPECT_EQ does not end the test.
    for (const Case& row : cases)
        EXPECT_EQ(channel_qr::pictureSaveErrorText(row.error), row.text);
}

} // namespace
