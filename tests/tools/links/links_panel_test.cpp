/*
 * Drives LinksPanel through its slots and signals inside a shown page, with the file chooser and
 * the folder opener replaced by lambdas that record what they were asked. The chooser answers with
 * m_answer. Imports and exports finish later, so the helpers wait on importFinished or
 * exportFinished only while the panel still reports work running. Messages go to a
 * MessageRecorder, and written workbooks are read back with readWorkbook. Some tests point
 * VARROW_RUN_DIR elsewhere through EnvironmentGuard, and the POSIX-only cases cause failures with
 * chmod, restoring permissions before they assert.
 */
#include "tools/links/ui/links_panel.h"

#include "background_jobs.h"
#include "environment_guard.h"
#include "message_recorder.h"
#include "net/endpoints.h"
#include "platform/file_messages.h"
#include "platform/utf8_path.h"
#include "temporary_run_directory.h"
#include "tidy_layout.h"
#include "tools/links/id_import.h"
#include "tools/links/link_messages.h"
#include "tools/links/link_workbook.h"
#include "ui/uniform_rows_view.h"
#include "ui/widgets.h"
#include "xlsx_reader.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace {

// The expected link prefix for the second radio button, built from the host that net::endpoint
// gives, so the tests follow that setting rather than a fixed host.
const QString kTaobaoPrefix =
    QStringLiteral("https://%1/item.htm?id=")
        .arg(QString::fromStdString(net::endpoint(net::Endpoint::TaobaoItemHost).value()));

// Decodes a byte literal as UTF-8, so that the Chinese captions and object names here compare
// equal to the panel's QStrings.
QString text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

class LinksPanelTest : public testing::Test {
protected:
    LinksPanelTest() {
        // 1105 by 600 leaves room for the list's 200 and 882 pixel columns, which
        // ControlsOfThePage checks.
        m_page.resize(1105, 600);
        m_panel = new LinksPanel(&m_page);
        // Stands in for the file dialog: counts its calls, keeps the start folder and the filter
        // it was given, and returns m_answer, where an empty answer acts as a cancel.
        m_panel->setOpenFileChooser([this](QWidget*, const QString& directory, const QString& filter) {
            ++m_dialogs;
            m_dialogDirectory = directory;
            m_dialogFilter = filter;
            return m_answer;
        });
        // Records each folder the panel asks the desktop to open and reports success, so no real
        // file manager starts.
        m_panel->setFolderOpener([this](const std::filesystem::path& folder) {
            m_openedFolders.push_back(folder);
            return true;
        });
        // The page has to be shown for visibility, focus and layout checks to mean anything.
        m_page.show();
        m_view = m_panel->findChild<ui::UniformRowsView*>(QStringLiteral("超级列表框1"));
        // m_model stays null if no view has that object name; ControlsOfThePage asserts the view
        // before anything else relies on it.
        m_model = m_view ? m_view->model() : nullptr;
    }

    // The argument is a radio button's object name, not its caption, and the lookup result is used
    // unchecked, so the name must exist.
    void choose(const char* radio) { m_panel->findChild<QRadioButton*>(text(radio))->setChecked(true); }

    // Imports `path` (as the dialog's answer) and waits for the rows.
    void importFile(const std::filesystem::path& path) {
        m_answer = QString::fromStdString(path.string());
        // The spy exists before the call, so a finish that comes during the wait below is still
        // caught.
        QSignalSpy finished(m_panel, &LinksPanel::importFinished);
        m_panel->importIds();
        // An import that ends at once (refused, cancelled or already done) has nothing left to
        // wait for, and waiting would only time out.
        if (m_panel->importRunning()) {
            ASSERT_TRUE(finished.wait(20000));
        }
    }

    void exportAndWait() {
        QSignalSpy finished(m_panel, &LinksPanel::exportFinished);
        m_panel->exportLinks();
        // The panel counts running exports, so any count above zero means a finish is still to
        // come.
        if (m_panel->exportsRunning() > 0) {
            ASSERT_TRUE(finished.wait(60000));
        }
    }

    QString cell(int row, int column) const { return m_model->index(row, column).data().toString(); }

    std::filesystem::path workbookPath() const {
        // The name is converted from UTF-8 so that its non-ASCII characters survive where paths
        // use another encoding.
        return m_runDirectory.path() / platform::pathFromUtf8(links::kWorkbookFileName);
    }

    // The specified confirmation, and the whole workbook on a line of its own.
    QString exportedMessage() const {
        // Built with platform::shownPath, the same formatting the panel is expected to use for the
        // path.
        return text("导出成功！\n") + QString::fromStdString(platform::shownPath(workbookPath()));
    }

