/*
 * Runs the modal export dialog: a preset list, a column of setting panes and one current preset,
 * mCurrent, which the panes load from and store into. A pane's paramsChanged stores the panes into
 * mCurrent, updates its row and recomputes the estimates. run() selects the starting preset, shows
 * the dialog and, when accepted, hands back the presets to export with a reference each. Preset
 * changes from outside come in through Listener, perhaps on another thread, and reach the widgets
 * through queued signals. install() registers the dialog with SXExportMgr.
 */
#include "sxexportdlg2.h"

#include <QApplication>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMutex>
#include <QMutexLocker>
#include <QScrollArea>
#include <QThread>
#include <QUrl>
#include <QUrlQuery>
#include <QVBoxLayout>

#include <algorithm>

#include "sxexportfiletypepane.h"
#include "sxexportlocationpane.h"
#include "sxexportnamepane.h"
#include "sxexportparams2.h"
#include "sxexportphoto.h"
#include "sxexportpresetlistwidget.h"
#include "sxexportpresetnamedlg.h"
#include "sxexportresizepane.h"
#include "sxhostconfig.h"
#include "sxsettings.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXNDService.h"
#include "vx/framework/VXQtPathUtils.h"
#include "vx/framework/VXQtUtils.h"
#include "vx/widgets/TessolContainers.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolIcons.h"
#include "vx/widgets/TessolMessageBox.h"
#include "vx/widgets/TessolPanes.h"
#include "vx/widgets/TessolToolButton.h"

namespace {

constexpr const char* kLogSource = "sxexportdlg2.qt";
// Compared with the context of incoming records to recognise the dialog's own saves. If the two
// strings drift apart, the dialog reloads a preset after saving it itself.
const QString kOwnSaveContext = QStringLiteral("SXExportMgr::saveExportPreset");

// Returns err unchanged, so a call can be logged and tested in one expression. A cancel is passed
// on without a log entry. line is the caller's __LINE__, which makes the entry point at the
// failing call.
VXResult logFailure(VXResult err, int line) {
    if (err && err != kVXErrCancelled) VXLogEvent(err, kLogSource, line);
    return err;
}

// The folder a free-space query is made on: the folder part of a longer
// path (a bare root stays as it is).
QString queryFolder(const VXQtPath& path) {
    return path.toString().size() > 3 ? path.pathOnly().toString() : path.toString();
}

} // namespace

// The preset service's listener. It only reads the messages and emits the
// dialog's queued signals; the dialog detaches it before it goes.
class SXExportDlg2::Listener : public IVXNDServiceListener {
public:
    explicit Listener(SXExportDlg2* dialog) : mDialog(dialog) {}
    // Waits until a message being handled has finished. After it returns, messageReceived finds
    // mDialog null and does nothing, even if the service still holds the listener.
    void detach() {
        QMutexLocker lock(&mLock);
        mDialog = nullptr;
    }
    void messageReceived(const VXNDServiceMsg& message) override {
        // Held through the whole call, so the dialog cannot be destroyed halfway. For that reason
        // onServiceMessages must not wait for the dialog's thread, which may itself be waiting in
        // detach().
        QMutexLocker lock(&mLock);
        if (mDialog) mDialog->onServiceMessages(message.records);
    }

private:
    QMutex mLock;
    SXExportDlg2* mDialog;
};

// The order of the steps matters. loadPresets fills the list before its signals are connected and
// before any pane exists, so nothing the list emits meanwhile reaches slots that use the panes.
SXExportDlg2::SXExportDlg2(const SXExportContext& context, QWidget* parent) : QDialog(parent) {
    // refreshPreset and deletePreset carry a std::string over queued connections, and Qt can queue
    // only argument types it knows.
    qRegisterMetaType<std::string>("std::string");
    mContext.photoCount = context.photoCount;
    mContext.folderCount = context.folderCount;
    mContext.volumeCount = context.volumeCount;
    // The dialog takes its own reference on the photo list, which goes with mContext.
    mContext.photoList = SXExportOwner<SXExportPhotoList>(SXExportRetain(context.photoList.get()));
    mContext.enabledPresetIds = context.enabledPresetIds;
    mContext.lastPresetId = context.lastPresetId;
    mClosing = false;
    // Read before the form is built, so the keys held at opening count: Ctrl shows the logging
    // box, Shift ignores the saved geometry.
    const Qt::KeyboardModifiers modifiers = QApplication::queryKeyboardModifiers();
    buildForm();
    loadPresets();

    SXSettings* settings = SXSettings::sharedInstance();
    const bool debug = (settings && settings->browseDebug() > 0) || (modifiers & Qt::ControlModifier);
    mLogging->setVisible(debug);
    mLogging->setChecked(debug);
    connect(mPresetList, &SXExportPresetListWidget::presetClicked, this, &SXExportDlg2::onPresetClicked);
    connect(mPresetList, &SXExportPresetListWidget::presetEnabled, this, &SXExportDlg2::onPresetEnabled);
    connect(mPresetList, &SXExportPresetListWidget::presetSaveAs, this, &SXExportDlg2::onPresetSaveAs);
    const bool background = SXHostConfig::sharedInstance()->isNotEffectsHDRPortraitOrNoise();
    mBackgroundExport->setVisible(background);
    mBackgroundExport->setChecked(background && settings && settings->exportInBackground());

    setupPanes();

    // Dims the window the dialog runs over (shown while it runs).
    mModalBackground = new TessolModalBackground(parent);
    if (!(modifiers & Qt::ShiftModifier) && settings && !settings->exportDlgGeometry().isEmpty())
        restoreGeometry(settings->exportDlgGeometry());

    mListener = new Listener(this);
    if (VXNDService* service = VXNDService::sharedInstanceAddRef()) {
        service->addListener(mListener, VXNDServiceMsg::kCategoryPresets);
        service->Release();
    }
    // Queued because the signals may be emitted on the service's thread while the slots touch
    // widgets. The slots then run later, on the dialog's own thread.
    connect(this, &SXExportDlg2::refreshPreset, this, &SXExportDlg2::onRefreshPreset, Qt::QueuedConnection);
    connect(this, &SXExportDlg2::deletePreset, this, &SXExportDlg2::onDeletePreset, Qt::QueuedConnection);
}

