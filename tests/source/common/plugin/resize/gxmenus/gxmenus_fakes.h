/*
 * Plays the part of everything the menu controller talks to, so a test can set the module's state,
 * open or trigger a menu, and read back what happened. Target is the hub: it owns the host, the
 * undo stack and the two slot objects and hands out their addresses, so it has to outlive the
 * controller it is given to. State goes in through plain public fields that the overrides return;
 * effects come out as counters, recorded ids or changed host fields. A changed field sends no
 * signal, so a menu shows it only once something asks for it again.
 */
#pragma once
// A recording module and host for the menu tests: the module answers what a
// test sets and counts the commands the menus run; the host keeps the menu
// bar's menus and the view state the menus read and change.

#include <QList>
#include <QMenu>
#include <QObject>
#include <QStringList>
#include <QUndoCommand>
#include <map>
#include <memory>

#include "gxmenus.h"
#include "gxmenutarget.h"
#include "vx/framework/VXExploreKey.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/moduleframework/KMFUndoStack.h"

namespace gxmenutest {

// The controller's command slots the menus connect to by name; a few are
// left out on purpose (onManageExtras) to show a missing command.
class Commands : public QObject {
    Q_OBJECT
public:
    // Keyed by the slot's own name. A missing key reads as 0 through operator[], so a test can
    // compare the count of a slot that did not run; such a read also inserts the key, so the map's
    // size is no measure of what ran.
    std::map<QString, int> calls;
    QStringList presetsExported;

public slots:
    // Since the connection is made by name, renaming a slot here still compiles but leaves its
    // entry without a command, and the menus then keep that entry disabled.
    void onQuickExport() { ++calls["onQuickExport"]; }
    void onExport() { ++calls["onExport"]; }
    // Only counts: the Target's undo stack does not move when the Undo or Redo entry is triggered.
    void onUndoMenuSlot() { ++calls["onUndoMenuSlot"]; }
    void onRedoMenuSlot() { ++calls["onRedoMenuSlot"]; }
    // Keeps the id instead of a count, so a test sees which preset was passed on and in what
    // order.
    void onExportWithPreset(const QString& id) { presetsExported.append(id); }
    void onAbout() { ++calls["onAbout"]; }
    void onBrowseOnlineHelp() { ++calls["onBrowseOnlineHelp"]; }
    void onExportWithPreviousSlot() { ++calls["onExportWithPreviousSlot"]; }
    void onLernix() { ++calls["onLernix"]; }
    void onPreferences() { ++calls["onPreferences"]; }
    void onPrint() { ++calls["onPrint"]; }
    void onProvideFeedback() { ++calls["onProvideFeedback"]; }
    void onQuit() { ++calls["onQuit"]; }
    void onShowAndHideLeftAndRightPanels() { ++calls["onShowAndHideLeftAndRightPanels"]; }
    void onShowClippingView() { ++calls["onShowClippingView"]; }
    void onShowHideRightPanel() { ++calls["onShowHideRightPanel"]; }
    void onShowHideLeftPanel() { ++calls["onShowHideLeftPanel"]; }
    void onShowQVBMenuSlot() { ++calls["onShowQVBMenuSlot"]; }
    void onShowLog() { ++calls["onShowLog"]; }
    void onCheckForUpdates() { ++calls["onCheckForUpdates"]; }
    void onHelpImproveTessolProducts() { ++calls["onHelpImproveTessolProducts"]; }
    void onToggleAlgorithmExpanded() { ++calls["onToggleAlgorithmExpanded"]; }
    void onToggleDocumentSizeExpanded() { ++calls["onToggleDocumentSizeExpanded"]; }
    void onToggleFilmGrainExpanded() { ++calls["onToggleFilmGrainExpanded"]; }
    void onToggleGalleryWrapExpanded() { ++calls["onToggleGalleryWrapExpanded"]; }
    void onTogglePixelDimensionsExpanded() { ++calls["onTogglePixelDimensionsExpanded"]; }
    void onToggleSharpeningExpanded() { ++calls["onToggleSharpeningExpanded"]; }
    void onToggleTilingExpanded() { ++calls["onToggleTilingExpanded"]; }
    void onVideoTutorials() { ++calls["onVideoTutorials"]; }
    void toggleFullScreen() { ++calls["toggleFullScreen"]; }
    void toggleMinimizeScreen() { ++calls["toggleMinimizeScreen"]; }
    void toggleNavigatorPaneExpansionSlot() { ++calls["toggleNavigatorPaneExpansionSlot"]; }
    void toggleZoomScreen() { ++calls["toggleZoomScreen"]; }

signals:
    // Emitted by the tests themselves to ask for a validation of the Edit menu without opening it.
    void validateEditMenu();
};

// A receiver of its own, reached through Target::view() and absent from commandReceivers(), so a
// test can tell whether an entry went to the view or to the module's commands.
class View : public QObject {
    Q_OBJECT
public:
    int zoomIns = 0;
    std::map<QString, int> calls;
public slots:
    void zoomInSlot() { ++zoomIns; }
    void applySlot() { ++calls["applySlot"]; }
    void cancelSlot() { ++calls["cancelSlot"]; }
    void zoomOutSlot() { ++calls["zoomOutSlot"]; }
    void zoomFitSlot() { ++calls["zoomFitSlot"]; }
    void zoomActualSizeSlot() { ++calls["zoomActualSizeSlot"]; }
    void onBlackBackgroundSlot() { ++calls["onBlackBackgroundSlot"]; }
    void onDarkGrayBackgroundSlot() { ++calls["onDarkGrayBackgroundSlot"]; }
    void onLightGrayBackgroundSlot() { ++calls["onLightGrayBackgroundSlot"]; }
    void onWhiteBackgroundSlot() { ++calls["onWhiteBackgroundSlot"]; }
    void onToggleSoloModeSlot() { ++calls["onToggleSoloModeSlot"]; }
    void debugCreateUndoDockWidget() { ++calls["debugCreateUndoDockWidget"]; }
};

// Setters write the same fields the getters return, so what a menu entry changes here is what the
// next validation reads.
class Host : public KMFHost {
public:
    // In the order the menus were added, which is the order the tests expect on the bar. The
    // pointers are borrowed; the host deletes nothing.
    QList<QMenu*> bar;
    int removals = 0;
    QString profile = QStringLiteral("None");
    // Counts calls, not changes: setting the name that is already current still adds one, which
    // lets a test tell "not set" from "set to the same".
    int profileSets = 0;
    int intent = 1;
    bool proof = false, gamut = false, paper = false, clipping = false;
    bool left = true, right = true;
    QColor background = QColor(20, 20, 20);

