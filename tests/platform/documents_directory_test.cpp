// The documents folder as the command line finds it, against Qt's own answer for the same set-up: the
// windows and the command line must name the same folder.
#include "environment_guard.h"
#include "platform/documents_directory.h"
#include "platform/utf8_path.h"
#include "temporary_directory.h"

#include <QStandardPaths>

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;

namespace {

// Each test runs with HOME pointed at a fresh temporary folder and XDG_CONFIG_HOME unset, through
// the EnvironmentGuard members.
class DocumentsDirectory : public testing::Test {
protected:
    void writeUserDirs(const fs::path& configDirectory, const std::string& content) const {
        fs::create_directories(configDirectory);
        // Written in binary mode so the CR LF row keeps its CR on disk.
        std::ofstream(configDirectory / "user-dirs.dirs", std::ios::binary) << content;
    }
    // Qt's answer is converted through UTF-8 into a path, so folder names with non-ASCII
    // characters compare byte for byte.
    static fs::path qtsAnswer() {
        return platform::pathFromUtf8(
            QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString());
    }

    TemporaryDirectory m_homeFolder;
    // Declaration order matters: m_homeFolder must be built before m_home is initialised from it,
    // and m_home before the HOME guard uses it.
    const fs::path m_home = m_homeFolder.path();
    EnvironmentGuard m_homeVariable{"HOME", m_home.string()};
    EnvironmentGuard m_configHome{"XDG_CONFIG_HOME", std::nullopt};
};

TEST_F(DocumentsDirectory, AgreesWithQt) {
    // The rows cover an empty file, comments, CR LF, spaces, missing quotes, repeats, indentation
    // and near-miss keys; for each one, both answers must match.
    const char* rows[] = {
        "",
        "# a comment\n",
        "XDG_DESKTOP_DIR=\"$HOME/桌面\"\nXDG_DOCUMENTS_DIR=\"$HOME/文档\"\nXDG_DOWNLOAD_DIR=\"$HOME/下载\"\n",
        "XDG_DOCUMENTS_DIR=\"$HOME/文档\"\r\n",
        "XDG_DOCUMENTS_DIR=\"/srv/共享 文档/\"\n",
        "XDG_DOCUMENTS_DIR=$HOME/no quotes\n",
        "XDG_DOCUMENTS_DIR=\"$HOME\"\n",
        "XDG_DOCUMENTS_DIR=\"$HOME/first\"\nXDG_DOCUMENTS_DIR=\"$HOME/second\"\n",
        "#XDG_DOCUMENTS_DIR=\"$HOME/commented\"\n",
        " XDG_DOCUMENTS_DIR=\"$HOME/indented\"\n",
        "XDG_DOCUMENTS_DIR_DIR=\"$HOME/odd key\"\n",
        "XDG_TEMPLATES_DIR=\"$HOME/模板\"\n",
    };
    for (const char* content : rows) {
        writeUserDirs(m_home / ".config", content);
        EXPECT_EQ(platform::documentsDirectory(), qtsAnswer()) << content;
    }
}

TEST_F(DocumentsDirectory, FollowsXdgConfigHomeAndHomeAsQtDoes) {
    writeUserDirs(m_home / "elsewhere", "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n");
    // Pointing XDG_CONFIG_HOME at another folder must make the file there govern the answer.
    m_configHome.set((m_home / "elsewhere").string());
    EXPECT_EQ(platform::documentsDirectory(), m_home / "Docs");
    EXPECT_EQ(platform::documentsDirectory(), qtsAnswer());

    m_configHome.set(std::nullopt);
    // The HOME value contains "./sub/../", yet the answer equals m_home / "Documents", and
    // filesystem path equality is element-wise, so the result must be normalised.
    m_homeVariable.set(m_home.string() + "/./sub/../");
    EXPECT_EQ(platform::documentsDirectory(), m_home / "Documents");
    EXPECT_EQ(platform::documentsDirectory(), qtsAnswer());
}

// Where Qt would name a folder relative to wherever the program was started, the outputs go to
// ~/Documents instead.
TEST_F(DocumentsDirectory, NeverRelative) {
    // Relative, empty and empty-quoted values all fall back to HOME/Documents.
    for (const char* content :
         {"XDG_DOCUMENTS_DIR=\"docs\"\n", "XDG_DOCUMENTS_DIR=\n", "XDG_DOCUMENTS_DIR=\"\"\n"}) {
        writeUserDirs(m_home / ".config", content);
        EXPECT_EQ(platform::documentsDirectory(), m_home / "Documents") << content;
    }
}

} // namespace
