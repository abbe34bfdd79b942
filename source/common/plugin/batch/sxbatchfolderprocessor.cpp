/*
 * Runs a batch over a tree of folder and file entries: each photo is loaded, passed through the
 * batch's steps and written. processFolder walks the tree and calls processFile, which obtains a
 * document from the open one, a source document, the edit cache or the photo file, sends it
 * through applyStep and ends in saveResult. The first processFolder call must receive the complete
 * tree, because it records the source files that later saves must not overwrite. Done, failed and
 * kept counts and the set of written files build up across calls, so one processor serves one run.
 */
#include "sxbatchfolderprocessor.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QScopeGuard>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <cmath>
#include <cstdio>

#include "SXDoc.h"
#include "SXDocMgr.h"
#include "SXDocSaveOptions.h"
#include "SXPhotoBuilder.h"
#include "SXRenameEngine.h"
#include "SXStackDocBuilder.h"
#include "sxbatchentry.h"
#include "vx/corefoundation/CFString.h"
#include "vx/corefoundation/CFDictionary.h"
#include "vx/framework/VXExportCacheMgr.h"
#include "vx/framework/VXExploreService.h"
#include "sxresizepreset.h"
#include "sxbatchcf.h"
#include "sxbatchparams.h"
#include "sxpluginmgr.h"
#include "vx/core/VXLog.h"
#include "vx/core/VXProcess.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/document/VXLayer.h"
#include "vx/document/VXMetaData.h"
#include "vx/framework/VXPhotoLocation.h"
#include "vx/framework/VXNDService.h"
#include "vx/imageformats/VXImageFormat.h"
#include "vx/moduleframework/KMFPluginInterface.h"
#include "vx/moduleframework/KMFPreset.h"
#include "vx/os/VXFileSys.h"

namespace {

constexpr const char* kCategory = "Batch";

QString tr(const char* text) {
    return QCoreApplication::translate("SXBatchFolderProcessor", text);
}

QByteArray urlText(const VXQtPath& path) {
    return path.toUrl().toString().toUtf8();
}

void logNotSupported(const VXQtPath& path) {
    VXLogWithParams(0, kCategory, 0, "(Export) The file %s is not supported", urlText(path).constData());
}

// The module manager's face of a batch document: the module's batch apply
// reads the framework document through it.
class BatchDocFace : public SXPluginDoc {
public:
    // The document is borrowed: the face lives on the stack of applyInBatch and must not outlast
    // the caller's reference.
    explicit BatchDocFace(SXDoc* doc) : mDoc(doc) {}
    QString returnPluginID() const override { return QString(); }
    bool closeOnLeave() const override { return false; }
    void setCloseOnLeave(bool) override {}
    VXExploreKey exploreKey() const override { return mDoc->exploreKey(); }
    VXQtPath path() const override { return mDoc->path(); }
    VXQtPath openedPath() const override { return mDoc->sourcePath(); }
    void setOpenedPath(const VXQtPath&) override {}
    bool extendedDataFlag() const override {
        return mDoc->document() && VXDocGetOptions(mDoc->document()) == 2;
    }
    int32_t originalDepth() const override {
        // An original depth of 0 counts as not recorded, and the current depth stands in for it.
        return mDoc->originalDepth() ? mDoc->originalDepth() : mDoc->depth();
    }
    KMFDoc* kmfDoc() override { return mDoc; }

private:
    SXDoc* mDoc;
};

// Runs `work` on the GUI thread and waits for it: documents, the host
// module and the module manager belong to that thread. Called there (or
// without an application) it runs at once.
void onGuiThread(const std::function<void()>& work) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        work();
        return;
    }
    // A blocking call to one's own thread would wait for itself, which is why the GUI thread was
    // handled above. The wait also lets the callers capture locals by reference. The GUI thread
    // must keep its event loop running and must not itself be waiting for the batch thread, or
    // neither goes on.
    QMetaObject::invokeMethod(app, work, Qt::BlockingQueuedConnection);
}

// The document manager's target document with one reference for the
// caller; null when there is none.
SXDoc* targetDocumentCopy() {
    SXDoc* target = nullptr;
    onGuiThread([&target] {
        target = SXDoc::targetDocument();
        // Retained inside the GUI-thread call, so the document cannot be let go there between
        // being read and being held.
        if (target) target->AddRef();
    });
    return target;
}

// The first extension of a format type; empty for a type without one.
QString extensionForType(int32_t type) {
    const std::vector<std::string> exts = VXImageFormatDescGetExtensionsByType(type);
    return exts.empty() ? QString() : QString::fromStdString(exts.front());
}

bool canWriteType(int32_t type) {
    for (const VXImageFormatDesc& desc : VXImageFormatGetImageFormatDescs())
        if (desc.type == type) return desc.canWrite;
    return false;
}

// Raw sources (the format library's 5 and 9, and this build's camera raw
// code) are written in the batch's raw output type.
bool isRawType(int32_t type) {
    return type == 5 || type == kVXImageFormatDNG || type == kVXImageFormatCameraRaw;
}

} // namespace

// --- Modules ---------------------------------------------------------------------------

bool SXBatchModules::findModule(const QString& id, QString* displayName) {
    SXPluginMgr* mgr = SXPluginMgr::instance();
    if (!mgr || !mgr->pluginWithID(id)) return false;
    if (displayName) *displayName = mgr->pluginDisplayName(id);
    return true;
}

// Needs an existing plugin manager. processFile asks findModule first, which answers false when
// there is none.
VXResult SXBatchModules::applyInBatch(const QString& id, SXDoc* doc, KMFPreset* preset, int32_t threads,
                                      VXProgress* progress, const QString& outputFolder,
                                      const QString& colorProfileName) {
    BatchDocFace face(doc);
    return SXPluginMgr::instance()->applyInBatch(id, &face, preset, threads, progress, outputFolder,
                                                 colorProfileName);
}

void SXBatchModules::docDidSave(const VXQtPath& path) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    // Queued, so the save does not wait for the listeners. The path is captured by value because
    // the caller's variable may be gone when the message is sent.
    QMetaObject::invokeMethod(
        app,
        [path] {
            KMFDocSaveMsg message;
            message.path = path.toString();
            message.displayName = path.filename();
            SXPluginMgr::instance()->notifyDocDidSave(message);
        },
        Qt::QueuedConnection);
}

