/*
 * Builds the module's menus, hands them to the host while they are installed, and keeps their
 * entries up to date. GXMenuController guards building with mCreated and passes the work to
 * GXMenuView, which owns the menus in mMenus and finds entries by id in mActions. Commands are
 * bound by slot name to the target's receivers or its view, and an entry that finds no slot stays
 * disabled through mMissing. The order is createMenus, installMenus, removeMenus, destroyMenus.
 * Between installing and removing, the validate methods rewrite the entries from the state of
 * target and host whenever a menu opens.
 */
#include "gxmenus.h"

#include <QAction>
#include <QMenu>
#include <QMetaMethod>
#include <QUndoStack>
#include <vector>

#include "gxmenuprovider.h"
#include "gxmenutarget.h"
#include "gxndmenucontext.h"
#include "sxutils.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXKeySequence.h"
#include "vx/framework/VXMenuText.h"
#include "vx/framework/VXShortcutManager.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/moduleframework/KMFUndoStack.h"

namespace {

QString mt(const char* source) {
    return VXMenuText::text(source);
}

// A command the module does not have yet is logged once per name, when it
// is first asked for, instead of doing nothing without a word.
void reportMissingCommand(const QByteArray& name) {
    static std::set<QByteArray> reported;
    if (!reported.insert(name).second) return;
    VXLogWithParams(kVXLogError, "GXMenuView", kVXErrNotSupported, "The menu command %s is not available",
                    name.constData());
}

bool hasMethod(QObject* object, const QByteArray& signature) {
    // indexOfMethod compares exact text, so the signature has to be in Qt's normalized form:
    // "f(QString)" is found where "f(const QString&)" is not. A null object simply has no method.
    return object && object->metaObject()->indexOfMethod(signature.constData()) >= 0;
}

} // namespace

// ============================================================================
// GXMenuController
// ============================================================================

GXMenuController::GXMenuController(IGXMenuTarget* target, QObject* parent)
    : QObject(parent), mTarget(target), mView(new GXMenuView(this, target)),
      mContext(new GXNDMenuContext(this)) {}

GXMenuController::~GXMenuController() {
    // The menus go first, because the Settings menu's handlers hold the raw context pointer. The
    // context is detached before Release, since after giving up its reference the controller may
    // no longer touch it.
    destroyMenus();
    delete mView;
    mContext->detach();
    mContext->Release();
}

VXResult GXMenuController::createMenus() {
    if (mCreated) return kVXNoErr;
    const VXResult result = mView->createMenus();
    // Set even when one of the menus failed, so a second call does not build the others again and
    // destroyMenus still clears what was made.
    mCreated = true;
    return result;
}

VXResult GXMenuController::destroyMenus() {
    if (!mCreated) return kVXNoErr;
    // The host must give the menus back before they are deleted, or it would be left holding dead
    // pointers.
    if (mView->isInstalled()) mView->removeMenus();
    const VXResult result = mView->destroyMenus();
    mCreated = false;
    return result;
}

VXResult GXMenuController::installMenus() {
    return mView->installMenus();
}

VXResult GXMenuController::removeMenus() {
    return mView->removeMenus();
}

void GXMenuController::validateEditMenu() {
    mView->validateEditMenu();
}

void GXMenuController::setMenusEnabled(bool enabled) {
    // Switches whole menus, the submenus kept in mMenus included. The entries' own enabled states
    // are not touched, so they are still right when the menus come back.
    for (QMenu* menu : mView->menus())
        if (menu) menu->setEnabled(enabled);
}

// ============================================================================
// GXMenuView: building
// ============================================================================

GXMenuView::GXMenuView(GXMenuController* menuController, IGXMenuTarget* target)
    : mMenuController(menuController), mTarget(target) {}

GXMenuView::~GXMenuView() {
    // After the controller's own destroyMenus the maps are already empty and this does nothing; it
    // matters for a view deleted with its menus still there.
    destroyMenus();
}

QMenu* GXMenuView::newMenu(int id, const QString& title) {
    // Made without a parent: mMenus is what owns the menu, and destroyMenus deletes it from there.
    // A second menu under the same id would push the first one out of the map undeleted, which is
    // why the controller builds only once.
    auto* menu = new QMenu(title);
    menu->setObjectName(QStringLiteral("GXMenu%1").arg(id));
    mMenus.insert(id, menu);
    return menu;
}

QAction* GXMenuView::addEntry(QMenu* menu, int id, const QString& text, const QKeySequence& keys) {
    QAction* action = menu->addAction(text);
    action->setShortcut(keys);
    // A negative id keeps the entry out of mActions, and so out of reach of the validations, the
    // enabling on installation and the shortcut manager.
    if (id >= 0) mActions.insert(id, action);
    return action;
}

