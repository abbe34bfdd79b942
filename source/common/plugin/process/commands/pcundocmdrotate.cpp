#include "pcundocmdrotate.h"

#include <QPair>
#include <QWidget>

#include "vx/framework/VXQtThreads.h"
#include "brcontroller.h"
#include "brdetailviewcontroller.h"
#include "brmodeladaptor.h"
#include "brplugin.h"
#include "sxhostconfig.h"
#include "vx/core/VXLog.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/document/VXMetaData.h"
#include "vx/framework/PCStackDocCtrlr.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXNDService.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/framework/VXPreviewSvcEntry.h"
#include "vx/imaging/VXImagingTypes.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vx/widgets/TessolErrorDialog.h"
#include "vx/widgets/TessolProgressMgr.h"

VXResult PCUndoCmdRotate::sLastResult = kVXNoErr;
std::atomic<bool> PCUndoCmdRotate::sRunning{false};

namespace {

// The image layer's turn for one of the command's directions.
int32_t imageTurn(int32_t direction) {
    return direction == PCUndoCmdRotate::kRotate90CW ? kVXRotate90CW : kVXRotate90CCW;
}

CFDataRef makeData(const QByteArray& bytes) {
    return CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(bytes.constData()), CFIndex(bytes.size()));
}

QByteArray bytesOf(CFDataRef data) {
    if (!data) return QByteArray();
    return QByteArray(reinterpret_cast<const char*>(CFDataGetBytePtr(data)), int(CFDataGetLength(data)));
}

// Clears the running mark however a run ends.
struct RunningMark {
    std::atomic<bool>& flag;
    explicit RunningMark(std::atomic<bool>& f) : flag(f) { flag.store(true); }
    ~RunningMark() { flag.store(false); }
};

} // namespace

PCUndoCmdRotate::PCUndoCmdRotate() {
    // Named from the start: the undo stack reads Edit > Undo's text when
    // the command is pushed, before its first redo.
    setText(tr("Rotate"));
}

PCUndoCmdRotate::~PCUndoCmdRotate() {
    // A command deleted while its thread still runs would leave the thread
    // writing into freed memory; the run is always waited for in redo/undo,
    // this only guards a caller that never ran it.
    if (isRunning() && QThread::isRunning()) wait();
    if (mDocCtrlr) mDocCtrlr->Release();
}

VXResult PCUndoCmdRotate::initialize(BRPlugin* plugin, const QList<VXExploreKey>& keys, int32_t direction) {
    mDirection = direction;
    mPlugin = plugin;
    VXExploreService* catalog = VXExploreService::sharedInstance();
    if (!catalog) return VX_LOG_EVENT(kVXErrNullObject);
    for (const VXExploreKey& key : keys) {
        QString guid;
        if (VXResult err = catalog->guidForKey(key, &guid)) return VX_LOG_EVENT(err);
        VXQtPath path;
        if (VXResult err = catalog->pathFromKey(key, &path)) return VX_LOG_EVENT(err);
        if (path.isPhotoshop()) continue;
        if (!mGuids.contains(guid)) mGuids.append(guid);
    }
    return mGuids.isEmpty() ? kNothingToRotate : kVXNoErr;
}

VXResult PCUndoCmdRotate::setDocCtrlr(VXCoreStackDocCtrlr* ctrlr, int32_t direction) {
    if (ctrlr) ctrlr->AddRef();
    if (mDocCtrlr) mDocCtrlr->Release();
    mDocCtrlr = ctrlr;
    mDirection = direction;
    return kVXNoErr;
}

int32_t PCUndoCmdRotate::reverseDirection(int32_t direction) {
    if (direction == kRotate90CW) return kRotate90CCW;
    if (direction == kRotate90CCW) return kRotate90CW;
    return 0;
}

