/*
 * Drives ChannelQrPanel through simulated mouse and key events inside a 1096 x 598 group box, much
 * like the page the shell provides. The tests cover layout and resizing, the ID box, generation,
 * saving into the output folder and the messages the panel reports to MessageRecorder. Generation
 * and saving both run on workers, so the tests wait on the generationFinished and saveFinished
 * signals through a QSignalSpy made before the click. Some tests rebuild the panel with their own
 * picture callback, either to hold a worker behind a Gate or to throw. A box's picture is checked
 * by decoding it with zbar, or on Windows by comparing bytes with the encoder's output.
 */
#include "tools/channel_qr/ui/channel_qr_panel.h"

#include "background_jobs.h"
#include "environment_guard.h"
#include "message_recorder.h"
#include "platform/files.h"
#include "platform/job_failure.h"
#include "qr/capacity.h"
#include "temporary_run_directory.h"
#include "wait_until.h"
#ifndef _WIN32
#include "zbar_decoder.h"
#endif

#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <new>
#include <optional>

namespace fs = std::filesystem;
using channel_qr::kChannelCount;

namespace {

// A view over the bytes with no copy, so it can be compared with file contents or BMP data. It is
// valid only while the QByteArray lives.
std::string_view asText(const QByteArray& bytes) {
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

fs::path utf8Path(std::string_view text) {
    return fs::path(std::u8string(text.begin(), text.end()));
}

// Channels are zero-based and names one-based, so channel 0 gives "图片框1" and channel 9 gives
// "图片框10".
QString pictureBoxName(std::size_t channel) {
    return QStringLiteral("图片框%1").arg(channel + 1);
}

// The page the shell gives the panel: a group box of 1096 x 598.
class ChannelQrPanelTest : public testing::Test {
protected:
    // The page owns the panel through Qt parenting. Resetting m_page in TearDown therefore deletes
    // the panel too, and the tests that delete m_panel and build a new one on the same page rely
    // on this.
    void SetUp() override {
        qr::initModule();
        m_page = std::make_unique<QGroupBox>();
        m_page->setObjectName(QStringLiteral("分组框14"));
        m_page->resize(1096, 598);
        m_panel = new ChannelQrPanel(m_page.get());
        m_page->show();
    }
    // After this, m_panel points at a deleted widget; nothing else in the fixture uses it.
    void TearDown() override { m_page.reset(); }

    template <class T> T* child(const QString& name) const {
        // A missing child counts as a non-fatal failure that names it, and the null is still
        // returned to the caller.
        T* found = m_panel->findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }
    QLineEdit* idBox() const { return child<QLineEdit>(QStringLiteral("编辑框41")); }
    QLabel* pictureBox(std::size_t channel) const { return child<QLabel>(pictureBoxName(channel)); }
    QByteArray boxBytes(std::size_t channel) const {
        // The panel stores the shown BMP in the "pictureBytes" property. The tests treat an empty
        // array as a box that shows nothing.
        return pictureBox(channel)->property("pictureBytes").toByteArray();
    }
    const fs::path& runDir() const { return m_runDir.path(); }
    fs::path outputDir() const { return runDir() / utf8Path(channel_qr::kOutputDirectoryName); }

    void click(const QString& button) { QTest::mouseClick(child<QPushButton>(button), Qt::LeftButton); }

    /// Clicks 按钮20 and, when that started a save, waits until the save has ended.
    void clickSave() {
        // The spy exists before the click, so a save that ends at once is still counted. A refused
        // save never starts, and its message is recorded during the click, so there is nothing to
        // wait for.
        QSignalSpy finished(m_panel, &ChannelQrPanel::saveFinished);
        click(QStringLiteral("按钮20"));
        if (m_panel->isSaving()) {
            ASSERT_TRUE(finished.wait(20000));
        }
    }

    /// Clicks 按钮19 for `id` and waits until that generation has ended.
    void generateFor(const QString& id) {
        idBox()->setText(id);
        QSignalSpy finished(m_panel, &ChannelQrPanel::generationFinished);
        click(QStringLiteral("按钮19"));
        // Asserted, so this helper suits only IDs the panel accepts. A refused ID ends the test
        // here.
        ASSERT_TRUE(m_panel->isGenerating());
        ASSERT_TRUE(finished.wait(20000));
        EXPECT_FALSE(m_panel->isGenerating());
    }

    /// The links the ten boxes show, read back by zbar from the box pictures as they are displayed.
    /// Windows has no zbar: there a box shows the link of its channel for the ID in the box when it holds
    /// the encoder's picture of that link, byte for byte (scripts/windows checks the Windows encoder's
    /// pictures against the Linux build's, which zbar reads).
    std::vector<std::string> decodedBoxes() const {
        std::vector<std::string> texts;
#ifdef _WIN32
        texts.assign(kChannelCount, "<none>");
        const auto links = channel_qr::channelLinks(idBox()->text().trimmed().toStdString());
        const auto pictures =
            links ? channel_qr::generatePictures(*links) : std::unexpected(channel_qr::GenerationError{});
        for (std::size_t channel = 0; pictures && channel < kChannelCount; ++channel) {
            const auto& bmp = (*pictures)[channel].bmp;
            if (asText(boxBytes(channel)) ==
                std::string_view(reinterpret_cast<const char*>(bmp.data()), bmp.size()))
                texts[channel] = (*links)[channel].link;
        }
#else
        for (std::size_t channel = 0; channel < kChannelCount; ++channel) {
            const QImage shown =
                pictureBox(channel)->pixmap().toImage().convertToFormat(QImage::Format_Grayscale8);
            // Row by row, because QImage pads each scan line to a 4-byte boundary. A 150-pixel
            // grey row takes 152 bytes, so copying the whole buffer at once would skew the
            // picture.
            qrtest::GreyImage grey{shown.width(), shown.height(), {}};
            for (int y = 0; y < shown.height(); ++y)
                grey.pixels.insert(grey.pixels.end(), shown.constScanLine(y),
                                   shown.constScanLine(y) + shown.width());
            const std::vector<std::string> found =
                shown.isNull() ? std::vector<std::string>{} : qrtest::decodeAllWithZbar(grey);
            texts.push_back(found.size() == 1 ? found.front() : std::string("<none>"));
        }
#endif
        return texts;
    }

    static std::vector<std::string> linksOf(std::string_view id) {
        std::vector<std::string> texts;
        // value() throws if channelLinks rejects the ID, so call this only with IDs known to be
        // valid.
        const channel_qr::ChannelLinks links = channel_qr::channelLinks(id).value();
        for (const channel_qr::ChannelLink& link : links)
            texts.push_back(link.link);
        return texts;
    }

    std::size_t savedFileCount() const {
        // Counts every entry directly inside the folder, files or not. A folder that does not
        // exist counts as 0.
        return fs::exists(outputDir())
                   ? static_cast<std::size_t>(std::distance(fs::directory_iterator(outputDir()), {}))
                   : 0;
    }

    TemporaryRunDirectory m_runDir;
    std::unique_ptr<QGroupBox> m_page;
    // Not owned here: the page deletes it.
    ChannelQrPanel* m_panel = nullptr;
    MessageRecorder m_messages;
};

// Holds a worker inside its picture call until the test opens it.
struct Gate {
    // Guards isOpen, the flag that the wait in pass() checks.
    std::mutex mutex;
    std::condition_variable opened;
    bool isOpen = false;
    // Atomic, so the test thread can poll it while a worker sets it.
    std::atomic<bool> entered{false};
    // Set by the tests' picture callbacks once the held call has made its picture. The tests poll
    // it before settling background jobs.
    std::atomic<bool> heldCallReturned{false};

    void pass() {
        // Set before blocking, so the test can see that a worker has reached the gate.
        entered = true;
        std::unique_lock lock(mutex);
        // Once open, the gate stays open, so every later call passes straight through.
        opened.wait(lock, [this] { return isOpen; });
    }
    void open() {
        {
            std::lock_guard lock(mutex);
            // Set under the lock, so a worker cannot check the flag and start waiting in the gap
            // between the flag change and the notify.
            isOpen = true;
        }
        opened.notify_all();
    }
};

// A failed assertion must not leave a worker waiting forever.
struct GateOpener {
    // Shared with the picture callback, so the Gate outlives the test body for as long as a worker
    // still holds it.
    std::shared_ptr<Gate> gate;
    ~GateOpener() { gate->open(); }
};

QList<QWidget*> directChildren(QWidget* parent) {
    // Direct children only; expectTidyLayout recurses on its own, one level at a time.
    return parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
}

// Every widget lies inside its parent, no two siblings overlap, and every text has the room it asks for.
void expectTidyLayout(QWidget* parent) {
    // Geometries are relative to the parent, so each level is checked against its own parent's
    // rect. Siblings are compared once per pair (i < j).
    const QList<QWidget*> children = directChildren(parent);
    for (qsizetype i = 0; i < children.size(); ++i) {
        QWidget* a = children[i];
        const std::string name = a->objectName().toStdString();
        EXPECT_TRUE(parent->rect().contains(a->geometry()))
            << name << " sticks out of " << parent->objectName().toStdString();
        for (qsizetype j = i + 1; j < children.size(); ++j)
            EXPECT_FALSE(a->geometry().intersects(children[j]->geometry()))
                << name << " overlaps " << children[j]->objectName().toStdString();
        // Labels with no text are skipped. The picture boxes show pixmaps and have no text to be
        // cut.
        if (qobject_cast<QPushButton*>(a) ||
            (qobject_cast<QLabel*>(a) && !qobject_cast<QLabel*>(a)->text().isEmpty())) {
            EXPECT_LE(a->sizeHint().width(), a->width()) << name << " text is cut";
            EXPECT_LE(a->sizeHint().height(), a->height()) << name << " text is cut";
        }
        expectTidyLayout(a);
    }
}

} // namespace

TEST_F(ChannelQrPanelTest, ControlsFitThePageWithAndWithoutTheSkin) {
    // The panel must fill the whole page, starting at its origin.
    EXPECT_EQ(m_panel->geometry(), m_page->rect());
    {
        SCOPED_TRACE("plain style");
        expectTidyLayout(m_panel);
    }
    // VARROW_SKIN_FILE is a compile-time path. The style sheet is set on the page, so it cascades
    // to the panel and every control.
    QFile skin(QStringLiteral(VARROW_SKIN_FILE));
    ASSERT_TRUE(skin.open(QIODevice::ReadOnly));
    m_page->setStyleSheet(QString::fromUtf8(skin.readAll()));
    {
        SCOPED_TRACE("skin");
        expectTidyLayout(m_panel);
    }
}

TEST_F(ChannelQrPanelTest, TwoRowsOfFiveBoxesWithTheirCaptionsBelow) {
    struct Row {
        std::size_t firstChannel;
        int firstCaption;
    };
    // The upper row shows channels 6 to 10, the lower row channels 1 to 5.
    const Row rows[] = {{5, 52}, {0, 57}};
    const int upperTop = pictureBox(5)->y();
    for (const Row& row : rows) {
        for (std::size_t column = 0; column < 5; ++column) {
            const std::size_t channel = row.firstChannel + column;
            QLabel* box = pictureBox(channel);
            auto* caption =
                child<QLabel>(QStringLiteral("标签%1").arg(row.firstCaption + static_cast<int>(column)));
            ASSERT_TRUE(box && caption);
            EXPECT_EQ(box->size(), QSize(200, 200));
            EXPECT_EQ(caption->text().toStdString(), channel_qr::kChannels[channel].caption);
            // The caption starts at or below the box's last pixel row and at most 8 pixels under
            // it.
            EXPECT_GE(caption->y(), box->geometry().bottom());
            EXPECT_LE(caption->y() - box->geometry().bottom(), 8);
            EXPECT_EQ(caption->geometry().center().x(), box->geometry().center().x());
            EXPECT_EQ(box->y(), pictureBox(row.firstChannel)->y()) << "one row";
            if (column > 0) {
                EXPECT_GT(box->x(), pictureBox(channel - 1)->x()) << "left to right";
            }
        }
    }
    // The upper row must lie above the lower row.
    EXPECT_LT(upperTop, pictureBox(0)->y());

    EXPECT_TRUE(idBox()->text().isEmpty());
    EXPECT_EQ(idBox()->placeholderText(), QStringLiteral("在这输入商品ID"));
    EXPECT_EQ(idBox()->height(), 32);
    EXPECT_EQ(child<QPushButton>(QStringLiteral("按钮19"))->text(), QStringLiteral("生成渠道二维码"));
    EXPECT_EQ(child<QPushButton>(QStringLiteral("按钮20"))->text(), QStringLiteral("保存二维码到本地"));
    // The ID box above the two buttons, in the lower right corner, right of 分组框15.
    auto* group15 = child<QGroupBox>(QStringLiteral("分组框15"));
    EXPECT_LT(idBox()->y(), child<QPushButton>(QStringLiteral("按钮19"))->y());
    EXPECT_LT(child<QPushButton>(QStringLiteral("按钮19"))->y(),
              child<QPushButton>(QStringLiteral("按钮20"))->y());
    EXPECT_GT(idBox()->x(), group15->geometry().right());
    EXPECT_GT(group15->y(), pictureBox(0)->geometry().bottom());
    EXPECT_EQ(group15->height(), 126);
    auto* label62 = child<QLabel>(QStringLiteral("标签62"));
    EXPECT_TRUE(label62->text().isEmpty());
    // 标签62 sits two levels down: inside 分组框16, which itself sits inside 分组框15.
    EXPECT_EQ(label62->parentWidget()->objectName(), QStringLiteral("分组框16"));
    EXPECT_EQ(label62->parentWidget()->parentWidget(), group15);
}

TEST_F(ChannelQrPanelTest, EveryLeftPressEmptiesTheIdBoxAndFocusesIt) {
    QLineEdit* box = idBox();
    // The window must be active and the focus elsewhere, so that the press itself has to give the
    // box its focus.
    m_page->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_page.get()));
    child<QPushButton>(QStringLiteral("按钮19"))->setFocus();
    ASSERT_FALSE(box->hasFocus());
    QTest::mousePress(box, Qt::LeftButton);
    QTest::mouseRelease(box, Qt::LeftButton);
    EXPECT_TRUE(box->text().isEmpty());
    EXPECT_TRUE(box->hasFocus());
    EXPECT_EQ(box->cursorPosition(), 0);
    QTest::keyClicks(box, QStringLiteral("1001"));
    EXPECT_EQ(box->text(), QStringLiteral("1001")) << "typing goes on after the press";

    QTest::mousePress(box, Qt::RightButton);
    QTest::mouseRelease(box, Qt::RightButton);
    EXPECT_EQ(box->text(), QStringLiteral("1001")) << "only the left button empties";

    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_TRUE(box->text().isEmpty()) << "every press, not only the first";
}

