/*
 * Lets the user choose the time-lapse options beside a preview of single movie frames.
 * runTimelapseDialog is the way in: it loads the stored settings, checks the photos, then asks the
 * value responder or runs the dialog. Within the dialog the controls hold the state: applyParams
 * writes parameters into them, and readControls reads them back for the title, a preview or the
 * result. Preview pictures are made in the frame source's callback and reach the label through the
 * queued frameReady signal.
 */
#include "sxtimelapsedlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

#include "sxsettings.h"
#include "sxtimelapse.h"
#include "vx/core/VXLog.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vx/widgets/TessolMessageBox.h"

namespace {

constexpr int kPreviewWidth = 320;
constexpr int kPreviewHeight = 180;

// Each entry carries the number stored in SXTimelapseParams, which is read through currentData and
// not from the row: "24" in the FPS box is row 0 but value 3. Rows can be reordered, but a changed
// number changes the meaning of settings already stored.
QComboBox* combo(const QString& objectName, const QList<QPair<QString, int>>& entries) {
    auto* box = new QComboBox();
    box->setObjectName(objectName);
    for (const auto& e : entries)
        box->addItem(e.first, e.second);
    return box;
}

// Sends no change signal, so the caller has to refresh what depends on the box. A value that no
// row carries leaves the current choice standing.
void selectData(QComboBox* box, int value) {
    const QSignalBlocker block(box);
    const int index = box->findData(value);
    if (index >= 0) box->setCurrentIndex(index);
}

QCheckBox* check(const QString& text, const QString& objectName) {
    auto* box = new QCheckBox(text);
    box->setObjectName(objectName);
    return box;
}

} // namespace

