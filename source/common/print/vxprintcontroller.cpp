/*
 * Runs one print session: it gathers the photos, sets up a QPrinter from the stored settings,
 * shows the dialog and stores what the user chose. print() drives the steps, and the printer
 * exists only between beginRun and endRun. The item list is shared under the recursive mMutex,
 * while load events wait in a queue of their own until a timer on the controller's thread drains
 * it. Changes that affect the pages meet in scheduleUpdate, which turns a burst into few calls of
 * the refresh handler. Most printer setters write to the QPrinter and then save through
 * savePrinterSettings.
 */
#include "vxprintcontroller.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPageLayout>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStandardPaths>

#include "brcompareviewloadcmd.h"
#include "brdetailviewcache.h"
#include "sxsettings.h"
#include "sxsoftproof.h"
#include "sxutils.h"
#include "vxprinterinfomgr.h"
#include "vx/core/VXLog.h"
#include "vx/corefoundation/CFData.h"
#include "vx/framework/VXConfig.h"
#include "vx/framework/VXExploreSearch.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/imaging/VXColorProfile.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vx/widgets/TessolMessageBox.h"

const char* const kVXPrintControllerLogName = "source/common/vxprintcontroller.qt";

VXResult VXPrintControllerLogged(VXResult code, int line) {
    return VXLogEvent(code, kVXPrintControllerLogName, line);
}

namespace {

// One factory serves all controllers. It is created at first use, so it can be set before a
// controller exists.
VXPrintController::DialogFactory& dialogFactory() {
    static VXPrintController::DialogFactory factory;
    return factory;
}

// Printers whose driver keeps its own resolution.
bool keepsOwnResolution(const QString& printerName) {
    // Found anywhere in the name, in upper or lower case. For such a printer the chosen resolution
    // is remembered and saved but not passed to the QPrinter.
    return printerName.toLower().contains(QLatin1String("canon"));
}

constexpr int kUpdateIntervalMs = 200;
constexpr int kUpdateLongestWaitMs = 1000;
constexpr int kEventIntervalMs = 10;
} // namespace

void VXPrintController::setDialogFactory(DialogFactory factory) {
    dialogFactory() = std::move(factory);
}

// print() asks this first, because calling an empty std::function throws.
bool VXPrintController::hasDialogFactory() {
    return bool(dialogFactory());
}

VXPrintController::VXPrintController(QObject* parent)
    : QObject(parent), mPrintItems(new VXPrintViewItems), mWatermark(new SXWatermarkPreset2),
      mSoftProof(std::make_unique<SXSoftProof>(nullptr)), mSelf(std::make_shared<JobGuard>()) {
    // The guard is shared, so it can outlive the controller. A completion has to take its lock and
    // check this pointer before it touches the controller.
    mSelf->controller = this;
    // A client of the preview service: every job carries its id, so the
    // dialog's close drops them all at once.
    if (VXPreviewSvc* service = VXPreviewSvc::sharedInstance(); service && !service->isShutDown())
        mPreviewClientID = service->registerClient(QStringLiteral("VXPrintController"));
    mSoftProof->setSimulatePaperAndInk(true);
    mAreaSettings = VXPrintAreaPreset::defaultSettings();
    // The preset's filled 5 x 7 area gives way to a fitted custom one with an invalid size of -1 x
    // -1. setupPrinter hands this record to the settings, which may overwrite it with the
    // printer's stored area.
    mAreaSettings.mSizeType = kVXPrintAreaSizeCustom;
    mAreaSettings.mSize = QSizeF(-1, -1);
    mAreaSettings.mFittingType = kVXPrintAreaFit;
    reloadColorProfiles();
    // The print log channel's level comes from the diagnostics
    // configuration, and follows it when it changes.
    auto readLevel = [](VXConfig* config) {
        printLogParams().level =
            config ? config->valueInt(QStringLiteral("print"), QStringLiteral("print_log_level"), 0) : 0;
        printLogParams().flags = VXQtLog::kLogToFile;
    };
    VXConfig* config = VXConfig::sharedInstance();
    readLevel(config);
    static std::once_flag registered;
    // The channel belongs to the process and readLevel captures no controller, so one registration
    // serves later controllers and does not depend on the life of this one.
    std::call_once(registered, [&] {
        if (config) config->registerCallback(QStringLiteral("print"), readLevel);
    });
    // Neither timer starts here: the event timer runs while the dialog is open, the update timer
    // from the first request for a refresh.
    mEventTimer.setInterval(kEventIntervalMs);
    connect(&mEventTimer, &QTimer::timeout, this, [this] { drainEvents(); });
    mUpdateTimer.setInterval(kUpdateIntervalMs);
    connect(&mUpdateTimer, &QTimer::timeout, this, &VXPrintController::onUpdateTimeout);
    static std::once_flag metaType;
    // A queued signal can carry its argument only if the type is registered, so this has to happen
    // before the first emission.
    std::call_once(metaType, [] {
        qRegisterMetaType<VXPrintController::WatermarkBaseImage>("VXPrintController::WatermarkBaseImage");
    });
    // Queued, because the signal is emitted with mMutex held; the handler then runs from the event
    // loop after the lock is gone.
    connect(this, &VXPrintController::watermarkBaseImageChange, this,
            &VXPrintController::onWatermarkBaseImageChange, Qt::QueuedConnection);
}

