#pragma once
// The module host: everything a module may ask of the application frame.
// The main window implements it and hands it to every module at start-up;
// from then on a module reaches the frame only through these operations. It
// fills pages, tabs, panes and tool wells of the window, adds its menus,
// switches the window's view layout, reads and changes the preview state,
// asks for documents and reaches shared services.
//
// One operation per meaning. Modules written at different times call some
// operations by other names; those names are thin, non-virtual aliases
// declared right beside the operation they stand for, so every caller
// compiles against this one interface and a host implements each meaning
// once.
//
// Every operation has a default that does nothing: it answers 1025 (not
// supported), null, false or an empty value, and logs once per operation and
// process that the host does not provide it. No default answers success for
// work it did not do. A host overrides what it provides; test hosts override
// only what a test needs.
//
// Ownership: widgets and objects answered are the host's and are borrowed
// for the call unless an operation says otherwise. Documents answered by
// documentAt and targetDocument are borrowed; createDocument answers one
// reference, given back with releaseDocument.
//
// GUI thread only.

#include <QColor>
#include <QKeySequence>
#include <QList>
#include <QPair>
#include <QString>

#include <cstdint>
#include <functional>

#include "vx/core/VXResult.h"
#include "vx/corefoundation/CFBase.h"
#include "vx/framework/VXPreviewDisplayMode.h"
#include "vx/moduleframework/KMFRunInfo.h"

class QAbstractButton;
class QAction;
class QMenu;
class QObject;
class QWidget;
class IVXPreferences;
class IVXPresetBrowser;
class KMFAssetMgr;
class KMFCursorChanger;
class KMFDoc;
struct KMFExportItem;
class KMFFilmstrip;
class KMFNavigatorCtrlr;
class KMFSettings;
class KMFTool;
class KMFToolManager;
class SXBrowseServices;
class TessolButton;
class TessolCheckBox;
class TessolColorButton;
class TessolComboBox;
class TessolLikeDislikeWidget;
class TessolPaneBase;
class TessolPaneControlsWidget;
class TessolPanes;
class TessolRatingWidget;
class TessolSmallBigSliderWidget;
class TessolSortComboBox;
class TessolToolButton;
class TessolViewModeWidget;
class VXBackgroundTaskMgr;
class VXCoreViewController;
class VXQtPath;
struct VXColorProfile;
struct VXDoc;
struct VXRect;

// A tool button and the options widget of the tool it selects.
using KMFToolButtonEntry = QPair<TessolToolButton*, QWidget*>;
using KMFToolButtonList = QList<KMFToolButtonEntry>;

// The tool wells a module may add buttons to, by number.
enum KMFToolWell : int32_t {
    kKMFToolWellUtility = 0,     // right bumper, under the module buttons
    kKMFToolWellLeftBottom = 1,  // left bumper, bottom
    kKMFToolWellRightBottom = 2, // right bumper, bottom
    kKMFToolWellLeftFooter = 3,  // footer, left end
    kKMFToolWellRightFooter = 4, // footer, right end
    kKMFToolWellCount = 5,
};

// The ways a module leaves an edit session (endEditSession).
enum KMFEditSessionExit : int32_t {
    kKMFEditSessionCancel = 1,
    kKMFEditSessionApply = 2,
    kKMFEditSessionKeepSettings = 3,
};

// A message for the application's message area: its text and what to call
// when the user has dealt with it (the button chosen; may be empty).
struct KMFAppMessage {
    QString text;
    std::function<void(int)> completion;
};

// Processing states of setProcessingState: 0 idle; 1 to 3 the module's busy
// states (1 the right page locked, 2 also the footer, 3 also the tool well).
enum KMFProcessingState : int32_t {
    kKMFProcessingIdle = 0,
    kKMFProcessingBusy1 = 1,
    kKMFProcessingBusy2 = 2,
    kKMFProcessingBusy3 = 3,
};

class KMFHost {
public:
    virtual ~KMFHost();

    // ======================================================================
    // Frame, menus and views
    // ======================================================================

    // The main window: the parent of the modules' dialogs, boxes and
    // progress.
    virtual QWidget* mainWindow() { return neutral<QWidget*>("mainWindow"); }
    QWidget* mainWidget() { return mainWindow(); }
    QWidget* mainWindowWidget() { return mainWindow(); }

    // The product's display name (" Beta" appended for beta builds).
    virtual QString productDisplayName() { return neutral<QString>("productDisplayName"); }

    // Re-titles the window for the current target document.
    virtual void updateWindowTitle() { notProvided("updateWindowTitle"); }
    void refreshTitle() { updateWindowTitle(); }

    // Adds a module's menu to the menu bar (and to the shortcut handling);
    // answers the menu bar's action for it, null when nothing was added.
    virtual QAction* addMenu(QMenu*) { return neutral<QAction*>("addMenu"); }
    QAction* addModuleMenu(QMenu* menu) { return addMenu(menu); }
    // Undoes addMenu; the menu is not deleted.
    virtual void removeMenu(QMenu*) { notProvided("removeMenu"); }
    void removeModuleMenu(QMenu* menu) { removeMenu(menu); }

