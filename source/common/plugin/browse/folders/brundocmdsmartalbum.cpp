/*
 * Creates, edits and deletes smart albums as undo steps, each working on a definition it holds in
 * mAlbum. The entry functions read the album if there is one, build the command and hand it to
 * pushOrRun(), which returns what the first redo reported through firstRedoDone(). Saves go
 * through saveUnderProgress() to run(), which leaves its answer in mWorkerResult; deletions are
 * called directly from redo() or undo(). Redo and undo store their outcome in mResult.
 */
#include "brundocmdsmartalbum.h"

#include <QCoreApplication>

#include <utility>

#include "bralbumcmdsupport.h"
#include "brcontroller.h"
#include "brplugin.h"
#include "brsmartalbumdialog.h"
#include "vx/core/VXHandle.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreSearch.h"
#include "vx/framework/VXExploreService.h"
#include "vx/widgets/TessolApplication.h"
#include "vx/widgets/TessolProgressMgr.h"

namespace {

constexpr const char* kSource = "source/common/plugin/browse/folders/brundocmdsmartalbum";

QString trCmd(const char* text) {
    return QCoreApplication::translate("BRUndoCmdSmartAlbum", text);
}

// A static inside the function is built at first use, so installing a runner does not depend on
// the start-up order of other globals.
BRSmartAlbumCmd::DialogRunner& dialogRunner() {
    static BRSmartAlbumCmd::DialogRunner runner;
    return runner;
}

// A copy of a definition to keep while the album changes (one reference
// for the caller).
VXExploreSmartAlbum* copyOf(VXExploreSmartAlbum* album) {
    // The copy takes the album's GUID, so saving it later addresses the same album instead of
    // making a second one.
    auto* copy =
        static_cast<VXExploreSmartAlbum*>(VXExploreBaseItem::create(kVXExploreItemSmartAlbum, album->guid()));
    copy->setName(album->name());
    copy->setParentGuid(album->parentGuid());
    copy->setQuery(album->query());
    copy->setPublished(album->published());
    return copy;
}

// The stack runs the first redo; a first redo that did nothing (a
// cancelled dialog, a failure) leaves no step. The result reaches the
// caller however the command ends.
VXResult pushOrRun(BRPlugin* plugin, BRSmartAlbumCmdBase* command) {
    VXResult result = kVXNoErr;
    // The result lives in this stack frame. firstRedoDone() clears the command's pointer as it
    // writes, so a later redo cannot write into a frame that is gone.
    command->setResultOut(&result);
    if (plugin) {
        plugin->pushUndoCommand(command);
        // The stack may already have deleted an obsolete command, so only the local result is read
        // here.
        return result;
    }
    // Without a stack nobody keeps the command: it runs once, is deleted, and cannot be undone.
    command->redo();
    delete command;
    return result;
}

} // namespace

// ---------------------------------------------------------------- roads

bool BRSmartAlbumCmd::isNameFreeForCreate(const QString& name) {
    // Smart albums are tested first; the albums are listed only when that test passes.
    if (!isNameFreeForEdit(name)) return false;
    VXExploreService* catalog = VXExploreService::sharedInstance();
    if (!catalog) return true;
    QList<VXExploreAlbum*> albums;
    bool taken = false;
    // An album list that cannot be read leaves the smart albums' test.
    if (catalog->getAllAlbums(&albums) == kVXNoErr)
        for (VXExploreAlbum* album : albums)
            taken = taken || album->name() == name;
    // Runs after a failed listing as well, so albums handed over before the error are released
    // too.
    for (VXExploreAlbum* album : albums)
        album->Release();
    return !taken;
}

bool BRSmartAlbumCmd::isNameFreeForEdit(const QString& name) {
    VXExploreService* catalog = VXExploreService::sharedInstance();
    if (!catalog) return true;
    VXRefOwner<VXExploreSmartAlbum> smart;
    // Only a successful lookup that found an album makes the name taken; a lookup error counts as
    // free.
    return !(catalog->getSmartAlbumByNameCopy(name, smart.out()) == kVXNoErr && smart);
}

