/*
 * Carries photos through an edit session: a location becomes a document item that loads while its
 * preview shows, onDocReady sets the finished document up, and the edit is stored before the next
 * photo is opened or the module is left. mState gates this, as saving and returning results need
 * "ready". mShownKey names the photo asked for last and mDocKey the one whose document is held, so
 * the two differ during a switch. Preset previews follow changes through a timer. The closing part
 * serves the test route, mostly by forwarding to the controller, the view and the catalog.
 */
#include "pcplugin.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <mutex>

#include <sys/statvfs.h>
#include <unistd.h>

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QFileInfo>
#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>

#include <utility>
#include <vector>

#include "pccontroller.h"
#include "pcpersona.h"
#include "pcdocloadjob.h"
#include "pcdocmgr.h"
#include "pcmenus.h"
#include "pcndmenucontext.h"
#include "pcprocessswitches.h"
#include "pcpixelcreator.h"
#include "pctoolcontroller.h"
#include "pcview.h"
#include "SXDoc.h"
#include "SXDocEditOptions.h"
#include "SXDocMgr.h"
#include "sxhostconfig.h"
#include "vx/framework/PCStackDocCtrlr.h"
#include "SXLayer.h"
#include "vx/corefoundation/CFData.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/framework/VXCoreStackDocCtrlr.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXNDService.h"
#include "vx/framework/VXPhotoLocation.h"
#include "vx/framework/IVXNDPluginMenuContext.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/framework/VXExportCacheMgr.h"
#include "vx/framework/VXQtImageUtils.h"
#include "vx/imaging/VXColorProfile.h"
#include "vx/framework/VXExploreItem.h"
#include "sxsettings.h"
#include "sximportpresetcmd.h"
#include "vx/core/VXProcess.h"
#include "vx/core/VXProgress.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/moduleframework/KMFBatchInfo.h"
#include "vx/moduleframework/KMFFilmstrip.h"
#include "vx/moduleframework/KMFPreset.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/moduleframework/KMFRunInfo.h"
#include "vx/moduleframework/KMFUndoStack.h"
#include "vx/widgets/TessolApplication.h"
#include "vx/widgets/TessolMessageBox.h"
#include "vx/widgets/TessolPresetBrowserInterfaces.h"
#include "vx/core/VXLog.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/core/VXProduct.h"
#include "vx/core/VXResult.h"
#include "vx/framework/VXKeySequence.h"
#include "vx/framework/VXQtPath.h"
#include "vx/moduleframework/KMFPluginIDs.h"
#include "vx/moduleframework/KMFPluginInfo.h"

namespace {

QString qs(CFStringRef text) {
    return VXQtStringFromCF(text);
}

} // namespace

// The table of personas a product offers, built from its flags. With only the HDR flag set the
// list holds Develop, Local and Effects; with only the noise flag it holds the noise persona
// alone. The order of the entries is not the order of the buttons' sort values: Local (3.0) is
// added before Visara (2.0).
QList<PCPlugin::PersonaDescription> PCPlugin::personas(const SXHostConfig& config) {
    const bool effects = config.isEffectsProduct(), portrait = config.isPortraitProduct(),
               resize = config.isResizeProduct(), noise = config.isNoiseProduct(),
               hdr = config.isHDRProduct();
    QList<PersonaDescription> list;
    if (!effects && !portrait && !resize && !noise)
        list.append({qs(kVXKMFPluginIDDevelop), qs(kVXProductDevelop), tr("Develop"), 0.0f,
                     VXKeySequence::kModuleDevelop, qs(kVXPresetExtEnhance)});
    if (!portrait && !resize && !noise)
        list.append({qs(kVXKMFPluginIDLocalAdjustments), tr("Local Adjustments"), tr("Local"), 3.0f,
                     VXKeySequence::kModuleLocalAdjustment, qs(kVXPresetExtChromix)});
    if (!effects && !hdr && !resize && !noise)
        list.append({qs(kVXKMFPluginIDTovani), qs(kVXProductTovani), tr("Visara"), 2.0f,
                     VXKeySequence::kModulePortrait, qs(kVXPresetExtTovani)});
    if (!portrait && !resize && !noise)
        list.append({qs(kVXKMFPluginIDChromix), qs(kVXProductChromix), tr("Effects"), 1.0f,
                     VXKeySequence::kModuleEffects, qs(kVXPresetExtChromix)});
    if (noise)
        list.append({qs(kVXKMFPluginIDHushel), qs(kVXProductHushel), qs(kVXProductHushel), 2.0f,
                     VXKeySequence::kModuleHushel, qs(kVXPresetExtHushel)});
    if (config.isSuiteProduct())
        list.append({qs(kVXKMFPluginIDReplaceSky), tr("Sky Replacement"), tr("Sky"), 1.5f,
                     VXKeySequence::kModuleReplaceSky, qs(kVXPresetExtChromix)});
    return list;
}

namespace {

// Holds the one module pointer, handed out by reference so that builtInModule can fill it. It
// stays null until then, which lets existingInstance ask for the module without making it.
PCPlugin*& madeModule() {
    static PCPlugin* module = nullptr;
    return module;
}

// The host's single-view display mode.
constexpr uint32_t kDisplayModeSingle = 0x6453696E; // 'dSin'

} // namespace

// The order counts: the undo stack is made before the controller that is given it, and the
// controller before the personas it creates. The document manager's results come back through the
// docReady signal.
PCPlugin::PCPlugin(QObject* parent) : IVXPlugin(parent) {
    registerProcessModuleSwitches();
    mUndoStack = new KMFUndoStack();
    mController = new PCController(mUndoStack);
    mController->setPlugin(this);
    // The personas describe themselves in the plug-in's information.
    if (const SXHostConfig* config = SXHostConfig::sharedInstance()) {
        QStringList ids;
        for (const PersonaDescription& persona : personas(*config))
            ids << persona.personaId;
        // A failure is only logged, and construction goes on. pluginInfo then describes a persona
        // the controller does not have from the table's own values.
        VX_LOG_EVENT(mController->createPersonas(ids));
    }
    mDocMgr = new PCDocMgr();
    mDocMgr->setLoader(&PCDocLoadJob::run);
    connect(mDocMgr, &PCDocMgr::docReady, this, &PCPlugin::onDocReady);
    mUpdatePresetsTimer = new QTimer(this);
    mUpdatePresetsTimer->setObjectName(QStringLiteral("mUpdatePresetsTimer"));
    // The timer is not single-shot: once started it ticks until it is stopped, and
    // onLastUpdateTimeout counts on that when it puts a refresh off.
    connect(mUpdatePresetsTimer, &QTimer::timeout, this, &PCPlugin::onLastUpdateTimeout);
}

PCPlugin::~PCPlugin() {
    // The controller works on the undo stack it was given at construction, so it goes before the
    // stack does.
    delete mDocMgr;
    delete mController;
    delete mUndoStack;
}

KMFPluginInterface* PCPlugin::builtInModule() {
    if (!madeModule()) madeModule() = new PCPlugin;
    return madeModule();
}

PCPlugin* PCPlugin::existingInstance() {
    return madeModule();
}

