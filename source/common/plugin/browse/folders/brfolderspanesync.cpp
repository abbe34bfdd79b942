// The folders pane's cloud-sync entries (publish, unpublish, what a
// published folder syncs, removing a device) and the export of a folder.
// The sync entries appear only where the cloud-sync service runs, is
// switched on and can publish; without its servers it never is.
#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QPushButton>

#include "brcontroller.h"
#include "brfolderspane.h"
#include "brplugin.h"
#include "brfolderspanelog.h"
#include "brfolderspanemodel.h"
#include "brfolderspanemodelnode.h"
#include "sxexportmgr.h"
#include "sxhostconfig.h"
#include "vx/core/VXHandle.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXNimbrel.h"
#include "vx/framework/VXPhotoLocation.h"
#include "vx/widgets/TessolMenus.h"
#include "vx/widgets/TessolMessageBox.h"

namespace {
// The probe lives in a function-local static, so it is built on first use and shared by every
// pane. It starts empty, and isNetworkReachable tests for that before calling it.
std::function<bool()>& networkProbe() {
    static std::function<bool()> probe;
    return probe;
}

// Returns the service only when it exists, is enabled and can publish; otherwise null. Callers can
// therefore treat a null result as "offer no sync entries" without asking the three questions
// again.
VXNimbrel* publishingService() {
    VXNimbrel* sync = VXNimbrel::sharedInstance();
    return sync && sync->isEnabled() && sync->canPublish() ? sync : nullptr;
}
} // namespace

// Replaces the probe for all panes at once. Passing an empty function restores the answer taken
// from the sync service.
void BRFoldersPane::setNetworkReachableProbe(std::function<bool()> probe) {
    networkProbe() = std::move(probe);
}

// An installed probe decides alone and the sync service is not asked. Without a probe, a missing
// service instance counts as unreachable.
bool BRFoldersPane::isNetworkReachable() {
    if (networkProbe()) return networkProbe()();
    // The sync servers are the only ones these commands talk to: they can be
    // reached exactly while the service has them.
    VXNimbrel* sync = VXNimbrel::sharedInstance();
    return sync && sync->isServiceAvailable();
}

// Adds one of two sets of entries: Unpublish plus the sync options for a published folder, or a
// single Publish entry for any other. The actions are also filed in mMenuActions under fixed,
// untranslated names, so they can be found whatever the interface language.
void BRFoldersPane::addSyncEntries(QMenu* menu, const VXExploreFolder* folder, const QModelIndex& index,
                                   bool writable) {
    VXNimbrel* sync = publishingService();
    if (!menu || !folder || !sync) return;
    const QString service = VXNimbrel::displayName();
    if (folder->getNimbrel() == kVXExploreNimbrelPublished) {
        QAction* unpublish = menu->addAction(tr("Unpublish from %1").arg(service));
        connect(unpublish, &QAction::triggered, this, &BRFoldersPane::onUnpublishFromNimbrel);
        mMenuActions.insert(QStringLiteral("Unpublish"), unpublish);
        QMenu* options = menu->addMenu(tr("Sync Options"));
        mMenuActions.insert(QStringLiteral("Sync Options"), options->menuAction());
        // The lambdas below run long after this method has returned, so they hold their own copy
        // of the key instead of reading mContextKey at the time of the click.
        const QString key = mContextKey;
        const int current = folder->getNimbrelPolicy();
        // These numbers are passed on to changeSyncPolicy, which accepts only 1 and 2; a new
        // choice here must be allowed there too. A folder whose current policy is neither value
        // shows both entries unchecked.
        const std::pair<int, const char*> policies[] = {{1, "Publish Sync Previews"},
                                                        {2, "Publish Original Files"}};
        for (const auto& [policy, text] : policies) {
            QAction* a = options->addAction(tr(text));
            a->setCheckable(true);
            a->setChecked(policy == current);
            a->setProperty("syncPolicy", policy);
            // A plain copy is needed because before C++20 a lambda cannot capture a structured
            // binding such as policy.
            const int chosen = policy;
            connect(a, &QAction::triggered, this, [this, key, chosen] { changeSyncPolicy(key, chosen); });
        }
    } else {
        // Either sign is enough: the folder itself says it is cataloged, or its row sits in the
        // catalog section. If neither holds, or the folder is not writable, Publish is still shown
        // but greyed out.
        const bool cataloged = folder->catalog() || mModel->isInCatalogSection(index);
        QAction* publish = menu->addAction(tr("Publish to %1").arg(service));
        publish->setEnabled(writable && cataloged);
        connect(publish, &QAction::triggered, this, &BRFoldersPane::onPublishToNimbrel);
        mMenuActions.insert(QStringLiteral("Publish"), publish);
    }
}