SXTimelapseDlg::SXTimelapseDlg(const QList<VXExploreKey>& photos, QWidget* parent)
    : QDialog(parent), mPhotos(photos), mFrames(SXTimelapse::makePreviewFrameSource()) {
    setObjectName(QStringLiteral("SXTimelapseDlg"));
    // The frame callback may come on any thread; the queued connection makes the slot run in the
    // dialog's own thread, where widgets may be touched.
    connect(this, &SXTimelapseDlg::frameReady, this, &SXTimelapseDlg::onFrameReady, Qt::QueuedConnection);

    auto* previewPanel = new QWidget();
    previewPanel->setObjectName(QStringLiteral("previewWidget"));
    previewPanel->setMaximumWidth(kPreviewWidth + 6);
    mPreview = new QLabel();
    mPreview->setObjectName(QStringLiteral("mPreview"));
    mPreview->setFixedSize(kPreviewWidth, kPreviewHeight);
    mPreview->setAlignment(Qt::AlignCenter);
    mPreview->setStyleSheet(QStringLiteral("background-color: black;"));
    mPreviewFrame = new QSlider(Qt::Horizontal);
    mPreviewFrame->setObjectName(QStringLiteral("mPreviewFrame"));
    // The slider counts frames from 1 for the user, while requestFrame counts from 0, hence the -
    // 1 wherever its value is passed on.
    mPreviewFrame->setMinimum(1);
    mFrameLabel = new QLabel(QStringLiteral("1"));
    auto* previewLayout = new QVBoxLayout(previewPanel);
    previewLayout->addWidget(mPreview);
    auto* frameRow = new QHBoxLayout();
    frameRow->addWidget(new QLabel(tr("Frame")));
    frameRow->addWidget(mPreviewFrame, 1);
    frameRow->addWidget(mFrameLabel);
    previewLayout->addLayout(frameRow);
    previewLayout->addStretch(1);

    auto* controls = new QWidget();
    controls->setObjectName(QStringLiteral("controlsWidget"));
    auto* header = new QLabel(tr("Time-Lapse Options"));
    header->setObjectName(QStringLiteral("mLabel"));
    QFont big = header->font();
    big.setPointSizeF(big.pointSizeF() * 1.3);
    header->setFont(big);
    mReset = new QPushButton(tr("Reset"));
    mReset->setObjectName(QStringLiteral("mReset"));
    mInputType = combo(QStringLiteral("mInputType"),
                       {{tr("Embedded JPG (Fastest)"), 1}, {tr("Fast RAW"), 2}, {tr("Full RAW"), 3}});
    mSize = combo(QStringLiteral("mSize"), {{tr("HD 720p (1280x720)"), 1},
                                            {tr("HD 1080p (1920x1080)"), 2},
                                            {tr("4K (3840x2160)"), 3},
                                            {tr("4K (4096x2304)"), 4}});
    mLetterbox = check(tr("Letterbox"), QStringLiteral("mLetterbox"));
    mCodec = combo(QStringLiteral("mCodec"), {{tr("H.264"), 1}, {tr("ProRes"), 3}});
    mQuality = combo(QStringLiteral("mQuality"), {{tr("Low"), 1}, {tr("Medium"), 2}, {tr("High"), 3}});
    mFPS = combo(QStringLiteral("mFPS"),
                 {{QStringLiteral("24"), 3}, {QStringLiteral("25"), 2}, {QStringLiteral("30"), 1}});
    mTimeDilation = new QSlider(Qt::Horizontal);
    mTimeDilation->setObjectName(QStringLiteral("mTimeDilation"));
    // The slider's value is an index into kSpeeds, not a speed; speed() translates it.
    mTimeDilation->setRange(0, int(std::size(SXTimelapseParams::kSpeeds)) - 1);
    mTimeDilation->setPageStep(1);
    mTimeDilation->setTickPosition(QSlider::TicksBelow);
    mSpeedLabel = new QLabel();
    mDetectMovement = check(tr("Detect Camera Movement"), QStringLiteral("mDetectMovement"));
    mReduceFlicker = check(tr("Reduce Flicker"), QStringLiteral("mReduceFlicker"));

    auto* headerRow = new QHBoxLayout();
    headerRow->addWidget(header, 1);
    headerRow->addWidget(mReset);
    auto* form = new QFormLayout();
    form->addRow(tr("RAW Input"), mInputType);
    auto* sizeRow = new QHBoxLayout();
    sizeRow->addWidget(mSize, 1);
    sizeRow->addWidget(mLetterbox);
    form->addRow(tr("Size"), sizeRow);
    form->addRow(tr("Codec"), mCodec);
    form->addRow(tr("Quality"), mQuality);
    form->addRow(tr("FPS"), mFPS);
    auto* speedRow = new QHBoxLayout();
    speedRow->addWidget(mTimeDilation, 1);
    speedRow->addWidget(mSpeedLabel);
    form->addRow(tr("Speed"), speedRow);
    auto* controlsLayout = new QVBoxLayout(controls);
    controlsLayout->addLayout(headerRow);
    controlsLayout->addLayout(form);
    controlsLayout->addWidget(mDetectMovement);
    controlsLayout->addWidget(mReduceFlicker);
    controlsLayout->addStretch(1);

    mBackground = check(tr("Process in the Background"), QStringLiteral("mBackground"));
    mCancel = new QPushButton(tr("Cancel"));
    mCancel->setObjectName(QStringLiteral("mCancel"));
    mOK = new QPushButton(tr("Create Video"));
    mOK->setObjectName(QStringLiteral("mOK"));
    mOK->setDefault(true);
    auto* buttons = new QHBoxLayout();
    buttons->addWidget(mBackground);
    buttons->addStretch(1);
    buttons->addWidget(mCancel);
    buttons->addWidget(mOK);

    auto* top = new QHBoxLayout();
    top->addWidget(previewPanel);
    top->addWidget(controls, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);

    connect(mReset, &QPushButton::clicked, this, &SXTimelapseDlg::onReset);
    connect(mCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(mOK, &QPushButton::clicked, this, &QDialog::accept);
    // Letterboxing changes the picture, so a new one is requested. The frame rate below affects
    // only the running time, so updating the title is enough.
    connect(mLetterbox, &QCheckBox::stateChanged, this, [this] { requestFrame(mPreviewFrame->value() - 1); });
    connect(mCodec, qOverload<int>(&QComboBox::currentIndexChanged), this, &SXTimelapseDlg::onCodecChange);
    connect(mFPS, qOverload<int>(&QComboBox::currentIndexChanged), this, &SXTimelapseDlg::updateTitle);
    connect(mTimeDilation, &QSlider::valueChanged, this, &SXTimelapseDlg::onSpeedChanged);
    // Dragging shows the frame number; the frame is rendered on release.
    connect(mPreviewFrame, &QSlider::valueChanged, this, [this](int v) {
        mFrameLabel->setText(QString::number(v));
        // isSliderDown is false for keyboard steps and for changes made by setRange, so these
        // request their frame at once.
        if (!mPreviewFrame->isSliderDown()) onFrameChanged(v);
    });
    connect(mPreviewFrame, &QSlider::sliderReleased, this,
            [this] { onFrameChanged(mPreviewFrame->value()); });
    // Has to follow the creation of all controls: it sets the title through readControls, which
    // reads every one of them. It also gives the frame slider its first range.
    onReset();

    SXSettings* settings = SXSettings::sharedInstance();
    // Holding Shift while the dialog opens leaves the stored size and place unused.
    if (!(QApplication::keyboardModifiers() & Qt::ShiftModifier) && settings &&
        !settings->timelapseDlgGeometry().isEmpty())
        restoreGeometry(settings->timelapseDlgGeometry());
}

SXTimelapseDlg::~SXTimelapseDlg() {
    disconnect(this, &SXTimelapseDlg::frameReady, nullptr, nullptr);
    // The last settings are kept whether the dialog was accepted or not.
    if (SXSettings* settings = SXSettings::sharedInstance()) {
        settings->setTimelapseDlgGeometry(saveGeometry());
        // The controls can still be read here, because child widgets are deleted by the base class
        // destructor, which runs after this body.
        SXTimelapseParams params;
        readControls(&params);
        settings->setTimelapseLastSettings(params.toJsonBytes());
    }
}

double SXTimelapseDlg::speed() const {
    return SXTimelapseParams::kSpeeds[std::clamp(mTimeDilation->value(), 0, 5)];
}

// Fills only the fields that have a control; others, such as outputFile, keep the caller's value.
// A disabled quality box is still read, so its choice survives a switch to ProRes and back.
void SXTimelapseDlg::readControls(SXTimelapseParams* p) const {
    p->inputType = mInputType->currentData().toInt();
    p->resolution = mSize->currentData().toInt();
    p->quality = mQuality->currentData().toInt();
    p->framerate = mFPS->currentData().toInt();
    p->codec = mCodec->currentData().toInt();
    p->letterbox = mLetterbox->isChecked();
    p->detectCameraMovement = mDetectMovement->isChecked();
    p->reduceFlicker = mReduceFlicker->isChecked();
    p->background = mBackground->isChecked();
    p->timeDilation = speed();
}

// Signals of the controls are blocked while they are set, so no slot runs on half-applied
// settings. The two calls at the end then bring the speed label, title, frame range and quality
// box up to date once.
void SXTimelapseDlg::applyParams(const SXTimelapseParams& p) {
    selectData(mInputType, p.inputType);
    selectData(mSize, p.resolution);
    selectData(mQuality, p.quality);
    selectData(mFPS, p.framerate);
    selectData(mCodec, p.codec);
    {
        const QSignalBlocker block(mTimeDilation);
        // The tolerance allows for a speed that went through JSON text and is not bit-for-bit
        // equal. A speed missing from kSpeeds leaves the slider where it was.
        for (int i = 0; i < int(std::size(SXTimelapseParams::kSpeeds)); ++i)
            if (std::fabs(SXTimelapseParams::kSpeeds[i] - p.timeDilation) < 1e-9) mTimeDilation->setValue(i);
    }
    for (auto [box, on] :
         {std::pair{mLetterbox, p.letterbox}, std::pair{mDetectMovement, p.detectCameraMovement},
          std::pair{mReduceFlicker, p.reduceFlicker}, std::pair{mBackground, p.background}}) {
        const QSignalBlocker block(box);
        box->setChecked(on);
    }
    onSpeedChanged(mTimeDilation->value());
    updateQualityEnabled();
}

// Above 1x several frames share a photo and the division is cut off: at 2x, frames 4 and 5 both
// give photo 2. Otherwise photos are passed over and the nearest is taken: at 0.75x, frame 2 gives
// 2.67 and so photo 3. The speed must be above 0. With no photos the answer is 0, which is no
// valid position, so requestFrame returns early for an empty list.
int32_t SXTimelapseDlg::photoForFrame(int32_t n, double speed, int32_t photos) {
    const int32_t p = speed > 1.0 ? int32_t(n / speed) : int32_t(std::lround(n / speed));
    return std::clamp(p, 0, std::max(0, photos - 1));
}

// Works from its arguments alone, so runTimelapseDialog can use it for the responder's text
// without a dialog.
QString SXTimelapseDlg::titleFor(const SXTimelapseParams& params, int32_t photos) {
    const int32_t frames = params.frameCount(photos);
    return tr("Time-Lapse (%1 frames -- %2)")
        .arg(frames)
        .arg(SXTimelapseParams::runningTime(frames, params.framesPerSecond()));
}

void SXTimelapseDlg::updateTitle() {
    SXTimelapseParams p;
    readControls(&p);
    setWindowTitle(titleFor(p, int32_t(mPhotos.size())));
}

void SXTimelapseDlg::updateQualityEnabled() {
    mQuality->setEnabled(mCodec->currentData().toInt() != SXTimelapseParams::kProRes);
}

void SXTimelapseDlg::onReset() {
    applyParams(SXTimelapseParams());
}

void SXTimelapseDlg::onCodecChange(int) {
    updateQualityEnabled();
}

void SXTimelapseDlg::onSpeedChanged(int) {
    mSpeedLabel->setText(QStringLiteral("%1x").arg(speed()));
    updateTitle();
    // At 0.5x, 9 photos give int(4.5) = 4 frames. The minimum of 1 keeps the range valid for an
    // empty list.
    const int frames = std::max(1, int(speed() * mPhotos.size()));
    // If the slider stands beyond the new end, Qt pulls it back and emits valueChanged, which
    // requests that last frame. A value still in range emits nothing, and the picture shown stays.
    mPreviewFrame->setRange(1, frames);
}

void SXTimelapseDlg::onFrameChanged(int value) {
    requestFrame(value - 1);
}

void SXTimelapseDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The first picture is requested here and not in the constructor, because runTimelapseDialog
    // applies the stored settings between the two.
    requestFrame(mPreviewFrame->value() - 1);
}