// Describes the module to the host. Without a host configuration only the fixed fields are set and
// no personality is added. When a persona fails to describe itself the call ends there, with the
// personalities before it already added.
int PCPlugin::pluginInfo(KMFPluginInfo& info) {
    const SXHostConfig* config = SXHostConfig::sharedInstance();
    info.setPluginID(qs(kVXKMFPluginIDProcess));
    info.setDisplayName(qs(kVXProductPhotavia));
    info.setSupportApply(true);
    info.setPreviewerType(kKMFPreviewerMain);
    info.setSupportPresetsTab(true);
    info.setSupportOverallSettingsTab(true);
    info.setSupportLocalAdjustmentsTab(true);
    info.setSupportViewStateButton(true);
    info.setSupportResetAllButton(true);
    info.setSupportSaveAndCloseButtons(true);
    info.setRequiresPhoto(true);
    // The effects product's older presets: opened or dropped, they come to
    // the module's preset import (importPresets), which converts them.
    info.setPresetExtension(qs(kVXPresetExtChromix));
    info.setSupportFastSwitch(true);
    if (config) {
        info.setSupportFilmstrip(
            !(config->isEffectsProduct() || config->isHDRProduct() || config->isPortraitProduct()));
        info.setSupportResetButton(!(config->isEffectsProduct() || config->isNoiseProduct()));
        info.setSupportSyncButton(config->isSuiteProduct() || config->isResizeProduct() ||
                                  config->isNoiseProduct());
        info.setSupportNonDestructiveEditing(!config->isResizeProduct());
        for (const PersonaDescription& persona : personas(*config)) {
            // Each personality starts with the plug-in's id and the persona's own; the name,
            // button, shortcut, preset extension and sort order come from the made persona or,
            // failing that, from the table entry.
            KMFPluginPersonality personality(qs(kVXKMFPluginIDProcess), persona.personaId);
            // A persona the controller makes describes itself.
            if (PCPersona* made = mController ? mController->personaWithID(persona.personaId) : nullptr) {
                if (VXResult err = made->describePersonality(&info, &personality)) return VX_LOG_EVENT(err);
                info.addPersonality(personality);
                continue;
            }
            personality.setDisplayName(persona.displayName);
            personality.setModuleButtonName(persona.buttonName);
            personality.setModuleButtonToolTip(
                tr("Switch to %1 (%2)")
                    .arg(persona.displayName, persona.shortcut.toString(QKeySequence::PortableText)));
            personality.setShortcut(persona.shortcut);
            personality.setPresetExtension(persona.presetExtension);
            personality.setSortOrder(persona.sortOrder);
            info.addPersonality(personality);
        }
    }
    return kVXNoErr;
}

int PCPlugin::startup(KMFHost* host, KMFSettings* settings) {
    // A smart layer's entries are named by what their archived settings
    // hold (Develop, Effects or both); only the edit stack can read them.
    SXLayerSmartItem::setSettingsReader(
        [](const std::vector<uint8_t>& data, bool* hasDevelop, bool* hasEffects) {
            *hasDevelop = *hasEffects = false;
            // Both flags were set to false just before, so an empty archive, or one that cannot be
            // parsed, is answered as holding neither kind.
            if (data.empty()) return;
            CFRef<CFDataRef> archive(CFDataCreate(nullptr, data.data(), CFIndex(data.size())));
            VXRect rect{0, 0, 1000, 1000};
            PCStackSettings* parsed = nullptr;
            if (PCStackDocCtrlr::availableSettings(archive.get(), rect, &parsed) != kVXNoErr || !parsed)
                return;
            // The flags are read out before the parsed settings are released. Bit 8 stands for
            // Develop and bit 16 for Effects, so a value of 24 reports both and a value of 8 only
            // Develop.
            const uint32_t kinds = parsed->settingsFlags();
            parsed->Release();
            *hasDevelop = (kinds & 8u) != 0;
            *hasEffects = (kinds & 16u) != 0;
        });
    return KMFPluginBase::startup(host, settings);
}

// Ends the document manager's work and takes back the reader that startup installed for the smart
// layers.
int PCPlugin::shutdown() {
    mDocMgr->shutdown();
    SXLayerSmartItem::setSettingsReader({});
    return kVXNoErr;
}

// Starts a session: the document manager, the base class, the controller with its persona, the
// menus and then the first photo. Each step runs only while the ones before it succeeded. A result
// of 0 means the load has begun; the document itself arrives later in onDocReady.
int PCPlugin::activate(KMFRunInfo& runInfo) {
    KMFHost* h = host();
    if (!h) return VX_LOG_EVENT(kVXErrNullObject);
    mDocMgr->initialize(h);
    VXResult err = KMFPluginBase::activate(runInfo);
    // Set by the last deactivate. While it stands, onDocReady, openDoc2, addAsLayers and the
    // preview updates all return early, so it must be cleared before the first photo is loaded.
    mDeactivating = false;
    mRunningInSuite = runInfo.runningInSuite();
    mRunMode = runInfo.runMode();
    if (!err) {
        h->setDisplayMode(kDisplayModeSingle, true);
        err = mController->activate(h, settings(), runInfo.personalityID());
    }
    // The module's menus stand in the menu bar while it is current.
    if (!err) err = mController->installMenus();
    if (!err) {
        // The photo opened is the first not marked as a layer (the first of
        // all when every one is marked); the marked ones come in as its
        // layers once it is ready.
        const QList<KMFRunInfoPhoto> photos = runInfo.photos();
        // With three photos of which only the second is unmarked, docIndex is 1 and the first and
        // third become layers. With all three marked, docIndex falls back to 0 and the other two
        // become layers. A further unmarked photo is neither opened nor added as a layer.
        int docIndex = -1;
        for (int i = 0; i < photos.size() && docIndex < 0; ++i)
            if (photos[i].location() && !photos[i].flag2()) docIndex = i;
        if (docIndex < 0 && !photos.isEmpty() && photos.first().location()) docIndex = 0;
        mAsLayerPhotos.clear();
        for (int i = 0; i < photos.size(); ++i)
            if (i != docIndex && photos[i].location() && photos[i].flag2()) mAsLayerPhotos << photos[i];
        // Nothing can be opened, for instance because the list of photos is empty. The session
        // then fails with an error instead of showing an empty view.
        if (docIndex < 0) {
            err = VX_LOG_EVENT(kVXErrNullObject);
        } else {
            // Jobs still waiting from before are dropped, so the photo of this session does not
            // queue behind them.
            mDocMgr->cancelAllJobs();
            err = loadDoc(photos[docIndex].location());
        }
    }
    if (err)
        VXLogWithParams(kVXLogError, "PCPlugin", err, "activate failed '%s' (%s%s%s)",
                        mDocPath.toString().toUtf8().constData(),
                        runInfo.personalityID().toUtf8().constData(), runInfo.preset() ? ", preset" : "",
                        mRunMode == 2 ? ", conduit" : "");
    return err;
}

// Begins showing a photo: its item is found or opened, its preview goes on screen and the full
// load is asked for. The end of the load is handled in onDocReady, and a document already held
// stays in mDoc until setupDoc replaces it.
VXResult PCPlugin::loadDoc(VXPhotoLocation* location) {
    if (!location) return VX_LOG_EVENT(kVXErrNullObject);
    // Both ways of getting the item, findDoc and openDoc, leave a reference with this method,
    // which is why the single Release at the end serves for either.
    PCDocItem* item = mDocMgr->findDoc(location->key());
    if (!item)
        if (VXResult err = mDocMgr->openDoc(location, &item)) return err;
    // Set before the load is asked for: onDocReady compares each message with this key and so
    // ignores results for photos the user has already moved on from.
    mShownKey = item->key();
    // The photo being edited keeps its name until the next one is set up
    // (setupDoc): it is the one whose edit is stored and closed then.
    if (!mDoc) {
        mDocKey = item->key();
        mDocPath = item->path();
        mDocName = item->path().filename();
    }
    item->setEditing(true);
    mController->moduleView()->showPreview(item->preview(), item->size());
    mState = QStringLiteral("preview");
    mUnavailableReason.clear();
    mController->setDocumentLoading(true);
    // Raised before the load is asked for and lowered by onDocReady when the result comes. A load
    // refused at once is taken back below. While the count is above zero, the preset previews
    // wait.
    ++mPendingLoads;
    const VXResult err = mDocMgr->loadDoc(item, true);
    if (err) {
        --mPendingLoads;
        mController->setDocumentLoading(false);
        showUnavailable(item->path());
    }
    item->Release();
    return err;
}