// Binds an entry to the first of the target's receivers that has the slot, so the order of
// commandReceivers decides between two that both have it. The search happens once, while the menu
// is built; a receiver added later is not considered.
void GXMenuView::connectCommand(QAction* action, const char* slot) {
    const QByteArray signature = QMetaObject::normalizedSignature(slot);
    // invokeMethod wants the bare name, so the signature is cut at its bracket: "onPrint()" is
    // looked up in full and called as "onPrint".
    const QByteArray name = signature.left(signature.indexOf('('));
    for (QObject* receiver : mTarget->commandReceivers()) {
        if (!hasMethod(receiver, signature)) continue;
        QPointer<QObject> guarded(receiver);
        // The receiver is also the connection's context, so Qt drops the connection when it is
        // destroyed; the QPointer covers the call itself. The handler takes no argument, which
        // leaves out the checked state that triggered carries.
        connect(action, &QAction::triggered, receiver, [guarded, name] {
            if (guarded) QMetaObject::invokeMethod(guarded, name.constData());
        });
        return;
    }
    // No receiver has it: said once now and never offered, so the entry
    // cannot look like it did something.
    reportMissingCommand(name);
    markMissing(action);
}

// Like connectCommand, but the target's view is the one candidate. Without a view hasMethod is
// false, and the entry is marked missing instead of being connected to nothing.
void GXMenuView::connectViewSlot(QAction* action, const char* slot) {
    const QByteArray signature = QMetaObject::normalizedSignature(slot);
    const QByteArray name = signature.left(signature.indexOf('('));
    QObject* view = mTarget->view();
    if (!hasMethod(view, signature)) {
        reportMissingCommand(name);
        markMissing(action);
        return;
    }
    QPointer<QObject> guarded(view);
    connect(action, &QAction::triggered, view, [guarded, name] {
        if (guarded) QMetaObject::invokeMethod(guarded, name.constData());
    });
}

void GXMenuView::markMissing(QAction* action) {
    if (!action) return;
    action->setEnabled(false);
    // Disabling once is not enough, because the validations and enableInstalledRange write enabled
    // states without knowing which entries have a command. The list lets keepMissingDisabled undo
    // that afterwards.
    mMissing.append(action);
}

void GXMenuView::keepMissingDisabled() {
    // Has to run after the enabled states were written, as the last step of a validation. The list
    // holds guarded pointers, so an entry deleted in the meantime is passed over.
    for (const QPointer<QAction>& action : mMissing)
        if (action) action->setEnabled(false);
}

VXResult GXMenuView::createMenus() {
    // The results are combined with |=, so one menu that fails does not stop the others from being
    // built, and the sum is kVXNoErr only if none failed.
    VXResult result = kVXNoErr;
    result |= createFileMenu();
    result |= createEditMenu();
    result |= createSettingsMenu();
    result |= createViewMenu();
    result |= createWindowMenu();
    result |= createHelpMenu();
    result |= createExtraMenu();
    // The shortcut manager takes over the entries' keys, so a user's choice
    // for an entry's text reaches it here too.
    QList<QObject*> actions;
    // Contains just the entries made through addEntry. The Settings menu's entries are not in
    // mActions; GXMenuProvider has already handed them to the shortcut manager itself.
    for (QAction* action : mActions)
        actions.append(action);
    VXShortcutManager::instance()->attachShortcutKeys(actions);
    return result;
}

VXResult GXMenuView::createFileMenu() {
    // Read once for the first enabled states; validateFileMenu asks again whenever the menu opens,
    // because the answer can change while the menus exist.
    const bool exportAllowed = mTarget->exportAllowed();
    const GXMenuConfig config = mTarget->config();
    const bool toolMode = mTarget->toolMode();
    QMenu* menu = newMenu(kGXMenuFile, mt(VXMenuText::kFileMenu));

    connectViewSlot(addEntry(menu, kGXEntryApply, mTarget->menuApplyText(),
                             QKeySequence(int(Qt::CTRL) | int(Qt::Key_Return))),
                    "applySlot()");
    connectViewSlot(addEntry(menu, kGXEntryCancel, mTarget->menuCancelText(),
                             QKeySequence(int(Qt::ALT) | int(Qt::Key_Escape))),
                    "cancelSlot()");
    menu->addSeparator();
    QAction* quick = addEntry(menu, kGXEntryQuickExport, mt(VXMenuText::kFileMenuQuickExport), {});
    connectCommand(quick, "onQuickExport()");
    quick->setEnabled(exportAllowed);
    // In tool mode the File menu has Quick Export but neither Export, the preset submenu nor
    // Export with Previous, so code that looks these up must accept null.
    if (!toolMode) {
        QAction* exp = addEntry(menu, kGXEntryExport, mt(VXMenuText::kFileMenuExport), {});
        exp->setShortcut(QKeySequence(int(Qt::SHIFT) | int(Qt::Key_E)));
        connectCommand(exp, "onExport()");
        exp->setEnabled(exportAllowed);
        if (config.presetCommands) {
            // A plain child menu, refilled with the export presets whenever
            // it is about to show (before its validation runs).
            QMenu* presets = SXUtils::createExportWithPresetMenu(
                menu, [this] { return mTarget->exportPresets(); },
                [this](const std::string& id) { runExportWithPreset(QString::fromStdString(id)); });
            presets->setObjectName(QStringLiteral("GXMenu%1").arg(kGXMenuExportWithPreset));
            // Kept in mMenus so that the validations can find it. The File menu owns it, which is
            // why destroyMenus leaves it out.
            mMenus.insert(kGXMenuExportWithPreset, presets);
            // Qt calls the handlers of a signal in the order they were connected, so this has to
            // stay behind the creation of the submenu: validation works on the entries the refill
            // has just made.
            connect(presets, &QMenu::aboutToShow, this, [this] { validateFileExportWithPresetSubMenu(); });
            presets->setEnabled(exportAllowed);
        }
        QAction* previous = addEntry(menu, kGXEntryExportWithPrevious, tr("Export with Previous"), {});
        connectCommand(previous, "onExportWithPreviousSlot()");
        previous->setEnabled(exportAllowed);
    }
    menu->addSeparator();
    if (config.print) {
        connectCommand(addEntry(menu, kGXEntryPrint, mt(VXMenuText::kFileMenuPrint), VXKeySequence::kPrint),
                       "onPrint()");
        menu->addSeparator();
    }
    connectCommand(addEntry(menu, kGXEntryManageExtras, mt(VXMenuText::kFileMenuManageExtras), {}),
                   "onManageExtras()");
    menu->addSeparator();
    connectCommand(addEntry(menu, kGXEntryExit, mt(VXMenuText::kFileMenuExit), VXKeySequence::kExit),
                   "onQuit()");
    return kVXNoErr;
}