QString SXBatchModules::currentModuleID() {
    return SXPluginMgr::instance()->currentPluginID();
}

// One shared object, created on first use; processors borrow it and do not delete it.
SXBatchModules* SXBatchModules::application() {
    static SXBatchModules modules;
    return &modules;
}

// --- The processor ---------------------------------------------------------------------

SXBatchFolderProcessor::SXBatchFolderProcessor()
    : threadCount(std::max(1, VXProcessGetNumProcessors())), mModules(SXBatchModules::application()) {}

SXBatchFolderProcessor::~SXBatchFolderProcessor() {
    setOpenDocEntry(nullptr);
    setProgress(nullptr);
    savedPaths.clear();
    fileDoneCallback = nullptr;
}

void SXBatchFolderProcessor::setOpenDocEntry(SXBatchEntry* entry) {
    // Retain first, release second: setting the entry already held must not drop its last
    // reference.
    if (entry) entry->AddRef();
    if (mOpenDocEntry) mOpenDocEntry->Release();
    mOpenDocEntry = entry;
}

void SXBatchFolderProcessor::setProgress(VXProgress* progress) {
    if (progress) VXProgressRetain(progress);
    if (mProgress) VXProgressRelease(mProgress);
    mProgress = progress;
}

void SXBatchFolderProcessor::setProgressTitle(SXBatchProgress* outerProgress, const QString& prefix,
                                              const QString& fileName) {
    (void)prefix; // the stage name carries it
    if (!outerProgress) return;
    // Each arg call fills the lowest marker left, so the file name goes to %1 and the two counts
    // to %2 and %3: a.jpg with 3 done of 10 reads (3 of 10) a.jpg. Numbered markers let a
    // translation change the order.
    outerProgress->setTitle(tr("(%2 of %3) %1").arg(fileName).arg(doneCount.load()).arg(totalFiles));
}

// Goes down through subfolders too, since their output would have sat below the folder that could
// not be made. Each file is reported once with -1, and the answer is success so that the walk
// continues elsewhere.
VXResult SXBatchFolderProcessor::countFolderAsFailed(SXBatchEntry* folderEntry) {
    for (SXBatchEntry* child : folderEntry->children()) {
        if (child->kind == SXBatchEntry::kFile) {
            ++errorCount;
            if (fileDoneCallback) fileDoneCallback(child, -1);
        } else {
            countFolderAsFailed(child);
        }
    }
    return kVXNoErr;
}

void SXBatchFolderProcessor::protectSources(SXBatchEntry* folderEntry) {
    for (SXBatchEntry* child : folderEntry->children()) {
        if (child->kind == SXBatchEntry::kFolder) {
            protectSources(child);
            continue;
        }
        // Two identities are recorded for each photo, with the second argument true and false, so
        // that a photo reached through a link is protected both as the file it leads to and as the
        // link itself. A file that cannot be identified is left out.
        const std::string path = QFile::encodeName(child->fullPath().toString()).toStdString();
        const VXFileMgr::FileIdentity target = VXFileMgr::identityOf(path, true);
        if (target.valid()) mSources.insert(target);
        const VXFileMgr::FileIdentity link = VXFileMgr::identityOf(path, false);
        if (link.valid()) mSources.insert(link);
    }
}

bool SXBatchFolderProcessor::mustKeep(const VXQtPath& target, const VXQtPath& own, bool overOriginals) {
    const std::string path = QFile::encodeName(target.toString()).toStdString();
    const VXFileMgr::FileIdentity there = VXFileMgr::identityOf(path, true);
    // Nothing at that name, so there is nothing to protect.
    if (!there.valid()) return false;
    if (mWritten.count(there)) return true;
    if (!mSources.count(there) && !mSources.count(VXFileMgr::identityOf(path, false))) return false;
    // Compared by file identity and not by text, so two spellings of one path count as the same
    // photo.
    return !(overOriginals &&
             VXFileMgr::identityOf(QFile::encodeName(own.toString()).toStdString(), true) == there);
}

VXResult SXBatchFolderProcessor::processFolder(SXBatchParams* params, SXBatchEntry* folderEntry,
                                               const VXQtPath& outputFolder, SXBatchProgress* outerProgress) {
    if (!params || !folderEntry) return VXLogEvent(kVXErrInternal, __FILE__, __LINE__);
    if (!mSourcesKnown) {
        // The first call gets the whole tree: its photos are known before
        // anything is written.
        mSourcesKnown = true;
        protectSources(folderEntry);
    }
    // A copy of the list with a reference on each child: the entries stay valid to the end of the
    // loop even if the tree is changed or released meanwhile. The guard gives the references back
    // on every way out, early returns included.
    const QList<SXBatchEntry*> children = folderEntry->children();
    for (SXBatchEntry* child : children)
        child->AddRef();
    auto release = qScopeGuard([&children] {
        for (SXBatchEntry* child : children)
            child->Release();
    });
    // An answer other than zero ends this folder and, through the recursion, the folders above it.
    if (outerProgress)
        if (VXResult answer = outerProgress->updateStage(doneCount - 1)) return answer;

    // The folder is made only for files of its own: a folder whose files all
    // sit in subfolders, or an empty one, gives no empty output folder.
    bool hasFiles = false;
    for (SXBatchEntry* child : children)
        hasFiles = hasFiles || child->kind == SXBatchEntry::kFile;
    // mkpath creates missing parents as well, so a nested output folder needs no earlier call for
    // the level above. An empty output folder is left alone, since saveResult then writes beside
    // the source.
    if (hasFiles && !outputFolder.isEmpty() && !QFileInfo(outputFolder.toString()).isDir()) {
        if (!QDir().mkpath(outputFolder.toString())) {
            VXLogWithParams(0, kCategory, -1, "(Export) The folder %s could not be created.",
                            urlText(outputFolder).constData());
            VXLogEvent(-1, __FILE__, __LINE__);
            // Every file that would have gone there is counted as failed;
            // the other folders go on.
            return countFolderAsFailed(folderEntry);
        }
    }
    for (SXBatchEntry* child : children) {
        if (child->kind == SXBatchEntry::kFolder) {
            // With matching on, the subfolder trip of a batch going to /out writes to /out/trip;
            // with it off, the files of all levels meet in /out. An empty output folder stays
            // empty all the way down.
            const VXQtPath childOutput = params->matchSourceFolders && !outputFolder.isEmpty()
                                             ? outputFolder.append(child->baseName, true)
                                             : outputFolder;
            if (VXResult err = processFolder(params, child, childOutput, outerProgress)) return err;
        } else {
            // The result is not looked at, so one failed photo does not end the batch. A cancel
            // comes back through updateStage below.
            processFile(params, folderEntry, child, outputFolder, outerProgress);
        }
        if (outerProgress)
            if (VXResult answer = outerProgress->updateStage(doneCount - 1)) return answer;
    }
    return kVXNoErr;
}