// Queues a separate job on each call and does not cancel earlier ones, so several can be under way
// after quick changes.
void SXTimelapseDlg::requestFrame(int32_t n) {
    if (mPhotos.isEmpty() || !mFrames) return;
    SXTimelapseParams params;
    readControls(&params);
    const int32_t photo = photoForFrame(n, params.timeDilation, int32_t(mPhotos.size()));
    const bool letterbox = params.letterbox;
    // Changes this local copy only; the size chosen in mSize still goes into the movie.
    params.resolution = 0; // a small rendering
    mRequested = n;
    // The callback can come after the dialog has gone, so it holds a QPointer instead of this. It
    // takes n and letterbox by value, as they were when the frame was requested.
    QPointer<SXTimelapseDlg> self(this);
    int32_t jobID = -1;
    const VXResult err = mFrames->queueFrame(
        mPhotos[photo], params, 1, 130,
        [self, n, letterbox](VXImageRef image) {
            if (!image) return; // the old picture stays
            VXImageOwner canvas;
            if (SXTimelapse::makeCanvas(kPreviewWidth, kPreviewHeight, canvas.out())) return;
            // Stays empty for a three-plane image, which is then drawn directly. An image with
            // another plane count is first copied without its transparency, to match the
            // three-channel canvas.
            VXImageOwner frame;
            // The preview shows what the movie's 16:9 frame holds.
            if (VXImageGetNumPlanes(image) != 3 && VXImageCreateCopyRemoveTransparency(image, frame.out()))
                return;
            if (SXTimelapse::fitFrame(frame ? frame.get() : image, canvas.get(), letterbox,
                                      QRect(0, 0, kPreviewWidth, kPreviewHeight)))
                return;
            const auto* px = static_cast<const uchar*>(VXImageLockBuffer(canvas.get()));
            // The inner QImage only points into the locked canvas. copy() gives the picture its
            // own pixels and has to run before the unlock, as the canvas does not outlive this
            // callback. The row length is passed along because rows may be padded.
            const QImage picture = QImage(px, kPreviewWidth, kPreviewHeight,
                                          int(VXImageGetRowBytes(canvas.get())), QImage::Format_RGB888)
                                       .copy();
            VXImageUnlockBuffer(canvas.get());
            if (self) emit self->frameReady(n, picture);
        },
        &jobID);
    // A cancelled request is an expected end and is not logged.
    if (err && err != kVXErrCancelled) VX_LOG_EVENT(err);
}

