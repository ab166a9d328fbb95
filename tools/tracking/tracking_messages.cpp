#include "tools/tracking/tracking_messages.h"

#include "net/service_messages.h"

namespace tracking {

std::string serviceName(Interface which) {
    return net::serviceName(which == Interface::First ? net::Service::TrackingSite
                                                      : net::Service::TrackingApi);
}

std::string noEventsMessage(Interface which, ExtractError error) {
    // The long-standing message blames the pattern; the answer is what held nothing.
    std::string message = "匹配失败，请检检查正则语句是否有误，数量：0\n\n";
    if (error == ExtractError::EmptyAnswer)
        message += serviceName(which) + "的回答是空的，里面没有物流信息。";
    else
        message += serviceName(which) + "的回答里没有物流信息。";
    message += "请检查快递单号，或者换一个查询接口再试。";
    return message;
}

} // namespace tracking
