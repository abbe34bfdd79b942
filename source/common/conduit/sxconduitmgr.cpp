/*
 * Takes the commands a peer sends and carries each one out through a handler found by name, which
 * fills the reply. The run commands all go through startRun(), which checks the request, records
 * files, options and module, and queues the work so that the reply goes out first. The wizard then
 * does the work, and its completion stores the result paths and the final status. The peer learns
 * of this by polling, and the poll that reports the end also queues the step that may quit the
 * application. Status, module id, host kind and the quit flags are shared by these steps, so their
 * order matters.
 */
#include "sxconduitmgr.h"

#include <QFileInfo>
#include <QTimer>

#include "sxconduitimagewriter.h"
#include "sxhostconfig.h"
#include "sxplugin.h"
#include "sxpluginmgr.h"
#include "sxpluginwizard.h"
#include "sxsettings.h"
#include "vx/core/VXLog.h"
#include "vx/corefoundation/CoreFoundation.h"
#include "vx/framework/VXQtServer.h"
#include "vx/ipc/VXLink.h"
#include "vx/moduleframework/KMFPluginIDs.h"

namespace {
const char* const kCategory = "SXConduitMgr";
// The export module: conduit runs of it go through the batch manager.
const QString kExportModuleID = QStringLiteral("com.tessolsoftware.kmf.export");
// A finished run of this module does not end the session from the status poll; see
// handleCheckConduitStatus().
const QString kMaskivModuleID = QStringLiteral("com.tessolsoftware.kmf.maskiv");

QString id(CFStringRef ref) {
    return VXQtStringFromCF(ref);
}

QString paramString(VXHttpMessageRef request, const char* key) {
    CFStringRef value = VXHttpMessageGetParamString(request, key);
    return value ? VXQtStringFromCF(value) : QString();
}

// A parameter may arrive as a string or as another object, such as a number. Testing the string
// alone would take the second kind for missing.
bool hasParam(VXHttpMessageRef request, const char* key) {
    return VXHttpMessageGetParamString(request, key) || VXHttpMessageGetParamObj(request, key);
}

// An element that is not a string becomes an empty string instead of being dropped, so positions
// stay in line: takeFiles() pairs path number i with writePath number i.
QStringList paramArray(VXHttpMessageRef request, const char* key) {
    QStringList out;
    CFArrayRef array = VXHttpMessageGetParamAsArrayCopy(request, key);
    if (!array) return out;
    for (CFIndex i = 0; i < CFArrayGetCount(array); ++i) {
        CFTypeRef v = CFArrayGetValueAtIndex(array, i);
        out.append(v && CFGetTypeID(v) == CFStringGetTypeID() ? VXQtStringFromCF(static_cast<CFStringRef>(v))
                                                              : QString());
    }
    // The array comes from a Copy call and belongs to this function; the QStrings taken from it
    // are independent.
    CFRelease(array);
    return out;
}

// Finds everything below 0x20, NUL and newline included, and 0x7f. Such characters could cut a
// path short or garble it in a log line.
bool hasControlCharacters(const QString& text) {
    for (QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) return true;
    return false;
}

// A photo a peer names: an absolute path to an existing file.
bool isExistingFile(const QString& path) {
    if (path.isEmpty() || hasControlCharacters(path)) return false;
    const QFileInfo info(path);
    return info.isAbsolute() && info.exists() && info.isFile();
}

// Also called with results that were not tested first, so err may be zero.
void logFailure(VXResult err, int line) {
    VXLogEvent(err, "sxconduitmgr.qt", line);
}
} // namespace

// The table is the only link between a command name and its handler, so a new command needs a row
// here. Names are matched exactly, with case, and commandNames() lists them in this order.
const SXConduitMgr::Command SXConduitMgr::kCommands[] = {
    {"open_layers_start", &SXConduitMgr::handleOpenLayersStart},
    {"open_layers_as_browse", &SXConduitMgr::handleOpenLayersAsBrowse},
    {"open_browse", &SXConduitMgr::handleOpenBrowse},
    {"check_load_status", &SXConduitMgr::handleCheckLoadStatus},
    {"check_conduit_status", &SXConduitMgr::handleCheckConduitStatus},
    {"send_meta", &SXConduitMgr::handleSendMeta},
    {"send_collection", &SXConduitMgr::handleSendCollection},
    {"cancel", &SXConduitMgr::handleCancel},
    {"file_save_info", &SXConduitMgr::handleFileSaveInfo},
    {"open_as_layers", &SXConduitMgr::handleOpenAsLayers},
    {"edit_single_image", &SXConduitMgr::handleEditSingleImage},
    {"run_batch_pause_on_first_photo", &SXConduitMgr::handlePauseOnFirstPhoto},
    {"run_batch_pause_on_every_photo", &SXConduitMgr::handlePauseOnEveryPhoto},
    {"run_batch_use_aiauto_for_all_found_faces", &SXConduitMgr::handleAutoFaces},
    {"get_result_paths", &SXConduitMgr::handleGetResultPaths},
    {"set_auto_quit", &SXConduitMgr::handleSetAutoQuit},
    {"quit", &SXConduitMgr::handleQuit},
};

