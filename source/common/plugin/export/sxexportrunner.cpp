/*
 * Carries one photo through one export preset, from naming the output to placing the file and
 * running the per-file actions. exportPhoto() computes the path, filters the metadata, then loads,
 * renders, treats and writes the photo to a temporary file that a rename puts in place. Treatments
 * replace the images of mOutputDoc rather than paint into them, since those pixels may be shared
 * with the run's cache. For flat outputs that planBands() accepts, the treatments only note their
 * settings and writeInBands() applies them strip by strip. SXExportStepTurns keeps steps that run
 * side by side in order.
 */
#include "sxexportrunner.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QIODevice>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QProcess>
#include <QRect>
#include <QStorageInfo>
#include <QTextStream>
#include <QThread>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <vector>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "vx/os/VXFileSys.h"

#include "SXDocMemoryCheck.h"
#include "SXPhotoBuilder.h"
#include "SXStackDocBuilder.h"
#include "sxutils.h"
#include "VXCoreDocExporter.h"
#include "sxexportmgr.h"
#include "sxsettings.h"
#include "sxwatermarkpreset2.h"
#include "vx/core/VXFileMgr.h"
#include "vx/core/VXLog.h"
#include "vx/core/VXProcess.h"
#include "vx/core/VXThreads.h"
#include "vx/corefoundation/CFString.h"
#include "vx/document/VXLayer.h"
#include "vx/framework/PCStackDocCtrlr.h"
#include "vx/framework/VXCoreStackDocBuilder.h"
#include "vx/effects/VXEffectsUnsharpMask.h"
#include "vx/framework/VXExploreService.h"
#include "vx/moduleframework/KMFPluginIDs.h"
#include "vx/framework/VXNDService.h"
#include "vx/framework/VXPhotoLocation.h"
#include "vx/framework/VXQtPathUtils.h"
#include "vx/framework/VXExportCacheMgr.h"
#include "vx/imageformats/VXImageFormat.h"
#include "vx/imageformats/VXMetaDataIO.h"
#include "vx/imaging/VXColorProfile.h"

namespace {

// How long a script may hold up the export of the next file.
constexpr int32_t kScriptWaitMs = 30000;
// Longest name the rename engine gives the runner.
constexpr int32_t kMaxNameLength = 250;

// Guards gWriter, which setDocWriter() may replace while steps on other threads are about to save.
QMutex gWriterLock;
SXExportRunner::DocWriter gWriter;
// 0 lets writeInBands() work out the height of a band itself.
std::atomic<int32_t> gBandRows{0};      // SXExportSetBandRows
std::atomic<int64_t> gBandedOutputs{0}; // SXExportBandedOutputs

VXResult defaultWriter(const QString& path, int32_t fileType, VXImageFormatOptionsRef options, VXDocRef doc,
                       VXProgress* progress) {
    return VXImageFormatSaveDoc(QFile::encodeName(path).constData(), fileType, options, doc, progress);
}

// Returns a copy, so the lock is free again while the writer runs and a long save does not hold up
// other steps. An empty gWriter selects the default writer.
SXExportRunner::DocWriter currentWriter() {
    QMutexLocker lock(&gWriterLock);
    return gWriter ? gWriter : SXExportRunner::DocWriter(defaultWriter);
}

QString platformPath(const VXQtPath& path) {
    return path.platformSpecificPath();
}

// The answers of a writer or a copy that mean the volume is full.
bool isOutOfSpace(VXResult err) {
    return err == kVXErrDiskFull || err == 512 || err == kVXErrFileNotFound;
}

// A writer that failed on a volume with no room left ran out of space,
// whatever code it chose.
VXResult spaceAwareCode(VXResult err, const QString& folder) {
    // Success, a cancel and a code that already says the volume is full pass unchanged; only other
    // failures are checked against the free space. With 40 KB left a plain write error becomes
    // kVXErrDiskFull, with 1 GB left it stays as it is.
    if (err == kVXNoErr || err == kVXErrCancelled || isOutOfSpace(err)) return err;
    QStorageInfo storage(folder);
    if (storage.isValid() && storage.bytesAvailable() < 64 * 1024) return kVXErrDiskFull;
    return err;
}

// Why a name of one folder level or file cannot be used, in words; empty
// for a plain name (no separator, not "." or "..", no control character).
QString nameRefusal(const QString& name) {
    // Only the exact names "." and ".." are refused, so "a..b" passes. The checks look at the name
    // as it will be written, so callers expand and shorten it first.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return QStringLiteral("a name may not be empty, \".\" or \"..\"");
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        return QStringLiteral("a name may not hold \"/\" or \"\\\"");
    if (VXQtPathUtils::holdsControlCharacter(name))
        return QStringLiteral("a name may not hold a control character");
    return QString();
}

bool isPlainName(const QString& name) {
    return nameRefusal(name).isEmpty();
}

// The folder lies inside the root (both already resolved, whole components
// compared).
bool isInside(const QString& folder, const QString& root) {
    // The separator is added before comparing, so "/out2" does not count as inside "/out", while
    // "/out/a" does. A root that already ends in a separator, such as "/", is not given a second
    // one.
    return folder == root ||
           folder.startsWith(root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/'));
}

// The file an export writes before it goes into place: the application's
// one kind of temporary, beside the output, removed unless kept.
class ExportTemp {
public:
    // Made in the output folder itself because rename() works only within one file system, and
    // placeFile() relies on it to put the file in place in one step.
    explicit ExportTemp(const QString& folder) : mTemp(QFile::encodeName(folder).toStdString()) {}
    bool ok() const { return mTemp.ok(); }
    QString fileName() const { return QFile::decodeName(QByteArray::fromStdString(mTemp.path())); }
    void keep() { mTemp.keep(); }

private:
    VXFileMgr::TempFile mTemp;
};

// A process whose script outlives the wait: kept until it ends, then
// deleted on the GUI thread.
void keepUntilFinished(QProcess* process) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        // Without an event loop nothing would ever notice the end: wait.
        process->waitForFinished(-1);
        delete process;
        return;
    }
    // A QObject can be moved only by the thread it lives in, which is the one that calls here.
    // After the move its signals arrive on the application's thread, where an event loop carries
    // out deleteLater().
    process->moveToThread(app->thread());
    QObject::connect(process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), process,
                     &QObject::deleteLater);
    QObject::connect(process, &QProcess::errorOccurred, process, [process](QProcess::ProcessError e) {
        // A failed start sends no finished signal, so it needs this second way out. After a crash
        // deleteLater() may be asked for twice, once here and once through finished; Qt deletes
        // the object once.
        if (e == QProcess::Crashed || e == QProcess::FailedToStart) process->deleteLater();
    });
}

VXResult defaultRunProgram(const QString& program, const QStringList& arguments, int32_t waitMs,
                           QString* output) {
    auto* process = new QProcess();
    process->setProcessChannelMode(QProcess::SeparateChannels);
    process->start(program, arguments, QIODevice::ReadOnly);
    // Blocks the step's thread for at most waitMs, and only output that arrived by then reaches
    // the caller. A script that goes on running is no failure, and neither is a crash, which is
    // only logged; a program that could not be started is the one case that answers
    // kVXErrNotFound.
    const bool ended = process->waitForFinished(waitMs);
    if (output) *output = QString::fromUtf8(process->readAllStandardOutput());
    VXResult err = kVXNoErr;
    if (process->error() == QProcess::FailedToStart) {
        VXLogUTF8(QStringLiteral("Export: Could not launch script %1\n").arg(program).toUtf8().constData());
        err = kVXErrNotFound;
    } else if (process->error() == QProcess::Crashed) {
        VXLogUTF8(QStringLiteral("Export: Script may have crashed %1\n").arg(program).toUtf8().constData());
    }
    // waitForFinished() also answers false for a process that did not start, so the state is asked
    // too. One still running must not be deleted here, because the destructor of QProcess kills
    // it.
    if (!ended && process->state() != QProcess::NotRunning) {
        keepUntilFinished(process);
    } else {
        delete process;
    }
    return err;
}

VXResult defaultReveal(const QStringList& paths) {
    // Only the first path is shown; an empty list is nothing to do and counts as success.
    return paths.isEmpty() ? kVXNoErr : SXUtils::showInExplorer(paths.first());
}

VXResult defaultOpenFile(const QString& path) {
    return SXUtils::openWithDesktop(path, QStringLiteral("\u201C%1\u201D").arg(QFileInfo(path).fileName()));
}

VXResult defaultOpenIn(const QString&, const QStringList&) {
    // The external-editor list installs its own handler at start-up; an
    // editor that nobody knows opens nothing.
    return kVXNoErr;
}

// Images of a document that a treatment must see: the composite and each
// layer image that is not the composite.
struct DocImages {
    // The composite and the layers are borrowed from the document and stay valid only while it
    // holds them. treatDoc() therefore retains the old composite before it replaces it.
    VXImageRef composite = nullptr;
    std::vector<VXLayerRef> layers;
};

// Whether every sample of the image's (last) transparency plane is opaque;
// false when a row cannot be read.
bool transparencyIsOpaque(VXImageRef image) {
    const VXRect bounds = VXImageGetBounds(image);
    const int32_t plane = VXImageGetNumPlanes(image) - 1;
    const int32_t bytes = VXImageGetPlaneBytes(image);
    // Transparency is taken to be the last plane, so an image of 4 planes is read at plane 3.
    // Samples that are neither one nor two bytes wide count as not opaque, which makes the callers
    // treat the plane as worth keeping.
    if (plane < 0 || bounds.width <= 0 || (bytes != 1 && bytes != 2)) return false;
    std::vector<uint8_t> row(size_t(bounds.width) * size_t(bytes));
    for (int32_t y = bounds.y; y < bounds.y + bounds.height; ++y) {
        if (VXImageRead2(image, VXRect{bounds.x, y, bounds.width, 1}, plane, plane, row.data(), 0, 0) !=
            kVXNoErr)
            return false;
        // The first sample that is not full ends the scan, while an opaque plane is read to its
        // last row. Only one row is held in memory at a time.
        if (bytes == 1) {
            if (std::any_of(row.begin(), row.end(), [](uint8_t v) { return v != 0xFF; })) return false;
        } else {
            const auto* samples = reinterpret_cast<const uint16_t*>(row.data());
            if (std::any_of(samples, samples + bounds.width, [](uint16_t v) { return v != 0xFFFF; }))
                return false;
        }
    }
    return true;
}

DocImages imagesOf(VXDocRef doc) {
    DocImages out;
    out.composite = VXDocGetCompositeImage(doc);
    const int32_t count = VXDocGetLayerCount(doc);
    for (int32_t i = 0; i < count; ++i)
        if (VXLayerRef layer = VXDocGetLayerAtIndex(doc, i)) out.layers.push_back(layer);
    return out;
}

} // namespace

// ---------------------------------------------------------------- launcher

SXExportLauncher& SXExportLauncher::instance() {
    // A function-local static is built once even when several threads arrive together. The
    // handlers are plain members without a lock, so replace them only while no step is running.
    static SXExportLauncher launcher = [] {
        SXExportLauncher l;
        l.reset();
        return l;
    }();
    return launcher;
}

void SXExportLauncher::reset() {
    reveal = defaultReveal;
    openIn = defaultOpenIn;
    openFile = defaultOpenFile;
    runProgram = defaultRunProgram;
}

// ---------------------------------------------------------------- runner

void SXExportRunner::setDocWriter(DocWriter writer) {
    // Passing an empty function brings the default writer back, since currentWriter() tests for
    // that.
    QMutexLocker lock(&gWriterLock);
    gWriter = std::move(writer);
}

// ---------------------------------------------------------------- turns

void SXExportStepTurns::waitNaming(int64_t step) {
    std::unique_lock<std::mutex> lock(mLock);
    // mNamed is the first step still to be named: step 2 waits until doneNaming(1) has raised it
    // to 2. The condition is tested under the lock before sleeping, so a turn given earlier is not
    // missed.
    mChanged.wait(lock, [&] { return mNamed >= step; });
}

void SXExportStepTurns::doneNaming(int64_t step) {
    {
        std::lock_guard<std::mutex> lock(mLock);
        // max() keeps the count from going back when a call comes late or twice. The lock is
        // dropped before the waiters are woken, so they do not run straight into it.
        mNamed = std::max(mNamed, step + 1);
    }
    mChanged.notify_all();
}

void SXExportStepTurns::waitFinishing(int64_t step) {
    std::unique_lock<std::mutex> lock(mLock);
    // mFinished only grows, so a step may wait for its turn twice: takePlacingTurn() asks before
    // the file goes in and exportPhoto() asks again afterwards, and the second call returns at
    // once.
    mChanged.wait(lock, [&] { return mFinished >= step; });
}

void SXExportStepTurns::doneFinishing(int64_t step) {
    {
        std::lock_guard<std::mutex> lock(mLock);
        mFinished = std::max(mFinished, step + 1);
    }
    mChanged.notify_all();
}

void SXExportStepTurns::claim(int64_t step, const QString& path) {
    std::lock_guard<std::mutex> lock(mLock);
    // Nobody is woken here, because a new claim can only make others wait longer. A second claim
    // of the same step replaces its first.
    mClaims[step] = path;
}

void SXExportStepTurns::resolve(int64_t step) {
    {
        std::lock_guard<std::mutex> lock(mLock);
        // A step resolves its claim more than once (after the save, before finishing and when
        // exportPhoto() ends), so finding it gone already is ordinary and wakes nobody.
        if (mClaims.erase(step) == 0) return;
    }
    mChanged.notify_all();
}

void SXExportStepTurns::waitForClaims(int64_t step, const QString& folder, const QString& base) {
    // Names compare by their beginning, so an earlier step's "/out/sunset-2.jpg" or
    // "/out/sunset.png" also holds up a step that wants "sunset" in "/out". The folder comparison
    // leaves out "/out/sunset/a.jpg", which merely starts alike.
    const QString prefix = QDir(folder).filePath(base);
    std::unique_lock<std::mutex> lock(mLock);
    mChanged.wait(lock, [&] {
        // Only claims of lower steps count, so two steps cannot end up waiting for each other's
        // file.
        for (const auto& [other, path] : mClaims)
            if (other < step && path.startsWith(prefix) && QFileInfo(path).path() == QFileInfo(prefix).path())
                return false;
        return true;
    });
}

// One watermark entry of a preset made ready for a picture: the logo at the
// picture's depth and its place, or the text drawn for the picture's size;
// `code` when it could not be made (nothing is stamped for it then).
struct SXExportRunner::PreparedMark {
    VXResult code = kVXNoErr;
    SXExportOwner<SXWatermarkPreset2> mark;
    float opacity = 1;
    VXImageOwner logo;
    // A logo mark fills the logo and its place, a text mark the box and the text image.
    // stampWatermarks() tells the two apart by whether the logo is set.
    QRect place;
    QRect box;
    QImage text;
};

SXExportRunner::SXExportRunner(SXRenameEngine::SequenceCounter* counter, SXExportRunnerCache* cache)
    : mCache(cache), mStepCounter(counter) {
    // The cache is held for the runner's lifetime. The step counter is only borrowed, so it has to
    // outlive the runner.
    if (mCache) mCache->AddRef();
}

SXExportRunner::~SXExportRunner() {
    // The stream goes first because it still points at the log device, which the runner does not
    // own.
    mUserLog.reset();
    if (mCache) mCache->Release();
    // The runner owns one reference through each of these members. After a hit in the edit cache
    // mSourceDoc and mOutputDoc are the same document, held twice and therefore released twice.
    if (mSourceDoc) VXDocRelease(mSourceDoc);
    if (mOutputDoc) VXDocRelease(mOutputDoc);
    if (mSourceMetaData) VXMetaDataRelease(mSourceMetaData);
    if (mBandFrom) VXColorProfileRelease(mBandFrom);
    if (mBandTo) VXColorProfileRelease(mBandTo);
}

void SXExportRunner::setUserLog(QIODevice* device) {
    // The old stream is dropped before the device changes. A null device turns the user log off,
    // and writeUserLog() then does nothing.
    mUserLog.reset();
    mUserLogDevice = device;
    if (device) {
        mUserLog = std::make_unique<QTextStream>(device);
        mUserLog->setCodec("UTF-8");
    }
}

void SXExportRunner::writeUserLog(const QString& text) {
    if (!mUserLog) return;
    *mUserLog << text;
    if (!text.endsWith(QLatin1Char('\n'))) *mUserLog << '\n';
    // Flushed after each message, so the log shows how far the run got even if it ends abruptly.
    mUserLog->flush();
}

void SXExportRunner::logf(int32_t minLevel, const char* format, const QString& arg) const {
    if (mLogLevel < minLevel) return;
    QString text = QString::fromUtf8(format);
    // A null QString means that the message has no place to fill. An empty but non-null one is put
    // in as nothing, so the place marker does not show in the log.
    if (!arg.isNull()) text = text.arg(arg);
    VXLogUTF8(text.toUtf8().constData());
}

SXRenameEngine::SequenceCounter SXExportRunner::takeSequence(const SXRenameRules* rules) {
    // The number drawn is also noted in the step counter, which the watermark text of the same
    // step reads without drawing one. When folder and file-name rules are both in use, the file
    // name's number is drawn last and is the one that stays there.
    SXRenameEngine::SequenceCounter counter;
    if (mStepCounter) counter = *mStepCounter;
    // Without a cache there is nothing to count on with, and each call answers the rules' start.
    counter.current = mCache ? mCache->nextSequence(rules, rules->mSequenceStart) : rules->mSequenceStart;
    if (mStepCounter) mStepCounter->current = counter.current;
    return counter;
}