// Moves on after the shown photo was deleted: to the next photo when there is one that loads, else
// back to the browser. The "deleted" state keeps openDoc2, save and deactivate from storing an
// edit, because they act only on "ready".
void PCPlugin::openNextAfterDelete(const VXExploreKey& next) {
    // Neither a switch nor leaving saves settings for a photo in the trash.
    mState = QStringLiteral("deleted");
    if (next.isValid()) {
        VXPhotoLocation* location = nullptr;
        VXResult err = VXPhotoLocationFactory::initialize(next, &location);
        // The window's documents (and the filmstrip) no longer list it.
        if (!err && location && mDoc) SXDocMgr::instance()->removeDoc(mDoc, false);
        if (!err && location) err = loadDoc(location);
        if (location) location->Release();
        if (!err) return;
        if (err != kVXErrCancelled) VX_LOG_EVENT(err);
        // loadDoc may have changed the state to "preview" or "unavailable" before it failed, so
        // "deleted" is set again before the session is ended.
        mState = QStringLiteral("deleted");
    }
    // Back to browse once the menu command has returned.
    QPointer<PCPlugin> self(this);
    // The guarded pointer is tested when the timer fires, since the module or its host may be gone
    // by then.
    QTimer::singleShot(0, this, [self] {
        if (self && self->host()) self->host()->endEditSession(kKMFExitKeep);
    });
}

// Answers a pick in the filmstrip. A pick of the photo already shown, one outside the catalog, one
// in run mode 2 and one made while the module is being left are all answered as success with
// nothing done.
int PCPlugin::openDoc2(VXPhotoLocation* location, KMFRunInfo&) {
    if (!location || mRunMode == 2 || mDeactivating) return kVXNoErr;
    const VXExploreKey key = location->key();
    if (key == mShownKey || !mDocMgr->isInCatalog(key)) return kVXNoErr;
    // The edit of the photo on screen is stored first; when it cannot be
    // (the user was told), the strip goes back to that photo.
    if (mDoc && mState == QLatin1String("ready")) {
        // The running tool is ended before the save so that what it still had to write is part of
        // the stored edit.
        finishCurrentTool();
        if (const VXResult err = saveActiveDoc()) {
            // Should this selection come back as another openDoc2 call, it ends at the test of
            // mShownKey above, so the failing save is not tried again.
            if (KMFFilmstrip* strip = host() ? host()->filmstrip() : nullptr) strip->selectKey(mShownKey);
            return err;
        }
    }
    const VXResult err = loadDoc(location);
    if (err && err != kVXErrCancelled) VX_LOG_EVENT(err);
    return err;
}

int PCPlugin::closeDoc2(KMFRunInfo&, KMFExitMode) {
    // A new canvas left without layers is kept (1007 stops the switch) or
    // deleted (1059) first.
    const VXResult err = mController->checkEmptyDocumentOnClose();
    if (err && err != kVXErrCancelled && err != kVXErrDocAlreadyClosed) VX_LOG_EVENT(err);
    return err;
}

// Receives the end of each load. If the user picks A and then B, A's message no longer matches
// mShownKey and only lowers the count from 2 to 1; B's message then sets the document up. The
// count is therefore lowered before any of the tests.
void PCPlugin::onDocReady(PCDocMsg message) {
    if (mPendingLoads > 0) --mPendingLoads;
    mLastLoadResult = message.result;
    if (mDeactivating || message.key != mShownKey) return;
    mController->setDocumentLoading(false);
    // The item comes with a reference, given back at the end of the method. It can be null when
    // the document manager no longer has the photo, and then the unavailable picture is shown
    // without a path.
    PCDocItem* item = mDocMgr->findDoc(message.key);
    if (message.result || !item || !item->docCtrlr()) {
        showUnavailable(item ? item->path() : VXQtPath());
    } else {
        const VXResult err = finishDocReadyNormal(item);
        // Set only after the document is fully set up, because from "ready" on the other methods
        // save, end tools and render.
        mState = err ? QStringLiteral("unavailable") : QStringLiteral("ready");
        if (!err && item->hasNewerSettings()) warnOfNewerEdits();
        if (!err && !mAsLayerPhotos.isEmpty()) QTimer::singleShot(0, this, [this] { addAsLayers(); });
    }
    if (item) item->Release();
    // What the Sync button offers follows the document.
    if (KMFHost* h = host()) h->updateSyncButton();
}

void PCPlugin::warnOfNewerEdits() {
    KMFHost* h = host();
    TessolMessageBox::warning(
        h ? h->mainWindow() : nullptr, tr("Newer Edits Found"),
        tr("This photo has been edited with another version of an Varnel application and "
           "has settings that are not compatible with this version. You will see the "
           "results of your last edit with a compatible version."),
        QMessageBox::Ok);
}

// Puts the photos marked as layers above the document that was just opened. It runs from a timer
// one pass after onDocReady, when the state is already "ready", and checks again that the module
// was not left in between.
void PCPlugin::addAsLayers() {
    // Taking the list out empties the member at once, so a later document does not get the same
    // layers a second time.
    const QList<KMFRunInfoPhoto> photos = std::exchange(mAsLayerPhotos, {});
    if (mDeactivating || photos.isEmpty() || mState != QLatin1String("ready")) return;
    QList<VXPhotoLocation*> locations;
    for (const KMFRunInfoPhoto& photo : photos)
        locations << photo.location();
    // Counted like a load, so that a timer tick arriving during the insertion makes no preset
    // previews of a half-built document.
    ++mPendingLoads;
    VXCoreStackDocCtrlr* doc = mController->stackDocCtrlr();
    // Among the photos' layers the document's own is named after its photo
    // too.
    if (doc && doc->layerCount() == 1 && doc->layerAtIndex(0)->name().isEmpty())
        doc->layerAtIndex(0)->setName(QFileInfo(mDocPath.toString()).completeBaseName());
    // The position passed is the index of the last layer: 0 for a document with one layer, 2 for
    // one with three, and -1 when there is no document.
    const VXResult err = mController->insertFilesAsLayers(doc ? doc->layerCount() - 1 : -1, locations, false);
    --mPendingLoads;
    if (err && err != kVXErrCancelled) VX_LOG_EVENT(err);
}

// Hands the loaded document to the window's document manager as an edit of the original and then
// makes it the module's own through setupDoc. An error makes onDocReady set the state to
// "unavailable"; a cancelled opening is passed on without a log entry.
VXResult PCPlugin::finishDocReadyNormal(PCDocItem* item) {
    if (!item || !item->doc() || !item->location()) return VX_LOG_EVENT(kVXErrNullObject);
    // The photo edited until now keeps its settings before the next one is
    // opened.
    if (mDoc && mState == QLatin1String("ready")) {
        finishCurrentTool();
        if (VXResult err = saveActiveDoc()) return err; // told to the user there
    }
    SXDocMgr* docs = SXDocMgr::instance();
    SXDocEditOptions options;
    options.action = SXDocEditOptions::kActionEditOriginal;
    options.mode = 1;
    options.smart = false;
    options.returnPluginId = qs(kVXKMFPluginIDBrowse);
    VXResult err = docs->openLoaded(item->doc(), item->location(), true, options, 1, false);
    if (err) return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    // openLoaded answers only a result code, so the document it registered is looked up by its
    // location.
    SXDoc* opened = docs->docForPhotoLocation(item->location());
    if (!opened) return VX_LOG_EVENT(kVXErrNullObject);
    opened->setExploreKey(item->key());
    if ((err = setupDoc(item, opened))) VX_LOG_EVENT(err);
    return err;
}

