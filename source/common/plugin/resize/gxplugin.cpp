#include "gxplugin.h"

#include "vx/moduleframework/KMFAssetMgr.h"

#include "SXCropToolCtrlr2.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <utility>
#include <vector>

#include "GXModel.h"
#include "GXStackBundleDocumentSize.h"
#include "GXStackLayer.h"
#include "SXDoc.h"
#include "SXQuickExport.h"
#include "VXCoreDocExporter.h"
#include "gxview.h"
#include "vxcorestackpane.h"
#include "pcdocmgr.h"
#include "pctoolcontroller.h"
#include "gxcontroller.h"
#include "gxmenus.h"
#include "gxmenutargetcontroller.h"
#include "sxpluginmgr.h"
#include "sxfileutils.h"
#include "sxhostconfig.h"
#include "sximportpresetcmd.h"
#include "vx/core/VXLog.h"
#include "vx/document/VXLayer.h"
#include "vx/document/VXMetaData.h"
#include "vx/framework/PCModel.h"
#include "vx/core/VXProcess.h"
#include "vx/core/VXProduct.h"
#include "vx/corefoundation/CFPropertyList.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/corefoundation/CoreFoundation.h"
#include "vx/framework/VXCoreStackBundles.h"
#include "vx/framework/VXCoreStackParams.h"
#include "vx/framework/VXCoreViewController.h"
#include "vx/framework/VXQtPath.h"
#include "vx/framework/VXQtPathUtils.h"
#include "vx/moduleframework/KMFDoc.h"
#include "vx/moduleframework/KMFFilmstrip.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/moduleframework/KMFNavigatorCtrlr.h"
#include "vx/moduleframework/KMFPluginIDs.h"
#include "vx/moduleframework/KMFPreset.h"
#include "vx/moduleframework/KMFSettings.h"
#include "vx/widgets/TessolIcons.h"
#include "vx/widgets/TessolMessageBox.h"
#include "vx/widgets/TessolPresetBrowserInterfaces.h"

namespace {

// The controller's message that sets the tile output folder (the integer
// is a pointer to the folder's UTF-8 text).
constexpr int32_t kMsgTilingFolder = 93;
// The host's single-view display mode.
constexpr uint32_t kDisplayModeSingle = KMFFourCharCode("dSin");

QString qs(CFStringRef text) {
    return VXQtStringFromCF(text);
}

GXPlugin::TileFolderChooser& tileFolderChooser() {
    static GXPlugin::TileFolderChooser chooser;
    return chooser;
}

QByteArray bytesOf(CFDataRef data) {
    return data
               ? QByteArray(reinterpret_cast<const char*>(CFDataGetBytePtr(data)), int(CFDataGetLength(data)))
               : QByteArray();
}

} // namespace

// ---- construction ---------------------------------------------------------------

namespace {

// The module's own menus (File, Edit, Settings, View, Window, Help) as the
// controller drives them: built at the first activation, put into the host's
// menu bar at every one and taken out again when the module is left.
class GXModuleMenus : public IGXMenuController {
public:
    GXModuleMenus(GXController* controller, KMFPluginBase* plugin)
        : mTarget(controller, plugin), mMenus(&mTarget) {}
    ~GXModuleMenus() override { mMenus.destroyMenus(); }
    VXResult setUp() override {
        const bool built = mMenus.isCreated();
        const VXResult err = mMenus.createMenus();
        if (!built && mMenus.isCreated()) ++mBuilds;
        return err;
    }
    VXResult installMenus() override { return mMenus.installMenus(); }
    VXResult tearDown() override { return mMenus.removeMenus(); }
    void setDocumentEnabled(bool enabled) override { mMenus.setMenusEnabled(enabled); }
    GXMenuController& menus() { return mMenus; }
    int builds() const { return mBuilds; }

private:
    GXMenuTargetController mTarget;
    GXMenuController mMenus;
    int mBuilds = 0;
};

} // namespace

GXPlugin::GXPlugin(QObject* parent)
    : IVXPlugin(parent), mUndoStack(std::make_unique<KMFUndoStack>()),
      mController(new GXController(mUndoStack.get())), mProductName(qs(kVXProductGrowix)) {
    // The controller makes its personas at its first activation, once the
    // host's view is there to hold them.
    mController->setPlugin(this);
    mMenus = std::make_unique<GXModuleMenus>(mController, this);
    mController->setMenuController(mMenus.get());
}

GXPlugin::~GXPlugin() {
    if (mFilterInstalled && qApp) qApp->removeEventFilter(this);
    mController->setStackCtrlr(nullptr, nullptr);
    mStackDocCtrlr.reset();
    releaseDocument();
    mController->setPlugin(nullptr);
    mController->setMenuController(nullptr);
    delete mController;
}

void GXPlugin::setMenuController(IGXMenuController* menus) {
    mController->setMenuController(menus ? menus : mMenus.get());
}

KMFPluginInterface* GXPlugin::builtInModule() {
    // Made once and kept for the life of the process, as the manager expects
    // of built-in modules.
    static GXPlugin* module = new GXPlugin;
    return module;
}

GXPlugin* GXPlugin::instance() {
    return static_cast<GXPlugin*>(builtInModule());
}

void GXPlugin::setTileFolderChooser(TileFolderChooser chooser) {
    tileFolderChooser() = std::move(chooser);
}

void GXPlugin::releaseDocument() {
    if (mCurrentDoc) mCurrentDoc->Release();
    mCurrentDoc = nullptr;
}

void GXPlugin::borrowPresetBrowser(KMFHost* host) {
    IVXPresetBrowser* browser = host ? host->presetBrowser() : nullptr;
    if (!browser) return; // the module works without one
    mPresetBrowser = browser;
    // The module always has its photo to apply a preset to.
    browser->setModuleHasSelectionFn([] { return true; });
    mSavedPluginFilter = browser->getPluginFilter();
    browser->setPluginFilter({qs(kVXKMFPluginIDGrowix)});
    // The widget library's resize-preset picture; the library's preset
    // glyph while it has none of that name.
    QImage placeholder = VXWidgetsLoadImage(QStringLiteral(":/VXWidgets/Cursors/ResizePreset.png"));
    if (placeholder.isNull()) placeholder = TessolIcons::image(TessolIcons::kPreset, 48);
    browser->setPlaceholderImage(placeholder);
    browser->clearBrowser();
    browser->showTopLevelCategories();
    // A resize preset has no picture of its own: the browser lists rows.
    mSavedThumbSupport = browser->doesBrowserSupportThumbs();
    browser->setDoesBrowserSupportThumbs(false);
    browser->setIsQvbAvailable(false);
}

