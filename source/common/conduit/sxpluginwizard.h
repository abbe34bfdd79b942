#pragma once
// The plug-in wizard: runs a module over the photos a catalog application
// handed over (through the conduit commands) and collects the paths of the
// results it wrote. Six modes: open as layers in the edit module (1), HDR
// merge then edit (2), open in a module (3), pause on the first photo and
// batch the rest with its settings (4), pause on every photo (5), and
// automatic face settings for all photos (6).
//
// One shared object on the GUI thread. Every start that fails finishes the
// run at once (active cleared, the previous module shown again,
// pluginWizardComplete emitted), so a failed start never leaves `active`
// set and the application can always quit.

#include <QList>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>

#include "sxconduitfileoptions.h"
#include "sxconduitneighbours.h"
#include "vx/core/CBaseCore.h"
#include "vx/core/VXResult.h"
#include "vx/framework/VXQtPath.h"

class KMFPreset;
class SXPluginDeactivateInfo;
class SXPluginMgr;
class SXPluginSwitchInfo;
class VXCoreStackDocCtrlr;

// One photo of a run and where its result goes (may be empty).
class SXPluginWizardFileDesc : public CBaseCore {
public:
    explicit SXPluginWizardFileDesc(const QString& source, const QString& output = QString())
        : sourcePath(source), outputPath(output) {}
    VXQtPath sourcePath;
    VXQtPath outputPath;

protected:
    ~SXPluginWizardFileDesc() override = default;
};
using SXPluginWizardFiles = QList<SXPluginWizardFileDesc*>;

// The document saver: writes the module's document to a path through the
// image-format layer (sxconduitimagewriter.h) with the file options. The
// default writes the document manager's target document when it is the
// document to save (the module's edited pixels), else the document's file.
class SXPluginWizardSaver {
public:
    virtual ~SXPluginWizardSaver() = default;
    virtual VXResult save(const VXQtPath& documentPath, const VXQtPath& target,
                          const SXConduitFileOptions& options, bool useOptions, VXQtPath* written);
};

class SXPluginWizard : public QObject {
    Q_OBJECT
public:
    static SXPluginWizard* instance();
    // The application uses the shared wizard; tests may make their own.
    SXPluginWizard();
    ~SXPluginWizard() override;

    // Neighbours (not owned; null restores the default).
    void setPluginMgr(SXPluginMgr* mgr);
    void setSaver(SXPluginWizardSaver* saver);
    void setCatalog(SXConduitCatalog* catalog);
    void setBatch(SXConduitBatch* batch);
    void setHdrMerge(SXConduitHdrMerge* merge) { mHdrMerge.set(merge); }

    VXResult openAsLayers(const SXPluginWizardFiles& files);
    VXResult mergeHdrThenEdit(const SXPluginWizardFiles& files, const QString& moduleID,
                              const QString& personaID, const VXQtPath& target);
    VXResult openInModule(const SXPluginWizardFiles& files, const QString& moduleID,
                          const QString& personaID);
    VXResult pauseOnFirstPhoto(const SXPluginWizardFiles& files, const QString& moduleID,
                               const QString& personaID);
    VXResult pauseOnEveryPhoto(const SXPluginWizardFiles& files, const QString& moduleID,
                               const QString& personaID);
    // Settings made from the first photo's faces (under the shared
    // progress "Creating auto settings"), then the batch over every photo
    // with them: each photo's own faces retouched. 1005 without files; the
    // first photo's load failure or 1007 (nothing batched); else the
    // batch's code, `written` holding what it wrote.
    VXResult autoSettingsForFaces(const SXPluginWizardFiles& files, QList<VXQtPath>* written);
    // The edit settings of a photo with one retouch per face it shows (none
    // for a photo without faces). Any thread; `cancelled` (may be empty) is
    // asked between steps. `faces` (optional) receives the number found.
    static VXResult makeFaceSettings(const VXQtPath& path, const std::function<bool()>& cancelled,
                                     QByteArray* settings, int32_t* faces = nullptr);

    QList<VXQtPath> resultPaths() const { return mResultPaths; }
    bool active() const { return mActive; }
    uint32_t mode() const { return mMode; }
    QString pluginId() const { return mPluginId; }
    QString personaId() const { return mPersonaId; }
    bool stopped() const { return mStopped; }

    // Written by the conduit manager before each run (its host kinds: 2 the
    // catalog application, 6 Capture One).
    static constexpr uint32_t kHostCatalogApplication = 2;
    uint32_t hostKind = 0;
    SXConduitFileOptions fileOptions;

signals:
    void pluginWizardComplete();

public slots:
    void pluginDeactivatedSlot(const SXPluginDeactivateInfo& info);
    void pluginFinishedWithImage();
    void doneProcessingSlot() { finish(); }

private slots:
    void continueBatch();

private:
    void begin(uint32_t mode, const QString& moduleID, const QString& personaID);
    void takeFiles(const SXPluginWizardFiles& files, int count = -1);
    void clearFiles();
    VXResult discoverPhotos(SXPluginSwitchInfo& info, const SXPluginWizardFiles& files);
    VXResult switchToModule(SXPluginSwitchInfo& info);
    // Ends a start that failed: the run is finished and the code returned.
    VXResult failStart(VXResult err);
    void processNext();
    void saveCurrent();
    void saveDoc();
    // Writes the current file through the batch with the settings the
    // resize module handed back; false when that is not the case.
    bool saveWithModuleSettings();
    void finish();
    SXPluginMgr* mgr() const;
    SXConduitCatalog* catalog() const;

    SXPluginWizardFiles mFiles; // each retained
    QList<VXQtPath> mResultPaths;
    VXQtPath mTargetPath;
    QString mPluginId;
    QString mPersonaId;
    QString mReturnPluginId;
    int32_t mNextIndex = 0;
    bool mStopped = false;
    bool mActive = false;
    KMFPreset* mPreset = nullptr;        // retained
    KMFPreset* mAppliedPreset = nullptr; // retained: the settings of the last apply
    uint32_t mOpenMode = 1;
    uint32_t mMode = 0;
    VXCoreStackDocCtrlr* mDocCtrlr = nullptr; // retained
    bool mConnected = false;

    SXNeighbour<SXPluginMgr, SXSharedNeighbour<SXPluginMgr>> mMgr;
    SXNeighbour<SXPluginWizardSaver> mSaver;
    SXNeighbour<SXConduitCatalog> mCatalog;
    SXNeighbour<SXConduitBatch> mBatch;
    SXNeighbour<SXConduitHdrMerge> mHdrMerge;
};
