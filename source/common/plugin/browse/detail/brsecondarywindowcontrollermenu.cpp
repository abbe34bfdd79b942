// The second window's context menu and its rating, colour-label and like
// commands (from the menu and from the window's shortcuts).

#include <QAction>
#include <QMenu>
#include <QShortcut>

#include <memory>

#include "brcontroller.h"
#include "brdetailviewiterator.h"
#include "breditmetadatamsg.h"
#include "brgridcontroller.h"
#include "brmodeladaptor.h"
#include "brsecondarydetailcontroller.h"
#include "brsecondarygridcontroller.h"
#include "brsecondarywindow.h"
#include "brsecondarywindowcontroller.h"
#include "brutils.h"
#include "sxhostconfig.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXKeySequence.h"
#include "vx/framework/VXMenuText.h"
#include "vx/framework/VXShortcutManager.h"
#include "vx/moduleframework/KMFPluginInterface.h"
#include "vx/widgets/TessolMenus.h"
#include "vx/widgets/browser/BItemMetadataParams.h"

#include <QApplication>

namespace {
// The one runner shared by every controller in the process. It is a function-local static, built
// on first use and handed out by reference, so setMenuRunner can replace it in place.
BRSecondaryWindowController::MenuRunner& runner() {
    static BRSecondaryWindowController::MenuRunner r = [](QMenu* menu, const QPoint& at) { menu->exec(at); };
    return r;
}
// Counts for the whole process and is not reset here, so a caller has to compare the value before
// and after a click.
int gBeeps = 0;

// One row of the settings part of the menu. The number is the key in the actions map, while
// stateId is what the module is asked about, and the two differ: the sync entry is number 12 but
// state 15.
struct SettingsEntry {
    int number; // -1: a separator
    const char* text;
    void (KMFPluginInterface::*command)();
    // Has to be listed in kStateIds as well. Without a record for it updateMenuStates finds no
    // status and leaves the entry disabled, unless the module adds a record itself.
    int stateId;
    // On macOS Qt may move entries whose text looks like settings or preferences into the
    // application menu. NoRole keeps such an entry in this menu.
    bool noRole;
};

// Row order is menu order, so the panorama entry (17) stands above the HDR one (16). The closing
// separator row divides these entries from the capture date entry that addLabelMenuItems appends
// next.
const std::vector<SettingsEntry>& settingsEntries() {
    using P = KMFPluginInterface;
    // Numbers 14 to 18 must stay equal to the MenuItem values kMenuDelete to
    // kMenuCreateFocusStack, because callers look the actions up by those. Row 14 has no text
    // here; addSettingsMenuItems gives it a translated one.
    static const std::vector<SettingsEntry> entries{
        {1, VXMenuText::kSettingsMenuResetAllSettings, &P::resetAllPhotoSettings, 1, true},
        {2, VXMenuText::kSettingsMenuResetDevelopSettings, &P::resetDevelopPhotoSettings, 3, true},
        {3, VXMenuText::kSettingsMenuEffectsSettings, &P::resetEffectsPhotoSettings, 4, true},
        {4, VXMenuText::kSettingsMenuSkySettings, &P::resetSkyPhotoSettings, 6, true},
        {5, VXMenuText::kSettingsMenuVisaraSettings, &P::resetPortraitPhotoSettings, 7, true},
        {6, VXMenuText::kSettingsMenuAllRetouchingTools, &P::resetRetouchingPhotoSettings, 8, false},
        {7, VXMenuText::kSettingsMenuResetLocalAdjustments, &P::resetLocalAdjustments, 9, false},
        {8, VXMenuText::kSettingsMenuResetCrop, &P::resetCrop, 10, false},
        {9, VXMenuText::kSettingsMenuResetText, &P::resetText, 11, false},
        {-1, nullptr, nullptr, 0, false},
        {10, VXMenuText::kSettingsMenuCopySettings, &P::copyPhotoSettings, 12, true},
        {11, VXMenuText::kSettingsMenuPasteSettings, &P::pastePhotoSettings, 13, true},
        {12, VXMenuText::kSettingsMenuSyncSettings, &P::syncPhotoSettings, 15, true},
        {13, VXMenuText::kSettingsMenuSyncAllSettings, &P::syncAllPhotoSettings, 16, true},
        {-1, nullptr, nullptr, 0, false},
        {14, nullptr, &P::deletePhotos, 14, false},
        {-1, nullptr, nullptr, 0, false},
        {15, VXMenuText::kSettingsMenuCreateVersion, &P::createPhotoVersion, 17, false},
        {-1, nullptr, nullptr, 0, false},
        {17, VXMenuText::kFileMenuCreatePanorama, &P::createPano, 19, false},
        {16, VXMenuText::kFileMenuCreateHDR, &P::createHDR, 18, false},
        {18, VXMenuText::kFileMenuCreateFocusStack, &P::createFocusStack, 20, false},
        {-1, nullptr, nullptr, 0, false},
    };
    return entries;
}

// The menu-state ids the module is asked about.
constexpr int kStateIds[] = {1, 3, 4, 6, 7, 9, 8, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};

// Without a host configuration the answer is false, so the settings entries are shown.
bool resizeProduct() {
    SXHostConfig* config = SXHostConfig::sharedInstance();
    return config && config->isResizeProduct();
}
} // namespace

