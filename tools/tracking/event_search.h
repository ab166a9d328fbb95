#pragma once

// Where the events of the two tracking answers stand, found in time linear in the answer. Each search
// gives what the interface's pattern would give (kEvents1Pattern, any case, "." not crossing a line feed;
// kEvents2Pattern, the date and the rest as one text), but looks at each byte only a few times, however many
// starts, ends and lines the answer holds: a lazy pattern tried from every start takes time that grows with
// the square of the answer, minutes for a megabyte that holds many starts and no end.

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace tracking {

/// The patterns the searches give the matches of (their groups joined); the program never runs them.
inline constexpr std::string_view kEvents1Pattern = "time\":\"(.*?)\"}";
inline constexpr std::string_view kEvents2Pattern = "-(20\\d\\d-\\d\\d-\\d\\d)([\\s\\S]*?)时间：";

/// Asked now and then during a search; true makes it give up (a newer query has started).
using SearchStop = std::function<bool()>;

/// The texts of interface 1's events, in answer order; nullopt when stopped. `bytesLookedAt`, when
/// given, grows by the bytes the search looked at, a byte looked at twice counting twice: the measure
/// that holds the search to a few passes over the answer.
std::optional<std::vector<std::string_view>> findEvents1(std::string_view answer, const SearchStop& stop = {},
                                                         std::size_t* bytesLookedAt = nullptr);

/// The texts of interface 2's events (each from its date up to its "时间："), in answer order; nullopt
/// when stopped. `bytesLookedAt` as for findEvents1.
std::optional<std::vector<std::string_view>> findEvents2(std::string_view answer, const SearchStop& stop = {},
                                                         std::size_t* bytesLookedAt = nullptr);

} // namespace tracking