// The object is created on first use and not deleted, so timers and slots that refer to it do not
// outlive it while the application shuts down.
SXConduitMgr* SXConduitMgr::instance() {
    static SXConduitMgr* mgr = new SXConduitMgr;
    return mgr;
}

SXConduitMgr::SXConduitMgr() = default;
SXConduitMgr::~SXConduitMgr() = default;

// The manager works through the objects given to these setters. The handlers use what the getters
// return without a null test, so the setup has to be done before the first request.
void SXConduitMgr::setHost(SXConduitHost* host) {
    mHost.set(host);
}
void SXConduitMgr::setCatalog(SXConduitCatalog* catalog) {
    mCatalog.set(catalog);
}
void SXConduitMgr::setAlbums(SXConduitAlbums* albums) {
    mAlbums.set(albums);
}
void SXConduitMgr::setMigrationCache(SXConduitMigrationCache* cache) {
    mMigrationCache.set(cache);
}
void SXConduitMgr::setBatch(SXConduitBatch* batch) {
    mBatch.set(batch);
}
void SXConduitMgr::setPluginMgr(SXPluginMgr* mgr) {
    mMgr.set(mgr);
}
void SXConduitMgr::setWizard(SXPluginWizard* wizard) {
    mWizard.set(wizard);
}
SXPluginWizard* SXConduitMgr::wizard() const {
    return mWizard.get();
}
SXConduitHost* SXConduitMgr::host() const {
    return mHost.get();
}
SXConduitCatalog* SXConduitMgr::catalog() const {
    return mCatalog.get();
}
SXConduitAlbums* SXConduitMgr::albums() const {
    return mAlbums.get();
}
SXConduitMigrationCache* SXConduitMgr::migrationCache() const {
    return mMigrationCache.get();
}
SXConduitBatch* SXConduitMgr::batch() const {
    return mBatch.get();
}
SXPluginMgr* SXConduitMgr::mgr() const {
    return mMgr.get();
}

QStringList SXConduitMgr::commandNames() {
    QStringList out;
    for (const Command& c : kCommands)
        out << QString::fromLatin1(c.name);
    return out;
}

// --- Dispatch ----------------------------------------------------------------------

VXResult SXConduitMgr::handleServerRequest(VXQtServerMsg* message) {
    if (!message) return VXLogEvent(kVXErrNullObject, "sxconduitmgr.qt", __LINE__);
    return handleRequest(message->request(), message->response());
}

// Creates the reply, lets the handler fill it and attaches it to the response. The reply
// dictionary belongs to this method, so both ways out release it.
VXResult SXConduitMgr::handleRequest(VXHttpMessageRef request, VXHttpMessageRef response) {
    if (!request || !response) return VXLogEvent(kVXErrNullObject, "sxconduitmgr.qt", __LINE__);
    CFStringRef cmd = VXHttpMessageGetParamCmd(request);
    const QString command = cmd ? VXQtStringFromCF(cmd) : QString();
    CFMutableDictionaryRef reply = VXLinkDictCreate();
    VXResult err = kVXErrBadArgument;
    // Kept apart from err because a known handler may also return kVXErrBadArgument. That failure
    // is reported in the reply, whereas an unknown command gets none.
    bool known = false;
    for (const Command& c : kCommands) {
        if (command == QLatin1String(c.name)) {
            known = true;
            // The status poll comes every quarter second; the rest are the
            // steps of a session, one line each.
            if (command != QLatin1String("check_conduit_status"))
                VXLogWithParams(kVXLogInfo, kCategory, 0, "SXConduitMgr: %s", c.name);
            err = (this->*c.handler)(request, reply);
            break;
        }
    }
    if (!known) {
        // A command this application does not know gets an empty reply, so
        // a host bridge of a later version sees "nothing to say", not a
        // failure of a command it believes exists.
        VXLogEvent(kVXErrBadArgument, "sxconduitmgr.qt", __LINE__);
        CFRelease(reply);
        return kVXErrBadArgument;
    }
    if (err) {
        VXLogEvent(err, "sxconduitmgr.qt", __LINE__);
        VXLogWithParams(kVXLogInitFailure, kCategory, err, "SXConduitMgr::handleServerRequest() ");
        // The error code is added to whatever the handler had already put into the reply, so
        // values set before the failure still reach the peer.
        VXLinkDictSetInt(reply, kVXLinkResultKey, err);
    }
    // A handler that succeeds without data leaves the reply empty, and the response then gets no
    // content at all.
    if (CFDictionaryGetCount(reply) > 0) VXHttpMessageSetContent(response, reply);
    CFRelease(reply);
    return err;
}

