/*
 * Holds the menu texts as compile-time C strings and declares the two functions that turn them
 * into what an action carries: text() for a plain item and withStep() for one that names a step. A
 * constant is used twice, first to build an item and later to find that item again, so both sides
 * have to produce the text in the same way and in the same language. Some texts stand in the table
 * under two names, and such items cannot be told apart by text alone. The class holds no state and
 * serves as a scope for the names.
 */
#pragma once
// The standard texts of the application's menus, one table for every module,
// so that a menu item is recognised by its text wherever it is built (the
// shortcut manager and the check-mark refreshes compare texts). A constant is
// the untranslated source text; text() gives it translated in the table's
// context "VXMenuText", which is the form actions carry. Each is marked for
// the translation tools (QT_TRANSLATE_NOOP is the text itself).

#include <QString>
#include <QtGlobal>

// The constants are pointers to literals, and whether two equal literals share an address is up to
// the compiler. Compare the texts, never the pointers. Since they are constant expressions, they
// can be read from any static initialiser, whereas a translated text depends on the translators
// installed by then.
class VXMenuText {
public:
    // Repeats the context that is written out in each QT_TRANSLATE_NOOP below. The macros need the
    // literal itself, because the translation tools read the source without evaluating constants.
    // Changing the name in one place only would make lookups miss the collected entries, so the
    // two must change together.
    static constexpr const char* kContext = "VXMenuText";
    // Expects one of the constants below, not a text that is already translated: Qt finds a
    // translation by context and source text together. The result belongs to the language in force
    // at the time of the call, so a text kept from before a language change no longer matches one
    // fetched after it.
    static QString text(const char* source);
    // An item that names the step it takes ("Undo Tone & Color On"): the
    // translated verb, then the step's own text with its ampersands kept as
    // written (a single one would become the item's keyboard mnemonic and
    // vanish from the text); the verb alone when the step has no text.
    static QString withStep(const char* verb, const QString& step);