void PCUndoCmdRotate::computeOrientation(int32_t oldOrientation, int32_t oldWidth, int32_t oldHeight,
                                         int32_t direction, int32_t* newOrientation, int32_t* newWidth,
                                         int32_t* newHeight) {
    const int32_t from = oldOrientation == 0 ? 1 : oldOrientation;
    int32_t to = VXMetaDataCalculateOrientation(from, imageTurn(direction));
    if (to == 0) to = 1;
    *newOrientation = to;
    const bool swap = to != from;
    *newWidth = swap ? oldHeight : oldWidth;
    *newHeight = swap ? oldWidth : oldHeight;
}

VXResult PCUndoCmdRotate::rotateSettingsArchive(const QByteArray& archive, int32_t oldWidth,
                                                int32_t oldHeight, int32_t oldOrientation,
                                                int32_t newOrientation, QByteArray* turned) {
    turned->clear();
    // The catalog learns a photo's pixel size from its previews; until then
    // the archive's own model size stands and only the orientation turns.
    const bool sized = oldWidth > 0 && oldHeight > 0;
    PCStackDocCtrlrOwner doc(new (std::nothrow) PCStackDocCtrlr());
    if (!doc.get()) return VX_LOG_EVENT(kVXErrNullObject);
    // The photo's rectangle and orientation first; the archive then gives
    // the stack its own model (its canvas when it has one).
    if (VXResult err = doc.get()->initializeWithEmptyLayer(
            VXRect{0, 0, sized ? oldWidth : 1, sized ? oldHeight : 1}, oldOrientation))
        return err; // logged by the controller
    CFRef<CFDataRef> data(makeData(archive));
    VXCoreStackCtrlr* stack = doc.get()->targetStackCtrlr();
    if (!stack) return VX_LOG_EVENT(kVXErrNullObject);
    if (VXResult err = stack->configureArchive(nullptr, data.get())) return VX_LOG_EVENT(err);
    // A stack saved without a model size gets the photo's; the stack then
    // starts from the photo's orientation as the catalog had it.
    if (sized && (stack->modelWidth() <= 0 || stack->modelHeight() <= 0))
        stack->setModelDimensions(oldWidth, oldHeight);
    stack->setOrientation(oldOrientation);
    if (VXResult err = doc.get()->rotate(newOrientation, false, true)) return VX_LOG_EVENT(err);
    CFDataRef out = nullptr;
    if (VXResult err = doc.get()->createArchive(nullptr, out)) return VX_LOG_EVENT(err);
    CFRef<CFDataRef> outHolder(out);
    *turned = bytesOf(out);
    return turned->isEmpty() ? VX_LOG_EVENT(kVXErrNoMemory) : kVXNoErr;
}

VXResult PCUndoCmdRotate::pushRotate(BRPlugin* plugin, const QList<VXExploreKey>& keys, int32_t direction,
                                     VXCoreStackDocCtrlr* doc, QUndoStack* stack) {
    if (isRunning()) return kVXErrCancelled;
    auto* cmd = new PCUndoCmdRotate();
    if (VXResult err = cmd->initialize(plugin, keys, direction)) {
        delete cmd;
        return err;
    }
    if (doc) cmd->setDocCtrlr(doc, direction);
    if (!stack) {
        cmd->redo();
        const VXResult err = cmd->result();
        delete cmd;
        return err;
    }
    // The stack runs redo and drops a command that made itself obsolete.
    stack->push(cmd);
    return lastResult();
}

// ---- redo and undo (GUI thread)

void PCUndoCmdRotate::redo() {
    mResult = kVXNoErr;
    mUndoMode = false;
    mDocTurned = false;
    if (mDocCtrlr) {
        mResult = rotateDocument();
        mDocTurned = mResult == kVXNoErr;
    }
    if (!mDocCtrlr || mResult == kVXNoErr) runWithProgress();
    if (mResult != kVXNoErr) {
        // Nothing of a failed turn stays: the photos went back in the run,
        // the document goes back here, and the stack drops the command.
        if (mDocTurned) {
            mUndoMode = true;
            VX_LOG_EVENT(rotateDocument());
            mUndoMode = false;
            mDocTurned = false;
        }
        setObsolete(true);
    }
    sLastResult = mResult;
    showError();
}