// Replaces the held document with the opened one. The old document is closed first, then the name,
// path and key move to the new photo, and only then is the controller told, so whatever it asks
// the module already concerns the new photo.
VXResult PCPlugin::setupDoc(PCDocItem* item, SXDoc* opened) {
    if (!item || !opened) return VX_LOG_EVENT(kVXErrBadLayerID);
    SXDocMgr* docs = SXDocMgr::instance();
    if (mDoc && mDoc != opened) {
        // loadDoc leaves mDocKey alone while a document is held, so it still names the photo being
        // left. The comparison with the new item's key below keeps the item that was just loaded
        // from being closed when both are the same photo.
        const VXExploreKey previous = mDocKey;
        closeCurrentDoc();
        if (previous.isValid() && previous != item->key()) mDocMgr->closeDoc(previous);
    }
    docs->setTargetDocument(opened, true);
    if (mDoc != opened) {
        // The module keeps a reference of its own for as long as mDoc points to the document;
        // closeCurrentDoc gives it back.
        opened->AddRef();
        if (mDoc) mDoc->Release();
        mDoc = opened;
    }
    mDocName = item->path().filename();
    mDocPath = item->path();
    mDocKey = item->key();
    // The window's document is the file as it was read: the module keeps
    // the edit in the photo's settings, never in the document, so leaving
    // asks nothing and writes nothing over the photo.
    mDoc->setDocState(0);
    docs->setReturnPluginID(qs(kVXKMFPluginIDBrowse));
    // The document's magnification (the window title's "@ n%") is the
    // module's view's while the module shows it.
    if (VXCoreViewController* shown = viewController()) {
        mDoc->setViewController(shown);
        if (host()) host()->updateWindowTitle();
    }
    // The strip shows the photo on screen among its selection (a photo
    // opened otherwise than by a pick there, such as the next one after a
    // delete, becomes its selection).
    if (KMFFilmstrip* strip = host() ? host()->filmstrip() : nullptr)
        if (!strip->sortedSelectionKeys().contains(mDocKey)) strip->selectKey(mDocKey);
    const VXResult err = mController->onDocumentReady(item->docCtrlr(), item->guid());
    // The new photo's previews are made at once (its state is set by the
    // caller after this returns, so they follow on the next pass).
    if (!err) QTimer::singleShot(0, this, [this] { schedulePreviewUpdate(false, true); });
    return err;
}

// Lets go of the held document and of what hangs on it: pending preview updates, the preset
// browsers' photo and the undo steps, which would otherwise act on the next photo. The keys and
// mState are left as they are for the caller to change. Calling it without a document does
// nothing.
void PCPlugin::closeCurrentDoc() {
    if (!mDoc) return;
    mUpdatePresetsTimer->stop();
    mPresetRefreshPending = mFullRefreshPending = false;
    for (IVXPresetBrowser* browser : presetBrowsers())
        browser->setTargetPhoto(QString(), QByteArray());
    mUndoStack->clear();
    // Only a link to this module's own view controller is cut. One that has since been set to
    // another controller is left in place.
    if (mDoc->viewController() && mDoc->viewController() == viewController())
        mDoc->setViewController(nullptr);
    mDoc->Release();
    mDoc = nullptr;
}

void PCPlugin::finishCurrentTool() {
    // Ended later (when the next photo opens) the tool wrote into the photo
    // that had gone and left its step in the next one's history.
    if (PCToolController* tools = mController ? mController->palette() : nullptr) tools->finishCurrentTool();
}

// Shows a picture in place of the photo and sets the "unavailable" state, in which nothing is
// saved. With an empty path no file can be examined, so the picture is made without a reason.
void PCPlugin::showUnavailable(const VXQtPath& path) {
    // The picture says in words why the photo cannot be edited when its
    // file tells (gone, empty, not an image, damaged), as browse's views do.
    mUnavailableReason = path.isEmpty() ? QString() : SXDocMgr::unreadablePhotoReason(path.toString());
    VXImageOwner unavailable(PCDocItem::unavailableImage(mUnavailableReason));
    mController->moduleView()->showPreview(unavailable.get(), QSize());
    mState = QStringLiteral("unavailable");
}

// Leaving is agreed to in every case. An edit that cannot be written is reported to the user
// during deactivate, which then goes on.
bool PCPlugin::shouldDeactivate(KMFRunInfo&, KMFExitMode) {
    return true;
}

namespace {

// Why an edit could not be written, in words, from where it is written
// (the photo's folder, for its sidecar, and the catalog's): a full disk
// and a folder that takes no files are told apart, as the user mends them
// differently. Empty when neither is the cause.
QString writeFailureReason(const QString& photoPath) {
    // The photo's folder is examined before the catalog's, and the first cause found is the one
    // reported. A folder that does not exist gives no reason: statvfs fails, and access then fails
    // with an error other than the two tested for.
    const QString photoFolder = QFileInfo(photoPath).absolutePath();
    const QString catalogFolder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    for (const QString& folder : {photoFolder, catalogFolder}) {
        if (folder.isEmpty()) continue;
        struct statvfs fs {};
        const QByteArray name = QFile::encodeName(folder);
        // Full means that less than 1 MiB is left for ordinary users. With blocks of 4096 bytes,
        // 255 free blocks (1,044,480 bytes) count as full and 256 (1,048,576 bytes) do not. Both
        // factors are widened first, so the product cannot overflow where the system's types have
        // 32 bits.
        if (::statvfs(name.constData(), &fs) == 0 &&
            uint64_t(fs.f_bavail) * uint64_t(fs.f_frsize) < (1u << 20))
            return QCoreApplication::translate("PCPlugin",
                                               "the disk that holds \"%1\" is full. Free some space and try "
                                               "again.")
                .arg(folder);
        // A read-only mount refuses even the superuser.
        if (::access(name.constData(), W_OK) != 0 && (errno == EROFS || errno == EACCES))
            return QCoreApplication::translate(
                       "PCPlugin", "the folder \"%1\" is read-only. Make it writable, or copy the "
                                   "photo to a folder you can write to and edit it there.")
                .arg(folder);
    }
    return {};
}

} // namespace

// Stores the edit through the controller and tells the user when that fails. The save's own error
// is returned even if a backup could be written, so a switch of photos still stops. Callers check
// for the "ready" state first. A cancelled save is returned without a message.
VXResult PCPlugin::saveActiveDoc() {
    const VXResult err = mController->save();
    if (!err || err == kVXErrCancelled) return err;
    // Never a silent loss: the user hears of it, and with backups on the
    // settings are kept for the next open.
    bool backedUp = false;
    if (processModuleSwitches().saveBackup.load())
        if (PCDocItem* item = mDocMgr->findDoc(mShownKey)) {
            // Only a backup that was really written changes the message. With the switch off, no
            // item found or a failed write, the user gets the plain text without the promise of a
            // backup.
            backedUp = item->backupMgr()->writeBackup(host(), mController->stackDocCtrlr(), item->guid(),
                                                      false) == kVXNoErr;
            item->Release();
        }
    const QString reason = writeFailureReason(mDocPath.toString());
    const QString what = reason.isEmpty()
                             ? tr("The edit of %1 could not be saved (error %2).").arg(mDocName).arg(err)
                             : tr("The edit of %1 could not be saved: %2").arg(mDocName, reason);
    TessolMessageBox::warning(
        TessolApplication::dialogParent(), tr("Edit Not Saved"),
        backedUp ? what + tr(" A backup was kept and is offered the next time the photo is opened.") : what);
    return err;
}

