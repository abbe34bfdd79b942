/*
 * Turns a browse menu command into a call on the controller, plugin, host or one of their panes,
 * and answers the menu's questions about what the current selection and configuration allow. A
 * command's enum value is an index into one table, whose rows pair a name with a runner; small
 * factory functions build most runners, and the rest are written in place as lambdas. The run
 * function checks the range, then the dry-run switch, then calls the runner with the context it
 * was given. Objects are looked up from the context at each call, so rows hold no pointer to a
 * view or controller. A kVXErrNotSupported result goes on to a log entry and, if a menu item was
 * chosen, a message box.
 */
#include "brmenucommands.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMetaObject>
#include <QSet>
#include <QStandardPaths>
#include <QWidget>

#include <array>
#include <functional>

#include "sxexportmgr.h"
#include "bralbumspane.h"
#include "brimportdlg.h"
#include "brmetadatapane.h"
#include "brimportmgr.h"
#include "brviewlocation.h"
#include "brcontroller.h"
#include "brfilterpane.h"
#include "vx/widgets/TessolPresetBrowserInterfaces.h"
#include "brfullscreenpreviewcontroller.h"
#include "brmenucontroller.h"
#include "brmenuview.h"
#include "brmodeladaptor.h"
#include "brplugin.h"
#include "brtetheredshootingpane.h"
#include "sxhostconfig.h"
#include "vx/framework/VXNimbrel.h"
#include "sxsettings.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXQtPathUtils.h"
#include "vx/moduleframework/KMFAssetMgr.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/moduleframework/KMFUndoStack.h"
#include "vx/widgets/TessolMessageBox.h"
#include "vx/widgets/TessolNotify.h"
#include <algorithm>

