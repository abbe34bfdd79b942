/*
 * Renames an album through an undo stack entry. The first redo reads a copy of the album by its
 * key and keeps that reference until the command is destroyed. Later redos and undos reuse it,
 * both going through writeName with the two names swapped, and mResult holds the outcome of the
 * last attempt.
 */
#include "brundocmdrenamealbum.h"

#include <QCoreApplication>

#include "ibrcontroller.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreService.h"
#include "vx/widgets/TessolApplication.h"
#include "vx/widgets/TessolMessageBox.h"

namespace {

bool isAlbum(const VXExploreBaseItem* item) {
    return item && (item->type() == kVXExploreItemStaticAlbum || item->type() == kVXExploreItemSmartAlbum);
}

QString trRename(const char* text) {
    return QCoreApplication::translate("BRUndoCmdRenameAlbum", text);
}

} // namespace

BRUndoCmdRenameAlbum::BRUndoCmdRenameAlbum(IBRController* controller, QObject* pane,
                                           const VXExploreKey& albumKey)
    : mController(controller), mPane(pane), mAlbumKey(albumKey) {
    setText(QCoreApplication::translate("BRUndoCmdRenameAlbum", "Rename Album"));
}

BRUndoCmdRenameAlbum::~BRUndoCmdRenameAlbum() {
    // Gives back the reference readCopy handed over in the first redo.
    if (mAlbum) mAlbum->Release();
}

void BRUndoCmdRenameAlbum::redo() {
    if (!mAlbum) {
        VXExploreService* service = VXExploreService::sharedInstance();
        if (!service || service->isShutDown()) {
            // Unlike an unreadable album, this leaves the command valid: mAlbum stays null, so a
            // later redo tries the read again.
            mResult = kVXErrCatalogUnavailable;
            return;
        }
        VXExploreBaseItem* item = nullptr;
        mResult = service->readCopy(mAlbumKey, 0, &item);
        if (mResult != kVXNoErr || !isAlbum(item)) {
            // Without an album there is nothing to rename, now or later:
            // the stack need not keep the command.
            if (item) item->Release();
            // An item of another type gets an error code here; a failed read keeps its own.
            if (mResult == kVXNoErr && item) mResult = VX_LOG_EVENT(kVXErrBadArgument);
            setObsolete(true);
            return;
        }
        mAlbum = item;
    }
    // Must come before writeName, which changes the name in memory.
    if (mOldName.isEmpty()) mOldName = mAlbum->name();
    writeName(mNewName, mOldName);
}

void BRUndoCmdRenameAlbum::undo() {
    if (!mAlbum) return;
    writeName(mOldName, mNewName);
}

VXResult BRUndoCmdRenameAlbum::writeName(const QString& name, const QString& fallback) {
    VXExploreService* service = VXExploreService::sharedInstance();
    if (!service || service->isShutDown()) {
        mResult = VX_LOG_EVENT(kVXErrCatalogUnavailable);
    } else if (name.trimmed().isEmpty()) {
        mResult = VX_LOG_EVENT(kVXErrBadArgument);
    } else {
        // Held across set, write and restore, and released before the warning or the controller
        // call below.
        VXExploreItemLocker lock(mAlbum);
        mAlbum->setName(name);
        mResult = service->update(mAlbum, kVXExploreWriteName, QString());
        // The catalog kept the other name: so does the album in memory.
        if (mResult != kVXNoErr) mAlbum->setName(fallback);
    }
    if (mResult != kVXNoErr) {
        // The stack drops a command that cannot do what it says.
        setObsolete(true);
        TessolMessageBox::warning(
            TessolMainWindow::activeWindow(), trRename("Rename Album"),
            trRename("The album could not be renamed to \"%1\" (error %2).").arg(name).arg(mResult),
            TessolMessageBox::Ok);
        return mResult;
    }
    if (mController) mController->locationChanged();
    return mResult;
}