// An empty runner puts the default back, so the stored function is never empty and showContextMenu
// can call it without a test. To undo a change, pass the returned runner back in.
BRSecondaryWindowController::MenuRunner BRSecondaryWindowController::setMenuRunner(MenuRunner r) {
    MenuRunner old = runner();
    runner() = r ? std::move(r) : [](QMenu* menu, const QPoint& at) { menu->exec(at); };
    return old;
}

int BRSecondaryWindowController::beepCount() {
    return gBeeps;
}

// Gives an invalid key when there is no single photo to describe: nothing selected, a container as
// the grid's most selected item, a missing controller, or a view mode other than 0 and 1.
// createContextMenu then loads no metadata, and the label and rotate entries end up disabled.
VXExploreKey BRSecondaryWindowController::contextMenuKey() const {
    if (mViewMode == 0 && mGridController) {
        const VXExploreKey key = mGridController->mostSelectedKey();
        BRModelAdaptor* model = mBrowseController ? mBrowseController->browserModel() : nullptr;
        if (key.isValid() && !(model && model->isContainer(key))) return key;
    } else if (mViewMode == 1 && mDetailController) {
        return mDetailController->currentKey();
    }
    return VXExploreKey();
}

// Builds a new menu for each click, so its states match the current selection. Without a module,
// or in view mode 2 and above, it only beeps and counts the beep.
void BRSecondaryWindowController::showContextMenu(const QPoint& globalPosition) {
    if (!mPluginInterface || mViewMode >= 2) {
        ++gBeeps;
        QApplication::beep();
        return;
    }
    QMap<int, QAction*> actions;
    QMenu* menu = createContextMenu(&actions);
    VXShortcutManager* shortcuts = VXShortcutManager::instance();
    // Registered only while the menu runs. It has to be unregistered before the deletion below, or
    // the manager could be left with a menu that no longer exists.
    if (shortcuts) shortcuts->registerMenu(menu);
    // The default runner blocks until the menu closes. A replacement must also be finished with
    // the menu when it returns, since the menu is then scheduled for deletion.
    runner()(menu, globalPosition);
    if (shortcuts) shortcuts->unregisterMenu(menu);
    menu->deleteLater();
}

