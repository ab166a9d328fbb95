#include "tools/ai/completion.h"

#include "text/blanks.h"
#include "text/url.h"
#include "text/utf8.h"

#include <cstdint>

namespace ai {

namespace {

constexpr std::string_view kCompletionPath = "/api/create-completion";

} // namespace

std::string_view templateName(Generator generator) {
    switch (generator) {
    case Generator::Encyclopedia:
        return "encyclopedia";
    case Generator::Article:
        return "blog-generator";
    case Generator::VideoScript:
        return "video-script-creator";
    }
    return "encyclopedia";
}

std::string jsonString(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for (std::size_t pos = 0; pos < text.size();) {
        const char c = text[pos];
        const auto u = static_cast<std::uint8_t>(c);
        if (u >= 0x80) {
            const std::size_t length = text::utf8SequenceLength(text, pos);
            if (length == 0) {
                out += "\\ufffd";
                ++pos;
                continue;
            }
            const std::string_view sequence = text.substr(pos, length);
            // Line and paragraph separators are valid JSON but end lines in script parsers.
            if (sequence == "\u2028" || sequence == "\u2029")
                out += sequence == "\u2028" ? "\\u2028" : "\\u2029";
            else
                out += sequence;
            pos += length;
            continue;
        }
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (u < 0x20) {
                out += "\\u00";
                out += kHex[u >> 4];
                out += kHex[u & 0xF];
            } else {
                out += c;
            }
        }
        ++pos;
    }
    out += '"';
    return out;
}

std::string completionBody(Generator generator, std::string_view input) {
    std::string body = "{\"templateName\":";
    body += jsonString(templateName(generator));
    body += ",\"input\":";
    body += jsonString(input);
    body += ",\"stream\":true}";
    return body;
}

CompletionRequest completionRequest(Generator generator, std::string_view input,
                                    const ServiceConfig& config) {
    CompletionRequest request;
    request.url = text::baseUrl(config.serviceHost, "https") + std::string(kCompletionPath);
    request.body = completionBody(generator, input);

    const std::string frontEnd = text::baseUrl(config.frontEndHost, "https");
    // The browser's pseudo-headers (:authority, :method, :path, :scheme) are not header lines an HTTP
    // client can send, and Content-Length is the client's job: it must be the body's real length.
    // Only the encodings net/WebRequest undoes are offered (not the browser's "br"): it decodes gzip and
    // deflate answers itself, under the size limit, and would hand any other encoding on undecoded.
    constexpr std::string_view kUserAgent =
        "user-agent: Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
        "Chrome/111.0.0.0 Safari/537.36";
    const std::string_view lines[] = {
        "accept: */*",
        "accept-encoding: gzip, deflate",
        "accept-language: zh-CN,zh;q=0.9",
        "cache-control: no-cache",
        "content-type: application/json",
        "pragma: no-cache",
        "sec-ch-ua: \"Google Chrome\";v=\"111\", \"Not(A:Brand\";v=\"8\", \"Chromium\";v=\"111\"",
        "sec-ch-ua-mobile: ?0",
        "sec-ch-ua-platform: \"Windows\"",
        "sec-fetch-dest: empty",
        "sec-fetch-mode: cors",
        "sec-fetch-site: same-site",
        kUserAgent,
    };
    std::string headers;
    const auto add = [&headers](std::string_view line) {
        if (!headers.empty())
            headers += "\r\n";
        headers += line;
    };
    for (std::size_t i = 0; i < std::size(lines); ++i) {
        add(lines[i]);
        if (lines[i].starts_with("content-type:")) {
            add("origin: " + frontEnd);
        } else if (lines[i].starts_with("pragma:")) {
            add("referer: " + frontEnd + "/");
        }
    }
    request.headers = std::move(headers);
    // Two tokens as two cookies of one Cookie header (a line break cannot travel inside a header).
    request.cookies =
        "x-jike-access-token=" + config.accessToken + "; x-jike-refresh-token=" + config.refreshToken;
    return request;
}

bool isEmptyAnswer(std::string_view body) {
    return text::trimBlanks(body).empty();
}

std::string formatAnswer(std::string_view body) {
    // Paragraph breaks for a Qt text box: "\n" is its line separator.
    constexpr std::string_view kFullStop = "。";
    std::string out;
    out.reserve(body.size() + body.size() / 8);
    std::size_t pos = 0;
    while (true) {
        const std::size_t found = body.find(kFullStop, pos);
        if (found == std::string_view::npos) {
            out += body.substr(pos);
            break;
        }
        out += body.substr(pos, found + kFullStop.size() - pos);
        out += "\n\n";
        pos = found + kFullStop.size();
    }
    return out;
}

} // namespace ai