    // Lays the window out for a view (grid, detail, compare, map,
    // non-destructive editing, resize) and remembers it as the current
    // module's last view; the filmstrip button shows only when the filmstrip
    // is available, and the filmstrip hides when it is not.
    virtual void setViewMode(KMFViewIndex, bool filmstripAvailable) {
        (void)filmstripAvailable;
        notProvided("setViewMode");
    }
    // The widget that shows a view: the browse grid, the preview, the map;
    // null for the resize view and unknown indexes.
    virtual QWidget* viewForViewIndex(KMFViewIndex) { return neutral<QWidget*>("viewForViewIndex"); }
    QWidget* browserWidget() { return viewForViewIndex(kKMFViewGrid); }
    QWidget* centralView() { return viewForViewIndex(kKMFViewDetail); }

    // The main preview's view controller.
    virtual VXCoreViewController* viewController() {
        return neutral<VXCoreViewController*>("viewController");
    }
    VXCoreViewController* mainViewController() { return viewController(); }
    VXCoreViewController* coreViewController() { return viewController(); }
    // The navigator's view controller.
    virtual VXCoreViewController* navigatorViewController() {
        return neutral<VXCoreViewController*>("navigatorViewController");
    }
    // The view controller of the secondary display; null while there is none.
    virtual VXCoreViewController* secondViewController() {
        return neutral<VXCoreViewController*>("secondViewController");
    }
    VXCoreViewController* secondaryViewController() { return secondViewController(); }
    // The compare view's widget.
    virtual QWidget* compareView() { return neutral<QWidget*>("compareView"); }
    // The panes of the "My Catalogs" and "Browse" tabs.
    virtual TessolPanes* panes() { return neutral<TessolPanes*>("panes"); }
    // The preset browser of the "Presets" tab; null before it exists.
    virtual IVXPresetBrowser* presetBrowser() { return neutral<IVXPresetBrowser*>("presetBrowser"); }
    IVXPresetBrowser* presetsBrowser() { return presetBrowser(); }
    // The preset browser of the "Filters" tab (the second preset browser).
    virtual IVXPresetBrowser* filterBrowser() { return neutral<IVXPresetBrowser*>("filterBrowser"); }
    IVXPresetBrowser* filtersBrowser() { return filterBrowser(); }
    IVXPresetBrowser* secondPresetBrowser() { return filterBrowser(); }
    // The module filmstrip; null before it exists.
    virtual KMFFilmstrip* filmstrip() { return neutral<KMFFilmstrip*>("filmstrip"); }
    // Whether the window's filmstrip is shown (the setting kept for it), and
    // showing or hiding it (stored, with the splitter sizes of each state).
    virtual bool isFilmstripVisible() const { return neutral<bool>("isFilmstripVisible"); }
    bool isFilmstripShown() const { return isFilmstripVisible(); }
    bool isFilmstripExpanded() const { return isFilmstripVisible(); }
    virtual void setFilmstripVisible(bool) { notProvided("setFilmstripVisible"); }
    void setFilmstripExpanded(bool visible) { setFilmstripVisible(visible); }
    // Whether the window is laid out as the detail view with the filmstrip
    // (its view-mode buttons show that layout), not only the filmstrip's
    // setting.
    virtual bool isFilmstripLayout() const { return neutral<bool>("isFilmstripLayout"); }
    // Shows or hides the left panel.
    virtual void setLeftPanelVisible(bool) { notProvided("setLeftPanelVisible"); }

    // ======================================================================
    // Left tabs, by name ("Catalog", "Browse", "Presets", "Filters" and the
    // modules' own)
    // ======================================================================

    virtual void addLeftTab(const QString& name, const QString& text, QWidget* page, bool flag) {
        (void)name, (void)text, (void)page, (void)flag;
        notProvided("addLeftTab");
    }
    virtual void removeLeftTab(const QString&) { notProvided("removeLeftTab"); }
    virtual void setLeftTabVisible(const QString&, bool) { notProvided("setLeftTabVisible"); }
    void setTabVisible(const QString& name, bool visible) { setLeftTabVisible(name, visible); }
    virtual bool isLeftTabSelected(const QString&) { return neutral<bool>("isLeftTabSelected"); }
    bool isTabSelected(const QString& name) { return isLeftTabSelected(name); }
    virtual void selectLeftTab(const QString&) { notProvided("selectLeftTab"); }
    void selectTab(const QString& name) { selectLeftTab(name); }
    // True when the tab is selected afterwards: already selected, or visible
    // and now selected. A hidden tab answers false and is not selected.
    virtual bool ensureLeftTabSelected(const QString&) { return neutral<bool>("ensureLeftTabSelected"); }
    bool showTab(const QString& name) { return ensureLeftTabSelected(name); }
    virtual QString selectedLeftTabName() { return neutral<QString>("selectedLeftTabName"); }
    QString selectedTabName() { return selectedLeftTabName(); }
    // Connects the tab widget's tabSelected(const QString&) to a receiver's
    // member given by its SLOT() signature; true when a connection was made.
    virtual bool connectLeftTabSelected(QObject*, const char*) {
        return neutral<bool>("connectLeftTabSelected");
    }
    bool connectTabSelected(QObject* receiver, const char* member) {
        return connectLeftTabSelected(receiver, member);
    }
    virtual bool disconnectLeftTabSelected(QObject*, const char*) {
        return neutral<bool>("disconnectLeftTabSelected");
    }
    bool disconnectTabSelected(QObject* receiver, const char* member) {
        return disconnectLeftTabSelected(receiver, member);
    }