// The entries are added first and enabled last, because updateMenuStates finds them through the
// map and skips numbers that were not added. A caller that passes null gets the same menu, with a
// local map doing that work.
QMenu* BRSecondaryWindowController::createContextMenu(QMap<int, QAction*>* outActions) {
    QMap<int, QAction*> local;
    QMap<int, QAction*>& actions = outActions ? *outActions : local;
    QMenu* menu = VXWidgetsCreateStyledMenu(QString::fromLatin1(VXMenuText::kDualModeMenu), nullptr);
    addSettingsMenuItems(menu, actions);
    const VXExploreKey key = contextMenuKey();
    VXExploreMetadataCopy* properties = nullptr;
    BRModelAdaptor* model = mBrowseController ? mBrowseController->browserModel() : nullptr;
    // After a failed lookup the pointer is set to null, so nothing below reads or releases it.
    // Null properties also mean that the label entries are disabled.
    if (key.isValid() && model && model->metadataFor(key, &properties) != kVXNoErr) properties = nullptr;
    addLabelMenuItems(menu, actions, properties);
    addRotateMenu(menu, actions);
    updateMenuStates(actions, key, properties);
    // Gives back the metadata from metadataFor, and only after both addLabelMenuItems and
    // updateMenuStates have used it.
    if (properties) properties->Release();
    return menu;
}

// In the resize product nothing is added, so the map has no numbers 0 to 18 and the menu starts
// with the capture date. updateMenuStates makes the same test.
void BRSecondaryWindowController::addSettingsMenuItems(QMenu* menu, QMap<int, QAction*>& actions) {
    if (resizeProduct()) return;
    QAction* options = menu->addAction(QString::fromLatin1(VXMenuText::kViewMenuThumbnailViewOptions));
    options->setMenuRole(QAction::NoRole);
    connect(options, &QAction::triggered, this, [this] {
        // The members are tested when the entry is chosen, not when the menu is built, as the
        // module can change in between.
        if (mPluginInterface && mBrowseController) mBrowseController->showThumbViewOptions();
    });
    actions.insert(kMenuThumbnailViewOptions, options);
    for (const SettingsEntry& e : settingsEntries()) {
        if (e.number < 0) {
            menu->addSeparator();
            continue;
        }
        const QString text = e.text ? QString::fromLatin1(e.text) : tr("Delete");
        QAction* action = menu->addAction(text);
        action->setShortcut(QKeySequence());
        if (e.noRole) action->setMenuRole(QAction::NoRole);
        // The member pointer is copied into the handler, but the module is read from
        // mPluginInterface at the click. The command therefore goes to the module current at that
        // moment.
        auto command = e.command;
        connect(action, &QAction::triggered, this, [this, command] {
            if (mPluginInterface) (mPluginInterface->*command)();
        });
        actions.insert(e.number, action);
    }
}

void BRSecondaryWindowController::addLabelMenuItems(QMenu* menu, QMap<int, QAction*>& actions,
                                                    VXExploreMetadataCopy* properties) {
    QAction* capture = menu->addAction(QString::fromLatin1(VXMenuText::kPhotoMenuEditCaptureDate));
    connect(capture, &QAction::triggered, this, [this] {
        if (mBrowseController) mBrowseController->editCaptureDate();
    });
    actions.insert(kMenuEditCaptureDate, capture);
    menu->addSeparator();
    QMenu* colors = menu->addMenu(QString::fromLatin1(VXMenuText::kColorMenu));
    // The slot is named by string and matched at run time, so renaming onMenuColorChanged would
    // still compile but break the menu. The slot reads the label from the sending action's "label"
    // property; the rating menu works the same way with "stars".
    BRUtils::addColorLabelMenu(colors, this, SLOT(onMenuColorChanged()), properties, true, true);
    // The submenu's own action is stored, so disabling this one entry closes off the whole
    // submenu.
    actions.insert(kMenuColor, colors->menuAction());
    QMenu* ratings = menu->addMenu(QString::fromLatin1(VXMenuText::kRatingMenu));
    BRUtils::addRatingMenu(ratings, this, SLOT(onMenuRatingChanged()), properties, true, true);
    actions.insert(kMenuRating, ratings->menuAction());
    QMenu* like = menu->addMenu(QString::fromLatin1(VXMenuText::kLikeMenu));
    actions.insert(kMenuLike, like->menuAction());
    QAction* liked = like->addAction(QString::fromLatin1(VXMenuText::kLikeMenuLike));
    liked->setCheckable(true);
    liked->setShortcut(VXKeySequence::kLike);
    QAction* disliked = like->addAction(QString::fromLatin1(VXMenuText::kLikeMenuDislike));
    disliked->setCheckable(true);
    disliked->setShortcut(VXKeySequence::kDislike);
    QAction* clear = like->addAction(QString::fromLatin1(VXMenuText::kLikeMenuClear));
    clear->setShortcut(VXKeySequence::kClearLikeDislike);
    // All three share one slot that tells them apart by their text. They must keep the same
    // VXMenuText constants that onMenuUserFlagChanged has in its table.
    for (QAction* a : {liked, disliked, clear})
        connect(a, &QAction::triggered, this, &BRSecondaryWindowController::onMenuUserFlagChanged);
    actions.insert(kMenuLikeLike, liked);
    actions.insert(kMenuLikeDislike, disliked);
    actions.insert(kMenuLikeClear, clear);
}

