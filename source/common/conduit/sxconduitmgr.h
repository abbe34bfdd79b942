#pragma once
// The conduit manager: answers the conduit commands that the catalog
// application's stub (and other host bridges) send to the local server on
// the route "layers" (every "layers" command but "ping" and "instance"). A
// session names photos and output paths, starts the plug-in wizard in one
// of its run modes, reports its status while the host polls, hands back the
// result paths and finally quits or minimises the application. The
// commands "send_meta" and "send_collection" carry catalog data from the
// catalog application during a migration (sxconduitmeta.cpp).
//
// One shared object on the GUI thread; the local server hands requests over
// while its thread waits. Runs are queued with zero-time timers so the
// host's request is answered before the wizard takes over.
//
// What comes from a peer is checked before it steers anything: output paths
// must be absolute with an existing parent, a sidecar name built from a
// peer's photo id refuses separators, "..", NUL and control characters,
// and the photo of "send_meta" must be an existing file. A refused request
// gets the integer "result" (the code) in its reply and changes nothing.

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>

#include "sxconduitfileoptions.h"
#include "sxconduitneighbours.h"
#include "vx/core/VXResult.h"
#include "vx/corefoundation/CFBase.h"
#include "vx/framework/VXQtPath.h"
#include "vx/ipc/VXHttpMessage.h"

class SXPluginMgr;
class SXPluginWizard;
class VXQtServerMsg;

class SXConduitMgr : public QObject {
    Q_OBJECT
public:
    enum Status : int32_t { kIdle = 0, kReadyForEditing = 2, kRunning = 3, kDone = 4, kCancelled = 5 };
    enum HostKind : int32_t { kHostNone = 0, kHostLightroom = 2, kHostCaptureOne = 6 };

    static SXConduitMgr* instance();
    // The application uses the shared manager; tests may make their own.
    SXConduitMgr();
    ~SXConduitMgr() override;

    // Neighbours (not owned; null restores the default).
    void setHost(SXConduitHost* host);
    void setCatalog(SXConduitCatalog* catalog);
    void setAlbums(SXConduitAlbums* albums);
    void setMigrationCache(SXConduitMigrationCache* cache);
    void setBatch(SXConduitBatch* batch);
    void setPluginMgr(SXPluginMgr* mgr);
    void setWizard(SXPluginWizard* wizard);
    SXPluginWizard* wizard() const;

    // The dispatcher. Fills the response; returns the handler's code (also
    // logged, and set as "result" in the reply when it is not 0).
    VXResult handleServerRequest(VXQtServerMsg* message);
    VXResult handleRequest(VXHttpMessageRef request, VXHttpMessageRef response);
    // The commands of the table, in its order.
    static QStringList commandNames();

    static int32_t hostKindFromRequest(VXHttpMessageRef request);
    bool isHostLightroom() const { return mHostKind == kHostLightroom; }
    bool isHostCaptureOne() const { return mHostKind == kHostCaptureOne; }
    int32_t hostKind() const { return mHostKind; }
    int32_t status() const { return mStatus; }
    bool isProcessing() const { return mProcessing; }
    bool migrationInvoked() const { return mMigrationInvoked; }
    bool autoQuit() const { return mAutoQuit; }
    bool quitPending() const { return mQuitPending; }
    void setCancelled() { mStatus = kCancelled; }
    bool isCancelled() const { return mStatus == kCancelled; }
    void bringHostToFront();
    // Quit, or minimise when the settings ask to stay open (the host's).
    void quitApplication();
    bool isPluginAvailable(const QString& id) const;
    QString pluginID() const { return mPluginID; }
    QString personality() const { return mPersonality; }
    QList<VXQtPath> resultPaths() const { return mResultPaths; }
    VXQtPath savePath() const { return mSavePath; }
    const SXConduitFileOptions& fileOptions() const { return mFileOptions; }
    QHash<QString, QString> versionGuids() const { return mVersionGuids; }

    // --- Catalog data (sxconduitmeta.cpp) ------------------------------------
    VXResult createVersion(const VXExploreKey& photo, SXConduitCatalogItem* out);
    VXResult uniqueVersionName(QString* out, const SXConduitCatalogItem& photo);
    VXResult existingVersionNames(const SXConduitCatalogItem& photo, QStringList* names);
    static VXResult versionNumber(const QString& photoName, const QString& versionName, int* number);
    VXResult copyMetadataToVersion(const VXExploreKey& photo, const SXConduitCatalogItem& version);
    // The sidecar of "send_meta" for a photo: its folder and base name, with
    // "-version" and the copy's id for a virtual copy, and ".varnelx". 1005
    // when the id would leave the folder or is not plain text.
    static VXResult sidecarPathForPhoto(const VXQtPath& photo, const QString& lrId, VXQtPath* out);
    // The next album name to try after a taken one ("Trip" -> "Trip_1",
    // "Trip_9" -> "Trip_10").
    static QString nextAlbumName(const QString& taken);

signals:
    // The application should quit (or minimise); the host does it.
    void quitRequested();

public slots:
    void pluginWizardComplete();
    void doneProcessingSlot();
    void progressCanceledSlot() { mStatus = kCancelled; }
    void conduitSessionCompletedDeferredSlot();
    void onDocumentReadyForEditing() { mStatus = kReadyForEditing; }
    void onDocumentConduitCancel() { mStatus = kCancelled; }

private:
    struct Command;
    using Handler = VXResult (SXConduitMgr::*)(VXHttpMessageRef, CFMutableDictionaryRef);
    struct Command {
        const char* name;
        Handler handler;
    };
    static const Command kCommands[];