    // Once the file dialog shows, lets `answer` answer it; a dialog it leaves open is cancelled.
    static void answerTheDialog(std::function<void(QFileDialog&)> answer) {
        // A modal dialog keeps importIds from returning while it is up, so the answer comes from a
        // timer that fires within the dialog's own event loop, every 5 ms until the dialog shows.
        auto* poll = new QTimer;
        QObject::connect(poll, &QTimer::timeout, [poll, answer = std::move(answer)] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            // The timer is released once a visible dialog is found, so the answer is given at most
            // once per timer in normal use.
            poll->deleteLater();
            answer(*dialog);
            // If the answer left the dialog open, rejecting it lets importIds return, so the test
            // cannot hang on a dialog.
            if (dialog->isVisible())
                dialog->reject();
        });
        poll->start(5);
    }

    // Drags `files` over the list and drops them there, as a file manager does; whether the list took
    // the drag.
    bool dropOnTheList(const QStringList& files) {
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& file : files)
            urls << QUrl::fromLocalFile(file);
        data.setUrls(urls);
        QWidget* viewport = m_view->viewport();
        const QPoint middle = viewport->rect().center();
        // Drop events start out ignored, so isAccepted tells whether the viewport's handler took
        // the drag; a refused enter means no drop would follow.
        QDragEnterEvent enter(middle, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &enter);
        if (!enter.isAccepted())
            return false;
        QDropEvent drop(QPointF(middle), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &drop);
        return drop.isAccepted();
    }

    // The panel's run directory: the chooser starts there and exports write the workbook into it.
    TemporaryRunDirectory m_runDirectory;
    TemporaryDirectory m_files;
    MessageRecorder m_messages;
    // m_page is declared after the directories and the recorder, so it is destroyed first, and
    // with it the panel it owns.
    QWidget m_page;
    // Owned by m_page as its parent; m_view and m_model point into it and last as long as the page
    // does.
    LinksPanel* m_panel = nullptr;
    ui::UniformRowsView* m_view = nullptr;
    QAbstractItemModel* m_model = nullptr;
    // Empty means the user cancelled the chooser.
    QString m_answer;
    std::vector<std::filesystem::path> m_openedFolders;
    int m_dialogs = 0;
    QString m_dialogDirectory;
    QString m_dialogFilter;
};

TEST_F(LinksPanelTest, ControlsOfThePage) {
    ASSERT_NE(m_view, nullptr);
    const char* captions[]{"抖店地址", "淘宝地址", "拼多多地址", "京东地址", "1688地址"};
    // The five buttons are named 单选框1 to 单选框5 in caption order, and none is ticked at the start.
    for (int i = 0; i < 5; ++i) {
        const auto* radio = m_panel->findChild<QRadioButton*>(QStringLiteral("单选框%1").arg(i + 1));
        ASSERT_NE(radio, nullptr) << i;
        EXPECT_EQ(radio->text(), text(captions[i]));
        EXPECT_FALSE(radio->isChecked());
    }
    const auto* status = m_panel->findChild<QLabel*>(QStringLiteral("透明标签1"));
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->text(), text("先勾选要生成的地址选项，再导入ID"));

    EXPECT_EQ(m_model->columnCount(), 2);
    EXPECT_EQ(m_model->rowCount(), 0);
    // The header text is compared exactly, leading spaces included.
    EXPECT_EQ(m_model->headerData(0, Qt::Horizontal).toString(), text("            商品ID"));
    EXPECT_EQ(m_model->headerData(1, Qt::Horizontal).toString(), text("商品链接"));
    // 200 + 882 = 1082 pixels, which fits within the 1105-pixel page.
    EXPECT_EQ(m_view->horizontalHeader()->sectionSize(0), 200);
    EXPECT_EQ(m_view->horizontalHeader()->sectionSize(1), 882);

    const auto* menu = m_panel->findChild<QMenu*>(QStringLiteral("菜单"));
    ASSERT_NE(menu, nullptr);
    QStringList items;
    for (const QAction* action : menu->actions())
        items << (action->isSeparator() ? QStringLiteral("-") : action->text());
    EXPECT_EQ(items, (QStringList{text("导入商品ID"), QStringLiteral("-"), text("导出商品链接"),
                                  QStringLiteral("-"), text("清空")}));
}