VXPrintController::~VXPrintController() {
    {
        // Completions that arrive from now on find no controller; one that
        // runs now is waited for.
        std::lock_guard<std::mutex> lock(mSelf->lock);
        mSelf->controller = nullptr;
    }
    // The running document build ends first; the queued ones are dropped.
    if (mDocLoader) mDocLoader->stopAndWait();
    mDocLoader.reset();
    // The client's preview jobs are dropped before the items they work for are cleared.
    if (VXPreviewSvc* service = previewService()) service->clearProcessingByClient(mPreviewClientID, {});
    if (mResultView) mResultView->Release();
    {
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        mPrintItems->clear();
    }
    mPrintItems->Release();
    clearPrerendered();
    if (mWatermarkImage) VXImageRelease(mWatermarkImage);
    mWatermark->Release();
}

// Both lists are emptied first, so a failed query leaves its list empty instead of showing old
// names.
void VXPrintController::reloadColorProfiles() {
    mIccProfiles.clear();
    mPrinterProfiles.clear();
    std::vector<VXColorProfileDesc> list;
    if (VXColorProfileGetICCProfilesCopy(&list) == kVXNoErr)
        for (const auto& d : list)
            mIccProfiles.append(QString::fromStdString(VXColorProfileDescGetDisplayName(d)));
    if (VXColorProfileGetPrinterProfilesCopy(&list) == kVXNoErr)
        for (const auto& d : list)
            mPrinterProfiles.append(QString::fromStdString(VXColorProfileDescGetDisplayName(d)));
}

// ---- what is printed ------------------------------------------------------------------------

void VXPrintController::setSelection(VXExploreService* service, const QList<VXExploreKey>& keys,
                                     const VXExploreKey& start) {
    // Keys and paths exclude each other: each setter empties the other's list, and collectItems
    // goes by path as soon as one path is set.
    mExploreService = service;
    mSelectionKeys = keys;
    mStartKey = start;
    mSelectionPaths.clear();
}

void VXPrintController::setSelectionPaths(const QStringList& paths) {
    mSelectionPaths = paths;
    mSelectionKeys.clear();
    mExploreService = nullptr;
}

// Fills the item list from the first source present: the module's open document, then paths, then
// catalog keys. The first photo that cannot be read ends the loop, and the ones added before it
// stay in the list.
VXResult VXPrintController::collectItems() {
    if (mModule) {
        // The module's open document: one item without key, its preview
        // made now.
        VXPrintViewItem* item = new VXPrintViewItem;
        item->mPrintChecked = true;
        item->mPluginInterface = mModule;
        // The preview is made before the lock is taken, so other threads can use the list
        // meanwhile. If it fails, the item is not added.
        VXResult err = loadPreview(item);
        if (err == kVXNoErr) {
            std::lock_guard<std::recursive_mutex> lock(mMutex);
            mPrintItems->add(item);
            mPrintItems->setCurrent(VXExploreKey());
        }
        item->Release();
        if (err && err != kVXErrCancelled) return VXPrintControllerLogged(err, __LINE__);
        return err;
    }
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    mPrintItems->clearMarks();
    // Counts only the items kept, so the order has no gaps: of three catalog keys with the second
    // unsupported, the others get 0 and 1.
    int32_t order = 0;
    VXResult result = kVXNoErr;
    const bool byPath = !mSelectionPaths.isEmpty();
    const int count = byPath ? mSelectionPaths.size() : mSelectionKeys.size();
    VXExploreKey start = mStartKey;
    for (int i = 0; i < count; ++i) {
        VXPrintViewItem* item = new VXPrintViewItem;
        VXResult err = byPath ? item->readFromPath(VXQtPath(mSelectionPaths.at(i)))
                              : item->readFromCatalog(mExploreService, mSelectionKeys.at(i));
        if (err) {
            item->Release();
            result = err;
            break;
        }
        // A photo given by path has no key until it has been read, so the start photo is known
        // only now; it is the first path.
        if (byPath && i == 0) start = item->mKey;
        // A catalog photo of an unsupported format leaves the run (and
        // takes no order number). Files handed over by path stay: their
        // cell shows the placeholder, so the user sees which one is left
        // out.
        if (!byPath && !item->mSupported) {
            item->Release();
            continue;
        }
        item->mPrintChecked = true;
        item->mOrder = order++;
        mPrintItems->add(item);
        item->Release();
    }
    if (result) {
        // A cancelled read is passed on without a log entry, since it is no failure.
        if (result != kVXErrCancelled) VXPrintControllerLogged(result, __LINE__);
        return result;
    }
    mPrintItems->setCurrent(start);
    VXExploreResultView* view = nullptr;
    // The new view is made before the old one is released, so a failure here leaves the old one in
    // place.
    if (VXResult err = mPrintItems->createResultView(&view)) return VXPrintControllerLogged(err, __LINE__);
    if (mResultView) mResultView->Release();
    mResultView = view;
    return kVXNoErr;
}

int VXPrintController::itemCount() const {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    return mPrintItems->count();
}

