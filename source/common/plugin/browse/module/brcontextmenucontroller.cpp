// The browse controller's right-click menu: the selection survey, the facts
// of the source, product and running work, and the commands the entries
// start.

#include <QAbstractButton>
#include <QFileInfo>
#include <QHash>
#include <QCoreApplication>
#include <QPainter>
#include <QPixmap>
#include <QAction>
#include <QMenu>
#include <QMetaMethod>
#include <QMutex>
#include <QWidget>

#include <functional>
#include <memory>
#include <set>

#include "bralbummenumodel.h"
#include "brcontextmenu.h"
#include "brcontroller.h"
#include "brgridcontroller.h"
#include "brgridview.h"
#include "brmodeladaptor.h"
#include "brviewlocation.h"
#include "pcundocmdrotate.h"
#include "ibrviewstrategy.h"
#include "SXDocumentUINeighbours.h"
#include "sxfileopservice.h"
#include "SXStackDocBuilder.h"
#include "sxhostconfig.h"
#include "sxutils.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXNimbrelConfig.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/framework/PCModel.h"
#include "vx/framework/PCStackDocCtrlr.h"
#include "vx/framework/VXConfig.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXNimbrel.h"
#include "vx/framework/VXShortcutManager.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/widgets/TessolMenus.h"
#include "vx/widgets/TessolNotify.h"
#include "vx/widgets/TessolProgressMgr.h"

// True only while the shared progress manager reports a running progress. Without a manager the
// answer is false, so entries are not held back.
bool BRController::isBusy() const {
    TessolProgressMgr* progress = TessolProgressMgr::sharedInstance();
    return progress && progress->progressRunning();
}

// Reads a copy of the photo just to ask for its layers and releases it before returning. Without a
// catalog, with an invalid key or after a failed read the photo counts as not layered, and no
// error reaches the caller.
bool BRController::isMultiLayerPhoto(const VXExploreKey& key) {
    if (!mCatalog || !key.isValid()) return false;
    VXExplorePhoto* photo = nullptr;
    if (mCatalog->readPhotoCopy(key, &photo) != kVXNoErr || !photo) return false;
    const bool layered = photo->isMultiLayerVarnel();
    photo->Release();
    return layered;
}

// Resets the output first, so after every return it holds either defaults or what was read. An
// invalid key is no error and leaves loaded false. A photo without saved settings comes back
// loaded, with defaults true and an empty map. When parsing fails, loaded is already true but the
// map is still empty.
VXResult BRController::loadAvailableSettings(const VXExploreKey& key, BRContextSettings* settings) {
    if (!settings) return VX_LOG_EVENT(kVXErrBadArgument);
    *settings = BRContextSettings();
    if (!key.isValid()) return kVXNoErr;
    CFDataRef found = nullptr;
    if (VXResult err = SXStackDocBuilder::editSettingsForKey(key, &found)) return err; // logged
    CFRef<CFDataRef> held(found);
    settings->loaded = true;
    if (!found) return kVXNoErr;
    // The kinds of settings the saved ones hold, by the settings menu's
    // entries: develop 3, effects 4, sky 6, portrait 7, local adjustments
    // 9, crop 10 (retouching 8 and text 11 have no settings in this build).
    VXRect rect{0, 0, 1000, 1000};
    PCStackSettings* parsed = nullptr;
    const VXResult err = PCStackDocCtrlr::availableSettings(found, rect, &parsed);
    // Takes the parsed settings before the error test, so that the early return below needs no
    // cleanup of its own.
    PCStackSettingsOwner owner(parsed);
    // A cancelled read is passed on without a log line; other errors are logged here.
    if (err) return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    // Sky is not among these bits; it is recognised by its group's class. With flags 72 (8 + 64)
    // and no sky group, entries 3 and 10 become true and the rest stay false.
    const uint32_t bits = parsed->settingsFlags();
    settings->available = {{3, (bits & 8u) != 0},
                           {4, (bits & 16u) != 0},
                           {6, parsed->groupClassIDs().contains(QLatin1String(PCModel::kGroupSky))},
                           {7, (bits & 32u) != 0},
                           {8, false},
                           {9, (bits & 256u) != 0},
                           {10, (bits & 64u) != 0},
                           {11, false}};
    // One true kind is enough to make the settings count as changed. With no true value in the map
    // they count as the defaults, just as when nothing was saved.
    settings->defaults = !settings->available.values().contains(true);
    return kVXNoErr;
}