// Looks for the receiver at the click, unlike connectCommand, because the preset entries come and
// go with each refill. The first receiver that has the method gets the preset's id; without one
// the command is reported and nothing else happens.
void GXMenuView::runExportWithPreset(const QString& id) {
    for (QObject* receiver : mTarget->commandReceivers()) {
        if (hasMethod(receiver, "onExportWithPreset(QString)")) {
            QMetaObject::invokeMethod(receiver, "onExportWithPreset", Q_ARG(QString, id));
            return;
        }
    }
    reportMissingCommand("onExportWithPreset");
}

VXResult GXMenuView::createEditMenu() {
    QMenu* menu = newMenu(kGXMenuEdit, mt(VXMenuText::kEditMenu));
    // Undo and Redo go to the receivers' slots and not directly to the undo stack;
    // validateEditMenu decides from the stack whether they can be chosen.
    connectCommand(addEntry(menu, kGXEntryUndo, mt(VXMenuText::kEditMenuUndo), VXKeySequence::kUndo),
                   "onUndoMenuSlot()");
    connectCommand(addEntry(menu, kGXEntryRedo, mt(VXMenuText::kEditMenuRedo), VXKeySequence::kRedo),
                   "onRedoMenuSlot()");
    menu->addSeparator();
    // Nothing in this module is cut, copied or pasted: shown, never enabled.
    addEntry(menu, kGXEntryCut, mt(VXMenuText::kEditMenuCut), VXKeySequence::kCut)->setEnabled(false);
    addEntry(menu, kGXEntryCopy, mt(VXMenuText::kEditMenuCopy), VXKeySequence::kCopy)->setEnabled(false);
    addEntry(menu, kGXEntryPaste, mt(VXMenuText::kEditMenuPaste), VXKeySequence::kPaste)->setEnabled(false);
    menu->addSeparator();
    QAction* keys = addEntry(menu, kGXEntryKeyboardShortcuts, mt(VXMenuText::kEditMenuKeyboardShortcuts), {});
    connect(keys, &QAction::triggered, this, [this] {
        // The host is asked for at the click and not captured, so without a host at that moment
        // the entry does nothing.
        if (KMFHost* host = mTarget->host()) host->showKeyboardShortcuts();
    });
    menu->addSeparator();
    connectCommand(addEntry(menu, kGXEntryPreferences, mt(VXMenuText::kEditMenuPreferences),
                            VXKeySequence::kPreferences),
                   "onPreferences()");
    return kVXNoErr;
}

VXResult GXMenuView::createSettingsMenu() {
    // Taking the old menu out and deleting it first lets this be called again to rebuild the menu
    // without leaving the earlier one behind.
    if (QMenu* old = mMenus.take(kGXMenuSettings)) delete old;
    GXMenuProvider provider;
    // The provider can be a local object because nothing in the finished menu refers to it.
    QMenu* menu = provider.createMenu(mMenuController->menuContext(), mTarget->config().presetCommands);
    if (!menu) return VX_LOG_EVENT(kVXErrNullObject);
    menu->setObjectName(QStringLiteral("GXMenu%1").arg(kGXMenuSettings));
    // From here the menu is owned like those from newMenu and is deleted by destroyMenus.
    mMenus.insert(kGXMenuSettings, menu);
    return kVXNoErr;
}

