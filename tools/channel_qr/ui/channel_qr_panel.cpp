#include "tools/channel_qr/ui/channel_qr_panel.h"

#include "net/service_messages.h"
#include "platform/file_messages.h"
#include "platform/run_directory.h"
#include "qr/qr_messages.h"
#include "tools/channel_qr/channel_qr_messages.h"
#include "tools/channel_qr/ui/square_tiles_layout.h"
#include "ui/background_job.h"
#include "ui/message_box.h"
#include "ui/setting_message.h"
#include "ui/widgets.h"

#include <QByteArray>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

using channel_qr::kChannelCount;

using ui::fromUtf8;

// Two rows of five boxes fill the page width; the rows sit close together so that the ID box, the
// buttons and the group below them still fit into the page's 598 pixels. On a narrower window the boxes
// shrink, square, down to 120 pixels; the codes themselves are always made at the designed 200.
constexpr SquareTilesLayout::Sizes kTiles{
    .smallest = 120, .largest = 200, .columnGap = 16, .rowGap = 2, .captionGap = 2};
constexpr int kCaptionHeight = 20;
constexpr int kTop = 14;
constexpr int kBottomHeight = 126;
constexpr int kControlsWidth = 120;

// Where each channel's box is: channels 6 to 10 fill the upper row, 1 to 5 the lower one.
struct BoxPlace {
    int row;
    int column;
};
constexpr BoxPlace placeOf(std::size_t channel) {
    return channel < 5 ? BoxPlace{1, static_cast<int>(channel)} : BoxPlace{0, static_cast<int>(channel - 5)};
}

// Caption labels are numbered from the upper row: 标签52 is under 图片框6, 标签57 under 图片框1.
int captionNumber(std::size_t channel) {
    return channel < 5 ? 57 + static_cast<int>(channel) : 52 + static_cast<int>(channel - 5);
}

// The module's report on a link no code can hold as it stands, and beside it the reason in plain words.
void showUnencodable(QWidget* parent, const qr::ErrorReport& report, const channel_qr::ChannelLink& link) {
    std::string text = qr::describe(report);
    if (const std::string reason = qr::tooLongExplanation(report, "链接", link.link, link.level);
        !reason.empty())
        text += "\n\n" + reason;
    ui::showMessage(parent, fromUtf8(text), fromUtf8(qr::kErrorTitle), ui::MessageIcon::Error);
}

// 分组框15 holds 分组框16 with the empty label 标签62, as designed; nothing ever writes there.
QGroupBox* makeEmptyGroup(QWidget* parent) {
    auto* outerGroup = new QGroupBox(parent);
    outerGroup->setObjectName(QStringLiteral("分组框15"));
    outerGroup->setFixedHeight(kBottomHeight);
    auto* innerGroup = new QGroupBox(outerGroup);
    innerGroup->setObjectName(QStringLiteral("分组框16"));
    auto* emptyLabel = new QLabel(innerGroup);
    emptyLabel->setObjectName(QStringLiteral("标签62"));
    auto* innerLayout = new QVBoxLayout(innerGroup);
    innerLayout->setContentsMargins(8, 16, 8, 8);
    innerLayout->addWidget(emptyLabel);
    innerLayout->addStretch(1);
    auto* outerLayout = new QVBoxLayout(outerGroup);
    outerLayout->setContentsMargins(8, 14, 8, 8);
    outerLayout->addWidget(innerGroup);
    return outerGroup;
}

} // namespace

ChannelQrPanel::ChannelQrPanel(QWidget* pageBox, PictureMaker makePicture)
    : QWidget(pageBox), m_makePicture(std::move(makePicture)) {
    setObjectName(QStringLiteral("ChannelQrPanel"));
    ui::fillBox(pageBox, this);

    SquareTilesLayout* tiles = makePictureBoxes();
    clearPictures();
    QGroupBox* emptyGroup = makeEmptyGroup(this);
    QVBoxLayout* controls = makeControls();

    // The ID box above the two buttons in the lower right corner, 分组框15 to their left.
    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(8);
    bottom->addWidget(emptyGroup, 1);
    bottom->addLayout(controls);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kTiles.columnGap, kTop, kTiles.columnGap, 8);
    layout->setSpacing(4);
    layout->addLayout(tiles, 1);
    layout->addLayout(bottom);
}

