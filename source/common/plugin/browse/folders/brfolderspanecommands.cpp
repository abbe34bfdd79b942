// The folders pane's context menu, folder commands and drops. File
// changes go through the file-operation service (its undo step mirrored on
// the browse undo stack); catalog changes through the undoable catalog-
// folder and favourite commands.
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QStandardPaths>
#include <QTimer>
#include <QSet>
#include <QUrl>

#include "brcatalogedfolderconfirmdialog.h"
#include "brcontroller.h"
#include "brfolderspane.h"
#include "brfolderspanelog.h"
#include "brfolderspanemodel.h"
#include "brfolderspanemodelnode.h"
#include "brfolderspanetreeview.h"
#include "brfolderspaneutils.h"
#include "brplugin.h"
#include "brundocmdaddcatalogfolder.h"
#include "brundocmdremovecatalogfolder.h"
#include "brundocmdsetfavorite.h"
#include "brutils.h"
#include "sxcatalogpreviewpolicyhelper.h"
#include "sxfileopservice.h"
#include "sxfileutils.h"
#include "sxsettings.h"
#include "sxsourcesmodel.h"
#include "sxutils.h"
#include "vx/core/VXHandle.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXBookmarkManager.h"
#include "vx/os/VXVolumes.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vx/widgets/TessolKeyMimeType.h"
#include "vx/widgets/TessolMenus.h"
#include "vx/widgets/TessolMessageBox.h"

namespace {
// The folder goes first to pathHolds and the path second, the reverse of this function's own
// arguments. Callers rely on a path counting as within itself. An empty path on either side gives
// false, so a row without a location never matches.
bool within(const VXQtPath& path, const VXQtPath& folder) {
    return !path.isEmpty() && !folder.isEmpty() &&
           SXSourcesModel::pathHolds(folder.toString(), path.toString());
}
// An unresolved volume gives an empty string instead of an error. planDrop compares two of these
// results, so two unresolved paths compare as equal and count as one volume.
QString volumeOf(const VXQtPath& path) {
    VXVolumeInfo info;
    return VXVolumes::volumeForPath(path.toString(), &info) ? info.rootPath : QString();
}
// Lower-casing the extension first lets upper-case names from cameras or other systems match,
// which requires the entries of metadataFileExtensions to be lower case.
bool isSidecarOrSettings(const VXQtPath& path) {
    const QString ext = path.extension().toLower();
    return SXFileUtils::metadataFileExtensions().contains(ext);
}
} // namespace

// ---- Checks

bool BRFoldersPane::isValidFavoritePath(QWidget* parent, const VXQtPath& path, BRFoldersPaneModel* model,
                                        bool ignoreDuplicates, bool showUI) {
    return BRFoldersPaneUtils::isValidFavoritePath(parent, path, model, ignoreDuplicates, showUI);
}

// Decides by path text alone, with no disk access, so it also answers for a folder that is
// offline. cleanPath runs first so that "/usr/" and "/usr/../usr" are both tested as "/usr". An
// empty path is not a system location.
bool BRFoldersPane::isSystemLocation(const VXQtPath& path) {
    const QString p = QDir::cleanPath(path.toString());
    if (p.isEmpty()) return false;
    static const QStringList systemRoots = {
        QStringLiteral("/bin"),   QStringLiteral("/boot"),   QStringLiteral("/dev"),
        QStringLiteral("/etc"),   QStringLiteral("/lib"),    QStringLiteral("/lib32"),
        QStringLiteral("/lib64"), QStringLiteral("/libx32"), QStringLiteral("/opt"),
        QStringLiteral("/proc"),  QStringLiteral("/root"),   QStringLiteral("/run"),
        QStringLiteral("/sbin"),  QStringLiteral("/srv"),    QStringLiteral("/sys"),
        QStringLiteral("/usr"),   QStringLiteral("/var"),
    };
    // These two match exactly and not as prefixes. Every absolute path lies under "/", and users'
    // own pictures lie under "/home", so "/home" itself is flagged while "/home/ann/Pictures" goes
    // on to the list and passes.
    if (p == QLatin1String("/") || p == QLatin1String("/home")) return true;
    for (const QString& root : systemRoots)
        if (SXSourcesModel::pathHolds(root, p)) return true;
    return false;
}