// The box's hint is no ID: untouched, or emptied, or blank, it gets the empty-ID message.
TEST_F(ChannelQrPanelTest, GeneratingWithoutAnIdIsRefused) {
    // Three cases: the text never set, set empty, and only blanks including the ideographic space
    // U+3000. Each must still be refused after trimming.
    for (const std::optional<QString>& text : {std::optional<QString>(), std::optional<QString>(QString()),
                                               std::optional(QStringLiteral("  \u3000 "))}) {
        // The same panel serves all three cases, so the recorder is cleared to count only this
        // click's message.
        m_messages.clear();
        if (text)
            idBox()->setText(*text);
        click(QStringLiteral("按钮19"));
        ASSERT_EQ(m_messages.messages().size(), 1u);
        EXPECT_EQ(m_messages.last().text, QStringLiteral("商品ID必须要填写"));
        EXPECT_EQ(m_messages.last().caption, QStringLiteral("不填ID生成个鬼啊！"));
        EXPECT_EQ(m_messages.last().icon, ui::MessageIcon::Error);
        EXPECT_FALSE(m_panel->isGenerating());
    }
}

TEST_F(ChannelQrPanelTest, EnterInTheIdBoxGenerates) {
    m_page->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_page.get()));
    idBox()->setFocus();
    QTest::keyClicks(idBox(), QStringLiteral("1001"));
    QSignalSpy finished(m_panel, &ChannelQrPanel::generationFinished);
    // Qt::Key_Enter is the keypad key. This test checks that key only, not Key_Return.
    QTest::keyClick(idBox(), Qt::Key_Enter);
    ASSERT_TRUE(m_panel->isGenerating());
    ASSERT_TRUE(finished.wait(20000));
    EXPECT_EQ(decodedBoxes(), linksOf("1001"));
}