void GXPlugin::handBackPresetBrowser() {
    IVXPresetBrowser* browser = mPresetBrowser;
    if (!browser) return;
    browser->setIsQvbAvailable(true);
    browser->setDoesBrowserSupportThumbs(mSavedThumbSupport);
    browser->setPlaceholderImage(QImage());
    browser->setPluginFilter(mSavedPluginFilter);
    browser->clearBrowser();
    browser->showCategories();
    browser->setModuleHasSelectionFn({});
    mPresetBrowser = nullptr;
    mSavedPluginFilter.clear();
    mSavedThumbSupport = false;
}

GXStackCtrlr* GXPlugin::targetStackCtrlr() const {
    auto* layer = mStackDocCtrlr ? dynamic_cast<GXStackLayer*>(mStackDocCtrlr.get()->targetLayer()) : nullptr;
    return layer ? layer->resizeStackCtrlr() : nullptr;
}

// ---- description and start-up -----------------------------------------------------

int GXPlugin::pluginInfo(KMFPluginInfo& info) {
    info.setPluginID(qs(kVXKMFPluginIDGrowix));
    mProfessionalMode = info.professionalMode();
    info.setPreviewerType(kKMFPreviewerMain);
    info.setDisplayName(mProductName);
    info.setSupportApply(true);
    info.setSupportSaveAndCloseButtons(true);
    info.setSupportInPlugin(true);
    info.setSupportResetAllButton(true);
    info.setCancelText(tr("Cancel"));
    info.setCancelTooltip(tr("Cancel the photo"));
    info.setApplyText(tr("Done"));
    info.setApplyTooltip(tr("Save the photo"));
    info.setWantStandardBrush(false);
    info.setWantBlemishBrush(false);
    info.setSupportSmartObject(false);
    info.setSupportPresetsTab(true);
    info.setSupportOverallSettingsTab(true);
    info.setSupportLocalAdjustmentsTab(false);
    info.setSupportViewStateButton(false);
    info.setSupportFilmstrip(false);
    info.setSupportNonDestructiveEditing(false);
    info.setSupportResetButton(false);
    info.setSupportSyncButton(false);
    info.setRequiresPhoto(true);
    info.setSupportFastSwitch(false);
    info.setPresetExtension(qs(kVXPresetExtGrowix));
    // The module's persona: with it the host lays out the resize view (its
    // panes, preview and zoom) instead of the grid.
    return mController->addPersonalities(info);
}

int GXPlugin::startup(KMFHost* host, KMFSettings* settings) {
    if (VXResult err = KMFPluginBase::startup(host, settings)) return err;
    mController->setSettings(settings);
    // The controller's view, tools and persona exist before the view builds
    // its right-hand container, which gives the persona's panes their tab.
    if (VXResult err = mController->initialize(host, nullptr, nullptr, 1)) return err;
    if (VXResult err = mController->createModuleParts()) return err;
    if (VXResult err = mController->createPersonas()) return err;
    if (auto* view = dynamic_cast<GXView*>(mController->controllerView())) {
        if (VXResult err = view->buildContainer(host)) return err;
        view->setContainerVisible(true);
        // The host's views draw what the module's view hands them.
        view->setFeedsPreview(true);
    }
    // Extras imported or removed in the Extras Manager reach the panes.
    if (KMFAssetMgr* assets = host ? host->assetManager() : nullptr)
        assets->connectAssetsChanged(this, SLOT(assetsChangedSlot()));
    return kVXNoErr;
}

int GXPlugin::shutdown() {
    // The edit module's open photos are the edit module's: the resize
    // module's own manager only lets go of what it took over.
    if (mDocMgr) mDocMgr->shutdown();
    if (KMFAssetMgr* assets = host() ? host()->assetManager() : nullptr)
        assets->disconnectAssetsChanged(this, SLOT(assetsChangedSlot()));
    return kVXNoErr;
}

// ---- activation -------------------------------------------------------------------

int GXPlugin::activate(KMFRunInfo& runInfo) {
    const VXResult err = activateSteps(runInfo);
    // Whatever the outcome, the views show what there is and the navigator
    // works while the module is active.
    if (KMFHost* h = host()) {
        if (mCurrentDoc)
            for (VXCoreViewController* view : {h->viewController(), h->secondViewController()})
                if (view) view->setNeedsImage();
        if (KMFNavigatorCtrlr* navigator = h->navigatorCtrlr()) {
            navigator->setEnabled(true);
            // Browse's grid leaves the pane on its info tab alone; the
            // module's navigator and histogram tabs come back with it.
            navigator->showEditButtons();
        }
    }
    if (err) {
        // A failed activation leaves no stack behind and the document as it
        // was (the merge, the only change, is all or nothing). The browser
        // goes back as it was: no deactivation follows a failed activation,
        // and the other modules' presets would stay hidden otherwise.
        mController->setStackCtrlr(nullptr, nullptr);
        mStackDocCtrlr.reset();
        if (mPresetBrowser) mPresetBrowser->setModuleHasSelectionFn({});
        handBackPresetBrowser();
        if (err != kVXErrCancelled)
            VXLogWithParams(kVXLogError, "GXPlugin", err, "activate failed '%s' (%s%s%s)",
                            runInfo.personalityID().toUtf8().constData(),
                            mDocPath.toString().toUtf8().constData(), runInfo.preset() ? ", preset" : "",
                            runInfo.runMode() == kRunModeConduit ? ", conduit" : "");
    } else {
        VXLogWithParams(kVXLogInfo, "GXPlugin", 0, "activated '%s'",
                        mDocPath.toString().toUtf8().constData());
    }
    return err;
}

