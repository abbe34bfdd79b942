// The resize controller's activation and leaving: the document's stack, the
// palette and its crop tool, the view, the menus, the module's shortcuts,
// the export button, the preset browser's menu context and the persona; and
// the slots that act on the view or only hand a request to the host.

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QShortcut>
#include <QWidget>

#include "GXModel.h"
#include "GXStackBundleDocumentSize.h"
#include "GXStackBundleTiling.h"
#include "MXCustomDataSource.h"
#include "SXCropToolCtrlr2.h"
#include "gxcontroller.h"
#include "vx/moduleframework/KMFNavigatorCtrlr.h"
#include "gxpersona.h"
#include "gxsubview.h"
#include "gxview.h"
#include "pcemitter.h"
#include "pctoolcontroller.h"
#include "sxhostconfig.h"
#include "sxsettings.h"
#include "vx/core/VXLog.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/framework/VXCoreStackDocCtrlr.h"
#include "vx/framework/VXKeySequence.h"
#include "vx/moduleframework/KMFAssetMgr.h"
#include "vx/moduleframework/KMFFilmstrip.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/moduleframework/KMFNavigatorCtrlr.h"
#include "vx/moduleframework/KMFPluginIDs.h"
#include "vx/moduleframework/KMFPluginInfo.h"
#include "vx/moduleframework/KMFRunInfo.h"
#include "vx/moduleframework/KMFSettings.h"
#include "vx/moduleframework/KMFUndoStack.h"
#include "vx/widgets/TessolApplication.h"
#include "vx/widgets/TessolToolButton.h"

namespace {

QString resizeModuleID() {
    // The same string names the view made in createModuleParts and is the persona id that
    // switchPersona prefers when it has to fall back.
    return QString::fromStdString(VXCFStringToStd(kVXKMFPluginIDGrowix));
}

// A step's code, logged where it failed unless the user cancelled.
VXResult stepFailed(VXResult err, const char* file, int line) {
    if (err != kVXErrCancelled) VXLogEvent(err, file, line);
    return err;
}
// Runs the expression once and, on a non-zero code, returns that code from the enclosing function,
// so it fits only functions that return VXResult. The do/while makes it a single statement, which
// lets activate write it after an if without braces.
#define GX_STEP(expr)                                                                                        \
    do {                                                                                                     \
        if (VXResult gxStepErr = (expr)) return stepFailed(gxStepErr, __FILE__, __LINE__);                   \
    } while (0)

// The module's keys: only the delete keys act; the others are taken so
// that the host's meaning of them (stars, labels, brushes) does nothing
// while the resize module is active.
struct ShortcutRow {
    // Keys the shortcut in mShortcuts, so it must be unique within the table: a repeated id would
    // overwrite the earlier entry, and removeShortcuts could no longer find that shortcut to
    // delete it. Gaps such as 16 and 17 do no harm.
    int32_t id;
    // Points at the shared sequence instead of copying it; installShortcuts reads through it each
    // time the keys are installed, so it must not be null.
    const QKeySequence* keys;
    bool deletes;
};

const std::vector<ShortcutRow>& shortcutRows() {
    // Built on the first call and kept for the life of the process; later calls return the same
    // vector.
    static const std::vector<ShortcutRow> rows = [] {
        std::vector<ShortcutRow> r = {
            {0, &VXKeySequence::kBrushSizeIncrement, false},
            {1, &VXKeySequence::kBrushSizeDecrement, false},
            {2, &VXKeySequence::kBrushFeatherIncrement, false},
            {3, &VXKeySequence::kBrushFeatherDecrement, false},
            {4, &VXKeySequence::kBrushOpacity10Percent, false},
            {5, &VXKeySequence::kBrushOpacity20Percent, false},
            {6, &VXKeySequence::kBrushOpacity30Percent, false},
            {7, &VXKeySequence::kBrushOpacity40Percent, false},
            {8, &VXKeySequence::kBrushOpacity50Percent, false},
            {9, &VXKeySequence::kBrushOpacity60Percent, false},
            {10, &VXKeySequence::kBrushOpacity70Percent, false},
            {11, &VXKeySequence::kBrushOpacity80Percent, false},
            {12, &VXKeySequence::kBrushOpacity90Percent, false},
            {13, &VXKeySequence::kBrushOpacity100Percent, false},
            {14, &VXKeySequence::kBrushOpacityIncrement, false},
            {15, &VXKeySequence::kBrushOpacityDecrement, false},
            {18, &VXKeySequence::kBrushModeToggle, false},
            {19, &VXKeySequence::kMaskShowToggle, false},
            {20, &VXKeySequence::kDelete, true},
            {21, &VXKeySequence::kDeleteBackspace, true},
            {22, &VXKeySequence::kSelectAll, false},
            {23, &VXKeySequence::kSelectNone, false},
            {24, &VXKeySequence::kDeselect, false},
            {27, &VXKeySequence::kStars1, false},
            {28, &VXKeySequence::kStars2, false},
            {29, &VXKeySequence::kStars3, false},
            {30, &VXKeySequence::kStars4, false},
            {31, &VXKeySequence::kStars5, false},
            {32, &VXKeySequence::kRed, false},
            {33, &VXKeySequence::kYellow, false},
            {34, &VXKeySequence::kGreen, false},
            {35, &VXKeySequence::kBlue, false},
            {36, &VXKeySequence::kPurple, false},
            {37, &VXKeySequence::kLike, false},
            {38, &VXKeySequence::kDislike, false},
            {39, &VXKeySequence::kClearLikeDislike, false},
        };
        return r;
    }();
    return rows;
}

constexpr uint32_t kZoomFit = 0x7A466974;    // 'zFit'
constexpr uint32_t kZoomActual = 0x7A416374; // 'zAct'
constexpr uint32_t kZoom50 = 0x7A353070;     // 'z50p'
constexpr uint32_t kZoom25 = 0x7A323570;     // 'z25p'

} // namespace