// Collects everything in the locals s and f and copies them out at the very end.
// facts->singleMetadata, when set, then belongs to the caller, who must release it once the menu
// is populated.
void BRController::contextMenuInputs(BRContextMenuSurvey* survey, BRContextMenuFacts* facts) {
    BRContextMenuSurvey s;
    BRContextMenuFacts f;
    const QList<VXExploreKey> keys =
        mGridController ? mGridController->selectionKeys() : QList<VXExploreKey>();
    s.selected = int32_t(keys.size());
    // Asks the grid's model, so without a model no key counts as a container.
    auto isContainer = [this](const VXExploreKey& key) { return mModel && mModel->isContainer(key); };
    s.singleContainer = s.selected == 1 && isContainer(keys.first());
    // Stands in for the model's own test when there is no model. It is a callable that may be
    // unset, which is why it is checked before it is called.
    const auto& isExtrasPath = SXDocumentUINeighbours::instance().isExtrasPath;
    bool anyContainer = false;
    for (const VXExploreKey& key : keys)
        if (isContainer(key)) anyContainer = true;
    // What the counts need of each item (type, path, cloud-sync mark and
    // state, a folder's catalog flag) is read in a few statements, without
    // copies of the items; one that cannot be read counts nowhere.
    QList<SXFileOpLocation> locations; // for the rename entry's text
    // Runs once for each item the catalog could read. Items without a path are counted but add no
    // location, so the rename text is not based on them.
    const auto count = [&](const VXExploreItemFacts& item) {
        const int32_t type = item.type;
        if (!item.path.isEmpty()) {
            SXFileOpLocation location;
            location.path = item.path;
            location.isFile = type != kVXExploreItemFolder;
            location.isVersion = type == kVXExploreItemVersion;
            locations.append(location);
        }
        // The counts overlap on purpose: two photos, one version and one video give photos 4,
        // plainPhotos 2 and videos 1.
        if (type == kVXExploreItemPhoto || type == kVXExploreItemVideo || type == kVXExploreItemVersion)
            ++s.photos;
        if (type == kVXExploreItemPhoto) ++s.plainPhotos;
        if (type == kVXExploreItemFolder) {
            ++s.folders;
            if (item.catalogRoot) ++s.catalogedFolders;
        }
        if (type == kVXExploreItemVideo) ++s.videos;
        if (type == kVXExploreItemStaticAlbum || type == kVXExploreItemSmartAlbum) ++s.albums;
        const VXQtPath& path = item.path;
        if (path.isPhotoshop()) ++s.photoshopFiles;
        // Once one item lies in the extras folder, the path test is skipped for the rest.
        if (!s.extras && !path.isEmpty() &&
            (mModel ? mModel->isExtrasPath(path) : (isExtrasPath && isExtrasPath(path.toString()))))
            s.extras = true;
        // The two cloud counts exclude each other: an item that is itself a cloud object is not
        // counted as published, whatever its state says.
        if (item.nimbrelObject)
            ++s.cloudObjects;
        else if (item.nimbrelState == kVXExploreNimbrelPublished)
            ++s.published;
    };
    // A read that fails part-way counts nothing rather than part.
    if (mCatalog && !keys.isEmpty() && mCatalog->readItemFacts(keys, count) != kVXNoErr) {
        // A fresh survey supplies the starting values. Only the fields filled by count go back to
        // them; selected and singleContainer come from the keys themselves and stay valid. A new
        // count added to the lambda needs its line here too.
        const BRContextMenuSurvey none;
        s.photos = none.photos;
        s.plainPhotos = none.plainPhotos;
        s.folders = none.folders;
        s.catalogedFolders = none.catalogedFolders;
        s.videos = none.videos;
        s.albums = none.albums;
        s.photoshopFiles = none.photoshopFiles;
        s.extras = none.extras;
        s.cloudObjects = none.cloudObjects;
        s.published = none.published;
    }
    // The test for a non-empty selection matters: with nothing selected no container was found
    // either.
    s.noContainers = s.selected > 0 && !anyContainer;
    // Compares with the folders actually read: three selected folders of which one is unreadable
    // give 3 against 2, so false. An empty selection gives 0 against 0, so true; code that uses
    // this must also check that something is selected.
    s.allFolders = s.selected == s.folders;
    s.singleFolderSelection = s.selected == 1 && s.folders == 1;
    // The one photo's metadata for the tag menus' checks.
    if (s.selected == 1 && !s.singleContainer && mModel) {
        // Without a single readable photo the pointer in the facts stays null and singleUserFlag
        // keeps its -1.
        VXExploreMetadataCopy* copy = nullptr;
        if (mModel->metadataFor(keys.first(), &copy) == kVXNoErr && copy) {
            f.singleMetadata = copy; // released by the caller
            s.singleUserFlag = copy->properties().userFlag;
        }
    }
    // The current photo's settings and layers.
    const VXExploreKey current = mGridController ? mGridController->mostSelectedKey() : VXExploreKey();
    // The settings entries follow the grid's most selected key, not the whole selection, so with
    // many photos selected this one decides.
    if (current.isValid() && mCatalog && mCatalog->isPhotoAnalog(current)) {
        s.currentIsPhotoLike = true;
        s.currentIsVideo = current.itemType() == kVXExploreItemVideo;
        s.currentLayered = isMultiLayerPhoto(current);
        BRContextSettings settings;
        const VXResult r = loadAvailableSettings(current, &settings);
        // Cancelled and unsupported reads are expected and stay silent. Other failures are logged,
        // but the menu is still built, with whatever the settings hold by then.
        if (r != kVXNoErr && r != kVXErrCancelled && r != kVXErrNotSupported)
            VXLogWithParams(kVXLogError, nullptr, r, "BRController: the photo's settings could not be read");
        s.settingsLoaded = true;
        s.settingsAreDefaults = settings.defaults;
        f.canPasteSettings = canPasteSettings(settings);
        f.canPastePreviousSettings = canPastePreviousSettings(settings);
        f.canSyncSettings = canSyncSettings(settings);
    } else {
        // Without a current photo the three checks are still asked, with blank settings whose
        // loaded is false, so the rules for that case stay in those methods.
        const BRContextSettings none;
        f.canPasteSettings = canPasteSettings(none);
        f.canPastePreviousSettings = canPastePreviousSettings(none);
        f.canSyncSettings = canSyncSettings(none);
    }

    // Without a configuration the product counts as no resize product and printing is not offered.
    const SXHostConfig* config = SXHostConfig::sharedInstance();
    f.strategy = currentViewStrategy();
    f.resizeProduct = config && config->isResizeProduct();
    f.exportOffered = true;
    f.printOffered =
        config && (config->isSuiteProduct() || config->isResizeProduct() || config->isEffectsProduct() ||
                   config->isHDRProduct() || config->isPortraitProduct());
    // The cloud-sync entries: a product that offers cloud sync and a service
    // that can publish (never without a cloud-sync back end).
    VXNimbrel* nimbrel = VXNimbrel::sharedInstance();
    // A null service gives a null configuration, so testing the configuration below also covers
    // the call to canPublish.
    VXNimbrelConfig* nimbrelConfig = nimbrel ? nimbrel->config() : nullptr;
    f.cloudSyncEnabled =
        !f.resizeProduct && nimbrelConfig && nimbrelConfig->isEnabled() && nimbrel->canPublish();
    f.syncDebug = mSyncDebug;
    f.cloudName = VXNimbrel::displayName();
    f.busy = isBusy();
    f.detailOrCompare = mDetailViewShown || mCompareViewShown;
    f.locationType = mViewLocation ? mViewLocation->locationType() : 0;
    f.showSubfolders = canShowSubfolders() && mShowSubfolders;
    // cloudSyncEnabled must come first: it is true only when the service exists, which makes the
    // call through nimbrel valid.
    f.network = f.cloudSyncEnabled && nimbrel->isNetworkReachable();
    if (mCatalog) {
        // Only whether there is a root folder matters here. The folders handed out are released
        // one by one afterwards, also when the call reported an error.
        QList<VXExploreFolder*> roots;
        if (mCatalog->getRootCatalogedFolders(&roots) == kVXNoErr)
            f.hasRootCatalogedFolders = !roots.isEmpty();
        for (VXExploreFolder* folder : roots)
            if (folder) folder->Release();
    }
    f.clipboardHasFiles = SXUtils::canPasteFromClipboard();
    // The file-operation service names the rename entry for the selection
    // and says whether renaming applies.
    f.renameAllowed = s.selected > 0 && SXFileOpService::renameMenuText(locations, &f.renameText);
    // The albums the selection can go to, read again each time the submenu
    // is enabled.
    if (mAlbumMenuModel && s.selected >= 1 && !s.allFolders && s.albums == 0 && canAddToAlbum()) {
        mAlbumMenuModel->rebuild();
        // The controller keeps owning the model; the menu only borrows the pointer.
        f.albumMenu = mAlbumMenuModel.get();
        // The callback may be called later than this function runs, so it holds a guarded pointer
        // and does nothing once the controller or its model is gone.
        QPointer<BRController> self(this);
        f.albumChosen = [self](const QModelIndex& index) {
            if (!self || !self->mAlbumMenuModel) return;
            // An index without an album of its own yields an invalid key and adds nothing.
            const VXExploreKey album = self->mAlbumMenuModel->keyForIndex(index);
            if (album.isValid()) self->addSelectionToAlbum(album);
        };
    }
    f.canShowInFileBrowser = canShowInFileBrowser();
    // The external editors' send-to entries, enabled for photos or videos.
    QPointer<BRController> self(this);
    // The last argument enables the entries: 0 photos and 0 videos turn them off, one of either
    // turns them on.
    f.addSendTo = [self](QMenu* menu, int32_t photos, int32_t videos) {
        if (self) self->addSendToActions(menu, photos, videos, photos > 0 || videos > 0);
    };
    f.tagReceiver = this;
    if (survey) *survey = s;
    if (facts) *facts = f;
}