    // The prefix of a name gives the menu, and the entry that ends in Menu is that menu's title.
    // The order of the table is not the order of the items on screen, and nothing should be
    // derived from it. Rewording an entry also changes the key under which its translation is
    // found, so the item shows the source text until the translations follow.
    static constexpr const char* kAlbumMenu = QT_TRANSLATE_NOOP("VXMenuText", "Album");
    static constexpr const char* kAlbumMenuCreateAlbum = QT_TRANSLATE_NOOP("VXMenuText", "Create Album");
    static constexpr const char* kAlbumMenuDeleteAlbum = QT_TRANSLATE_NOOP("VXMenuText", "Delete Album");
    // The three dots are ordinary characters and part of the text. A comparison with "Edit Smart
    // Album" without them fails, and so does one with the single ellipsis character.
    static constexpr const char* kAlbumMenuEditSmartAlbum =
        QT_TRANSLATE_NOOP("VXMenuText", "Edit Smart Album...");
    static constexpr const char* kAlbumMenuNewSmartAlbum =
        QT_TRANSLATE_NOOP("VXMenuText", "New Smart Album...");
    // Kept apart from "Delete Album" and from the plain "Delete" of the edit menu. The default
    // keys for removing and deleting are the same, Delete and Backspace, so the text is what
    // separates the two commands here.
    static constexpr const char* kAlbumMenuRemoveFromAlbum =
        QT_TRANSLATE_NOOP("VXMenuText", "Remove From Album");
    static constexpr const char* kAlbumMenuRenameAlbum = QT_TRANSLATE_NOOP("VXMenuText", "Rename Album");
    // kSortMenuColor holds the same text. Both share one translation, so a search by text that
    // runs over all menus can return either the label menu's title or the sort item; search within
    // the right menu.
    static constexpr const char* kColorMenu = QT_TRANSLATE_NOOP("VXMenuText", "Color Label");
    static constexpr const char* kColorMenuBlue = QT_TRANSLATE_NOOP("VXMenuText", "Blue");
    static constexpr const char* kColorMenuGreen = QT_TRANSLATE_NOOP("VXMenuText", "Green");
    // The same text as kSearchByLabelMenuNone, although one takes a label away and the other looks
    // for photos without one. The remaining label items differ, as the search entries add the
    // word: "Blue" here, "Blue Label" there.
    static constexpr const char* kColorMenuNone = QT_TRANSLATE_NOOP("VXMenuText", "No Label");
    static constexpr const char* kColorMenuPurple = QT_TRANSLATE_NOOP("VXMenuText", "Purple");
    static constexpr const char* kColorMenuRed = QT_TRANSLATE_NOOP("VXMenuText", "Red");
    static constexpr const char* kColorMenuYellow = QT_TRANSLATE_NOOP("VXMenuText", "Yellow");
    static constexpr const char* kDualModeMenu = QT_TRANSLATE_NOOP("VXMenuText", "Dual Mode");
    // One of three similar texts, beside "Full Screen" and "Full Screen Preview" in the window
    // group. The shortest is the beginning of the other two, so items have to be matched by the
    // whole text and not by how it starts.
    static constexpr const char* kDualModeMenuFullScreenMode =
        QT_TRANSLATE_NOOP("VXMenuText", "Full Screen Mode");
    static constexpr const char* kDualModeMenuShow = QT_TRANSLATE_NOOP("VXMenuText", "Show Dual Mode");
    static constexpr const char* kEditMenu = QT_TRANSLATE_NOOP("VXMenuText", "Edit");
    static constexpr const char* kEditMenuAddSubfolder = QT_TRANSLATE_NOOP("VXMenuText", "Add Subfolder...");
    static constexpr const char* kEditMenuCopy = QT_TRANSLATE_NOOP("VXMenuText", "Copy");
    static constexpr const char* kEditMenuCut = QT_TRANSLATE_NOOP("VXMenuText", "Cut");
    static constexpr const char* kEditMenuDelete = QT_TRANSLATE_NOOP("VXMenuText", "Delete");
    static constexpr const char* kEditMenuDeselect = QT_TRANSLATE_NOOP("VXMenuText", "Deselect");
    // Differs from kLayerMenuDuplicate, which reads "Duplicate Layer". The shorter text is
    // contained in the longer, so a test for containment would take one for the other.
    static constexpr const char* kEditMenuDuplicate = QT_TRANSLATE_NOOP("VXMenuText", "Duplicate");
    static constexpr const char* kEditMenuKeyboardShortcuts =
        QT_TRANSLATE_NOOP("VXMenuText", "Keyboard Shortcuts...");
    static constexpr const char* kEditMenuPaste = QT_TRANSLATE_NOOP("VXMenuText", "Paste");
    static constexpr const char* kEditMenuPreferences = QT_TRANSLATE_NOOP("VXMenuText", "Preferences...");
    // Like kEditMenuUndo, a verb that withStep() can extend. Once a step is named, the item's text
    // no longer equals text(kEditMenuRedo), and code that looks for the item has to allow for
    // that.
    static constexpr const char* kEditMenuRedo = QT_TRANSLATE_NOOP("VXMenuText", "Redo");
    static constexpr const char* kEditMenuRedoDelete = QT_TRANSLATE_NOOP("VXMenuText", "Redo Delete");
    static constexpr const char* kEditMenuRename = QT_TRANSLATE_NOOP("VXMenuText", "Rename");
    // Files and folders, one or several, are separate entries and not one text with a number put
    // in, so each can be translated as a whole. An item whose text is switched from "Rename File"
    // to "Rename Files" is from then on recognised only by the second constant.
    static constexpr const char* kEditMenuRenameFile = QT_TRANSLATE_NOOP("VXMenuText", "Rename File");
    static constexpr const char* kEditMenuRenameFiles = QT_TRANSLATE_NOOP("VXMenuText", "Rename Files");
    static constexpr const char* kEditMenuRenameFolder = QT_TRANSLATE_NOOP("VXMenuText", "Rename Folder");
    static constexpr const char* kEditMenuRenameFolders = QT_TRANSLATE_NOOP("VXMenuText", "Rename Folders");
    static constexpr const char* kEditMenuRevert = QT_TRANSLATE_NOOP("VXMenuText", "Revert");
    static constexpr const char* kEditMenuSelectAll = QT_TRANSLATE_NOOP("VXMenuText", "Select All");
    static constexpr const char* kEditMenuSelectNone = QT_TRANSLATE_NOOP("VXMenuText", "Select None");
    // With the step "Tone & Color On", withStep() has to yield "Undo Tone && Color On", since Qt
    // shows a doubled ampersand as a single one. A comparison with the step's own text must
    // therefore take the doubling into account. With an empty step the result is the bare verb and
    // equals text(kEditMenuUndo).
    static constexpr const char* kEditMenuUndo = QT_TRANSLATE_NOOP("VXMenuText", "Undo");
    // A fixed phrase, translated as one unit. Building it from the verb and the word "Delete" may
    // look the same in English, but can differ in a language that puts the verb last.
    static constexpr const char* kEditMenuUndoDelete = QT_TRANSLATE_NOOP("VXMenuText", "Undo Delete");
    static constexpr const char* kFileMenu = QT_TRANSLATE_NOOP("VXMenuText", "File");
    static constexpr const char* kFileMenuAddCatalogedFolder =
        QT_TRANSLATE_NOOP("VXMenuText", "Add Cataloged Folder...");
    static constexpr const char* kFileMenuBackupData = QT_TRANSLATE_NOOP("VXMenuText", "Back Up Data...");
    static constexpr const char* kFileMenuBatchHDR = QT_TRANSLATE_NOOP("VXMenuText", "Batch HDR...");
    static constexpr const char* kFileMenuBatchPortrait = QT_TRANSLATE_NOOP("VXMenuText", "Batch Portrait");
    static constexpr const char* kFileMenuBatchNoise =
        QT_TRANSLATE_NOOP("VXMenuText", "Batch Noise Reduction...");
    static constexpr const char* kFileMenuBrowseDesktop = QT_TRANSLATE_NOOP("VXMenuText", "Browse Desktop");
    static constexpr const char* kFileMenuBrowseFolder = QT_TRANSLATE_NOOP("VXMenuText", "Browse Folder...");
    // The name says home, but the item reads "Browse Pictures". The text is what the user sees and
    // what comparisons use, so go by it when looking for the item.
    static constexpr const char* kFileMenuBrowseHome = QT_TRANSLATE_NOOP("VXMenuText", "Browse Pictures");
    static constexpr const char* kFileMenuCanvasSize = QT_TRANSLATE_NOOP("VXMenuText", "Canvas Size...");
    static constexpr const char* kFileMenuCopyToMyCatalogs =
        QT_TRANSLATE_NOOP("VXMenuText", "Copy to My Catalogs...");
    static constexpr const char* kFileMenuCreateFocusStack =
        QT_TRANSLATE_NOOP("VXMenuText", "Create Focus Stack");
    static constexpr const char* kFileMenuCreateHDR = QT_TRANSLATE_NOOP("VXMenuText", "Create HDR...");
    static constexpr const char* kFileMenuCreatePanorama = QT_TRANSLATE_NOOP("VXMenuText", "Create Panorama");
    // Easily confused with kFileMenuTimelapse, whose text is "Create Time-lapse..." with a hyphen
    // and dots. To a comparison these are two unrelated items, and each has its own translation.
    static constexpr const char* kFileMenuCreateTimelapse =
        QT_TRANSLATE_NOOP("VXMenuText", "Create Timelapse");
    static constexpr const char* kFileMenuEditSinglePhoto =
        QT_TRANSLATE_NOOP("VXMenuText", "Edit Single Photo...");
    static constexpr const char* kFileMenuExit = QT_TRANSLATE_NOOP("VXMenuText", "Exit");
    static constexpr const char* kFileMenuExport = QT_TRANSLATE_NOOP("VXMenuText", "Export...");
    static constexpr const char* kFileMenuFireCamera =
        QT_TRANSLATE_NOOP("VXMenuText", "Fire Tethered Camera");
    // The plus sign is plain text. In a menu text it is the ampersand that Qt treats specially,
    // and no entry of this table contains one, so none of them sets a mnemonic by itself.
    static constexpr const char* kFileMenuGroupRAWPlusJPG = QT_TRANSLATE_NOOP("VXMenuText", "Group RAW+JPG");
    static constexpr const char* kFileMenuImportFromDevice =
        QT_TRANSLATE_NOOP("VXMenuText", "Import from Device...");
    static constexpr const char* kFileMenuManageExtras = QT_TRANSLATE_NOOP("VXMenuText", "Manage Extras...");
    static constexpr const char* kFileMenuNewCanvas = QT_TRANSLATE_NOOP("VXMenuText", "New Canvas...");
    static constexpr const char* kFileMenuOpen = QT_TRANSLATE_NOOP("VXMenuText", "Open...");
    static constexpr const char* kFileMenuOpenAsLayers = QT_TRANSLATE_NOOP("VXMenuText", "Open as Layers");
    static constexpr const char* kFileMenuPrint = QT_TRANSLATE_NOOP("VXMenuText", "Print...");
    static constexpr const char* kFileMenuQuickExport = QT_TRANSLATE_NOOP("VXMenuText", "Quick Export");
    static constexpr const char* kFileMenuRemoveCatalogedFolder =
        QT_TRANSLATE_NOOP("VXMenuText", "Remove Cataloged Folder");
    static constexpr const char* kFileMenuResizeSinglePhoto =
        QT_TRANSLATE_NOOP("VXMenuText", "Resize Single Photo...");
    static constexpr const char* kFileMenuRestoreData = QT_TRANSLATE_NOOP("VXMenuText", "Restore Data...");
    // Another name that gives no hint of its text: the item reads "Find Similar and
    // Duplicates...". Search for the shown words when tracing it from the screen to the code.
    static constexpr const char* kFileMenuSortelle =
        QT_TRANSLATE_NOOP("VXMenuText", "Find Similar and Duplicates...");
    static constexpr const char* kFileMenuTimelapse = QT_TRANSLATE_NOOP("VXMenuText", "Create Time-lapse...");
    // The intent entries have no title constant beside them, unlike most groups. The same holds
    // for the layer, mask and mask view mode groups, so do not expect a kIntentMenu or kLayerMenu
    // to exist.
    static constexpr const char* kIntentMenuPerceptual = QT_TRANSLATE_NOOP("VXMenuText", "Perceptual");
    static constexpr const char* kIntentMenuRelative =
        QT_TRANSLATE_NOOP("VXMenuText", "Relative Colorimetric");
    static constexpr const char* kLayerMenuAddColorFillLayer =
        QT_TRANSLATE_NOOP("VXMenuText", "Add Color Fill Layer");
    static constexpr const char* kLayerMenuAddLayerFromFile =
        QT_TRANSLATE_NOOP("VXMenuText", "Add Layer from File...");
    static constexpr const char* kLayerMenuAlignVisibleLayers =
        QT_TRANSLATE_NOOP("VXMenuText", "Align Visible Layers");
    static constexpr const char* kLayerMenuDelete = QT_TRANSLATE_NOOP("VXMenuText", "Delete Layer");
    static constexpr const char* kLayerMenuDuplicate = QT_TRANSLATE_NOOP("VXMenuText", "Duplicate Layer");
    static constexpr const char* kLayerMenuEditColorFill =
        QT_TRANSLATE_NOOP("VXMenuText", "Edit Color Fill...");
    static constexpr const char* kLayerMenuMergeLayer = QT_TRANSLATE_NOOP("VXMenuText", "Merge Layer");
    static constexpr const char* kLayerMenuMergeVisible = QT_TRANSLATE_NOOP("VXMenuText", "Merge Visible");
    static constexpr const char* kLayerMenuNewStampedLayer =
        QT_TRANSLATE_NOOP("VXMenuText", "New Stamped Layer");
    static constexpr const char* kLayerMenuResetLayerProperties =
        QT_TRANSLATE_NOOP("VXMenuText", "Reset Layer Properties");
    // The menu's title and its first choice, kLikeMenuLike, are both "Like". A search by text that
    // also visits submenu titles can meet the title first and return an entry that opens a menu
    // instead of the command.
    static constexpr const char* kLikeMenu = QT_TRANSLATE_NOOP("VXMenuText", "Like");
    static constexpr const char* kLikeMenuClear = QT_TRANSLATE_NOOP("VXMenuText", "Clear Like / Dislike");
    static constexpr const char* kLikeMenuDislike = QT_TRANSLATE_NOOP("VXMenuText", "Dislike (Reject)");
    static constexpr const char* kLikeMenuLike = QT_TRANSLATE_NOOP("VXMenuText", "Like");
    static constexpr const char* kMaskMenuCopyMask = QT_TRANSLATE_NOOP("VXMenuText", "Copy Mask");
    static constexpr const char* kMaskMenuCreateLuminosityMask =
        QT_TRANSLATE_NOOP("VXMenuText", "Create Luminosity Mask");
    static constexpr const char* kMaskMenuCreateSkyMask = QT_TRANSLATE_NOOP("VXMenuText", "Create Sky Mask");
    static constexpr const char* kMaskMenuInvertMask = QT_TRANSLATE_NOOP("VXMenuText", "Invert Mask");
    static constexpr const char* kMaskMenuPasteMask = QT_TRANSLATE_NOOP("VXMenuText", "Paste Mask");
    static constexpr const char* kMaskMenuResetMask = QT_TRANSLATE_NOOP("VXMenuText", "Reset Mask");
    static constexpr const char* kMaskMenuShowMask = QT_TRANSLATE_NOOP("VXMenuText", "Show Mask");
    static constexpr const char* kMaskViewModeMenuGrayscale = QT_TRANSLATE_NOOP("VXMenuText", "Grayscale");
    // This text is the beginning of the next entry, "Red Overlay While Brushing". Only equality of
    // the whole text keeps the two modes apart when their check marks are refreshed.
    static constexpr const char* kMaskViewModeMenuRedOverlay = QT_TRANSLATE_NOOP("VXMenuText", "Red Overlay");
    static constexpr const char* kMaskViewModeMenuRedOverlayWhileBrushing =
        QT_TRANSLATE_NOOP("VXMenuText", "Red Overlay While Brushing");
    // The identifier and the displayed name differ in this group. Renaming what the user sees
    // means changing the literals and their translations; the identifiers can stay.
    static constexpr const char* kNimbrelMenu = QT_TRANSLATE_NOOP("VXMenuText", "Varnel Sync");
    static constexpr const char* kNimbrelMenuConfigureNimbrel =
        QT_TRANSLATE_NOOP("VXMenuText", "Configure Varnel Sync...");
    static constexpr const char* kPhotoMenu = QT_TRANSLATE_NOOP("VXMenuText", "Photo");
    static constexpr const char* kPhotoMenuAutoAdvance = QT_TRANSLATE_NOOP("VXMenuText", "Auto Advance");
    static constexpr const char* kPhotoMenuDeleteMetadataPreset =
        QT_TRANSLATE_NOOP("VXMenuText", "Delete Metadata Preset");
    static constexpr const char* kPhotoMenuEditCaptureDate =
        QT_TRANSLATE_NOOP("VXMenuText", "Edit Capture Date...");
    static constexpr const char* kPhotoMenuEmbedMetadata = QT_TRANSLATE_NOOP("VXMenuText", "Embed Metadata");
    static constexpr const char* kPhotoMenuReadMetadataFromPhoto =
        QT_TRANSLATE_NOOP("VXMenuText", "Read Metadata From Photo");
    static constexpr const char* kPhotoMenuRefreshPreview =
        QT_TRANSLATE_NOOP("VXMenuText", "Refresh Preview");
    // The degree sign lies outside ASCII and takes two bytes in UTF-8. The file has to be compiled
    // as UTF-8 and the bytes read as UTF-8; read as Latin-1, the item would show a stray character
    // and match nothing.
    static constexpr const char* kPhotoMenuRotate90DegreesCCW =
        QT_TRANSLATE_NOOP("VXMenuText", "Rotate 90° Counterclockwise");
    static constexpr const char* kPhotoMenuRotate90DegreesCW =
        QT_TRANSLATE_NOOP("VXMenuText", "Rotate 90° Clockwise");
    static constexpr const char* kPhotoMenuSaveMetadataPreset =
        QT_TRANSLATE_NOOP("VXMenuText", "Save Metadata Preset");
    static constexpr const char* kPhotoMenuSetLocationFromGPSCoordinates =
        QT_TRANSLATE_NOOP("VXMenuText", "Set Location from GPS Coordinates");
    static constexpr const char* kPresetBrowserMenu = QT_TRANSLATE_NOOP("VXMenuText", "Preset Browser");
    static constexpr const char* kPresetBrowserMenuList = QT_TRANSLATE_NOOP("VXMenuText", "List");
    // The number of columns exists here only as a word. Code that needs the count must derive it
    // from which constant matched, since a translated text cannot be parsed for it.
    static constexpr const char* kPresetBrowserMenuOneColumnView =
        QT_TRANSLATE_NOOP("VXMenuText", "One Column");
    static constexpr const char* kPresetBrowserMenuThreeColumnView =
        QT_TRANSLATE_NOOP("VXMenuText", "Three Columns");
    static constexpr const char* kPresetBrowserMenuThumbnail = QT_TRANSLATE_NOOP("VXMenuText", "Thumbnails");
    static constexpr const char* kPresetBrowserMenuTwoColumnView =
        QT_TRANSLATE_NOOP("VXMenuText", "Two Columns");
    static constexpr const char* kPreviewBackgroundColorMenu =
        QT_TRANSLATE_NOOP("VXMenuText", "Preview Background");
    static constexpr const char* kPreviewBackgroundColorMenuBlack = QT_TRANSLATE_NOOP("VXMenuText", "Black");
    static constexpr const char* kPreviewBackgroundColorMenuDarkGray =
        QT_TRANSLATE_NOOP("VXMenuText", "Dark Gray");
    static constexpr const char* kPreviewBackgroundColorMenuLightGray =
        QT_TRANSLATE_NOOP("VXMenuText", "Light Gray");
    static constexpr const char* kPreviewBackgroundColorMenuWhite = QT_TRANSLATE_NOOP("VXMenuText", "White");
    static constexpr const char* kQuickSlideshowMenu = QT_TRANSLATE_NOOP("VXMenuText", "Quick Slideshow");
    // The duration is only part of the text, and the table holds no numeric value for it. It
    // stands before 3 and 5 seconds because the names are sorted as characters, which again says
    // nothing about the order in the menu.
    static constexpr const char* kQuickSlideshowMenu10Seconds = QT_TRANSLATE_NOOP("VXMenuText", "10 Seconds");
    static constexpr const char* kQuickSlideshowMenu3Seconds = QT_TRANSLATE_NOOP("VXMenuText", "3 Seconds");
    static constexpr const char* kQuickSlideshowMenu5Seconds = QT_TRANSLATE_NOOP("VXMenuText", "5 Seconds");
    static constexpr const char* kQuickSlideshowMenuManual = QT_TRANSLATE_NOOP("VXMenuText", "Manual");
    static constexpr const char* kQuickSlideshowMenuStartSlideshow =
        QT_TRANSLATE_NOOP("VXMenuText", "Start Slideshow");
    // The transition choices sit in the same group as the durations and the start command. They
    // are a setting of their own, so marking one of them must not clear the mark of the chosen
    // duration.
    static constexpr const char* kQuickSlideshowMenuTransitionFade =
        QT_TRANSLATE_NOOP("VXMenuText", "Fade Transition");
    static constexpr const char* kQuickSlideshowMenuTransitionNone =
        QT_TRANSLATE_NOOP("VXMenuText", "No Transition");
    static constexpr const char* kRatingMenu = QT_TRANSLATE_NOOP("VXMenuText", "Rating");
    static constexpr const char* kRatingMenuClear = QT_TRANSLATE_NOOP("VXMenuText", "Clear Rating");
    // Each star takes three bytes in UTF-8 but is one character in a QString, so five stars are 15
    // bytes and a length of 5. Count stars on the QString, never on the C string. Each shorter
    // rating is also the beginning of the longer ones, which again calls for comparing whole
    // texts.
    static constexpr const char* kRatingMenuStars1 = QT_TRANSLATE_NOOP("VXMenuText", "★");
    static constexpr const char* kRatingMenuStars2 = QT_TRANSLATE_NOOP("VXMenuText", "★★");
    static constexpr const char* kRatingMenuStars3 = QT_TRANSLATE_NOOP("VXMenuText", "★★★");
    static constexpr const char* kRatingMenuStars4 = QT_TRANSLATE_NOOP("VXMenuText", "★★★★");
    static constexpr const char* kRatingMenuStars5 = QT_TRANSLATE_NOOP("VXMenuText", "★★★★★");
    static constexpr const char* kSearchByLabelMenu = QT_TRANSLATE_NOOP("VXMenuText", "Search by Label");
    static constexpr const char* kSearchByLabelMenuBlue = QT_TRANSLATE_NOOP("VXMenuText", "Blue Label");
    static constexpr const char* kSearchByLabelMenuGreen = QT_TRANSLATE_NOOP("VXMenuText", "Green Label");
    static constexpr const char* kSearchByLabelMenuNone = QT_TRANSLATE_NOOP("VXMenuText", "No Label");
    static constexpr const char* kSearchByLabelMenuPurple = QT_TRANSLATE_NOOP("VXMenuText", "Purple Label");
    static constexpr const char* kSearchByLabelMenuRed = QT_TRANSLATE_NOOP("VXMenuText", "Red Label");
    static constexpr const char* kSearchByLabelMenuYellow = QT_TRANSLATE_NOOP("VXMenuText", "Yellow Label");
    static constexpr const char* kSearchByLikesMenu = QT_TRANSLATE_NOOP("VXMenuText", "Search by Like");
    // Liked, disliked and not set are three separate states: a photo without a mark is not a
    // disliked one. The wording also differs from the like menu's "Like" and "Dislike (Reject)",
    // so setting and searching cannot be mixed up by text.
    static constexpr const char* kSearchByLikesMenuDisliked = QT_TRANSLATE_NOOP("VXMenuText", "Disliked");
    static constexpr const char* kSearchByLikesMenuLiked = QT_TRANSLATE_NOOP("VXMenuText", "Liked");
    static constexpr const char* kSearchByLikesMenuNotSet = QT_TRANSLATE_NOOP("VXMenuText", "Not Set");
    static constexpr const char* kSearchByRatingMenu = QT_TRANSLATE_NOOP("VXMenuText", "Search by Rating");
    // The three comparisons and the star counts are separate items of one group, so a rating
    // search is described by two choices, for example "Greater Than or Equal To" together with a
    // count. "No Rating" names no count.
    static constexpr const char* kSearchByRatingMenuEqual = QT_TRANSLATE_NOOP("VXMenuText", "Equal To");
    static constexpr const char* kSearchByRatingMenuGreaterThanOrEqualTo =
        QT_TRANSLATE_NOOP("VXMenuText", "Greater Than or Equal To");
    static constexpr const char* kSearchByRatingMenuLessThanOrEqualTo =
        QT_TRANSLATE_NOOP("VXMenuText", "Less Than or Equal To");
    static constexpr const char* kSearchByRatingMenuNone = QT_TRANSLATE_NOOP("VXMenuText", "No Rating");
    // The added word separates this from kRatingMenuStars1, which is the star alone. Without it,
    // an item that searches for one star would have the same text as the item that assigns one.
    static constexpr const char* kSearchByRatingMenuStars1 = QT_TRANSLATE_NOOP("VXMenuText", "★ Only");
    static constexpr const char* kSearchByRatingMenuStars2 = QT_TRANSLATE_NOOP("VXMenuText", "★★ Only");
    static constexpr const char* kSearchByRatingMenuStars3 = QT_TRANSLATE_NOOP("VXMenuText", "★★★ Only");
    static constexpr const char* kSearchByRatingMenuStars4 = QT_TRANSLATE_NOOP("VXMenuText", "★★★★ Only");
    // Unlike the four entries before it, this one has no added word and equals kRatingMenuStars5.
    // Setting five stars and searching for them therefore cannot be told apart by text; the menu
    // that holds the item has to decide.
    static constexpr const char* kSearchByRatingMenuStars5 = QT_TRANSLATE_NOOP("VXMenuText", "★★★★★");
    // The same text as kWindowMenuSettings, so a lookup for "Settings" has to know whether it
    // wants this menu's title or the entry of the window menu.
    static constexpr const char* kSettingsMenu = QT_TRANSLATE_NOOP("VXMenuText", "Settings");
    // The name lacks the word Reset, but the item does reset. The effects, sky and Visara entries
    // are named in the same way, so a search for kSettingsMenuReset finds only part of the reset
    // commands.
    static constexpr const char* kSettingsMenuAllRetouchingTools =
        QT_TRANSLATE_NOOP("VXMenuText", "Reset All Retouching Tools");
    static constexpr const char* kSettingsMenuCopySettings = QT_TRANSLATE_NOOP("VXMenuText", "Copy Settings");
    static constexpr const char* kSettingsMenuCreateVersion =
        QT_TRANSLATE_NOOP("VXMenuText", "Create Version");
    static constexpr const char* kSettingsMenuDeletePreset = QT_TRANSLATE_NOOP("VXMenuText", "Delete Preset");
    static constexpr const char* kSettingsMenuEffectsSettings =
        QT_TRANSLATE_NOOP("VXMenuText", "Reset Effects Settings");
    static constexpr const char* kSettingsMenuExportPreset = QT_TRANSLATE_NOOP("VXMenuText", "Export Preset");
    static constexpr const char* kSettingsMenuGetMorePresets =
        QT_TRANSLATE_NOOP("VXMenuText", "Get More Presets...");
    static constexpr const char* kSettingsMenuImportPreset = QT_TRANSLATE_NOOP("VXMenuText", "Import Preset");
    // "Paste Settings" begins the next entry too, as "Save Settings" begins "Save Settings as
    // Preset...". A lookup by beginning could run the wrong command on the user's photo.
    static constexpr const char* kSettingsMenuPasteSettings =
        QT_TRANSLATE_NOOP("VXMenuText", "Paste Settings");
    static constexpr const char* kSettingsMenuPasteSettingsFromPreviousEdit =
        QT_TRANSLATE_NOOP("VXMenuText", "Paste Settings from Previous Edit");
    static constexpr const char* kSettingsMenuRenamePreset = QT_TRANSLATE_NOOP("VXMenuText", "Rename Preset");
    static constexpr const char* kSettingsMenuResetAllSettings =
        QT_TRANSLATE_NOOP("VXMenuText", "Reset All Settings");
    static constexpr const char* kSettingsMenuResetCrop = QT_TRANSLATE_NOOP("VXMenuText", "Reset Crop");
    static constexpr const char* kSettingsMenuResetDevelopSettings =
        QT_TRANSLATE_NOOP("VXMenuText", "Reset Develop Settings");
    static constexpr const char* kSettingsMenuResetLocalAdjustments =
        QT_TRANSLATE_NOOP("VXMenuText", "Reset Local Adjustments");
    static constexpr const char* kSettingsMenuResetResizeSettings =
        QT_TRANSLATE_NOOP("VXMenuText", "Reset Resize Settings");
    static constexpr const char* kSettingsMenuResetText = QT_TRANSLATE_NOOP("VXMenuText", "Reset Text");
    static constexpr const char* kSettingsMenuSaveSettings = QT_TRANSLATE_NOOP("VXMenuText", "Save Settings");
    static constexpr const char* kSettingsMenuSaveSettingsAsPreset =
        QT_TRANSLATE_NOOP("VXMenuText", "Save Settings as Preset...");
    static constexpr const char* kSettingsMenuSkySettings =
        QT_TRANSLATE_NOOP("VXMenuText", "Reset Sky Settings");
    // "Sync All Settings" and "Sync Settings" are different commands one word apart. Keep them
    // distinct in translation as well, because equal translations would make the items
    // indistinguishable by text.
    static constexpr const char* kSettingsMenuSyncAllSettings =
        QT_TRANSLATE_NOOP("VXMenuText", "Sync All Settings");
    static constexpr const char* kSettingsMenuSyncSettings = QT_TRANSLATE_NOOP("VXMenuText", "Sync Settings");
    static constexpr const char* kSettingsMenuUpdatePresetWithCurrentSettings =
        QT_TRANSLATE_NOOP("VXMenuText", "Update Preset with Current Settings");
    static constexpr const char* kSettingsMenuVisaraSettings =
        QT_TRANSLATE_NOOP("VXMenuText", "Reset Visara Settings");
    static constexpr const char* kSortMenu = QT_TRANSLATE_NOOP("VXMenuText", "Sort By");
    // The direction is a choice beside the sort key, not one of the keys. A refresh of the check
    // marks has to treat the two as separate sets, or choosing "File Name" would clear the mark on
    // "Ascending".
    static constexpr const char* kSortMenuAscending = QT_TRANSLATE_NOOP("VXMenuText", "Ascending");
    static constexpr const char* kSortMenuColor = QT_TRANSLATE_NOOP("VXMenuText", "Color Label");
    static constexpr const char* kSortMenuCustom = QT_TRANSLATE_NOOP("VXMenuText", "Custom");
    static constexpr const char* kSortMenuDateCaptured = QT_TRANSLATE_NOOP("VXMenuText", "Date Captured");
    static constexpr const char* kSortMenuDateModified = QT_TRANSLATE_NOOP("VXMenuText", "Date Modified");
    static constexpr const char* kSortMenuDescending = QT_TRANSLATE_NOOP("VXMenuText", "Descending");
    static constexpr const char* kSortMenuFileName = QT_TRANSLATE_NOOP("VXMenuText", "File Name");
    static constexpr const char* kSortMenuFileSize = QT_TRANSLATE_NOOP("VXMenuText", "File Size");
    static constexpr const char* kSortMenuFileType = QT_TRANSLATE_NOOP("VXMenuText", "File Type");
    static constexpr const char* kSortMenuRating = QT_TRANSLATE_NOOP("VXMenuText", "Star Rating");
    static constexpr const char* kViewMenu = QT_TRANSLATE_NOOP("VXMenuText", "View");
    static constexpr const char* kViewMenuBiggerThumbnails =
        QT_TRANSLATE_NOOP("VXMenuText", "Bigger Thumbnails");
    // Not the same item as kViewModeMenuCompareView, which reads "Compare View". The view mode
    // entries all end in View, and that word is what keeps them apart from similar texts
    // elsewhere.
    static constexpr const char* kViewMenuCompare = QT_TRANSLATE_NOOP("VXMenuText", "Compare");
    static constexpr const char* kViewMenuEnableAdvancedSearch =
        QT_TRANSLATE_NOOP("VXMenuText", "Enable Advanced Search");
    static constexpr const char* kViewMenuEnableSoftProofing =
        QT_TRANSLATE_NOOP("VXMenuText", "Enable Soft Proofing");
    static constexpr const char* kViewMenuGamutWarning = QT_TRANSLATE_NOOP("VXMenuText", "Gamut Warning");
    static constexpr const char* kViewMenuResetAdvancedSearch =
        QT_TRANSLATE_NOOP("VXMenuText", "Reset Advanced Search");
    static constexpr const char* kViewMenuSearchText = QT_TRANSLATE_NOOP("VXMenuText", "Search Text");
    // The Show entries have no Hide counterparts, so the text stays the same whether the thing is
    // visible or not. That keeps the item recognisable by its text in both states and leaves the
    // state to the check mark.
    static constexpr const char* kViewMenuShowClipping = QT_TRANSLATE_NOOP("VXMenuText", "Show Clipping");
    static constexpr const char* kViewMenuShowFocusMask = QT_TRANSLATE_NOOP("VXMenuText", "Show Focus Mask");
    static constexpr const char* kViewMenuShowPreview = QT_TRANSLATE_NOOP("VXMenuText", "Show Preview");
    static constexpr const char* kViewMenuSimulatePaperAndInk =
        QT_TRANSLATE_NOOP("VXMenuText", "Simulate Paper And Ink");
    static constexpr const char* kViewMenuSortSubfoldersAtTheTop =
        QT_TRANSLATE_NOOP("VXMenuText", "Sort Subfolders at the Top");
    static constexpr const char* kViewMenuThumbnailViewOptions =
        QT_TRANSLATE_NOOP("VXMenuText", "Thumbnail View Options");
    static constexpr const char* kViewMenuThumbnailsSmaller =
        QT_TRANSLATE_NOOP("VXMenuText", "Smaller Thumbnails");
    static constexpr const char* kViewMenuZoomActualPixels = QT_TRANSLATE_NOOP("VXMenuText", "Actual Pixels");
    static constexpr const char* kViewMenuZoomFitToScreen = QT_TRANSLATE_NOOP("VXMenuText", "Fit to Screen");
    static constexpr const char* kViewMenuZoomIn = QT_TRANSLATE_NOOP("VXMenuText", "Zoom In");
    static constexpr const char* kViewMenuZoomOut = QT_TRANSLATE_NOOP("VXMenuText", "Zoom Out");
    static constexpr const char* kViewModeMenu = QT_TRANSLATE_NOOP("VXMenuText", "View Mode");
    static constexpr const char* kViewModeMenuCompareView = QT_TRANSLATE_NOOP("VXMenuText", "Compare View");
    static constexpr const char* kViewModeMenuFilmstripView =
        QT_TRANSLATE_NOOP("VXMenuText", "Filmstrip View");
    static constexpr const char* kViewModeMenuMapView = QT_TRANSLATE_NOOP("VXMenuText", "Map View");
    static constexpr const char* kViewModeMenuPhotoView = QT_TRANSLATE_NOOP("VXMenuText", "Photo View");
    static constexpr const char* kViewModeMenuThumbnailView =
        QT_TRANSLATE_NOOP("VXMenuText", "Thumbnail View");
    static constexpr const char* kWindowMenu = QT_TRANSLATE_NOOP("VXMenuText", "Window");
    static constexpr const char* kWindowMenuAdvancedSearch =
        QT_TRANSLATE_NOOP("VXMenuText", "Advanced Search");
    static constexpr const char* kWindowMenuAlbums = QT_TRANSLATE_NOOP("VXMenuText", "Albums");
    static constexpr const char* kWindowMenuDocumentSize = QT_TRANSLATE_NOOP("VXMenuText", "Document Size");
    static constexpr const char* kWindowMenuFilmGrain = QT_TRANSLATE_NOOP("VXMenuText", "Film Grain");
    static constexpr const char* kWindowMenuFolders = QT_TRANSLATE_NOOP("VXMenuText", "Folders");
    static constexpr const char* kWindowMenuFullScreen = QT_TRANSLATE_NOOP("VXMenuText", "Full Screen");
    static constexpr const char* kWindowMenuFullScreenPreview =
        QT_TRANSLATE_NOOP("VXMenuText", "Full Screen Preview");
    static constexpr const char* kWindowMenuGalleryWrap = QT_TRANSLATE_NOOP("VXMenuText", "Gallery Wrap");
    // The one entry worded as hiding. If it carries a check mark, the mark means that the panels
    // are not visible, the reverse of the Show entries.
    static constexpr const char* kWindowMenuHidePanels = QT_TRANSLATE_NOOP("VXMenuText", "Hide Panels");
    static constexpr const char* kWindowMenuInfo = QT_TRANSLATE_NOOP("VXMenuText", "Info");
    static constexpr const char* kWindowMenuKeywordList = QT_TRANSLATE_NOOP("VXMenuText", "Keyword List");
    static constexpr const char* kWindowMenuLayers = QT_TRANSLATE_NOOP("VXMenuText", "Layers");
    static constexpr const char* kWindowMenuMaximize = QT_TRANSLATE_NOOP("VXMenuText", "Maximize");
    static constexpr const char* kWindowMenuMetadata = QT_TRANSLATE_NOOP("VXMenuText", "Metadata");
    static constexpr const char* kWindowMenuMinimize = QT_TRANSLATE_NOOP("VXMenuText", "Minimize");
    static constexpr const char* kWindowMenuNavigator = QT_TRANSLATE_NOOP("VXMenuText", "Navigator");
    static constexpr const char* kWindowMenuOpenQuickViewBrowser =
        QT_TRANSLATE_NOOP("VXMenuText", "Open Quick View Browser");
    static constexpr const char* kWindowMenuPixelDimensions =
        QT_TRANSLATE_NOOP("VXMenuText", "Pixel Dimensions");
    static constexpr const char* kWindowMenuRecent = QT_TRANSLATE_NOOP("VXMenuText", "Recent");
    static constexpr const char* kWindowMenuSettings = QT_TRANSLATE_NOOP("VXMenuText", "Settings");
    static constexpr const char* kWindowMenuSharpening = QT_TRANSLATE_NOOP("VXMenuText", "Sharpening");
    static constexpr const char* kWindowMenuShowBrowserPanel =
        QT_TRANSLATE_NOOP("VXMenuText", "Show Browser Panel");
    static constexpr const char* kWindowMenuShowBumperLabels =
        QT_TRANSLATE_NOOP("VXMenuText", "Show Bumper Labels");
    static constexpr const char* kWindowMenuShowControlPanel =
        QT_TRANSLATE_NOOP("VXMenuText", "Show Control Panel");
    // Separate from kWindowMenuLayers, which is "Layers" alone. The two differ by one word, so
    // match the full text here too.
    static constexpr const char* kWindowMenuShowLayers = QT_TRANSLATE_NOOP("VXMenuText", "Show Layers");
    static constexpr const char* kWindowMenuShowPhotoPanel =
        QT_TRANSLATE_NOOP("VXMenuText", "Show Photo Panel");
    static constexpr const char* kWindowMenuSoloMode = QT_TRANSLATE_NOOP("VXMenuText", "Solo Mode");
    static constexpr const char* kWindowMenuTetheredShooting =
        QT_TRANSLATE_NOOP("VXMenuText", "Tethered Shooting");
    static constexpr const char* kWindowMenuTiling = QT_TRANSLATE_NOOP("VXMenuText", "Tiling");
    static constexpr const char* kWindowMenuZoom = QT_TRANSLATE_NOOP("VXMenuText", "Zoom");
};