// Takes one entry from loading to saving. Once failed or ended is set, the later stages are passed
// over, and the code after them does the counting. The document made on the way is owned here and
// released at the end, whatever the outcome.
VXResult SXBatchFolderProcessor::processFile(SXBatchParams* params, SXBatchEntry* folderEntry,
                                             SXBatchEntry* fileEntry, const VXQtPath& outputFolder,
                                             SXBatchProgress* outerProgress) {
    VXResult status = kVXNoErr;
    SXDoc* doc = nullptr;
    bool failed = false;
    bool ended = false; // cancelled or finished without a file
    const QString name = fileEntry ? fileEntry->displayName() : QString();
    const VXQtPath inputPath = (folderEntry ? folderEntry->path : VXQtPath()).append(name);
    VXPhotoLocation* location = fileEntry ? fileEntry->location() : nullptr;
    SXBatchSource* source = params ? params->source() : nullptr;

    auto stage = [&](const QString& stageName) {
        if (!outerProgress) return;
        outerProgress->setStageName(stageName);
        setProgressTitle(outerProgress, stageName, name);
    };

    if (!fileEntry || !params) {
        status = VXLogEvent(kVXErrInternal, __FILE__, __LINE__);
        failed = true;
    } else if (fileEntry == mOpenDocEntry) {
        // This entry stands for the document open in the application: it is saved in its present
        // state, without loading the file or running the steps.
        stage(tr("Saving"));
        SXDoc* target = targetDocumentCopy();
        if (!target) {
            // With no document open there is nothing to save. The entry counts as done, and ended
            // keeps the code below from counting it again.
            ++doneCount;
            ended = true;
        } else {
            status = saveResult(params, target, fileEntry, outputFolder, mProgress);
            target->Release();
        }
    } else {
        stage(tr("Loading"));
        bool isHostDoc = false;
        if (source && source->hostDoc && !source->ignoreHostDoc) {
            VXExploreKey key;
            VXQtPath hostPath;
            // The answer decides whether this entry is the host's own document, whose current
            // rendering is then used in place of the file on disk.
            onGuiThread([&] { status = source->hostDoc->keyAndPath(&key, &hostPath); });
            if (status == kVXErrCancelled) {
                ended = true;
            } else if (status) {
                VX_LOG_EVENT(status);
                failed = true;
            } else if (key.isValid()) {
                // A valid key settles the question alone; the path comparison serves a host that
                // gives no key.
                isHostDoc = location && key == location->key();
            } else {
                const QString host = hostPath.toString();
                // The host may report a bare file name as well as a full path, so either form
                // matches, without regard to case: a.jpg matches the input /photos/A.jpg.
                isHostDoc = host.compare(inputPath.toString(), Qt::CaseInsensitive) == 0 ||
                            host.compare(inputPath.filename(), Qt::CaseInsensitive) == 0;
            }
        }
        bool usedSourceDoc = false;
        bool fromFile = false; // read from its file: its pixels are as the file stores them
        if (!failed && !ended) {
            if (source && source->appDoc()) {
                // The steps change the document they get, so they work on a copy and the open
                // document stays as it is. The copy is made on the GUI thread so that it is not
                // edited halfway through.
                VXDocOwner copy;
                VXResult copied = kVXNoErr;
                onGuiThread([&] { copied = VXDocCreateCopy(source->appDoc()->document(), copy.out()); });
                if (copied || !copy) {
                    status = VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
                } else {
                    doc = new SXDoc();
                    status = VX_LOG_EVENT(doc->loadNativeDoc(copy.get(), 0, -1, 0, true));
                }
            } else if (isHostDoc) {
                status = renderSourceDocument(params, mProgress, &doc);
                // Noted for the step loop, which passes over the step belonging to the module that
                // is current.
                usedSourceDoc = true;
            } else {
                // A photo the edit step carries no settings for renders with
                // the edit settings saved for it (a raw photo without any is
                // developed by the photo builder with its own).
                SXBatchStep* edit = params->stepForPlugin(SXBatchEditPluginID());
                VXNDPresetWrapper* wrapper = edit ? edit->wrapperFor(location) : nullptr;
                bool fromEditCache = false;
                status = loadInput(params, location, inputPath.isRawPhoto(), mProgress, &doc, &fromEditCache);
                fromFile = true;
                // Saved settings are applied here just once: a rendering from the edit cache
                // already contains them, and a wrapper in the edit step takes their place.
                if (!status && !wrapper && !fromEditCache) {
                    VXNDPresetWrapper* saved = nullptr;
                    status = savedEditSettings(location, &saved);
                    if (!status)
                        status = developWithSettings(params, doc, saved, renderFlag, threadCount, mProgress);
                    if (saved) saved->Release();
                }
            }
            // Every way of loading ends here with a status. Success without a document is turned
            // into a failure, because the helpers report a rendering that could not be made as a
            // null document with no error.
            if (status == kVXErrCancelled) {
                ended = true;
            } else if (status) {
                failed = true;
            } else if (!doc) {
                status = VXLogEvent(kVXErrNoMemory, __FILE__, __LINE__);
                failed = true;
            }
        }
        if (!failed && !ended) {
            const QList<SXBatchStep*> steps = params->steps();
            const QString current = usedSourceDoc ? mModules->currentModuleID() : QString();
            // A photo stored for a turned display (its EXIF orientation, or
            // a turn given in browse) is turned as it is shown before a step
            // sizes, crops or stamps it and before it is written, so a width,
            // a crop or a watermark's corner is the one the user sees. An edit
            // step renders the saved settings turned itself: no photo is
            // turned ahead of one.
            int32_t editStepsLeft = 0;
            // The steps are counted ahead so that the loop knows at any point whether an edit step
            // is still to come.
            for (SXBatchStep* step : steps)
                if (step->pluginId == SXBatchEditPluginID()) ++editStepsLeft;
            // With the steps resize, edit and watermark, one edit step is left at the resize, so
            // the pixels stay as stored; after the edit step the count is 0 and they are turned
            // before the watermark. Documents that did not come from a file are left alone.
            const auto turnAsShown = [&] {
                return fromFile && editStepsLeft == 0 ? doc->turnPixelsAsShown() : kVXNoErr;
            };
            for (SXBatchStep* step : steps) {
                if (step->pluginId.isEmpty()) continue;
                if (step->pluginId == SXBatchEditPluginID()) {
                    // Counted down whether or not the module is found or the step is skipped, so a
                    // missing edit module does not hold back the turn for the later steps.
                    --editStepsLeft;
                } else if ((status = turnAsShown())) {
                    break;
                }
                QString displayName;
                // A step whose module is not present is passed over without an error, except an
                // edit step that holds settings for this photo.
                if (mModules->findModule(step->pluginId, &displayName)) {
                    stage(tr("Processing - %1").arg(displayName));
                    // Two steps are left out: the edit step when the application's document is the
                    // source, and the current module's own step when the source document's
                    // rendering was used. The other steps run as listed.
                    const bool skip =
                        (source && source->appDoc() && step->pluginId == SXBatchEditPluginID()) ||
                        (usedSourceDoc && step->pluginId == current);
                    if (!skip) status = applyStep(params, location, step, doc);
                } else if (step->pluginId == SXBatchEditPluginID() &&
                           ((step->preset() && step->preset()->hasData()) || step->wrapperFor(location))) {
                    // Edit settings cannot be applied without the edit module:
                    // the file fails rather than being saved without them.
                    status = VXLogEvent(kVXErrNotSupported, __FILE__, __LINE__);
                }
                if (status) break;
                // Asked between steps, so a cancel takes effect even when a module finished
                // without noticing it, and before anything is written.
                if (VXResult answer = VXProgressCheck(mProgress)) {
                    status = answer;
                    break;
                }
            }
            if (status == kVXErrCancelled) {
                ended = true;
            } else if (status) {
                failed = true;
            } else if (!(status = turnAsShown())) {
                stage(tr("Saving"));
                status = saveResult(params, doc, fileEntry, outputFolder, mProgress);
            } else {
                failed = status != kVXErrCancelled;
                ended = status == kVXErrCancelled;
            }
        }
    }
    // What is still open here is the status of saveResult, from either branch that calls it. A
    // cancel adds to neither count.
    if (!failed && !ended) {
        if (status == kVXNoErr) {
            ++doneCount;
        } else if (status == kVXErrCancelled) {
            ended = true;
        } else {
            failed = true;
        }
    }
    if (failed) {
        // A failure is counted unless the user cancelled meanwhile (without
        // a progress nobody can have).
        if (outerProgress && outerProgress->updateStage(doneCount - 1) == kVXErrCancelled) {
            status = kVXErrCancelled;
        } else {
            ++errorCount;
        }
    }
    // Called for every outcome, also for cancelled entries and for a null entry. It runs on the
    // thread that processes the batch and before the document is released.
    if (fileDoneCallback) fileDoneCallback(fileEntry, status);
    if (doc) doc->Release();
    return status;
}

