/*
 * Checks saveSettings and readSettingsFile on real files in a TemporaryDirectory. A save rewrites
 * only the changed names, creates missing folders and returns the file as it now reads. It refuses
 * files it cannot read or parse, values that would read back differently, and read-only files.
 * Several tests count the folder's entries to show that a save, successful or not, leaves nothing
 * beside the settings file.
 */
#include "net/settings_store.h"
#include "platform/utf8_path.h"

#include "file_access.h"
#include "temporary_directory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

namespace {

namespace fs = std::filesystem;
using net::SettingsFile;
using net::SettingsSaveError;

// A u8 literal keeps the Chinese file name out of the narrow encoding.
const fs::path kName = fs::path(u8"服务设置.ini");

TEST(SettingsStore, ASaveChangesOnlyItsNamesAndKeepsWhatTheUserWrote) {
    TemporaryDirectory folder;
    // Comments, a name this program does not know, a section of another program with the same name, a
    // quoted value and Windows line ends, all as a user wrote them.
    const std::string written = "; 我的服务设置\r\n"
                                "# 测试用\r\n"
                                "VARROW_AI_SERVICE_HOST = \"https://old.test\"\r\n"
                                "MY_OWN_NOTE=留着\r\n"
                                "VARROW_TRACKING_API_HOST=wl.old.test\r\n"
                                "\r\n"
                                "[其他程序]\r\n"
                                "VARROW_AI_SERVICE_HOST=not.ours.test\r\n";
    const fs::path file = folder.write("服务设置.ini", written);

    // The result is expected to keep the other program's section, with its own
    // VARROW_AI_SERVICE_HOST left untouched. The quoted value is replaced unquoted and the
    // tracking name is removed. The new token goes after the last pair outside sections, ahead of
    // the blank line, and every line keeps CR LF.
    const auto saved = net::saveSettings(file, {{"VARROW_AI_SERVICE_HOST", "http://127.0.0.1:8080"},
                                                {"VARROW_TRACKING_API_HOST", std::nullopt},
                                                {"VARROW_AI_ACCESS_TOKEN", "abc.def"}});
    ASSERT_TRUE(saved) << static_cast<int>(saved.error().kind);
    EXPECT_EQ(TemporaryDirectory::read(file), "; 我的服务设置\r\n"
                                              "# 测试用\r\n"
                                              "VARROW_AI_SERVICE_HOST=http://127.0.0.1:8080\r\n"
                                              "MY_OWN_NOTE=留着\r\n"
                                              "VARROW_AI_ACCESS_TOKEN=abc.def\r\n"
                                              "\r\n"
                                              "[其他程序]\r\n"
                                              "VARROW_AI_SERVICE_HOST=not.ours.test\r\n");
    // What the save hands back is the file as it now reads, ready to be installed.
    EXPECT_EQ(saved->state, SettingsFile::State::Read);
    // The returned values hold only names outside sections, including MY_OWN_NOTE, which the
    // program does not know.
    EXPECT_EQ(saved->values, (net::SettingsValues{{"MY_OWN_NOTE", "留着"},
                                                  {"VARROW_AI_ACCESS_TOKEN", "abc.def"},
                                                  {"VARROW_AI_SERVICE_HOST", "http://127.0.0.1:8080"}}));
    // Reading the file again must give the same values as the ones the save returned.
    EXPECT_EQ(net::readSettingsFile(file).values, saved->values);
    // Nothing but the file itself stays in its folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);
}

TEST(SettingsStore, TheFirstSaveMakesTheFileAndItsFolder) {
    TemporaryDirectory home;
    const fs::path file = home.path() / platform::pathFromUtf8("配置") / "varrow-toolbox" / kName;
    // A missing file reads as Absent, not as an error.
    EXPECT_EQ(net::readSettingsFile(file).state, SettingsFile::State::Absent);

    // Removing a name that was never there writes nothing for it, and a file created from scratch
    // gets LF line ends.
    const auto saved = net::saveSettings(
        file, {{"VARROW_TRACKING_SITE_HOST", "kd.test:8080"}, {"VARROW_AI_SERVICE_HOST", std::nullopt}});
    ASSERT_TRUE(saved) << static_cast<int>(saved.error().kind);
    EXPECT_EQ(TemporaryDirectory::read(file), "VARROW_TRACKING_SITE_HOST=kd.test:8080\n");
    // saved->path is UTF-8 text, and converting it back must give the very path that was asked
    // for.
    EXPECT_EQ(platform::pathFromUtf8(saved->path), file); // named in messages as the user finds it
}

TEST(SettingsStore, AFileItCannotReadOrTrustIsNeverReplaced) {
    struct Case {
        const char* name;
        std::function<fs::path(const TemporaryDirectory&)> make;
        SettingsSaveError::Kind refused;
        net::SettingsChanges changes = {{"VARROW_AI_SERVICE_HOST", "ai.new.test"}};
    };
    // (1 << 20) + 1 = 1048577 bytes of ';' are all comments, so this file is refused only for its
    // size.
    const std::string bigFile((std::size_t{1} << 20) + 1, ';');
    const Case cases[] = {
        {"LineWithoutEquals",
         [](const TemporaryDirectory& d) {
             return d.write("服务设置.ini", "; 说明\nVARROW_AI_SERVICE_HOST ai.old.test\n");
         },
         SettingsSaveError::Kind::FileMalformed},
        {"NotText",
         [](const TemporaryDirectory& d) {
             return d.write("服务设置.ini", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
         },
         SettingsSaveError::Kind::FileMalformed},
        {"Folder",
         [](const TemporaryDirectory& d) {
             fs::create_directory(d.path() / kName);
             return d.path() / kName;
         },
         SettingsSaveError::Kind::FileUnreadable},
        {"OverAMegabyte", [&](const TemporaryDirectory& d) { return d.write("服务设置.ini", bigFile); },
         SettingsSaveError::Kind::FileUnreadable},
        // A value that would come back otherwise is refused before anything is written.
        {"ValueWithALineEnd",
         [](const TemporaryDirectory& d) { return d.write("服务设置.ini", "A=1\n"); },
         SettingsSaveError::Kind::BadValue,
         {{"VARROW_AI_SERVICE_HOST", "ai.test\nVARROW_AI_ACCESS_TOKEN=stolen"}}},
        {"ValueWithOuterBlanks",
         [](const TemporaryDirectory& d) { return d.write("服务设置.ini", "A=1\n"); },
         SettingsSaveError::Kind::BadValue,
         {{"VARROW_AI_SERVICE_HOST", " ai.test"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryDirectory folder;
        // Each case makes its own folder, so one refusal cannot leave anything behind for the
        // next.
        const fs::path file = c.make(folder);
        // When the path is a folder, before stays empty and is expected to stay a folder.
        const std::string before = fs::is_regular_file(file) ? TemporaryDirectory::read(file) : "";
        const auto saved = net::saveSettings(file, c.changes);
        ASSERT_FALSE(saved);
        EXPECT_EQ(saved.error().kind, c.refused);
        // A regular file must remain exactly where one existed before, with its bytes unchanged.
        EXPECT_EQ(fs::is_regular_file(file), !before.empty());
        if (!before.empty()) {
            EXPECT_EQ(TemporaryDirectory::read(file), before);
        }
        EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);
    }

    // The line that shows a file's fault goes with the refusal, for the message.
    TemporaryDirectory folder;
    const auto malformed = net::saveSettings(folder.write("服务设置.ini", "A=1\n\n请改成新的地址\n"), {});
    ASSERT_FALSE(malformed);
    EXPECT_EQ(malformed.error().fault, (net::SettingsFileFault{net::SettingsFileFault::Kind::BadLine, 3}));
}

TEST(SettingsStore, AReadOnlyFileIsLeftAsItIsWhoeverSaves) {
    // The lambda may run more than once, so its expectations must hold in every run: CannotWrite
    // with a ReadOnly file error, and the file left unchanged.
    asUserAndAsRoot([] {
        TemporaryDirectory folder;
        const fs::path file = folder.write("服务设置.ini", "VARROW_AI_SERVICE_HOST=ai.old.test\n");
        // Sets read bits only, so no one holds write permission on the file.
        fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        const auto saved = net::saveSettings(file, {{"VARROW_AI_SERVICE_HOST", "ai.new.test"}});
        ASSERT_FALSE(saved);
        EXPECT_EQ(saved.error().kind, SettingsSaveError::Kind::CannotWrite);
        EXPECT_EQ(saved.error().fileError.kind, platform::FileError::Kind::ReadOnly);
        EXPECT_EQ(TemporaryDirectory::read(file), "VARROW_AI_SERVICE_HOST=ai.old.test\n");
        fs::permissions(file, fs::perms::owner_write, fs::perm_options::add); // so it can be cleaned up
    });
}

} // namespace