// Without a module the submenu is left out altogether, and the lookups for numbers 26 to 28 in
// updateMenuStates return null and are skipped.
void BRSecondaryWindowController::addRotateMenu(QMenu* menu, QMap<int, QAction*>& actions) {
    if (!mPluginInterface) return;
    QMenu* rotate = menu->addMenu(tr("Rotate"));
    actions.insert(kMenuRotate, rotate->menuAction());
    QAction* cw = rotate->addAction(tr("Rotate CW"));
    connect(cw, &QAction::triggered, this, [this] {
        if (mPluginInterface) mPluginInterface->rotate90CW();
    });
    QAction* ccw = rotate->addAction(tr("Rotate CCW"));
    connect(ccw, &QAction::triggered, this, [this] {
        if (mPluginInterface) mPluginInterface->rotate90CCW();
    });
    actions.insert(kMenuRotateCW, cw);
    actions.insert(kMenuRotateCCW, ccw);
}

// Settings entries follow the module's answer, while label and rotate entries follow the kinds of
// item selected. An invalid key leaves the key list empty, which disables the second group.
void BRSecondaryWindowController::updateMenuStates(QMap<int, QAction*>& actions, const VXExploreKey& key,
                                                   VXExploreMetadataCopy* properties) {
    // Owns the status records that the map below only points to, so it must outlive the map's use.
    // Each record is allocated separately, so its address stays valid while the vector grows.
    std::vector<std::unique_ptr<KMFMenuItemStatus>> records;
    QMap<VXNDMenuItemId, KMFMenuItemStatus*> states;
    for (int id : kStateIds) {
        records.push_back(std::make_unique<KMFMenuItemStatus>());
        // Starts disabled, so an id the module does not answer leaves its entry greyed out.
        records.back()->enabled = false;
        states.insert(id, records.back().get());
    }
    if (mPluginInterface) mPluginInterface->menuItemEnabledState(states);
    if (!resizeProduct()) {
        for (const SettingsEntry& e : settingsEntries()) {
            if (e.number < 0) continue;
            // A module that answers with records of its own still decides.
            const KMFMenuItemStatus* status = states.value(e.stateId, nullptr);
            if (QAction* a = actions.value(e.number))
                a->setEnabled(mPluginInterface && status && status->enabled);
        }
    }
    QList<VXExploreKey> keys;
    if (key.isValid()) {
        // The grid's commands act on the whole selection, so all of it is counted; the detail view
        // has just its current photo.
        if (mViewMode == 0 && mGridController)
            keys = mGridController->selectionKeys();
        else
            keys.append(key);
    }
    int32_t photos = 0, folders = 0, photoshop = 0, extras = 0;
    // The grid controller does the counting in the detail view too. Without it the counts stay 0
    // and the label entries are disabled.
    if (!keys.isEmpty() && mGridController)
        mGridController->countKeyTypes(keys, &photos, &folders, &photoshop, &extras);
    // A single folder in the selection is enough to turn the label entries off: three photos
    // enable them, three photos and a folder do not.
    const bool labels = mPluginInterface && properties && !keys.isEmpty() && photos > 0 && folders == 0;
    for (int n : {int(kMenuEditCaptureDate), int(kMenuColor), int(kMenuRating), int(kMenuLike),
                  int(kMenuLikeLike), int(kMenuLikeDislike)})
        if (QAction* a = actions.value(n)) a->setEnabled(labels);
    // The flag in the metadata is numbered differently from the commands: 4 ticks Like and 2 ticks
    // Dislike, while setUserFlag takes 2 and 1. Setting the tick does not emit triggered, so no
    // command runs here.
    const int32_t flag = properties ? properties->properties().userFlag : 0;
    if (QAction* a = actions.value(kMenuLikeLike)) a->setChecked(properties && flag == 4);
    if (QAction* a = actions.value(kMenuLikeDislike)) a->setChecked(properties && flag == 2);
    // Off only when every selected key is counted as photoshop: with three keys, a count of 3
    // disables rotation and a count of 2 leaves it on.
    const bool rotate = labels && keys.size() != photoshop;
    for (int n : {int(kMenuRotate), int(kMenuRotateCW), int(kMenuRotateCCW)})
        if (QAction* a = actions.value(n)) a->setEnabled(rotate);
}