VXResult GXPlugin::activateSteps(KMFRunInfo& runInfo) {
    KMFHost* h = host();
    if (!h) return VX_LOG_EVENT(kVXErrNullObject);
    if (VXResult err = KMFPluginBase::activate(runInfo)) return err;
    // A run that names only the module enters its one persona, which bears
    // the module's id.
    if (runInfo.personalityID().isEmpty()) runInfo.setPersonalityID(qs(kVXKMFPluginIDGrowix));
    mDeactivated = false;
    mApply = runInfo.apply();
    mRunningInSuite = runInfo.runningInSuite();
    mUseDocComposite = runInfo.useDocComposite();
    mRunMode = runInfo.runMode();
    mController->setEditSingleImage(runInfo.editSingleImage());
    if (!mPresetBrowser) borrowPresetBrowser(h);

    h->setDisplayMode(kDisplayModeSingle, true);

    KMFDoc* doc = h->targetDocument();
    auto* sxDoc = dynamic_cast<SXDoc*>(doc);
    if (!sxDoc || !sxDoc->document()) return VX_LOG_EVENT(kVXErrNullObject);
    int32_t targetLayerId = doc->targetLayerId();
    mDocName = doc->name();
    mDocPath = doc->path();
    mPhotoKey = doc->exploreKey();
    // A photo the edit module had open is this module's now.
    if (!mDocMgr) mDocMgr = std::make_unique<PCDocMgr>();
    mDocMgr->initialize(h);
    mDocMgr->closeDoc(mPhotoKey);
    sxDoc->AddRef();
    releaseDocument();
    mCurrentDoc = sxDoc;

    if (doc->layerCount() > 1) {
        if (VXResult err = mergeLayers(doc)) return err;
        targetLayerId = doc->targetLayerId();
    }
    if (VXResult err = turnDocumentUpright(doc)) return err;
    if (VXResult err = mController->initialize(h, doc, &runInfo, 1)) return err;
    if (VXResult err = activateStackCtrlr(doc, targetLayerId, runInfo)) return err;

    GXStackDocCtrlr* docCtrlr = mStackDocCtrlr.get();
    VXDocRef native = sxDoc->document();
    docCtrlr->setDocKey(mPhotoKey);
    docCtrlr->setDocPath(sxDoc->path());
    docCtrlr->setDocMetaData(VXDocGetMetaData(native));
    docCtrlr->setDocColorProfile(doc->colorProfile());
    docCtrlr->setDocDepth(VXDocGetDepth(native));
    docCtrlr->setDocResolution(float(VXDocGetDensityX(native)), float(VXDocGetDensityY(native)));
    docCtrlr->setDocDensityUnits(VXDocGetDensityUnit(native));

    // The controller's own activation: persona, tools, shortcuts, menus and
    // the view. A part of it that the platform does not provide answers
    // 1025 (logged there); the module still resizes and saves without it.
    const VXResult controllerErr = mController->activate(h, &runInfo, doc, docCtrlr);
    if (controllerErr && controllerErr != kVXErrNotSupported) return controllerErr;
    h->trackFeatureOncePerRun(QStringLiteral("ResizeModule"));

    if (runInfo.batch()) {
        // A batch enters and leaves at once: the manager applies the preset
        // document by document through apply().
        h->endEditSession(kKMFExitApply);
        return kVXNoErr;
    }

    if (KMFPreset* preset = runInfo.preset()) {
        GXStackCtrlr* stack = targetStackCtrlr();
        if (!preset->hasData()) {
            VX_LOG_EVENT(kVXErrBadArgument);
        } else if (stack) {
            CFRef<CFDataRef> data(
                CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(preset->settingsData().constData()),
                             CFIndex(preset->settingsData().size())));
            if (isSettingsReturnTrip(runInfo)) {
                // A return trip: the settings written when the module was
                // last left with apply.
                const VXResult err = stack->loadPresetPrefs(data.get());
                if (err == -1) return VX_LOG_EVENT(kVXErrUnreadable);
                if (err) return err;
                // The output takes the restored size; a restored crop is
                // shown with the crop tool.
                if (GXStackBundleDocumentSize* size = stack->documentSizeBundle()) size->updateFromModel();
                if (stack->model() && stack->model()->cropState.imageIsCropped)
                    setToolModeSlot(kGXToolCrop);
                else if (auto* view = dynamic_cast<GXView*>(mController->controllerView()))
                    view->refresh(true, true);
            } else {
                const VXResult err = stack->applyResizeSettings(data.get(), doc);
                if (err == -1) return VX_LOG_EVENT(kVXErrUnreadable);
                if (err) return err;
            }
        }
    }

    if (!mFilterInstalled && qApp) {
        qApp->installEventFilter(this);
        mFilterInstalled = true;
    }
    return kVXNoErr;
}

VXResult GXPlugin::turnDocumentUpright(KMFDoc* doc) {
    mTurnedFromOrientation = 1;
    auto* sxDoc = dynamic_cast<SXDoc*>(doc);
    if (!sxDoc || !sxDoc->document()) return VX_LOG_EVENT(kVXErrNullObject);
    return sxDoc->turnPixelsAsShown(&mTurnedFromOrientation);
}