// ---------------------------------------------------------------- files the run keeps

void SXExportRunner::protectSource(SXExportRunnerCache* cache, SXExportPhoto* photo) {
    if (!cache || !photo) return;
    VXQtPath path;
    if (photo->path(&path) || path.isEmpty()) return; // a missing photo fails its own step
    const std::string file = QFile::encodeName(path.toString()).toStdString();
    // The flag picks what a link stands for: true gives the file it leads to, false the link
    // itself.
    const VXFileMgr::FileIdentity target = VXFileMgr::identityOf(file, true);
    cache->protectFile(target);
    // A photo given as a link: the link itself is not written over either.
    const VXFileMgr::FileIdentity link = VXFileMgr::identityOf(file, false);
    if (!(link == target)) cache->protectFile(link);
}

void SXExportRunner::protectSources(SXExportRunnerCache* cache, const std::vector<SXExportPhoto*>& photos) {
    for (SXExportPhoto* photo : photos)
        protectSource(cache, photo);
}

bool SXExportRunner::mustKeep(SXExportPhoto* photo, const QString& path) {
    // Once a name had to be kept, the answer stays yes for the rest of this photo. placeFile()
    // then goes on with the rename that refuses to replace, even after another name was chosen.
    // exportPhoto() clears the mark for the next photo.
    if (mKeepExisting) return true;
    const std::string file = QFile::encodeName(path).toStdString();
    const VXFileMgr::FileIdentity target = VXFileMgr::identityOf(file, true);
    if (!target.valid()) return false; // nothing there to keep
    // Both the file behind the name and the name itself are looked up, since protectSource() may
    // have recorded a link as well as its target.
    bool keep =
        mCache && (mCache->isProtected(target) || mCache->isProtected(VXFileMgr::identityOf(file, false)));
    if (!keep) {
        // A runner used on its own still never replaces its own photo.
        VXQtPath own;
        if (!photo->path(&own) && !own.isEmpty()) {
            const std::string source = QFile::encodeName(own.toString()).toStdString();
            // The first comparison finds the photo's file under any spelling; the second finds an
            // output name that is the very link the photo was given by.
            keep = VXFileMgr::identityOf(source, true) == target ||
                   VXFileMgr::identityOf(source, false) == VXFileMgr::identityOf(file, false);
        }
    }
    if (keep) {
        mKeepExisting = true;
        mKeptPath = VXQtPath(path);
        logf(1, "Export: Not replacing %1: it is a photo of this export or was written by it.\n", path);
    }
    return keep;
}

// ---------------------------------------------------------------- exportPhoto

VXResult SXExportRunner::exportPhoto(SXExportPhoto* photo, SXExportParams2* preset, VXProgress* progress,
                                     SXExportResult* result) {
    QElapsedTimer total;
    total.start();
    if (!photo || !preset || !result) return VX_LOG_EVENT(kVXErrNullObject);
    mPhotoName = photo->displayName();
    mKeepExisting = false;
    // Beside other steps: the name is made in the run's order, and its
    // claim stands until the file is in place or the step failed.
    struct Turns {
        // The destructor runs on whatever way this function is left, so a failed or skipped step
        // still lets the next one name its file and drops its own claim. Without that the steps
        // behind it would wait for good.
        SXExportStepTurns* turns;
        int64_t step;
        bool named = false;
        void doneNaming() {
            // The flag lets the normal road give up the turn early, right after the path is known,
            // while the destructor covers the case where that point was not reached.
            if (turns && !named) turns->doneNaming(step);
            named = true;
        }
        ~Turns() {
            doneNaming();
            if (turns) turns->resolve(step);
        }
    } turns{mTurns, mStep};
    // Sequence numbers are drawn while naming, so the order of the steps decides them: step 3 gets
    // its number after step 2, whichever thread comes first.
    if (mTurns) mTurns->waitNaming(mStep);
    VXResult err = kVXNoErr;
    bool skipped = false;
    if (mPhotoName.isEmpty()) {
        err = kSXExportErrMissingSource;
    } else {
        logf(1, "Export: Starting export of %1.\n", mPhotoName);
        err = computeOutputPath(photo, preset, progress, result);
        // Claimed before the turn is passed on, because the step let in next must already find the
        // claim when it looks for earlier ones. A skipped photo writes no file and claims nothing.
        if (!err && !result->mSkipped && mTurns) mTurns->claim(mStep, result->mOutputPath.toString());
        turns.doneNaming();
        if (!err && result->mSkipped) {
            logf(1, "Export: By policy, skipping export of file to %1.\n", result->mOutputPath.toString());
            writeUserLog(QStringLiteral("Skipping export of %1\n").arg(platformPath(result->mOutputPath)));
            skipped = true;
        }
        if (!err && !skipped) {
            writeUserLog(QStringLiteral("Exporting %1\n").arg(platformPath(result->mOutputPath)));
            // Done before the picture is built, because makeFileMetadata(), exportOriginal() and
            // recordExportedFile() all work from the filtered copy in mMetadata.
            err = applyMetadata(photo, preset, progress);
        }
        if (!err && !skipped) {
            // The source file is copied only when the preset also has file type 0. With any other
            // type the photo is rendered, even if mExportOriginal is set.
            if (preset->mExportOriginal && preset->mFileType == 0) {
                err = exportOriginal(photo, preset, progress, result);
            } else {
                err = buildOutputDoc(photo, preset, progress, result);
                if (!err) {
                    err = saveDoc(photo, preset, progress, result);
                    // placeFile() sets mFatalError and writes its own message before it answers
                    // kVXErrDiskFull, so that case is not reported a second time here.
                    if (err == 2 || err == 512 || (err == kVXErrDiskFull && !mFatalError)) {
                        // The write found no room; the run stops after this step.
                        writeUserLog(QStringLiteral("Out of space writing to %1\n")
                                         .arg(platformPath(result->mOutputPath.pathOnly())));
                        mFatalError = true;
                        err = VX_LOG_EVENT(kSXExportErrOutOfSpace);
                    }
                }
            }
            // The file is in place (or the step failed): later names may look.
            if (mTurns) mTurns->resolve(mStep);
            // A file that appeared under Skip while this one was made.
            if (!err && result->mSkipped) {
                writeUserLog(
                    QStringLiteral("Skipping export of %1\n").arg(platformPath(result->mOutputPath)));
                skipped = true;
            }
        }
        // What follows (the catalog, the finishing actions) goes in the run's
        // order; this step's name no longer keeps others waiting.
        if (mTurns) {
            mTurns->resolve(mStep);
            mTurns->waitFinishing(mStep);
        }
        // The catalog entry comes first because it gives the result its guid, and the sidecar
        // after it is written under that guid.
        if (!err && !skipped) err = recordExportedFile(photo, preset, result);
        if (!err && !skipped && preset->mCreateVarnelSidecar) err = writeVarnelSidecar(photo, preset, result);
        if (!err && !skipped) {
            writeUserLog(QStringLiteral("%1 is %2 MB.\n")
                             .arg(platformPath(result->mOutputPath))
                             .arg(double(result->mFileSize) / 1000000.0, 0, 'f', 2));
            QElapsedTimer finish;
            finish.start();
            for (SXExportAction* action : preset->sortedActions()) {
                if (action->mBasis != SXExportAction::kPerFile ||
                    action->mTime != SXExportAction::kAfterExport)
                    continue;
                // Asked before each action, so a cancel stops the remaining ones while the
                // exported file stays in place.
                if (VXProgressCheck(progress)) {
                    err = kVXErrCancelled;
                    break;
                }
                err = runFinishAction(photo, preset, action, progress, result);
            }
            mFinishActionMs = finish.elapsed();
        }
    }
    // Each step logged its own failure where it found it.
    result->mResult = err;
    mTotalMs = total.elapsed();
    if (err == kVXErrCancelled) {
        writeUserLog(QStringLiteral("Export cancelled.\n"));
    } else if (err == kSXExportErrMissingSource) {
        writeUserLog(QStringLiteral("Source file %1 is missing.\n").arg(mPhotoName));
    } else if (err) {
        // A photo that failed before its output was named is named by its source.
        const QString what = result->mOutputPath.isEmpty() ? mPhotoName : platformPath(result->mOutputPath);
        writeUserLog(QStringLiteral("Error %1 exporting %2\n").arg(err).arg(what));
    }
    // Gathered into one text and logged with a single call, so the lines of steps that run side by
    // side do not mix.
    if (mLogLevel > 0) {
        QString block;
        if (err) block += QStringLiteral("Export: Error %1 for %2:\n").arg(err).arg(mPhotoName);
        block += QStringLiteral("Export: Benchmarks for %1:\n").arg(mPhotoName);
        const std::pair<const char*, int64_t> rows[] = {{" Load: %1 ms\n", mLoadMs},
                                                        {" Render: %1 ms\n", mRenderMs},
                                                        {" Metadata: %1 ms\n", mMetadataMs},
                                                        {" Resize: %1 ms\n", mResizeMs},
                                                        {" Apply Color Profile: %1 ms\n", mColorProfileMs},
                                                        {" Watermarks: %1 ms\n", mWatermarkMs},
                                                        {" Sharpen: %1 ms\n", mSharpenMs},
                                                        {" Save: %1 ms\n", mSaveMs},
                                                        {" Finish Action: %1 ms\n", mFinishActionMs},
                                                        {" Total: %1 ms\n", mTotalMs}};
        for (const auto& row : rows)
            block += QString::fromLatin1(row.first).arg(row.second);
        VXLogUTF8(block.toUtf8().constData());
    }
    return err;
}

// ---------------------------------------------------------------- naming

QString SXExportRunner::outputExtension(SXExportPhoto* photo, SXExportParams2* preset) {
    // A copied photo keeps the extension of its source. If its path cannot be had the answer is
    // empty, and makeFileName() then builds a name without a dot.
    if (preset->mExportOriginal && preset->mFileType == 0) {
        VXQtPath path;
        if (photo->path(&path)) return QString(); // logged by path()
        return path.extension();
    }
    // saveDoc() sets mIsPSB when a picture is too large for its format. placeFile() may ask for a
    // further free name after that, and this name has to end in the PSB extension rather than the
    // preset's.
    return SXExportMgr::extensionForFileType(mIsPSB ? int32_t(SXExportMgr::kFileTypePSB) : preset->mFileType);
}

VXResult SXExportRunner::expandSubfolder(SXExportPhoto* photo, SXExportParams2* preset,
                                         SXExportResult* result, QString* subfolder) {
    subfolder->clear();
    const QString text = preset->mSubfolder;
    // The text is joined below the destination folder, so absolute forms are refused: a separator
    // in front, or a colon in second place as in "C:\photos".
    if (text.startsWith(QLatin1Char('/')) || text.startsWith(QLatin1Char('\\')) ||
        (text.size() > 1 && text.at(1) == QLatin1Char(':')))
        return VX_LOG_EVENT(kVXErrBadArgument);
    // Levels are split before the values go in, so a value's separator
    // never makes a level of its own.
    QStringList levels;
    // Empty parts are dropped, so "a//b/" gives the levels "a" and "b".
    for (const QString& level : text.split(QRegExp(QStringLiteral("[/\\\\]")), Qt::SkipEmptyParts)) {
        QString expanded = level;
        if (VXResult err = SXExportMgr::expandPlaceholders(photo, preset, result, &expanded)) return err;
        // A level is a name too: a long value is cut to what the file
        // system takes rather than failing the folder.
        expanded = SXRenameEngine::fitFileName(expanded.trimmed(), QString());
        // Checked after the values went in, because a value may leave the level empty, turn it
        // into ".." or bring a separator with it. One refused level fails the photo before its
        // folder is made.
        if (!isPlainName(expanded)) {
            const QString shown = VXQtPathUtils::visibleControlCharacters(expanded);
            VXLogUTF8(
                QStringLiteral("Export: Refused subfolder level \"%1\".\n").arg(shown).toUtf8().constData());
            writeUserLog(QStringLiteral("The subfolder \"%1\" cannot be used: %2\n")
                             .arg(shown, nameRefusal(expanded)));
            return VX_LOG_EVENT(kVXErrBadArgument);
        }
        levels << expanded;
    }
    *subfolder = levels.join(QLatin1Char('/'));
    return kVXNoErr;
}

VXResult SXExportRunner::computeOutputPath(SXExportPhoto* photo, SXExportParams2* preset,
                                           VXProgress* progress, SXExportResult* result) {
    if (VXResult err = VXProgressCheck(progress)) return err;
    if (photo->mIsCurrent) result->mIsCurrentPhoto = true;
    VXQtPath folder;
    switch (preset->mDest) {
    case SXExportParams2::kDestSameFolder: {
        VXQtPath own;
        if (VXResult err = photo->path(&own)) return err; // logged by path()
        folder = own.pathOnly();
        break;
    }
    case SXExportParams2::kDestOtherFolder:
        if (preset->mDestFolder.isEmpty()) return VX_LOG_EVENT(kSXExportErrNoDestFolder);
        folder = preset->mDestFolder;
        break;
    case SXExportParams2::kDestDesktop:
        folder = VXQtPathUtils::desktopPath();
        break;
    // This destination names folder and file outright: no subfolder, rename rule or look at an
    // existing file applies, and placeFile() treats it as replacing. The check for a plain name
    // keeps the base from leading out of mDestFolder.
    case 100: {
        QString base = preset->mDestFileName;
        if (!isPlainName(base)) return VX_LOG_EVENT(kVXErrBadArgument);
        result->mOutputPath =
            preset->mDestFolder.append(base + QLatin1Char('.') + outputExtension(photo, preset));
        logf(2, "Export: Round trip path set to %1.\n", result->mOutputPath.toString());
        return kVXNoErr;
    }
    default:
        return VX_LOG_EVENT(kVXErrNotSupported);
    }
    if (folder.isEmpty()) return VX_LOG_EVENT(kSXExportErrEmptyFolder);
    const QString root = folder.toString();
    // The chosen folder itself is not created, only levels below it. A destination on a volume
    // that is not mounted thus fails here instead of filling a new folder of the same name.
    if (!QDir(root).exists()) {
        VXLogUTF8(QStringLiteral("Export: Export path does not exist %1.\n").arg(root).toUtf8().constData());
        return VX_LOG_EVENT(kSXExportErrFolderMissing);
    }
    if (preset->mSubfolderEnabled && !preset->mSubfolder.isEmpty()) {
        QString sub;
        if (VXResult err = expandSubfolder(photo, preset, result, &sub)) return err;
        for (const QString& level : sub.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
            folder = folder.append(level, true);
            if (!QDir(folder.toString()).exists()) {
                logf(1, "Export: Creating output folder  %1.\n", folder.toString());
                // A failed mkdir does not end the export yet, since another step may have made the
                // folder in the meantime. If it is really absent, canonicalFilePath() below comes
                // back empty and the photo fails there.
                if (!QDir().mkdir(folder.toString()))
                    VXLogUTF8(QStringLiteral("Export: Creating subfolder failed. May not be fatal.  %1.\n")
                                  .arg(folder.toString())
                                  .toUtf8()
                                  .constData());
            }
        }
    }
    // Generated levels go below the fixed subfolder, so both can apply to one photo.
    SXRenameRules* generate = preset->generateSubfolderRules();
    if (generate && generate->mEnabled) {
        logf(1, "Export: Will generate dynamic subfolder path with:  <%1>.\n", generate->mPattern);
        SXRenameEngine::RenameEngineContext context;
        context.maxLength = kMaxNameLength;
        photo->fillRenameContext(context);
        SXRenameEngine engine;
        VXQtPath generated;
        // Draws a number from the folder rules whether or not the pattern shows it.
        if (VXResult err = engine.makePath(takeSequence(generate), generate->mPattern, &generated, context))
            return VX_LOG_EVENT(err);
        const QStringList levels = generated.toString().split(QLatin1Char('/'), Qt::SkipEmptyParts);
        for (const QString& whole : levels) {
            const QString level = SXRenameEngine::fitFileName(whole, QString());
            if (!isPlainName(level)) return VX_LOG_EVENT(kVXErrBadArgument);
            folder = folder.append(level, true);
            // A marked folder was seen or made earlier in the run, which saves a look at the disk
            // for each further photo that goes into it.
            if (mCache && mCache->isFolderMarked(folder)) continue;
            if (QDir(folder.toString()).exists()) {
                if (mCache) mCache->markFolder(folder);
                continue;
            }
            logf(1, "Export: Creating output folder  %1.\n", folder.toString());
            if (QDir().mkdir(folder.toString())) {
                // Marked only after success; a folder that could not be made stays unmarked and is
                // tried again for the next photo.
                if (mCache) mCache->markFolder(folder);
            } else {
                VXLogUTF8(QStringLiteral("Export: Creating subfolder failed. May not be fatal.  %1.\n")
                              .arg(folder.toString())
                              .toUtf8()
                              .constData());
            }
        }
        logf(1, "Export: Generated subfolder path: %1.\n", folder.toString());
    }
    // The destination is resolved once: the links of the folder the user
    // chose are followed, a link below it (anyone who can write there can
    // make one) only as far as it stays inside, so Replace never takes a
    // file elsewhere. The file then goes where this check looked.
    const QString realRoot = QFileInfo(root).canonicalFilePath();
    // canonicalFilePath() follows all links and answers an empty string for a path that does not
    // exist, so the one test below covers both a folder that was not made and a link to nowhere.
    const QString realFolder = QFileInfo(folder.toString()).canonicalFilePath();
    if (realRoot.isEmpty() || realFolder.isEmpty()) {
        writeUserLog(QStringLiteral("The folder %1 could not be made, or is a link that leads nowhere\n")
                         .arg(platformPath(folder)));
        return VX_LOG_EVENT(kSXExportErrFolderMissing);
    }
    // With the root at /out, a level /out/a that links to /data/b resolves to /data/b and is
    // refused, although the path as written seems to lie below the root.
    if (!isInside(realFolder, realRoot)) {
        writeUserLog(QStringLiteral("Nothing was written to %1: through a link it leads outside the export "
                                    "folder %2\n")
                         .arg(platformPath(folder), platformPath(VXQtPath(root, true))));
        VXLogUTF8(QStringLiteral("Export: %1 leads outside %2 (to %3).\n")
                      .arg(folder.toString(), root, realFolder)
                      .toUtf8()
                      .constData());
        return VX_LOG_EVENT(kVXErrBadArgument);
    }
    if (realFolder != realRoot) {
        // Rebuilt from the root as the user spelled it and the resolved way below it. If /out is a
        // link to /data/pics and /out/a leads to /data/pics/b, the folder becomes /out/b: the
        // messages keep the familiar root, and the links under it are already followed.
        folder = VXQtPath(QDir(root).filePath(QDir(realRoot).relativeFilePath(realFolder)), true);
    }
    QString name;
    // The name is made last, because the look for an existing file needs the final folder.
    if (VXResult err = makeFileName(photo, preset, folder, result, &name)) return err;
    result->mOutputPath = folder.append(name);
    logf(1, "Export: Computed output file path:  %1.\n", result->mOutputPath.toString());
    return kVXNoErr;
}

