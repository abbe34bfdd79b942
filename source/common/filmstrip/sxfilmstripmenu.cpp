// The filmstrip's context menu: built afresh for each right click from the
// product's configuration, the module's menu states and the selection.

#include <QAction>
#include <QCursor>
#include <QHash>
#include <QKeySequence>
#include <QMenu>
#include <QShortcut>

#include <memory>

#include "brmodeladaptor.h"
#include "brutils.h"
#include "ibrcontroller.h"
#include "sxfilmstrip.h"
#include "sxhostconfig.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXMenuText.h"
#include "vx/framework/VXQtPath.h"
#include "vx/framework/VXShortcutManager.h"
#include "vx/moduleframework/KMFPluginInterface.h"
#include "vx/widgets/TessolMenus.h"
#include "vx/widgets/browser/TessolFilmstripController.h"

namespace {

// The module's menu items the filmstrip asks about, in the order they are
// made.
constexpr VXNDMenuItemId kMenuItems[] = {1,  3,  4,  6,  7,  9,  8,  10, 11, 12, 13,
                                         14, 15, 16, 17, 18, 19, 20, 21, 22, 31, 32};

// The module's states, one record per item, deleted with the map.
class MenuStates {
public:
    // Each record starts switched off, so an item the module leaves untouched stays disabled in
    // the menu rather than offering a command nobody vouched for. An id missing from kMenuItems, 2
    // or 5 for instance, gets no record at all and also reads as off; a new menu item therefore
    // needs its id in that list first.
    MenuStates() {
        for (VXNDMenuItemId id : kMenuItems) {
            auto* status = new KMFMenuItemStatus();
            status->enabled = false;
            mMap.insert(id, status);
        }
    }
    // The map holds plain pointers, so whatever records it contains at this point are freed here.
    // Code that fills the map may change a record but must not delete it.
    ~MenuStates() { qDeleteAll(mMap); }
    // A copy would hold the same record pointers, and the two destructors would delete them twice.
    MenuStates(const MenuStates&) = delete;
    MenuStates& operator=(const MenuStates&) = delete;
    QMap<VXNDMenuItemId, KMFMenuItemStatus*>& map() { return mMap; }
    bool enabled(VXNDMenuItemId id) const {
        // QMap::value answers a null pointer for an unknown id and inserts nothing, which is why
        // the lookup can be const and why the result is tested before use.
        const KMFMenuItemStatus* status = mMap.value(id);
        return status && status->enabled;
    }
    // Why the module keeps the item off (empty when it gives no reason).
    QString whyOff(VXNDMenuItemId id) const {
        const KMFMenuItemStatus* status = mMap.value(id);
        return status ? status->whyOff : QString();
    }

private:
    QMap<VXNDMenuItemId, KMFMenuItemStatus*> mMap;
};

// Releases the metadata copy when the menu is done with it.
struct MetadataRelease {
    void operator()(VXExploreMetadataCopy* copy) const {
        if (copy) copy->Release();
    }
};

QString menuText(const char* source) {
    return VXMenuText::text(source);
}

} // namespace

namespace {

// The provider lives in a function-local static, so it is constructed at first use and does not
// depend on the start-up order of other static objects. The reference lets the setter and the
// getter work on the same instance.
std::function<BRModelAdaptor*()>& standaloneEditModel() {
    static std::function<BRModelAdaptor*()> provider;
    return provider;
}

} // namespace

void SXFilmstrip::setStandaloneEditModelProvider(std::function<BRModelAdaptor*()> provider) {
    // A later call replaces the earlier provider, and an empty function takes it away again.
    standaloneEditModel() = std::move(provider);
}

BRModelAdaptor* SXFilmstrip::standaloneEditMenuModel() {
    // Calling an empty std::function throws std::bad_function_call, so the provider is tested
    // first. It is asked again on each call and nothing is cached, so the answer follows the
    // photos open at that moment.
    return standaloneEditModel() ? standaloneEditModel()() : nullptr;
}

// Null is a normal answer here, from a missing provider, a missing browse controller or a
// controller without a model. createContextMenu takes it as the sign to build nothing.
BRModelAdaptor* SXFilmstrip::menuModel() const {
    // Under the noise-reduction product the strip shows the photos opened
    // for editing: the light-browse controller's list has their model.
    if (SXHostConfig::sharedInstance()->isNoiseProduct()) return standaloneEditMenuModel();
    IBRController* browse = browseController();
    return browse ? browse->browserModel() : nullptr;
}