// Every control lies inside the page and is wide enough for its text.
TEST_F(LinksPanelTest, LayoutFitsThePage) {
    const QRect page = m_page.rect();
    for (QWidget* widget : m_panel->findChildren<QWidget*>()) {
        // Only visible direct children of the panel are checked; their own children are placed by
        // the child widgets themselves.
        if (!widget->isVisible() || widget->parentWidget() != m_panel)
            continue;
        const QRect placed(widget->mapTo(&m_page, QPoint(0, 0)), widget->size());
        EXPECT_TRUE(page.contains(placed)) << widget->objectName().toStdString();
        if (qobject_cast<QLabel*>(widget) || qobject_cast<QRadioButton*>(widget)) {
            // A label or radio button narrower than its size hint would cut its text.
            EXPECT_GE(widget->width(), widget->sizeHint().width()) << widget->objectName().toStdString();
        }
    }
    EXPECT_GE(m_view->width(), 1000);
    EXPECT_GE(m_view->height(), 500);
}

// The panel fills its page at any size; the narrowest it asks for leaves room on a 1024-pixel screen, and
// there the marketplaces and the status still show whole.
TEST_F(LinksPanelTest, FollowsThePageDownToWhatASmallScreenLeaves) {
    EXPECT_EQ(m_panel->geometry(), m_page.rect());
    m_page.resize(1000, 550);
    QCoreApplication::processEvents();
    EXPECT_EQ(m_panel->size(), QSize(1000, 550));
    // The progress bar is shown before the minimum size is measured, because it needs room during
    // an import or export.
    m_panel->findChild<QProgressBar*>()->show(); // an import or export in progress takes room too
    const QSize narrowest = m_page.minimumSizeHint();
    // The page's narrowest width has to stay at or under 960 pixels.
    EXPECT_LE(narrowest.width(), 960);
    m_page.resize(narrowest.width(), 550);
    QCoreApplication::processEvents();
    SCOPED_TRACE("at the narrowest");
    EXPECT_EQ(m_panel->geometry(), m_page.rect());
    expectTidyLayout(m_panel);
}

