#pragma once

#include <QDialog>

class QStatusBar;
class QTabWidget;
class DecorationPanel;

/// The working window: six tool pages in one tab control. Closing it only hides it, so that reopening
/// it shows the work as it was left.
class MainWindow : public QDialog {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    QTabWidget* tabs() const { return m_tabs; }

    /// The window size that selecting page `index` sets; an empty size for an unknown page.
    static QSize sizeForPage(int index);

    /// Opens whole on the screen of the window that opens it (or its own): first at the current page's
    /// size, later where it was left when that still lies on that screen.
    void setVisible(bool visible) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;

private:
    void onPageChanged(int index);
    /// Sizes the window for page `index`, as far as the screen holds it, keeping it on the screen.
    void applyPageSize(int index);
    /// What page `index` needs of the window before it scrolls: its designed part, or all of it once the
    /// window is wider than designed.
    void updatePageMinimum(int index);
    /// Narrows the tabs' side padding as far as the window's width asks, so that all six captions show.
    void fitTabCaptions();

    QTabWidget* m_tabs = nullptr;
    QStatusBar* m_statusBar = nullptr;
    QWidget* m_decorationPage = nullptr; ///< while it is the current page, F7 and F8 are the decoration's
    DecorationPanel* m_decoration = nullptr;
    QSize m_chrome;        ///< the window's size minus a page's, known once the window is shown
    bool m_opened = false; ///< shown before: it reopens as it was
    int m_tabPadding = -1; ///< the tabs' side padding now
};