VXPrintViewItem* VXPrintController::currentItem() const {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    return mPrintItems->currentItem();
}

QList<VXExploreKey> VXPrintController::keys() const {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    return mPrintItems->keys();
}

void VXPrintController::setCurrentKey(const VXExploreKey& key) {
    if (!key.isValid()) return;
    {
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        mPrintItems->setCurrent(key);
    }
    updateWatermarkBaseImage();
}

// Hands the current photo to the watermark pane in display colours. An image already converted
// goes straight to the handler, one with a profile is converted in a copy and sent by signal, and
// one with neither is not shown.
void VXPrintController::updateWatermarkBaseImage() {
    if (!mDialogActive) return;
    VXPrintViewItem* item = currentItem();
    if (!item) return;
    bool needsLoad;
    {
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        needsLoad = item->needsLoad();
    }
    if (needsLoad) {
        // Photos load through the preview service when it runs; the
        // result comes back here when it arrives.
        if (item->mPluginInterface)
            loadPreview(item);
        else
            load(item, true);
    }
    // The image is looked up again under the lock. If a load is still under way there is none yet,
    // and drainEvents calls this method again once mWatermarkBaseStale has been set.
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    VXImageRef image = item->image();
    if (!image) return;
    if (item->mColorConverted) {
        // The handler runs with mMutex held. The mutex is recursive, so the handler may call back
        // into the controller on this thread.
        if (mWatermarkBaseHandler) mWatermarkBaseHandler(image, item->mPixelSize);
        return;
    }
    if (!item->colorProfile()) return;
    // The preview keeps its own colours; the pane gets a display copy.
    VXImageRef copy = nullptr;
    if (VXResult err = VXImageCreateCopy(image, &copy)) {
        VXPrintControllerLogged(err, __LINE__);
        return;
    }
    if (VXResult err = VXColorProfileApplyToImage(item->colorProfile(), copy)) {
        VXPrintControllerLogged(err, __LINE__);
        VXImageRelease(copy);
        return;
    }
    // The slot runs after the release below, so the argument must hold the image by itself.
    emit watermarkBaseImageChange(WatermarkBaseImage(item->mPixelSize, copy));
    VXImageRelease(copy);
}

void VXPrintController::onWatermarkBaseImageChange(VXPrintController::WatermarkBaseImage image) {
    // Dropped when the dialog has closed meanwhile.
    if (!mDialogActive || !mWatermarkBaseHandler) return;
    mWatermarkBaseHandler(image.image, image.size);
}

void VXPrintController::setPrintChecked(const VXExploreKey& key, bool checked) {
    if (!key.isValid()) return;
    {
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        mPrintItems->setPrintChecked(key, checked);
    }
    // Without the dialog there are no pages to refresh; the mark itself is stored in either case.
    if (mDialogActive) scheduleUpdate();
}

bool VXPrintController::isPrintChecked(const VXExploreKey& key) const {
    if (!key.isValid()) return false;
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    const VXPrintViewItem* item = mPrintItems->item(key);
    return item && item->mPrintChecked;
}

// ---- events and refresh ----------------------------------------------------------------------

void VXPrintController::postEvent(int kind, const VXExploreKey& key) {
    // Takes the small queue lock alone, so that a thread reporting an event does not have to wait
    // for mMutex.
    std::lock_guard<std::mutex> lock(mEventsMutex);
    mEvents.push_back(Event{kind, key});
}

void VXPrintController::drainEvents() {
    // mMutex comes before mEventsMutex; code that needs both must keep this order or it can
    // deadlock. The lock is still held when updateWatermarkBaseImage takes it again, which is why
    // it is recursive.
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    std::vector<Event> events;
    {
        std::lock_guard<std::mutex> eventsLock(mEventsMutex);
        // Swapping empties the queue in one step, so posters are held up only for a moment and not
        // for the whole loop.
        events.swap(mEvents);
    }
    // An event whose photo has left the list is ignored. Many events in one tick lead to one
    // refresh, as further requests merely move the time of the last one.
    for (const Event& e : events)
        if (mPrintItems->item(e.key)) scheduleUpdate();
    // Read and cleared in one atomic step, so a mark that another thread sets meanwhile is kept
    // for the next tick.
    if (mWatermarkBaseStale.exchange(false)) updateWatermarkBaseImage();
}

void VXPrintController::dialogWillShow() {
    // Browse's open documents stay while the dialog may take them, and its
    // own preview work waits so that the pages load first.
    BRDetailViewCache::sharedInstance()->cancelClearTimer();
    if (neighbours().pausePreviews) neighbours().pausePreviews(true);
    mEventTimer.start(kEventIntervalMs);
    mDialogActive = true;
}

void VXPrintController::dialogDidClose() {
    // print() calls this after the dialog and endRun calls it again. The check makes the second
    // call do nothing, so pausing and resuming the previews stays in balance.
    if (!mDialogActive) return;
    mEventTimer.stop();
    mDialogActive = false;
    BRDetailViewCache::sharedInstance()->startClearTimer();
    if (VXPreviewSvc* service = previewService()) service->clearProcessingByClient(mPreviewClientID, {});
    if (neighbours().pausePreviews) neighbours().pausePreviews(false);
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    mPrintItems->clear();
}

