#pragma once
// One file of a simple batch: opens the photo as a resize document with
// the module's settings, saves it (to its output path, else beside the
// source under a name of its own) and remembers the path written. Runs on
// a worker of the background task manager; the manager hears of the end
// through finished() on its own thread, also for a job cancelled before it
// ran.

#include <QList>
#include <QString>

#include <functional>

#include "sxconduitfileoptions.h"
#include "vx/core/VXResult.h"
#include "vx/framework/VXBackgroundTaskMgr.h"
#include "vx/framework/VXQtPath.h"

class GXStackDocCtrlr;
class PCStackDocCtrlr;
class VXCoreStackDocCtrlr;

class SXSimpleBatchJob : public VXBackgroundTask {
public:
    // What went wrong with a job: the text "Failed", the kind (3) and the code.
    struct ProgressError {
        QString message;
        int32_t kind = 0;
        VXResult code = kVXNoErr;
    };
    using Callback = std::function<void(SXSimpleBatchJob*)>;

    explicit SXSimpleBatchJob(const QString& title = QString()) : VXBackgroundTask(title) {}

    void setSourcePath(const VXQtPath& path) { mSourcePath = path; }
    void setOutputPath(const VXQtPath& path) { mOutputPath = path; }
    void setPluginId(const QString& id) { mPluginId = id; }
    // The module's settings: an archive of a resize stack, or the settings
    // dictionary the resize module hands back when it is left.
    void setPhotoSettings(const QByteArray& settings) { mPhotoSettings = settings; }
    void setFileOptions(const SXConduitFileOptions& options) { mFileOptions = options; }
    void setJobId(int32_t id) { mJobId = id; }
    // The place of the job's file in the batch's list.
    void setIndex(int32_t index) { mIndex = index; }
    void setCompletion(Callback callback) { mCompletion = std::move(callback); }

    int32_t jobId() const { return mJobId; }
    int32_t index() const { return mIndex; }
    const VXQtPath& sourcePath() const { return mSourcePath; }
    const VXQtPath& resultPath() const { return mResultPath; }
    bool hasErrors() const { return !mErrors.isEmpty(); }
    QList<ProgressError> errors() const { return mErrors; }

    // Worker thread.
    VXResult run() override;
    // Owning thread: records a failure (or the cancel) and calls the
    // completion callback.
    void finished(VXResult result) override;

    // The resize document of the source with the settings applied.
    VXResult buildDocCtrlr(GXStackDocCtrlr** outCtrlr);
    // The edit document of the source with the edit module's settings
    // applied (settings that cannot be applied fail the file).
    VXResult buildEditDocCtrlr(PCStackDocCtrlr** outCtrlr);

    // How a result is written. A camera raw (other than DNG), or a file with
    // an output path, takes the file options; any other file keeps its own
    // type (by extension), depth, resolution and profile (the options'
    // profile when it has none). Without an output path the result goes
    // beside the source under a name no file has yet.
    struct DocTraits {
        int32_t depth = 16;
        int32_t densityUnit = 1;
        double resolution = 300.0;
        VXColorProfileRef profile = nullptr; // not retained
    };
    struct SaveChoice {
        int32_t fileType = 0;
        int32_t bitDepth = 16;
        int32_t densityUnit = 1;
        double resolution = 300.0;
        VXColorProfileRef profile = nullptr; // not retained
        VXQtPath target;
        // A Photoshop file asked for as a smart photo (the options' flag).
        bool smartPhoto = false;
    };
    static VXResult chooseSave(const VXQtPath& source, const VXQtPath& output,
                               const SXConduitFileOptions& options, const DocTraits& doc, SaveChoice* choice);

protected:
    ~SXSimpleBatchJob() override = default;

private:
    VXResult save(VXCoreStackDocCtrlr* doc);

    VXQtPath mSourcePath;
    VXQtPath mOutputPath;
    VXQtPath mResultPath;
    int32_t mJobId = -1;
    int32_t mIndex = 0;
    QByteArray mPhotoSettings;
    QString mPluginId;
    SXConduitFileOptions mFileOptions;
    QList<ProgressError> mErrors;
    Callback mCompletion;
};
