/*
 * Runs one plug-in session at a time for a host application: requests from the proxy link start
 * it, the host's document is loaded and handed to a module, and the result or a failure goes back
 * to the waiting plug-in. A non-null mRunInfo marks the running session, and mApi is the link to
 * the plug-in that began it. A run request only fills mRunInfo and queues runPluginSlot, which
 * loads the document through SXProxyDoc and switches modules. The session then ends in
 * finishSession, abandonSession or resetSession, and all three go through clearSession. What the
 * application itself must do is reached through the hooks in mHost, which setHost completes with
 * defaults.
 */
#include "SXProxyMgr.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QTimer>

#include <unistd.h>

#include "ProxyProtocol.h"
#include "GXModel.h"
#include "SXProxyDoc.h"
#include "sxplugin.h"
#include "sxpluginmgr.h"
#include "vx/core/VXLog.h"
#include "vx/core/VXProduct.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/ipc/VXLink.h"
#include "vx/moduleframework/KMFPluginIDs.h"
#include "vx/moduleframework/KMFPreset.h"
#include "vx/widgets/TessolDialogSeam.h"

namespace {

using namespace ProxyProtocol;

// The export module opens nothing for a proxy run.
const QString kExportModuleID = QStringLiteral("com.tessolsoftware.kmf.export");
// A preset file named by a peer is read only up to this size.
constexpr qint64 kMaxPresetFileBytes = 16 * 1024 * 1024;

// A null string gives an empty QString, so callers test isEmpty() and need no null check of their
// own.
QString qs(CFStringRef s) {
    return s ? QString::fromStdString(VXCFStringToStd(s)) : QString();
}

// The run plays no part in the result: the name is that of kVXProductGrowix for every session,
// with a fixed text when the product lookup gives nothing.
QString productName(CRunInfo* run) {
    VXProductRef p = VXProductGetProduct(kVXProductGrowix, nullptr);
    Q_UNUSED(run);
    return p ? qs(VXProductGetDisplayName(p)) : QStringLiteral("Scalora");
}

} // namespace

SXProxyMgr* SXProxyMgr::instance() {
    static SXProxyMgr* mgr = new SXProxyMgr; // lives until the process ends
    return mgr;
}

SXProxyMgr::SXProxyMgr() {
    // An empty host makes setHost install all the defaults, so the hooks can be called without a
    // null test even before the application has set its own.
    setHost(SXProxyHost());
}

void SXProxyMgr::setHost(const SXProxyHost& host) {
    // The whole set is replaced: a hook left empty in the new host gets the default below, not the
    // function an earlier setHost call installed.
    mHost = host;
    if (!mHost.finishedLaunching) mHost.finishedLaunching = [] { return false; };
    if (!mHost.minimisedToStayOpen) mHost.minimisedToStayOpen = [] { return false; };
    if (!mHost.hasOpenDocuments) mHost.hasOpenDocuments = [] { return false; };
    if (!mHost.quit) mHost.quit = [] { QCoreApplication::quit(); };
    if (!mHost.bringToFront) mHost.bringToFront = [] {};
    if (!mHost.repaint) mHost.repaint = [] {};
    if (!mHost.openDocument)
        mHost.openDocument = [](VXDocRef) {
            // Without a document manager the load ends in an error, which sends runPluginSlot down
            // its failure path: the plug-in is told, the error is shown and the application quits.
            VXLogWithParams(kVXLogError, "Proxy", kVXErrNotSupported,
                            "No document manager takes the host document.");
            return VXResult(kVXErrNotSupported);
        };
    // Falls back to the document loadDocument retained last. Capturing this is fine because the
    // manager lives as long as the process.
    if (!mHost.targetDocument) mHost.targetDocument = [this] { return mLastDoc; };
    if (!mHost.switchToPlugin)
        mHost.switchToPlugin = [](SXPluginSwitchInfo& info) {
            return SXPluginMgr::instance()->switchToPlugin(info);
        };
    if (!mHost.endEditSession)
        mHost.endEditSession = [](int mode) {
            SXPluginMgr::instance()->endEditSession(static_cast<KMFExitMode>(mode), true);
        };
    if (!mHost.askSave)
        mHost.askSave = [](const QString& title, const QString& text, const QString& info) {
            TessolDialogRequest request;
            request.kind = QStringLiteral("message");
            request.title = title;
            request.text = text;
            request.informativeText = info;
            request.buttons = QMessageBox::Save | QMessageBox::Cancel;
            return TessolDialogSeam::answer(request) == QMessageBox::Save;
        };
    if (!mHost.showError)
        mHost.showError = [](const QString& title, const QString& text, const QString& info) {
            TessolDialogRequest request;
            request.kind = QStringLiteral("message");
            request.title = title;
            request.text = text;
            request.informativeText = info;
            request.buttons = QMessageBox::Ok;
            TessolDialogSeam::answer(request);
        };
    if (!mHost.useModalProgress) mHost.useModalProgress = [] { return true; };
    if (!mHost.createHostLayers) mHost.createHostLayers = [] { return true; };
    if (!mHost.startWithLastUsedSettings) mHost.startWithLastUsedSettings = [] { return true; };
}