VXResult SXExportRunner::makeFileName(SXExportPhoto* photo, SXExportParams2* preset, const VXQtPath& folder,
                                      SXExportResult* result, QString* name) {
    QString extension = outputExtension(photo, preset);
    SXRenameRules* rename = preset->renameRules();
    QString base;
    // The base comes from the rename rules if they are enabled, else from the preset's fixed name.
    // With neither it stays empty, and usableBaseName() below puts the photo's own name in.
    if (rename && rename->mEnabled) {
        SXRenameEngine::RenameEngineContext context;
        context.maxLength = kMaxNameLength;
        photo->fillRenameContext(context);
        SXRenameEngine engine;
        // The sequence number is drawn even if the pattern does not use it, so the count goes up
        // by one with each call that names a file by rules.
        if (VXResult err = engine.makeName(takeSequence(rename), rename->mPattern, &base, context))
            return VX_LOG_EVENT(err);
        if (rename->mCapitalizeExtension) extension = extension.toUpper();
    } else if (!preset->mDestFileName.isEmpty()) {
        base = preset->mDestFileName;
    }
    // An empty or dot-only result (an empty title, "..") would write a
    // bare extension or a hidden file: the photo's own name stands in.
    base = SXRenameEngine::usableBaseName(base, QFileInfo(photo->displayName()).completeBaseName());
    if (base.isEmpty()) {
        logf(1, "Export: Could not determine base file name.\n", QString());
        return VX_LOG_EVENT(kVXErrBadArgument);
    }
    base = SXRenameEngine::fitFileName(base, extension);
    const auto withExtension = [&](const QString& stem) {
        return extension.isEmpty() ? stem : stem + QLatin1Char('.') + extension;
    };
    const QString candidate = withExtension(base);
    if (!isPlainName(candidate)) {
        writeUserLog(QStringLiteral("The file name \"%1\" cannot be used: %2\n")
                         .arg(VXQtPathUtils::visibleControlCharacters(candidate), nameRefusal(candidate)));
        return VX_LOG_EVENT(kVXErrBadArgument);
    }
    const QString path = folder.append(candidate).toString();
    // A step beside this one that will write a file of this base in this
    // folder first puts it in place (or fails), as a run of one photo at a
    // time would have.
    if (mTurns) mTurns->waitForClaims(mStep, folder.toString(), base);
    // Anything at the name counts, a link that leads nowhere too: a rename
    // that refuses to replace would refuse it.
    struct stat st {};
    const bool exists = ::lstat(QFile::encodeName(path).constData(), &st) == 0;
    // Replace never takes a photo of the run, or a file the run wrote:
    // that name is passed over as under Keep Both.
    const bool keepBoth =
        preset->mCollisionAction == SXExportParams2::kKeepBoth ||
        (exists && preset->mCollisionAction == SXExportParams2::kReplace && mustKeep(photo, path));
    // mustKeep() was asked only for an existing name under Replace, because it does more than
    // answer: it marks the photo as one that leaves a file alone, and placeFile() acts and reports
    // by that mark.
    if (exists && keepBoth) {
        logf(2, "Export: Duplicate output file found for %1.\n", path);
        *name = withExtension(VXQtPathUtils::uniqueBaseName(folder.toString(), base, {extension}, {}, 1));
        return kVXNoErr;
    }
    // The candidate is still handed back, so the messages can name the file that caused the skip.
    // Under Replace the name is taken as it is, and the old file stays untouched until placeFile()
    // moves the new one in.
    if (exists && preset->mCollisionAction == SXExportParams2::kSkip) result->mSkipped = true;
    *name = candidate;
    return kVXNoErr;
}

// ---------------------------------------------------------------- load and render

SXExportRunnerCache::RenderKey SXExportRunner::renderKey(SXExportPhoto* photo,
                                                         SXExportParams2* preset) const {
    // Two presets share a document only if all of these agree. A JPEG and a PNG preset that both
    // work in 16 bits get the same key, while an unmerged PSD preset gets its own.
    SXExportRunnerCache::RenderKey key;
    key.key = photo->mKey;
    key.owner = mOwner;
    // Layers count for the two layered formats only; for other types the merge switch changes
    // nothing here.
    key.layered = !preset->mMergeLayers && (preset->mFileType == SXExportMgr::kFileTypePSD ||
                                            preset->mFileType == SXExportMgr::kFileTypePSB);
    key.depth = preset->mProcessIn16Bit ? 16 : 8;
    SXSettings* settings = SXSettings::sharedInstance();
    key.lensCorrection = settings ? settings->applyLensCorrectionToRaw() : false;
    return key;
}

// Answers kVXNoErr with a null document for everything that merely means the rendering is of no
// use: no catalog, no guid, nothing kept, or a size that is too small. An error code stands for a
// lookup that failed; unless it is a cancel, buildOutputDoc() logs it and loads the photo instead.
VXResult SXExportRunner::loadFromEditCache(SXExportPhoto* photo, SXExportParams2* preset,
                                           VXProgress* progress, VXDocRef* outDoc) {
    *outDoc = nullptr;
    VXExploreService* catalog = VXExploreService::sharedInstance();
    if (!catalog || !photo->mKey.isValid()) return kVXNoErr;
    QString guid;
    if (VXResult err = catalog->guidForKey(photo->mKey, &guid)) return err == kVXErrNotFound ? kVXNoErr : err;
    if (guid.isEmpty()) return kVXNoErr;
    QSize cached;
    VXRect covered{0, 0, 0, 0};
    if (VXResult err = VXExportCacheMgr::sharedInstance()->getCachedSize(guid, &cached, nullptr, &covered))
        return err;
    if (cached.width() <= 0 || cached.height() <= 0) return kVXNoErr;
    if (mLogLevel > 0)
        VXLogUTF8(QStringLiteral("Export: Edit Cache size is %1x%2.\n")
                      .arg(cached.width())
                      .arg(cached.height())
                      .toUtf8()
                      .constData());
    // The photo's size after its crop and turns: the rectangle the kept
    // rendering covers, which is how its saved settings crop it.
    const VXRect full{0, 0, covered.width, covered.height};
    if (full.width <= 0 || full.height <= 0) return kVXNoErr;
    // Without a resize the kept rendering needs at least the photo's full size. With one it only
    // has to cover the target on both sides: 2048 x 1365 serves a target of 1600 x 1067, but not
    // one of 3000 x 2000.
    VXRect needed = full;
    if (preset->resizeParams()->mEnabled)
        if (VXResult err = preset->resizeParams()->targetSize(full, &needed)) return err;
    if (cached.width() < needed.width || cached.height() < needed.height) return kVXNoErr;
    // (A file changed since the rendering was kept gives no document.)
    VXQtPath path;
    if (VXResult err = photo->path(&path)) return err;
    VXDocOwner doc;
    if (VXResult err =
            VXExportCacheMgr::sharedInstance()->copyCachedDoc(guid, progress, doc.out(), path.toString()))
        return err;
    if (!doc) return kVXNoErr;
    // The document may be smaller than the photo from here on, so resizeTarget() measures by this
    // size: 25 percent of a photo 6000 pixels wide is 1500, not a quarter of a rendering 2048
    // pixels wide.
    mResizeReference = full;
    logf(1, "Export: Going to use the Edit cache image for %1.\n", mPhotoName);
    *outDoc = doc.release();
    return kVXNoErr;
}

// Tries the cheapest source first: the run's cache, then a reduced decode where memory is short,
// then the full load through SXPhotoBuilder. On success mSourceDoc holds one reference of the
// runner's own.
VXResult SXExportRunner::loadSourceDoc(SXExportPhoto* photo, SXExportParams2* preset, VXProgress* progress) {
    const SXExportRunnerCache::RenderKey key = renderKey(photo, preset);
    const bool cacheable = mCache && key.key.isValid();
    if (cacheable) {
        if (VXDocRef found = mCache->document(key)) {
            mSourceDoc = found;
            mLoadedFromCache = true;
            logf(1, "Export: Found photo in memory cache %1.\n", mPhotoName);
            return kVXNoErr;
        }
        logf(1, "Export: Photo not found in memory cache %1.\n", mPhotoName);
    }
    VXQtPath path;
    // A location given with the photo wins over the catalog key; a photo with neither has no file
    // to load.
    if (photo->mLocation) {
        path = photo->mLocation->path();
    } else if (!photo->mKey.isValid()) {
        return VX_LOG_EVENT(kVXErrNullObject);
    } else if (VXResult err = photo->path(&path)) {
        return err; // logged by path()
    }
    const QFileInfo info(path.toString());
    // These two checks let the user log give a plain reason. The file can still vanish between
    // here and the load, which is why the builder's answer is tested for a missing file again.
    if (!info.exists()) {
        writeUserLog(QStringLiteral("File is missing %1\n").arg(mPhotoName));
        return VX_LOG_EVENT(kSXExportErrMissingSource);
    }
    if (!info.isReadable()) {
        writeUserLog(QStringLiteral("Do not have permissions to load %1\n").arg(mPhotoName));
        return VX_LOG_EVENT(kVXErrSystemObject);
    }
    bool reduced = false;
    // A reduced document does not go into the run's cache, because its size was chosen for this
    // preset alone.
    if (VXResult err = loadReducedSourceDoc(photo, preset, path, &reduced)) return err;
    if (reduced) return kVXNoErr;
    SXPhotoBuilder builder;
    builder.setThreadCount(preset->mThreads);
    builder.setLoadGPUData(true);
    builder.setLoad16Bit(preset->mProcessIn16Bit);
    // An opaque transparency plane is only worth its copy where the file
    // keeps one; a photo's own transparency is read either way.
    builder.setAddTransparency(preset->mFileType != SXExportMgr::kFileTypeJPEG);
    // A layered export needs the photo's layers, any other one only the composite.
    builder.setLoadComposite(!key.layered);
    builder.setProgress(progress);
    VXResult err = builder.load(path, photo->mKey);
    if (err == kVXErrCancelled) return err;
    if (err == kVXErrFileNotFound || err == 3 || err == kSXExportErrMissingSource) {
        writeUserLog(QStringLiteral("File is missing %1\n").arg(mPhotoName));
        return VX_LOG_EVENT(kSXExportErrMissingSource);
    }
    if (err) return err; // the builder logged it
    if (!builder.doc()) {
        VXLogUTF8(QStringLiteral("Export: Doc builder did not create a doc for %1.\n")
                      .arg(mPhotoName)
                      .toUtf8()
                      .constData());
        return VX_LOG_EVENT(kVXErrNoMemory);
    }
    // The runner takes a reference of its own because the builder ends with this function.
    mSourceDoc = VXDocRetain(builder.doc());
    if (builder.metadata()) {
        // Metadata the document already has is kept and the builder's is merged into it, from a
        // copy that leaves the builder's own record alone. If that copy cannot be made, the
        // document stays with what it had.
        if (VXMetaDataRef own = VXDocGetMetaData(mSourceDoc)) {
            VXMetaDataOwner copy;
            if (VXMetaDataCreateCopy(builder.metadata(), copy.out()) == kVXNoErr)
                if (VXResult merr = VXMetaDataMerge(own, copy.get())) return merr;
        } else {
            VXDocSetMetaData(mSourceDoc, builder.metadata());
        }
    }
    // setDocument() retains for itself, so the runner's reference in mSourceDoc is not given away.
    if (cacheable) mCache->setDocument(key, mSourceDoc);
    return kVXNoErr;
}

// Leaves the flag false and answers kVXNoErr whenever the ordinary load should go on. Only a flat,
// resized export gets past the first checks, and only for a photo without edit settings, document
// or stack of its own.
VXResult SXExportRunner::loadReducedSourceDoc(SXExportPhoto* photo, SXExportParams2* preset,
                                              const VXQtPath& path, bool* loaded) {
    *loaded = false;
    SXExportResizeParams* resize = preset->resizeParams();
    if (!resize->mEnabled || renderKey(photo, preset).layered || photo->mDoc || photo->mStackDocCtrlr ||
        photo->mSettingsData)
        return kVXNoErr;
    // Edit settings (a crop, a retouch) are made for the photo's own pixels.
    QString pluginID;
    CFDataRef settings = nullptr;
    photo->settings(&pluginID, &settings);
    if (settings) return kVXNoErr;
    if (photo->mKey.isValid()) {
        CFDataRef found = nullptr;
        if (VXResult err = SXStackDocBuilder::editSettingsForKey(photo->mKey, &found)) return err;
        // Gives back the settings on either way out; only their presence matters here.
        const CFRef<CFDataRef> owned(found);
        if (found) return kVXNoErr;
    }
    const QByteArray file = QFile::encodeName(path.toString());
    VXImageFormatImageInfo info;
    // A file whose header cannot be read is left to the full load, which then decides about it.
    if (VXImageFormatGetImageInfo(file.constData(), &info) != kVXNoErr || info.width <= 0 || info.height <= 0)
        return kVXNoErr;
    uint64_t available = 0, total = 0;
    SXDocReadMemory(&available, &total);
    // A photo that fits into memory is loaded whole. The reduced decode is only for one that does
    // not.
    if (SXDocDecideMemory(SXDocEstimateMemory(info), available, total, VXImageMaxBytes()) ==
        SXDocMemoryDecision::kOpen)
        return kVXNoErr;
    const VXRect full{0, 0, info.width, info.height};
    VXRect needed = full;
    if (resize->targetSize(full, &needed) != kVXNoErr || needed.width <= 0 || needed.height <= 0)
        return kVXNoErr;
    // The decode keeps the photo's shape; the output may be turned to match
    // or cropped to fill, so each of its sides is covered either way round.
    const double scale = std::max({double(needed.width) / full.width, double(needed.height) / full.height,
                                   double(needed.width) / full.height, double(needed.height) / full.width});
    // For a photo of 40000 x 30000 and a target of 4000 x 3000 the largest ratio above is 4000 /
    // 30000, about 0.133. The decode then needs a long side of at least 5334, which makes its
    // short side about 4000: enough for the target's width even when the output is turned.
    const int32_t longSide = std::max(full.width, full.height);
    const int32_t minLongSide = int32_t(std::ceil(scale * longSide));
    // In that example 5334 doubled is far below 40000, so the reduced decode goes on. The product
    // is taken in 64 bits because doubling a large side could pass the range of 32.
    if (int64_t(minLongSide) * 2 > longSide) return kVXNoErr; // no smaller decode to gain
    VXDocOwner doc;
    int32_t fullWidth = 0, fullHeight = 0;
    const VXResult err = VXImageFormatCreateScaledDocFromFile(file.constData(), minLongSide, preset->mThreads,
                                                              doc.out(), &fullWidth, &fullHeight);
    // A format that only decodes whole (or a reduced decode that would
    // pass its own budget) loads as before.
    if (err == kVXErrUnsupportedMode || err == kVXErrImageTooLarge) return kVXNoErr;
    if (err) {
        writeUserLog(QStringLiteral("Failed to render %1\n").arg(mPhotoName));
        return err; // logged by the decoder
    }
    // Sizes the preset gives in percent are of the photo, not of this decode.
    mResizeReference = full;
    const VXRect got = VXDocGetBounds(doc.get());
    logf(1, "Export: Decoded %1 at reduced size for memory.\n",
         QStringLiteral("%1 (%2 x %3 of %4 x %5)")
             .arg(mPhotoName)
             .arg(got.width)
             .arg(got.height)
             .arg(full.width)
             .arg(full.height));
    mSourceDoc = doc.release();
    // Tells renderDoc() not to store the rendering in the run's cache.
    mSourceReduced = true;
    *loaded = true;
    return kVXNoErr;
}

