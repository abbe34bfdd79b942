#pragma once
// The proxy road of the plug-in's visible command: the host's document goes
// to the desktop application as a proxy document, the application's
// requests are served on the host's main thread, and after the run the
// settings it returned resize the host document through the engine
// automation, as one history state.
//
// Threads: RunRemotePluginProxy, the controller's start and run and every
// request handler run on the host's main thread. The wait's worker connects,
// launches and polls; the message thread reads the application's requests
// and hands each to the main thread (VXProcessRunOnMainThread2), waiting
// until it is answered; at most one request is in flight.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "CRemotePluginAPI.h"
#include "CRunInfo.h"
#include "ps_doc_builder.h"
#include "ps_filter_api.h"
#include "vx/core/CBaseCore.h"
#include "vx/hostapi/VXHostAPI.h"
#include "vx/proxysupport/VXProxyWait.h"

namespace mxps {

struct ProxyRun {
    CRunInfo* runInfo = nullptr; // one reference
    PIActionsMessage* message = nullptr;
};

// The visible command's road; 0, -128 (cancelled or refused) or a code.
VXResult RunRemotePluginProxy(ProxyRun& run, PIActionsMessage* message);

class CPSCtrlr : public CBaseCore {
public:
    explicit CPSCtrlr(ProxyRun* run);

    VXResult Startup(CRunInfo* runInfo, bool& proceed);
    VXResult Run();
    VXResult RestoreHistory();
    VXResult ApplyPresetWithEngine(CFDataRef data);

    // The link (wait worker).
    VXResult ConnectToServer(int32_t tries);
    VXResult LaunchRemotePlugin();
    VXResult WaitForServer();
    static void WaitDlgCallback(void* self);
    void MessageThread();
    static void HandleRequestOnMain(void* self);
    void HandleRequest();

    // Bounds of the road (tests may lower them).
    static int32_t sConnectTriesAfterLaunch; // one second apart
    static int32_t sMaxReconnects;

    ProxyRun* mRun = nullptr;
    CRemotePluginAPI* mRemotePluginAPI = nullptr;
    PSProxyDocument mDoc;
    std::thread mMsgThread;
    CHTTPMessage* mRequest = nullptr;
    CHTTPMessage* mResponse = nullptr;
    CRunInfo* mRunInfo = nullptr;
    std::atomic<bool> mWaitDone{false};
    CFilterAPI* mFilterAPI = nullptr;
    int32_t mTransactionType = 0, mTransactionImage = 0, mTransactionLayerID = 0;
    std::mutex mMutex;
    std::condition_variable mCondition;
    int32_t mPendingRequests = 0;
    VXProxyWaitCtrlrRef mWaitDlgCtrlr = nullptr;
    std::atomic<int32_t> mProcessID{0};
    VXProductRef mProduct = nullptr;
    std::string mSnapshotName;
    CFDataRef mResizeData = nullptr;
    std::atomic<bool> mFinished{false};
    std::atomic<bool> mLaunched{false};
    std::atomic<bool> mInUse{false};

private:
    ~CPSCtrlr() override;
    VXResult BuildLayers();
    VXResult BeginImageTransaction(CFDictionaryRef body);
    VXResult EndImageTransaction();
    VXResult HandleTile(bool set, CFDictionaryRef body, CHTTPMessage* response);
    VXResult HandleRunCompleted(CFDictionaryRef body, CHTTPMessage* response);
    VXResult HandleCreateLayer(CHTTPMessage* response);
    VXResult HandleSetSelectionPath(CFDictionaryRef body);
    VXResult CreateLayerMask();
    bool stopRequested() const;
};

} // namespace mxps