VXResult GXPlugin::activateStackCtrlr(KMFDoc* doc, int32_t targetLayerId, const KMFRunInfo& runInfo) {
    KMFHost* h = host();
    VXDocRef native = doc->document();
    if (runInfo.runningInSuite())
        if (KMFFilmstrip* strip = h->filmstrip()) strip->setKey(VXExploreKey());

    // The photo the stack starts from: the document's composite when the run
    // asks for it, else the target layer on a canvas-sized image.
    VXImageOwner source;
    if (mUseDocComposite) {
        VXImageRef composite = VXDocGetCompositeImage(native);
        if (!composite) return VX_LOG_EVENT(kVXErrBadLayerID);
        source.reset(VXImageRetain(composite));
    } else {
        if (targetLayerId < 0) return VX_LOG_EVENT(kVXErrNoTargetLayer);
        if (VXResult err = doc->layerPixels(targetLayerId, 0, kKMFPixelsRead, source.out())) return err;
        if (!source) return VX_LOG_EVENT(kVXErrNoTargetLayer);
        if (VXResult err = SXDoc::placeOnCanvas(doc->bounds(), "GXPlugin::activateStackCtrlr_copy", &source))
            return err;
    }

    GXStackCtrlrOwner stack(new GXStackCtrlr(doc, h, QStringLiteral("Nothing"), mController));
    GXStackCtrlr* s = stack.get();
    s->setWorkerCount(std::max(1, VXProcessGetNumProcessors()));
    VXCoreStackImageParams params;
    params.setBaseImage(source.get());
    params.setColorProfile(doc->colorProfile());
    params.setRect(VXRectFFromVXRect(VXImageGetBounds(source.get())));
    if (VXResult err = s->loadImage(&params)) return err;
    if (VXResult err = s->configure()) return err;
    if (VXResult err = s->ensureResizeGroup()) return err;
    if (VXResult err = s->initModelFromDocument(GXController::moduleTileOutputFolder())) return err;

    mDocumentWidget = doc->viewWidget();
    GXStackDocCtrlrOwner docCtrlr(new GXStackDocCtrlr());
    GXStackLayer* layer = nullptr;
    if (VXResult err = docCtrlr.get()->addLayer(QString(), s, &layer)) return err;
    docCtrlr.get()->setCanvasRectAt100(s->origImageRectAt100());
    docCtrlr.get()->setTargetLayer(layer);
    mStackDocCtrlr = std::move(docCtrlr);
    mController->setStackCtrlr(doc, s);
    return kVXNoErr;
}

// ---- leaving ----------------------------------------------------------------------

bool GXPlugin::shouldDeactivate(KMFRunInfo&, KMFExitMode mode) {
    if (mController->editSingleImage() && mode != kKMFExitCancel) {
        // The photo is saved as a new file before the module goes; a save
        // that failed or was cancelled (the save dialog dismissed, a
        // replacement refused: nothing written) keeps the module open.
        SXQuickExport exporter;
        if (exporter.exportDocument(host() ? host()->mainWindow() : nullptr, mStackDocCtrlr.get()) ||
            !exporter.wrote())
            return false;
        // Browse, shown next, selects the file the edit went to.
        if (SXPluginMgr* plugins = SXPluginMgr::instance())
            plugins->noteDocumentWritten(exporter.writtenPath());
    }
    if (mode <= kKMFExitApply) {
        // The crop tool asks whether its crop is applied (2048) or the user
        // goes back to editing it (0x400000).
        const int32_t answer = mController->confirmLeaveCropTool();
        if (answer == 0x400000) return false;
        if (answer == 2048) mController->leaveCropToolApplyingCrop();
    }
    if (mode == kKMFExitCancel) return true;
    GXStackCtrlr* stack = targetStackCtrlr();
    GXModel* model = stack ? stack->model() : nullptr;
    if (model && model->tilingEnabled()) {
        const QString folder = model->tilingFolder;
        const bool writable = !folder.isEmpty() && host() && host()->canWriteToLocation(folder);
        if (!writable && !promptUserForTileDirectory(folder)) return false;
    }
    if (mCurrentDoc && mCurrentDoc->layerCount() > 1 && !mController->confirmGalleryWrapFlatten())
        return false;
    return true;
}

bool GXPlugin::promptUserForTileDirectory(const QString& startDir) {
    QWidget* parent = host() ? host()->mainWindow() : nullptr;
    ++mTileQuestions;
    QString folder;
    if (tileFolderChooser()) {
        folder = tileFolderChooser()(parent, startDir);
    } else {
        folder = QFileDialog::getExistingDirectory(parent, tr("Choose an output directory"), startDir,
                                                   QFileDialog::ShowDirsOnly);
    }
    if (folder.isEmpty()) return false;
    const QByteArray text = QDir::toNativeSeparators(folder).toUtf8();
    GXController::setModuleTileOutputFolder(QString::fromUtf8(text));
    const VXResult err = VXResult(mController->SendMessage(kMsgTilingFolder, qintptr(text.constData()), 0));
    // The folder is known either way; a model that refused it keeps the
    // module open so the user sees why.
    return err == kVXNoErr;
}

int GXPlugin::deactivate(KMFRunInfo& runInfo, KMFExitMode mode) {
    (void)KMFPluginBase::deactivate(runInfo, mode);
    KMFHost* h = host();
    runInfo.setDocCtrlr(mStackDocCtrlr.get());

    VXResult result = kVXNoErr;
    if (!mController->editSingleImage() && mCurrentDoc) {
        if (mode == kKMFExitApply)
            result = commit(mCurrentDoc, runInfo);
        else if (mode == kKMFExitKeep)
            result = writeSettingsPreset(runInfo);
    }

    mDeactivated = true;
    if (h) h->setSoftProofEnabled(false);
    if (KMFNavigatorCtrlr* navigator = h ? h->navigatorCtrlr() : nullptr) navigator->setEnabled(false);
    if (GXStackCtrlr* stack = targetStackCtrlr()) stack->prepareToClose();

    if (!result && mode == kKMFExitApply && mRunMode == kRunModeApplication &&
        !SXHostConfig::sharedInstance()->isEffectsProduct())
        result = writeCatalogDimensions();

    mPhotoKey = VXExploreKey();
    mUndoStack->clear();
    const VXResult controllerErr = mController->deactivate(!runInfo.nextPluginID().isEmpty());
    if (!result && controllerErr && controllerErr != kVXErrNotSupported) result = controllerErr;

    if (mRunningInSuite && h && mCurrentDoc)
        if (KMFFilmstrip* strip = h->filmstrip())
            strip->refreshThumbnailAndPreview(mCurrentDoc->exploreKey());
    handBackPresetBrowser();

    mController->setStackCtrlr(nullptr, nullptr);
    mStackDocCtrlr.reset();
    mDocumentWidget = nullptr;
    releaseDocument();
    if (mFilterInstalled && qApp) {
        qApp->removeEventFilter(this);
        mFilterInstalled = false;
    }
    return result;
}

