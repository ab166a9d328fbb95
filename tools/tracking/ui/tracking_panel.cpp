#include "tools/tracking/ui/tracking_panel.h"

#include "net/service_messages.h"
#include "text/blanks.h"
#include "tools/tracking/tracking_messages.h"
#include "ui/background_job.h"
#include "ui/message_box.h"
#include "ui/setting_message.h"
#include "ui/widgets.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// The most the result box is given, in all and in one line: laying out more would stall the window.
constexpr qsizetype kMaxResultCharacters = 20000;
constexpr qsizetype kMaxLineCharacters = 1000;
// A company code is a short word; the label gets no more than this of whatever stands there.
constexpr qsizetype kMaxCompanyLineCharacters = 100;

// The result as the result box shows it, made on the worker so that the UI thread only sets it.
QString shownResult(const std::string& result) {
    ui::ShownText shown = ui::shownText(result, kMaxResultCharacters, kMaxLineCharacters);
    if (shown.cut)
        shown.text += QStringLiteral("\n") + ui::fromUtf8(tracking::kResultCutNote);
    return shown.text;
}

QLabel* makeHint(QWidget* parent) {
    auto* hint =
        new QLabel(QStringLiteral("上面系统返回的快递公司简称，如果不准确，切换接口从新尝试。"), parent);
    hint->setObjectName(QStringLiteral("标签47"));
    hint->setWordWrap(true);
    return hint;
}

// Part of the designed form, never shown: each query gathers its events in a text of its own.
void addUnusedEventsBox(QWidget* parent) {
    auto* unused = new QLineEdit(parent);
    unused->setObjectName(QStringLiteral("编辑框34"));
    unused->hide();
}

const QString kFailureCaption = QStringLiteral("查询失败");

} // namespace

TrackingPanel::TrackingPanel(QWidget* parent) : QWidget(parent) {
    auto* numberCaption = new QLabel(QStringLiteral("要查询的快递单号："), this);
    numberCaption->setObjectName(QStringLiteral("标签46"));
    makeNumberBox();
    makeCompanyLine();
    m_queryButton = new QPushButton(QStringLiteral("查询"), this);
    m_queryButton->setObjectName(QStringLiteral("按钮1"));
    m_queryButton->setMinimumHeight(30);
    QVBoxLayout* choices = makeInterfaceChoices();
    QLabel* hint = makeHint(this);
    addUnusedEventsBox(this);
    m_result = new QPlainTextEdit(this);
    m_result->setObjectName(QStringLiteral("编辑框2"));
    ui::makeResultBox(m_result);
    layOut(numberCaption, hint, choices);

    ui::pressOnEnter(m_number, m_queryButton);
    connect(m_queryButton, &QPushButton::clicked, this, &TrackingPanel::query);
    resize(sizeHint());
}

void TrackingPanel::makeNumberBox() {
    m_number = new QLineEdit(this);
    m_number->setObjectName(QStringLiteral("编辑框1"));
    m_number->setMinimumHeight(32);
    // However narrow the window, a whole number stays in view.
    m_number->setMinimumWidth(m_number->fontMetrics().horizontalAdvance(QStringLiteral("YT2200000000000")) +
                              16);
    // A sample number as a prompt, never queried in place of the user's own.
    m_number->setPlaceholderText(ui::fromUtf8(tracking::kNumberPrompt));
}

void TrackingPanel::makeCompanyLine() {
    m_companyLine = new QLabel(this);
    m_companyLine->setObjectName(QStringLiteral("标签48"));
    // Room for the interface-2 line at least; a company code widens it where the page has room, and is
    // cut only on a window narrower than designed.
    m_companyLine->setMinimumWidth(m_companyLine->fontMetrics().horizontalAdvance(
        ui::fromUtf8(tracking::companyLine(tracking::Interface::Second, {}))));
}