// On a narrower window the ten boxes shrink, square, never below 120 pixels, while the ID box and both
// buttons keep their size; the codes keep the designed 200 x 200 that the files receive.
TEST_F(ChannelQrPanelTest, BoxesShrinkSquareDownTo120AndTheControlsStay) {
    generateFor(QStringLiteral("1001"));
    struct Case {
        int width;
        int side;
    };
    // The page's minimum width is read only after pending events have run.
    QCoreApplication::processEvents(); // the page has heard what the panel needs
    const int narrowest = m_page->minimumSize().width();
    // 5 * 120 + 4 * 16 + 2 * 16 = 600 + 64 + 32 = 696 pixels.
    EXPECT_EQ(narrowest, 5 * 120 + 4 * 16 + 2 * 16);
    // The expected sides fit floor((width - 96) / 5). For example, (1000 - 96) / 5 = 180.8 gives
    // 180, and (850 - 96) / 5 = 150.8 gives 150.
    for (const Case c : {Case{1096, 200}, Case{1000, 180}, Case{850, 150}, Case{narrowest, 120}}) {
        SCOPED_TRACE(c.width);
        m_page->resize(c.width, 598);
        QCoreApplication::processEvents();
        for (std::size_t channel = 0; channel < kChannelCount; ++channel)
            EXPECT_EQ(pictureBox(channel)->size(), QSize(c.side, c.side)) << channel;
        EXPECT_EQ(idBox()->size(), QSize(120, 32));
        for (const char* button : {"按钮19", "按钮20"})
            EXPECT_EQ(child<QPushButton>(QString::fromUtf8(button))->size(), QSize(120, 40));
        expectTidyLayout(m_panel);
    }
    for (std::size_t channel = 0; channel < kChannelCount; ++channel) {
        // The stored BMP stays 200 x 200 at every width; only its display shrinks.
        const QImage picture = QImage::fromData(boxBytes(channel), "BMP");
        EXPECT_EQ(picture.size(), QSize(200, 200)) << channel;
    }
}

