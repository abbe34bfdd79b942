#pragma once
// The export runner: one photo written with one export preset. A run (the
// foreground thread or a background job) makes one runner per photo and
// preset, lends it the run's sequence counter and cache, gives it the user
// log and the log level, calls exportPhoto once and reads back the result
// record and the fatal-error flag.
//
// The steps, in order: naming (destination, subfolders, rename rules,
// collisions), metadata (a copy per photo and preset, filtered and
// stamped), load and render (reused within the run through the cache,
// keyed on what changes the pixels), resize, colour profile, watermarks,
// sharpening, save and the per-file finishing actions.
//
// Files reach the destination safely: the document is written under a
// temporary name in the destination folder and then moved into place: a
// rename that replaces for "Replace" (the old file stays until the new one
// is complete), an exclusive link for "Keep Both" and "Skip" (a file that
// appeared meanwhile is never overwritten). Nothing is left behind on a
// failure.
//
// A runner is used by the run's thread only. Every failure is logged once
// where it is found (1007 never).

#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "SXRenameEngine.h"
#include "sxexportparams2.h"
#include "sxexportphoto.h"
#include "sxexportresult.h"
#include "vx/core/VXProgress.h"
#include "vx/core/VXResult.h"
#include "vx/document/VXDoc.h"
#include "vx/document/VXMetaData.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/imageformats/VXImageFormat.h"
#include "vx/imaging/VXColorProfile.h"
#include "vx/imaging/VXImage.h"

class QIODevice;
class QTextStream;

// The export engine's own result codes.
enum : VXResult {
    kSXExportErrMissingSource = 1059, // the photo has no name or its file is missing
    kSXExportErrOutOfSpace = 1079,    // the destination ran out of space; the run stops
    kSXExportErrNoDestFolder = 1034,  // "Other Folder" without a folder
    kSXExportErrEmptyFolder = 1029,   // an empty folder, or an empty resize target
    kSXExportErrFolderMissing = 1113, // the chosen folder does not exist
    kSXExportErrCheckFailed = 1115,   // a check failed and the user was told
    kSXExportErrNoProgram = 1003,     // a script command line without a program
};

// The per-file finishing actions reach the desktop through these; tests
// answer them. Each answers 0 or a code (logged by the caller).
struct SXExportLauncher {
    // Shows files in the file manager.
    std::function<VXResult(const QStringList& paths)> reveal;
    // Opens files in the named external editor; an editor nobody knows
    // opens nothing and answers 0.
    std::function<VXResult(const QString& editor, const QStringList& paths)> openIn;
    // Opens a file (a folder, the user log) with the desktop's default.
    std::function<VXResult(const QString& path)> openFile;
    // Starts a program with its arguments (no shell); answers once it ended
    // or `waitMs` passed. The default keeps a process that outlives the
    // wait until it ends.
    std::function<VXResult(const QString& program, const QStringList& arguments, int32_t waitMs,
                           QString* output)>
        runProgram;

    static SXExportLauncher& instance();
    // Back to the desktop defaults.
    void reset();
};

// The order kept by steps that run side by side (SXExportRunSteps with
// several photos in flight): each step names its file and finishes
// (catalog, finishing actions, the run's records and log) in the run's
// order, while its image work runs beside the other steps'. A name claimed
// by a step still in flight counts: a later step whose name in the same
// folder shares its base waits until the claim is resolved (the file in
// place or the step failed), then names as a run of one photo at a time
// would. Steps are numbered from 0 in the run's order; every step takes
// each turn once and gives it back. Any thread.
class SXExportStepTurns {
public:
    void waitNaming(int64_t step);
    void doneNaming(int64_t step);
    // Waiting again before doneFinishing returns at once.
    void waitFinishing(int64_t step);
    void doneFinishing(int64_t step);
    void claim(int64_t step, const QString& path);
    void resolve(int64_t step);
    void waitForClaims(int64_t step, const QString& folder, const QString& base);

private:
    std::mutex mLock;
    std::condition_variable mChanged;
    int64_t mNamed = 0;                 // steps that have named their files
    int64_t mFinished = 0;              // steps that have finished
    std::map<int64_t, QString> mClaims; // step -> the path it will write
};

// For tests: the rows of each band of a picture written band by band (0:
// bands of about 32 MB, the default), so small pictures show several.
void SXExportSetBandRows(int32_t rows);
// For tests: how many outputs this process has written band by band.
int64_t SXExportBandedOutputs();