// ------------------------------------------------------------------ requests

void SXProxyMgr::handleServerRequest(const VXQtServerMsg& message) {
    VXHttpMessageRef request = message.request();
    VXHttpMessageRef response = message.response();
    if (!request || !response) return;
    CFStringRef uri = VXHttpMessageGetUri(request);
    CFStringRef cmdRef = VXHttpMessageGetParamCmd(request);
    // A message for another route, or one with no command, is left alone: the response is not
    // touched and no session state changes.
    if (!uri || !cmdRef || VXCFStringToStd(uri) != kRoute) return;
    const std::string cmd = VXCFStringToStd(cmdRef);

    // A new run binds to the connection it came on: a stream kept from an
    // earlier peer (a request after its session ended) may be dead by now.
    const bool newRun = cmd == kRunPlugin && !mRunInfo;
    // The status query and the closing notice need no message stream, so they neither bind a peer
    // nor replace the link. Other commands bind one when none is held. A failed binding is not an
    // error here: mApi just stays null, and only a run request is refused for it further down.
    if ((!mApi || newRun) && cmd != kServerInfo && cmd != kProxyFinished) {
        if (newRun && mApi) {
            mApi->Release();
            mApi = nullptr;
        }
        auto* api = new CProxyPluginAPI;
        if (VXResult err = api->setConnection(message.connection())) {
            // A peer that never paired a message stream cannot be served.
            VXLogWithParams(kVXLogError, "Proxy", err,
                            "The plug-in's request came without a message stream.");
            api->Release();
        } else {
            mApi = api;
        }
    }

    if (cmd == kRunPlugin) {
        if (mRunInfo) {
            // One session at a time: a second run would drop the first one's
            // document and leave its plug-in waiting.
            VXLogWithParams(kVXLogError, "Proxy", kVXLinkFailed,
                            "Refused a second run_plugin during a proxy session.");
            VXLinkSetReplyResult(response, kVXLinkFailed);
            return;
        }
        if (!mApi) {
            // Without the plug-in's message stream the document cannot be
            // read: refuse the run instead of failing the load and quitting.
            VXLogWithParams(kVXLogError, "Proxy", kVXLinkFailed,
                            "Refused run_plugin from a peer without a message stream.");
            VXLinkSetReplyResult(response, kVXLinkFailed);
            return;
        }
        CFDictionaryRef content = VXHttpMessageGetContent(request);
        // Checked before mRunInfo is created: a run without content must not leave a session
        // marked as running, or each later run would be refused.
        if (!content) {
            VXLinkSetReplyResult(response, kVXLinkFailed);
            return;
        }
        mRunInfo = new CRunInfo;
        mRunInfo->fromDictionary(content);
        // Must come before the recent preset is filled in below. A preset path that came with the
        // request sets mDisplayOptions to 2, which runPluginSlot turns into a batch run (2 != 1).
        // A recently used preset added afterwards leaves the display option as the request had it.
        if (!mRunInfo->scriptingParams() && mRunInfo->presetPath()) mRunInfo->mDisplayOptions = 2;
        if (mHost.startWithLastUsedSettings() && mRunInfo->mProductType != 5 &&
            !mRunInfo->scriptingParams() && !mRunInfo->presetPath()) {
            // The product's last used settings, when it kept them.
            const QString recent = recentlyUsedPresetPath(mRunInfo);
            if (!recent.isEmpty() && QFileInfo(recent).isFile()) {
                CFRef<CFStringRef> path(VXCFStringCreateFromStd(recent.toStdString()));
                mRunInfo->setPresetPath(path);
            }
        }
        // Only the settings data is dropped here. A preset path in the run info stays, and
        // runPluginSlot falls back to it when it finds no settings data.
        if (!mHost.startWithLastUsedSettings() && !mRunInfo->mIsSmartObject &&
            (mRunInfo->mDisplayOptions == 1 || mRunInfo->mProductType == 5))
            mRunInfo->setScriptingParams(nullptr);
        emit sessionStarted();
        // The load makes calls of its own through mApi and can show a modal progress, so it waits
        // for the event loop instead of running inside the handling of this request.
        QTimer::singleShot(0, this, &SXProxyMgr::runPluginSlot);
        return;
    }
    if (cmd == kProxyFinished) {
        if (!mHost.minimisedToStayOpen()) QTimer::singleShot(0, this, [this] { mHost.quit(); });
        return;
    }
    if (cmd == kServerInfo) {
        CFRef<CFMutableDictionaryRef> d(VXLinkDictCreate());
        VXLinkDictSetInt(d, kInUse, mHost.hasOpenDocuments() ? 1 : 0);
        VXLinkDictSetInt(d, kReadyToRun, mHost.finishedLaunching() ? 1 : 0);
        VXLinkDictSetInt(d, kSupportsNonRGB, 1);
        VXHttpMessageSetContent(response, d);
        return;
    }
    if (cmd == kProxyCancel) {
        // Mode 1 ends the session without saving, the same value applyChangesTimerSlot passes when
        // the user declines.
        mHost.endEditSession(1);
        return;
    }
    if (cmd == kApplyChanges) {
        // The slot asks the user a question and waits for the answer, so it is queued and this
        // request can return first.
        QTimer::singleShot(0, this, &SXProxyMgr::applyChangesTimerSlot);
        return;
    }
    if (cmd == kGetProcessPid) {
        CFRef<CFMutableDictionaryRef> d(VXLinkDictCreate());
        VXLinkDictSetInt(d, kProcessID, int64_t(::getpid()));
        VXHttpMessageSetContent(response, d);
        return;
    }
    // Any other command: an empty reply.
}

