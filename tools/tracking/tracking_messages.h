#pragma once

// What the tracking query says to the user (UTF-8).

#include "tools/tracking/tracking.h"

#include <string>
#include <string_view>

namespace tracking {

/// The interface as the messages name it: "快递查询接口1" or "快递查询接口2".
std::string serviceName(Interface which);

/// Why an answer shows no events: the long-standing no-match message, then in plain words that the
/// answer held no tracking events.
std::string noEventsMessage(Interface which, ExtractError error);

/// The tracking number box's prompt while it is empty.
inline constexpr std::string_view kNumberPrompt = "例如 YT2200000000000";

/// An empty number is refused before anything is sent.
inline constexpr std::string_view kNoNumberCaption = "请输入快递单号";
inline constexpr std::string_view kNoNumberMessage = "快递单号不能为空！请先输入要查询的快递单号。";

/// Put after a result too long to show whole.
inline constexpr std::string_view kResultCutNote = "（物流信息太长，超出的部分没有显示。）";

} // namespace tracking