namespace {

using Context = BRMenuCommandContext;
using Runner = std::function<VXResult(const Context&)>;

// One row of the command table. Rows carry no command value of their own: the position in the
// table is what ties a row to its command.
struct Entry {
    // Used for the log and for the dry-run record, never to look a command up, so two rows may
    // carry the same name without affecting which one runs.
    const char* name;
    Runner run; // empty: not built yet
};

// The lookups below build on this one and pass null along: without a view there is no controller,
// and without a controller no host. Runners therefore test just the last object they need.
BRController* controllerOf(const Context& c) {
    return c.view ? c.view->browseController() : nullptr;
}

// Goes through the view directly, not through the controller, so a plugin can be found even when
// the view has no controller.
BRPlugin* pluginOf(const Context& c) {
    return c.view ? c.view->plugin() : nullptr;
}

// Needs both a view and a controller, since the host is reached through the controller. Null at
// either step gives null here.
KMFHost* hostOf(const Context& c) {
    BRController* controller = controllerOf(c);
    return controller ? controller->host() : nullptr;
}

// A short notice over the window, where a command's whole effect would
// otherwise be a check mark in a closed menu or work in the background.
void tell(const Context& c, const QString& text, bool sentence = false) {
    // Without a host or a main window the notice is dropped silently. The command's result does
    // not depend on it. Pass true for sentence when the text takes longer to read; it selects the
    // longer of the two display times.
    KMFHost* host = hostOf(c);
    QWidget* window = host ? host->mainWindow() : nullptr;
    if (window)
        VXNotifyPopup::showOver(window, text,
                                sentence ? VXNotifyPopup::kLongShownMs : VXNotifyPopup::kShownMs);
}

// Reads the number a menu item carries in its dynamic "value" property. A missing action, a
// missing property and a value that does not convert to a number all give 0, so a caller cannot
// tell these from a real 0.
int valueOf(const Context& c) {
    return c.action ? c.action->property("value").toInt() : 0;
}

// Each wraps one call so that the table below stays one line per command.
Runner onController(void (BRController::*member)()) {
    // For members returning void: the row reports success as soon as the call returns, whatever
    // the member did. The overload below takes members that return VXResult, and the compiler
    // picks between the two by the member's type, so changing a member's return type changes how
    // its row reports without an edit to the table.
    return [member](const Context& c) -> VXResult {
        BRController* controller = controllerOf(c);
        if (!controller) return kVXErrNotSupported;
        (controller->*member)();
        return kVXNoErr;
    };
}

// A controller command that answers its result code.
Runner onController(VXResult (BRController::*member)()) {
    return [member](const Context& c) -> VXResult {
        BRController* controller = controllerOf(c);
        if (!controller) return kVXErrNotSupported;
        // The member's code is passed on unchanged, so a kVXErrNotSupported from the controller
        // itself is handled by the run function just like a missing controller.
        return (controller->*member)();
    };
}

// An operation of the host's preset browser (1025 without one).
Runner onPresetBrowser(void (*action)(IVXPresetBrowser*)) {
    // The parameter is a plain function pointer, so a row can pass a lambda only if it captures
    // nothing. What the action needs must come from the browser it is handed.
    return [action](const Context& c) -> VXResult {
        KMFHost* host = hostOf(c);
        IVXPresetBrowser* browser = host ? host->presetBrowser() : nullptr;
        if (!browser) return kVXErrNotSupported;
        action(browser);
        return kVXNoErr;
    };
}

// An action of the controller's albums pane (1025 without the pane).
Runner onAlbumsPane(void (*action)(BRAlbumsPane*)) {
    return [action](const Context& c) -> VXResult {
        BRController* controller = controllerOf(c);
        // The pane is looked up at each click and not kept, so a pane that appears or goes away
        // between two clicks is noticed.
        BRAlbumsPane* pane = controller ? controller->albumsPane() : nullptr;
        if (!pane) return kVXErrNotSupported;
        action(pane);
        return kVXNoErr;
    };
}

// Plugin counterpart of the controller wrapper for void members. It needs no controller, only a
// view that has a plugin.
Runner onPlugin(void (BRPlugin::*member)()) {
    return [member](const Context& c) -> VXResult {
        BRPlugin* plugin = pluginOf(c);
        if (!plugin) return kVXErrNotSupported;
        (plugin->*member)();
        return kVXNoErr;
    };
}

// Takes a std::function that also receives the context, for rows that need the check state or the
// action's value. Capturing call copies the object behind the reference; this matters because the
// runner stays in the static table long after the argument is gone. The row reports success once
// the call returns, even if the lambda found nothing to do.
Runner onHost(const std::function<void(KMFHost*, const Context&)>& call) {
    return [call](const Context& c) -> VXResult {
        KMFHost* host = hostOf(c);
        if (!host) return kVXErrNotSupported;
        call(host, c);
        return kVXNoErr;
    };
}

// A host request that answers its result code.
Runner onHostResult(VXResult (*call)(KMFHost*)) {
    // Differs from the wrapper above in that the host's answer becomes the command's result, so a
    // failure reaches the caller.
    return [call](const Context& c) -> VXResult {
        KMFHost* host = hostOf(c);
        if (!host) return kVXErrNotSupported;
        return call(host);
    };
}

// Filter rows get the context as well, because the star count, label or flag to filter by is
// stored on the menu item that was clicked.
Runner onFilterPane(const std::function<void(BRFilterPane*, const Context&)>& call) {
    return [call](const Context& c) -> VXResult {
        BRController* controller = controllerOf(c);
        BRFilterPane* pane = controller ? controller->filterPane() : nullptr;
        if (!pane) return kVXErrNotSupported;
        call(pane, c);
        return kVXNoErr;
    };
}

// A slot of the main window by name (the window is the host's widget).
Runner onMainWindow(const char* slot) {
    // The closure keeps the pointer, not a copy of the text, so slot must outlive the table.
    // String literals do.
    return [slot](const Context& c) -> VXResult {
        KMFHost* host = hostOf(c);
        QWidget* window = host ? host->mainWindow() : nullptr;
        // The method index is searched by full signature while invokeMethod takes the bare name,
        // so both forms are needed: "onTestUIButtons" is looked up as "onTestUIButtons()".
        // Checking first lets a window without that method answer kVXErrNotSupported, which a
        // queued call could not report later.
        const QByteArray signature = QByteArray(slot) + "()";
        if (!window || window->metaObject()->indexOfMethod(signature.constData()) < 0)
            return kVXErrNotSupported;
        // Queued, so the slot runs from the event loop after this runner has returned. The success
        // below means the call was posted, not that the slot has finished.
        QMetaObject::invokeMethod(window, slot, Qt::QueuedConnection);
        return kVXNoErr;
    };
}

// Second half of the undo and redo commands, to be called after the plugin has done its step, so
// that the menu controller is notified of a state that has already changed. A missing controller
// or menu controller is not an error, because the step itself has been made by then.
VXResult afterUndoOrRedo(const Context& c) {
    BRController* controller = controllerOf(c);
    if (controller && controller->menuController()) controller->menuController()->onUndoOrRedo();
    return kVXNoErr;
}

// Built on the first call and shared from then on. Rows must stand in the order of the
// BRMenuCommand enumerators, because lookup is by index: swapping two rows swaps what two menu
// items do, with no compiler message. One row too many does not compile, but one too few does, and
// leaves the last entry with a null name and an empty runner. Add or remove a row together with
// its enumerator, at the same position.
const std::array<Entry, size_t(BRMenuCommand::Count)>& table() {
    static const std::array<Entry, size_t(BRMenuCommand::Count)> entries = {{
        // File
        {"newCanvas", onController(&BRController::onNewCanvas)},
        {"BRPlugin::onBrowseMenuSlot", onPlugin(&BRPlugin::onBrowseMenuSlot)},
        {"browseHome",
         [](const Context& c) -> VXResult {
             BRController* controller = controllerOf(c);
             SXSettings* s = SXSettings::sharedInstance();
             if (!controller || !s) return kVXErrNotSupported;
             // The chosen browse location, else the pictures folder as the
             // desktop names it, else the home folder; when none is there
             // the user is told.
             const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
             // Order is priority. An unset location gives an empty string, which the loop skips.
             QStringList candidates{s->browseDefaultPhotoLocation().toString(), pictures, QDir::homePath()};
             for (const QString& candidate : candidates) {
                 // Only an existing folder counts. If the chosen location has been deleted, say,
                 // the pictures folder is tried next, then the home folder.
                 if (candidate.isEmpty() || !QFileInfo(candidate).isDir()) continue;
                 // The first existing folder decides the outcome: its result is returned below
                 // even when opening fails, and later candidates are not tried.
                 const VXResult r = controller->openPath(VXQtPath(candidate, true), true, true);
                 controller->showGridView();
                 // The home folder in place of a pictures folder is said.
                 if (candidate == QDir::homePath() && !QFileInfo(pictures).isDir())
                     tell(c,
                          QObject::tr("There is no Pictures folder (%1): showing your home folder.")
                              .arg(QDir::toNativeSeparators(pictures)),
                          true);
                 return r;
             }
             TessolMessageBox::information(
                 controller->host() ? controller->host()->mainWindow() : nullptr, QObject::tr("Browse Pictures"),
                 QObject::tr("There is no pictures folder (%1) and no home folder (%2) to show.")
                     .arg(QDir::toNativeSeparators(pictures), QDir::toNativeSeparators(QDir::homePath())));
             // Deliberately distinct from kVXErrNotSupported in effect: that code would make the
             // run function show its own "not available in this build" box on top of the message
             // just shown.
             return kVXErrNotFound;
         }},
        {"browseDesktop",
         [](const Context& c) -> VXResult {
             BRController* controller = controllerOf(c);
             if (!controller) return kVXErrNotSupported;
             const VXQtPath desktop = VXQtPathUtils::desktopPath();
             // Tested before opening, so that the missing folder can be named in the message and
             // the current view stays as it is.
             if (!QFileInfo(desktop.toString()).isDir()) {
                 // A machine without a desktop has no such folder: said, not
                 // only logged.
                 TessolMessageBox::information(
                     controller->host() ? controller->host()->mainWindow() : nullptr, QObject::tr("Browse Desktop"),
                     QObject::tr("There is no desktop folder (%1) to show.")
                         .arg(QDir::toNativeSeparators(desktop.toString())));
                 return kVXErrNotFound;
             }
             const VXResult r = controller->openPath(desktop, true, true);
             controller->showGridView();
             return r;
         }},
        {"importFromDevice",
         [](const Context& c) -> VXResult {
             BRController* controller = controllerOf(c);
             BRImportMgr* imports = BRImportMgr::instance();
             // Here a missing controller or import manager is also logged with its source
             // position, and the value VXLogEvent returns becomes the command's result.
             if (!controller || !imports) return VXLogEvent(kVXErrNotSupported, __FILE__, __LINE__);
             BRImportDialogHost host;
             // Left at its default when there is no view location, so the dialog then starts
             // without one from browse.
             if (BRViewLocation* location = controller->viewLocation()) host.viewLocation = location->path();
             // Both callbacks hold the controller as a bare pointer, so it must still exist
             // whenever the import code calls them. They must not capture the context by
             // reference, which belongs to the caller of this runner.
             host.showFolder = [controller](const VXQtPath& folder) {
                 controller->showGridView();
                 controller->openPath(folder, true, true);
             };
             // A metadata preset chosen in the dialog is a step on browse's
             // stack; presets saved or deleted there reach the browse pane.
             if (BRPlugin* plugin = pluginOf(c)) host.undoStack = plugin->undoStack();
             host.metadataPresetsChanged = [controller] {
                 // The pane is fetched when the callback runs and not when it is set up, so a pane
                 // created or removed in the meantime is handled.
                 if (BRMetaDataPane* pane = controller->metaDataPane()) pane->refreshPresetsCombo();
             };
             QWidget* parent = controller->host() ? controller->host()->mainWindow() : nullptr;
             imports->runImportDialog(host, BRImportDlg::kImportMode, parent);
             // The dialog's own outcome is not part of the result: closing it without importing
             // also counts as success.
             return kVXNoErr;
         }},
        {"BRController::onAddCatalog", onController(&BRController::onAddCatalog)},
        {"copyToMyCatalogs", onController(&BRController::onCopyToCatalog)},
        {"BRController::removeCurrentlySelectedCatalog", onController(&BRController::removeCurrentlySelectedCatalog)},
        {"manageExtras",
         onHost([](KMFHost* host, const Context&) {
             // Without an asset manager nothing opens and the command still reports success, since
             // the host wrapper reports an error only for a missing host.
             if (KMFAssetMgr* assets = host->assetManager()) assets->runAssetDialog(host->mainWidget(), 0);
         })},
        {"BRController::onQuickExport", onController(&BRController::onQuickExport)},
        {"sortelle", onController(&BRController::showFindSimilar)},
        {"editIn", {}},
        {"openAsLayers", onController(&BRController::onOpenAsLayers)},
        {"BRController::onEditSingleImage", onController(&BRController::onEditSingleImage)},
        {"fireTetheredCamera", onController(&BRController::onFireTetheredCamera)},
        {"groupRawPlusJpg",
         [](const Context& c) -> VXResult {
             SXSettings* s = SXSettings::sharedInstance();
             if (!s) return kVXErrNotSupported;
             // The setting is stored before the plugin is told, so whatever the plugin refreshes
             // in response can read the new value. Without a plugin the setting is still stored.
             s->setGroupRawPlusJpg(c.checked);
             if (BRPlugin* plugin = pluginOf(c)) plugin->onGroupRawPlusJpgChanged();
             tell(c, c.checked ? QObject::tr("RAW+JPG pairs are grouped") : QObject::tr("RAW+JPG pairs are shown apart"));
             return kVXNoErr;
         }},
        {"createPanorama",
         [](const Context& c) -> VXResult {
             BRController* controller = controllerOf(c);
             return controller ? controller->createPanorama() : VXResult(kVXErrNotSupported);
         }},
        {"createHDR", onController(&BRController::createHdr)},
        {"createFocusStack",
         [](const Context& c) -> VXResult {
             BRController* controller = controllerOf(c);
             return controller ? controller->createFocusStack() : VXResult(kVXErrNotSupported);
         }},
        {"createTimelapse", onController(&BRController::createTimelapse)},
        {"BRController::exportSelection", onController(&BRController::exportSelection)},
        // (the submenu's items carry the preset's identifier)
        {"exportWithPreset",
         [](const Context& c) -> VXResult {
             BRController* controller = controllerOf(c);
             // A missing action and an item without data both end up as an empty string and are
             // refused below as a bad argument, so the controller is never asked to export with an
             // empty identifier.
             const QString preset = c.action ? c.action->data().toString() : QString();
             // This code and kVXErrBadArgument pass through the run function unchanged. Neither
             // brings up the "not available" box, unlike the kVXErrNotSupported most rows use.
             if (!controller) return kVXErrNullObject;
             if (preset.isEmpty()) return kVXErrBadArgument;
             return controller->exportWithPreset(preset);
         }},
        {"exportWithPrevious", onController(&BRController::exportWithPrevious)},
        {"KMFPluginBase::onPrint", onPlugin(&BRPlugin::onPrint)},
        {"restoreData", onHostResult([](KMFHost* host) { return host->restoreData(); })},
        {"backupData", onHostResult([](KMFHost* host) { return host->backupData(); })},
        {"exit", onHost([](KMFHost* host, const Context&) {
             // Closing goes through the window's close event, so the window can still refuse, for
             // example to keep unsaved work. The program does not have to end here.
             if (QWidget* window = host->mainWindow()) window->close();
         })},
        // Edit
        {"BRPlugin::onUndoMenuSlot",
         [](const Context& c) -> VXResult {
             BRPlugin* plugin = pluginOf(c);
             if (!plugin) return kVXErrNotSupported;
             plugin->onUndoMenuSlot();
             // Must follow the plugin's call: the menu controller is notified about the step just
             // taken.
             return afterUndoOrRedo(c);
         }},
        {"BRPlugin::onRedoMenuSlot",
         [](const Context& c) -> VXResult {
             BRPlugin* plugin = pluginOf(c);
             if (!plugin) return kVXErrNotSupported;
             plugin->onRedoMenuSlot();
             return afterUndoOrRedo(c);
         }},
        {"BRController::selectAll", onController(&BRController::selectAll)},
        {"BRController::selectNone", onController(&BRController::selectNone)},
        {"BRPlugin::onDeselectItem", onPlugin(&BRPlugin::onDeselectItem)},
        {"BRPlugin::onCopyMenuSlot", onPlugin(&BRPlugin::onCopyMenuSlot)},
        {"BRController::onPasteClicked", onController(&BRController::onPasteClicked)},
        {"BRController::onDuplicate", onController(&BRController::onDuplicate)},
        {"BRController::onRenameClicked", onController(&BRController::onRenameClicked)},
        {"BRController::onDeleteSelectionClicked", onController(&BRController::onDeleteSelectionClicked)},
        {"BRController::onAddSubfolderClicked", onController(&BRController::onAddSubfolderClicked)},
        {"KMFHost::showPreferences", onHost([](KMFHost* host, const Context&) { host->showPreferences(-1); })},
        {"KMFHost::showKeyboardShortcuts", onHost([](KMFHost* host, const Context&) { host->showKeyboardShortcuts(); })},
        // Album
        // (the albums pane's actions: the album selected there)
        {"createAlbum", onAlbumsPane([](BRAlbumsPane* pane) { pane->onCreateAlbum(); })},
        {"renameAlbum", onAlbumsPane([](BRAlbumsPane* pane) { pane->renameSelectedAlbum(); })},
        {"deleteAlbum", onAlbumsPane([](BRAlbumsPane* pane) { pane->deleteAlbum(nullptr); })},
        {"BRController::removeSelectionFromAlbum",
         [](const Context& c) -> VXResult {
             BRController* controller = controllerOf(c);
             if (!controller) return kVXErrNotSupported;
             controller->removeSelectionFromAlbum(c.checked);
             return kVXNoErr;
         }},
        // (the smart album dialog: a new album, or the one the grid shows)
        {"BRController::createSmartAlbum",
         [](const Context& c) -> VXResult {
             BRController* controller = controllerOf(c);
             if (!controller) return kVXErrNotSupported;
             const VXResult err = controller->createSmartAlbum();
             // Cancelling the dialog is a normal choice, so it is turned into success here and
             // callers see only real failures.
             return err == kVXErrCancelled ? kVXNoErr : err;
         }},
        {"BRController::editShownSmartAlbum",
         [](const Context& c) -> VXResult {
             BRController* controller = controllerOf(c);
             if (!controller) return kVXErrNotSupported;
             const VXResult err = controller->editShownSmartAlbum();
             return err == kVXErrCancelled ? kVXNoErr : err;
         }},
        // Photo
        {"BRPlugin::onAutoAdvanceChangedSlot",
         [](const Context& c) -> VXResult {
             BRPlugin* plugin = pluginOf(c);
             SXSettings* s = SXSettings::sharedInstance();
             if (!plugin || !s) return kVXErrNotSupported;
             plugin->onAutoAdvanceChangedSlot();
             // Reads the setting again after the slot has run and does not rely on the item's
             // check mark, so the notice tells what is really in force.
             tell(c, s->browseDoAutoAdvance() ? QObject::tr("Auto Advance on: a rating or label moves to the next photo")
                                              : QObject::tr("Auto Advance off"));
             return kVXNoErr;
         }},
        {"BRPlugin::rotate90CW", onPlugin(&BRPlugin::rotate90CW)},
        {"BRPlugin::rotate90CCW", onPlugin(&BRPlugin::rotate90CCW)},
        {"BRController::editCaptureDate", onController(&BRController::editCaptureDate)},
        {"BRController::setLocationFromGps", onController(&BRController::setLocationFromGps)},
        {"BRController::onEmbedMetadata", onController(&BRController::onEmbedMetadata)},
        {"BRController::onReadMetadataFromPhoto", onController(&BRController::onReadMetadataFromPhoto)},
        {"BRController::onSaveMetadataPreset", onController(&BRController::onSaveMetadataPreset)},
        {"BRController::onDeleteMetadataPreset", onController(&BRController::onDeleteMetadataPreset)},
        {"refreshPreview",
         [](const Context& c) -> VXResult {
             BRController* controller = controllerOf(c);
             if (!controller) return kVXErrNotSupported;
             // The controller returns how many previews it refreshes, and the notice uses that
             // number for both the %n in the text and the plural form.
             const int count = controller->refreshSelectedPreviews();
             tell(c, QObject::tr("Refreshing the preview of %n photos", nullptr, count));
             return kVXNoErr;
         }},
        // View
        {"BRController::onBiggerGridViewThumbnails", onController(&BRController::onBiggerGridViewThumbnails)},
        {"BRController::onSmallerGridViewThumbnails", onController(&BRController::onSmallerGridViewThumbnails)},
        {"BRController::zoomInAtCenter", onController(&BRController::zoomInAtCenter)},
        {"BRController::zoomOutAtCenter", onController(&BRController::zoomOutAtCenter)},
        {"BRController::zoomFit", onController(&BRController::zoomFit)},
        {"BRController::zoomActualPixels", onController(&BRController::zoomActualPixels)},
        {"presetBrowserThumbnailView", onPresetBrowser([](IVXPresetBrowser* b) { b->setViewMode(0); })},
        {"presetBrowserListView", onPresetBrowser([](IVXPresetBrowser* b) { b->setViewMode(1); })},
        {"IVXPresetBrowser::setColumnMode",
         [](const Context& c) -> VXResult {
             KMFHost* host = hostOf(c);
             if (!host) return kVXErrNotSupported;
             bool any = false;
             // There may be two preset browsers, and both get the same column mode so that they
             // stay alike. Null ones are skipped. The command succeeds if at least one was set and
             // is unsupported only when neither exists.
             for (IVXPresetBrowser* browser : {host->presetBrowser(), host->secondPresetBrowser()})
                 if (browser) {
                     browser->setColumnMode(valueOf(c));
                     any = true;
                 }
             return any ? kVXNoErr : kVXErrNotSupported;
         }},
        {"BRController::showThumbViewOptions", onController(&BRController::showThumbViewOptions)},
        {"enableAdvancedSearch", onFilterPane([](BRFilterPane* pane, const Context&) {
             // Works as a toggle on the pane's own state, not on the item's check mark: when the
             // perspective is off the pane is told true, otherwise false.
             pane->onOffChangedSlot(pane->filterPerspective() == kBRFilterPerspectiveOff);
         })},
        {"BRController::searchEditWidget",
         [](const Context& c) -> VXResult {
             BRController* controller = controllerOf(c);
             QLineEdit* edit = controller ? controller->searchEditWidget() : nullptr;
             if (!edit) return kVXErrNotSupported;
             // Focus first, then select the whole text, so that typing straight away replaces the
             // previous search.
             edit->setFocus(Qt::ShortcutFocusReason);
             edit->selectAll();
             return kVXNoErr;
         }},
        {"BRFilterPane::setRatingFilter", onFilterPane([](BRFilterPane* pane, const Context& c) {
             // The star count comes from the item's "stars" property, and the check state says
             // whether that rating is switched on or off. Without an action the count is 0.
             pane->setRatingFilter(c.checked, c.action ? c.action->property("stars").toInt() : 0);
         })},
        {"BRFilterPane::setRatingCompareType", onFilterPane([](BRFilterPane* pane, const Context& c) {
             pane->setRatingCompareType(c.action ? c.action->data().toInt() : 0);
         })},
        {"BRFilterPane::toggleLabelFilter", onFilterPane([](BRFilterPane* pane, const Context& c) {
             pane->toggleLabelFilter(c.checked, c.action ? c.action->property("label").toString() : QString());
         })},
        {"BRFilterPane::toggleUserFlagFilter", onFilterPane([](BRFilterPane* pane, const Context& c) {
             pane->toggleUserFlagFilter(c.checked, c.action ? c.action->data().toInt() : 0);
         })},
        {"BRController::resetSearchParams",
         [](const Context& c) -> VXResult {
             BRController* controller = controllerOf(c);
             if (!controller) return kVXErrNotSupported;
             // Resets the parameters for the kind of view shown now, so the strategy type is asked
             // for at the moment of the click.
             return controller->resetSearchParams(controller->currentViewStrategyType(), true);
         }},
        {"BRController::setSortOption",
         [](const Context& c) -> VXResult {
             BRController* controller = controllerOf(c);
             if (!controller) return kVXErrNotSupported;
             controller->setSortOption(valueOf(c));
             return kVXNoErr;
         }},
        {"BRController::setSortFoldersFirst",
         [](const Context& c) -> VXResult {
             BRController* controller = controllerOf(c);
             if (!controller) return kVXErrNotSupported;
             controller->setSortFoldersFirst(c.checked);
             return kVXNoErr;
         }},
        {"BRController::onToggleEnableClippingMask", onController(&BRController::onToggleEnableClippingMask)},
        {"BRController::onToggleEnableFocusPeakingMask", onController(&BRController::onToggleEnableFocusPeakingMask)},
        {"BRPlugin::onViewModeGridView", onPlugin(&BRPlugin::onViewModeGridView)},
        {"BRPlugin::onViewModeDetailView", onPlugin(&BRPlugin::onViewModeDetailView)},
        {"BRPlugin::onViewModeFilmstripView", onPlugin(&BRPlugin::onViewModeFilmstripView)},
        {"BRPlugin::onViewModeCompareView", onPlugin(&BRPlugin::onViewModeCompareView)},
        {"BRPlugin::onViewModeMapView", onPlugin(&BRPlugin::onViewModeMapView)},
        {"KMFHost::setPreviewBackgroundColor", onHost([](KMFHost* host, const Context& c) {
             // The order of this array is the meaning of the item's "value": 0 black, 1 dark gray,
             // 2 light gray, 3 white. Menu items and array have to change together.
             const QColor colours[] = {host->blackBackgroundColor(), host->darkGrayBackgroundColor(),
                                       host->lightGrayBackgroundColor(), host->whiteBackgroundColor()};
             // Keeps the index inside the four colours: a value of 7 gives 3, white, and -1 gives
             // 0, black. An item without a value also gives black.
             const int index = std::clamp(valueOf(c), 0, 3);
             // The plugin is preferred when there is one; the host is set directly only as the
             // fallback, so the colour is never applied through both from here.
             if (BRPlugin* plugin = pluginOf(c))
                 plugin->setPreviewBackgroundColor(colours[index]);
             else
                 host->setPreviewBackgroundColor(colours[index]);
         })},
        // Cloud sync
        {"nimbrelConfigure", {}},
        {"nimbrelDeveloperTool", {}},
        // Window
        {"KMFHost::showMinimized", onHost([](KMFHost* host, const Context&) { host->showMinimized(); })},
        {"KMFHost::showMaximized", onHost([](KMFHost* host, const Context&) { host->showMaximized(); })},
        {"KMFHost::toggleFullScreen", onHost([](KMFHost* host, const Context&) { host->toggleFullScreen(); })},
        {"KMFHost::showSecondaryWindow",
         onHost([](KMFHost* host, const Context& c) { host->showSecondaryWindow(c.checked); })},
        {"KMFHost::setSecondaryWindowFullScreen",
         onHost([](KMFHost* host, const Context& c) { host->setSecondaryWindowFullScreen(c.checked); })},
        {"BRFullscreenPreviewController::toggleFullScreenPreview",
         [](const Context&) -> VXResult {
             BRFullscreenPreviewController* preview = BRFullscreenPreviewController::sharedInstance();
             if (!preview) return kVXErrNotSupported;
             preview->toggleFullScreenPreview();
             return kVXNoErr;
         }},
        {"BRController::startStopSlideshow",
         [](const Context& c) -> VXResult {
             BRController* controller = controllerOf(c);
             if (!controller) return kVXErrNotSupported;
             controller->startStopSlideshow();
             // Asked only after the call above, so the menu text follows the new state: a
             // slideshow that has just started reads as running. Without a preview controller the
             // text is set for a stopped one.
             BRFullscreenPreviewController* preview = BRFullscreenPreviewController::sharedInstance();
             if (c.view) c.view->updateSlideshowText(preview && preview->isSlideshowRunning());
             return kVXNoErr;
         }},
        {"BRController::setSlideshowSlideDuration",
         [](const Context& c) -> VXResult {
             BRController* controller = controllerOf(c);
             if (!controller) return kVXErrNotSupported;
             controller->setSlideshowSlideDuration(valueOf(c));
             return kVXNoErr;
         }},
        {"BRController::setSlideshowTransition",
         [](const Context& c) -> VXResult {
             BRController* controller = controllerOf(c);
             if (!controller) return kVXErrNotSupported;
             controller->setSlideshowTransition(valueOf(c));
             return kVXNoErr;
         }},
        {"toggleFoldersPane", onController(&BRController::toggleFoldersPane)},
        {"toggleAlbumsPane", onController(&BRController::toggleAlbumsPane)},
        {"toggleFilterPane", onController(&BRController::toggleFilterPane)},
        {"toggleTetheredShootingPane", onController(&BRController::toggleTetheredShootingPane)},
        {"toggleRecentPane", onController(&BRController::toggleRecentPane)},
        {"toggleInfoPane", onController(&BRController::toggleInfoPane)},
        {"toggleMetadataPane", onController(&BRController::toggleMetadataPane)},
        {"toggleKeywordsPane", onController(&BRController::toggleKeywordsPane)},
        {"KMFHost::setToolWellButtonLabelsVisible",
         onHost([](KMFHost* host, const Context& c) { host->setToolWellButtonLabelsVisible(c.checked); })},
        {"KMFPluginBase::onShowHideLeftPanel", onPlugin(&BRPlugin::onShowHideLeftPanel)},
        {"KMFPluginBase::onShowHideRightPanel", onPlugin(&BRPlugin::onShowHideRightPanel)},
        {"KMFPluginBase::onShowAndHideLeftAndRightPanels", onPlugin(&BRPlugin::onShowAndHideLeftAndRightPanels)},
        // Help
        {"KMFHost::showLernix", onHost([](KMFHost* host, const Context&) { host->showLernix(); })},
        {"KMFPluginBase::onBrowseOnlineHelp", onPlugin(&BRPlugin::onBrowseOnlineHelp)},
        {"KMFPluginBase::onVideoTutorials", onPlugin(&BRPlugin::onVideoTutorials)},
        {"BRPlugin::onShowFirstRun", onPlugin(&BRPlugin::onShowFirstRun)},
        {"KMFPluginBase::onCheckForUpdates", onPlugin(&BRPlugin::onCheckForUpdates)},
        {"KMFPluginBase::onProvideFeedback", onPlugin(&BRPlugin::onProvideFeedback)},
        {"KMFPluginBase::onHelpImproveTessolProducts", onPlugin(&BRPlugin::onHelpImproveTessolProducts)},
        {"KMFPluginBase::onShowLog", onPlugin(&BRPlugin::onShowLog)},
        {"KMFPluginBase::onAbout", onPlugin(&BRPlugin::onAbout)},
        {"dumpMetaDataDatabase", onPlugin(&BRPlugin::onDumpMetaDataDatabase)},
        {"dumpCloudDatabase", onPlugin(&BRPlugin::onDumpCloudDatabase)},
        {"dumpCacheDatabase", onController(&BRController::saveDiskCacheDatabases)},
        {"resolveMissingFolders", onController(&BRController::onResolveMissingFolders)},
        {"resolveDuplicateFolders", onController(&BRController::onResolveDuplicateFolders)},
        {"showMetaData", onPlugin(&BRPlugin::onShowMetaData)},
        {"dumpMetaData", onPlugin(&BRPlugin::onDumpMetaData)},
        {"dumpMetaDataDatabase", onPlugin(&BRPlugin::onDumpMetaDataDatabase)},
        {"catalogFileSystem", onPlugin(&BRPlugin::onCatalogFileSystem)},
        {"SXMainWindow::onTestUIButtons", onMainWindow("onTestUIButtons")},
        {"SXMainWindow::onTestPresetConverter", onMainWindow("onTestPresetConverter")},
    }};
    return entries;
}

// One switch for the whole process, off at the start. Returning a reference lets the setter and
// the readers share it without a separate global.
bool& dryRunFlag() {
    static bool on = false;
    return on;
}

// Names collected in dry-run mode, oldest first. They stay here until takeRecorded empties the
// list.
QStringList& recorded() {
    static QStringList list;
    return list;
}

// A command that is not built yet says so once per run, not at every click.
VXResult notBuilt(const char* name) {
    static QSet<QByteArray> reported;
    // Remembers by name, so each name is logged at the first attempt only. The error code is still
    // returned every time.
    if (!reported.contains(name)) {
        reported.insert(name);
        VXLogWithParams(kVXLogError, "BRMenuCommands", kVXErrNotSupported,
                        "The browse menu command %s is not available in this build", name);
    }
    return kVXErrNotSupported;
}

// A user who chose the item is told in words, not only the log.
VXResult tellNotBuilt(const char* name, const BRMenuCommandContext& context) {
    const VXResult result = notBuilt(name);
    // Without a menu item there is no text to show and perhaps no user waiting, as when code runs
    // the command itself. The log entry and the result are all that remains.
    if (!context.action) return result;
    QString text = context.action->text();
    // Makes the menu text fit for a sentence: the mnemonic marker goes, then a trailing ellipsis,
    // whether typed as three dots or as the single character U+2026. "Edit &In..." becomes "Edit
    // In".
    text.remove(QLatin1Char('&'));
    if (text.endsWith(QStringLiteral("..."))) text.chop(3);
    if (text.endsWith(QChar(0x2026))) text.chop(1);
    QWidget* parent = nullptr;
    // The parent stays null when no controller or host can be found; the message is shown all the
    // same.
    if (BRController* controller = controllerOf(context))
        if (KMFHost* host = controller->host()) parent = host->mainWindow();
    TessolMessageBox::information(parent, text,
                                  QObject::tr("\u201C%1\u201D is not available in this build.").arg(text));
    return result;
}

} // namespace