// A step can hold settings for single photos and a preset for all of them. The photo's own
// settings are applied first and the preset after them on the same document; a step with neither
// changes nothing and succeeds.
VXResult SXBatchFolderProcessor::applyStep(SXBatchParams* params, VXPhotoLocation* location,
                                           SXBatchStep* step, SXDoc* doc) {
    if (!doc) {
        VXLogWithParams(0, kCategory, kVXErrInternal, "(Export) Input Document is empty.");
        return kVXErrInternal;
    }
    if (!params || !step) return VXLogEvent(kVXErrInternal, __FILE__, __LINE__);
    if (VXNDPresetWrapper* wrapper = step->wrapperFor(location)) {
        VXResult err = kVXNoErr;
        // Edit settings for a photo go through developWithSettings and not through the module, so
        // they are handled exactly as saved settings are.
        if (step->pluginId == SXBatchEditPluginID()) {
            err = developWithSettings(params, doc, wrapper, renderFlag, threadCount, mProgress);
        } else {
            // The preset is made for this one call and released after it. The output folder and
            // color profile are left empty here; they go with the step's common preset below.
            auto* preset = new KMFPreset(wrapper->data());
            err = mModules->applyInBatch(step->pluginId, doc, preset, threadCount, mProgress, QString(),
                                         QString());
            preset->Release();
        }
        // Returning here keeps the common preset from being applied to a half-processed photo.
        if (err) return VX_LOG_EVENT(err);
    }
    if (step->preset()) {
        const VXResult err =
            mModules->applyInBatch(step->pluginId, doc, step->preset(), threadCount, mProgress,
                                   params->destPath.toString(), params->colorProfileName);
        return VX_LOG_EVENT(err);
    }
    return kVXNoErr;
}

// --- Loading -----------------------------------------------------------------------------

VXResult SXBatchFolderProcessor::checkDocument(SXBatchParams* params, VXDocRef doc,
                                               VXPhotoLocation* location) {
    const VXQtPath path = location ? location->path() : VXQtPath(QString::fromStdString(VXDocGetPath(doc)));
    const int32_t depth = VXDocGetDepth(doc);
    // RGB with a depth from 8 to 16 goes on: 8 and 16 pass, 32 is turned down, and so is any other
    // color space. The check stands before a document is built so that the steps need not deal
    // with other modes.
    if (depth < 8 || depth > 16 || VXDocGetColorSpaceType(doc) != kVXColorSpaceRGB) {
        logNotSupported(path);
        return VXLogEvent(kVXErrImageMode, __FILE__, __LINE__);
    }
    if (VXDocIsSmart(doc)) {
        // Simplifying turns the smart layers into plain ones, which must not be written over the
        // original. These are the settings that save into the source folder and replace what is
        // there; with the others the result becomes a separate file.
        if (params->destMode == 2 || (params->destMode == 1 && params->existingFiles == 1)) {
            VXLogWithParams(0, kCategory, -2,
                            "(Export) The file %s is a smart photo and only non originals can supported",
                            urlText(path).constData());
            VXLogEvent(-2, __FILE__, __LINE__);
            return -2;
        }
        // Changes the loaded document in memory, not the photo on disk.
        if (VXResult err = VXDocSimplifyAllLayers(doc, false)) return VX_LOG_EVENT(err);
    }
    return kVXNoErr;
}

