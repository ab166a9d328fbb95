#include "tools/ai/ui/ai_panel.h"

#include "net/service_messages.h"
#include "platform/job_failure.h"
#include "tools/ai/ai_messages.h"
#include "tools/ai/completion_client.h"
#include "ui/background_job.h"
#include "ui/message_box.h"
#include "ui/setting_message.h"
#include "ui/widgets.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The most the output box is given, in all and in one paragraph: laying out more would stall the window.
constexpr qsizetype kMaxShownCharacters = 20000;
constexpr qsizetype kMaxLineCharacters = 1000;

// The answer as the output box shows it, made on the worker so that the UI thread only sets it; empty
// when the service sent nothing to show.
QString shownAnswer(const std::string& body) {
    if (ai::isEmptyAnswer(body))
        return {};
    ui::ShownText shown = ui::shownText(ai::formatAnswer(body), kMaxShownCharacters, kMaxLineCharacters);
    if (shown.cut)
        shown.text += QStringLiteral("\n\n") + ui::fromUtf8(ai::kAnswerCutNote);
    return shown.text;
}

// What a request gives the output box: the shown answer, or why there is none.
using ShownAnswer = std::expected<QString, net::ServiceError>;

const QString kFailureCaption = QStringLiteral("生成失败");

} // namespace

// The three generator pages, in tab order: what each asks for and the names of its controls.
struct AiPanel::GeneratorPage {
    ai::Generator generator;
    const char16_t* caption;
    const char16_t* placeholder;
    const char16_t* emptyMessage;
    const char16_t* labelText;
    const char16_t* labelName;
    const char16_t* inputName;
    const char16_t* buttonName;
    const char16_t* outputName;
    const char16_t* timerName;
};

const AiPanel::GeneratorPage AiPanel::kPages[] = {
    {ai::Generator::Encyclopedia, u"知识小百科", u"输入不懂的问题或概念，为你科普", u"查询信息不能为空",
     u"想要问：", u"标签49", u"编辑框35", u"按钮16", u"编辑框36", u"时钟2"},
    {ai::Generator::Article, u"写文章小助手", u"输入文章关键词，生成1篇原创文章",
     u"文章的关键词，或关键句子不能为空", u"关键词：", u"标签50", u"编辑框37", u"按钮17", u"编辑框38",
     u"时钟3"},
    {ai::Generator::VideoScript, u"短视频脚本生成器", u"输入拍摄主题，生成一个短视频脚本",
     u"拍摄主题词不能为空", u"主题词：", u"标签51", u"编辑框39", u"按钮18", u"编辑框40", u"时钟4"},
};

AiPanel::AiPanel(QWidget* parent, QWidget* mainWindow) : QGroupBox(parent), m_mainWindow(mainWindow) {
    setObjectName(QStringLiteral("分组框13"));
    setTitle(QStringLiteral("AI助手（免费接口，限制20-30秒左右生成一次）"));
    // Wider windows give the output boxes more room.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    auto* tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("选择夹2"));
    tabs->setUsesScrollButtons(false); // all three captions in view: the panel is never narrower
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(7, 6, 7, 7);
    layout->addWidget(tabs);

    for (std::size_t index = 0; index < m_generators.size(); ++index)
        buildPage(tabs, m_generators[index], kPages[index]);
    static_assert(std::size(kPages) == std::tuple_size_v<decltype(m_generators)>);
    resize(sizeHint());
}

QSize AiPanel::sizeHint() const {
    return QSize(384, 580).expandedTo(minimumSizeHint());
}