void PCUndoCmdRotate::undo() {
    mResult = kVXNoErr;
    mUndoMode = true;
    if (mDocCtrlr && mDocTurned) mResult = rotateDocument();
    if (mResult == kVXNoErr) runWithProgress();
    sLastResult = mResult;
    showError();
}

void PCUndoCmdRotate::showError() {
    if (mResult == kVXNoErr || mResult == kVXErrCancelled) return;
    BRController* controller = mPlugin ? mPlugin->controller() : nullptr;
    QWidget* parent = controller && controller->host() ? controller->host()->mainWindow() : nullptr;
    TessolErrorDialog box(tr("The photo could not be rotated."), mResult, parent);
    box.setWindowTitle(QStringLiteral("Rotate Photo"));
    box.show();
}

VXResult PCUndoCmdRotate::rotateDocument() {
    const int32_t direction = mUndoMode ? reverseDirection(mDirection) : mDirection;
    if (direction == 0 || !mDocCtrlr) return kVXNoErr;
    return VX_LOG_EVENT(mDocCtrlr->rotateDirection(imageTurn(direction), false, true));
}

void PCUndoCmdRotate::runWithProgress() {
    if ((mUndoMode ? mDone : mGuids).isEmpty()) return;
    RunningMark running(sRunning);
    // The detail view's photo, read here on the GUI thread for the run.
    mDetailViewKeys.clear();
    BRController* controller = mPlugin ? mPlugin->controller() : nullptr;
    if (controller && controller->isDetailView()) mDetailViewKeys = controller->detailViewKeys();
    const QMetaObject::Connection viewLink =
        connect(this, &PCUndoCmdRotate::updateView, this, &PCUndoCmdRotate::onUpdateView,
                Qt::BlockingQueuedConnection);
    const QMetaObject::Connection docLink = connect(
        this, &PCUndoCmdRotate::setKeyDoc, this, &PCUndoCmdRotate::onSetKeyDoc, Qt::BlockingQueuedConnection);
    TessolProgressMgr* progress = TessolProgressMgr::sharedInstance();
    QWidget* parent = controller && controller->host() ? controller->host()->mainWindow() : nullptr;
    progress->beginProgress(parent, 0);
    // Short turns flash no dialog.
    progress->setDelay(1000);
    progress->setCancelEnabled(false);
    progress->setTitle(tr("Rotating Photos"));
    // No thread to be had: the turn fails with a code (its steps wait for
    // the GUI thread, so it cannot run here).
    const bool started = VXQtThreads::start(this);
    if (!started) progress->endProgress();
    progress->runProgressIndeterminate(QStringLiteral("Rotate Photos"));
    progress->endProgress();
    progress->setDelay(2000);
    wait();
    if (!started) mResult = VX_LOG_EVENT(kVXErrSystemObject);
    disconnect(viewLink);
    disconnect(docLink);
}

// ---- The command's thread

void PCUndoCmdRotate::run() {
    mResult = rotateAll();
    TessolProgressMgr::sharedInstance()->endProgress();
}

