// The Photo, View and Window menus of the browse menu bar.

#include <QAction>
#include <QApplication>
#include <QMenu>

#include "brfilterpane.h"
#include "brfullscreenpreviewcontroller.h"
#include "brmenuview.h"
#include "brmetadatapresets.h"
#include "brmodeladaptor.h"
#include "brplugin.h"
#include "brutils.h"
#include "brviewlocation.h"
#include "vx/widgets/TessolPresetBrowserInterfaces.h"
#include "sxhostconfig.h"
#include "sxsettings.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreSearch.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXKeySequence.h"
#include "vx/framework/VXMenuText.h"
#include "vx/framework/VXShortcutManager.h"
#include "vx/moduleframework/KMFFilmstrip.h"
#include "vx/moduleframework/KMFHost.h"

namespace {

// Labels taken from the VXMenuText constants go through here. Texts that change with the state of
// the application, such as Start or Stop Slideshow, go through photoOwnText instead.
QString photoMenuText(const char* source) {
    return VXMenuText::text(source);
}

// Looks the text up in the "BRMenuView" translation context. Qt returns the source text when it
// finds no translation, so the literal is also the fallback shown to the user, and rewording it
// cuts it off from translations stored under the old wording.
QString photoOwnText(const char* source) {
    return QCoreApplication::translate("BRMenuView", source);
}

// The builders test the result for null before asking about the product. With no configuration,
// the Preset Browser, Dual Mode, Full Screen Preview and Browser Panel items are left out, while
// Tethered Shooting stays, because only a positive answer removes it.
const SXHostConfig* photoHostConfig() {
    return SXHostConfig::sharedInstance();
}

// Decides by the end of the lower-cased path alone and opens no file. "A.PSD" and "a.psb" match,
// "a.psd.jpg" does not.
bool isPhotoshopPath(const VXQtPath& path) {
    const QString name = path.toString().toLower();
    return name.endsWith(QLatin1String(".psd")) || name.endsWith(QLatin1String(".psb"));
}

} // namespace

// =====================================================================================
// Photo
// =====================================================================================

VXResult BRMenuView::buildPhotoMenu() {
    // Building only creates and wires the items. Their enabled states and check marks are
    // refreshed by updatePhotoMenu just before the menu opens, so a new item that depends on the
    // selection also needs a line in applyPhotoMenu.
    QMenu* m = newMenu(kMenuPhoto, photoMenuText(VXMenuText::kPhotoMenu));
    connect(m, &QMenu::aboutToShow, this, &BRMenuView::updatePhotoMenu);
    QMenu* rating = newSubMenu(m, kPhotoRatingMenu, photoMenuText(VXMenuText::kRatingMenu));
    QMenu* color = newSubMenu(m, kPhotoColorMenu, photoMenuText(VXMenuText::kColorMenu));
    // The entries need the controller as the receiver of their slots. Without one the two submenus
    // are still created and keep their place, but get no entries here.
    if (mBrowseController) {
        BRUtils::addRatingMenu(rating, mBrowseController, SLOT(onMenuRatingChanged()), nullptr, true, true);
        BRUtils::addColorLabelMenu(color, mBrowseController, SLOT(onMenuColorChanged()), nullptr, true, true);
    }
    // These two menus are wired to controller slots by BRUtils and not through connectCommand, so
    // the command name is set by hand on the action that opens each submenu.
    rating->menuAction()->setProperty("brCommand", QStringLiteral("BRController::onMenuRatingChanged"));
    color->menuAction()->setProperty("brCommand", QStringLiteral("BRController::onMenuColorChanged"));
    QMenu* like = newSubMenu(m, kPhotoLikeMenu, photoMenuText(VXMenuText::kLikeMenu));
    const struct {
        int32_t id;
        const char* text;
        // A reference, not a copy: each row points at a shared VXKeySequence object, which has to
        // outlive this table.
        const QKeySequence& keys;
        bool checkable;
    } likes[] = {
        {kPhotoLike, VXMenuText::kLikeMenuLike, VXKeySequence::kLike, true},
        {kPhotoDislike, VXMenuText::kLikeMenuDislike, VXKeySequence::kDislike, true},
        {kPhotoClearLike, VXMenuText::kLikeMenuClear, VXKeySequence::kClearLikeDislike, false},
    };
    for (const auto& l : likes) {
        QAction* a = addItem(like, l.id, photoMenuText(l.text), l.keys);
        // Like and Dislike can show the photo's present flag as a check mark. Clear is a one-time
        // command with no state to show, so its row says false.
        a->setCheckable(l.checkable);
        // Qt can hide shortcuts in context menus depending on the platform and style. Setting this
        // per action keeps the key visible if the action is shown in one.
        a->setShortcutVisibleInContextMenu(true);
        a->setProperty("brCommand", QStringLiteral("BRController::onMenuUserFlagChanged"));
        // The slot tells the three apart by the action that sent it.
        if (mBrowseController)
            connect(a, &QAction::triggered, mBrowseController, &BRController::onMenuUserFlagChanged);
    }
    QAction* advance = addItem(m, kPhotoAutoAdvance, photoMenuText(VXMenuText::kPhotoMenuAutoAdvance), {});
    // The check mark mirrors the browseDoAutoAdvance setting, which photoState reads again for
    // each refresh.
    advance->setCheckable(true);
    connectCommand(advance, BRMenuCommand::AutoAdvance);
    m->addSeparator();
    connectCommand(addItem(m, kPhotoRotateCW, photoMenuText(VXMenuText::kPhotoMenuRotate90DegreesCW),
                           VXKeySequence::kRotate90DegreesCW),
                   BRMenuCommand::RotateCW, true);
    connectCommand(addItem(m, kPhotoRotateCCW, photoMenuText(VXMenuText::kPhotoMenuRotate90DegreesCCW),
                           VXKeySequence::kRotate90DegreesCCW),
                   BRMenuCommand::RotateCCW, true);
    m->addSeparator();
    connectCommand(
        addItem(m, kPhotoEditCaptureDate, photoMenuText(VXMenuText::kPhotoMenuEditCaptureDate), {}),
        BRMenuCommand::EditCaptureDate);
    m->addSeparator();
    connectCommand(addItem(m, kPhotoSetLocationFromGps,
                           photoMenuText(VXMenuText::kPhotoMenuSetLocationFromGPSCoordinates), {}),
                   BRMenuCommand::SetLocationFromGps);
    m->addSeparator();
    connectCommand(addItem(m, kPhotoEmbedMetadata, photoMenuText(VXMenuText::kPhotoMenuEmbedMetadata), {}),
                   BRMenuCommand::EmbedMetadata);
    connectCommand(
        addItem(m, kPhotoReadMetadata, photoMenuText(VXMenuText::kPhotoMenuReadMetadataFromPhoto), {}),
        BRMenuCommand::ReadMetadata);
    connectCommand(
        addItem(m, kPhotoSaveMetadataPreset, photoMenuText(VXMenuText::kPhotoMenuSaveMetadataPreset), {}),
        BRMenuCommand::SaveMetadataPreset);
    connectCommand(
        addItem(m, kPhotoDeleteMetadataPreset, photoMenuText(VXMenuText::kPhotoMenuDeleteMetadataPreset), {}),
        BRMenuCommand::DeleteMetadataPreset);
    m->addSeparator();
    connectCommand(addItem(m, kPhotoRefreshPreview, photoMenuText(VXMenuText::kPhotoMenuRefreshPreview), {}),
                   BRMenuCommand::RefreshPreview);
    return kVXNoErr;
}