SquareTilesLayout* ChannelQrPanel::makePictureBoxes() {
    auto* tiles = new SquareTilesLayout(2, 5, kTiles);
    for (std::size_t channel = 0; channel < kChannelCount; ++channel) {
        auto* box = new QLabel(this);
        box->setObjectName(QStringLiteral("图片框%1").arg(channel + 1));
        box->setAlignment(Qt::AlignCenter);
        // A box smaller than designed shows its code scaled down (the code is still made at 200).
        box->setScaledContents(true);
        // A light outline shows where each code will appear before any is made.
        box->setStyleSheet(QStringLiteral("QLabel[hasPicture=\"false\"] { border: 1px dashed #c9ced6; "
                                          "background: #fafbfc; }"));
        m_pictureBoxes[channel] = box;

        auto* caption = new QLabel(fromUtf8(channel_qr::kChannels[channel].caption), this);
        caption->setObjectName(QStringLiteral("标签%1").arg(captionNumber(channel)));
        caption->setAlignment(Qt::AlignCenter);
        caption->setFixedHeight(kCaptionHeight);

        const BoxPlace place = placeOf(channel);
        tiles->addTile(box, caption, place.row, place.column);
    }
    return tiles;
}

QVBoxLayout* ChannelQrPanel::makeControls() {
    // Generating reads the ID box only: an untouched box holds nothing, its hint is no ID.
    m_idBox = new QLineEdit(this);
    m_idBox->setObjectName(QStringLiteral("编辑框41"));
    m_idBox->setPlaceholderText(QStringLiteral("在这输入商品ID"));
    m_idBox->setFixedSize(kControlsWidth, 32);
    // Every left press empties the ID box; the press still goes on to place the caret.
    ui::clearOnPress(m_idBox);

    auto* generateButton = new QPushButton(QStringLiteral("生成渠道二维码"), this);
    generateButton->setObjectName(QStringLiteral("按钮19"));
    generateButton->setFixedSize(kControlsWidth, 40);
    connect(generateButton, &QPushButton::clicked, this, &ChannelQrPanel::generate);
    ui::pressOnEnter(m_idBox, generateButton);

    m_saveButton = new QPushButton(QStringLiteral("保存二维码到本地"), this);
    m_saveButton->setObjectName(QStringLiteral("按钮20"));
    m_saveButton->setFixedSize(kControlsWidth, 40);
    connect(m_saveButton, &QPushButton::clicked, this, &ChannelQrPanel::save);

    auto* controls = new QVBoxLayout;
    controls->setSpacing(7);
    controls->addWidget(m_idBox);
    controls->addWidget(generateButton);
    controls->addWidget(m_saveButton);
    return controls;
}

void ChannelQrPanel::generate() {
    const std::string productId = channel_qr::productIdFrom(m_idBox->text().toStdString());
    if (productId.empty()) {
        ui::showMessage(this, QStringLiteral("商品ID必须要填写"), QStringLiteral("不填ID生成个鬼啊！"),
                        ui::MessageIcon::Error);
        return;
    }

    auto links = channel_qr::channelLinks(productId);
    if (!links) {
        ui::showSettingMessage(this, QString::fromStdString(net::endpointErrorText(links.error())), {},
                               ui::MessageIcon::Error);
        return;
    }

    const ui::LatestJob::Number generation = m_generations.start();
    m_generating = true;
    // The boxes show one product only: the new codes replace all of the old ones.
    clearPictures();
    runGeneration(productId, std::move(*links), generation);
}

void ChannelQrPanel::runGeneration(const std::string& productId, channel_qr::ChannelLinks links,
                                   ui::LatestJob::Number generation) {
    // The designed size, whatever the boxes show: the pictures are saved as they are made.
    const channel_qr::PictureSize size{};
    const channel_qr::ChannelLinks channels = links; // for explaining a link no code can hold
    ui::runInBackground(
        this,
        [this, links = std::move(links), size, generation, overtaken = m_generations.overtaken(generation),
         makePicture = m_makePicture](ui::JobContext& context) {
            channel_qr::GenerationSteps steps;
            steps.makePicture = makePicture;
            steps.stopRequested = [&] { return context.stopRequested() || overtaken(); };
            // Each box shows its code as soon as it is made: posted to the UI thread, and shown only
            // while this panel lives and this generation is the latest.
            steps.pictureMade = [&](std::size_t channel, const channel_qr::ChannelPicture& picture) {
                context.postToUi([this, generation, channel, bmp = picture.bmp] {
                    if (m_generations.isLatest(generation))
                        showPicture(channel, bmp);
                });
            };
            return channel_qr::generatePictures(links, size, steps);
        },
        [this, productId, generation, channels](GenerationResult finished) {
            if (!m_generations.isLatest(generation))
                return;
            m_generating = false;
            finishGeneration(finished, productId, channels);
        });
}