TEST_F(LinksPanelTest, ImportFillsTheListAndShowsTheMarketplace) {
    choose("单选框2");
    importFile(m_files.write("ids.txt", "1001\r\n1002\r\n1003\r\n"));
    EXPECT_EQ(m_dialogs, 1);
    // With no file chosen before, the chooser starts in the run directory.
    EXPECT_EQ(m_dialogDirectory, QString::fromStdString(m_runDirectory.path().string()));
    EXPECT_EQ(m_dialogFilter, text("商品ID（*.txt） (*.txt)"));
    ASSERT_EQ(m_model->rowCount(), 3);
    EXPECT_EQ(cell(0, 0), QStringLiteral("1001"));
    EXPECT_EQ(cell(0, 1), kTaobaoPrefix + QStringLiteral("1001"));
    EXPECT_EQ(cell(2, 1), kTaobaoPrefix + QStringLiteral("1003"));
    const auto* status = m_panel->findChild<QLabel*>(QStringLiteral("透明标签1"));
    EXPECT_EQ(status->text(), text("当前生成地址为淘宝地址"));
    // The status is drawn in pure red once a marketplace has been applied.
    EXPECT_EQ(status->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    EXPECT_TRUE(m_messages.empty());
    // The progress bar is hidden again once the import has finished.
    EXPECT_FALSE(m_panel->findChild<QProgressBar*>()->isVisible());
}

TEST_F(LinksPanelTest, NothingSelectedSaysToTickAMarketplaceFirst) {
    m_panel->importIds();
    // Without a ticked marketplace the chooser is never opened; the panel only warns.
    EXPECT_EQ(m_dialogs, 0);
    ASSERT_EQ(m_messages.messages().size(), 1u);
    EXPECT_EQ(m_messages.last().text, QString::fromStdString(links::noMarketplaceChosenText()));
    EXPECT_EQ(m_messages.last().icon, ui::MessageIcon::Warning);
    // The status keeps its first prompt, because no marketplace was applied.
    EXPECT_EQ(m_panel->findChild<QLabel*>(QStringLiteral("透明标签1"))->text(),
              text("先勾选要生成的地址选项，再导入ID"));
}

TEST_F(LinksPanelTest, JdAnd1688ShowTheStatusAndSayThatTheyHaveNoLinks) {
    choose("单选框3");
    // The rows from the third button's import are the ones that must survive the refused imports
    // below.
    importFile(m_files.write("ids.txt", "7\r\n8\r\n"));
    struct Case {
        const char* radio;
        links::Marketplace marketplace;
        const char* status;
    };
    for (const Case& c : {Case{"单选框4", links::Marketplace::Jd, "当前生成地址为京东地址"},
                          Case{"单选框5", links::Marketplace::Alibaba1688, "当前生成地址为1688地址"}}) {
        m_messages.clear();
        // The fourth and fifth buttons update the status, then refuse with noProductLinksText
        // before any file is asked for.
        choose(c.radio);
        m_panel->importIds();
        EXPECT_EQ(m_panel->findChild<QLabel*>(QStringLiteral("透明标签1"))->text(), text(c.status));
        ASSERT_EQ(m_messages.messages().size(), 1u) << c.radio;
        EXPECT_EQ(m_messages.last().text, QString::fromStdString(links::noProductLinksText(c.marketplace)));
    }
    // Still 1: neither refused import reached the chooser.
    EXPECT_EQ(m_dialogs, 1);
    EXPECT_EQ(m_model->rowCount(), 2);
}

TEST_F(LinksPanelTest, CancellingTheDialogKeepsTheRows) {
    choose("单选框1");
    importFile(m_files.write("ids.txt", "1\r\n2\r\n3\r\n"));
    ASSERT_EQ(m_model->rowCount(), 3);
    m_answer.clear(); // the user cancels
    m_panel->importIds();
    EXPECT_EQ(m_model->rowCount(), 3);
    // A cancel is silent and leaves the rows as they were.
    EXPECT_TRUE(m_messages.empty());
}

// The real dialog: made once while the user does nothing (making it takes the UI thread longer than a
// frame), then shown for each import in the run directory, with no answer of the last import in it.
TEST_F(LinksPanelTest, TheFileDialogIsMadeAtIdleAndShownForEveryImport) {
    // An empty chooser brings back the panel's own QFileDialog, which it makes in the background
    // while the page shows.
    m_panel->setOpenFileChooser({}); // the panel's own dialog, while the page shows
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_panel->findChild<QFileDialog*>() != nullptr; }, 10000));
    const QFileDialog* prepared = m_panel->findChild<QFileDialog*>();
    // The prepared dialog stays hidden until an import asks for it.
    EXPECT_FALSE(prepared->isVisible());

    choose("单选框2");
    for (const char* name : {"first.txt", "second.txt"}) {
        const std::filesystem::path file = m_files.write(name, "11\n12\n");
        QString shownDirectory;
        QString leftOver;
        QStringList taken;
        const QWidget* shown = nullptr;
        answerTheDialog([&](QFileDialog& dialog) {
            shown = &dialog;
            shownDirectory = dialog.directory().absolutePath();
            auto* nameBox = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            leftOver = nameBox->text();
            // The whole path is typed into the name box, as a user could type it.
            nameBox->setText(ui::fromPath(file)); // the whole path typed in
            taken = dialog.selectedFiles();
            static_cast<QDialog&>(dialog).accept(); // as its 打开 button does
        });
        QSignalSpy finished(m_panel, &LinksPanel::importFinished);
        m_panel->importIds();
        // count() > 0 covers an import that finished before importIds returned.
        ASSERT_TRUE(finished.count() > 0 || finished.wait(20000)) << name;
        // The same dialog object serves each import rather than a new one being made.
        EXPECT_EQ(shown, prepared) << name;
        EXPECT_EQ(shownDirectory, QDir(ui::fromPath(m_runDirectory.path())).absolutePath()) << name;
        // The name box is empty on showing, so nothing from the previous import carries over.
        EXPECT_EQ(leftOver, QString()) << name;
        // The comparison uses fromNativeSeparators, because selectedFiles reports the path with
        // forward slashes.
        EXPECT_EQ(taken, QStringList{QDir::fromNativeSeparators(ui::fromPath(file))})
            << name << ": only the typed file, nothing left selected";
        EXPECT_EQ(m_model->rowCount(), 2) << name;
    }
    // Exactly one dialog exists after two imports, so none was made per import.
    EXPECT_EQ(m_panel->findChildren<QFileDialog*>().size(), 1);
}

#ifndef _WIN32 // the failure is made with POSIX permissions
TEST_F(LinksPanelTest, UnreadableFileIsReportedAndKeepsTheRows) {
    choose("单选框2");
    importFile(m_files.write("ids.txt", "1\r\n2\r\n"));
    const auto locked = m_files.write("locked.txt", "5\r\n");
    // Mode 0 removes every permission, so opening the file fails.
    ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
    for (const auto& path : {m_files.path() / "missing.txt", locked}) {
        m_messages.clear();
        importFile(path);
        ASSERT_EQ(m_messages.messages().size(), 1u);
        EXPECT_EQ(m_messages.last().icon, ui::MessageIcon::Error);
        // Each error names the file by the path the chooser returned.
        EXPECT_TRUE(m_messages.last().text.contains(QString::fromStdString(path.string())));
        // Both failures keep the two rows from the earlier import.
        EXPECT_EQ(m_model->rowCount(), 2);
    }
}
#endif