// Gathers what applyPhotoMenu needs into one value, so that reading the selection, catalog and
// settings stays apart from changing the menu. The result may hold a metadata reference in
// st.metadata, and whoever calls this must release it.
BRMenuView::PhotoState BRMenuView::photoState() {
    PhotoState st;
    BRController* c = mBrowseController;
    // Auto advance and the preset count do not depend on the selection. They are read before the
    // controller test, so both are filled in even when there is no controller.
    if (SXSettings* s = SXSettings::sharedInstance()) st.autoAdvance = s->browseDoAutoAdvance();
    {
        BRMetaDataPresets presets;
        BRMetaDataPresets::PresetList list;
        QString category;
        // A failed listing leaves the count at its initial value instead of stopping the refresh.
        // The count serves only to enable Delete Metadata Preset.
        if (presets.listPresets(&list, &category) == kVXNoErr)
            st.metadataPresetCount = int32_t(list.items.size());
    }
    // Without a controller there is no selection or view to ask, so the remaining fields keep
    // their initial values.
    if (!c) return st;
    st.detailOrCompare = c->isDetailView() || c->isCompareView();
    BRGridController* grid = c->gridController();
    BRModelAdaptor* model = c->browserModel();
    const QList<VXExploreKey> keys = selectedKeys();
    st.selectedKeyCount = int32_t(keys.size());
    selectionSummary(st.s);
    // Counts the selected items of the version type. applyPhotoMenu compares this with the
    // supported count: with 3 supported photos, 3 versions switch Embed Metadata off, while 2
    // versions leave it available.
    for (const VXExploreKey& key : keys)
        if (key.itemType() == kVXExploreItemVersion) ++st.type6Count;
    (void)grid;
    if (VXExploreService* catalog = VXExploreService::sharedInstance()) {
        // The rotation items only ask whether every photo is a Photoshop
        // document: the count stops at the first photo that is not one.
        if (st.s.photoCount > 0) {
            // The count is compared with the supported count later. For a.psd, b.jpg, c.psd it
            // stops at 1, and 1 against 3 supported photos means rotation stays possible. For
            // three .psd files it reaches 3, equals the supported count, and rotation is switched
            // off.
            for (const VXExploreKey& key : keys) {
                // Folders and other containers are stepped over. They neither add to the count nor
                // end it, so a folder among Photoshop documents does not change the answer.
                if (model && model->isContainer(key)) continue;
                VXQtPath path;
                // A path that cannot be read ends the count just like a different file type. The
                // photo then counts as not being a Photoshop document, which leans towards keeping
                // rotation enabled.
                if (catalog->pathForKey(key, &path) != kVXNoErr || !isPhotoshopPath(path)) break;
                ++st.photoshopCount;
            }
        }
    }
    // Metadata is read only when exactly one item is selected and it is a supported photo. For
    // several items st.metadata is left unset, so the check marks never claim that one photo's
    // rating or label holds for the whole selection.
    if (st.s.photoCount > 0 && st.s.supportedCount != 0 && keys.size() == 1 && model) {
        VXExploreMetadataCopy* metadata = nullptr;
        const VXResult r = model->metadataFor(keys.first(), &metadata);
        if (r == kVXNoErr) {
            // The reference travels to the caller inside the state. It must stay alive until the
            // check marks have been updated and be released once after that.
            st.metadata = metadata;
        } else if (r != kVXErrCancelled) {
            // A cancelled read is an expected outcome and is passed over in silence. Other errors
            // are logged, and the menu still opens, without metadata for its check marks.
            VXLogWithParams(kVXLogError, "BRMenuView", r, "The Photo menu cannot read the photo's metadata");
        }
    }
    return st;
}

// Runs from the menu's aboutToShow signal: take the state, apply it, release the metadata. The
// release has to come last because applyPhotoMenu hands the same pointer to the helpers that set
// the rating, color and like check marks.
void BRMenuView::updatePhotoMenu() {
    if (!menusBuiltFor("updatePhotoMenu")) return;
    PhotoState st = photoState();
    applyPhotoMenu(st);
    if (st.metadata) st.metadata->Release();
}

// Turns a state into enabled flags and check marks without asking the controller anything. It does
// not release st.metadata; that stays with the caller.
void BRMenuView::applyPhotoMenu(const PhotoState& st) {
    if (!menusBuiltFor("updatePhotoMenu")) return;
    const auto& s = st.s;
    const bool hasSupported = s.supportedCount != 0;
    // Commands that change photos need at least one supported photo and valid previews for the
    // selection. One invalid preview is enough to switch off rating, like, rotation and embedding
    // together.
    const bool usable = hasSupported && s.allPreviewsValid;
    const bool noPhotos = s.photoCount <= 0;
    // With no photos or no supported ones this is false and not true, so the rotation items go off
    // instead of being enabled by comparing two empty counts.
    const bool notAllPhotoshop = (noPhotos || !hasSupported) ? false : st.photoshopCount != s.supportedCount;
    // The submenus are looked up by id and skipped when absent. The helpers are called even when
    // st.metadata is null, as with several photos selected, so marks from an earlier selection are
    // not simply left alone.
    if (QMenu* rating = mSubMenus.value(kPhotoRatingMenu))
        BRUtils::updateRatingMenuChecks(rating, st.metadata);
    if (QMenu* color = mSubMenus.value(kPhotoColorMenu))
        BRUtils::updateColorLabelMenuChecks(color, st.metadata);
    if (QMenu* like = mSubMenus.value(kPhotoLikeMenu)) BRUtils::updateLikeMenuChecks(like, st.metadata);
    setEnabled(kPhotoRatingMenu, usable);
    // Color labels also apply to containers. With two folders and no supported photo selected,
    // usable is false but containerCount is 2, so this menu is enabled while Rating and Like are
    // not.
    setEnabled(kPhotoColorMenu, usable || s.containerCount > 0);
    setEnabled(kPhotoLikeMenu, usable);
    setChecked(kPhotoAutoAdvance, st.autoAdvance);
    setEnabled(kPhotoRotateCW, notAllPhotoshop && usable);
    setEnabled(kPhotoRotateCCW, notAllPhotoshop && usable);
    // A single container in the selection switches this off, even when photos are selected beside
    // it.
    setEnabled(kPhotoEditCaptureDate, !noPhotos && s.containerCount == 0);
    setEnabled(kPhotoEmbedMetadata, usable && st.type6Count != s.supportedCount);
    setEnabled(kPhotoReadMetadata, !noPhotos);
    setEnabled(kPhotoSaveMetadataPreset, !noPhotos);
    // Depends on the saved presets and not on the selection, so presets can be deleted with no
    // photo selected.
    setEnabled(kPhotoDeleteMetadataPreset, st.metadataPresetCount > 0);
    // Offered only outside the detail and compare views, unlike the neighbouring items, which look
    // at the selection alone.
    setEnabled(kPhotoRefreshPreview, !noPhotos && !st.detailOrCompare);
    setEnabled(kPhotoSetLocationFromGps, !noPhotos);
    // The tooltip is set on each refresh, in both cases, so the hint shown for an empty selection
    // does not linger once photos are selected.
    setToolTip(kPhotoSetLocationFromGps,
               noPhotos ? tr("Select the photos whose location to set") : QString());
}