// The first request of a burst starts the timer and records when the burst began. Later ones do
// not restart the timer, which therefore goes on ticking every 200 ms.
void VXPrintController::scheduleUpdate() {
    const QDateTime now = QDateTime::currentDateTime();
    if (!mUpdateTimer.isActive()) {
        mUpdateTimer.start();
        mFirstUpdateRequest = now;
    }
    mLastUpdateRequest = now;
}

void VXPrintController::onUpdateTimeout() {
    // A burst refreshes once, when it has settled; one that goes on (photos
    // loading one after another) still refreshes every so often, so the
    // pages never wait for the last of them.
    const QDateTime now = QDateTime::currentDateTime();
    // With requests at 0, 150 and 300 ms, the ticks at 200 and 400 find the last request 50 and
    // 100 ms old and wait; the tick at 600 finds it 300 ms old and refreshes. Under an unbroken
    // stream of requests, the tick at 1000 refreshes.
    if (mLastUpdateRequest.msecsTo(now) <= kUpdateIntervalMs &&
        mFirstUpdateRequest.msecsTo(now) < kUpdateLongestWaitMs)
        return;
    // Stopped before the handler runs, so a request made by the handler starts a burst of its own.
    mUpdateTimer.stop();
    ++mRefreshCount;
    if (mRefreshHandler) mRefreshHandler();
}

// The current photo keeps its preview even off the visible pages, because the watermark pane shows
// it. Reads the item list, so the caller holds mMutex.
bool VXPrintController::keepsPreview(const VXPrintViewItem* item) const {
    return item->mOnVisiblePage || item == mPrintItems->currentItem();
}

// Going from pages 2 and 3 to pages 3 and 4 drops the previews of page 2, leaves page 3 alone and
// asks for one refresh because of page 4.
void VXPrintController::setVisiblePages(const QSet<int>& pages) {
    bool becameVisible = false;
    {
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        for (VXPrintViewItem* item : mPrintItems->ordered()) {
            if (!pages.contains(item->mPageIndex)) {
                // Cleared first, since keepsPreview reads this flag.
                item->mOnVisiblePage = false;
                if (keepsPreview(item)) continue;
                // The load is cancelled before the preview is dropped; otherwise a late result
                // could fill it again.
                cancelItemLoad(item);
                item->dropPreview();
            } else if (!item->mOnVisiblePage) {
                item->mOnVisiblePage = true;
                becameVisible = true;
            }
        }
    }
    if (becameVisible) scheduleUpdate();
}

// ---- settings --------------------------------------------------------------------------------

void VXPrintController::setPrintAreaSettings(const VXPrintAreaSettings& settings) {
    mAreaSettings = settings;
    // This also asks for the refresh while the dialog is open.
    savePrinterSettings();
}

void VXPrintController::setWatermark(bool on, const SXWatermarkPreset2& preset) {
    {
        std::lock_guard<std::mutex> lock(mWatermarkMutex);
        // The cached image depends on the watermark's file alone, so a change of its other
        // settings keeps it. The file is compared here, before the new preset replaces the old
        // one.
        if (preset.file() != mWatermark->file() || preset.isUserFile() != mWatermark->isUserFile()) {
            if (mWatermarkImage) VXImageRelease(mWatermarkImage);
            mWatermarkImage = nullptr;
        }
    }
    // Compared before the values are stored, so setting the same watermark again costs no refresh.
    const bool changed = on != mWatermarkEnabled || preset != *mWatermark;
    mWatermarkEnabled = on;
    *mWatermark = preset;
    if (changed) scheduleUpdate();
}

void VXPrintController::setSharpening(bool on, const QString& styleID) {
    const bool changed = on != mSharpeningEnabled || styleID != mSharpeningStyleID;
    mSharpeningEnabled = on;
    mSharpeningStyleID = styleID;
    if (changed) scheduleUpdate();
}

void VXPrintController::setColorProfileName(const QString& name) {
    mColorProfileName = name;
    mSoftProof->setProfileName(name);
    // The previews depend on the output profile only while soft proofing is on; otherwise the name
    // is just remembered until the settings are next saved.
    if (mSoftProof->isEnabled()) {
        {
            std::lock_guard<std::recursive_mutex> lock(mMutex);
            mPrintItems->requestReloadAll(true);
        }
        if (mDialogActive) scheduleUpdate();
    }
}

void VXPrintController::setPrintIntent(int intent) {
    mPrintIntent = intent;
    // Intent 1 is relative colorimetric; any other number counts as perceptual. Unlike a profile
    // change, this refreshes an open dialog even without soft proofing.
    mSoftProof->setRenderIntent(intent == 1 ? kVXColorProfileIntentRelativeColorimetric
                                            : kVXColorProfileIntentPerceptual);
    if (mSoftProof->isEnabled()) {
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        mPrintItems->requestReloadAll(true);
    }
    if (mDialogActive) scheduleUpdate();
}

void VXPrintController::setSoftProofEnabled(bool on) {
    {
        // The reload marks and the switch change under one lock, so a thread that takes it sees
        // both or neither.
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        mPrintItems->requestReloadAll(on);
        mSoftProof->setEnabled(on);
    }
    if (mDialogActive) scheduleUpdate();
}