// ---- parts ----

VXResult GXController::createModuleParts() {
    // Makes whichever of the emitter, view and tool controller is still missing, so it can run at
    // each activation without replacing anything. A part that was supplied from elsewhere is kept.
    // The mOwned pointers are set just for parts made here, which keeps them apart from supplied
    // ones.
    if (!mEmitter) {
        auto* emitter = new PCEmitter();
        mOwnedEmitter = emitter;
        mEmitter = emitter;
    }
    if (!mView) {
        auto* view = new GXView(QString::fromStdString(VXCFStringToStd(kVXKMFPluginIDGrowix)));
        mOwnedView = view;
        setView(view);
    }
    if (!mToolController) {
        auto* tools = new PCToolController();
        // activate sets this mode again on whatever palette it finds, which covers a tool
        // controller that was not made here.
        tools->setCropToolMode(true);
        mOwnedTools = tools;
        mToolController = tools;
    }
    return kVXNoErr;
}

VXResult GXController::createMenuController() {
    // The menus are built once by their own library and handed over.
    if (!mMenuController) return VX_LOG_EVENT(kVXErrNullObject);
    return kVXNoErr;
}

// Needs the tool controller and the view to exist already, since both are handed to the persona;
// activate therefore calls createModuleParts first. It runs while mPersonas is empty, so later
// activations reuse the same persona.
VXResult GXController::createPersonas() {
    auto* persona = new GXPersona();
    persona->setLinks(mToolController, dynamic_cast<IVXModuleView*>(mView), this);
    persona->setHost(mHost);
    addPersona(persona);
    // The sub view is put into the view when both have the expected types. The reference from
    // createSubView is given up in either case, so this function keeps none of its own.
    if (auto* view = dynamic_cast<GXView*>(mView)) {
        PCSubView* subView = persona->createSubView();
        if (auto* gx = dynamic_cast<GXSubView*>(subView)) view->addSubView(gx);
        if (subView) subView->Release();
    }
    // Gives up the reference held since construction; the one addPersona took for mPersonas keeps
    // the persona alive.
    persona->Release();
    return kVXNoErr;
}

// The first error ends the loop and is returned, but personalities added before it stay in info.
// An id that info already holds is skipped, so describing the module twice adds nothing the second
// time.
VXResult GXController::addPersonalities(KMFPluginInfo& info) {
    // The module is described before it starts, and its personas are made
    // at start-up (they need the host's view): until then the module's one
    // persona describes itself from a persona of its own.
    std::vector<PCPersona*> personas;
    for (auto& [id, persona] : mPersonas)
        personas.push_back(persona);
    PCPersona* stand = nullptr;
    if (personas.empty()) personas.push_back(stand = new GXPersona());
    VXResult result = kVXNoErr;
    for (PCPersona* persona : personas) {
        KMFPluginPersonality personality;
        if (VXResult err = persona->describePersonality(&info, &personality)) {
            result = stepFailed(err, __FILE__, __LINE__);
            // Leaves by break and not by return, so that the stand-alone persona below is still
            // released.
            break;
        }
        if (!info.personality(personality.personalityID())) info.addPersonality(personality);
    }
    if (stand) stand->Release();
    return result;
}

