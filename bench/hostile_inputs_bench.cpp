// The answers and pastes that used to take time growing with their square: a megabyte tracking answer
// with many event starts and no end (for each interface), one with many events on one line, and
// share-link pastes full of end markers, at the share box's 32,767 characters and at a megabyte. Each
// result is checked once.
#include "tools/links/share_link.h"
#include "tools/tracking/tracking.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>

namespace {

void check(bool holds, const char* what) {
    if (!holds) {
        std::cerr << "CHECK FAILED: " << what << "\n";
        std::exit(1);
    }
}

// Starts of events without an end, and the end's last character at the end, so no quick look can tell.
std::string hostileAnswer(tracking::Interface which) {
    std::string answer;
    while (answer.size() < tracking::kMaxAnswerBytes - 16)
        answer += which == tracking::Interface::First ? "time\":\"x" : "-2023-01-01x";
    answer += which == tracking::Interface::First ? "}" : "时间 ：";
    return answer;
}

void BM_TrackingHostileAnswer(benchmark::State& state) {
    const auto which = state.range(0) == 1 ? tracking::Interface::First : tracking::Interface::Second;
    const std::string answer = hostileAnswer(which);
    const auto events = tracking::extractEvents(which, answer);
    check(!events && events.error() == tracking::ExtractError::NoMatch, "a hostile answer holds no event");
    for (auto _ : state)
        benchmark::DoNotOptimize(tracking::extractEvents(which, answer));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * answer.size()));
}
BENCHMARK(BM_TrackingHostileAnswer)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// A megabyte of interface-1 events on one line, the shape of a JSON answer: each event's end is near, its
// line's end is not.
void BM_TrackingManyEventsOnOneLine(benchmark::State& state) {
    constexpr std::string_view kEvent = "time\":\"x\"},";
    std::string answer;
    while (answer.size() + kEvent.size() <= tracking::kMaxAnswerBytes)
        answer += kEvent;
    const auto events = tracking::extractEvents(tracking::Interface::First, answer);
    check(events && events->size() == answer.size() / kEvent.size() * std::string_view("x\n\n").size(),
          "every event of the line");
    for (auto _ : state)
        benchmark::DoNotOptimize(tracking::extractEvents(tracking::Interface::First, answer));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * answer.size()));
}
BENCHMARK(BM_TrackingManyEventsOnOneLine)->Unit(benchmark::kMillisecond);

void BM_ShareLinkMarkers(benchmark::State& state) {
    std::string paste = "https://m.shop.test/";
    while (paste.size() < static_cast<std::size_t>(state.range(0)) - 24)
        paste += "html?&page_from=1";
    paste += "html?id=1&page_from=1";
    check(links::trimShareLink(paste) == paste.substr(0, paste.size() - 12), "the last marker's link");
    for (auto _ : state)
        benchmark::DoNotOptimize(links::trimShareLink(paste));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * paste.size()));
}
BENCHMARK(BM_ShareLinkMarkers)->Arg(32'767)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