// Returns true when cataloging may go on: at once for an ordinary folder, otherwise only on an
// explicit Yes. No is the default button, so pressing Enter or closing the box refuses.
bool BRFoldersPane::confirmCatalogLocation(const VXQtPath& path, QWidget* parent) {
    if (!isSystemLocation(path)) return true;
    const QMessageBox::StandardButton answer = TessolMessageBox::question(
        parent, tr("Catalog System Folder?"),
        tr("\"%1\" is a system location. Cataloging it can take a very long time and catalog many files "
           "that are not photos. Do you want to catalog it anyway?")
            .arg(QDir::toNativeSeparators(path.toString())),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    return answer == QMessageBox::Yes;
}

// ---- Context menu

void BRFoldersPane::setContextRow(const QModelIndex& index) {
    // Path and key text are copied out of the model because the menu's slots run later and take no
    // index. Path-based commands read mContextPath, while favourite removal reads mContextKey.
    // Without a model both end up empty, which the slots treat as nothing to do.
    mContextPath = mModel ? mModel->filePath(index) : VXQtPath();
    mContextKey = mModel ? mModel->keyText(index) : QString();
}

void BRFoldersPane::clearContext() {
    mContextPath = VXQtPath();
    mContextKey.clear();
}

// Builds the menu for one row and records that row as the context its slots will act on. The menu
// is a child of the pane, and the caller shows and deletes it. Returns null for an invalid index
// or when there is no model.
QMenu* BRFoldersPane::buildContextMenu(const QModelIndex& index) {
    // Cleared before the early return, so the map does not keep pointers to actions of an earlier
    // menu that has been deleted.
    mMenuActions.clear();
    if (!mModel || !index.isValid()) return nullptr;
    setContextRow(index);
    const VXQtPath path = mContextPath;
    const bool online = !path.isEmpty() && SXSourcesModel::instance()->isVolumeOnline(path);
    // Writable implies online, so an entry that tests writable needs no separate test for the
    // drive.
    const bool writable = online && path.isWriteable();
    // The extras are the Extras Manager's: never copied from here.
    const bool inExtras = SXUtils::isInExtrasFolder(path.toString());

    // Stays null when the row has no path, the key does not resolve or the read fails. Entries
    // that depend on it test it first and are then left out instead of being shown disabled.
    VXRefOwner<VXExploreFolder> folder;
    if (mExploreService && !path.isEmpty()) {
        VXExploreKey key;
        if (mExploreService->keyFromPath(path, &key) == kVXNoErr && key.isValid())
            mExploreService->readFolderCopy(key, folder.out());
    }

    auto* menu = new QMenu(this);
    VXWidgetsInitStyledMenu(menu);
    // Off, each entry says why.
    const QString offline = tr("The drive of this folder is not connected");
    // Picks the reason once for entries that need write access: a disconnected drive is named as
    // such, and only a connected one is called unwritable.
    const QString readOnly = online ? tr("This folder cannot be written") : offline;
    // Adds one entry, wires it to a slot of the pane and, given an id, registers it in
    // mMenuActions. The reason text is attached only when the entry is disabled, so an enabled
    // entry keeps its normal tooltip.
    auto add = [&](QMenu* into, const QString& text, const QString& id, bool enabled,
                   void (BRFoldersPane::*slot)(), const QString& whyOff = QString()) {
        QAction* a = into->addAction(text);
        a->setEnabled(enabled);
        if (!enabled) a->setToolTip(whyOff);
        connect(a, &QAction::triggered, this, slot);
        if (!id.isEmpty()) mMenuActions.insert(id, a);
        return a;
    };
    QMenu* colors = menu->addMenu(tr("Color"));
    mMenuActions.insert(QStringLiteral("Color"), colors->menuAction());
    BRUtils::addColorLabelMenu(colors, this, SLOT(onMenuColorChanged()), nullptr, true, true);
    menu->addSeparator();
    // The order of the reasons matters. A row in the Extras folder on a disconnected drive gets
    // the Extras text, because reconnecting the drive would not make it copyable.
    add(menu, tr("Copy"), QStringLiteral("Copy"), !inExtras && online && mModel->canCopy(index),
        &BRFoldersPane::onCopySelectionClicked,
        inExtras  ? tr("Extras are copied with the Extras Manager")
        : !online ? offline
                  : tr("This row is not a folder to copy"));
    // The clipboard is sampled while the menu is built. onPasteClicked asks again, since the
    // contents can change while the menu is open.
    add(menu, tr("Paste"), QStringLiteral("Paste"),
        online && SXUtils::canPasteFromClipboard() && mModel->canAddChildren(index),
        &BRFoldersPane::onPasteClicked,
        !online                             ? offline
        : !SXUtils::canPasteFromClipboard() ? tr("The clipboard holds no files: copy some first")
                                            : tr("Nothing can be pasted into this row"));
    add(menu, tr("Rename..."), QStringLiteral("Rename"), online && mModel->canRename(index),
        &BRFoldersPane::onRenameClicked, online ? tr("This row cannot be renamed here") : offline);
    add(menu, tr("Delete"), QStringLiteral("Delete"), online && mModel->canDelete(index),
        &BRFoldersPane::onDeleteSelectionClicked, online ? tr("This row cannot be deleted here") : offline);
    add(menu, tr("Add Subfolder"), QStringLiteral("Add Subfolder"), writable && mModel->canAddChildren(index),
        &BRFoldersPane::onAddSubfolderClicked,
        writable ? tr("No subfolder can be added to this row") : readOnly);
    menu->addSeparator();
    // Not tied to the drive being online: removing a favourite changes the catalog and leaves the
    // folder on disk alone, so it works for a disconnected folder too.
    if (folder && folder->isFavorite())
        add(menu, tr("Remove from Favorites"), QStringLiteral("Remove from Favorites"), true,
            &BRFoldersPane::onRemoveFavorite);
    // Both sources have to agree that the folder is not cataloged: the record read from the
    // explore service and the model's own list of cataloged folders. If either says it is, the
    // entry is left out.
    if (folder && !folder->catalog() && !mModel->isCatalogFolderPath(path))
        add(menu, tr("Make Cataloged Folder"), QStringLiteral("Make Cataloged Folders"),
            writable && mModel->canMakeCatalog(index), &BRFoldersPane::onAddCatalogClicked,
            writable ? tr("This folder lies in a cataloged folder already") : readOnly);
    // Only where the cloud-sync service runs, is switched on and can publish.
    addSyncEntries(menu, folder.get(), index, writable);
    // Type 3 is a cataloged folder's own row. Subfolders beneath it have another type, so removal
    // and preview size are offered on the root row only.
    const int nodeType = BRFoldersPaneModelNode::typeFromFlags(mModel->nodeTypeFlags(index));
    add(menu, tr("Remove Cataloged Folder"), QStringLiteral("Remove Cataloged Folder"),
        nodeType == 3 && mModel->canRemove(index), &BRFoldersPane::onRemoveCatalogClicked,
        nodeType == 3 ? tr("This cataloged folder cannot be removed now")
                      : tr("Only a cataloged folder's own row is removed from the catalog"));
    QMenu* sizes = menu->addMenu(tr("Preview Size"));
    sizes->setEnabled(nodeType == 3);
    if (nodeType != 3)
        sizes->menuAction()->setToolTip(tr("Preview sizes are set on a cataloged folder's own row"));
    std::vector<SXCatalogPreviewPolicyHelper::Policy> policies;
    SXCatalogPreviewPolicyHelper::policies(policies);
    int current = 3;
    // The query is skipped for other row types. After a failed query the value is set to 3 again,
    // since the call may already have written to it.
    if (nodeType == 3 && SXSourcesModel::instance()->previewSizePolicy(path, &current) != kVXNoErr)
        current = 3;
    // A stored 0 is shown as 3, the same fallback previewSizePolicyChanged uses for values outside
    // 1 to 3, so display and storage agree.
    if (current == 0) current = 3;
    for (const auto& p : policies) {
        QAction* a = sizes->addAction(p.second);
        // The policy number travels on the action as a property, because one slot serves all the
        // entries and reads it back from its sender.
        a->setProperty("previewSize", p.first);
        a->setCheckable(true);
        a->setChecked(nodeType == 3 && p.first == current);
        connect(a, &QAction::triggered, this, &BRFoldersPane::previewSizePolicyChanged);
    }
    menu->addSeparator();
    menu->addSeparator();
    addExportEntries(menu, online);
    menu->addSeparator();
    add(menu, tr("Show in File Manager"), tr("Show in File Manager"), online,
        &BRFoldersPane::onShowSelectionInFileBrowser, offline);
    return menu;
}

// The point is in viewport coordinates, as indexAt expects, so the viewport and not the tree
// widget maps it to the screen. Header rows and empty space get no menu.
void BRFoldersPane::onRightClickSlot(const QPoint& point) {
    const QModelIndex index = mTree->indexAt(point);
    if (!index.isValid()) {
        BRFP_TRACE(1, QStringLiteral("BRFoldersPane::onRightClickSlot - no item"));
        return;
    }
    BRFoldersPaneModelNode* node = mModel ? mModel->nodeFromIndex(index) : nullptr;
    if (!node || node->type() == BRFoldersPaneModelNode::kTypeHeader) return;
    QMenu* menu = node->type() == BRFoldersPaneModelNode::kTypeNimbrelRoot ? buildDeviceMenu(node)
                                                                           : buildContextMenu(index);
    if (!menu) return;
    mMenu = menu;
    // exec blocks until the menu closes, and the chosen slot runs inside it with the context set
    // by the builder. deleteLater then frees the menu from the event loop, so an action still
    // delivering its signal is not destroyed under it.
    menu->exec(mTree->viewport()->mapToGlobal(point));
    menu->deleteLater();
}

// ---- Simple commands

void BRFoldersPane::onCopySelectionClicked() {
    // Copying goes through an explore key and not the raw path. If the path does not resolve to a
    // valid key, the clipboard keeps what it had.
    if (!mContextPath.isEmpty() && mExploreService) {
        VXExploreKey key;
        if (mExploreService->keyFromPath(mContextPath, &key) == kVXNoErr && key.isValid())
            SXUtils::copyToClipboard({key});
    }
    clearContext();
}

void BRFoldersPane::onPasteClicked() {
    if (!mContextPath.isEmpty() && SXUtils::canPasteFromClipboard() &&
        SXFileOpService::instance()->pasteToFolder(mContextPath) == kVXNoErr) {
        // Mirrors the service's own undo step on the browse undo stack. It is pushed only after
        // success, since a failed or cancelled paste leaves no step to mirror.
        if (BRPlugin* plugin = BRPlugin::existingInstance()) plugin->pushFileOpUndoProxy();
        // Has to run before clearContext, which empties the path used here.
        rescanFoldersAtPath(mContextPath);
        doRowCountNow();
    }
    clearContext();
}

void BRFoldersPane::onRenameClicked() {
    if (!mContextPath.isEmpty()) {
        // The destination is empty because the item stays in its own folder and only its name
        // changes.
        const SXFileOpItemGroups groups = SXFileUtils::createFileOpItemGroups(
            {SXFileOpLocation::forPath(mContextPath)}, VXQtPath(), nullptr);
        if (SXFileOpService::instance()->renameGroupsAsking(groups, 0, nullptr) == kVXNoErr) {
            if (BRPlugin* plugin = BRPlugin::existingInstance()) plugin->pushFileOpUndoProxy();
            // The parent is rescanned and not the folder itself, as the old path no longer exists
            // after the rename. Renaming "/p/a" rescans "/p", which then lists the new name.
            rescanFoldersAtPath(mContextPath.pathOnly());
        }
    }
    clearContext();
}

void BRFoldersPane::onDeleteSelectionClicked() {
    VXQtPath path = mContextPath;
    // The context row wins over the selection, because a right-click can land on a row other than
    // the selected one.
    if (path.isEmpty()) path = selectedPath(); // from the menu bar
    if (!path.isEmpty()) {
        const SXFileOpItemGroups groups =
            SXFileUtils::createFileOpItemGroups({SXFileOpLocation::forPath(path)}, VXQtPath(), nullptr);
        if (SXFileOpService::instance()->deleteGroups(groups) == kVXNoErr) {
            if (BRPlugin* plugin = BRPlugin::existingInstance()) plugin->pushFileOpUndoProxy();
            // Scans the parent, since the deleted folder has nothing left to scan: deleting "/p/a"
            // refreshes "/p".
            rescanFoldersAtPath(path.pathOnly());
        }
    }
    clearContext();
}

// Refreshes the rows already in the tree for one folder. It does nothing when the folder has no
// row, so callers may pass a parent that is not shown.
void BRFoldersPane::rescanFoldersAtPath(const VXQtPath& path) {
    if (!mModel || path.isEmpty()) return;
    // Normalised and marked as a folder before the lookup, so that "/p/a/" and "/p/./a" find the
    // same rows as "/p/a".
    const VXQtPath folder(QDir::cleanPath(path.toString()), true);
    // One folder can have several rows in the tree, and each of them holds its own node that needs
    // the scan.
    for (const QModelIndex& i : mModel->indexesForPath(folder))
        if (BRFoldersPaneModelNode* node = mModel->nodeFromIndex(i)) node->requestFileSystemScan(false, true);
}

void BRFoldersPane::onAddSubfolderClicked() {
    VXQtPath parent = mContextPath;
    if (parent.isEmpty()) parent = selectedPath(); // from the menu bar
    if (!parent.isEmpty()) {
        VXQtPath created;
        // With an empty item list there is nothing to copy or move. The service creates the new
        // folder under the parent and reports its path through the last argument.
        if (SXFileOpService::instance()->copyOrMoveToFolder(parent, {}, QString(), &created) == kVXNoErr) {
            if (BRPlugin* plugin = BRPlugin::existingInstance()) plugin->pushFileOpUndoProxy();
            // Success does not guarantee that the folder is on disk yet. If it is, the parent is
            // scanned now; if not, the scan waits half a second so that it does not run too early
            // and miss the new folder.
            if (!created.isEmpty() && QFileInfo(created.toString()).isDir()) {
                rescanFoldersAtPath(parent);
            } else {
                QPointer<BRFoldersPane> guard(this);
                // The parent is captured by value, since the context is cleared as soon as this
                // method goes on. The guard covers a pane destroyed before the timer fires.
                QTimer::singleShot(500, this, [guard, parent] {
                    if (guard) guard->rescanFoldersAtPath(parent);
                });
            }
        }
    }
    clearContext();
}

void BRFoldersPane::onShowSelectionInFileBrowser() {
    if (!mContextPath.isEmpty()) SXUtils::showInExplorer(mContextPath.toString());
    clearContext();
}

void BRFoldersPane::onMenuColorChanged() {
    // Works only when called through an action's signal. A direct call has no sender and returns
    // without touching anything.
    auto* action = qobject_cast<QAction*>(sender());
    if (!action || mContextPath.isEmpty() || !mExploreService || !mController) return;
    VXExploreKey key;
    if (mExploreService->keyFromPath(mContextPath, &key) != kVXNoErr || !key.isValid()) return;
    QString label = action->property("label").toString();
    // "None" is the menu's name for no label, while the controller takes an empty string to remove
    // one.
    if (label == QLatin1String("None")) label.clear();
    mController->setColorLabel(key, label);
}

void BRFoldersPane::previewSizePolicyChanged() {
    auto* action = qobject_cast<QAction*>(sender());
    if (!action || mContextPath.isEmpty()) return;
    bool ok = false;
    int policy = action->property("previewSize").toInt(&ok);
    // A missing, non-numeric or out-of-range value becomes 3. For example, 0 and 7 are both stored
    // as 3, while 1, 2 and 3 pass unchanged.
    if (!ok || policy < 1 || policy > 3) policy = 3;
    const VXResult err = SXSourcesModel::instance()->setPreviewSizePolicy(mContextPath, policy);
    // Cancelling is the user's choice and not a failure, so it is kept out of the log.
    if (err != kVXNoErr && err != kVXErrCancelled) VX_LOG_EVENT(err);
}

// ---- Cataloged folders

void BRFoldersPane::onAddCatalogSourceClicked() {
    // Mode 0 is the favourites view, where the same button adds a favourite and catalogs nothing.
    // Both drop slots make the same switch.
    if (mode() == 0) {
        onAddFavorite();
        return;
    }
    const QString chosen = TessolDialogSeam::getExistingDirectory(
        hostWindow(), tr("Select Folder to Catalog"), QDir::homePath());
    if (chosen.isEmpty()) return;
    addCatalogFolders({VXQtPath(QDir::cleanPath(chosen), true)}, AddCatalogOptions());
}

void BRFoldersPane::onAddCatalogClicked() {
    const VXQtPath path = mContextPath;
    // The path is copied out first, then the context is cleared before any dialog opens, so
    // nothing depends on it while the dialogs run.
    clearContext();
    if (!path.isEmpty()) addCatalogFolders({VXQtPath(path.toString(), true)}, AddCatalogOptions());
}

// Expects paths already checked for validity and system locations, as the two drop slots do, and
// repeats neither check. The dialog shows the first path, but its choices apply to the whole list.
void BRFoldersPane::confirmAndAddCatalog(const QList<VXQtPath>& paths) {
    if (paths.isEmpty()) return;
    BRCatalogedFolderConfirmDialog dialog(hostWindow(), paths.first());
    dialog.setSyncVisible(false); // no cloud-sync service on this platform
    if (dialog.run() != QDialog::Accepted) return;
    auto* command = new BRUndoCmdAddCatalogFolder(mController, this, paths, 1);
    command->setPreviewPolicy(dialog.previewPolicy());
    // Zero stands for not publishing, so the sync size counts only when the user asked for it.
    command->setPublishSyncSize(dialog.publishToSync() ? dialog.syncPolicy() : 0);
    if (BRPlugin* plugin = BRPlugin::existingInstance()) {
        plugin->pushUndoCommand(command);
    } else {
        // With no plugin there is no undo stack to own the command, so it is run once and deleted
        // here. The change still happens but cannot be undone.
        command->redo();
        delete command;
    }
}

void BRFoldersPane::addCatalogFolders(const QList<VXQtPath>& paths, const AddCatalogOptions& options) {
    // All paths are checked before anything is shown or changed, so one unsuitable folder refuses
    // the whole request and none is left half added.
    for (const VXQtPath& p : paths)
        if (!isValidFavoritePath(hostWindow(), p, mModel, options.ignoreDuplicates, options.showUI)) return;
    // The direct route shows neither the confirm dialog nor the system-location question and
    // leaves no undo step. An empty list is accepted here because addCatalogSourceImpl tests for
    // it.
    if (!options.useCommand) {
        addCatalogSourceImpl(paths, options.ignoreDuplicates, options.previewPolicy);
        return;
    }
    if (paths.isEmpty()) return;
    BRCatalogedFolderConfirmDialog dialog(hostWindow(), paths.first());
    dialog.setSyncVisible(false);
    if (dialog.run() != QDialog::Accepted) return;
    const int preview = dialog.previewPolicy();
    const int sync = dialog.publishToSync() ? dialog.syncPolicy() : 0;
    // Asked after the dialog is accepted but before the command exists, so one No drops the whole
    // batch with nothing to roll back.
    for (const VXQtPath& p : paths)
        if (!confirmCatalogLocation(p, hostWindow())) return;
    auto* command = new BRUndoCmdAddCatalogFolder(mController, this, paths, 1);
    command->setPreviewPolicy(preview);
    command->setPublishSyncSize(sync);
    if (BRPlugin* plugin = BRPlugin::existingInstance()) {
        plugin->pushUndoCommand(command);
    } else {
        command->redo();
        delete command;
    }
}

// Does the actual cataloging, with no confirm dialog and no undo step of its own.
void BRFoldersPane::addCatalogSourceImpl(const QList<VXQtPath>& paths, bool ignoreDuplicates,
                                         int previewPolicy) {
    if (paths.isEmpty() || !mModel) return;
    BRFP_TRACE(1, QStringLiteral("BRFoldersPane::addCatalogSourceImpl() : ") + paths.first().toString());
    for (const VXQtPath& p : paths) {
        // A path that is not a folder is skipped, but an invalid one ends the loop. Given A valid,
        // B missing, C invalid and D valid, A is cataloged, B is passed over, C stops the work and
        // D is never reached. A stays cataloged.
        if (!QFileInfo(p.toString()).isDir()) continue;
        if (!isValidFavoritePath(hostWindow(), p, mModel, ignoreDuplicates, true)) break;
        const VXQtPath folder(QDir::cleanPath(p.toString()), true);
        SXSourcesModel::instance()->catalogFolder(folder, previewPolicy);
        VXBookmarkManager::sharedInstance()->addEntitledPath(folder);
        // Refreshed after each folder, ahead of the next path's validity check, and not once at
        // the end.
        refreshSources();
    }
    // Starting a running timer restarts it, so several additions in quick succession lead to one
    // row count after the last.
    mRowCountTimer->start(kRowCountDelayMs);
}

void BRFoldersPane::onRemoveCatalogClicked() {
    BRFP_TRACE(1, QStringLiteral("BRFoldersPane::onRemoveCatalogClicked()"));
    const VXQtPath path = mContextPath;
    clearContext();
    if (!path.isEmpty()) confirmRemoveCatalogFolder(path);
}

void BRFoldersPane::removeCurrentlySelectedCatalog() {
    BRFP_TRACE(1, QStringLiteral("BRFoldersPane::removeCurrentlySelectedCatalog()"));
    const VXQtPath path = selectedPath();
    clearContext();
    if (!path.isEmpty()) confirmRemoveCatalogFolder(path);
}

// Finds the cataloged root for a path, asks, and removes that root through an undoable command.
// The path may be any folder below the root, since the selection does not have to be on the root's
// own row.
void BRFoldersPane::confirmRemoveCatalogFolder(const VXQtPath& path) {
    if (!mModel) return;
    // The cataloged-folder root that is the path or holds it (the longest).
    QModelIndex root;
    // Cataloged roots can be nested, so the longest match is the nearest one. With "/photos" and
    // "/photos/2023" cataloged, the path "/photos/2023/may" lies in both and "/photos/2023" is
    // chosen.
    for (const QModelIndex& i : mModel->catalogFolderIndexes())
        if (within(path, mModel->filePath(i)) &&
            (!root.isValid() ||
             mModel->filePath(i).toString().size() > mModel->filePath(root).toString().size()))
            root = i;
    if (!root.isValid() || !mModel->canRemove(root)) return;
    const QString name = root.data(Qt::DisplayRole).toString();
    if (TessolMessageBox::question(hostWindow(), tr("Remove Cataloged Folder?"),
                                   tr("Are you sure you want to remove the Cataloged Folder '%1'?").arg(name),
                                   QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return;
    // Copied before the command runs, because removing the root changes the model and the index
    // may no longer be valid afterwards.
    const VXQtPath rootPath = mModel->filePath(root);
    if (SXSettings* s = SXSettings::sharedInstance()) s->removeSubfolderViewRoot(rootPath);
    auto* command = new BRUndoCmdRemoveCatalogFolder(mController, this, rootPath);
    if (BRPlugin* plugin = BRPlugin::existingInstance()) {
        plugin->pushUndoCommand(command);
    } else {
        command->redo();
        delete command;
    }
}

// Removes without asking; the question belongs to confirmRemoveCatalogFolder. The refresh comes
// second so that the sources are read again with the folder already gone.
void BRFoldersPane::removeCatalogSourceImpl(const VXQtPath& path) {
    BRFP_TRACE(1, QStringLiteral("BRFoldersPane::removeCatalogSourceImpl : ") + path.toString());
    SXSourcesModel::instance()->uncatalogFolder(path);
    refreshSources();
}

void BRFoldersPane::deleteCatalogInternalSlot(const VXQtPath& path) {
    if (path.isEmpty()) return;
    SXSourcesModel::instance()->uncatalogFolder(VXQtPath(path.toString(), true));
    refreshSources();
}

void BRFoldersPane::renameCatalogInternalSlot(const VXQtPath& oldPath, const VXQtPath& newPath) {
    if (oldPath.isEmpty() || newPath.isEmpty()) return;
    SXSourcesModel::instance()->renameCatalog(oldPath, newPath);
    refreshSources();
}

bool BRFoldersPane::canRemoveSelectedItem() const {
    BRFP_TRACE(1, QStringLiteral("BRFoldersPane::canRemoveSelectedItem()"));
    const QModelIndex i = currentSelectedIndex();
    // The model is tested first, so the method answers false before the model is set, as it does
    // when nothing is selected.
    return mModel && i.isValid() && mModel->canRemove(i);
}

// ---- Favourites

void BRFoldersPane::pushFavorite(bool add, const std::vector<QString>& keys, bool check) {
    if (keys.empty()) return;
    auto* command = new BRUndoCmdSetFavorite(mController, this, add ? 1 : 0, keys);
    // prepare runs before the command reaches the stack and may refuse. The command is then still
    // owned here and has to be deleted. Removals pass check as false and skip this.
    if (check && !command->prepare(hostWindow())) {
        delete command;
        return;
    }
    if (BRPlugin* plugin = BRPlugin::existingInstance()) {
        plugin->pushUndoCommand(command);
    } else {
        command->redo();
        delete command;
    }
}

void BRFoldersPane::onAddFavorite() {
    const QString chosen =
        TessolDialogSeam::getExistingDirectory(nullptr, tr("Please select a folder"), QString());
    if (chosen.isEmpty() || !mExploreService) return;
    VXExploreKey key;
    // Favourites are keyed by guid and not by path, so the folder has to be known to the explore
    // service first. A failure in either lookup ends the method without a change.
    if (mExploreService->discoverFolder(VXQtPath(QDir::cleanPath(chosen), true), &key) != kVXNoErr ||
        !key.isValid())
        return;
    QString guid;
    if (mExploreService->guidForKey(key, &guid) != kVXNoErr || guid.isEmpty()) return;
    pushFavorite(true, {guid}, true);
}

void BRFoldersPane::onRemoveFavorite() {
    // Taken before clearContext empties it. The key text is used instead of the path, so removal
    // does not depend on the folder being reachable.
    const QString key = mContextKey;
    clearContext();
    removeFavoriteByKey(key);
}

void BRFoldersPane::removeFavoriteByKey(const QString& keyText) {
    if (!keyText.isEmpty()) pushFavorite(false, {keyText}, false);
}

// ---- Drops on the "+" button

void BRFoldersPane::catalogDropEventSlot(const QStringList& paths) {
    if (paths.isEmpty()) return;
    if (mode() == 0) {
        onDropFavoriteUrls(paths);
        return;
    }
    QList<VXQtPath> folders;
    for (const QString& text : paths) {
        const QString clean = QDir::cleanPath(text);
        const VXQtPath p(clean, QFileInfo(clean).isDir());
        if (!isValidFavoritePath(hostWindow(), p, mModel, false, true) ||
            !confirmCatalogLocation(p, hostWindow()))
            return;
        folders << p;
    }
    confirmAndAddCatalog(folders);
}

void BRFoldersPane::catalogDropKeysSlot(const QList<VXExploreKey>& keys) {
    if (keys.isEmpty()) return;
    if (mode() == 0) {
        onDropFavoriteKeys(keys);
        return;
    }
    if (!mExploreService) return;
    QList<VXQtPath> folders;
    for (const VXExploreKey& key : keys) {
        VXQtPath p;
        // A key without a path cancels the whole drop, because the user would otherwise confirm
        // fewer folders than were dropped.
        if (mExploreService->pathFromKey(key, &p) != kVXNoErr) return;
        p = VXQtPath(QDir::cleanPath(p.toString()), QFileInfo(p.toString()).isDir());
        if (!isValidFavoritePath(hostWindow(), p, mModel, false, true) ||
            !confirmCatalogLocation(p, hostWindow()))
            return;
        folders << p;
    }
    confirmAndAddCatalog(folders);
}

void BRFoldersPane::onDropFavoriteUrls(const QStringList& paths) {
    if (!mExploreService) return;
    std::vector<QString> keys;
    for (const QString& text : paths) {
        VXExploreKey key;
        // Unlike a catalog drop, an entry that cannot be resolved is skipped and the others are
        // still added. If none is left, pushFavorite ignores the empty list.
        if (mExploreService->discoverFolder(VXQtPath(QDir::cleanPath(text), true), &key) != kVXNoErr)
            continue;
        QString guid;
        if (mExploreService->guidForKey(key, &guid) == kVXNoErr && !guid.isEmpty()) keys.push_back(guid);
    }
    pushFavorite(true, keys, true);
}

void BRFoldersPane::onDropFavoriteKeys(const QList<VXExploreKey>& keys) {
    if (!mExploreService) return;
    std::vector<QString> guids;
    for (const VXExploreKey& key : keys) {
        VXRefOwner<VXExploreBaseItem> item;
        // The guid is read from the item's record, so a key whose item cannot be read is left out
        // without stopping the rest.
        if (mExploreService->readCopy(key, 64, item.out()) == kVXNoErr && item) guids.push_back(item->guid());
    }
    pushFavorite(true, guids, true);
}

// ---- Drops on the tree

BRFoldersPane::DropPlan BRFoldersPane::planDrop(const QList<VXQtPath>& urls, const QList<VXExploreKey>& keys,
                                                const VXQtPath& target, bool fromInside,
                                                Qt::KeyboardModifiers modifiers) const {
    // Only works out what a drop would do: nothing is changed here, and the result is for runDrop.
    // A non-empty refusal means the plan must not be carried out.
    DropPlan plan;
    plan.target = target;
    // Keys take precedence over URLs. A drag can carry both forms of the same items, and using
    // both would list each item twice.
    if (!keys.isEmpty()) {
        for (const VXExploreKey& key : keys) {
            if (!mExploreService) break;
            VXRefOwner<VXExploreBaseItem> item;
            if (mExploreService->readCopy(key, 0, item.out()) != kVXNoErr || !item) continue;
            // Versions travel with their photo, never on their own.
            if (item->type() == kVXExploreItemVersion) continue;
            plan.paths << item->path();
        }
    } else {
        for (const VXQtPath& p : urls) {
            // Sidecar and settings files are left out of a URL drop. A path equal to the target is
            // kept whatever its extension, so that a folder dropped on itself still reaches the
            // refusal below.
            if (QDir::cleanPath(p.toString()) == QDir::cleanPath(target.toString()) ||
                !isSidecarOrSettings(p))
                plan.paths << p;
        }
    }
    if (plan.paths.isEmpty()) {
        plan.refusal = QStringLiteral("nothing to drop");
        return plan;
    }
    if (target.isEmpty()) {
        plan.refusal = QStringLiteral("Empty target path, ignoring drop");
        return plan;
    }
    // A folder dropped on itself or on a folder inside it would be copied
    // or moved into itself: refused as a whole.
    for (const VXQtPath& p : plan.paths) {
        // Only folders can contain the target, so plain files skip the test. Dropping "/a" on
        // "/a/b" is refused, while dropping "/a/b" on "/a" is allowed because "/a" does not lie in
        // "/a/b".
        if (QFileInfo(p.toString()).isDir() &&
            within(target, VXQtPath(QDir::cleanPath(p.toString()), true))) {
            plan.refusal = QStringLiteral("folder dropped on itself or below itself");
            return plan;
        }
    }
    // Moving takes three things together: no Ctrl or Alt, a drag from inside the application, and
    // the first item on the target's volume. Dragging "/p/a" to "/p/b" on one disk moves it; with
    // Ctrl held, from another program or to another disk it is copied.
    plan.copy = (modifiers & (Qt::ControlModifier | Qt::AltModifier)) || !fromInside ||
                (fromInside && volumeOf(plan.paths.first()) != volumeOf(target));
    return plan;
}

// Carries out a plan from planDrop. A refused plan returns a bad-argument error before any file is
// touched, and an undo step is pushed only after the service reports success.
VXResult BRFoldersPane::runDrop(const DropPlan& plan) {
    if (!plan.refusal.isEmpty()) {
        BRFP_TRACE(1, plan.refusal);
        return kVXErrBadArgument;
    }
    BRFP_TRACE(1, QStringLiteral("Found targetPath: ") + plan.target.toString());
    QList<SXFileOpLocation> locations;
    for (const VXQtPath& p : plan.paths)
        locations << SXFileOpLocation::forPath(p);
    const SXFileOpItemGroups groups = SXFileUtils::createFileOpItemGroups(locations, plan.target, nullptr);
    const VXResult err = plan.copy ? SXFileOpService::instance()->copyGroups(groups)
                                   : SXFileOpService::instance()->moveGroups(groups);
    if (err != kVXNoErr) {
        // A cancelled operation is still returned as an error, so the caller can tell that nothing
        // completed, but it is not logged as one.
        if (err != kVXErrCancelled) VX_LOG_EVENT(err);
        BRFP_TRACE(1, QStringLiteral("File op failed"));
        return err;
    }
    BRFP_TRACE(1, QStringLiteral("File op succeeded"));
    if (BRPlugin* plugin = BRPlugin::existingInstance()) plugin->pushFileOpUndoProxy();
    // The folders the items came from and the target show the change.
    rescanFoldersAtPath(plan.target);
    for (const VXQtPath& p : plan.paths)
        rescanFoldersAtPath(p.pathOnly());
    return kVXNoErr;
}

// Turns a Qt drop event into the plain arguments planDrop needs, so that the rules for a drop do
// not depend on the event. A drop on empty space is ignored.
void BRFoldersPane::urlsDroppedSlot(QDropEvent* event) {
    if (!event || !mModel) return;
    const QModelIndex index = mTree->indexAt(event->pos());
    if (!index.isValid()) {
        BRFP_TRACE(1, QStringLiteral("dropFilterIndex invalid"));
        return;
    }
    const QMimeData* mime = event->mimeData();
    QList<VXQtPath> urls;
    QList<VXExploreKey> keys;
    if (mime) {
        keys = TessolKeyMimeType::parseMimePayload(
            mime->data(QLatin1String(TessolKeyMimeType::kTessolMimeTypeId)));
        // Only local files can be copied or moved, so web addresses and other remote URLs are left
        // out.
        for (const QUrl& u : mime->urls())
            if (u.isLocalFile()) urls << VXQtPath(u.toLocalFile(), QFileInfo(u.toLocalFile()).isDir());
    }
    const VXQtPath target = mModel->filePath(index);
    // The target is marked as a folder whatever the row's path says. Qt gives a null source for
    // drags from another application, which makes planDrop choose copying, so the other program's
    // files stay where they are.
    const DropPlan plan = planDrop(urls, keys, VXQtPath(target.toString(), true), event->source() != nullptr,
                                   event->keyboardModifiers());
    runDrop(plan);
}