// Success with a null document means that the cache cannot serve this photo, and loadInput then
// reads the file. The kept rendering is used if the photo is in the catalog, no step has settings
// of its own for it, and the rendering is large enough for the batch.
VXResult SXBatchFolderProcessor::loadFromEditCache(SXBatchParams* params, VXPhotoLocation* location,
                                                   VXProgress* progress, VXDocRef* outDoc) {
    *outDoc = nullptr;
    // For these two types developWithSettings asks for a layered result, so the photo is loaded
    // and developed anew.
    if (params->fileType == kSXBatchTypePSD || params->fileType == kSXBatchTypePSB) return kVXNoErr;
    VXExploreService* catalog = VXExploreService::sharedInstance();
    if (!catalog || !location->key().isValid()) return kVXNoErr;
    QString guid;
    // A photo the catalog does not know is an ordinary case and leads to a normal load; other
    // errors go to the caller.
    if (VXResult err = catalog->guidForKey(location->key(), &guid))
        return err == kVXErrNotFound ? kVXNoErr : err;
    if (guid.isEmpty()) return kVXNoErr;
    VXExportCacheMgr* cache = VXExportCacheMgr::sharedInstance();
    QSize kept;
    VXRect covered{0, 0, 0, 0};
    if (VXResult err = cache->getCachedSize(guid, &kept, nullptr, &covered)) return err;
    if (kept.isEmpty() || covered.width <= 0 || covered.height <= 0) return kVXNoErr;
    // The photo after its saved settings is the rectangle the rendering
    // covers; the first resize step that sizes photos says what of it the
    // batch needs.
    QSizeF needed(covered.width, covered.height);
    // Until a resize step sets a target, the full covered size is what is needed, so a batch
    // without one accepts a rendering kept at full size or larger.
    bool sized = false;
    // The loop goes on after the size is found, because a later step may still hold a wrapper for
    // this photo, which rules the cache out.
    for (SXBatchStep* step : params->steps()) {
        // Settings the batch gives this photo are not the ones kept.
        if (step->wrapperFor(location)) return kVXNoErr;
        if (sized || step->pluginId != SXBatchResizePluginID() || !step->preset() ||
            !step->preset()->hasData())
            continue;
        CFRef<CFDictionaryRef> dict(SXBatchCF::dictionaryFromXML(step->preset()->settingsData()));
        // A whole resize stack, a percentage or a size the preset does not
        // fit to the photo is measured by the photo itself: it is loaded.
        if (!dict || CFDictionaryContainsKey(dict.get(), CFSTR("Groups"))) return kVXNoErr;
        SXResizePreset preset;
        if (VXResult err = preset.initWithPresetData(dict.get())) return err;
        // A resize step with its sizing switched off leaves the question to the next one.
        if (!preset.isPhotoSizeEnabled()) continue;
        const int32_t fit = preset.getResizeToFit();
        if (preset.getUnitsPref() < SXResizePreset::kUnitPixels ||
            preset.getUnitsPref() > SXResizePreset::kUnitMillimeters ||
            fit < SXResizePreset::kFitOrientation || fit > SXResizePreset::kFitShortSide)
            return kVXNoErr;
        needed = preset.computeTargetSize(covered.width, covered.height);
        sized = true;
    }
    // The rendering must reach the target on both sides, so it is never enlarged to get there. If
    // the target comes to 2000 x 1333.4, it rounds to 2000 x 1333: a rendering of 2560 x 1707
    // serves, one of 1600 x 1067 does not.
    if (std::lround(needed.width()) > kept.width() || std::lround(needed.height()) > kept.height())
        return kVXNoErr;
    return cache->copyCachedDoc(guid, progress, outDoc, location->path().toString());
}

// On success outDoc holds a new document with one reference for the caller; on failure it stays
// null. A null fromEditCache also means that the cache is not to be asked, and otherwise it
// reports whether the pixels came from there.
VXResult SXBatchFolderProcessor::loadInput(SXBatchParams* params, VXPhotoLocation* location, bool rawPhoto,
                                           VXProgress* progress, SXDoc** outDoc, bool* fromEditCache) {
    if (outDoc) *outDoc = nullptr;
    if (fromEditCache) *fromEditCache = false;
    if (!location || !params || !outDoc) return VXLogEvent(kVXErrInternal, __FILE__, __LINE__);
    VXDocOwner loaded;
    SXBatchSource* source = params->source();
    if (source && source->sourceDoc()) {
        // The ready document serves every file: each gets its own copy.
        if (VXResult err = VXDocCreateCopy(source->sourceDoc(), loaded.out())) return VX_LOG_EVENT(err);
    } else if (fromEditCache) {
        // An edited photo's kept rendering spares its load and render; a
        // failure of the cache only costs that.
        const VXResult err = loadFromEditCache(params, location, progress, loaded.out());
        // A cancel has to end the file here; treated like other cache errors, it would start the
        // full load the user has just stopped.
        if (err == kVXErrCancelled) return err;
        if (err) VX_LOG_EVENT(err);
        *fromEditCache = bool(loaded);
    }
    if (!loaded) {
        SXPhotoBuilder builder;
        builder.setThreadCount(threadCount);
        builder.setLoadGPUData(rawPhoto);
        builder.setLoad16Bit(params->load16Bit);
        builder.setAddTransparency(true);
        builder.setLoadComposite(true);
        builder.setProgress(progress);
        VXResult err = builder.loadFromInfo(location);
        // The builder's -1 is reported as an unsupported file in addition to the general error, so
        // the log names the photo.
        if (err == -1) logNotSupported(location->path());
        if (err) return VX_LOG_EVENT(err);
        if (!builder.doc()) return VXLogEvent(kVXErrNoMemory, __FILE__, __LINE__);
        // The builder goes out of scope with its own hold on the document, so a further reference
        // is taken.
        loaded.reset(VXDocRetain(builder.doc()));
        // Metadata the document already has takes precedence; the builder's separate copy fills
        // the gap when there is none.
        if (VXMetaDataRef meta = builder.metadata(); meta && !VXDocGetMetaData(loaded.get()))
            VXDocSetMetaData(loaded.get(), meta);
    }
    if (VXResult err = checkDocument(params, loaded.get(), location)) return err;
    SXDoc* doc = nullptr;
    VXResult err = makeDocFromComposite(loaded.get(), &doc);
    if (err == -1) logNotSupported(location->path());
    if (err) return VX_LOG_EVENT(err);
    if (!doc) return VXLogEvent(kVXErrNoMemory, __FILE__, __LINE__);
    // Used further on: saveResult prefers the document's key over the location's, and the modules
    // see the source path as the opened path.
    doc->setExploreKey(location->key());
    doc->setSourcePath(location->path());
    // The kept rendering stands as the photo is shown.
    if (fromEditCache && *fromEditCache) doc->setPixelsTurnedAsShown(true);
    *outDoc = doc;
    return kVXNoErr;
}