    // ======================================================================
    // Right panel, footers and progress
    // ======================================================================

    virtual QWidget* rightPanelStack() { return neutral<QWidget*>("rightPanelStack"); }
    virtual QWidget* rightBrowsePage() { return neutral<QWidget*>("rightBrowsePage"); }
    // The editing modules' page of the right panel (its layout takes the
    // module's own widgets).
    virtual QWidget* rightNDEPage() { return neutral<QWidget*>("rightNDEPage"); }
    QWidget* rightPanelContainer() { return rightNDEPage(); }
    virtual QWidget* rightResizePage() { return neutral<QWidget*>("rightResizePage"); }
    // The footer shows either the show-subfolders option or the metadata
    // controls.
    virtual void showSubfolderOption(bool) { notProvided("showSubfolderOption"); }
    virtual void showMetadataControls(bool) { notProvided("showMetadataControls"); }
    virtual TessolViewModeWidget* viewModeWidget() {
        return neutral<TessolViewModeWidget*>("viewModeWidget");
    }
    // The thumbnail-size slider of the grid.
    virtual TessolSmallBigSliderWidget* gridSizeSlider() {
        return neutral<TessolSmallBigSliderWidget*>("gridSizeSlider");
    }
    virtual TessolSortComboBox* sortComboBox() { return neutral<TessolSortComboBox*>("sortComboBox"); }
    // The navigator's rating, like/dislike and colour-label controls; null
    // without a navigator.
    virtual TessolRatingWidget* ratingWidget() { return neutral<TessolRatingWidget*>("ratingWidget"); }
    virtual TessolLikeDislikeWidget* likeDislikeWidget() {
        return neutral<TessolLikeDislikeWidget*>("likeDislikeWidget");
    }
    virtual TessolColorButton* colorLabelButton() { return neutral<TessolColorButton*>("colorLabelButton"); }
    virtual TessolCheckBox* subfolderCheckbox() { return neutral<TessolCheckBox*>("subfolderCheckbox"); }
    virtual TessolCheckBox* compareLockPanZoomCheckbox() {
        return neutral<TessolCheckBox*>("compareLockPanZoomCheckbox");
    }
    TessolCheckBox* compareLockCheckBox() { return compareLockPanZoomCheckbox(); }
    virtual TessolButton* compareSyncButton() { return neutral<TessolButton*>("compareSyncButton"); }
    // The raw-preview controls of the footer and their combo box (index 0
    // fast, 1 accurate).
    virtual QWidget* previewModeControls() { return neutral<QWidget*>("previewModeControls"); }
    virtual TessolComboBox* previewModeComboBox() { return neutral<TessolComboBox*>("previewModeComboBox"); }
    virtual QWidget* backgroundProgressControls() { return neutral<QWidget*>("backgroundProgressControls"); }
    virtual void setBackgroundProgressVisible(bool) { notProvided("setBackgroundProgressVisible"); }
    // The background task manager; null before the services start.
    virtual VXBackgroundTaskMgr* backgroundTaskMgr() {
        return neutral<VXBackgroundTaskMgr*>("backgroundTaskMgr");
    }
    // The panes of the browse page of the right panel.
    virtual TessolPanes* controlPanes() { return neutral<TessolPanes*>("controlPanes"); }

    // ======================================================================
    // Secondary display, panes and side panels
    // ======================================================================

    // Called with true when the secondary window was shown or finished a
    // preview; an empty function removes it. Dropped when there is no
    // secondary window.
    virtual void setSecondaryWindowCallback(std::function<void(bool)>) {
        notProvided("setSecondaryWindowCallback");
    }
    void setSecondaryDisplayVisibilityCallback(std::function<void(bool)> f) {
        setSecondaryWindowCallback(std::move(f));
    }
    void setSecondaryWindowPreviewCallback(std::function<void(bool)> f) {
        setSecondaryWindowCallback(std::move(f));
    }
    // Shows or hides the secondary display window; the choice is stored.
    virtual void setSecondaryWindowVisible(bool) { notProvided("setSecondaryWindowVisible"); }
    void showSecondaryDisplay(bool show) { setSecondaryWindowVisible(show); }
    void showSecondaryWindow(bool show) { setSecondaryWindowVisible(show); }
    void setDualModeShown(bool show) { setSecondaryWindowVisible(show); }
    virtual bool isSecondaryWindowVisible() { return neutral<bool>("isSecondaryWindowVisible"); }
    bool isSecondaryDisplayVisible() { return isSecondaryWindowVisible(); }
    bool isSecondaryWindowShown() { return isSecondaryWindowVisible(); }
    bool isDualModeShown() { return isSecondaryWindowVisible(); }
    virtual void setSecondaryWindowFullScreen(bool) { notProvided("setSecondaryWindowFullScreen"); }
    void setSecondaryDisplayFullScreen(bool on) { setSecondaryWindowFullScreen(on); }
    void setDualModeFullScreen(bool on) { setSecondaryWindowFullScreen(on); }
    virtual bool isSecondaryWindowFullScreen() { return neutral<bool>("isSecondaryWindowFullScreen"); }
    bool isSecondaryDisplayFullScreen() { return isSecondaryWindowFullScreen(); }
    bool isDualModeFullScreen() { return isSecondaryWindowFullScreen(); }