// The cast to an unsigned type turns a negative value into a very large one, so a single
// comparison covers both ends of the range. The returned pointer refers to static text and is not
// to be freed.
const char* BRMenuCommands::name(BRMenuCommand command) {
    const size_t i = size_t(command);
    return i < table().size() ? table()[i].name : "unknown";
}

// Tells only whether the row has a runner. A command that is built can still answer
// kVXErrNotSupported at run time, for instance when there is no controller.
bool BRMenuCommands::isBuilt(BRMenuCommand command) {
    const size_t i = size_t(command);
    return i < table().size() && bool(table()[i].run);
}

// Single entry point for carrying out a command. The order of the checks matters: an out-of-range
// value is refused before the table is touched, and the dry-run switch comes before the test for
// an empty runner.
VXResult BRMenuCommands::run(BRMenuCommand command, const BRMenuCommandContext& context) {
    const size_t i = size_t(command);
    if (i >= table().size()) return kVXErrNotSupported;
    const Entry& entry = table()[i];
    // In dry-run mode nothing is executed and no box appears. Commands without a runner are
    // recorded as well and report success, so the record shows which command was requested, not
    // whether it could have run.
    if (dryRunFlag()) {
        recorded().append(QString::fromLatin1(entry.name));
        return kVXNoErr;
    }
    // Calling an empty std::function would throw std::bad_function_call, so this test must come
    // before the call below.
    if (!entry.run) return tellNotBuilt(entry.name, context);
    const VXResult result = entry.run(context);
    // A runner that lacks an object it needs ends up in the same message as a command without a
    // runner. Return another error code from a runner that has already informed the user.
    if (result == kVXErrNotSupported) return tellNotBuilt(entry.name, context);
    return result;
}

