// The albums pane's actions: new albums from "+" and from drops on it, the
// context menu (move to the top level, delete, rename, publishing), drops on
// the tree (an album moved, photos or files added), the operations the
// catalog-application conduit rebuilds collections with, and the test
// route's handles on all of these. The pane never writes the catalog: it
// builds the album commands or asks the browse controller.
#include <QAction>
#include <QCoreApplication>
#include <QLineEdit>
#include <QCheckBox>
#include <QCursor>
#include <QDropEvent>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QQueue>
#include <QSet>
#include <QTimer>
#include <QUrl>
#include <memory>

#include "brcontextmenu.h"
#include "bralbumnamedialog.h"
#include "bralbumspane.h"
#include "bralbumspanemodel.h"
#include "bralbumspanemodelnode.h"
#include "bralbumspanetreeview.h"
#include "brcontroller.h"
#include "brplugin.h"
#include "brundocmdcreatealbum.h"
#include "brundocmddeletealbum.h"
#include "brundocmdmovealbum.h"
#include "brundocmdrenamealbum.h"
#include "brverifyalbumcmd.h"
#include "vx/core/VXHandle.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXNimbrel.h"
#include "vx/framework/VXPhotoLocation.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vx/widgets/TessolMenus.h"
#include "vx/widgets/TessolMessageBox.h"

namespace {

// Gives back one reference per location and empties the list, so a second call on the same list
// does nothing.
void releaseAll(QList<VXPhotoLocation*>& locations) {
    for (VXPhotoLocation* location : locations)
        location->Release();
    locations.clear();
}

// The caller owns one reference to each returned location and hands the list to releaseAll. A key
// that gives no location is left out, with a log entry if there was an error, so the result can be
// shorter than the keys or empty.
QList<VXPhotoLocation*> locationsForKeys(const QList<VXExploreKey>& keys) {
    QList<VXPhotoLocation*> locations;
    for (const VXExploreKey& key : keys) {
        VXPhotoLocation* location = nullptr;
        const VXResult err = VXPhotoLocationFactory::initialize(key, &location);
        if (err == kVXNoErr && location)
            locations.append(location);
        else
            BRAlbumsPaneLogFailure(err, __LINE__);
    }
    return locations;
}

// Returns owned references like locationsForKeys. An empty path and a path that gives no location
// are dropped without a log entry. VXQtPath is told whether the path is a folder, which is looked
// up on disk here.
QList<VXPhotoLocation*> locationsForPaths(const QStringList& paths) {
    QList<VXPhotoLocation*> locations;
    for (const QString& text : paths) {
        if (text.isEmpty()) continue;
        if (VXPhotoLocation* location =
                VXPhotoLocation::createWithPath(VXQtPath(text, QFileInfo(text).isDir())))
            locations.append(location);
    }
    return locations;
}

// The name dialog as the album-creation command runs it.
bool runNameDialog(QWidget* parent, BRAlbumParams& params, bool syncOptionsVisible) {
    BRAlbumNameDialog dialog(parent);
    dialog.setSyncOptionsVisible(syncOptionsVisible);
    return dialog.run(parent, params);
}

bool isAlbumItem(const VXExploreBaseItem* item) {
    return item && item->type() == kVXExploreItemStaticAlbum;
}

// Takes over the command: it is either deleted here or handed to the plug-in, so callers must not
// use the pointer afterwards. prepare() decides first whether there is a move to make, and a false
// answer ends it without a log entry or an undo step.
void pushOrDelete(BRUndoCmdMoveAlbum* command) {
    if (!command->prepare()) {
        delete command;
        return;
    }
    if (BRPlugin* plugin = BRPlugin::existingInstance()) {
        plugin->pushUndoCommand(command);
        return;
    }
    // Without the plug-in's stack the move runs once, not undoably.
    command->redo();
    BRAlbumsPaneLogFailure(command->result(), __LINE__);
    delete command;
}

} // namespace

// ---------------------------------------------------------------- creating albums

void BRAlbumsPane::installNameDialog() {
    // Every album-creation command (the pane's, the menus', the grid's "Add
    // Album") names its album in this dialog.
    BRUndoCmdCreateAlbum::setNameDialogRunner(runNameDialog);
}

void BRAlbumsPane::onCreateAlbumContextMenu() {
    QMenu* menu = VXWidgetsCreateStyledMenu(QString(), this);
    menu->setObjectName(QStringLiteral("BRAlbumsPaneCreateMenu"));
    QAction* create = menu->addAction(tr("Create Album..."));
    create->setObjectName(QStringLiteral("createAlbum"));
    connect(create, &QAction::triggered, this, &BRAlbumsPane::onCreateAlbum);
    // popup() returns at once, so the menu has to live on the heap and free itself. aboutToHide
    // comes before the chosen action's triggered signal; deleteLater waits for the event loop, so
    // the action still exists when it fires.
    connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
    menu->popup(QCursor::pos());
}