    QAction* addMenu(QMenu* menu) override {
        bar.append(menu);
        return menu->menuAction();
    }
    void removeMenu(QMenu* menu) override {
        // Counted even when the menu is not on the bar, so a needless removal shows up in the
        // total.
        ++removals;
        bar.removeAll(menu);
    }
    QWidget* mainWindow() override { return nullptr; }
    QString productDisplayName() override { return QStringLiteral("Scalora"); }
    void setSoftProofProfileName(const QString& name) override {
        ++profileSets;
        profile = name;
    }
    QString softProofProfileName() override { return profile; }
    int softProofRenderIntent() override { return intent; }
    void setSoftProofRenderIntent(int i) override { intent = i; }
    bool isSoftProofEnabled() override { return proof; }
    // Flips instead of setting, so two calls for one click would cancel out and leave the value as
    // it was.
    void toggleSoftProof() override { proof = !proof; }
    bool softProofGamutCheck() override { return gamut; }
    void setSoftProofGamutCheck(bool on) override { gamut = on; }
    bool softProofSimulatePaperAndInk() override { return paper; }
    void setSoftProofSimulatePaperAndInk(bool on) override { paper = on; }
    bool isClippingMaskVisible() override { return clipping; }
    bool isLeftPanelExpanded() override { return left; }
    bool isRightPanelExpanded() override { return right; }
    QColor previewBackgroundColor() override { return background; }
    bool isAnalyticsEnabled() override { return false; }
};

class Target : public IGXMenuTarget {
public:
    Host hostObject;
    KMFUndoStack undo;
    Commands commands;
    View viewObject;
    // Decides which entries get built, so a test fills it in before createMenus().
    GXMenuConfig configuration;
    // The defaults describe a module with a stack and an enabled document outside crop mode, where
    // undo, zoom and export depend only on what the test changes.
    bool tool = false, cropMode = false, cropTool = false, stack = true, cropped = false, docEnabled = true;
    bool exportOK = true, debug = false, solo = false;
    QList<QPair<QString, QString>> presets;
    std::map<int, bool> states; // what the controller answers per Settings id
    std::string preset;
    QString importAnswer;
    int exportAllowedAsked = 0;
    std::map<QString, int> ran;