void ChannelQrPanel::finishGeneration(GenerationResult& finished, const std::string& productId,
                                      const channel_qr::ChannelLinks& channels) {
    ui::unpackJobResult(
        finished,
        [&](channel_qr::ChannelPictures& pictures) {
            m_completed = Completed{productId, std::move(pictures)};
            Q_EMIT generationFinished();
        },
        [&](const channel_qr::GenerationError& error) {
            Q_EMIT generationFinished();
            // A stopped generation has no report, and nothing to say.
            if (error.report)
                showUnencodable(this, *error.report, channels[error.channel]);
        },
        [&](const ui::JobFailure& failure) {
            Q_EMIT generationFinished();
            ui::showJobFailure(this, failure, QStringLiteral("生成渠道二维码"));
        });
}

void ChannelQrPanel::save() {
    const std::string productId = channel_qr::productIdFrom(m_idBox->text().toStdString());
    if (productId.empty()) {
        ui::showMessage(this, QStringLiteral("检测到商品ID目录为空"), QStringLiteral("保存失败"));
        return;
    }
    if (!m_completed || m_completed->productId != productId) {
        ui::showMessage(this,
                        QStringLiteral("还没有为这个商品ID生成渠道二维码。请先点击“生成渠道二维码”，"
                                       "等十个二维码都生成后再保存。"),
                        QStringLiteral("保存失败"), ui::MessageIcon::Warning);
        return;
    }

    if (m_saving)
        return;
    const auto directory = platform::runDirectory();
    if (!directory) {
        ui::showMessage(this, fromUtf8(platform::runDirectoryErrorText(directory.error())),
                        QStringLiteral("保存失败"), ui::MessageIcon::Error);
        return;
    }
    // Ten files, each written through to the disk: on a slow or network disk that takes a while, so
    // it runs on a worker, from a copy that a newer generation cannot change.
    m_saving = true;
    m_saveButton->setEnabled(false);
    ui::runInBackground(
        this,
        [pictures = m_completed->pictures, directory = *directory](ui::JobContext& context) {
            // Quitting stops the save between files, so no temporary is left behind.
            return channel_qr::savePictures(directory, pictures,
                                            [&context] { return context.stopRequested(); });
        },
        [this](auto finished) {
            m_saving = false;
            m_saveButton->setEnabled(true);
            Q_EMIT saveFinished();
            ui::unpackJobResult(
                finished,
                [this](const std::filesystem::path& folder) {
                    // The folder on a line of its own, so the user finds the pictures.
                    ui::showMessage(this,
                                    QStringLiteral("二维码已经成功保存到程序运行目录\n%1")
                                        .arg(fromUtf8(platform::shownPath(folder))),
                                    QStringLiteral("渠道码已经保存成功！"));
                },
                [this](const channel_qr::SaveError& error) {
                    if (error.kind != channel_qr::SaveError::Kind::Stopped)
                        ui::showMessage(this,
                                        QStringLiteral("二维码没有保存成功。\n%1")
                                            .arg(fromUtf8(channel_qr::pictureSaveErrorText(error))),
                                        QStringLiteral("保存失败"), ui::MessageIcon::Error);
                },
                [this](const ui::JobFailure& failure) {
                    ui::showJobFailure(this, failure, QStringLiteral("保存二维码"));
                });
        });
}

namespace {

// The outline of an empty box goes while it shows a code, which then takes all of the box.
void markPicture(QLabel* box, bool hasPicture) {
    box->setProperty("hasPicture", hasPicture);
    box->style()->unpolish(box);
    box->style()->polish(box);
}

} // namespace

void ChannelQrPanel::clearPictures() {
    for (QLabel* box : m_pictureBoxes) {
        box->clear();
        box->setProperty("pictureBytes", QByteArray());
        markPicture(box, false);
    }
}

void ChannelQrPanel::showPicture(std::size_t channel, const std::vector<std::uint8_t>& bmp) {
    const QByteArray bytes(reinterpret_cast<const char*>(bmp.data()), static_cast<qsizetype>(bmp.size()));
    QPixmap pixmap;
    pixmap.loadFromData(bytes, "BMP");
    QLabel* box = m_pictureBoxes[channel];
    box->setPixmap(pixmap);
    markPicture(box, true);
    // The box keeps the exact bytes it was given, as the files receive them.
    box->setProperty("pictureBytes", bytes);
}