// Starts by emptying mMenuActions, so after a call with a null device the map is empty and no menu
// is returned. The new menu is a child of the pane, which deletes it at the latest with itself.
QMenu* BRFoldersPane::buildDeviceMenu(BRFoldersPaneModelNode* device) {
    mMenuActions.clear();
    if (!device) return nullptr;
    auto* menu = new QMenu(this);
    VXWidgetsInitStyledMenu(menu);
    QAction* remove = menu->addAction(tr("Remove Device..."));
    VXNimbrel* sync = VXNimbrel::sharedInstance();
    remove->setEnabled(sync && sync->canPublish() && isNetworkReachable());
    mMenuActions.insert(QStringLiteral("Remove Device"), remove);
    // The key is kept rather than the node pointer, because the model may have rebuilt its nodes
    // by the time the entry is chosen. The handler then looks for a top-level device row with this
    // key, and does nothing if there is none.
    const QString key = device->key();
    connect(remove, &QAction::triggered, this, [this, key] {
        if (!mModel) return;
        for (const QModelIndex& i : mModel->topLevelIndexes())
            if (BRFoldersPaneModelNode* node = mModel->nodeFromIndex(i))
                if (node->type() == BRFoldersPaneModelNode::kTypeNimbrelRoot && node->key() == key) {
                    // Leaving right after the match matters: removeDevice runs dialogs, during
                    // which the model can change, so the remaining indexes must not be used.
                    removeDevice(node);
                    return;
                }
    });
    return menu;
}

QMenu* BRFoldersPane::contextMenuFor(const QString& path, const QString& section) {
    const QModelIndex i = rowForScript(path, section);
    return i.isValid() ? buildContextMenu(i) : nullptr;
}

// Builds the real menu, lists its entries and throws it away, giving for example "Remove
// Device=on" when the device can be removed. A null device gives an empty list.
QStringList BRFoldersPane::deviceMenuEntries(BRFoldersPaneModelNode* device) {
    QStringList out;
    QMenu* menu = buildDeviceMenu(device);
    for (auto it = mMenuActions.cbegin(); it != mMenuActions.cend(); ++it)
        out << it.key() + (it.value()->isEnabled() ? QStringLiteral("=on") : QStringLiteral("=off"));
    // The map points at actions owned by the menu, so it is emptied before the menu is deleted.
    mMenuActions.clear();
    delete menu;
    return out;
}

void BRFoldersPane::onPublishToNimbrel() {
    const VXQtPath path = mContextPath;
    if (path.isEmpty() || !mExploreService || !mController) return;
    VXExploreKey key;
    VXResult err = mExploreService->keyFromPath(path, &key);
    // A lookup can succeed and still yield an invalid key. That case carries no error code of its
    // own, so it is logged as not found.
    if (err != kVXNoErr || !key.isValid()) {
        VX_LOG_EVENT(err ? err : kVXErrNotFound);
        return;
    }
    err = mController->publishToNimbrel(key);
    VX_LOG_EVENT(err);
}

void BRFoldersPane::onUnpublishFromNimbrel() {
    const VXQtPath path = mContextPath;
    if (path.isEmpty() || !mExploreService) return;
    VXExploreKey key;
    VXResult err = mExploreService->keyFromPath(path, &key);
    if (err != kVXNoErr || !key.isValid()) {
        VX_LOG_EVENT(err ? err : kVXErrNotFound);
        return;
    }
    QString name;
    {
        // The inner block ends the lock first and then the folder copy, so neither is held while
        // the question below waits for the user.
        VXRefOwner<VXExploreFolder> folder;
        err = mExploreService->readFolderCopy(key, folder.out());
        VX_LOG_EVENT(err);
        if (folder) {
            VXExploreItemLocker lock(folder.get());
            name = folder->name();
        }
    }
    // If the folder could not be read or has no name, the question shows the last part of the path
    // instead.
    if (name.isEmpty()) name = path.filename();
    // No is the default button, so pressing Enter changes nothing. Both texts go into one arg
    // call, which fills the places in a single pass; a folder name that contains "%1" is left as
    // it is.
    const QMessageBox::StandardButton answer = TessolMessageBox::question(
        hostWindow(), tr("Unpublish Folder?"),
        tr("Are you sure you want to unpublish the %1 Folder '%2'?").arg(VXNimbrel::displayName(), name),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes) return;
    if (!mController) {
        VX_LOG_EVENT(kVXErrNullObject);
        return;
    }
    err = mController->unpublishFromNimbrel(key);
    VX_LOG_EVENT(err);
}