// The map holds one reference for each persona in it. A persona with an id already present takes
// the older one's place, and the older one's reference is dropped; a null persona is ignored.
void GXController::addPersona(PCPersona* persona) {
    if (!persona) return;
    // Taken before the old entry is released: if the same object is added twice, its count goes up
    // and then down again, and it can't be destroyed in between.
    persona->AddRef();
    auto [it, added] = mPersonas.emplace(persona->personaId(), persona);
    if (!added) {
        it->second->Release();
        it->second = persona;
    }
}

// The pointer is borrowed from mPersonas, with no reference added, and is null for an unknown id.
// A caller that keeps it must take its own reference.
PCPersona* GXController::personaWithID(const QString& personaId) const {
    auto it = mPersonas.find(personaId);
    return it == mPersonas.end() ? nullptr : it->second;
}

// Stops at the first persona that fails and logs that code unless the user cancelled. The caller
// always gets kVXNoErr, so a failure here does not end activation.
VXResult GXController::finalConfiguration() {
    for (auto& [id, persona] : mPersonas) {
        if (VXResult err = persona->finalConfiguration()) {
            if (err != kVXErrCancelled) VX_LOG_EVENT(err);
            break;
        }
    }
    return kVXNoErr;
}

// Three outcomes: the same persona without force does nothing; the same persona with force selects
// its sub view again and shows it, leaving the undo stack alone; a different persona hides the old
// one, shows the new one and clears the undo stack.
VXResult GXController::switchPersona(const QString& requestedId, bool force) {
    // A request may name a personality of another module (a single-photo
    // edit names the edit module's Develop one) or none: the module then
    // opens in its own persona rather than failing to find a view for it.
    QString personaId = requestedId;
    // With a resize persona in the map and a request for an unknown id "x", personaId becomes the
    // resize id. If mCurrentPersonaId was also "x", it is corrected too, so that currentPersona()
    // can find something and the call counts as a stay, not a change. Without a resize persona the
    // first one in the map is taken.
    if (!personaWithID(personaId) && !mPersonas.empty()) {
        personaId = mPersonas.count(resizeModuleID()) ? resizeModuleID() : mPersonas.begin()->first;
        if (mCurrentPersonaId == requestedId) mCurrentPersonaId = personaId;
    }
    if (personaId == mCurrentPersonaId && !force) return kVXNoErr;
    // The view changes first: if it can't show the sub view, the function returns while the old
    // persona is still current and still shown.
    if (auto* view = dynamic_cast<GXView*>(mView)) {
        if (VXResult err = view->setCurrentSubView(personaId)) return err; // logged there
    }
    if (personaId == mCurrentPersonaId) {
        if (PCPersona* persona = currentPersona()) persona->show();
        return kVXNoErr;
    }
    if (PCPersona* old = currentPersona()) old->hide();
    // currentPersona() depends on this id, so the old persona has to be hidden before the
    // assignment and the new one shown after it.
    mCurrentPersonaId = personaId;
    if (PCPersona* persona = currentPersona()) persona->show();
    // Steps recorded under the previous persona must not be undone from the new one.
    if (mUndoStack) mUndoStack->clear();
    return kVXNoErr;
}

// ---- activation ----