VXResult GXPlugin::commit(KMFDoc* doc, KMFRunInfo& runInfo) {
    if (runInfo.applyToTargetLayer()) return renderIntoDocument(doc, true);
    GXStackCtrlr* stack = targetStackCtrlr();
    if (isSettingsReturnTrip(runInfo)) {
        GXModel* model = stack ? stack->model() : nullptr;
        // The tiles are the result the catalog application cannot hold: they
        // are written before the settings go back.
        if (model && model->tilingEnabled())
            if (VXResult err = renderIntoDocument(doc, true)) return err;
        return writeSettingsPreset(runInfo);
    }
    if (runInfo.runMode() == kRunModeConduit) return writeSettingsPreset(runInfo);
    if (mApply) {
        // A batch's edit step: the photo takes the result (the batch saves it
        // as its first file) and the settings go back with the run in a
        // preset of their own (the one the step came with is the batch's),
        // for the batch to apply to every other photo.
        if (VXResult err = renderIntoDocument(doc, true)) return err;
        auto* preset = new KMFPreset();
        runInfo.setPreset(preset);
        preset->Release();
        if (VXResult err = writeSettingsPreset(runInfo)) return err;
        // A batch applies the settings to photos of every size, as a
        // dynamic preset that gives each photo the size the user set.
        const QByteArray written = preset->settingsData();
        CFRef<CFDataRef> data(
            CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(written.constData()), written.size()));
        CFRef<CFTypeRef> read(data ? CFPropertyListCreateFromXMLData(
                                         nullptr, data.get(), kCFPropertyListMutableContainers, nullptr)
                                   : nullptr);
        if (!read || CFGetTypeID(read.get()) != CFDictionaryGetTypeID()) return VX_LOG_EVENT(kVXErrNoMemory);
        auto* dynamic = const_cast<CFMutableDictionaryRef>(static_cast<CFDictionaryRef>(read.get()));
        const int32_t one = 1;
        CFRef<CFNumberRef> flag(CFNumberCreate(nullptr, kCFNumberSInt32Type, &one));
        CFDictionarySetValue(dynamic, CFSTR("Dynamic"), flag.get());
        if (!CFDictionaryContainsKey(dynamic, CFSTR("ResizeToFit")))
            CFDictionarySetValue(dynamic, CFSTR("ResizeToFit"), flag.get());
        CFRef<CFDataRef> xml(CFPropertyListCreateXMLData(nullptr, dynamic));
        if (!xml) return VX_LOG_EVENT(kVXErrNoMemory);
        preset->setSettingsData(bytesOf(xml.get()));
        return kVXNoErr;
    }

    // The application's own run: the result goes into the document, which is
    // then given a name of its own beside the original, so saving it never
    // overwrites the photo it came from. The name changes only once the
    // pixels are in: a failed render leaves the document as it was.
    const VXQtPath original = doc->path();
    if (VXResult err = renderIntoDocument(doc, true)) return err;
    if (!original.isEmpty() && original.exists() && mRunMode == kRunModeApplication) {
        const VXQtPath unique = VXQtPathUtils::createPathWithUniqueName(original, true);
        if (unique.isEmpty()) return VX_LOG_EVENT(kVXErrBadArgument);
        if (auto* sxDoc = dynamic_cast<SXDoc*>(doc)) sxDoc->setDocumentPath(unique);
    }
    return kVXNoErr;
}

VXResult GXPlugin::writeSettingsPreset(KMFRunInfo& runInfo) {
    GXStackCtrlr* stack = targetStackCtrlr();
    if (!stack) return VX_LOG_EVENT(kVXErrNullObject);
    CFRef<CFMutableDictionaryRef> dict(CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                                 &kCFTypeDictionaryValueCallBacks));
    if (VXResult err = stack->savePresetPrefs(dict.get())) return err;
    CFRef<CFDataRef> xml(CFPropertyListCreateXMLData(nullptr, dict.get()));
    if (!xml) return VX_LOG_EVENT(kVXErrNoMemory);
    runInfo.makePreset()->setSettingsData(bytesOf(xml.get()));
    return kVXNoErr;
}

VXResult GXPlugin::writeCatalogDimensions() {
    GXStackCtrlr* stack = targetStackCtrlr();
    if (!mCurrentDoc || !stack) return kVXNoErr;
    // The document's own path names the photo whose pixels these are: after
    // a save under a new name that is the new file, never the original.
    const QString path = mCurrentDoc->path().toString();
    if (path.isEmpty()) return kVXNoErr;
    const VXRectF out = stack->filteredImageRectAt100();
    return SXFileUtils::setCatalogDimensions(path, int32_t(out.width), int32_t(out.height));
}

// ---- queries ----------------------------------------------------------------------

int GXPlugin::photoExploreKey(VXExploreKey& key) {
    key = mPhotoKey;
    return kVXNoErr;
}

int GXPlugin::canSwitchPersonality(bool& allowed) {
    allowed = true;
    return kVXNoErr;
}

int GXPlugin::switchPersonality(KMFRunInfo& runInfo) {
    return mController->switchPersona(runInfo.personalityID());
}

int GXPlugin::makeCurrentNonDestructiveSettings(CFDataRef& data) {
    data = nullptr;
    GXStackCtrlr* stack = targetStackCtrlr();
    if (!stack) return VX_LOG_EVENT(kVXErrUnreadable);
    return stack->createArchive(nullptr, data);
}

QSize GXPlugin::canvasSize() {
    if (!mCurrentDoc) return QSize();
    const VXRect b = mCurrentDoc->bounds();
    return QSize(b.width, b.height);
}

int GXPlugin::inputFilePath(VXExploreKey& key, VXQtPath& path) {
    if (!mCurrentDoc) return kVXNoErr;
    key = mCurrentDoc->exploreKey();
    path = mCurrentDoc->path();
    if (path.isEmpty()) path = VXQtPath(mCurrentDoc->name());
    return kVXNoErr;
}