QMenu* SXFilmstrip::createContextMenu() {
    // Cleared before any early return, so that after a failed build menuAction answers null
    // instead of an action of a previous menu.
    mActions.clear();
    TessolFilmstripController* c = controller();
    if (!c) return nullptr;
    VXExploreKey current;
    QList<VXExploreKey> selected;
    c->selectionKeys(&current, &selected);
    const int32_t n = int32_t(selected.size());
    BRModelAdaptor* model = menuModel();
    // Both are needed below: the model to classify the selected keys, the module to say which
    // items are on. The test comes before the menu is created, so returning here leaves nothing to
    // free.
    if (!model || !mModule) return nullptr;

    MenuStates states;
    // The module is asked once per menu. The flags and reasons are copied into the actions while
    // the menu is built, so the records can go when this method returns although the menu lives
    // on.
    mModule->menuItemEnabledState(states.map());

    std::unique_ptr<VXExploreMetadataCopy, MetadataRelease> metadata;
    // Marks for a current value make sense for one photo only. With an empty or multiple
    // selection, or a single container, metadata stays null. The count is tested first because
    // first() must not be called on an empty list.
    if (n == 1 && !c->model()->isContainer(selected.first())) {
        VXExploreMetadataCopy* copy = nullptr;
        // The copy is adopted only when the call succeeds, so the deleter never releases a pointer
        // from a failed call.
        if (model->metadataFor(selected.first(), &copy) == kVXNoErr) metadata.reset(copy);
    }

    int32_t photos = 0;
    int32_t folders = 0;
    int32_t photoshopFiles = 0;
    VXExploreService* catalog = VXExploreService::sharedInstance();
    for (const VXExploreKey& key : selected) {
        // Without the service photos stays 0, which switches off the capture date, rating, label,
        // like and rotate entries further down. The three counts are independent: one key can
        // count both as a photo and as a Photoshop file.
        if (catalog && catalog->isPhotoAnalog(key)) ++photos;
        if (model->getTypeByID(key) == kVXExploreItemFolder) ++folders;
        if (model->getObjectPathByID(key).isPhotoshop()) ++photoshopFiles;
    }

    const SXHostConfig* config = SXHostConfig::sharedInstance();
    const bool resize = config->isResizeProduct();
    const bool noise = config->isNoiseProduct();
    // The menu has no parent, so nothing deletes it but the caller. The actions and submenus made
    // below belong to it and go with it, and the pointers in mActions are valid only that long.
    QMenu* menu = VXWidgetsCreateStyledMenu(QString(), nullptr);

    // Adds one command, records it under its entry number and applies the module's state for the
    // item. The entry number and the item number are separate series: entry 14, delete, is
    // governed by item 22. The slot is passed as a SLOT string, which Qt resolves at run time, so
    // a misspelled name compiles and the command then does nothing.
    auto command = [&](int32_t entry, const char* text, const char* slot, VXNDMenuItemId item, bool noRole) {
        QAction* action = menu->addAction(QIcon(), menuText(text), this, slot, QKeySequence());
        mActions.insert(entry, action);
        action->setEnabled(states.enabled(item));
        if (!action->isEnabled()) action->setToolTip(states.whyOff(item));
        // On macOS Qt may move an action into the application menu when its text looks like a
        // settings or preferences command. NoRole switches that guess off.
        if (noRole) action->setMenuRole(QAction::NoRole);
        return action;
    };

    if (!resize) {
        command(kEntryResetAll, VXMenuText::kSettingsMenuResetAllSettings, SLOT(onResetAllSettings()), 1,
                true);
        // An entry the configuration does not offer is left out rather than disabled, so it has no
        // key in mActions and menuAction answers null for it.
        if (config->offersDevelopReset())
            command(kEntryResetDevelop, VXMenuText::kSettingsMenuResetDevelopSettings,
                    SLOT(onResetDevelopSettings()), 3, true);
        if (config->offersEffectsReset())
            command(kEntryResetEffects, VXMenuText::kSettingsMenuEffectsSettings,
                    SLOT(onResetEffectsSettings()), 4, true);
        if (config->offersSkyReset())
            command(kEntryResetSky, VXMenuText::kSettingsMenuSkySettings, SLOT(onResetSkySettings()), 6,
                    true);
        if (config->offersPortraitReset())
            command(kEntryResetPortrait, VXMenuText::kSettingsMenuVisaraSettings,
                    SLOT(onResetPortraitSettings()), 7, true);
        if (config->offersRetouchingReset())
            command(kEntryResetRetouching, VXMenuText::kSettingsMenuAllRetouchingTools,
                    SLOT(onResetAllRetouchingTools()), 8, false);
        if (config->offersLocalAdjustmentsReset())
            command(kEntryResetLocalAdjustments, VXMenuText::kSettingsMenuResetLocalAdjustments,
                    SLOT(onResetLocalAdjustments()), 9, false);
        if (config->offersCropReset())
            command(kEntryResetCrop, VXMenuText::kSettingsMenuResetCrop, SLOT(onResetCrop()), 10, false);
        if (config->offersTextReset())
            command(kEntryResetText, VXMenuText::kSettingsMenuResetText, SLOT(onResetText()), 11, false);
        menu->addSeparator();
        command(kEntryCopySettings, VXMenuText::kSettingsMenuCopySettings, SLOT(onCopySettings()), 12, true);
        command(kEntryPasteSettings, VXMenuText::kSettingsMenuPasteSettings, SLOT(onPasteSettings()), 13,
                true);
        command(kEntryPasteFromPrevious, VXMenuText::kSettingsMenuPasteSettingsFromPreviousEdit,
                SLOT(onPasteSettingsFromPrevious()), 14, true);
        command(kEntrySyncSettings, VXMenuText::kSettingsMenuSyncSettings, SLOT(onSyncSettings()), 15, true);
        command(kEntrySyncAllSettings, VXMenuText::kSettingsMenuSyncAllSettings, SLOT(onSyncAllSettings()),
                16, true);
        // Separators can end up next to each other or at the end, depending on which blocks are
        // present. QMenu by default collapses such runs and hides them at the edges, so the blocks
        // need not know about their neighbours.
        menu->addSeparator();
    }
    if (!resize && !noise) {
        menu->addSeparator();
        command(kEntryDelete, VXMenuText::kEditMenuDelete, SLOT(onDeletePhotos()), 22, false);
        menu->addSeparator();
        command(kEntryCreateVersion, VXMenuText::kSettingsMenuCreateVersion, SLOT(onCreatePhotoVersion()), 17,
                false);
        menu->addSeparator();
        // The order of the calls sets the order on screen; the item numbers only pick the state.
        // That is why item 19 can stand above item 18.
        command(kEntryCreatePanorama, VXMenuText::kFileMenuCreatePanorama, SLOT(onCreatePano()), 19, false);
        command(kEntryCreateHDR, VXMenuText::kFileMenuCreateHDR, SLOT(onCreateHDR()), 18, false);
        command(kEntryCreateFocusStack, VXMenuText::kFileMenuCreateFocusStack, SLOT(onCreateFocusStack()), 20,
                false);
        command(kEntryCreateTimelapse, VXMenuText::kFileMenuCreateTimelapse, SLOT(onCreateTimelapse()), 21,
                false);
        menu->addSeparator();
    }
    // One photo in the selection is enough here, even beside folders. With two photos and a
    // folder, n is 3, photos 2 and folders 1: rating, label and like are on, while the capture
    // date below stays off.
    const bool somePhotos = n >= 1 && photos >= 1;
    if (!noise) {
        QAction* date = command(kEntryEditCaptureDate, VXMenuText::kPhotoMenuEditCaptureDate,
                                SLOT(onEditCaptureDate()), 31, false);
        // Narrows the state command() has just set: the module must allow the item and the
        // selection must hold a photo and no folder. When both conditions fail, the tooltip gives
        // the module's reason, not the selection's.
        date->setEnabled(states.enabled(31) && somePhotos && folders == 0);
        if (!date->isEnabled())
            date->setToolTip(!states.enabled(31) ? states.whyOff(31)
                                                 : tr("Select photos only (no folders) first"));
        menu->addSeparator();

        // The submenu is a child of the menu, so deleting the menu deletes it too. The same goes
        // for the label, like and rotate submenus.
        QMenu* rating = VXWidgetsCreateStyledMenu(menuText(VXMenuText::kRatingMenu), menu);
        BRUtils::addRatingMenu(rating, this, SLOT(onMenuRatingChanged()), metadata.get(), true, true);
        QAction* ratingAction = menu->addMenu(rating);
        ratingAction->setEnabled(somePhotos);
        if (!somePhotos) ratingAction->setToolTip(tr("Select the photos in the filmstrip first"));
        mActions.insert(kEntryRating, ratingAction);

        QMenu* color = VXWidgetsCreateStyledMenu(menuText(VXMenuText::kColorMenu), menu);
        BRUtils::addColorLabelMenu(color, this, SLOT(onChangeLabelWithoutAutoAdvance()), metadata.get(), true,
                                   true);
        QAction* colorAction = menu->addMenu(color);
        colorAction->setEnabled(somePhotos);
        if (!somePhotos) colorAction->setToolTip(tr("Select the photos in the filmstrip first"));
        mActions.insert(kEntryColorLabel, colorAction);

        QMenu* like = VXWidgetsCreateStyledMenu(menuText(VXMenuText::kLikeMenu), menu);
        // All three like commands end in one slot, and flagForSender tells them apart by their
        // text. Another command here, or a changed text, needs its row in that table as well,
        // otherwise it answers -1 and the click does nothing.
        auto* likeAction = new QAction(menuText(VXMenuText::kLikeMenuLike), like);
        auto* dislikeAction = new QAction(menuText(VXMenuText::kLikeMenuDislike), like);
        connect(likeAction, &QAction::triggered, this, &SXFilmstrip::onMenuUserFlagChanged);
        connect(dislikeAction, &QAction::triggered, this, &SXFilmstrip::onMenuUserFlagChanged);
        like->addAction(likeAction);
        like->addAction(dislikeAction);
        QAction* clearAction = like->addAction(QIcon(), menuText(VXMenuText::kLikeMenuClear), this,
                                               SLOT(onMenuUserFlagChanged()), QKeySequence());
        if (VXShortcutManager* shortcuts = VXShortcutManager::instance()) {
            // These are the identifiers flagForSender compares when the sender is a shortcut
            // instead of a menu action, so the two places must stay in step.
            shortcuts->attachShortcutKey(likeAction, kLikeShortcutId);
            shortcuts->attachShortcutKey(dislikeAction, kDislikeShortcutId);
            shortcuts->attachShortcutKey(clearAction, kClearLikeShortcutId);
        }
        if (metadata) {
            int32_t flag = 0;
            {
                // The lock covers only the read of the flag. It is released at the end of this
                // block, before the actions are changed, and metadata outlives it.
                VXExploreMetadataLocker lock(metadata.get());
                flag = metadata->properties().userFlag;
            }
            // With flag 0, or without metadata, neither action becomes checkable and no mark
            // shows. Flag 4 ticks like and leaves dislike unticked; flag 2 does the reverse.
            if (flag != 0) {
                likeAction->setCheckable(true);
                likeAction->setChecked(flag == 4);
                dislikeAction->setCheckable(true);
                dislikeAction->setChecked(flag == 2);
            }
        }
        QAction* likeMenuAction = menu->addMenu(like);
        likeMenuAction->setEnabled(somePhotos);
        if (!somePhotos) likeMenuAction->setToolTip(tr("Select the photos in the filmstrip first"));
        mActions.insert(kEntryLike, likeMenuAction);
    }
    // Outside the product conditions above, so the rotate submenu is part of every menu that gets
    // built.
    QMenu* rotate = VXWidgetsCreateStyledMenu(tr("Rotate"), menu);
    auto* cw = new QAction(tr("Rotate CW"), rotate);
    auto* ccw = new QAction(tr("Rotate CCW"), rotate);
    connect(cw, &QAction::triggered, this, &SXFilmstrip::onRotate90CW);
    connect(ccw, &QAction::triggered, this, &SXFilmstrip::onRotate90CCW);
    rotate->addAction(cw);
    rotate->addAction(ccw);
    QAction* rotateAction = menu->addMenu(rotate);
    // Rotation is refused only when the whole selection is Photoshop files. Three selected with
    // three Photoshop files is off; three selected with two is on, provided the module allows item
    // 32 and at least one key counts as a photo.
    rotateAction->setEnabled(states.enabled(32) && n >= 1 && n != photoshopFiles && photos >= 1);
    // The reasons are tried in order: the module's, then Photoshop files, then the selection. The
    // test n >= 1 matters in the second, because an empty selection has 0 == 0 and would otherwise
    // be told about Photoshop files.
    if (!rotateAction->isEnabled())
        rotateAction->setToolTip(!states.enabled(32) ? states.whyOff(32)
                                 : n >= 1 && n == photoshopFiles
                                     ? tr("Photoshop files turn in the program that made them")
                                     : tr("Select the photos in the filmstrip first"));
    mActions.insert(kEntryRotate, rotateAction);
    return menu;
}