    // The right panel's panes: the index of the added pane (-1 when refused).
    virtual int addControlsWidget(TessolPaneControlsWidget*) { return neutral<int>("addControlsWidget", -1); }
    virtual void removeControlsWidget(TessolPaneControlsWidget*) { notProvided("removeControlsWidget"); }
    virtual void setPaneVisible(TessolPaneControlsWidget*, bool) { notProvided("setPaneVisible"); }
    virtual void addPane(TessolPaneBase*) { notProvided("addPane"); }
    virtual void removePane(TessolPaneBase*) { notProvided("removePane"); }
    // Shows or hides a widget inside the panes and repaints them.
    virtual void setPaneWidgetVisible(QWidget*, bool) { notProvided("setPaneWidgetVisible"); }
    virtual void setSoloPaneEnabled(bool) { notProvided("setSoloPaneEnabled"); }

    // Side panels: their sizes and expanded states are kept per module.
    virtual void saveSidePanelSizes() { notProvided("saveSidePanelSizes"); }
    virtual void restoreSidePanelSizes() { notProvided("restoreSidePanelSizes"); }
    virtual void setSidePanelsExpanded(bool) { notProvided("setSidePanelsExpanded"); }
    virtual bool isLeftPanelExpanded() { return neutral<bool>("isLeftPanelExpanded"); }
    bool isLeftPanelVisible() { return isLeftPanelExpanded(); }
    virtual void setLeftPanelExpanded(bool) { notProvided("setLeftPanelExpanded"); }
    virtual bool isRightPanelExpanded() { return neutral<bool>("isRightPanelExpanded"); }
    bool isRightPanelVisible() { return isRightPanelExpanded(); }
    virtual void setRightPanelExpanded(bool) { notProvided("setRightPanelExpanded"); }

    // Window states. toggleFullScreen is the user's switch (it ends the
    // full-screen preview first when that shows); toggleWindowFullScreen
    // switches the window alone (what the full-screen preview itself uses).
    virtual void showMinimized() { notProvided("showMinimized"); }
    virtual void showMaximized() { notProvided("showMaximized"); }
    virtual void toggleFullScreen() { notProvided("toggleFullScreen"); }
    virtual void toggleWindowFullScreen() { notProvided("toggleWindowFullScreen"); }
    virtual bool isFullScreen() const { return neutral<bool>("isFullScreen"); }

    // The widgets the full-screen preview borrows: the main preview (the
    // core view's widget), the tool-options area above it and the window's
    // central widget it lays its own window over; and the tool-options
    // stack's non-destructive editing page, shown again when the area
    // comes back.
    virtual QWidget* coreView() const { return neutral<QWidget*>("coreView"); }
    virtual QWidget* previewTopMiddleArea() const { return neutral<QWidget*>("previewTopMiddleArea"); }
    virtual QWidget* frameCentralWidget() const { return neutral<QWidget*>("frameCentralWidget"); }
    virtual void showToolOptionsNDEPage() { notProvided("showToolOptionsNDEPage"); }
    // Mask overlay on or off (see the view toggles below).
    virtual void toggleMaskMode() { notProvided("toggleMaskMode"); }

    // ======================================================================
    // Documents
    // ======================================================================

    virtual int documentCount() { return neutral<int>("documentCount"); }
    // Borrowed; null for an index out of range.
    virtual KMFDoc* documentAt(int) { return neutral<KMFDoc*>("documentAt"); }
    // The target document, borrowed; null when none.
    virtual KMFDoc* targetDocument() { return neutral<KMFDoc*>("targetDocument"); }
    KMFDoc* currentDocument() { return targetDocument(); }

    // ======================================================================
    // Tool buttons and tool wells
    // ======================================================================