// Case does not matter, so "Lightroom" and "lightroom" give the same kind. A missing or unknown
// host gives kHostNone.
int32_t SXConduitMgr::hostKindFromRequest(VXHttpMessageRef request) {
    const QString host = paramString(request, "host");
    if (host.compare(QLatin1String("lightroom"), Qt::CaseInsensitive) == 0) return kHostLightroom;
    if (host.compare(QLatin1String("capture_one"), Qt::CaseInsensitive) == 0) return kHostCaptureOne;
    return kHostNone;
}

void SXConduitMgr::bringHostToFront() {
    // The host of the current session comes first; if none is set, the one that launched the
    // application is used.
    const int32_t kind = mHostKind ? mHostKind : host()->launchHostKind();
    if (kind == kHostLightroom || kind == kHostCaptureOne) host()->bringHostToFront(kind);
}

void SXConduitMgr::quitApplication() {
    host()->quitApplication();
}

bool SXConduitMgr::isPluginAvailable(const QString& pluginID) const {
    if (pluginID.isEmpty()) return false;
    // Export runs go through the batch manager, so the module is available without asking the
    // plugin manager for it.
    if (pluginID == kExportModuleID) return true;
    // For this module the product decides: one of the four product checks has to hold, and the
    // plugin manager is not asked.
    if (pluginID == id(kVXKMFPluginIDStratix)) {
        SXHostConfig* c = SXHostConfig::sharedInstance();
        return c->isSuiteProduct() || c->isHDRProduct() || c->isNoiseProduct() || c->isEffectsProduct();
    }
    return mgr()->pluginWithID(pluginID) != nullptr;
}

// A current module that does not need a photo does not count as in use, but an open modal window
// does, whichever module is current.
bool SXConduitMgr::pluginInUse() const {
    SXPlugin* current = mgr()->currentPlugin();
    return (current && current->pluginInfo()->requiresPhoto()) || host()->isModalWindowOpen();
}

void SXConduitMgr::addEditOptions(CFMutableDictionaryRef reply) const {
    SXSettings::sharedInstance()->fillLightroomPrefs(reply);
}

// --- Session commands -----------------------------------------------------------------

VXResult SXConduitMgr::handleOpenLayersStart(VXHttpMessageRef request, CFMutableDictionaryRef reply) {
    // These three lines start a new session and run even when the request is refused below.
    // Auto-quit is on until the peer turns it off with set_auto_quit.
    mHostKind = hostKindFromRequest(request);
    mQuitPending = false;
    mAutoQuit = true;
    // The answer is no until shown otherwise. Refusals return kVXNoErr as well, so the peer has to
    // read layer_operation and not the result code.
    VXLinkDictSetInt(reply, "layer_operation", 0);
    if (host()->isBusy()) {
        // A command of the application's own runs under the shared
        // progress (opening a folder at start-up, say): the peer waits and
        // asks again; nobody is told a module is in use.
        VXLogWithParams(kVXLogInfo, kCategory, 0, "open_layers_start: busy, the peer asks again");
        VXLinkDictSetInt(reply, "app_busy", 1);
        return kVXNoErr;
    }
    if (pluginInUse()) {
        // Said in the log too: the question stays on screen until answered.
        SXPlugin* current = mgr()->currentPlugin();
        VXLogWithParams(
            kVXLogInfo, kCategory, kVXErrNotFound,
            "open_layers_start refused: a module that needs a photo (%s) or a modal window (%s) is open",
            current ? current->pluginID().toUtf8().constData() : "none",
            host()->modalWindowName().toUtf8().constData());
        host()->bringToFront();
        host()->warning(tr("Plugin in use"),
                        tr("A plugin is in use you will need to finish running it before proceeding."));
    } else if (isPluginAvailable(paramString(request, "kmf_plugin_ID"))) {
        // Only an available module, with nothing in the way, changes the answer to yes. The edit
        // options go along in the same reply.
        VXLinkDictSetInt(reply, "layer_operation", 1);
        addEditOptions(reply);
    } else {
        VXLogWithParams(kVXLogInfo, kCategory, kVXErrNotFound, "open_layers_start refused: no module \"%s\"",
                        paramString(request, "kmf_plugin_ID").toUtf8().constData());
        host()->bringToFront();
        host()->warning(tr("Can not run plugin"),
                        tr("This plugin can not be run because it does not exist."));
    }
    return kVXNoErr;
}

