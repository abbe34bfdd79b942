/*
 * Creates a static album in the catalog, links it to a parent when one is given, then fills and
 * publishes it as the parameters ask. createAndPush runs prepare, which gathers parameters and
 * items, and then redo, through the undo stack or directly; redo hands both to create, which
 * leaves the new album in mAlbum. undo removes that album, and a null mAlbum after redo marks the
 * command obsolete. Filling is left to a BRUndoCmdAddToAlbum that create runs itself. The name
 * dialog comes from gRunner, which all commands share under gRunnerLock.
 */
#include "brundocmdcreatealbum.h"

#include <QCoreApplication>
#include <QMutex>

#include <atomic>
#include <utility>

#include "bralbumcmdsupport.h"
#include "brcontroller.h"
#include "brplugin.h"
#include "brundocmdaddtoalbum.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXPhotoLocation.h"

namespace {

constexpr const char* kCreateAlbumSource = "source/common/plugin/brundocmdcreatealbum";
const QString kCreateAlbumContext = QStringLiteral("BRUndoCmdCreateAlbum");

#define FAIL(code) BRAlbumCmd::logFailure((code), kCreateAlbumSource, __LINE__)

QMutex gRunnerLock;
BRUndoCmdCreateAlbum::NameDialogRunner gRunner;

// A layered document of the product's own or a sidecar may join an album
// like a photo.
bool isDocumentOrSidecar(const VXQtPath& path) {
    // Lower case first, so that .XMP counts like .xmp.
    const QString ext = path.extension().toLower();
    return ext == QLatin1String("vxphoto") || ext == QLatin1String("xmp");
}

} // namespace

void BRUndoCmdCreateAlbum::setNameDialogRunner(NameDialogRunner runner) {
    QMutexLocker lock(&gRunnerLock);
    gRunner = std::move(runner);
}

// The service reference is held for the command's whole life, since undo and redo may come long
// after it was made. A null service makes create answer kVXErrCatalogUnavailable.
BRUndoCmdCreateAlbum::BRUndoCmdCreateAlbum(BRController* controller)
    : mService(VXExploreService::sharedInstanceAddRef()), mController(controller) {
    setText(QCoreApplication::translate("BRUndoCmdCreateAlbum", "Create Album"));
}

BRUndoCmdCreateAlbum::~BRUndoCmdCreateAlbum() {
    for (VXPhotoLocation* item : mItems)
        item->Release();
    if (mAlbum) mAlbum->Release();
    if (mService) mService->Release();
}

VXExploreKey BRUndoCmdCreateAlbum::albumKey() const {
    return mAlbum ? mAlbum->key() : VXExploreKey();
}

bool BRUndoCmdCreateAlbum::prepare(QWidget* parent, bool addSelected, const VXExploreKey& parentKey,
                                   const QList<VXPhotoLocation*>& items) {
    // The first item that is neither document, sidecar, photo nor video turns the choice off, and
    // the loop need not look further. Null items are skipped and an empty list changes nothing.
    for (VXPhotoLocation* item : items) {
        if (!item) continue;
        if (isDocumentOrSidecar(item->path())) continue;
        const VXExploreKey key = item->key();
        if (mService && (mService->isPhotoAnalog(key) || mService->isVideoAnalog(key))) continue;
        mParams.showAddSelected = false;
        break;
    }
    // An album made inside a parent gets no publish row.
    const bool syncVisible = BRAlbumCmd::isNimbrelOn() && !parentKey.isValid();
    for (VXPhotoLocation* item : mItems)
        item->Release();
    mItems.clear();
    for (VXPhotoLocation* item : items)
        if (item) {
            // A redo may come after the caller let go of its items, so the command keeps its own
            // references until the next prepare or the destructor.
            item->AddRef();
            mItems.append(item);
        }
    mParams.parentKey = parentKey;
    mParams.addSelected = mParams.showAddSelected ? addSelected : false;
    NameDialogRunner runner;
    {
        // The runner is copied under the lock and called outside it: QMutex is not recursive, so
        // installing a runner from the same thread while the dialog is up would otherwise
        // deadlock.
        QMutexLocker lock(&gRunnerLock);
        runner = gRunner;
    }
    if (!runner) {
        static std::atomic<bool> logged{false};
        // exchange gives false to the first caller alone, so one line is logged even when several
        // threads meet here.
        if (!logged.exchange(true))
            VXLogWithParams(kVXLogInfo, nullptr, kVXErrNotSupported,
                            "BRUndoCmdCreateAlbum: the album-name dialog is not built yet");
        return false;
    }
    return runner(parent, mParams, syncVisible);
}

void BRUndoCmdCreateAlbum::redo() {
    mResult = create(mParams, mItems);
    // The pointer is cleared as it is used: it points to a local of createAndPush, which is gone
    // when a later redo comes.
    if (mResultOut) *std::exchange(mResultOut, nullptr) = mResult;
    // Nothing made, nothing to undo: the stack drops the command.
    if (!mAlbum) setObsolete(true);
}