    // Adds a group of tool buttons to the current module's tool bar: one
    // button stands alone (style 7); several are styled first, middle and
    // last (8, 9, 10), and the label text goes to the last (or only) one.
    virtual void addToolButtons(const KMFToolButtonList&, const QString& label) {
        (void)label;
        notProvided("addToolButtons");
    }
    virtual void removeToolButtons(const KMFToolButtonList&) { notProvided("removeToolButtons"); }
    // A group of tools behind one button of the tool bar.
    virtual void addNestedToolButton(const KMFToolButtonList&, const QString& label) {
        (void)label;
        notProvided("addNestedToolButton");
    }
    void addToolGroup(const KMFToolButtonList& buttons, const QString& label) {
        addNestedToolButton(buttons, label);
    }
    // Answers the button that held the group; null when there was none.
    virtual QWidget* removeNestedToolButtons(const KMFToolButtonList&) {
        return neutral<QWidget*>("removeNestedToolButtons");
    }
    QWidget* removeToolGroup(const KMFToolButtonList& buttons) { return removeNestedToolButtons(buttons); }
    // The options widget shown for the current tool.
    virtual void setCurrentToolOptions(QWidget*) { notProvided("setCurrentToolOptions"); }
    // Non-zero keeps the tool wells enabled while no document is open.
    virtual void setToolsEnabledWithoutDoc(int) { notProvided("setToolsEnabledWithoutDoc"); }
    // Appends a button to a tool well (0 to 4); other wells are ignored.
    virtual void addToolWellButton(TessolToolButton*, int well) {
        (void)well;
        notProvided("addToolWellButton");
    }
    // Inserts a button into a tool well at a position.
    virtual void insertToolWellButton(TessolToolButton*, int well, int position) {
        (void)well, (void)position;
        notProvided("insertToolWellButton");
    }
    void addModuleButton(TessolToolButton* button, int well, int position) {
        insertToolWellButton(button, well, position);
    }
    // Takes an item out of a tool well; the item stays alive. Modules leave
    // a well through KMFRetireToolWellItem, which also disposes of it.
    virtual void removeToolWellItem(QWidget*, int well) {
        (void)well;
        notProvided("removeToolWellItem");
    }
    // Whether tool-well buttons show their labels (stored setting).
    virtual bool toolButtonLabelsVisible() { return neutral<bool>("toolButtonLabelsVisible"); }
    bool toolWellButtonLabelsVisible() { return toolButtonLabelsVisible(); }
    bool bumperLabelsShown() { return toolButtonLabelsVisible(); }
    virtual void setToolButtonLabelsVisible(bool) { notProvided("setToolButtonLabelsVisible"); }
    void setToolWellButtonLabelsVisible(bool visible) { setToolButtonLabelsVisible(visible); }
    void setBumperLabelsShown(bool visible) { setToolButtonLabelsVisible(visible); }

    // ======================================================================
    // View toggles: display mode, mask displays, preview, soft proof and
    // background. At most one mask display is on at a time.
    // ======================================================================

