#pragma once

#include "tools/ai/completion.h"
#include "tools/ai/cooldown.h"
#include "ui/latest_job.h"

#include <QGroupBox>
#include <QPointer>

#include <array>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTimer;

/// The AI assistant group `分组框13`: three generators, each with an input box (Enter generates), a
/// "生成" button with a 20-second cool-down, a read-only output box and its timer. Requests run in the
/// background. Designed 384 x 580; it widens where there is room and narrows to what its controls need.
class AiPanel : public QGroupBox {
    Q_OBJECT
public:
    explicit AiPanel(QWidget* parent, QWidget* mainWindow);

    QSize sizeHint() const override;

    /// Replaces the clock the cool-downs ask, so tests can move time forward without waiting.
    void setClock(const ai::Cooldown::Clock& clock);

    /// Each request's time-out for each phase, in seconds (0: the client's own 15); tests shorten it.
    void setRequestTimeout(int seconds) { m_requestTimeout = seconds; }

private:
    struct GeneratorUi {
        ai::Generator generator = ai::Generator::Encyclopedia;
        QString placeholder;
        QString emptyMessage;
        QLineEdit* input = nullptr;
        QPushButton* button = nullptr;
        QPlainTextEdit* output = nullptr;
        QTimer* timer = nullptr;
        ai::Cooldown cooldown;
        ui::LatestJob requests; ///< only the latest request may fill the output box
    };

    struct GeneratorPage;
    static const GeneratorPage kPages[3];

    void buildPage(QTabWidget* tabs, GeneratorUi& generator, const GeneratorPage& description);
    void generate(GeneratorUi& generator);
    /// Empties the output box and, unless `reason` is empty (a request stopped on purpose), says why.
    void showFailure(GeneratorUi& generator, const QString& reason);
    void showMessage(const QString& text, const QString& caption);
    /// The window the panel's message boxes belong to.
    QWidget* messageParent();
    void coolDownStep(GeneratorUi& generator);

    QPointer<QWidget> m_mainWindow;
    std::array<GeneratorUi, 3> m_generators;
    int m_requestTimeout = 0;
};