    VXResult handleOpenLayersStart(VXHttpMessageRef request, CFMutableDictionaryRef reply);
    VXResult handleOpenLayersAsBrowse(VXHttpMessageRef request, CFMutableDictionaryRef reply);
    VXResult handleOpenBrowse(VXHttpMessageRef request, CFMutableDictionaryRef reply);
    VXResult handleCheckLoadStatus(VXHttpMessageRef request, CFMutableDictionaryRef reply);
    VXResult handleCheckConduitStatus(VXHttpMessageRef request, CFMutableDictionaryRef reply);
    VXResult handleSendMeta(VXHttpMessageRef request, CFMutableDictionaryRef reply);
    VXResult handleSendCollection(VXHttpMessageRef request, CFMutableDictionaryRef reply);
    VXResult handleCancel(VXHttpMessageRef request, CFMutableDictionaryRef reply);
    VXResult handleFileSaveInfo(VXHttpMessageRef request, CFMutableDictionaryRef reply);
    VXResult handleOpenAsLayers(VXHttpMessageRef request, CFMutableDictionaryRef reply);
    VXResult handleEditSingleImage(VXHttpMessageRef request, CFMutableDictionaryRef reply);
    VXResult handlePauseOnFirstPhoto(VXHttpMessageRef request, CFMutableDictionaryRef reply);
    VXResult handlePauseOnEveryPhoto(VXHttpMessageRef request, CFMutableDictionaryRef reply);
    VXResult handleAutoFaces(VXHttpMessageRef request, CFMutableDictionaryRef reply);
    VXResult handleGetResultPaths(VXHttpMessageRef request, CFMutableDictionaryRef reply);
    VXResult handleSetAutoQuit(VXHttpMessageRef request, CFMutableDictionaryRef reply);
    VXResult handleQuit(VXHttpMessageRef request, CFMutableDictionaryRef reply);

    enum class RunKind { OpenAsLayers, EditSingle, PauseFirst, PauseEvery, AutoFaces };
    VXResult startRun(RunKind kind, VXHttpMessageRef request);
    void runQueued(RunKind kind);
    VXResult takeOptions(VXHttpMessageRef request);
    void takeModule(VXHttpMessageRef request);
    VXResult takeFiles(VXHttpMessageRef request, QList<QPair<QString, QString>>* files) const;
    bool pluginInUse() const;
    void addEditOptions(CFMutableDictionaryRef reply) const;
    VXResult sendMetaBody(CFDictionaryRef body, const VXQtPath& photo);

    SXConduitHost* host() const;
    SXConduitCatalog* catalog() const;
    SXConduitAlbums* albums() const;
    SXConduitMigrationCache* migrationCache() const;
    SXConduitBatch* batch() const;
    SXPluginMgr* mgr() const;

    QString mPluginID;
    QString mPersonality;
    QString mReturnPluginID;
    QList<QPair<QString, QString>> mFiles; // source path and output path (may be empty)
    QList<VXQtPath> mResultPaths;
    QHash<QString, QString> mVersionGuids;
    bool mHaveVersionGuids = false;
    VXQtPath mSavePath;
    bool mProcessing = false;
    bool mLoading = false;
    int32_t mStatus = kIdle;
    int32_t mHostKind = kHostNone;
    bool mQuitPending = false;
    // A finished session's quit waits until the peer has taken the result
    // paths (or a few seconds passed): the peer asks for them after it saw
    // the session done.
    void quitOnceResultsTaken();
    void quitNow();
    bool mQuitWaitsForResults = false;
    bool mMigrationInvoked = false;
    bool mAutoQuit = true;
    SXConduitFileOptions mFileOptions;
    bool mWizardConnected = false;

    SXNeighbour<SXConduitHost> mHost;
    SXNeighbour<SXConduitCatalog> mCatalog;
    SXNeighbour<SXConduitAlbums> mAlbums;
    SXNeighbour<SXConduitMigrationCache> mMigrationCache;
    SXNeighbour<SXConduitBatch> mBatch;
    SXNeighbour<SXPluginMgr, SXSharedNeighbour<SXPluginMgr>> mMgr;
    SXNeighbour<SXPluginWizard, SXSharedNeighbour<SXPluginWizard>> mWizard;
};