VXResult SXConduitMgr::handleOpenLayersAsBrowse(VXHttpMessageRef request, CFMutableDictionaryRef reply) {
    SXPluginSwitchInfo toBrowse(id(kVXKMFPluginIDBrowse));
    mQuitPending = false;
    VXLinkDictSetInt(reply, "layer_operation", 0);
    if (pluginInUse()) {
        host()->bringToFront();
        host()->warning(tr("Plugin in use"),
                        tr("A plugin is in use you will need to finish running it before proceeding."));
    }
    int32_t migration = 0;
    // A value of 1 or more announces a migration. It takes precedence over kmf_plugin_ID, which is
    // then not looked at.
    if (VXHttpMessageGetParamInt(request, "lrMigration", &migration) == kVXNoErr && migration >= 1) {
        mMigrationInvoked = true;
        host()->trackMigrationInvoked();
        // Version ids remembered from an earlier migration must not be matched with the copies of
        // this one.
        mVersionGuids.clear();
        mHaveVersionGuids = false;
    } else if (isPluginAvailable(paramString(request, "kmf_plugin_ID"))) {
        host()->bringToFront();
        addEditOptions(reply);
    } else {
        host()->warning(tr("Can not run plugin"),
                        tr("This plugin can not be run because it does not exist."));
    }
    SXPlugin* current = mgr()->currentPlugin();
    // Browse is switched to only when it is not already the current module.
    if (!SXPluginMgr::isBrowsePlugin(current)) {
        mgr()->switchToPlugin(toBrowse);
        host()->bringToFront();
    }
    return kVXNoErr;
}

VXResult SXConduitMgr::handleOpenBrowse(VXHttpMessageRef request, CFMutableDictionaryRef) {
    QList<VXQtPath> folders;
    // All folders are checked before anything happens: one bad entry refuses the request, and
    // neither the window nor the catalog is touched.
    for (const QString& folder : paramArray(request, "folder")) {
        const QFileInfo info(folder);
        // Folders a peer names: absolute, existing, plain text.
        if (hasControlCharacters(folder) || !info.isAbsolute() || !info.isDir())
            return VXLogEvent(kVXErrBadArgument, "sxconduitmgr.qt", __LINE__);
        // The second argument marks the path as a folder.
        folders.append(VXQtPath(folder, true));
    }
    host()->bringToFront();
    if (paramString(request, "host").compare(QLatin1String("lightroom"), Qt::CaseInsensitive) == 0)
        mHostKind = kHostLightroom;
    return host()->addCatalogFolders(folders);
}

VXResult SXConduitMgr::handleCheckLoadStatus(VXHttpMessageRef, CFMutableDictionaryRef reply) {
    // The colon is part of the key, so a peer has to look it up with it.
    VXLinkDictSetString(reply, "LoadStatus:", std::string(mLoading ? "Loading" : "Not loading"));
    return kVXNoErr;
}