// Gives the modules a document with at least one layer. One that has layers is used as it is; a
// flat one is rebuilt with its composite as the single layer, keeping size, depth and color space.
VXResult SXBatchFolderProcessor::makeDocFromComposite(VXDocRef doc, SXDoc** outDoc) {
    if (outDoc) *outDoc = nullptr;
    if (!doc || !outDoc) return VXLogEvent(kVXErrInternal, __FILE__, __LINE__);
    VXImageRef composite = VXDocGetCompositeImage(doc);
    VXDocOwner layered;
    if (VXDocGetLayerCount(doc) > 0) {
        layered.reset(VXDocRetain(doc));
    } else {
        if (!composite) return VXLogEvent(kVXErrInternal, __FILE__, __LINE__);
        const VXRect bounds = VXImageGetBounds(composite);
        layered.reset(VXDocCreateWithParams(bounds, VXImageGetColorSpaceType(composite),
                                            VXImageGetDepth(composite), VXImageGetNumPlanes(composite), 1,
                                            300.0, 300.0));
        // Null with no error; loadInput turns that into an out-of-memory failure.
        if (!layered) return kVXNoErr;
        // The new document knows nothing of the old one, so path, color profile and metadata are
        // carried over before the old one is let go.
        VXDocSetPath(layered.get(), VXDocGetPath(doc).c_str());
        VXDocSetColorProfile(layered.get(), VXDocGetColorProfile(doc));
        VXDocSetMetaData(layered.get(), VXDocGetMetaData(doc));
        VXLayerOwner layer(VXLayerCreateWithParams("", VXImageGetColorSpaceType(composite),
                                                   VXImageGetDepth(composite), bounds,
                                                   VXImageGetTransparency(composite) > 0 ? 1 : 0, 0));
        // Each of these calls answers non-zero on failure, and the chain stops at the first. The
        // owners then release the partly built document.
        if (!layer || VXLayerSetImage(layer.get(), composite) ||
            VXDocAddLayer(layered.get(), layer.get(), -1, 0))
            return VXLogEvent(kVXErrBadLayerID, __FILE__, __LINE__);
    }
    auto* made = new SXDoc();
    // The document exists before its content is loaded, so a failed load has to release it here;
    // the caller's pointer is still null.
    if (VXResult err = made->loadNativeDoc(layered.get(), 0, -1, 0, true)) {
        made->Release();
        return VX_LOG_EVENT(err);
    }
    made->setTargetLayerIndex(0);
    *outDoc = made;
    return kVXNoErr;
}

// Renders the source document as it stands now into a new document with one layer. When there is
// no image to show, it returns success with a null document, which processFile counts as a
// failure.
VXResult SXBatchFolderProcessor::renderSourceDocument(SXBatchParams* params, VXProgress* progress,
                                                      SXDoc** outDoc) {
    if (outDoc) *outDoc = nullptr;
    SXBatchSource* source = params ? params->source() : nullptr;
    if (!source || !outDoc) return VXLogEvent(kVXErrInternal, __FILE__, __LINE__);
    VXImageOwner image;
    VXColorProfileOwner profile;
    SXDoc* metadataFrom = nullptr;
    if (SXDoc* app = source->appDoc()) {
        if (VXResult err = app->createCompositePixels(progress, image.out())) return VX_LOG_EVENT(err);
        // Without freshly made pixels the document's stored composite is used, retained because
        // the owner releases it at the end.
        if (!image && app->document()) image.reset(VXImageRetain(VXDocGetCompositeImage(app->document())));
        if (!image) return kVXNoErr;
        if (app->document()) profile.reset(VXColorProfileRetain(VXDocGetColorProfile(app->document())));
        metadataFrom = app;
    } else if (source->hostDoc) {
        // The host module's document is the GUI thread's: it renders there
        // while this thread waits (the progress still reaches it).
        VXResult err = kVXNoErr;
        SXBatchHostDoc* host = source->hostDoc;
        onGuiThread([&] { err = host->renderComposite(progress, image.out(), profile.out()); });
        // The error was set on the GUI thread; the blocking call guarantees that it is complete
        // when it is read here.
        if (err) return VX_LOG_EVENT(err);
        if (!image) return kVXNoErr;
    } else {
        return -1;
    }
    const VXRect bounds = VXImageGetBounds(image.get());
    VXDocOwner layered(VXDocCreateWithParams(bounds, VXImageGetColorSpaceType(image.get()),
                                             VXImageGetDepth(image.get()), VXImageGetNumPlanes(image.get()),
                                             1, 300.0, 300.0));
    if (!layered) return kVXNoErr;
    VXDocSetColorProfile(layered.get(), profile.get());
    VXLayerOwner layer(VXLayerCreateWithParams("", VXImageGetColorSpaceType(image.get()),
                                               VXImageGetDepth(image.get()), bounds,
                                               VXImageGetTransparency(image.get()) > 0 ? 1 : 0, 0));
    if (!layer || VXLayerSetImage(layer.get(), image.get()) ||
        VXDocAddLayer(layered.get(), layer.get(), -1, 0))
        return VXLogEvent(kVXErrBadLayerID, __FILE__, __LINE__);
    auto* made = new SXDoc();
    if (VXResult err = made->loadNativeDoc(layered.get(), 0, -1, 0, false)) {
        made->Release();
        return VX_LOG_EVENT(err);
    }
    made->setTargetLayerIndex(0);
    // An application document can supply metadata for the new one, which was built from pixels
    // alone. For a host document there is none to merge.
    if (metadataFrom) made->mergeMetadataFrom(metadataFrom);
    *outDoc = made;
    return kVXNoErr;
}

