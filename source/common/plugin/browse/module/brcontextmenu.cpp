// The entries of the grid's and detail view's right-click menu, in their
// fixed order, each enabled from the survey and the facts alone.

#include "brcontextmenu.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QPointer>
#include <QProxyStyle>
#include <QVariant>

#include <functional>

#include "brutils.h"
#include "brviewlocation.h"
#include "ibrviewstrategy.h"
#include "vx/framework/VXKeySequence.h"
#include "vx/framework/VXMenuText.h"
#include "vx/widgets/TessolMenus.h"

namespace {

// Strings are looked up under the "BRController" translation context. A text added here is
// translated only if the catalogue has it under that context.
QString trController(const char* text) {
    return QCoreApplication::translate("BRController", text);
}
QString menuText(const char* constant) {
    return VXMenuText::text(constant);
}

// An entry that is off says why in its tooltip (`whyOff`).
QAction* addEntry(QMenu* menu, const char* name, const QString& text, bool enabled, const char* command,
                  const QKeySequence& shortcut = QKeySequence(), const QString& whyOff = QString()) {
    auto* action = new QAction(text, menu);
    // The object name identifies the entry independently of language; the listing functions at the
    // end print it beside the translated text.
    action->setObjectName(QString::fromLatin1(name));
    action->setEnabled(enabled);
    if (!enabled && !whyOff.isEmpty()) action->setToolTip(whyOff);
    action->setShortcut(shortcut);
    // Some platforms and styles leave shortcuts out of context menus, so showing them is asked for
    // on each entry that has one.
    if (!shortcut.isEmpty()) action->setShortcutVisibleInContextMenu(true);
    // The command is only stored here. connectCommands later wires the entries that carry one, so
    // a null command means the entry is connected some other way or does nothing.
    if (command) action->setProperty(BRContextMenu::kCommandProperty, QString::fromLatin1(command));
    menu->addAction(action);
    return action;
}

// The name goes on both the menu and its action: code that walks a parent's actions meets the
// action, not the QMenu. Disabling the menu also disables that action.
QMenu* addSubmenu(QMenu* menu, const char* name, const QString& title, bool enabled,
                  const QString& whyOff = QString()) {
    QMenu* sub = menu->addMenu(title);
    sub->setObjectName(QString::fromLatin1(name));
    sub->menuAction()->setObjectName(QString::fromLatin1(name));
    sub->setEnabled(enabled);
    // QMenu hides tooltips by default, so without this the reasons set on the rows inside would
    // never be seen.
    sub->setToolTipsVisible(true);
    // This tooltip belongs to a row of the parent, so it shows only if the parent menu has its own
    // tooltips made visible.
    if (!enabled && !whyOff.isEmpty()) sub->menuAction()->setToolTip(whyOff);
    return sub;
}

// An entry made elsewhere, off with its reason.
QAction* whyOff(QAction* action, const QString& why) {
    // Callers pass the reason unconditionally. It is applied only to an entry that is already off,
    // so the enabled state has to be set before this call.
    if (action && !action->isEnabled()) action->setToolTip(why);
    return action;
}

void addSeparator(QMenu* menu) {
    menu->addSeparator();
}

// The application's style, except that a menu taller than the screen
// scrolls instead of standing in several columns.
class ScrollingMenuStyle : public QProxyStyle {
public:
    // Only this one hint is overridden; every other question goes on to the application's style,
    // so the menu otherwise looks like the rest.
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returned) const override {
        if (hint == QStyle::SH_Menu_Scrollable) return 1;
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }
};

// One for the application's life (menus only point at it).
QStyle* scrollingMenuStyle() {
    // The application owns the style and deletes it with its other children. The QPointer then
    // reads as null, so a later call makes a new style instead of returning a dangling pointer.
    static QPointer<ScrollingMenuStyle> style;
    if (!style) {
        style = new ScrollingMenuStyle();
        style->setParent(QCoreApplication::instance());
    }
    return style;
}

} // namespace