VXResult SXConduitMgr::handleCheckConduitStatus(VXHttpMessageRef, CFMutableDictionaryRef reply) {
    if (!catalog()->available()) return kVXErrCatalogUnavailable;
    // The status goes into the reply before it is reset below. A finished run is therefore
    // reported by one poll, and the next one sees kIdle.
    VXLinkDictSetInt(reply, "conduit_status", mStatus);
    // Ready means launched and not busy; a peer should hold back its run commands while this is 0.
    VXLinkDictSetInt(reply, "app_ready_to_run", host()->hasFinishedLaunching() && !host()->isBusy() ? 1 : 0);
    const bool finished = mStatus == kDone || mStatus == kCancelled;
    // doneProcessingSlot() has usually cleared mPluginID by this time, and an empty id passes this
    // test. The exceptions matter while the id is still set, as after a cancel whose run has not
    // wound up yet. The session end is queued so that this reply can go out first.
    if (finished && mPluginID != id(kVXKMFPluginIDBrowse) && mPluginID != id(kVXKMFPluginIDStratix) &&
        mPluginID != kMaskivModuleID)
        QTimer::singleShot(0, this, &SXConduitMgr::conduitSessionCompletedDeferredSlot);
    if (!catalog()->isReady() || finished) mStatus = kIdle;
    return kVXNoErr;
}

VXResult SXConduitMgr::handleCancel(VXHttpMessageRef, CFMutableDictionaryRef) {
    // A batch under way (the export module's, or the rest of a run that
    // paused on its first photo) stops; a module in use is left with cancel.
    batch()->cancel();
    // An export run has no edit session to leave; stopping the batch is enough for it.
    if (mPluginID != kExportModuleID) mgr()->endEditSession(kKMFExitCancel, true);
    // The run ends as cancelled: the stub's next status poll says so.
    if (mProcessing) mStatus = kCancelled;
    // Makes doneProcessingSlot() queue the end of the session once the run has wound up.
    mQuitPending = true;
    return kVXNoErr;
}

VXResult SXConduitMgr::handleFileSaveInfo(VXHttpMessageRef, CFMutableDictionaryRef reply) {
    SXConduitFileOptions options;
    // Reports the type from the document edit options, not from the options of a run under way.
    options.fromDocEditOptions();
    VXLinkDictSetInt(reply, "file_type", options.mFileType);
    return kVXNoErr;
}

VXResult SXConduitMgr::handleGetResultPaths(VXHttpMessageRef, CFMutableDictionaryRef reply) {
    // The quit waiting for these paths follows once the reply has gone out.
    if (mQuitWaitsForResults)
        QTimer::singleShot(0, this, [this] {
            // Tested again because the time limit set in quitOnceResultsTaken() may have led to
            // quitNow() between queuing and running this.
            if (mQuitWaitsForResults) quitNow();
        });
    // The array's callbacks retain what is appended, so each string can be released right after it
    // goes in. The stored paths are not cleared, so asking twice gives the same list.
    CFMutableArrayRef paths = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
    for (const VXQtPath& p : mResultPaths) {
        CFStringRef text = VXQtCreateCFString(p.toString());
        CFArrayAppendValue(paths, text);
        CFRelease(text);
    }
    VXLinkDictSetValue(reply, "result_paths", paths);
    CFRelease(paths);
    return kVXNoErr;
}

VXResult SXConduitMgr::handleSetAutoQuit(VXHttpMessageRef request, CFMutableDictionaryRef) {
    // Starts at 0, so a missing parameter turns auto-quit off. Only the value 1 turns it on.
    int32_t state = 0;
    VXHttpMessageGetParamInt(request, "auto_quit_state", &state);
    mAutoQuit = state == 1;
    return kVXNoErr;
}

VXResult SXConduitMgr::handleQuit(VXHttpMessageRef, CFMutableDictionaryRef) {
    // Leaves at once: this way neither waits for the results to be taken nor emits
    // quitRequested().
    host()->quitApplication();
    return kVXNoErr;
}

// --- Runs --------------------------------------------------------------------------

VXResult SXConduitMgr::takeFiles(VXHttpMessageRef request, QList<QPair<QString, QString>>* files) const {
    const QStringList paths = paramArray(request, "path");
    const QStringList writes = paramArray(request, "writePath");
    // Output paths count only when there is one for each photo. With three paths and two
    // writePaths none is used, because the pairing would be a guess, and all three photos get an
    // empty output.
    const bool useWrites = writes.size() == paths.size();
    for (int i = 0; i < paths.size(); ++i) {
        // The photo's own path is where a result goes when no output path is
        // given, so it must name an existing file.
        if (!isExistingFile(paths[i])) return VXLogEvent(kVXErrBadArgument, "sxconduitmgr.qt", __LINE__);
        QString output;
        // An empty entry is allowed and means that this photo has no output path of its own; the
        // others keep theirs.
        if (useWrites && !writes[i].isEmpty()) {
            if (!SXConduitIsUsableOutputPath(writes[i]))
                return VXLogEvent(kVXErrBadArgument, "sxconduitmgr.qt", __LINE__);
            output = writes[i];
        }
        files->append(qMakePair(paths[i], output));
    }
    return kVXNoErr;
}

