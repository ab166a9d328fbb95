#include "tools/tracking/ui/tracking_panel.h"

#include "ui/background_job.h"
#include "ui/message_box.h"
#include "ui/service_error_text.h"
#include "ui/widgets.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// The most the result box is given: laying out a longer text would stall the window.
constexpr qsizetype kMaxResultCharacters = 100000;
// A company code is a short word; the label gets no more than this of whatever stands there.
constexpr qsizetype kMaxCompanyLineCharacters = 100;

QString extractErrorText(tracking::ExtractError error) {
    switch (error) {
    case tracking::ExtractError::NoMatch:
    case tracking::ExtractError::Stopped: // an abandoned query shows nothing: it is never the latest
        break;
    }
    return QStringLiteral("匹配失败，请检检查正则语句是否有误，数量：0");
}

std::string serviceName(tracking::Interface which) {
    return which == tracking::Interface::First ? "快递查询接口1" : "快递查询接口2";
}

void showFailure(QWidget* parent, const std::string& reason) {
    if (!reason.empty())
        ui::showMessage(parent, QString::fromStdString(reason), QStringLiteral("查询失败"),
                        ui::MessageIcon::Warning);
}

} // namespace

TrackingPanel::TrackingPanel(QWidget* pageBox) : QWidget(pageBox) {
    setGeometry(pageBox->rect());

    auto* numberCaption = new QLabel(QStringLiteral("要查询的快递单号："), this);
    numberCaption->setObjectName(QStringLiteral("标签46"));

    m_number = new QLineEdit(QStringLiteral("YT2200000000000"), this);
    m_number->setObjectName(QStringLiteral("编辑框1"));
    m_number->setMinimumHeight(32);

    m_companyLine = new QLabel(this);
    m_companyLine->setObjectName(QStringLiteral("标签48"));
    m_companyLine->setMinimumWidth(
        m_companyLine->fontMetrics().horizontalAdvance(QStringLiteral("接口2不支持")));

    m_queryButton = new QPushButton(QStringLiteral("查询"), this);
    m_queryButton->setObjectName(QStringLiteral("按钮1"));
    m_queryButton->setMinimumHeight(30);

    m_interface1 = new QRadioButton(QStringLiteral("查询接口1"), this);
    m_interface1->setObjectName(QStringLiteral("单选框6"));
    m_interface1->setChecked(true);
    m_interface2 = new QRadioButton(QStringLiteral("查询接口2"), this);
    m_interface2->setObjectName(QStringLiteral("单选框7"));

    auto* hint =
        new QLabel(QStringLiteral("上面系统返回的快递公司简称，如果不准确，切换接口从新尝试。"), this);
    hint->setObjectName(QStringLiteral("标签47"));
    hint->setWordWrap(true);

    // Part of the designed form, never shown: each query gathers its events in a text of its own.
    auto* unused = new QLineEdit(this);
    unused->setObjectName(QStringLiteral("编辑框34"));
    unused->hide();

    m_result = new QPlainTextEdit(this);
    m_result->setObjectName(QStringLiteral("编辑框2"));

    auto* choices = new QVBoxLayout;
    choices->setSpacing(2);
    choices->addWidget(m_interface1);
    choices->addWidget(m_interface2);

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

    connect(m_queryButton, &QPushButton::clicked, this, &TrackingPanel::query);
}

void TrackingPanel::query() {
    const tracking::Interface which =
        m_interface2->isChecked() ? tracking::Interface::Second : tracking::Interface::First;
    // Only the latest query may write the widgets: an older, slower one is dropped, its company line too.
    const ui::LatestJob::Number queryNumber = m_queries.start();
    const auto hosts = tracking::configuredHosts(which);
    if (!hosts) {
        showFailure(window(), ui::endpointErrorText(hosts.error()));
        return;
    }
    const std::string number = m_number->text().toStdString();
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
            return ui::limitedText(*outcome.result, kMaxResultCharacters);
        },
        [this, which, queryNumber](const ui::JobResult<ShownResult>& shown) {
            if (!m_queries.isLatest(queryNumber))
                return;
            if (shown)
                showResult(which, *shown);
            else
                ui::showJobFailure(window(), shown.error(), QStringLiteral("快递查询"));
        });
}

void TrackingPanel::showResult(tracking::Interface which, const ShownResult& shown) {
    if (shown) {
        m_result->setPlainText(*shown);
        return;
    }
    // The result box keeps the previous query's text.
    if (const auto* failure = std::get_if<net::ServiceError>(&shown.error()))
        showFailure(window(), ui::serviceErrorText(serviceName(which), *failure));
    else
        ui::showMessage(window(), extractErrorText(std::get<tracking::ExtractError>(shown.error())), {},
                        ui::MessageIcon::Error);
}
