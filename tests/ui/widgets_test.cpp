#include "ui/widgets.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(Widgets, APressEmptiesTheBox) {
    QLineEdit box(QStringLiteral("12.5"));
    ui::clearOnPress(&box);
    QTest::mouseClick(&box, Qt::RightButton);
    EXPECT_EQ(box.text(), QStringLiteral("12.5"));
    QTest::mouseClick(&box, Qt::LeftButton);
    EXPECT_TRUE(box.text().isEmpty());
}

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

TEST(Widgets, LimitedTextNeverSplitsASurrogatePair) {
    EXPECT_EQ(ui::limitedText("abc", 2), QStringLiteral("ab"));
    EXPECT_EQ(ui::limitedText("a😀", 2), QStringLiteral("a"));
    EXPECT_EQ(ui::limitedText("a😀", 3), QString::fromUtf8("a😀"));
}

TEST(Widgets, PathsRoundTrip) {
    const std::filesystem::path path = ui::toPath(QStringLiteral("/tmp/商品链接.xlsx"));
    EXPECT_EQ(path.string(), "/tmp/商品链接.xlsx");
    EXPECT_EQ(ui::fromPath(path), QStringLiteral("/tmp/商品链接.xlsx"));
}

} // namespace