void GXPlugin::resetAll() {
    mController->resetAllAndFit();
}

void GXPlugin::resetCrop() {
    mController->resetCropSettings();
}

void GXPlugin::showClippingView(bool on) {
    if (host()) host()->setClippingMaskVisible(on);
}

VXResult GXPlugin::zoomPreview(bool fit) {
    if (!mController || !mController->controllerView()) return kVXErrNotSupported;
    if (fit)
        mController->onFitButton(0, 0, 0.0);
    else
        mController->onActualSizeButton(0, 0, 0.0);
    return kVXNoErr;
}

void GXPlugin::didChangeSoftProofMode() {
    if (IGXControllerView* view = mController ? mController->controllerView() : nullptr)
        view->updatePreview(true, true, true);
}

bool GXPlugin::isEditableOutsideHost() const {
    const QString ext = mDocPath.extension().toLower();
    return mRunMode != kRunModeConduit && ext != QLatin1String("psd") && ext != QLatin1String("psb");
}

QString GXPlugin::docGuid() const {
    return mCurrentDoc ? mCurrentDoc->photoGuid() : QString();
}

VXCoreViewController* GXPlugin::viewController() {
    return host() ? host()->viewController() : nullptr;
}

VXCoreViewController* GXPlugin::navigatorViewController() {
    return host() ? host()->navigatorViewController() : nullptr;
}

VXResult GXPlugin::makeCurrentNonDestructiveSettings(CFDataRef* outData) {
    if (!outData) return VX_LOG_EVENT(kVXErrBadArgument);
    return makeCurrentNonDestructiveSettings(*outData);
}

VXCoreViewController* GXPlugin::secondViewController() {
    return host() ? host()->secondViewController() : nullptr;
}

// ---- slots ------------------------------------------------------------------------

void GXPlugin::OnApply() {
    if (host()) host()->endEditSession(kKMFExitApply);
}

void GXPlugin::OnCancel() {
    if (host()) host()->endEditSession(kKMFExitCancel);
}

void GXPlugin::onStartAction() {
    if (host()) host()->setCloseSaveButtonsEnabled(false);
}

void GXPlugin::onEndAction() {
    if (host()) host()->setCloseSaveButtonsEnabled(true);
}

TessolGroupButtonsWidget::GroupButton GXPlugin::leftGroupButtonSetting() {
    const auto base = KMFPluginBase::leftGroupButtonSetting();
    // Only the presets (8) and browse (128) tabs exist in this module.
    if (int(base) == 8 || int(base) == 128) return base;
    return TessolGroupButtonsWidget::GroupButton(8);
}

void GXPlugin::assetsChangedSlot() {
    if (QObject* emitter = mController->emitter())
        QMetaObject::invokeMethod(emitter, "presetFolderChanged", Q_ARG(QString, QString()),
                                  Q_ARG(QString, QString()));
}

void GXPlugin::setToolModeSlot(int mode) {
    IVXModuleToolCtrlr* tools = mController->toolController();
    // Through the palette's own switch, so the controller hears of the
    // change (the crop tool puts the stack into crop mode).
    if (auto* palette = dynamic_cast<PCToolController*>(tools))
        palette->onToolSignal(mode);
    else if (tools)
        tools->selectTool(mode, true);
}

void GXPlugin::updateLastBrowsedTabSlot(const QString& tab) {
    if (settings() && !tab.isEmpty()) settings()->setValue(QStringLiteral("GXLastBrowsedTab"), tab);
}

void GXPlugin::updateLastBrowserStateSlot(int state) {
    if (settings()) settings()->setValue(QStringLiteral("GXLastBrowserState"), state);
}

QString GXPlugin::getPluginSystemFolderNameUrl() {
    return VXQtPathUtils::getSystemDataPathForProduct(mProductName).toUrl().toString();
}

QString GXPlugin::getPluginUserFolderNameUrl() {
    return VXQtPathUtils::getUserAppDataPathForProduct(mProductName, QString(), false).toUrl().toString();
}

