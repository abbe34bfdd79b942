#pragma once
// One filter of an image-editor filter plug-in, as the filter-plug-in
// manager lists it, and its runs on the target layer of a document open in
// the edit module: in process through the filter host library, or out of
// process in the host program, which pulls the layer's tiles through the
// local server and writes them back.
//
// Threads: everything runs on the GUI thread except launchHost, which runs
// on a worker thread while the GUI thread waits in the shared modal
// progress. The fields the worker writes (the run document and the host's
// process id) are guarded by one lock because the host program's requests
// can reach the GUI thread before the worker has returned.

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <mutex>

#include "vx/core/CBaseCore.h"
#include "vx/core/VXResult.h"
#include "vx/document/VXDoc.h"
#include "vx/document/VXLayer.h"
#include "vx/filterhost/VXPSEmulator2.h"
#include "vx/framework/VXQtPath.h"
#include "vx/imaging/VXColorProfile.h"

class PCPhotoshopPluginDlg;
class VXCoreStackDocCtrlr;
class QWidget;

class PCPhotoshopPlugin : public QObject, public CBaseCore {
    Q_OBJECT
public:
    using Completion = std::function<VXResult(PCPhotoshopPlugin*)>;

    // Takes its own references on the plug-in and the entry point; an entry
    // that runs out of process drops them at once (the host program loads
    // the plug-in itself).
    PCPhotoshopPlugin(VXPSPluginRef plugin, VXPSEntryPointRef entryPoint);

    const QString& displayName() const { return mDisplayName; }
    const QString& category() const { return mCategory; }
    const VXQtPath& pluginPath() const { return mPluginPath; }
    const QString& monitorProfileName() const { return mMonitorProfileName; }
    const QString& docName() const { return mDocName; }
    // The run document (borrowed; null outside an out-of-process run).
    VXDocRef document() const;
    int32_t runResult() const { return mRunResult; }
    bool runsOutOfProcess() const { return mRunsOutOfProcess; }
    bool supportsArmMac() const { return mSupportsArmMac; }
    bool supportsIntel64Mac() const { return mSupportsIntel64Mac; }
    int32_t hostProcessId() const;
    PCPhotoshopPluginDlg* runDialog() const;

    // Renders the target layer of the document controller into a new
    // document layer with its colour profile (one reference each for the
    // caller). 1006 without a target layer.
    VXResult exportTargetLayer(VXCoreStackDocCtrlr* docCtrlr, VXLayerRef* outLayer,
                               VXColorProfileRef* outProfile);
    // 0 and the filtered layer with its profile; 1007 when the user
    // cancelled the filter.
    VXResult runInProcess(VXCoreStackDocCtrlr* docCtrlr, VXColorProfileRef monitorProfile, QWidget* parent,
                          VXLayerRef* outLayer, VXColorProfileRef* outProfile);
    // 0 means the host program was started and the run dialog is open.
    VXResult runOutOfProcess(VXCoreStackDocCtrlr* docCtrlr, const QString& monitorProfileName,
                             QWidget* parent, Completion completion);
    // The worker's part of runOutOfProcess (any thread but the GUI thread's
    // modal progress must be running when it ends it).
    VXResult launchHost(VXCoreStackDocCtrlr* docCtrlr);
    VXResult completeRun(int32_t result);
    void endRun();
    // The host program has reported; its end is no longer a surprise.
    void setCompletionPending() { mCompletionPending = true; }

    // The host process `pid` ended (GUI thread): a run still waiting for it
    // ends with the warning; a run already over has it reaped.
    void hostProcessEnded(int32_t pid);

signals:
    void runProcessTerminatedSignal();

public slots:
    void onRunDialogFinished(int result);
    void onApplicationStateChanged(Qt::ApplicationState state);
    void onRunProcessTerminated();

protected:
    ~PCPhotoshopPlugin() override;

private:
    // The one-layer document a filter works on (one reference).
    static VXResult buildDocument(VXLayerRef layer, VXColorProfileRef profile, const QString& name,
                                  VXDocRef* outDoc);
    void disconnectRun();

    VXPSPluginRef mPlugin = nullptr;
    VXPSEntryPointRef mEntryPoint = nullptr;
    QString mDisplayName;
    QString mCategory;
    VXQtPath mPluginPath;
    bool mSupportsArmMac = false;
    bool mSupportsIntel64Mac = false;
    QPointer<PCPhotoshopPluginDlg> mRunDialog;
    Completion mCompletion;
    int32_t mHostProcessId = 0;
    int32_t mRunResult = 0;
    QString mMonitorProfileName;
    QString mDocName;
    VXDocRef mDocument = nullptr;
    bool mRunsOutOfProcess = true;

    mutable std::mutex mRunLock; // mDocument, mHostProcessId
    QPointer<QWidget> mParent;
    bool mCompletionPending = false;
    QMetaObject::Connection mStateConnection;
    QMetaObject::Connection mTerminatedConnection;
};
