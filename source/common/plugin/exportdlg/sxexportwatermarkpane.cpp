/*
 * Lets the user build a list of text and logo watermarks and see them drawn over a preview of the
 * current photo. Each entry has its own pane holding the live values, and presets and styles are
 * written by reading those panes back. The base picture and the logos usually come from preview
 * service jobs, whose callbacks put them into a lock-guarded shared state and signal the pane. The
 * pane then runs single-shot timers that compose the picture and show it. The destructor detaches
 * the pane from the state before it cancels the jobs.
 */
#include "sxexportwatermarkpane.h"

#include <QApplication>
#include <QCursor>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMetaObject>
#include <QPixmap>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <mutex>

#include "SXPhotoBuilder.h"
#include "SXRenameEngine.h"
#include "sxassetmgr.h"
#include "sxexportdlg2.h"
#include "sxexportmgr.h"
#include "sxexportparams2.h"
#include "sxexportphoto.h"
#include "sxexportstyles.h"
#include "sxexportwatermarkparams.h"
#include "sxlogowatermarkpane.h"
#include "sxtextwatermarkpane.h"
#include "sxutils.h"
#include "sxwatermarkpreset2.h"
#include "vx/framework/VXQtImageUtils.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXCoreImage.h"
#include "vx/framework/VXCoreStackDocCtrlr.h"
#include "vx/framework/VXCoreStackParams.h"
#include "vx/imaging/VXColorProfile.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/framework/VXPreviewSvcParams.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolMenus.h"
#include "vx/widgets/TessolMessageBox.h"
#include "vx/widgets/TessolToolButton.h"

// What the preview service's threads share with the pane. The pane holds
// it; callbacks hold it weakly. `pane` is read and written only on the
// user-interface thread.
struct SXWatermarkPreviewState {
    // Guards basePreview and also the pane's mComposed, which is drawn from it. composePreview
    // takes cacheLock while it holds this one, so code that already holds cacheLock must not take
    // previewLock.
    std::mutex previewLock;
    VXImageRef basePreview = nullptr; // one reference
    std::mutex cacheLock;
    // Keyed by the logo path's toString(). Lookups and the load callback must build the key the
    // same way, or a loaded logo is never found.
    QHash<QString, VXImageRef> logoCache; // one reference each
    std::mutex jobLock;
    // Logo jobs by the same path key, kept so that cancelJobs can reach them. The base-preview job
    // is not in here.
    QHash<QString, int> jobMap;
    // The pending base-preview job; set with its queueing under the
    // pending lock, so a callback that comes at once still finds it.
    std::mutex pendingLock;
    // -1 means that no job is pending. It is atomic because pendingPreviewJob and requestPreview
    // read it without the pending lock.
    std::atomic<int> pendingJob{-1};
    QPointer<SXExportWatermarkPane> pane;

    // Runs when the last shared pointer goes, which may be a callback's rather than the pane's. It
    // releases what a late callback stored after the pane's destructor had already emptied the
    // state. No lock is needed, as nobody else can hold the state by then.
    ~SXWatermarkPreviewState() {
        VXImageRelease(basePreview);
        for (VXImageRef image : std::as_const(logoCache))
            VXImageRelease(image);
    }
};

namespace {

constexpr int kJobPriority = 120;
constexpr uint32_t kBasePreviewFlags = kVXPreviewJobHighQuality | kVXPreviewJobRenderPhoto; // 516
constexpr uint32_t kLogoFlags = kVXPreviewJobLoadImage;                                     // 128

// Hands the error back so that a call can be wrapped inside a condition or a return. A cancelled
// job is passed on but not logged, being no failure. The line is a parameter because __LINE__ has
// to be taken at the call.
VXResult logWatermarkPaneFailure(VXResult err, int line) {
    if (err && err != kVXErrCancelled) VXLogEvent(err, "sxexportwatermarkpane.cpp", line);
    return err;
}

// Hands a signal of the pane to the user-interface thread, where it is
// emitted when the state and its pane are still there by then. The call is
// posted under a mutex its receiver takes first: Qt's event queue orders the
// two threads with primitives the thread checker cannot see, this mutex
// makes that order visible to it.
std::mutex gHandOff;

void reachPane(const std::weak_ptr<SXWatermarkPreviewState>& weak, void (SXExportWatermarkPane::*signal)()) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    std::lock_guard<std::mutex> handOff(gHandOff);
    // Posted to the application object and not to the pane, since the pane may be gone and its
    // pointer may not be read on this thread. The lambda runs later on the application's thread.
    QMetaObject::invokeMethod(
        app,
        [weak, signal] {
            { std::lock_guard<std::mutex> handOff(gHandOff); }
            // The locked pointer keeps the state alive while the signal is emitted. If the state
            // or the pane has gone since the call was posted, nothing happens.
            if (auto state = weak.lock())
                if (SXExportWatermarkPane* pane = state->pane) emit(pane->*signal)();
        },
        Qt::QueuedConnection);
}

// An edit document's own rendering for the preview: at most `size` pixels a
// side, brought from the stack's working space into the display's profile,
// 8 bits a sample.
VXResult renderStackPreview(VXCoreStackDocCtrlr* doc, const QString& displayProfile, int32_t size,
                            VXImageRef* outImage) {
    *outImage = nullptr;
    const VXRectF full = doc->outputRectAt100();
    if (full.width <= 0 || full.height <= 0) return VX_LOG_EVENT(kVXErrBadArgument);
    // The longer side decides, and nothing is enlarged. A 6000 x 4000 document with size 300 gives
    // 300 / 6000 = 0.05, so 300 x 200; one of 200 x 100 keeps scale 1. A size of zero or less
    // counts as 1, which keeps the scale positive.
    const double scale = std::min(1.0, double(std::max(1, size)) / std::max(full.width, full.height));
    VXCoreImage* out = nullptr;
    const VXResult err = doc->createImage(
        VXCoreStackCreateImageParams(float(scale), QStringLiteral("SXExportWatermarkPane")), &out);
    // Takes ownership before the error is looked at, so an image handed out along with an error is
    // released too.
    VXCoreImageOwner held(out);
    if (err) return err; // the stack logged it
    if (!out || !out->vxImage()) return VX_LOG_EVENT(kVXErrNullObject);
    // A copy (the render is the stack's to keep), of the size a scaled
    // photo has (the render may take a pixel more where it rounds up).
    const VXRect rendered = VXImageGetBounds(out->vxImage());
    // Takes the smaller of the rendered and the computed side, so the crop never reaches past the
    // render. With the 300 x 200 target, a render of 301 x 201 loses one column and one row.
    const VXRect wanted{rendered.x, rendered.y,
                        std::min(rendered.width, int32_t(std::lround(full.width * scale))),
                        std::min(rendered.height, int32_t(std::lround(full.height * scale)))};
    VXImageOwner pixels;
    if (VXResult e = VXImageCreateCrop(out->vxImage(), wanted, pixels.out())) return VX_LOG_EVENT(e);
    VXColorProfileRef working = doc->targetStackCtrlr() ? doc->targetStackCtrlr()->colorProfile() : nullptr;
    VXColorProfileOwner display;
    // A non-zero result means that the named profile could not be made; standard sRGB then stands
    // in for the display.
    if (VXColorProfileCreateWithName(displayProfile.toUtf8().constData(), display.out()))
        VXColorProfileCreateStandard(kVXColorProfileSRGB, display.out());
    // Converts in place, which is possible because pixels is this function's own copy. It comes
    // before the reduction to 8 bits so that the colour arithmetic works on the full depth of the
    // render. Images that are not RGB, or that have no working profile, keep their values.
    if (working && display && VXImageGetColorSpaceType(pixels.get()) == kVXColorSpaceRGB)
        if (VXResult e = VXColorProfileConvertProfile2(working, display.get(), pixels.get(), pixels.get(),
                                                       VXImageGetBounds(pixels.get()), 0, 0))
            return VX_LOG_EVENT(e);
    // An image that already has 8 bits is handed over as it is. release() passes the one reference
    // to the caller, who has to release it.
    if (VXImageGetDepth(pixels.get()) == 8) {
        *outImage = pixels.release();
        return kVXNoErr;
    }
    if (VXResult e = VXImageConvertToDepth(pixels.get(), 8, outImage)) return VX_LOG_EVENT(e);
    return kVXNoErr;
}