TEST_F(ChannelQrPanelTest, OneClickShowsTenCodesOfTheTrimmedIdAndSavingWritesThem) {
    // The leading space and trailing tab must be trimmed, so the links match ID "1001".
    generateFor(QStringLiteral(" 1001\t"));
    EXPECT_TRUE(m_messages.empty());
    EXPECT_EQ(decodedBoxes(), linksOf("1001"));

    // The files are written on a worker; meanwhile the button takes no second click.
    auto* saveButton = child<QPushButton>(QStringLiteral("按钮20"));
    QSignalSpy finished(m_panel, &ChannelQrPanel::saveFinished);
    click(QStringLiteral("按钮20"));
    ASSERT_TRUE(m_panel->isSaving());
    EXPECT_FALSE(saveButton->isEnabled());
    // This second click lands on a disabled button and must start nothing. The single saveFinished
    // and the single message below confirm that.
    click(QStringLiteral("按钮20"));
    ASSERT_TRUE(finished.wait(20000));
    EXPECT_TRUE(saveButton->isEnabled());
    ASSERT_EQ(m_messages.messages().size(), 1u);
    EXPECT_EQ(finished.size(), 1);
    // The specified confirmation, and the folder on a line of its own.
    EXPECT_EQ(m_messages.last().text, QStringLiteral("二维码已经成功保存到程序运行目录\n") +
                                          QString::fromStdString(outputDir().string()));
    EXPECT_EQ(m_messages.last().caption, QStringLiteral("渠道码已经保存成功！"));
    EXPECT_EQ(savedFileCount(), kChannelCount);
    for (std::size_t channel = 0; channel < kChannelCount; ++channel) {
        const fs::path file =
            outputDir() / utf8Path(std::string(channel_qr::kChannels[channel].caption) + ".jpg");
        const auto content = platform::readWholeFile(file);
        ASSERT_TRUE(content) << content.error().systemError;
        // The content is checked for the BMP signature whatever the file's extension.
        EXPECT_TRUE(content->starts_with("BM"));
        EXPECT_EQ(*content, asText(boxBytes(channel))) << "the file holds its box's bytes";
#ifndef _WIN32 // no zbar on Windows: the bytes are the box's, which decodedBoxes() checked
        const auto grey = qrtest::greyFromBmp(*content);
        ASSERT_TRUE(grey);
        EXPECT_EQ(qrtest::decodeAllWithZbar(*grey), std::vector<std::string>{linksOf("1001")[channel]})
            << file;
#endif
    }
}