class SXExportRunner {
public:
    // Writes a document to a file of a type (the image-format layer by
    // default); tests inject faults here.
    using DocWriter =
        std::function<VXResult(const QString& path, int32_t fileType, VXImageFormatOptionsRef options,
                               VXDocRef doc, VXProgress* progress)>;
    static void setDocWriter(DocWriter writer);

    SXExportRunner(SXRenameEngine::SequenceCounter* counter, SXExportRunnerCache* cache);
    ~SXExportRunner();
    SXExportRunner(const SXExportRunner&) = delete;
    SXExportRunner& operator=(const SXExportRunner&) = delete;

    void setUserLog(QIODevice* device);
    // Runs this runner's step as step `step` of a run whose steps go side
    // by side under `turns` (not owned).
    // `photo` is the photo's place in the run: the documents it keeps in
    // the run's cache are its own (RenderKey::owner).
    void setTurns(SXExportStepTurns* turns, int64_t step, int64_t photo) {
        mTurns = turns;
        mStep = step;
        mOwner = photo;
    }
    // Writes the text and a line feed unless it ends with one.
    void writeUserLog(const QString& text);

    // Notes the photos of a run in the cache the run's runners share, so no
    // step writes over any of them: one stat per photo (and one more for a
    // path that is a link).
    static void protectSources(SXExportRunnerCache* cache, const std::vector<SXExportPhoto*>& photos);
    static void protectSource(SXExportRunnerCache* cache, SXExportPhoto* photo);

    // The whole step for one photo and one preset (both borrowed).
    VXResult exportPhoto(SXExportPhoto* photo, SXExportParams2* preset, VXProgress* progress,
                         SXExportResult* result);

    // ---- Naming
    VXResult computeOutputPath(SXExportPhoto* photo, SXExportParams2* preset, VXProgress* progress,
                               SXExportResult* result);
    VXResult makeFileName(SXExportPhoto* photo, SXExportParams2* preset, const VXQtPath& folder,
                          SXExportResult* result, QString* name);
    QString outputExtension(SXExportPhoto* photo, SXExportParams2* preset);
    // The fixed subfolder text with its placeholders filled, checked: every
    // level is a plain name (no "..", no separator that came from a value,
    // not absolute, no control character). 1005 (logged, and the reason in
    // the user log) otherwise.
    VXResult expandSubfolder(SXExportPhoto* photo, SXExportParams2* preset, SXExportResult* result,
                             QString* subfolder);

    // ---- Image steps
    VXResult buildOutputDoc(SXExportPhoto* photo, SXExportParams2* preset, VXProgress* progress,
                            SXExportResult* result);
    VXResult resizeDoc(SXExportPhoto* photo, SXExportParams2* preset, VXProgress* progress);
    VXResult resizeImage(SXExportParams2* preset, VXImageRef image, VXImageRef* out, VXProgress* progress);
    // The size the preset's rule gives `image` and whether the rule keeps
    // "Don't Enlarge" (logged as the resize logs it); kResizeFixedDimensions
    // for the fixed-dimensions rule (its own road), kResizeKept for a rule
    // that leaves the size, else a failure.
    static constexpr VXResult kResizeFixedDimensions = -1, kResizeKept = -2;
    VXResult resizeTarget(SXExportParams2* preset, VXImageRef image, VXRect* outTarget,
                          bool* honourDontEnlarge, bool log = true);
    // Whether this photo's output goes to its file band by band (planBands
    // decided it after the render): a flat JPEG, TIFF or PNG whose resized
    // picture the writer takes in bands. Its resize, colour conversion,
    // watermarks and sharpening are then made one band at a time as the
    // file is written (writeInBands), so the enlarged picture is never
    // whole in memory.
    bool planBands(SXExportParams2* preset);
    // The preset's side of planBands: a flat JPEG, TIFF or PNG, a resize
    // rule that gives a size with arguments the whole road takes. With a
    // size: whether an output of
    // width x height (at least 8-bit RGB) is large enough for the writers'
    // bands (the memory it takes while it is made is then a few bands).
    static bool presetWritesInBands(const SXExportParams2* preset, int32_t width = 0, int32_t height = 0);
    VXResult writeInBands(SXExportParams2* preset, int32_t fileType, VXImageFormatOptionsRef options,
                          const QString& path, VXProgress* progress);
    VXResult convertColorProfile(SXExportPhoto* photo, SXExportParams2* preset, VXProgress* progress);
    VXResult watermarkDoc(SXExportPhoto* photo, SXExportParams2* preset, VXProgress* progress);
    VXResult sharpenDoc(SXExportPhoto* photo, SXExportParams2* preset, VXProgress* progress);

