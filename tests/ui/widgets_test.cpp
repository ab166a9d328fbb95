/*
 * Tests small UI helpers: clearing a line edit on a press, and cutting text by UTF-16 units
 * without splitting a surrogate pair. It also covers path round trips, Qt's own open-file dialog
 * as set up once or built in steps for reuse, and work run once the user is idle. The dialog tests
 * find Qt's child widgets by their object names, which exist only in the non-native dialog. They
 * wait with QTest::qWaitFor, because the file model and the stepped construction fill in through
 * the event loop.
 */
#include "ui/file_dialog.h"
#include "ui/idle_work.h"
#include "ui/widgets.h"

#include "platform/utf8_path.h"

#include "temporary_directory.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QLocale>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

// The right click comes first to show that only the left button empties the box.
TEST(Widgets, APressEmptiesTheBox) {
    QLineEdit box(QStringLiteral("12.5"));
    ui::clearOnPress(&box);
    QTest::mouseClick(&box, Qt::RightButton);
    EXPECT_EQ(box.text(), QStringLiteral("12.5"));
    QTest::mouseClick(&box, Qt::LeftButton);
    EXPECT_TRUE(box.text().isEmpty());
}

// With a prompt given, a press empties the box only while it still holds that prompt, so typed
// text survives.
TEST(Widgets, APressEmptiesOnlyThePrompt) {
    const QString prompt = QStringLiteral("输入关键词");
    QLineEdit box(prompt);
    ui::clearOnPress(&box, prompt);
    QTest::mouseClick(&box, Qt::LeftButton);
    EXPECT_TRUE(box.text().isEmpty());
    box.setText(QStringLiteral("我的问题"));
    QTest::mouseClick(&box, Qt::LeftButton);
    EXPECT_EQ(box.text(), QStringLiteral("我的问题"));
}

// The limit counts UTF-16 units and the emoji takes two. A limit of 2 after "a" keeps just "a"
// rather than half a pair, and 3 keeps the emoji whole.
TEST(Widgets, LimitedTextNeverSplitsASurrogatePair) {
    EXPECT_EQ(ui::limitedText("abc", 2), QStringLiteral("ab"));
    EXPECT_EQ(ui::limitedText("a😀", 2), QStringLiteral("a"));
    EXPECT_EQ(ui::limitedText("a😀", 3), QString::fromUtf8("a😀"));
}

TEST(Widgets, ShownTextCutsLongTextsAndLongLinesAndSaysSo) {
    struct Case {
        const char* name;
        std::string text;
        qsizetype maxCharacters;
        qsizetype maxLine;
        QString shown;
        bool cut;
    };
    // maxCharacters caps the whole text and maxLine caps each line. LongText keeps 8 units:
    // "abcdef", the newline and "g". LongLine keeps 4 of 10 characters and adds "…", so the line
    // fits in 5. In NoPairSplitInALine, keeping 3 units would end on half the emoji, so only "ab"
    // stays before the ellipsis. A line of exactly 5 is not cut.
    const Case cases[] = {
        {"Short", "一行\n两行", 100, 10, QStringLiteral("一行\n两行"), false},
        {"LongText", "abcdef\nghij", 8, 10, QStringLiteral("abcdef\ng"), true},
        {"LongLine", "abcdefghij\nxy\n", 100, 5, QStringLiteral("abcd…\nxy\n"), true},
        {"LineJustFits", "abcde\n", 100, 5, QStringLiteral("abcde\n"), false},
        {"NoPairSplitInALine", "ab\U0001F600c", 100, 4, QStringLiteral("ab…"), true},
        {"Empty", "", 100, 5, QString(), false},
    };
    for (const Case& c : cases) {
        const ui::ShownText shown = ui::shownText(c.text, c.maxCharacters, c.maxLine);
        EXPECT_EQ(shown.text, c.shown) << c.name;
        EXPECT_EQ(shown.cut, c.cut) << c.name;
    }
}

// The path's UTF-8 form matches the QString and converts back unchanged, so no local code page
// comes between them.
TEST(Widgets, PathsRoundTrip) {
    const std::filesystem::path path = ui::toPath(QStringLiteral("/tmp/商品链接.xlsx"));
    EXPECT_EQ(platform::utf8Path(path), "/tmp/商品链接.xlsx");
    EXPECT_EQ(ui::fromPath(path), QStringLiteral("/tmp/商品链接.xlsx"));
}