// ----------------------------------------------------------------- run start

void SXProxyMgr::runPluginSlot() {
    // The session may have been cleared between the queuing of this slot and its call.
    if (!mRunInfo) return;
    const QString moduleID = qs(mRunInfo->pluginID());
    if (moduleID == kExportModuleID) return;
    VXResult err = loadDocument();
    emit documentLoaded(err);
    if (err) {
        const QString product = productName(mRunInfo);
        // The plug-in hears of the failure before the application goes.
        abandonSession(err);
        mHost.showError(product, tr("The document failed to load."), tr("The application will now quit"));
        mHost.quit();
        return;
    }
    mHost.repaint();
    // A run that names no module stops here with its document loaded and open. The session goes
    // on, with mPluginID empty.
    if (moduleID.isEmpty()) return;

    SXPluginSwitchInfo info(moduleID);
    VXProductRef hushel = VXProductGetProduct(kVXProductHushel, nullptr);
    const QString hushelID = hushel ? qs(VXProductGetKMFPluginID(hushel)) : QString();
    // These modules are shown as personalities of the process module. A run for the develop
    // module, for example, switches to the process module with the develop ID as personalityID,
    // and mPluginID then holds the process ID, not the one requested.
    if (moduleID == qs(kVXKMFPluginIDDevelop) || moduleID == qs(kVXKMFPluginIDChromix) ||
        moduleID == qs(kVXKMFPluginIDTovani) || (!hushelID.isEmpty() && moduleID == hushelID)) {
        info.pluginID = qs(kVXKMFPluginIDProcess);
        info.personalityID = moduleID;
    }
    mPluginID = info.pluginID;

    KMFPreset* preset = nullptr;
    if (CFDataRef params = mRunInfo->scriptingParams()) {
        if (VXResult perr = parseSettingsData(params, &preset)) {
            abandonSession(perr); // logged by the parser; the document stays open
            return;
        }
        // The settings are used up once parsed. From here hasSessionSettings() is false until
        // storeSessionSettings puts new ones into the run info, which finishSession later passes
        // to runCompleted.
        mRunInfo->setScriptingParams(nullptr);
        info.setPreset(preset);
        info.batch = mRunInfo->mDisplayOptions != 1;
    } else if (CFStringRef path = mRunInfo->presetPath()) {
        // The preset file's settings; read only when it is a regular file
        // of a sensible size (the path comes from the peer).
        QFileInfo fi(qs(path));
        QFile file(fi.absoluteFilePath());
        // A file that fails one of these tests does not end the session: preset stays null and the
        // switch goes ahead without it.
        if (fi.isFile() && fi.size() <= kMaxPresetFileBytes && file.open(QIODevice::ReadOnly)) {
            preset = new KMFPreset(file.readAll());
            info.setPreset(preset);
        }
        info.batch = mRunInfo->mDisplayOptions != 1;
    }
    if (!info.batch) mHost.bringToFront();
    info.applyToTargetLayer = mRunInfo->smartFilterID() != nullptr;
    const bool switched = mHost.switchToPlugin(info);
    // Our own reference is held until switchToPlugin has returned, so the preset outlives the call
    // that uses it. It is dropped whether or not the switch succeeded.
    if (preset) preset->Release();
    if (!switched) {
        // No module took the session, so none will end it: the plug-in
        // would wait for ever (its cancel would reach no module either).
        VXLogEvent(kVXErrModule, __FILE__, __LINE__);
        abandonSession(kVXErrModule);
    }
}