    // The rectangles of the fixed-dimensions rule for a source of w x h
    // (after any turn) and a target of tw x th: the part of the source that
    // is copied and where it lands in the target. The copied part never
    // reaches outside the source. False for an unknown crop kind.
    static bool fixedDimensionRects(int32_t crop, int32_t w, int32_t h, int32_t tw, int32_t th, VXRect* from,
                                    VXRect* to);

    // ---- Metadata, save, finishing
    // The photo's metadata for this preset: a copy (the photo's own record
    // is shared by every preset), with the metadata template merged and the
    // groups the preset drops cleared.
    VXResult applyMetadata(SXExportPhoto* photo, SXExportParams2* preset, VXProgress* progress);
    const VXExploreMetadataProperties& metadata() const { return mMetadata; }
    VXResult saveDoc(SXExportPhoto* photo, SXExportParams2* preset, VXProgress* progress,
                     SXExportResult* result);
    VXResult exportOriginal(SXExportPhoto* photo, SXExportParams2* preset, VXProgress* progress,
                            SXExportResult* result);
    VXResult runFinishAction(SXExportPhoto* photo, SXExportParams2* preset, SXExportAction* action,
                             VXProgress* progress, SXExportResult* result);
    VXResult runScript(SXExportPhoto* photo, SXExportParams2* preset, SXExportAction* action,
                       VXProgress* progress, SXExportResult* result);
    // Words of a command line: white space separates, double quotes group
    // (an empty pair gives no word), \" is a literal double quote.
    static QStringList splitCommandLine(const QString& text);
    // The export data stamp: Base64 of the JSON of build, time and the
    // photo's identifier.
    static QByteArray exportStamp(SXExportPhoto* photo);
    // The XMP property that carries the stamp.
    static constexpr const char* kStampNamespace = "http://ns.scalora.app/export/1.0/";
    static constexpr const char* kStampProperty = "scalora:ExportData";

    VXDocRef outputDoc() const { return mOutputDoc; }
    VXDocRef sourceDoc() const { return mSourceDoc; }