TEST(FileDialog, DatesFollowTheProgramsLocaleNotTheDesktops) {
    const QLocale before;
    // The locale is set for the program alone, so the expected date is what QLocale's short format
    // gives for Chinese.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    TemporaryDirectory folder;
    const std::filesystem::path file = folder.write("商品ID.txt", "1001\n");
    QFileDialog dialog;
    ui::setUpOpenFileDialog(dialog, ui::fromPath(folder.path()), QStringLiteral("商品ID（*.txt） (*.txt)"));
    // The object names looked up below belong to Qt's own dialog widgets, which is why this option
    // must be set.
    EXPECT_TRUE(dialog.testOption(QFileDialog::DontUseNativeDialog));
    auto* list = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_NE(list, nullptr);
    const QAbstractItemModel* files = list->model();
    const QModelIndex root = list->rootIndex();
    // The file model lists the folder in the background, so the test waits up to ten seconds for
    // the single file. Column 3 holds the modification date.
    ASSERT_TRUE(QTest::qWaitFor([&] { return files->rowCount(root) == 1; }, 10000));
    const QString date = files->index(0, 3, root).data().toString();
    const QDateTime modified = QFileInfo(ui::fromPath(file)).lastModified();
    EXPECT_EQ(date.toStdString(), QLocale().toString(modified, QLocale::ShortFormat).toStdString());
    // Latin letters would mean, for example, an English month name taken from the desktop's
    // locale.
    EXPECT_FALSE(date.contains(QRegularExpression(QStringLiteral("[A-Za-z]")))) << date.toStdString();
    QLocale::setDefault(before);
}

// The places beside the list show their names whole: Qt's default width cuts "我的电脑" under Windows.
TEST(FileDialog, ThePlacesShowTheirNamesWhole) {
    TemporaryDirectory folder;
    QFileDialog dialog;
    ui::setUpOpenFileDialog(dialog, ui::fromPath(folder.path()), QStringLiteral("商品ID（*.txt） (*.txt)"));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    const auto* places = dialog.findChild<QAbstractItemView*>(QStringLiteral("sidebar"));
    ASSERT_NE(places, nullptr);
    const QAbstractItemModel* model = places->model();
    ASSERT_GT(model->rowCount(), 0);
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex place = model->index(row, 0);
        // Each place's wanted width must fit inside the sidebar's viewport, or its name would be
        // cut.
        EXPECT_LE(places->sizeHintForIndex(place).width(), places->viewport()->width())
            << place.data().toString().toStdString();
    }
    dialog.reject();
}

// Made a step per pass of the event loop, so that the user's input is handled between them; asked for a
// file at any time, the one dialog shows, its buttons' icons kept from the steps.
TEST(FileDialog, ReusedDialogIsMadeInStepsAndAnswers) {
    TemporaryDirectory folder;
    const QString file = ui::fromPath(folder.write("商品ID.txt", "1001\n"));
    const QString directory = ui::fromPath(folder.path());
    QWidget window;
    window.show();
    ui::ReusedOpenFileDialog reused(&window, QStringLiteral("商品ID（*.txt） (*.txt)"));
    reused.prepareInSteps(directory);
    // Right after prepareInSteps no dialog exists yet, so the test waits for one to appear as a
    // child of the window.
    EXPECT_EQ(window.findChild<QFileDialog*>(), nullptr) << "only the first step at once";
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.findChild<QFileDialog*>() != nullptr; }, 10000));
    const QFileDialog* made = window.findChild<QFileDialog*>();
    const auto* back = made->findChild<QToolButton*>(QStringLiteral("backButton"));
    ASSERT_NE(back, nullptr);
    // A back button with an icon shows that the steps already loaded the icons before the dialog
    // is shown.
    EXPECT_FALSE(back->icon().isNull());

    // choose runs the dialog modally, so the answer comes from a timer polling every 5 ms. Once
    // the active modal widget is a visible QFileDialog, it types the full path and accepts.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* shown = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!shown || !shown->isVisible())
            return;
        answer.stop();
        shown->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(file);
        static_cast<QDialog*>(shown)->accept();
    });
    answer.start(5);
    // The answer comes back with forward slashes. A single QFileDialog child shows that choose
    // used the prepared dialog instead of making another.
    EXPECT_EQ(reused.choose(directory), QDir::fromNativeSeparators(file));
    EXPECT_EQ(window.findChildren<QFileDialog*>().size(), 1);
}

// Work put off until the user rests: every press or move starts the wait again; then it runs once.
TEST(IdleWork, RunsOnceWhenTheUserHasDoneNothingForAWhile) {
    QWidget owner;
    int runs = 0;
    // Each of the five processed key presses restarts the 1.5 s wait, so nothing can have run yet.
    ui::runWhenUserIdle(&owner, std::chrono::milliseconds(1500), [&] { ++runs; });
    for (int press = 0; press < 5; ++press) {
        QTest::keyClick(&owner, Qt::Key_A);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(runs, 0) << "the keys just pressed";
    ASSERT_TRUE(QTest::qWaitFor([&] { return runs > 0; }, 10000));
    // A press after the run does not bring a second run at once.
    QTest::keyClick(&owner, Qt::Key_A);
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 1);
}

} // namespace