void SXProxyMgr::abandonSession(VXResult reason) {
    // Ends a session that cannot go on: the plug-in is told first, while mApi and mRunInfo still
    // exist, then the state is cleared and the signal sent. The temporary file is not removed
    // here, since the document may still be open; its path is kept for the next deleteTempDoc.
    if (!mRunInfo) return;
    // A failure must never read as success or as the user's cancel.
    mRunInfo->mResult = (reason == kVXNoErr || reason == kResultCancelled) ? kVXErrUnknown : reason;
    if (mApi) VXLogEvent(mApi->proxyFinished(mRunInfo), __FILE__, __LINE__);
    // Copied out because clearSession releases mRunInfo. The signal carries the reason for the
    // failure; an error in telling the plug-in is only logged.
    const VXResult result = mRunInfo->mResult;
    clearSession();
    emit sessionFinished(result);
}

VXResult SXProxyMgr::loadDocument() {
    auto* reader = new SXProxyDoc(mApi, hostID());
    // Removes what the previous run left behind, before a new path can overwrite mTempDocPath and
    // the old folder is lost track of.
    deleteTempDoc();
    VXDocOwner doc;
    VXResult err = reader->load(doc.out(), mHost.useModalProgress());
    // A read that reports success but gives no document counts as a failure, so the code below can
    // rely on doc whenever err is zero.
    if (!err && !doc) err = kVXErrUnknown;
    if (!err && VXDocGetLayerCount(doc) > 0) {
        VXLayerRef target = VXDocGetTargetLayer(doc);
        // This is the target's ID in the document as it was read. mDocTargetLayerID, taken further
        // down, is the ID in the document the application works on. writeBack needs both: it finds
        // the edited layer by the second and passes the two on to the link.
        mHostTargetLayerID = target ? VXLayerGetID(target) : -1;
    }
    if (!err) {
        // Set before the hooks are called, because the default targetDocument hook returns
        // mLastDoc.
        VXDocRelease(mLastDoc);
        mLastDoc = VXDocRetain(doc);
        err = mHost.openDocument(doc);
    }
    if (!err && !VXDocGetPath(doc).empty()) mTempDocPath = QString::fromStdString(VXDocGetPath(doc));
    if (!err) {
        VXDocRef target = mHost.targetDocument();
        if (!target) {
            err = kVXErrUnknown;
        } else if (VXDocGetLayerCount(doc) > 0) {
            // Layers before the target overwrite mLayerBelowTargetID in turn, so the nearest one
            // remains: with IDs 11, 12, 13 and 13 the target, it ends as 12. With the target
            // first, it keeps the -1 from clearSession. SXProxyDoc::writeBack leaves the masks of
            // that layer unconverted.
            bool seenTarget = false;
            for (VXLayerRef layer : VXDocGetLayers(target)) {
                if (!seenTarget && VXLayerGetTarget(layer)) {
                    seenTarget = true;
                    continue;
                }
                (seenTarget ? mLayerAboveTargetID : mLayerBelowTargetID) = VXLayerGetID(layer);
            }
            VXLayerRef t = VXDocGetTargetLayer(target);
            mDocTargetLayerID = t ? VXLayerGetID(t) : -1;
        }
    }
    VXLogEvent(err, __FILE__, __LINE__);
    mLastLoadResult = err;
    // load() has already waited for the thread if it started one. The object goes from the event
    // loop, and its references to the link and the document go with it.
    reader->deleteLater();
    return err;
}