    int32_t mLogLevel = 0;
    bool mFatalError = false;
    // Where this step's pixels came from (tests and the benchmark block).
    bool mLoadedFromCache = false;
    bool mRenderedFromCache = false;
    // The rendering came from the export cache (no load, no render).
    bool mRenderedFromEditCache = false;
    int64_t mLoadMs = 0;
    int64_t mRenderMs = 0;
    int64_t mMetadataMs = 0;
    int64_t mResizeMs = 0;
    int64_t mWatermarkMs = 0;
    int64_t mSharpenMs = 0;
    int64_t mColorProfileMs = 0;
    int64_t mSaveMs = 0;
    int64_t mFinishActionMs = 0;
    int64_t mTotalMs = 0;

private:
    // The photo's stored rendering from the export cache, when it is at
    // least as large as this preset needs and newer than the photo's file
    // (*outDoc null otherwise): the document, in the photo's own profile,
    // carries the file's metadata.
    VXResult loadFromEditCache(SXExportPhoto* photo, SXExportParams2* preset, VXProgress* progress,
                               VXDocRef* outDoc);
    VXResult loadSourceDoc(SXExportPhoto* photo, SXExportParams2* preset, VXProgress* progress);
    // A photo without edit settings whose whole decode the memory cannot
    // take (the user was asked), exported smaller than it is: decoded at the
    // size this preset needs instead (a TIFF or PNG strip by strip into a
    // downsample, a JPEG by its scaled decode), with the file's metadata.
    // *loaded false (and 0) when that road does not apply or the format
    // cannot decode smaller; the caller loads the photo whole then.
    VXResult loadReducedSourceDoc(SXExportPhoto* photo, SXExportParams2* preset, const VXQtPath& path,
                                  bool* loaded);
    VXResult renderDoc(SXExportPhoto* photo, SXExportParams2* preset, VXProgress* progress);
    VXResult recordExportedFile(SXExportPhoto* photo, SXExportParams2* preset, SXExportResult* result);
    // "Create Varnel Sidecar": the settings sidecar beside the exported file
    // (after it is in the catalog), a copied original's with the photo's
    // settings.
    VXResult writeVarnelSidecar(SXExportPhoto* photo, SXExportParams2* preset, SXExportResult* result);
    VXResult scaleImage(VXImageRef image, const VXRect& target, bool honourDontEnlarge, bool dontEnlarge,
                        VXImageRef* out);
    VXResult resizeToFixedDimensions(SXExportParams2* preset, VXImageRef image, VXImageRef* out);
    VXResult watermarkImage(SXExportPhoto* photo, SXExportParams2* preset, VXImageRef image, VXImageRef* out);
    VXResult sharpenImage(SXExportParams2* preset, VXImageRef image, VXImageRef* out);
    // The preset's watermark entries made ready for a picture of `picture`
    // and `depth` (logos loaded and placed, texts drawn), in order; an entry
    // that could not be made keeps its code. A fatal code (a logo not
    // found) ends it. Both roads stamp from these, the whole picture at
    // once or band by band (stampWatermarks), so the two give one result.
    struct PreparedMark;
    VXResult prepareWatermarks(SXExportPhoto* photo, SXExportParams2* preset, const VXRect& picture,
                               int32_t depth, std::vector<PreparedMark>* marks);
    // The marks stamped over `rows` of `band`, which holds those rows of
    // the picture `picture`: the code the whole road's last entry leaves.
    static VXResult stampWatermarks(const std::vector<PreparedMark>& marks, VXImageRef band,
                                    const VXRect& picture, const VXRect& rows);
    // Runs a treatment over the composite and every layer image.
    VXResult treatDoc(const std::function<VXResult(VXImageRef, VXImageRef*)>& treat);
    // The metadata block written into the file.
    VXResult makeFileMetadata(SXExportPhoto* photo, SXExportParams2* preset, VXMetaDataRef* out);
    // Moves the written temporary file to the output path by the collision
    // rule. Sets mSkipped when Skip finds a file that appeared meanwhile.
    VXResult placeFile(SXExportPhoto* photo, SXExportParams2* preset, const QString& temp,
                       SXExportResult* result);
    SXRenameEngine::SequenceCounter takeSequence(const SXRenameRules* rules);
    // Waits for this step's turn to put its file in place (beside other
    // steps only).
    void takePlacingTurn();
    // Replace may not write over the file at the path: it is a photo of this
    // run, this step's own photo, or a file an earlier step wrote. From the
    // first such find on, this step names its file as Keep Both would.
    bool mustKeep(SXExportPhoto* photo, const QString& path);
    // The render key of this photo and preset.
    SXExportRunnerCache::RenderKey renderKey(SXExportPhoto* photo, SXExportParams2* preset) const;
    void logf(int32_t minLevel, const char* format, const QString& arg) const;

    SXExportRunnerCache* mCache = nullptr;         // one reference
    SXRenameEngine::SequenceCounter* mStepCounter; // the run's, not owned
    VXDocRef mSourceDoc = nullptr;                 // one reference
    VXDocRef mOutputDoc = nullptr;                 // one reference
    VXMetaDataRef mSourceMetaData = nullptr;       // the loaded file's metadata; one reference
    // The photo's size that the resize rules measure from when the pixels
    // are a smaller stored rendering of it (empty: the image's own size).
    VXRect mResizeReference{0, 0, 0, 0};
    bool mSourceReduced = false; // mSourceDoc is decoded smaller, for this preset
    QString mPhotoName;
    QIODevice* mUserLogDevice = nullptr;
    std::unique_ptr<QTextStream> mUserLog;
    VXExploreMetadataProperties mMetadata; // this step's copy
    bool mIsPSB = false;                   // this photo is written as PSB
    // planBands: the output's size, the rule's "Don't Enlarge", the
    // conversion each band takes (none when both are null).
    bool mBanded = false;
    VXRect mBandTarget{0, 0, 0, 0};
    VXColorProfileRef mBandFrom = nullptr, mBandTo = nullptr; // one reference each
    // The watermarks each band is stamped with, then its sharpening
    // (amount, radius, threshold as sharpenImage takes them; radius 0:
    // none).
    std::vector<PreparedMark> mBandMarks;
    float mBandSharpenAmount = 0, mBandSharpenRadius = 0, mBandSharpenThreshold = 0;
    bool mKeepExisting = false;          // this step met a file Replace must keep
    VXQtPath mKeptPath;                  // the first such file
    SXExportStepTurns* mTurns = nullptr; // not owned; null: a step alone
    int64_t mStep = 0;
    int64_t mOwner = 0;
};