VXResult GXMenuView::createViewMenu() {
    QMenu* menu = newMenu(kGXMenuView, mt(VXMenuText::kViewMenu));
    QAction* zoomIn = addEntry(menu, kGXEntryZoomIn, mt(VXMenuText::kViewMenuZoomIn), {});
    // Zoom In answers to two keys, so its shortcuts are set as a list after addEntry, which takes
    // only one.
    zoomIn->setShortcuts({VXKeySequence::kZoomInPlus, VXKeySequence::kZoomInEqual});
    // Remembered because removeMenus empties the entry's shortcuts and installMenus has to put
    // them back.
    mZoomInKeys = zoomIn->shortcuts();
    connectViewSlot(zoomIn, "zoomInSlot()");
    connectViewSlot(
        addEntry(menu, kGXEntryZoomOut, mt(VXMenuText::kViewMenuZoomOut), VXKeySequence::kZoomOut),
        "zoomOutSlot()");
    connectViewSlot(addEntry(menu, kGXEntryFitToScreen, mt(VXMenuText::kViewMenuZoomFitToScreen),
                             VXKeySequence::kZoomFitToScreen),
                    "zoomFitSlot()");
    connectViewSlot(addEntry(menu, kGXEntryActualPixels, mt(VXMenuText::kViewMenuZoomActualPixels),
                             VXKeySequence::kZoomActualPixels),
                    "zoomActualSizeSlot()");
    menu->addSeparator();
    QAction* clipping = addEntry(menu, kGXEntryShowClipping, mt(VXMenuText::kViewMenuShowClipping),
                                 VXKeySequence::kMaskShowClipping);
    clipping->setCheckable(true);
    connectCommand(clipping, "onShowClippingView()");
    menu->addSeparator();

    QMenu* background = menu->addMenu(mt(VXMenuText::kPreviewBackgroundColorMenu));
    background->setObjectName(QStringLiteral("GXMenu%1").arg(kGXMenuPreviewBackground));
    // Made by the View menu's own addMenu(title) and therefore owned by it; the entry in mMenus is
    // for lookup, and destroyMenus must not delete it a second time.
    mMenus.insert(kGXMenuPreviewBackground, background);
    const struct {
        int id;
        const char* text;
        const char* slot;
    } colours[] = {
        {kGXEntryBackgroundBlack, VXMenuText::kPreviewBackgroundColorMenuBlack, "onBlackBackgroundSlot()"},
        {kGXEntryBackgroundDarkGray, VXMenuText::kPreviewBackgroundColorMenuDarkGray,
         "onDarkGrayBackgroundSlot()"},
        {kGXEntryBackgroundLightGray, VXMenuText::kPreviewBackgroundColorMenuLightGray,
         "onLightGrayBackgroundSlot()"},
        {kGXEntryBackgroundWhite, VXMenuText::kPreviewBackgroundColorMenuWhite, "onWhiteBackgroundSlot()"},
    };
    // The four colours are checkable but form no exclusive group. A click marks its own entry and
    // leaves the others; validateBackgroundMenu sets the marks from the host's colour on the next
    // opening.
    for (const auto& c : colours) {
        QAction* action = addEntry(background, c.id, mt(c.text), {});
        action->setCheckable(true);
        connectViewSlot(action, c.slot);
    }

    // Without soft proofing in the configuration none of the entries below exist. validateViewMenu
    // looks them up by id and passes over those it does not find.
    if (mTarget->config().softProofing) {
        menu->addSeparator();
        QAction* proof = addEntry(menu, kGXEntrySoftProofing, mt(VXMenuText::kViewMenuEnableSoftProofing),
                                  VXKeySequence::kSoftProofingEnable);
        proof->setCheckable(true);
        connect(proof, &QAction::triggered, this, [this] {
            if (KMFHost* host = mTarget->host()) host->toggleSoftProofing();
        });
        QAction* gamut = addEntry(menu, kGXEntryGamutWarning, mt(VXMenuText::kViewMenuGamutWarning), {});
        gamut->setCheckable(true);
        connect(gamut, &QAction::triggered, this, [this] {
            // Inverts what the host says now instead of using the entry's check mark: with
            // gamutWarning() false the click sets true, even if the mark was out of date.
            if (KMFHost* host = mTarget->host()) host->setGamutWarning(!host->gamutWarning());
        });
        // The two submenus are rebuilt from scratch whenever they open.
        QMenu* profiles = newMenu(kGXMenuProfiles, tr("Profiles"));
        // addMenu with an existing menu does not take ownership, so Profiles and Intent remain
        // parentless and are deleted by destroyMenus through mMenus, unlike the background
        // submenu.
        menu->addMenu(profiles);
        connect(profiles, &QMenu::aboutToShow, this, [this, profiles] { rebuildProfilesMenu(profiles); });
        QMenu* intent = newMenu(kGXMenuIntent, tr("Intent"));
        menu->addMenu(intent);
        connect(intent, &QMenu::aboutToShow, this, [this, intent] { rebuildIntentMenu(intent); });
        QAction* paper =
            addEntry(menu, kGXEntrySimulatePaperAndInk, mt(VXMenuText::kViewMenuSimulatePaperAndInk), {});
        paper->setCheckable(true);
        connect(paper, &QAction::triggered, this, [this] {
            if (KMFHost* host = mTarget->host()) host->setSimulatePaperAndInk(!host->simulatePaperAndInk());
        });
    }
    return kVXNoErr;
}