// Ends the work on the shown photo in a fixed order: the module lets its document go, the
// controller is deactivated, and only then is the item closed, as the controller was given that
// item's stack controller. The "none" state makes a later save return at once.
void PCPlugin::closeShownDoc() {
    closeCurrentDoc();
    mController->deactivate();
    if (mShownKey.isValid()) mDocMgr->closeDoc(mShownKey);
    mShownKey = VXExploreKey();
    mDocKey = VXExploreKey();
    mAsLayerPhotos.clear();
    mState = QStringLiteral("none");
}

// Notes a change and sees that the preset previews follow. Each call restarts the clock of its
// kind, so a run of quick changes ends in one refresh after it settles. With `now` the refresh is
// made here, and both pending kinds are dropped because it covers them.
void PCPlugin::schedulePreviewUpdate(bool full, bool now) {
    if (mDeactivating) return;
    if (full) {
        mFullChangeTime.start();
        mFullRefreshPending = true;
    } else {
        mPresetChangeTime.start();
        mPresetRefreshPending = true;
    }
    if (now) {
        mPresetRefreshPending = mFullRefreshPending = false;
        mUpdatePresetsTimer->stop();
        updatePresetPreviews();
        return;
    }
    // A running timer keeps its next tick.
    if (!mUpdatePresetsTimer->isActive()) mUpdatePresetsTimer->start(mPresetsDelayMs);
}

// Checks at each tick whether the last change is old enough. If the delay were 500 ms, with
// changes at 0 and 300 ms, the tick at 500 would find only 200 ms elapsed and wait, and the tick
// at 1000 would find 700 and refresh.
void PCPlugin::onLastUpdateTimeout() {
    // Not while the user is in the middle of something: the timer keeps
    // running and the check comes back at its next tick.
    if (mDeactivating || mPendingLoads > 0 || QApplication::activeModalWidget() ||
        QApplication::mouseButtons() != Qt::NoButton)
        return;
    if (mPresetRefreshPending && mPresetChangeTime.isValid() &&
        mPresetChangeTime.elapsed() >= mPresetsDelayMs) {
        mUpdatePresetsTimer->stop();
        // One refresh serves both kinds. With both flags lowered, the test for a full refresh
        // below does not make the same previews again.
        mPresetRefreshPending = mFullRefreshPending = false;
        updatePresetPreviews();
    }
    if (mFullRefreshPending && mFullChangeTime.isValid() &&
        mFullChangeTime.elapsed() >= mFullRefreshDelayMs) {
        mPresetRefreshPending = mFullRefreshPending = false;
        mUpdatePresetsTimer->stop();
        updatePresetPreviews();
    }
    if ((mPresetRefreshPending || mFullRefreshPending) && !mUpdatePresetsTimer->isActive())
        mUpdatePresetsTimer->start(mPresetsDelayMs);
}

std::vector<IVXPresetBrowser*> PCPlugin::presetBrowsers() const {
    // The Presets tab and the Filters tab (the styles) show the photo alike.
    std::vector<IVXPresetBrowser*> browsers;
    // host() cannot be called on a const object, hence the cast; nothing is changed through it.
    // Browsers the host does not have are left out, so callers can use each pointer without a
    // test.
    if (KMFHost* h = const_cast<PCPlugin*>(this)->host())
        for (IVXPresetBrowser* browser : {h->presetBrowser(), h->filterBrowser()})
            if (browser) browsers.push_back(browser);
    return browsers;
}

// Gives each preset browser the photo's id and its current settings to render from, or clears its
// photo when there is nothing suitable. With the thumbnail switch off the browsers are left
// untouched.
void PCPlugin::updatePresetPreviews() {
    if (!processModuleSwitches().presetThumbnail.load()) return;
    for (IVXPresetBrowser* browser : presetBrowsers()) {
        PCStackDocCtrlr* docCtrlr = mController->stackDocCtrlr();
        const QString guid = mController->documentGuid();
        if (!mDoc || !docCtrlr || guid.isEmpty()) {
            browser->setTargetPhoto(QString(), QByteArray());
            continue;
        }
        browser->showMessage(QString());
        // The previews render the photo's file with settings; a layered
        // photo is more than that: its presets show without it.
        if (docCtrlr->layerCount() > 1) {
            browser->setTargetPhoto(QString(), QByteArray());
            continue;
        }
        browser->setTargetPhoto(guid, mController->settingsArchive());
    }
}

// Leaves the module. It answers success even when the save failed, since the user has been told by
// then and the host is to go on. The flag set right after the base class's part stops late load
// results and preview updates from touching a session that is being taken down.
int PCPlugin::deactivate(KMFRunInfo& runInfo, KMFExitMode mode) {
    (void)KMFPluginBase::deactivate(runInfo, mode);
    mDeactivating = true;
    mController->removeMenus();
    mController->moduleView()->disconnectPreviewControls();
    VXResult err = kVXNoErr;
    // The tool is ended on a cancelled exit too, although nothing is saved then.
    if (mState == QLatin1String("ready")) finishCurrentTool();
    if (mode != kKMFExitCancel && mState == QLatin1String("ready")) {
        // Asked before the save, because it has to tell about the edit as the save finds it.
        // Without a change the stored previews still match, and they are not made again.
        const bool changed = mController->hasUnsavedChanges();
        err = saveActiveDoc();
        if (!err && changed && mShownKey.isValid()) {
            // The grid and the filmstrip show the photo with its new
            // settings: its previews are made again.
            if (VXPreviewSvc* previews = VXPreviewSvc::sharedInstance()) previews->invalidate(mShownKey);
            if (KMFFilmstrip* strip = host() ? host()->filmstrip() : nullptr)
                strip->refreshThumbnail(mShownKey);
        }
    }
    // Must come before closeShownDoc, which releases mDoc and changes the state from "ready":
    // returnResults needs both and would otherwise return nothing.
    returnResults(runInfo, mode);
    closeShownDoc();
    mDocMgr->shutdown();
    // The document manager has been shut down, so results still counted may never come. A count
    // left above zero would hold back the preset previews of the next session.
    mPendingLoads = 0;
    (void)err; // told to the user; leaving goes on
    return kVXNoErr;
}

// Hands the outcome to the host according to the exit mode. Keeping stores the settings, and in
// run mode 2 may also refresh the handed-over document; applying returns results for the host; any
// other mode, such as cancel, returns nothing.
void PCPlugin::returnResults(KMFRunInfo& runInfo, KMFExitMode mode) {
    if (!mDoc || mState != QLatin1String("ready")) return;
    VXResult err = kVXNoErr;
    if (mode == kKMFExitKeep) {
        const SXHostConfig* config = SXHostConfig::sharedInstance();
        // An edit of a single image skips this step, except in the portrait product, where the
        // settings are stored in either case.
        if (!runInfo.editSingleImage() || (config && config->isPortraitProduct()))
            err = storeAllSettings(runInfo);
        // A document an image editor handed over takes the edited layers
        // back. A catalog application's photo keeps its file: those take
        // the settings, and the file must not be written over.
        if (!err && mRunMode == 2 && runInfo.isPhotoshopStyleHost()) err = reloadFromComposite(mDoc);
    } else if (mode == kKMFExitApply) {
        err = returnResultsToHost(mDoc, runInfo);
    }
    // Logged where it failed; leaving goes on.
    if (err && err != kVXErrCancelled)
        VXLogWithParams(kVXLogError, "PCPlugin", err, "results for the host not returned (exit mode %d)",
                        int(mode));
}