VXResult GXController::activate(KMFHost* host, const KMFRunInfo* runInfo, KMFDoc* doc,
                                VXCoreStackDocCtrlr* docCtrlr, int32_t, bool keepPersona) {
    // A null host or document keeps the one from an earlier activation; the document controller,
    // in contrast, is required every time.
    if (host) mHost = host;
    if (doc) mDoc = doc;
    GX_STEP(createModuleParts());
    if (mPersonas.empty()) GX_STEP(createPersonas());
    if (!docCtrlr) return VX_LOG_EVENT(kVXErrNullObject);
    mDocCtrlr = docCtrlr;
    // The document's target stack must be a GXStackCtrlr; another type or no stack at all ends the
    // activation here.
    auto* stack = dynamic_cast<GXStackCtrlr*>(docCtrlr->targetStackCtrlr());
    if (!stack) return VX_LOG_EVENT(kVXErrNullObject);
    // The stack is registered first, then given its resize group, and then the model is filled
    // from the document; the crop tool block below reads units from that model.
    setStackCtrlr(mDoc, stack);
    GX_STEP(stack->ensureResizeGroup());
    GX_STEP(stack->initModelFromDocument(QString()));

    // The palette serves the resize module.
    if (auto* palette = dynamic_cast<PCToolController*>(mToolController)) {
        palette->setCropToolMode(true);
        palette->initialize(this);
        // The unique connections keep a second activation without a deactivate in between from
        // making each slot run twice for one signal.
        connect(palette, &PCToolController::toolAboutToChangeSignal, this,
                &GXController::onToolAboutToChangeSlot, Qt::UniqueConnection);
        connect(palette, &PCToolController::toolChangedSignal, this, &GXController::onToolChangedSlot,
                Qt::UniqueConnection);
    }
    if (SXCropToolCtrlr2* tool = cropToolCtrlr()) {
        // The resize product keeps its crop preset in the Legacy keys and
        // pushes its own crop-and-preset commands.
        tool->mLegacySettings = true;
        tool->mPushesUndo = false;
        // Its box shows only while it is the current tool: the layer made
        // in an earlier session is still in the view.
        const bool current = mToolController && mToolController->currentTool() == kGXToolCrop;
        tool->SetEnabled(current);
        tool->SetVisible(current);
        tool->setStackCtrlr(stack);
        tool->setDocCtrlr(docCtrlr);
        tool->connectResetCrop(this, SLOT(onResetCrop()));
        tool->connectAboutToApplyCrop(this, SLOT(onAboutToApplyCrop()));
        if (GXModel* model = stack->model()) {
            // The model stores units as an index, while the tool takes a unit code, hence the
            // conversion.
            tool->setDimensionUnits(unitCodeForIndex(model->units()));
            // 2 stands for pixels per centimetre and 1 for every other value of docResUnits(). The
            // tool and the document controller get the same number, so that both read the
            // resolution alike.
            const int32_t density = model->docResUnits() == kMXResPerCentimeter ? 2 : 1;
            tool->setResolutionUnits(density);
            docCtrlr->setDocDensityUnits(density);
        }
        mCropTool = makeCropToolLink(tool);
    }

    if (auto* view = dynamic_cast<GXView*>(mView)) view->attachController(this, nullptr);
    mMainWidget = mPlugin ? mPlugin->mainWidget() : nullptr;

    if (!mMenuController) return VX_LOG_EVENT(kVXErrNullObject);
    // A failure while setting up or installing menus is logged and activation goes on; a missing
    // menu controller, checked just above, does end it.
    if (VXResult err = mMenuController->setUp()) VX_LOG_EVENT(err);
    if (VXResult err = mMenuController->installMenus()) VX_LOG_EVENT(err);

    GX_STEP(installShortcuts());
    if (auto* view = dynamic_cast<GXView*>(mView)) GX_STEP(view->activateView());
    if (PCPersona* persona = currentPersona()) GX_STEP(persona->addTools());

    // The export button on the host's toolbar.
    if (!mExportButton) {
        auto* button = new TessolToolButton();
        button->setObjectName(QStringLiteral("mExportButton"));
        button->setToolTip(tr("Export..."));
        connect(button, &QAbstractButton::clicked, this, &GXController::onExport);
        mExportButton = button;
        // The 2 is given again to KMFRetireToolWellItem when the module leaves, so the two calls
        // must be changed together.
        if (mHost) mHost->addToolWellButton(button, 2);
        // Shown only in the host's toolbar (a button without a parent would
        // be a window of its own), and only when the application runs by
        // itself or under the catalog application.
        const SXHostConfig* config = SXHostConfig::sharedInstance();
        if (button->parentWidget()) button->setVisible(config && config->isStandaloneOrCatalogHost());
    }
    if (mPlugin) mPlugin->updateViewController();

    // The preset browser's menu context (the host may have no browser).
    if (IVXPresetBrowser* browser = mPlugin ? mPlugin->presetBrowser() : nullptr) {
        // A context left from an earlier activation is released before its pointer is overwritten.
        if (mPresetMenuContext) mPresetMenuContext->Release();
        // The callback looks up mUndoStack when a command arrives, not now, so it follows a later
        // change of stack. It captures this controller, which is one reason deactivate cuts the
        // context's link before releasing it.
        mPresetMenuContext = new GXPresetBrowserContextMenuContext(this, browser, [this](QUndoCommand* c) {
            if (mUndoStack && c) mUndoStack->push(c);
        });
        browser->addListener(this);
    }
    // Set before the panes are built and the persona is switched, so code reached from those steps
    // already finds the module active.
    mActive = true;

    if (auto* view = dynamic_cast<GXView*>(mView)) GX_STEP(view->createSubViewPanes());
    finalConfiguration();
    // The one setting goes to both the host and the view, so that their panes follow the same
    // rule. On leaving, the host's is switched off again.
    const bool solo = soloModeSetting();
    if (mHost) mHost->setSoloPaneEnabled(solo);
    if (auto* view = dynamic_cast<GXView*>(mView)) view->setSoloPaneEnabled(solo);
    // Without run info the module reopens in the persona it had. With keepPersona set, force is
    // false, and a request for the current persona returns at once without showing its sub view
    // again.
    const QString personaId = runInfo ? runInfo->personalityID() : mCurrentPersonaId;
    GX_STEP(switchPersona(personaId, !keepPersona));
    if (auto* view = dynamic_cast<GXView*>(mView)) GX_STEP(view->showSubViewPanes());

    if (cropToolCtrlr()) onResetCrop();

    // All three bundles are checked before the first is used, so a stack that lacks one fails
    // before its document size is reset.
    if (!stack->documentSizeBundle()) return VX_LOG_EVENT(kVXErrNullObject);
    if (!stack->tilingBundle()) return VX_LOG_EVENT(kVXErrNullObject);
    if (!stack->galleryWrapBundle()) return VX_LOG_EVENT(kVXErrNullObject);
    stack->documentSizeBundle()->reset();
    refreshView();
    // The document's magnification (the window title's "@ n%") is the
    // module's view's while the module shows it.
    if (VXCoreViewController* shown = mPlugin ? mPlugin->viewController() : nullptr; shown && mDoc) {
        mDoc->setViewController(shown);
        if (mHost) mHost->updateWindowTitle();
    }
    // The navigator's info view describes the photo now shown (its file,
    // not the copy being edited, which has no file yet), not the one shown
    // before.
    if (KMFNavigatorCtrlr* navigator = mHost && mDoc ? mHost->navigatorCtrlr() : nullptr) {
        const VXQtPath source = mDoc->sourcePath().isEmpty() ? mDoc->path() : mDoc->sourcePath();
        navigator->loadDocumentInfo(source.toString(), mDoc, nullptr);
    }
    wirePanes();
    // Comes after the set-up steps above, so that anything they pushed can't be undone by the
    // user; the session starts with an empty history.
    if (mUndoStack) mUndoStack->clear();

    SXSettings* settings = SXSettings::sharedInstance();
    if (settings) {
        // The user's value is remembered before fast panning is turned off for the session;
        // deactivate writes it back.
        mSavedFastPanning = settings->fastPanning();
        settings->setFastPanning(false);
    }
    return kVXNoErr;
}

