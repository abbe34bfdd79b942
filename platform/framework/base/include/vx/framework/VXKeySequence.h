/*
 * Gives each command a ready-made QKeySequence as an inline static constant of a class without
 * state of its own, so a default key is found by naming it and no set-up call has to come first.
 * The constants are const, so a user's own choice has to be kept elsewhere and never changes the
 * table. The table does not map one key to one command: plain 9 is both the blue label and 90
 * percent brush opacity. A sequence alone therefore cannot be turned back into its command, and
 * the code that installs the shortcuts has to keep such commands from being active together.
 */
#pragma once
// The default key sequences of the application's commands, one table for
// every module. Users may choose others; the shortcut manager
// (VXShortcutManager) hands out the one that applies.
//
// Built from key codes only, never from the platform's standard keys, so
// the constants exist before any application object does.

#include <QKeySequence>

// Each non-empty entry joins its modifiers and its key with | into one number, which makes a
// single key press. Passing the codes as separate arguments would instead make presses that follow
// one another, of which QKeySequence takes up to four.
class VXKeySequence {
public:
    // The casts to int select QKeySequence's constructor from key codes, and they keep the
    // expression valid whether Qt's own | on these enums yields an int or a QKeyCombination. The
    // objects are built at program start, not at compile time; a static object defined after this
    // header's include in its own file can rely on them.
    static inline const QKeySequence kAddLayerFromFile{int(Qt::CTRL) | int(Qt::SHIFT) | int(Qt::Key_L)};
    // Labels and stars share the plain digits: 0 clears the stars, 1 to 5 set them, and 6, 7, 8
    // and 9 are red, yellow, green and blue. That uses up all ten digits, so purple sits on V
    // instead. Moving one of these keys means checking the whole row.
    static inline const QKeySequence kBlue{int(Qt::Key_9)};
    static inline const QKeySequence kBrowseFolder{int(Qt::CTRL) | int(Qt::Key_B)};
    // The bracket keys form one family in which the left one lowers and the right one raises, and
    // the modifier picks the quantity: none for size, Shift for feather, Alt for opacity, Ctrl+Alt
    // for angle. Ctrl with a bracket is already taken by the 90 degree rotations.
    static inline const QKeySequence kBrushAngleDecrement{int(Qt::CTRL) | int(Qt::ALT) |
                                                          int(Qt::Key_BracketLeft)};
    static inline const QKeySequence kBrushAngleIncrement{int(Qt::CTRL) | int(Qt::ALT) |
                                                          int(Qt::Key_BracketRight)};
    static inline const QKeySequence kBrushFeatherDecrement{int(Qt::SHIFT) | int(Qt::Key_BracketLeft)};
    static inline const QKeySequence kBrushFeatherIncrement{int(Qt::SHIFT) | int(Qt::Key_BracketRight)};
    // X is also kDislike. When two enabled shortcuts with the same keys apply to the same focus,
    // Qt reports the press as ambiguous and triggers neither normally, so these two must not be
    // live in one context.
    static inline const QKeySequence kBrushModeToggle{int(Qt::Key_X)};
    // The digit times ten is the percentage, so 3 gives 30; the exception is 0, which stands for
    // 100 and not for zero. Every one of these ten keys is also a star or color label key.
    static inline const QKeySequence kBrushOpacity10Percent{int(Qt::Key_1)};
    static inline const QKeySequence kBrushOpacity20Percent{int(Qt::Key_2)};
    static inline const QKeySequence kBrushOpacity30Percent{int(Qt::Key_3)};
    static inline const QKeySequence kBrushOpacity40Percent{int(Qt::Key_4)};
    static inline const QKeySequence kBrushOpacity50Percent{int(Qt::Key_5)};
    static inline const QKeySequence kBrushOpacity60Percent{int(Qt::Key_6)};
    static inline const QKeySequence kBrushOpacity70Percent{int(Qt::Key_7)};
    static inline const QKeySequence kBrushOpacity80Percent{int(Qt::Key_8)};
    static inline const QKeySequence kBrushOpacity90Percent{int(Qt::Key_9)};
    static inline const QKeySequence kBrushOpacity100Percent{int(Qt::Key_0)};
    static inline const QKeySequence kBrushOpacityDecrement{int(Qt::ALT) | int(Qt::Key_BracketLeft)};
    static inline const QKeySequence kBrushOpacityIncrement{int(Qt::ALT) | int(Qt::Key_BracketRight)};
    static inline const QKeySequence kBrushSizeDecrement{int(Qt::Key_BracketLeft)};
    static inline const QKeySequence kBrushSizeIncrement{int(Qt::Key_BracketRight)};
    static inline const QKeySequence kCanvasSize{int(Qt::CTRL) | int(Qt::ALT) | int(Qt::Key_C)};
    static inline const QKeySequence kClearLikeDislike{int(Qt::Key_U)};
    static inline const QKeySequence kClearStars{int(Qt::Key_0)};
    static inline const QKeySequence kCopy{int(Qt::CTRL) | int(Qt::Key_C)};
    static inline const QKeySequence kCut{int(Qt::CTRL) | int(Qt::Key_X)};
    // Delete and Backspace are separate entries because one QKeySequence with both would mean
    // pressing them in turn. The same two keys serve kRemoveFromAlbumDelete and
    // kRemoveFromAlbumBackspace, so the context has to decide whether a photo is deleted or only
    // leaves its album.
    static inline const QKeySequence kDelete{int(Qt::Key_Delete)};
    static inline const QKeySequence kDeleteBackspace{int(Qt::Key_Backspace)};
    static inline const QKeySequence kDeselect{int(Qt::CTRL) | int(Qt::SHIFT) | int(Qt::Key_A)};
    // The develop sliders' keys are the user's to choose: none by default.
    static inline const QKeySequence kDevelopSliderBlacks{};
    // An empty sequence compares equal to every other empty one. A search for clashing shortcuts
    // has to skip these entries, or all the sliders would seem to share a key.
    static inline const QKeySequence kDevelopSliderContrast{};
    static inline const QKeySequence kDevelopSliderExposure{};
    static inline const QKeySequence kDevelopSliderHighlights{};
    static inline const QKeySequence kDevelopSliderMidtones{};
    static inline const QKeySequence kDevelopSliderSaturation{};
    static inline const QKeySequence kDevelopSliderShadows{};
    static inline const QKeySequence kDevelopSliderTemperature{};
    static inline const QKeySequence kDevelopSliderTint{};
    static inline const QKeySequence kDevelopSliderVibrance{};
    static inline const QKeySequence kDevelopSliderWhites{};
    static inline const QKeySequence kDislike{int(Qt::Key_X)};
    static inline const QKeySequence kDualModeFullScreenMode{int(Qt::SHIFT) | int(Qt::Key_F4)};
    static inline const QKeySequence kDualModeShow{int(Qt::Key_F4)};
    static inline const QKeySequence kDuplicateLayer{int(Qt::CTRL) | int(Qt::Key_J)};
    static inline const QKeySequence kExit{int(Qt::CTRL) | int(Qt::Key_Q)};
    // On macOS Qt swaps the two modifiers by default: Qt::CTRL is the Command key and Qt::META the
    // Control key. This entry is thus Control+Shift+T on a Mac, while the Windows entry would come
    // out there as Command+Shift+T.
    static inline const QKeySequence kFireCameraMacPlatform{int(Qt::META) | int(Qt::SHIFT) | int(Qt::Key_T)};
    static inline const QKeySequence kFireCameraWinPlatform{int(Qt::CTRL) | int(Qt::SHIFT) | int(Qt::Key_T)};
    static inline const QKeySequence kFullScreenPreview{int(Qt::CTRL) | int(Qt::SHIFT) | int(Qt::Key_F)};
    static inline const QKeySequence kGreen{int(Qt::Key_8)};
    static inline const QKeySequence kHealOverlayToggle{int(Qt::Key_Slash)};
    static inline const QKeySequence kInvertMask{int(Qt::CTRL) | int(Qt::Key_I)};
    static inline const QKeySequence kLike{int(Qt::Key_P)};
    static inline const QKeySequence kMaskShowClipping{int(Qt::Key_J)};
    // Shift+J: focus peaking beside clipping (J), as the merge dialogs hold them;
    // F is the filmstrip view's.
    static inline const QKeySequence kMaskShowFocusMask{int(Qt::SHIFT) | int(Qt::Key_J)};
    static inline const QKeySequence kMaskShowToggle{int(Qt::Key_O)};
    // The E key is told apart by modifiers alone: plain for the photo view, Ctrl to merge a layer,
    // Ctrl+Alt to merge the visible ones, Ctrl+Alt+Shift for a stamped layer, and Ctrl+Shift for
    // quick export.
    static inline const QKeySequence kMergeLayer{int(Qt::CTRL) | int(Qt::Key_E)};
    static inline const QKeySequence kMergeVisibleLayers{int(Qt::CTRL) | int(Qt::ALT) | int(Qt::Key_E)};
    // The modules take Ctrl+Alt with 1 to 8. Dropping Alt would land on the pane toggles, which
    // hold Ctrl with 1 to 9.
    static inline const QKeySequence kModuleBrowse{int(Qt::CTRL) | int(Qt::ALT) | int(Qt::Key_1)};
    static inline const QKeySequence kModuleDevelop{int(Qt::CTRL) | int(Qt::ALT) | int(Qt::Key_2)};
    static inline const QKeySequence kModuleEffects{int(Qt::CTRL) | int(Qt::ALT) | int(Qt::Key_3)};
    static inline const QKeySequence kModuleLocalAdjustment{int(Qt::CTRL) | int(Qt::ALT) | int(Qt::Key_4)};
    static inline const QKeySequence kModulePortrait{int(Qt::CTRL) | int(Qt::ALT) | int(Qt::Key_5)};
    static inline const QKeySequence kModuleReplaceSky{int(Qt::CTRL) | int(Qt::ALT) | int(Qt::Key_6)};
    static inline const QKeySequence kModuleHushel{int(Qt::CTRL) | int(Qt::ALT) | int(Qt::Key_7)};
    static inline const QKeySequence kModuleResize{int(Qt::CTRL) | int(Qt::ALT) | int(Qt::Key_8)};
    static inline const QKeySequence kNewCanvas{int(Qt::CTRL) | int(Qt::Key_N)};
    static inline const QKeySequence kNewStampedLayer{int(Qt::CTRL) | int(Qt::ALT) | int(Qt::SHIFT) |
                                                      int(Qt::Key_E)};
    static inline const QKeySequence kOpenQuickViewBrowser{int(Qt::CTRL) | int(Qt::SHIFT) | int(Qt::Key_O)};
    static inline const QKeySequence kPaste{int(Qt::CTRL) | int(Qt::Key_V)};
    static inline const QKeySequence kPreferences{int(Qt::CTRL) | int(Qt::Key_Comma)};
    static inline const QKeySequence kPreviewCompare{int(Qt::CTRL) | int(Qt::SHIFT) | int(Qt::Key_C)};
    static inline const QKeySequence kPreviewShowToggle{int(Qt::Key_Backslash)};
    static inline const QKeySequence kPrint{int(Qt::CTRL) | int(Qt::Key_P)};
    static inline const QKeySequence kPurple{int(Qt::Key_V)};
    static inline const QKeySequence kQuickExport{int(Qt::CTRL) | int(Qt::SHIFT) | int(Qt::Key_E)};
    static inline const QKeySequence kQuickSlideshowStart{int(Qt::CTRL) | int(Qt::Key_Return)};
    static inline const QKeySequence kRed{int(Qt::Key_6)};
    // The same keys on every platform, unlike Qt's standard Redo key, which differs between them.
    static inline const QKeySequence kRedo{int(Qt::CTRL) | int(Qt::SHIFT) | int(Qt::Key_Z)};
    static inline const QKeySequence kRemoveFromAlbumBackspace{int(Qt::Key_Backspace)};
    static inline const QKeySequence kRemoveFromAlbumDelete{int(Qt::Key_Delete)};
    static inline const QKeySequence kResetAllSettings{int(Qt::CTRL) | int(Qt::SHIFT) | int(Qt::Key_R)};
    static inline const QKeySequence kRotate90DegreesCCW{int(Qt::CTRL) | int(Qt::Key_BracketLeft)};
    static inline const QKeySequence kRotate90DegreesCW{int(Qt::CTRL) | int(Qt::Key_BracketRight)};
    static inline const QKeySequence kSaveSettings{int(Qt::CTRL) | int(Qt::Key_S)};
    static inline const QKeySequence kSearchAdvancedEnable{int(Qt::CTRL) | int(Qt::Key_F)};
    static inline const QKeySequence kSearchAdvancedReset{int(Qt::CTRL) | int(Qt::ALT) | int(Qt::Key_R)};
    static inline const QKeySequence kSearchText{int(Qt::CTRL) | int(Qt::ALT) | int(Qt::Key_F)};
    static inline const QKeySequence kSelectAll{int(Qt::CTRL) | int(Qt::Key_A)};
    static inline const QKeySequence kSelectNone{int(Qt::CTRL) | int(Qt::Key_D)};
    static inline const QKeySequence kShowDebugDialog{int(Qt::CTRL) | int(Qt::ALT) | int(Qt::SHIFT) |
                                                      int(Qt::Key_D)};
    static inline const QKeySequence kShowDebugNimbrelInfo{int(Qt::CTRL) | int(Qt::ALT) | int(Qt::SHIFT) |
                                                           int(Qt::Key_N)};
    // As with the camera keys, META is the Control key on macOS. Both variants keep clear of
    // kMaskShowToggle, which is O without modifiers.
    static inline const QKeySequence kShowMaskMacPlatform{int(Qt::META) | int(Qt::SHIFT) | int(Qt::Key_O)};
    static inline const QKeySequence kShowMaskWinPlatform{int(Qt::SHIFT) | int(Qt::Key_O)};
    static inline const QKeySequence kSoftProofingEnable{int(Qt::Key_S)};
    static inline const QKeySequence kStars1{int(Qt::Key_1)};
    static inline const QKeySequence kStars2{int(Qt::Key_2)};
    static inline const QKeySequence kStars3{int(Qt::Key_3)};
    static inline const QKeySequence kStars4{int(Qt::Key_4)};
    static inline const QKeySequence kStars5{int(Qt::Key_5)};
    // Equal and Plus are two entries for one direction because many layouts put both signs on one
    // key: without Shift it reports Equal, while the keypad reports Plus. kZoomInEqual and
    // kZoomInPlus repeat the pair with Ctrl.
    static inline const QKeySequence kThumbnailsBiggerEqual{int(Qt::Key_Equal)};
    static inline const QKeySequence kThumbnailsBiggerPlus{int(Qt::Key_Plus)};
    static inline const QKeySequence kThumbnailsSmaller{int(Qt::Key_Minus)};
    static inline const QKeySequence kTogglePane1{int(Qt::CTRL) | int(Qt::Key_1)};
    static inline const QKeySequence kTogglePane2{int(Qt::CTRL) | int(Qt::Key_2)};
    static inline const QKeySequence kTogglePane3{int(Qt::CTRL) | int(Qt::Key_3)};
    static inline const QKeySequence kTogglePane4{int(Qt::CTRL) | int(Qt::Key_4)};
    static inline const QKeySequence kTogglePane5{int(Qt::CTRL) | int(Qt::Key_5)};
    static inline const QKeySequence kTogglePane6{int(Qt::CTRL) | int(Qt::Key_6)};
    static inline const QKeySequence kTogglePane7{int(Qt::CTRL) | int(Qt::Key_7)};
    static inline const QKeySequence kTogglePane8{int(Qt::CTRL) | int(Qt::Key_8)};
    static inline const QKeySequence kTogglePane9{int(Qt::CTRL) | int(Qt::Key_9)};
    static inline const QKeySequence kTogglePanelLeft{int(Qt::Key_Tab)};
    // Qt usually reports this press as Key_Backtab, not Key_Tab. Its shortcut matching allows for
    // that, but code that compares key events by hand must do so too.
    static inline const QKeySequence kTogglePanelLeftAndRight{int(Qt::SHIFT) | int(Qt::Key_Tab)};
    static inline const QKeySequence kTogglePanelRight{int(Qt::CTRL) | int(Qt::Key_Tab)};
    static inline const QKeySequence kUndo{int(Qt::CTRL) | int(Qt::Key_Z)};
    static inline const QKeySequence kViewModeCompare{int(Qt::Key_C)};
    static inline const QKeySequence kViewModeFilmstrip{int(Qt::Key_F)};
    static inline const QKeySequence kViewModeMap{int(Qt::Key_M)};
    static inline const QKeySequence kViewModePhoto{int(Qt::Key_E)};
    static inline const QKeySequence kViewModeThumbnail{int(Qt::Key_G)};
    static inline const QKeySequence kWindowFullScreen{int(Qt::Key_F11)};
    static inline const QKeySequence kWindowMinimize{int(Qt::CTRL) | int(Qt::Key_M)};
    static inline const QKeySequence kYellow{int(Qt::Key_7)};
    // Ctrl+1 is also kTogglePane1, so the two need separate contexts; kZoomFitToScreen on Ctrl+0
    // has no such partner, as the panes start at 1.
    static inline const QKeySequence kZoomActualPixels{int(Qt::CTRL) | int(Qt::Key_1)};
    static inline const QKeySequence kZoomFitToScreen{int(Qt::CTRL) | int(Qt::Key_0)};
    static inline const QKeySequence kZoomInEqual{int(Qt::CTRL) | int(Qt::Key_Equal)};
    static inline const QKeySequence kZoomInPlus{int(Qt::CTRL) | int(Qt::Key_Plus)};
    static inline const QKeySequence kZoomOut{int(Qt::CTRL) | int(Qt::Key_Minus)};
};