bool VXPrintController::softProofEnabled() const {
    return mSoftProof->isEnabled();
}

void VXPrintController::updateMonitorProfile(QWidget* widget) {
    QString profile;
    // If the monitor's profile cannot be read, the previous one stays in use.
    if (SXUtils::getMonitorColorProfile(widget ? widget : QApplication::activeWindow(), &profile) != kVXNoErr)
        return;
    mMonitorProfile = profile;
    mSoftProof->setDeviceName(mMonitorProfile);
    mSoftProof->setProfileName(mColorProfileName);
    mSoftProof->setSimulatePaperAndInk(true);
}

// Answers false only when the user declines. Photos that are not available are taken out of the
// list and the answer is still true, even if that leaves the list empty.
bool VXPrintController::checkCloudSync(QWidget* window) {
    Neighbours& n = neighbours();
    if (!n.cloudSyncEnabled || !n.cloudSyncEnabled()) return true;
    const QList<VXExploreKey> all = keys();
    if (n.confirmSyncPreviews && !n.confirmSyncPreviews(all)) return false;
    int removed = 0;
    {
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        // The loop runs over a copy of the keys, so removing items does not disturb it.
        for (const VXExploreKey& key : all) {
            if (key.origin() != VXExploreKey::kOriginNimbrel) continue;
            // Without the availability callback a cloud photo counts as unavailable and is
            // removed.
            if (n.cloudPhotoAvailable && n.cloudPhotoAvailable(key)) continue;
            mPrintItems->remove(key);
            ++removed;
        }
    }
    if (removed > 0) {
        const QString text = n.networkReachable && n.networkReachable()
                                 ? tr("The editable preview for one or more photos is not yet available.")
                                 : tr("The editable preview for one or more photos is not on this machine. "
                                      "Please connect to the "
                                      "internet to get it.");
        TessolMessageBox::warning(window, QCoreApplication::applicationName(), text, QMessageBox::Ok);
    }
    return true;
}

// ---- the printer ------------------------------------------------------------------------------

void VXPrintController::beginRun() {
    // A new QPrinter for each run, so nothing set in an earlier one carries over. setupPrinter
    // needs it and fails without it.
    mPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
    mPrinter->setDuplex(QPrinter::DuplexNone);
    mPrinter->setPageOrder(QPrinter::FirstPageFirst);
    // From 0 to 0 means the whole document to Qt.
    mPrinter->setFromTo(0, 0);
    mPrinter->setPrintRange(QPrinter::AllPages);
    mPrinter->setOutputFileName(QString());
    // Cleared here, or a run cancelled earlier would stop this one.
    mCancel.store(false);
    mPreviewLoads.store(0);
}

// Also serves the exits before the dialog was shown. dialogDidClose then returns at once, so the
// list is cleared here as well.
void VXPrintController::endRun() {
    dialogDidClose();
    {
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        mPrintItems->clear();
    }
    // From here on savePrinterSettings does nothing, so whatever is to be kept must be saved
    // before this.
    mPrinter.reset();
    mPrinting = false;
}

VXResult VXPrintController::print(QWidget* window) {
    const QString title = tr("Print");
    // Without a printer the run still prints into a PDF file (Qt writes it
    // without any print queue).
    VXPrinterInfoMgr* printers = VXPrinterInfoMgr::sharedInstance();
    printers->refresh();
    // Settled before setupPrinter, which chooses between a print queue and the PDF writer by it.
    mFileOnly = printers->printerInfos().isEmpty();
    beginRun();
    if (SXSettings* settings = SXSettings::sharedInstance())
        mApplyLensCorrection = settings->applyLensCorrectionToRaw();
    if (SXUtils::getMonitorColorProfile(window, &mMonitorProfile) == kVXNoErr)
        mSoftProof->setDeviceName(mMonitorProfile);
    // Photos read before a failure remain in the list, so the run goes on with them and ends here
    // only when there are none.
    collectItems();
    if (itemCount() == 0) {
        TessolMessageBox::warning(window, title, tr("No valid photos found."), QMessageBox::Ok);
        endRun();
        return kVXErrCancelled;
    }
    if (!checkCloudSync(window)) {
        endRun();
        return kVXErrCancelled;
    }
    if (VXResult err = setupPrinter()) {
        if (err != kVXErrCancelled) {
            VXPrintControllerLogged(err, __LINE__);
            TessolMessageBox::critical(window, title, tr("Error %1 occurred while printing photo.").arg(err),
                                       QMessageBox::Ok);
        }
        endRun();
        return err;
    }
    VXResult result = kVXNoErr;
    if (!hasDialogFactory()) {
        // The dialog's library is not part of this build.
        static std::once_flag once;
        std::call_once(once, [] { VXLogEvent(kVXErrNotSupported, kVXPrintControllerLogName, __LINE__); });
        result = kVXErrNotSupported;
    } else {
        dialogWillShow();
        // Must follow dialogWillShow, because the update returns at once while the dialog is not
        // active.
        updateWatermarkBaseImage();
        const int answer = dialogFactory()(this, window);
        dialogDidClose();
        // An answer other than 1 still keeps the settings chosen. Saving after dialogDidClose
        // schedules no refresh, and the mPrinter it reads lives until endRun.
        if (answer != 1) savePrinterSettings();
    }
    endRun();
    return result;
}