// Changes the switch only. Names recorded earlier are kept, so call takeRecorded first to start
// from an empty list.
void BRMenuCommands::setDryRun(bool on) {
    dryRunFlag() = on;
}

bool BRMenuCommands::dryRun() {
    return dryRunFlag();
}

// Hands over the recorded names and leaves the list empty in one swap, so a second call in a row
// returns nothing.
QStringList BRMenuCommands::takeRecorded() {
    QStringList out;
    out.swap(recorded());
    return out;
}

// =====================================================================================
// State questions
// =====================================================================================

namespace BRMenuQueries {

// The folders pane's removal belongs to the full suite's catalog: this
// product does not offer it. Fire needs a connected tethered camera. The suite's merges take
// a selection of photos (a panorama also folders, one per folder).
bool canCreatePanorama(BRController* controller) {
    const SXHostConfig* config = SXHostConfig::sharedInstance();
    if (!controller || !config || !config->supportsPanorama()) return false;
    // Counts only the keys the controller reports as supported, so files of other kinds in the
    // selection do not add to the number.
    const int32_t photos = int32_t(controller->supportedSelectionKeys().size());
    // Both ends are included: 2 and 40 photos pass, while 1 or 41 pass only if the loop below
    // finds a folder in the selection.
    if (photos >= 2 && photos <= 40) return true;
    BRModelAdaptor* model = controller->browserModel();
    for (const VXExploreKey& key : controller->selectedKeys(true))
        if (model && model->isContainer(key)) return true;
    return false;
}

bool canCreateHDR(BRController* controller) {
    const SXHostConfig* config = SXHostConfig::sharedInstance();
    if (!controller || !config || !config->supportsHDRMerge()) return false;
    // Unlike the panorama test there is no upper limit here. A single photo falls through to the
    // folder check, so one photo and one folder together still pass.
    if (controller->supportedSelectionKeys().size() >= 2) return true;
    // Selected folders: one HDR photo each.
    BRModelAdaptor* model = controller->browserModel();
    for (const VXExploreKey& key : controller->selectedKeys(true))
        if (model && model->isContainer(key)) return true;
    return false;
}

// Folders do not help here, unlike for a panorama or HDR: one selected folder and no photos gives
// false. The && chain stops at the first failure, so a null controller or configuration is never
// used.
bool canCreateFocusStack(BRController* controller) {
    const SXHostConfig* config = SXHostConfig::sharedInstance();
    return controller && config && config->supportsFocusStack() &&
           controller->supportedSelectionKeys().size() >= 2;
}

// Same rule as for the focus stack, with its own switch in the host configuration: at least two
// supported photos, and no upper limit.
bool canCreateTimelapse(BRController* controller) {
    const SXHostConfig* config = SXHostConfig::sharedInstance();
    return controller && config && config->supportsTimelapse() &&
           controller->supportedSelectionKeys().size() >= 2;
}

// False without a controller and also when the tethered shooting pane does not exist, because the
// connection state is known only through that pane.
bool hasTetheredCamera(BRController* controller) {
    BRTetheredShootingPane* pane = controller ? controller->tetheredShootingPane() : nullptr;
    return pane && pane->isCameraConnected();
}

// The answer does not depend on the controller, so passing null is allowed here.
bool canRemoveSelectedCatalogedFolder(BRController*) {
    return false;
}

bool isCurrentSmartAlbumTemporary(BRController*) {
    return false;
}

// Both arguments are null because only the yes or no answer is wanted, not the presets themselves.
bool hasEnabledExportPresets() {
    return SXExportMgr::instance()->getEnabledPresets(nullptr, nullptr);
}

bool nimbrelAvailable() {
    // The menu is for a service the user can use: a product that offers it
    // and servers this build can reach.
    const SXHostConfig* c = SXHostConfig::sharedInstance();
    const VXNimbrel* service = VXNimbrel::sharedInstance();
    // Evaluated from left to right, so each pointer is tested before it is used, and the service
    // is not asked at all in a product that does not support cloud sync.
    return c && c->supportsCloudSync() && service && service->isServiceAvailable();
}

bool nimbrelSignedIn() {
    return false;
}

bool nimbrelFullDownloadRunning() {
    return false;
}

bool mainWindowStarted() {
    return true;
}

} // namespace BRMenuQueries