    KMFHost* host() override { return &hostObject; }
    KMFUndoStack* undoStack() override { return &undo; }
    QObject* emitter() override { return &commands; }
    QObject* view() override { return &viewObject; }
    QList<QObject*> commandReceivers() override { return {&commands}; }
    GXMenuConfig config() override { return configuration; }
    bool toolMode() override { return tool; }
    bool isCropMode() override { return cropMode; }
    bool isCropToolCurrent() override { return cropTool; }
    bool hasStackCtrlr() override { return stack; }
    bool imageIsCropped() override { return cropped; }
    bool isDocumentEnabled() override { return docEnabled; }
    QString menuApplyText() override { return QStringLiteral("Done"); }
    QString menuCancelText() override { return QStringLiteral("Cancel"); }
    bool exportAllowed() override {
        // The number of questions reveals how often a validation ran, and so whether its signal is
        // connected more than once.
        ++exportAllowedAsked;
        return exportOK;
    }
    QList<QPair<QString, QString>> exportPresets() override { return presets; }
    QString productName() override { return QStringLiteral("Scalora"); }
    QString windowMenuItemString() override { return QStringLiteral("beach.jpg"); }
    bool showDebug() override { return debug; }
    bool soloMode() override { return solo; }
    int presetBrowserDisplayState() override { return -1; }
    std::string selectedPresetId() override { return preset; }
    bool canHelpImproveProducts() override { return false; }
    bool filmstripKeys(VXExploreKey*, QList<VXExploreKey>*) override { return false; }
    // Answers only for the ids the caller put in the map and leaves the caller's value where the
    // test set none. With s = {4: false, 7: true} and states = {4: true}, the result is {4: true,
    // 7: true}; an id found only in states is not added.
    void menuItemStates(std::map<int, bool>& s) override {
        for (auto& [id, on] : s) {
            auto it = states.find(id);
            if (it != states.end()) on = it->second;
        }
    }
    void resetAllAndFit() override { ++ran["resetAllAndFit"]; }
    void resetAllAndCrop() override { ++ran["resetAllAndCrop"]; }
    void resetCropSettings() override { ++ran["resetCropSettings"]; }
    void savePreset() override { ++ran["savePreset"]; }
    void applyPresetById(const std::string&) override { ++ran["applyPresetById"]; }
    void updatePreset() override { ++ran["updatePreset"]; }
    void deleteCurrentPreset() override { ++ran["deleteCurrentPreset"]; }
    void renameCurrentPreset() override { ++ran["renameCurrentPreset"]; }
    void importPresets() override { ++ran["importPresets"]; }
    // An empty importAnswer plays the cancelled dialog; the count still shows that the import was
    // asked for.
    QString importColorProfile(QWidget*) override {
        ++ran["importColorProfile"];
        return importAnswer;
    }
};

// A command the undo stack can hold.
class Step : public QUndoCommand {
public:
    // Does nothing in either direction: the tests need only its presence on the stack, which makes
    // undo or redo available.
    Step() : QUndoCommand(QStringLiteral("step")) {}
    void undo() override {}
    void redo() override {}
};

// The visible texts of a menu, "-" for a separator, "> title" for a submenu.
inline QStringList texts(QMenu* menu) {
    // Separators are tested first and submenus second, so each action yields exactly one string
    // and the list keeps the menu's length and order. A test can then compare a whole menu in one
    // step.
    QStringList out;
    for (QAction* a : menu->actions())
        out << (a->isSeparator() ? QStringLiteral("-") : a->menu() ? "> " + a->text() : a->text());
    return out;
}

} // namespace gxmenutest