void BRAlbumsPane::onCreateAlbum() {
    createAlbum(VXExploreKey(), {}, false);
}

void BRAlbumsPane::createAlbumWithItems(const QList<VXPhotoLocation*>& locations) {
    createAlbum(VXExploreKey(), locations, true);
}

void BRAlbumsPane::createAlbum(const VXExploreKey& parentKey, const QList<VXPhotoLocation*>& locations,
                               bool addSelected) {
    installNameDialog();
    BRUndoCmdCreateAlbum::createAndPush(mController, this, addSelected, parentKey, locations);
}

void BRAlbumsPane::onNewAlbumDropKeys(const QList<VXExploreKey>& keys) {
    if (keys.isEmpty()) return;
    // The references gathered here pass to createAlbumWithItemsLater, which releases them. If none
    // of the keys gives a location, no dialog opens.
    QList<VXPhotoLocation*> locations = locationsForKeys(keys);
    if (locations.isEmpty()) return;
    createAlbumWithItemsLater(locations, kNewAlbumKeysDelayMs, QStringLiteral("onNewAlbumDropKeys.timer"));
}

// The captured list carries the references from here on. The timer has no parent and is its own
// connection context, so it fires even if the pane is destroyed during the delay; then no album is
// made, but the locations are still released. With the pane as context that release would be lost.
void BRAlbumsPane::createAlbumWithItemsLater(QList<VXPhotoLocation*> locations, int delayMs,
                                             const QString& name) {
    // The dialog opens once the drop has finished.
    auto* timer = new QTimer();
    timer->setObjectName(name);
    timer->setSingleShot(true);
    QPointer<BRAlbumsPane> self(this);
    connect(timer, &QTimer::timeout, timer, [self, timer, locations]() mutable {
        if (self) self->createAlbumWithItems(locations);
        timer->deleteLater();
        releaseAll(locations);
    });
    timer->start(delayMs);
}

void BRAlbumsPane::onNewAlbumDropUrls(const QStringList& paths) {
    // Folders are kept whatever their name; a file stays only if isCatalogFile accepts its name.
    // When nothing is left, the drop ends without a dialog.
    QStringList kept;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        // Sidecars and settings files are never album members.
        if (!info.isDir() && !VXExploreService::isCatalogFile(info.fileName())) continue;
        kept.append(path);
    }
    QList<VXPhotoLocation*> locations = locationsForPaths(kept);
    if (locations.isEmpty()) return;
    createAlbumWithItemsLater(locations, kNewAlbumUrlsDelayMs, QStringLiteral("onNewAlbumDropUrls.timer"));
}

// ---------------------------------------------------------------- the context menu