// Carries the stored settings of one printer, or of the PDF group, into the QPrinter and the
// controller's own fields. It replaces the current profile, intent, watermark, sharpening and
// area, so unsaved changes to them are lost.
VXResult VXPrintController::setupPrinter() {
    if (!mPrinter) return VXPrintControllerLogged(kVXErrNullObject, __LINE__);
    SXSettings* settings = SXSettings::sharedInstance();
    QString group = settings ? settings->printGroupNameV2() : QString();
    if (mFileOnly) {
        group = QString::fromLatin1(kPdfGroupName);
    } else if (group.isEmpty() || group == QLatin1String(kPdfGroupName) ||
               !VXPrinterInfoMgr::sharedInstance()->printerNames().contains(group)) {
        // No printer chosen yet, or the one chosen is gone: the default one.
        group = QPrinterInfo::defaultPrinterName();
        if (group.isEmpty() && !VXPrinterInfoMgr::sharedInstance()->printerNames().isEmpty())
            group = VXPrinterInfoMgr::sharedInstance()->printerNames().first();
        // Stored only when a printer was found, so an empty name does not replace the remembered
        // one.
        if (settings && !group.isEmpty()) settings->setPrintGroupNameV2(group);
    }
    // These values stand when the store has nothing for this printer: one copy, portrait, 300 dpi,
    // and page-size unit 2, which is inch.
    VXPrinterSettings ps;
    ps.mCopyCount = 1;
    ps.mPortraitOrientation = true;
    ps.mResolution = 300;
    ps.mPageSizeUnit = 2;
    if (settings && !group.isEmpty()) settings->printerSettings(group, &ps);
    if (mFileOnly) {
        // No queue: Qt's own PDF writer.
        mPrinter->setPrinterName(QString());
        mPrinter->setOutputFormat(QPrinter::PdfFormat);
    } else {
        // Switching to the native format makes Qt select the default printer, so the name has to
        // be set after it.
        mPrinter->setOutputFormat(QPrinter::NativeFormat);
        mPrinter->setPrinterName(group);
    }
    mPrinter->setCopyCount(std::max(1, ps.mCopyCount));

    const QList<QPageSize> offered =
        mFileOnly ? VXPrinterInfoMgr::pdfPageSizes() : QPrinterInfo::printerInfo(group).supportedPageSizes();
    QPageSize page;
    for (const QPageSize& s : offered)
        if (s.name() == ps.mPageSizeName) {
            page = s;
            break;
        }
    if (!page.isValid() && ps.mPageSize.width() > 0 && ps.mPageSize.height() > 0) {
        // A size this printer does not list: kept as a custom size.
        const QPageSize::Unit unit = VXPrintPageSizeUnitFromCode(ps.mPageSizeUnit);
        const QSizeF points =
            QPageSize(ps.mPageSize, QPageSize::Point, QString(), QPageSize::FuzzyMatch).size(unit);
        page = QPageSize(points, unit, ps.mPageSizeName, QPageSize::ExactMatch);
    }
    // With neither a listed name nor a stored size, the printer's own page size stays.
    if (page.isValid()) mPrinter->setPageSize(page);
    // Depends on the page size, so it comes after it.
    mPrinter->setFullPage(isBorderless(mPrinter->pageLayout().pageSize()));
    mResolution = ps.mResolution > 0 ? ps.mResolution : 300;
    if (!keepsOwnResolution(group)) mPrinter->setResolution(mResolution);
    mPrinter->setPageOrientation(ps.mPortraitOrientation ? QPageLayout::Portrait : QPageLayout::Landscape);
    mColorProfileName = ps.mColorProfile;
    mPrintIntent = ps.mIntent;
    mWatermarkEnabled = ps.mWatermarkEnabled;
    mWatermark->reset();
    // A preset that cannot be read may leave the watermark half filled, so it is reset once more
    // and switched off.
    if (!ps.mWatermarkPreset.isEmpty() && mWatermark->fromJson(ps.mWatermarkPreset) != kVXNoErr) {
        mWatermark->reset();
        mWatermarkEnabled = false;
    }
    mSharpeningEnabled = ps.mSharpeningEnabled;
    mSharpeningStyleID = ps.mSharpeningPreset;
    if (settings && !group.isEmpty()) settings->printAreaSettings(group, &mAreaSettings);
    return kVXNoErr;
}

bool VXPrintController::isBorderless(const QPageSize& size) const {
    // CUPS names borderless media by key suffix, as the Mac does.
    const QString key = size.key().toLower();
    // The key was put in lower case first, so "A4.FullBleed" matches too. Other sizes are
    // recognised by the translated word in their displayed name.
    return key.endsWith(QLatin1String(".fullbleed")) || key.endsWith(QLatin1String(".nmgn")) ||
           size.name().toLower().contains(tr("borderless").toLower());
}