// Takes the session apart in stages. Hiding panes, taking down menus and deactivating the view
// come first; the stack, keys and export button are let go once the persona's tools have been
// removed without error. switching tells that another module follows, in which case the persona is
// not hidden and the Filters tab is left alone.
VXResult GXController::deactivate(bool switching) {
    toolControllerCall();
    if (mUndoStack) mUndoStack->clear();
    auto* view = dynamic_cast<GXView*>(mView);
    if (view) {
        // Hidden first and cleared second, so the panes aren't emptied while still on screen.
        view->hideSubViewPanes();
        view->clearSubViewPanes();
    }
    // The document lets go of the view controller only if it still has this module's; one that has
    // since been set by somebody else is left in place.
    if (mDoc && mPlugin && mPlugin->viewController() && mDoc->viewController() == mPlugin->viewController())
        mDoc->setViewController(nullptr);
    mActive = false;
    mEditSingleImage = false;
    if (mHost && mHost->isMaskOverlayVisible()) mHost->setMaskOverlayVisible(false);
    if (mMenuController) {
        if (VXResult err = mMenuController->tearDown()) return stepFailed(err, __FILE__, __LINE__);
    }
    if (view) {
        if (VXResult err = view->deactivateView()) return stepFailed(err, __FILE__, __LINE__);
    }
    if (mHost) mHost->setSoloPaneEnabled(false);

    VXResult result = kVXNoErr;
    // This result decides the rest: on an error or a cancel, the block below that drops the stack,
    // the keys and the button is skipped and the code goes back to the caller. A cancel is not
    // logged. Without a current persona the result stays kVXNoErr.
    if (PCPersona* persona = currentPersona()) result = persona->removeTools();
    if (auto* palette = dynamic_cast<PCToolController*>(mToolController))
        disconnect(palette, nullptr, this, nullptr);
    if (SXCropToolCtrlr2* tool = cropToolCtrlr()) {
        // The two slots are cut before the tool is disabled and hidden, so nothing it sends while
        // being switched off reaches this controller. The stack and document pointers are cleared
        // because the tool's layer stays in the view after the session.
        tool->disconnectResetCrop(this, SLOT(onResetCrop()));
        tool->disconnectAboutToApplyCrop(this, SLOT(onAboutToApplyCrop()));
        tool->SetEnabled(false);
        tool->SetVisible(false);
        tool->setStackCtrlr(nullptr);
        tool->setDocCtrlr(nullptr);
    }
    mCropTool = nullptr;
    mCropToolLink.reset();

    if (result == kVXNoErr) {
        removeShortcuts();
        if (mExportButton) {
            // Leaving may come from inside the button's own click, whose
            // release still uses it.
            KMFRetireToolWellItem(mHost, mExportButton, 2);
            mExportButton = nullptr;
        }
        dropPendingCropCommand();
        mCroppedBaseAtEntry.reset();
        // Has to come before setStackCtrlr(nullptr, nullptr), while mStackCtrlr still leads to the
        // stack.
        if (mStackCtrlr) mStackCtrlr.get()->setTargetBundle(nullptr);
        setStackCtrlr(nullptr, nullptr);
        mDocCtrlr = nullptr;
        mMainWidget = nullptr;
        if (mPresetMenuContext) {
            // The browser outlives the session, so it must give up its pointers to this listener,
            // the module widget and the menu context before the context is released.
            if (IVXPresetBrowser* browser = mPresetMenuContext->browser()) {
                browser->removeListener(this);
                browser->setModuleWidget(nullptr);
                browser->setMenuClientContext(nullptr);
            }
            // Release may not drop the last reference. Cutting the link first keeps a context that
            // lives on from calling back into this controller.
            mPresetMenuContext->forgetController();
            mPresetMenuContext->Release();
            mPresetMenuContext = nullptr;
        }
        if (!switching) {
            if (PCPersona* persona = currentPersona()) persona->hide();
            if (mHost) mHost->setLeftTabVisible(QStringLiteral("Filters"), false);
        }
        syncSettings();
        if (SXSettings* settings = SXSettings::sharedInstance()) settings->setFastPanning(mSavedFastPanning);
    } else if (result != kVXErrCancelled) {
        VX_LOG_EVENT(result);
    }
    return result;
}