void PCPlugin::menuItemEnabledState(QMap<VXNDMenuItemId, KMFMenuItemStatus*>& items) {
    // The window asks by the Settings menu's own numbers (14 paste from the
    // previous edit, 15 sync): the controller's rules answer.
    std::vector<VXNDMenuItemState> answers(size_t(items.size()));
    // Each item that has a status gets its own slot in `answers`, to which the controller writes
    // through the pointer. The vector has its full size from the start and never grows, so those
    // pointers stay valid. An item with a null status uses up its slot number but is not asked
    // about.
    VXNDMenuItemStates states;
    size_t i = 0;
    for (auto it = items.begin(); it != items.end(); ++it, ++i)
        if (it.value()) states.insert(it.key(), &answers[i]);
    mController->menuItemStates(states);
    for (auto it = states.begin(); it != states.end(); ++it) {
        KMFMenuItemStatus* status = items.value(it.key());
        status->enabled = it.value()->enabled != 0;
        if (!it.value()->text.isEmpty()) status->text = it.value()->text;
        // Items the module has no rule for are not offered here.
        status->whyOff =
            !it.value()->whyOff.isEmpty() ? it.value()->whyOff : tr("Not offered in the edit module");
    }
    // The filmstrip's Delete is Edit > Delete's (item 22 of the strip's
    // menu).
    constexpr VXNDMenuItemId kStripDelete = 22;
    // Comes after the general answers and replaces them for this item, so that the strip's Delete
    // follows the controller's own rule for deleting.
    if (KMFMenuItemStatus* status = items.value(kStripDelete)) {
        status->enabled = mController->canDelete();
        status->whyOff = mController->whyCannotDelete();
    }
}

void PCPlugin::deletePhotos() {
    if (!mController->canDelete()) return;
    const VXResult err = mController->deleteSelectedPhotos();
    if (err && err != kVXErrCancelled) VX_LOG_EVENT(err);
}

void PCPlugin::syncPhotoSettings() {
    const VXResult err = mController->syncSettings(false);
    if (err && err != kVXErrCancelled) VX_LOG_EVENT(err);
}

// Looks up the command the Settings menu has for an item number and runs it. The reset, copy,
// paste and sync-all calls below go through here, so they do exactly what the menu items do.
// Without menus, or for an item that has no command, nothing happens.
void PCPlugin::runSettingsItem(int32_t item) {
    PCMenuController* menus = mController ? mController->menuController() : nullptr;
    PCNDMenuContext* context = menus ? menus->menuContext() : nullptr;
    if (!context) return;
    if (const IVXNDPluginMenuContext::Command command = context->itemFunction(item)) command(context);
}

void PCPlugin::resetAllPhotoSettings() {
    runSettingsItem(IVXNDPluginMenuContext::kItemResetAll);
}

void PCPlugin::resetDevelopPhotoSettings() {
    runSettingsItem(IVXNDPluginMenuContext::kItemResetDevelop);
}

void PCPlugin::resetEffectsPhotoSettings() {
    runSettingsItem(IVXNDPluginMenuContext::kItemResetEffects);
}

void PCPlugin::resetSkyPhotoSettings() {
    runSettingsItem(IVXNDPluginMenuContext::kItemResetSky);
}

void PCPlugin::resetPortraitPhotoSettings() {
    runSettingsItem(IVXNDPluginMenuContext::kItemResetPortrait);
}

void PCPlugin::resetRetouchingPhotoSettings() {
    runSettingsItem(IVXNDPluginMenuContext::kItemResetRetouching);
}

void PCPlugin::resetLocalAdjustments() {
    runSettingsItem(IVXNDPluginMenuContext::kItemResetLocalAdjustments);
}

void PCPlugin::resetCrop() {
    runSettingsItem(IVXNDPluginMenuContext::kItemResetCrop);
}

void PCPlugin::resetText() {
    runSettingsItem(IVXNDPluginMenuContext::kItemResetText);
}

void PCPlugin::copyPhotoSettings() {
    runSettingsItem(IVXNDPluginMenuContext::kItemCopySettings);
}

void PCPlugin::pastePhotoSettings() {
    runSettingsItem(IVXNDPluginMenuContext::kItemPasteSettings);
}

void PCPlugin::syncAllPhotoSettings() {
    runSettingsItem(IVXNDPluginMenuContext::kItemSyncAllSettings);
}

void PCPlugin::pastePhotoSettingsFromPrevious() {
    // Shift shows the paste dialog first, as in the Settings menu.
    const VXResult err =
        mController->pastePreviousSettings(QGuiApplication::keyboardModifiers().testFlag(Qt::ShiftModifier));
    // Cancelled and not found are ordinary outcomes of this command and leave no log entry.
    if (err && err != kVXErrCancelled && err != kVXErrNotFound) VX_LOG_EVENT(err);
}

void PCPlugin::rotate90CW() {
    mController->rotate90CW();
}

void PCPlugin::rotate90CCW() {
    mController->rotate90CCW();
}

void PCPlugin::importPresets(const QList<VXQtPath>& paths) {
    QStringList files;
    for (const VXQtPath& path : paths)
        files << path.toString();
    if (files.isEmpty()) return;
    SXImportPresetCmd command(files);
    command.setMode(SXImportPresetCmd::kModeBoth);
    if (KMFHost* h = host()) command.setShowLogHandler([h] { h->showLogFile(); });
    // The command is run directly and not pushed on the module's undo stack. It lives only for
    // this call, as does the log handler given to it with the host's pointer.
    command.redo();
}

// Outside the "ready" state, for example while only the preview shows, there is no edit to store,
// and that counts as success.
int PCPlugin::save() {
    if (mState != QLatin1String("ready")) return kVXNoErr;
    return saveActiveDoc();
}

// Applies a preset to a document of a batch run. It works only on the document passed in, not on
// the photo open in the module. An empty preset and a document that is not an SXDoc with its
// content loaded are refused.
int PCPlugin::apply(KMFBatchInfo& batch) {
    const QByteArray data = batch.preset ? batch.preset->settingsData() : QByteArray();
    if (data.isEmpty()) return VX_LOG_EVENT(kVXErrBadArgument);
    auto* doc = dynamic_cast<SXDoc*>(batch.document);
    if (!doc || !doc->document()) return VX_LOG_EVENT(kVXErrNullObject);
    // A thread count of 0 or less stands for one thread per processor.
    const int32_t threads = batch.threads > 0 ? batch.threads : VXProcessGetNumProcessors();
    // CFDataCreate copies the bytes, so the settings do not depend on the preset's array
    // afterwards.
    const CFRef<CFDataRef> settings(
        CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(data.constData()), CFIndex(data.size())));
    if (batch.progress) (void)VXProgressDoProgressUpdateStage(batch.progress, 0);
    return doc->applyEditSettings(settings.get(), threads, false, false, batch.progress);
}

int PCPlugin::photoExploreKey(VXExploreKey& key) {
    // The photo whose document is held. During a switch this is still the old one, whereas
    // filesToOpenOnSwitch answers with mShownKey, the photo asked for last.
    key = mDocKey;
    return kVXNoErr;
}

int PCPlugin::canSwitchPersonality(bool& allowed) {
    allowed = true;
    return kVXNoErr;
}

int PCPlugin::switchPersonality(KMFRunInfo& runInfo) {
    return mController->switchPersonality(runInfo.personalityID());
}