void VXPrintController::savePrinterSettings() {
    if (!mPrinter) return;
    // File output has its own group, so its settings do not mix with those of a real printer.
    const QString name = mFileOnly ? QString::fromLatin1(kPdfGroupName) : mPrinter->printerName();
    if (name.isEmpty()) return;
    SXSettings* settings = SXSettings::sharedInstance();
    if (!settings) return;
    if (settings->printGroupNameV2() != name) settings->setPrintGroupNameV2(name);
    VXPrinterSettings ps;
    ps.mGroupName = name;
    ps.mPrinterName = QPrinterInfo::printerInfo(name).description();
    ps.mCopyCount = mPrinter->copyCount();
    const QPageSize page = mPrinter->pageLayout().pageSize();
    ps.mPageSizeName = page.name();
    // The size is stored in points together with the code of its defining unit; setupPrinter needs
    // both to rebuild a size that the printer does not list.
    ps.mPageSize = page.size(QPageSize::Point);
    ps.mPageSizeUnit = VXPrintPageSizeUnitCode(page.definitionUnits());
    ps.mPortraitOrientation = mPrinter->pageLayout().orientation() == QPageLayout::Portrait;
    ps.mResolution = mResolution;
    ps.mColorProfile = mColorProfileName;
    ps.mIntent = mPrintIntent;
    ps.mWatermarkEnabled = mWatermarkEnabled;
    mWatermark->toJson(false, &ps.mWatermarkPreset);
    ps.mSharpeningEnabled = mSharpeningEnabled;
    ps.mSharpeningPreset = mSharpeningStyleID;
    settings->setPrinterSettings(name, ps);
    settings->setPrintAreaSettings(name, mAreaSettings);
    // Most of the setters end here, so this one request refreshes the pages for them.
    if (mDialogActive) scheduleUpdate();
}

// An empty name means that the output goes to a file. Before a run starts, the system's default
// printer is named.
QString VXPrintController::printerName() const {
    if (mFileOnly) return QString();
    return mPrinter ? mPrinter->printerName() : QPrinterInfo::defaultPrinterName();
}

// False when the manager's refresh() answers false. Otherwise true, even if the printer in use
// stays the same; only a switch sends printerChanged.
bool VXPrintController::refreshPrinters() {
    VXPrinterInfoMgr* printers = VXPrinterInfoMgr::sharedInstance();
    if (!printers->refresh()) return false;
    if (!mPrinter) {
        mFileOnly = printers->printerInfos().isEmpty();
        return true;
    }
    const bool none = printers->printerInfos().isEmpty();
    const bool gone = !mFileOnly && !printers->printerNames().contains(mPrinter->printerName());
    // Covers three cases: a printer appears while output goes to a file, the last printer
    // disappears, or the one in use disappears while others remain.
    if (mFileOnly != none || gone) {
        // From a file to the printer that came, or from a printer that went
        // to its successor or a file.
        mFileOnly = none;
        // The vanished printer's name is cleared so that setupPrinter picks the default one. When
        // no printer is left, mFileOnly leads it to the PDF group instead.
        if (!none && SXSettings::sharedInstance() && gone)
            SXSettings::sharedInstance()->setPrintGroupNameV2(QString());
        setupPrinter();
        emit printerChanged(printerName());
    }
    return true;
}

void VXPrintController::setPrinterName(const QString& name) {
    bool changed = false;
    if (mPrinter && mFileOnly && !name.isEmpty() &&
        VXPrinterInfoMgr::sharedInstance()->printerNames().contains(name)) {
        // A printer that came while the dialog was open.
        mFileOnly = false;
        // setupPrinter takes its group from the settings, so the new name must be there first;
        // otherwise the previous choice would be loaded again.
        if (SXSettings* settings = SXSettings::sharedInstance()) settings->setPrintGroupNameV2(name);
        setupPrinter();
        changed = true;
    } else if (mPrinter && !mFileOnly && mPrinter->printerName() != name) {
        mPrinter->setPrinterName(name);
        if (SXSettings* settings = SXSettings::sharedInstance()) settings->setPrintGroupNameV2(name);
        setupPrinter();
        changed = true;
    }
    // Has to follow setupPrinter. Before it, the old printer's profile, watermark and area would
    // be written under the new name.
    savePrinterSettings();
    if (changed) emit printerChanged(mPrinter->printerName());
}

QPageSize VXPrintController::pageSize() const {
    if (mPrinter) return mPrinter->pageLayout().pageSize();
    return QPrinterInfo::defaultPrinter().defaultPageSize();
}

void VXPrintController::setPageSize(const QPageSize& size) {
    bool changed = false;
    if (mPrinter) {
        // Compared before the size is set. Only the dimensions count, so moving to a page of equal
        // size but another name sends no signal, though it is still applied and saved.
        changed = !pageSize().isEquivalentTo(size);
        mPrinter->setPageSize(size);
        mPrinter->setFullPage(isBorderless(size));
    }
    savePrinterSettings();
    if (changed) emit pageSizeChanged();
}

void VXPrintController::setFullPage(bool fullPage) {
    // Not saved: setupPrinter and setPageSize work this out again from the page size and replace
    // it.
    if (mPrinter) mPrinter->setFullPage(fullPage);
}

bool VXPrintController::isPortrait() const {
    return mPrinter && mPrinter->pageLayout().orientation() == QPageLayout::Portrait;
}