TEST_F(ChannelQrPanelTest, SecondSaveAfterAnotherProductOverwritesTheFiles) {
    generateFor(QStringLiteral("1001"));
    clickSave();
    // A different product, so that every file's bytes change. Equal bytes after the second save
    // prove the files were replaced.
    generateFor(QStringLiteral("620011223344"));
    clickSave();
    ASSERT_EQ(m_messages.messages().size(), 2u);
    EXPECT_EQ(m_messages.last().caption, QStringLiteral("渠道码已经保存成功！"));
    // Still ten files: the second save leaves no extras beside them.
    EXPECT_EQ(savedFileCount(), kChannelCount);
    for (std::size_t channel = 0; channel < kChannelCount; ++channel) {
        const auto content = platform::readWholeFile(
            outputDir() / channel_qr::pictureFileName(channel_qr::kChannels[channel].caption));
        ASSERT_TRUE(content);
        EXPECT_EQ(*content, asText(boxBytes(channel)));
    }
}

TEST_F(ChannelQrPanelTest, SavingWithoutCodesForTheCurrentIdWritesNothing) {
    struct Case {
        const char* name;
        QString generatedFor; // empty: nothing generated
        QString idAtSave;
        QString expectedText;
    };
    const QString generateFirst =
        QStringLiteral("还没有为这个商品ID生成渠道二维码。请先点击“生成渠道二维码”，"
                       "等十个二维码都生成后再保存。");
    // The same panel runs all four cases in order. The "after the ID changed" case generates for
    // 1001 and then saves with 1002 in the box. The placeholder string typed in as real text
    // counts as an ID that has no codes.
    const Case cases[] = {
        {"before any generation", {}, QStringLiteral("1001"), generateFirst},
        {"the placeholder text", {}, QStringLiteral("在这输入商品ID"), generateFirst},
        {"after the ID changed", QStringLiteral("1001"), QStringLiteral("1002"), generateFirst},
        {"with the ID box emptied", QStringLiteral("1001"), QString(),
         QStringLiteral("检测到商品ID目录为空")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.generatedFor.isEmpty())
            generateFor(c.generatedFor);
        m_messages.clear();
        idBox()->setText(c.idAtSave);
        clickSave();
        ASSERT_EQ(m_messages.messages().size(), 1u);
        EXPECT_EQ(m_messages.last().text, c.expectedText);
        EXPECT_EQ(m_messages.last().caption, QStringLiteral("保存失败"));
        // A refused save must not even create the output folder.
        EXPECT_FALSE(fs::exists(outputDir()));
    }
}