// Writes the module's settings and then the application's, and also ends the tool state: the view
// loses its controller, a pending crop command is dropped and the current tool becomes 0. It is
// more than a save, so it belongs at the end of a session.
VXResult GXController::syncSettings() {
    if (mSettings) mSettings->syncStore();
    if (SXSettings* settings = SXSettings::sharedInstance()) settings->save();
    if (auto* view = dynamic_cast<GXView*>(mView)) view->detachController();
    dropPendingCropCommand();
    mCurrentToolId = 0;
    mApplyCropOnToolChange = false;
    return kVXNoErr;
}

// The flag is stored even while there is no menu controller to tell.
void GXController::setDocumentEnabled(bool enabled) {
    mDocumentEnabled = enabled;
    if (mMenuController) mMenuController->setDocumentEnabled(enabled);
}

// ---- shortcuts ----

VXResult GXController::installShortcuts() {
    QWidget* window = mHost ? mHost->mainWindow() : nullptr;
    if (!window) return kVXNoErr; // nothing to put keys on (a batch, a test)
    removeShortcuts();
    for (const ShortcutRow& row : shortcutRows()) {
        // The window is the Qt parent and would delete the shortcut with itself; until then
        // removeShortcuts is what ends it.
        auto* shortcut = new QShortcut(*row.keys, window);
        shortcut->setContext(Qt::WindowShortcut);
        // The other rows get no connection: the shortcut exists to take the key, and nothing runs
        // when it fires.
        if (row.deletes)
            connect(shortcut, &QShortcut::activated, this, [this] {
                // Backspace in a field (even a read-only one) is the field's.
                if (!TessolApplication::focusIsInTextField()) deletePhotos(true);
            });
        mShortcuts[row.id] = shortcut;
    }
    return kVXNoErr;
}

// The shortcuts are deleted and not just forgotten, because as children of the main window they
// would go on taking their keys after the module has left.
VXResult GXController::removeShortcuts() {
    for (auto& [id, shortcut] : mShortcuts) {
        // An entry that has become null has nothing to disconnect or delete.
        if (!shortcut) continue;
        disconnect(shortcut, &QShortcut::activated, nullptr, nullptr);
        delete shortcut.data();
    }
    mShortcuts.clear();
    return kVXNoErr;
}

// True for a press of 1 to 5, P, U or X without modifiers. The keypad flag is allowed, so 3 on the
// number pad counts, while Ctrl+3 or Shift+P does not. Key releases and a null event give false.
bool GXController::isModuleKey(const QKeyEvent* event) {
    if (!event || event->type() != QEvent::KeyPress) return false;
    if (event->modifiers() != Qt::NoModifier && event->modifiers() != Qt::KeypadModifier) return false;
    const int key = event->key();
    return (key >= Qt::Key_1 && key <= Qt::Key_5) || key == Qt::Key_P || key == Qt::Key_U || key == Qt::Key_X;
}