// =====================================================================================
// Label commands
// =====================================================================================

QList<VXExploreKey> BRSecondaryWindowController::selectedKeys(bool selectionOnly,
                                                              bool withGroupedJpegs) const {
    // Stays empty for a view mode not handled below, such as 2, and the label commands then do
    // nothing.
    QList<VXExploreKey> keys;
    if (mViewMode == 1) {
        BRDetailViewIterator* it = mDetailController ? mDetailController->iterator() : nullptr;
        if (it && it->count() > 0 && it->currentKey().isValid()) keys.append(it->currentKey());
    } else if (mViewMode == 3) {
        // Mode 3 acts on one photo only, the grid's most selected, even when more are selected.
        if (mGridController && mGridController->mostSelectedKey().isValid())
            keys.append(mGridController->mostSelectedKey());
    } else if (mViewMode == 0 && mGridController) {
        keys =
            selectionOnly ? mGridController->selectionKeys() : mGridController->supportedSelectionKeys(true);
    }
    BRGridController* main = mGridController ? mGridController->mainGridController() : nullptr;
    // With RAW and JPEG files grouped, the partners of the selected RAW files are added so that
    // both get the same label. A JPEG that is already in the list is not added twice.
    if (withGroupedJpegs && main && main->groupRawPlusJpg() && !keys.isEmpty()) {
        for (const VXExploreKey& jpeg : main->groupedJpgKeysForRawKeys(keys))
            if (jpeg.isValid() && !keys.contains(jpeg)) keys.append(jpeg);
    }
    return keys;
}

void BRSecondaryWindowController::setColorLabel(const QString& label) {
    if (!mBrowseController) return;
    // Must stay a named local: it then lasts to the end of the function and covers both the key
    // lookup and the label call, where an unnamed temporary would end on this line.
    BRAutoAdvanceRulesEnabled guard(mBrowseController->autoAdvanceRulesFlag());
    const QList<VXExploreKey> keys = selectedKeys(true, true);
    if (!keys.isEmpty()) mBrowseController->setColorLabelForKeys(keys, label);
}