#ifndef _WIN32 // the failures are made with POSIX permissions, which Windows folders do not have
TEST_F(ChannelQrPanelTest, SavingIntoAReadOnlyRunDirectoryReportsTheFailureOnly) {
    generateFor(QStringLiteral("1001"));
    // Read and execute only, so nothing can be created inside the run directory.
    fs::permissions(runDir(), fs::perms::owner_read | fs::perms::owner_exec);
    clickSave();
    ASSERT_EQ(m_messages.messages().size(), 1u) << "no success message after the failure";
    EXPECT_EQ(m_messages.last().icon, ui::MessageIcon::Error);
    EXPECT_EQ(m_messages.last().caption, QStringLiteral("保存失败"));
    // Only a phrase of the failure text is checked, since the rest depends on the system's error.
    EXPECT_TRUE(m_messages.last().text.contains(QStringLiteral("生成的渠道码")))
        << m_messages.last().text.toStdString();
    EXPECT_FALSE(fs::exists(outputDir()));
}

TEST_F(ChannelQrPanelTest, AnOutputFolderThatCannotBeMadeIsSaidBeforeAnythingIsWritten) {
    generateFor(QStringLiteral("1001"));
    const fs::path unreachable = runDir() / "locked" / "outputs";
    fs::create_directory(runDir() / "locked");
    fs::permissions(runDir() / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    // The guard points VARROW_RUN_DIR at a folder under the locked directory for the rest of the
    // test.
    const EnvironmentGuard unreachableRunDirectory("VARROW_RUN_DIR", unreachable.string());
    clickSave();
    // Write access is restored before any assertion, so a failed one cannot leave behind a folder
    // the temporary run directory cannot remove.
    fs::permissions(runDir() / "locked", fs::perms::owner_all);
    ASSERT_EQ(m_messages.messages().size(), 1u);
    EXPECT_EQ(m_messages.last().icon, ui::MessageIcon::Error);
    EXPECT_EQ(m_messages.last().caption, QStringLiteral("保存失败"));
    EXPECT_EQ(m_messages.last().text,
              QString::fromStdString("无法创建输出文件夹“" + unreachable.string() + "”（没有访问权限）。"));
    EXPECT_FALSE(fs::exists(unreachable));
}

TEST_F(ChannelQrPanelTest, AReadOnlyOutputFolderIsNamedInTheMessageAndKeptAsItWas) {
    generateFor(QStringLiteral("1001"));
    fs::create_directories(outputDir());
    // The folder exists but takes no new files, so the save fails while replacing the whole set.
    fs::permissions(outputDir(), fs::perms::owner_read | fs::perms::owner_exec);
    clickSave();
    fs::permissions(outputDir(), fs::perms::owner_all);
    ASSERT_EQ(m_messages.messages().size(), 1u);
    EXPECT_EQ(m_messages.last().icon, ui::MessageIcon::Error);
    const QString text = m_messages.last().text;
    EXPECT_TRUE(text.contains(QStringLiteral("生成的渠道码"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("没有访问权限"))) << "the reason, in Chinese";
    EXPECT_FALSE(text.contains(QStringLiteral(".varrow"))) << "never a hidden folder's name";
    EXPECT_FALSE(text.contains(QStringLiteral("denied"), Qt::CaseInsensitive))
        << "never the system's English";
    EXPECT_EQ(savedFileCount(), 0u);
    // Exactly one entry in the run directory: the output folder itself, and no temporary files
    // beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(runDir()), {}), 1) << "nothing beside the output folder";
}
#endif

TEST_F(ChannelQrPanelTest, SecondClickRestartsAndNeverMixesTwoProducts) {
    // The first product's second picture is held back until the second click has been made, so the
    // replaced run has a picture in flight when the new one starts.
    auto gate = std::make_shared<Gate>();
    delete m_panel;
    // Only the call for the link ending in "bus?itemid=1001" waits at the gate. Calls for every
    // other link, including all of 2002's, pass straight through.
    m_panel = new ChannelQrPanel(m_page.get(),
                                 [gate](const channel_qr::ChannelLink& link, channel_qr::PictureSize size) {
                                     if (link.link.ends_with("bus?itemid=1001"))
                                         gate->pass();
                                     auto picture = channel_qr::makeChannelPicture(link, size);
                                     if (link.link.ends_with("bus?itemid=1001"))
                                         gate->heldCallReturned = true;
                                     return picture;
                                 });
    GateOpener openOnExit{gate};
    // The expected pictures for 2002 are made here directly, with the unheld encoder.
    const auto second = channel_qr::generatePictures(channel_qr::channelLinks("2002").value());
    ASSERT_TRUE(second);
    auto secondBytes = [&](std::size_t channel) {
        const auto& bmp = (*second)[channel].bmp;
        return std::string_view(reinterpret_cast<const char*>(bmp.data()), bmp.size());
    };

    QSignalSpy finished(m_panel, &ChannelQrPanel::generationFinished);
    idBox()->setText(QStringLiteral("1001"));
    click(QStringLiteral("按钮19"));
    // A filled box 1 shows that the first run is underway before the second click replaces it.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !boxBytes(0).isEmpty(); }, 20000));
    idBox()->setText(QStringLiteral("2002"));
    click(QStringLiteral("按钮19"));
    // The second click must empty all ten boxes at once, before any new picture arrives.
    for (std::size_t channel = 0; channel < kChannelCount; ++channel)
        EXPECT_TRUE(boxBytes(channel).isEmpty()) << "box " << channel + 1 << " still shows the first product";

    // Looked at every few milliseconds while the second run fills the boxes.
    std::optional<std::size_t> mixedBox;
    const auto aBoxShowsAnotherProduct = [&] {
        for (std::size_t channel = 0; channel < kChannelCount; ++channel) {
            const QByteArray shown = boxBytes(channel);
            if (!shown.isEmpty() && asText(shown) != secondBytes(channel))
                mixedBox = channel;
        }
        return mixedBox.has_value();
    };
    // Polls every 2 ms for up to 20 s. It stops early as soon as a box shows bytes that are not
    // 2002's, or once the second run has finished.
    waitUntil(
        deadlineIn(std::chrono::seconds(20)),
        [&] { return aBoxShowsAnotherProduct() || !finished.isEmpty(); }, [] { QTest::qWait(2); });
    ASSERT_FALSE(mixedBox) << "box " << *mixedBox + 1 << " shows another product";
    ASSERT_EQ(finished.size(), 1);
    EXPECT_EQ(decodedBoxes(), linksOf("2002"));

    // Now the replaced run finishes its held picture; it must not reach the boxes.
    gate->open();
    // Waiting for the held call to return, so that its picture exists before the background jobs
    // are settled.
    ASSERT_TRUE(QTest::qWaitFor([&] { return gate->heldCallReturned.load(); }, 20000));
    ASSERT_TRUE(settleBackgroundJobs()); // the replaced run has ended and handed over what it had
    EXPECT_EQ(decodedBoxes(), linksOf("2002"));
    EXPECT_EQ(finished.size(), 1) << "the replaced run reports nothing";
    EXPECT_TRUE(m_messages.empty());

    clickSave();
    EXPECT_EQ(m_messages.last().caption, QStringLiteral("渠道码已经保存成功！"));
    // This file belongs to channel index 1, so it must hold the second product's picture for that
    // channel.
    const auto content = platform::readWholeFile(outputDir() / utf8Path("淘宝精选.jpg"));
    ASSERT_TRUE(content);
    EXPECT_EQ(*content, secondBytes(1));
}

TEST_F(ChannelQrPanelTest, ModuleErrorReportIsShownAndTheToolGoesOn) {
    // An ID this long makes links no QR symbol can hold.
    const std::string tooLong(3000, '9');
    const auto expected = channel_qr::generatePictures(channel_qr::channelLinks(tooLong).value());
    ASSERT_FALSE(expected);
    generateFor(QString::fromStdString(tooLong));
    ASSERT_EQ(m_messages.messages().size(), 1u);
    EXPECT_EQ(m_messages.last().caption.toStdString(), qr::kErrorTitle);
    EXPECT_EQ(m_messages.last().icon, ui::MessageIcon::Error);
    // The module's report as it stands, and the reason beside it.
    const channel_qr::ChannelLink link = channel_qr::channelLinks(tooLong).value()[expected.error().channel];
    EXPECT_EQ(m_messages.last().text.toStdString(),
              qr::describe(expected.error().report.value()) +
                  "\n\n原因：链接太长，一个二维码装不下。容错等级为" +
                  std::string(link.level == "l" ? "L" : "M") + "时，一个二维码最多放" +
                  std::to_string(qr::capacity(qr::TextMode::Byte, link.level)) +
                  "个字节（一个汉字占3个字节），这段链接有" + std::to_string(link.link.size()) + "个字节。");

    m_messages.clear();
    // The failed run left no codes, so saving is refused.
    clickSave();
    EXPECT_EQ(m_messages.last().caption, QStringLiteral("保存失败"));
    EXPECT_FALSE(fs::exists(outputDir())) << "a failed generation is nothing to save";

    // A new run after the error must work as usual.
    generateFor(QStringLiteral("1001"));
    EXPECT_EQ(decodedBoxes(), linksOf("1001"));
}

// A worker that runs out of memory (a failed allocation throws) is reported as this tool's failure,
// instead of ending the program, and the tool goes on.
TEST_F(ChannelQrPanelTest, AWorkerRunningOutOfMemoryIsReportedAndTheToolGoesOn) {
    // Shared with the callback, which runs on a worker thread, so the count is atomic.
    auto calls = std::make_shared<std::atomic<int>>(0);
    delete m_panel;
    m_panel = new ChannelQrPanel(m_page.get(),
                                 [calls](const channel_qr::ChannelLink& link, channel_qr::PictureSize size) {
                                     // Only the third picture call throws. The count keeps rising
                                     // after that, so the second run's calls (4 and on) all
                                     // succeed.
                                     if (++*calls == 3)
                                         throw std::bad_alloc();
                                     return channel_qr::makeChannelPicture(link, size);
                                 });
    generateFor(QStringLiteral("1001"));
    ASSERT_EQ(m_messages.messages().size(), 1u);
    EXPECT_EQ(m_messages.last().icon, ui::MessageIcon::Error);
    EXPECT_EQ(m_messages.last().text.toStdString(),
              platform::jobFailureText({platform::JobFailure::Kind::OutOfMemory}, "生成渠道二维码"));
    generateFor(QStringLiteral("1001"));
    EXPECT_EQ(decodedBoxes(), linksOf("1001"));
}

TEST_F(ChannelQrPanelTest, ClosingThePageWhileGeneratingIsSafe) {
    auto gate = std::make_shared<Gate>();
    // Declared right after the gate, so it is destroyed last and opens the gate even if an
    // assertion ends the test early.
    GateOpener openOnExit{gate};
    delete m_panel;
    m_panel = new ChannelQrPanel(m_page.get(),
                                 [gate](const channel_qr::ChannelLink& link, channel_qr::PictureSize size) {
                                     gate->pass();
                                     auto picture = channel_qr::makeChannelPicture(link, size);
                                     gate->heldCallReturned = true;
                                     return picture;
                                 });
    idBox()->setText(QStringLiteral("1001"));
    click(QStringLiteral("按钮19"));
    // A worker is now blocked inside its first picture call.
    ASSERT_TRUE(QTest::qWaitFor([&] { return gate->entered.load(); }, 20000));
    // This deletes the page and, with it, the panel, while the worker is still held.
    m_page.reset();
    // The held worker now makes its pictures for a page that is gone; nothing may reach it.
    gate->open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return gate->heldCallReturned.load(); }, 20000));
    // After the worker has ended, no message may have been recorded for the deleted page.
    ASSERT_TRUE(settleBackgroundJobs()); // the worker has ended with no page to show its pictures
    EXPECT_TRUE(m_messages.empty());
}
