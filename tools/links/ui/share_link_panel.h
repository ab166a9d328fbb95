#pragma once

#include <QWidget>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

/// Page "直播视频下载": trims a pasted share link to one clean link ("解析") and asks the window that
/// holds it to widen to its full width ("播放"). It lays itself out over all of its page box.
class ShareLinkPanel : public QWidget {
    Q_OBJECT
public:
    explicit ShareLinkPanel(QWidget* pageBox);

    /// "解析": writes the trimmed link of `编辑框3` into `编辑框4`, or says why there is none.
    void trim();

Q_SIGNALS:
    /// "播放": the window should take its full width, keeping its height.
    void widenRequested();

private:
    QLineEdit* m_input = nullptr;
    QLineEdit* m_output = nullptr;
};