VXResult PCUndoCmdRotate::rotateAll() {
    VXNDService* settings = VXNDService::sharedInstanceAddRef();
    VXExploreService* catalog = VXExploreService::sharedInstanceAddRef();
    VXResult err = kVXNoErr;
    mItems.clear();
    // Undo turns back what the first run turned; a redo turns all again.
    const QStringList guids = mUndoMode ? mDone : mGuids;
    if (!mUndoMode) mDone.clear();
    if (!settings || !catalog) {
        err = VX_LOG_EVENT(settings ? kVXErrNullObject : kVXErrNotFound);
    } else {
        VXPreviewSvc* previews = VXPreviewSvc::sharedInstance();
        QStringList turned;
        for (const QString& guid : guids) {
            PCUndoCmdRotateItem item;
            item.guid = guid;
            if ((err = catalog->keyForGuid(guid, &item.key)) != kVXNoErr) break;
            const int32_t direction = mUndoMode ? reverseDirection(mDirection) : mDirection;
            if (direction == 0) continue;
            if (previews) previews->pause();
            err = rotatePhoto(item, direction, catalog, settings);
            if (previews) previews->resume();
            if (err != kVXNoErr) break;
            turned.append(guid);
            if (item.include) mItems.append(item);
        }
        VX_LOG_EVENT(err);
        if (err != kVXNoErr && !mUndoMode) {
            // The photos turned before the failure go back.
            rollBack(turned, catalog, settings);
        } else if (!mUndoMode) {
            mDone = turned;
        }
    }
    if (mPlugin && mPlugin->controller()) {
        // Whatever the result, the views take what was turned.
        emit updateView();
        emit setKeyDoc();
    }
    if (catalog) catalog->Release();
    if (settings) settings->Release();
    return err;
}

void PCUndoCmdRotate::rollBack(const QStringList& guids, VXExploreService* catalog, VXNDService* settings) {
    QList<PCUndoCmdRotateItem> back;
    const int32_t direction = reverseDirection(mDirection);
    for (auto it = guids.rbegin(); it != guids.rend(); ++it) {
        PCUndoCmdRotateItem item;
        item.guid = *it;
        if (VX_LOG_EVENT(catalog->keyForGuid(*it, &item.key))) continue;
        if (VX_LOG_EVENT(rotatePhoto(item, direction, catalog, settings))) continue;
        if (item.include) back.append(item);
    }
    // The views take the photos as they are again.
    mItems = back;
}

QString PCUndoCmdRotate::updateOrigin(const VXExploreKey& key) const {
    return mPlugin && key.isValid() ? QStringLiteral("user_rotate") : QString();
}