// A null wrapper with success means that nothing is saved for this photo. A wrapper that is
// returned carries one reference, which the caller releases.
VXResult SXBatchFolderProcessor::savedEditSettings(VXPhotoLocation* location,
                                                   VXNDPresetWrapper** outWrapper) {
    *outWrapper = nullptr;
    if (!location || !location->key().isValid()) return kVXNoErr;
    CFDataRef found = nullptr;
    if (VXResult err = SXStackDocBuilder::editSettingsForKey(location->key(), &found)) return err; // logged
    // Takes over the reference that came with the data. The bytes are copied into the wrapper
    // below, so the data may go on return.
    CFRef<CFDataRef> held(found);
    if (!found || CFDataGetLength(found) == 0) return kVXNoErr;
    *outWrapper = new VXNDPresetWrapper(
        QByteArray(reinterpret_cast<const char*>(CFDataGetBytePtr(found)), int(CFDataGetLength(found))),
        kVXNDUsagePhotoSettings);
    return kVXNoErr;
}

// Applies edit settings to the document in place. A null wrapper or one without data is success
// and leaves the document unchanged, so processFile can pass on whatever savedEditSettings gave.
VXResult SXBatchFolderProcessor::developWithSettings(SXBatchParams* params, SXDoc* doc,
                                                     VXNDPresetWrapper* wrapper, bool renderFlag,
                                                     int32_t threads, VXProgress* progress) {
    if (!doc || !params) return VXLogEvent(kVXErrInternal, __FILE__, __LINE__);
    // Without settings a raw photo stays as the photo builder's raw reader
    // developed it with its own defaults.
    const QByteArray data = wrapper ? wrapper->data() : QByteArray();
    if (data.isEmpty()) return kVXNoErr;
    // Checked after the empty case, so a document without content fails just when there are
    // settings to apply.
    if (!doc->document()) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    CFRef<CFDataRef> settings(
        CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(data.constData()), CFIndex(data.size())));
    const bool layered = params->fileType == kSXBatchTypePSD || params->fileType == kSXBatchTypePSB;
    // Settings holding filters this build lacks fail the photo (1025)
    // rather than write it without them.
    return doc->applyEditSettings(settings.get(), threads, renderFlag, layered, progress);
}

// --- Saving ------------------------------------------------------------------------------

VXResult SXBatchFolderProcessor::outputName(SXBatchParams* params, SXBatchEntry* entry,
                                            const VXExploreKey& key, QString* fileName, int32_t* fileType) {
    // Settles the name and the type together, since the extension depends on both. Without rules
    // the photo keeps its own base name.
    QString base = entry->baseName;
    if (!params->nameRules().isEmpty())
        base = SXBatchNameRule::applyRules(entry->baseName, key, params->nameRules(), false, true);
    // Stored rules are outside input: characters no file name may hold are
    // cleaned, and a name that leaves nothing (or only dots) takes the
    // photo's own name rather than writing a bare extension or a hidden
    // file; only a photo whose own name leaves nothing fails.
    base = SXRenameEngine::usableBaseName(SXRenameEngine::cleanValue(base),
                                          SXRenameEngine::cleanValue(entry->baseName));
    if (base.isEmpty()) {
        VXLogWithParams(0, kCategory, kVXErrBadArgument,
                        "(Export) The name rules give the file %s an empty name.",
                        urlText(entry->fullPath()).constData());
        return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    }
    int32_t type = 0;
    QString ext;
    // A chosen output type applies unless the source's own is asked for or destMode is 2, which
    // keeps the photo's format. Both its extension and its write support are checked before any
    // work on the file.
    if (params->destMode != 2 && params->fileType != kSXBatchTypeSource) {
        type = params->fileType;
        ext = extensionForType(type);
        if (ext.isEmpty() || !canWriteType(type)) {
            VXLogWithParams(1, kCategory, kVXErrUnreadable,
                            "(Export) The file %s failed to be save to an unknown file format.",
                            urlText(entry->fullPath()).constData());
            return VXLogEvent(kVXErrUnreadable, __FILE__, __LINE__);
        }
    } else {
        // The format library judges by path, so a made-up name carries the extension; the photo
        // itself is not opened.
        type = VXImageFormatGetTypeFromPath(
            QFile::encodeName(QStringLiteral("test.") + entry->extension).constData());
        if (isRawType(type)) {
            type = params->rawOutputType;
            ext = type == kSXBatchTypeTIFF   ? QStringLiteral("tif")
                  : type == kSXBatchTypeJPEG ? QStringLiteral("jpg")
                                             : QStringLiteral("psd");
            // An output type outside the expected ones becomes PSD, which fits the psd extension
            // already chosen for it above.
            if (type != kSXBatchTypeTIFF && type != kSXBatchTypeJPEG && type != kSXBatchTypePSB)
                type = kSXBatchTypePSD;
        } else if (type == 0 || !canWriteType(type)) {
            VXLogWithParams(1, kCategory, kVXErrUnreadable,
                            "(Export) The file %s failed to be save to an unknown file format.",
                            urlText(entry->fullPath()).constData());
            return VXLogEvent(kVXErrUnreadable, __FILE__, __LINE__);
        } else {
            // Taken over as the source has it, so a photo ending in JPG keeps the capital letters.
            ext = entry->extension;
        }
    }
    *fileName = QStringLiteral("%1.%2").arg(SXRenameEngine::fitFileName(base, ext), ext);
    *fileType = type;
    return kVXNoErr;
}

