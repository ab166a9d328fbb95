#include "tools/decoration/ui/decoration_panel.h"

#include "platform/file_messages.h"
#include "platform/run_directory.h"
#include "platform/window_input.h"
#include "tools/decoration/decoration_messages.h"
#include "tools/decoration/page_runner.h"
#include "tools/decoration/run_settings.h"
#include "tools/decoration/step_script.h"
#include "tools/decoration/target_window.h"
#include "ui/background_job.h"
#include "ui/message_box.h"
#include "ui/widgets.h"

#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSocketNotifier>
#include <QVBoxLayout>

namespace {

// The tab's help text, line by line; an empty string is an empty line.
const char* const kHelpLines[] = {
    "操作步骤：",
    "",
    "",
    "1、打开谷歌浏览器，登录批量投放的详情装修页面。",
    "",
    "2、点击“开始”按钮，程序会在后台开始运行。",
    "",
    "*、系统默认操作延时500毫秒，可以根据网络延迟、电脑配置调参数",
    "(动作延迟数值越低，操作越快，生成延迟建议根据生成速度调整)",
    "",
    "*、网络延迟或者电脑性能因素影响，如果操作出错，可以从新开始。",
};

// As plain text Qt gives each empty line the height of a line of Chinese text, and the last lines
// fall off the 157-pixel label. As rich text an empty line becomes `blankLineHeight` pixels of space
// above the next line.
QString helpHtml(int blankLineHeight) {
    QString html;
    int blankLines = 0;
    for (const char* line : kHelpLines) {
        if (*line == '\0') {
            ++blankLines;
            continue;
        }
        html += QStringLiteral("<p style=\"margin:0; margin-top:%1px\">%2</p>")
                    .arg(blankLines * blankLineHeight)
                    .arg(QString::fromUtf8(line).toHtmlEscaped());
        blankLines = 0;
    }
    return html;
}

// Fills the label with the help text, in a smaller font where the desktop's font is too large for the
// whole text to show.
void showHelpText(QLabel* label) {
    label->setTextFormat(Qt::RichText);
    QFont font = label->font();
    for (;;) {
        label->setText(helpHtml(QFontMetrics(font).height() / 2));
        if (label->heightForWidth(label->width()) <= label->height() || font.pointSizeF() <= 6)
            return;
        font.setPointSizeF(font.pointSizeF() - 0.5);
        label->setFont(font);
    }
}

QLabel* addLabel(QWidget* parent, const QString& name, const QString& text, QSize size) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setFixedSize(size);
    return label;
}

QLineEdit* addEdit(QWidget* parent, const QString& name, const QString& text, QSize size) {
    auto* edit = new QLineEdit(text, parent);
    edit->setObjectName(name);
    edit->setFixedSize(size);
    return edit;
}

QPushButton* addButton(QWidget* parent, const QString& name, const QString& caption, QSize size) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setFixedSize(size);
    return button;
}

// `widget` with the room to its right left empty.
QHBoxLayout* leftAligned(QWidget* widget, int indent = 0) {
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    row->addSpacing(indent);
    row->addWidget(widget);
    row->addStretch(1);
    return row;
}

// The help text in its designed label.
QLabel* makeHelp(QWidget* parent) {
    auto* help = addLabel(parent, QStringLiteral("标签34"), QString(), QSize(432, 157));
    help->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    help->setWordWrap(true);
    showHelpText(help);
    return help;
}

// One setting's row: its label, its box and its unit.
struct SettingRow {
    const char* label;
    const char* labelName;
    const char* editName;
    const char* initial;
    const char* unit;
    const char* unitName;
};

// Adds the row to `fields` and gives its box.
QLineEdit* addSettingRow(QVBoxLayout* fields, QWidget* parent, const SettingRow& setting) {
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    row->addWidget(addLabel(parent, QString::fromUtf8(setting.labelName), QString::fromUtf8(setting.label),
                            QSize(70, 24)));
    auto* edit = addEdit(parent, QString::fromUtf8(setting.editName), QString::fromUtf8(setting.initial),
                         QSize(76, 24));
    row->addWidget(edit);
    row->addSpacing(4);
    row->addWidget(addLabel(parent, QString::fromUtf8(setting.unitName), QString::fromUtf8(setting.unit),
                            QSize(30, 24)));
    row->addStretch(1);
    fields->addLayout(row);
    return edit;
}

using ui::fromUtf8;

} // namespace

DecorationPanel::DecorationPanel(QWidget* pageBox) : QWidget(pageBox) {
    ui::fillBox(pageBox, this);
    QLabel* help = makeHelp(this);
    QGroupBox* settingsBox = makeSettingsBox();

    auto* layout = new QVBoxLayout(this);
    // The help text starts clear of the frame line the skin draws near the top of a group box.
    layout->setContentsMargins(9, 12, 10, 0);
    layout->setSpacing(1);
    layout->addLayout(leftAligned(help, 12));
    layout->addLayout(leftAligned(settingsBox));
    layout->addStretch(1);
}