    virtual int connectDisplayModeButton() {
        return neutral<int>("connectDisplayModeButton", kVXErrNotSupported);
    }
    // Also returns the display mode to a single view.
    virtual bool disconnectDisplayModeButton() { return neutral<bool>("disconnectDisplayModeButton"); }
    virtual void connectMaskModeButton() { notProvided("connectMaskModeButton"); }
    virtual bool disconnectMaskModeButton() { return neutral<bool>("disconnectMaskModeButton"); }
    virtual void refreshMaskModeButton() {}
    virtual void setMaskModeButtonChecked(bool) { notProvided("setMaskModeButtonChecked"); }
    virtual void setMaskModeButtonEnabled(bool) { notProvided("setMaskModeButtonEnabled"); }
    virtual void setMaskOverlayVisible(bool) { notProvided("setMaskOverlayVisible"); }
    void setMaskPreviewMode(bool on) { setMaskOverlayVisible(on); }
    virtual bool isMaskOverlayVisible() { return neutral<bool>("isMaskOverlayVisible"); }
    bool maskPreviewMode() { return isMaskOverlayVisible(); }
    virtual void connectSoftProofButton() { notProvided("connectSoftProofButton"); }
    virtual bool disconnectSoftProofButton() { return neutral<bool>("disconnectSoftProofButton"); }
    virtual void setSoftProofButtonEnabled(bool) { notProvided("setSoftProofButtonEnabled"); }
    virtual void setSoftProofEnabled(bool) { notProvided("setSoftProofEnabled"); }
    void setSoftProof(bool on) { setSoftProofEnabled(on); }
    virtual void toggleSoftProof() { notProvided("toggleSoftProof"); }
    void toggleSoftProofing() { toggleSoftProof(); }
    virtual bool isSoftProofEnabled() { return neutral<bool>("isSoftProofEnabled"); }
    bool isSoftProofingEnabled() { return isSoftProofEnabled(); }
    virtual void setSoftProofProfileName(const QString&) { notProvided("setSoftProofProfileName"); }
    void setSoftProofProfile(const QString& name) { setSoftProofProfileName(name); }
    virtual QString softProofProfileName() { return neutral<QString>("softProofProfileName"); }
    // 1 perceptual, 2 relative colorimetric.
    virtual void setSoftProofRenderIntent(int) { notProvided("setSoftProofRenderIntent"); }
    void setRenderIntent(int intent) { setSoftProofRenderIntent(intent); }
    virtual int softProofRenderIntent() { return neutral<int>("softProofRenderIntent"); }
    int renderIntent() { return softProofRenderIntent(); }
    virtual void setSoftProofSimulatePaperAndInk(bool) { notProvided("setSoftProofSimulatePaperAndInk"); }
    void setSimulatePaperAndInk(bool on) { setSoftProofSimulatePaperAndInk(on); }
    virtual bool softProofSimulatePaperAndInk() { return neutral<bool>("softProofSimulatePaperAndInk"); }
    bool simulatePaperAndInk() { return softProofSimulatePaperAndInk(); }
    virtual void setSoftProofGamutCheck(bool) { notProvided("setSoftProofGamutCheck"); }
    void setGamutWarning(bool on) { setSoftProofGamutCheck(on); }
    virtual bool softProofGamutCheck() { return neutral<bool>("softProofGamutCheck"); }
    bool gamutWarning() { return softProofGamutCheck(); }
    virtual void setClippingMaskVisible(bool) { notProvided("setClippingMaskVisible"); }
    void setClippingView(bool on) { setClippingMaskVisible(on); }
    virtual bool isClippingMaskVisible() { return neutral<bool>("isClippingMaskVisible"); }
    bool isClippingShown() { return isClippingMaskVisible(); }
    virtual void setFocusPeakingMaskVisible(bool) { notProvided("setFocusPeakingMaskVisible"); }
    virtual bool isFocusPeakingMaskVisible() { return neutral<bool>("isFocusPeakingMaskVisible"); }
    bool isFocusMaskShown() { return isFocusPeakingMaskVisible(); }
    // The before/after button: installing makes the overlay shown over the
    // view while the unedited image is shown; the receiver's member (a
    // SLOT() signature, may be null) is told of clicks too.
    virtual void installPreviewButton(QObject*, const char*) { notProvided("installPreviewButton"); }
    void installPreviewOffOverlay(QObject* receiver, const char* member) {
        installPreviewButton(receiver, member);
    }
    virtual bool removePreviewButton() { return neutral<bool>("removePreviewButton"); }
    bool removePreviewOffOverlay() { return removePreviewButton(); }
    virtual void setPreviewButtonState(bool previewOn, bool updateOverlay) {
        (void)previewOn, (void)updateOverlay;
        notProvided("setPreviewButtonState");
    }
    void updatePreviewButton(bool previewOn, bool updateOverlay) {
        setPreviewButtonState(previewOn, updateOverlay);
    }
    virtual void setPreviewButtonEnabled(bool) { notProvided("setPreviewButtonEnabled"); }
    // True: the preview shows the edited image; false: the unedited one.
    virtual void setPreviewEnabled(bool) { notProvided("setPreviewEnabled"); }
    void setPreviewOn(bool on) { setPreviewEnabled(on); }
    void setPreviewMode(bool on) { setPreviewEnabled(on); }
    virtual bool isPreviewEnabled() { return neutral<bool>("isPreviewEnabled"); }
    bool isPreviewOn() { return isPreviewEnabled(); }
    bool isPreviewShown() { return isPreviewEnabled(); }
    // (Some callers read the display mode as "previewMode"; that is
    // displayMode. previewMode here is the before/after state.)
    bool previewMode() { return isPreviewEnabled(); }
    virtual void setDisplayModeButtonEnabled(bool) { notProvided("setDisplayModeButtonEnabled"); }
    virtual VXPreviewDisplayMode displayMode() {
        return neutral<VXPreviewDisplayMode>("displayMode", kVXPreviewDisplayModeSingle);
    }
    // False without a target document (nothing changes then).
    virtual bool setDisplayMode(VXPreviewDisplayMode, bool) { return neutral<bool>("setDisplayMode"); }
    virtual void setPreviewBackgroundColor(const QColor&) { notProvided("setPreviewBackgroundColor"); }
    void setBackgroundColor(const QColor& color) { setPreviewBackgroundColor(color); }
    virtual QColor previewBackgroundColor() { return neutral<QColor>("previewBackgroundColor"); }
    // The preset background colours.
    virtual QColor blackBackgroundColor() { return QColor(0, 0, 0); }
    QColor blackColor() { return blackBackgroundColor(); }
    virtual QColor whiteBackgroundColor() { return QColor(255, 255, 255); }
    QColor whiteColor() { return whiteBackgroundColor(); }
    virtual QColor grayBackgroundColor() { return QColor(128, 128, 128); }
    QColor lightGrayBackgroundColor() { return grayBackgroundColor(); }
    QColor lightGrayColor() { return grayBackgroundColor(); }
    virtual QColor darkBackgroundColor() { return QColor(20, 20, 20); }
    QColor darkGrayBackgroundColor() { return darkBackgroundColor(); }
    QColor darkGrayColor() { return darkBackgroundColor(); }
    // The setting "ApplyLensCorrectionToRaw".
    virtual bool applyLensCorrectionToRaw() { return neutral<bool>("applyLensCorrectionToRaw"); }
    // Whether the target document's view checks clipping / focus in the
    // current display mode, and showing the mask while a key is held (only
    // with a document shown in a view).
    virtual bool clippingEnabled() { return neutral<bool>("clippingEnabled"); }
    virtual void enableClippingMask(bool) { notProvided("enableClippingMask"); }
    void showClippingWhileHeld(bool on) { enableClippingMask(on); }
    virtual bool focusPeakingEnabled() { return neutral<bool>("focusPeakingEnabled"); }
    virtual void enableFocusPeakingMask(bool) { notProvided("enableFocusPeakingMask"); }

    // ======================================================================
    // Tools, modules and services
    // ======================================================================

