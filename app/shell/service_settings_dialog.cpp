/*
 * Builds a window that reads the settings file once, installs it, and lays out one group of
 * editable rows per service plus a last group for hosts no service uses. The rows and each
 * service's test controls live in lists, so the references that the signal lambdas capture stay
 * valid. Every edit passes through edited, which drops that service's running test, then updateRow
 * relabels the row and updateButtons gates Save and the test buttons. runCheck sends the shown
 * values on a background job and ignores any answer overtaken by a newer run or edit. accept
 * writes only the values that differ from the file.
 */
#include "app/shell/service_settings_dialog.h"

#include "app/shell/service_check.h"
#include "net/service_messages.h"
#include "net/settings_store.h"
#include "platform/job_failure.h"
#include "ui/background_job.h"
#include "ui/message_box.h"
#include "ui/widgets.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>
#include <vector>

namespace {

const QString kCaption = QStringLiteral("服务设置");

bool isToken(net::Endpoint which) {
    return net::endpointKind(which) == net::EndpointKind::Token;
}

QLabel* wrappingLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// Called only when the file is unusable: a Malformed file gets its fault text, and any other
// unusable state gets the read message. Both end with the same consequence sentence.
QString fileProblemText(const net::SettingsFile& file) {
    const QString path = QString::fromStdString(file.path);
    const QString consequence = QStringLiteral("改正或删除它之前，没有环境变量的项都无法使用，"
                                               "这里也不能保存（以免覆盖您写的内容）。");
    if (file.state == net::SettingsFile::State::Malformed)
        return QStringLiteral("设置文件“%1”的格式有误：%2。")
                   .arg(path, QString::fromStdString(net::settingsFileFaultText(file.fault))) +
               consequence;
    return QStringLiteral("无法读取设置文件“%1”（它不是可以读取的普通文本文件，或超过 1 MB）。").arg(path) +
           consequence;
}

// Only AiService's test also vouches for the token. An incomplete answer still carried a success
// status, so it is reported as begun, not failed.
QString checkedText(net::Service service, const CheckAnswer& answer) {
    const QString name = QString::fromStdString(net::serviceName(service));
    const QString accepted =
        service == net::Service::AiService ? QStringLiteral("地址和令牌可用") : QStringLiteral("地址可用");
    if (!answer.complete)
        return QStringLiteral("%1已开始回答（状态码 %2），%3。").arg(name).arg(answer.status).arg(accepted);
    return QStringLiteral("%1回答正常（状态码 %2），%3。").arg(name).arg(answer.status).arg(accepted);
}

} // namespace

// m_file can read m_settingsFile in the initializer only because the header declares
// m_settingsFile first.
ServiceSettingsDialog::ServiceSettingsDialog(std::filesystem::path settingsFile, QWidget* parent)
    : QDialog(parent), m_settingsFile(std::move(settingsFile)),
      m_file(net::readSettingsFile(m_settingsFile)) {
    setObjectName(kCaption);
    setWindowTitle(kCaption);
    // Over the main window, which stays on top, as its message boxes are.
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // The file may have been mended or spoilt by hand since it was read: what the window shows is what
    // the program goes by from now on.
    net::setSettingsFile(m_file);

    auto* list = new QWidget;
    auto* groups = new QVBoxLayout(list);
    for (const net::Service service : net::kServices)
        groups->addWidget(buildGroup(QString::fromStdString(net::serviceName(service)),
                                     net::endpointsOf(service), service));
    // Endpoints that serviceUsing gives no service go into the final group, which gets no test
    // button because it is built with std::nullopt.
    std::vector<net::Endpoint> linkHosts;
    std::ranges::copy_if(net::allEndpoints(), std::back_inserter(linkHosts),
                         [](net::Endpoint which) { return !net::serviceUsing(which); });
    groups->addWidget(
        buildGroup(QStringLiteral("商品链接和渠道链接里的主机（程序不访问它们）"), linkHosts, std::nullopt));
    groups->addStretch(1);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("设置列表"));
    // The list follows the viewport's width and never scrolls sideways, so the labels wrap
    // instead.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(list);

    m_showTokens = new QCheckBox(QStringLiteral("显示令牌"), this);
    m_showTokens->setObjectName(QStringLiteral("显示令牌"));
    connect(m_showTokens, &QCheckBox::toggled, this, &ServiceSettingsDialog::showTokens);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this);
    m_save = buttons->button(QDialogButtonBox::Save);
    m_save->setText(QStringLiteral("保存"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    // Save reaches the overridden accept, which writes the file before closing.
    connect(buttons, &QDialogButtonBox::accepted, this, &ServiceSettingsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &ServiceSettingsDialog::reject);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_showTokens);
    bottom->addStretch(1);
    bottom->addWidget(buttons);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(buildFileNote());
    layout->addWidget(scroll, 1);
    layout->addLayout(bottom);

    // addRow sets the initial text before it connects textChanged, so nothing has labelled the
    // rows yet. updateButtons comes last because it reads every row.
    for (Row& row : m_rows)
        updateRow(row);
    updateButtons();
    resize(kDesignedSize);
}