void SXFilmstrip::onRightClickSlot(const QPoint& position) {
    Q_UNUSED(position); // the menu opens where the cursor is
    QMenu* menu = createContextMenu();
    if (!menu) return;
    VXShortcutManager* shortcuts = VXShortcutManager::instance();
    // Registered only for the time the menu is up, and unregistered before the menu is handed over
    // for deletion, so the manager is not left with a menu that is about to go.
    if (shortcuts) shortcuts->registerMenu(menu);
    // exec blocks in its own event loop until the menu closes, and the slot of the chosen command
    // runs inside this call. The menu and its actions therefore still exist while the slots below
    // look at sender().
    menu->exec(QCursor::pos());
    if (shortcuts) shortcuts->unregisterMenu(menu);
    // The actions are about to be deleted with the menu, so the map must not keep pointers to
    // them.
    mActions.clear();
    menu->deleteLater();
}

// ---------------------------------------------------------------------------
// Submenu slots

void SXFilmstrip::onMenuRatingChanged() {
    // The undo stack comes from setModuleContext. Until a module has given one, the rating, label
    // and flag commands of the menu do nothing.
    if (!mUndoStack) return;
    const QObject* from = sender();
    // The number of stars travels as a dynamic property on the sender, which lets one slot serve
    // all the rating actions. sender() is meaningful only while a signal is being delivered to
    // this object, so it has to be read here and not later.
    const int32_t stars = from ? from->property("stars").toInt() : 0;
    setRating(mUndoStack, stars);
}