// Fills mOutputDoc from a copy of the rendering in the run's cache, through the edit stack for a
// photo with settings or a turn, from the composite as it is, or through the layer stack. The edit
// stack and the composite road need mSourceDoc loaded.
VXResult SXExportRunner::renderDoc(SXExportPhoto* photo, SXExportParams2* preset, VXProgress* progress) {
    QElapsedTimer timer;
    timer.start();
    const SXExportRunnerCache::RenderKey key = renderKey(photo, preset);
    // A photo decoded smaller for this preset alone is not the rendering the
    // run's other presets may take.
    const bool cacheable = mCache && key.key.isValid() && !mSourceReduced;
    VXResult err = kVXNoErr;
    if (cacheable) {
        if (VXDocRef found = mCache->companion(key)) {
            VXDocRef copy = nullptr;
            // Copied because the steps after this exchange the output's images and set its
            // metadata, and the kept rendering has to stay as it was. The reference the lookup
            // handed out is given back once the copy is made.
            err = VXDocCreateCopy(found, &copy);
            VXDocRelease(found);
            if (err) {
                VX_LOG_EVENT(err);
            } else {
                mOutputDoc = copy;
                mRenderedFromCache = true;
                logf(1, "Export: Rendered photo found in memory cache %1.\n", mPhotoName);
            }
            mRenderMs = timer.elapsed();
            if (err) writeUserLog(QStringLiteral("Failed to render %1\n").arg(mPhotoName));
            return err;
        }
    }
    QString pluginID;
    CFDataRef settings = nullptr;
    photo->settings(&pluginID, &settings);
    CFRef<CFDataRef> editSettings;
    // Settings that came with the photo win. The catalog is asked only when there are none and the
    // photo has no ready document.
    if (!settings && !photo->mDoc && photo->mKey.isValid()) {
        // A catalog photo renders with the edit settings saved for it.
        CFDataRef found = nullptr;
        if (VXResult lookup = SXStackDocBuilder::editSettingsForKey(photo->mKey, &found)) return lookup;
        // This holder owns what was found while the plain pointer only borrows it, so it has to
        // live until the render below is done.
        editSettings.reset(found);
        settings = found;
    }
    // A photo its camera or browse turned goes out as it shows, also without
    // edit settings: the stored pixels tagged upright would stand sideways.
    const bool turned = !settings && !photo->mDoc && mSourceDoc &&
                        VXCoreDocExporter::shownOrientation(photo->mKey, VXDocGetMetaData(mSourceDoc)) != 1;
    if (settings && !photo->mDoc &&
        pluginID == QString::fromStdString(VXCFStringToStd(kVXKMFPluginIDGrowix))) {
        // The resize module's settings render through its own stack, which
        // hands its documents in itself.
        err = VX_LOG_EVENT(kVXErrNotSupported);
    } else if ((settings || turned) && !photo->mDoc) {
        // A catalog photo's saved edit settings: the photo rendered through
        // its edit stack (a turned photo without settings through an empty
        // one, which turns it). Settings holding filters this build lacks
        // refuse (1025) rather than write the photo without them.
        SXExportOwner<VXCoreDocExportParams> params(new VXCoreDocExportParams());
        params.get()->useGPU = preset->mUseGPU;
        params.get()->threads = preset->mThreads;
        params.get()->fileType = preset->mFileType;
        params.get()->forceAlpha = true;
        params.get()->lensCorrection = key.lensCorrection;
        err = mSourceDoc
                  ? VXCoreDocExporter::createDocWithSettings(mSourceDoc, settings, photo->mKey, params.get(),
                                                             key.layered, progress, &mOutputDoc)
                  : VX_LOG_EVENT(kVXErrNullObject);
    } else if (!key.layered && mSourceDoc && VXDocGetCompositeImage(mSourceDoc)) {
        // A flat export of a photo without edit settings is its composite:
        // the output shares those pixels (no step changes an image in
        // place) instead of rendering them again.
        VXImageRef composite = VXDocGetCompositeImage(mSourceDoc);
        const VXRect bounds = VXImageGetBounds(composite);
        VXDocOwner flat;
        // An empty document made from the source gets one layer with the composite, and the same
        // image again as its composite. treatDoc() recognises the two as one picture and treats it
        // once.
        err = VXDocCreateEmptyLayerDoc(mSourceDoc, flat.out());
        VXLayerRef layer =
            err ? nullptr
                : VXDocAddLayerParams(flat.get(), "", bounds, 1, VXImageGetTransparency(composite), 0, -1);
        if (!err && !layer) err = kVXErrNoMemory;
        if (!err) err = VXLayerSetImage(layer, composite);
        if (!err) {
            VXDocSetCompositeImage(flat.get(), composite);
            VXDocSetBounds(flat.get(), bounds);
            mOutputDoc = flat.release();
        } else {
            VX_LOG_EVENT(err);
        }
        if (!err && cacheable) {
            // Stored before any treatment and as a copy, since the next preset wants the plain
            // rendering and not this one's size or colours. setCompanion() keeps its own
            // reference, so the one made here is released. Without a copy the next preset just
            // renders again.
            VXDocRef copy = nullptr;
            if (VXDocCreateCopy(mOutputDoc, &copy) == kVXNoErr) {
                mCache->setCompanion(key, copy);
                VXDocRelease(copy);
            }
        }
    } else {
        VXCoreDocLayerStack stack(mSourceDoc);
        stack.setKey(photo->mKey);
        SXExportOwner<VXCoreDocExportParams> params(new VXCoreDocExportParams());
        // The colour-profile step converts afterwards: render in the
        // document's own space.
        params.get()->setColorProfile(nullptr);
        params.get()->useGPU = preset->mUseGPU;
        params.get()->threads = preset->mThreads;
        params.get()->fileType = preset->mFileType;
        params.get()->forceAlpha = true;
        err = VXCoreDocExporter::createDocFromStack(&stack, params.get(), key.layered, progress, &mOutputDoc);
        if (!err && mOutputDoc) {
            // A flat render carries its pixels in a layer too; the composite
            // is what the later steps and the writers read first.
            if (!VXDocGetCompositeImage(mOutputDoc) && VXDocGetLayerCount(mOutputDoc) == 1)
                if (VXImageRef only = VXLayerGetImage(VXDocGetLayerAtIndex(mOutputDoc, 0)))
                    VXDocSetCompositeImage(mOutputDoc, only);
            if (!key.layered && key.depth == 8 && VXDocGetDepth(mOutputDoc) == 16) {
                // An 8-bit preset works in 8 bits from here on.
            }
        }
        if (!err && !mOutputDoc) err = VX_LOG_EVENT(kVXErrNoMemory);
        if (err && err != kVXErrCancelled) VX_LOG_EVENT(err);
        if (!err && cacheable) {
            VXDocRef copy = nullptr;
            // A copy that fails is logged and the export goes on; only the chance to reuse this
            // rendering is lost.
            if (VXResult cerr = VXDocCreateCopy(mOutputDoc, &copy)) {
                VX_LOG_EVENT(cerr);
            } else {
                mCache->setCompanion(key, copy);
                VXDocRelease(copy);
            }
        }
    }
    if (err) writeUserLog(QStringLiteral("Failed to render %1\n").arg(mPhotoName));
    mRenderMs = timer.elapsed();
    return err;
}

VXResult SXExportRunner::buildOutputDoc(SXExportPhoto* photo, SXExportParams2* preset, VXProgress* progress,
                                        SXExportResult* result) {
    // A photo that brings its own document is not loaded, and neither cache is asked to load it.
    // The runner takes its own reference, as for a loaded one.
    if (photo->mDoc) {
        mSourceDoc = VXDocRetain(photo->mDoc);
    } else {
        QElapsedTimer timer;
        timer.start();
        // A catalog photo rendered with its saved settings may have its
        // rendering in the export cache: no load and no render then.
        if (preset->mFileType != SXExportMgr::kFileTypePSD &&
            preset->mFileType != SXExportMgr::kFileTypePSB && !preset->mExportOriginal &&
            !photo->mStackDocCtrlr && !photo->mSettingsData && photo->mKey.isValid()) {
            VXDocRef cached = nullptr;
            if (VXResult err = loadFromEditCache(photo, preset, progress, &cached)) {
                if (err == kVXErrCancelled) return err;
                VX_LOG_EVENT(err);
            }
            if (cached) {
                mSourceDoc = cached;
                // Source and output are now one document under two references, and renderDoc() is
                // passed over. The source's metadata therefore has to be copied below, before
                // saveDoc() sets the file's own on the same document.
                mOutputDoc = VXDocRetain(cached);
                mRenderedFromEditCache = true;
                if (result) result->mRenderedDoc = true;
            } else {
                logf(1, "Export: No Edit cache entry found for %1.\n", mPhotoName);
            }
        }
        // A rendering already in the run's cache needs no load at all.
        const SXExportRunnerCache::RenderKey key = renderKey(photo, preset);
        VXDocRef rendered = (!mSourceDoc && mCache && key.key.isValid()) ? mCache->companion(key) : nullptr;
        if (rendered) {
            // Asked only to learn whether a rendering is there. renderDoc() fetches it again and
            // makes the copy.
            VXDocRelease(rendered);
            // The loaded photo stays in the run's cache with the rendering:
            // its metadata goes into this preset's file too.
            mSourceDoc = mCache->document(key);
        } else if (!mSourceDoc) {
            if (VXResult err = loadSourceDoc(photo, preset, progress)) {
                mLoadMs = timer.elapsed();
                if (err == kVXErrCancelled)
                    writeUserLog(QStringLiteral("Failed to render %1\n").arg(mPhotoName));
                return err;
            }
        }
        mLoadMs = timer.elapsed();
        if (mSourceDoc && !mSourceMetaData && VXDocGetMetaData(mSourceDoc))
            VXMetaDataCreateCopy(VXDocGetMetaData(mSourceDoc), &mSourceMetaData);
    }
    // Serves the photo that came with its own document. After a load the copy already exists and
    // this does nothing.
    if (mSourceDoc && !mSourceMetaData && VXDocGetMetaData(mSourceDoc))
        VXMetaDataCreateCopy(VXDocGetMetaData(mSourceDoc), &mSourceMetaData);
    if (!mRenderedFromEditCache)
        if (VXResult err = renderDoc(photo, preset, progress)) return err;
    if (VXResult err = VXProgressCheck(progress)) return err;
    // A huge flat output is resized, converted and written band by band
    // (saveDoc); the render above is the only whole picture.
    mBanded = preset->resizeParams()->mEnabled && planBands(preset);
    // planBands() is asked after the render, because it judges the finished composite, and only
    // when the preset resizes. If it agreed, the calls for colour, watermarks and sharpening still
    // follow, but they only note what writeInBands() will need.
    if (preset->resizeParams()->mEnabled && !mBanded)
        if (VXResult err = resizeDoc(photo, preset, progress)) return err;
    if (VXResult err = VXProgressCheck(progress)) return err;
    if (!preset->mColorProfile.isEmpty())
        if (VXResult err = convertColorProfile(photo, preset, progress)) return err;
    // The order matters: watermarks are sized by the resized picture and drawn after the
    // conversion, so their colours are not converted, and sharpening comes last and works on the
    // stamped picture. writeInBands() keeps the same order.
    if (preset->watermarkParams()->mEnabled)
        if (VXResult err = watermarkDoc(photo, preset, progress)) return err;
    if (VXResult err = VXProgressCheck(progress)) return err;
    if (preset->sharpeningParams()->mEnabled)
        if (VXResult err = sharpenDoc(photo, preset, progress)) return err;
    return VXProgressCheck(progress);
}

// ---------------------------------------------------------------- treatments

VXResult SXExportRunner::treatDoc(const std::function<VXResult(VXImageRef, VXImageRef*)>& treat) {
    if (!mOutputDoc) return VX_LOG_EVENT(kVXErrNullObject);
    // The treatment gets a borrowed image and hands back a new reference. The composite goes
    // first, and a layer that holds the same image takes that result, so a flat document is
    // treated once and its layer and composite stay one picture.
    DocImages images = imagesOf(mOutputDoc);
    VXImageRef oldComposite = images.composite;
    VXImageOwner newComposite;
    if (oldComposite) {
        if (VXResult err = treat(oldComposite, newComposite.out())) return err;
        // Holding the old image also keeps its address in use, so the comparison in the loop
        // cannot match a newer image that was placed there.
        VXImageRetain(oldComposite); // the layers may still point at it
    }
    VXImageOwner keepOld(oldComposite);
    if (newComposite) {
        VXDocSetCompositeImage(mOutputDoc, newComposite.get());
        VXDocSetBounds(mOutputDoc, VXImageGetBounds(newComposite.get()));
    }
    for (VXLayerRef layer : images.layers) {
        VXImageRef image = VXLayerGetImage(layer);
        if (image) {
            if (oldComposite && image == oldComposite) {
                if (VXResult err = VXLayerSetImage(layer, newComposite.get())) return VX_LOG_EVENT(err);
            } else {
                VXImageOwner treated;
                // A failure here leaves some images treated and others not. That does no harm to a
                // file, as buildOutputDoc() passes the error on and the document is not saved.
                if (VXResult err = treat(image, treated.out())) return err;
                if (VXResult err = VXLayerSetImage(layer, treated.get())) return VX_LOG_EVENT(err);
            }
            // The layer's bounds follow its new image. resizeDoc() depends on this when it scales
            // the masks.
            VXLayerSetBounds(layer, VXImageGetBounds(VXLayerGetImage(layer)));
        }
    }
    return kVXNoErr;
}

// ---------------------------------------------------------------- resize

bool SXExportRunner::fixedDimensionRects(int32_t crop, int32_t w, int32_t h, int32_t tw, int32_t th,
                                         VXRect* from, VXRect* to) {
    *from = VXRect{0, 0, 0, 0};
    *to = VXRect{0, 0, 0, 0};
    // A size without pixels gives two empty rectangles, but the answer still tells a known crop
    // rule from an unknown one.
    if (w <= 0 || h <= 0 || tw <= 0 || th <= 0) return crop == 1 || crop == 2;
    // Ratios are compared at three decimals, so 5999 x 4000 (1.49975) counts as 1.5 and fits a 3:2
    // target whole instead of losing a sliver at the edge.
    auto r3 = [](double v) { return std::round(v * 1000.0) / 1000.0; };
    const double sA = r3(double(w) / double(h));
    const double sI = r3(double(h) / double(w));
    const double tA = r3(double(tw) / double(th));
    const double tI = r3(double(th) / double(tw));
    if (crop == 1) {
        *to = VXRect{0, 0, tw, th};
        // The source is wider than the target and loses its sides: 6000 x 4000 into 1000 x 1000
        // has ratios 1.5 and 1, so the part is 4000 x 4000 and starts at x = (6000 - 4000) / 2 =
        // 1000.
        if (sA > tA) {
            const double cw = std::min(double(w), double(h) * tA);
            const double ch = cw * tI;
            *from = VXRect{int32_t(std::trunc(std::fabs(double(w) - cw))) / 2,
                           int32_t(std::trunc(std::fabs(double(h) - ch))) / 2, int32_t(std::trunc(cw)),
                           int32_t(std::trunc(ch))};
        } else if (sA < tA) {
            // The source is taller than the target and loses rows instead: 4000 x 6000 into 1000 x
            // 1000 gives up 1000 rows at the top and 1000 at the bottom.
            const double ch = std::min(double(h), double(w) * tI);
            const double cw = ch * tA;
            *from = VXRect{int32_t(std::trunc(std::fabs(double(w) - cw))) / 2,
                           int32_t(std::trunc(std::fabs(double(h) - ch))) / 2, int32_t(std::trunc(cw)),
                           int32_t(std::trunc(ch))};
        } else {
            *from = VXRect{0, 0, w, h};
        }
        // The ratios are rounded to three decimals, so the part can reach a
        // few pixels past the source: keep it inside.
        from->x = std::clamp(from->x, 0, w - 1);
        // For 6000 x 4000 into 1600 x 900 the ratios 1.778 and 0.563 give a part about 6006 wide
        // at x = 3, and its width is cut to 5997. The start is clamped before the size, because
        // the room left depends on it.
        from->y = std::clamp(from->y, 0, h - 1);
        from->width = std::clamp(from->width, 1, w - from->x);
        from->height = std::clamp(from->height, 1, h - from->y);
        return true;
    }
    if (crop == 2) {
        *from = VXRect{0, 0, w, h};
        // The whole source is kept and the spare room is split above and below: 6000 x 4000 into
        // 1000 x 1000 becomes 1000 x 667 (1000 / 1.5) at y = (1000 - 667) / 2 = 166.
        if (sA > tA) {
            const int32_t e = int32_t(std::lround(double(tw) / sA));
            *to = VXRect{0, (th - e) / 2, tw, e};
        } else if (sA < tA) {
            // A tall source has its spare room left and right: 4000 x 6000 into 1000 x 1000
            // becomes 667 x 1000 at x = 166.
            const int32_t e = int32_t(std::lround(double(th) / sI));
            *to = VXRect{(tw - e) / 2, 0, e, th};
        } else {
            *to = VXRect{0, 0, tw, th};
        }
        return true;
    }
    return false;
}