VXResult SXConduitMgr::takeOptions(VXHttpMessageRef request) {
    // Starts from defaults so that nothing carries over from the previous run.
    mFileOptions = SXConduitFileOptions();
    mHostKind = hostKindFromRequest(request);
    wizard()->hostKind = uint32_t(mHostKind);
    if (mHostKind == kHostLightroom) {
        // The stored preferences come first, then the values from the request replace them. The
        // overrides are read only when "format" is present; a lone bit_depth or resolution has no
        // effect.
        mFileOptions.fromLightroomSettings();
        if (hasParam(request, "format")) {
            mFileOptions.setFileTypeFromName(paramString(request, "format"));
            mFileOptions.setColorSpaceFromName(paramString(request, "color_space"));
            int32_t depth = 0;
            // Without this parameter the depth from the preferences stays.
            if (VXHttpMessageGetParamInt(request, "bit_depth", &depth) == kVXNoErr) {
                // Only the depths a file can have; anything else is refused.
                if (depth != 8 && depth != 16)
                    return VXLogEvent(kVXErrBadArgument, "sxconduitmgr.qt", __LINE__);
                mFileOptions.mBitDepth = depth;
            }
            mFileOptions.setUnitsFromText(paramString(request, "resolution_units"));
            if (hasParam(request, "resolution"))
                mFileOptions.setResolutionFromText(paramString(request, "resolution"));
        }
        if (hasParam(request, "ask_edit_options_every_time")) {
            SXSettings* s = SXSettings::sharedInstance();
            // Only the exact text "true" switches the question on; any other value, an empty one
            // included, switches it off.
            s->setLightroomAskEveryTime(paramString(request, "ask_edit_options_every_time") ==
                                        QLatin1String("true"));
            // The preference is a side matter, so a failed save is logged and the run goes ahead.
            logFailure(s->save(), __LINE__);
        }
    } else {
        mFileOptions.fromDocEditOptions();
    }
    // The wizard gets its options only after everything in them has been accepted.
    wizard()->fileOptions = mFileOptions;
    return kVXNoErr;
}

void SXConduitMgr::takeModule(VXHttpMessageRef request) {
    const QString module = paramString(request, "kmf_plugin_ID");
    // With no module named, the one already set is kept.
    if (module.isEmpty()) return;
    mPluginID = module;
    // These three are not opened as modules of their own: the process module runs, and the
    // requested id becomes its personality. A request for Chromix gives mPluginID Process and
    // mPersonality Chromix.
    if (module == id(kVXKMFPluginIDDevelop) || module == id(kVXKMFPluginIDChromix) ||
        module == id(kVXKMFPluginIDTovani)) {
        mPersonality = module;
        mPluginID = id(kVXKMFPluginIDProcess);
    } else if (module == id(kVXKMFPluginIDGrowix)) {
        // This one runs as its own module and carries its id as personality as well.
        mPersonality = module;
    }
}