// ------------------------------------------------------------------ finishing

VXResult SXProxyMgr::finishSession(int result) {
    if (!mRunInfo) return kVXErrNullObject; // no session: nothing to finish
    VXResult err = kVXNoErr;
    // Only 2 writes the document back; any other value is reported to the plug-in as a cancel.
    if (result == 2) {
        if (!mApi) {
            err = kVXErrNullObject;
        } else {
            CRunInfo* back = nullptr;
            // Comes before any pixels are sent, and its failure skips the write. The returned run
            // info is not used, only released.
            err = mApi->runCompleted(mRunInfo, &back);
            if (back) back->Release();
            if (!err) {
                if (mRunInfo->mProductType == kProductTypeGrowix) {
                    err = mApi->resizeDoc(1);
                } else if (VXDocRef target = mHost.targetDocument()) {
                    // Used for its writeBack only, on the calling thread; no read is started. A
                    // new SXProxyDoc has all its layer IDs at -1, so they must be copied in before
                    // the call, which looks up the edited layer by mDocTargetLayerID.
                    SXProxyDoc writer(mApi, hostID());
                    writer.mHostTargetLayerID = mHostTargetLayerID;
                    writer.mLayerBelowTargetID = mLayerBelowTargetID;
                    writer.mLayerAboveTargetID = mLayerAboveTargetID;
                    writer.mDocTargetLayerID = mDocTargetLayerID;
                    err = writer.writeBack(target, mHost.createHostLayers());
                } else {
                    err = kVXErrUnknown; // nothing to write back
                }
            }
        }
        VXLogEvent(err, __FILE__, __LINE__);
        // The plug-in waits for "proxy_finished" whatever happened before; a
        // failure reaches it as a non-zero result.
        mRunInfo->mResult = err;
        if (mApi) {
            VXResult finished = mApi->proxyFinished(mRunInfo);
            VXLogEvent(finished, __FILE__, __LINE__);
            // The first error wins: a failed write is not hidden by the outcome of the closing
            // message.
            if (!err) err = finished;
        }
    } else {
        // The cancel travels in mResult alone. err holds only a failure to deliver it, so
        // sessionFinished carries kVXNoErr for a cancel that reached the plug-in.
        mRunInfo->mResult = kResultCancelled;
        if (mApi) err = mApi->proxyFinished(mRunInfo);
        VXLogEvent(err, __FILE__, __LINE__);
    }
    deleteTempDoc();
    // Cleared before the signal, so its receivers already find no session and a new run can be
    // accepted.
    clearSession();
    emit sessionFinished(err);
    return err;
}

