// End-to-end runs of the command line: the real executable, its files, exit codes and messages.
#include "qr/qr_module.h"
#include "tools/channel_qr/channel_pictures.h"
#include "xlsx_reader.h"
#include "zbar_decoder.h"

#include "environment_guard.h"
#include "platform/file_replacement.h"
#include "platform/files.h"
#include "temporary_directory.h"
#include "wait_until.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

struct RunResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

std::string quoted(const std::string& word) {
    std::string result = "'";
    for (const char c : word)
        result += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return result + "'";
}

class CommandLineTest : public testing::Test {
protected:
    /// Runs the program in the test's directory without a display, with its run directory in runDir().
    RunResult run(const std::vector<std::string>& arguments) const { return runWith(runDir(), arguments); }

    /// The same with a run directory of its own, `environment` entries ("NAME=value") added, and the
    /// normal output sent where the shell `redirect` says (say ">/dev/full") instead of to the test.
    RunResult runWith(const fs::path& runDirectory, const std::vector<std::string>& arguments,
                      const std::vector<std::string>& environment = {},
                      const std::string& redirect = {}) const {
        const char* program = std::getenv("VARROW_TOOLBOX");
        EXPECT_NE(program, nullptr) << "VARROW_TOOLBOX names the executable";
        std::string command = "cd ";
        command += quoted(m_dir.string());
        command += " && env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=none VARROW_RUN_DIR=";
        command += quoted(runDirectory.string());
        for (const std::string& entry : environment) {
            command += ' ';
            command += quoted(entry);
        }
        command += ' ';
        command += quoted(program ? program : "false");
        for (const std::string& argument : arguments) {
            command += ' ';
            command += quoted(argument);
        }
        const fs::path errFile = m_scratch.path() / "stderr";
        command += ' ';
        command += redirect;
        command += " 2>";
        command += quoted(errFile.string());
        RunResult result;
        FILE* pipe = ::popen(command.c_str(), "r");
        std::array<char, 4096> buffer{};
        while (size_t got = std::fread(buffer.data(), 1, buffer.size(), pipe))
            result.out.append(buffer.data(), got);
        const int status = ::pclose(pipe);
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.err = platform::readWholeFile(errFile).value_or("");
        fs::remove(errFile);
        return result;
    }

    /// Where outputs go when no -o is given; not the current directory, so the two cannot be confused.
    fs::path runDir() const { return m_dir / "run"; }

    static std::vector<std::uint8_t> bytesOf(const fs::path& path) {
        const std::string content = platform::readWholeFile(path).value_or("");
        return {content.begin(), content.end()};
    }

    /// Writes the services' settings file where the program looks for it.
    fs::path writeSettings(const std::string& text) const {
        const fs::path file = m_scratch.path() / "config" / "varrow-toolbox" / fs::path(u8"服务设置.ini");
        fs::create_directories(file.parent_path());
        EXPECT_TRUE(platform::writeFileAtomically(file, text));
        return file;
    }

    TemporaryDirectory m_directory; // where the program runs
    TemporaryDirectory m_scratch;   // what the test keeps apart from the program's files
    const fs::path& m_dir = m_directory.path();
    // The user's own settings file never changes what the tests see.
    EnvironmentGuard m_configHome{"XDG_CONFIG_HOME", (m_scratch.path() / "config").string()};
};

// What stands in `directory` besides the named files: what a write in progress has there, or what a
// killed one left.
std::vector<fs::path> strayEntries(const fs::path& directory, const std::vector<std::string>& known) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(directory))
        if (std::find(known.begin(), known.end(), entry.path().filename().string()) == known.end())
            found.push_back(entry.path());
    return found;
}