// Saves the geometry and the ticked presets after a cancel as well as after an export. The
// listener is then removed from the service, detached, which waits out a message in progress, and
// only after that released.
SXExportDlg2::~SXExportDlg2() {
    if (SXSettings* settings = SXSettings::sharedInstance()) {
        settings->setExportDlgGeometry(saveGeometry());
        QList<QByteArray> ids;
        for (SXExportParams2* p : mPresetList->enabledPresets())
            ids << p->mUuid;
        settings->setExportDlgEnabledPresets(ids);
    }
    if (VXNDService* service = VXNDService::sharedInstanceAddRef()) {
        service->removeListener(mListener);
        service->Release();
    }
    mListener->detach();
    mListener->Release();
    // Made on the parent window rather than on the dialog, so it would not go with the dialog's
    // own children.
    delete mModalBackground.data();
    // The panes are deleted with the dialog's widgets, after this part of
    // the dialog is gone: they must not ask it anything then.
    for (SXExportPane* pane : mPanes)
        if (pane) pane->detachDialog();
}

// ---------------------------------------------------------------- form

void SXExportDlg2::buildForm() {
    // Lays out two rows: the preset list, fixed at 270 pixels, beside the options column, which
    // takes the spare width, and below them the button bar. The scroll area stays empty until
    // setupPanes fills it.
    setObjectName(QStringLiteral("SXExportDlg2"));
    resize(700, 608);
    setMinimumWidth(600);
    setWindowTitle(tr("Export"));
    auto* outer = new QVBoxLayout(this);
    outer->setObjectName(QStringLiteral("verticalLayout"));
    outer->setContentsMargins(0, 0, 0, 12);

    auto* top = new QWidget(this);
    top->setObjectName(QStringLiteral("topLayout"));
    auto* topLayout = new QHBoxLayout(top);
    topLayout->setObjectName(QStringLiteral("horizontalLayout_2"));
    auto* presets = new QWidget(top);
    presets->setObjectName(QStringLiteral("presetsLayout"));
    presets->setFixedWidth(270);
    auto* presetsLayout = new QVBoxLayout(presets);
    presetsLayout->setContentsMargins(0, 0, 0, 0);
    QFont large = font();
    large.setPointSizeF(large.pointSizeF() + 2);
    auto* presetsLabel = new TessolLabel(tr("Export Presets"), presets);
    presetsLabel->setObjectName(QStringLiteral("mLabel"));
    presetsLabel->setMaximumHeight(22);
    presetsLabel->setFont(large);
    mPresetList = new SXExportPresetListWidget(presets);
    mPresetList->setFixedWidth(270);
    mPresetList->setFrameShape(QFrame::NoFrame);
    mPresetList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mPresetList->setDropIndicatorShown(true);
    presetsLayout->addWidget(presetsLabel);
    presetsLayout->addWidget(mPresetList);
    auto* options = new QWidget(top);
    options->setObjectName(QStringLiteral("optionsLayout"));
    auto* optionsLayout = new QVBoxLayout(options);
    optionsLayout->setObjectName(QStringLiteral("verticalLayout_2"));
    optionsLayout->setContentsMargins(0, 0, 0, 0);
    auto* optionsLabel = new TessolLabel(tr("Export Options"), options);
    optionsLabel->setObjectName(QStringLiteral("mLabel_2"));
    optionsLabel->setMaximumHeight(22);
    optionsLabel->setFont(large);
    optionsLayout->addWidget(optionsLabel);
    topLayout->addWidget(presets);
    topLayout->addWidget(options, 1);
    outer->addWidget(top, 1);

    auto* bottom = new QWidget(this);
    bottom->setObjectName(QStringLiteral("bottomLayout"));
    bottom->setFixedHeight(26);
    auto* bottomLayout = new QHBoxLayout(bottom);
    bottomLayout->setObjectName(QStringLiteral("horizontalLayout"));
    bottomLayout->setContentsMargins(12, 0, 12, 0);
    mHelpBtn = new TessolToolButton(TessolIcons::kHelp, bottom);
    mHelpBtn->setObjectName(QStringLiteral("helpBtn"));
    mHelpBtn->setFixedSize(16, 16);
    mHelpBtn->setCheckable(false);
    mHelpBtn->setToolTip(tr("Open the Help Webpage"));
    mSavePresetBtn = new TessolButton(tr("Save Preset"), bottom);
    mSavePresetBtn->setObjectName(QStringLiteral("savePresetBtn"));
    mSavePresetBtn->setMinimumWidth(80);
    mLogging = new TessolCheckBox(tr("Enable Logging"), bottom);
    mLogging->setObjectName(QStringLiteral("mLogging"));
    mBackgroundExport = new TessolCheckBox(tr("Background Export"), bottom);
    mBackgroundExport->setObjectName(QStringLiteral("backgroundExport"));
    mResetBtn = new TessolButton(tr("Reset"), bottom);
    mResetBtn->setObjectName(QStringLiteral("resetBtn"));
    mResetBtn->setMinimumWidth(50);
    mCancelBtn = new TessolButton(tr("Cancel"), bottom);
    mCancelBtn->setObjectName(QStringLiteral("cancelBtn"));
    mCancelBtn->setMinimumWidth(50);
    mExportBtn = new TessolButton(tr("Export"), bottom);
    mExportBtn->setObjectName(QStringLiteral("exportBtn"));
    mExportBtn->setMinimumWidth(50);
    // Push buttons in a dialog are auto-default, so Enter would press the focused one, for
    // instance Reset. With that off the key reaches keyPressEvent, which exports. The casts give
    // the braced list one element type.
    for (QPushButton* b : {static_cast<QPushButton*>(mSavePresetBtn), static_cast<QPushButton*>(mResetBtn),
                           static_cast<QPushButton*>(mCancelBtn), static_cast<QPushButton*>(mExportBtn)})
        b->setAutoDefault(false);
    bottomLayout->addWidget(mHelpBtn, 0, Qt::AlignVCenter);
    bottomLayout->addWidget(mSavePresetBtn, 0, Qt::AlignVCenter);
    bottomLayout->addStretch(1);
    bottomLayout->addWidget(mLogging, 0, Qt::AlignVCenter);
    bottomLayout->addWidget(mBackgroundExport, 0, Qt::AlignVCenter);
    bottomLayout->addSpacing(40);
    bottomLayout->addWidget(mResetBtn);
    bottomLayout->addWidget(mCancelBtn, 0, Qt::AlignVCenter);
    bottomLayout->addWidget(mExportBtn, 0, Qt::AlignVCenter);
    outer->addWidget(bottom);

    connect(mHelpBtn, &QToolButton::clicked, this, &SXExportDlg2::onHelp);
    connect(mSavePresetBtn, &QPushButton::clicked, this, &SXExportDlg2::onSavePreset);
    connect(mResetBtn, &QPushButton::clicked, this, &SXExportDlg2::onReset);
    connect(mCancelBtn, &QPushButton::clicked, this, &SXExportDlg2::onCancel);
    connect(mExportBtn, &QPushButton::clicked, this, &SXExportDlg2::onExport);

    mScrollArea = new TessolScrollArea(options);
    // Makes the pane column follow the width of the scroll area. This matters because the
    // horizontal bar is off and wider content could not be scrolled to.
    mScrollArea->setWidgetResizable(true);
    mScrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    optionsLayout->addWidget(mScrollArea, 1);
}