VXResult GXMenuView::createWindowMenu() {
    const GXMenuConfig config = mTarget->config();
    QMenu* menu = newMenu(kGXMenuWindow, mt(VXMenuText::kWindowMenu));
    connectCommand(addEntry(menu, kGXEntryMinimize, mt(VXMenuText::kWindowMenuMinimize),
                            QKeySequence(int(Qt::CTRL) | int(Qt::Key_M))),
                   "toggleMinimizeScreen()");
    QAction* zoom =
        addEntry(menu, kGXEntryMaximize,
                 mt(config.macPlatform ? VXMenuText::kWindowMenuZoom : VXMenuText::kWindowMenuMaximize), {});
    connectCommand(zoom, "toggleZoomScreen()");
    // Attached under a key name of its own, in addition to the general attaching at the end of
    // createMenus.
    if (config.macPlatform) VXShortcutManager::instance()->attachShortcutKey(zoom, kGXShortcutKeyWindowZoom);
    connectCommand(addEntry(menu, kGXEntryFullScreen, mt(VXMenuText::kWindowMenuFullScreen),
                            QKeySequence(int(Qt::Key_F11))),
                   "toggleFullScreen()");
    menu->addSeparator();
    // One row per pane. The key sequences are held by address because they are static members of
    // VXKeySequence, and the loop reads them when it makes the entries.
    const struct {
        int id;
        const char* text;
        const QKeySequence* keys;
        const char* slot;
    } panes[] = {
        {kGXEntryNavigator, VXMenuText::kWindowMenuNavigator, &VXKeySequence::kTogglePane1,
         "toggleNavigatorPaneExpansionSlot()"},
        {kGXEntryPixelDimensions, VXMenuText::kWindowMenuPixelDimensions, &VXKeySequence::kTogglePane2,
         "onTogglePixelDimensionsExpanded()"},
        {kGXEntryDocumentSize, VXMenuText::kWindowMenuDocumentSize, &VXKeySequence::kTogglePane3,
         "onToggleDocumentSizeExpanded()"},
        {kGXEntrySettingsPane, VXMenuText::kWindowMenuSettings, &VXKeySequence::kTogglePane4,
         "onToggleAlgorithmExpanded()"},
        {kGXEntrySharpening, VXMenuText::kWindowMenuSharpening, &VXKeySequence::kTogglePane5,
         "onToggleSharpeningExpanded()"},
        {kGXEntryFilmGrain, VXMenuText::kWindowMenuFilmGrain, &VXKeySequence::kTogglePane6,
         "onToggleFilmGrainExpanded()"},
        {kGXEntryTiling, VXMenuText::kWindowMenuTiling, &VXKeySequence::kTogglePane7,
         "onToggleTilingExpanded()"},
        {kGXEntryGalleryWrap, VXMenuText::kWindowMenuGalleryWrap, &VXKeySequence::kTogglePane8,
         "onToggleGalleryWrapExpanded()"},
    };
    for (const auto& p : panes) {
        QAction* action = addEntry(menu, p.id, mt(p.text), *p.keys);
        connectCommand(action, p.slot);
        // "Settings" must stay in this menu, not become the platform's
        // preferences entry.
        action->setMenuRole(QAction::NoRole);
    }
    menu->addSeparator();
    QAction* solo = addEntry(menu, kGXEntrySoloMode, mt(VXMenuText::kWindowMenuSoloMode), {});
    solo->setCheckable(true);
    connectViewSlot(solo, "onToggleSoloModeSlot()");
    menu->addSeparator();
    // The same setting is tested in validateWindowMenu; the two entries exist only when it is on.
    if (config.browserPanel) {
        QAction* qvb =
            addEntry(menu, kGXEntryOpenQuickViewBrowser, mt(VXMenuText::kWindowMenuOpenQuickViewBrowser),
                     VXKeySequence::kOpenQuickViewBrowser);
        connectCommand(qvb, "onShowQVBMenuSlot()");
        // The browser can be opened in display state 1 and in no other; validateWindowMenu applies
        // the same test on each opening.
        qvb->setEnabled(mTarget->presetBrowserDisplayState() == 1);
        QAction* left = addEntry(menu, kGXEntryShowBrowserPanel, mt(VXMenuText::kWindowMenuShowBrowserPanel),
                                 VXKeySequence::kTogglePanelLeft);
        left->setCheckable(true);
        connectCommand(left, "onShowHideLeftPanel()");
    }
    QAction* right = addEntry(menu, kGXEntryShowControlPanel, mt(VXMenuText::kWindowMenuShowControlPanel),
                              VXKeySequence::kTogglePanelRight);
    // A checkable entry flips its own mark on a click, whatever the command then does. The marks
    // of the panel entries are corrected from the host when the menu next opens.
    right->setCheckable(true);
    connectCommand(right, "onShowHideRightPanel()");
    QAction* hide = addEntry(menu, kGXEntryHidePanels, mt(VXMenuText::kWindowMenuHidePanels),
                             VXKeySequence::kTogglePanelLeftAndRight);
    hide->setCheckable(true);
    connectCommand(hide, "onShowAndHideLeftAndRightPanels()");
    menu->addSeparator();
    // The text is a placeholder until validateWindowMenu writes the real one. The action is kept
    // in mPhotoName and has no id, so enabling by id range does not reach it.
    mPhotoName = menu->addAction(tr("Photo Name goes here"));
    return kVXNoErr;
}