// Builds a menu without a parent, so the caller owns it and has to delete it. It is neither shown
// nor registered for shortcuts here, which lets the test methods use the same menu as a real
// right-click.
QMenu* BRController::createGridAndDetailContextMenu() {
    BRContextMenuSurvey survey;
    BRContextMenuFacts facts;
    contextMenuInputs(&survey, &facts);
    QMenu* menu = VXWidgetsCreateStyledMenu(QString(), nullptr);
    menu->setObjectName(QStringLiteral("BRGridContextMenu"));
    BRContextMenu::populate(menu, survey, facts);
    // Has to follow populate, which reads the metadata for the checks. Nothing in the menu may
    // keep this pointer for later.
    VXExploreMetadataCopyRelease(facts.singleMetadata);
    QPointer<BRController> self(this);
    // All named commands pass through runContextCommand. Its result is dropped here, so a failing
    // command has to report itself.
    BRContextMenu::connectCommands(menu, [self](QAction* action, const QString& command) {
        if (self) self->runContextCommand(command, action);
    });
    return menu;
}

QStringList BRController::contextMenuEntries() {
    QMenu* menu = createGridAndDetailContextMenu();
    const QStringList lines = BRContextMenu::describe(menu);
    delete menu;
    return lines;
}

QStringList BRController::contextMenuOffEntries() {
    std::unique_ptr<QMenu> menu(createGridAndDetailContextMenu());
    return BRContextMenu::offEntries(menu.get());
}