// Refills the list in name order and makes the first ticked preset the current row. When the
// presets cannot be read, the list is left as it was.
void SXExportDlg2::loadPresets() {
    std::vector<SXExportOwner<SXExportParams2>> presets;
    if (logFailure(SXExportMgr::instance()->getExportPresets(&presets), __LINE__)) return;
    // Natural order puts "Preset 2" before "Preset 10", and case is ignored. The stable sort keeps
    // presets of equal name in the order the manager gave them.
    std::stable_sort(presets.begin(), presets.end(), [](const auto& a, const auto& b) {
        return NaturalStringCaseInsensitiveCompareLessThan(a.get()->mName, b.get()->mName);
    });
    mPresetList->clearPresets();
    bool currentSet = false;
    for (const auto& p : presets) {
        const bool checked = mContext.enabledPresetIds.contains(QString::fromUtf8(p.get()->mUuid));
        mPresetList->addPreset(p.get(), false, checked);
        if (checked && !currentSet) {
            // Relies on addPreset having appended the preset as the last row.
            mPresetList->setCurrentRow(mPresetList->count() - 1);
            currentSet = true;
        }
    }
}

void SXExportDlg2::setupPanes() {
    mPaneColumn = new TessolPanes();
    mPaneColumn->setObjectName(QStringLiteral("exportPanes"));
    mScrollArea->setWidget(mPaneColumn);
    // The position in this table is also the index in mPanes, so the kSXExportPane constants must
    // match the table order; the static_casts to concrete pane types rest on it. A reserved slot
    // creates no pane, which is why users of mPanes test the entry first.
    const auto& table = sxExportPaneTable();
    for (size_t i = 0; i < table.size(); ++i) {
        if (!table[i].create) continue; // a reserved slot
        auto* frame = new TessolPane();
        SXExportPane* pane = table[i].create(frame, this);
        pane->setPaneID(QString::fromLatin1(table[i].id));
        frame->setBody(pane);
        frame->setRightHeaderWidget(pane->createHeader());
        mPaneColumn->addPane(frame);
        // Connected only once the pane is built and placed, so nothing it emits before that is
        // taken for an edit.
        connect(pane, &SXExportPane::paramsChanged, this, &SXExportDlg2::onParamsChanged);
        mPanes[i] = pane;
    }
}

// ---------------------------------------------------------------- run