std::vector<std::string> namesIn(const fs::path& directory) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Starts the program in `directory` without waiting for it; its output goes nowhere.
pid_t startProgram(const fs::path& directory, const std::vector<std::string>& arguments) {
    const char* program = std::getenv("VARROW_TOOLBOX");
    const pid_t child = ::fork();
    if (child != 0)
        return child;
    if (::chdir(directory.c_str()) != 0)
        ::_exit(127);
    const int nowhere = ::open("/dev/null", O_WRONLY);
    ::dup2(nowhere, STDOUT_FILENO);
    ::dup2(nowhere, STDERR_FILENO);
    ::unsetenv("DISPLAY");
    std::vector<char*> argv{const_cast<char*>("varrow-toolbox")};
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    ::execv(program ? program : "/bin/false", argv.data());
    ::_exit(127);
}

// Waits, with a generous deadline, until something besides the `known` entries appears in `directory`
// (made meanwhile, when missing): the program has begun to write there.
bool writingBegins(const fs::path& directory, const std::vector<std::string>& known = {}) {
    return waitUntil(deadlineIn(std::chrono::seconds(60)),
                     [&] { return fs::exists(directory) && !strayEntries(directory, known).empty(); });
}

// Waits until the export into `directory`, beside the ID list, has begun to write.
bool exportBegins(const fs::path& directory) {
    return writingBegins(directory, {"ids.txt"});
}

// An ID list whose workbook takes a while to write: long enough to be interrupted half-way.
std::string longIdList() {
    std::string ids;
    for (int i = 0; i < 1'000'000; ++i)
        ids += std::to_string(6'000'000'000'000 + i) + "\r\n";
    return ids;
}

size_t countFiles(const fs::path& directory) {
    size_t count = 0;
    for (const auto& entry : fs::recursive_directory_iterator(directory))
        count += entry.is_regular_file() ? 1 : 0;
    return count;
}

} // namespace