QWidget* GXController::exportButton() const {
    return mExportButton.data();
}

// currentOnly is true from the delete keys and false from the menu slot. Nothing happens without a
// filmstrip or while it is unavailable.
void GXController::deletePhotos(bool currentOnly) {
    // Through the host's filmstrip and the file operations: the user is
    // asked, the photos go to the trash, and the module's undo stack gets
    // the step that brings them back.
    KMFFilmstrip* strip = mHost ? mHost->filmstrip() : nullptr;
    if (!strip || !strip->isAvailable()) return;
    // Failures are logged and told where they arise.
    if (strip->deletePhotos(mUndoStack, currentOnly) == kVXErrNotSupported) notYetBuilt("deletePhotos");
}

// ---- solo mode ----

bool GXController::soloModeSetting() const {
    SXSettings* settings = SXSettings::sharedInstance();
    // Solo mode counts as off when there are no shared settings.
    return settings && settings->soloMode();
}

// Stores the choice and applies it to the view at once; activate reads the stored value again next
// time.
void GXController::applySoloMode(bool on) {
    if (SXSettings* settings = SXSettings::sharedInstance()) settings->setSoloMode(on);
    if (auto* view = dynamic_cast<GXView*>(mView)) view->setSoloPaneEnabled(on);
}

// ---- view slots ----

qintptr GXController::onPanButton(int32_t, qintptr, double) {
    // previewTool takes 1 from the crop button, 2 from pan and 3 from zoom, so choosing one
    // replaces the other.
    if (GXModel* model = resizeModel()) model->previewTool = 2;
    refresh();
    return 0;
}
qintptr GXController::onPanButtonDoubleClick(int32_t, qintptr, double) {
    if (mView) mView->setZoomCode(kZoomFit);
    refresh();
    return 0;
}
qintptr GXController::onZoomButton(int32_t, qintptr, double) {
    if (GXModel* model = resizeModel()) model->previewTool = 3;
    refresh();
    return 0;
}
qintptr GXController::onZoomButtonDoubleClick(int32_t, qintptr, double) {
    if (mView) mView->setZoomCode(kZoomActual);
    refresh();
    return 0;
}
qintptr GXController::onFitButton(int32_t, qintptr, double) {
    if (mView) mView->setZoomCode(kZoomFit);
    refresh();
    return 0;
}
qintptr GXController::onActualSizeButton(int32_t, qintptr, double) {
    if (mView) mView->setZoomCode(kZoomActual);
    refresh();
    return 0;
}
qintptr GXController::onTwoToOneButton(int32_t, qintptr, double) {
    // The ratio counts image against screen: 2:1 sends the 50 per cent code, and 4:1 below sends
    // the 25 per cent one.
    if (mView) mView->setZoomCode(kZoom50);
    refresh();
    return 0;
}
qintptr GXController::onFourToOneButton(int32_t, qintptr, double) {
    if (mView) mView->setZoomCode(kZoom25);
    refresh();
    return 0;
}
qintptr GXController::onZoomInButton(int32_t, qintptr, double) {
    refresh();
    return 0;
}
qintptr GXController::onZoomOutButton(int32_t, qintptr, double) {
    refresh();
    return 0;
}
qintptr GXController::onZoomPopupChanged(int32_t, qintptr integer, double) {
    // The popup's integer is already a zoom code of the kind defined at the top, so it goes on
    // without translation or a check.
    if (mView) mView->setZoomCode(uint32_t(integer));
    refresh();
    return 0;
}
qintptr GXController::onNavigatorButton(int32_t, qintptr, double) {
    // The navigator button sets 4 and the loupe button 5 in the same field, so the two modes
    // exclude each other.
    if (GXModel* model = resizeModel()) model->navigatorMode = 4;
    refresh();
    return 0;
}
qintptr GXController::onLoupeButton(int32_t, qintptr, double) {
    if (GXModel* model = resizeModel()) model->navigatorMode = 5;
    refresh();
    return 0;
}
qintptr GXController::onLoupeZoomSliderChanged(int32_t, qintptr integer, double) {
    mLoupeZoom = int32_t(integer);
    refresh();
    return 0;
}
qintptr GXController::onCropButton(int32_t, qintptr, double) {
    if (GXModel* model = resizeModel()) model->previewTool = 1;
    // Choosing the crop tool also switches the gallery wrap off.
    setGalleryWrapOn(false);
    refresh();
    return 0;
}

// ---- host, menu and mask slots ----