void AiPanel::buildPage(QTabWidget* tabs, GeneratorUi& generator, const GeneratorPage& description) {
    generator.generator = description.generator;
    generator.placeholder = QString::fromUtf16(description.placeholder);
    generator.emptyMessage = QString::fromUtf16(description.emptyMessage);

    auto* page = new QWidget;
    tabs->addTab(page, QString::fromUtf16(description.caption));

    auto* label = new QLabel(QString::fromUtf16(description.labelText), page);
    label->setObjectName(QString::fromUtf16(description.labelName));

    generator.input = new QLineEdit(page);
    generator.input->setObjectName(QString::fromUtf16(description.inputName));
    generator.input->setMinimumHeight(32);
    // A prompt shown while the box is empty, never taken for the input.
    generator.input->setPlaceholderText(generator.placeholder);
    generator.input->setToolTip(ui::fromUtf8(ai::kEnterHint));

    generator.button = new QPushButton(QStringLiteral("生成"), page);
    generator.button->setObjectName(QString::fromUtf16(description.buttonName));
    generator.button->setMinimumHeight(36);
    // Wide enough for the longest count-down caption, so the button never changes size.
    generator.button->setMinimumWidth(
        generator.button->fontMetrics().horizontalAdvance(QStringLiteral("生成20")) + 16);

    generator.output = new QPlainTextEdit(page);
    generator.output->setObjectName(QString::fromUtf16(description.outputName));
    ui::makeResultBox(generator.output);

    generator.timer = new QTimer(this);
    generator.timer->setObjectName(QString::fromUtf16(description.timerName));
    generator.timer->setInterval(1000);

    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(8, 10, 8, 8);
    grid->addWidget(label, 0, 0);
    grid->addWidget(generator.input, 0, 1);
    grid->addWidget(generator.button, 0, 2);
    grid->addWidget(generator.output, 1, 0, 1, 3);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(1, 1);

    ui::pressOnEnter(generator.input, generator.button);
    connect(generator.button, &QPushButton::clicked, this, [this, &generator] { generate(generator); });
    connect(generator.timer, &QTimer::timeout, this, [this, &generator] { coolDownStep(generator); });
}

void AiPanel::setClock(const ai::Cooldown::Clock& clock) {
    for (GeneratorUi& generator : m_generators)
        generator.cooldown.setClock(clock);
}

void AiPanel::generate(GeneratorUi& generator) {
    const QString input = generator.input->text();
    if (input.isEmpty()) {
        showMessage(generator.emptyMessage, QStringLiteral("错误提示"));
        return;
    }

    // Only the generator's latest request may fill its box: an older, slower answer is dropped.
    const ui::LatestJob::Number requestNumber = generator.requests.start();
    const auto config = ai::configuredService();
    if (!config) {
        generator.output->clear();
        ui::showSettingMessage(messageParent(),
                               QString::fromStdString(net::endpointErrorText(config.error())),
                               kFailureCaption, ui::MessageIcon::Warning);
        return;
    }

    generator.cooldown.start();
    generator.button->setEnabled(false); // the caption starts counting at the first tick
    generator.timer->start();

    ai::CompletionRequest request = ai::completionRequest(generator.generator, input.toStdString(), *config);
    request.timeoutSeconds = m_requestTimeout;
    ui::runInBackground(
        this,
        [request](ui::JobContext& context) -> ShownAnswer {
            // Closing the window abandons the request instead of holding a worker until it ends.
            const auto body = ai::fetchCompletion(request, [&context] { return context.stopRequested(); });
            if (!body)
                return std::unexpected(body.error());
            return shownAnswer(*body);
        },
        [this, &generator, requestNumber](auto finished) {
            // Runs only while this panel, and with it `generator`, lives.
            if (!generator.requests.isLatest(requestNumber))
                return;
            ui::unpackJobResult(
                finished,
                [&](const QString& answer) {
                    if (answer.isEmpty())
                        showFailure(generator, ui::fromUtf8(ai::kEmptyAnswerMessage));
                    else
                        generator.output->setPlainText(answer);
                },
                [&](const net::ServiceError& error) {
                    generator.output->clear();
                    ui::showServiceFailure(messageParent(), net::serviceName(net::Service::AiService), error,
                                           kFailureCaption, ui::MessageIcon::Warning);
                },
                [&](const ui::JobFailure& failure) {
                    showFailure(generator,
                                QString::fromStdString(platform::jobFailureText(failure, "生成文案")));
                });
        });
}

void AiPanel::showFailure(GeneratorUi& generator, const QString& reason) {
    generator.output->clear();
    if (!reason.isEmpty())
        showMessage(reason, kFailureCaption);
}

void AiPanel::showMessage(const QString& text, const QString& caption) {
    // Owned by the main window, the box shows above it although the main window stays on top.
    // Switching the main window's stay-on-top flag off instead would hide the window for a moment,
    // and hiding a dialog ends its modal loop: the main window would close.
    ui::showMessage(messageParent(), text, caption, ui::MessageIcon::Warning);
}

QWidget* AiPanel::messageParent() {
    return m_mainWindow ? m_mainWindow.data() : window();
}

void AiPanel::coolDownStep(GeneratorUi& generator) {
    if (generator.cooldown.active()) {
        generator.button->setText(QString::fromStdString(generator.cooldown.caption()));
        return;
    }
    generator.timer->stop();
    generator.button->setEnabled(true);
    generator.button->setText(QStringLiteral("生成"));
}
