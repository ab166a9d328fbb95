/*
 * Checks the channel QR pictures from generation through saving. Each product ID's channel links
 * become one 200 by 200 BMP per channel, each BMP is decoded back with ZBar, and the set is saved
 * as files whose replacement must happen all at once or not at all. The fixture generates two
 * products' sets once per suite and shares them across tests, while each test gets its own
 * temporary directory. Save failures are forced through directory permissions, a directory in a
 * file's place, a fault hook in the folder replacement and a stop callback. Each such case checks
 * that the older set stays whole.
 */
#include "tools/channel_qr/channel_pictures.h"

#include "platform/files.h"
#include "platform/folder_replacement.h"
#include "temporary_directory.h"
#include "zbar_decoder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;
using channel_qr::ChannelPictures;
using channel_qr::kChannelCount;
using channel_qr::SaveError;

namespace {

// Views the bytes as text so they compare with file contents and can be cut with substr. The view
// is valid only while the vector lives.
std::string_view asText(const std::vector<std::uint8_t>& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Builds the path from UTF-8 explicitly. A path built from std::string would use the platform's
// narrow encoding, which may not be UTF-8, and the captions are Chinese.
fs::path utf8Path(std::string_view text) {
    return fs::path(std::u8string(text.begin(), text.end()));
}

// An image that is not a readable BMP yields no links, so the caller's comparison against one link
// fails cleanly.
std::vector<std::string> decodeBmp(std::string_view bmp) {
    const std::optional<qrtest::GreyImage> image = qrtest::greyFromBmp(bmp);
    if (!image)
        return {};
    return qrtest::decodeAllWithZbar(*image);
}

// Generating takes a moment; the pictures of two products are made once for all tests.
class ChannelPicturesTest : public testing::Test {
protected:
    // A failed ASSERT here ends only this function, leaving the pointers null for SetUp to catch.
    // The report's value() is read only in the failure message, which is built only on failure.
    static void SetUpTestSuite() {
        qr::initModule();
        auto first = channel_qr::generatePictures(channel_qr::channelLinks("1001").value());
        auto second = channel_qr::generatePictures(channel_qr::channelLinks("575000111222").value());
        ASSERT_TRUE(first) << qr::describe(first.error().report.value());
        ASSERT_TRUE(second) << qr::describe(second.error().report.value());
        // The sets stay owned here until TearDownTestSuite deletes them.
        s_product1001 = new ChannelPictures(std::move(*first));
        s_otherProduct = new ChannelPictures(std::move(*second));
    }
    static void TearDownTestSuite() {
        delete s_product1001;
        delete s_otherProduct;
    }

    // Stops each test early when suite setup failed and left the shared sets null.
    void SetUp() override { ASSERT_NE(s_product1001, nullptr); }

    // The fixed output folder under this test's directory. savePictures must return exactly this
    // path.
    fs::path outputDir() const { return m_dir / utf8Path(channel_qr::kOutputDirectoryName); }
    // Counts every entry, directories included, and gives 0 for a missing folder, so leftover
    // temporaries show up in the count.
    std::size_t filesIn(const fs::path& dir) const {
        return fs::exists(dir) ? static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), {})) : 0;
    }

    static inline ChannelPictures* s_product1001 = nullptr;
    static inline ChannelPictures* s_otherProduct = nullptr;
    TemporaryDirectory m_directory;
    // Members initialise in declaration order, so this reference binds only after m_directory has
    // been constructed.
    const fs::path& m_dir = m_directory.path();
};

} // namespace

TEST_F(ChannelPicturesTest, EveryPictureIsA200By200BmpThatDecodesToItsLink) {
    const channel_qr::ChannelLinks links = channel_qr::channelLinks("1001").value();
    for (std::size_t i = 0; i < kChannelCount; ++i) {
        // Picture i must carry caption i and link i of the same product's links.
        const channel_qr::ChannelPicture& picture = (*s_product1001)[i];
        SCOPED_TRACE(picture.caption);
        EXPECT_EQ(picture.caption, links[i].caption);
        EXPECT_EQ(picture.link, links[i].link);
        ASSERT_GE(picture.bmp.size(), 54u);
        EXPECT_EQ(asText(picture.bmp).substr(0, 2), "BM");
        // 200 x 200 pixels of 3 bytes, rows of 600 bytes need no padding.
        EXPECT_EQ(picture.bmp.size(), 54u + 600u * 200u);
        // Exactly one symbol must be found, and it must hold this channel's link.
        EXPECT_EQ(decodeBmp(asText(picture.bmp)), std::vector<std::string>{links[i].link});
    }
}

