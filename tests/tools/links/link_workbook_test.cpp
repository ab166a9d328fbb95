/*
 * Checks the refusals and the progress of writeLinkWorkbook that any platform can show, using the
 * fixture's temporary folder and its row builders. Each failure case first writes an older
 * workbook, then requires it to stay byte for byte, with no other file in the folder. Success is
 * judged through the progress callback and the size of the written file.
 */
#include "tools/links/link_workbook.h"

#include "link_workbook_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each failure leaves the old workbook byte for byte and no file behind.
TEST_F(LinkWorkbookTest, FailuresLeaveTheOldWorkbookUntouched) {
    // The older workbook is written once and must survive all three failures below, so each of
    // them has to leave the target alone.
    m_directory.write(std::string(links::kWorkbookFileName), kOldWorkbook);

    {
        SCOPED_TRACE("cell too long");
        // The 40000-character ID is the second data row, and the error reports it as row 2: rows
        // are counted from the first ID, not from the header.
        const auto result = links::writeLinkWorkbook(target(), rowsOf({"1", std::string(40000, '7')}));
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().failure, links::ExportFailure::CellTooLong);
        EXPECT_EQ(result.error().row, 2u);
    }
    {
        SCOPED_TRACE("more rows than a sheet holds");
        // One row past the sheet's limit has to be refused as a whole, rather than written up to
        // the limit.
        const auto result = links::writeLinkWorkbook(target(), manyRows(links::kMaxWorkbookRows + 1));
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().failure, links::ExportFailure::TooManyRows);
        // The reported row is the first one that does not fit, kMaxWorkbookRows + 1.
        EXPECT_EQ(result.error().row, links::kMaxWorkbookRows + 1);
    }
    {
        SCOPED_TRACE("cancelled");
        int asked = 0;
        // The cancel callback answers false on its first two polls and true on the third (asked
        // reaches 3), so the write stops partway through a 20000-row list.
        const auto result =
            links::writeLinkWorkbook(target(), manyRows(20000), {{}, [&] { return ++asked > 2; }});
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().failure, links::ExportFailure::Cancelled);
    }
    EXPECT_EQ(TemporaryDirectory::read(target()), kOldWorkbook);
    EXPECT_EQ(filesInDirectory(), std::vector<std::string>{std::string(links::kWorkbookFileName)});
}

TEST_F(LinkWorkbookTest, MissingDirectoryOrDirectoryInTheWay) {
    // The "gone" folder does not exist, so creating the file fails with ENOENT and is reported as
    // CannotCreate, not as a write failure.
    const auto missing = links::writeLinkWorkbook(m_directory.path() / "gone" / "x.xlsx", rowsOf({"1"}));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().failure, links::ExportFailure::CannotCreate);
    EXPECT_EQ(missing.error().systemError, ENOENT);

    // A directory with the workbook's name, made non-empty by "keep", stands where the file should
    // go, so the target can be neither replaced nor removed.
    std::filesystem::create_directory(target());
    m_directory.write(std::string(links::kWorkbookFileName) + "/keep", "x");
    const auto blocked = links::writeLinkWorkbook(target(), rowsOf({"1"}));
    ASSERT_FALSE(blocked);
    EXPECT_EQ(blocked.error().failure, links::ExportFailure::NotAFile);
    EXPECT_EQ(blocked.error().systemError, EISDIR);
    // Only the blocking directory may remain, meaning no temporary file is left beside it.
    EXPECT_EQ(filesInDirectory(), std::vector<std::string>{std::string(links::kWorkbookFileName)});
}

TEST_F(LinkWorkbookTest, ProgressGrowsToTheWholeWork) {
    std::uint64_t lastDone = 0, lastTotal = 0;
    int reports = 0;
    // Each report must not go back from the previous one; lastTotal keeps the latest total so it
    // can be checked after the write.
    const links::TaskObserver observer{[&](std::uint64_t done, std::uint64_t total) {
                                           EXPECT_GE(done, lastDone);
                                           lastDone = done;
                                           lastTotal = total;
                                           ++reports;
                                       },
                                       {}};
    ASSERT_TRUE(links::writeLinkWorkbook(target(), manyRows(20000), observer));
    EXPECT_GT(reports, 2);
    // For 20000 rows the expected total is 40000, twice the row count, and the last report must
    // reach it.
    EXPECT_EQ(lastTotal, 40000u);
    EXPECT_EQ(lastDone, lastTotal);
}

// The largest list a sheet holds is written whole (read back in full by the benchmark).
TEST_F(LinkWorkbookTest, TheLargestListFits) {
    ASSERT_TRUE(links::writeLinkWorkbook(target(), manyRows(links::kMaxWorkbookRows)));
    // A full sheet has to give a file of more than 1,000,000 bytes, which shows the rows were
    // written rather than cut short.
    EXPECT_GT(std::filesystem::file_size(target()), 1'000'000u);
}

} // namespace