// A usable file gets only the explanation. Otherwise a red problem line and a button that opens
// the file's folder follow it.
QWidget* ServiceSettingsDialog::buildFileNote() {
    auto* note = new QWidget(this);
    auto* layout = new QVBoxLayout(note);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* where = wrappingLabel(
        QStringLiteral(
            "保存到设置文件“%1”，文件里的注释和其他各行保持原样。设置了环境变量的项以环境变量为准，"
            "这里只显示，不能修改。留空的项使用内置的值。")
            .arg(QString::fromStdString(m_file.path)),
        note);
    where->setObjectName(QStringLiteral("文件说明"));
    layout->addWidget(where);
    if (fileUsable())
        return note;

    auto* problem = wrappingLabel(fileProblemText(m_file), note);
    problem->setObjectName(QStringLiteral("文件问题"));
    problem->setStyleSheet(QStringLiteral("color: #b00020;"));
    auto* open = new QPushButton(QStringLiteral("打开所在文件夹"), note);
    connect(open, &QPushButton::clicked, this, [this] { ui::openFolder(m_settingsFile.parent_path()); });
    auto* row = new QHBoxLayout;
    row->addWidget(problem, 1);
    row->addWidget(open, 0, Qt::AlignTop);
    layout->addLayout(row);
    return note;
}

// Each endpoint adds its rows to the grid. Only a group built for a service also gets a Check and
// a test button, on the grid's next free row below the last problem line.
QWidget* ServiceSettingsDialog::buildGroup(const QString& title, std::span<const net::Endpoint> endpoints,
                                           std::optional<net::Service> service) {
    auto* group = new QGroupBox(title);
    auto* grid = new QGridLayout(group);
    grid->setColumnStretch(1, 1);
    for (const net::Endpoint which : endpoints)
        addRow(grid, which);
    if (!service)
        return group;

    // emplace_back on a std::list never moves earlier elements, so the reference captured at the
    // connect below stays valid for the window's life.
    Check& check = m_checks.emplace_back(Check{.service = *service});
    const QString name = QString::fromStdString(net::serviceName(*service));
    check.button = new QPushButton(QStringLiteral("测试"), group);
    check.button->setObjectName(QStringLiteral("测试：") + name);
    check.button->setToolTip(QStringLiteral("用上面的值向%1发一次请求，看它是否回答").arg(name));
    check.result = wrappingLabel({}, group);
    check.result->setObjectName(QStringLiteral("测试结果：") + name);
    const int last = grid->rowCount();
    grid->addWidget(check.button, last, 0, Qt::AlignTop);
    grid->addWidget(check.result, last, 1, 1, 2);
    connect(check.button, &QPushButton::clicked, this, [this, &check] { runCheck(check); });
    return group;
}