// =====================================================================================
// View
// =====================================================================================

VXResult BRMenuView::buildViewMenu() {
    const SXHostConfig* c = photoHostConfig();
    QMenu* m = newMenu(kMenuView, photoMenuText(VXMenuText::kViewMenu));
    // As in the Photo menu, the items are only created here, and updateViewMenu sets their states
    // each time the menu is about to open.
    connect(m, &QMenu::aboutToShow, this, &BRMenuView::updateViewMenu);
    QAction* bigger =
        addItem(m, kViewBiggerThumbnails, photoMenuText(VXMenuText::kViewMenuBiggerThumbnails), {});
    // addItem takes a single key sequence, so it gets an empty one and both keys are set here. Qt
    // treats the first entry as the primary shortcut, which is the one shown beside the text.
    bigger->setShortcuts({VXKeySequence::kThumbnailsBiggerPlus, VXKeySequence::kThumbnailsBiggerEqual});
    connectCommand(bigger, BRMenuCommand::BiggerThumbnails);
    connectCommand(addItem(m, kViewSmallerThumbnails, photoMenuText(VXMenuText::kViewMenuThumbnailsSmaller),
                           VXKeySequence::kThumbnailsSmaller),
                   BRMenuCommand::SmallerThumbnails);
    mViewSizeAnchor = m->addSeparator();
    QAction* zoomIn = addItem(m, kViewZoomIn, photoMenuText(VXMenuText::kViewMenuZoomIn), {});
    zoomIn->setShortcuts({VXKeySequence::kZoomInPlus, VXKeySequence::kZoomInEqual});
    connectCommand(zoomIn, BRMenuCommand::ZoomIn);
    connectCommand(
        addItem(m, kViewZoomOut, photoMenuText(VXMenuText::kViewMenuZoomOut), VXKeySequence::kZoomOut),
        BRMenuCommand::ZoomOut);
    connectCommand(addItem(m, kViewZoomFit, photoMenuText(VXMenuText::kViewMenuZoomFitToScreen),
                           VXKeySequence::kZoomFitToScreen),
                   BRMenuCommand::ZoomFit);
    connectCommand(addItem(m, kViewZoomActualPixels, photoMenuText(VXMenuText::kViewMenuZoomActualPixels),
                           VXKeySequence::kZoomActualPixels),
                   BRMenuCommand::ZoomActualPixels);
    // Zooming has no meaning until a photo is open in the detail or compare view. The items start
    // disabled, so their shortcuts do nothing before applyViewMenu first enables them.
    for (int32_t id : {kViewZoomIn, kViewZoomOut, kViewZoomFit, kViewZoomActualPixels})
        mActions.value(id)->setEnabled(false);
    if (c && c->isSuiteEffectsHDROrPortraitProduct()) {
        m->addSeparator();
        QMenu* presets = newSubMenu(m, kViewPresetBrowserMenu, photoMenuText(VXMenuText::kPresetBrowserMenu));
        const struct {
            int32_t id;
            const char* text;
            BRMenuCommand command;
            // Stored on the action as "value" and compared with the preset browser's state in
            // applyViewMenu. The number has meaning only together with the command: 1 is the list
            // for the view mode but one column for the column mode.
            int value;
        } items[] = {
            {kViewPresetBrowserThumbnail, VXMenuText::kPresetBrowserMenuThumbnail,
             BRMenuCommand::PresetBrowserThumbnail, 0},
            {kViewPresetBrowserList, VXMenuText::kPresetBrowserMenuList, BRMenuCommand::PresetBrowserList, 1},
            {-1, nullptr, BRMenuCommand::Count, 0},
            {kViewPresetBrowserOneColumn, VXMenuText::kPresetBrowserMenuOneColumnView,
             BRMenuCommand::PresetBrowserColumns, 1},
            {kViewPresetBrowserTwoColumns, VXMenuText::kPresetBrowserMenuTwoColumnView,
             BRMenuCommand::PresetBrowserColumns, 2},
            {kViewPresetBrowserThreeColumns, VXMenuText::kPresetBrowserMenuThreeColumnView,
             BRMenuCommand::PresetBrowserColumns, 3},
        };
        for (const auto& i : items) {
            // A negative id marks a separator row. Its text is null and its command is only a
            // placeholder, so the loop must leave the row before using either.
            if (i.id < 0) {
                presets->addSeparator();
                continue;
            }
            QAction* a = addItem(presets, i.id, photoMenuText(i.text), {});
            a->setCheckable(true);
            a->setProperty("value", i.value);
            connectCommand(a, i.command, true);
        }
    }
    m->addSeparator();
    QAction* options =
        addItem(m, kViewThumbnailOptions, photoMenuText(VXMenuText::kViewMenuThumbnailViewOptions), {});
    // On macOS Qt guesses a role from an action's text and may move items that look like options
    // or preferences into the application menu. NoRole keeps this one in the View menu.
    options->setMenuRole(QAction::NoRole);
    connectCommand(options, BRMenuCommand::ThumbnailViewOptions, true);
    m->addSeparator();
    buildViewSearchItems(m);
    m->addSeparator();
    buildViewSortItems(m);
    m->addSeparator();
    // Show Clipping and Show Focus Mask are created once and then hidden or shown by
    // applyViewMenu, which displays them only with a photo in the detail or compare view.
    QAction* clipping = addItem(m, kViewShowClipping, photoMenuText(VXMenuText::kViewMenuShowClipping),
                                VXKeySequence::kMaskShowClipping);
    clipping->setCheckable(true);
    connectCommand(clipping, BRMenuCommand::ShowClipping);
    QAction* focus = addItem(m, kViewShowFocusMask, photoMenuText(VXMenuText::kViewMenuShowFocusMask),
                             VXKeySequence::kMaskShowFocusMask);
    focus->setCheckable(true);
    connectCommand(focus, BRMenuCommand::ShowFocusMask);
    m->addSeparator();
    QMenu* modes = newSubMenu(m, kViewModeMenu, photoMenuText(VXMenuText::kViewModeMenu));
    const struct {
        int32_t id;
        const char* text;
        const QKeySequence& keys;
        int shortcutKey;
        BRMenuCommand command;
    } viewModes[] = {
        {kViewModeThumbnail, VXMenuText::kViewModeMenuThumbnailView, VXKeySequence::kViewModeThumbnail,
         Varnel::kShortcutKeyViewModeThumbnail, BRMenuCommand::ViewModeGrid},
        {kViewModePhoto, VXMenuText::kViewModeMenuPhotoView, VXKeySequence::kViewModePhoto,
         Varnel::kShortcutKeyViewModePhoto, BRMenuCommand::ViewModeDetail},
        {kViewModeFilmstrip, VXMenuText::kViewModeMenuFilmstripView, VXKeySequence::kViewModeFilmstrip,
         Varnel::kShortcutKeyViewModeFilmstrip, BRMenuCommand::ViewModeFilmstrip},
        {kViewModeCompare, VXMenuText::kViewModeMenuCompareView, VXKeySequence::kViewModeCompare,
         Varnel::kShortcutKeyViewModeCompare, BRMenuCommand::ViewModeCompare},
        {kViewModeMap, VXMenuText::kViewModeMenuMapView, VXKeySequence::kViewModeMap,
         Varnel::kShortcutKeyViewModeMap, BRMenuCommand::ViewModeMap},
    };
    for (const auto& v : viewModes) {
        QAction* a = addItem(modes, v.id, photoMenuText(v.text), v.keys);
        a->setCheckable(true);
        // Narrows the shortcut from the whole window, Qt's default, to the case where a widget
        // owning the action has the focus. The other view modes keep the context they were given.
        if (v.id == kViewModeThumbnail) a->setShortcutContext(Qt::WidgetShortcut);
        connectCommand(a, v.command);
        // Each view mode is also registered with the shortcut manager under its own key id, in
        // addition to the sequence given to addItem.
        VXShortcutManager::instance()->attachShortcutKey(a, v.shortcutKey);
    }
    m->addSeparator();
    buildViewBackgroundItems(m);
    return kVXNoErr;
}