// Common start of all runs. It returns once the work is queued, so success means "accepted" and
// not "finished"; the outcome is learned from the status poll.
VXResult SXConduitMgr::startRun(RunKind kind, VXHttpMessageRef request) {
    // One run at a time: a second one would take the files and options
    // from under the run that holds the module.
    if (mProcessing || wizard()->active()) {
        VXLogWithParams(kVXLogError, kCategory, kVXErrBadArgument,
                        "SXConduitMgr: a run is already under way");
        return kVXErrBadArgument;
    }
    // Everything the peer sent is checked before the session changes.
    QList<QPair<QString, QString>> files;
    // The files go into a local list, so a refusal part of the way through leaves mFiles as it
    // was.
    if (VXResult err = takeFiles(request, &files)) return err;
    VXQtPath savePath;
    // Only these two kinds take a savePath; for the others it is ignored.
    if (kind == RunKind::OpenAsLayers || kind == RunKind::EditSingle) {
        const QString save = paramString(request, "savePath");
        if (!save.isEmpty()) {
            const QFileInfo info(save);
            const bool folder = info.isAbsolute() && info.isDir() && !hasControlCharacters(save);
            // Two forms are accepted: an existing folder, or a file path that can be written.
            // Anything else is refused before the options are touched.
            if (!folder && !SXConduitIsUsableOutputPath(save))
                return VXLogEvent(kVXErrBadArgument, "sxconduitmgr.qt", __LINE__);
            savePath = VXQtPath(save, folder);
        }
    }
    // Comes after the path checks because it changes the options and the host kind while it reads
    // them.
    if (VXResult err = takeOptions(request)) return err;
    mFiles = files;
    if (kind == RunKind::OpenAsLayers || kind == RunKind::EditSingle) {
        mSavePath = savePath;
        if (mSavePath.isEmpty())
            VXLogWithParams(kVXLogInfo, kCategory, 0, "handleOpenLayers conduitSavePath: EMPTY");
        else
            VXLogWithParams(kVXLogInfo, kCategory, 0, "handleOpenLayers conduitSavePath: %s.",
                            mSavePath.toString().toUtf8().constData());
    }
    if (kind == RunKind::OpenAsLayers) {
        // Layers always open in the process module with the Develop personality, whatever module
        // the request names.
        mPluginID = id(kVXKMFPluginIDProcess);
        mPersonality = id(kVXKMFPluginIDDevelop);
    } else {
        takeModule(request);
    }
    // From here on the guard at the top refuses further runs until doneProcessingSlot() clears the
    // flag.
    mProcessing = true;
    mStatus = kRunning;
    // The module to come back to once the run is done. An application the
    // catalog application started shows browse, the home module, on its
    // own: nobody was working there, so nothing holds the application open
    // after the run.
    mReturnPluginID = mgr()->currentPluginID();
    const int32_t launch = host()->launchHostKind();
    if ((launch == kHostLightroom || launch == kHostCaptureOne) &&
        mReturnPluginID == id(kVXKMFPluginIDBrowse))
        mReturnPluginID.clear();
    host()->bringToFront();
    // Running the wizard from the event loop lets the reply to this request go out before a module
    // opens. The kind is captured by value because the parameter is gone by then.
    QTimer::singleShot(0, this, [this, kind] { runQueued(kind); });
    return kVXNoErr;
}

void SXConduitMgr::runQueued(RunKind kind) {
    SXPluginWizard* w = wizard();
    SXPluginWizardFiles files;
    // Each descriptor is created with a reference that this method owns and gives up at the end. A
    // descriptor needed after the call has to be retained by whoever keeps it.
    for (const auto& f : mFiles)
        files.append(new SXPluginWizardFileDesc(f.first, f.second));
    // The face run finishes inside this method and needs no signal. For the others the flag keeps
    // the slot from being connected twice, which would run the completion twice.
    if (kind != RunKind::AutoFaces && !mWizardConnected) {
        connect(w, &SXPluginWizard::pluginWizardComplete, this, &SXConduitMgr::pluginWizardComplete);
        mWizardConnected = true;
    }
    VXResult err = kVXNoErr;
    switch (kind) {
    case RunKind::OpenAsLayers:
        err = w->openAsLayers(files);
        break;
    case RunKind::EditSingle:
        // Several exposures have to be merged before editing, so this module takes its own path,
        // the only one that is given mSavePath.
        if (mPluginID == id(kVXKMFPluginIDHDR))
            err = w->mergeHdrThenEdit(files, mPluginID, mPersonality, mSavePath);
        else
            err = w->openInModule(files, mPluginID, mPersonality);
        break;
    case RunKind::PauseFirst:
        err = w->pauseOnFirstPhoto(files, mPluginID, mPersonality);
        break;
    case RunKind::PauseEvery:
        err = w->pauseOnEveryPhoto(files, mPluginID, mPersonality);
        break;
    // This call returns when the work is over, so the written paths are taken and the run is
    // closed right here, also when it returned an error.
    case RunKind::AutoFaces: {
        QList<VXQtPath> written;
        err = w->autoSettingsForFaces(files, &written);
        mResultPaths = written;
        doneProcessingSlot();
        break;
    }
    }
    // Gives up this method's references, whatever the wizard returned.
    for (SXPluginWizardFileDesc* f : files)
        f->Release();
    // The reply went out long before, so an error at this point can only be logged.
    logFailure(err, __LINE__);
}

