#pragma once
// The work of one batch run, on the batch queue's thread: walks the file
// tree folder by folder and, for every file, loads a document, applies the
// batch's module steps one after another, and saves the result under a
// name made by the batch's name rules into the output folder, with the
// output type, quality, colour profile and collision rule of the batch.
//
// Files reach their place safely: the document's save writes a temporary
// file beside the target and moves it over the target in one step, so a
// replaced file (an original too) stays whole until the new one is complete
// and a failed or cancelled write leaves nothing behind; "keep both" first
// creates its name exclusively, so a file that appeared meanwhile is kept
// and the next free name is taken.
//
// A failing file never ends the run: it is logged where it failed, counted
// and reported to the per-file callback. A cancel answer of either progress
// stops the current folder and its parents; the file being worked on ends
// at its next progress check with 1007 (never logged).
//
// One processor serves one run; it is used by the run's thread only.

#include <QList>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>

#include <set>

#include "vx/core/VXFileMgr.h"
#include "vx/core/VXProgress.h"
#include "vx/core/VXResult.h"
#include "vx/document/VXDoc.h"
#include "vx/framework/VXExploreKey.h"
#include "vx/framework/VXQtPath.h"

class KMFPreset;
class SXBatchEntry;
class SXBatchParams;
class SXBatchStep;
class SXDoc;
class SXDocSaveOptions;
class VXNDPresetWrapper;
class VXPhotoLocation;

// The modal progress a run reports to (stage names, a title per file, the
// number of files done); updateStage answers 1007 once the user cancelled.
// Any thread.
class SXBatchProgress {
public:
    virtual ~SXBatchProgress() = default;
    virtual void beginStage(const QString& name, int32_t length) = 0;
    virtual void setStageName(const QString& name) = 0;
    virtual void setTitle(const QString& title) = 0;
    virtual VXResult updateStage(int32_t value) = 0;
};

// What a run asks of the module plug-ins. The application's answers go to
// the module manager; tests install their own.
class SXBatchModules {
public:
    virtual ~SXBatchModules() = default;
    // Whether a module of the identifier exists, and its display name.
    virtual bool findModule(const QString& id, QString* displayName);
    // The module's batch apply over the document.
    virtual VXResult applyInBatch(const QString& id, SXDoc* doc, KMFPreset* preset, int32_t threads,
                                  VXProgress* progress, const QString& outputFolder,
                                  const QString& colorProfileName);
    // A file was saved (told to every module on the GUI thread, not waited
    // for).
    virtual void docDidSave(const VXQtPath& path);
    // The module that is current (the GUI thread's value).
    virtual QString currentModuleID();

    // The application's answers (shared, never freed).
    static SXBatchModules* application();
};

class SXBatchFolderProcessor {
public:
    using FileDoneCallback = std::function<void(SXBatchEntry* entry, VXResult status)>;

    SXBatchFolderProcessor();
    virtual ~SXBatchFolderProcessor();
    SXBatchFolderProcessor(const SXBatchFolderProcessor&) = delete;
    SXBatchFolderProcessor& operator=(const SXBatchFolderProcessor&) = delete;

    void setOpenDocEntry(SXBatchEntry* entry);
    void setProgress(VXProgress* progress);
    void setThreadCount(int32_t count) { threadCount = count > 0 ? count : 1; }
    void setRenderFlag(bool flag) { renderFlag = flag; }
    void setFileDoneCallback(FileDoneCallback callback) { fileDoneCallback = std::move(callback); }
    void setModules(SXBatchModules* modules) { mModules = modules ? modules : SXBatchModules::application(); }

    VXResult processFolder(SXBatchParams* params, SXBatchEntry* folderEntry, const VXQtPath& outputFolder,
                           SXBatchProgress* outerProgress);
    VXResult processFile(SXBatchParams* params, SXBatchEntry* folderEntry, SXBatchEntry* fileEntry,
                         const VXQtPath& outputFolder, SXBatchProgress* outerProgress);
    VXResult applyStep(SXBatchParams* params, VXPhotoLocation* location, SXBatchStep* step, SXDoc* doc);

    // Turning an input into a document (*outDoc holds one reference).
    // *fromEditCache (when given) says the document is the photo's kept
    // rendering of its saved edit settings: nothing is to develop them.
    VXResult loadInput(SXBatchParams* params, VXPhotoLocation* location, bool rawPhoto, VXProgress* progress,
                       SXDoc** outDoc, bool* fromEditCache = nullptr);
    // The photo's kept rendering of its saved edit settings (the export
    // cache), when the batch renders those settings and the rendering is at
    // least as large as the batch's sizing needs; null otherwise.
    VXResult loadFromEditCache(SXBatchParams* params, VXPhotoLocation* location, VXProgress* progress,
                               VXDocRef* outDoc);
    VXResult renderSourceDocument(SXBatchParams* params, VXProgress* progress, SXDoc** outDoc);
    VXResult makeDocFromComposite(VXDocRef doc, SXDoc** outDoc);
    // The edit settings saved in the catalog for the photo, as photo
    // settings (`outWrapper` stays null when it has none).
    VXResult savedEditSettings(VXPhotoLocation* location, VXNDPresetWrapper** outWrapper);
    VXResult developWithSettings(SXBatchParams* params, SXDoc* doc, VXNDPresetWrapper* wrapper,
                                 bool renderFlag, int32_t threads, VXProgress* progress);

    VXResult saveResult(SXBatchParams* params, SXDoc* doc, SXBatchEntry* entry, const VXQtPath& outputFolder,
                        VXProgress* progress);
    void setProgressTitle(SXBatchProgress* outerProgress, const QString& prefix, const QString& fileName);

    // The output file name and type for an entry (base name from the rules,
    // cleaned; extension by the output type or the source's). 0, or 1003 for
    // an unknown type, 1005 for an empty name.
    VXResult outputName(SXBatchParams* params, SXBatchEntry* entry, const VXExploreKey& key,
                        QString* fileName, int32_t* fileType);

    int32_t threadCount = 1;
    int32_t totalFiles = 0;
    // One more than the files finished without error (the title's "n of").
    std::atomic<int32_t> doneCount{1};
    std::atomic<int32_t> errorCount{0};
    // Files written under a free name because the name held a photo of this
    // batch (or a file the batch wrote) that Replace may not take.
    std::atomic<int32_t> keptCount{0};
    bool renderFlag = false;
    QList<VXQtPath> savedPaths;
    FileDoneCallback fileDoneCallback;

private:
    VXResult countFolderAsFailed(SXBatchEntry* folderEntry);
    // Creates the file exclusively (empty), taking the next free name while
    // the name is taken.
    VXResult reserveName(VXQtPath* target);
    VXResult checkDocument(SXBatchParams* params, VXDocRef doc, VXPhotoLocation* location);
    // Notes every photo of the tree once (one stat each), before the first
    // file is written.
    void protectSources(SXBatchEntry* folderEntry);
    // Replace may not write over the file at `target`: a photo of the batch
    // other than `own` (over the originals, a photo's own file is replaced
    // by design), or a file the batch wrote.
    bool mustKeep(const VXQtPath& target, const VXQtPath& own, bool overOriginals);

    SXBatchEntry* mOpenDocEntry = nullptr; // retained
    VXProgress* mProgress = nullptr;       // retained
    SXBatchModules* mModules;
    bool mSourcesKnown = false;
    std::set<VXFileMgr::FileIdentity> mSources;
    std::set<VXFileMgr::FileIdentity> mWritten;
};
