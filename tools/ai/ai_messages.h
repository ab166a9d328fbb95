#pragma once

// What the assistant says about its answers (UTF-8).

#include <string_view>

namespace ai {

/// The service answered, but with nothing to show.
inline constexpr std::string_view kEmptyAnswerMessage =
    "AI服务的回答是空的，没有生成任何内容。请稍后再试，或者换一种说法。";

/// Put after an answer that was too long to show whole.
inline constexpr std::string_view kAnswerCutNote = "（回答太长，超出的部分没有显示。）";

/// The input boxes' tip.
inline constexpr std::string_view kEnterHint = "按回车键生成";

} // namespace ai