void BRSecondaryWindowController::setRating(int stars) {
    // Ratings outside 0 to 5 are dropped rather than clamped, so 6 changes nothing.
    if (!mBrowseController || stars < 0 || stars > 5) return;
    BRAutoAdvanceRulesEnabled guard(mBrowseController->autoAdvanceRulesFlag());
    const QList<VXExploreKey> keys = selectedKeys(true, true);
    if (!keys.isEmpty()) mBrowseController->setRatingForKeys(keys, stars);
}

void BRSecondaryWindowController::setUserFlag(int flag) {
    // Only like (2), dislike (1) and clear (0): anything else is no command
    // and must not touch the photos' like state.
    if (!mBrowseController || flag < 0 || flag > 2) return;
    BRAutoAdvanceRulesEnabled guard(mBrowseController->autoAdvanceRulesFlag());
    const QList<VXExploreKey> keys = selectedKeys(true, true);
    if (!keys.isEmpty()) mBrowseController->setUserFlagForKeys(keys, flag);
}

void BRSecondaryWindowController::onMenuColorChanged() {
    // sender() is set only while a signal is being delivered, so a direct call does nothing. An
    // action without a "label" property passes on an empty string.
    if (auto* action = qobject_cast<QAction*>(sender())) setColorLabel(action->property("label").toString());
}

void BRSecondaryWindowController::onMenuRatingChanged() {
    if (auto* action = qobject_cast<QAction*>(sender())) {
        const QVariant stars = action->property("stars");
        // An action without a "stars" property sets the rating to 0.
        setRating(stars.isValid() ? stars.toInt() : 0);
    }
}

void BRSecondaryWindowController::onMenuUserFlagChanged() {
    static const QMap<QString, int> byText{{QString::fromLatin1(VXMenuText::kLikeMenuLike), 2},
                                           {QString::fromLatin1(VXMenuText::kLikeMenuDislike), 1},
                                           {QString::fromLatin1(VXMenuText::kLikeMenuClear), 0}};
    static const QMap<QKeySequence, int> byKey{
        {VXKeySequence::kLike, 2}, {VXKeySequence::kDislike, 1}, {VXKeySequence::kClearLikeDislike, 0}};
    // Stays -1 for an unknown sender, text or key, and setUserFlag rejects that value. A default
    // of 0 would clear the flag instead.
    int flag = -1;
    // A menu action is recognised by its text and a window shortcut by its key sequence; both give
    // the same command numbers.
    if (auto* action = qobject_cast<QAction*>(sender()))
        flag = byText.value(action->text(), -1);
    else if (auto* shortcut = qobject_cast<QShortcut*>(sender()))
        flag = byKey.value(shortcut->key(), -1);
    setUserFlag(flag);
}

// Turns a window shortcut into the same calls the menu makes; kStars3, for example, ends in
// setRating(3). A sequence found in none of the tables is ignored.
void BRSecondaryWindowController::handleLabelShortcut(const QKeySequence& sequence) {
    using K = VXKeySequence;
    static const QMap<QKeySequence, int> stars{
        {K::kStars1, 1}, {K::kStars2, 2}, {K::kStars3, 3}, {K::kStars4, 4}, {K::kStars5, 5}};
    // These names are passed on as the label itself, so they are fixed strings and not translated.
    static const QMap<QKeySequence, QString> colors{{K::kRed, QStringLiteral("Red")},
                                                    {K::kYellow, QStringLiteral("Yellow")},
                                                    {K::kGreen, QStringLiteral("Green")},
                                                    {K::kBlue, QStringLiteral("Blue")},
                                                    {K::kPurple, QStringLiteral("Purple")}};
    static const QMap<QKeySequence, int> likes{{K::kLike, 2}, {K::kDislike, 1}, {K::kClearLikeDislike, 0}};
    if (stars.contains(sequence))
        setRating(stars.value(sequence));
    else if (colors.contains(sequence))
        setColorLabel(colors.value(sequence));
    else if (likes.contains(sequence))
        setUserFlag(likes.value(sequence));
}
