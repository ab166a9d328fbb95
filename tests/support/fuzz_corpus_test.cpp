// A fuzz target's saved corpus, replayed through the target itself with whatever compiler builds the
// tests: every input that once mattered (a seed, or a crash since fixed) must still pass its checks.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

TEST(FuzzCorpus, EverySavedInputPassesTheTargetsChecks) {
    const std::filesystem::path corpus = VARROW_FUZZ_CORPUS;
    std::size_t replayed = 0;
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
        std::ifstream file(entry.path(), std::ios::binary);
        const std::vector<std::uint8_t> input{std::istreambuf_iterator<char>(file), {}};
        // The target aborts on a failed check: the last name printed is the input at fault.
        std::cerr << "replaying " << entry.path().filename().string() << std::endl;
        EXPECT_EQ(LLVMFuzzerTestOneInput(input.data(), input.size()), 0) << entry.path();
        ++replayed;
    }
    EXPECT_GT(replayed, 0u) << "no saved input in " << corpus;
}

} // namespace