namespace {

// Depth, planes, colour space and transparency come from the given image, so the result of a
// treatment can take its place. Only the bounds may differ; the pixels are for the caller to
// write.
VXResult newImageLike(VXImageRef like, const VXRect& bounds, VXImageRef* out) {
    return VXImageCreateWithParams2(bounds, VXImageGetDepth(like), VXImageGetNumPlanes(like),
                                    VXImageGetColorSpaceType(like), VXImageGetTransparency(like),
                                    kVXImageInterleaved, out);
}

// fixedDimensionRects() counts from 0, 0, while the bounds of an image may start elsewhere.
VXRect offsetBy(const VXRect& r, const VXRect& bounds) {
    return VXRect{r.x + bounds.x, r.y + bounds.y, r.width, r.height};
}

} // namespace

VXResult SXExportRunner::scaleImage(VXImageRef image, const VXRect& target, bool honourDontEnlarge,
                                    bool dontEnlarge, VXImageRef* out) {
    const VXRect src = VXImageGetBounds(image);
    // Both sides must be smaller for the photo to stay as it is: 800 x 600 is still scaled to 1000
    // x 500. The input is handed back under a further reference, so the caller owns the result on
    // either road.
    if (honourDontEnlarge && dontEnlarge && src.width < target.width && src.height < target.height) {
        logf(1, "Export: Image %1 is smaller than the output resize. Skipping resizing step.\n", mPhotoName);
        *out = VXImageRetain(image);
        return kVXNoErr;
    }
    if (mLogLevel > 0)
        VXLogUTF8(QStringLiteral("Export: Resizing photo %1 from %2,%3 to %4,%5.\n")
                      .arg(mPhotoName)
                      .arg(src.width)
                      .arg(src.height)
                      .arg(target.width)
                      .arg(target.height)
                      .toUtf8()
                      .constData());
    if (target.width <= 0 || target.height <= 0) {
        VXLogUTF8(QStringLiteral("Export: Image %1 is resizing to zero. Bailing!\n")
                      .arg(mPhotoName)
                      .toUtf8()
                      .constData());
        return VX_LOG_EVENT(kSXExportErrEmptyFolder);
    }
    // The result starts at 0, 0 wherever the source's bounds began, and treatDoc() takes the new
    // bounds over into the document and its layers.
    VXImageOwner made;
    if (VXResult err = newImageLike(image, VXRect{0, 0, target.width, target.height}, made.out()))
        return VX_LOG_EVENT(err);
    if (VXResult err =
            VXImageBlit(image, src, made.get(), VXRect{0, 0, target.width, target.height}, kVXBlitSmooth))
        return VX_LOG_EVENT(err);
    *out = made.release();
    return kVXNoErr;
}

VXResult SXExportRunner::resizeToFixedDimensions(SXExportParams2* preset, VXImageRef image, VXImageRef* out) {
    SXExportResizeParams* rp = preset->resizeParams();
    // Written as a negated comparison so that a NaN from a stored preset is refused along with
    // zero and negative values.
    if (!(rp->mResolution > 0)) return VX_LOG_EVENT(kVXErrBadArgument);
    const double ppi =
        SXExportMgr::convertResolution(rp->mResUnits, rp->mResolution, SXExportMgr::kPixelsPerInch);
    // A unit that is not known leaves both sides at 0 and ends in the refusal below. Pixel values
    // are rounded, while lengths converted from other units are cut to whole pixels.
    int32_t tw = 0, th = 0;
    if (rp->mDimensionUnits == SXExportMgr::kUnitPixels) {
        tw = int32_t(std::lround(rp->mWidth));
        th = int32_t(std::lround(rp->mHeight));
    } else if (rp->mDimensionUnits >= 2 && rp->mDimensionUnits <= 4) {
        tw = int32_t(
            SXExportMgr::convertLength(rp->mDimensionUnits, rp->mWidth, SXExportMgr::kUnitPixels, ppi));
        th = int32_t(
            SXExportMgr::convertLength(rp->mDimensionUnits, rp->mHeight, SXExportMgr::kUnitPixels, ppi));
    }
    if (tw <= 0 || th <= 0) {
        VXLogUTF8(QStringLiteral("Export: Image %1 is resizing to zero. Bailing!\n")
                      .arg(mPhotoName)
                      .toUtf8()
                      .constData());
        return VX_LOG_EVENT(kSXExportErrEmptyFolder);
    }
    VXImageOwner turned;
    VXImageRef source = image;
    VXRect sb = VXImageGetBounds(source);
    // Turned only when the photo lies and the target stands, or the other way round; a square on
    // either side changes nothing. The target's sides can be compared unconverted because they
    // share one unit.
    if (rp->mRotateToMatch && ((sb.width > sb.height && rp->mHeight > rp->mWidth) ||
                               (sb.height > sb.width && rp->mWidth > rp->mHeight))) {
        if (VXResult err = VXImageCreateRotatedImage(source, kVXRotate90CW, turned.out()))
            return VX_LOG_EVENT(err);
        source = turned.get();
        sb = VXImageGetBounds(source);
    }
    VXRect from, to;
    // Given the bounds after the turn, so the part is chosen from the picture as it will stand.
    if (!fixedDimensionRects(rp->mCrop, sb.width, sb.height, tw, th, &from, &to)) {
        VXLogUTF8(QStringLiteral("Export: Unknown crop type: %1.\n").arg(rp->mCrop).toUtf8().constData());
        return VX_LOG_EVENT(kVXErrBadArgument);
    }
    if (rp->mCrop == 1 && mLogLevel > 0)
        VXLogUTF8(QStringLiteral("Export: Adusting ratio for %1. Copying from %2,%3,%4,%5.\n")
                      .arg(mPhotoName)
                      .arg(from.x)
                      .arg(from.y)
                      .arg(from.width)
                      .arg(from.height)
                      .toUtf8()
                      .constData());
    // The turned picture is handed back and not the input, so a photo too small to be scaled still
    // goes out turned to match.
    if (rp->mDontEnlarge && sb.width < tw && sb.height < th) {
        logf(1, "Export: Image %1 is smaller than the output resize. Skipping resizing step.\n", mPhotoName);
        *out = VXImageRetain(source);
        return kVXNoErr;
    }
    VXImageOwner made;
    if (VXResult err = newImageLike(source, VXRect{0, 0, tw, th}, made.out())) return VX_LOG_EVENT(err);
    // Under this rule the scaled picture may leave bars that the blit does not touch, so the new
    // image is filled first to give them a defined value. Rule 1 covers the whole target and needs
    // no fill.
    if (rp->mCrop == 2)
        if (VXResult err = VXImageFill(made.get(), 255)) return VX_LOG_EVENT(err);
    if (VXResult err = VXImageBlit(source, offsetBy(from, sb), made.get(), to, kVXBlitSmooth))
        return VX_LOG_EVENT(err);
    *out = made.release();
    return kVXNoErr;
}

VXResult SXExportRunner::resizeImage(SXExportParams2* preset, VXImageRef image, VXImageRef* out,
                                     VXProgress* progress) {
    *out = nullptr;
    if (VXResult err = VXProgressCheck(progress)) return err;
    VXRect target{0, 0, 0, 0};
    bool honour = false;
    const VXResult err = resizeTarget(preset, image, &target, &honour);
    // Two of the answers are no errors: this one sends the picture to the road that crops or fits,
    // and kResizeKept leaves it at its size. A non-zero code that gets past both is a real
    // failure.
    if (err == kResizeFixedDimensions) return resizeToFixedDimensions(preset, image, out);
    if (err == kResizeKept) {
        *out = VXImageRetain(image);
        return kVXNoErr;
    }
    if (err) return err;
    return scaleImage(image, target, honour, preset->resizeParams()->mDontEnlarge, out);
}

VXResult SXExportRunner::resizeTarget(SXExportParams2* preset, VXImageRef image, VXRect* outTarget,
                                      bool* honourDontEnlarge, bool log) {
    SXExportResizeParams* rp = preset->resizeParams();
    static const char* const kNames[] = {"Unknown", "Fixed Dimensions", "Long Edge",  "Short Edge",
                                         "Width",   "Height",           "Megapixels", "Percentage"};
    // The range test guards the index into the name table, because the rule number comes from a
    // stored preset.
    if (log && rp->mType >= 0 && rp->mType <= 7)
        logf(1, "Export: Resizing method is: %1.\n", QString::fromLatin1(kNames[rp->mType]));
    const VXRect bounds = VXImageGetBounds(image);
    // A stored rendering smaller than the photo is sized by the photo's
    // own size (a percentage is of the photo, not of the rendering).
    VXRect photo = mResizeReference.width > 0 && mResizeReference.height > 0
                       ? mResizeReference
                       : VXRect{0, 0, bounds.width, bounds.height};
    VXRect target{0, 0, 0, 0};
    VXResult err = kVXNoErr;
    switch (rp->mType) {
    case SXExportResizeParams::kRuleNone:
        if (log)
            VXLogUTF8(
                QStringLiteral("Export: Unknown resizing method: %1.\n").arg(rp->mType).toUtf8().constData());
        return VX_LOG_EVENT(kVXErrNotSupported);
    case SXExportResizeParams::kRuleDimensions:
        // This rule has to crop or place the picture, so a plain target size would not describe
        // it. planBands() takes the answer as a no and leaves the photo to the whole road.
        return kResizeFixedDimensions;
    case SXExportResizeParams::kRuleLongEdge:
    case SXExportResizeParams::kRuleShortEdge:
        if (!(rp->mResolution > 0)) return VX_LOG_EVENT(kVXErrBadArgument);
        err = rp->sizeForEdge(photo, rp->mType == SXExportResizeParams::kRuleLongEdge, &target);
        break;
    case SXExportResizeParams::kRuleWidth:
    case SXExportResizeParams::kRuleHeight:
        if (!(rp->mResolution > 0)) return VX_LOG_EVENT(kVXErrBadArgument);
        err = rp->sizeForWidthOrHeight(photo, rp->mType == SXExportResizeParams::kRuleWidth, &target);
        break;
    case SXExportResizeParams::kRuleMegapixels:
        if (log) logf(1, "Export: Going to resize to %1 megapixels.\n", QString::number(rp->mMegapixels));
        err = rp->sizeForMegapixels(photo, &target);
        break;
    case SXExportResizeParams::kRulePercentage:
        if (!(rp->mPercentage > 0 && rp->mPercentage <= 400)) return VX_LOG_EVENT(kVXErrBadArgument);
        if (log) logf(1, "Export: Going to resize by %1 percent.\n", QString::number(rp->mPercentage));
        err = rp->sizeForPercentage(photo, &target);
        // Returned with the flag off, so mDontEnlarge does not hold back a percentage: 200 still
        // doubles a small photo. The rules that reach the end of this method set the flag.
        if (!err) {
            *outTarget = target;
            *honourDontEnlarge = false;
            return kVXNoErr;
        }
        break;
    default:
        // A rule number that is not listed leaves the picture at its size, while rule 0 is refused
        // above.
        return kResizeKept;
    }
    if (err) return VX_LOG_EVENT(err);
    *outTarget = target;
    *honourDontEnlarge = true;
    return kVXNoErr;
}

VXResult SXExportRunner::resizeDoc(SXExportPhoto* photo, SXExportParams2* preset, VXProgress* progress) {
    (void)photo;
    QElapsedTimer timer;
    timer.start();
    const VXResult err =
        treatDoc([&](VXImageRef in, VXImageRef* out) { return resizeImage(preset, in, out, progress); });
    // Masks follow their layer's new size.
    if (!err && mOutputDoc) {
        // treatDoc() has already set each layer's bounds to its new image, and that is the size
        // its mask is scaled to. Layers without a mask image are passed over.
        for (VXLayerRef layer : imagesOf(mOutputDoc).layers) {
            VXMaskRef mask = VXLayerGetLayerMask(layer);
            VXImageRef maskImage = mask ? VXMaskGetImage(mask) : nullptr;
            if (!maskImage) continue;
            const VXRect lb = VXLayerGetBounds(layer);
            VXImageOwner scaled;
            if (VXResult merr = VXImageCreateScaledImage2(maskImage, lb.width, lb.height, scaled.out())) {
                mResizeMs = timer.elapsed();
                return VX_LOG_EVENT(merr);
            }
            VXMaskSetImage(mask, scaled.get());
            VXMaskSetBounds(mask, VXImageGetBounds(scaled.get()));
        }
    }
    mResizeMs = timer.elapsed();
    return err;
}

// ---------------------------------------------------------------- colour, watermarks, sharpening

VXResult SXExportRunner::convertColorProfile(SXExportPhoto* photo, SXExportParams2* preset,
                                             VXProgress* progress) {
    (void)photo;
    (void)progress;
    QElapsedTimer timer;
    timer.start();
    VXColorProfileOwner target;
    VXResult err = VXColorProfileCreateWithName(preset->mColorProfile.toUtf8().constData(), target.out());
    if (err) {
        mColorProfileMs = timer.elapsed();
        return VX_LOG_EVENT(err);
    }
    // Profiles are compared by their display names without regard to case. Equal names mean no
    // conversion, and the output keeps the images it has.
    VXColorProfileRef current = mOutputDoc ? VXDocGetColorProfile(mOutputDoc) : nullptr;
    if (current && QString::fromStdString(VXColorProfileGetDisplayName(current))
                           .compare(QString::fromStdString(VXColorProfileGetDisplayName(target.get())),
                                    Qt::CaseInsensitive) != 0) {
        logf(1, "Export: Transforming image to color profile %1.\n", preset->mColorProfile);
        // The current profile is borrowed from the document, so it is retained before the document
        // gets the new one. The new profile is set already now because writeInBands() makes the
        // document of the file from this one.
        if (mBanded) {
            // Each band is converted as it is made (writeInBands).
            mBandFrom = VXColorProfileRetain(current);
            mBandTo = VXColorProfileRetain(target.get());
            VXDocSetColorProfile(mOutputDoc, target.get());
            mColorProfileMs = timer.elapsed();
            return kVXNoErr;
        }
        VXColorProfileOwner from(VXColorProfileRetain(current));
        // Into new images: the output may share its pixels with the loaded
        // photo that later presets of the run still use.
        err = treatDoc([&](VXImageRef image, VXImageRef* out) {
            VXImageOwner made;
            if (VXResult e = newImageLike(image, VXImageGetBounds(image), made.out())) return VX_LOG_EVENT(e);
            if (VXResult e = VXColorProfileConvertProfile2(from.get(), target.get(), image, made.get(),
                                                           VXImageGetBounds(image), preset->mThreads, 2))
                return VX_LOG_EVENT(e);
            *out = made.release();
            return VXResult(kVXNoErr);
        });
        if (err) {
            mColorProfileMs = timer.elapsed();
            return err;
        }
        // Set only after all images were converted, so a failure above does not leave the new
        // profile on pixels that still have the old one.
        VXDocSetColorProfile(mOutputDoc, target.get());
    }
    mColorProfileMs = timer.elapsed();
    return kVXNoErr;
}

// Makes each entry ready once for the whole picture, so stamping band after band repeats no
// loading and no text layout. A logo that cannot be loaded fails the photo at once; a failed text
// or change of depth is kept as the code of its mark.
VXResult SXExportRunner::prepareWatermarks(SXExportPhoto* photo, SXExportParams2* preset,
                                           const VXRect& picture, int32_t depth,
                                           std::vector<PreparedMark>* marks) {
    marks->clear();
    // A watermark with the entry's opacity, inset, place and size.
    auto placedMark = [this](const SXExportWatermarkEntry& entry) {
        SXExportOwner<SXWatermarkPreset2> owner(new SXWatermarkPreset2());
        SXWatermarkPreset2& mark = *owner.get();
        mark.setLogLevel(mLogLevel);
        mark.setOpacity(entry.mOpacity);
        mark.setInset(entry.mInset);
        mark.setLocation(entry.mLocation);
        mark.setSize(entry.mSize);
        return owner;
    };
    for (const auto& owned : preset->watermarkParams()->mEntries) {
        SXExportWatermarkEntry* entry = owned.get();
        if (!entry) continue;
        if (entry->mType == SXExportWatermarkEntry::kTypeLogo) {
            const VXQtPath path = entry->logoPath();
            VXImageOwner logo;
            // The reader's own code (logged where it failed); a logo without
            // a file is not found.
            VXResult loaded = !mCache || path.isEmpty() ? VXResult(kVXErrFileNotFound)
                                                        : mCache->loadAsset(path, logo.out());
            if (!loaded && !logo) loaded = kVXErrFileNotFound;
            if (loaded) {
                VXLogUTF8(QStringLiteral("Export: Watermark not found for %1.\n")
                              .arg(path.toString())
                              .toUtf8()
                              .constData());
                writeUserLog(QStringLiteral("Watermark not found for %1\n").arg(platformPath(path)));
                return loaded;
            }
            PreparedMark made;
            made.mark = placedMark(*entry);
            // Percent to a factor: 40 becomes 0.4.
            made.opacity = float(entry->mOpacity) / 100.0f;
            SXWatermarkPreset2& mark = *made.mark.get();
            mark.setRepeat(entry->mRepeat);
            made.place =
                mark.computeRect(QRect(0, 0, picture.width, picture.height), false,
                                 QRect(0, 0, VXImageGetWidth(logo.get()), VXImageGetHeight(logo.get())));
            // The logo at the picture's depth, as the stamp takes it.
            if (VXImageGetDepth(logo.get()) == depth)
                made.logo = std::move(logo);
            else
                made.code = VXImageConvertToDepth(logo.get(), depth, made.logo.out()); // logged there
            marks->push_back(std::move(made));
        } else if (entry->mType == SXExportWatermarkEntry::kTypeText) {
            PreparedMark made;
            QString text;
            if (!entry->mText.isEmpty()) {
                SXRenameEngine::RenameEngineContext context;
                context.maxLength = kMaxNameLength;
                photo->fillRenameContext(context);
                SXRenameEngine engine;
                // Read as a copy and without drawing a number, so the text shows the number the
                // naming used and the next file's number does not shift.
                const SXRenameEngine::SequenceCounter counter =
                    mStepCounter ? *mStepCounter : SXRenameEngine::SequenceCounter{};
                made.code = engine.makeName(counter, entry->mText, &text, context);
                if (made.code) {
                    VX_LOG_EVENT(made.code);
                    // The mark stays in the list without an image, so that its code is still there
                    // when the stamping comes to it.
                    marks->push_back(std::move(made));
                    continue;
                }
            }
            logf(1, "Export: Watermark text is \"%1\".\n", text);
            made.mark = placedMark(*entry);
            made.opacity = float(entry->mOpacity) / 100.0f;
            SXWatermarkPreset2& mark = *made.mark.get();
            mark.setText(text);
            mark.setFontFamily(entry->mTextFont);
            mark.setTextColor(entry->mTextFontColor);
            if (entry->mTextFontFillEnabled) mark.setFillColor(entry->mTextFontFillColor);
            mark.setTextAlignment(entry->mTextAlign);
            mark.setFontStyle(entry->fontStyleFlags());
            made.code = mark.renderTextBox(picture.width, picture.height, &made.box, &made.text);
            if (made.code) VX_LOG_EVENT(made.code);
            marks->push_back(std::move(made));
        }
    }
    return kVXNoErr;
}