TEST_F(ChannelPicturesTest, LastChannelIsAskedAtLevelM) {
    // Same link at L and at M must differ when the module honours the level; the tool's picture is the M one.
    const channel_qr::ChannelLinks links = channel_qr::channelLinks("1001").value();
    channel_qr::ChannelLink atLevelL = links[9];
    // Only the error correction level changes; the link text stays that of the tenth channel.
    atLevelL.level = "l";
    const auto lowLevel = channel_qr::makeChannelPicture(atLevelL);
    ASSERT_TRUE(lowLevel);
    EXPECT_NE(lowLevel->bmp, (*s_product1001)[9].bmp);
    channel_qr::ChannelLink atLevelM = links[9];
    const auto mediumLevel = channel_qr::makeChannelPicture(atLevelM);
    ASSERT_TRUE(mediumLevel);
    EXPECT_EQ(mediumLevel->bmp, (*s_product1001)[9].bmp);
}

TEST_F(ChannelPicturesTest, SavesTheTenFilesUnderTheirCaptionsWithTheExactBytes) {
    // Each file is named with its caption plus .jpg and must hold the BMP bytes unchanged, checked
    // byte for byte, and decode to its link.
    const auto saved = channel_qr::savePictures(m_dir, *s_product1001);
    ASSERT_TRUE(saved) << saved.error().path << ": " << saved.error().systemError;
    EXPECT_EQ(*saved, outputDir());
    EXPECT_EQ(filesIn(outputDir()), kChannelCount) << "ten files and no temporaries";
    const channel_qr::ChannelLinks links = channel_qr::channelLinks("1001").value();
    for (std::size_t i = 0; i < kChannelCount; ++i) {
        const fs::path file = outputDir() / utf8Path(std::string(channel_qr::kChannels[i].caption) + ".jpg");
        SCOPED_TRACE(file);
        const auto content = platform::readWholeFile(file);
        ASSERT_TRUE(content) << content.error().systemError;
        EXPECT_EQ(*content, asText((*s_product1001)[i].bmp));
        EXPECT_TRUE(content->starts_with("BM"));
        EXPECT_EQ(decodeBmp(*content), std::vector<std::string>{links[i].link});
    }
}

TEST_F(ChannelPicturesTest, SecondSaveOverwritesAllTenFiles) {
    ASSERT_TRUE(channel_qr::savePictures(m_dir, *s_product1001));
    ASSERT_TRUE(channel_qr::savePictures(m_dir, *s_otherProduct));
    // The second product's pictures take the same ten names, so the count stays at ten.
    EXPECT_EQ(filesIn(outputDir()), kChannelCount) << "the ID never appears in a file name";
    for (const channel_qr::ChannelPicture& picture : *s_otherProduct) {
        const auto content =
            platform::readWholeFile(outputDir() / channel_qr::pictureFileName(picture.caption));
        ASSERT_TRUE(content);
        EXPECT_EQ(decodeBmp(*content), std::vector<std::string>{picture.link}) << picture.caption;
    }
}

TEST_F(ChannelPicturesTest, ReadOnlyBaseDirectoryIsReportedWithItsPath) {
    // With write permission removed from the base directory, the output folder cannot be created.
    // The error names that folder with EACCES, and nothing is made.
    fs::permissions(m_dir, fs::perms::owner_read | fs::perms::owner_exec);
    const auto saved = channel_qr::savePictures(m_dir, *s_product1001);
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().path, outputDir());
    EXPECT_EQ(saved.error().kind, SaveError::Kind::CannotCreateFolder);
    EXPECT_EQ(saved.error().systemError, EACCES);
    EXPECT_FALSE(fs::exists(outputDir()));
}

TEST_F(ChannelPicturesTest, AReadOnlyOutputDirectoryIsReportedAndKeptAsItWas) {
    ASSERT_TRUE(channel_qr::savePictures(m_dir, *s_product1001));
    // Here the folder exists but cannot be written, so the second save fails. The first channel's
    // file keeps the first product's bytes, and a count of 1 in the base directory shows no
    // temporary was made beside it.
    fs::permissions(outputDir(), fs::perms::owner_read | fs::perms::owner_exec);
    const auto saved = channel_qr::savePictures(m_dir, *s_otherProduct);
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().path, outputDir());
    EXPECT_EQ(saved.error().kind, SaveError::Kind::CannotWrite);
    EXPECT_EQ(saved.error().systemError, EACCES);
    const auto content = platform::readWholeFile(outputDir() / utf8Path("猜你喜欢.jpg"));
    ASSERT_TRUE(content);
    EXPECT_EQ(*content, asText((*s_product1001)[0].bmp));
    EXPECT_EQ(filesIn(m_dir), 1u) << "nothing beside the output directory";
}