// Reads the stored policy afresh instead of trusting the check mark in the menu. With policy 1
// stored, choosing 1 ends quietly, while choosing 2 goes on to the network test and then to
// changePolicy.
void BRFoldersPane::changeSyncPolicy(const QString& keyText, int policy) {
    VXNimbrel* sync = VXNimbrel::sharedInstance();
    if (keyText.isEmpty() || !sync || !mExploreService || (policy != 1 && policy != 2)) return;
    VXExploreBaseItem* item = nullptr;
    VXResult err = mExploreService->readCopy(keyText, kVXExploreReadWithoutChildren, &item);
    VX_LOG_EVENT(err);
    const int current = item ? item->getNimbrelPolicy() : 0;
    // The copy is released as soon as its policy is read. The test on the next line looks only at
    // whether the pointer is null and does not touch the object.
    if (item) item->Release();
    // This comes before the network test, so choosing the policy already in force gives no warning
    // when offline.
    if (!item || current == policy) return;
    if (!isNetworkReachable()) {
        TessolMessageBox::warning(hostWindow(), VXNimbrel::displayName(),
                                  tr("You can only change this if you are connected to the internet."),
                                  QMessageBox::Ok);
        return;
    }
    err = sync->changePolicy(keyText, policy);
    VX_LOG_EVENT(err);
}

// Asks twice before anything is removed, and both dialogs default to the harmless button. Only
// after the second Yes is the row disabled and the removal requested.
void BRFoldersPane::removeDevice(BRFoldersPaneModelNode* device) {
    VXNimbrel* sync = VXNimbrel::sharedInstance();
    if (!device || !sync) return;
    const QString keyText = device->key();
    const QString name = device->displayName();
    const QString service = VXNimbrel::displayName();
    const QString title = tr("Remove %1").arg(name);
    {
        TessolMessageBox first(QMessageBox::Warning, title,
                               tr("This will remove the device from %1. Any original photos published from "
                                  "the device will be removed from %1 cloud storage. Make sure you have "
                                  "downloaded any important photos before you remove this device. This "
                                  "operation cannot be undone.")
                                   .arg(service),
                               QMessageBox::NoButton, hostWindow());
        QPushButton* cancel = first.addButton(QMessageBox::Cancel);
        QPushButton* remove = first.addButton(tr("Remove"), QMessageBox::AcceptRole);
        first.setDefaultButton(cancel);
        first.exec();
        // Remove is a custom button, so the clicked button is compared rather than the result of
        // exec. Cancel and closing the dialog both end here.
        if (first.clickedButton() != remove) return;
    }
    const QMessageBox::StandardButton sure =
        TessolMessageBox::question(hostWindow(), title,
                                   tr("Removing \"%1\" will permanently delete all original photos from this "
                                      "device on %2 cloud storage. "
                                      "Are you sure?")
                                       .arg(name, service),
                                   QMessageBox::No | QMessageBox::Yes, QMessageBox::No);
    if (sure != QMessageBox::Yes) return;
    // The row can no longer be chosen while the servers forget the device.
    device->setEnabled(false);
    // Announcing the change makes the attached views redraw the row in its disabled state.
    if (mModel) {
        const QModelIndex index = mModel->indexFromNode(device);
        if (index.isValid()) emit mModel->dataChanged(index, index);
    }
    const VXResult err = sync->removeClient(keyText, true);
    VX_LOG_EVENT(err);
}

// Takes the device's item out of the explore service; removeDevice itself only disables the row
// and sends the request.
void BRFoldersPane::handleDeleteSyncClient(const QString& keyText) {
    if (keyText.isEmpty() || !mExploreService) return;
    VXExploreKey key;
    VXResult err = mExploreService->keyForGuid(keyText, &key);
    if (err == kVXNoErr && key.isValid())
        err = mExploreService->removeItem(key, QStringLiteral("handleDeleteSyncClient"));
    VX_LOG_EVENT(err);
}

// ---- Export