void VXPrintController::setPortrait(bool portrait) {
    if (mPrinter) mPrinter->setPageOrientation(portrait ? QPageLayout::Portrait : QPageLayout::Landscape);
    savePrinterSettings();
}

int VXPrintController::copyCount() const {
    return mPrinter ? mPrinter->copyCount() : 1;
}

void VXPrintController::setCopyCount(int count) {
    if (mPrinter) mPrinter->setCopyCount(count);
    savePrinterSettings();
}

void VXPrintController::setResolution(int dpi) {
    // Remembered even if the printer keeps its own resolution, because savePrinterSettings writes
    // this field and not the QPrinter's value.
    mResolution = dpi;
    if (mPrinter && !keepsOwnResolution(mPrinter->printerName())) mPrinter->setResolution(dpi);
    savePrinterSettings();
}

// ---- print to file ------------------------------------------------------------------------------

QString VXPrintController::freePdfPath(const QString& proposed) {
    // "beach.pdf" becomes "beach 2.pdf" if it exists, and "beach 3.pdf" if that exists too. A name
    // without the suffix gains it first, so "beach.jpg" turns into "beach.jpg.pdf".
    QString path = proposed;
    if (!path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) path += QLatin1String(".pdf");
    if (!QFileInfo::exists(path)) return path;
    const QFileInfo info(path);
    // The complete base name keeps inner dots: "trip.v1.pdf" leads to "trip.v1 2.pdf", not "trip
    // 2.pdf".
    const QString stem = info.dir().filePath(info.completeBaseName());
    const QString suffix = QLatin1Char('.') + info.suffix();
    for (int n = 2;; ++n) {
        const QString candidate = stem + QLatin1Char(' ') + QString::number(n) + suffix;
        if (!QFileInfo::exists(candidate)) return candidate;
    }
}

QString VXPrintController::printToFileFolder() const {
    // Beside the photo the user is looking at, where its other copies lie;
    // then the desktop, then home (a desktop folder need not exist).
    QString photo;
    {
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        const VXPrintViewItem* current = mPrintItems->currentItem();
        // With no current photo, the first one in print order decides.
        if (!current && !mPrintItems->ordered().empty()) current = mPrintItems->ordered().front();
        if (current) photo = current->mPath.toString();
    }
    const QFileInfo folder(QFileInfo(photo).absolutePath());
    // A folder that cannot be written to, such as one on a read-only medium, is passed over for
    // the desktop.
    if (!photo.isEmpty() && folder.isDir() && folder.isWritable()) return folder.absoluteFilePath();
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (!desktop.isEmpty() && QFileInfo(desktop).isDir()) return desktop;
    return QDir::homePath();
}

// Switching off forgets the path. Switching on asks the user for one and answers false on cancel,
// which still leaves a proposed path behind.
bool VXPrintController::setPrintToFile(bool on, QWidget* parent) {
    if (!on) {
        mPrintToFilePath.clear();
        mPrintToFilePicked = false;
        return true;
    }
    QString base = QCoreApplication::translate("VXPrintController", "Photos", "Print To File Default Name");
    {
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        const VXPrintViewItem* current = mPrintItems->currentItem();
        // A single photo lends its name to the file; several share the general word.
        if (mPrintItems->count() == 1 && current && !current->mPath.toString().isEmpty())
            base = current->mPath.baseName();
    }
    // An output name already set on the printer wins, but only its file name is used; the folder
    // is worked out anew.
    QString fileName = mPrinter && !mPrinter->outputFileName().isEmpty() ? mPrinter->outputFileName()
                                                                         : tr("%1.pdf").arg(base);
    const QString proposed =
        freePdfPath(printToFileFolder() + QDir::separator() + QFileInfo(fileName).fileName());
    QString chosen = TessolDialogSeam::getSaveFileName(
        parent, tr("Print To File"), proposed, tr("PDF Files (*.pdf)"), nullptr, {}, QStringLiteral("pdf"));
    if (chosen.isEmpty()) {
        // Cancelled: the proposed name stays, and it is one that no file has
        // (checked again when the job writes).
        mPrintToFilePath = proposed;
        mPrintToFilePicked = false;
        return false;
    }
    // Qt chooses PDF output by the suffix; a name the user typed without it
    // must not replace a file that the user never saw.
    mPrintToFilePicked = chosen.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive);
    mPrintToFilePath = mPrintToFilePicked ? chosen : freePdfPath(chosen);
    return true;
}

// ---- for the print dialog ----------------------------------------------------------------------------

QString VXPrintController::itemPath(const VXExploreKey& key) const {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    const VXPrintViewItem* item = mPrintItems->item(key);
    return item ? item->mPath.toString() : QString();
}

// Counts the checked photos ahead of the current one, starting at 0. With the second of five
// unchecked and the fourth current, the answer is 2. It is -1 when there is no current photo or it
// is unchecked.
int VXPrintController::currentMarkedPosition() const {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    const VXPrintViewItem* current = mPrintItems->currentItem();
    if (!current || !current->mPrintChecked) return -1;
    int position = 0;
    for (const VXPrintViewItem* item : mPrintItems->ordered()) {
        if (item == current) return position;
        if (item->mPrintChecked) ++position;
    }
    return -1;
}

#include "moc_vxprintcontroller.cpp"
