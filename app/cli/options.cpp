/*
 * Parses a sub-command's words against its option specs into values keyed by long name plus
 * positional words, accepting "--name", "--name=value", "-x", "-xvalue" and "-x value", with "--"
 * ending the options.
 */
#include "app/cli/options.h"

namespace cli {

std::optional<std::string> ParsedOptions::value(const std::string& longName) const {
    if (const auto found = values.find(longName); found != values.end())
        return found->second;
    return std::nullopt;
}

std::expected<ParsedOptions, std::string> parseOptions(const std::vector<std::string>& words,
                                                       const std::vector<OptionSpec>& specs) {
    ParsedOptions parsed;
    bool optionsEnded = false;
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        // A lone "-" and any word not starting with '-' are positional, as is every word after
        // "--".
        if (optionsEnded || word.size() < 2 || word[0] != '-') {
            parsed.positional.push_back(word);
            continue;
        }
        if (word == "--") {
            optionsEnded = true;
            continue;
        }
        const OptionSpec* matched = nullptr;
        std::optional<std::string> inlineValue;
        if (word.starts_with("--")) {
            std::string name = word.substr(2);
            if (const size_t equals = name.find('='); equals != std::string::npos) {
                inlineValue = name.substr(equals + 1);
                name.resize(equals);
            }
            // A long name must match completely, so no abbreviations; were two specs to share a
            // name, the last would be taken.
            for (const OptionSpec& candidate : specs)
                if (candidate.longName == name)
                    matched = &candidate;
        } else {
            // Short options are not bundled: "-hx" finds 'h' and takes "x" as its value, which a
            // flag then rejects; "-oout" gives output "out".
            for (const OptionSpec& candidate : specs)
                if (candidate.shortName == word[1])
                    matched = &candidate;
            if (matched && word.size() > 2)
                inlineValue = word.substr(2); // "-lM" as well as "-l M"
        }
        // One unknown option stops the whole parse.
        if (!matched)
            return std::unexpected("未知选项 " + word);
        if (!matched->takesValue) {
            if (inlineValue)
                return std::unexpected("选项 " + word + " 不带参数");
            // A flag stores an empty string, so callers test it with has(); repeating it changes
            // nothing.
            parsed.values[matched->longName] = "";
            continue;
        }
        // The next word is taken even when it starts with '-', so "-o -x" sets the output to "-x".
        if (!inlineValue) {
            if (i + 1 >= words.size())
                return std::unexpected("选项 " + word + " 缺少参数");
            inlineValue = words[++i];
        }
        // No option means anything by an empty value ("-o ''" names no file at all).
        if (inlineValue->empty())
            return std::unexpected("选项 " + word + " 的参数不能为空");
        // A repeated option keeps its last value.
        parsed.values[matched->longName] = *inlineValue;
    }
    return parsed;
}

} // namespace cli