int PCPlugin::filesToOpenOnSwitch(QList<VXExploreKey>& keys, KMFDocContextMap*& contextMap) {
    contextMap = nullptr;
    keys.clear();
    if (mShownKey.isValid()) keys.append(mShownKey);
    return kVXNoErr;
}

QWidget* PCPlugin::mainWidget() {
    return mController->mainWidget();
}

void PCPlugin::didChangeMaskPreviewMode() {
    // The view gets the target filter's mask with the next render.
    if (mState == QLatin1String("ready")) mController->docChanged(false);
}

void PCPlugin::didChangeSoftProofMode() {
    if (mState == QLatin1String("ready")) mController->docChanged(false);
}

void PCPlugin::showClippingView(bool on) {
    if (host()) host()->setClippingMaskVisible(on);
}

VXResult PCPlugin::zoomPreview(bool fit) {
    PCView* view = mController ? mController->moduleView() : nullptr;
    if (!view || !viewController()) return kVXErrNotSupported;
    view->setPreviewZoom(fit ? VXFourCharCode("zFit") : VXFourCharCode("zAct"));
    return kVXNoErr;
}

// The path of a file that a layered save wrote somewhere other than the photo itself. If the photo
// is a.psd and the save went to b.psd, the answer is b.psd; if it went to a.psd, the answer is
// empty. With nothing written it is empty too.
QString PCPlugin::fileWrittenOnLeaving() const {
    const QString written = mController ? mController->lastLayeredSavePath() : QString();
    const QString own = mController && mController->stackDocCtrlr()
                            ? mController->stackDocCtrlr()->docPath().toString()
                            : QString();
    return written == own ? QString() : written;
}

VXCoreViewController* PCPlugin::viewController() {
    return host() ? host()->viewController() : nullptr;
}

VXCoreViewController* PCPlugin::secondViewController() {
    return host() ? host()->secondViewController() : nullptr;
}

// The extension is lowered before the comparison, so "PSD" and "psd" are both turned down. In run
// mode 2 the answer is false for every file type.
bool PCPlugin::isEditableOutsideHost() const {
    const QString ext = mDocPath.extension().toLower();
    return mRunMode != 2 && ext != QLatin1String("psd") && ext != QLatin1String("psb");
}

QString PCPlugin::docGuid() const {
    return mController->documentGuid();
}

// ---- test route ----

int PCPlugin::insertBundle(const QString& classID) {
    return mController->insertBundle(classID);
}

int PCPlugin::setBundleValue(const QString& classID, const QString& key, double value) {
    return mController->setBundleValue(classID, key, value);
}

int PCPlugin::setBundleText(const QString& classID, const QString& key, const QString& text) {
    return mController->setBundleText(classID, key, text);
}

int PCPlugin::setBundleItemEnabled(const QString& classID, const QString& filterClass, bool on) {
    return mController->setBundleItemEnabled(classID, filterClass, on);
}

int PCPlugin::setBundleMaskGradient(const QString& classID, double x0, double y0, double x1, double y1,
                                    int density) {
    return mController->setBundleMaskGradient(classID, x0, y0, x1, y1, density);
}

int PCPlugin::imageWidth() const {
    PCStackCtrlr* stack = mController->targetStack();
    return stack ? int(stack->origImageRectAt100().width) : 0;
}

int PCPlugin::imageHeight() const {
    PCStackCtrlr* stack = mController->targetStack();
    return stack ? int(stack->origImageRectAt100().height) : 0;
}

int PCPlugin::setBundleCurve(const QString& classID, int type, const QString& levels) {
    QList<double> values;
    for (const QString& part : levels.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const double v = part.trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(v)) return kVXErrBadArgument;
        values.append(v);
    }
    return mController->setBundleCurve(classID, type, values);
}

int PCPlugin::undo() {
    if (!mUndoStack->canUndo()) return kVXErrNotFound;
    mUndoStack->undo();
    // The undo itself does not bring the panes and the picture up to date, so the panes are
    // rebuilt from the restored settings and the view is told of the change.
    mController->moduleView()->rebuildPanes();
    mController->docChanged(false);
    return kVXNoErr;
}

int PCPlugin::undoCount() const {
    return mUndoStack->index();
}

bool PCPlugin::grabView(const QString& path) const {
    const QImage image = mController->moduleView()->shownImage();
    return !image.isNull() && image.save(path, "PNG");
}

// Renders the document anew and writes it as the screen would show it, so the picture can be
// compared with the one grabView writes. It needs a view that has rendered once, because that
// render's scale is used again.
bool PCPlugin::grabFreshRender(const QString& path) const {
    PCStackDocCtrlr* doc = mController->stackDocCtrlr();
    PCView* view = mController->moduleView();
    if (!doc || !view || !(view->renderedScale() > 0.0f)) return false;
    // Every layer's stack is marked dirty so that the render takes nothing from results kept
    // earlier; a picture made from those would not show whether they were stale.
    for (int32_t i = 0; i < doc->layerCount(); ++i)
        if (VXCoreStackLayer* layer = doc->layerAtIndex(i))
            if (VXCoreStackCtrlr* stack = layer->imageStackCtrlr()) stack->markAllDirty();
    VXCoreImage* made = nullptr;
    if (doc->createImage(VXCoreStackCreateImageParams(view->renderedScale(), PCView::renderID()), &made) ||
        !made) {
        VXCoreRelease(made);
        return false;
    }
    VXCoreViewController* shown = mController->coreViewController();
    // The same soft proof and display profile as the main view's are used. The render is released
    // only after this conversion has read its pixels.
    const QImage image = PCPixelCreator::displayImage(made->vxImage(), shown ? shown->softProof() : nullptr,
                                                      shown ? shown->displayProfileName() : QString());
    made->Release();
    return !image.isNull() && image.save(path, "PNG");
}

QStringList PCPlugin::tabNames() const {
    return mController->moduleView()->tabNames();
}

QString PCPlugin::selectedTab() const {
    return mController->moduleView()->selectedTab();
}

// True means that a tab of this name exists. The result of the switch itself is not part of the
// answer.
bool PCPlugin::selectTab(const QString& name) {
    for (const PCView::Tab& tab : PCView::tabs())
        if (tab.name == name) {
            mController->switchPersonality(tab.personaId);
            return true;
        }
    return false;
}

QStringList PCPlugin::effectsPanes() const {
    return mController->moduleView()->effectsPaneClasses();
}

QStringList PCPlugin::layerNames() const {
    QStringList names;
    if (PCStackDocCtrlr* doc = mController->stackDocCtrlr())
        for (int32_t i = 0; i < doc->layerCount(); ++i)
            if (VXCoreStackLayer* layer = doc->layerAtIndex(i)) names << layer->name();
    return names;
}

bool PCPlugin::hasUnsavedChanges() const {
    return mController->hasUnsavedChanges();
}

// Sums up a photo's stored settings in a form two calls can compare: the archive's size in bytes
// and its modification time in milliseconds since 1970, as in "5120 1700000000000". Anything that
// cannot be found or read gives "none".
QString PCPlugin::storedSettings(const QString& path) const {
    VXExploreService* catalog = VXExploreService::sharedInstance();
    VXNDService* settings = VXNDService::sharedInstance();
    if (!catalog || !settings) return QStringLiteral("none");
    VXExploreKey key;
    QString guid;
    // The catalog calls answer 0 on success, so the chain goes on to the guid only when the key
    // was found and stops at the first failure.
    if (catalog->keyFromPath(VXQtPath(path), &key) || catalog->guidForKey(key, &guid) || guid.isEmpty())
        return QStringLiteral("none");
    VXNDSettingsWrapper* wrapper = nullptr;
    if (settings->getSettingForPhotoCopy(guid, &wrapper, SXHostConfig::preferredSettingsKey(), false) ||
        !wrapper)
        return QStringLiteral("none");
    const QString text = wrapper->archive().isEmpty() ? QStringLiteral("none")
                                                      : QStringLiteral("%1 %2")
                                                            .arg(wrapper->archive().size())
                                                            .arg(wrapper->modified().toMSecsSinceEpoch());
    wrapper->Release();
    return text;
}