TEST_F(ChannelPicturesTest, AFailureHalfWayLeavesTheOldSetWhole) {
    ASSERT_TRUE(channel_qr::savePictures(m_dir, *s_product1001));
    // Only the sixth file's path is blocked, so the save fails part way with NotAFile. The other
    // nine files must keep the first product's bytes.
    const fs::path sixth = outputDir() / channel_qr::pictureFileName((*s_product1001)[5].caption);
    fs::remove(sixth);
    fs::create_directory(sixth); // something in the way of the sixth picture only
    const auto saved = channel_qr::savePictures(m_dir, *s_otherProduct);
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().path, sixth);
    EXPECT_EQ(saved.error().kind, SaveError::Kind::NotAFile);
    for (std::size_t channel = 0; channel < kChannelCount; ++channel) {
        if (channel == 5)
            continue;
        const auto content = platform::readWholeFile(
            outputDir() / channel_qr::pictureFileName((*s_product1001)[channel].caption));
        ASSERT_TRUE(content);
        EXPECT_EQ(*content, asText((*s_product1001)[channel].bmp)) << "channel " << channel + 1;
    }
    EXPECT_EQ(filesIn(outputDir()), kChannelCount) << "no temporary is left behind";
}

// The last step of a save, the one that puts the new set in place, fails: the older ten pictures are all
// still there, and no picture of the new product is anywhere.
TEST_F(ChannelPicturesTest, ASaveWhoseLastStepFailsKeepsTheOlderTen) {
    ASSERT_TRUE(channel_qr::savePictures(m_dir, *s_product1001));
    // The hook fails only the Exchange step, with EIO. It is cleared before the assertions so that
    // an early return cannot leave it set for later tests.
    platform::setReplacementFaultForTests(
        [](platform::ReplacementStep step) { return step == platform::ReplacementStep::Exchange ? EIO : 0; });
    const auto saved = channel_qr::savePictures(m_dir, *s_otherProduct);
    platform::setReplacementFaultForTests({});
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().path, outputDir());
    for (const channel_qr::ChannelPicture& picture : *s_product1001) {
        const auto content =
            platform::readWholeFile(outputDir() / channel_qr::pictureFileName(picture.caption));
        ASSERT_TRUE(content);
        EXPECT_EQ(*content, asText(picture.bmp)) << picture.caption;
    }
    EXPECT_EQ(filesIn(m_dir), 1u) << "nothing beside the output directory";
}

// A save stopped at any step (the program quitting) leaves the older set whole and no temporary.
TEST_F(ChannelPicturesTest, AStoppedSaveLeavesTheOldSetWhole) {
    ASSERT_TRUE(channel_qr::savePictures(m_dir, *s_product1001));
    constexpr int kPictures = static_cast<int>(kChannelCount);
    // Stops are tried at the first picture, a middle one, the last picture, and the final step
    // that puts the set in place. asked must equal stopAt, so nothing further is asked once a stop
    // is given.
    for (const int stopAt : {1, 4, kPictures, kPictures + 1}) {
        SCOPED_TRACE(stopAt);
        int asked = 0;
        const auto saved =
            channel_qr::savePictures(m_dir, *s_otherProduct, [&] { return ++asked == stopAt; });
        ASSERT_FALSE(saved);
        EXPECT_EQ(saved.error().kind, SaveError::Kind::Stopped);
        EXPECT_EQ(asked, stopAt);
        EXPECT_EQ(filesIn(outputDir()), kChannelCount) << "no temporary is left behind";
        for (const channel_qr::ChannelPicture& picture : *s_product1001) {
            const auto content =
                platform::readWholeFile(outputDir() / channel_qr::pictureFileName(picture.caption));
            ASSERT_TRUE(content);
            EXPECT_EQ(*content, asText(picture.bmp)) << picture.caption;
        }
    }
    int asked = 0;
    // A callback that would stop only after 100 questions never fires, so the count is every
    // question a full save asks.
    EXPECT_TRUE(channel_qr::savePictures(m_dir, *s_otherProduct, [&] { return ++asked > 100; }));
    EXPECT_EQ(asked, kPictures + 1) << "asked before each picture and before the set takes its place";
    EXPECT_EQ(filesIn(m_dir), 1u) << "nothing beside the output directory";
}

// What a save killed part-way left beside the output directory goes with the next save; a batch that
// has swept the parent once saves without sweeping again.
TEST_F(ChannelPicturesTest, TheNextSaveSweepsWhatAKilledSaveLeft) {
    // A directory of the kind a killed save leaves beside the output folder, holding part of a
    // set.
    const fs::path leftover = m_dir / ".varrow-replace-00000000deadbeef";
    const auto leaveBehind = [&] {
        fs::create_directories(leftover);
        ASSERT_TRUE(platform::writeFileAtomically(leftover / utf8Path("猜你喜欢.jpg"), "half a set"));
    };
    leaveBehind();
    // AlreadySwept tells savePicturesInto that the parent has been swept, so the leftover
    // survives. The plain savePictures that follows removes it.
    ASSERT_TRUE(
        channel_qr::savePicturesInto(outputDir(), *s_product1001, {}, channel_qr::Leftovers::AlreadySwept));
    EXPECT_TRUE(fs::exists(leftover));
    ASSERT_TRUE(channel_qr::savePictures(m_dir, *s_otherProduct));
    EXPECT_FALSE(fs::exists(leftover));
    EXPECT_EQ(filesIn(m_dir), 1u);
    EXPECT_EQ(filesIn(outputDir()), kChannelCount);
}