void BRSmartAlbumCmd::setDialogRunner(DialogRunner runner) {
    dialogRunner() = std::move(runner);
}

// The album pointer is passed by reference so that a null one can come back as a new album, whose
// reference the caller then releases.
bool BRSmartAlbumCmd::runDialog(VXExploreSmartAlbum*& album,
                                const std::function<bool(const QString&)>& isFree) {
    QWidget* parent = TessolMainWindow::activeWindow();
    if (dialogRunner()) return dialogRunner()(parent, album, isFree);
    BRSmartAlbumDialog dialog(parent);
    dialog.mIsUniqueNameFunc = isFree;
    return dialog.execForSmartAlbum(album);
}

VXResult BRSmartAlbumCmd::createSmartAlbum(BRPlugin* plugin) {
    return pushOrRun(plugin, new BRUndoCmdCreateSmartAlbum());
}

VXResult BRSmartAlbumCmd::editSmartAlbum(BRPlugin* plugin, const VXExploreKey& key) {
    VXExploreService* catalog = VXExploreService::sharedInstance();
    if (!catalog) return VX_LOG_EVENT(kVXErrCatalogUnavailable);
    VXRefOwner<VXExploreSmartAlbum> album;
    if (VXResult err = catalog->readSmartAlbumCopy(key, album.out())) return VX_LOG_EVENT(err);
    if (!album) return VX_LOG_EVENT(kVXErrNotFound);
    // The command makes its own copy, so the album read here can be released on return. Without a
    // plug-in there is no controller, and apply() then leaves the grid alone.
    return pushOrRun(plugin,
                     new BRUndoCmdEditSmartAlbum(plugin ? plugin->controller() : nullptr, album.get()));
}

VXResult BRSmartAlbumCmd::deleteSmartAlbum(BRPlugin* plugin, const VXExploreKey& key) {
    VXExploreService* catalog = VXExploreService::sharedInstance();
    if (!catalog) return VX_LOG_EVENT(kVXErrCatalogUnavailable);
    VXRefOwner<VXExploreSmartAlbum> album;
    if (VXResult err = catalog->readSmartAlbumCopy(key, album.out())) return VX_LOG_EVENT(err);
    if (!album) return VX_LOG_EVENT(kVXErrNotFound);
    return pushOrRun(plugin, new BRUndoCmdDeleteSmartAlbum(album.get()));
}

// ---------------------------------------------------------------- shared

BRSmartAlbumCmdBase::BRSmartAlbumCmdBase() : mService(VXExploreService::sharedInstanceAddRef()) {}

BRSmartAlbumCmdBase::~BRSmartAlbumCmdBase() {
    // run() uses mAlbum and mService, so the thread has to end before either is released.
    wait();
    if (mAlbum) mAlbum->Release();
    if (mService) mService->Release();
}

void BRSmartAlbumCmdBase::setDefinition(VXExploreSmartAlbum* album) {
    // Adding before releasing keeps the album alive when the one already held is passed in again.
    if (album) album->AddRef();
    if (mAlbum) mAlbum->Release();
    mAlbum = album;
}

VXExploreKey BRSmartAlbumCmdBase::albumKey() const {
    return mAlbum ? mAlbum->key() : VXExploreKey();
}

VXResult BRSmartAlbumCmdBase::logged(VXResult code, int line) const {
    return BRAlbumCmd::logFailure(code, kSource, line);
}

// Acts once: after the first report mResultOut is null, so a later redo that fails does not make
// the step obsolete. A command that was never given a result pointer is not marked either.
void BRSmartAlbumCmdBase::firstRedoDone(bool didSomething) {
    if (!mResultOut) return;
    *std::exchange(mResultOut, nullptr) = mResult;
    if (!didSomething) setObsolete(true);
}