void GXController::onBrowserModeOne() {
    // The browser is looked up at each call because the plugin or its browser may be absent; the
    // slot then does nothing. The other browser slots work the same way.
    if (IVXPresetBrowser* b = mPlugin ? mPlugin->presetBrowser() : nullptr) b->setColumnMode(1);
}
void GXController::onBrowserModeTwo() {
    if (IVXPresetBrowser* b = mPlugin ? mPlugin->presetBrowser() : nullptr) b->setColumnMode(2);
}
void GXController::onBrowserModeThree() {
    if (IVXPresetBrowser* b = mPlugin ? mPlugin->presetBrowser() : nullptr) b->setColumnMode(3);
}
void GXController::onShowQVBMenuSlot() {
    if (IVXPresetBrowser* b = mPlugin ? mPlugin->presetBrowser() : nullptr) b->launchQuickView();
}
void GXController::qvbLaunchedSlot() {
    if (IVXPresetBrowser* b = mPlugin ? mPlugin->presetBrowser() : nullptr) b->setQuickViewState(0);
}
void GXController::qvbFinishedSlot() {
    qvbLaunchedSlot();
}
void GXController::onShowClippingView() {
    if (mHost) mHost->setClippingMaskVisible(!mHost->isClippingMaskVisible());
}
void GXController::onShowFocusPeakingView() {
    if (mHost) mHost->setFocusPeakingMaskVisible(!mHost->isFocusPeakingMaskVisible());
}
void GXController::onShowHideLeftPanel() {
    if (mHost) mHost->setLeftPanelExpanded(!mHost->isLeftPanelExpanded());
}
void GXController::onShowHideRightPanel() {
    if (mHost) mHost->setRightPanelExpanded(!mHost->isRightPanelExpanded());
}
void GXController::onShowAndHideLeftAndRightPanels() {
    if (!mHost) return;
    // One visible panel is enough to hide both. With left open and right closed, the first call
    // closes both and the next opens both, so the panels end up in step whatever their state
    // before.
    const bool anyShown = mHost->isLeftPanelExpanded() || mHost->isRightPanelExpanded();
    mHost->setLeftPanelExpanded(!anyShown);
    mHost->setRightPanelExpanded(!anyShown);
}
void GXController::toggleMinimizeScreen() {
    if (mHost) mHost->showMinimized();
}
void GXController::toggleZoomScreen() {
    if (mHost) mHost->showMaximized();
}
void GXController::toggleFullScreen() {
    if (mHost) mHost->toggleFullScreen();
}
void GXController::onUndoMenuSlot() {
    // Refreshes afterwards, since the undone step may have changed values that the view shows.
    if (mUndoStack) mUndoStack->undo();
    refresh();
}
void GXController::onRedoMenuSlot() {
    if (mUndoStack) mUndoStack->redo();
    refresh();
}
void GXController::onDeletePhotos() {
    // False, unlike the delete keys, which pass true: the menu command is not limited to the
    // current photo.
    deletePhotos(false);
}
void GXController::toggleNavigatorPaneExpansionSlot() {
    if (KMFNavigatorCtrlr* navigator = mHost ? mHost->navigatorCtrlr() : nullptr) navigator->toggleExpanded();
}
void GXController::onQuit() {
    // Closes the top-level window instead of quitting the application directly, so the window's
    // close handling runs and can still refuse.
    if (QWidget* window = mHost ? mHost->mainWindow() : nullptr) window->window()->close();
}
void GXController::onPrint() {
    if (mHost) mHost->print();
}
void GXController::onPreferences() {
    if (mHost) mHost->showPreferences(-1);
    if (mPlugin) mPlugin->clearViewControllerFlag();
}
void GXController::onManageExtras() {
    // The host's extras dialog, as browse's File menu opens it.
    KMFAssetMgr* assets = mHost ? mHost->assetManager() : nullptr;
    if (!assets) {
        notYetBuilt("onManageExtras");
        return;
    }
    // mHost needs no check of its own here, because an asset manager can only have come from a
    // host.
    assets->runAssetDialog(mHost->mainWidget(), 0);
}
void GXController::onBrowseOnlineHelp() {
    if (mHost) mHost->openUserGuide();
}
void GXController::onLernix() {
    if (mHost) mHost->showLernix();
}
void GXController::onVideoTutorials() {
    if (mHost) mHost->openTraining();
}
void GXController::onProvideFeedback() {
    if (mHost) mHost->openContactSupport();
}
void GXController::onShowLog() {
    if (mHost) mHost->showLogFile();
}
void GXController::onCheckForUpdates() {
    if (mHost) mHost->checkForUpdates(true);
}