QImage toQImage(VXImageRef image) {
    return VXQtImageUtils::createQImageFromVXImage(image);
}

} // namespace

// ------------------------------------------------------------------ entries

SXExportWatermarkEntry* SXExportWatermarkPane::makeTextEntry() {
    // The caller owns the new object's reference; addWatermark puts it into an SXExportOwner. The
    // values set here are only what the new pane starts with, as the pane holds the entry's values
    // from then on.
    auto* entry = new SXExportWatermarkEntry();
    entry->mType = SXExportWatermarkEntry::kTypeText;
    entry->mText = tr("Your Text");
    entry->mLocation = 4;
    entry->mSize = 50;
    return entry;
}

SXExportWatermarkEntry* SXExportWatermarkPane::makeLogoEntry() {
    auto* entry = new SXExportWatermarkEntry();
    entry->mType = SXExportWatermarkEntry::kTypeLogo;
    entry->mFile = QString::fromLatin1(defaultLogoFile());
    entry->mFileFactory = true;
    return entry;
}

// ------------------------------------------------------------------ construction

SXExportWatermarkPane::SXExportWatermarkPane(TessolPane* frame, SXExportDlg2* dialog)
    : SXExportPane(frame, dialog), mState(std::make_shared<SXWatermarkPreviewState>()) {
    // Set here, on the user-interface thread, before any job can be queued. Callbacks get at the
    // pane only through this pointer, by way of reachPane.
    mState->pane = this;
    SXWatermarkPaneBase::installLogoFolders();

    setObjectName(QStringLiteral("SXExportWatermarkPane"));
    setWindowTitle(tr("Watermark"));
    setHeaderName(tr("Watermark"));
    resize(376, 436);
    setMinimumHeight(436);
    setOnOffVisible(true);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(2);
    layout->setContentsMargins(10, 9, 10, 12);

    auto* row = new QWidget(this);
    row->setObjectName(QStringLiteral("widget"));
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(12, 0, 0, 0);
    auto* label = new TessolLabel(tr("Presets"), row);
    label->setObjectName(QStringLiteral("mLabel"));
    label->setMinimumHeight(16);
    mStylesComboBox = new TessolComboBox(row);
    mStylesComboBox->setObjectName(QStringLiteral("mStylesComboBox"));
    mStylesComboBox->setMinimumWidth(160);
    rowLayout->addWidget(label);
    rowLayout->addWidget(mStylesComboBox);
    rowLayout->addStretch(1);
    layout->addWidget(row);

    auto* previewWidget = new QWidget(this);
    previewWidget->setObjectName(QStringLiteral("previewWidget"));
    previewWidget->setMinimumHeight(258);
    auto* previewLayout = new QHBoxLayout(previewWidget);
    previewLayout->setSpacing(0);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    mLabelPreview = new QLabel(tr("Image"), previewWidget);
    mLabelPreview->setObjectName(QStringLiteral("labelPreview"));
    mLabelPreview->setFixedSize(kPreviewSize, kPreviewSize);
    mLabelPreview->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    mLabelPreview->setAlignment(Qt::AlignCenter);
    previewLayout->addWidget(mLabelPreview);
    layout->addWidget(previewWidget);

    auto* buttonRow = new QWidget(this);
    buttonRow->setObjectName(QStringLiteral("widget_2"));
    auto* buttonLayout = new QHBoxLayout(buttonRow);
    buttonLayout->setContentsMargins(9, 6, 0, 6);
    buttonLayout->addStretch(1);
    mAddWatermarkBtn = new TessolButton(tr("Add Watermark"), buttonRow);
    mAddWatermarkBtn->setObjectName(QStringLiteral("mAddWatermarkBtn"));
    mAddWatermarkBtn->setFocusPolicy(Qt::TabFocus);
    buttonLayout->addWidget(mAddWatermarkBtn);
    layout->addWidget(buttonRow);
    auto* line = new QFrame(this);
    line->setObjectName(QStringLiteral("line"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    layout->addWidget(line);
    setStyleSheet(QStringLiteral("QFrame[frameShape=\"4\"][frameShadow=\"16\"], "
                                 "QFrame[frameShape=\"5\"][frameShadow=\"1\"] { color: palette(mid); "
                                 "min-height: 18px; }"));

    connect(this, &TessolPaneControlsWidget::expandedChanged, this,
            &SXExportWatermarkPane::onExpandedChanged);
    connect(mAddWatermarkBtn, &QPushButton::pressed, this, &SXExportWatermarkPane::onAddWatermark);
    // Both signals end in onRecompute, so a finished base preview and a finished logo cause the
    // same redraw. The queued connection runs the slot from the event loop and not inside the
    // emit.
    connect(this, &SXExportWatermarkPane::previewReady, this, &SXExportWatermarkPane::onRecompute,
            Qt::QueuedConnection);
    connect(this, &SXExportWatermarkPane::watermarkReady, this, &SXExportWatermarkPane::onRecompute,
            Qt::QueuedConnection);
    // The three timers are single-shot, and start() on a running one begins its wait anew. A burst
    // of changes, such as a dragged slider, therefore ends in one composition or one round of
    // loads after the last change.
    mDisplayTimer = new QTimer(this);
    mDisplayTimer->setSingleShot(true);
    mDisplayTimer->setInterval(100);
    connect(mDisplayTimer, &QTimer::timeout, this, &SXExportWatermarkPane::onResizePreview);
    mLoadTimer = new QTimer(this);
    mLoadTimer->setSingleShot(true);
    mLoadTimer->setInterval(250);
    connect(mLoadTimer, &QTimer::timeout, this, &SXExportWatermarkPane::onLoadWatermarks);
    mComposeTimer = new QTimer(this);
    mComposeTimer->setSingleShot(true);
    mComposeTimer->setInterval(100);
    connect(mComposeTimer, &QTimer::timeout, this, &SXExportWatermarkPane::composePreview);

    mPanes = new TessolPanes(this);
    mPanes->setObjectName(QStringLiteral("mWatermarkPanes"));
    layout->addWidget(mPanes);

    refillStyles();
    // activated is sent only when the user picks a row, and also when the row is already current.
    // Setting the index from code does not trigger it, so showing a style does not load it again.
    connect(mStylesComboBox, qOverload<int>(&QComboBox::activated), this,
            &SXExportWatermarkPane::onStylesChanged);
    mPreviewSize = mLabelPreview->width();
    if (isLoggingEnabled()) VXLog("Export: Setting preview size to %dpx.\n", mPreviewSize);
}

SXExportWatermarkPane::~SXExportWatermarkPane() {
    // The timers stop first so that none starts new work on a pane that is being taken down.
    mComposeTimer->stop();
    mDisplayTimer->stop();
    mLoadTimer->stop();
    // Callbacks still running find no pane: they touch only the state.
    mState->pane = nullptr;
    cancelJobs();
    clearLogoCache();
    disconnect(this, &SXExportWatermarkPane::previewReady, this, &SXExportWatermarkPane::onRecompute);
    disconnect(this, &SXExportWatermarkPane::watermarkReady, this, &SXExportWatermarkPane::onRecompute);
    {
        // The lock is still needed here, because a callback that was already running may be
        // replacing the base preview at this moment. Exchanging with null leaves no stale pointer
        // behind for the state's destructor to release a second time.
        std::lock_guard<std::mutex> guard(mState->previewLock);
        VXImageRelease(std::exchange(mState->basePreview, nullptr));
        VXImageRelease(std::exchange(mComposed, nullptr));
    }
    releaseCurrentStyle();
}

QWidget* SXExportWatermarkPane::createHeader() {
    QWidget* header = SXExportPane::createHeader();
    // The unique connection keeps one click from resetting twice if the header is created more
    // than once.
    connect(mResetButton, &QToolButton::clicked, this, &SXExportWatermarkPane::onResetClicked,
            Qt::UniqueConnection);
    return header;
}

// ------------------------------------------------------------------ dialog operations

void SXExportWatermarkPane::activate() {
    // Without force the request does nothing when a preview is there or on its way, so activating
    // the pane repeatedly costs nothing.
    if (isOnOffChecked()) requestPreview(false); // a failure is logged where it arises
}

void SXExportWatermarkPane::loadParams(SXExportParams2* params) {
    if (!params) return;
    SXExportWatermarkParams* watermarks = params->watermarkParams();
    if (!watermarks) return;
    // The preset's style identifier is copied into the watermark parameters first, because
    // showWatermarkParams decides by mStyleUuid whether to select a style or to clear the
    // selection.
    watermarks->mStyleUuid = params->mWatermarkStyleGuid;
    showWatermarkParams(watermarks);
}

void SXExportWatermarkPane::saveParams(SXExportParams2* params) {
    if (!params) return;
    const QByteArray id = mCurrentStyle ? mCurrentStyle->mStyleUuid : QByteArray();
    // The preset is marked as changed only if the identifier differs. Without a current style the
    // identifier is empty, which clears one stored earlier.
    if (params->mWatermarkStyleGuid != id) {
        params->mWatermarkStyleGuid = id;
        params->mChanged = true;
    }
    if (SXExportWatermarkParams* watermarks = params->watermarkParams()) storeWatermarkParams(watermarks);
}

// The export needs at least one entry, and every logo entry needs an existing file. The check
// stops at the first entry that fails, so the user sees one message at a time. Text entries are
// not checked.
bool SXExportWatermarkPane::validate() {
    if (mEntryPanes.isEmpty()) {
        TessolMessageBox::warning(messageParent(), tr("Watermark Missing"),
                                  tr("Please add one or more watermarks before exporting."), QMessageBox::Ok);
        return false;
    }
    // A logo entry whose file is gone would export without that watermark.
    for (SXWatermarkPaneBase* pane : std::as_const(mEntryPanes)) {
        auto* logo = qobject_cast<SXLogoWatermarkPane*>(pane);
        if (!logo) continue;
        // A throwaway entry filled from the pane gives the path as the controls show it now, not
        // as it was last stored. A directory in place of a file counts as missing.
        SXExportOwner<SXExportWatermarkEntry> entry(new SXExportWatermarkEntry());
        logo->saveEntry(*entry.get());
        const VXQtPath path = entry.get()->logoPath();
        if (path.isEmpty() || !QFileInfo(path.toString()).isFile()) {
            TessolMessageBox::warning(messageParent(), tr("Watermark Missing"),
                                      tr("A logo watermark has no logo file. Please choose a logo or "
                                         "delete that watermark before exporting."),
                                      QMessageBox::Ok);
            return false;
        }
    }
    return true;
}

// Combines two conditions: the dialog allows the pane, kept in mAvailable, and its switch is on.
// When the pane is allowed but switched off, the switch stays usable so that it can be turned on,
// while the body and the reset button are disabled.
void SXExportWatermarkPane::setPaneEnabled(bool enabled) {
    mAvailable = enabled;
    if (!enabled) {
        setEnabled(false);
        setOnOffEnabled(false);
        mResetButton->setEnabled(false);
        return;
    }
    setOnOffEnabled(true);
    setEnabled(isOnOffChecked());
    mResetButton->setEnabled(isOnOffChecked());
}

void SXExportWatermarkPane::onOffChangedSlot(bool on) {
    setEnabled(mAvailable && on);
    if (on) {
        requestPreview(false);
        mFastMode = false;
        mComposeTimer->setInterval(100);
        mComposeTimer->start();
    } else {
        // Turning the pane off stops the timers only. Jobs already queued run on, and their
        // pictures stay in the state, so turning it on again can use them without a new request.
        mLoadTimer->stop();
        mDisplayTimer->stop();
        mComposeTimer->stop();
    }
    emit paramsChanged();
}

void SXExportWatermarkPane::onExpandedChanged(bool) {
    // mLoading is set while showWatermarkParams expands or folds the pane. Without the check,
    // merely showing a preset would be reported as a change made by the user.
    if (!mLoading) emit paramsChanged();
}

void SXExportWatermarkPane::resizeEvent(QResizeEvent* event) {
    SXExportPane::resizeEvent(event);
    if (isExpanded()) mDisplayTimer->start();
}

// ------------------------------------------------------------------ showing and storing

void SXExportWatermarkPane::showWatermarkParams(SXExportWatermarkParams* params) {
    if (!params) return;
    // Signals stay blocked so that setting the switch does not run onOffChangedSlot, which would
    // emit paramsChanged for a preset that is only being shown.
    setOnOffCheckedAndBlockSignals(params->mEnabled);
    {
        const QSignalBlocker blocker(this);
        mAvailable = params->mEnabled;
        setOnOffEnabled(mAvailable);
        setEnabled(mAvailable && isOnOffChecked());
        mResetButton->setEnabled(mAvailable && isOnOffChecked());
    }
    mLoading = true;
    setExpanded(params->mExpanded);
    mLoading = false;

    if (!params->mStyleUuid.isEmpty()) {
        if (mCurrentStyle != params) {
            // The pane takes a reference of its own, because onStylesChanged releases its
            // reference right after this call. When the same object is shown again it is already
            // held, so nothing is added.
            params->AddRef();
            releaseCurrentStyle();
            mCurrentStyle = params;
        }
        setStyleCommandsEnabled(true);
        SXExportWatermarkParams* stored = nullptr;
        if (logWatermarkPaneFailure(SXExportWatermarkParams::loadStyle(params->mStyleUuid, &stored),
                                    __LINE__) == kVXNoErr &&
            stored) {
            // The values being shown are compared with the stored style, so a preset that was
            // changed after its style was chosen gets the "*" at once. If the style cannot be
            // loaded, the selection in the box is left as it was.
            selectStyleItem(params->mStyleUuid, !(*stored == *params));
            stored->Release();
        }
    } else {
        const QSignalBlocker blocker(mStylesComboBox);
        mStylesComboBox->setCurrentIndex(-1);
        setStyleCommandsEnabled(false);
        releaseCurrentStyle();
    }

    // The panes are rebuilt in the order of the entries. That order matters, since storing reads
    // the panes from first to last and later entries are drawn over earlier ones.
    removeEntryPanes();
    for (const auto& entry : params->mEntries)
        if (entry.get()) addEntryPane(*entry.get());
    // Forced, so a base preview or a job left from what was shown before is replaced and not
    // reused.
    if (params->mEnabled) requestPreview(true);
    mFastMode = true;
    mComposeTimer->setInterval(10);
    mComposeTimer->start();
    // Logos that are not in the cache are fetched after the load delay. The quick composition
    // started above leaves them out, and watermarkReady triggers another once each has arrived.
    mLoadTimer->start();
}

void SXExportWatermarkPane::storeWatermarkParams(SXExportWatermarkParams* params) {
    if (!params) return;
    if (params->mEnabled != isOnOffChecked()) {
        params->mEnabled = isOnOffChecked();
        params->mChanged = true;
    }
    if (params->mExpanded != isExpanded()) {
        params->mExpanded = isExpanded();
        params->mChanged = true;
    }
    // The list is written anew; it counts as changed only when it differs.
    std::vector<SXExportOwner<SXExportWatermarkEntry>> before;
    // The swap empties the list for refilling and keeps the old entries alive for the comparison
    // below. Entries are compared pairwise by value, and the size check comes first so that the
    // index fits both lists: two old entries against three new ones are a change without any
    // comparison.
    before.swap(params->mEntries);
    for (SXWatermarkPaneBase* pane : std::as_const(mEntryPanes)) {
        auto* entry = new SXExportWatermarkEntry();
        pane->saveEntry(*entry);
        entry->mChanged = false;
        params->addEntry(entry);
        // Drops the reference from new; the list keeps the entry through the one addEntry took.
        entry->Release();
    }
    bool same = before.size() == params->mEntries.size();
    for (size_t i = 0; same && i < before.size(); ++i)
        same = *before[i].get() == *params->mEntries[i].get();
    if (!same) params->mChanged = true;
}

// Makes the pane for one entry and returns null for an unknown type. A new type needs a branch
// here, in addWatermark and in composeEntries.
SXWatermarkPaneBase* SXExportWatermarkPane::addEntryPane(const SXExportWatermarkEntry& entry) {
    SXWatermarkPaneBase* pane = nullptr;
    if (entry.mType == SXExportWatermarkEntry::kTypeLogo)
        pane = new SXLogoWatermarkPane();
    else if (entry.mType == SXExportWatermarkEntry::kTypeText)
        pane = new SXTextWatermarkPane();
    if (!pane) {
        VXLog("Export: Skipping watermark entry of unknown type %d.\n", entry.mType);
        return nullptr;
    }
    auto* frame = new TessolPane();
    pane->createHeader();
    frame->setBody(pane);
    mPanes->addPane(frame); // at the end: the list's order is the entries' order
    pane->loadEntry(entry);
    pane->setOnOffEnabled(false);
    pane->setEntryExpanded(true);
    // Connected only after the pane is filled, so signals sent during loading go nowhere. One that
    // got through would reach watermarkPaneChanged, which rewrites the current style's entries
    // while showWatermarkParams may still be walking that very list.
    connect(pane, &SXWatermarkPaneBase::paramsChanged, this, &SXExportWatermarkPane::watermarkPaneChanged);
    connect(pane, &SXWatermarkPaneBase::deleteEntry, this, &SXExportWatermarkPane::onDeleteEntry);
    connect(pane, &SXWatermarkPaneBase::updateFast, this, &SXExportWatermarkPane::onUpdateFast);
    mEntryPanes.append(pane);
    // Grows the minimum height by the pane's maximum height plus 24; onDeleteEntry takes the same
    // amount off. With a maximum height of 200, one entry brings 436 to 660, and deleting it
    // brings back 436.
    setMinimumHeight(minimumHeight() + pane->maximumHeight() + 24);
    return pane;
}

void SXExportWatermarkPane::removeEntryPanes() {
    // The list is emptied before the first pane goes, so code that runs during the removal finds
    // no half-removed entries.
    for (SXWatermarkPaneBase* pane : std::exchange(mEntryPanes, {})) {
        QWidget* frame = pane->parentWidget();
        // The pane may sit several parents below the TessolPane that frames it, so the loop climbs
        // until it meets that frame. Removing the frame takes the pane along as its child.
        while (frame && !qobject_cast<TessolPane*>(frame))
            frame = frame->parentWidget();
        if (auto* holder = qobject_cast<TessolPane*>(frame)) {
            mPanes->removePane(holder);
            holder->deleteLater();
        } else {
            pane->deleteLater();
        }
    }
    setMinimumHeight(436);
}

// ------------------------------------------------------------------ entry changes

void SXExportWatermarkPane::onAddWatermark() {
    QMenu* menu = VXWidgetsCreateStyledMenu(QString(), this);
    QAction* text = menu->addAction(tr("Text Watermark"));
    QAction* logo = menu->addAction(tr("Logo Watermark"));
    // exec blocks until the menu closes and returns null when the user dismisses it. Null matches
    // neither action, so nothing is added.
    QAction* chosen = menu->exec(QCursor::pos());
    menu->deleteLater();
    if (chosen == text)
        addWatermark(SXExportWatermarkEntry::kTypeText);
    else if (chosen == logo)
        addWatermark(SXExportWatermarkEntry::kTypeLogo);
}

void SXExportWatermarkPane::addWatermark(int type) {
    if (type == SXExportWatermarkEntry::kTypeText) {
        SXExportOwner<SXExportWatermarkEntry> entry(makeTextEntry());
        addEntryPane(*entry.get());
        mComposeTimer->start();
    } else if (type == SXExportWatermarkEntry::kTypeLogo) {
        SXExportOwner<SXExportWatermarkEntry> entry(makeLogoEntry());
        addEntryPane(*entry.get());
        // When every logo is in the cache the picture can be composed at once. Otherwise the load
        // timer starts, and the composition follows from watermarkReady when the logo arrives.
        if (allLogosCached())
            mComposeTimer->start();
        else
            mLoadTimer->start();
    } else {
        return;
    }
    emit paramsChanged();
}

bool SXExportWatermarkPane::allLogosCached() {
    std::lock_guard<std::mutex> guard(mState->cacheLock);
    for (SXWatermarkPaneBase* pane : std::as_const(mEntryPanes)) {
        auto* logo = qobject_cast<SXLogoWatermarkPane*>(pane);
        if (!logo) continue;
        SXExportOwner<SXExportWatermarkEntry> entry(new SXExportWatermarkEntry());
        logo->saveEntry(*entry.get());
        const VXQtPath path = entry.get()->logoPath();
        // An entry without a path counts as cached, since there is nothing to load for it.
        if (!path.isEmpty() && !mState->logoCache.contains(path.toString())) return false;
    }
    return true;
}

void SXExportWatermarkPane::onDeleteEntry(SXWatermarkPaneBase* pane) {
    const int index = mEntryPanes.indexOf(pane);
    // A pane no longer in the list is ignored, so a second signal from a pane that is already
    // waiting for its deletion does no harm.
    if (index < 0) return;
    mEntryPanes.removeAt(index);
    QWidget* frame = pane->parentWidget();
    while (frame && !qobject_cast<TessolPane*>(frame))
        frame = frame->parentWidget();
    if (auto* holder = qobject_cast<TessolPane*>(frame)) {
        mPanes->removePane(holder);
        // Not while the pane's own signal is being delivered.
        holder->deleteLater();
    }
    setMinimumHeight(std::max(436, minimumHeight() - pane->maximumHeight() - 24));
    mFastMode = false;
    mComposeTimer->setInterval(100);
    mComposeTimer->start();
    emit paramsChanged();
}

void SXExportWatermarkPane::onRecompute() {
    mFastMode = false;
    mComposeTimer->setInterval(100);
    mComposeTimer->start();
}

// The quick path for changes still in progress. Composition waits 10 ms and display 5 ms, about 15
// ms together, against 100 + 100 ms after onRecompute. It neither emits paramsChanged nor updates
// the style's mark; watermarkPaneChanged does both.
void SXExportWatermarkPane::onUpdateFast() {
    mFastMode = true;
    mComposeTimer->setInterval(10);
    mComposeTimer->start();
}

void SXExportWatermarkPane::watermarkPaneChanged(SXWatermarkPaneBase* pane) {
    SXExportOwner<SXExportWatermarkEntry> entry(new SXExportWatermarkEntry());
    pane->saveEntry(*entry.get());
    if (entry.get()->mType == SXExportWatermarkEntry::kTypeLogo) {
        const VXQtPath path = entry.get()->logoPath();
        bool cached = true;
        if (!path.isEmpty()) {
            std::lock_guard<std::mutex> guard(mState->cacheLock);
            cached = mState->logoCache.contains(path.toString());
        }
        if (!cached) {
            if (isLoggingEnabled())
                VXLog("Export: Watermark %s not in cache. Starting load timer.\n",
                      path.toString().toUtf8().constData());
            // Runs beside the compose timer and does not replace it. The composition shows the
            // other entries without waiting for the logo, and the picture is composed again once
            // the logo is loaded.
            mLoadTimer->start();
        }
    }
    mFastMode = false;
    mComposeTimer->setInterval(100);
    mComposeTimer->start();
    refreshStyleMark();
    emit paramsChanged();
}

// ------------------------------------------------------------------ preview jobs

QString SXExportWatermarkPane::displayProfileName() {
    QString name;
    // The dialog's window decides which monitor is asked, with the pane itself as the substitute
    // when there is no dialog. A failed or empty answer falls back to sRGB.
    QWidget* shown = mDialog ? static_cast<QWidget*>(mDialog) : static_cast<QWidget*>(this);
    if (SXUtils::getMonitorColorProfile(shown, &name) != kVXNoErr || name.isEmpty())
        name = QStringLiteral("sRGB IEC61966-2.1");
    return name;
}

int SXExportWatermarkPane::pendingPreviewJob() const {
    return mState->pendingJob.load();
}

bool SXExportWatermarkPane::hasBasePreview() const {
    std::lock_guard<std::mutex> guard(mState->previewLock);
    return mState->basePreview != nullptr;
}

// Gets the base picture that the watermarks are drawn on. Without force it returns at once when a
// picture exists or a job is pending; with force it cancels the pending job and starts anew.
// Success means only that the picture was made or its job queued. In both cases previewReady tells
// the pane when it can compose.
VXResult SXExportWatermarkPane::requestPreview(bool force) {
    if (!force) {
        std::lock_guard<std::mutex> guard(mState->previewLock);
        if (mState->pendingJob.load() != -1 || mState->basePreview) return kVXNoErr;
    }
    SXExportPhoto* photo = currentPhoto();
    if (!photo) return VX_LOG_EVENT(kVXErrNullObject);
    VXPreviewSvc* service = VXPreviewSvc::sharedInstance();
    if (!service) return VX_LOG_EVENT(kVXErrNullObject);
    const QString profile = displayProfileName();
    // This branch renders on the calling thread and queues no job. The result is still announced
    // through reachPane, so composing follows the same path as after a job.
    if (!photo->mDoc && photo->mStackDocCtrlr) {
        // An edit document shows its own rendering, settings and all.
        VXImageRef preview = nullptr;
        if (VXResult err = renderStackPreview(photo->mStackDocCtrlr, profile, mPreviewSize, &preview))
            return err == kVXErrCancelled ? err : logWatermarkPaneFailure(err, __LINE__);
        {
            std::lock_guard<std::mutex> guard(mState->previewLock);
            VXImageRelease(mState->basePreview);
            mState->basePreview = preview;
        }
        reachPane(mState, &SXExportWatermarkPane::previewReady);
        return kVXNoErr;
    }
    // The number is taken out before the job is cancelled, so the same job is not cancelled a
    // second time by cancelJobs.
    if (const int pending = mState->pendingJob.exchange(-1); pending != -1) {
        if (isLoggingEnabled()) VXLog("Export: Cancelling already running watermark job: %d.\n", pending);
        service->cancelJob(pending);
    }
    VXPreviewSvcParams* params = nullptr;
    SXPhotoBuilder builder;
    builder.setThreadCount(QThread::idealThreadCount());
    // Both branches leave params with one reference owned by this method. Each way out below has
    // to release it, including the early return when the photo's path cannot be had.
    if (photo->mKey.isValid()) {
        if (VXResult err = builder.makeParams(photo->mKey, &params))
            return logWatermarkPaneFailure(err, __LINE__);
    } else {
        params = new VXPreviewSvcParams();
    }
    if (photo->mDoc) {
        params->setDocument(photo->mDoc);
    } else {
        VXQtPath path;
        if (VXResult err = photo->path(&path)) {
            params->Release();
            return err; // logged by the photo
        }
        params->setUrl(path);
    }
    params->setUserRequestID(QStringLiteral("SXExportWatermarkPane"));
    params->setHighQualityThumbnailSize(QSize(mPreviewSize, mPreviewSize));
    params->setDisplayTransforms({profile});
    params->setPriority(kJobPriority);
    params->setThreads(QThread::idealThreadCount());
    params->setFlags(kBasePreviewFlags);
    // The callback holds the state weakly, so a queued job does not keep it alive after the pane
    // is gone.
    std::weak_ptr<SXWatermarkPreviewState> weak = mState;
    params->setJobDoneCallback([weak](const VXPreviewSvcJobResult& result) {
        auto state = weak.lock();
        if (!state) return;
        // A cancelled or empty result leaves the earlier picture in place. The image is retained
        // because the state needs a reference of its own beyond the life of the result.
        if (!result.cancelled && !result.images.empty()) {
            {
                std::lock_guard<std::mutex> guard(state->previewLock);
                VXImageRelease(state->basePreview);
                state->basePreview = VXImageRetain(result.images.front());
            }
            reachPane(weak, &SXExportWatermarkPane::previewReady);
        }
        // Waits until requestPreview has stored the job's number, then clears it only if it is
        // still this job's. If job 7 was replaced by job 8, the callback of 7 expects 7, finds 8
        // and leaves it alone.
        std::lock_guard<std::mutex> pending(state->pendingLock);
        int expected = result.jobID;
        state->pendingJob.compare_exchange_strong(expected, -1);
    });
    int32_t id = -1;
    VXResult err = kVXNoErr;
    {
        std::lock_guard<std::mutex> pending(mState->pendingLock);
        err = service->queueJob(params, &id);
        if (!err) mState->pendingJob = id;
    }
    params->Release();
    if (err) return logWatermarkPaneFailure(err, __LINE__);
    if (isLoggingEnabled()) VXLog("Export: Queued watermark job: %d.\n", id);
    return kVXNoErr;
}

void SXExportWatermarkPane::onLoadWatermarks() {
    // The cache lock is held for the whole loop, including the calls to queueLogoLoad. That method
    // must therefore not take the lock itself, as std::mutex cannot be locked twice by one thread.
    std::lock_guard<std::mutex> guard(mState->cacheLock);
    for (SXWatermarkPaneBase* pane : std::as_const(mEntryPanes)) {
        auto* logo = qobject_cast<SXLogoWatermarkPane*>(pane);
        if (!logo) continue;
        SXExportOwner<SXExportWatermarkEntry> entry(new SXExportWatermarkEntry());
        logo->saveEntry(*entry.get());
        const VXQtPath path = entry.get()->logoPath();
        if (path.isEmpty() || mState->logoCache.contains(path.toString())) continue;
        if (isLoggingEnabled())
            VXLog("Export: Need to load watermark %s.\n", path.toString().toUtf8().constData());
        queueLogoLoad(path);
    }
}

// Queues the loading of one logo. Unlike the base preview it asks for no thumbnail size, as
// composeEntries works out the drawn size from the logo's own pixel dimensions.
void SXExportWatermarkPane::queueLogoLoad(const VXQtPath& path) {
    VXPreviewSvc* service = VXPreviewSvc::sharedInstance();
    if (!service) {
        VX_LOG_EVENT(kVXErrNullObject);
        return;
    }
    auto* params = new VXPreviewSvcParams();
    params->setUserRequestID(QStringLiteral("SXExportWatermarkPane"));
    params->setUrl(path);
    params->setDisplayTransforms({displayProfileName()});
    params->setPriority(kJobPriority);
    params->setThreads(QThread::idealThreadCount());
    params->setFlags(kLogoFlags);
    std::weak_ptr<SXWatermarkPreviewState> weak = mState;
    const QString key = path.toString();
    params->setJobDoneCallback([weak, key](const VXPreviewSvcJobResult& result) {
        auto state = weak.lock();
        if (!state || result.cancelled || result.images.empty()) return;
        {
            std::lock_guard<std::mutex> guard(state->cacheLock);
            // The same logo can be loaded more than once. The hash would simply overwrite the
            // pointer, so the earlier image is taken out and its reference released first.
            if (VXImageRef old = state->logoCache.take(key)) VXImageRelease(old);
            state->logoCache.insert(key, VXImageRetain(result.images.front()));
        }
        {
            std::lock_guard<std::mutex> guard(state->jobLock);
            state->jobMap.remove(key);
        }
        reachPane(weak, &SXExportWatermarkPane::watermarkReady);
    });
    int32_t id = -1;
    const VXResult err = service->queueJob(params, &id);
    params->Release();
    if (err) {
        logWatermarkPaneFailure(err, __LINE__);
        return;
    }
    if (id != -1) {
        std::lock_guard<std::mutex> guard(mState->jobLock);
        mState->jobMap.insert(key, id);
    }
    if (isLoggingEnabled()) VXLog("Export: Queued watermark job: %d.\n", id);
}

void SXExportWatermarkPane::cancelJobs() {
    VXPreviewSvc* service = VXPreviewSvc::sharedInstance();
    if (!service) return;
    if (const int pending = mState->pendingJob.exchange(-1); pending != -1) {
        if (isLoggingEnabled()) VXLog("Export: Cancelling watermark job: %d.\n", pending);
        service->cancelJob(pending); // a finished job answers 1016: nothing to cancel
    }
    // Held while the jobs are cancelled and the map is cleared, so no callback can remove an entry
    // during the walk.
    std::lock_guard<std::mutex> guard(mState->jobLock);
    for (int id : std::as_const(mState->jobMap)) {
        if (isLoggingEnabled()) VXLog("Export: Cancelling watermark job: %d.\n", id);
        service->cancelJob(id);
    }
    mState->jobMap.clear();
}

void SXExportWatermarkPane::clearLogoCache() {
    std::lock_guard<std::mutex> guard(mState->cacheLock);
    for (VXImageRef image : std::as_const(mState->logoCache))
        VXImageRelease(image);
    mState->logoCache.clear();
    if (isLoggingEnabled()) VXLog("Export: Clearing watermark cache.\n");
}

// ------------------------------------------------------------------ composition

VXResult SXExportWatermarkPane::expandText(const QString& pattern, QString* text) {
    // Cleared first, so an empty pattern or a missing photo gives empty text and no error.
    // composeEntries then leaves the entry undrawn.
    text->clear();
    SXExportPhoto* photo = currentPhoto();
    if (pattern.isEmpty() || !photo) return kVXNoErr;
    SXRenameEngine::RenameEngineContext context;
    context.maxLength = 250;
    photo->fillRenameContext(context);
    SXRenameEngine engine;
    engine.totalCount = exportItemCount();
    return logWatermarkPaneFailure(engine.makeName(pattern, text, context), __LINE__);
}

// Draws the entries in order, each on the result of the one before. An entry that cannot be drawn
// is skipped and does not stop the rest. Returns how many were drawn; with none, out stays null
// and the caller shows the base. Otherwise the caller owns the image in out.
int SXExportWatermarkPane::composeEntries(VXImageRef base, const VXRect& photoSize,
                                          const std::vector<const SXExportWatermarkEntry*>& entries,
                                          const LogoLookup& logoOf, const TextExpander& expand, bool logging,
                                          VXImageRef* out) {
    *out = nullptr;
    if (!base) return 0;
    // Starts as a second reference to the base, not as a copy. Each mark delivers its result in a
    // separate image that then takes this place, so the next entry builds on it.
    VXImageOwner working(VXImageRetain(base));
    int drawn = 0;
    for (const SXExportWatermarkEntry* e : entries) {
        if (!e) continue;
        const SXExportWatermarkEntry& entry = *e;
        SXExportOwner<SXWatermarkPreset2> markOwner(new SXWatermarkPreset2());
        SXWatermarkPreset2& mark = *markOwner.get();
        mark.setLogLevel(logging ? 1 : 0);
        mark.setOpacity(entry.mOpacity);
        mark.setInset(entry.mInset);
        mark.setLocation(entry.mLocation);
        mark.setSize(entry.mSize);
        VXImageOwner made;
        VXResult err = kVXNoErr;
        if (entry.mType == SXExportWatermarkEntry::kTypeLogo) {
            const VXQtPath path = entry.logoPath();
            // The lookup has to return an image with a reference for this owner to release, or
            // null when the logo is not loaded. A logo that is still loading is left out of this
            // composition only.
            VXImageOwner logo(path.isEmpty() || !logoOf ? nullptr : logoOf(path));
            if (!logo) {
                VXLogWithParams(0, "Export", 0, "Export: Watermark not found %s.\n",
                                path.toString().toUtf8().constData());
                continue;
            }
            // Scaled by the image's share of the photo; without the photo's
            // size the logo cannot be placed.
            if (photoSize.width <= 0 || photoSize.height <= 0) {
                VXLog("Export: Photo size unknown; logo watermark skipped in the preview.\n");
                continue;
            }
            const VXRect cur = VXImageGetBounds(working.get());
            // The logo shrinks by the same factor as the photo. A 1200 pixel wide logo on a 6000
            // pixel photo shown 300 wide becomes 1200 * 300 / 6000 = 60 pixels. The step through
            // float turns a result like 59.9999999999 into 60 before int cuts off the fraction.
            const int lw =
                int(float(double(VXImageGetWidth(logo.get())) * double(cur.width) / photoSize.width));
            const int lh =
                int(float(double(VXImageGetHeight(logo.get())) * double(cur.height) / photoSize.height));
            mark.setRepeat(entry.mRepeat);
            const QRect rect =
                mark.computeRect(QRect(0, 0, cur.width, cur.height), false, QRect(0, 0, lw, lh));
            if (logging)
                VXLog("Export: Watermark rect is %d,%d,%d,%d (preview).\n", rect.x(), rect.y(), rect.width(),
                      rect.height());
            // The opacity is stored in percent and wanted here as a fraction: 40 becomes 0.4.
            // Dividing by 100.0 keeps the division from being done in integers.
            err =
                mark.applyToImage(working.get(), logo.get(), rect, float(entry.mOpacity / 100.0), made.out());
        } else if (entry.mType == SXExportWatermarkEntry::kTypeText) {
            // Without an expander the pattern is drawn as it was typed.
            const QString text = expand ? expand(entry.mText) : entry.mText;
            if (text.isEmpty()) {
                VXLog("Export: Watermark text is empty; not drawn.\n");
                continue;
            }
            mark.setText(text);
            mark.setFontFamily(entry.mTextFont);
            mark.setTextColor(entry.mTextFontColor);
            if (entry.mTextFontFillEnabled) mark.setFillColor(entry.mTextFontFillColor);
            mark.setTextAlignment(entry.mTextAlign);
            mark.setFontStyle(entry.fontStyleFlags());
            err = mark.applyText(working.get(), float(entry.mOpacity / 100.0), made.out());
        } else {
            VXLog("Export: Watermark entry of unknown type %d not drawn.\n", entry.mType);
            continue;
        }
        if (err) {
            logWatermarkPaneFailure(err, __LINE__);
            continue;
        }
        // Counts only a mark that delivered a new image. One that returned nothing, or the working
        // image itself, has changed nothing to show.
        if (made && made.get() != working.get()) {
            working = std::move(made);
            ++drawn;
        }
    }
    if (drawn) *out = working.release();
    return drawn;
}

void SXExportWatermarkPane::composePreview() {
    // Held until the end, so that a preview callback cannot release the base picture while it is
    // being drawn on. Such a callback waits for the composition to finish.
    std::lock_guard<std::mutex> preview(mState->previewLock);
    // Without a base there is nothing to draw on yet. No retry is needed, since previewReady
    // starts the compose timer when the picture arrives.
    if (!mState->basePreview) return;
    VXImageRelease(std::exchange(mComposed, nullptr));
    VXRect photoSize{0, 0, 0, 0};
    SXExportPhoto* photo = currentPhoto();
    // If the photo's size is unknown it is set to zero, for which composeEntries skips the logos
    // but still draws the texts.
    if (!photo || !photo->croppedSize(&photoSize)) photoSize = VXRect{0, 0, 0, 0};
    std::vector<SXExportOwner<SXExportWatermarkEntry>> owned;
    std::vector<const SXExportWatermarkEntry*> entries;
    for (SXWatermarkPaneBase* pane : std::as_const(mEntryPanes)) {
        auto* entry = new SXExportWatermarkEntry();
        pane->saveEntry(*entry);
        // Takes over the reference from new. The plain pointers in entries stay valid only as long
        // as owned lives, which is until the composition is done.
        owned.emplace_back(entry);
        entries.push_back(entry);
    }
    auto logoOf = [this](const VXQtPath& path) -> VXImageRef {
        std::lock_guard<std::mutex> cache(mState->cacheLock);
        VXImageRef found = mState->logoCache.value(path.toString(), nullptr);
        return found ? VXImageRetain(found) : nullptr;
    };
    auto expand = [this](const QString& pattern) {
        QString text;
        expandText(pattern, &text);
        return text;
    };
    // If nothing was drawn mComposed stays null, and copyShownImage falls back to the bare base
    // picture.
    composeEntries(mState->basePreview, photoSize, entries, logoOf, expand, isLoggingEnabled(), &mComposed);
    ++mCompositions;
    mDisplayTimer->setInterval(mFastMode ? 5 : 100);
    mDisplayTimer->start();
}

// Returns the image with a reference the caller must release. The caller can thus convert and
// scale it without holding the lock, even if a new picture replaces it meanwhile.
VXImageRef SXExportWatermarkPane::copyShownImage() const {
    std::lock_guard<std::mutex> guard(mState->previewLock);
    VXImageRef shown = mComposed ? mComposed : mState->basePreview;
    return shown ? VXImageRetain(shown) : nullptr;
}

void SXExportWatermarkPane::onResizePreview() {
    VXImageOwner shown(copyShownImage());
    const QImage image = toQImage(shown.get());
    if (image.isNull()) {
        mLabelPreview->setPixmap(QPixmap());
        return;
    }
    // Scales to the screen's physical pixels. At a ratio of 2, a label 300 units wide gets an
    // image up to 600 pixels wide; setting the ratio on the image makes it show at 300 units,
    // sharp and not doubled in size.
    const qreal ratio = mLabelPreview->devicePixelRatioF();
    QImage scaled =
        image.scaled(QSize(int(mLabelPreview->width() * ratio), int(mLabelPreview->height() * ratio)),
                     Qt::KeepAspectRatio, Qt::SmoothTransformation);
    scaled.setDevicePixelRatio(ratio);
    mLabelPreview->setPixmap(QPixmap::fromImage(scaled));
}

// ------------------------------------------------------------------ styles

void SXExportWatermarkPane::releaseCurrentStyle() {
    if (mCurrentStyle) std::exchange(mCurrentStyle, nullptr)->Release();
}

// Filling an empty combo box makes Qt select its first row, hence the reset to -1. Marks set on
// the old rows are lost as well, so callers select the current style again afterwards.
void SXExportWatermarkPane::refillStyles() {
    const QSignalBlocker blocker(mStylesComboBox);
    logWatermarkPaneFailure(SXExportWatermarkParams::fillStyleMenu(mStylesComboBox), __LINE__);
    mStylesComboBox->setCurrentIndex(-1);
}

void SXExportWatermarkPane::setStyleCommandsEnabled(bool updateAndRename) {
    auto* model = qobject_cast<QStandardItemModel*>(mStylesComboBox->model());
    if (!model) return;
    for (int i = 0; i < model->rowCount(); ++i) {
        // Command rows are recognised by their text, here and in onStylesChanged, so both must use
        // the strings from SXExportStyleCommands.
        const QString text = model->item(i)->text();
        if (text == SXExportStyleCommands::update() || text == SXExportStyleCommands::rename())
            model->item(i)->setEnabled(updateAndRename);
    }
}

void SXExportWatermarkPane::selectStyleItem(const QByteArray& styleID, bool modified) {
    const QSignalBlocker blocker(mStylesComboBox);
    // Finds the row by the identifier in its data and not by its text, so a row is found whether
    // or not it carries the "*". An unknown identifier leaves the selection unchanged.
    const int row = mStylesComboBox->findData(QString::fromUtf8(styleID), Qt::UserRole);
    if (row < 0) return;
    mStylesComboBox->setCurrentIndex(row);
    QString text = mStylesComboBox->itemText(row);
    // Adds or removes one "*" only where needed, so repeated calls do not pile up marks: "Name"
    // becomes "*Name" and stays that way until it is shown as unmodified.
    if (modified && !text.startsWith(QLatin1Char('*')))
        text.prepend(QLatin1Char('*'));
    else if (!modified && text.startsWith(QLatin1Char('*')))
        text.remove(0, 1);
    mStylesComboBox->setItemText(row, text);
}

void SXExportWatermarkPane::refreshStyleMark() {
    if (!mCurrentStyle || mCurrentStyle->mStyleUuid.isEmpty()) return;
    // The panes' values are written into the current style first, since the comparison below needs
    // the latest edits. This changes the object in memory only; the stored style is written in
    // updateStyle.
    storeWatermarkParams(mCurrentStyle);
    SXExportWatermarkParams* stored = nullptr;
    const VXResult err = logWatermarkPaneFailure(
        SXExportWatermarkParams::loadStyle(mCurrentStyle->mStyleUuid, &stored), __LINE__);
    selectStyleItem(mCurrentStyle->mStyleUuid, err == kVXNoErr && stored && !(*stored == *mCurrentStyle));
    if (stored) stored->Release();
}

void SXExportWatermarkPane::updateStyle() {
    if (!mCurrentStyle) return;
    storeWatermarkParams(mCurrentStyle);
    // Loads a fresh copy of the stored style and replaces only its switch, expansion and entries,
    // so its name and identifier stay as stored.
    SXExportWatermarkParams* stored = nullptr;
    if (logWatermarkPaneFailure(SXExportWatermarkParams::loadStyle(mCurrentStyle->mStyleUuid, &stored),
                                __LINE__) ||
        !stored)
        return;
    stored->mEnabled = mCurrentStyle->mEnabled;
    stored->mExpanded = mCurrentStyle->mExpanded;
    // Plain pointers borrowed from the current style, which has to stay alive until setEntries
    // returns.
    std::vector<SXExportWatermarkEntry*> entries;
    for (const auto& e : mCurrentStyle->mEntries)
        entries.push_back(e.get());
    stored->setEntries(entries);
    stored->mChanged = true;
    logWatermarkPaneFailure(SXExportWatermarkParams::saveStyle(stored), __LINE__);
    stored->Release();
}

void SXExportWatermarkPane::deleteStyle() {
    bool deleted = false;
    QByteArray chosen;
    logWatermarkPaneFailure(SXExportWatermarkParams::deleteStyleDialog(messageParent(), &deleted, &chosen),
                            __LINE__);
    if (!chosen.isEmpty()) {
        // Deleting the current style ends only the link to it: the entry panes keep their values
        // and then belong to no style. Deleting another style leaves the current one selected.
        if (mCurrentStyle && mCurrentStyle->mStyleUuid == chosen && deleted) releaseCurrentStyle();
        refillStyles();
        if (mCurrentStyle) {
            selectStyleItem(mCurrentStyle->mStyleUuid, false);
            setStyleCommandsEnabled(true);
        } else {
            const QSignalBlocker blocker(mStylesComboBox);
            mStylesComboBox->setCurrentIndex(-1);
            setStyleCommandsEnabled(false);
            emit paramsChanged();
        }
        if (!deleted) return;
        return;
    }
    // Nothing was chosen, but the box still shows the delete command that the user picked. The
    // selection therefore goes back to the current style, or to none.
    if (mCurrentStyle)
        selectStyleItem(mCurrentStyle->mStyleUuid, false);
    else {
        const QSignalBlocker blocker(mStylesComboBox);
        mStylesComboBox->setCurrentIndex(-1);
    }
}

// A row with an identifier in its data is a style and is loaded. A row without one is a command,
// told apart by its text. Picking a command leaves its row selected, so the branches put the box
// back on a style or on no row.
void SXExportWatermarkPane::onStylesChanged(int index) {
    const QString id = mStylesComboBox->itemData(index, Qt::UserRole).toString();
    if (!id.isEmpty()) {
        SXExportWatermarkParams* style = nullptr;
        if (logWatermarkPaneFailure(SXExportWatermarkParams::loadStyle(id.toUtf8(), &style), __LINE__) ==
                kVXNoErr &&
            style) {
            showWatermarkParams(style);
            style->Release();
            emit paramsChanged();
        }
        return;
    }
    const QString command = mStylesComboBox->itemText(index);
    if (command == SXExportStyleCommands::update()) {
        if (!mCurrentStyle) return;
        const QMessageBox::StandardButton answer =
            TessolMessageBox::question(messageParent(), tr("Update Preset"),
                                       tr("Would you like to update the %1 preset with the current settings?")
                                           .arg(mCurrentStyle->mStyleName),
                                       QMessageBox::Save | QMessageBox::Cancel, QMessageBox::Save);
        const bool update = answer == QMessageBox::Save;
        if (update) updateStyle();
        selectStyleItem(mCurrentStyle->mStyleUuid, !update);
    } else if (command == SXExportStyleCommands::rename()) {
        if (!mCurrentStyle) return;
        const int row = mStylesComboBox->findText(mCurrentStyle->mStyleName);
        bool saved = false;
        logWatermarkPaneFailure(SXExportWatermarkParams::renameStyle(mCurrentStyle, messageParent(), &saved),
                                __LINE__);
        if (saved && row >= 0) mStylesComboBox->setItemText(row, mCurrentStyle->mStyleName);
        selectStyleItem(mCurrentStyle->mStyleUuid, false);
    } else if (command == SXExportStyleCommands::saveNew()) {
        SXExportOwner<SXExportWatermarkParams> fresh(new SXExportWatermarkParams());
        // A new parameter object is filled from the panes, so saving as new does not touch the
        // current style. The current style changes only when the save succeeded and the new style
        // could be loaded back.
        storeWatermarkParams(fresh.get());
        bool saved = false;
        logWatermarkPaneFailure(SXExportWatermarkParams::saveNewStyle(fresh.get(), messageParent(), &saved),
                                __LINE__);
        if (saved) {
            SXExportWatermarkParams* stored = nullptr;
            if (logWatermarkPaneFailure(SXExportWatermarkParams::loadStyle(fresh.get()->mStyleUuid, &stored),
                                        __LINE__) == kVXNoErr &&
                stored) {
                releaseCurrentStyle();
                // Takes over the reference that loadStyle gave, so there is no Release here;
                // releaseCurrentStyle drops it later.
                mCurrentStyle = stored;
            }
            // The menu is refilled before the selection, because the new style has no row until
            // then.
            refillStyles();
            if (mCurrentStyle) selectStyleItem(mCurrentStyle->mStyleUuid, false);
            setStyleCommandsEnabled(mCurrentStyle != nullptr);
            emit paramsChanged();
        } else if (mCurrentStyle) {
            selectStyleItem(mCurrentStyle->mStyleUuid, false);
        } else {
            const QSignalBlocker blocker(mStylesComboBox);
            mStylesComboBox->setCurrentIndex(-1);
        }
    } else if (command == SXExportStyleCommands::remove()) {
        deleteStyle();
    } else {
        setStyleCommandsEnabled(false);
        releaseCurrentStyle();
    }
}

void SXExportWatermarkPane::onResetClicked() {
    // Only the switch and the expansion are carried over; everything else takes the values of a
    // new parameter object. showWatermarkParams itself reports no change, so the signal is sent
    // here.
    SXExportOwner<SXExportWatermarkParams> empty(new SXExportWatermarkParams());
    empty.get()->mEnabled = isOnOffChecked();
    empty.get()->mExpanded = isExpanded();
    showWatermarkParams(empty.get());
    emit paramsChanged();
}

#include "moc_sxexportwatermarkpane.cpp"