// Appends to the menu without clearing it, so it expects one that does not yet hold these entries.
// The reason given for an entry that is off is picked by testing the conditions in order, so the
// first one that fails is what the user reads. Where an entry makes no sense at all for the view
// or product it is left out rather than disabled. Commands do nothing until connectCommands has
// run on the filled menu.
void BRContextMenu::populate(QMenu* menu, const BRContextMenuSurvey& s, const BRContextMenuFacts& f) {
    if (!menu) return;
    IBRViewStrategy* st = f.strategy;
    // Without a strategy every permission asked through this helper is refused. The colour label
    // and the preview entry test the pointer themselves and treat a missing strategy as
    // permission.
    auto allows = [st](bool (IBRViewStrategy::*permission)()) { return st && (st->*permission)(); };
    const bool suiteSettings = !f.resizeProduct;
    fitToScreen(menu);
    // Why entries are off, in the user's words.
    const QString busy = trController("Wait until the work under way ends");
    const QString selectPhotos = trController("Select the photos first");
    const QString layered =
        trController("A layered photo's settings are its layers': change them in the edit module");

    QAction* options =
        addEntry(menu, "ctxThumbnailViewOptions", menuText(VXMenuText::kViewMenuThumbnailViewOptions), true,
                 "showThumbViewOptions");
    // On macOS Qt moves entries whose text looks like options or preferences into the application
    // menu. NoRole keeps this one where it was added.
    options->setMenuRole(QAction::NoRole);
    addSeparator(menu);

    // Rating, colour label and like: the tag menus of the browse utilities.
    QMenu* rating =
        addSubmenu(menu, "ctxRating", trController("Rating"), s.selected >= 1 && s.photos >= 1, selectPhotos);
    // The slots are named by string, so the receiver must declare them under exactly these names;
    // a mismatch shows up only at run time. Without a receiver no slot is passed.
    BRUtils::addRatingMenu(rating, f.tagReceiver, f.tagReceiver ? SLOT(onMenuRatingChanged()) : nullptr,
                           f.singleMetadata, true, true);
    // Unlike rating and like, a colour label needs only a selection, not a photo in it, so a
    // selection of folders alone can have one.
    QMenu* colour = addSubmenu(menu, "ctxColorLabel", menuText(VXMenuText::kColorMenu),
                               s.selected >= 1 && (!st || st->canSetColorLabel()),
                               s.selected < 1 ? selectPhotos : trController("Labels are not set here"));
    BRUtils::addColorLabelMenu(colour, f.tagReceiver, f.tagReceiver ? SLOT(onMenuColorChanged()) : nullptr,
                               f.singleMetadata, true, true);
    QMenu* like = addSubmenu(menu, "ctxLike", menuText(VXMenuText::kLikeMenu),
                             s.selected >= 1 && s.photos >= 1, selectPhotos);
    struct LikeRow {
        const char* name;
        const char* text;
        QKeySequence keys;
        int32_t flag;
    };
    // The flag is compared with the selection's single user flag. With a value of 4, Like is
    // checked and Dislike is not. The -1 of the clear row marks it as an action without a check
    // state.
    for (const LikeRow& row :
         {LikeRow{"ctxLikeLike", VXMenuText::kLikeMenuLike, VXKeySequence::kLike, 4},
          LikeRow{"ctxLikeDislike", VXMenuText::kLikeMenuDislike, VXKeySequence::kDislike, 2},
          LikeRow{"ctxLikeClear", VXMenuText::kLikeMenuClear, VXKeySequence::kClearLikeDislike, -1}}) {
        // No command is stored, so connectCommands passes these rows by; they reach the tag
        // receiver through the connection below.
        QAction* a = addEntry(like, row.name, menuText(row.text), true, nullptr, row.keys);
        if (row.flag > 0) {
            a->setCheckable(true);
            a->setChecked(s.singleUserFlag == row.flag);
        }
        if (f.tagReceiver)
            QObject::connect(a, SIGNAL(triggered()), f.tagReceiver, SLOT(onMenuUserFlagChanged()));
    }
    addSeparator(menu);

    if (!f.detailOrCompare) {
        // Off when every selected item is a Photoshop file: 3 selected with 3 such files is off, 3
        // with 2 is on if photos are counted. With nothing selected both counts are 0 and equal,
        // which is why the reason tests the selection first.
        QMenu* rotate = addSubmenu(menu, "ctxRotate", trController("Rotate"),
                                   s.selected >= 1 && s.selected != s.photoshopFiles && s.photos > 0,
                                   s.selected >= 1 && s.selected == s.photoshopFiles
                                       ? trController("Photoshop files turn in the program that made them")
                                       : selectPhotos);
        // The rows are always enabled, because the submenu above them carries the condition and
        // cannot be opened when it is off.
        addEntry(rotate, "ctxRotateCW", trController("Rotate CW"), true, "rotateCW");
        addEntry(rotate, "ctxRotateCCW", trController("Rotate CCW"), true, "rotateCCW");
    }
    // In detail or compare view this follows the previous separator directly. Qt draws
    // neighbouring separators as one, though both remain in the action list.
    addSeparator(menu);
    addEntry(menu, "ctxEditCaptureDate", menuText(VXMenuText::kPhotoMenuEditCaptureDate),
             s.photos >= 1 && s.folders == 0, "editCaptureDate", {},
             trController("Select photos only (no folders) first"));
    addSeparator(menu);

    if (suiteSettings) {
        const bool notLayered = !s.currentLayered;
        // A layered current photo blocks the reset only when it is the sole photo. With 3 photos
        // selected the entry is on even if the current one is layered.
        addEntry(menu, "ctxResetSettings", trController("Reset Settings"),
                 s.photos == 1 ? notLayered : s.photos > 0, "onResetPreset", {},
                 s.photos == 0 ? selectPhotos : layered);
        // Copying needs a photo with changed settings that is not layered. The reasons are tested
        // in the order no photo, layered, then defaults, which is the only case left.
        addEntry(menu, "ctxCopySettings", menuText(VXMenuText::kSettingsMenuCopySettings),
                 s.photos > 0 && !s.settingsAreDefaults && notLayered, "copySettings", {},
                 s.photos == 0 ? trController("Select the photo whose settings to copy first")
                 : !notLayered ? layered
                               : trController("The photo has no settings to copy: edit it first"));
        // Work under way is reported ahead of the empty settings clipboard, since nothing copied
        // now could be pasted before it ends.
        addEntry(menu, "ctxPasteSettings", menuText(VXMenuText::kSettingsMenuPasteSettings),
                 !f.busy && f.canPasteSettings, "pasteSettings", {},
                 f.busy ? busy
                        : trController("No settings have been copied yet: choose Copy Settings first"));
        addEntry(menu, "ctxPastePreviousSettings",
                 menuText(VXMenuText::kSettingsMenuPasteSettingsFromPreviousEdit),
                 !f.busy && f.canPastePreviousSettings, "pastePreviousSettings", {},
                 f.busy ? busy : trController("No photo has been edited yet"));
        const QString syncWhy = trController(
            "Select the photo to sync from and the photos to sync to, the one with settings first");
        // Both sync entries hang on the same fact and share one reason; they differ only in the
        // command, with or without the dialog.
        addEntry(menu, "ctxSyncSettings", menuText(VXMenuText::kSettingsMenuSyncSettings), f.canSyncSettings,
                 "syncSettingsWithDialog", {}, syncWhy)
            ->setMenuRole(QAction::NoRole);
        addEntry(menu, "ctxSyncAllSettings", menuText(VXMenuText::kSettingsMenuSyncAllSettings),
                 f.canSyncSettings, "syncSettingsWithoutDialog", {}, syncWhy)
            ->setMenuRole(QAction::NoRole);
        addSeparator(menu);
        // As with the reset, a layered photo blocks this only when it is alone, whereas a current
        // video blocks it for any number of photos.
        addEntry(
            menu, "ctxCreateVersion", menuText(VXMenuText::kSettingsMenuCreateVersion),
            s.photos > 0 && (s.photos != 1 || notLayered) && !s.currentIsVideo, "createVersionForTargets", {},
            s.photos == 0 ? selectPhotos
                          : trController("Versions are made of photos, not of videos or layered photos"));
        addSeparator(menu);
    }

    const QString notHere = trController("Not offered for what this view shows");
    const bool anyItem = s.photos > 0 || s.folders > 0 || s.videos > 0;
    const QString selectItems = trController("Select the photos or folders first");
    // Extras are ruled out first, whatever the view permits. The remaining reasons separate an
    // empty selection from a view that does not allow copying.
    addEntry(menu, "ctxCopy", menuText(VXMenuText::kEditMenuCopy),
             !s.extras && anyItem && allows(&IBRViewStrategy::canCopy), "onCopySelectionClicked", {},
             s.extras   ? trController("Extras are copied with the Extras Manager")
             : !anyItem ? selectItems
                        : notHere);
    // The view's permission is tested before the clipboard, so the user is not told to copy files
    // for a view that would not take them.
    addEntry(menu, "ctxPaste", menuText(VXMenuText::kEditMenuPaste),
             allows(&IBRViewStrategy::canPaste) && f.clipboardHasFiles, "onPasteClicked", {},
             allows(&IBRViewStrategy::canPaste)
                 ? trController("The clipboard holds no files: copy some first")
                 : notHere);
    // Duplicating asks for the paste permission, not the copy one. It counts plainPhotos, so
    // photos outside that count do not enable it by themselves.
    addEntry(menu, "ctxDuplicate", menuText(VXMenuText::kEditMenuDuplicate),
             (s.plainPhotos > 0 || s.folders > 0 || s.videos > 0) && allows(&IBRViewStrategy::canPaste),
             "onDuplicate", {}, allows(&IBRViewStrategy::canPaste) ? selectItems : notHere);
    // The caller may supply its own wording; an empty text falls back to the standard one. When
    // the view allows renaming but renameAllowed is false, the reason points to the selection.
    addEntry(menu, "ctxRename", f.renameText.isEmpty() ? menuText(VXMenuText::kEditMenuRename) : f.renameText,
             !f.busy && allows(&IBRViewStrategy::canRename) && f.renameAllowed, "onRenameClicked", {},
             f.busy                                ? busy
             : allows(&IBRViewStrategy::canRename) ? selectItems
                                                   : notHere);
    addEntry(menu, "ctxDelete", menuText(VXMenuText::kEditMenuDelete),
             !f.busy && allows(&IBRViewStrategy::canDelete) && s.selected > 0, "onDeleteSelectionClicked", {},
             f.busy                                ? busy
             : allows(&IBRViewStrategy::canDelete) ? selectItems
                                                   : notHere);
    addEntry(menu, "ctxAddSubfolder", trController("Add Subfolder"),
             !f.busy && allows(&IBRViewStrategy::canAddSubfolder), "onAddSubfolderClicked", {},
             f.busy ? busy : trController("Subfolders are added inside a folder: open one first"));
    // Present only while an album is shown; in other locations the entry is missing rather than
    // off.
    if (f.locationType == BRViewLocation::kAlbum)
        addEntry(menu, "ctxAddAlbum", trController("Add Album"), true, "onAddSubalbum");
    // The missing cataloged folder is named first, because no selection could enable the entry
    // without one.
    addEntry(menu, "ctxCopyToCatalog", trController("Copy to my Catalogs..."),
             (s.photos > 0 || s.folders > 0) && f.hasRootCatalogedFolders, "onCopyToCatalog", {},
             !f.hasRootCatalogedFolders ? trController("There is no cataloged folder yet: add one first")
                                        : selectItems);
    addEntry(menu, "ctxMakeCatalogedFolder", trController("Make Cataloged Folder"),
             allows(&IBRViewStrategy::canMakeCatalogedFolder) && s.selected > 0 && s.singleFolderSelection,
             "onAddCatalog", {},
             allows(&IBRViewStrategy::canMakeCatalogedFolder) ? trController("Select one folder first")
                                                              : notHere);
    addEntry(menu, "ctxAddToFavorites", trController("Add to Favorites"), s.folders > 0, "onAddFavorite", {},
             trController("Select the folders to add first"));

    if (f.cloudSyncEnabled) {
        const QString name = f.cloudName;
        // Exactly one of the two entries appears. With nothing published, publishing needs exactly
        // one cataloged folder, so 2 selected leave it off. As soon as something is published, the
        // unpublish entry takes its place.
        if (s.published < 1)
            addEntry(menu, "ctxPublishCloud", trController("Publish to %1").arg(name),
                     s.catalogedFolders == 1, "onPublishWithNimbrel");
        else
            addEntry(menu, "ctxUnpublishCloud", trController("Unpublish from %1").arg(name),
                     s.singleFolderSelection, "onUnpublishWithNimbrel");
        if (f.syncDebug) {
            addEntry(menu, "ctxRefreshSync", trController("Refresh Sync with %1").arg(name), s.published > 0,
                     "onSyncWithNimbrel");
            addEntry(menu, "ctxUploadOriginal", trController("Upload Original to %1").arg(name),
                     f.network && s.published > 0, "onSyncUploadOriginal");
            addEntry(menu, "ctxSyncDebugDialog", trController("%1 Debug Dialog...").arg(name),
                     s.published == 1, "onSyncDebugDialog");
        }
        // Needs the network as well as a photo and a cloud object in the selection. Like the other
        // cloud entries it passes no reason, so it is listed with an empty one when off.
        addEntry(menu, "ctxDownloadOriginal", trController("Download Original..."),
                 f.network && s.photos > 0 && s.cloudObjects > 0, "onSyncDownloadOriginal");
    }

    const bool folderOrAlbum =
        f.locationType == BRViewLocation::kFolder || f.locationType == BRViewLocation::kAlbum;
    // A search view never offers a preview, even if it permits setting one, while a missing
    // strategy does not stand in the way.
    const bool previewStrategy = !st || (st->type() != kBRViewStrategySearch && st->canSetPreview());
    if ((s.photos > 0 || s.videos > 0) && !f.showSubfolders && previewStrategy && folderOrAlbum)
        addEntry(menu, "ctxSetPreview",
                 f.locationType == BRViewLocation::kAlbum ? trController("Set Album Preview")
                                                          : trController("Set Directory Preview"),
                 true, "onSetFolderPreview");
    const bool one = s.photos == 1 || s.folders == 1 || s.videos == 1;
    const QString selectOne = trController("Select one photo or folder first");
    // The permission decides whether the entry exists; the selection decides only whether it is
    // enabled.
    if (allows(&IBRViewStrategy::canRevealInFolders))
        addEntry(menu, "ctxRevealInFolders", trController("Reveal in Folders"), one, "revealInFolders", {},
                 selectOne);
    if (f.canShowInFileBrowser)
        addEntry(menu, "ctxShowInFileBrowser", trController("Show in File Manager"), one,
                 "onShowSelectionInFileBrowser", {}, selectOne);
    addSeparator(menu);

    // Requires a selection that holds no album and is not made up of folders alone. Folders mixed
    // with photos do not turn it off.
    const bool addToAlbum =
        s.selected >= 1 && !s.allFolders && allows(&IBRViewStrategy::canAddToAlbum) && s.albums == 0;
    // The albums cascade as the tree holds them; an album with sub-albums
    // is chosen by its own title.
    auto* albums = new TessolModelMenu(0, menu);
    VXWidgetsInitStyledMenu(albums);
    albums->setTitle(trController("Add to Album"));
    albums->setObjectName(QStringLiteral("ctxAddToAlbum"));
    albums->menuAction()->setObjectName(QStringLiteral("ctxAddToAlbum"));
    albums->setTitleTriggering(true);
    albums->setEntryObjectName(QStringLiteral("ctxAddToAlbumItem"));
    menu->addMenu(albums);
    albums->setEnabled(addToAlbum);
    whyOff(albums->menuAction(), s.albums > 0 ? trController("Albums are not put into albums")
                                 : s.allFolders
                                     ? trController("Folders are not put into albums: select photos")
                                 : s.selected < 1 ? selectPhotos
                                                  : notHere);
    if (addToAlbum) {
        // The model is attached only when adding is possible, so a disabled submenu has no album
        // rows.
        albums->setModel(f.albumMenu);
        // The submenu is the context object, so the connection and its copy of the callback end
        // with it.
        if (f.albumChosen) QObject::connect(albums, &TessolModelMenu::activated, albums, f.albumChosen);
        if (!f.albumMenu || f.albumMenu->rowCount() == 0) {
            // Opening rebuilds from the model: the placeholder comes back.
            auto placeholder = [albums] {
                // The emptiness test keeps a second placeholder from being added, as this runs
                // once below and again on every opening.
                if (albums->actions().isEmpty())
                    addEntry(albums, "ctxNoAlbums", trController("No Albums"), false, nullptr, {},
                             trController("There is no album yet: create one in the albums pane"));
            };
            // Run straight away as well, so the row exists before the first opening and can be
            // listed by the functions at the end.
            placeholder();
            QObject::connect(albums, &QMenu::aboutToShow, albums, placeholder);
        }
    }
    if (allows(&IBRViewStrategy::canRemoveFromAlbum)) {
        // The strategy cannot be null here, because allows() is false without one.
        const BRViewStrategyType type = st->type();
        // The view's permission makes the entry appear, but it is enabled only in the two album
        // view types and with a photo or video selected.
        addEntry(menu, "ctxRemoveFromAlbum", trController("Remove from Album"),
                 s.selected >= 1 && (s.photos >= 1 || s.videos >= 1) &&
                     (type == kBRViewStrategyAlbum || type == kBRViewStrategyNimbrelAlbum),
                 "removeSelectionFromAlbum", VXKeySequence::kRemoveFromAlbumBackspace,
                 trController("Open an album and select its photos first"));
    }
    addSeparator(menu);

    if (allows(&IBRViewStrategy::canEditExternally)) {
        int index = 0;
        // All tools share the command "editIn". The handler receives the triggered action, whose
        // toolButton property tells which tool was chosen.
        for (const BRContextEditTool& tool : f.editTools) {
            QAction* a =
                addEntry(menu, "ctxEditIn", trController("Edit in %1").arg(tool.text), s.settingsLoaded,
                         "editIn", tool.shortcut, trController("The photo's settings are still loading"));
            // Replaces the name given in addEntry with a numbered one, so three tools become
            // ctxEditIn0, ctxEditIn1 and ctxEditIn2 in list order.
            a->setObjectName(QStringLiteral("ctxEditIn%1").arg(index++));
            a->setProperty("toolButton", QVariant::fromValue(tool.button));
        }
    }
    const QString selectTwo = trController("Select two photos or more first");
    // The layered editing is the suite's (the product's File menu has no
    // Open As Layers either): the product's menu does not offer what it
    // would only refuse.
    if (!f.resizeProduct)
        addEntry(menu, "ctxOpenAsLayers", trController("Open As Layers"), s.photos > 1, "onOpenAsLayers", {},
                 selectTwo);
    if (suiteSettings) {
        addSeparator(menu);
        // Any container in the selection sets the count to 0. Three photos give 3 and enable the
        // entry; three items with a container among them give 0, and then only a folder can enable
        // it.
        const int32_t panoramaCount = s.noContainers ? s.selected : 0;
        const QString twoOrFolder = trController("Select two photos or more, or a folder, first");
        addEntry(menu, "ctxCreatePanorama", menuText(VXMenuText::kFileMenuCreatePanorama),
                 panoramaCount > 1 || s.folders > 0, "createPanorama", {}, twoOrFolder);
        addEntry(menu, "ctxCreateHdr", trController("Create HDR..."),
                 s.folders > 0 || (s.selected > 1 && s.noContainers), "createHdr", {}, twoOrFolder);
        // Folders do not enable this entry or the time-lapse one, so their reason asks for photos
        // only.
        addEntry(menu, "ctxCreateFocusStack", trController("Create Focus Stack..."),
                 s.selected > 1 && s.noContainers, "createFocusStack", {}, selectTwo);
        addEntry(menu, "ctxCreateTimelapse", trController("Create Time-Lapse..."),
                 s.selected >= 2 && s.noContainers, "onTimelapse", {}, selectTwo);
    }
    addSeparator(menu);
    // The callback adds its own entries at this position, so it must run at this point in the
    // sequence and not after the menu is filled.
    if (allows(&IBRViewStrategy::canSendToApplication) && f.addSendTo) f.addSendTo(menu, s.photos, s.videos);
    addEntry(menu, "ctxPublishSmugMug", trController("Publish to SmugMug..."), s.photos > 0 || s.videos > 0,
             "onPublish", {}, trController("Select the photos or videos to publish first"));
    addSeparator(menu);
    // Takes exactly one selected item, which must be a photo and not a container; two selected
    // photos leave it off.
    if (allows(&IBRViewStrategy::canQuickExport))
        addEntry(menu, "ctxQuickExport", trController("Quick Export..."),
                 !f.busy && s.photos >= 1 && s.selected == 1 && !s.singleContainer, "onQuickExport", {},
                 f.busy ? busy : trController("Quick Export takes one photo: select one"));
    // exportOffered decides whether the entry appears and the strategy whether it is enabled.
    // Folders count as well as photos, unlike in Quick Export.
    if (f.exportOffered)
        addEntry(menu, "ctxExport", trController("Export..."),
                 !f.busy && (s.photos >= 1 || s.folders >= 1) && s.selected >= 1 &&
                     allows(&IBRViewStrategy::canExport),
                 "exportSelection", {}, f.busy ? busy : selectItems);
    if (allows(&IBRViewStrategy::canPrint) && f.printOffered)
        addEntry(menu, "ctxPrint", trController("Print..."),
                 !f.busy && s.photos >= 1 && s.selected >= 1 && s.noContainers &&
                     allows(&IBRViewStrategy::canPrint),
                 "print", {}, f.busy ? busy : trController("Select the photos to print first (no folders)"));
}