QGroupBox* DecorationPanel::makeSettingsBox() {
    auto* settingsBox = new QGroupBox(this);
    settingsBox->setObjectName(QStringLiteral("分组框12"));
    settingsBox->setFixedSize(456, 140);
    // Laid out over the whole box as designed: the skin's group-box margin would push the 120-pixel
    // buttons out of its bottom.
    auto* settings = new QWidget;
    ui::fillBox(settingsBox, settings);

    // The settings and the status line below them, and the two large buttons on their right.
    QVBoxLayout* fields = makeSettingFields(settings);
    m_startButton =
        addButton(settings, QStringLiteral("按钮10"), QStringLiteral("开始（F7）"), QSize(120, 120));
    auto* endButton =
        addButton(settings, QStringLiteral("按钮11"), QStringLiteral("结束（F8）"), QSize(120, 120));
    connect(m_startButton, &QPushButton::clicked, this, &DecorationPanel::start);
    connect(endButton, &QPushButton::clicked, this, &DecorationPanel::releaseHotkeys);
    // Enter in any of the three settings starts, as the form's main button does.
    for (QLineEdit* edit : {m_actionDelay, m_generationDelay, m_pages})
        ui::pressOnEnter(edit, m_startButton);

    auto* settingsLayout = new QHBoxLayout(settings);
    settingsLayout->setContentsMargins(12, 12, 10, 6);
    settingsLayout->setSpacing(0);
    settingsLayout->addLayout(fields);
    settingsLayout->addSpacing(4);
    settingsLayout->addWidget(m_startButton, 0, Qt::AlignTop);
    settingsLayout->addSpacing(6);
    settingsLayout->addWidget(endButton, 0, Qt::AlignTop);
    return settingsBox;
}

QVBoxLayout* DecorationPanel::makeSettingFields(QWidget* settings) {
    auto* fields = new QVBoxLayout;
    fields->setContentsMargins(0, 2, 0, 0);
    fields->setSpacing(6);
    m_actionDelay =
        addSettingRow(fields, settings, {"动作延迟：", "标签35", "编辑框21", "500", "毫秒", "标签36"});
    m_generationDelay =
        addSettingRow(fields, settings, {"生成延迟：", "标签37", "编辑框22", "22000", "毫秒", "标签38"});
    m_pages = addSettingRow(fields, settings, {"商品页数：", "标签39", "编辑框29", "20", "页", "标签40"});

    m_status = addLabel(settings, QStringLiteral("标签41"), QString(), QSize(184, 30));
    m_status->setWordWrap(true);
    fields->addWidget(m_status);
    fields->addStretch(1);
    return fields;
}

DecorationPanel::~DecorationPanel() {
    stop();
}

void DecorationPanel::activateHotkeys() {
    if (!m_hotkeys) {
        if (m_hotkeysUnavailable)
            return;
        auto opened = platform::openGlobalHotkeys();
        if (!opened) {
            // Without a desktop the buttons still work; nothing to say until the user presses start.
            m_hotkeysUnavailable = opened.error();
            return;
        }
        m_hotkeys = std::move(*opened);
        // A press may arrive in the middle of reading events; acting on it later keeps a message box
        // that start may show from nesting inside that read.
        m_hotkeys->setPressHandler([this](platform::Hotkey key) {
            QMetaObject::invokeMethod(
                this, [this, key] { onHotkey(key); }, Qt::QueuedConnection);
        });
        if (const int descriptor = m_hotkeys->eventDescriptor(); descriptor >= 0) {
            auto* notifier = new QSocketNotifier(descriptor, QSocketNotifier::Read, this);
            connect(notifier, &QSocketNotifier::activated, this,
                    [this] { m_hotkeys->processPendingEvents(); });
        }
    }
    if (m_hotkeys->held())
        return;
    if (auto grabbed = m_hotkeys->grab(); !grabbed) {
        setStatus(grabbed.error().kind == platform::DesktopError::Kind::KeyTaken
                      ? QStringLiteral("F7/F8 已被其他程序占用，请用按钮操作")
                      : QStringLiteral("F7/F8 不可用，请用按钮操作"));
        return;
    }
    m_hotkeys->processPendingEvents();
    if (!m_running)
        setStatus(QStringLiteral("F7 开始，F8 结束"));
}

void DecorationPanel::releaseHotkeys() {
    stop();
    if (m_hotkeys && m_hotkeys->held()) {
        m_hotkeys->release();
        if (!m_running)
            setStatus(QStringLiteral("快捷键已释放"));
    }
}