QMenu* BRAlbumsPane::buildContextMenu(const QModelIndex& index) {
    if (!index.isValid()) return nullptr;
    VXRefOwner<VXExploreBaseItem> item(mModel->itemForIndex(index));
    if (!item) return nullptr;
    BRAlbumsPaneModelNode* node = mModel->nodeForIndex(index);
    QMenu* menu = VXWidgetsCreateStyledMenu(QString(), this);
    // The VXRefOwner gives its reference back when this method returns, but the actions use the
    // bare pointer much later. The extra reference keeps the item alive for them and is returned
    // when the menu is destroyed, so whoever gets the menu must delete it.
    VXExploreBaseItem* raw = item.get();
    raw->AddRef();
    // The menu holds the item until it goes.
    connect(menu, &QObject::destroyed, [raw] { raw->Release(); });
    QAction* top = menu->addAction(tr("Move to Top"));
    top->setObjectName(QStringLiteral("moveToTop"));
    top->setEnabled(!isTopLevelItem(raw) && (!node || node->canMoveToTop()));
    if (!top->isEnabled())
        top->setToolTip(isTopLevelItem(raw) ? tr("The album is at the top level already")
                                            : tr("This album cannot be moved"));
    connect(top, &QAction::triggered, this, [this, raw] { moveAlbumToTop(raw); });
    QAction* del = menu->addAction(tr("Delete"));
    del->setObjectName(QStringLiteral("delete"));
    del->setEnabled(node && node->canDelete());
    if (!del->isEnabled()) del->setToolTip(tr("This album is not one of yours to delete"));
    connect(del, &QAction::triggered, this, [this, raw] { deleteAlbum(raw); });
    QAction* rename = menu->addAction(tr("Rename"));
    rename->setObjectName(QStringLiteral("rename"));
    rename->setEnabled(node && node->canRename());
    if (!rename->isEnabled()) rename->setToolTip(tr("This album is not one of yours to rename"));
    connect(rename, &QAction::triggered, this, [this, raw] { renameAlbum(raw); });

    VXNimbrel* nimbrel = VXNimbrel::sharedInstance();
    // Publishing entries need a static album, an available sync service and the catalog. The album
    // must also be at the top level and hold no albums itself: with two photos and one smart album
    // inside, subAlbums is 1 and the menu ends with "Rename".
    if (isAlbumItem(raw) && nimbrel && nimbrel->isServiceAvailable() && mService) {
        QList<VXExploreKey> children;
        mService->getChildren(raw->key(), &children);
        int subAlbums = 0;
        for (const VXExploreKey& child : children)
            if (child.itemType() == kVXExploreItemStaticAlbum || child.itemType() == kVXExploreItemSmartAlbum)
                ++subAlbums;
        const bool nested = !isTopLevelItem(raw);
        if (!nested && subAlbums == 0) {
            const bool editable = node && node->canRename();
            // An unpublished album gets the publish entry; a published one gets the unpublish
            // entry and the sync options, but only if isLocal confirms it. Any other state adds
            // nothing.
            if (raw->getNimbrel() == kVXExploreNimbrelNone) {
                QAction* publish = menu->addAction(tr("Publish to %1").arg(VXNimbrel::displayName()));
                publish->setObjectName(QStringLiteral("publish"));
                publish->setEnabled(editable);
                connect(publish, &QAction::triggered, this, [this, raw] { publishAlbum(raw); });
            } else if (raw->getNimbrel() == kVXExploreNimbrelPublished) {
                bool local = false;
                mService->isLocal(raw->guid(), &local);
                if (local) {
                    QAction* unpublish =
                        menu->addAction(tr("Unpublish from %1").arg(VXNimbrel::displayName()));
                    unpublish->setObjectName(QStringLiteral("unpublish"));
                    unpublish->setEnabled(editable);
                    connect(unpublish, &QAction::triggered, this, [this, raw] { unpublishAlbum(raw); });
                    QMenu* options = menu->addMenu(tr("Sync Options"));
                    // The policy is read once, while the menu is built. With policy 1 the previews
                    // entry is checked and a click on it does nothing, while a click on originals
                    // asks for policy 2. With a value other than 1 or 2 neither is checked and
                    // both act.
                    const int32_t policy = raw->getNimbrelPolicy();
                    QAction* previews = options->addAction(tr("Publish Sync Previews"));
                    previews->setCheckable(true);
                    previews->setChecked(policy == 1);
                    connect(previews, &QAction::triggered, this, [this, raw, policy] {
                        if (policy != 1) changeSyncPolicy(raw, 1);
                    });
                    QAction* originals = options->addAction(tr("Publish Original Files"));
                    originals->setCheckable(true);
                    originals->setChecked(policy == 2);
                    connect(originals, &QAction::triggered, this, [this, raw, policy] {
                        if (policy != 2) changeSyncPolicy(raw, 2);
                    });
                }
            }
        }
    }
    return menu;
}

void BRAlbumsPane::onRightClick(const QPoint& point) {
    // A click beside the rows gives an invalid index and hence no menu. This menu frees itself as
    // the create menu does; the other callers of buildContextMenu delete theirs.
    QMenu* menu = buildContextMenu(mTree->indexAt(point));
    if (!menu) return;
    connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
    menu->popup(mTree->viewport()->mapToGlobal(point));
}

void BRAlbumsPane::renameAlbum(VXExploreBaseItem* item) {
    if (!isAlbumItem(item)) return;
    renameAlbumItem(item);
}

void BRAlbumsPane::renameAlbumItem(VXExploreBaseItem* item) {
    if (!item) return;
    BRAlbumNameDialog dialog(this);
    BRAlbumParams params;
    params.name = item->name();
    params.title = tr("Rename Album");
    params.addSelected = false;
    params.showAddSelected = false;
    if (!dialog.run(this, params)) return;
    if (params.name == item->name()) return; // nothing to undo
    // Ownership goes to the plug-in with the push. Without a plug-in the rename runs once, cannot
    // be undone, and the command is deleted here.
    auto* command = new BRUndoCmdRenameAlbum(mController, this, item->key());
    command->setNewName(params.name);
    if (BRPlugin* plugin = BRPlugin::existingInstance()) {
        plugin->pushUndoCommand(command);
        return;
    }
    command->redo();
    BRAlbumsPaneLogFailure(command->result(), __LINE__);
    delete command;
}