// The run commands differ only in the kind they pass on; checks, options and state are the
// business of startRun().
VXResult SXConduitMgr::handleOpenAsLayers(VXHttpMessageRef request, CFMutableDictionaryRef) {
    return startRun(RunKind::OpenAsLayers, request);
}
VXResult SXConduitMgr::handleEditSingleImage(VXHttpMessageRef request, CFMutableDictionaryRef) {
    return startRun(RunKind::EditSingle, request);
}
VXResult SXConduitMgr::handlePauseOnFirstPhoto(VXHttpMessageRef request, CFMutableDictionaryRef) {
    return startRun(RunKind::PauseFirst, request);
}
VXResult SXConduitMgr::handlePauseOnEveryPhoto(VXHttpMessageRef request, CFMutableDictionaryRef) {
    return startRun(RunKind::PauseEvery, request);
}
VXResult SXConduitMgr::handleAutoFaces(VXHttpMessageRef request, CFMutableDictionaryRef) {
    return startRun(RunKind::AutoFaces, request);
}

// --- Completion -------------------------------------------------------------------------

void SXConduitMgr::pluginWizardComplete() {
    SXPluginWizard* w = wizard();
    // The paths are taken before the run is marked as done, so a peer that sees the final status
    // finds the results in place.
    mResultPaths = w->resultPaths();
    doneProcessingSlot();
    if (mWizardConnected) {
        // The connection serves one run. runQueued() makes a new one when the next run needs it.
        disconnect(w, &SXPluginWizard::pluginWizardComplete, this, &SXConduitMgr::pluginWizardComplete);
        mWizardConnected = false;
    }
}

// Closes a run, whether it came from the wizard's signal or straight from a face run. mResultPaths
// and mReturnPluginID are kept, because get_result_paths and the end of the session still need
// them.
void SXConduitMgr::doneProcessingSlot() {
    mProcessing = false;
    mLoading = false;
    mHostKind = kHostNone;
    mFiles.clear();
    mPluginID.clear();
    // A cancel has set the status already, and it must reach the peer as cancelled and not as
    // done.
    if (mStatus != kCancelled) mStatus = kDone;
    // The launching application is asked for here because the session's own host kind has just
    // been reset.
    const int32_t launch = host()->launchHostKind();
    if (launch == kHostLightroom || launch == kHostCaptureOne) host()->bringHostToFront(launch);
    if (mQuitPending) {
        mQuitPending = false;
        // Reached after a cancel. The end of the session is queued so that the completion under
        // way can finish first.
        QTimer::singleShot(0, this, &SXConduitMgr::conduitSessionCompletedDeferredSlot);
    }
}

namespace {
// How long the application waits, after the session has ended, for a peer to fetch the result
// paths: five seconds.
constexpr int kResultsWaitMs = 5000;
} // namespace

void SXConduitMgr::quitOnceResultsTaken() {
    // The status poll and a pending quit can both lead here for the same run. The first call
    // starts the wait, and later ones neither restart nor double it.
    if (mQuitWaitsForResults) return;
    mQuitWaitsForResults = true;
    // A peer that never asks for the results does not keep the
    // application open.
    QTimer::singleShot(kResultsWaitMs, this, [this] {
        // If the results were fetched in time, the flag is already cleared and this does nothing.
        if (mQuitWaitsForResults) quitNow();
    });
}

void SXConduitMgr::quitNow() {
    // Cleared first, so that the timer or a queued reply still waiting does not quit a second
    // time.
    mQuitWaitsForResults = false;
    // Listeners are told before the host begins to quit.
    emit quitRequested();
    host()->quitApplication();
}

void SXConduitMgr::conduitSessionCompletedDeferredSlot() {
    VXLogWithParams(kVXLogInfo, kCategory, 0, "SXConduitMgr: conduit session complete");
    const int documents = host()->openDocumentCount();
    // All three must hold: no document is open, there is no module to return to, and the peer has
    // not turned auto-quit off. If, say, one document is open, the application stays and the log
    // line below gives all three values.
    if (documents == 0 && mReturnPluginID.isEmpty() && mAutoQuit) {
        quitOnceResultsTaken();
        return;
    }
    VXLogWithParams(
        kVXLogInfo, kCategory, 0,
        "SXConduitMgr: the application stays open (%d documents open, module to return to \"%s\", "
        "auto-quit %d)",
        documents, mReturnPluginID.toUtf8().constData(), int(mAutoQuit));
}

#include "moc_sxconduitmgr.cpp"