VXResult SXExportRunner::stampWatermarks(const std::vector<PreparedMark>& marks, VXImageRef band,
                                         const VXRect& picture, const VXRect& rows) {
    VXResult code = kVXNoErr;
    // The picture is the whole output and the rows are the part this image holds, both in the
    // picture's coordinates, so a mark that crosses two bands is drawn in matching pieces.
    // watermarkImage() passes the full bounds for both.
    for (const PreparedMark& m : marks) {
        code = m.code;
        if (code) continue;
        code = m.logo ? m.mark.get()->stampLogoRows(band, picture, rows, m.logo.get(), m.place, m.opacity)
                      : SXWatermarkPreset2::stampTextRows(band, picture, rows, m.box, m.text, m.opacity);
        if (code) VX_LOG_EVENT(code);
    }
    return code;
}

VXResult SXExportRunner::watermarkImage(SXExportPhoto* photo, SXExportParams2* preset, VXImageRef image,
                                        VXImageRef* out) {
    logf(1, "Export: Applying watermark.\n", QString());
    const VXRect bounds = VXImageGetBounds(image);
    std::vector<PreparedMark> marks;
    if (VXResult err = prepareWatermarks(photo, preset, bounds, VXImageGetDepth(image), &marks)) return err;
    VXImageOwner current;
    // Stamping paints into the pixels, so it works on a copy: the input may be shared with the
    // rendering kept for later presets.
    if (VXResult err = VXImageCreateCopy(image, current.out())) return err; // logged by the copy
    if (VXResult code = stampWatermarks(marks, current.get(), bounds, bounds)) return code;
    *out = current.release();
    return kVXNoErr;
}

VXResult SXExportRunner::watermarkDoc(SXExportPhoto* photo, SXExportParams2* preset, VXProgress* progress) {
    (void)progress;
    QElapsedTimer timer;
    timer.start();
    if (mBanded) {
        // Made ready for the output's size; each band is stamped as it is
        // made (writeInBands). What would fail the whole road's stamps
        // fails here, before a row is written.
        logf(1, "Export: Applying watermark.\n", QString());
        VXImageRef composite = mOutputDoc ? imagesOf(mOutputDoc).composite : nullptr;
        if (!composite) return VX_LOG_EVENT(kVXErrNullObject);
        // Made for mBandTarget, because the document still holds the picture at its size before
        // the resize.
        VXResult err = prepareWatermarks(photo, preset, mBandTarget, VXImageGetDepth(composite), &mBandMarks);
        // stampWatermarks() answers with the code of the last mark, so the same one is asked here.
        if (!err && !mBandMarks.empty()) err = mBandMarks.back().code;
        mWatermarkMs = timer.elapsed();
        return err;
    }
    const VXResult err =
        treatDoc([&](VXImageRef in, VXImageRef* out) { return watermarkImage(photo, preset, in, out); });
    mWatermarkMs = timer.elapsed();
    return err;
}

namespace {

// The preset's sharpening as the unsharp mask takes it.
void sharpeningArguments(SXExportSharpeningParams* sp, float* amount, float* radius, float* threshold) {
    *amount = std::clamp(float(sp->mAmount) / 100.0f, 0.0f, 10.0f);
    *radius = std::clamp(float(sp->mRadius), 0.1f, 250.0f);
    *threshold = std::clamp(float(sp->mThreshold) / 255.0f, 0.0f, 1.0f);
}

} // namespace

VXResult SXExportRunner::sharpenImage(SXExportParams2* preset, VXImageRef image, VXImageRef* out) {
    VXImageOwner made;
    if (VXResult err = newImageLike(image, VXImageGetBounds(image), made.out())) return VX_LOG_EVENT(err);
    float amount = 0, radius = 0, threshold = 0;
    // An amount of 150 becomes 1.5 and a threshold of 51 becomes 0.2. The radius is held between
    // 0.1 and 250.
    sharpeningArguments(preset->sharpeningParams(), &amount, &radius, &threshold);
    if (VXResult err =
            VXEffectsUnsharpMask(image, made.get(), VXImageGetBounds(image), amount, radius, threshold))
        return VX_LOG_EVENT(err);
    *out = made.release();
    return kVXNoErr;
}

VXResult SXExportRunner::sharpenDoc(SXExportPhoto* photo, SXExportParams2* preset, VXProgress* progress) {
    (void)photo;
    (void)progress;
    QElapsedTimer timer;
    timer.start();
    SXExportSharpeningParams* sp = preset->sharpeningParams();
    if (mLogLevel > 0)
        VXLogUTF8(QStringLiteral("Export: Sharpening image with amount=%1 r=%2 threshold=%3.\n")
                      .arg(sp->mAmount)
                      .arg(sp->mRadius, 0, 'f', 6)
                      .arg(sp->mThreshold)
                      .toUtf8()
                      .constData());
    if (mBanded) {
        // Each band is sharpened as it is made (writeInBands).
        sharpeningArguments(sp, &mBandSharpenAmount, &mBandSharpenRadius, &mBandSharpenThreshold);
        // After the clamp the radius is at least 0.1, and writeInBands() takes a radius above 0 as
        // the sign that this preset sharpens.
        mSharpenMs = timer.elapsed();
        return kVXNoErr;
    }
    const VXResult err =
        treatDoc([&](VXImageRef in, VXImageRef* out) { return sharpenImage(preset, in, out); });
    mSharpenMs = timer.elapsed();
    return err;
}

// ---------------------------------------------------------------- metadata

VXResult SXExportRunner::applyMetadata(SXExportPhoto* photo, SXExportParams2* preset, VXProgress* progress) {
    (void)progress;
    QElapsedTimer timer;
    timer.start();
    // This preset's own copy: what it drops stays in the photo's record for
    // the next preset.
    mMetadata = photo->mMetadata ? *photo->mMetadata : VXExploreMetadataProperties();
    SXExportMetadata* filter = preset->metadata();
    if (filter && filter->mEnabled) {
        // The template is merged before the fields are dropped, so a group that is switched off
        // stays out of the file even if the template fills it.
        if (!filter->mPresetGuid.isEmpty()) {
            VXExploreMetadataProperties templ;
            bool found = false;
            if (VXResult err = SXExportMgr::loadMetadataPreset(filter->mPresetGuid, &templ, &found)) {
                mMetadataMs = timer.elapsed();
                return err;
            }
            // A template that no longer exists fails the photo, so that no file goes out without
            // the fields its preset asks for.
            if (!found) {
                VXLogUTF8(QStringLiteral("Export: Could not find the metadata template: %1.\n")
                              .arg(QString::fromUtf8(filter->mPresetGuid))
                              .toUtf8()
                              .constData());
                mMetadataMs = timer.elapsed();
                return VX_LOG_EVENT(kVXErrNotFound);
            }
            SXExportMgr::mergeMetadataTemplate(templ, &mMetadata);
        }
        VXExploreMetadataProperties& m = mMetadata;
        // Each switch that is off empties its group in this step's copy. The groups overlap in one
        // place: descriptionWriter goes with the descriptions as well as with the IPTC content, so
        // it survives only if both are kept.
        if (!filter->mKeywords) {
            m.keywords.clear();
            m.hierarchicalKeywords.clear();
        }
        if (!filter->mDescriptions) {
            m.description.clear();
            m.descriptionWriter.clear();
        }
        if (!filter->mRatingsLabels) {
            m.rating = 0;
            m.userFlag = 0;
            m.label.clear();
        }
        if (!filter->mExifUserComments) m.userComments.clear();
        if (!filter->mExifGps) {
            m.gps.clear();
            m.gpsAltitude.clear();
            m.gpsDirection.clear();
        }
        if (!filter->mCameraInfo) {
            for (QString* s : {&m.cameraSN, &m.model, &m.make, &m.lensModel, &m.lensMake, &m.shutterSpeed,
                               &m.exposureProgram, &m.iso, &m.exposureBias, &m.focalLengthString,
                               &m.apertureString, &m.flash, &m.meteringMode, &m.whiteBalance})
                s->clear();
            m.focusDistanceMetres = -1;
        }
        if (!filter->mIptcContact) {
            m.artists.clear();
            for (QString* s :
                 {&m.jobTitle, &m.contactAddress, &m.contactCity, &m.contactState, &m.contactPostalCode,
                  &m.contactCountry, &m.contactPhone, &m.contactEmail, &m.contactWebsite})
                s->clear();
        }
        if (!filter->mIptcContent) {
            m.headline.clear();
            m.subjectCode.clear();
            m.descriptionWriter.clear();
        }
        if (!filter->mIptcImage) {
            for (QString* s : {&m.intellectualGenre, &m.sceneCode, &m.sublocation, &m.locationCity,
                               &m.locationState, &m.locationCountry, &m.locationISOCountryCode})
                s->clear();
        }
        if (!filter->mIptcStatus) {
            for (QString* s : {&m.title, &m.jobIdentifier, &m.instructions, &m.creditLine, &m.source})
                s->clear();
        }
        if (!filter->mIptcCopyright) {
            m.copyright.clear();
            m.copyrightURL.clear();
            m.usageTerms.clear();
        }
    }
    mMetadataMs = timer.elapsed();
    return kVXNoErr;
}

QByteArray SXExportRunner::exportStamp(SXExportPhoto* photo) {
    QJsonObject stamp;
    stamp.insert(QStringLiteral("build"), VXQtStringFromCF(VXProcessGetBuildString()));
    // Taken in UTC, so stamps made in different time zones can be compared directly.
    stamp.insert(QStringLiteral("timestamp"), QDateTime::currentDateTimeUtc().toString(Qt::ISODate));
    if (photo && photo->mLocation && !photo->mLocation->key().value().isEmpty())
        stamp.insert(QStringLiteral("guid"), photo->mLocation->key().value());
    // Base64 consists of letters, digits, "+", "/" and "=", none of which needs escaping in the
    // XML attribute that makeFileMetadata() puts the stamp into.
    return QJsonDocument(stamp).toJson(QJsonDocument::Indented).toBase64();
}

// Puts the metadata together from the source's EXIF, the XMP of the filtered record, the source's
// own XMP when nothing is dropped, and the export stamp. The output document or the band plan has
// to exist already, because the pixel size is read from it.
VXResult SXExportRunner::makeFileMetadata(SXExportPhoto* photo, SXExportParams2* preset, VXMetaDataRef* out) {
    *out = nullptr;
    SXExportMetadata* filter = preset->metadata();
    // True as soon as one group is switched off or unmanaged XMP is to go. A filter that is
    // enabled but keeps every group counts as none, and the blocks of the source pass through
    // unchanged.
    const bool filtering = filter && filter->mEnabled &&
                           (filter->mRemoveUnmanagedXMP || !filter->mKeywords || !filter->mDescriptions ||
                            !filter->mRatingsLabels || !filter->mExifUserComments || !filter->mExifGps ||
                            !filter->mIptcContact || !filter->mIptcContent || !filter->mIptcImage ||
                            !filter->mIptcStatus || !filter->mIptcCopyright || !filter->mCameraInfo);
    VXMetaDataOwner meta;
    if (VXResult err = VXMetaDataCreate(meta.out())) return VX_LOG_EVENT(err);
    std::string packet = VXExploreMetadataCreateXMPPacket(mMetadata);
    if (mSourceMetaData) {
        // The camera's EXIF block holds camera facts, place and comments:
        // what the preset drops of them goes from the block, the rest stays.
        // The IPTC-IIM block repeats what the XMP says and goes when
        // anything is dropped.
        if (!filtering) {
            VXMetaDataSetExif(meta.get(), VXMetaDataGetExif(mSourceMetaData));
        } else {
            VXExifFilter keep;
            keep.gps = filter->mExifGps;
            keep.userComments = filter->mExifUserComments;
            keep.camera = filter->mCameraInfo;
            std::vector<uint8_t> exif;
            // A block the codec cannot read is left out rather than passed
            // on with what the preset drops.
            if (VXMetaDataFilterExif(VXMetaDataGetExif(mSourceMetaData), keep, &exif) == kVXNoErr)
                VXMetaDataSetExif(meta.get(), exif);
        }
        if (!filtering) {
            VXMetaDataSetIPTC(meta.get(), VXMetaDataGetIPTC(mSourceMetaData));
            // The file's own XMP stays under what the catalog knows.
            const std::string own = VXMetaDataGetRawXMP(mSourceMetaData);
            // If the source's XMP cannot be combined with the record's, the packet made from the
            // record is used alone and the export goes on.
            if (!own.empty()) {
                VXMetaDataOwner base;
                if (VXMetaDataCreate(base.out()) == kVXNoErr) {
                    VXMetaDataSetRawXMP(base.get(), own);
                    std::string merged;
                    if (VXMetaDataMergeXMP(packet, base.get(), &merged) == kVXNoErr && !merged.empty())
                        packet = merged;
                }
            }
        }
    }
    // The export stamp rides in the XMP.
    const std::string stampPacket =
        QStringLiteral(
            "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
            "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
            "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description rdf:about=\"\" "
            "xmlns:scalora=\"%1\" %2=\"%3\"/></rdf:RDF></x:xmpmeta>\n<?xpacket end=\"w\"?>")
            .arg(QString::fromLatin1(kStampNamespace), QString::fromLatin1(kStampProperty),
                 QString::fromLatin1(exportStamp(photo)))
            .toStdString();
    // The packet has to be in place before the merge, which reads it from there and adds the stamp
    // to it.
    VXMetaDataSetRawXMP(meta.get(), packet);
    std::string stamped;
    if (VXResult err = VXMetaDataMergeXMP(stampPacket, meta.get(), &stamped)) return err;
    VXMetaDataSetRawXMP(meta.get(), stamped, 4);
    // A picture written in bands is not in the document: its size is the plan's.
    const VXRect bounds =
        mBanded ? mBandTarget : VXImageGetBounds(VXDocGetCompositeOrFirstLayerImage(mOutputDoc));
    VXMetaDataSetDimensions(meta.get(), bounds.width, bounds.height);
    // The render has already turned the pixels upright, so an orientation taken over from the
    // source would make viewers turn them once more.
    VXMetaDataSetOrientation(meta.get(), 1);
    SXExportResizeParams* rp = preset->resizeParams();
    if (rp->mEnabled) {
        // The metadata and the document count units differently: a preset unit of 2 is written as
        // 3 in the one and as 2 in the other, anything else as 2 and 1. Without a resize nothing
        // is set and the document keeps its own density.
        const int32_t unit = (rp->mResUnits == 1 || rp->mResUnits == 2) ? rp->mResUnits : 0;
        VXMetaDataSetResolutionUnits(meta.get(), unit == 2 ? 3 : 2);
        VXMetaDataSetResolution(meta.get(), double(float(rp->mResolution)), double(float(rp->mResolution)));
        VXDocSetDensityUnit(mOutputDoc, unit == 2 ? 2 : 1);
        VXDocSetDensityX(mOutputDoc, rp->mResolution);
        VXDocSetDensityY(mOutputDoc, rp->mResolution);
    }
    // Written back because recordExportedFile() stores this record in the catalog, where it then
    // gives the size of the exported file and not of the source.
    mMetadata.width = bounds.width;
    mMetadata.height = bounds.height;
    mMetadata.orientation = 1;
    *out = meta.release();
    return kVXNoErr;
}

// ---------------------------------------------------------------- save