void ServiceSettingsDialog::addRow(QGridLayout* grid, net::Endpoint which) {
    QWidget* group = grid->parentWidget();
    const QString variable = QString::fromUtf8(net::environmentVariable(which));
    // Reads the environment now, and reads the file's value, keyed by the variable's name, only
    // when the file was Read. An Absent or unusable file leaves inFile empty.
    Row& row = m_rows.emplace_back(Row{.which = which, .environment = net::environmentValue(which)});
    if (m_file.state == net::SettingsFile::State::Read)
        if (const auto found = m_file.values.find(net::environmentVariable(which));
            found != m_file.values.end())
            row.inFile = found->second;

    auto* label = new QLabel(QString::fromStdString(net::endpointName(which)) + QStringLiteral("："), group);
    label->setToolTip(variable);
    row.edit = new QLineEdit(group);
    row.edit->setObjectName(variable);
    row.edit->setToolTip(variable);
    label->setBuddy(row.edit);
    // A token is masked, and its placeholder never shows the built-in token itself.
    if (isToken(which)) {
        row.edit->setEchoMode(QLineEdit::Password);
        // A placeholder is shown as it is, even in a masked box.
        row.edit->setPlaceholderText(QStringLiteral("内置的令牌"));
    } else {
        row.edit->setPlaceholderText(QStringLiteral("内置：") + QString::fromUtf8(net::builtInValue(which)));
    }
    // An environment value wins and cannot be edited. Otherwise the file's value fills the box. An
    // empty box shows the built-in value as its placeholder.
    if (row.environment) {
        row.edit->setText(QString::fromStdString(*row.environment));
        row.edit->setReadOnly(true);
    } else if (row.inFile) {
        row.edit->setText(QString::fromStdString(*row.inFile));
    }
    row.source = new QLabel(group);
    row.source->setObjectName(QStringLiteral("来源：") + variable);
    row.problem = wrappingLabel({}, group);
    row.problem->setObjectName(QStringLiteral("问题：") + variable);
    row.problem->setStyleSheet(QStringLiteral("color: #b00020;"));

    const int at = grid->rowCount();
    grid->addWidget(label, at, 0);
    grid->addWidget(row.edit, at, 1);
    grid->addWidget(row.source, at, 2);
    // The problem line takes the grid row under the edit and spans the edit and source columns.
    grid->addWidget(row.problem, at + 1, 1, 1, 2);
    // This is connected after setText, so the initial text calls no edited.
    connect(row.edit, &QLineEdit::textChanged, this, [this, &row] { edited(row); });
}

bool ServiceSettingsDialog::fileUsable() const {
    return m_file.state == net::SettingsFile::State::Absent || m_file.state == net::SettingsFile::State::Read;
}

std::string ServiceSettingsDialog::typedValue(const Row& row) const {
    // Trimming makes a box holding only spaces count as empty, which means the built-in value.
    return row.edit->text().trimmed().toStdString();
}

std::string ServiceSettingsDialog::effectiveValue(const Row& row) const {
    if (row.environment)
        return *row.environment;
    const std::string typed = typedValue(row);
    return typed.empty() ? std::string(net::builtInValue(row.which)) : typed;
}

// An empty box without an environment value means the built-in value, which is accepted without a
// check. An environment value is checked even though it cannot be edited here.
bool ServiceSettingsDialog::isWellFormed(const Row& row) const {
    if (!row.environment && typedValue(row).empty())
        return true; // the built-in value
    return net::isWellFormed(net::endpointKind(row.which), effectiveValue(row));
}

// buildGroup made a row for every endpoint of each service, which is what runCheck and
// updateButtons ask for here.
ServiceSettingsDialog::Row& ServiceSettingsDialog::rowOf(net::Endpoint which) {
    return *std::ranges::find(m_rows, which, &Row::which);
}

// A link host gets no service from serviceUsing, so it matches no Check and gives nullptr.
ServiceSettingsDialog::Check* ServiceSettingsDialog::checkUsing(net::Endpoint which) {
    const auto service = net::serviceUsing(which);
    const auto found =
        std::ranges::find_if(m_checks, [&](const Check& check) { return check.service == service; });
    return found == m_checks.end() ? nullptr : &*found;
}

void ServiceSettingsDialog::edited(Row& row) {
    // A test's answer says nothing about values typed since.
    if (Check* check = checkUsing(row.which)) {
        // dropAll makes isLatest false for any test still running, so its answer is dropped when
        // it arrives.
        check->runs.dropAll();
        check->result->clear();
    }
    updateRow(row);
    updateButtons();
}

// Example: if the file held "a", typing "a" shows 设置文件, typing "b" shows 设置文件（未保存）, and clearing
// the box shows 内置（未保存）. An unusable file overrides all but the environment.
void ServiceSettingsDialog::updateRow(Row& row) {
    const std::string typed = typedValue(row);
    QString source;
    if (row.environment)
        source = QStringLiteral("环境变量（优先）");
    else if (!fileUsable())
        source = QStringLiteral("设置文件有误");
    else if (typed.empty())
        source = row.inFile ? QStringLiteral("内置（未保存）") : QStringLiteral("内置");
    else
        source = row.inFile == typed ? QStringLiteral("设置文件") : QStringLiteral("设置文件（未保存）");
    row.source->setText(source);

    QString problem;
    if (!isWellFormed(row)) {
        const QString form = QString::fromUtf8(net::expectedForm(net::endpointKind(row.which)));
        problem = row.environment ? QStringLiteral("环境变量 %1 的值写得不对：%2。")
                                        .arg(QString::fromUtf8(net::environmentVariable(row.which)), form)
                                  : QStringLiteral("写得不对：%1。").arg(form);
    }
    row.problem->setText(problem);
    // An empty problem line is hidden so that its grid row collapses.
    row.problem->setVisible(!problem.isEmpty());
}