// Name and text must both match, which picks one entry among several that share an object name.
// True means an enabled entry was triggered, not that its command succeeded.
bool BRController::triggerContextEntryText(const QString& name, const QString& text) {
    std::unique_ptr<QMenu> menu(createGridAndDetailContextMenu());
    for (QAction* action : menu->findChildren<QAction*>(name)) {
        if (!action->isEnabled() || action->text() != text) continue;
        action->trigger();
        return true;
    }
    // Sub-menu titles are the actions of the sub-menus, not children of
    // the menu.
    for (QMenu* sub : menu->findChildren<QMenu*>()) {
        QAction* title = sub->menuAction();
        if (title->objectName() != name || !title->isEnabled() || title->text() != text) continue;
        title->trigger();
        return true;
    }
    return false;
}

// Triggers the first enabled action with this name, whatever its text. The menu is never shown; it
// lives just long enough for the triggered command to run.
bool BRController::triggerContextEntry(const QString& name) {
    std::unique_ptr<QMenu> menu(createGridAndDetailContextMenu());
    for (QAction* action : menu->findChildren<QAction*>(name)) {
        if (!action->isEnabled()) continue;
        action->trigger();
        return true;
    }
    return false;
}

void BRController::onGridAndDetailContextMenu(const QPoint& pos) {
    QMenu* menu = createGridAndDetailContextMenu();
    VXShortcutManager* shortcuts = VXShortcutManager::instance();
    // The menu is known to the shortcut manager only while it is open, and must be taken out again
    // before it is deleted.
    if (shortcuts) shortcuts->registerMenu(menu);
    QWidget* view = mGridView ? static_cast<QWidget*>(mGridView.data()) : nullptr;
    QPointer<BRController> self(this);
    // Blocks in its own event loop until the menu closes, and the chosen command can run in that
    // time. The code after it uses only locals, because members may no longer be valid by then.
    // Without a grid view, pos is taken as a global position.
    menu->exec(view ? view->mapToGlobal(pos) : pos);
    if (shortcuts) shortcuts->unregisterMenu(menu);
    menu->deleteLater();
}