// Adds the search part of the View menu. The star and label entries come from BRUtils and are
// wired here by hand; the rest are made by addItem and wired with connectCommand. applyViewMenu
// later tells the entries apart by the properties and data set on them.
VXResult BRMenuView::buildViewSearchItems(QMenu* m) {
    QAction* enable =
        addItem(m, kViewEnableAdvancedSearch, photoMenuText(VXMenuText::kViewMenuEnableAdvancedSearch),
                VXKeySequence::kSearchAdvancedEnable);
    connectCommand(enable, BRMenuCommand::EnableAdvancedSearch);
    connectCommand(addItem(m, kViewSearchText, photoMenuText(VXMenuText::kViewMenuSearchText),
                           VXKeySequence::kSearchText),
                   BRMenuCommand::SearchText);
    QMenu* rating = newSubMenu(m, kViewSearchByRatingMenu, photoMenuText(VXMenuText::kSearchByRatingMenu));
    // The star items carry "stars"; the menu's own handler hands them on.
    BRUtils::addRatingMenu(rating, this, nullptr, nullptr, false, false);
    // This loop must run before the comparison items are added to the same menu. Otherwise
    // actions() would return those too, and they would run FilterRating besides
    // FilterRatingComparison.
    for (QAction* a : rating->actions()) {
        a->setCheckable(true);
        a->setProperty("brCommand", QString::fromLatin1(BRMenuCommands::name(BRMenuCommand::FilterRating)));
        // The lambda can outlive the menu view, so it holds a guarded pointer that becomes null
        // when the view is destroyed. The action itself is the connection's context, so Qt drops
        // the connection with the action and the captured pointer cannot dangle.
        QPointer<BRMenuView> self(this);
        connect(a, &QAction::triggered, a, [self, a](bool checked) {
            if (self) BRMenuCommands::run(BRMenuCommand::FilterRating, {self.data(), a, checked});
        });
    }
    rating->addSeparator();
    const struct {
        int32_t id;
        const char* text;
        // Comparison code as used in the search parameters. applyViewMenu checks the item whose
        // data equals searchRatingComparison, so with 4 there the "greater than or equal" row is
        // marked. A changed number here would lose its mark.
        int data;
    } compares[] = {
        {kViewRatingEqual, VXMenuText::kSearchByRatingMenuEqual, 0},
        {kViewRatingGreaterOrEqual, VXMenuText::kSearchByRatingMenuGreaterThanOrEqualTo, 4},
        {kViewRatingLessOrEqual, VXMenuText::kSearchByRatingMenuLessThanOrEqualTo, 2},
    };
    for (const auto& cmp : compares) {
        QAction* a = addItem(rating, cmp.id, photoMenuText(cmp.text), {});
        a->setCheckable(true);
        a->setData(cmp.data);
        connectCommand(a, BRMenuCommand::FilterRatingComparison);
    }
    QMenu* label = newSubMenu(m, kViewSearchByLabelMenu, photoMenuText(VXMenuText::kSearchByLabelMenu));
    BRUtils::addColorLabelMenu(label, this, nullptr, nullptr, false, false);
    // Same wiring as for the stars, with the label filter command. No items are added to this menu
    // afterwards, so the order matters less here.
    for (QAction* a : label->actions()) {
        a->setCheckable(true);
        a->setProperty("brCommand", QString::fromLatin1(BRMenuCommands::name(BRMenuCommand::FilterLabel)));
        QPointer<BRMenuView> self(this);
        connect(a, &QAction::triggered, a, [self, a](bool checked) {
            if (self) BRMenuCommands::run(BRMenuCommand::FilterLabel, {self.data(), a, checked});
        });
    }
    QMenu* likes = newSubMenu(m, kViewSearchByLikesMenu, photoMenuText(VXMenuText::kSearchByLikesMenu));
    const struct {
        int32_t id;
        const char* text;
        // Flag value used by the search. Unlike the rating comparison, several can be active
        // together: applyViewMenu checks each item whose number is in searchLikeFlags, so flags 4
        // and 0 mark both Liked and Not Set.
        int data;
        int shortcutKey;
    } flags[] = {
        {kViewLikesLiked, VXMenuText::kSearchByLikesMenuLiked, 4, Varnel::kShortcutKeyFilterLiked},
        {kViewLikesDisliked, VXMenuText::kSearchByLikesMenuDisliked, 2, Varnel::kShortcutKeyFilterDisliked},
        {kViewLikesNotSet, VXMenuText::kSearchByLikesMenuNotSet, 0, Varnel::kShortcutKeyFilterNotSet},
    };
    for (const auto& f : flags) {
        QAction* a = addItem(likes, f.id, photoMenuText(f.text), {});
        a->setCheckable(true);
        a->setData(f.data);
        connectCommand(a, BRMenuCommand::FilterLikes);
    }
    // These items were given no key sequence in addItem. Their keys come only from the shortcut
    // manager, by way of the ids in the table.
    for (const auto& f : flags)
        VXShortcutManager::instance()->attachShortcutKey(mActions.value(f.id), f.shortcutKey);
    connectCommand(addItem(m, kViewResetAdvancedSearch,
                           photoMenuText(VXMenuText::kViewMenuResetAdvancedSearch),
                           VXKeySequence::kSearchAdvancedReset),
                   BRMenuCommand::ResetAdvancedSearch);
    return kVXNoErr;
}