void BRAlbumsPane::renameSelectedAlbum() {
    const QModelIndex index = selectedIndex();
    if (!index.isValid()) return;
    VXRefOwner<VXExploreBaseItem> item(mModel->itemForIndex(index));
    renameAlbum(item.get());
}

void BRAlbumsPane::deleteAlbum(VXExploreBaseItem* item) {
    // The owner is declared outside the branch so that its reference lasts until the delete
    // command has been given the key. A selected row that holds no static album ends at the type
    // test.
    VXRefOwner<VXExploreBaseItem> selected;
    if (!item) {
        selected.reset(mModel->itemForIndex(selectedIndex()));
        item = selected.get();
    }
    if (!isAlbumItem(item)) return;
    BRAlbumsPaneLogFailure(BRUndoCmdDeleteAlbum::deleteAlbum(BRPlugin::existingInstance(), item->key()),
                           __LINE__);
}

void BRAlbumsPane::moveAlbumToTop(VXExploreBaseItem* item) {
    if (!item) return;
    // The invalid target key stands for the top level, as in dropKeysAt.
    pushOrDelete(new BRUndoCmdMoveAlbum(mController, VXExploreKey(), {item->key()}));
}

void BRAlbumsPane::publishAlbum(VXExploreBaseItem* item) {
    if (item && mController) BRAlbumsPaneLogFailure(mController->publishToNimbrel(item->key()), __LINE__);
}

void BRAlbumsPane::unpublishAlbum(VXExploreBaseItem* item) {
    if (item && mController) BRAlbumsPaneLogFailure(mController->unpublishFromNimbrel(item->key()), __LINE__);
}

void BRAlbumsPane::changeSyncPolicy(VXExploreBaseItem* album, int32_t policy) {
    if (!album) return;
    VXNimbrel* nimbrel = VXNimbrel::sharedInstance();
    if (nimbrel && nimbrel->isServiceAvailable()) {
        BRAlbumsPaneLogFailure(nimbrel->publishObject(album->guid(), policy), __LINE__);
        return;
    }
    QWidget* parent = mController && mController->host() ? mController->host()->mainWindow() : this;
    TessolMessageBox::warning(parent, VXNimbrel::displayName(),
                              tr("You can only change this if you are connected to the internet."),
                              QMessageBox::Ok);
}

int BRAlbumsPane::setAlbumPublished(const QString& albumId, bool published) {
    VXRefOwner<BRAlbumsPaneModelNode> node(mModel->nodeForGuid(albumId));
    if (!node || node.get() == mModel->rootNode()) {
        VXLogEvent(kVXErrNotFound, "bralbumspane.qt", __LINE__);
        return kVXErrNotFound;
    }
    IAlbumPublish* state = node->publishInterface();
    // A node without a publish interface has no state to mark: the call succeeds without asking
    // the service.
    if (!state) return kVXNoErr;
    VXNimbrel* nimbrel = VXNimbrel::sharedInstance();
    if (!nimbrel) {
        BRAlbumsPaneLogFailure(kVXErrNotSupported, __LINE__); // no cloud-sync service in this run
        return kVXErrNotSupported;
    }
    // Publishing from here uses policy 1, the value behind "Publish Sync Previews" in the context
    // menu.
    const VXResult err = published ? nimbrel->publishObject(albumId, 1) : nimbrel->unpublishObject(albumId);
    if (err == kVXNoErr) {
        // The row's marks change only after the service call has succeeded, so a failed call
        // leaves the row as it was. The refresh then updates the row, provided the node has an
        // index.
        state->setSyncing(false);
        state->setPublished(published);
        const QModelIndex index = mModel->indexForNode(node.get());
        if (index.isValid()) mModel->refreshIndex(index);
    } else {
        BRAlbumsPaneLogFailure(err, __LINE__);
    }
    return err;
}

VXResult BRAlbumsPane::verifyAlbum(const VXExploreKey& key, bool withProgress) {
    auto* command = new BRVerifyAlbumCmd(key);
    const VXResult err = withProgress ? command->runWithProgress() : command->runInline();
    command->deleteLater();
    return err;
}