void ServiceSettingsDialog::updateButtons() {
    // Environment rows are never saved, so they do not block Save. A test button needs every
    // endpoint of its service well formed, environment values included.
    const bool typedWell =
        std::ranges::all_of(m_rows, [this](const Row& row) { return row.environment || isWellFormed(row); });
    m_save->setEnabled(fileUsable() && typedWell);
    m_save->setToolTip(fileUsable() ? QString() : QStringLiteral("设置文件有误，请先改正或删除它"));
    for (Check& check : m_checks) {
        const auto used = net::endpointsOf(check.service);
        check.button->setEnabled(
            std::ranges::all_of(used, [this](net::Endpoint which) { return isWellFormed(rowOf(which)); }));
    }
}

void ServiceSettingsDialog::showTokens(bool shown) {
    for (Row& row : m_rows)
        if (isToken(row.which))
            row.edit->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
}

void ServiceSettingsDialog::runCheck(Check& check) {
    // The values are taken now and copied into the job, so edits made during the test do not reach
    // it.
    EndpointValues values;
    for (const net::Endpoint which : net::endpointsOf(check.service))
        values[which] = effectiveValue(rowOf(which));
    const ui::LatestJob::Number run = check.runs.start();
    // The wait is rounded up for display: 20000 ms shows 20 s, and 1500 ms shows 2 s.
    const auto seconds = std::chrono::ceil<std::chrono::seconds>(m_checkDeadline).count();
    check.result->setText(QStringLiteral("正在测试…（最多等 %1 秒）").arg(seconds));
    // The worker holds only copies, never `this` or `check`. It stops when the job is asked to
    // stop or when a newer run or an edit overtakes it.
    ui::runInBackground(
        this,
        [service = check.service, values, deadline = m_checkDeadline,
         overtaken = check.runs.overtaken(run)](ui::JobContext& context) {
            return checkService(service, values, deadline,
                                [&context, &overtaken] { return context.stopRequested() || overtaken(); });
        },
        [&check, run](auto finished) {
            // Runs only while the window, and with it `check`, lives.
            if (!check.runs.isLatest(run))
                return;
            // There are three outcomes: a success answer, the service's error, or a failure of the
            // job itself.
            ui::unpackJobResult(
                finished,
                [&](const CheckAnswer& answer) { check.result->setText(checkedText(check.service, answer)); },
                [&](const net::ServiceError& error) {
                    check.result->setText(QString::fromStdString(
                        net::serviceErrorText(net::serviceName(check.service), error)));
                },
                [&](const ui::JobFailure& failure) {
                    check.result->setText(QString::fromStdString(
                        platform::jobFailureText(failure, "测试" + net::serviceName(check.service))));
                });
        });
}

void ServiceSettingsDialog::accept() {
    net::SettingsChanges changes;
    // An empty box is recorded as no value. Only rows whose wanted value differs from what the
    // file held at opening become changes. For example, if the file held "x", clearing the box is
    // a change, but leaving "x" is not.
    for (const Row& row : m_rows) {
        if (row.environment)
            continue; // the file's value stays whatever the environment says
        const std::string typed = typedValue(row);
        const std::optional<std::string> wanted = typed.empty() ? std::nullopt : std::optional(typed);
        if (wanted != row.inFile)
            changes.emplace(net::environmentVariable(row.which), wanted);
    }
    // With nothing changed, the window closes without touching the file.
    if (changes.empty()) {
        QDialog::accept();
        return;
    }
    auto saved = net::saveSettings(m_settingsFile, changes);
    // A failed save explains itself and returns, leaving the window open with its values.
    if (!saved) {
        ui::showMessage(this,
                        QString::fromStdString(net::settingsSaveErrorText(saved.error(), m_settingsFile)),
                        kCaption, ui::MessageIcon::Error);
        return;
    }
    // The saved file is installed so the program goes by what was just written.
    net::setSettingsFile(std::move(*saved));
    QDialog::accept();
}