// Adds the sort submenu and the separate switch for subfolders. The submenu holds two independent
// choices, the criterion and the direction, divided by a separator.
VXResult BRMenuView::buildViewSortItems(QMenu* m) {
    QMenu* sort = newSubMenu(m, kViewSortMenu, photoMenuText(VXMenuText::kSortMenu));
    const struct {
        int32_t id;
        const char* text;
        // Codes 0 to 8 name a criterion and are compared with the current sort type in
        // applyViewMenu. Codes 9 and 10 share the SortBy command but mean the direction, whose
        // check marks come from sortAscending and not from these numbers.
        int code;
    } sorts[] = {
        {kViewSortColor, VXMenuText::kSortMenuColor, 0},
        {kViewSortDateCaptured, VXMenuText::kSortMenuDateCaptured, 3},
        {kViewSortDateModified, VXMenuText::kSortMenuDateModified, 2},
        {kViewSortFileName, VXMenuText::kSortMenuFileName, 4},
        {kViewSortFileType, VXMenuText::kSortMenuFileType, 6},
        {kViewSortFileSize, VXMenuText::kSortMenuFileSize, 5},
        {kViewSortRating, VXMenuText::kSortMenuRating, 7},
        {kViewSortCustom, VXMenuText::kSortMenuCustom, 8},
        {-1, nullptr, 0},
        {kViewSortAscending, VXMenuText::kSortMenuAscending, 9},
        {kViewSortDescending, VXMenuText::kSortMenuDescending, 10},
    };
    for (const auto& so : sorts) {
        if (so.id < 0) {
            sort->addSeparator();
            continue;
        }
        QAction* a = addItem(sort, so.id, photoMenuText(so.text), {});
        a->setCheckable(true);
        // All entries share one command, so this number is what distinguishes Date Captured (3)
        // from, say, File Size (5).
        a->setProperty("value", so.code);
        connectCommand(a, BRMenuCommand::SortBy, true);
    }
    QAction* first =
        addItem(m, kViewSortSubfoldersFirst, photoMenuText(VXMenuText::kViewMenuSortSubfoldersAtTheTop), {});
    first->setCheckable(true);
    connectCommand(first, BRMenuCommand::SortSubfoldersFirst, true);
    return kVXNoErr;
}

// The row order is a contract: it gives each item its "value", and viewState fills hostColors in
// the same order of black, dark gray, light gray and white.
VXResult BRMenuView::buildViewBackgroundItems(QMenu* m) {
    QMenu* bg = newSubMenu(m, kViewBackgroundMenu, photoMenuText(VXMenuText::kPreviewBackgroundColorMenu));
    const struct {
        int32_t id;
        const char* text;
    } colours[] = {
        {kViewBackgroundBlack, VXMenuText::kPreviewBackgroundColorMenuBlack},
        {kViewBackgroundDarkGray, VXMenuText::kPreviewBackgroundColorMenuDarkGray},
        {kViewBackgroundLightGray, VXMenuText::kPreviewBackgroundColorMenuLightGray},
        {kViewBackgroundWhite, VXMenuText::kPreviewBackgroundColorMenuWhite},
    };
    int index = 0;
    for (const auto& col : colours) {
        QAction* a = addItem(bg, col.id, photoMenuText(col.text), {});
        a->setCheckable(true);
        // Numbers the items 0 to 3 in table order, so a colour inserted in the middle would shift
        // the values of those after it.
        a->setProperty("value", index++);
        connectCommand(a, BRMenuCommand::PreviewBackground, true);
    }
    return kVXNoErr;
}

// Collects the state of the controller, host, search and settings for applyViewMenu. It is not
// purely a read: when the model has no search node yet, one is created and given to it.
BRMenuView::ViewState BRMenuView::viewState() {
    ViewState st;
    BRController* c = mBrowseController;
    // Without a controller the initial values are returned as they stand, and even the background
    // colour setting is not read.
    if (!c) return st;
    KMFHost* host = c->host();
    st.detail = c->isDetailView();
    st.compare = c->isCompareView();
    st.map = c->isMapView();
    BRController::SelectionSummary s;
    selectionSummary(s);
    st.photoCount = s.photoCount;
    st.supportedCount = s.supportedCount;
    st.canEnlarge = c->canEnlargeThumbnails();
    st.canShrink = c->canShrinkThumbnails();
    if (host) {
        st.clippingShown = host->isClippingShown();
        st.focusMaskShown = host->isFocusMaskShown();
        // The filmstrip setting counts only if the host has a filmstrip. Otherwise
        // filmstripExpanded keeps its initial value, whatever was saved.
        if (host->filmstrip())
            if (SXSettings* set = SXSettings::sharedInstance())
                st.filmstripExpanded = set->filmstripExpanded();
        // The preset browser is asked for only when its submenu was built, which depends on the
        // product. A missing browser leaves hasPresetBrowser unset, and applyViewMenu then does
        // not touch those check marks.
        if (mSubMenus.contains(kViewPresetBrowserMenu))
            if (IVXPresetBrowser* browser = host->presetBrowser()) {
                st.hasPresetBrowser = true;
                st.presetViewMode = browser->viewMode();
                st.presetColumnMode = browser->columnMode();
            }
        // The colours come from the host so that the comparison in applyViewMenu uses the shades
        // the host really paints. Indexes 0 to 3 follow the order of the Background menu.
        st.hostColors[0] = host->blackBackgroundColor();
        st.hostColors[1] = host->darkGrayBackgroundColor();
        st.hostColors[2] = host->lightGrayBackgroundColor();
        st.hostColors[3] = host->whiteBackgroundColor();
    } else {
        // Stand-by shades for when there is no host, in the same order.
        st.hostColors[0] = QColor(0, 0, 0);
        st.hostColors[1] = QColor(20, 20, 20);
        st.hostColors[2] = QColor(128, 128, 128);
        st.hostColors[3] = QColor(255, 255, 255);
    }
    if (BRFilterPane* pane = c->filterPane())
        st.filterPaneEnabled = pane->filterPerspective() != kBRFilterPerspectiveOff;
    if (BRModelAdaptor* model = c->browserModel()) {
        VXExploreSearchNode* node = model->searchNode();
        // The code below reads the parameters through the node, so a model without one gets a
        // fresh node first.
        if (!node) {
            node = new VXExploreSearchNode();
            model->setSearchNode(node);
        }
        // Refers into the node and does not copy it, so the node may be released only after the
        // last use of p further down.
        const VXExploreSearchParams& p = node->leftParams();
        // A chosen rating brings its own comparison from the last search. With 3 stars and
        // comparison 4, both the three-star item and "greater than or equal" end up checked.
        if (p.hasRating) {
            st.searchRating = p.rating;
            st.searchRatingComparison = p.ratingCompare;
        } else if (BRFilterPane* pane = c->filterPane()) {
            // No stars chosen yet: the comparison the pane will use.
            st.searchRatingComparison = pane->ratingCompareType();
        }
        // What the pane asks for now (the model keeps the last search run).
        if (VXExploreSearchNode* asked = c->searchNode()) {
            st.searchCriteriaEmpty = asked->leftParams().isUserCriteriaEmpty();
            // This second node is needed just for the one question, so its reference is dropped at
            // once. It is separate from node, which is released later.
            asked->Release();
        }
        st.searchLikeFlags = p.userFlags;
        st.searchLabels = p.labels;
        node->Release();
        // Sort parameters are read only while the controller has a preview. Without it
        // hasSortParams stays unset, and applyViewMenu leaves the sort items as they were.
        if (c->preview()) {
            const VXExploreSortParams sort = c->sortParams();
            st.hasSortParams = true;
            st.sortType = int32_t(sort.sortType());
            st.sortAscending = sort.ascending();
            st.sortMacStyle = sort.macStyle();
            BRViewLocation* location = c->viewLocation();
            // Custom order needs one definite place to belong to: a valid location, with
            // subfolders not mixed in and a view that is not an album. Any one condition failing
            // disables the item.
            st.customSortAllowed = location && location->key().isValid() && !c->showSubfolders() &&
                                   c->currentViewStrategyType() != kBRViewStrategyAlbum;
        }
    }
    if (SXSettings* set = SXSettings::sharedInstance()) st.previewBackground = set->previewBackgroundColor();
    return st;
}