// The worker's answer is reset first and read only after the progress has returned.
VXResult BRSmartAlbumCmdBase::saveUnderProgress(const QString& title, const QString& stage) {
    mWorkerResult = kVXNoErr;
    BRAlbumCmd::runUnderProgress(this, title, stage, 0);
    return mWorkerResult;
}

void BRSmartAlbumCmdBase::run() {
    if (!mService) {
        mWorkerResult = kVXErrCatalogUnavailable;
    } else if (!mAlbum) {
        mWorkerResult = BRSmartAlbumCmd::kErrNoSmartAlbum;
    } else {
        VXRefOwner<VXExploreSmartAlbum> stored;
        // The stored copy only proves that the album still exists; what gets saved is mAlbum.
        // Create and the undo of a delete skip this read, because their album is not in the
        // catalog at that point.
        mWorkerResult = mMustExist ? mService->readSmartAlbumCopy(mAlbum->key(), stored.out()) : kVXNoErr;
        // Gone meanwhile: an edit does not make it again.
        if (!mWorkerResult && mMustExist && !stored) mWorkerResult = kVXErrNotFound;
        if (!mWorkerResult) mWorkerResult = mService->saveSmartAlbum(mAlbum);
    }
    // Reached from every branch, errors included, so the progress opened for the save is closed in
    // each case.
    TessolProgressMgr::sharedInstance()->endProgress();
}

// ---------------------------------------------------------------- create

BRUndoCmdCreateSmartAlbum::BRUndoCmdCreateSmartAlbum(VXExploreSmartAlbum* album) {
    setText(trCmd("Create Smart Album"));
    setDefinition(album);
}

void BRUndoCmdCreateSmartAlbum::redo() {
    // Only a command without a definition opens the dialog. A redo after an undo finds the album
    // kept from the first time and saves it again without asking.
    if (!mAlbum) {
        VXExploreSmartAlbum* made = nullptr;
        if (!BRSmartAlbumCmd::runDialog(made, BRSmartAlbumCmd::isNameFreeForCreate) || !made) {
            // A refused dialog may still have handed back an album, and its reference has to go.
            if (made) made->Release();
            mResult = kVXNoErr;
            firstRedoDone(false);
            return;
        }
        setDefinition(made);
        // setDefinition() has taken its own reference, so the one from the dialog is given up.
        made->Release();
    }
    mResult = logged(saveUnderProgress(trCmd("Saving Smart Album"), trCmd("Saving Smart Album")), __LINE__);
    firstRedoDone(mResult == kVXNoErr);
}

void BRUndoCmdCreateSmartAlbum::undo() {
    if (!mAlbum || !mService) {
        mResult = logged(mAlbum ? kVXErrCatalogUnavailable : BRSmartAlbumCmd::kErrNoSmartAlbum, __LINE__);
        return;
    }
    // The definition stays in mAlbum, which is what lets a later redo save the album again.
    mResult = logged(mService->deleteSmartAlbum(mAlbum->key()), __LINE__);
}

// ---------------------------------------------------------------- edit

BRUndoCmdEditSmartAlbum::BRUndoCmdEditSmartAlbum(BRController* controller, VXExploreSmartAlbum* album)
    : mController(controller) {
    setText(trCmd("Edit Smart Album"));
    // Makes run() check the catalog before each save, for the edit, its undo and its redo alike.
    mMustExist = true;
    if (album) {
        // The dialog and apply() change the definition in place, so the command works on a private
        // copy.
        VXRefOwner<VXExploreSmartAlbum> copy(copyOf(album));
        setDefinition(copy.get());
    }
}

BRUndoCmdEditSmartAlbum::~BRUndoCmdEditSmartAlbum() {
    if (mBefore) mBefore->Release();
    if (mAfter) mAfter->Release();
}