// Tries the fixed names first, then the table, then more fixed names, and last a method of the
// same name found through the meta object. Commands whose methods return nothing answer kVXNoErr,
// which says only that they were started.
VXResult BRController::runContextCommand(const QString& command, QAction* action) {
    // The operations of this controller, by the entries' command names.
    if (command == QLatin1String("showThumbViewOptions")) {
        showThumbViewOptions();
        return kVXNoErr;
    }
    if (command == QLatin1String("rotateCW") || command == QLatin1String("rotateCCW"))
        return rotate(targetKeys(false, true), command == QLatin1String("rotateCW")
                                                   ? PCUndoCmdRotate::kRotate90CW
                                                   : PCUndoCmdRotate::kRotate90CCW);
    // Operations of other areas that are plain methods, by their names.
    using Runner = std::function<VXResult(BRController*)>;
    // Built once and shared by all controllers, so the lambdas capture nothing and get the
    // controller as an argument. A captured this would tie the table to the first controller that
    // ran a command.
    static const QHash<QString, Runner> methods = {
        {QStringLiteral("copySettings"), [](BRController* c) { return c->copySettings(); }},
        {QStringLiteral("createHdr"), [](BRController* c) { return c->createHdr(); }},
        {QStringLiteral("revealInFolders"), [](BRController* c) { return c->revealInFolders(); }},
        {QStringLiteral("createFocusStack"), [](BRController* c) { return c->createFocusStack(); }},
        {QStringLiteral("createPanorama"), [](BRController* c) { return c->createPanorama(); }},
        {QStringLiteral("syncSettingsWithDialog"),
         [](BRController* c) { return c->syncSettingsWithDialog(); }},
        {QStringLiteral("syncSettingsWithoutDialog"),
         [](BRController* c) { return c->syncSettingsWithoutDialog(); }},
        {QStringLiteral("pasteSettings"),
         [](BRController* c) {
             c->pasteSettings();
             return kVXNoErr;
         }},
        {QStringLiteral("pastePreviousSettings"),
         [](BRController* c) {
             c->pastePreviousSettings();
             return kVXNoErr;
         }},
        {QStringLiteral("onAddFavorite"),
         [](BRController* c) {
             c->onAddFavorite();
             return kVXNoErr;
         }},
        {QStringLiteral("onAddSubfolderClicked"),
         [](BRController* c) {
             c->onAddSubfolderClicked();
             return kVXNoErr;
         }},
    };
    if (auto it = methods.constFind(command); it != methods.constEnd()) return it.value()(this);
    if (command == QLatin1String("onDeleteSelectionClicked")) {
        onDeleteSelectionClicked();
        return kVXNoErr;
    }
    if (command == QLatin1String("addSelectionToAlbum")) {
        // The entry carries its album's key.
        const VXExploreKey album = VXExploreKey::fromVariant(action ? action->property("album") : QVariant());
        if (!album.isValid()) return kVXErrBadArgument;
        addSelectionToAlbum(album);
        return kVXNoErr;
    }
    if (command == QLatin1String("removeSelectionFromAlbum")) {
        removeSelectionFromAlbum(true);
        return kVXNoErr;
    }
    if (command == QLatin1String("exportSelection")) {
        exportSelection();
        return kVXNoErr;
    }
    if (command == QLatin1String("print")) {
        // The same print dialog as File > Print...
        if (!mHost) return VX_LOG_EVENT(kVXErrNullObject);
        mHost->print();
        return kVXNoErr;
    }
    if (command == QLatin1String("onSetFolderPreview")) return setFolderPreviewFromSelection();
    if (command == QLatin1String("onSyncDebugDialog")) {
        onSyncDebugDialog();
        return kVXNoErr;
    }
    if (command == QLatin1String("editIn")) {
        // The entry runs its tool by clicking the button it stands for. A missing action, an unset
        // property or an object that is no button all end in notBuilt.
        auto* button = qobject_cast<QAbstractButton*>(
            action ? action->property("toolButton").value<QObject*>() : nullptr);
        if (!button) return notBuilt("editIn");
        button->click();
        return kVXNoErr;
    }
    // An operation built elsewhere arrives as a slot or invokable of the
    // same name; until then the entry answers 1025.
    const QByteArray signature = command.toLatin1() + "()";
    // Looks up only methods without parameters: a command "abc" is searched as "abc()". They must
    // be slots or invokables, or the meta object does not know them, and the index is -1.
    const int index = metaObject()->indexOfMethod(QMetaObject::normalizedSignature(signature.constData()));
    // The direct call finishes before this returns. The method's own return value is not fetched,
    // so kVXNoErr means only that it could be called.
    if (index >= 0 && metaObject()->method(index).invoke(this, Qt::DirectConnection)) return kVXNoErr;
    static QMutex mutex;
    static std::set<QString> logged;
    QMutexLocker lock(&mutex);
    // insert reports true only for a name that is new to the set, so each unknown command is
    // logged once per run, however often it is chosen.
    if (logged.insert(command).second)
        VXLogWithParams(kVXLogInfo, nullptr, kVXErrNotSupported,
                        "BRController: the context-menu command %s is not built yet",
                        command.toUtf8().constData());
    return kVXErrNotSupported;
}