// Runs from the menu's aboutToShow signal. The state holds nothing to release afterwards, unlike
// the one for the Photo menu.
void BRMenuView::updateViewMenu() {
    if (!menusBuiltFor("updateViewMenu")) return;
    applyViewMenu(viewState());
}

void BRMenuView::zoomItemCheck() {
    QMenu* m = mMenus.value(kMenuView);
    if (!m || !mViewSizeAnchor) return;
    if (m->actions().contains(mActions.value(kViewZoomActualPixels))) return;
    for (int32_t id : {kViewZoomIn, kViewZoomOut, kViewZoomFit, kViewZoomActualPixels})
        m->insertAction(mViewSizeAnchor, mActions.value(id));
    m->removeAction(mActions.value(kViewBiggerThumbnails));
    m->removeAction(mActions.value(kViewSmallerThumbnails));
}

void BRMenuView::sizeItemCheck() {
    QMenu* m = mMenus.value(kMenuView);
    if (!m || !mViewSizeAnchor) return;
    if (m->actions().contains(mActions.value(kViewBiggerThumbnails))) return;
    m->insertAction(mViewSizeAnchor, mActions.value(kViewBiggerThumbnails));
    m->insertAction(mViewSizeAnchor, mActions.value(kViewSmallerThumbnails));
    for (int32_t id : {kViewZoomIn, kViewZoomOut, kViewZoomFit, kViewZoomActualPixels})
        m->removeAction(mActions.value(id));
}

// Writes a state into the menu. Items whose part of the state could not be read, such as sorting
// or the preset browser, are skipped and keep their earlier marks.
void BRMenuView::applyViewMenu(const ViewState& st) {
    if (!menusBuiltFor("updateViewMenu")) return;
    const bool D = st.detail;
    const bool C = st.compare;
    const bool M = st.map;
    if (D || C)
        zoomItemCheck();
    else
        sizeItemCheck();
    // The thumbnail view has no flag of its own in the state; it is what remains when detail,
    // compare and map are all off.
    const bool grid = !D && !C && !M;
    setEnabled(kViewBiggerThumbnails, grid && st.canEnlarge);
    setEnabled(kViewSmallerThumbnails, grid && st.canShrink);
    const bool masks = (D || C) && st.photoCount > 0;
    // The masks are hidden rather than greyed out where they do not apply, while the check marks
    // below follow the host regardless.
    setVisible(kViewShowClipping, masks);
    setVisible(kViewShowFocusMask, masks);
    setChecked(kViewShowClipping, st.clippingShown);
    setChecked(kViewShowFocusMask, st.focusMaskShown);
    setChecked(kViewModeThumbnail, grid);
    // Photo and Filmstrip are the same detail view, divided by whether the filmstrip is expanded.
    // In detail view exactly one of them is checked, and outside it neither is.
    setChecked(kViewModePhoto, D && !st.filmstripExpanded);
    setChecked(kViewModeFilmstrip, D && st.filmstripExpanded);
    setChecked(kViewModeCompare, C);
    setChecked(kViewModeMap, M);
    // These three views need a supported photo to show. Thumbnail and Map are not in the list, so
    // an empty selection leaves them alone.
    for (int32_t id : {kViewModePhoto, kViewModeFilmstrip, kViewModeCompare})
        setEnabled(id, st.supportedCount > 0);
    // One item serves both directions, so its text names what the next click will do and not the
    // present state.
    setText(kViewEnableAdvancedSearch, st.filterPaneEnabled ? photoOwnText("Disable Advanced Search")
                                                            : photoOwnText("Enable Advanced Search"));
    // The toggle stays enabled in both states, since it is the way to turn the search on again
    // when the items below are disabled.
    setEnabled(kViewEnableAdvancedSearch, true);
    // The first pass ties all four entries to the filter pane. Reset is then narrowed by the next
    // step, which must come after this loop or its result would be overwritten.
    for (int32_t id :
         {kViewSearchByLabelMenu, kViewSearchByRatingMenu, kViewSearchByLikesMenu, kViewResetAdvancedSearch})
        setEnabled(id, st.filterPaneEnabled);
    // Nothing to reset: off, saying so.
    if (st.filterPaneEnabled && st.searchCriteriaEmpty) setEnabled(kViewResetAdvancedSearch, false);
    // The explanation appears only when the pane is on but there is nothing to reset. With the
    // pane off the whole group is disabled and the tooltip is cleared.
    setToolTip(kViewResetAdvancedSearch, st.filterPaneEnabled && st.searchCriteriaEmpty
                                             ? photoOwnText("The advanced search has no criteria to reset")
                                             : QString());
    // Zooming in and out needs a photo, whereas Fit and Actual Pixels below need only the detail
    // or compare view.
    setEnabled(kViewZoomIn, (D || C) && st.photoCount > 0);
    setEnabled(kViewZoomOut, (D || C) && st.photoCount > 0);
    setEnabled(kViewZoomFit, D || C);
    setEnabled(kViewZoomActualPixels, D || C);
    if (mSubMenus.contains(kViewPresetBrowserMenu) && st.hasPresetBrowser) {
        setChecked(kViewPresetBrowserThumbnail, st.presetViewMode == 0);
        setChecked(kViewPresetBrowserList, st.presetViewMode == 1);
        setChecked(kViewPresetBrowserOneColumn, st.presetColumnMode == 1);
        setChecked(kViewPresetBrowserTwoColumns, st.presetColumnMode == 2);
        setChecked(kViewPresetBrowserThreeColumns, st.presetColumnMode == 3);
    }
    // Search by rating: the star items by their "stars", the comparisons by
    // their data.
    if (QMenu* rating = mSubMenus.value(kViewSearchByRatingMenu)) {
        for (QAction* a : rating->actions()) {
            if (a->isSeparator()) continue;
            // Only star items have this property, so its validity separates them from the
            // comparison items in the same menu. A negative rating or comparison in the state
            // matches nothing, which leaves that group without a check mark.
            const QVariant stars = a->property("stars");
            a->setChecked(stars.isValid() ? (st.searchRating >= 0 && stars.toInt() == st.searchRating)
                                          : (st.searchRatingComparison >= 0 &&
                                             a->data().toInt() == st.searchRatingComparison));
        }
    }
    if (QMenu* likes = mSubMenus.value(kViewSearchByLikesMenu))
        for (QAction* a : likes->actions())
            a->setChecked(st.searchLikeFlags.contains(a->data().toInt()));
    if (QMenu* label = mSubMenus.value(kViewSearchByLabelMenu))
        for (QAction* a : label->actions()) {
            const QString name = a->property("label").toString();
            // A search may hold a label by its stored name or by its displayed text, so either one
            // marks the item. Separators are excluded because they carry no label.
            a->setChecked(!a->isSeparator() &&
                          (st.searchLabels.contains(name) || st.searchLabels.contains(a->text())));
        }
    if (st.hasSortParams) {
        // Walks the ids as a range, so the enumerators from kViewSortColor to kViewSortCustom must
        // stay together, with no unrelated id between them. Each action's "value" decides the
        // mark, not its position.
        for (int32_t id = kViewSortColor; id <= kViewSortCustom; ++id)
            if (QAction* a = mActions.value(id)) a->setChecked(a->property("value").toInt() == st.sortType);
        setEnabled(kViewSortCustom, st.customSortAllowed);
        setChecked(kViewSortAscending, st.sortAscending);
        setChecked(kViewSortDescending, !st.sortAscending);
        // The item says the opposite of the parameter: subfolders come first when the Mac style is
        // off, hence the negation.
        setChecked(kViewSortSubfoldersFirst, !st.sortMacStyle);
    }
    if (QMenu* bg = mSubMenus.value(kViewBackgroundMenu);
        bg && bg->actions().contains(mActions.value(kViewBackgroundBlack))) {
        // Stays -1 when the setting is invalid or equals none of the four shades, and then all
        // four items are unchecked. The first match wins, so even if the host returned equal
        // shades only one item would be checked.
        int match = -1;
        // Comparing rgb() values instead of QColor objects ignores how each colour was specified,
        // so the same shade built in another colour model still matches.
        for (int i = 0; i < 4 && match < 0; ++i)
            if (st.previewBackground.isValid() && st.previewBackground.rgb() == st.hostColors[i].rgb())
                match = i;
        for (int i = 0; i < 4; ++i)
            setChecked(kViewBackgroundBlack + i, i == match);
    }
}