bool BRAlbumsPane::isAncestorOrSelf(const VXExploreKey& albumKey, const VXExploreKey& startKey) const {
    if (!albumKey.isValid() || !startKey.isValid()) return false;
    // Climbs from startKey towards the top and looks for albumKey on the way. If Trips holds Italy
    // and Italy holds Rome, asking for Trips from Rome visits Rome, Italy and Trips and gives
    // true; asking for Rome from Trips visits Trips alone and gives false.
    QQueue<QString> queue;
    queue.enqueue(startKey.value());
    QSet<QString> visited;
    while (!queue.isEmpty()) {
        const QString guid = queue.dequeue();
        // A GUID seen before is skipped, so the walk ends even if the parent links form a loop.
        if (visited.contains(guid)) continue;
        visited.insert(guid);
        if (guid == albumKey.value()) return true;
        // The tree knows each album's parent; the catalog answers for one
        // the tree does not show.
        VXRefOwner<BRAlbumsPaneModelNode> node(mModel->nodeForGuid(guid));
        if (node && node->parent() && node->parent() != mModel->rootNode()) {
            queue.enqueue(node->parent()->guid());
            continue;
        }
        // An album with a node but no parent other than the root is at the top, so the climb ends
        // there. The catalog is read only for a GUID without a node, and a failed read ends the
        // climb as well.
        if (node || !mService) continue;
        VXRefOwner<VXExploreBaseItem> item;
        VXExploreKey key;
        if (mService->keyForGuid(guid, &key) != kVXNoErr) continue;
        if (mService->readCopy(key, kVXExploreReadWithoutChildren, item.out()) != kVXNoErr || !item) continue;
        VXExploreItemLocker lock(item.get());
        if (!item->parentGuid().isEmpty()) queue.enqueue(item->parentGuid());
    }
    return false;
}

VXResult BRAlbumsPane::moveAlbumNode(const VXExploreKey& key, const VXExploreKey& fromKey,
                                     const VXExploreKey& toKey) {
    return mModel->moveAlbum(key, fromKey, toKey);
}

// ---------------------------------------------------------------- drops on the tree

void BRAlbumsPane::onDropKeys(QDropEvent* event, int dropIndicatorPosition) {
    if (!event) return;
    // Everything needed is copied out now, since the event and its mime data do not outlive the
    // handler. The persistent index follows its row if the tree changes before the timer fires,
    // and becomes invalid if the row goes.
    const QModelIndex index = mTree->indexAt(event->pos());
    const QList<VXExploreKey> keys = BRAlbumsPaneTreeView::draggedKeys(event->mimeData());
    if (keys.isEmpty()) return;
    // The commands run their progress once the drag has ended.
    const QPersistentModelIndex target(index);
    QPointer<BRAlbumsPane> self(this);
    QTimer::singleShot(0, this, [self, target, dropIndicatorPosition, keys] {
        if (self) self->dropKeysAt(target, dropIndicatorPosition, keys);
    });
}

void BRAlbumsPane::dropKeysAt(const QModelIndex& index, int position, const QList<VXExploreKey>& keys) {
    if (keys.isEmpty()) return;
    // The positions follow Qt's DropIndicatorPosition. 0 is a drop on the row and targets its
    // album; 1 and 2 lie above and below the row, so the row's parent is the target. Other values
    // leave the target invalid, which stands for the top level. A drop just above a top-level row
    // also ends there, since that row's parent index is invalid.
    QModelIndex targetIndex;
    if (position == 0)
        targetIndex = index;
    else if (position == 1 || position == 2)
        targetIndex = index.parent();
    VXRefOwner<VXExploreBaseItem> target(targetIndex.isValid() ? mModel->itemForIndex(targetIndex) : nullptr);
    const VXExploreKey targetKey = target ? target->key() : VXExploreKey();
    // Only a single key that the tree contains is a move. Two or more keys, even of albums, take
    // the path below that adds to the target album.
    if (keys.size() == 1 && mModel->containsKey(keys.first())) {
        // One album of the tree: it moves (never into itself or below it).
        // Only a drop between rows or on the viewport takes it to the top.
        const VXExploreKey key = keys.first();
        // Here a row was hit but gave no item. Without this return the invalid key would read as
        // the top level and the album would move there.
        if (!targetKey.isValid() && position == 0 && index.isValid()) return;
        // If Trips holds Rome, dropping Trips on Rome would cut both off from the top level. The
        // dragged album therefore goes in as the possible ancestor and the target as the start of
        // the climb.
        if (targetKey.isValid() && (key.value() == targetKey.value() || isAncestorOrSelf(key, targetKey)))
            return;
        VXRefOwner<BRAlbumsPaneModelNode> node(mModel->nodeForKey(key));
        const BRAlbumsPaneModelNode* parent = node ? node->parent() : nullptr;
        if (parent && parent->guid() == targetKey.value()) return; // already there
        pushOrDelete(new BRUndoCmdMoveAlbum(mController, targetKey, keys));
        return;
    }
    // Adding needs a static album as target. Photos dropped between two top-level rows have none
    // and are ignored.
    if (!isAlbumItem(target.get()) || !mController) return;
    QList<VXPhotoLocation*> locations = locationsForKeys(keys);
    if (!locations.isEmpty())
        BRAlbumsPaneLogFailure(mController->addPhotosToAlbum(targetKey, locations, true), __LINE__);
    releaseAll(locations);
}