void SXFilmstrip::onChangeLabelWithoutAutoAdvance() {
    if (!mUndoStack) return;
    auto* action = qobject_cast<QAction*>(sender());
    if (!action) return;
    const QString label = action->property("label").toString();
    // The label's position in this list is the index handed to setLabel: a match on the third pair
    // passes 2. Reordering the list therefore changes which label gets written.
    const QList<QPair<QString, QString>> labels = BRUtils::filterMenuItems();
    for (int32_t i = 0; i < labels.size(); ++i)
        if (labels[i].first == label) {
            setLabel(mUndoStack, i);
            return;
        }
    // A name that is not one of the labels changes nothing.
}

void SXFilmstrip::onChangeLabelWithAutoAdvance() {}

// Takes the flag from the sender's text when it is a menu action and from its key when it is a
// shortcut. Unknown senders need -1 because 0 is a real answer, the clear command.
int32_t SXFilmstrip::flagForSender(QObject* from) {
    // The menu texts, as shown and as written, built once per process.
    static const QHash<QString, int32_t> texts = [] {
        QHash<QString, int32_t> t;
        const std::pair<const char*, int32_t> rows[] = {{VXMenuText::kLikeMenuLike, 4},
                                                        {VXMenuText::kLikeMenuDislike, 2},
                                                        {VXMenuText::kLikeMenuClear, 0}};
        for (const auto& [text, flag] : rows) {
            // Both forms of the text are keys, so an action is recognised whether or not its text
            // was translated. When the two are equal, the second insert overwrites the first with
            // the same flag.
            t.insert(QString::fromUtf8(text), flag);
            t.insert(menuText(text), flag);
        }
        return t;
    }();
    if (auto* action = qobject_cast<QAction*>(from)) return texts.value(action->text(), -1);
    auto* shortcut = qobject_cast<QShortcut*>(from);
    // A command without an assigned key may have an empty sequence, and two empty sequences
    // compare equal. Without this test a shortcut with no key could match such a command.
    if (!shortcut || shortcut->key().isEmpty()) return -1;
    // The keys are read at each press, so a key the user chose since the
    // first press counts at once.
    VXShortcutManager* shortcuts = VXShortcutManager::instance();
    if (!shortcuts) return -1;
    const std::pair<int, int32_t> rows[] = {
        {kLikeShortcutId, 4}, {kDislikeShortcutId, 2}, {kClearLikeShortcutId, 0}};
    // The rows are tried in order, so if two commands share a key the earlier one wins: like
    // before dislike before clear.
    for (const auto& [id, flag] : rows)
        if (shortcuts->keySequence(id) == shortcut->key()) return flag;
    return -1;
}

