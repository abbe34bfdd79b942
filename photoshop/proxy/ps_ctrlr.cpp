/*
 * Runs a plug-in command by handing the work to a separate application and serving that
 * application's requests against the host's document. The entry function at the end checks the
 * document and starts a controller, inside one suspended history step except for product type 11.
 * The controller prepares the document, then shows a wait whose callback finds or launches the
 * application, starts a message thread and asks for the run. That thread reads one request at a
 * time and passes it to the host's thread, where the document is read and written, then sends the
 * answer. The request, its response and the pending count are shared under one mutex. A clean end
 * needs the link cut and the count lowered before the thread is joined.
 */
#include "ps_ctrlr.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "ProxyProtocol.h"
#include "ps_host_context.h"
#include "ps_preset_catalogue.h"
#include "ps_proxy_host.h"
#include "ps_proxy_messages.h"
#include "ps_proxy_settings.h"
#include "tessollayerviewhandler.h"
#include "vx/core/VXLog.h"
#include "vx/core/VXProcess.h"
#include "vx/core/VXProduct.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/corefoundation/CFURL.h"
#include "vx/document/VXChannel.h"
#include "vx/document/VXLayer.h"
#include "vx/imaging/VXImage.h"
#include "vx/imaging/VXImagingInfo.h"
#include "vx/imaging/VXTile.h"
#include "vx/ipc/VXLink.h"
#include "vx/core/VXThreads.h"