bool GXPlugin::eventFilter(QObject* watched, QEvent* event) {
    const auto type = event->type();
    if ((type == QEvent::KeyPress || type == QEvent::KeyRelease) && host()) {
        QWidget* window = host()->mainWindow();
        if (window && QApplication::activeWindow() == window &&
            !qobject_cast<QLineEdit*>(window->focusWidget())) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Right || key == Qt::Key_Left) {
                if (type == QEvent::KeyPress)
                    if (KMFFilmstrip* strip = host()->filmstrip()) {
                        if (key == Qt::Key_Right)
                            strip->handleRightArrowKeyDown();
                        else
                            strip->handleLeftArrowKeyDown();
                    }
                return true;
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

// ---- the test route's operations ----------------------------------------------------

int GXPlugin::setOutputWidthPercent(double percent) {
    GXStackCtrlr* stack = targetStackCtrlr();
    if (!stack || !stack->model() || !stack->documentSizeBundle()) return kVXErrNullObject;
    // A percentage of the photo itself, as the panel's percent unit means
    // it: the shown rectangle is the output, which a second call would
    // scale again.
    if (VXResult err = stack->model()->setTargetWidth(percent, kMXUnitPercent)) return err;
    stack->documentSizeBundle()->updateFromModel();
    return kVXNoErr;
}

bool GXPlugin::setSharpeningEnabled(bool on) {
    GXStackCtrlr* stack = targetStackCtrlr();
    VXCoreStackBundle* sharpening = stack ? stack->sharpeningBundle() : nullptr;
    if (!sharpening) return false;
    sharpening->setEnabled(on);
    return sharpening->enabled() == on;
}

bool GXPlugin::tilingEnabled() const {
    GXStackCtrlr* stack = targetStackCtrlr();
    return stack && stack->model() && stack->model()->tilingEnabled();
}

void GXPlugin::setTilingEnabled(bool on, const QString& folder) {
    GXStackCtrlr* stack = targetStackCtrlr();
    if (!stack || !stack->model()) return;
    stack->model()->setTilingEnabled(on);
    stack->model()->tilingFolder = folder;
}

void GXPlugin::answerTileFolderWith(const QString& folder) {
    setTileFolderChooser([folder](QWidget*, const QString&) { return folder; });
}

double GXPlugin::viewMagnification() const {
    VXCoreViewController* view = mController ? mController->coreViewController() : nullptr;
    return view ? double(view->effectiveMag()) : 0.0;
}

QString GXPlugin::outputSize() const {
    GXStackCtrlr* stack = targetStackCtrlr();
    if (!stack) return QString();
    const VXRectF out = stack->filteredImageRectAt100();
    return QStringLiteral("%1x%2").arg(qRound(out.width)).arg(qRound(out.height));
}

int GXPlugin::sendResizeMessage(int message, double integer, double real) {
    return mController->SendMessage(message, int64_t(integer), real);
}

VXResult GXPlugin::createNativeDoc(VXDoc** outDoc) {
    if (outDoc) *outDoc = nullptr;
    // The photo as the module shows it, rendered at its output size.
    return mController ? mController->renderCurrentForExport(outDoc) : VX_LOG_EVENT(kVXErrNullObject);
}

void GXPlugin::exportWithPreset(const QString& presetId) {
    if (mController) mController->onExportWithPreset(presetId);
}

void GXPlugin::exportFromModule() {
    if (mController) mController->onExport();
}

bool GXPlugin::cropBoxShown() const {
    SXCropToolCtrlr2* tool = mController ? mController->cropToolCtrlr() : nullptr;
    return tool && tool->IsVisible();
}

int GXPlugin::undoCount() const {
    return mUndoStack->count();
}

QStringList GXPlugin::documentLayerNames() const {
    QStringList names;
    VXDocRef doc = mCurrentDoc ? mCurrentDoc->document() : nullptr;
    if (!doc) return names;
    for (VXLayerRef layer : VXDocGetLayers(doc))
        names.append(QString::fromStdString(VXLayerGetName(layer)));
    return names;
}

QString GXPlugin::targetLayerName() const {
    VXDocRef doc = mCurrentDoc ? mCurrentDoc->document() : nullptr;
    VXLayerRef target = doc ? VXDocGetTargetLayer(doc) : nullptr;
    return target ? QString::fromStdString(VXLayerGetName(target)) : QString();
}

QStringList GXPlugin::paneHeaderNames() const {
    QStringList names;
    auto* view = dynamic_cast<GXView*>(mController ? mController->view() : nullptr);
    if (!view) return names;
    for (const char* classID :
         {PCModel::kBundlePixelDimensions, PCModel::kBundleDocumentSize, PCModel::kBundleAlgorithm,
          PCModel::kBundleSharpening, PCModel::kBundleFilmGrain, PCModel::kBundleTiling,
          PCModel::kBundleGalleryWrap})
        if (VXCoreStackPane* pane = view->paneWithID(QString::fromLatin1(classID)))
            names << pane->headerName();
    return names;
}

QStringList GXPlugin::menuBarTitles() const {
    QStringList titles;
    auto* window = qobject_cast<QMainWindow*>(host() ? host()->mainWindow() : nullptr);
    QMenuBar* bar = window ? window->menuBar() : nullptr;
    if (!bar) return titles;
    for (QAction* action : bar->actions())
        if (action->isVisible() && action->menu()) titles.append(action->text().remove(QLatin1Char('&')));
    return titles;
}

int GXPlugin::menuBuilds() const {
    return static_cast<GXModuleMenus*>(mMenus.get())->builds();
}

bool GXPlugin::menuEntryEnabled(int id) {
    GXMenuView* view = static_cast<GXModuleMenus*>(mMenus.get())->menus().menuView();
    QAction* entry = view ? view->entry(id) : nullptr;
    if (!entry) return false;
    // Menus are brought up to date just before they show.
    for (QMenu* menu : view->menus())
        if (menu && menu->actions().contains(entry)) emit menu->aboutToShow();
    return entry->isEnabled();
}

namespace {

QString plainText(QString text) {
    return text.remove(QLatin1Char('&'));
}

// Validates the menu and its submenus as their showing would, and collects
// (path, entry) of the command entries.
void collectEntries(QMenu* menu, const QString& prefix, QList<QPair<QString, QAction*>>* out) {
    emit menu->aboutToShow();
    for (QAction* action : menu->actions()) {
        if (action->isSeparator() || action->text().isEmpty()) continue;
        const QString path = prefix + QLatin1Char('/') + plainText(action->text());
        if (QMenu* sub = action->menu()) {
            if (action->isEnabled() && action->isVisible()) collectEntries(sub, path, out);
            continue;
        }
        out->append({path, action});
    }
}

// Every command entry of the menus of the bar, in the bar's order.
QList<QPair<QString, QAction*>> menuEntries(GXMenuView* view) {
    QList<QPair<QString, QAction*>> entries;
    if (!view) return entries;
    for (int id : {kGXMenuFile, kGXMenuEdit, kGXMenuSettings, kGXMenuView, kGXMenuWindow, kGXMenuHelp})
        if (QMenu* menu = view->menu(id)) collectEntries(menu, plainText(menu->title()), &entries);
    return entries;
}

} // namespace

QStringList GXPlugin::enabledMenuItemPaths() {
    QStringList paths;
    for (const auto& [path, action] :
         menuEntries(static_cast<GXModuleMenus*>(mMenus.get())->menus().menuView()))
        if (action->isEnabled() && action->isVisible()) paths << path;
    return paths;
}

bool GXPlugin::triggerMenuItem(const QString& path) {
    for (const auto& [entryPath, action] :
         menuEntries(static_cast<GXModuleMenus*>(mMenus.get())->menus().menuView())) {
        if (entryPath != path) continue;
        QPointer<QAction> guarded(action);
        QTimer::singleShot(0, this, [guarded] {
            if (guarded) guarded->trigger();
        });
        return true;
    }
    return false;
}

QString GXPlugin::menuEntryShortcut(int id) const {
    GXMenuView* view = static_cast<GXModuleMenus*>(mMenus.get())->menus().menuView();
    QAction* entry = view ? view->entry(id) : nullptr;
    return entry ? entry->shortcut().toString(QKeySequence::PortableText) : QString();
}

bool GXPlugin::menuEntryChecked(int id) {
    menuEntryEnabled(id); // brings its menu up to date
    GXMenuView* view = static_cast<GXModuleMenus*>(mMenus.get())->menus().menuView();
    QAction* entry = view ? view->entry(id) : nullptr;
    return entry && entry->isChecked();
}

void GXPlugin::deletePhotosFromKeys() {
    if (mController) mController->deletePhotos(true);
}

int GXPlugin::filmstripSelectAll() {
    KMFFilmstrip* strip = host() ? host()->filmstrip() : nullptr;
    if (!strip) return -1;
    strip->selectAll();
    return filmstripSelectionCount();
}

int GXPlugin::filmstripSelectionCount() const {
    KMFFilmstrip* strip = host() ? host()->filmstrip() : nullptr;
    return strip ? int(strip->sortedSelectionKeys().size()) : -1;
}

// ---- preset files ----

namespace {

// Where presets opened from files land in the module's library.
constexpr const char* kImportedPresetFolder = "Imported Presets";

// "Name", else "Name 2", "Name 3"...: an import never replaces a preset the
// user already has.
std::string freePresetName(GXModel& library, CFDictionaryRef folder, const std::string& base) {
    std::string name = base;
    for (int n = 2; library.presetExists(folder, name.c_str()) && n < 10000; ++n)
        name = base + " " + std::to_string(n);
    return name;
}

} // namespace

void GXPlugin::importPresets(const QList<VXQtPath>& paths) {
    QStringList servicePresets;
    QList<VXQtPath> resizePresets;
    for (const VXQtPath& path : paths) {
        const QString ext = path.extension().toLower();
        if (ext == QLatin1String("vxp") || ext == QLatin1String("vxr"))
            servicePresets << path.toString();
        else if (ext == QLatin1String("vxresize"))
            resizePresets << path;
    }
    if (!servicePresets.isEmpty()) {
        SXImportPresetCmd command(servicePresets);
        command.setMode(SXImportPresetCmd::kModeBoth);
        if (KMFHost* h = host()) command.setShowLogHandler([h] { h->showLogFile(); });
        command.redo();
    }
    if (resizePresets.isEmpty()) return;

    GXModelOwner libraryOwner(new GXModel());
    GXModel& library = *libraryOwner.get();
    if (VXResult err = library.loadPresetTree()) {
        VXLogWithParams(kVXLogError, "GXPlugin", err, "The resize preset library cannot be read.");
        return;
    }
    CFRef<CFStringRef> folderName(VXCFStringCreateFromStd(kImportedPresetFolder));
    QStringList imported, failed;
    for (const VXQtPath& path : resizePresets) {
        const std::string file = QFile::encodeName(path.toString()).toStdString();
        // The library refuses a file that is no preset (not a property list
        // holding a dictionary) before anything is written.
        VXResult err = kVXNoErr;
        CFMutableDictionaryRef folder = library.addPresetFolder(folderName.get());
        if (!folder) err = kVXErrFileWrite;
        const QString base = QFileInfo(path.toString()).completeBaseName();
        std::string name;
        if (!err) {
            name = freePresetName(library, folder, base.toStdString());
            err = library.addPreset(folder, name.c_str(), nullptr, nullptr, file.c_str());
        }
        if (err) {
            VXLogWithParams(kVXLogError, "GXPlugin", err, "The resize preset %s was not imported.",
                            qPrintable(path.toString()));
            failed << QFileInfo(path.toString()).fileName();
        } else {
            VXLogWithParams(kVXLogInfo, "GXPlugin", 0, "Imported the resize preset %s as \"%s\".",
                            qPrintable(path.toString()), name.c_str());
            imported << QString::fromStdString(name);
        }
    }
    QWidget* parent = host() ? host()->mainWindow() : nullptr;
    if (failed.isEmpty())
        TessolMessageBox::information(parent, tr("Preset Import"),
                                      tr("Imported %n resize presets.", nullptr, int(imported.size())),
                                      QMessageBox::Ok);
    else
        TessolMessageBox::warning(parent, tr("Preset Import"),
                                  tr("Imported %n resize presets. These files are not resize presets or "
                                     "could not be read: %1",
                                     nullptr, int(imported.size()))
                                      .arg(failed.join(QStringLiteral(", "))),
                                  QMessageBox::Ok);
}

QStringList GXPlugin::presetLibraryNames() const {
    QStringList out;
    GXModelOwner library(new GXModel());
    if (library.get()->loadPresetTree()) return out;
    CFRef<CFArrayRef> folders(library.get()->presetEntries());
    for (CFIndex i = 0, n = folders ? CFArrayGetCount(folders.get()) : 0; i < n; ++i) {
        auto folder = static_cast<CFDictionaryRef>(CFArrayGetValueAtIndex(folders.get(), i));
        const QString folderText =
            VXQtStringFromCF(static_cast<CFStringRef>(CFDictionaryGetValue(folder, CFSTR("name"))));
        auto children = static_cast<CFArrayRef>(CFDictionaryGetValue(folder, CFSTR("children")));
        if (!children || CFGetTypeID(children) != CFArrayGetTypeID()) continue;
        for (CFIndex j = 0, m = CFArrayGetCount(children); j < m; ++j)
            out << folderText + QLatin1Char('/') +
                       VXQtStringFromCF(static_cast<CFStringRef>(CFArrayGetValueAtIndex(children, j)));
    }
    return out;
}

void GXPlugin::menuItemEnabledState(QMap<VXNDMenuItemId, KMFMenuItemStatus*>& items) {
    if (!mController) return;
    std::map<int32_t, bool> states;
    for (auto it = items.begin(); it != items.end(); ++it)
        if (it.value()) states[it.key()] = it.value()->enabled;
    mController->menuItemStates(&states);
    for (auto it = items.begin(); it != items.end(); ++it)
        if (it.value()) it.value()->enabled = states[it.key()];
}

#include "moc_gxplugin.cpp"