// =====================================================================================
// Window
// =====================================================================================

VXResult BRMenuView::buildWindowMenu() {
    // The configuration decides which items exist at all. applyWindowMenu therefore tests for the
    // optional ones before setting their states.
    const SXHostConfig* c = photoHostConfig();
    QMenu* m = newMenu(kMenuWindow, photoMenuText(VXMenuText::kWindowMenu));
    connect(m, &QMenu::aboutToShow, this, &BRMenuView::updateWindowMenu);
    connectCommand(addItem(m, kWindowMinimize, photoMenuText(VXMenuText::kWindowMenuMinimize),
                           VXKeySequence::kWindowMinimize),
                   BRMenuCommand::Minimize, true);
    connectCommand(addItem(m, kWindowMaximize, photoMenuText(VXMenuText::kWindowMenuMaximize), {}),
                   BRMenuCommand::Maximize, true);
    connectCommand(addItem(m, kWindowFullScreen, photoMenuText(VXMenuText::kWindowMenuFullScreen),
                           VXKeySequence::kWindowFullScreen),
                   BRMenuCommand::FullScreen, true);
    // The Dual Mode submenu is made only for the suite product. Within it, applyWindowMenu enables
    // the entries only when the application runs standalone.
    if (c && c->isSuiteProduct()) {
        QMenu* dual = newSubMenu(m, kWindowDualModeMenu, photoMenuText(VXMenuText::kDualModeMenu));
        QAction* show = addItem(dual, kWindowDualModeShow, photoMenuText(VXMenuText::kDualModeMenuShow),
                                VXKeySequence::kDualModeShow);
        show->setCheckable(true);
        connectCommand(show, BRMenuCommand::DualModeShow, true);
        QAction* full =
            addItem(dual, kWindowDualModeFullScreen, photoMenuText(VXMenuText::kDualModeMenuFullScreenMode),
                    VXKeySequence::kDualModeFullScreenMode);
        full->setCheckable(true);
        connectCommand(full, BRMenuCommand::DualModeFullScreen, true);
    }
    if (c && c->isNotNoiseProduct())
        connectCommand(addItem(m, kWindowFullScreenPreview,
                               photoMenuText(VXMenuText::kWindowMenuFullScreenPreview),
                               VXKeySequence::kFullScreenPreview),
                       BRMenuCommand::FullScreenPreview, true);
    m->addSeparator();
    QMenu* show = newSubMenu(m, kWindowSlideshowMenu, photoMenuText(VXMenuText::kQuickSlideshowMenu));
    connectCommand(addItem(show, kWindowSlideshowStart,
                           photoMenuText(VXMenuText::kQuickSlideshowMenuStartSlideshow),
                           VXKeySequence::kQuickSlideshowStart),
                   BRMenuCommand::Slideshow, true);
    show->addSeparator();
    const struct {
        int32_t id;
        const char* text;
        // Seconds per slide, compared with the stored duration in applyWindowMenu. Manual uses -1
        // because no real duration can be negative.
        int value;
    } durations[] = {
        {kWindowSlideshow3s, VXMenuText::kQuickSlideshowMenu3Seconds, 3},
        {kWindowSlideshow5s, VXMenuText::kQuickSlideshowMenu5Seconds, 5},
        {kWindowSlideshow10s, VXMenuText::kQuickSlideshowMenu10Seconds, 10},
        {kWindowSlideshowManual, VXMenuText::kQuickSlideshowMenuManual, -1},
    };
    for (const auto& d : durations) {
        QAction* a = addItem(show, d.id, photoMenuText(d.text), {});
        a->setCheckable(true);
        a->setProperty("value", d.value);
        connectCommand(a, BRMenuCommand::SlideDuration, true);
    }
    show->addSeparator();
    // Kept apart from the durations because the "value" numbers have their own meaning here: 0 for
    // none and 1 for fade, handled by a different command.
    const struct {
        int32_t id;
        const char* text;
        int value;
    } transitions[] = {
        {kWindowTransitionNone, VXMenuText::kQuickSlideshowMenuTransitionNone, 0},
        {kWindowTransitionFade, VXMenuText::kQuickSlideshowMenuTransitionFade, 1},
    };
    for (const auto& t : transitions) {
        QAction* a = addItem(show, t.id, photoMenuText(t.text), {});
        a->setCheckable(true);
        a->setProperty("value", t.value);
        connectCommand(a, BRMenuCommand::SlideTransition, true);
    }
    m->addSeparator();
    const struct {
        int32_t id;
        const char* text;
        // A reference member must be bound in every row, which is why the separator row names a
        // key sequence as well. The loop leaves that row before reading it, so the key is not
        // assigned.
        const QKeySequence& keys;
        BRMenuCommand command;
    } panes[] = {
        {kWindowFolders, VXMenuText::kWindowMenuFolders, VXKeySequence::kTogglePane2,
         BRMenuCommand::ToggleFoldersPane},
        {kWindowAlbums, VXMenuText::kWindowMenuAlbums, VXKeySequence::kTogglePane3,
         BRMenuCommand::ToggleAlbumsPane},
        {kWindowAdvancedSearch, VXMenuText::kWindowMenuAdvancedSearch, VXKeySequence::kTogglePane4,
         BRMenuCommand::ToggleFilterPane},
        {kWindowTetheredShooting, VXMenuText::kWindowMenuTetheredShooting, VXKeySequence::kTogglePane5,
         BRMenuCommand::ToggleTetheredPane},
        {kWindowRecent, VXMenuText::kWindowMenuRecent, VXKeySequence::kTogglePane6,
         BRMenuCommand::ToggleRecentPane},
        {-1, nullptr, VXKeySequence::kTogglePane1, BRMenuCommand::Count},
        {kWindowInfo, VXMenuText::kWindowMenuInfo, VXKeySequence::kTogglePane7,
         BRMenuCommand::ToggleInfoPane},
        {kWindowMetadata, VXMenuText::kWindowMenuMetadata, VXKeySequence::kTogglePane8,
         BRMenuCommand::ToggleMetadataPane},
        {kWindowKeywordList, VXMenuText::kWindowMenuKeywordList, VXKeySequence::kTogglePane9,
         BRMenuCommand::ToggleKeywordsPane},
    };
    for (const auto& p : panes) {
        if (p.id < 0) {
            m->addSeparator();
            continue;
        }
        // Leaves out only this one pane, without moving the others: ids and keys belong to the
        // rows, so Recent keeps its shortcut when Tethered Shooting is absent.
        if (p.id == kWindowTetheredShooting && c && c->isResizeProduct()) continue;
        connectCommand(addItem(m, p.id, photoMenuText(p.text), p.keys), p.command, true);
    }
    m->addSeparator();
    SXSettings* s = SXSettings::sharedInstance();
    // The label switch is offered only when the interface language is English. In other languages,
    // or without settings, the item does not exist and the labels are turned off on the host
    // instead.
    if (s && s->language() == QLocale::English) {
        QAction* labels =
            addItem(m, kWindowBumperLabels, photoMenuText(VXMenuText::kWindowMenuShowBumperLabels), {});
        labels->setCheckable(true);
        connectCommand(labels, BRMenuCommand::BumperLabels, true);
        // Remembers that the item exists, so that applyWindowMenu sets its check mark only then.
        mHasBumperLabelsItem = true;
    } else if (KMFHost* host = mBrowseController ? mBrowseController->host() : nullptr) {
        // With no menu item to turn the labels off, leaving them visible would give the user no
        // way here to hide them.
        host->setToolWellButtonLabelsVisible(false);
    }
    // The switch for the browser panel is made only for some products. The one for the photo panel
    // below is made for all of them.
    if (c && c->isSuiteResizeEffectsHDROrPortraitProduct()) {
        QAction* left =
            addItem(m, kWindowBrowserPanel, photoMenuText(VXMenuText::kWindowMenuShowBrowserPanel),
                    VXKeySequence::kTogglePanelLeft);
        left->setCheckable(true);
        connectCommand(left, BRMenuCommand::LeftPanel);
    }
    QAction* right = addItem(m, kWindowPhotoPanel, photoMenuText(VXMenuText::kWindowMenuShowPhotoPanel),
                             VXKeySequence::kTogglePanelRight);
    right->setCheckable(true);
    connectCommand(right, BRMenuCommand::RightPanel);
    QAction* hide = addItem(m, kWindowHidePanels, photoMenuText(VXMenuText::kWindowMenuHidePanels),
                            VXKeySequence::kTogglePanelLeftAndRight);
    hide->setCheckable(true);
    connectCommand(hide, BRMenuCommand::HidePanels);
    return kVXNoErr;
}