bool BRFoldersPane::offersExport() {
    const SXHostConfig* config = SXHostConfig::sharedInstance();
    return config && config->isStandaloneOrCatalogHost() && config->hasExport();
}

void BRFoldersPane::addExportEntries(QMenu* menu, bool online) {
    if (!menu || !offersExport()) return;
    QAction* exportAction = menu->addAction(tr("Export..."));
    exportAction->setEnabled(online);
    if (!online) exportAction->setToolTip(tr("The drive of this folder is not connected"));
    connect(exportAction, &QAction::triggered, this, &BRFoldersPane::onExportSlot);
    mMenuActions.insert(QStringLiteral("Export"), exportAction);
    // No null test is needed here, since offersExport has already returned false for a missing
    // configuration.
    const SXHostConfig* config = SXHostConfig::sharedInstance();
    if (!config->supportsExportWithPreset()) return;
    QMenu* presets = menu->addMenu(tr("Export with Preset"));
    // Menus do not show the tooltips of their actions by default; without this the hint on the
    // empty-list entry would never appear.
    presets->setToolTipsVisible(true);
    mMenuActions.insert(QStringLiteral("Export with Preset"), presets->menuAction());
    const QList<QPair<QString, QString>> choices =
        mController ? mController->exportPresetChoices() : QList<QPair<QString, QString>>();
    if (choices.isEmpty()) {
        // A disabled placeholder keeps the submenu from opening empty and tells the user where
        // presets come from.
        QAction* none = presets->addAction(tr("No Export Presets"));
        none->setEnabled(false);
        none->setToolTip(tr("Save an export preset in the export dialog first"));
        return;
    }
    for (const auto& choice : choices) {
        QAction* a = presets->addAction(choice.second);
        // The first part of each pair is the preset's id, the second the text shown. The id is
        // copied because the list is gone when the entry is chosen.
        const QString id = choice.first;
        connect(a, &QAction::triggered, this, [this, id] { exportWithPreset(id); });
    }
}

// Finds the context folder by its key or by its path, as byKey says. On success the caller owns
// the location and must release it; the pointer is set to null first, so an early failure leaves
// nothing to release. Errors are logged here, and callers need not log them again.
VXResult BRFoldersPane::folderLocation(VXPhotoLocation** location, bool byKey) const {
    *location = nullptr;
    if (!mExploreService) return VX_LOG_EVENT(kVXErrCatalogUnavailable);
    VXExploreKey key;
    VXResult err = byKey ? mExploreService->keyForGuid(mContextKey, &key)
                         : mExploreService->keyFromPath(mContextPath, &key);
    // Turning an invalid key into an error here keeps it from reaching the location factory.
    if (err == kVXNoErr && !key.isValid()) err = kVXErrNotFound;
    if (err == kVXNoErr) err = VXPhotoLocationFactory::initialize(key, location);
    if (err != kVXNoErr) VX_LOG_EVENT(err);
    return err;
}

void BRFoldersPane::onExportSlot() {
    if (!mContextPath.isEmpty()) {
        VXPhotoLocation* location = nullptr;
        if (folderLocation(&location, false) == kVXNoErr && location) {
            const VXResult err =
                SXExportMgr::instance()->showExportDialog(VXExploreKey(), {location}, hostWindow());
            VX_LOG_EVENT(err);
            location->Release();
        }
    }
    // The context is cleared on every way out, including an empty path or a failed lookup.
    clearContext();
}

void BRFoldersPane::exportWithPreset(const QString& presetID) {
    // The context stays: the submenu may be used again on the same row.
    if (presetID.isEmpty() || mContextKey.isEmpty()) return;
    VXPhotoLocation* location = nullptr;
    if (folderLocation(&location, true) != kVXNoErr || !location) return;
    // A cloud-sync photo that is not on this machine cannot be exported.
    QList<VXExploreKey> keys{location->key()};
    // The list holds just this one folder's key, so a false answer means there is nothing to
    // export. The location must be released on this way out too.
    if (!BRPlugin::filterExportableKeys(&keys)) {
        location->Release();
        return;
    }
    // Only the background flag is taken from the call below; the preset comes from the chosen menu
    // entry. Starting at false gives the flag a defined value even if the call does not set it.
    bool background = false;
    SXExportMgr* exports = SXExportMgr::instance();
    exports->getEnabledPresets(nullptr, &background);
    const VXResult err = exports->exportPhotosWithPresets({location}, {presetID}, background, hostWindow());
    VX_LOG_EVENT(err);
    location->Release();
}