void BRAlbumsPane::onDropUrls(QDropEvent* event) {
    if (!event || !event->mimeData()) return;
    const QPersistentModelIndex target(mTree->indexAt(event->pos()));
    // Only local files are kept; a web address dragged from a browser is ignored. The paths are
    // copied before the deferred call for the same reason as in onDropKeys.
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile()) paths.append(url.toLocalFile());
    QPointer<BRAlbumsPane> self(this);
    QTimer::singleShot(0, this, [self, target, paths] {
        if (self) self->dropPathsAt(target, paths);
    });
}

void BRAlbumsPane::dropPathsAt(const QModelIndex& index, const QStringList& paths) {
    VXRefOwner<VXExploreBaseItem> target(index.isValid() ? mModel->itemForIndex(index) : nullptr);
    // The drop indicator plays no part for files: the row under the pointer is the target, even
    // near its edge.
    if (!isAlbumItem(target.get()) || !mController) return;
    QList<VXPhotoLocation*> locations = locationsForPaths(paths);
    if (!locations.isEmpty()) {
        const VXResult err = mController->addPhotosToAlbum(target->key(), locations, true);
        if (err != kVXNoErr) VXLogMessage("BRAlbumsPane::onDrop::addUrlToAlbum() failed: %d.", int(err));
    }
    releaseAll(locations);
}

// ---------------------------------------------------------------- the conduit's albums

VXResult BRAlbumsPane::createMigrationAlbum(const BRAlbumParams& params, const QList<VXExploreKey>& keys) {
    QList<VXPhotoLocation*> locations = locationsForKeys(keys);
    // The command lives on the stack for one direct call to create() and is not pushed, so this
    // path adds no undo step.
    BRUndoCmdCreateAlbum command(mController);
    const VXResult err = command.create(params, locations);
    releaseAll(locations);
    return err;
}

VXResult BRAlbumsPane::createMigrationAlbum(const BRAlbumParams& params) {
    return createMigrationAlbum(params, {});
}

VXResult BRAlbumsPane::albumKeyForName(const QString& name, VXExploreKey& key) {
    if (!mService) return kVXErrNotFound;
    QList<VXExploreAlbum*> albums;
    const VXResult err = mService->getAllAlbums(&albums);
    // The loop goes on after a match because each album must be released; with duplicate names the
    // last one wins. Without a match, key keeps its old value and the result can still be
    // kVXNoErr, so callers pass in an invalid key and test it afterwards.
    for (VXExploreAlbum* album : albums) {
        if (album->type() == kVXExploreItemStaticAlbum && album->name() == name) key = album->key();
        album->Release();
    }
    return err;
}

VXResult BRAlbumsPane::moveMigrationAlbumToParent(const VXExploreKey& parentKey,
                                                  const VXExploreKey& childKey) {
    // The kVXNoErr below says only that the move was handed on: pushOrDelete reports neither a
    // refused nor a failed move back.
    pushOrDelete(new BRUndoCmdMoveAlbum(mController, parentKey, {childKey}));
    return kVXNoErr;
}

VXResult BRAlbumsPane::isAlbumNameFree(const QString& name, bool& free) {
    // The flag is set before the service is asked, so it means something only when the result is
    // kVXNoErr. Each album the service returns counts, whatever its type, while albumKeyForName
    // matches static albums only. The comparison is exact: "trips" is free while "Trips" exists.
    free = true;
    if (!mService) return kVXErrNotFound;
    QList<VXExploreAlbum*> albums;
    const VXResult err = mService->getAllAlbums(&albums);
    for (VXExploreAlbum* album : albums) {
        if (album->name() == name) free = false;
        album->Release();
    }
    return err;
}

// ---------------------------------------------------------------- the test route

QModelIndex BRAlbumsPane::indexForName(const QString& name) const {
    // The search goes level by level, as the rows passed over are queued at the end of the work
    // list. Of two albums named Rome, one at the top level and one inside Italy, the top-level one
    // is found. It walks the model, so rows under a collapsed parent are found as well.
    QList<QModelIndex> work{QModelIndex()};
    while (!work.isEmpty()) {
        const QModelIndex parent = work.takeFirst();
        for (int r = 0; r < mModel->rowCount(parent); ++r) {
            const QModelIndex i = mModel->index(r, 0, parent);
            if (i.data(Qt::DisplayRole).toString() == name) return i;
            work.append(i);
        }
    }
    return QModelIndex();
}