VXResult PCUndoCmdRotate::rotatePhoto(PCUndoCmdRotateItem& item, int32_t direction, VXExploreService* catalog,
                                      VXNDService* settings) {
    const QString origin = updateOrigin(item.key);
    VXExploreBaseItem* read = nullptr;
    if (VXResult err = catalog->readCopy(item.key, 16, &read)) return VX_LOG_EVENT(err);
    VXExploreBaseItemOwner owner(read);
    if (!read) return VX_LOG_EVENT(kVXErrNotFound);
    VXQtPath path;
    if (VXResult err = catalog->pathFromKey(item.key, &path)) return VX_LOG_EVENT(err);
    if (path.isPhotoshop()) {
        item.include = false;
        return kVXNoErr;
    }
    const bool photo = read->type() == kVXExploreItemPhoto || read->type() == kVXExploreItemVersion;
    if (photo && !read->hasMetadata()) {
        // A photo catalogued but not read yet: its file's metadata first,
        // so the turn starts from the orientation the file has.
        if (catalog->readMetadataFromFile(item.key) == kVXNoErr) {
            VXExploreBaseItem* again = nullptr;
            if (catalog->readCopy(item.key, 16, &again) == kVXNoErr && again) {
                owner.reset(again);
                read = again;
            }
        }
    }
    if (!photo) {
        item.include = false;
        return kVXNoErr;
    }
    // A file without any metadata (a JPEG without EXIF) still turns: its
    // record starts upright, and the turn is what the catalog then keeps.
    VXExploreMetadata metadata = read->hasMetadata() ? read->metadata() : VXExploreMetadata();
    item.oldOrientation = metadata.orientation == 0 ? 1 : metadata.orientation;
    item.oldWidth = metadata.width;
    item.oldHeight = metadata.height;
    computeOrientation(item.oldOrientation, item.oldWidth, item.oldHeight, direction, &item.newOrientation,
                       &item.newWidth, &item.newHeight);

    // The saved settings are turned before anything is written: a photo
    // whose settings cannot be turned is refused and stays as it was. Both
    // the default settings and the edit module's turn.
    QStringList settingsKeys{QString()};
    const QString editKey = SXHostConfig::preferredSettingsKey();
    if (!editKey.isEmpty()) settingsKeys.append(editKey);
    QList<QPair<QString, QByteArray>> oldArchives;
    QList<QPair<QString, QByteArray>> newArchives;
    for (const QString& settingsKey : settingsKeys) {
        VXNDSettingsWrapper* stored = nullptr;
        if (VXResult err = settings->getSettingForPhotoCopy(item.guid, &stored, settingsKey, false))
            return VX_LOG_EVENT(err);
        QByteArray oldArchive;
        if (stored) {
            oldArchive = stored->archive();
            stored->Release();
        }
        if (oldArchive.isEmpty()) continue;
        QByteArray turned;
        if (VXResult err = rotateSettingsArchive(oldArchive, item.oldWidth, item.oldHeight,
                                                 item.oldOrientation, item.newOrientation, &turned))
            return err; // logged there
        oldArchives.append({settingsKey, oldArchive});
        newArchives.append({settingsKey, turned});
    }
    if (!newArchives.isEmpty()) item.newSettingsArchive = newArchives.first().second;

    {
        VXExploreItemLocker lock(read);
        metadata.orientation = item.newOrientation;
        metadata.width = item.newWidth;
        metadata.height = item.newHeight;
        read->setMetadata(metadata);
        read->setDimensions(item.newWidth, item.newHeight);
    }
    if (VXResult err = catalog->update(read, kVXExploreWriteSidecar | kVXExploreWriteDimensions, origin))
        return VX_LOG_EVENT(err);

    for (int i = 0; i < newArchives.size(); ++i) {
        if (VXResult err = settings->setSettingForPhoto(item.guid, newArchives[i].second,
                                                        newArchives[i].first, origin)) {
            // The settings already written and the catalog go back to the
            // old turn so that the photo and its settings keep agreeing.
            for (int j = 0; j < i; ++j)
                VX_LOG_EVENT(settings->setSettingForPhoto(item.guid, oldArchives[j].second,
                                                          oldArchives[j].first, origin));
            VXExploreMetadata back = read->metadata();
            back.orientation = item.oldOrientation;
            back.width = item.oldWidth;
            back.height = item.oldHeight;
            read->setMetadata(back);
            read->setDimensions(item.oldWidth, item.oldHeight);
            VX_LOG_EVENT(catalog->update(read, kVXExploreWriteSidecar | kVXExploreWriteDimensions, origin));
            return VX_LOG_EVENT(err);
        }
    }

    // The preview service's entry turns with the photo; one it cannot turn
    // is rendered again.
    BRController* controller = mPlugin ? mPlugin->controller() : nullptr;
    const int32_t serial =
        controller && controller->browserModel() ? controller->browserModel()->makeSerial(item.guid) : -1;
    if (VXPreviewSvc* previews = VXPreviewSvc::sharedInstance()) {
        if (VXPreviewSvcEntry* entry = previews->checkCacheCopy(item.key)) {
            previews->cancelJobByKey(item.key, false, true);
            bool stale = false;
            entry->rotate90(direction == kRotate90CW, serial, &stale);
            entry->Release();
            if (stale) previews->invalidate(item.key);
        }
    }
    // The browse disk caches hold the old turn: their entries go (the
    // cloud-sync service keeps no image cache in this product).
    if (controller && !read->isNimbrelObject()) controller->purgeCachedPreviews(item.key, true, false, false);
    item.shownInDetailView = controller && mDetailViewKeys.contains(item.key);
    return kVXNoErr;
}

// ---- Back on the GUI thread (blocking queued from the command's thread)

void PCUndoCmdRotate::onUpdateView() {
    if (BRController* controller = mPlugin ? mPlugin->controller() : nullptr)
        controller->applyRotatedItems(mItems);
}

void PCUndoCmdRotate::onSetKeyDoc() {
    if (BRController* controller = mPlugin ? mPlugin->controller() : nullptr)
        controller->showRotatedPreviews(mItems);
}

#include "moc_pcundocmdrotate.cpp"