VXResult GXMenuView::createHelpMenu() {
    QMenu* menu = newMenu(kGXMenuHelp, tr("Help"));
    connectCommand(addEntry(menu, kGXEntryLernix, tr("Lernix..."), {}), "onLernix()");
    // Starts with a short text; validateHelpMenu puts the product's name into it when the menu
    // opens.
    connectCommand(addEntry(menu, kGXEntryOnlineHelp, QStringLiteral("Help"), {}), "onBrowseOnlineHelp()");
    connectCommand(addEntry(menu, kGXEntryVideoTutorials, tr("Video Tutorials"), {}), "onVideoTutorials()");
    menu->addSeparator();
    // The entries for updates and for helping to improve the products depend on the target and may
    // be absent; validateHelpMenu accepts that by testing the lookup for null.
    if (mTarget->config().autoUpdate)
        connectCommand(addEntry(menu, kGXEntryCheckForUpdates, tr("Check for Updates"), {}),
                       "onCheckForUpdates()");
    connectCommand(addEntry(menu, kGXEntryProvideFeedback, tr("Provide Feedback..."), {}),
                   "onProvideFeedback()");
    if (mTarget->canHelpImproveProducts())
        connectCommand(addEntry(menu, kGXEntryHelpImprove, tr("Help Improve Varnel Products..."), {}),
                       "onHelpImproveTessolProducts()");
    connectCommand(addEntry(menu, kGXEntryShowLog, tr("Show Varnel Log"), {}), "onShowLog()");
    menu->addSeparator();
    // The second argument of tr is part of the key a translation is found by. validateHelpMenu has
    // to use the same pair of strings, or the entry would change its translation on opening.
    connectCommand(
        addEntry(menu, kGXEntryAbout, tr("About %1", "About <Product Name>").arg(mTarget->productName()), {}),
        "onAbout()");
    if (mTarget->showDebug()) {
        menu->addSeparator();
        // The host connects "Debug..." to its debug dialog when it installs
        // the menu.
        addEntry(menu, kGXEntryDebug, QStringLiteral("Debug..."), {});
        connectViewSlot(addEntry(menu, kGXEntryDebugUndoView, QStringLiteral("Debug UndoView..."), {}),
                        "debugCreateUndoDockWidget()");
    }
    return kVXNoErr;
}

// Deletes the menus and forgets everything that pointed into them. It can be called again at any
// time: with the maps empty there is nothing left to delete.
VXResult GXMenuView::destroyMenus() {
    // The two child submenus go with their parents.
    for (auto it = mMenus.begin(); it != mMenus.end(); ++it) {
        // Deleting these here as well would free them twice, or read a pointer their parent has
        // already freed, depending on which of the two comes first in the map.
        if (it.key() == kGXMenuExportWithPreset || it.key() == kGXMenuPreviewBackground) continue;
        QMenu* menu = it.value();
        if (!menu) continue;
        menu->clear();
        delete menu;
    }
    mMenus.clear();
    // The entries died with their menus, so the lookups by id must not find them any more.
    mActions.clear();
    mMissing.clear();
    mPhotoName = nullptr;
    mInstalled = false;
    return kVXNoErr;
}

// ============================================================================
// GXMenuView: installing and removing
// ============================================================================

void GXMenuView::enableInstalledRange(bool enabled) {
    // Menus with ids 1 to 9 and entries with ids 14 to 78 are switched together; an id such as 79
    // is left as it is. States the validations have set are written over, so after enabling, the
    // callers have to validate again.
    for (auto it = mMenus.begin(); it != mMenus.end(); ++it)
        if (it.key() >= 1 && it.key() <= 9 && it.value()) it.value()->setEnabled(enabled);
    for (auto it = mActions.begin(); it != mActions.end(); ++it)
        if (it.key() >= 14 && it.key() <= 78 && it.value()) it.value()->setEnabled(enabled);
}

VXResult GXMenuView::installMenus() {
    // Needs a host and expects createMenus to have run: menus that are not found are passed over
    // without an error, yet the menus would count as installed.
    KMFHost* host = mTarget->host();
    if (!host) return VX_LOG_EVENT(kVXErrNullObject);
    if (mInstalled) return kVXNoErr;
    for (int id : {kGXMenuFile, kGXMenuEdit, kGXMenuSettings, kGXMenuView, kGXMenuWindow, kGXMenuHelp})
        if (QMenu* menu = mMenus.value(id)) host->addModuleMenu(menu);
    // With this set, a second call returns early, so the connections below are made once per
    // installation.
    mInstalled = true;

    enableInstalledRange(true);
    if (QAction* zoomIn = mActions.value(kGXEntryZoomIn)) {
        zoomIn->setEnabled(true);
        // Given back the keys the removal took, so Zoom In keeps its
        // shortcuts on every return to the module.
        if (zoomIn->shortcuts().isEmpty()) zoomIn->setShortcuts(mZoomInKeys);
    }
    // The File menu's validation stays connected across removals: it is
    // connected once, however often the menus are installed.
    if (QMenu* file = mMenus.value(kGXMenuFile))
        connect(file, &QMenu::aboutToShow, this, &GXMenuView::validateFileMenu, Qt::UniqueConnection);
    // Remembers the connections that removeMenus has to cut, so that the menus are not validated
    // while another module is shown and repeated installs do not add up. A failed connection is
    // not kept.
    auto keep = [this](QMetaObject::Connection c) {
        if (c) mInstallConnections.append(c);
    };
    if (QMenu* edit = mMenus.value(kGXMenuEdit))
        keep(connect(edit, &QMenu::aboutToShow, this, &GXMenuView::validateEditMenu));
    // The emitter is known here only as a QObject, so its signal is connected by name. It is
    // looked up first, because connecting a signal that does not exist makes Qt print a warning.
    if (QObject* emitter = mTarget->emitter())
        if (emitter->metaObject()->indexOfSignal("validateEditMenu()") >= 0)
            keep(connect(emitter, SIGNAL(validateEditMenu()), this, SLOT(validateEditMenu())));
    // Any change of the undo stack (a push, an undo, a redo) brings the Edit
    // menu up to date at once, also while it is closed.
    if (KMFUndoStack* undo = mTarget->undoStack())
        keep(connect(undo, &QUndoStack::indexChanged, this,
                     [this](int) { onUndoCommandPushedSlot(nullptr); }));
    if (QMenu* view = mMenus.value(kGXMenuView))
        keep(connect(view, &QMenu::aboutToShow, this, &GXMenuView::validateViewMenu));
    if (QMenu* window = mMenus.value(kGXMenuWindow))
        keep(connect(window, &QMenu::aboutToShow, this, &GXMenuView::validateWindowMenu));
    if (QMenu* help = mMenus.value(kGXMenuHelp))
        keep(connect(help, &QMenu::aboutToShow, this, &GXMenuView::validateHelpMenu));
    if (QMenu* background = mMenus.value(kGXMenuPreviewBackground))
        keep(connect(background, &QMenu::aboutToShow, this, &GXMenuView::validateBackgroundMenu));
    // Enabling the range has just made Undo, Redo, Cut, Copy and Paste available. Their shortcuts
    // work without the menu being opened, so the Edit menu cannot wait for its first aboutToShow.
    validateEditMenu();
    keepMissingDisabled();
    return kVXNoErr;
}