QStringList BRAlbumsPane::albumRows() const {
    QStringList rows;
    // The lambda calls itself through the std::function it captures. Each row is followed by its
    // own children: Trips, then Italy with two spaces before it, then Rome with four.
    std::function<void(const QModelIndex&, int)> walk = [&](const QModelIndex& parent, int depth) {
        for (int r = 0; r < mModel->rowCount(parent); ++r) {
            const QModelIndex i = mModel->index(r, 0, parent);
            rows.append(QString(depth * 2, QLatin1Char(' ')) + i.data(Qt::DisplayRole).toString());
            walk(i, depth + 1);
        }
    };
    walk(QModelIndex(), 0);
    return rows;
}

QStringList BRAlbumsPane::topLevelNames() const {
    QStringList names;
    for (int r = 0; r < mModel->rowCount(); ++r)
        names.append(mModel->index(r, 0).data(Qt::DisplayRole).toString());
    return names;
}

bool BRAlbumsPane::clickAlbum(const QString& name) {
    const QModelIndex index = indexForName(name);
    if (!index.isValid()) return false;
    // Selecting from code emits no clicked signal, so onTreeClicked is called by hand to open the
    // album.
    mTree->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
    onTreeClicked(index);
    return true;
}

bool BRAlbumsPane::expandAlbum(const QString& name, bool expand) {
    const QModelIndex index = indexForName(name);
    if (!index.isValid()) return false;
    mTree->setExpanded(index, expand);
    return true;
}

QString BRAlbumsPane::selectedAlbumName() const {
    return selectedIndex().data(Qt::DisplayRole).toString();
}

QString BRAlbumsPane::albumKeyText(const QString& name) const {
    const BRAlbumsPaneModelNode* node = mModel->nodeForIndex(indexForName(name));
    return node && node != mModel->rootNode() ? node->key().toVariant().toString() : QString();
}

QStringList BRAlbumsPane::createMenuEntries() {
    // The menu "+" shows, as built for it.
    QMenu menu;
    // Built apart from onCreateAlbumContextMenu, which pops its menu up; an entry added there must
    // be added here too.
    menu.addAction(tr("Create Album..."));
    QStringList entries;
    for (QAction* action : menu.actions())
        entries.append(action->text());
    return entries;
}

QStringList BRAlbumsPane::contextMenuOffEntries(const QString& name) {
    // The unique_ptr deletes the menu, which also gives back the item reference taken in
    // buildContextMenu.
    std::unique_ptr<QMenu> menu(buildContextMenu(indexForName(name)));
    return BRContextMenu::offEntries(menu.get());
}

QStringList BRAlbumsPane::contextMenuOnEntries(const QString& name) {
    std::unique_ptr<QMenu> menu(buildContextMenu(indexForName(name)));
    return BRContextMenu::onEntries(menu.get());
}

QStringList BRAlbumsPane::menuEntries(const QString& name) {
    QStringList entries;
    QMenu* menu = buildContextMenu(indexForName(name));
    if (!menu) return entries;
    // Submenu entries carry the path in front of their text: with policy 2 one of them reads "Sync
    // Options > Publish Original Files (checked)". The marks are left out of the prefix.
    std::function<void(QMenu*, const QString&)> walk = [&](QMenu* m, const QString& prefix) {
        for (QAction* action : m->actions()) {
            if (action->isSeparator()) continue;
            QString text = prefix + action->text();
            if (!action->isEnabled()) text += QStringLiteral(" (disabled)");
            if (action->isCheckable() && action->isChecked()) text += QStringLiteral(" (checked)");
            entries.append(text);
            if (action->menu()) walk(action->menu(), prefix + action->text() + QStringLiteral(" > "));
        }
    };
    walk(menu, QString());
    delete menu;
    return entries;
}

bool BRAlbumsPane::triggerMenuEntry(const QString& name, const QString& entry) {
    QMenu* menu = buildContextMenu(indexForName(name));
    if (!menu) return false;
    bool done = false;
    std::function<void(QMenu*)> walk = [&](QMenu* m) {
        for (QAction* action : m->actions()) {
            if (done) return;
            if (action->menu()) {
                walk(action->menu());
            } else if (action->text() == entry && action->isEnabled()) {
                // Set before the trigger, the flag stops the walk at every level, so only the
                // first enabled entry with this text fires. An entry that opens a submenu is
                // searched but not triggered itself.
                done = true;
                action->trigger();
            }
        }
    };
    walk(menu);
    // The menu is left to the event loop, so it and the item it holds outlast the triggered slot.
    menu->deleteLater();
    return done;
}