void DecorationPanel::onHotkey(platform::Hotkey key) {
    if (key == platform::Hotkey::F7)
        start();
    else
        stop();
}

void DecorationPanel::stop() {
    if (m_stopRequest)
        *m_stopRequest = true;
}

void DecorationPanel::setStatus(const QString& text) {
    m_status->setText(text);
}

void DecorationPanel::start() {
    if (m_running)
        return;
    const auto settings = readSettings();
    if (!settings)
        return;
    auto steps = loadSteps();
    if (steps)
        run(std::move(*steps), *settings);
}

std::optional<decoration::RunSettings> DecorationPanel::readSettings() {
    const auto settings = decoration::parseRunSettings(m_actionDelay->text().toUtf8().toStdString(),
                                                       m_generationDelay->text().toUtf8().toStdString(),
                                                       m_pages->text().toUtf8().toStdString());
    if (!settings) {
        ui::showMessage(this, fromUtf8(decoration::settingsProblemText(settings.error())),
                        QStringLiteral("设置有误"), ui::MessageIcon::Warning);
        return std::nullopt;
    }
    return *settings;
}

std::optional<decoration::StepList> DecorationPanel::loadSteps() {
    const auto directory = platform::runDirectory();
    if (!directory) {
        ui::showMessage(this, fromUtf8(platform::runDirectoryErrorText(directory.error())),
                        QStringLiteral("步骤文件有误"), ui::MessageIcon::Error);
        return std::nullopt;
    }
    const std::filesystem::path scriptPath =
        *directory / ui::toPath(fromUtf8(decoration::kStepScriptFileName));
    auto loaded = decoration::loadStepScript(scriptPath);
    if (!loaded) {
        // A file that cannot be read is an error; one that reads but holds no usable steps, a warning.
        const bool unreadable = loaded.error().kind != decoration::ScriptError::Kind::Syntax &&
                                loaded.error().kind != decoration::ScriptError::Kind::Empty;
        ui::showMessage(
            this, fromUtf8(decoration::scriptProblemText(loaded.error(), platform::shownPath(scriptPath))),
            QStringLiteral("步骤文件有误"), unreadable ? ui::MessageIcon::Error : ui::MessageIcon::Warning);
        return std::nullopt;
    }
    if (loaded->defaultNotWritten)
        ui::showMessage(this,
                        fromUtf8(decoration::defaultNotWrittenText(*loaded->defaultNotWritten, scriptPath)),
                        QStringLiteral("步骤文件没有写出"), ui::MessageIcon::Warning);
    return std::move(loaded->steps);
}

void DecorationPanel::run(decoration::StepList steps, const decoration::RunSettings& settings) {
    m_running = true;
    m_startButton->setEnabled(false);
    auto stopRequest = std::make_shared<std::atomic<bool>>(false);
    m_stopRequest = stopRequest;
    setStatus(QStringLiteral("正在查找浏览器窗口……"));

    ui::runInBackground(
        this,
        [this, stopRequest, steps = std::move(steps),
         settings](ui::JobContext& context) -> std::expected<decoration::RunReport, platform::DesktopError> {
            auto input = platform::openWindowInput();
            if (!input)
                return std::unexpected(input.error());
            decoration::SlicedPause pause;
            decoration::RunHooks hooks;
            hooks.stopRequested = [&] { return stopRequest->load() || context.stopRequested(); };
            // Runs on the UI thread, and only while this panel exists.
            hooks.pageStarted = [&](int page, int pages) {
                context.postToUi([this, page, pages] {
                    setStatus(QStringLiteral("正在处理第 %1/%2 页").arg(page).arg(pages));
                });
            };
            return decoration::runDecoration(**input, steps, settings, pause, hooks);
        },
        [this, stopRequest](auto finished) {
            m_running = false;
            m_startButton->setEnabled(true);
            if (m_stopRequest == stopRequest)
                m_stopRequest.reset();
            ui::unpackJobResult(
                finished,
                [this](const decoration::RunReport& report) {
                    showRunEnd(decoration::runEndText(report), ui::MessageIcon::Warning);
                },
                [this](const platform::DesktopError&) {
                    showRunEnd(decoration::noDesktopText(), ui::MessageIcon::Error);
                },
                [this](const ui::JobFailure& failure) {
                    setStatus(QStringLiteral("出错停止"));
                    ui::showJobFailure(this, failure, QStringLiteral("批量操作详情页"));
                });
        });
}

void DecorationPanel::showRunEnd(const decoration::RunEndText& text, ui::MessageIcon icon) {
    setStatus(fromUtf8(text.status));
    if (!text.message.empty())
        ui::showMessage(this, fromUtf8(text.message), fromUtf8(text.caption), icon);
}