TEST_F(LinksPanelTest, EditorLineEndsGiveOneRowPerLine) {
    choose("单选框1");
    // Starts with a UTF-8 byte order mark and uses bare LF line ends.
    importFile(m_files.write("ids.txt", "\xEF\xBB\xBF"
                                        "11\n22\n\n33\n"));
    // "11\n22\n\n33\n" gives four rows: the blank third line becomes an empty ID, and the final
    // newline adds no fifth row.
    ASSERT_EQ(m_model->rowCount(), 4);
    // "11" with no mark in front shows that the byte order mark was removed.
    EXPECT_EQ(cell(0, 0), QStringLiteral("11"));
    EXPECT_EQ(cell(2, 0), QString());
    // An empty ID still gets a link: the prefix, then nothing, then the first button's suffix.
    EXPECT_TRUE(cell(2, 1).endsWith(QStringLiteral("id=&origin_type=604")));
    // The last line's link carries no line end from the file.
    EXPECT_FALSE(cell(3, 1).contains(QLatin1Char('\n')));
}

// A file that is not a list of IDs (empty, or a picture chosen by mistake) is named and leaves the list
// as it was.
TEST_F(LinksPanelTest, AnEmptyOrBinaryFileIsNamedAndKeepsTheList) {
    choose("单选框2");
    importFile(m_files.write("ids.txt", "1\r\n"));
    const auto empty = m_files.write("empty.txt", "");
    // The explicit length of 16 keeps the embedded zero bytes; built from the literal alone, the
    // string would stop at the first zero.
    const auto picture = m_files.write("picture.txt", std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16));
    // The expected texts come from the same link_messages functions and the same shownPath, so the
    // test checks that the panel uses them.
    const QString expected[]{QString::fromStdString(links::emptyIdFileText(platform::shownPath(empty))),
                             QString::fromStdString(links::notTextFileText(platform::shownPath(picture), 2))};
    int index = 0;
    for (const auto& path : {empty, picture}) {
        m_messages.clear();
        importFile(path);
        ASSERT_EQ(m_messages.messages().size(), 1u) << path;
        EXPECT_EQ(m_messages.last().text, expected[index++]);
        // Neither file replaces the single row imported first.
        ASSERT_EQ(m_model->rowCount(), 1) << path;
        EXPECT_EQ(cell(0, 0), QStringLiteral("1"));
    }
}

TEST_F(LinksPanelTest, AFileDroppedOnTheListIsImported) {
    const auto ids = m_files.write("ids.txt", "11\r\n12\r\n");
    const QString file = ui::fromPath(ids);
    // Two URLs at once are refused already at drag enter, even when they point to the same file.
    EXPECT_FALSE(dropOnTheList({file, file})) << "two files at once are not an ID file";

    choose("单选框2");
    QSignalSpy finished(m_panel, &LinksPanel::importFinished);
    ASSERT_TRUE(dropOnTheList({file}));
    ASSERT_TRUE(finished.wait(20000));
    // A dropped file is imported directly, so the chooser is never called.
    EXPECT_EQ(m_dialogs, 0) << "no dialog: the file is given";
    ASSERT_EQ(m_model->rowCount(), 2);
    EXPECT_EQ(cell(1, 1), kTaobaoPrefix + QStringLiteral("12"));

    // As from the menu, a dropped file needs a marketplace with links first.
    choose("单选框4");
    m_messages.clear();
    ASSERT_TRUE(dropOnTheList({ui::fromPath(m_files.write("more.txt", "13\r\n"))}));
    // The refusal is waited for up to 5 seconds, because it need not be shown by the time the drop
    // event returns.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_messages.empty(); }, 5000));
    EXPECT_EQ(m_messages.last().text,
              QString::fromStdString(links::noProductLinksText(links::Marketplace::Jd)));
    // The refused drop keeps the two rows already in the list.
    EXPECT_EQ(m_model->rowCount(), 2);
}

// The list only shows results: Tab leaves it for the next control instead of walking its cells.
TEST_F(LinksPanelTest, TabMovesOnFromTheList) {
    choose("单选框2");
    importFile(m_files.write("ids.txt", "1\r\n2\r\n"));
    // Keyboard focus only moves in an active window, so the page is activated and awaited first.
    m_page.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m_page));
    m_view->setFocus();
    ASSERT_TRUE(m_view->hasFocus());
    QTest::keyClick(m_view, Qt::Key_Tab);
    // After one Tab the focus has left the view, rather than moving to another of its cells.
    EXPECT_FALSE(m_view->hasFocus());
}