bool SXExportDlg2::run(std::vector<SXExportParams2*>* presets) {
    // The endings follow the counts: 12 photos in 3 folders give "Export - 12 Photos in 3
    // Folders", and 1 photo with a folder count of 0 gives "Export - 1 Photo".
    const QString photos = QString::number(mContext.photoCount);
    const QString photoPlural = mContext.photoCount >= 2 ? QStringLiteral("s") : QString();
    if (mContext.folderCount != 0)
        setWindowTitle(tr("Export - %1 Photo%2 in %3 Folder%4")
                           .arg(photos, photoPlural, QString::number(mContext.folderCount),
                                mContext.folderCount >= 2 ? QStringLiteral("s") : QString()));
    else
        setWindowTitle(tr("Export - %1 Photo%2").arg(photos, photoPlural));

    // Comes before a preset is selected, because selectPreset loads the resize pane at once.
    // Without photo metadata the reference size is 0 by 0.
    if (auto* resize = static_cast<SXExportResizePane*>(mPanes[kSXExportPaneResize])) {
        SXExportPhoto* photo = currentPhoto();
        if (photo && photo->mMetadata)
            resize->setReferenceSize(float(photo->mMetadata->width), float(photo->mMetadata->height));
        else
            resize->setReferenceSize(0, 0);
    }
    // A remembered preset that cannot be loaded leaves mCurrent null. onParamsChanged,
    // onSavePreset and onExport then call selectPreset(nullptr), which takes the default preset.
    if (!mContext.lastPresetId.isEmpty()) {
        SXExportParams2* last = nullptr;
        logFailure(SXExportMgr::instance()->getExportPreset(mContext.lastPresetId.toStdString(), &last),
                   __LINE__);
        if (last) {
            // Takes over the reference from getExportPreset; selectPreset adds one of its own for
            // mCurrent.
            SXExportOwner<SXExportParams2> hold(last);
            if (isLoggingEnabled()) VXLog("Export: Current settings is: %s.\n", last->mUuid.constData());
            // The row's own object, so the list and the panes edit one preset.
            SXExportParams2* listed = nullptr;
            const int row = mPresetList->rowOfId(last->mUuid);
            if (row >= 0) listed = mPresetList->presetAt(row);
            selectPreset(listed ? listed : last);
            if (!last->mName.isEmpty() && row >= 0) {
                // The preset is already selected, so moving the highlight must not set off the
                // list's slots. The earlier blocking state is put back rather than simply cleared.
                const bool blocked = mPresetList->blockSignals(true);
                mPresetList->setCurrentRow(row);
                mPresetList->blockSignals(blocked);
            }
        }
    } else {
        SXExportOwner<SXExportParams2> preset(defaultParams());
        selectPreset(preset.get());
    }

    if (mModalBackground) mModalBackground->showBackground();
    setFocus();
    const int result = exec();
    if (mModalBackground) mModalBackground->hideBackground();

    // Reached after Cancel as well as after Export: edits are stored and the last preset is
    // remembered either way.
    if (mCurrent) {
        if (mEdited) {
            // From here on onServiceMessages ignores new messages, so a change announced while the
            // prompt is open cannot reload the preset being saved.
            mClosing.exchange(true);
            storeParams(mCurrent.get());
            if (mCurrent.get()->isChanged()) logFailure(askToSaveOnClose(mCurrent.get()), __LINE__);
        }
        if (isLoggingEnabled())
            VXLog("Export: Saving current settings as: %s.\n", mCurrent.get()->mUuid.constData());
        if (SXSettings* settings = SXSettings::sharedInstance())
            settings->setExportDlgLastPreset(QString::fromUtf8(mCurrent.get()->mUuid));
    }
    // Past this point the caller owns one reference to each preset returned.
    if (result != QDialog::Accepted) return false;
    *presets = collectPresets();
    if (mLogging->isChecked()) SXExportMgr::setExportLogLevel(2);
    return true;
}

// Sets the resize box of the manager's default preset to the size of the current photo, or to 0 by
// 0 without metadata. The resize part is marked changed only if a value differs. The caller owns
// the returned reference; null means there is no default preset.
SXExportParams2* SXExportDlg2::defaultParams() {
    SXExportParams2* preset = SXExportMgr::instance()->getDefaultPreset();
    if (!preset) return nullptr;
    float width = 0, height = 0;
    if (SXExportPhoto* photo = currentPhoto(); photo && photo->mMetadata) {
        width = float(photo->mMetadata->width);
        height = float(photo->mMetadata->height);
    }
    SXExportResizeParams* resize = preset->resizeParams();
    if (resize->mWidth != width || resize->mHeight != height) {
        resize->mWidth = width;
        resize->mHeight = height;
        resize->mChanged = true;
    }
    return preset;
}

// ---------------------------------------------------------------- current preset

void SXExportDlg2::selectPreset(SXExportParams2* preset) {
    // Selecting the current preset again does nothing, so the panes are not reloaded. Null asks
    // for the default preset.
    if (preset && preset == mCurrent.get()) return;
    if (SXExportParams2* old = mCurrent.get()) {
        // Only a default preset is saved silently when it is left. Another one keeps its changed
        // mark, and askToSaveChangedPresets asks about it at export if it is ticked.
        if (old->isChanged() && old->mIsDefault) logFailure(savePreset(old), __LINE__);
        mCurrent.reset();
    }
    bool enabled = true;
    SXExportOwner<SXExportParams2> chosen;
    if (!preset)
        chosen = SXExportOwner<SXExportParams2>(defaultParams());
    else {
        // mCurrent needs a reference of its own, as the caller keeps the one it passed.
        chosen = SXExportOwner<SXExportParams2>(SXExportRetain(preset));
        enabled = mPresetList->isPresetEnabled(preset);
    }
    if (chosen) {
        mCurrent = std::move(chosen);
        showParams();
        enablePanes(enabled);
    }
    // Cleared last, so a paramsChanged emitted while the panes load does not count as an edit.
    mEdited = false;
}

void SXExportDlg2::showParams() {
    SXExportParams2* current = mCurrent.get();
    if (!current) return;
    if (SXExportPane* resize = mPanes[kSXExportPaneResize]) {
        // With signals let through, paramsChanged could run onParamsChanged here and store panes
        // not yet loaded into the preset.
        const bool blocked = resize->blockSignals(true);
        resize->setPaneAvailable(!current->mExportOriginal);
        resize->blockSignals(blocked);
    }
    for (SXExportPaneIndex i : sxExportPaneCallOrder())
        if (mPanes[i]) mPanes[i]->loadParams(current);
    // Showing a preset is not an edit, so the low-space message box is held back.
    updateEstimate(false);
    mBackgroundExport->setCheckedAndBlockSignals(current->mAsync);
}