// Changes a copy of the shown folder or album and writes it back through the catalog. It needs a
// catalog, a marked photo and a shown source with a valid key; if one is missing, nothing is
// written.
VXResult BRController::setFolderPreviewFromSelection() {
    // The photo the grid marks most; the folder or album shown gets it as
    // the picture its cell shows.
    BRGridController* grid = gridController();
    const VXExploreKey photo = grid ? grid->mostSelectedKey() : VXExploreKey();
    const VXExploreKey shown = mViewLocation ? mViewLocation->key() : VXExploreKey();
    if (!mCatalog || !photo.isValid() || !shown.isValid()) return VX_LOG_EVENT(kVXErrNullObject);
    VXExploreBaseItem* item = nullptr;
    if (VXResult err = mCatalog->readCopy(shown, kVXExploreReadWithoutChildren, &item))
        return VX_LOG_EVENT(err);
    VXResult err = kVXNoErr;
    QString name;
    // The type of the item read decides which setter and write mode apply. Anything other than a
    // folder or album changes nothing and ends as not supported.
    if (auto* folder = dynamic_cast<VXExploreFolder*>(item)) {
        folder->setPreviewPhoto(photo);
        err = mCatalog->update(folder, kVXExploreWriteFolder, QString());
        name = folder->name();
    } else if (auto* album = dynamic_cast<VXExploreAlbum*>(item)) {
        album->setPreviewPhotoKey(photo);
        err = mCatalog->update(album, kVXExploreWriteAlbum, QString());
        name = album->name();
    } else {
        err = kVXErrNotSupported;
    }
    // Released before the error test so that both outcomes pass here; the name was copied while
    // the item was still alive.
    if (item) item->Release();
    if (err) return VX_LOG_EVENT(err);
    VXQtPath photoPath;
    // The path serves only the message, so a failure here does not undo or fail the change already
    // written.
    mCatalog->pathForKey(photo, &photoPath);
    // Both names go into one arg call, which replaces the markers in a single pass, so a file name
    // that contains "%2" is shown as it is.
    if (QWidget* window = mHost ? mHost->mainWindow() : nullptr)
        VXNotifyPopup::showOver(
            window,
            tr("\"%1\" is now the picture of \"%2\"").arg(QFileInfo(photoPath.toString()).fileName(), name),
            VXNotifyPopup::kShownMs);
    return kVXNoErr;
}