void BRContextMenu::fitToScreen(QMenu* menu) {
    if (!menu) return;
    // Its forty-odd rows are taller than a laptop's screen: Qt would spread
    // them into a second column beside the first (a menu as wide as the
    // window, its last entries far from the pointer). The rows stand a
    // little closer than in the menu bar's menus, and what still does not
    // fit scrolls in the one column. Its sub-menus keep the usual rows.
    menu->setProperty("fitsScreen", true);
    // The selectors match only a menu that carries the property set above. Submenus inherit the
    // sheet but lack the property, which is how they keep their spacing. Appending preserves
    // whatever sheet the menu already had.
    menu->setStyleSheet(menu->styleSheet() +
                        QStringLiteral("QMenu[fitsScreen=\"true\"]::item { padding: 3px 28px 3px 16px; }"
                                       "QMenu[fitsScreen=\"true\"]::separator { margin: 2px 6px; }"));
    menu->setStyle(scrollingMenuStyle());
}

// Run this once, after the menu is filled. It covers only the actions that exist at that moment,
// and a second run would connect each command again and so trigger it twice.
void BRContextMenu::connectCommands(QMenu* menu, const std::function<void(QAction*, const QString&)>& run) {
    if (!menu || !run) return;
    // The search is recursive, so rows of submenus are found too, as they are children of menus
    // that are children of this one.
    for (QAction* action : menu->findChildren<QAction*>()) {
        const QString command = action->property(kCommandProperty).toString();
        if (command.isEmpty()) continue;
        // The action is its own context, so the connection ends when it is deleted. The lambda
        // keeps copies of the command and of `run`, which therefore need not outlive this call.
        QObject::connect(action, &QAction::triggered, action,
                         [action, command, run] { run(action, command); });
    }
}

