/*
 * Writes one favourite value to a list of folders and can give each folder back the mark it had.
 * prepare() only checks and warns; it changes nothing, and redo() does not call it. redo() reads
 * each folder afresh from the catalog, notes its mark in mPrevious and writes the new one; undo()
 * reads the folders again and writes from those notes. A folder that cannot be read is passed over
 * and the rest are still handled.
 */
#include "brundocmdsetfavorite.h"

#include <QCoreApplication>

#include "brfolderspane.h"
#include "brfolderspanelog.h"
#include "vx/core/VXHandle.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"
#include "vx/widgets/TessolMessageBox.h"

namespace {
constexpr const char* kSetFavoriteSource = "source/common/plugin/brundocmdsetfavorite";
// Success and a cancel pass silently, so callers can wrap a catalog call without testing its
// result first.
void logFailure(VXResult err, const QString& what) {
    if (err != kVXNoErr && err != kVXErrCancelled)
        VXLogWithParams(kVXLogError, kSetFavoriteSource, err, "%s", qPrintable(what));
}
// The folder an identifier names, or null.
VXExploreFolder* readFolder(VXExploreService* catalog, const QString& guid) {
    VXExploreBaseItem* item = nullptr;
    const VXResult err = catalog->readCopy(guid, 64, &item);
    // A null item without an error ends here too, but leaves no log entry because its code is
    // kVXNoErr.
    if (err != kVXNoErr || !item) {
        logFailure(err, QStringLiteral("reading ") + guid);
        return nullptr;
    }
    // An identifier may name another kind of item; without this test the cast below would be
    // wrong.
    if (item->type() != kVXExploreItemFolder) {
        item->Release();
        return nullptr;
    }
    // The reference goes to the caller, which holds it in a VXRefOwner.
    return static_cast<VXExploreFolder*>(item);
}
} // namespace

BRUndoCmdSetFavorite::BRUndoCmdSetFavorite(BRController* controller, BRFoldersPane* pane, int value,
                                           const std::vector<QString>& identifiers)
    : mPane(pane), mController(controller), mIdentifiers(identifiers), mValue(value) {
    setText(QCoreApplication::translate("BRUndoCmdSetFavorite", "Favorite"));
}

bool BRUndoCmdSetFavorite::prepare(QWidget* parent) {
    VXExploreService* catalog = VXExploreService::sharedInstance();
    if (!catalog) return false;
    for (const QString& id : mIdentifiers) {
        VXRefOwner<VXExploreFolder> folder(readFolder(catalog, id));
        // One folder already marked refuses the whole list; an unreadable one does not.
        if (folder && folder->isFavorite()) {
            TessolMessageBox::warning(
                parent, QCoreApplication::translate("BRUndoCmdSetFavorite", "Favorites Error"),
                QCoreApplication::translate("BRUndoCmdSetFavorite", "The folder %1 is already a favorite.")
                    .arg(folder->name()),
                QMessageBox::Ok);
            return false;
        }
    }
    return true;
}

void BRUndoCmdSetFavorite::redo() {
    BRFP_TRACE(1, QStringLiteral("BRUndoCmdSetFavorite::redo()"));
    VXExploreService* catalog = VXExploreService::sharedInstance();
    if (!catalog) return;
    for (const QString& id : mIdentifiers) {
        VXRefOwner<VXExploreFolder> folder(readFolder(catalog, id));
        if (!folder) continue;
        // Has to come before setFavorite() overwrites the mark. Each redo notes it anew, so undo
        // returns to the state before the latest redo.
        mPrevious[id] = folder->isFavorite() ? 1 : 0;
        folder->setFavorite(mValue != 0);
        logFailure(
            catalog->update(folder.get(), kVXExploreWriteFolder, QStringLiteral("BRUndoCmdSetFavorite")),
            QStringLiteral("writing the favourite mark of ") + id);
    }
    if (mPane) mPane->refreshSources();
}

void BRUndoCmdSetFavorite::undo() {
    BRFP_TRACE(1, QStringLiteral("BRUndoCmdSetFavorite::undo()"));
    if (!mPane) return;
    VXExploreService* catalog = VXExploreService::sharedInstance();
    if (!catalog) return;
    for (const QString& id : mIdentifiers) {
        VXRefOwner<VXExploreFolder> folder(readFolder(catalog, id));
        if (!folder) continue;
        const auto it = mPrevious.find(id);
        // Notes of 1 and 0 for two folders mark the first and clear the second; no note counts as
        // 0.
        folder->setFavorite(it != mPrevious.end() && it->second != 0);
        logFailure(
            catalog->update(folder.get(), kVXExploreWriteFolder, QStringLiteral("BRUndoCmdSetFavorite")),
            QStringLiteral("writing the favourite mark of ") + id);
    }
    mPane->refreshSources();
}