VXResult BRUndoCmdCreateAlbum::createAndPush(BRController* controller, QWidget* parent, bool addSelected,
                                             const VXExploreKey& parentKey,
                                             const QList<VXPhotoLocation*>& items) {
    auto* command = new BRUndoCmdCreateAlbum(controller);
    if (!command->prepare(parent, addSelected, parentKey, items)) {
        delete command;
        return kVXNoErr;
    }
    BRPlugin* plugin = BRPlugin::existingInstance();
    // With no stack to own it, the command is run and deleted here, so the album it makes cannot
    // be undone.
    if (!plugin) {
        command->redo();
        const VXResult result = command->result();
        delete command;
        if (result && result != kVXErrCancelled) VX_LOG_EVENT(result);
        return result;
    }
    // The push runs redo, which hands its result out here: a command that
    // made nothing is deleted by the stack before the push returns.
    VXResult result = kVXNoErr;
    command->mResultOut = &result;
    plugin->pushUndoCommand(command);
    if (result && result != kVXErrCancelled) VX_LOG_EVENT(result);
    return result;
}

void BRUndoCmdCreateAlbum::undo() {
    if (!mAlbum) return;
    // A failed removal does not stop the undo: the album is let go all the same. A later redo
    // builds a new one from mParams.
    if (mService) FAIL(mService->remove(mAlbum->key(), QString(), false, nullptr));
    mAlbum->Release();
    mAlbum = nullptr;
}

VXResult BRUndoCmdCreateAlbum::create(const BRAlbumParams& params, const QList<VXPhotoLocation*>& items) {
    if (!mService || mService->isShutDown()) return FAIL(kVXErrCatalogUnavailable);
    if (params.name.trimmed().isEmpty()) return FAIL(kVXErrBadArgument);
    VXExploreAlbum* parent = nullptr;
    if (params.parentKey.isValid()) {
        if (VXResult err = mService->readAlbumCopy(params.parentKey, &parent)) return FAIL(err);
        // A parent that is gone or is not a static album ends the call before anything is created.
        if (!parent || parent->type() != kVXExploreItemStaticAlbum) {
            if (parent) parent->Release();
            return FAIL(kVXErrNotFound);
        }
    }
    auto* album = static_cast<VXExploreAlbum*>(VXExploreBaseItem::create(kVXExploreItemStaticAlbum));
    {
        VXExploreItemLocker lock(album);
        album->setName(params.name);
        // A nested album is linked from both sides, here in the child and below in the parent's
        // list. The child is written first, so the parent's stored list does not name an album the
        // catalog lacks.
        if (parent) album->addAlbumMembership(parent->key(), parent->guid());
    }
    if (VXResult err = mService->update(album, kVXExploreWriteAll, kCreateAlbumContext)) {
        album->Release();
        if (parent) parent->Release();
        return FAIL(err);
    }
    if (parent) {
        {
            VXExploreItemLocker lock(parent);
            parent->addItem(album->key());
            // The order number is one above the item count read after the add, so a count of 4
            // gives 5.
            parent->setChildOrder(album->key(), parent->itemCount() + 1);
        }
        if (VXResult err = mService->update(parent, kVXExploreWriteAlbum, QString())) {
            // The new album would stand at the top level, where nobody put
            // it: it goes again, and the caller hears why.
            FAIL(err);
            // The caller gets the error of the parent's write, not the outcome of this removal.
            FAIL(mService->remove(album->key(), QString(), false, nullptr));
            album->Release();
            parent->Release();
            return err;
        }
        parent->Release();
    }
    VXResult result = kVXNoErr;
    BRUndoCmdAddToAlbum* add = nullptr;
    if (params.addSelected) {
        // Given items win over the controller's target keys, which are asked for when items is
        // empty.
        if (items.isEmpty()) {
            const QList<VXExploreKey> keys =
                mController ? mController->targetKeys(true, true) : QList<VXExploreKey>();
            if (!keys.isEmpty()) add = new BRUndoCmdAddToAlbum(mController, album->key(), keys);
        } else {
            add = new BRUndoCmdAddToAlbum(mController, album->key(), items);
        }
    }
    bool publish = params.publish;
    if (add) {
        bool ok = false;
        result = add->prepare(ok);
        if (result) {
            FAIL(result);
            // An error in preparing keeps the new album but leaves it unpublished.
            publish = false;
        } else if (ok) {
            // Filling a new album is part of making it: not a step of its own.
            add->runWithProgress();
        }
    }
    // Publishing follows the filling, so that the photos are in the album first. result is still
    // kVXNoErr here, as an error from prepare has cleared publish.
    if (publish) {
        result = BRAlbumCmd::nimbrelPublish(album->guid(), params.syncSize);
        FAIL(result);
    }
    // The creating reference passes to mAlbum, also when publishing failed, so that undo can still
    // remove the album. create may be called more than once, hence the release of the previous
    // one.
    if (mAlbum) mAlbum->Release();
    mAlbum = album;
    // No stack owns this command, so it is deleted from here, by way of the event loop.
    if (add) add->deleteLater();
    return result;
}

// FAIL is this file's own: a unity build compiles the next file in the same unit.
#undef FAIL