// Reads the window, slideshow and settings state. Each source may be missing and is tested on its
// own, so one missing object leaves only its own fields at their initial values.
BRMenuView::WindowState BRMenuView::windowState() {
    WindowState st;
    BRController* c = mBrowseController;
    KMFHost* host = c ? c->host() : nullptr;
    if (c) st.detail = c->isDetailView();
    if (host) {
        st.bumperLabelsVisible = host->toolWellButtonLabelsVisible();
        st.leftPanelExpanded = host->isLeftPanelExpanded();
        st.rightPanelExpanded = host->isRightPanelExpanded();
        st.secondaryShown = host->isSecondaryWindowShown();
        st.secondaryFullScreen = host->isSecondaryWindowFullScreen();
    }
    // A launch host of 0 means the application was started on its own and not from another
    // program. This controls the Dual Mode entries.
    st.standalone = SXHostConfig::launchHost() == 0;
    if (BRFullscreenPreviewController* preview = BRFullscreenPreviewController::sharedInstance()) {
        st.canShowFullScreenPreview = preview->canShowFullScreenPreview();
        st.slideshowRunning = preview->isSlideshowRunning();
    }
    if (c) {
        st.canStartSlideshow = c->canStartSlideshow();
        // Kept apart from canStartSlideshow: availability governs the whole submenu, while the
        // other flag governs only the start item.
        st.slideshowAvailable = c->slideshowAvailable();
    }
    if (SXSettings* s = SXSettings::sharedInstance()) {
        st.slideDuration = s->slideshowDurationInSeconds();
        st.transition = s->slideshowTransition();
    }
    return st;
}

// Runs from the menu's aboutToShow signal, so panels or windows changed by other means are
// reflected when the menu next opens.
void BRMenuView::updateWindowMenu() {
    if (!menusBuiltFor("updateWindowMenu")) return;
    applyWindowMenu(windowState());
}

// A separate method, taking only the running flag, so the text can be changed without collecting a
// whole window state. applyWindowMenu uses it for its own refresh.
void BRMenuView::updateSlideshowText(bool running) {
    setText(kWindowSlideshowStart,
            running ? photoOwnText("Stop Slideshow") : photoOwnText("Start Slideshow"));
}

void BRMenuView::applyWindowMenu(const WindowState& st) {
    if (!menusBuiltFor("updateWindowMenu")) return;
    // The same pane goes by a longer name in the detail view, so the text is set again on each
    // refresh.
    setText(kWindowInfo, st.detail ? photoOwnText("Info/Navigator") : photoOwnText("Info"));
    if (mHasBumperLabelsItem) setChecked(kWindowBumperLabels, st.bumperLabelsVisible);
    // This item is missing in some products, so the lookup comes first. The photo panel item is
    // built unconditionally and needs no such test.
    if (mActions.contains(kWindowBrowserPanel)) setChecked(kWindowBrowserPanel, st.leftPanelExpanded);
    setChecked(kWindowPhotoPanel, st.rightPanelExpanded);
    // Checked only when both panels are collapsed. With one of them open the mark is off. The left
    // panel counts even in products that have no menu item for it.
    setChecked(kWindowHidePanels, !st.leftPanelExpanded && !st.rightPanelExpanded);
    if (mSubMenus.contains(kWindowDualModeMenu)) {
        setEnabled(kWindowDualModeMenu, st.standalone);
        setEnabled(kWindowDualModeShow, st.standalone);
        // The second window's flags are combined with standalone, so a disabled item does not show
        // a check mark left from the host's state.
        setChecked(kWindowDualModeShow, st.secondaryShown && st.standalone);
        setEnabled(kWindowDualModeFullScreen, st.standalone);
        setChecked(kWindowDualModeFullScreen, st.secondaryFullScreen && st.standalone);
    }
    if (mActions.contains(kWindowFullScreenPreview))
        setEnabled(kWindowFullScreenPreview, st.canShowFullScreenPreview);
    setEnabled(kWindowSlideshowStart, st.canStartSlideshow);
    updateSlideshowText(st.slideshowRunning);
    // Leaving early keeps the duration and transition marks as they were, which does no harm while
    // their submenu is disabled. Items that do not concern the slideshow must be handled above
    // this point, or they would be skipped.
    if (!st.slideshowAvailable) {
        setEnabled(kWindowSlideshowMenu, false);
        return;
    }
    // Needed because an earlier refresh may have disabled the submenu.
    setEnabled(kWindowSlideshowMenu, true);
    // The marks compare with fixed values. A stored duration of 7, for example, matches none of 3,
    // 5, 10 and -1, and all four items are then unchecked.
    setChecked(kWindowSlideshow3s, st.slideDuration == 3);
    setChecked(kWindowSlideshow5s, st.slideDuration == 5);
    setChecked(kWindowSlideshow10s, st.slideDuration == 10);
    setChecked(kWindowSlideshowManual, st.slideDuration == -1);
    setChecked(kWindowTransitionNone, st.transition == 0);
    setChecked(kWindowTransitionFade, st.transition == 1);
}