TEST_F(ChannelPicturesTest, AFileWhereTheDirectoryShouldBeIsReported) {
    // A plain file at the output folder's path must be reported as NotAFolder, not written into.
    ASSERT_TRUE(platform::writeFileAtomically(outputDir(), "not a directory"));
    const auto saved = channel_qr::savePictures(m_dir, *s_product1001);
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().path, outputDir());
    EXPECT_EQ(saved.error().kind, SaveError::Kind::NotAFolder);
}

TEST_F(ChannelPicturesTest, IncompleteSetWritesNothing) {
    // A copy, so clearing one picture leaves the shared set untouched for other tests.
    ChannelPictures missingOne = *s_product1001;
    missingOne[7].bmp.clear();
    // Every picture is checked before the folder is made, so the eighth channel's empty picture is
    // reported with its file path and no folder appears.
    const auto saved = channel_qr::savePictures(m_dir, missingOne);
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().kind, SaveError::Kind::MissingPicture);
    EXPECT_EQ(saved.error().path, outputDir() / utf8Path("微详情.jpg"));
    EXPECT_FALSE(fs::exists(outputDir()));

    const auto nothingGenerated = channel_qr::savePictures(m_dir, ChannelPictures{});
    EXPECT_FALSE(nothingGenerated);
    EXPECT_FALSE(fs::exists(outputDir()));
}

// The one loop over a product's channels, as the tab and the command line run it: each picture is
// handed on as soon as it is made, and a stop request ends the loop before the next channel.
TEST_F(ChannelPicturesTest, TheLoopHandsOnEachPictureAndStopsWhenAsked) {
    std::vector<std::size_t> made;
    int asked = 0;
    channel_qr::GenerationSteps steps;
    // The callback returns true on its fourth call, so the loop stops at channel 3 after channels
    // 0, 1 and 2 were handed on.
    steps.stopRequested = [&] { return ++asked > 3; };
    steps.pictureMade = [&](std::size_t channel, const channel_qr::ChannelPicture& picture) {
        made.push_back(channel);
        EXPECT_EQ(picture.bmp, (*s_product1001)[channel].bmp);
    };
    const auto stopped = channel_qr::generatePictures(channel_qr::channelLinks("1001").value(), {}, steps);
    ASSERT_FALSE(stopped);
    EXPECT_EQ(stopped.error().channel, 3u);
    EXPECT_FALSE(stopped.error().report) << "a stop is not a module report";
    EXPECT_EQ(made, (std::vector<std::size_t>{0, 1, 2}));

    steps.stopRequested = {};
    // Half size gives 100 by 100 pixels with rows of 300 bytes, again a multiple of four, so each
    // file is 54 + 30000 bytes. pictureMade is replaced because half-size pictures would no longer
    // equal the shared ones.
    steps.makePicture = [](const channel_qr::ChannelLink& link, channel_qr::PictureSize size) {
        return channel_qr::makeChannelPicture(link, {size.width / 2, size.height / 2});
    };
    made.clear();
    steps.pictureMade = [&](std::size_t channel, const channel_qr::ChannelPicture&) {
        made.push_back(channel);
    };
    const auto smaller = channel_qr::generatePictures(channel_qr::channelLinks("1001").value(), {}, steps);
    ASSERT_TRUE(smaller);
    EXPECT_EQ((*smaller)[0].bmp.size(), 54u + 300u * 100u) << "the given maker made every picture";
    EXPECT_EQ(made.size(), kChannelCount);
}

TEST_F(ChannelPicturesTest, ModuleReportComesBackAsAValueNamingTheChannel) {
    // 3000 digits do not fit into the largest symbol at level L; the tool must get the report, not end.
    const auto tooLong =
        channel_qr::generatePictures(channel_qr::channelLinks(std::string(3000, '7')).value());
    ASSERT_FALSE(tooLong);
    // The failure names channel 0, the first one tried, and carries the module's report with class
    // and method names filled in.
    EXPECT_EQ(tooLong.error().channel, 0u);
    ASSERT_TRUE(tooLong.error().report);
    EXPECT_FALSE(tooLong.error().report->className.empty());
    EXPECT_FALSE(tooLong.error().report->methodName.empty());
}