// Creates an empty file at the target and changes target to the name that was really taken, so the
// caller must use it from then on. The number of tries is limited so that names taken again and
// again by others cannot hold the batch forever.
VXResult SXBatchFolderProcessor::reserveName(VXQtPath* target) {
    for (int attempt = 0; attempt < 10000; ++attempt) {
        // With O_CREAT and O_EXCL the test for an existing file and its creation are one step, so
        // two writers cannot both get the name.
        const int fd = ::open(QFile::encodeName(target->toString()).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            ::close(fd);
            return kVXNoErr;
        }
        // Just a taken name is worth another try; a missing right or a full disk would fail the
        // same way each time.
        if (errno != EEXIST) return VXLogEvent(VXFileSys::resultFromErrno(errno), __FILE__, __LINE__);
        // Someone has the name: the next free one.
        *target = SXDocMgr::uniquePathName(target->pathOnly(), target->filename(),
                                           QCoreApplication::translate("SXBatchFolderProcessor", "copy"), {});
    }
    return VXLogEvent(kVXErrNoWorker, __FILE__, __LINE__);
}

// Chooses the folder and name, converts the color profile, writes the file and records it. The
// order matters: everything that can fail without touching the disk comes before the name is
// reserved, so those failures leave no empty file.
VXResult SXBatchFolderProcessor::saveResult(SXBatchParams* params, SXDoc* doc, SXBatchEntry* entry,
                                            const VXQtPath& outputFolder, VXProgress* progress) {
    if (!params || !doc || !entry) return kVXErrInternal;
    VXPhotoLocation* location = entry->location();
    // The document's key wins because the open document may have one where the entry has no
    // location; without either an invalid key is used.
    const VXExploreKey key = doc->exploreKey().isValid() ? doc->exploreKey()
                             : location                  ? location->key()
                                                         : VXExploreKey();
    QString fileName;
    int32_t type = 0;
    if (VXResult err = outputName(params, entry, key, &fileName, &type)) return err;
    doc->setDocumentPath(entry->fullPath());
    doc->setExploreKey(key);

    const VXQtPath sourceFolder = entry->parent ? entry->parent->path : VXQtPath();
    VXQtPath folder = outputFolder;
    // Modes 1 and 2 write beside the source whatever the output folder is, and so does an empty
    // output folder. An entry without a parent folder has no such place and fails below.
    if (folder.isEmpty() || params->destMode == 1 || params->destMode == 2) folder = sourceFolder;
    if (folder.isEmpty()) return VXLogEvent(kVXErrNoMemory, __FILE__, __LINE__);
    folder = VXQtPath(folder.toString(), true);
    // Both sides are made absolute first, so a relative and an absolute spelling of one folder
    // compare equal.
    const bool sameFolder = QFileInfo(folder.toString()).absoluteFilePath() ==
                            QFileInfo(sourceFolder.toString()).absoluteFilePath();
    // Mode 2 in the source folder replaces even when existingFiles is 0, since saving over the
    // original is what it stands for.
    bool replace = params->existingFiles != 0 || (sameFolder && params->destMode == 2);
    VXQtPath target = folder.append(fileName);
    if (replace && mustKeep(target, entry->fullPath(), sameFolder && params->destMode == 2)) {
        // The name holds another photo of this batch or a result it wrote:
        // this file takes a free name as under "keep both", and says so.
        replace = false;
        ++keptCount;
        VXLogWithParams(1, kCategory, 0,
                        "(Export) %s is a photo of this batch or was written by it and is kept; the result "
                        "of %s takes a new name.",
                        urlText(target).constData(), urlText(entry->fullPath()).constData());
    }
    // Also reached when mustKeep has just turned replacing off. The name found here is a first
    // choice; reserveName still moves on if someone takes it meanwhile.
    if (!replace && QFileInfo::exists(target.toString()))
        target = SXDocMgr::uniquePathName(folder, fileName,
                                          QCoreApplication::translate("SXBatchFolderProcessor", "copy"), {});

    // Mode 2 leaves the document's colors as they are.
    if (params->destMode != 2 && !params->colorProfileName.isEmpty()) {
        const VXResult err = VXDocConvertColorProfileName2(
            doc->document(), params->colorProfileName.toUtf8().constData(), threadCount, progress);
        if (err) {
            if (err != kVXErrCancelled)
                VXLogWithParams(
                    0, kCategory, err,
                    "(Export) The color profile for file %s failed to be applied.  File was not saved.",
                    urlText(target).constData());
            return VX_LOG_EVENT(err);
        }
    }

    // The document's save writes a temporary file beside the target and
    // moves it over the target in one step: a file that is replaced (an
    // original too) stays whole until the new one is complete, and a failed
    // write leaves nothing behind. "Keep both" first takes its name for
    // itself (created exclusively, empty), so a file that appeared since the
    // name was chosen is never written over.
    if (!replace)
        if (VXResult err = reserveName(&target)) {
            VXLogWithParams(0, kCategory, err, "(Export) The file %s failed to save.",
                            urlText(target).constData());
            return err;
        }
    SXDocSaveOptions options;
    options.fileType = type;
    // A stored quality outside 1 ... 100 (a description without the key
    // reads 0) takes the default: the save reads a negative one as a
    // cancelled dialog and would drop the file without a word.
    options.quality = params->quality >= 1 && params->quality <= 100 ? params->quality : 100;
    // Types other than PSD and PSB get the layers merged into one image; those two keep them.
    options.flatCopy = type != kSXBatchTypePSD && type != kSXBatchTypePSB;
    options.directSave = true;
    options.saveAsNewFile = true;
    const VXResult err = doc->exportToPath(target, options, progress);
    // With replace on nothing is removed, because the target may be an original that the failed
    // save has left whole.
    if (err) {
        // The reserved name goes again while it is still the empty file
        // made for it.
        if (!replace && QFileInfo(target.toString()).size() == 0) QFile::remove(target.toString());
        if (err != kVXErrCancelled)
            VXLogWithParams(0, kCategory, err, "(Export) The file %s failed to save.",
                            urlText(target).constData());
        return VX_LOG_EVENT(err);
    }
    savedPaths.append(target);
    // The identity is read after the save, as the finished file moved into place differs from the
    // one that stood there before. With it in the set, mustKeep protects this result from later
    // photos that come to the same name.
    const VXFileMgr::FileIdentity written =
        VXFileMgr::identityOf(QFile::encodeName(target.toString()).toStdString());
    if (written.valid()) mWritten.insert(written);
    // Sent after the file is complete, so a listener that opens the path finds the finished
    // result.
    mModules->docDidSave(target);
    if (params->quiet) target.touch();
    return kVXNoErr;
}