void SXExportDlg2::storeParams(SXExportParams2* preset) {
    // Null is ignored, so callers may pass mCurrent.get() unchecked. The panes write in the same
    // order in which showParams loads them, and mEdited is left alone.
    if (!preset) return;
    for (SXExportPaneIndex i : sxExportPaneCallOrder())
        if (mPanes[i]) mPanes[i]->saveParams(preset);
}

void SXExportDlg2::enablePanes(bool enabled) {
    // Enabled follows the preset's tick, while available follows its settings: metadata and
    // sharpening are unavailable when the original is exported. The resize pane depends on the
    // same flag, but showParams and onParamsChanged take care of it.
    for (SXExportPane* pane : mPanes)
        if (pane) pane->setPaneEnabled(enabled);
    SXExportParams2* current = mCurrent.get();
    if (!current) return;
    if (auto* name = static_cast<SXExportNamePane*>(mPanes[kSXExportPaneName])) {
        name->setFileType(current->mFileType);
        name->setPaneAvailable(true);
    }
    for (SXExportPaneIndex i : {kSXExportPaneMetadata, kSXExportPaneSharpening})
        if (mPanes[i]) mPanes[i]->setPaneAvailable(!current->mExportOriginal);
}

void SXExportDlg2::refreshFromPanes() {
    // Does the storing part of onParamsChanged without marking an edit, recomputing the estimates
    // or selecting a default preset.
    if (!mCurrent) return;
    storeParams(mCurrent.get());
    mPresetList->updatePreset(mCurrent.get());
}

void SXExportDlg2::onParamsChanged() {
    if (!mCurrent) selectPreset(nullptr);
    if (!mCurrent) return;
    // run() stores the panes and offers to save on closing only when this is set.
    mEdited = true;
    SXExportParams2* current = mCurrent.get();
    // Must come first: the steps below read mExportOriginal and mFileType from the preset, not
    // from the panes.
    storeParams(current);
    if (SXExportPane* resize = mPanes[kSXExportPaneResize]) {
        // Blocked so that a paramsChanged caused by the switch does not enter this slot again.
        const bool blocked = resize->blockSignals(true);
        resize->setPaneAvailable(!current->mExportOriginal);
        resize->blockSignals(blocked);
    }
    for (SXExportPaneIndex i : {kSXExportPaneMetadata, kSXExportPaneSharpening})
        if (mPanes[i]) mPanes[i]->setPaneAvailable(!current->mExportOriginal);
    if (auto* name = static_cast<SXExportNamePane*>(mPanes[kSXExportPaneName]))
        name->setFileType(current->mFileType);
    mPresetList->updatePreset(current);
    updateEstimate(true);
}

// ---------------------------------------------------------------- estimates

void SXExportDlg2::updateEstimate(bool warn) {
    // Builds two texts: the size of one reference photo for the file type pane, and the total for
    // the whole list with the destination's free space for the location pane. Without a preset or
    // a photo the first text is empty and the total is 0.
    SXExportParams2* current = mCurrent.get();
    SXExportPhotoList* list = mContext.photoList.get();
    SXExportPhoto* reference = nullptr;
    if (list && list->size() > 0) reference = list->current() ? list->current() : list->at(0);

    mEstimatedSizeText.clear();
    double sum = 0;
    if (current && reference) {
        // In megabytes: 3.6 reads "4MB", 0.42 reads "0.4MB" and 0.02 reads "20KB". Anything
        // smaller than 1KB still reads "1KB", and 0 leaves the text empty.
        const double size = SXExportMgr::estimateFileSize(current, reference);
        // Below a twentieth of a megabyte one decimal would read "0.0MB":
        // such a size is told in kilobytes.
        if (size >= 0.05)
            mEstimatedSizeText =
                tr("Estimated File Size is %1MB").arg(QString::number(size, 'f', size < 1.0 ? 1 : 0));
        else if (size > 0)
            mEstimatedSizeText =
                tr("Estimated File Size is %1KB").arg(std::max<qint64>(1, qint64(size * 1000)));
        // Every photo is estimated on its own, so the cost of each pane change grows with the
        // length of the list.
        for (int32_t i = 0; i < list->size(); ++i)
            sum += SXExportMgr::estimateFileSize(current, list->at(i));
    }
    if (auto* fileType = static_cast<SXExportFileTypePane*>(mPanes[kSXExportPaneFileType]))
        fileType->setEstimatedSizeText(mEstimatedSizeText);

    float freeGB = 0;
    QString available;
    // Counts in decimal units. 500000000 free bytes read "500.0MB" when megabytes are allowed and
    // "0.5GB" otherwise. A negative count leaves available empty and freeGB at 0. The only marker
    // in the text is %2, and arg() fills the lowest-numbered marker it finds.
    auto query = [&](const QString& folder, bool allowMB, bool gbOnly) {
        const int64_t bytes = SXExportMgr::freeBytes(folder);
        if (bytes < 0) return;
        freeGB = float(double(bytes) / 1e9);
        if (gbOnly || !allowMB || freeGB > 1.0f)
            available = tr(" (%2GB Available)").arg(QString::number(double(freeGB), 'f', 1));
        else
            available = tr(" (%2MB Available)").arg(QString::number(double(bytes) / 1e6, 'f', 1));
    };
    if (current) {
        // Photos on several volumes have no single free space to tell, so the same-folder query is
        // made for one volume only, on the folder of the reference photo.
        if (mContext.volumeCount == 1 && current->mDest == SXExportParams2::kDestSameFolder && reference) {
            VXQtPath path;
            if (reference->path(&path) == kVXNoErr && !path.isEmpty()) query(queryFolder(path), false, true);
        } else if (current->mDest == SXExportParams2::kDestOtherFolder && !current->mDestFolder.isEmpty()) {
            const QString folder = current->mDestFolder.toString().size() > 3
                                       ? current->mDestFolder.toString()
                                       : current->mDestFolder.toString();
            query(folder, true, false);
        } else if (current->mDest == SXExportParams2::kDestDesktop) {
            query(VXQtPathUtils::desktopPath().toString(), false, true);
        }
    }
    // A folder still to be chosen has no free space to tell: the line says
    // what is missing.
    const bool folderToChoose =
        current && current->mDest == SXExportParams2::kDestOtherFolder && current->mDestFolder.isEmpty();
    if (available.isEmpty()) {
        available = folderToChoose ? tr(" (choose a folder)") : tr(" (Not Available)");
        mLastWarnedFreeGB = 0;
    }
    // Small photos need less than a megabyte each: below one the estimate
    // is told in kilobytes rather than as "0MB".
    QString needed;
    // The total is in megabytes: 2500 reads "2.5GB", 640.8 reads "640MB" because the fraction is
    // cut, and 0.25 reads "250KB". A total of 0 reads "0MB".
    if (sum > 1000)
        needed = tr("%1GB").arg(QString::number(sum / 1000, 'f', 1));
    else if (sum >= 1 || sum <= 0)
        needed = tr("%1MB").arg(qint64(sum));
    else
        needed = tr("%1KB").arg(std::max<qint64>(1, qint64(sum * 1000)));
    // One arg() call takes both texts, so a percent sign in the first could not be mistaken for a
    // marker of the second.
    mEstimatedSpaceText = tr("Estimated Space Needed %1%2").arg(needed, available);
    if (auto* location = static_cast<SXExportLocationPane*>(mPanes[kSXExportPaneLocation]))
        location->setEstimatedSpaceText(mEstimatedSpaceText);

    if (warn) {
        // The total is in megabytes and freeGB in gigabytes, hence the division: a total of 2500
        // is compared as 2.5. freeGB stays 0 when no figure was read, and then nothing is
        // compared.
        if (freeGB != 0 && sum / 1000 > double(freeGB) && freeGB != mLastWarnedFreeGB)
            TessolMessageBox::warning(SXExportMgr::mainWindow(), tr("Not Enough Space"),
                                      tr("The destination does not have enough space."));
        mLastWarnedFreeGB = freeGB;
    }
}

