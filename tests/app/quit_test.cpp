// Quitting the program (关闭程序) while a background job still writes. A test of its own: quitting
// happens once per process.
#include "message_recorder.h"
#include "temporary_run_directory.h"
#include "tools/links/link_workbook.h"
#include "tools/links/ui/links_panel.h"
#include "ui/background_job.h"
#include "wait_until.h"

#include <QRadioButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Counts entries directly in the directory, files and subfolders alike, without recursing. The run
// directory holds only the workbook at first, so any count above 1 means the export has written a
// temporary beside it.
std::size_t entriesIn(const fs::path& directory) {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(directory), fs::directory_iterator()));
}

} // namespace

TEST(QuitTest, QuittingDuringAnExportLeavesTheOldWorkbookAndNoTemporary) {
    TemporaryRunDirectory runDirectory;
    TemporaryDirectory files;
    MessageRecorder messages;
    const fs::path workbook = runDirectory.write(std::string(links::kWorkbookFileName), "old workbook");
    std::string ids;
    // One million ids, each of 13 digits plus "\r\n", make 15 bytes a line and about 15 MB in all,
    // so the export is still writing when the test quits.
    for (int i = 0; i < 1'000'000; ++i)
        ids += std::to_string(6'000'000'000'000 + i) + "\r\n";
    const fs::path idFile = files.write("ids.txt", ids);

    QWidget page;
    page.resize(1105, 600);
    auto* panel = new LinksPanel(&page);
    panel->setOpenFileChooser(
        [&](QWidget*, const QString&, const QString&) { return QString::fromStdString(idFile.string()); });
    panel->findChild<QRadioButton*>(QStringLiteral("单选框2"))->setChecked(true);
    QSignalSpy imported(panel, &LinksPanel::importFinished);
    panel->importIds();
    // The export needs the imported ids, so the import has to finish first; the spy's wait fails
    // after 60 s.
    ASSERT_TRUE(imported.wait(60000));

    panel->exportLinks();
    // Polls until a second entry appears; if the deadline passes first, the ASSERT below is what
    // fails.
    waitUntil(deadlineIn(std::chrono::seconds(60)), [&] { return entriesIn(runDirectory.path()) != 1; });
    ASSERT_GT(entriesIn(runDirectory.path()), 1u) << "the export has begun to write";

    // What the program does once its event loop has ended.
    EXPECT_FALSE(ui::finishBackgroundJobs(0)) << "the export still runs";
    // Counted straight after the call, without waiting for the export's thread, so the temporary
    // must be removed by the call itself.
    EXPECT_EQ(entriesIn(runDirectory.path()), 1u) << "its temporaries are gone at once";
    EXPECT_EQ(TemporaryDirectory::read(workbook), "old workbook");

    ASSERT_TRUE(ui::waitForBackgroundJobs(60000)); // the abandoned export ends without writing
    EXPECT_EQ(entriesIn(runDirectory.path()), 1u);
    EXPECT_EQ(TemporaryDirectory::read(workbook), "old workbook");
}