void BRUndoCmdEditSmartAlbum::redo() {
    if (!mAlbum) {
        mResult = logged(BRSmartAlbumCmd::kErrNoSmartAlbum, __LINE__);
        firstRedoDone(false);
        return;
    }
    // Stays true once a dialog was accepted; from then on redo replays the kept name and search.
    if (!mEdited) {
        mNameBefore = mAlbum->name();
        if (mBefore) mBefore->Release();
        mBefore = mAlbum->searchNode();
        // apply() reads a null node as "leave the search alone". An empty node stands for an album
        // without a search, so undo can really take a new search away.
        if (!mBefore) mBefore = new VXExploreSearchNode();
        // runDialog() takes the pointer by reference; a local one keeps mAlbum itself from being
        // replaced.
        VXExploreSmartAlbum* album = mAlbum;
        if (!BRSmartAlbumCmd::runDialog(album, BRSmartAlbumCmd::isNameFreeForEdit)) {
            // The dialog leaves a cancelled album as it was.
            mResult = kVXErrCancelled;
            firstRedoDone(false);
            return;
        }
        mNameAfter = mAlbum->name();
        if (mAfter) mAfter->Release();
        mAfter = mAlbum->searchNode();
        if (!mAfter) mAfter = new VXExploreSearchNode();
        mEdited = true;
        // The dialog has already put the new search into mAlbum, so only the name is passed. A
        // later redo passes mAfter, because undo has set the old search by then.
        mResult = apply(nullptr, mNameAfter);
        firstRedoDone(mResult == kVXNoErr);
        return;
    }
    mResult = apply(mAfter, mNameAfter);
}

void BRUndoCmdEditSmartAlbum::undo() {
    // mBefore is null until a redo has run, so an undo without one is refused.
    if (!mAlbum || !mBefore) {
        mResult = logged(BRSmartAlbumCmd::kErrNoSmartAlbum, __LINE__);
        return;
    }
    mResult = apply(mBefore, mNameBefore);
}

// Changes the definition first and then saves it. Renaming "Trip" to "Trip 2" gives apply(mBefore,
// "Trip") on undo and apply(mAfter, "Trip 2") on redo. A failed save returns before the grid is
// touched; a grid that fails to reopen is logged, but the saved edit still counts as done.
VXResult BRUndoCmdEditSmartAlbum::apply(VXExploreSearchNode* node, const QString& name) {
    if (node) mAlbum->setSearchNode(node);
    mAlbum->setName(name);
    if (VXResult err = logged(saveUnderProgress(text(), trCmd("Saving the Smart Album")), __LINE__))
        return err;
    // The grid showing the album shows its new search.
    if (mController && mController->currentViewKey() == mAlbum->key().value())
        logged(mController->openSmartAlbum(mAlbum->key(), true), __LINE__);
    return kVXNoErr;
}

// ---------------------------------------------------------------- delete

BRUndoCmdDeleteSmartAlbum::BRUndoCmdDeleteSmartAlbum(VXExploreSmartAlbum* album) {
    setText(trCmd("Delete Smart Album"));
    if (album) {
        // Copies name, parent, query and published mark before the deletion, since undo has
        // nothing else to restore from.
        VXRefOwner<VXExploreSmartAlbum> copy(copyOf(album));
        setDefinition(copy.get());
    }
}

void BRUndoCmdDeleteSmartAlbum::redo() {
    if (!mAlbum || !mService) {
        mResult = logged(mAlbum ? kVXErrCatalogUnavailable : BRSmartAlbumCmd::kErrNoSmartAlbum, __LINE__);
        firstRedoDone(false);
        return;
    }
    mResult = logged(mService->deleteSmartAlbum(mAlbum->key()), __LINE__);
    // A failed first deletion leaves no undo step, so there is never an undo for an album that was
    // not removed by it.
    firstRedoDone(mResult == kVXNoErr);
}

void BRUndoCmdDeleteSmartAlbum::undo() {
    if (!mAlbum) {
        mResult = logged(BRSmartAlbumCmd::kErrNoSmartAlbum, __LINE__);
        return;
    }
    // mService is not tested here because run() answers kVXErrCatalogUnavailable for a missing
    // one.
    mResult = logged(saveUnderProgress(trCmd("Saving Smart Album"), trCmd("Saving Smart Album")), __LINE__);
}