void BRAlbumsPane::renameByName(const QString& name) {
    VXRefOwner<VXExploreBaseItem> item(mModel->itemForIndex(indexForName(name)));
    renameAlbum(item.get());
}

void BRAlbumsPane::deleteByName(const QString& name) {
    VXRefOwner<VXExploreBaseItem> item(mModel->itemForIndex(indexForName(name)));
    // The test matters: deleteAlbum takes null for the selected album, so a name that gives no
    // item would delete whatever is selected.
    if (item) deleteAlbum(item.get());
}

namespace {
QList<VXExploreKey> keysFromTexts(const QStringList& texts) {
    QList<VXExploreKey> keys;
    for (const QString& text : texts) {
        const VXExploreKey key = VXExploreKey::fromVariant(text);
        if (key.isValid()) keys.append(key);
    }
    return keys;
}
} // namespace

void BRAlbumsPane::dropKeyTexts(const QString& targetName, int position, const QStringList& keyTexts) {
    // An unknown name gives an invalid index just like an empty one, so dropKeysAt handles both
    // alike.
    dropKeysAt(targetName.isEmpty() ? QModelIndex() : indexForName(targetName), position,
               keysFromTexts(keyTexts));
}

void BRAlbumsPane::dropFiles(const QString& targetName, const QStringList& paths) {
    dropPathsAt(indexForName(targetName), paths);
}

void BRAlbumsPane::dropKeyTextsOnCreate(const QStringList& keyTexts) {
    onNewAlbumDropKeys(keysFromTexts(keyTexts));
}

void BRAlbumsPane::dropFilesOnCreate(const QStringList& paths) {
    onNewAlbumDropUrls(paths);
}

bool BRAlbumsPane::isAncestorOrSelfByName(const QString& album, const QString& start) const {
    const BRAlbumsPaneModelNode* a = mModel->nodeForIndex(indexForName(album));
    const BRAlbumsPaneModelNode* s = mModel->nodeForIndex(indexForName(start));
    if (!a || !s || a == mModel->rootNode() || s == mModel->rootNode()) return false;
    return isAncestorOrSelf(a->key(), s->key());
}

int BRAlbumsPane::albumMemberCount(const QString& name) {
    VXExploreKey key;
    if (albumKeyForName(name, key) != kVXNoErr || !key.isValid() || !mService) return -1;
    QList<VXExploreKey> members;
    if (mService->albumItems(key, &members) != kVXNoErr) return -1;
    return int(members.size());
}

void BRAlbumsPane::dropGridSelection(const QString& targetName) {
    if (!mController) return;
    dropKeysAt(indexForName(targetName), 0, mController->targetKeys(true, true));
}

void BRAlbumsPane::dropGridSelectionOnCreate() {
    if (mController) onNewAlbumDropKeys(mController->targetKeys(true, true));
}

void BRAlbumsPane::answerAlbumNames(const QStringList& names) {
    mScriptedNames = names;
    if (names.isEmpty()) {
        if (mAnswersNames) TessolDialogSeam::setValueResponder({});
        mAnswersNames = false;
        return;
    }
    mAnswersNames = true;
    QPointer<BRAlbumsPane> self(this);
    // Returning false leaves a request unanswered: for other kinds of dialog, for an empty entry
    // and once the list has run out. The request is noted before the list is looked at, so
    // unanswered ones show up in takeAskedNames too. With the names Trips and Rome, the first
    // request gets Trips; if that is refused, the next request carries the error text and gets
    // Rome.
    TessolDialogSeam::setValueResponder([self](const TessolValueDialogRequest& request, QVariant* value) {
        if (!self || request.kind != QLatin1String("album-name")) return false;
        self->mAskedNames << (request.error.isEmpty() ? request.title : request.title + "|" + request.error);
        if (self->mScriptedNames.isEmpty()) return false;
        const QString name = self->mScriptedNames.takeFirst();
        if (name.isEmpty()) return false;
        *value = name;
        return true;
    });
}

QStringList BRAlbumsPane::takeAskedNames() {
    QStringList asked;
    asked.swap(mAskedNames);
    return asked;
}

bool BRAlbumsPane::saveNameDialogShot(const QString& path, const QString& typedName) {
    if (path.isEmpty()) return false;
    BRAlbumNameDialog dialog(window());
    dialog.albumNameEdit()->setText(typedName);
    dialog.addSelectedBox()->setChecked(true);
    dialog.show();
    // Ten rounds of at most 20 ms, 200 ms together, let the dialog lay itself out and paint before
    // it is grabbed.
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    const bool saved = dialog.grab().save(path, "PNG");
    dialog.close();
    return saved;
}