// Copies a photo's settings from the preferred key to another one, so that a test can present
// settings as another key's. The entry read is left as it is. A photo without settings gives the
// not-found error and nothing is written.
int PCPlugin::storeSettingsUnderKey(const QString& path, const QString& key) {
    VXExploreService* catalog = VXExploreService::sharedInstance();
    VXNDService* settings = VXNDService::sharedInstance();
    if (!catalog || !settings || key.isEmpty()) return kVXErrBadArgument;
    VXExploreKey photo;
    QString guid;
    if (catalog->keyFromPath(VXQtPath(path), &photo) || catalog->guidForKey(photo, &guid) || guid.isEmpty())
        return kVXErrNotFound;
    VXNDSettingsWrapper* wrapper = nullptr;
    if (VXResult err =
            settings->getSettingForPhotoCopy(guid, &wrapper, SXHostConfig::preferredSettingsKey(), false))
        return err;
    if (!wrapper) return kVXErrNotFound;
    // The archive is copied out before the wrapper that holds it is released.
    const QByteArray archive = wrapper->archive();
    wrapper->Release();
    if (archive.isEmpty()) return kVXErrNotFound;
    return settings->setSettingForPhoto(guid, archive, key, QStringLiteral("test route"));
}

// Puts what the catalog and the export cache know of a photo into one line: orientation, width and
// height, then the cached rendering's size, then the last photo setting. It may read "1 6000 4000
// export 2048x1365 last none". Parts that are not known read "none", while an unknown photo gives
// an empty text.
QString PCPlugin::storedFacts(const QString& path) const {
    VXExploreService* catalog = VXExploreService::sharedInstance();
    VXExploreKey key;
    QString guid;
    if (!catalog || catalog->keyFromPath(VXQtPath(path), &key) || catalog->guidForKey(key, &guid)) return {};
    QString catalogFacts = QStringLiteral("none");
    QString exported = QStringLiteral("none");
    VXExploreBaseItem* read = nullptr;
    if (!catalog->readCopy(key, 16, &read) && read) {
        VXExploreBaseItemOwner owner(read);
        const VXExploreMetadata metadata = read->hasMetadata() ? read->metadata() : VXExploreMetadata();
        if (read->hasMetadata())
            catalogFacts =
                QStringLiteral("%1 %2 %3").arg(metadata.orientation).arg(metadata.width).arg(metadata.height);
        QSize kept;
        if (!VXExportCacheMgr::sharedInstance()->getCachedSize(guid, &kept) && !kept.isEmpty())
            exported = QStringLiteral("%1x%2").arg(kept.width()).arg(kept.height());
    }
    const SXSettings* prefs = SXSettings::sharedInstance();
    const QString last =
        prefs && !prefs->lastPhotoSetting().isEmpty() ? prefs->lastPhotoSetting() : QStringLiteral("none");
    return QStringLiteral("%1 export %2 last %3").arg(catalogFacts, exported, last);
}

// Writes the rendering kept in the export cache as a PNG, without rendering anything itself. It
// answers false when no rendering is kept or a step fails.
bool PCPlugin::saveStoredRendering(const QString& path, const QString& outPath) const {
    VXExploreService* catalog = VXExploreService::sharedInstance();
    VXExploreKey key;
    QString guid;
    if (!catalog || catalog->keyFromPath(VXQtPath(path), &key) || catalog->guidForKey(key, &guid))
        return false;
    // The kept rendering's own size: a photo over 2048 pixels a side is
    // kept at the stack's scale, whose rounding a size worked out here
    // need not meet.
    QSize fitted;
    if (VXExportCacheMgr::sharedInstance()->getCachedSize(guid, &fitted) || fitted.isEmpty()) return false;
    VXImageRef image = nullptr;
    VXColorProfileRef profile = nullptr;
    if (VXExportCacheMgr::sharedInstance()->copyCachedImage(guid, fitted, nullptr, &image, &profile) ||
        !image)
        return false;
    // From here the owners hold the image and the profile, so each of the returns below releases
    // them.
    VXImageOwner held(image);
    VXColorProfileOwner heldProfile(profile);
    VXColorProfileOwner srgb;
    // The pixels are converted in place, and only for an RGB image that came with a profile. Other
    // images are written with their values as they are, and a failed conversion gives false.
    if (profile && !VXColorProfileCreateStandard(kVXColorProfileSRGB, srgb.out()) &&
        VXImageGetColorSpaceType(image) == kVXColorSpaceRGB &&
        VXColorProfileConvertProfile2(profile, srgb.get(), image, image, VXImageGetBounds(image), 0, 0))
        return false;
    const QImage shown = VXQtImageUtils::createQImageFromVXImage(image);
    return !shown.isNull() && shown.save(outPath, "PNG");
}

// Makes catalog calls about one photo fail with the given code, to test how errors are handled;
// calls about other photos go on as usual. A code of 0 removes the hook, though the path must name
// a known photo even then.
bool PCPlugin::failCatalogFor(const QString& path, int code) {
    VXExploreService* catalog = VXExploreService::sharedInstance();
    VXExploreKey key;
    QString guid;
    if (!catalog || catalog->keyFromPath(VXQtPath(path), &key) || catalog->guidForKey(key, &guid))
        return false;
    if (!code) {
        catalog->setFaultHookForTesting(nullptr);
        return true;
    }
    // The guid and the code are captured by value because the hook goes on being called after this
    // method has returned.
    catalog->setFaultHookForTesting([guid, code](const char*, const QString& asked) -> VXResult {
        return asked == guid ? VXResult(code) : kVXNoErr;
    });
    return true;
}

// Works out where a photo's settings backup belongs, from the backup folder and a name made of its
// path and guid. Whether a backup is there is not checked here.
QString PCPlugin::backupSettingsPath(const QString& path) const {
    VXExploreService* catalog = VXExploreService::sharedInstance();
    VXExploreKey key;
    QString guid;
    if (!catalog || catalog->keyFromPath(VXQtPath(path), &key) || catalog->guidForKey(key, &guid)) return {};
    VXQtPath folder;
    if (PCBackupMgr::backupFolder(folder)) return {};
    return folder.append(PCBackupMgr::backupName(VXQtPath(path), guid) + QStringLiteral(".settings.backup"))
        .toString();
}

// Opens a photo's item in the document manager and closes it again at once, answering only how the
// opening went. No load is asked for, and the view and the held document are not touched.
int PCPlugin::openInManager(const QString& path) {
    VXExploreService* catalog = VXExploreService::sharedInstance();
    VXExploreKey key;
    if (!catalog || catalog->keyFromPath(VXQtPath(path), &key)) return kVXErrNotFound;
    VXPhotoLocation* location = nullptr;
    if (VXResult err = VXPhotoLocationFactory::initialize(key, &location)) return err;
    PCDocItem* item = nullptr;
    const VXResult err = mDocMgr->openDoc(location, &item);
    if (item) {
        // The item's key is read while this method still holds its reference, so closing comes
        // before the release.
        mDocMgr->closeDoc(item->key());
        item->Release();
    }
    location->Release();
    return err;
}