    // The target document's cursor changer and tool manager; null without a
    // target document.
    virtual KMFCursorChanger* cursorChanger() { return neutral<KMFCursorChanger*>("cursorChanger"); }
    virtual KMFToolManager* toolManager() { return neutral<KMFToolManager*>("toolManager"); }
    // The target document's current tool; null without one.
    virtual KMFTool* currentTool() { return neutral<KMFTool*>("currentTool"); }
    // Ends the current module's edit session (1 cancel, 2 apply, 3 keep the
    // settings); with 2 the target document is marked modified and answered
    // (borrowed), otherwise null.
    virtual KMFDoc* endEditSession(int exitMode) {
        (void)exitMode;
        return neutral<KMFDoc*>("endEditSession");
    }
    KMFDoc* endSession(int exitMode) { return endEditSession(exitMode); }
    KMFDoc* endModule(int exitMode) { return endEditSession(exitMode); }
    // Enables the footer's Done, Cancel and Reset All buttons.
    virtual void setSaveCloseEnabled(bool) { notProvided("setSaveCloseEnabled"); }
    // Checks a button of the current tool bar; silent (the second
    // argument): without the bar's signals, and the options change the
    // check brings is skipped once.
    virtual void setToolButtonChecked(QAbstractButton*, bool) { notProvided("setToolButtonChecked"); }
    // Checks the current tool bar's first button of a tool code (its
    // class's) and shows that tool's options.
    virtual void checkToolButton(uint32_t code) {
        (void)code;
        notProvided("checkToolButton");
    }
    // The browse services; the host keeps one reference to the object set.
    virtual SXBrowseServices* browseServices() { return neutral<SXBrowseServices*>("browseServices"); }
    virtual void setBrowseServices(SXBrowseServices*) { notProvided("setBrowseServices"); }
    // Help, learning and updates.
    virtual void checkForUpdates(bool interactive) {
        (void)interactive;
        notProvided("checkForUpdates");
    }
    // Runs the Preferences dialog at a page (-1 the default, 5 cloud sync, 6
    // Auto Mark) unless one is open. 0 when the dialog ran or was open
    // already.
    virtual int showPreferences(int page) {
        (void)page;
        return neutral<int>("showPreferences", kVXErrNotSupported);
    }
    virtual void openUserGuide() { notProvided("openUserGuide"); }
    virtual void showLernix() { notProvided("showLernix"); }
    void showLearningPage() { showLernix(); }
    virtual void openTraining() { notProvided("openTraining"); }
    virtual void openContactSupport() { notProvided("openContactSupport"); }
    // Opens the log file with the system's viewer: 0, -1 when the system
    // cannot open it, or a result code.
    virtual int showLogFile() { return neutral<int>("showLogFile", kVXErrNotSupported); }
    virtual void showAppMessage(int kind, const KMFAppMessage& message, int option) {
        (void)kind, (void)message, (void)option;
        notProvided("showAppMessage");
    }
    virtual void showShortcutsDialog() { notProvided("showShortcutsDialog"); }
    void showKeyboardShortcuts() { showShortcutsDialog(); }
    // Usage analytics: allowed by the product and the user.
    virtual bool isAnalyticsEnabled() { return neutral<bool>("isAnalyticsEnabled"); }
    bool analyticsOffered() { return isAnalyticsEnabled(); }
    bool isAnalyticsAvailable() { return isAnalyticsEnabled(); }
    bool isProductImprovementOffered() { return isAnalyticsEnabled(); }
    virtual void updateAnalyticsPrivacy() { notProvided("updateAnalyticsPrivacy"); }
    virtual KMFAssetMgr* assetMgr() { return neutral<KMFAssetMgr*>("assetMgr"); }
    KMFAssetMgr* assetManager() { return assetMgr(); }
    // Adds a module environment's page to the window (replacing the entry
    // of an earlier page of that name); 0, or 1026 for a null page.
    virtual int addEnvironmentPage(const QString& name, QWidget* page) {
        (void)name, (void)page;
        return neutral<int>("addEnvironmentPage", kVXErrNotSupported);
    }
    int addModuleView(const QString& name, QWidget* page) { return addEnvironmentPage(name, page); }
    // Creates a layered document (bounds, colour mode, profile, depth, plane
    // count, density unit, horizontal and vertical resolution); *doc gets
    // the document with one reference, or null.
    virtual VXResult createDocument(const VXRect& bounds, int32_t mode, VXColorProfile* profile,
                                    int32_t depth, int32_t planes, int32_t densityUnit, double hRes,
                                    double vRes, KMFDoc** doc) {
        (void)bounds, (void)mode, (void)profile, (void)depth, (void)planes, (void)densityUnit, (void)hRes,
            (void)vRes;
        if (doc) *doc = nullptr;
        return neutral<VXResult>("createDocument", kVXErrNotSupported);
    }
    virtual void releaseDocument(KMFDoc*) { notProvided("releaseDocument"); }
    // Saves the target document with preset data (may be null); 1026
    // without a target document.
    virtual VXResult saveTargetDocumentWithPreset(CFDataRef) {
        return neutral<VXResult>("saveTargetDocumentWithPreset", kVXErrNotSupported);
    }
    // Saves a library document through the application's save.
    virtual VXResult saveDocument(VXDoc*, bool) {
        return neutral<VXResult>("saveDocument", kVXErrNotSupported);
    }
    // Exports photos; renders when render is set; quiet keeps the export
    // dialog's questions away.
    virtual VXResult exportPhotos(const QList<KMFExportItem*>&, bool render, bool quiet) {
        (void)render, (void)quiet;
        return neutral<VXResult>("exportPhotos", kVXErrNotSupported);
    }
    virtual void print() { notProvided("print"); }
    // Usage analytics of features; each does nothing unless analytics are
    // allowed.
    virtual void trackFeature(const QString&) { notProvided("trackFeature"); }
    void trackEvent(const QString& feature) { trackFeature(feature); }
    void trackAnalyticsEvent(const QString& feature) { trackFeature(feature); }
    void trackModule(const QString& module) { trackFeature(module); }
    virtual bool trackFeatureOncePerRun(const QString&) { return neutral<bool>("trackFeatureOncePerRun"); }
    virtual bool trackFeatureStart(const QString&) { return neutral<bool>("trackFeatureStart"); }
    bool startAnalyticsTimer(const QString& feature) { return trackFeatureStart(feature); }
    virtual bool trackFeatureStop(const QString&) { return neutral<bool>("trackFeatureStop"); }
    bool stopAnalyticsTimer(const QString& feature) { return trackFeatureStop(feature); }
    virtual void trackFeatureValue(const QString&, int) { notProvided("trackFeatureValue"); }
    // Catalog backup and restore with the window as parent.
    virtual VXResult restoreCatalogBackup() {
        return neutral<VXResult>("restoreCatalogBackup", kVXErrNotSupported);
    }
    VXResult restoreData() { return restoreCatalogBackup(); }
    virtual VXResult backupCatalog() { return neutral<VXResult>("backupCatalog", kVXErrNotSupported); }
    VXResult backupData() { return backupCatalog(); }
    virtual void showBruskoExample() { notProvided("showBruskoExample"); }
    // A deliberate crash for the crash reporter (refused where crash
    // reporting is not built).
    virtual void testCrash() { notProvided("testCrash"); }
    virtual void importPresets() { notProvided("importPresets"); }
    virtual void exportPresetCategory(const QString& category, const VXQtPath& target) {
        (void)category, (void)target;
        notProvided("exportPresetCategory");
    }
    // The folder edited documents were last saved to, as a new string (the
    // caller releases it); null when none.
    virtual CFStringRef lastEditFolder() { return neutral<CFStringRef>("lastEditFolder"); }
    CFStringRef editedDocumentsFolder() { return lastEditFolder(); }
    // Whether a file can be created in a folder.
    virtual bool canWriteToLocation(const QString&) { return neutral<bool>("canWriteToLocation"); }
    // Widgets of the layers and resize layout's left group page.
    virtual void addCOBPageWidget(QWidget*) { notProvided("addCOBPageWidget"); }
    virtual void removeCOBPageWidget(QWidget*) { notProvided("removeCOBPageWidget"); }
    // The preferences the framework's services read by key.
    virtual IVXPreferences* settingsWrapper() { return neutral<IVXPreferences*>("settingsWrapper"); }
    IVXPreferences* preferences() { return settingsWrapper(); }
    IVXPreferences* settingsObject() { return settingsWrapper(); }
    // The application's settings store.
    virtual KMFSettings* settingsStore() { return neutral<KMFSettings*>("settingsStore"); }
    virtual void setCloseSaveButtonsEnabled(bool) { notProvided("setCloseSaveButtonsEnabled"); }
    // Whether a widget lies in the module area of the window (below its top
    // part, outside the background-progress controls). False for null.
    virtual bool isInsideTopWidget(QWidget*) { return neutral<bool>("isInsideTopWidget"); }
    bool isInModuleArea(QWidget* widget) { return isInsideTopWidget(widget); }
    // Refreshes the Sync button's face from the current module.
    virtual void updateSyncButton() { notProvided("updateSyncButton"); }
    virtual QWidget* toolWellNDE() { return neutral<QWidget*>("toolWellNDE"); }
    // The Reset All button reads "Reset All" (all) or "Reset Layer".
    virtual void setResetAllMode(bool) { notProvided("setResetAllMode"); }
    void setResetButtonForAll(bool all) { setResetAllMode(all); }
    virtual void setResetAllEnabled(bool) { notProvided("setResetAllEnabled"); }
    // Enables the frame for a module's work state (KMFProcessingState).
    virtual void setProcessingState(int) { notProvided("setProcessingState"); }
    void setModuleMode(int state) { setProcessingState(state); }
    virtual KMFNavigatorCtrlr* navigatorCtrlr() { return neutral<KMFNavigatorCtrlr*>("navigatorCtrlr"); }
    KMFNavigatorCtrlr* navigatorController() { return navigatorCtrlr(); }
    virtual TessolSmallBigSliderWidget* smoothZoomSlider() {
        return neutral<TessolSmallBigSliderWidget*>("smoothZoomSlider");
    }
    TessolSmallBigSliderWidget* zoomSlider() { return smoothZoomSlider(); }
    // The group buttons above the left panel (layers and resize layouts).
    virtual void setGroupButtons(int) { notProvided("setGroupButtons"); }
    virtual QAbstractButton* groupButton(int) { return neutral<QAbstractButton*>("groupButton"); }
    virtual void clickGroupButton(int) { notProvided("clickGroupButton"); }
    virtual void showCOBPage() { notProvided("showCOBPage"); }

protected:
    // Logs once per operation and process that this host does not provide
    // the operation.
    static void notProvided(const char* operation);
    template <typename T> static T neutral(const char* operation, T value = T()) {
        notProvided(operation);
        return value;
    }
};

// The road out of a tool well for a module's button: out of the well (when
// there is a host), hidden, and deleted once the event being handled is over
// (TessolRetireWidget), since the removal often runs inside the button's own
// click. The caller drops its pointer.
void KMFRetireToolWellItem(KMFHost* host, QWidget* item, int well);