VXResult GXMenuView::removeMenus() {
    if (!mInstalled) return kVXNoErr;
    // Disabled entries do not answer their shortcuts, so the keys are free while another module is
    // in front.
    enableInstalledRange(false);
    for (const QMetaObject::Connection& c : mInstallConnections)
        disconnect(c);
    mInstallConnections.clear();
    // Without a host there is nobody to take the menus from, but the module still counts them as
    // removed, and a later installation can go ahead.
    if (KMFHost* host = mTarget->host())
        for (int id : {kGXMenuFile, kGXMenuEdit, kGXMenuView, kGXMenuSettings, kGXMenuWindow, kGXMenuHelp})
            if (QMenu* menu = mMenus.value(id)) host->removeModuleMenu(menu);
    // Zoom In's two keys would otherwise stay live for the next module.
    if (QAction* zoomIn = mActions.value(kGXEntryZoomIn)) zoomIn->setShortcuts(QList<QKeySequence>());
    mInstalled = false;
    return kVXNoErr;
}

// ============================================================================
// GXMenuView: validation
// ============================================================================

void GXMenuView::validateFileMenu() {
    const bool allowed = mTarget->exportAllowed();
    // Entries not built in tool mode are passed over.
    if (QAction* a = mActions.value(kGXEntryQuickExport)) a->setEnabled(allowed);
    if (QAction* a = mActions.value(kGXEntryExport)) a->setEnabled(allowed);
    // The submenu gets its entries before it can be hovered: a menu without
    // entries does not open at all.
    SXUtils::refillExportWithPresetMenu(mMenus.value(kGXMenuExportWithPreset));
    // Has to follow the refill, since it goes through the entries the submenu has at this moment.
    validateFileExportWithPresetSubMenu();
    const bool presets = !mTarget->exportPresets().isEmpty();
    // Needs at least one export preset besides the permission to export; with an empty list the
    // entry is disabled even when exporting is allowed.
    if (QAction* a = mActions.value(kGXEntryExportWithPrevious)) a->setEnabled(allowed && presets);
    keepMissingDisabled();
}

void GXMenuView::validateFileExportWithPresetSubMenu() {
    // Runs when the File menu opens and once more when the submenu itself does. It leaves early
    // where createFileMenu made no submenu, either by configuration or in tool mode.
    if (!mTarget->config().presetCommands) return;
    QMenu* presets = mMenus.value(kGXMenuExportWithPreset);
    if (!presets) return;
    const bool allowed = mTarget->exportAllowed();
    presets->setEnabled(allowed);
    presets->menuAction()->setEnabled(allowed);
    // The "no presets" line stays a disabled line.
    for (QAction* action : presets->actions())
        action->setEnabled(allowed && action->data().isValid());
}

void GXMenuView::validateEditMenu() {
    KMFUndoStack* undo = mTarget->undoStack();
    // Without an undo stack both are false, and Undo and Redo are disabled.
    const bool canUndo = undo && undo->canUndo();
    const bool canRedo = undo && undo->canRedo();
    const bool cropMode = mTarget->isCropMode();
    for (int id : {kGXEntryCut, kGXEntryCopy, kGXEntryPaste})
        if (QAction* a = mActions.value(id)) a->setEnabled(false);
    // Crop mode blocks both, even with steps on the stack: canUndo true in crop mode gives !true
    // && true, which is false.
    if (QAction* a = mActions.value(kGXEntryUndo)) a->setEnabled(!cropMode && canUndo);
    if (QAction* a = mActions.value(kGXEntryRedo)) a->setEnabled(!cropMode && canRedo);
    keepMissingDisabled();
}