void SXTimelapseDlg::onFrameReady(int frame, const QImage& image) {
    // A late picture of an earlier frame still replaces the one shown.
    Q_UNUSED(frame);
    // QPixmap belongs to the GUI thread, which is why the callback sends a QImage and the
    // conversion waits until here.
    mPreview->setPixmap(QPixmap::fromImage(image));
}

// Leaves *out untouched whenever it answers false. On true, *out is replaced as a whole, so an
// outputFile the caller put there before is lost and has to be set afterwards.
bool SXTimelapseDlg::runTimelapseDialog(const VXExploreKey& reference, const QList<VXExploreKey>& photos,
                                        SXTimelapseParams* out, QWidget* parent) {
    SXTimelapseParams last;
    SXSettings* settings = SXSettings::sharedInstance();
    if (settings && !settings->timelapseLastSettings().isEmpty()) {
        // Unreadable stored settings are ignored.
        SXTimelapseParams stored;
        // Reads into a separate object, so that a failure partway cannot leave a mix of stored and
        // default values in last.
        if (stored.fromJsonBytes(settings->timelapseLastSettings()) == kVXNoErr) last = stored;
    }
    QList<VXExploreKey> valid;
    QString message;
    const VXResult err = SXTimelapse::collectValidPhotos(reference, photos, &valid, &message);
    if (err && err != kVXErrCancelled) VX_LOG_EVENT(err);
    // The number of usable photos decides, whatever err says. The user sees the check's own
    // message if there is one, else the words for its code, or those for 1106 when there was no
    // error, as when a single photo remains.
    if (valid.size() < 2) {
        TessolMessageBox::warning(parent, tr("Time-Lapse"),
                                  message.isEmpty() ? SXTimelapse::errorText(err ? err : 1106) : message);
        return false;
    }
    // With a responder no dialog is built: the settings go out as JSON text in request.initial and
    // come back the same way.
    if (TessolDialogSeam::usesValueResponder()) {
        TessolValueDialogRequest request;
        request.kind = QStringLiteral("timelapse");
        request.title = tr("Time-Lapse Options");
        request.text = titleFor(last, int32_t(photos.size()));
        request.initial = QString::fromUtf8(last.toJsonBytes());
        QVariant value;
        const bool accepted = TessolDialogSeam::askValue(request, &value);
        SXTimelapseParams chosen = last;
        // An accepted answer that cannot be read ends the call before anything is stored. A
        // declined one falls through and stores last again, much as the dialog's destructor saves
        // after a cancel.
        if (accepted && chosen.fromJsonBytes(value.toString().toUtf8()) != kVXNoErr) return false;
        if (settings) settings->setTimelapseLastSettings(chosen.toJsonBytes());
        if (accepted) *out = chosen;
        return accepted;
    }
    SXTimelapseDlg dialog(photos, parent);
    // Replaces the defaults that the constructor's onReset put into the controls.
    dialog.applyParams(last);
    if (dialog.exec() != QDialog::Accepted) return false;
    SXTimelapseParams chosen;
    dialog.readControls(&chosen);
    *out = chosen;
    return true;
}