VXResult SXExportRunner::placeFile(SXExportPhoto* photo, SXExportParams2* preset, const QString& temp,
                                   SXExportResult* result) {
    // Temporary files are private to their owner; the exported file is an
    // ordinary one the user shares.
    QFile::setPermissions(temp, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                    QFileDevice::ReadOther);
    // In place: later steps of the run keep this file too, and a name
    // changed to keep a file is told in the user's log.
    const auto placed = [&] {
        // Done only now because the identity belongs to the file that stands under the final name.
        // A later photo of the run that arrives at this name under Replace then finds it protected
        // and takes another.
        if (mCache)
            mCache->protectFile(
                VXFileMgr::identityOf(QFile::encodeName(result->mOutputPath.toString()).toStdString()));
        if (mKeepExisting) {
            result->mKeptExisting = true;
            writeUserLog(
                QStringLiteral("Kept %1 (a photo of this export or a file it wrote): %2 written instead\n")
                    .arg(platformPath(mKeptPath), platformPath(result->mOutputPath)));
        }
        return kVXNoErr;
    };
    // A further pass happens only when the name was taken in the meantime and another one is
    // tried. The limit ends the loop if each new name is taken again.
    for (int32_t attempt = 0; attempt < 10000; ++attempt) {
        const QByteArray from = QFile::encodeName(temp);
        const QByteArray to = QFile::encodeName(result->mOutputPath.toString());
        // Even a replacing preset can end up on the road that does not replace: mustKeep() is
        // asked once more below and may find a file that another step has written since the name
        // was chosen.
        const bool replacing = preset->mCollisionAction == SXExportParams2::kReplace || preset->mDest == 100;
        // Checked again right before the move: the name was chosen a while
        // ago, and rename() would take whatever is there now.
        if (replacing && !mustKeep(photo, result->mOutputPath.toString())) {
            // rename() replaces in one step: the old file stays until the
            // new one is complete.
            if (QFileInfo::exists(result->mOutputPath.toString()))
                logf(1, "Export: Delete for overwrite: %1 .\n", result->mOutputPath.toString());
            if (::rename(from.constData(), to.constData()) == 0) return placed();
        } else {
            // Never over a file: a rename that refuses to replace, so a file
            // that appeared meanwhile is kept.
            const int err = VXFileSys::renameNoReplace(from.toStdString(), to.toStdString());
            if (err == 0) return placed();
            if (err == EEXIST) {
                // The file that appeared stays and nothing is placed. The callers see mSkipped and
                // let their temporary file go.
                if (preset->mCollisionAction == SXExportParams2::kSkip && !mKeepExisting) {
                    result->mSkipped = true;
                    return kVXNoErr;
                }
                // Keep Both: the next free name.
                QString name;
                // Runs the whole naming again for the same folder: the disk is looked at afresh,
                // and a rename rule draws a new number.
                if (VXResult nameErr =
                        makeFileName(photo, preset, result->mOutputPath.pathOnly(), result, &name))
                    return nameErr;
                result->mOutputPath = result->mOutputPath.pathOnly().append(name);
                continue;
            }
            // This rename answers with an error number, while rename() sets errno. Copying it over
            // lets both roads share the checks below.
            errno = err;
        }
        // A used-up quota counts like a full volume. mFatalError marks the run as one that cannot
        // go on, as the next file would find no room either.
        if (errno == ENOSPC || errno == EDQUOT) {
            const QString volume = QStorageInfo(result->mOutputPath.pathOnly().toString()).rootPath();
            writeUserLog(QStringLiteral("Run out of disk space on %1\n").arg(volume));
            VXLogUTF8(
                QStringLiteral("Export: Run out of disk space on %1\n").arg(volume).toUtf8().constData());
            mFatalError = true;
            return VX_LOG_EVENT(kVXErrDiskFull);
        }
        VXLogUTF8(QStringLiteral("Export: Could not move %1 into place: %2\n")
                      .arg(result->mOutputPath.toString(), QString::fromLocal8Bit(strerror(errno)))
                      .toUtf8()
                      .constData());
        return VX_LOG_EVENT(kVXErrFileWrite);
    }
    return VX_LOG_EVENT(kVXErrFileWrite);
}

void SXExportRunner::takePlacingTurn() {
    // Beside other steps, files go into place in the run's order, so that
    // the files of a run appear as a run of one photo at a time makes them.
    // A file made whole before a cancel still goes in (the cancel stops
    // what is still being made).
    if (mTurns) mTurns->waitFinishing(mStep);
}

void SXExportSetBandRows(int32_t rows) {
    // Negative values become 0, which hands the choice of the band height back to writeInBands().
    gBandRows.store(std::max(0, rows));
}

int64_t SXExportBandedOutputs() {
    return gBandedOutputs.load();
}

// Without a size only the preset is judged, which is how planBands() asks before it looks at the
// real picture. With a size the file format is asked too, for an 8-bit RGB picture without
// transparency.
bool SXExportRunner::presetWritesInBands(const SXExportParams2* preset, int32_t width, int32_t height) {
    auto* p = const_cast<SXExportParams2*>(preset);
    const int32_t type = p->mFileType;
    if (type != SXExportMgr::kFileTypeJPEG && type != SXExportMgr::kFileTypeTIFF &&
        type != SXExportMgr::kFileTypePNG)
        return false;
    // Rules that give a size (the fixed dimensions crop and place: whole);
    // arguments the whole road refuses are refused there, in its words.
    const SXExportResizeParams* rp = p->resizeParams();
    if (!rp->mEnabled) return false;
    switch (rp->mType) {
    case SXExportResizeParams::kRuleLongEdge:
    case SXExportResizeParams::kRuleShortEdge:
    case SXExportResizeParams::kRuleWidth:
    case SXExportResizeParams::kRuleHeight:
        if (!(rp->mResolution > 0)) return false;
        break;
    case SXExportResizeParams::kRuleMegapixels:
        break;
    case SXExportResizeParams::kRulePercentage:
        if (!(rp->mPercentage > 0 && rp->mPercentage <= 400)) return false;
        break;
    default:
        return false;
    }
    return width <= 0 || height <= 0 ||
           VXImageFormatWritesRowsInBands(type, width, height, 3, kVXColorSpaceRGB, 8, 0);
}

// Decides once per output whether it can be made strip by strip and leaves the target size in
// mBandTarget. A no sends the photo down the whole road, which needs more memory but handles what
// is ruled out here.
bool SXExportRunner::planBands(SXExportParams2* preset) {
    mBandTarget = VXRect{0, 0, 0, 0};
    const int32_t type = preset->mFileType;
    if (!mOutputDoc || !presetWritesInBands(preset)) return false;
    const DocImages images = imagesOf(mOutputDoc);
    VXImageRef composite = images.composite;
    if (!composite) return false;
    // Bands are made from the composite alone, so a layer with an image or a mask of its own rules
    // them out.
    for (VXLayerRef layer : images.layers)
        if (VXLayerGetImage(layer) != composite || VXLayerGetLayerMask(layer)) return false;
    const int32_t cs = VXImageGetColorSpaceType(composite);
    // Counts the planes without transparency: an RGB picture of 4 planes, one of them
    // transparency, gives 3 and passes, and a gray one has to give 1.
    const int32_t colour = VXImageGetNumPlanes(composite) - VXImageGetTransparency(composite);
    if (!((cs == kVXColorSpaceRGB && colour == 3) || (cs == kVXColorSpaceGray && colour == 1))) return false;
    VXRect target{0, 0, 0, 0};
    bool honour = false;
    // Asked without its log lines, because the whole road may ask the same again and writes them
    // then.
    if (resizeTarget(preset, composite, &target, &honour, false) != kVXNoErr) return false;
    const VXRect src = VXImageGetBounds(composite);
    if (target.width <= 0 || target.height <= 0 ||
        (honour && preset->resizeParams()->mDontEnlarge && src.width < target.width &&
         src.height < target.height))
        return false; // the whole road says why, or keeps the photo's size
    // The file's layout as saveDoc and the writer would make it of the
    // resized picture (its transparency is opaque where the photo's is).
    const bool sixteen = preset->mSaveTo16Bit && type != SXExportMgr::kFileTypeJPEG;
    const int32_t depth = VXImageGetDepth(composite) == 16 && sixteen ? 16 : 8;
    int32_t alpha = 0;
    if (type != SXExportMgr::kFileTypeJPEG && VXImageGetTransparency(composite) > 0)
        alpha = preset->mPreserveTransparency && !transparencyIsOpaque(composite) ? 1 : 0;
    // A TIFF of 4 GiB of samples goes out as PSB (saveDoc): the whole road.
    const uint64_t bytes = uint64_t(target.width) * uint64_t(target.height) *
                           uint64_t(VXImageGetPlaneBytes(composite)) * uint64_t(colour + alpha);
    // At 40000 x 30000 an RGB picture with one byte a sample takes 3.6 billion bytes and stays
    // below the limit of 4294967296. With two bytes a sample it takes 7.2 billion and goes the
    // whole road.
    if (type == SXExportMgr::kFileTypeTIFF && bytes >= (uint64_t(1) << 32)) return false;
    if (!VXImageFormatWritesRowsInBands(type, target.width, target.height, colour + alpha, cs, depth, alpha))
        return false;
    mBandTarget = target;
    logf(1, "Export: Writing %1 band by band.\n", mPhotoName);
    return true;
}

namespace {

// `rows` of `band` sharpened, into *out (an image of those rows): the band
// holds them and the rows the unsharp mask reads around them (the
// picture's own, or its edge). The rows go in parts side by side, each
// sharpened from a copy of its rows and their neighbours: the very
// samples of the band sharpened at once.
VXResult sharpenRows(VXImageRef band, const VXRect& rows, float amount, float radius, float threshold,
                     int32_t threads, VXImageRef* out) {
    *out = nullptr;
    const VXRect held = VXImageGetBounds(band);
    const int32_t reach = VXEffectsUnsharpMaskReach(radius);
    VXImageOwner result;
    if (VXResult err = newImageLike(band, rows, result.out())) return err;
    // Parts of at least 4 x reach rows (and 16): below that the copies of
    // the neighbours cost more than the threads give.
    const int32_t parts =
        std::clamp(std::min(std::max(threads, 1), rows.height / std::max(16, 4 * reach)), 1, rows.height);
    // With 280 rows, 8 threads and a reach of 6 a part needs at least 24 rows. Eleven such parts
    // would fit, so the 8 threads decide, and each part gets 35 rows.
    const int32_t per = (rows.height + parts - 1) / parts;
    // One slot for each part lets the threads note their results without a lock. The first failure
    // by position is the one returned.
    std::vector<VXResult> codes(size_t(parts), kVXNoErr);
    VXThreads::runParts(parts, "sharpening", [&](int i) {
        const int32_t top = rows.y + i * per, bottom = std::min(rows.y + rows.height, top + per);
        // Rounding the height up can leave the last parts without rows: 1030 rows in 64 parts give
        // 17 to each, and the first 61 parts already hold them all.
        if (top >= bottom) return;
        const int32_t first = std::max(held.y, top - reach),
                      end = std::min(held.y + held.height, bottom + reach);
        const VXRect around{rows.x, first, rows.width, end - first};
        VXImageOwner part;
        VXResult err = VXImageCreateCrop(band, around, part.out());
        // The part is a copy, so it can be sharpened in place: the neighbouring rows that other
        // threads read from the band stay unsharpened.
        if (!err) err = VXEffectsUnsharpMask(part.get(), part.get(), around, amount, radius, threshold);
        const VXRect own{rows.x, top, rows.width, bottom - top};
        // Only the part's own rows are copied over, so the threads write to separate rows of the
        // result and the margins are dropped.
        if (!err) err = VXImageBlit(part.get(), own, result.get(), own, kVXBlitCopy);
        codes[size_t(i)] = err;
    });
    for (VXResult err : codes)
        if (err) return err;
    *out = result.release();
    return kVXNoErr;
}

} // namespace

// Depends on the calls buildOutputDoc() made before: planBands() left the target size,
// convertColorProfile() the two profiles, watermarkDoc() the prepared marks and sharpenDoc() the
// arguments of the mask, all in the mBand members.
VXResult SXExportRunner::writeInBands(SXExportParams2* preset, int32_t fileType,
                                      VXImageFormatOptionsRef options, const QString& path,
                                      VXProgress* progress) {
    VXImageRef composite = mOutputDoc ? imagesOf(mOutputDoc).composite : nullptr;
    if (!composite) return VX_LOG_EVENT(kVXErrNullObject);
    const VXRect src = VXImageGetBounds(composite), whole = mBandTarget;
    if (mLogLevel > 0)
        VXLogUTF8(QStringLiteral("Export: Resizing photo %1 from %2,%3 to %4,%5.\n")
                      .arg(mPhotoName)
                      .arg(src.width)
                      .arg(src.height)
                      .arg(whole.width)
                      .arg(whole.height)
                      .toUtf8()
                      .constData());
    // The same layout planBands chose (its transparency kept only where
    // it is not all opaque and the preset preserves it).
    const int32_t cs = VXImageGetColorSpaceType(composite);
    const int32_t colour = VXImageGetNumPlanes(composite) - VXImageGetTransparency(composite);
    const bool sixteen = preset->mSaveTo16Bit && fileType != SXExportMgr::kFileTypeJPEG;
    const int32_t depth = VXImageGetDepth(composite) == 16 && sixteen ? 16 : 8;
    const bool keepAlpha = fileType != SXExportMgr::kFileTypeJPEG && VXImageGetTransparency(composite) > 0 &&
                           preset->mPreserveTransparency && !transparencyIsOpaque(composite);
    const int32_t alpha = keepAlpha ? 1 : 0;
    // The document of the file without its pixels: its metadata, profile
    // and densities at the output's size.
    VXDocOwner shell;
    // saveDoc() set the file's metadata on the output document before this call, so the document
    // made from it here has them as well.
    if (VXResult err = VXDocCreateEmptyLayerDoc(mOutputDoc, shell.out())) return VX_LOG_EVENT(err);
    VXDocSetBounds(shell.get(), whole);
    VXImageFormatRowWriterOwner writer;
    if (VXResult err = VXImageFormatRowWriterCreate2(QFile::encodeName(path).constData(), fileType, options,
                                                     shell.get(), whole.width, whole.height, colour + alpha,
                                                     cs, depth, alpha, writer.out()))
        return err; // logged by the writer
    // Bands of about 32 MB of the resized picture: far below the picture,
    // tall enough for every processor's share of the scaling.
    const size_t rowBytes = size_t(whole.width) * size_t(VXImageGetNumPlanes(composite)) *
                            size_t(VXImageGetPlaneBytes(composite));
    // A sharpened sample reads its neighbours `reach` rows away: each band
    // is made with that many rows more above and below it (where the
    // picture has them), resized, converted, stamped and sharpened as the
    // whole picture is, and written without them.
    const bool sharpen = mBandSharpenRadius > 0;
    const int32_t reach = sharpen ? VXEffectsUnsharpMaskReach(mBandSharpenRadius) : 0;
    const int32_t chosen = gBandRows.load();
    // A picture 30000 pixels wide with 4 planes of one byte has rows of 120000 bytes, which gives
    // 279 rows to a band. With a long reach the band grows to four times that reach, so the extra
    // rows, at most twice the reach, stay the smaller part of the work.
    const int32_t bandRows =
        chosen > 0
            ? chosen
            : int32_t(std::clamp<size_t>(std::max<size_t>((size_t(32) << 20) / std::max<size_t>(1, rowBytes),
                                                          size_t(4) * size_t(reach)),
                                         16, size_t(whole.height)));
    for (int32_t top = 0; top < whole.height; top += bandRows) {
        if (VXResult err = VXProgressCheck(progress)) return err;
        const VXRect rows{whole.x, whole.y + top, whole.width, std::min(bandRows, whole.height - top)};
        // With 280 rows to a band and a reach of 6, the second band writes rows 280 to 559 and is
        // made from rows 274 to 565. At the top and the bottom of the picture the margin ends with
        // the picture.
        const int32_t first = std::max(whole.y, rows.y - reach);
        const int32_t end = std::min(whole.y + whole.height, rows.y + rows.height + reach);
        const VXRect made{whole.x, first, whole.width, end - first};
        VXImageOwner band;
        if (VXResult err = newImageLike(composite, made, band.out())) return VX_LOG_EVENT(err);
        // The scaling is told the whole target and fills only this part of it, so neighbouring
        // bands meet as if the picture had been scaled in one go.
        if (VXResult err = VXImageBlitPart(composite, src, whole, band.get(), made, kVXBlitSmooth))
            return VX_LOG_EVENT(err);
        if (mBandFrom && mBandTo) {
            // Into an image of its own, as the whole road converts.
            VXImageOwner converted;
            if (VXResult err = newImageLike(band.get(), made, converted.out())) return VX_LOG_EVENT(err);
            if (VXResult err = VXColorProfileConvertProfile2(mBandFrom, mBandTo, band.get(), converted.get(),
                                                             made, preset->mThreads, 2))
                return VX_LOG_EVENT(err);
            band = std::move(converted);
        }
        // The margin rows are stamped too, because sharpening the rows next to them reads samples
        // that must already carry the mark.
        if (VXResult err = stampWatermarks(mBandMarks, band.get(), whole, made)) return err; // logged there
        if (sharpen) {
            VXImageOwner sharpened;
            if (VXResult err = sharpenRows(band.get(), rows, mBandSharpenAmount, mBandSharpenRadius,
                                           mBandSharpenThreshold, preset->mThreads, sharpened.out()))
                return VX_LOG_EVENT(err);
            // From here the band holds only the rows to be written. Without sharpening the reach
            // is 0, and it held no others to begin with.
            band = std::move(sharpened);
        }
        if (!keepAlpha && fileType != SXExportMgr::kFileTypeJPEG && VXImageGetTransparency(band.get()) > 0) {
            // As saveDoc takes an opaque or unwanted transparency out.
            VXImageOwner opaque;
            if (VXResult err = VXImageCreateCopyRemoveTransparency(band.get(), opaque.out()))
                return VX_LOG_EVENT(err);
            band = std::move(opaque);
        }
        // Each band starts where the one before it ended, so the writer gets the rows once each
        // and from top to bottom.
        if (VXResult err = VXImageFormatRowWriterWrite(writer.get(), band.get())) return err;
    }
    const VXResult finished = VXImageFormatRowWriterFinish(writer.get()); // logged by the writer
    if (!finished) ++gBandedOutputs;
    return finished;
}