namespace mxps {

namespace {

constexpr const char* kCtrlrSource = "photoshop/proxy/ps_ctrlr";
constexpr const char* kLog = "Proxy";
using namespace ProxyProtocol;

void sleepMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// A process that has gone, or ended and waits to be reaped (a child of the
// host that this run launched).
bool processGone(int32_t pid) {
    // A pid of 0 or below means the process is not known, which is not the same as gone: callers
    // then keep waiting instead of giving up.
    return pid > 0 && !VXProcessIsAlive(pid);
}

// Errors worth a new connection. WaitForServer reconnects on these and returns at once on others,
// so an error added here gains retries as well.
bool brokenLink(VXResult err) {
    return err == kVXErrConnReset || err == kVXErrTimedOut || err == -1;
}

// The plug-in's name from the host ("Scalora 2022" when it gives none).
std::string pluginName(PIPluginRef ref) {
    // Kept unless a non-empty name has been fully converted, so a failed suite call or an
    // exception still leaves a usable name.
    std::string out = "Scalora 2022";
    try {
        PIZString name = nullptr;
        if (PSUIHooksSuite()->GetPluginName(ref, &name) == 0 && name) {
            const PIZStringProcs* z = PSZStringSuite();
            const size_t n = z->LengthAsUnicodeCString(name);
            std::u16string units(n, u'\0');
            if (n && z->AsUnicodeCString(name, reinterpret_cast<uint16_t*>(units.data()), n, 0) == 0) {
                // Trailing zero units are dropped, so the result is the same whether or not the
                // reported length counts a terminator.
                while (!units.empty() && units.back() == 0)
                    units.pop_back();
                std::string utf8;
                for (char16_t c : units) {
                    // UTF-16 units become UTF-8 of one, two or three bytes. U+00E9 takes the
                    // middle branch: 0xC0 | 3 gives C3 and 0x80 | 0x29 gives A9.
                    if (c < 0x80) {
                        utf8 += char(c);
                    } else if (c < 0x800) {
                        utf8 += char(0xC0 | (c >> 6));
                        utf8 += char(0x80 | (c & 0x3F));
                    } else {
                        utf8 += char(0xE0 | (c >> 12));
                        utf8 += char(0x80 | ((c >> 6) & 0x3F));
                        utf8 += char(0x80 | (c & 0x3F));
                    }
                }
                if (!utf8.empty()) out = utf8;
            }
            z->Release(name);
        }
    } catch (...) {
    }
    return out;
}

PIErr32 RunProxyController(void* data);

} // namespace

// Tries are one second apart, so 120 of them give a launched application roughly two minutes to
// publish its port, besides the time the connection attempts take.
int32_t CPSCtrlr::sConnectTriesAfterLaunch = 120;
// Counted over the whole wait and not reset by a good answer: the eleventh broken link ends it.
int32_t CPSCtrlr::sMaxReconnects = 10;

CPSCtrlr::CPSCtrlr(ProxyRun* run) : mRun(run) {
    mRemotePluginAPI = new CRemotePluginAPI;
    mFilterAPI = new CFilterAPI;
}

// Run has joined the message thread before it returns. The join stands first here because that
// thread uses the objects released after it.
CPSCtrlr::~CPSCtrlr() {
    if (mMsgThread.joinable()) mMsgThread.join();
    if (mRemotePluginAPI) mRemotePluginAPI->Release();
    if (mFilterAPI) mFilterAPI->Release();
    if (mRunInfo) mRunInfo->Release();
    if (mResizeData) CFRelease(mResizeData);
    if (mWaitDlgCtrlr) VXProxyWaitCtrlrRelease(mWaitDlgCtrlr);
}

// Prepares everything Run relies on: the product to launch, the hidden filter and selection ids,
// and the document with its layers. The caller must call Run only when this returns 0 with proceed
// still true; proceed turns false when recorded settings were replayed and nothing is left to do.
VXResult CPSCtrlr::Startup(CRunInfo* runInfo, bool& proceed) {
    proceed = true;
    // The plug-in's own log file beside the application's (the host's
    // standard error is seen by nobody): "<state>/Scalora/Scalora 2022.log".
    if (VXLogFilePath().empty()) {
        CFURLRef url = nullptr;
        if (VXProductGetLogFilePathCopy(VXProductGetProduct(kVXProductGrowix, nullptr), &url) == 0 && url) {
            CFRef<CFURLRef> owned(url);
            CFRef<CFStringRef> path(CFURLCopyFileSystemPath(url, kCFURLPOSIXPathStyle));
            std::string file = VXCFStringToStd(path.get());
            const size_t slash = file.rfind('/');
            if (slash != std::string::npos) VXLogOpenFile(file.substr(0, slash) + "/Scalora 2022.log");
        }
    }
    VXLogWithParams(kVXLogInfo, kLog, 0, "CPSCtrlr::Startup");
    if (!runInfo) return kVXErrNullObject;
    // The new reference is taken before the old one is dropped, so passing the object already held
    // does not destroy it in between.
    runInfo->AddRef();
    if (mRunInfo) mRunInfo->Release();
    mRunInfo = runInfo;
    const std::string key = VXCFStringToStd(runInfo->hostKey());
    // A host key in the run info decides the product; without one the run info's own product is
    // used. A null product ends the startup, as there would be nothing to launch or connect to.
    mProduct = key.empty() ? runInfo->mProduct : VXProductGetProduct(runInfo->hostKey(), nullptr);
    if (!mProduct) return VXLogEvent(-1, kCtrlrSource, __LINE__);
    // A replay of recorded settings: the engine resizes, the application is
    // not involved.
    if (runInfo->mProductType == kProductTypeGrowix && runInfo->mDisplayOptions != kPIDialogDisplay &&
        runInfo->scriptingParams()) {
        // Playing the engine's event does all the work, so success clears proceed. On a failure
        // proceed stays true, and it is the error that keeps the caller from going on to Run.
        VXResult err = ApplyPresetWithEngine(runInfo->scriptingParams());
        if (!err) proceed = false;
        return err;
    }
    // This product type runs without a document: no layer is read, no mode is checked and
    // BuildDocument is not called. Request handlers therefore have to expect a null mDoc.doc.
    if (runInfo->mProductType == 11) return 0;
    runInfo->mHostID = kHostPhotoshop;
    if (VXResult err = mFilterAPI->SetHiddenFilterID(VXCFStringToStd(runInfo->hiddenFilterID()))) return err;
    if (VXResult err = mFilterAPI->SetHiddenSelectionID(VXCFStringToStd(runInfo->hiddenSelectionID())))
        return err;
    int32_t target = 0;
    bool background = false;
    if (VXResult err = PSGetTargetLayerID(target)) return err;
    if (VXResult err = PSIsBackgroundLayer(background)) return err;
    // Done before BuildDocument and BuildLayers, so the document description and the layer ids
    // they read are those of the converted layer.
    if (background)
        if (VXResult err = PSConvertBackgroundToLayer()) return err;
    int32_t bits = 0;
    if (VXResult err = PSGetDocumentModeBits(bits)) return err;
    // Other modes are converted to the working profile for the run. The snapshot has to come
    // before the conversion, since it is the state RestoreHistory looks up by name afterwards.
    if (bits != kPSModeBitRGB && bits != kPSModeBitRGB48) {
        char name[48];
        const auto now =
            std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
        // Seconds since 2001-01-01, as the host's own time stamps.
        std::snprintf(name, sizeof name, "Scalora - %f", now - 978307200.0);
        if (VXResult err = PSMakeHistorySnapshot(name)) return err;
        // Remembered once the host has made the snapshot, because a non-empty name is what tells
        // RestoreHistory that there is something to undo.
        mSnapshotName = name;
        if (VXResult err = PSConvertToWorkingProfile()) return err;
    }
    CPluginInfo* first = runInfo->firstPlugin();
    if (VXResult err = mFilterAPI->BuildDocument(&mDoc, first ? first->type() : 0, runInfo->mSelectionDoc))
        return err;
    if (!mDoc.doc) return VXLogEvent(kVXErrNullObject, kCtrlrSource, __LINE__);
    // 16-bit samples of channel ports are in the host's range (the
    // application widens them); the filter record's are widened already.
    if (VXDocGetDepth(mDoc.doc) == 16) VXDocSetOptions(mDoc.doc, mDoc.filterRecordTransfer ? 3 : 1);
    return BuildLayers();
}

// Describes the host's layers to the application. Growix gets a single merged composite; other
// products get the target layer first and then, unless the first plug-in is of type 2, one layer
// for what is visible above it and one for what is below.
VXResult CPSCtrlr::BuildLayers() {
    if (mRunInfo->mProductType == kProductTypeGrowix)
        return mFilterAPI->AddLayer(&mDoc, 3, "Composite", -1, 1, kPSChannelSetMerged, -1);
    TessolLayerViewHandler view;
    int32_t target = 0;
    bool visible = true;
    if (VXResult err = PSGetTargetLayerID(target)) return err;
    if (VXResult err = PSIsLayerVisible(visible, target)) return err;
    if (!visible)
        if (VXResult err = PSSelectLayer(target)) return err;
    // The last argument is the place in the document's layer list, as HandleCreateLayer shows by
    // reading its new layer back from the index it passed.
    if (VXResult err = mFilterAPI->AddLayer(&mDoc, 3, view.targetName, target, 1, kPSChannelSetTarget, -1))
        return err;
    CPluginInfo* first = mRunInfo->firstPlugin();
    if (first && first->type() == 2) return 0;
    // The visible layers above and below the target travel as one layer
    // each; the handler removes what it made when it ends.
    if (VXResult err = view.run(VXDocGetSelectionDoc(mDoc.doc))) return err;
    if (!view.above.name.empty())
        if (VXResult err = mFilterAPI->AddLayer(&mDoc, 1, view.above.name, view.above.layerID, 0,
                                                kPSChannelSetTarget, 0))
            return err;
    if (!view.below.name.empty())
        if (VXResult err = mFilterAPI->AddLayer(&mDoc, 2, view.below.name, view.below.layerID, 0,
                                                kPSChannelSetTarget, -1))
            return err;
    return 0;
}

// False as long as there is no wait dialog, so code that polls this also works before Run has
// created one.
bool CPSCtrlr::stopRequested() const {
    return mWaitDlgCtrlr && VXProxyWaitCtrlrIsDone(mWaitDlgCtrlr);
}

// Tries to find the published port and connect, with a pause before each try but the first. A
// single try therefore never sleeps and does not look at the stop request. The result separates
// two cases: kVXErrNotFound when the last try saw no port, otherwise the result of connecting.
// WaitForServer uses that difference to tell an application that has gone from one that is slow.
VXResult CPSCtrlr::ConnectToServer(int32_t tries) {
    if (tries < 1) return kVXErrNotFound;
    VXResult err = kVXErrNotFound;
    bool noPort = true;
    for (int32_t i = 0; i < tries; ++i) {
        if (i > 0) {
            if (stopRequested()) return kVXErrPSCancelled;
            // A launched application that has gone will publish nothing.
            if (mLaunched && processGone(mProcessID)) return kVXErrNotFound;
            sleepMs(1000);
        }
        // Read again on every try, since a launched application publishes its port some time after
        // it starts and a restarted one may use another.
        uint16_t port = 0;
        // The runtime file is taken only when this user owns it, it is
        // user-only in the user-only folder and names a live process.
        noPort = VXProductGetIPCPort2(mProduct, kVXIPCChannelPlugin, &port) != 0 || port == 0;
        if (noPort) continue;
        err = mRemotePluginAPI->Connect(CFSTR("localhost"), port);
        if (!err) break;
    }
    if (noPort) return kVXErrNotFound;
    return err;
}

VXResult CPSCtrlr::LaunchRemotePlugin() {
    VXLogWithParams(kVXLogInfo, kLog, 0, "CPSCtrlr::LaunchRemotePlugin");
    // A sandboxed host starts nothing here. mLaunched is still set so that the wait goes on, but
    // no process id is stored; processGone then reports false and cannot cut the wait short.
    if (VXProcessGetSandboxed()) {
        mLaunched = true;
        return 0;
    }
    const char* args[] = {"--plugin=com.tessolsoftware.emptyplugin", "--one-plugin", "--host=photoshop"};
    int32_t pid = 0;
    VXResult err = VXProductLaunch(mProduct, args, 3, mRunInfo->mIsSmartObject ? 0x200 : 0x10000, &pid);
    if (err) {
        VXLogWithParams(kVXLogInfo, kLog, err, "Launch Error");
        return err;
    }
    mProcessID = pid;
    mLaunched = true;
    return 0;
}

// Runs inside the wait's callback and returns 0 when the application is connected, ready and has a
// message thread listening. An application that is already running is tried first with one
// attempt, and a launch follows only if that fails.
VXResult CPSCtrlr::WaitForServer() {
    VXLogWithParams(kVXLogInfo, kLog, 0, "Attempting Connection");
    if (ConnectToServer(1) != 0) {
        if (stopRequested()) return kVXErrPSCancelled;
        if (VXResult err = LaunchRemotePlugin()) return err;
        if (VXResult err = ConnectToServer(sConnectTriesAfterLaunch)) return err;
    }
    int32_t reconnects = 0;
    for (;;) {
        if (stopRequested()) return kVXErrPSCancelled;
        bool inUse = false, ready = false;
        VXResult err = mRemotePluginAPI->serverInfo(&inUse, &ready, nullptr);
        if (!err && inUse) {
            mInUse = true; // the message is shown on the host's thread
            return kVXErrPSCancelled;
        }
        // An answer without the ready flag is polled four times a second. These rounds do not
        // count as reconnects; they end with readiness, a stop request, a busy application or an
        // error.
        if (!err) {
            sleepMs(250);
            if (ready) break;
            continue;
        }
        if (brokenLink(err)) {
            // Bounded: a cancel, a launched application that has gone, or
            // too many tries end the wait.
            mRemotePluginAPI->Disconnect();
            if (++reconnects > sMaxReconnects) return err;
            if (mLaunched && processGone(mProcessID)) return err;
            sleepMs(1000);
            if (stopRequested()) return kVXErrPSCancelled;
            // No live application publishes the port any more: it has gone.
            if (ConnectToServer(1) == kVXErrNotFound) return err;
            continue;
        }
        VXLogWithParams(kVXLogInfo, kLog, err, "GetServerInfo error finished GetServerInfo");
        return err;
    }
    // Taken before the thread starts, so the controller cannot be destroyed under it. The thread
    // gives it back as its last act, and a failed start gives it back below.
    AddRef(); // the message thread's own reference
    if (!VXThreads::tryStart(&mMsgThread, "the plug-in's message thread", [this] {
            MessageThread();
            Release();
        })) {
        Release();
        return kVXErrSystemObject;
    }
    // The application was found and not launched by pid, so its id comes from the published data.
    // This alone does not let Run end it: the tracked-child test there still has to pass.
    if (mProcessID == 0) {
        int32_t pid = 0;
        uint16_t port = 0;
        if (VXProductGetIPCPort2(mProduct, kVXIPCChannelPlugin, &pid, &port) == 0) mProcessID = pid;
    }
    return 0;
}

// Order matters: WaitForServer has the message thread reading before runPlugin is sent, so the
// application's first request finds someone to answer it. On an error the wait is stopped with 0,
// which brings Run out of its dialog.
void CPSCtrlr::WaitDlgCallback(void* self) {
    auto* c = static_cast<CPSCtrlr*>(self);
    if (VXResult err = c->WaitForServer()) {
        VXLogWithParams(kVXLogInfo, kLog, err, "Wait ends before the run");
        VXProxyWaitCtrlrStop2(c->mWaitDlgCtrlr, 0);
        return;
    }
    VXLogWithParams(kVXLogInfo, kLog, 0, "WaitDlgCtrlr mRemotePluginAPI->RunPlugin");
    c->mRemotePluginAPI->runPlugin(c->mRunInfo);
}

// Serves requests strictly one after another. Each is posted to the host's thread, and this thread
// sleeps until the pending count is back at 0 before it sends the answer. The loop ends when
// reading or sending fails, when the request could not be posted, or after the request that
// finished the run.
void CPSCtrlr::MessageThread() {
    for (;;) {
        auto* request = new CHTTPMessage(CHTTPMessage::kRequest);
        auto* response = new CHTTPMessage(CHTTPMessage::kResponse);
        if (mRemotePluginAPI->ReadRequest(request) != 0) {
            request->Release();
            response->Release();
            break;
        }
        bool served = false;
        {
            // Held while the request is published and posted. HandleRequest takes the same mutex
            // first, so it cannot look at the fields before the wait below has released it.
            std::unique_lock<std::mutex> guard(mMutex);
            mRequest = request;
            mResponse = response;
            ++mPendingRequests;
            // This reference belongs to the posted call and is released in HandleRequestOnMain. It
            // keeps the controller alive even if the host runs the call after the run has ended.
            AddRef();
            if (VXProcessRunOnMainThread2(&CPSCtrlr::HandleRequestOnMain, this, 0, 0) != 0) {
                // No wait runs any more: nobody will answer on the host's thread.
                --mPendingRequests;
                Release();
            } else {
                // Two places lower the count: HandleRequest when it has filled the response, and
                // Run when it is shutting down. The second frees this thread although the host's
                // thread no longer handles posted calls.
                mCondition.wait(guard, [this] { return mPendingRequests <= 0; });
                served = true;
            }
            // Cleared while the mutex is held and before the objects are released, so a posted
            // call that arrives late finds no request.
            mRequest = nullptr;
            mResponse = nullptr;
        }
        if (!served) VXLinkSetReplyResult(response->GetMessage(), -1);
        VXResult err = mRemotePluginAPI->SendResponse(response);
        request->Release();
        response->Release();
        // Checked after SendResponse, so stopping the wait cannot overtake the answer. The run
        // counts as normal when the application reported a result of 0.
        if (mFinished) {
            VXProxyWaitCtrlrStop2(mWaitDlgCtrlr, mRunInfo->mResult == 0 ? 1 : 0);
            break;
        }
        if (err || !served) break;
    }
    // A link that ends while the wait is still showing has to stop it, or Run would stay in the
    // dialog with nobody left to serve.
    if (!mWaitDone) VXProxyWaitCtrlrStop2(mWaitDlgCtrlr, 0);
}

void CPSCtrlr::HandleRequestOnMain(void* self) {
    auto* c = static_cast<CPSCtrlr*>(self);
    c->HandleRequest();
    c->Release();
}

// Blocks in the wait dialog for the length of the application's run, then takes everything down in
// a fixed order: link, message thread, dialog, history and last a stored resize. Startup must have
// succeeded before, as mRunInfo is used without a check.
VXResult CPSCtrlr::Run() {
    mWaitDlgCtrlr = VXProxyWaitCtrlrCreate();
    try {
        VXProxyWaitCtrlrSetParent(mWaitDlgCtrlr, PSUIHooksSuite()->MainAppWindow());
    } catch (...) {
    }
    if (mRunInfo->mProductType == 11) VXProxyWaitCtrlrSetActivate(mWaitDlgCtrlr, 0);
    const int32_t normal = VXProxyWaitCtrlrRun(mWaitDlgCtrlr, mRunInfo->productDisplayName().c_str(), 1,
                                               &CPSCtrlr::WaitDlgCallback, this);
    mWaitDone = true;
    VXResult result = 0;
    // Whatever ended the wait early is reported as a cancel; the exact error from WaitForServer is
    // found in the log only.
    if (!normal) {
        result = kVXErrPSCancelled;
        if (mInUse) {
            VXUtilsMessageBoxOK(mRunInfo->productDisplayName().c_str(),
                                LocalizedString(kPSMessageInUse).c_str());
        } else if (!mFinished) {
            // Only a child this run launched and still tracks is ended; an
            // application that was already running keeps its work and is
            // told the run is over.
            const int32_t pid = mProcessID;
            if (mLaunched && pid > 0 && VXProcessIsTrackedChild(pid)) {
                VXProcessKill(pid);
            } else if (mMsgThread.joinable()) {
                mRemotePluginAPI->proxyCancel();
            }
        }
    }
    // The message thread may be reading from the link or waiting for this very thread to handle a
    // request. Both are dealt with before the join: the link is cut, the count is lowered and the
    // condition is signalled. Joining first could leave the two threads waiting for each other.
    mRemotePluginAPI->Disconnect();
    {
        std::lock_guard<std::mutex> guard(mMutex);
        if (mPendingRequests > 0) --mPendingRequests;
    }
    mCondition.notify_all();
    if (mMsgThread.joinable()) mMsgThread.join();
    // Released after the join because MessageThread may still call into the dialog until it ends.
    // The null keeps the destructor from releasing it a second time and makes stopRequested false.
    VXProxyWaitCtrlrRelease(mWaitDlgCtrlr);
    mWaitDlgCtrlr = nullptr;
    RestoreHistory();
    // The kResizeDoc request only stored the settings. The resize is played here, when the dialog
    // is gone and the history has been restored, so it works on the document as it was before any
    // conversion.
    if (mResizeData) ApplyPresetWithEngine(mResizeData);
    return result;
}

// May be called more than once: HandleRunCompleted calls it for some product types and Run calls
// it again. The name is cleared after a successful deletion, so the second call does nothing,
// while a deletion that failed is tried again.
VXResult CPSCtrlr::RestoreHistory() {
    if (mSnapshotName.empty()) return 0;
    if (VXResult err = PSDeleteHistoryState(mSnapshotName)) return err;
    mSnapshotName.clear();
    return PSSelectLastHistoryState();
}

// Turns recorded settings into a preference file and plays the engine's automation event with that
// file's URL under the "Path" key. Play is called while the remove object is in scope, so the file
// exists for the whole of the resize and is deleted on return.
VXResult CPSCtrlr::ApplyPresetWithEngine(CFDataRef data) {
    std::vector<uint8_t> prefs;
    if (VXResult err = EnginePreferencesFromScriptingParams(data, &prefs))
        return VXLogEvent(err, kCtrlrSource, __LINE__);
    // A private file of this run in the product's support folder, made
    // exclusively and removed on every path.
    const std::string folder = VXProductGetSupportPath(VXProductGetProduct(kVXProductGrowix, nullptr), 1, 1);
    if (folder.empty()) return VXLogEvent(kVXErrFileWrite, kCtrlrSource, __LINE__);
    std::string made;
    // Creates each level in turn, since mkdir makes one folder at a time. For "/a/b/c" the rounds
    // make "/a", "/a/b" and, when no slash is left, "/a/b/c". Results are not checked because a
    // level usually exists; a folder that could not be made shows up when mkstemps fails.
    for (size_t at = folder.find('/', 1);; at = folder.find('/', at + 1)) {
        made = folder.substr(0, at);
        ::mkdir(made.c_str(), 0700);
        if (at == std::string::npos) break;
    }
    std::string path = folder + "/ProxyPreset-XXXXXX.mxp";
    // The 4 is the length of ".mxp", which mkstemps leaves in place behind the six X it replaces.
    // The name is written into path itself, so the remove object has to copy it after this call.
    int fd = ::mkstemps(path.data(), 4);
    if (fd < 0) return VXLogEvent(kVXErrFileWrite, kCtrlrSource, __LINE__);
    struct Remove {
        std::string path;
        ~Remove() { ::unlink(path.c_str()); }
    } remove{path};
    size_t done = 0;
    // One write may take fewer bytes than asked, so the loop goes on from where it stopped. An
    // error or a write of nothing leaves done short, and the comparison after the close reports
    // it.
    while (done < prefs.size()) {
        const ssize_t n = ::write(fd, prefs.data() + done, prefs.size() - done);
        if (n <= 0) break;
        done += size_t(n);
    }
    ::close(fd);
    if (done != prefs.size()) return VXLogEvent(kVXErrFileWrite, kCtrlrSource, __LINE__);
    try {
        const PIActionDescriptorProcs* d = PSActionDescriptorSuite();
        CFRef<CFURLRef> url(CFURLCreateFromFileSystemRepresentation(
            nullptr, reinterpret_cast<const UInt8*>(path.c_str()), CFIndex(path.size()), false));
        const std::string text = url ? VXCFStringToStd(CFURLGetString(url)) : std::string();
        if (text.empty()) return VXLogEvent(kVXErrBadArgument, kCtrlrSource, __LINE__);
        PSDescriptorHolder desc;
        if (PIErr32 err = d->Make(desc.out())) return PSWiden(err);
        PIZString z = nullptr;
        if (PIErr32 err = PSZStringSuite()->MakeFromCString(text.c_str(), text.size(), &z))
            return PSWiden(err);
        PIErr32 err = d->PutZString(desc.get(), PIFourCC("Path"), z);
        // Released before err is looked at, so the string is given back whether or not the
        // descriptor took it.
        PSZStringSuite()->Release(z);
        if (err) return PSWiden(err);
        PICode event = 0;
        const std::string id = VXCFStringToStd(mRunInfo->engineAutomationID());
        if (id.empty() || id.size() > 1023) return VXLogEvent(kVXErrBadArgument, kCtrlrSource, __LINE__);
        if ((err = PSActionControlSuite()->StringIDToTypeID(id.c_str(), &event))) return PSWiden(err);
        PSDescriptorHolder result;
        // Silent, so the engine shows no dialog of its own during a replay.
        err = PSActionControlSuite()->Play(result.out(), event, desc.get(), kPIDialogSilent);
        return PSWiden(err);
    } catch (...) {
        return -1;
    }
}

// ---- Requests -----------------------------------------------------------------------------------------

void CPSCtrlr::HandleRequest() {
    // A posted call can arrive after Run has lowered the count and joined the message thread. The
    // count is then 0 and the call returns without touching a request that has been released.
    bool pending = false;
    {
        std::lock_guard<std::mutex> guard(mMutex);
        pending = mPendingRequests > 0;
    }
    if (!pending || !mRequest || !mResponse) return;
    CHTTPMessage* response = mResponse;
    // Stays -1 for a wrong route, an empty command or one not listed below, so the application
    // gets a failure and not an empty success.
    VXResult result = -1;
    const std::string route = VXCFStringToStd(VXHttpMessageGetUri(mRequest->GetMessage()));
    const std::string cmd = VXCFStringToStd(mRequest->GetParamCmd());
    CFDictionaryRef body = mRequest->GetResponse();
    if (route == kRoute && !cmd.empty()) {
        if (cmd == kProxyFinished) {
            // The body is read into a temporary run info, and just the settings and the result are
            // carried over. The host ids and display options of this run stay as they are.
            CRunInfo* fresh = new CRunInfo;
            if (body) fresh->fromDictionary(body);
            mRunInfo->setScriptingParams(fresh->scriptingParams());
            mRunInfo->mResult = fresh->mResult;
            fresh->Release();
            // The wait is stopped by the message thread once this answer has
            // gone out, so the application sees its request answered.
            mFinished = true;
            result = 0;
        } else if (cmd == kGetImageTile || cmd == kSetImageTile) {
            result = HandleTile(cmd == kSetImageTile, body, response);
        } else if (cmd == kGetImageInfo) {
            CFRef<CFDictionaryRef> info(mDoc.doc ? VXDocGetInfoCopy(mDoc.doc) : nullptr);
            if (info) response->SetContent(info);
            result = info ? 0 : -1;
        } else if (cmd == kBeginImageTransaction) {
            result = BeginImageTransaction(body);
        } else if (cmd == kEndImageTransaction) {
            result = EndImageTransaction();
        } else if (cmd == kGetColorProfile) {
            // No profile: an empty dictionary, which the application reads
            // as "the host document has none".
            VXColorProfileRef profile = mDoc.doc ? VXDocGetColorProfile(mDoc.doc) : nullptr;
            CFRef<CFDictionaryRef> info(profile ? VXColorProfileGetInfoCopy(profile) : nullptr);
            CFRef<CFMutableDictionaryRef> empty(VXLinkDictCreate());
            response->SetContent(info ? info.get() : static_cast<CFDictionaryRef>(empty.get()));
            result = 0;
        } else if (cmd == kRunCompleted) {
            result = HandleRunCompleted(body, response);
        } else if (cmd == kResizeDoc) {
            // A private copy, because the run info's settings may be replaced by a later request
            // before Run plays the resize. A repeated request replaces the earlier copy, and one
            // without settings cancels it.
            if (mResizeData) CFRelease(mResizeData);
            mResizeData = mRunInfo->scriptingParams() ? CFDataCreateCopy(nullptr, mRunInfo->scriptingParams())
                                                      : nullptr;
            result = 0;
        } else if (cmd == kProgress) {
            const int32_t stage = mRequest->GetParamInt(kProgressStage, -1);
            const int32_t value = mRequest->GetParamInt(kProgressValue, 0);
            if (stage == kProgressBegin) VXProxyWaitCtrlrProgressBegin(mWaitDlgCtrlr, value);
            if (stage == kProgressUpdate) VXProxyWaitCtrlrProgressUpdate(mWaitDlgCtrlr, value);
            if (stage == kProgressEnd) VXProxyWaitCtrlrProgressEnd(mWaitDlgCtrlr, value);
            result = 0;
        } else if (cmd == kCreateLayer) {
            result = HandleCreateLayer(response);
        } else if (cmd == kSetSelectionPath) {
            result = HandleSetSelectionPath(body);
        }
    }
    if (result != 0) {
        VXLogWithParams(kVXLogInfo, kLog, result, "Request \"%s\" answered with a failure", cmd.c_str());
        VXLinkSetReplyResult(response->GetMessage(), result);
    }
    {
        std::lock_guard<std::mutex> guard(mMutex);
        // Run may have lowered the count already while this request was being handled; the test
        // keeps it from going below 0.
        if (mPendingRequests > 0) --mPendingRequests;
    }
    mCondition.notify_all();
}

// Reads or writes one tile of the image chosen by the last BeginImageTransaction. The request
// carries only the rectangle, planes, depth and, for a write, the samples.
VXResult CPSCtrlr::HandleTile(bool set, CFDictionaryRef body, CHTTPMessage* response) {
    if (!body || !mDoc.doc) return -1;
    VXImageRef image = VXDocGetImage(mDoc.doc, mTransactionImage, mTransactionLayerID);
    if (!image) return -1;
    // The peer's tile must lie inside the image and name its planes and
    // depth before anything is allocated, read or written.
    VXRect r;
    r.x = VXLinkDictGetInt(body, "x", -1);
    r.y = VXLinkDictGetInt(body, "y", -1);
    r.width = VXLinkDictGetInt(body, "width", -1);
    r.height = VXLinkDictGetInt(body, "height", -1);
    // A missing plane count reads as 0 and is refused below, whereas a missing depth is taken to
    // be the image's own.
    const int32_t planes = VXLinkDictGetInt(body, "planes", int32_t(0));
    const int32_t depth = VXLinkDictGetInt(body, "depth", VXImageGetDepth(image));
    const VXRect b = VXImageGetBounds(image);
    // The sums are made in 64 bits: an x of 2147483600 with a width of 100 would overflow 32 bits
    // and could pass as inside the image.
    if (r.width <= 0 || r.height <= 0 || r.x < b.x || r.y < b.y ||
        int64_t(r.x) + r.width > int64_t(b.x) + b.width ||
        int64_t(r.y) + r.height > int64_t(b.y) + b.height || planes < 1 ||
        planes > VXImageGetNumPlanes(image) || depth != VXImageGetDepth(image))
        return -1;
    if (set) {
        CFDataRef data = VXLinkDictGetData(body, "data");
        // The data must have exactly the size the rectangle implies. A 256 by 256 tile with 4
        // planes of 16 bits needs 256 * 256 * 4 * 2 = 524288 bytes; one byte more or less is
        // refused.
        const int64_t need = int64_t(r.width) * r.height * planes * (depth / 8);
        if (!data || CFDataGetLength(data) != need) return -1;
    }
    VXTileOwner tile;
    if (VXTileCreateWithInfo(body, tile.out()) != 0 || !tile) return -1;
    if (set) return VXImageSetImageTile2(image, tile, 0, VXTileGetNumPlanes(tile) - 1, 0) ? -1 : 0;
    if (VXImageGetImageTile2(image, tile, 0, VXTileGetNumPlanes(tile) - 1, 0) != 0) return -1;
    CFRef<CFDictionaryRef> info(VXTileGetInfoCopy(tile));
    if (!info) return -1;
    response->SetContent(info);
    return 0;
}

// Sets the layer, image and direction that the following tile requests and EndImageTransaction
// work with. For a write it also takes over the application's dirty state for each channel it
// lists, matched by position and not by name.
VXResult CPSCtrlr::BeginImageTransaction(CFDictionaryRef body) {
    if (!body) return 0;
    mTransactionLayerID = VXLinkDictGetInt(body, kLayerID, int32_t(0));
    mTransactionType = VXLinkDictGetInt(body, kTransactionType, int32_t(0));
    mTransactionImage = VXLinkDictGetInt(body, kType, int32_t(0));
    if (mTransactionType != kTransactionWrite) return 0;
    // Has to come before the channels are fetched below, since a layer without a mask gets its
    // mask channel here.
    if (mTransactionImage == kChannelLayerMask)
        if (VXResult err = CreateLayerMask()) return err;
    CFArrayRef channels = VXLinkDictGetArray(body, kChannel);
    if (!channels) return 0;
    std::vector<VXChannelRef> own = VXDocGetChannels(mDoc.doc, mTransactionImage, mTransactionLayerID);
    // A peer's array longer than the image's channels is refused before
    // anything changes.
    if (CFArrayGetCount(channels) > CFIndex(own.size())) return -1;
    for (CFIndex i = 0; i < CFArrayGetCount(channels); ++i) {
        auto entry = static_cast<CFDictionaryRef>(CFArrayGetValueAtIndex(channels, i));
        if (!entry || CFGetTypeID(entry) != CFDictionaryGetTypeID()) return -1;
        VXChannelOwner c;
        if (VXChannelCreateWithInfo(entry, c.out()) != 0) return -1;
        VXChannelSetDirty(own[size_t(i)], VXChannelGetDirty(c));
    }
    return 0;
}

// Completes the transaction. Tiles of a write have so far gone into the document's images in
// memory; it is the WriteLayer, WriteAlphaChannels or WriteNewSelection call here that carries
// them to the host.
VXResult CPSCtrlr::EndImageTransaction() {
    VXResult result = 0;
    if (mTransactionType == kTransactionRead && mTransactionImage == kChannelLayer) {
        VXLayerRef layer = VXDocGetLayerWithID(mDoc.doc, mTransactionLayerID);
        // A layer other than the target gives up its image once it has been read. The target keeps
        // its own.
        if (layer && !VXLayerGetTarget(layer)) VXLayerSetImage(layer, nullptr);
    } else if (mTransactionType == kTransactionWrite) {
        if (mTransactionImage == kChannelLayer)
            result = mFilterAPI->WriteLayer(&mDoc, mTransactionLayerID, false);
        else if (mTransactionImage == kChannelAlpha)
            result = mFilterAPI->WriteAlphaChannels(&mDoc);
        else if (mTransactionImage == kChannelSelectionWrite)
            result = mFilterAPI->WriteNewSelection(&mDoc);
        else if (mTransactionImage == kChannelLayerMask) {
            result = mFilterAPI->WriteLayer(&mDoc, mTransactionLayerID, true);
            // The host may offer the mask only while the mask itself is
            // selected.
            if (result && PSSelectLayerMask() == 0)
                result = mFilterAPI->WriteLayer(&mDoc, mTransactionLayerID, true);
        }
    }
    // Cleared after a failure too, so the next transaction does not inherit this one's layer or
    // image.
    mTransactionType = mTransactionImage = mTransactionLayerID = 0;
    return result;
}

VXResult CPSCtrlr::CreateLayerMask() {
    VXLayerRef layer = mDoc.doc ? VXDocGetLayerWithID(mDoc.doc, mTransactionLayerID) : nullptr;
    if (!layer) return -1;
    // An existing mask is left alone, with its pixels, and counts as success.
    if (VXLayerGetLayerMask(layer)) return 0;
    // A mask in both documents before its tiles arrive: the host's hides
    // everything until the application's pixels are written into it.
    int32_t remembered = -1;
    // Each step runs only if the ones before it succeeded. The host's layer is selected first
    // because PSAddHideAllMask is given no layer and so depends on the selection.
    VXResult err = PSGetTargetLayerID(remembered);
    if (!err) err = PSSelectLayer(VXLayerGetHostLayerID(layer));
    if (!err) err = VXLayerCreateLayerMask(layer);
    if (!err) err = PSAddHideAllMask();
    if (!err) {
        int32_t tw = 0, th = 0;
        VXDocGetInTileSize(mDoc.doc, &tw, &th);
        // The new channel goes behind those the layer has at this point: with four of them it gets
        // index 4 and the external id "LayerMask-4".
        const int32_t index = int32_t(VXLayerGetChannels(layer).size());
        VXChannelOwner c(VXChannelCreate());
        VXChannelSetBounds(c, VXLayerGetBounds(layer));
        VXChannelSetHostChannelType(c, 0);
        VXChannelSetDepth(c, VXDocGetDepth(mDoc.doc));
        VXChannelSetKind(c, kVXChannelKindLayerMask);
        VXChannelSetIndex(c, index);
        VXChannelSetName(c, "Layer Mask");
        VXChannelSetExternalID(c, ("LayerMask-" + std::to_string(index)).c_str());
        VXChannelSetTileSize(c, tw, th);
        std::vector<VXChannelRef> one{c.get()};
        VXLayerAddChannels(layer, one);
    }
    // The earlier selection is put back after a failure as well. A value of -1 means it was never
    // read, so there is nothing to restore.
    if (remembered != -1) PSSelectLayer(remembered);
    return err;
}

// Duplicates the host's target layer under the requested name, adds the copy to the document at
// the target's index and answers with the copy's id in the document, which is not the host's layer
// id.
VXResult CPSCtrlr::HandleCreateLayer(CHTTPMessage* response) {
    if (!mDoc.doc) return -1;
    std::string name = VXCFStringToStd(mRequest->GetParam(kName));
    // The host takes names of up to 1023 bytes: a longer one is cut, never
    // inside a character.
    if (name.size() > 1023) {
        size_t cut = 1023;
        // name[cut] is the first byte to go. If a three-byte character fills bytes 1022 to 1024,
        // byte 1023 is a continuation byte, so cut moves back to 1022 and the whole character is
        // dropped.
        while (cut > 0 && (uint8_t(name[cut]) & 0xC0) == 0x80)
            --cut;
        name.resize(cut);
    }
    VXLayerRef target = VXDocGetTargetLayer(mDoc.doc);
    const int32_t index = target ? VXDocGetIndexOfLayer(mDoc.doc, target) : -1;
    if (index < 0) return -1;
    if (VXResult err = PSDuplicateTargetLayer(name)) return err;
    int32_t hostID = -1;
    // Read after the duplication, which is expected to leave the copy as the host's target layer.
    if (VXResult err = PSGetTargetLayerID(hostID)) return err;
    if (VXResult err = mFilterAPI->AddLayer(&mDoc, 3, name, hostID, 1, kPSChannelSetTarget, index))
        return err;
    VXLayerRef made = VXDocGetLayerAtIndex(mDoc.doc, index);
    if (!made) return -1;
    CFRef<CFMutableDictionaryRef> out(VXLinkDictCreate());
    VXLinkDictSetInt(out, kLayerID, VXLayerGetID(made));
    response->SetContent(out);
    return 0;
}

VXResult CPSCtrlr::HandleSetSelectionPath(CFDictionaryRef body) {
    if (!body || !mDoc.doc) return -1;
    CFDataRef raw = VXLinkDictGetData(body, kRaw);
    int32_t treatment = 0;
    // A path is a few points a subpath: anything beyond 16 MB is no path.
    if (!raw || CFDataGetLength(raw) > (16 << 20) ||
        !VXLinkDictGetInt(body, kSelectionPathTreatment, &treatment))
        return -1;
    const UInt8* bytes = CFDataGetBytePtr(raw);
    // Copied into the document because the body belongs to the request, which the message thread
    // releases after the answer.
    mDoc.selectionPath.assign(bytes, bytes + CFDataGetLength(raw));
    mDoc.pathTreatment = treatment;
    return mFilterAPI->WriteSelectionPath(&mDoc);
}

// Answers with the application's run info after a round trip through CRunInfo. For types 4 to 8
// and 12 the history is restored now, while the application still waits for the answer, and its
// settings replace those of this run.
VXResult CPSCtrlr::HandleRunCompleted(CFDictionaryRef body, CHTTPMessage* response) {
    CRunInfo* fresh = new CRunInfo;
    if (body) fresh->fromDictionary(body);
    const int32_t type = fresh->mProductType;
    if ((type >= 4 && type <= 8) || type == 12) {
        RestoreHistory();
        mRunInfo->setScriptingParams(fresh->scriptingParams());
    }
    CFRef<CFDictionaryRef> out(fresh->toDictionary());
    fresh->Release();
    if (out) response->SetContent(out);
    return 0;
}

// ---- The visible command ---------------------------------------------------------------------------------

namespace {

// The host calls this through SuspendHistory, and type 11 calls it directly; data is the ProxyRun
// in both cases. It loads recorded settings from the "PrSt" key, runs the controller and stores
// the resulting settings under the same key, so a recorded action can replay them.
PIErr32 RunProxyController(void* data) {
    auto* run = static_cast<ProxyRun*>(data);
    CPSCtrlr* c = new CPSCtrlr(run);
    PIActionParameters* params = run->message ? run->message->actionParameters : nullptr;
    VXResult result = 0;
    try {
        const PIActionDescriptorProcs* d = PSActionDescriptorSuite();
        if (params && params->descriptor) {
            PIBoolean has = 0;
            CFRef<CFDataRef> recorded;
            if (d->HasKey(params->descriptor, PIFourCC("PrSt"), &has) == 0 && has) {
                // The length comes from the action file and decides an allocation, so empty data
                // and anything above 64 MB is ignored. recorded then stays null and the run starts
                // without recorded settings.
                int32_t length = 0;
                if (d->GetDataLength(params->descriptor, PIFourCC("PrSt"), &length) == 0 && length > 0 &&
                    length <= (64 << 20)) {
                    std::vector<uint8_t> bytes(static_cast<size_t>(length));
                    if (d->GetData(params->descriptor, PIFourCC("PrSt"), bytes.data()) == 0)
                        recorded.reset(CFDataCreate(nullptr, bytes.data(), length));
                }
            }
            run->runInfo->setScriptingParams(recorded);
        }
        // Set before Startup, which compares it with kPIDialogDisplay to choose between a replay
        // and a run with the application.
        if (params) run->runInfo->mDisplayOptions = params->playInfo;
        bool proceed = true;
        result = c->Startup(run->runInfo, proceed);
        if (!result && proceed) result = c->Run();
        // Written back after a successful run with the application. A replay leaves proceed false,
        // and the action keeps the settings it was played with. An action without a descriptor
        // gets one first.
        if (!result && proceed && params && run->runInfo->scriptingParams()) {
            if (!params->descriptor) d->Make(&params->descriptor);
            CFDataRef s = run->runInfo->scriptingParams();
            if (params->descriptor)
                d->PutData(params->descriptor, PIFourCC("PrSt"), int32_t(CFDataGetLength(s)),
                           CFDataGetBytePtr(s));
        }
    } catch (...) {
        result = -1;
    }
    // Placed after the catch so that the controller is released on every path, exceptions
    // included.
    c->Release();
    return result;
}

} // namespace

VXResult RunRemotePluginProxy(ProxyRun& run, PIActionsMessage* message) {
    if (!run.runInfo) return kVXErrNullObject;
    run.message = message;
    PIActionParameters* params = message ? message->actionParameters : nullptr;
    try {
        const PIActionDescriptorProcs* d = PSActionDescriptorSuite();
        if (params && params->descriptor) {
            PIBoolean has = 0;
            // A preset command is a question, not a run: it is answered from the descriptor before
            // the host's document is looked at, so it needs no suitable mode.
            if (d->HasKey(params->descriptor, PIFourCC("PcMd"), &has) == 0 && has)
                return AnswerPresetCommand(params->descriptor);
        }
        VXProcessInit();
        DetectHostSignature();
        const std::string name = pluginName(message ? message->d.self : nullptr);
        // Checked before a controller exists or the history is suspended, so a refused document is
        // left unchanged and the user sees which modes the product takes.
        if (run.runInfo->mProductType != 11) {
            int32_t bits = 0;
            if (VXResult err = PSGetDocumentModeBits(bits)) return err;
            if (!PSProductAcceptsMode(run.runInfo->mProductType, bits)) {
                ShowPluginMessage(name, run.runInfo->mProductType == kProductTypeGrowix
                                            ? kPSMessageModesGrowix
                                            : kPSMessageModesRGB);
                return kVXErrPSCancelled;
            }
        }
        std::string path;
        int32_t type = -1;
        bool presetPath = false;
        if (params && params->descriptor && ReadDescriptorPath(params->descriptor, path, type)) {
            CFRef<CFStringRef> text(VXCFStringCreateFromStd(path));
            run.runInfo->setPresetPath(text);
            run.runInfo->mPresetType = type;
            presetPath = true;
        }
        // The preset a script named is used once: the recorded action keeps
        // the settings, not the path.
        auto erasePath = [&] {
            if (presetPath && params && params->descriptor && d->Erase)
                d->Erase(params->descriptor, PIFourCC("Path"));
        };
        // Type 11 changes no document, so its controller runs without the reference to the current
        // document and the suspended history used below.
        if (run.runInfo->mProductType == 11) {
            const VXResult result = RunProxyController(&run);
            erasePath();
            return result;
        }
        const PIActionReferenceProcs* r = PSActionReferenceSuite();
        // Names the host's current document, whose history is to be suspended.
        PSReferenceHolder ref;
        if (PIErr32 err = r->Make(ref.out())) return PSWiden(err);
        if (PIErr32 err = r->PutEnumerated(ref.get(), PIFourCC("Dcmn"), PIFourCC("Ordn"), PIFourCC("Trgt")))
            return PSWiden(err);
        PIZString history = nullptr;
        if (PIErr32 err = PSZStringSuite()->MakeFromCString(name.c_str(), name.size(), &history))
            return PSWiden(err);
        // The host calls RunProxyController before this returns, which is why run may live on the
        // caller's stack. The changes made meanwhile appear as one history step with the plug-in's
        // name.
        PIErr32 err = PSActionControlSuite()->SuspendHistory(ref.get(), RunProxyController, &run, history);
        PSZStringSuite()->Release(history);
        erasePath();
        return PSWiden(err);
    } catch (...) {
        return -1;
    }
}

} // namespace mxps