bool BRController::saveContextMenuShot(const QString& path) {
    return saveContextMenuCascadeShot(path, {});
}

// Opens the real menu over the grid, then the named submenus one inside the other, and saves
// window and menus as one PNG. False means there was no view or path, or saving failed.
bool BRController::saveContextMenuCascadeShot(const QString& path, const QStringList& submenus) {
    QWidget* view = mGridView ? static_cast<QWidget*>(mGridView.data()) : nullptr;
    if (!view || path.isEmpty()) return false;
    QWidget* window = view->window();
    std::unique_ptr<QMenu> menu(createGridAndDetailContextMenu());
    const QPoint at = view->mapToGlobal(QPoint(view->width() / 3, 40));
    // popup returns at once, unlike exec, so the code can go on and take the picture while the
    // menu is open.
    menu->popup(at);
    // Lets the menus appear and paint: 20 rounds of at most about 20 ms of event handling each, so
    // roughly 400 ms at the longest.
    auto settle = [] {
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    };
    settle();
    // Each named submenu opened beside its entry, as hovering opens it.
    QList<QMenu*> open{menu.get()};
    for (const QString& title : submenus) {
        QMenu* current = open.last();
        QAction* entry = nullptr;
        for (QAction* a : current->actions())
            if (a->menu() && a->text() == title) entry = a;
        // A title that is not found ends the cascade, and the picture is still taken with the
        // menus opened so far.
        if (!entry) break;
        current->setActiveAction(entry);
        entry->menu()->popup(current->mapToGlobal(current->actionGeometry(entry).topRight()));
        settle();
        open << entry->menu();
    }
    // The menus may reach past the window: the picture holds them all.
    const QPixmap windowShot = window->grab();
    QRect bounds(QPoint(0, 0), windowShot.size());
    QList<QPair<QPoint, QPixmap>> menuShots;
    for (QMenu* m : open) {
        const QPoint mAt = window->mapFromGlobal(m->pos());
        menuShots.append({mAt, m->grab()});
        // Grows the picture to hold each menu: a window of 800 x 600 and a menu of 200 x 300 at
        // (700, 500) give 900 x 800. A menu left of or above the window makes the top left corner
        // negative.
        bounds = bounds.united(QRect(mAt, menuShots.last().second.size()));
    }
    QPixmap shot(bounds.size());
    // Parts that neither the window nor a menu covers stay black.
    shot.fill(Qt::black);
    {
        QPainter painter(&shot);
        // Shifting by the top left corner keeps everything inside the picture: with a left edge of
        // -50 the window is drawn at x 50. The menus follow in opening order, so a submenu lies
        // over its parent.
        painter.drawPixmap(-bounds.topLeft(), windowShot);
        for (const auto& m : menuShots)
            painter.drawPixmap(m.first - bounds.topLeft(), m.second);
    }
    // Closes from the innermost submenu outwards. The pictures were taken before, so closing does
    // not affect them.
    for (int i = open.size() - 1; i >= 0; --i)
        open[i]->close();
    return shot.save(path, "PNG");
}