namespace {
// Writes one line per action: indent, object name, 1 or 0 for enabled, and text. An enabled rotate
// submenu gives "ctxRotate 1 Rotate", followed by "ctxRotateCW 1 Rotate CW" indented by two
// spaces.
void describeInto(QMenu* menu, const QString& indent, QStringList* out) {
    for (QAction* action : menu->actions()) {
        if (action->isSeparator()) {
            out->append(indent + QStringLiteral("-"));
            continue;
        }
        // The portable form spells the shortcut the same way on every platform, so listings can be
        // compared across them.
        QString text = action->text();
        if (!action->shortcut().isEmpty())
            text += QStringLiteral(" [%1]").arg(action->shortcut().toString(QKeySequence::PortableText));
        // All four values are filled in by one arg() call, so a percent sign followed by a digit
        // in a title is not taken for another placeholder.
        out->append(QStringLiteral("%1%2 %3 %4")
                        .arg(indent,
                             action->objectName().isEmpty() ? QStringLiteral("-") : action->objectName(),
                             action->isEnabled() ? QStringLiteral("1") : QStringLiteral("0"), text));
        // Disabled submenus are entered as well, so their rows are listed with their own enabled
        // state.
        if (QMenu* sub = action->menu()) describeInto(sub, indent + QStringLiteral("  "), out);
    }
}
} // namespace