// Adds the current preset when the list counts it as enabled but its object is not among the
// ticked ones. The space check, collectPresets and exportItemCount share this method, so they
// agree on what is exported. The pointers are borrowed; no reference is added.
std::vector<SXExportParams2*> SXExportDlg2::presetsToExport() const {
    std::vector<SXExportParams2*> out = mPresetList->enabledPresets();
    SXExportParams2* current = mCurrent.get();
    if (current && std::find(out.begin(), out.end(), current) == out.end() &&
        mPresetList->isPresetEnabled(current))
        out.push_back(current);
    return out;
}

bool SXExportDlg2::checkSpaceForExport() {
    // Exactly the presets the export will run: an unticked current preset
    // is not exported, so its destination must not refuse the export.
    for (SXExportParams2* p : presetsToExport()) {
        QString message;
        // The first preset that does not fit stops the export, with the text hasEnoughSpace
        // supplied, and the dialog stays open.
        if (!SXExportMgr::hasEnoughSpace(p, mContext.photoList.get(), isLoggingEnabled() ? 1 : 0, &message)) {
            TessolMessageBox::warning(SXExportMgr::mainWindow(), tr("Not Enough Space! "), message);
            VXLogUTF8("Export: Warned user there is not enough space for export.\n");
            return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------- export

void SXExportDlg2::onExport() {
    // Each step that can stop the export comes before the save prompts and accept(), so a refused
    // export leaves the dialog open and saves no preset.
    if (!mCurrent) selectPreset(nullptr);
    storeParams(mCurrent.get());
    for (SXExportPaneIndex i : {kSXExportPaneFileType, kSXExportPaneLocation})
        if (mPanes[i] && !mPanes[i]->validate()) return;
    // These panes are validated only while enabled, so one that is switched off cannot hold up the
    // export. File type and location are validated regardless.
    for (SXExportPaneIndex i : {kSXExportPaneResize, kSXExportPaneName, kSXExportPaneWatermark,
                                kSXExportPaneMetadata, kSXExportPaneSharpening})
        if (mPanes[i] && mPanes[i]->isEnabled() && !mPanes[i]->validate()) return;
    if (!checkSpaceForExport()) return;
    SXSettings* settings = SXSettings::sharedInstance();
    if (mPresetList->enabledCount() > 1 && settings && settings->exportShowMultiplePresetWarning()) {
        TessolMessageBox box(QMessageBox::Warning, tr("Multiple Presets Enabled"),
                             tr("You have multiple export presets enabled. All enabled presets will be "
                                "applied to the selected photos."),
                             QMessageBox::Ok | QMessageBox::Cancel, SXExportMgr::mainWindow());
        box.setInformativeText(QString());
        box.setDontShowMeThisAgain(false);
        if (box.exec() == QMessageBox::Cancel) return;
        // The choice not to see the warning again is kept only when the export goes on; Cancel has
        // returned by now.
        if (box.isDontShowMeThisAgainChecked()) settings->setExportShowMultiplePresetWarning(false);
    }
    askToSaveChangedPresets();
    accept();
}

// Answering No clears only the changed mark. The edited values stay in the object and still apply
// to this export.
void SXExportDlg2::askToSaveChangedPresets() {
    for (SXExportParams2* p : mPresetList->enabledPresets()) {
        if (!p->isChanged()) continue;
        const auto answer = TessolMessageBox::question(
            SXExportMgr::mainWindow(), tr("Save Preset"),
            tr("The settings for preset \"%1\" have changed. Do you want to save them?").arg(p->mName),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
        if (answer == QMessageBox::Yes)
            logFailure(savePreset(p), __LINE__);
        else
            p->setChanged(false);
    }
}

// A preset that is not in the list is saved without a question. A listed one is saved only after
// Yes, and goes through the name dialog when it has no identifier yet.
VXResult SXExportDlg2::askToSaveOnClose(SXExportParams2* preset) {
    if (!preset) return kVXNoErr;
    if (mPresetList->containsPresetId(preset)) {
        const auto answer = TessolMessageBox::question(SXExportMgr::mainWindow(), tr("Save Preset"),
                                                       tr("Do you want to save these settings?"),
                                                       QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
        if (answer != QMessageBox::Yes) return kVXNoErr;
        if (!preset->mUuid.isEmpty()) return savePreset(preset);
        return saveAsNewPreset(preset);
    }
    return savePreset(preset);
}

VXResult SXExportDlg2::savePreset(SXExportParams2* preset) {
    std::string id;
    // The identifier handed back in id is not used; callers read mUuid from the preset.
    return SXExportMgr::instance()->saveExportPreset(preset, &id);
}

std::vector<SXExportParams2*> SXExportDlg2::collectPresets() {
    if (!mCurrent) selectPreset(nullptr);
    storeParams(mCurrent.get());
    std::vector<SXExportParams2*> out;
    // The one background box decides for all presets exported together, so a preset with another
    // setting is switched over and marked changed. The GPU is used only when the export does not
    // run in the background.
    for (SXExportParams2* p : presetsToExport()) {
        const bool async = mBackgroundExport->isChecked();
        if (p->mAsync != async) {
            p->mAsync = async;
            p->mChanged = true;
        }
        p->mUseGPU = !async;
        // Gives the caller a reference that stays valid after the dialog and its list are gone.
        p->AddRef();
        out.push_back(p);
    }
    return out;
}

// 12 photos and 3 presets to export give 36 items. Without a photo list one photo is assumed.
int SXExportDlg2::exportItemCount() const {
    const int photos = mContext.photoList ? mContext.photoList.get()->size() : 1;
    return photos * int(presetsToExport().size());
}

SXExportPhoto* SXExportDlg2::currentPhoto() const {
    // The photo the list marks as current, or else its first one. The pointer is borrowed from the
    // list.
    SXExportPhotoList* list = mContext.photoList.get();
    if (!list || list->size() == 0) return nullptr;
    return list->current() ? list->current() : list->at(0);
}

// Either the manager's log level or the dialog's own box turns logging on. run() raises the level
// itself only after the dialog is accepted.
bool SXExportDlg2::isLoggingEnabled() const {
    return SXExportMgr::exportLogLevel() != 0 || (mLogging && mLogging->isChecked());
}

// ---------------------------------------------------------------- presets

void SXExportDlg2::onSavePreset() {
    if (!mCurrent) selectPreset(nullptr);
    if (!mCurrent) return;
    storeParams(mCurrent.get());
    SXExportParams2* current = mCurrent.get();
    // A preset without an identifier is not stored yet, so it is named and saved itself. One that
    // has an identifier is copied, and the copy is what gets the new name.
    if (current->mUuid.isEmpty()) {
        logFailure(saveAsNewPreset(current), __LINE__);
        return;
    }
    SXExportOwner<SXExportParams2> copy(current->copy(false));
    logFailure(saveAsNewPreset(copy.get(), current), __LINE__);
    if (mCurrent.get() != copy.get()) {
        mCurrent = SXExportOwner<SXExportParams2>(SXExportRetain(copy.get()));
        mEdited = false;
    }
    if (mPresetList->containsPreset(copy.get())) {
        // mCurrent is the copy by now, so only the highlight has to move.
        const bool blocked = mPresetList->blockSignals(true);
        mPresetList->setCurrentPreset(copy.get());
        mPresetList->blockSignals(blocked);
    }
    if (isLoggingEnabled())
        VXLog("Export: Making a copy of current settings as: %s.\n", copy.get()->mUuid.constData());
}

// changesFrom is the preset whose unsaved edits move into the new one; they are discarded there
// once the name is accepted. A cancelled name dialog also returns kVXNoErr, so the result does not
// tell whether a preset was made.
VXResult SXExportDlg2::saveAsNewPreset(SXExportParams2* preset, const SXExportParams2* changesFrom) {
    if (!preset) return VXLogEvent(kVXErrBadArgument, kLogSource, __LINE__);
    // Keeps preset alive to the end, even if the list calls below make the dialog let go of other
    // references to it.
    SXExportOwner<SXExportParams2> hold(SXExportRetain(preset));
    SXExportPresetNameDlg dialog(SXExportMgr::mainWindow() ? SXExportMgr::mainWindow() : this, preset);
    if (dialog.exec() != SXExportPresetNameDlg::kAccepted) return kVXNoErr;
    if (changesFrom && !changesFrom->mUuid.isEmpty()) mPresetList->discardChanges(changesFrom);
    // selectPreset saves presets with this mark without asking, which is not wanted for one the
    // user has named.
    preset->mIsDefault = false;
    const VXResult err = logFailure(savePreset(preset), __LINE__);
    mPresetList->addPreset(preset, true, false);
    mPresetList->setCurrentPreset(preset);
    mPresetList->setPresetChecked(preset, true);
    // The new row has just been ticked, and the panes follow the tick.
    enablePanes(true);
    return err;
}

void SXExportDlg2::onPresetSaveAs(SXExportParams2* preset) {
    if (!preset) return;
    // Works on a copy, so the listed preset keeps its identifier and name. It is passed along as
    // the source of the edits.
    SXExportOwner<SXExportParams2> copy(preset->copy(false));
    logFailure(saveAsNewPreset(copy.get(), preset), __LINE__);
}

void SXExportDlg2::onPresetClicked(bool checked, SXExportParams2* preset) {
    selectPreset(preset);
    // selectPreset returns early for the current preset, so the tick has to be applied here as
    // well.
    if (preset) enablePanes(checked);
}

void SXExportDlg2::onPresetEnabled(bool checked, SXExportParams2* preset) {
    // The panes show only the current preset, so the tick of another one must not switch them.
    if (preset && preset == mCurrent.get()) enablePanes(checked);
    if (auto* name = static_cast<SXExportNamePane*>(mPanes[kSXExportPaneName])) name->updateExample();
}

void SXExportDlg2::onReset() {
    mPresetList->reset();
}

void SXExportDlg2::onCancel() {
    reject();
}

void SXExportDlg2::onHelp() {
    // The maker's site, as the application's other help links.
    QUrl url(QStringLiteral("https://www.tessolsoftware.com/videos"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("fwp_video_library_categories"), QStringLiteral("export"));
    url.setQuery(query);
    QDesktopServices::openUrl(url);
}

// ---------------------------------------------------------------- preset service

void SXExportDlg2::onServiceMessages(const QList<VXNDServiceRecord>& records) {
    // Runs on whatever thread the service calls from, under the listener's lock. It may read
    // mClosing, which is atomic, and emit the queued signals, but must not touch widgets or
    // mCurrent.
    if (mClosing.load()) return;
    // The dialog's own saves are announced on the dialog's thread while
    // the save runs; saves from any other thread are outside changes.
    const bool ownThread = QThread::currentThread() == thread();
    for (const VXNDServiceRecord& record : records) {
        // The dialog's objects already hold what it has just saved, so a reload would bring
        // nothing new.
        if (ownThread && record.context == kOwnSaveContext) continue;
        switch (record.type) {
        case VXNDServiceRecord::kPresetAdded:
        case VXNDServiceRecord::kPresetChanged:
            emit refreshPreset(record.guid.toStdString());
            break;
        case VXNDServiceRecord::kPresetDeleted:
            emit deletePreset(record.guid.toStdString());
            break;
        default:
            break;
        }
    }
}

void SXExportDlg2::onRefreshPreset(std::string identifier) {
    const QByteArray id = QByteArray::fromStdString(identifier);
    const bool isCurrent = mCurrent && mCurrent.get()->mUuid == id;
    // Only presets the dialog shows: messages of other preset kinds pass
    // by.
    if (!isCurrent && !mPresetList->containsId(id)) return;
    SXExportParams2* loaded = nullptr;
    logFailure(SXExportMgr::instance()->getExportPreset(identifier, &loaded), __LINE__);
    // The preset may have gone between the message and this queued call. The row and the current
    // preset then stay as they are.
    if (!loaded) {
        VXLog("Export: Preset %s changed, but not found.\n", identifier.c_str());
        return;
    }
    SXExportOwner<SXExportParams2> hold(loaded);
    if (isCurrent) {
        // The stored version replaces the current object, and the panes are loaded again from it.
        mCurrent = SXExportOwner<SXExportParams2>(SXExportRetain(loaded));
        showParams();
    }
    mPresetList->updatePreset(loaded);
}

void SXExportDlg2::onDeletePreset(std::string identifier) {
    const QByteArray id = QByteArray::fromStdString(identifier);
    if (mCurrent && mCurrent.get()->mUuid == id) {
        mEdited = false;
        // Emptied before selectPreset runs. Otherwise the deleted preset would count as the one
        // being left and, if it is a changed default, be saved again.
        mCurrent.reset();
        selectPreset(nullptr);
    }
    mPresetList->removePresetById(id);
}

// ---------------------------------------------------------------- events

void SXExportDlg2::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Escape:
        // Escape is accepted even while the Cancel button is disabled, so QDialog does not close
        // the window on its own.
        if (mCancelBtn->isEnabled()) reject();
        event->accept();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter takes the same way as the Export button, with its checks, and not straight to
        // accept().
        onExport();
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void SXExportDlg2::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Done on each show, after QDialog has handled the event, in the order used for loading and
    // storing.
    for (SXExportPaneIndex i : sxExportPaneCallOrder())
        if (mPanes[i]) mPanes[i]->activate();
}

// ---------------------------------------------------------------- installation

void SXExportDlg2::install() {
    // The lambda captures nothing, so it can be called long after install() returns. Each call
    // builds a dialog on the stack, which is destroyed after the chosen presets are handed over.
    SXExportMgr::setExportDialog(
        [](SXExportContext& context, QWidget* parent, QStringList* chosen) -> VXResult {
            SXExportDlg2 dialog(context, parent);
            std::vector<SXExportParams2*> presets;
            // A cancel returns kVXNoErr too and leaves chosen and chosenPresets as they were.
            if (!dialog.run(&presets)) return kVXNoErr;
            context.chosenPresets.clear();
            // The identifiers are appended to chosen, which must not be null, and the objects go
            // to chosenPresets. The objects also carry edits that were not saved, which an
            // identifier alone could not give.
            for (SXExportParams2* p : presets) {
                *chosen << QString::fromUtf8(p->mUuid);
                context.chosenPresets.emplace_back(p); // takes the reference
            }
            return kVXNoErr;
        });
}

#include "moc_sxexportdlg2.cpp"