TEST_F(LinksPanelTest, LargeFileArrivesInBlocksInFileOrder) {
    std::string content;
    for (int i = 0; i < 200'000; ++i)
        content += std::to_string(700000000 + i) + "\r\n";
    choose("单选框2");
    // Records every rowsInserted signal, so the blocks the rows arrive in can be checked.
    QSignalSpy inserted(m_model, &QAbstractItemModel::rowsInserted);
    importFile(m_files.write("ids.txt", content));
    ASSERT_EQ(m_model->rowCount(), 200'000);
    // 200000 rows must arrive in more than one block.
    EXPECT_GT(inserted.count(), 1);
    int expectedFirst = 0;
    for (const QList<QVariant>& block : inserted) {
        // Each block has to start right after the previous one ended: argument 1 is its first row
        // and argument 2 its last.
        EXPECT_EQ(block.at(1).toInt(), expectedFirst);
        expectedFirst = block.at(2).toInt() + 1;
    }
    // Checks rows on both sides of 65536 as well as the first and last row.
    for (const int row : {0, 65535, 65536, 199'999})
        EXPECT_EQ(cell(row, 0), QString::number(700000000 + row)) << row;
    // Scrolling to the end and processing events lays out the last rows, so that clearing
    // afterwards covers a list that has been laid out.
    m_view->scrollToBottom();
    QCoreApplication::processEvents(); // the last rows are laid out
    m_panel->clearRows();
    EXPECT_EQ(m_model->rowCount(), 0);
}

TEST_F(LinksPanelTest, ANewerImportWins) {
    std::string content;
    for (int i = 0; i < 300'000; ++i)
        content += "1234567\r\n";
    choose("单选框2");
    // The large import is started without waiting, so it is still running when the small one
    // begins.
    m_answer = QString::fromStdString(m_files.write("big.txt", content).string());
    m_panel->importIds();
    importFile(m_files.write("small.txt", "42\r\n"));
    // Waits until the first import's late work has arrived too, so a stale block could not slip in
    // after the check.
    ASSERT_TRUE(settleBackgroundJobs()); // whatever the first import still had on its way has come
    // Only the newer import's single row may remain; nothing from the 300000-line file is kept.
    ASSERT_EQ(m_model->rowCount(), 1);
    EXPECT_EQ(cell(0, 0), QStringLiteral("42"));
}

TEST_F(LinksPanelTest, ClearDeletesAllRowsAndKeepsTheStatus) {
    choose("单选框3");
    importFile(m_files.write("ids.txt", "1\r\n2\r\n"));
    // Clearing empties the list but does not reset the status.
    m_panel->clearRows();
    EXPECT_EQ(m_model->rowCount(), 0);
    EXPECT_EQ(m_panel->findChild<QLabel*>(QStringLiteral("透明标签1"))->text(),
              text("当前生成地址为拼多多地址"));
}

TEST_F(LinksPanelTest, EmptyListExportsNothing) {
    // An older workbook sits in the run directory, so the test can show that an empty export
    // leaves it alone.
    m_runDirectory.write(std::string(links::kWorkbookFileName), "old");
    exportAndWait();
    ASSERT_EQ(m_messages.messages().size(), 1u);
    // No marketplace is needed to refuse: an empty list warns at once.
    EXPECT_EQ(m_messages.last().text, text("没有内容"));
    EXPECT_EQ(m_messages.last().caption, text("信息："));
    EXPECT_EQ(m_messages.last().icon, ui::MessageIcon::Warning);
    EXPECT_EQ(TemporaryDirectory::read(workbookPath()), "old");
}

TEST_F(LinksPanelTest, ExportWritesTheListAndReadsBack) {
    choose("单选框2");
    // A 19-digit ID, an empty line and a short ID cover text IDs, empty cells and ordinary rows.
    importFile(m_files.write("ids.txt", "1234567890123456789\r\n\r\n1003\r\n"));
    exportAndWait();
    ASSERT_EQ(m_messages.messages().size(), 1u);
    EXPECT_EQ(m_messages.last().text, exportedMessage());
    EXPECT_EQ(m_messages.last().icon, ui::MessageIcon::Information);
    // The box offers the workbook's folder; choosing it asks the desktop to show that folder.
    EXPECT_EQ(m_messages.last().action, text("打开所在文件夹"));
    ASSERT_TRUE(m_messages.last().onAction);
    EXPECT_TRUE(m_openedFolders.empty());
    // The recorded action stands in for the user's click; it must open the run directory that
    // holds the workbook.
    m_messages.last().onAction();
    EXPECT_EQ(m_openedFolders, std::vector<std::filesystem::path>{m_runDirectory.path()});
    const auto workbook = readWorkbook(workbookPath());
    ASSERT_TRUE(workbook);
    // Four rows: the header plus the three imported lines.
    ASSERT_EQ(workbook->rows.size(), 4u);
    // The 19-digit ID is stored as text, so all its digits survive.
    EXPECT_EQ(workbook->cell(2, 1).type, "s");
    EXPECT_EQ(workbook->cell(2, 1).value, "1234567890123456789");
    EXPECT_EQ(workbook->cell(3, 1).type, "empty");
    // Workbook row r holds list row r - 2, because the sheet counts from 1 and row 1 is the
    // header.
    for (int row = 2; row <= 4; ++row)
        EXPECT_EQ(QString::fromStdString(workbook->cell(row, 2).value), cell(row - 2, 1)) << row;
}

#ifndef _WIN32 // the failure is made with POSIX permissions
TEST_F(LinksPanelTest, FailedExportShowsTheCauseAndKeepsTheOldWorkbook) {
    choose("单选框2");
    importFile(m_files.write("ids.txt", "1\r\n2\r\n"));
    m_runDirectory.write(std::string(links::kWorkbookFileName), "old workbook");
    // The run directory is made read-only, so the workbook cannot be created there.
    ASSERT_EQ(::chmod(m_runDirectory.path().c_str(), 0555), 0);
    exportAndWait();
    ::chmod(m_runDirectory.path().c_str(), 0755);
    ASSERT_EQ(m_messages.messages().size(), 1u);
    EXPECT_EQ(m_messages.last().icon, ui::MessageIcon::Error);
    EXPECT_TRUE(m_messages.last().text.contains(text("没有访问权限")))
        << m_messages.last().text.toStdString();
    // The error names the run directory, the folder the file could not be created in.
    EXPECT_TRUE(m_messages.last().text.contains(QString::fromStdString(m_runDirectory.path().string())));
    // The older workbook is still there, byte for byte.
    EXPECT_EQ(TemporaryDirectory::read(workbookPath()), "old workbook");
}
#endif

#ifndef _WIN32 // the failure is made with POSIX permissions
TEST_F(LinksPanelTest, AnOutputFolderThatCannotBeMadeStopsTheExportButNotTheImport) {
    const std::filesystem::path unreachable = m_runDirectory.path() / "locked" / "outputs";
    std::filesystem::create_directory(m_runDirectory.path() / "locked");
    ASSERT_EQ(::chmod((m_runDirectory.path() / "locked").c_str(), 0555), 0);
    // The run directory is pointed at "outputs" inside the read-only "locked" folder, so it cannot
    // be made.
    const EnvironmentGuard unreachableRunDirectory("VARROW_RUN_DIR", unreachable.string());

    choose("单选框2");
    importFile(m_files.write("ids.txt", "1\r\n2\r\n"));
    EXPECT_EQ(m_dialogs, 1);
    EXPECT_EQ(m_model->rowCount(), 2);
    // An import neither creates the output folder nor reports that it cannot.
    EXPECT_TRUE(m_messages.empty()) << "an import needs no output folder";

    exportAndWait();
    ASSERT_EQ(m_messages.messages().size(), 1u);
    EXPECT_EQ(m_messages.last().icon, ui::MessageIcon::Error);
    // The export fails first on making the output folder, with the permission cause in
    // parentheses.
    EXPECT_EQ(m_messages.last().text,
              QString::fromStdString("无法创建输出文件夹“" + unreachable.string() + "”（没有访问权限）。"));
    // The failed export leaves no partial folder behind.
    EXPECT_FALSE(std::filesystem::exists(unreachable));
}
#endif

// Choosing a file to import starts where the outputs go, but an import makes no output folder.
TEST_F(LinksPanelTest, ChoosingAFileMakesNoOutputFolder) {
    const std::filesystem::path notYetMade = m_files.path() / "outputs";
    const EnvironmentGuard runDirectory("VARROW_RUN_DIR", notYetMade.string());
    choose("单选框2");
    // m_answer is empty, so the chooser acts as a cancel once it has been called with its start
    // folder.
    m_panel->importIds(); // the user cancels
    EXPECT_EQ(m_dialogs, 1);
    // The chooser is offered the configured folder even though it does not exist yet.
    EXPECT_EQ(m_dialogDirectory, QString::fromStdString(notYetMade.string()));
    // Offering a folder to the chooser does not create it.
    EXPECT_FALSE(std::filesystem::exists(notYetMade));
}

TEST_F(LinksPanelTest, ExportWritesTheRowsAsTheyWereWhenItStarted) {
    std::string content;
    for (int i = 0; i < 5'000; ++i)
        content += std::to_string(900000 + i) + "\r\n";
    choose("单选框2");
    importFile(m_files.write("ids.txt", content));
    QSignalSpy finished(m_panel, &LinksPanel::exportFinished);
    m_panel->exportLinks();
    // The list is cleared while the export still runs; the export must write the rows it started
    // with.
    m_panel->clearRows(); // while the export runs
    ASSERT_TRUE(finished.wait(60000));
    EXPECT_EQ(m_messages.last().text, exportedMessage());
    const auto workbook = readWorkbook(workbookPath(), 0);
    ASSERT_TRUE(workbook);
    ASSERT_EQ(workbook->rows.size(), 5'001u);
    // Row 5001 holds the last of the 5000 IDs: 900000 + 4999 = 904999.
    EXPECT_EQ(workbook->cell(5'001, 1).value, "904999");
}

TEST_F(LinksPanelTest, ExportWaitsForAnImportToFinish) {
    choose("单选框2");
    importFile(m_files.write("ids.txt", "1\r\n"));
    m_answer = QString::fromStdString(m_files.write("more.txt", "1\r\n2\r\n").string());
    // A second import is started without waiting for it.
    m_panel->importIds();
    m_panel->exportLinks(); // the import has not delivered its rows yet
    // The export is refused with a warning while the import has not delivered its rows.
    ASSERT_EQ(m_messages.messages().size(), 1u);
    EXPECT_EQ(m_messages.last().icon, ui::MessageIcon::Warning);
    // A refused export writes no workbook at all.
    EXPECT_FALSE(std::filesystem::exists(workbookPath()));
    QSignalSpy finished(m_panel, &LinksPanel::importFinished);
    if (m_panel->importRunning()) {
        ASSERT_TRUE(finished.wait(10000));
    }
    // The pending import still completes with the second file's two rows.
    EXPECT_EQ(m_model->rowCount(), 2);
}

// A line longer than a cell holds is refused as the command line refuses it, before the list lays it out.
TEST_F(LinksPanelTest, ALineLongerThanACellIsRefusedWithTheCommandLinesMessage) {
    choose("单选框2");
    importFile(m_files.write("ids.txt", "1\r\n2\r\n"));
    // The second line is 8 MiB of digits (8 << 20 = 8388608 bytes), too long for one cell.
    const auto path = m_files.write("long.txt", "1\r\n" + std::string(std::size_t{8} << 20, '7'));
    importFile(path);
    ASSERT_EQ(m_messages.messages().size(), 1u);
    EXPECT_EQ(m_messages.last().icon, ui::MessageIcon::Error);
    const links::ImportError expected{links::ImportFailure::LineTooLong, 0, 2};
    EXPECT_EQ(m_messages.last().text,
              QString::fromStdString(links::importErrorText(expected, path.string())));
    // The refused file keeps the two rows imported before it.
    EXPECT_EQ(m_model->rowCount(), 2);
}

// The list shows the start of a long ID or link; the workbook gets it whole.
TEST_F(LinksPanelTest, LongIdsAreCutInTheListAndWholeInTheWorkbook) {
    // 100 characters under kMaxIdCharacters, so the ID is accepted, yet far longer than the list
    // shows.
    const std::string longId(links::kMaxIdCharacters - 100, '8');
    choose("单选框2");
    importFile(m_files.write("ids.txt", "1\r\n" + longId + "\r\n"));
    ASSERT_EQ(m_model->rowCount(), 2);
    EXPECT_EQ(cell(0, 0), QStringLiteral("1"));
    for (const int column : {0, 1}) {
        // Both the ID and its link are shortened to at most 1001 characters and end with the
        // ellipsis U+2026.
        EXPECT_LE(cell(1, column).size(), 1001) << column;
        EXPECT_TRUE(cell(1, column).endsWith(QChar(0x2026))) << column;
    }
    // Scrolling to the end paints the shortened row before the export runs.
    m_view->scrollToBottom();
    QCoreApplication::processEvents(); // the long row is painted
    exportAndWait();
    const auto workbook = readWorkbook(workbookPath());
    ASSERT_TRUE(workbook);
    // Row 3 (header, then "1", then the long ID) holds the whole ID, not the shortened display
    // text.
    EXPECT_EQ(workbook->cell(3, 1).value, longId);
    EXPECT_EQ(QString::fromStdString(workbook->cell(3, 2).value),
              kTaobaoPrefix + QString::fromStdString(longId));
}

TEST_F(LinksPanelTest, RightClickPopsUpTheMenu) {
    auto* menu = m_panel->findChild<QMenu*>(QStringLiteral("菜单"));
    // Emitting the view's context menu signal stands in for a right click.
    Q_EMIT m_view->customContextMenuRequested(QPoint(20, 20));
    EXPECT_TRUE(menu->isVisible());
    // The menu is hidden again, so it does not stay open after the test.
    menu->hide();
}

} // namespace