// Gives "name|text|reason" for each entry that is off. A submenu that is off is listed itself and
// not entered, since its rows cannot be reached anyway.
QStringList BRContextMenu::offEntries(QMenu* menu) {
    QStringList out;
    // A std::function held by name lets the lambda call itself for submenus.
    std::function<void(QMenu*)> walk = [&](QMenu* m) {
        for (QAction* action : m->actions()) {
            if (action->isSeparator()) continue;
            if (!action->isEnabled()) {
                // Only a tooltip the menu shows counts.
                const bool own =
                    m->toolTipsVisible() && action->toolTip() != QAction(action->text()).toolTip();
                // QAction derives a tooltip from its text when none is set, so one equal to that
                // default is not a reason. The last field is then empty, as in
                // "ctxRotate|Rotate|".
                out << QStringLiteral("%1|%2|%3")
                           .arg(action->objectName(), action->text(), own ? action->toolTip() : QString());
                continue;
            }
            if (QMenu* sub = action->menu()) walk(sub);
        }
    };
    if (menu) walk(menu);
    return out;
}

// Collects what can actually be chosen: enabled entries without a submenu. An enabled submenu is
// represented by its rows alone, and one that is off is skipped together with everything in it.
QStringList BRContextMenu::onEntries(QMenu* menu) {
    QStringList out;
    std::function<void(QMenu*)> walk = [&](QMenu* m) {
        for (QAction* action : m->actions()) {
            if (action->isSeparator() || !action->isEnabled()) continue;
            if (QMenu* sub = action->menu())
                walk(sub);
            else
                out << QStringLiteral("%1|%2").arg(action->objectName(), action->text());
        }
    };
    if (menu) walk(menu);
    return out;
}

// A null menu gives an empty list, as it does in the two listings above.
QStringList BRContextMenu::describe(QMenu* menu) {
    QStringList out;
    if (menu) describeInto(menu, QString(), &out);
    return out;
}