VXResult SXExportRunner::saveDoc(SXExportPhoto* photo, SXExportParams2* preset, VXProgress* progress,
                                 SXExportResult* result) {
    QElapsedTimer timer;
    timer.start();
    // Notes the elapsed time on whichever return is taken, so a failed save shows up in the
    // benchmarks too.
    struct Timing {
        QElapsedTimer& t;
        int64_t& ms;
        ~Timing() { ms = t.elapsed(); }
    } timing{timer, mSaveMs};
    if (!mOutputDoc) return VX_LOG_EVENT(kVXErrNullObject);
    VXMetaDataOwner meta;
    if (VXResult err = makeFileMetadata(photo, preset, meta.out())) return err;
    VXDocSetMetaData(mOutputDoc, meta.get());
    VXImageFormatOptionsOwner options;
    if (VXResult err = VXImageFormatOptionsCreate(options.out())) return VX_LOG_EVENT(err);
    VXImageFormatOptionsSetJpegQuality(options.get(), std::clamp(preset->mQuality, 1, 100));
    VXImageFormatOptionsSetThreadCount(options.get(), preset->mThreads);
    if (preset->mCompressionType >= kVXCompressNone && preset->mCompressionType <= kVXCompressZIP)
        VXImageFormatOptionsSetCompressType(options.get(), preset->mCompressionType);
    int32_t fileType = preset->mFileType;
    const bool sixteen = preset->mSaveTo16Bit && fileType != SXExportMgr::kFileTypeJPEG;
    VXDocSetOptions(mOutputDoc, sixteen ? 0 : kVXDocOptionSave8Bit);
    // The loader gives every photo a transparency plane (the export's own
    // steps may make pixels transparent). Where nothing is transparent in
    // the end, a photo without transparency of its own (a JPEG) goes out
    // without an alpha channel; "Preserve Transparency" keeps only what
    // there is to keep. (A picture written in bands decided it in planBands.)
    if (!mBanded && (fileType == SXExportMgr::kFileTypeTIFF || fileType == SXExportMgr::kFileTypePNG)) {
        const DocImages images = imagesOf(mOutputDoc);
        if (images.composite && VXImageGetTransparency(images.composite) > 0 &&
            (!preset->mPreserveTransparency || transparencyIsOpaque(images.composite))) {
            VXImageOwner opaque;
            if (VXResult err = VXImageCreateCopyRemoveTransparency(images.composite, opaque.out()))
                return VX_LOG_EVENT(err);
            // Layers that share the composite get the same opaque image, which keeps a flat
            // document one picture.
            for (VXLayerRef layer : images.layers)
                if (VXLayerGetImage(layer) == images.composite) VXLayerSetImage(layer, opaque.get());
            VXDocSetCompositeImage(mOutputDoc, opaque.get());
        }
    }
    // Too large for its format: this photo goes out as PSB. The decision is
    // this photo's alone; the preset keeps its own type for the next one.
    if (!mBanded && (fileType == SXExportMgr::kFileTypePSD || fileType == SXExportMgr::kFileTypeTIFF) &&
        VXCoreDocExporter::needsLargeDocumentFormat(fileType, mOutputDoc)) {
        fileType = SXExportMgr::kFileTypePSB;
        mIsPSB = true;
        // The name was computed for the preset's type, so only its ending changes here. A file
        // that already has the new name is dealt with in placeFile().
        result->mOutputPath =
            result->mOutputPath.pathOnly().append(result->mOutputPath.baseName() + QStringLiteral(".psb"));
    }
    const QString folder = result->mOutputPath.pathOnly().toString();
    ExportTemp temp(folder);
    if (!temp.ok()) {
        const VXResult err = spaceAwareCode(kVXErrFileWrite, folder);
        // Lack of space is returned without a log entry, because exportPhoto() logs it, tells the
        // user and marks the run as one to stop.
        if (isOutOfSpace(err)) return err;
        VXLogUTF8(QStringLiteral("Export: Could not create a temporary file in %1.\n")
                      .arg(folder)
                      .toUtf8()
                      .constData());
        return VX_LOG_EVENT(err);
    }
    logf(1, "Export: Using temporary path %1.\n", temp.fileName());
    // The band road opens its own row writer, so a writer installed with setDocWriter() gets only
    // pictures that are saved whole.
    VXResult err = mBanded ? writeInBands(preset, fileType, options.get(), temp.fileName(), progress)
                           : currentWriter()(temp.fileName(), fileType, options.get(), mOutputDoc, progress);
    err = spaceAwareCode(err, folder);
    if (err) {
        if (!isOutOfSpace(err) && err != kVXErrCancelled) VX_LOG_EVENT(err);
        return err; // the temporary file goes with `temp`
    }
    takePlacingTurn();
    err = placeFile(photo, preset, temp.fileName(), result);
    // After the rename there is nothing left under the temporary name, and keep() tells the holder
    // so. After a skip the temporary file still exists and is removed together with its holder.
    if (!err && !result->mSkipped) temp.keep();
    return err;
}

VXResult SXExportRunner::exportOriginal(SXExportPhoto* photo, SXExportParams2* preset, VXProgress* progress,
                                        SXExportResult* result) {
    (void)progress;
    QElapsedTimer timer;
    timer.start();
    VXQtPath source;
    if (VXResult err = photo->path(&source)) return err;
    if (source.isEmpty()) return VX_LOG_EVENT(kVXErrNoMemory);
    logf(1, "Export: Copying file from %1", source.toString());
    const QString folder = result->mOutputPath.pathOnly().toString();
    VXResult err = kVXNoErr;
    QFile in(source.toString());
    // Opened before the temporary file is made, so a photo that is gone leaves no trace in the
    // output folder.
    if (!in.open(QIODevice::ReadOnly)) {
        writeUserLog(QStringLiteral("File is missing %1\n").arg(mPhotoName));
        return VX_LOG_EVENT(kSXExportErrMissingSource);
    }
    ExportTemp temp(folder);
    QFile out(temp.fileName());
    if (!temp.ok() || !out.open(QIODevice::WriteOnly | QIODevice::Truncate)) err = kVXErrFileWrite;
    while (!err && !in.atEnd()) {
        // Copied one megabyte at a time, so a large raw file is not held in memory whole.
        const QByteArray chunk = in.read(1 << 20);
        if (out.write(chunk) != chunk.size()) err = kVXErrFileWrite;
    }
    // The last bytes may still sit in the buffer, so a volume that is full can show up only at
    // this point.
    if (!err && !out.flush()) err = kVXErrFileWrite;
    out.close();
    err = spaceAwareCode(err, folder);
    if (isOutOfSpace(err)) {
        writeUserLog(QStringLiteral("Out of space writing to %1\n").arg(QDir::toNativeSeparators(folder)));
        mFatalError = true;
        mSaveMs = timer.elapsed();
        return VX_LOG_EVENT(kSXExportErrOutOfSpace);
    }
    if (err) return VX_LOG_EVENT(err);
    if (preset->mEmbedMetadata && photo->mMetadata) {
        // The photo's catalog metadata goes with the copy: in a raw file's
        // sidecar, inside any other file.
        VXMetaDataOwner meta;
        if (VXResult merr = VXMetaDataCreate(meta.out())) return VX_LOG_EVENT(merr);
        VXMetaDataSetRawXMP(meta.get(), VXExploreMetadataCreateXMPPacket(mMetadata));
        if (source.isRawPhoto()) {
            err = VXMetaDataWriteXMPSidecar2(meta.get(), result->mOutputPath.toString().toStdString());
        } else {
            // Written into the temporary file and not after the rename, so the file appears under
            // its final name with its metadata already inside.
            err = VXMetaDataWriteXMPIntoFile(temp.fileName().toStdString(), meta.get());
            if (err == kVXErrNotSupported) err = kVXNoErr; // formats that carry no XMP keep theirs
        }
        if (err) return VX_LOG_EVENT(err);
    }
    takePlacingTurn();
    err = placeFile(photo, preset, temp.fileName(), result);
    if (!err && !result->mSkipped) temp.keep();
    mSaveMs = timer.elapsed();
    return err;
}

VXResult SXExportRunner::recordExportedFile(SXExportPhoto* photo, SXExportParams2* preset,
                                            SXExportResult* result) {
    // Read from the file in place, so the size in the result includes the metadata that was
    // written with it. exportPhoto() reports it in the user log.
    result->mFileSize = QFileInfo(result->mOutputPath.toString()).size();
    VXExploreService* catalog = VXExploreService::sharedInstanceAddRef();
    if (!catalog) return kVXNoErr; // a run without a catalog records nothing
    // Gives back the catalog reference on each way out below, the early errors included.
    struct Release {
        VXExploreService* c;
        ~Release() { c->Release(); }
    } release{catalog};
    bool found = false;
    if (VXResult err = catalog->discoverPhoto(result->mOutputPath, &found)) return VX_LOG_EVENT(err);
    if (!found) return VX_LOG_EVENT(kVXErrNoMemory);
    VXExploreKey key;
    if (VXResult err = catalog->keyFromPath(result->mOutputPath, &key)) return VX_LOG_EVENT(err);
    VXExploreBaseItem* item = nullptr;
    if (VXResult err = catalog->readCopy(key, 64, &item)) return VX_LOG_EVENT(err);
    if (!item) return VX_LOG_EVENT(kVXErrNoMemory);
    VXResult err = kVXNoErr;
    if (photo->mMetadata && preset->mEmbedMetadata) {
        item->setMetadata(mMetadata);
        // A failed update is logged and returned, but the guid and the item still go into the
        // result, since the file and its catalog entry exist.
        if ((err = catalog->update(item, kVXExploreWriteProperties, QStringLiteral("SXExportRunner"))))
            VX_LOG_EVENT(err);
    }
    result->mGuid = item->guid();
    result->setItem(item);
    // setItem() took a reference of its own, so the one readCopy() handed over is given back here.
    item->Release();
    return err;
}

VXResult SXExportRunner::writeVarnelSidecar(SXExportPhoto* photo, SXExportParams2* preset,
                                            SXExportResult* result) {
    VXNDService* service = VXNDService::sharedInstanceAddRef();
    if (!service) {
        // No settings service, no sidecar: said, not skipped in silence.
        writeUserLog(QStringLiteral("No Varnel sidecar for %1: the settings service is not running.\n")
                         .arg(platformPath(result->mOutputPath)));
        return VX_LOG_EVENT(kVXErrNullObject);
    }
    struct Release {
        VXNDService* s;
        ~Release() { s->Release(); }
    } release{service};
    if (result->mGuid.isEmpty()) return VX_LOG_EVENT(kVXErrNoMemory); // the export is not in the catalog
    // A copied original carries the photo's own edits with it; a rendered
    // file has them in its pixels already, so its sidecar holds none.
    if (preset->mExportOriginal && preset->mFileType == 0) {
        QString pluginID;
        CFDataRef data = nullptr;
        photo->settings(&pluginID, &data);
        if (data && !pluginID.isEmpty()) {
            const QByteArray archive(reinterpret_cast<const char*>(CFDataGetBytePtr(data)),
                                     int(CFDataGetLength(data)));
            // Stored under the guid of the exported file, and before updateSidecar() is asked to
            // write the sidecar for that same guid.
            if (VXResult err = service->setSettingForPhoto(result->mGuid, archive, pluginID,
                                                           QStringLiteral("SXExportRunner::exportOriginal")))
                return VX_LOG_EVENT(err);
        }
    }
    logf(1, "Export: Writing Varnel sidecar for %1.\n", result->mOutputPath.toString());
    if (VXResult err = service->updateSidecar(result->mGuid, true)) {
        writeUserLog(QStringLiteral("The Varnel sidecar of %1 could not be written.\n")
                         .arg(platformPath(result->mOutputPath)));
        return VX_LOG_EVENT(err);
    }
    return kVXNoErr;
}

// ---------------------------------------------------------------- finishing actions

VXResult SXExportRunner::runFinishAction(SXExportPhoto* photo, SXExportParams2* preset,
                                         SXExportAction* action, VXProgress* progress,
                                         SXExportResult* result) {
    SXExportLauncher& launcher = SXExportLauncher::instance();
    switch (action->mType) {
    // A file that cannot be shown does not fail the export: the error is logged and the answer is
    // success. A failed script is treated the same way, while opening the file in another program
    // hands its failure on.
    case SXExportAction::kReveal: {
        const VXResult err = launcher.reveal ? launcher.reveal({result->mOutputPath.toString()}) : kVXNoErr;
        if (err) VX_LOG_EVENT(err);
        return kVXNoErr;
    }
    case SXExportAction::kOpenIn: {
        const VXResult err =
            launcher.openIn ? launcher.openIn(action->mData1, {result->mOutputPath.toString()}) : kVXNoErr;
        return err ? VX_LOG_EVENT(err) : kVXNoErr;
    }
    case SXExportAction::kScript: {
        const VXResult err = runScript(photo, preset, action, progress, result);
        if (err && err != kVXErrCancelled) VX_LOG_EVENT(err);
        return kVXNoErr;
    }
    default:
        return VX_LOG_EVENT(kVXErrNotSupported);
    }
}

// Cuts the text at white space outside quotes: tool "my file.jpg" -v gives three words, the second
// being my file.jpg without its quotes. Quotes inside a word join on, so a"b c"d is the one word
// ab cd.
QStringList SXExportRunner::splitCommandLine(const QString& text) {
    enum State { kBetween, kBare, kQuoted } state = kBetween;
    QStringList words;
    QString word;
    for (int i = 0; i < text.size(); ++i) {
        QChar c = text.at(i);
        bool literalQuote = false;
        // A backslash counts only right before a quote, where the two stand for a plain quote
        // character. Elsewhere, as in C:\tools, it is an ordinary character and stays.
        if (c == QLatin1Char('\\') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
            ++i;
            c = QLatin1Char('"');
            literalQuote = true;
        }
        const bool quote = c == QLatin1Char('"') && !literalQuote;
        switch (state) {
        case kBetween:
            if (quote) {
                state = kQuoted;
            } else if (!c.isSpace()) {
                word += c;
                state = kBare;
            }
            break;
        case kBare:
            if (quote) {
                state = kQuoted;
            } else if (c.isSpace()) {
                words << word;
                word.clear();
                state = kBetween;
            } else {
                word += c;
            }
            break;
        case kQuoted:
            if (quote) {
                // An empty pair of quotes on its own adds no word, so an empty argument cannot be
                // written this way. After a pair with content the word goes on until the next
                // white space.
                state = word.isEmpty() ? kBetween : kBare;
            } else {
                word += c;
            }
            break;
        }
    }
    // A quote that is left open runs to the end of the text, and what it holds still becomes the
    // last word.
    if (!word.isEmpty()) words << word;
    return words;
}

VXResult SXExportRunner::runScript(SXExportPhoto* photo, SXExportParams2* preset, SXExportAction* action,
                                   VXProgress* progress, SXExportResult* result) {
    (void)progress;
    const QString text = action->mData1;
    // A blank command line is nothing to do and counts as success, without a question about
    // confirmation.
    if (text.trimmed().isEmpty()) return kVXNoErr;
    // A command line comes from a preset, which may come from anywhere: it
    // runs only once the user confirmed it on this machine.
    if (!SXExportMgr::isScriptConfirmed(text)) {
        writeUserLog(QStringLiteral("Script not confirmed on this computer, not run: %1\n").arg(text));
        return VX_LOG_EVENT(kVXErrNotAuthorized);
    }
    // Split first, then fill each word once: a value holding quotes, spaces
    // or a placeholder stays one argument, exactly as it is.
    QStringList words = splitCommandLine(text);
    for (QString& word : words)
        SXExportMgr::expandPlaceholders(photo, preset, result, &word);
    logf(1, "Export: Running script: %1\n", words.join(QLatin1Char(' ')));
    // The program is the first word, and that word may be a placeholder whose value is empty, so
    // the words are checked again after the values went in.
    if (words.isEmpty() || words.first().isEmpty()) {
        VXLogUTF8(QStringLiteral("Export: Script has no program: %1\n").arg(text).toUtf8().constData());
        return VX_LOG_EVENT(kSXExportErrNoProgram);
    }
    // Program and arguments stay separate words up to the launch. The default handler starts the
    // program directly and not through a shell, so characters such as ";" or "$" in a photo's
    // title have no special meaning.
    const QString program = words.takeFirst();
    QString output;
    SXExportLauncher& launcher = SXExportLauncher::instance();
    const VXResult err =
        launcher.runProgram ? launcher.runProgram(program, words, kScriptWaitMs, &output) : kVXNoErr;
    // The output is logged whether or not the launch succeeded, but it holds only what the handler
    // had collected by the time it returned.
    if (!output.isEmpty()) VXLogUTF8(QStringLiteral("Export Script: %1\n").arg(output).toUtf8().constData());
    return err;
}
