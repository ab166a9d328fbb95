// The documents folder on Windows as the command line finds it, against Qt's own answer: the windows and
// the command line must name the same folder. Runs under Wine.
#include "platform/documents_directory.h"

#include <QStandardPaths>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(DocumentsDirectoryWin, AgreesWithQt) {
    const std::filesystem::path qtsAnswer =
        QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdWString();
    ASSERT_FALSE(qtsAnswer.empty());
    EXPECT_EQ(platform::documentsDirectory().lexically_normal(), qtsAnswer.lexically_normal());
}

} // namespace
