#pragma once
// The application's side of a proxy session with the image-editor filter
// plug-in: it answers the plug-in's requests on route "plugin_proxy",
// turns "run_plugin" into an open document and a switch to the module the
// plug-in asked for, and when that module is left sends the result back and
// ends the session. Everything here runs on the GUI thread; the document is
// read from the plug-in on an SXProxyDoc thread under the shared progress.
//
// What it needs of the rest of the application (the main window, the
// document manager, the module plug-in manager) comes through SXProxyHost,
// so the manager runs, and is tested, before all of those exist.

#include <QObject>
#include <QString>

#include <functional>

#include "CProxyPluginAPI.h"
#include "CRunInfo.h"
#include "vx/core/VXResult.h"
#include "vx/document/VXDoc.h"
#include "vx/framework/VXQtServer.h"

class KMFPreset;
class SXPluginSwitchInfo;

// The application's answers to the proxy manager. An empty function takes
// the default given beside it.
struct SXProxyHost {
    std::function<bool()> finishedLaunching;   // false
    std::function<bool()> minimisedToStayOpen; // false
    std::function<bool()> hasOpenDocuments;    // false
    std::function<void()> quit;                // QCoreApplication::quit
    std::function<void()> bringToFront;        // nothing
    std::function<void()> repaint;             // nothing
    // Opens the document built from the host as a new document of the main
    // window (the document manager's openDocHandle): 1025 until one is given.
    std::function<VXResult(VXDocRef)> openDocument;
    // The main window's target document after the open (not retained).
    std::function<VXDocRef()> targetDocument; // the document last opened
    // Module switch and end of the edit run: the module plug-in manager's.
    std::function<bool(SXPluginSwitchInfo&)> switchToPlugin;
    std::function<void(int exitMode)> endEditSession;
    // Asks the user a question (title, text, informative text) and answers
    // true for Save / OK: through the dialog seam.
    std::function<bool(const QString&, const QString&, const QString&)> askSave;
    std::function<void(const QString&, const QString&, const QString&)> showError;
    // Whether the read runs on its own thread under the shared progress
    // (true), or on the calling thread.
    std::function<bool()> useModalProgress;
    // The settings PhotoshopTargetLayer (write lower layers to new host
    // layers) and PhotoshopStartWithLastUsedSettings: true.
    std::function<bool()> createHostLayers;
    std::function<bool()> startWithLastUsedSettings;
};

class SXProxyMgr : public QObject {
    Q_OBJECT
public:
    static SXProxyMgr* instance();
    void setHost(const SXProxyHost& host);
    const SXProxyHost& host() const { return mHost; }

    // Every request whose URI is "plugin_proxy", on the GUI thread.
    void handleServerRequest(const VXQtServerMsg& message);

    // Called when the module of the session is left: 2 apply, anything else
    // cancel. Always ends the session; whenever the link still stands the
    // plug-in gets "proxy_finished", with a non-zero "plugin_result" when
    // anything failed, so it never waits for ever.
    VXResult finishSession(int result);
    void storeSessionSettings(KMFPreset* preset);

    CRunInfo* runInfo() const { return mRunInfo; }
    bool sessionRunning() const { return mRunInfo != nullptr; }
    QString pluginID() const { return mPluginID; }
    bool appliesToTargetLayer() const;
    bool isAutomation() const;
    bool hasSessionSettings() const;
    int32_t hostID() const;
    bool hostSupportsResize() const;
    bool isHostAffinity() const;
    bool isHostFileBased() const;
    bool isHostPaintShop() const;
    bool targetIsSmartObject() const;

    static QByteArray combinedSettingsData(KMFPreset* preset);
    // A new preset from settings data (the caller releases it): 0, or 1040
    // when combined data does not hold together.
    static VXResult parseSettingsData(CFDataRef data, KMFPreset** outPreset);
    // The host document's file name only: a peer's path never names where
    // our temporary files go.
    static QString temporaryNameFor(const QString& hostPath);
    // Where the run's product keeps its first recently used preset (the file
    // need not exist); empty when the product or its preset extension is
    // unknown.
    static QString recentlyUsedPresetPath(CRunInfo* run);

    // The session's layer ids (tests read them).
    int32_t hostTargetLayerID() const { return mHostTargetLayerID; }
    int32_t docTargetLayerID() const { return mDocTargetLayerID; }
    int32_t layerBelowTargetID() const { return mLayerBelowTargetID; }
    int32_t layerAboveTargetID() const { return mLayerAboveTargetID; }
    VXResult lastLoadResult() const { return mLastLoadResult; }
    CProxyPluginAPI* api() const { return mApi; }

    // Ends whatever session there is without talking to the plug-in (tests,
    // shutdown).
    void resetSession();

signals:
    void sessionStarted();
    void documentLoaded(int result);
    void sessionFinished(int result);

public slots:
    void runPluginSlot();
    void applyChangesTimerSlot();

private:
    SXProxyMgr();
    VXResult loadDocument();
    // Ends a session that failed before a module took it: the plug-in gets
    // "proxy_finished" with a non-zero result (the reason, logged already)
    // and the session is over. The open document stays.
    void abandonSession(VXResult reason);
    void deleteTempDoc();
    void clearSession();

    SXProxyHost mHost;
    QString mPluginID;
    CProxyPluginAPI* mApi = nullptr;
    CRunInfo* mRunInfo = nullptr;
    int32_t mLayerBelowTargetID = -1;
    int32_t mLayerAboveTargetID = -1;
    int32_t mHostTargetLayerID = -1;
    int32_t mDocTargetLayerID = -1;
    QString mTempDocPath;
    VXDocRef mLastDoc = nullptr; // the document last opened (held for the default target query)
    VXResult mLastLoadResult = kVXNoErr;
};
