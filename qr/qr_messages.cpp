#include "qr/qr_messages.h"

#include "qr/capacity.h"
#include "text/ascii.h"

namespace qr {

std::string tooLongExplanation(const ErrorReport& report, const std::string& what, std::string_view text,
                               std::string_view level) {
    if (!reportsTextTooLong(report))
        return {};
    // The figures are those of the mode the text is packed in: digits go in tighter than bytes.
    const TextMode mode = textMode(text);
    const std::string most = "原因：" + what + "太长，一个二维码装不下。容错等级为" +
                             text::asciiUpper(level) + "时，一个二维码最多放" +
                             std::to_string(capacity(mode, level));
    const std::string length = "这段" + what + "有" + std::to_string(text.size());
    switch (mode) {
    case TextMode::Numeric:
        return most + "个数字，" + length + "个数字。";
    case TextMode::Alphanumeric:
        return most + "个字符（只有数字、大写字母、空格和“$%*+-./:”时），" + length + "个字符。";
    case TextMode::Byte:
        break;
    }
    return most + "个字节（一个汉字占3个字节），" + length + "个字节。";
}

} // namespace qr