void GXMenuView::validateViewMenu() {
    const bool cropMode = mTarget->isCropMode();
    // Zooming needs both conditions: the crop tool not current and the stack not in crop mode.
    // Clipping and the proofing entries below depend on crop mode alone.
    const bool outsideCropTool = !mTarget->isCropToolCurrent();
    for (int id : {kGXEntryZoomIn, kGXEntryZoomOut, kGXEntryFitToScreen, kGXEntryActualPixels})
        if (QAction* a = mActions.value(id)) a->setEnabled(outsideCropTool && !cropMode);
    for (int id :
         {kGXEntryShowClipping, kGXEntrySoftProofing, kGXEntrySimulatePaperAndInk, kGXEntryGamutWarning})
        if (QAction* a = mActions.value(id)) a->setEnabled(!cropMode);
    KMFHost* host = mTarget->host();
    if (!host) return;
    // A click flips an entry's mark without asking the host, and the host's state can change
    // elsewhere, so the marks are read back from the host. Entries left out by the configuration
    // are null here.
    if (QAction* a = mActions.value(kGXEntryShowClipping)) a->setChecked(host->isClippingMaskVisible());
    if (QAction* a = mActions.value(kGXEntrySoftProofing)) a->setChecked(host->isSoftProofEnabled());
    if (QAction* a = mActions.value(kGXEntrySimulatePaperAndInk)) a->setChecked(host->simulatePaperAndInk());
    if (QAction* a = mActions.value(kGXEntryGamutWarning)) a->setChecked(host->gamutWarning());
    keepMissingDisabled();
}

void GXMenuView::validateBackgroundMenu() {
    KMFHost* host = mTarget->host();
    if (!host) return;
    // The mark goes to the entry whose colour equals the current one. If the preview has a colour
    // other than these four, none is marked.
    const QColor current = host->previewBackgroundColor();
    const QPair<int, QColor> colours[] = {
        {kGXEntryBackgroundBlack, host->blackBackgroundColor()},
        {kGXEntryBackgroundDarkGray, host->darkGrayBackgroundColor()},
        {kGXEntryBackgroundLightGray, host->lightGrayBackgroundColor()},
        {kGXEntryBackgroundWhite, host->whiteBackgroundColor()},
    };
    for (const auto& c : colours)
        if (QAction* a = mActions.value(c.first)) a->setChecked(current == c.second);
}

void GXMenuView::validateWindowMenu() {
    // mPhotoName is null before the Window menu is built and after destroyMenus.
    if (mPhotoName) mPhotoName->setText(mTarget->windowMenuItemString());
    if (QAction* a = mActions.value(kGXEntrySoloMode)) a->setChecked(mTarget->soloMode());
    KMFHost* host = mTarget->host();
    // Without a host both panels count as hidden.
    const bool left = host && host->isLeftPanelVisible();
    const bool right = host && host->isRightPanelVisible();
    if (mTarget->config().browserPanel) {
        if (QAction* a = mActions.value(kGXEntryShowBrowserPanel)) a->setChecked(left);
        if (QAction* a = mActions.value(kGXEntryOpenQuickViewBrowser))
            a->setEnabled(mTarget->presetBrowserDisplayState() == 1);
    }
    if (QAction* a = mActions.value(kGXEntryShowControlPanel)) a->setChecked(right);
    // Marked only while both panels are hidden: left hidden and right visible gives true && false,
    // so no mark.
    if (QAction* a = mActions.value(kGXEntryHidePanels)) a->setChecked(!left && !right);
    keepMissingDisabled();
}

void GXMenuView::validateHelpMenu() {
    // Asked for on each opening, so the texts follow the product name if the target reports a
    // different one.
    const QString product = mTarget->productName();
    if (QAction* a = mActions.value(kGXEntryAbout))
        a->setText(tr("About %1", "About <Product Name>").arg(product));
    if (QAction* a = mActions.value(kGXEntryOnlineHelp)) a->setText(tr("%1 Online Help...").arg(product));
    // Enables its entries without conditions, so the call that follows is needed to disable again
    // those that have no command.
    for (int id : {kGXEntryVideoTutorials, kGXEntryLernix, kGXEntryProvideFeedback, kGXEntryAbout,
                   kGXEntryCheckForUpdates, kGXEntryHelpImprove, kGXEntryDebug, kGXEntryDebugUndoView})
        if (QAction* a = mActions.value(id)) a->setEnabled(true);
    keepMissingDisabled();
}

void GXMenuView::rebuildProfilesMenu(QMenu* menu) {
    // Used only to mark the current profile, with an empty name when there is no host. The
    // handlers below fetch the host anew, since they run later, when the user picks an entry.
    KMFHost* host = mTarget->host();
    // Printer profiles are not offered apart: the installed list has them.
    SXUtils::fillProfilesMenu(
        menu, host ? host->softProofProfileName() : QString(), mTarget->isDocumentEnabled(), false,
        [this](const QString& name) {
            if (KMFHost* h = mTarget->host()) h->setSoftProofProfile(name);
        },
        [this] {
            KMFHost* h = mTarget->host();
            // Without a host there is no main window to open the import over, and an empty name
            // goes back instead of a profile.
            return h ? mTarget->importColorProfile(h->mainWindow()) : QString();
        });
}

void GXMenuView::rebuildIntentMenu(QMenu* menu) {
    KMFHost* host = mTarget->host();
    // Without a host the menu is filled with 0 as the current intent, and picking an entry then
    // changes nothing.
    SXUtils::fillIntentMenu(menu, host ? host->renderIntent() : 0, true, [this](int intent) {
        if (KMFHost* h = mTarget->host()) h->setRenderIntent(intent);
    });
}

#include "moc_gxmenus.cpp"