void SXProxyMgr::applyChangesTimerSlot() {
    if (!mRunInfo) return;
    mHost.bringToFront();
    VXDocRef target = mHost.targetDocument();
    const QString name = target ? QString::fromStdString(VXDocGetName(target)) : QString();
    const bool save = mHost.askSave(
        productName(mRunInfo), tr("Do you want to save changes you made in the document \"%1\"?").arg(name),
        tr("Your changes will be lost if you don't save them."));
    // The two values match finishSession, where 2 writes back and 1 cancels.
    mHost.endEditSession(save ? 2 : 1);
}

void SXProxyMgr::storeSessionSettings(KMFPreset* preset) {
    if (!mRunInfo || !preset) return;
    const QByteArray data = combinedSettingsData(preset);
    // Empty data leaves the settings already in the run info as they are.
    if (data.isEmpty()) return;
    CFRef<CFDataRef> d(CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(data.constData()), data.size()));
    mRunInfo->setScriptingParams(d);
}

QByteArray SXProxyMgr::combinedSettingsData(KMFPreset* preset) {
    if (!preset || !preset->hasData()) return QByteArray();
    return preset->combinedSettingsData();
}

VXResult SXProxyMgr::parseSettingsData(CFDataRef data, KMFPreset** outPreset) {
    // On success the caller owns one reference to the preset and must release it, as runPluginSlot
    // does after the switch. On a null input *outPreset is null.
    if (!outPreset) return kVXErrNullObject;
    *outPreset = nullptr;
    if (!data) return kVXErrNullObject;
    const QByteArray bytes(reinterpret_cast<const char*>(CFDataGetBytePtr(data)), int(CFDataGetLength(data)));
    return KMFPreset::createFromSettingsData(bytes, outPreset);
}

QString SXProxyMgr::recentlyUsedPresetPath(CRunInfo* run) {
    VXProductRef product = run ? run->product() : nullptr;
    if (!product) return QString();
    // The product's presets folder (support files of kind 3) and preset
    // extension: this product's resize presets live with the resize model;
    // another product's extension is its module's, when that is loaded.
    QString folder, extension;
    if (product == VXProductGetProduct(kVXProductGrowix, nullptr)) {
        folder = QString::fromStdString(MXUserPresetsFolder());
        extension = QString::fromLatin1(kGXPresetExtension).mid(1);
    } else {
        CFURLRef url = nullptr;
        if (VXProductGetUserDataFolderCopy(product, &url) == kVXNoErr && url) {
            CFRef<CFURLRef> owned(url);
            CFRef<CFStringRef> path(CFURLCopyFileSystemPath(url, kCFURLPOSIXPathStyle));
            folder = QDir(qs(path)).filePath(QStringLiteral("Presets"));
        }
        if (SXPlugin* plugin = SXPluginMgr::instance()->pluginWithID(qs(VXProductGetKMFPluginID(product))))
            extension = plugin->pluginInfo()->presetExtension();
        if (extension.startsWith(QLatin1Char('.'))) extension.remove(0, 1);
    }
    if (folder.isEmpty() || extension.isEmpty()) return QString();
    // With the extension "abc" this gives "Recently Used/Recently Used 1.abc" inside the presets
    // folder. Both names are translated, so the path depends on the interface language. Whether
    // the file exists is left to the caller, which checks it before use.
    return QDir(QDir(folder).filePath(tr("Recently Used")))
        .filePath(tr("Recently Used %1").arg(1) + QLatin1Char('.') + extension);
}