void SXFilmstrip::onMenuUserFlagChanged() {
    if (!mUndoStack) return;
    // A sender that is not one of the like commands must not clear the
    // photos' flags: it changes nothing.
    const int32_t flag = flagForSender(sender());
    // Only negative values are turned away; 0 must pass, since it is how the clear command removes
    // the flag.
    if (flag < 0) return;
    setUserFlag(mUndoStack, flag);
}

void SXFilmstrip::onRotate90CW() {
    // Goes through the same KMFFilmstrip call the modules use, so a turn from the menu and a turn
    // asked for by a module take the same path.
    rotate90CW();
}

void SXFilmstrip::onRotate90CCW() {
    rotate90CCW();
}

// ---------------------------------------------------------------------------
// Command slots: each goes to the module the strip works for.

#define SX_FILMSTRIP_MODULE_SLOT(slotName, operation)                                                        \
    void SXFilmstrip::slotName() {                                                                           \
        if (mModule) mModule->operation();                                                                   \
    }

// The macro writes only the bodies. Each slot must also be declared under public slots in the
// header, where moc finds it, or the SLOT strings used in createContextMenu cannot connect. The
// module is read at the moment of the click, and without one the command does nothing. A new
// command needs the header declaration, a line here and its command() call in the menu.
SX_FILMSTRIP_MODULE_SLOT(onResetAllSettings, resetAllPhotoSettings)
SX_FILMSTRIP_MODULE_SLOT(onResetDevelopSettings, resetDevelopPhotoSettings)
SX_FILMSTRIP_MODULE_SLOT(onResetEffectsSettings, resetEffectsPhotoSettings)
SX_FILMSTRIP_MODULE_SLOT(onResetSkySettings, resetSkyPhotoSettings)
SX_FILMSTRIP_MODULE_SLOT(onResetPortraitSettings, resetPortraitPhotoSettings)
SX_FILMSTRIP_MODULE_SLOT(onResetAllRetouchingTools, resetRetouchingPhotoSettings)
SX_FILMSTRIP_MODULE_SLOT(onResetLocalAdjustments, resetLocalAdjustments)
SX_FILMSTRIP_MODULE_SLOT(onResetCrop, resetCrop)
SX_FILMSTRIP_MODULE_SLOT(onResetText, resetText)
SX_FILMSTRIP_MODULE_SLOT(onCopySettings, copyPhotoSettings)
SX_FILMSTRIP_MODULE_SLOT(onPasteSettings, pastePhotoSettings)
SX_FILMSTRIP_MODULE_SLOT(onPasteSettingsFromPrevious, pastePhotoSettingsFromPrevious)
SX_FILMSTRIP_MODULE_SLOT(onSyncSettings, syncPhotoSettings)
SX_FILMSTRIP_MODULE_SLOT(onSyncAllSettings, syncAllPhotoSettings)
SX_FILMSTRIP_MODULE_SLOT(onEditCaptureDate, editCaptureDate)
SX_FILMSTRIP_MODULE_SLOT(onCreatePhotoVersion, createPhotoVersion)
SX_FILMSTRIP_MODULE_SLOT(onCreateHDR, createHDR)
SX_FILMSTRIP_MODULE_SLOT(onCreatePano, createPano)
SX_FILMSTRIP_MODULE_SLOT(onCreateFocusStack, createFocusStack)
SX_FILMSTRIP_MODULE_SLOT(onCreateTimelapse, createTimelapse)
SX_FILMSTRIP_MODULE_SLOT(onDeletePhotos, deletePhotos)

#undef SX_FILMSTRIP_MODULE_SLOT
