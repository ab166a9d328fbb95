/*
 * Checks net::successBody, which reduces a WebAnswer (a status plus either a body or a WebError)
 * to the body text or a ServiceError. Each table row builds one answer and compares the whole
 * result.
 */
#include "net/service_answer.h"

#include <gtest/gtest.h>

namespace {

using net::ServiceError;
using net::WebFailure;

TEST(SuccessBody, KeepsOnlyTheBodyOfASuccessfulExchangeAndSaysWhyOtherwise) {
    struct Case {
        bool failed;
        WebFailure failure;
        int status;
        std::string body;
        std::expected<std::string, ServiceError> kept;
        std::string redirectTarget{};
    };
    // Only a 2xx status with no error keeps the body, an empty body included. Any other status
    // becomes ServiceError{None, status}. A failed exchange reports status 0 whatever status it
    // had. A failure of None is reported as Other. A refused redirect carries its target along.
    const Case cases[] = {
        {false, WebFailure::None, 200, "答案。", "答案。"},
        {false, WebFailure::None, 201, "答案。", "答案。"},
        {false, WebFailure::None, 200, "", ""},
        {false, WebFailure::None, 401, "<html>Unauthorized</html>",
         std::unexpected(ServiceError{WebFailure::None, 401})},
        {false, WebFailure::None, 500, "<h1>Error</h1>",
         std::unexpected(ServiceError{WebFailure::None, 500})},
        {false, WebFailure::None, 302, "Moved", std::unexpected(ServiceError{WebFailure::None, 302})},
        {true, WebFailure::TimedOut, 0, "", std::unexpected(ServiceError{WebFailure::TimedOut, 0})},
        // What had arrived of a cut-off answer is no answer, whatever its status said.
        {true, WebFailure::BadAnswer, 200, "截断的答",
         std::unexpected(ServiceError{WebFailure::BadAnswer, 0})},
        {true, WebFailure::None, 0, "", std::unexpected(ServiceError{WebFailure::Other, 0})},
        // Where a refused redirect led goes with the failure, for the message.
        {true, WebFailure::RefusedRedirect, 302, "",
         std::unexpected(ServiceError{WebFailure::RefusedRedirect, 0, "ftp://files.test/"}),
         "ftp://files.test/"},
    };
    for (const Case& c : cases) {
        net::WebAnswer answer;
        answer.status = c.status;
        // A failed row stores a WebError in place of the body, so that row's body text is never
        // seen by successBody.
        if (c.failed)
            answer.body = std::unexpected(net::WebError{c.failure, "", c.redirectTarget});
        else
            answer.body = c.body;
        EXPECT_EQ(net::successBody(answer), c.kept) << c.status << (c.failed ? " failed" : "");
    }
}

} // namespace