QString SXProxyMgr::temporaryNameFor(const QString& hostPath) {
    // The host may name its file with either separator; only the last
    // component is kept, and a name that could still climb out of our
    // folder or hide characters gets a plain one.
    QString name = hostPath;
    // Either index is -1 when its separator is missing, so the maximum is the last separator of
    // both kinds. "C:\Photos\a.tif" becomes "a.tif"; a path ending in a separator becomes empty
    // and then "document", which has no extension for a reader to go by.
    const int cut = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    if (cut >= 0) name = name.mid(cut + 1);
    bool bad =
        name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || name.size() > 255;
    for (QChar c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || c == QLatin1Char(':')) bad = true;
    return bad ? QStringLiteral("document") : name;
}

// --------------------------------------------------------------- queries

bool SXProxyMgr::appliesToTargetLayer() const {
    return mRunInfo && mRunInfo->smartFilterID();
}
bool SXProxyMgr::isAutomation() const {
    return mRunInfo && mRunInfo->isAutomation();
}
bool SXProxyMgr::hasSessionSettings() const {
    return mRunInfo && mRunInfo->scriptingParams();
}
int32_t SXProxyMgr::hostID() const {
    return mRunInfo ? mRunInfo->mHostID : 0;
}
bool SXProxyMgr::hostSupportsResize() const {
    // Without a session no host limits resizing, so the answer is true, where the yes-or-no
    // queries around it answer false.
    return mRunInfo ? mRunInfo->mHostSupportsResize != 0 : true;
}
bool SXProxyMgr::isHostAffinity() const {
    return mRunInfo && mRunInfo->mHostID == kHostAffinity;
}
bool SXProxyMgr::isHostFileBased() const {
    return mRunInfo && mRunInfo->mHostID == kHostFileBased;
}
bool SXProxyMgr::isHostPaintShop() const {
    return mRunInfo && mRunInfo->mHostID == kHostPaintShop;
}
bool SXProxyMgr::targetIsSmartObject() const {
    return mRunInfo && mRunInfo->mIsSmartObject;
}

// ---------------------------------------------------------------- session

void SXProxyMgr::deleteTempDoc() {
    if (mTempDocPath.isEmpty()) return;
    // The file sits alone in a folder of ours: remove both.
    const QFileInfo fi(mTempDocPath);
    // The prefix must match the folder template in SXProxyDoc::read. For a file in any other
    // folder only the file itself is removed, so a folder that is not ours is not deleted with its
    // contents.
    if (fi.dir().dirName().startsWith(QLatin1String("ScaloraProxy-")))
        QDir(fi.absolutePath()).removeRecursively();
    else
        QFile::remove(mTempDocPath);
    mTempDocPath.clear();
}

void SXProxyMgr::clearSession() {
    // Releasing the run info and the link lets the next run start and bind to its own connection.
    // mTempDocPath is not touched, so a caller that wants the file gone calls deleteTempDoc as
    // well.
    if (mRunInfo) mRunInfo->Release();
    mRunInfo = nullptr;
    if (mApi) mApi->Release();
    mApi = nullptr;
    mPluginID.clear();
    VXDocRelease(mLastDoc);
    mLastDoc = nullptr;
    mLayerBelowTargetID = mLayerAboveTargetID = mHostTargetLayerID = mDocTargetLayerID = -1;
}

void SXProxyMgr::resetSession() {
    // Drops the session silently: unlike finishSession and abandonSession, it sends the plug-in no
    // closing message and emits no sessionFinished.
    deleteTempDoc();
    clearSession();
}

#include "moc_SXProxyMgr.cpp"