TEST_F(CommandLineTest, VersionAndHelp) {
    const RunResult version = run({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, "varrow-toolbox 0.1.0\n");
    const RunResult help = run({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    for (const char* command : {"qr", "channel-qr", "links"})
        EXPECT_NE(help.out.find(command), std::string::npos) << command;
    EXPECT_NE(help.out.find("现在的运行目录：" + runDir().string() + "\n"), std::string::npos) << help.out;
    EXPECT_FALSE(fs::exists(runDir())) << "asking for help makes no folder";
    for (const char* command : {"qr", "channel-qr", "links"}) {
        const RunResult commandHelp = run({command, "--help"});
        EXPECT_EQ(commandHelp.exitCode, 0) << command;
        EXPECT_NE(commandHelp.out.find(std::string("varrow-toolbox ") + command), std::string::npos);
    }
}

TEST_F(CommandLineTest, QrWritesTheChannelToolsPicture) {
    const std::string text = "https://example.com/商品?id=1001";
    ASSERT_EQ(run({"qr", "-o", "code.bmp", text}).exitCode, 0);
    const auto written = bytesOf(m_dir / "code.bmp");
    const qr::QrImage expected = qr::CreateQrCode(text, "L", 200, 200, 0xFFFFFF, 0);
    ASSERT_TRUE(expected);
    EXPECT_EQ(written, expected.bmp);
    EXPECT_EQ(qrtest::decodeBmpWithZbar(written), text);

    ASSERT_EQ(run({"qr", "-l", "h", "-s", "301x150", "-o", "big.bmp", "VARROW"}).exitCode, 0);
    const qr::QrImage large = qr::CreateQrCode("VARROW", "H", 301, 150, 0xFFFFFF, 0);
    EXPECT_EQ(bytesOf(m_dir / "big.bmp"), large.bmp);

    // Without -o the picture goes into the run directory, made on first use, and the user is told where.
    const RunResult intoRunDir = run({"qr", text});
    ASSERT_EQ(intoRunDir.exitCode, 0) << intoRunDir.err;
    EXPECT_EQ(bytesOf(runDir() / "二维码.bmp"), expected.bmp);
    EXPECT_EQ(intoRunDir.out, "已保存到 " + (runDir() / "二维码.bmp").string() + "\n");
}

TEST_F(CommandLineTest, QrMisuseAndFailures) {
    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
        std::string inMessage;
    };
    const std::vector<Case> cases{
        {{"qr", "-o", "", "text"}, 2, "-o"},
        {{"qr", "-o", "a.bmp"}, 2, "文字"},
        {{"qr", "-l", "X", "-o", "a.bmp", "text"}, 2, "L、M、Q、H"},
        {{"qr", "-s", "200", "-o", "a.bmp", "text"}, 2, "宽x高"},
        {{"qr", "-s", "0x200", "-o", "a.bmp", "text"}, 2, "宽x高"},
        {{"qr", "--bogus", "-o", "a.bmp", "text"}, 2, "--bogus"},
        {{"qr", "-o", "a.bmp", "　 "}, 1, "没有编码内容"},
        {{"qr", "-o", "a.bmp", std::string(2954, 'a')},
         1,
         "初始化二维码。原因：文字太长，一个二维码装不下。容错等级为L时，一个二维码最多放2953个字节（一个汉字"
         "占3个字节），这段文字有2954个字节。"},
        {{"qr", "-l", "h", "-o", "a.bmp", std::string(1274, 'a')},
         1,
         "容错等级为H时，一个二维码最多放1273个字节"},
        // Digits only, and capitals with digits, go into a symbol more tightly: their own figures.
        {{"qr", "-o", "a.bmp", std::string(7100, '7')},
         1,
         "原因：文字太长，一个二维码装不下。容错等级为L时，一个二维码最多放7087个数字，这段文字有7100个数字"
         "。"},
        {{"qr", "-l", "Q", "-o", "a.bmp", std::string(2500, 'A')},
         1,
         "原因：文字太长，一个二维码装不下。容错等级为Q时，一个二维码最多放2418个字符（只有数字、大写字母、空"
         "格和"
         "“$%*+-./:”时），这段文字有2500个字符。"},
        {{"qr", "-o", "missing/dir/a.bmp", "text"}, 1, "missing/dir/a.bmp"},
        {{"qr", "-o", "pipe", "text"}, 1, "“pipe”不是普通文件"},
        {{"qr", "-o", ".", "text"}, 1, "是一个文件夹"},
        {{"nonsense"}, 2, "nonsense"},
    };
    ASSERT_EQ(::mkfifo((m_dir / "pipe").c_str(), 0644), 0); // must stay a pipe, and nothing may wait on it
    for (const Case& c : cases) {
        const RunResult result = run(c.arguments);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.arguments.back();
        EXPECT_NE(result.err.find(c.inMessage), std::string::npos) << result.err;
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << "one line: " << result.err;
    }
    EXPECT_EQ(countFiles(m_dir), 0u) << "nothing half-written stays behind";
    EXPECT_EQ(fs::symlink_status(m_dir / "pipe").type(), fs::file_type::fifo);
}

TEST_F(CommandLineTest, ChannelQrSavesAsTheTabDoes) {
    const RunResult result = run({"channel-qr", " 1001 "});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const auto pictures = channel_qr::generatePictures(channel_qr::channelLinks("1001").value());
    ASSERT_TRUE(pictures);
    const fs::path directory = runDir() / "生成的渠道码";
    EXPECT_EQ(result.out, "已保存到 " + directory.string() + "\n");
    for (const channel_qr::ChannelPicture& picture : *pictures) {
        const auto written = bytesOf(directory / (picture.caption + ".jpg"));
        EXPECT_EQ(written, picture.bmp) << picture.caption;
        EXPECT_EQ(qrtest::decodeBmpWithZbar(written), picture.link) << picture.caption;
    }
    EXPECT_EQ(countFiles(directory), 10u);
}

TEST_F(CommandLineTest, ChannelQrForSeveralIdsAndFromAFile) {
    ASSERT_TRUE(platform::writeFileAtomically(m_dir / "ids.txt", "2002\r\n\r\n3003\n"));
    const RunResult result = run({"channel-qr", "-o", "out", "-i", "ids.txt", "1001"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    for (const char* id : {"1001", "2002", "3003"}) {
        const auto pictures = channel_qr::generatePictures(channel_qr::channelLinks(id).value());
        ASSERT_TRUE(pictures);
        EXPECT_EQ(bytesOf(m_dir / "out" / id / "问大家.jpg"), (*pictures)[9].bmp) << id;
    }
    EXPECT_EQ(countFiles(m_dir / "out"), 30u);

    EXPECT_EQ(run({"channel-qr"}).exitCode, 2);
    EXPECT_EQ(run({"channel-qr", "1", "../escape"}).exitCode, 2);
    const RunResult missing = run({"channel-qr", "-i", "no-such-file.txt"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find("no-such-file.txt"), std::string::npos);
}

// Products are made on every core: a failed one is reported while the others complete, each product's
// files are those a single product gets, and the run ends with exit code 1 naming the failed IDs.
TEST_F(CommandLineTest, ChannelQrReportsFailedProductsAndCompletesTheOthers) {
    const std::string tooLong(3000, '7'); // more than the largest code holds
    fs::create_directories(m_dir / "out");
    ASSERT_TRUE(platform::writeFileAtomically(m_dir / "out" / "2002", "a file where the folder goes"));
    const RunResult result =
        run({"channel-qr", "-o", "out", "1001", tooLong, "2002", "3003", "1001", "4004"});
    EXPECT_EQ(result.exitCode, 1);
    const std::string summary = result.err.substr(result.err.rfind("varrow-toolbox"));
    EXPECT_NE(summary.find("2 个商品ID没有完成"), std::string::npos) << result.err;
    EXPECT_NE(summary.find("2002"), std::string::npos) << summary;
    EXPECT_NE(summary.find(tooLong), std::string::npos) << summary;
    EXPECT_NE(result.err.find("初始化二维码"), std::string::npos) << "the module's report: " << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 3)
        << "one line per failure and the summary";

    for (const char* id : {"1001", "3003", "4004"}) {
        const auto pictures = channel_qr::generatePictures(channel_qr::channelLinks(id).value());
        ASSERT_TRUE(pictures);
        for (const channel_qr::ChannelPicture& picture : *pictures)
            EXPECT_EQ(bytesOf(m_dir / "out" / id / (picture.caption + ".jpg")), picture.bmp) << id;
    }
    EXPECT_EQ(countFiles(m_dir / "out"), 31u) << "three products and the file that was in the way";
    for (const auto& entry : fs::directory_iterator(m_dir / "out"))
        EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << "left behind: " << entry.path();
}

// Running out of memory on a worker thread fails that product alone, with the words for it; the others
// complete and the run ends with exit code 1 naming it, as for any other failed product.
TEST_F(CommandLineTest, ChannelQrReportsAProductThatRanOutOfMemoryOnAWorkerAndCompletesTheOthers) {
    if (std::thread::hardware_concurrency() < 2)
        GTEST_SKIP() << "one core: the products are made on the main thread only";
    const char* failingNew = std::getenv("VARROW_FAILING_NEW");
    ASSERT_NE(failingNew, nullptr) << "VARROW_FAILING_NEW names the library that fails an allocation";
    std::vector<std::string> arguments{"channel-qr", "-o", "out"};
    for (int id = 1001; id <= 1040; ++id)
        arguments.push_back(std::to_string(id));
    // The sanitizers' runtime, where built with them, need not come first, and sees malloc and free only.
    const RunResult result =
        runWith(runDir(), arguments,
                {std::string("LD_PRELOAD=") + failingNew, "VARROW_FAIL_FIRST_WORKER_NEW=1",
                 "ASAN_OPTIONS=verify_asan_link_order=0:alloc_dealloc_mismatch=0"});
    ASSERT_EQ(result.exitCode, 1) << "not ended by std::terminate: " << result.err;
    const std::size_t summary = result.err.rfind("varrow-toolbox channel-qr: 有 1 个商品ID没有完成：");
    ASSERT_NE(summary, std::string::npos) << result.err;
    const std::string failed = result.err.substr(
        summary + std::string("varrow-toolbox channel-qr: 有 1 个商品ID没有完成：").size(), 4);
    EXPECT_EQ(result.err.substr(0, summary), "varrow-toolbox channel-qr: 商品 " + failed +
                                                 " 的渠道二维码没有完成：内存不足。请关闭其他程序后再试。\n");
    for (int id = 1001; id <= 1040; ++id) {
        const fs::path folder = m_dir / "out" / std::to_string(id);
        EXPECT_EQ(fs::exists(folder) ? countFiles(folder) : 0, std::to_string(id) == failed ? 0u : 10u) << id;
    }
    for (const auto& entry : fs::directory_iterator(m_dir / "out"))
        EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << "left behind: " << entry.path();
}

// One product's pictures replace the output folder as a whole, which cannot be the folder the program
// runs in or one holding it: the user is told so and asked for another folder.
TEST_F(CommandLineTest, ChannelQrIntoTheCurrentFolderIsRefusedWithItsReason) {
    fs::create_directories(m_dir / "codes");
    for (const char* output : {".", ".."}) {
        const RunResult result = run({"channel-qr", "-o", output, "1001"});
        EXPECT_EQ(result.exitCode, 1) << output;
        EXPECT_EQ(result.err, std::string("varrow-toolbox channel-qr: 无法替换文件夹“") + output +
                                  "”：当前所在的文件夹就是它或在它里面，请换一个输出目录。\n");
    }
    EXPECT_EQ(namesIn(m_dir), std::vector<std::string>{"codes"});
    EXPECT_NE(run({"channel-qr", "--help"}).out.find("当前所在的文件夹"), std::string::npos);
}

TEST_F(CommandLineTest, ChannelQrIntoReadOnlyDirectoryFails) {
    fs::create_directories(m_dir / "locked");
    fs::permissions(m_dir / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    const RunResult result = run({"channel-qr", "-o", "locked/codes", "1001"});
    fs::permissions(m_dir / "locked", fs::perms::owner_all);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "varrow-toolbox channel-qr: 无法创建文件夹“locked/codes”（没有访问权限）。\n");
    EXPECT_EQ(countFiles(m_dir / "locked"), 0u);
}

TEST_F(CommandLineTest, LinksExportsTheWorkbook) {
    ASSERT_TRUE(platform::writeFileAtomically(m_dir / "ids.txt", "1234567890123456789\r\n\r\n42\r\n"));
    const RunResult result = run({"links", "-m", "taobao", "ids.txt"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "已保存到 " + (runDir() / "商品链接.xlsx").string() + "\n");
    EXPECT_FALSE(fs::exists(m_dir / "商品链接.xlsx")) << "not into the current directory";
    const auto workbook = readWorkbook(runDir() / "商品链接.xlsx");
    ASSERT_TRUE(workbook);
    EXPECT_EQ(workbook->cell(1, 1).value, "商品ID");
    EXPECT_EQ(workbook->cell(1, 2).value, "商品地址");
    EXPECT_EQ(workbook->cell(2, 1).value, "1234567890123456789");
    EXPECT_EQ(workbook->cell(2, 1).type, "s");
    EXPECT_EQ(workbook->cell(2, 2).value, "https://item.taobao.com/item.htm?id=1234567890123456789");
    EXPECT_EQ(workbook->cell(3, 1).type, "empty");
    EXPECT_EQ(workbook->cell(4, 2).value, "https://item.taobao.com/item.htm?id=42");
    EXPECT_EQ(workbook->rows.size(), 4u);

    ASSERT_EQ(run({"links", "-m", "douyin", "-o", "dy.xlsx", "ids.txt"}).exitCode, 0);
    const auto douyin = readWorkbook(m_dir / "dy.xlsx");
    ASSERT_TRUE(douyin);
    EXPECT_EQ(douyin->cell(4, 2).value,
              "https://haohuo.jinritemai.com/views/product/detail?id=42&origin_type=604");
}

TEST_F(CommandLineTest, TheServicesSettingsFileIsHonouredAndAValueThatCannotBeUsedExplained) {
    ASSERT_TRUE(platform::writeFileAtomically(m_dir / "ids.txt", "42\n"));
    const fs::path settings = writeSettings("VARROW_TAOBAO_ITEM_HOST=shop.settings.test\n");
    ASSERT_EQ(run({"links", "-m", "taobao", "ids.txt"}).exitCode, 0);
    auto workbook = readWorkbook(runDir() / "商品链接.xlsx");
    ASSERT_TRUE(workbook);
    EXPECT_EQ(workbook->cell(2, 2).value, "https://shop.settings.test/item.htm?id=42");
    {
        const EnvironmentGuard variable("VARROW_TAOBAO_ITEM_HOST", "shop.environment.test");
        ASSERT_EQ(run({"links", "-m", "taobao", "ids.txt"}).exitCode, 0);
        workbook = readWorkbook(runDir() / "商品链接.xlsx");
        ASSERT_TRUE(workbook);
        EXPECT_EQ(workbook->cell(2, 2).value, "https://shop.environment.test/item.htm?id=42");
    }

    writeSettings("VARROW_TAOBAO_ITEM_HOST=https://shop.settings.test\n");
    const RunResult malformed = run({"links", "-m", "taobao", "-o", "new.xlsx", "ids.txt"});
    EXPECT_EQ(malformed.exitCode, 1);
    EXPECT_EQ(malformed.err, "varrow-toolbox links: 淘宝商品链接的主机设置得不对（设置文件“" +
                                 settings.string() +
                                 "”中的 VARROW_TAOBAO_ITEM_HOST）：应为主机名（可带端口），不带 https:// "
                                 "也不带路径，例如 item.taobao.com。\n");
    EXPECT_FALSE(fs::exists(m_dir / "new.xlsx"));

    writeSettings("VARROW_TAOBAO_H5_HOST=h5.settings.test\n[未闭合\n");
    const RunResult broken = run({"channel-qr", "-o", "codes", "1001"});
    EXPECT_EQ(broken.exitCode, 1);
    EXPECT_NE(broken.err.find("设置文件“" + settings.string() + "”的格式有误：第 2 行"), std::string::npos)
        << broken.err;
    EXPECT_FALSE(fs::exists(m_dir / "codes"));

    // A line without "=" is never passed over for the built-in value.
    writeSettings("VARROW_DOUYIN_PRODUCT_HOST shop.example.com\n");
    const RunResult noEquals = run({"links", "-m", "douyin", "-o", "o.xlsx", "ids.txt"});
    EXPECT_EQ(noEquals.exitCode, 1);
    EXPECT_NE(noEquals.err.find("设置文件“" + settings.string() + "”的格式有误：第 1 行"), std::string::npos)
        << noEquals.err;
    EXPECT_FALSE(fs::exists(m_dir / "o.xlsx"));
}

TEST_F(CommandLineTest, LinksMisuseAndFailures) {
    ASSERT_TRUE(platform::writeFileAtomically(m_dir / "ids.txt", "1\n"));
    EXPECT_EQ(run({"links", "ids.txt"}).exitCode, 2);
    EXPECT_EQ(run({"links", "-m", "jd", "ids.txt"}).exitCode, 2);
    EXPECT_EQ(run({"links", "-m", "taobao"}).exitCode, 2);
    // An empty output name names no file: a misuse, as for qr, before anything is read or written.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"links", "-m", "taobao", "-o", "", "ids.txt"},
          std::vector<std::string>{"links", "-m", "taobao", "--output=", "ids.txt"},
          std::vector<std::string>{"channel-qr", "-o", "", "1001"}}) {
        const RunResult empty = run(arguments);
        EXPECT_EQ(empty.exitCode, 2) << arguments[3];
        EXPECT_NE(empty.err.find("不能为空"), std::string::npos) << empty.err;
        EXPECT_EQ(empty.out, "");
    }
    EXPECT_FALSE(fs::exists(runDir()));
    const RunResult missing = run({"links", "-m", "taobao", "none.txt"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find("none.txt"), std::string::npos);

    ASSERT_TRUE(platform::writeFileAtomically(m_dir / "old.xlsx", "old workbook"));
    fs::permissions(m_dir, fs::perms::owner_read | fs::perms::owner_exec);
    const RunResult locked = run({"links", "-m", "taobao", "-o", "old.xlsx", "ids.txt"});
    fs::permissions(m_dir, fs::perms::owner_all);
    EXPECT_EQ(locked.exitCode, 1);
    EXPECT_EQ(platform::readWholeFile(m_dir / "old.xlsx").value_or(""), "old workbook");
}

// The "已保存到" line is what a script reads: a run whose confirmation cannot be written (the output is
// full, or closed) is no success, though its file was written.
TEST_F(CommandLineTest, AConfirmationThatCannotBeWrittenFailsTheRun) {
    ASSERT_TRUE(platform::writeFileAtomically(m_dir / "ids.txt", "1\n"));
    const std::vector<std::vector<std::string>> commands{{"qr", "-o", "a.bmp", "text"},
                                                         {"links", "-m", "taobao", "-o", "a.xlsx", "ids.txt"},
                                                         {"channel-qr", "-o", "codes", "1001"},
                                                         {"--version"}};
    for (const char* redirect : {">/dev/full", ">&-"}) {
        for (const auto& arguments : commands) {
            const RunResult result = runWith(runDir(), arguments, {}, redirect);
            EXPECT_EQ(result.exitCode, 1) << redirect << " " << arguments.front();
            EXPECT_NE(result.err.find("无法写入标准输出"), std::string::npos) << result.err;
        }
        EXPECT_TRUE(fs::exists(m_dir / "a.bmp")) << "the work itself was done";
        EXPECT_EQ(countFiles(m_dir / "codes"), channel_qr::kChannelCount);
        fs::remove(m_dir / "a.bmp");
    }
}

// A name holding a line feed or another control character is shown escaped: every message stays one line.
TEST_F(CommandLineTest, NamesWithControlCharactersStayOnOneLine) {
    const RunResult saved = run({"qr", "-o", "a\nb\x1B.bmp", "text"});
    ASSERT_EQ(saved.exitCode, 0) << saved.err;
    EXPECT_EQ(saved.out, "已保存到 a\\nb\\x1B.bmp\n");
    EXPECT_TRUE(fs::exists(m_dir / "a\nb\x1B.bmp"));

    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"links", "-m", "taobao", "no\nsuch.txt"},
          std::vector<std::string>{"channel-qr", "-o", "codes", "-i", "no\rsuch.txt"},
          std::vector<std::string>{"links", "-m", "tao\nbao", "ids.txt"},
          std::vector<std::string>{"links", "--bo\ngus"}, std::vector<std::string>{"no\nsuch-command"}}) {
        const RunResult failed = run(arguments);
        EXPECT_NE(failed.exitCode, 0) << arguments.back();
        EXPECT_EQ(std::count(failed.err.begin(), failed.err.end(), '\n'), 1) << failed.err;
        EXPECT_EQ(failed.err.find('\r'), std::string::npos) << failed.err;
        EXPECT_TRUE(failed.err.find("\\n") != std::string::npos ||
                    failed.err.find("\\r") != std::string::npos)
            << failed.err;
    }
}

TEST_F(CommandLineTest, ARunDirectoryThatCannotBeMadeIsSaidAndNothingIsWritten) {
    // The run directory lies in a folder nobody may write; the commands that would write there say so.
    ASSERT_TRUE(platform::writeFileAtomically(m_dir / "ids.txt", "1\n"));
    fs::create_directories(m_dir / "locked");
    fs::permissions(m_dir / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    const fs::path unreachable = m_dir / "locked" / "run";
    const std::string expected = "无法创建输出文件夹“" + unreachable.string() + "”（没有访问权限）。";
    const std::vector<std::vector<std::string>> commands{
        {"qr", "text"}, {"channel-qr", "1001"}, {"links", "-m", "taobao", "ids.txt"}};
    for (const auto& arguments : commands) {
        const RunResult result = runWith(unreachable, arguments);
        EXPECT_EQ(result.exitCode, 1) << arguments.front();
        EXPECT_NE(result.err.find(expected), std::string::npos) << result.err;
        EXPECT_EQ(result.out, "") << arguments.front();
    }
    fs::permissions(m_dir / "locked", fs::perms::owner_all);
    EXPECT_EQ(countFiles(m_dir / "locked"), 0u);
}

// Ctrl-C, a kill or a closed terminal in the middle of an export: the program ends as that signal ends
// a program (a shell reports 130, 143, 129) and leaves nothing half-written behind.
TEST_F(CommandLineTest, TerminationSignalsMidExportLeaveNoTemporary) {
    m_directory.write("ids.txt", longIdList());
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        const pid_t program = startProgram(m_dir, {"links", "-m", "taobao", "-o", "out.xlsx", "ids.txt"});
        ASSERT_GT(program, 0);
        ASSERT_TRUE(exportBegins(m_dir));
        ASSERT_EQ(::kill(program, signal), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(program, &status, 0), program);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << signal << ": " << status;
        EXPECT_EQ(namesIn(m_dir), std::vector<std::string>{"ids.txt"}) << signal;
    }
}

// The same in the middle of a channel-QR batch, while its workers write products' pictures: what is left
// in the output folder is whole products, each in its own folder, and nothing hidden beside them.
TEST_F(CommandLineTest, TerminationSignalsMidChannelBatchLeaveOnlyWholeProducts) {
    std::string ids;
    for (int i = 0; i < 20'000; ++i)
        ids += std::to_string(7'000'000 + i) + "\n";
    m_directory.write("ids.txt", ids);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        const std::string output = "codes-" + std::to_string(signal);
        const pid_t program = startProgram(m_dir, {"channel-qr", "-o", output, "-i", "ids.txt"});
        ASSERT_GT(program, 0);
        ASSERT_TRUE(writingBegins(m_dir / output));
        ASSERT_EQ(::kill(program, signal), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(program, &status, 0), program);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << signal << ": " << status;
        for (const auto& entry : fs::directory_iterator(m_dir / output)) {
            const std::string name = entry.path().filename().string();
            EXPECT_FALSE(name.starts_with(".")) << signal << " left " << name;
            EXPECT_TRUE(entry.is_directory()) << name;
            EXPECT_EQ(countFiles(entry.path()), 10u) << name;
        }
    }
}

// What kill -9 leaves is removed by the next save into the folder, while a save still running in
// another program keeps its temporary.
TEST_F(CommandLineTest, NextSaveRemovesWhatAKilledExportLeft) {
    m_directory.write("ids.txt", longIdList());
    const pid_t program = startProgram(m_dir, {"links", "-m", "taobao", "-o", "out.xlsx", "ids.txt"});
    ASSERT_GT(program, 0);
    ASSERT_TRUE(exportBegins(m_dir));
    ASSERT_EQ(::kill(program, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(program, &status, 0), program);
    const std::vector<fs::path> leftovers = strayEntries(m_dir, {"ids.txt"});
    ASSERT_FALSE(leftovers.empty()) << "kill -9 leaves what it interrupted";

    auto running = platform::FileReplacement::begin(m_dir / "running.bmp");
    ASSERT_TRUE(running);
    ASSERT_TRUE(running->write("written by a save still in progress"));
    ASSERT_EQ(run({"qr", "-o", "code.bmp", "text"}).exitCode, 0);
    for (const fs::path& leftover : leftovers)
        EXPECT_FALSE(fs::exists(leftover)) << leftover;
    EXPECT_EQ(strayEntries(m_dir, {"ids.txt", "code.bmp"}), std::vector<fs::path>{running->temporaryPath()});
    ASSERT_TRUE(running->commit());
    EXPECT_EQ(namesIn(m_dir), (std::vector<std::string>{"code.bmp", "ids.txt", "running.bmp"}));
}