QVBoxLayout* TrackingPanel::makeInterfaceChoices() {
    m_interface1 = new QRadioButton(QStringLiteral("查询接口1"), this);
    m_interface1->setObjectName(QStringLiteral("单选框6"));
    m_interface1->setChecked(true);
    m_interface2 = new QRadioButton(QStringLiteral("查询接口2"), this);
    m_interface2->setObjectName(QStringLiteral("单选框7"));
    auto* choices = new QVBoxLayout;
    choices->setSpacing(2);
    choices->addWidget(m_interface1);
    choices->addWidget(m_interface2);
    return choices;
}

void TrackingPanel::layOut(QLabel* numberCaption, QLabel* hint, QVBoxLayout* choices) {
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(8, 10, 8, 8);
    grid->addWidget(numberCaption, 0, 0);
    grid->addWidget(m_number, 0, 1);
    grid->addWidget(m_companyLine, 0, 2);
    grid->addWidget(m_queryButton, 0, 3);
    grid->addWidget(hint, 1, 0, 1, 3);
    grid->addLayout(choices, 1, 3);
    grid->addWidget(m_result, 2, 0, 1, 4);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(2, 1);
}

void TrackingPanel::query() {
    const std::string number = m_number->text().toStdString();
    if (text::trimBlanks(number).empty()) {
        ui::showMessage(window(), ui::fromUtf8(tracking::kNoNumberMessage),
                        ui::fromUtf8(tracking::kNoNumberCaption), ui::MessageIcon::Warning);
        return;
    }
    const tracking::Interface which =
        m_interface2->isChecked() ? tracking::Interface::Second : tracking::Interface::First;
    // Only the latest query may write the widgets: an older, slower one is dropped, its company line too.
    const ui::LatestJob::Number queryNumber = m_queries.start();
    const auto hosts = tracking::configuredHosts(which);
    if (!hosts) {
        m_result->clear();
        ui::showSettingMessage(window(), QString::fromStdString(net::endpointErrorText(hosts.error())),
                               kFailureCaption, ui::MessageIcon::Warning);
        return;
    }
    // The company line is the first answer of every query; until it comes, it says the query runs.
    m_companyLine->setText(QStringLiteral("查询中…"));
    ui::runInBackground(
        this,
        [this, which, number, hosts = *hosts, queryNumber, timeout = m_requestTimeout,
         overtaken = m_queries.overtaken(queryNumber)](ui::JobContext& context) -> ShownResult {
            // Closing the window or starting a newer query abandons this one: its running request
            // stops and its later requests are not sent, instead of holding a worker until it ends.
            const auto abandoned = [&context, &overtaken] { return context.stopRequested() || overtaken(); };
            const tracking::QueryResult outcome = tracking::runQuery(
                which, number, hosts, tracking::webFetch(abandoned, timeout),
                [this, &context, queryNumber](const std::string& line) {
                    // Runs on the UI thread, and only while this panel lives.
                    context.postToUi(
                        [this, queryNumber, text = ui::limitedText(line, kMaxCompanyLineCharacters)] {
                            if (m_queries.isLatest(queryNumber))
                                m_companyLine->setText(text);
                        });
                },
                abandoned);
            if (!outcome.result)
                return std::unexpected(outcome.result.error());
            return shownResult(*outcome.result);
        },
        [this, which, queryNumber](auto shown) {
            if (!m_queries.isLatest(queryNumber))
                return;
            ui::unpackJobResult(
                shown, [this](const QString& text) { m_result->setPlainText(text); },
                [this, which](const tracking::QueryError& error) { showQueryError(which, error); },
                [this](const ui::JobFailure& failure) {
                    m_result->clear();
                    ui::showJobFailure(window(), failure, QStringLiteral("快递查询"));
                });
        });
}

void TrackingPanel::showQueryError(tracking::Interface which, const tracking::QueryError& error) {
    // The previous parcel's events must not stand there as if they were this one's.
    m_result->clear();
    if (const auto* failure = std::get_if<net::ServiceError>(&error))
        ui::showServiceFailure(window(), tracking::serviceName(which), *failure, kFailureCaption,
                               ui::MessageIcon::Warning);
    else
        ui::showMessage(
            window(), ui::fromUtf8(tracking::noEventsMessage(which, std::get<tracking::ExtractError>(error))),
            {}, ui::MessageIcon::Error);
}
