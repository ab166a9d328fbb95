#pragma once

#include "tools/tracking/tracking.h"
#include "ui/latest_job.h"

#include <QString>
#include <QWidget>

#include <cstdint>
#include <expected>
#include <memory>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QVBoxLayout;

/// The tracking query inside `分组框1`: a number (Enter queries), a choice of two interfaces and the
/// read-only result box. The query runs in the background; its company line and result reach the
/// widgets on the UI thread. A failed query leaves no earlier result standing.
class TrackingPanel : public QWidget {
    Q_OBJECT
public:
    explicit TrackingPanel(QWidget* parent = nullptr);

    /// Each request's time-out for each phase, in seconds (0: the client's own 15); tests shorten it.
    void setRequestTimeout(int seconds) { m_requestTimeout = seconds; }

private:
    /// A query's result text as the result box shows it, or why there is none.
    using ShownResult = std::expected<QString, tracking::QueryError>;

    void makeNumberBox();
    void makeCompanyLine();
    /// The two interfaces, the first chosen, one under the other.
    QVBoxLayout* makeInterfaceChoices();
    /// The number's row above the hint and the choices, the result box below them all.
    void layOut(QLabel* numberCaption, QLabel* hint, QVBoxLayout* choices);

    void query();
    /// Clears the result box and says why `which` gave no events.
    void showQueryError(tracking::Interface which, const tracking::QueryError& error);

    QLineEdit* m_number = nullptr;
    QLabel* m_companyLine = nullptr;
    QPushButton* m_queryButton = nullptr;
    QRadioButton* m_interface1 = nullptr;
    QRadioButton* m_interface2 = nullptr;
    QPlainTextEdit* m_result = nullptr;
    ui::LatestJob m_queries; ///< only the latest query may write the widgets; older ones are abandoned
    int m_requestTimeout = 0;
};
