#pragma once
// The time-lapse run: checks the selected photos, drops photos for speeds
// below 1, has every photo rendered at the movie's frame size (with the
// user's edit settings), optionally evens out flicker and skips frames
// taken while the camera moved, draws each frame into a canvas (blending
// neighbouring photos for speeds above 1), writes the movie into a hidden
// temporary beside its destination and puts it in place under a name that
// is free. A failed or cancelled run leaves no movie. It runs on a worker
// thread under the shared modal progress, or as a background task.

#include <QList>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include "sxtimelapseanalysis.h"
#include "sxtimelapseparams.h"
#include "vx/core/VXResult.h"
#include "vx/framework/VXExploreKey.h"
#include "vx/imaging/VXImage.h"

class QWidget;
class VXBackgroundTaskMgr;

// What the run needs to know of a photo.
struct SXTimelapsePhotoFacts {
    QString name;
    QString path;
    QString guid;
    int32_t orientation = 0;
    int32_t width = 0;
    int32_t height = 0;
    bool fromSync = false;
};

// Renders the frames: one job per photo, whose callback comes exactly once
// on any thread, with the image (borrowed for the call) or null when the
// photo gives no frame (it then leaves the movie).
class ISXTimelapseFrameSource {
public:
    using Done = std::function<void(VXImageRef image)>;
    virtual ~ISXTimelapseFrameSource() = default;
    virtual VXResult queueFrame(const VXExploreKey& key, const SXTimelapseParams& params, int32_t threads,
                                int32_t priority, Done done, int32_t* outJobID) = 0;
    // Stops a job (its callback still comes).
    virtual void cancelFrame(int32_t jobID) = 0;
};

// The progress a run reports to and watches for a cancel.
struct SXTimelapseProgress {
    std::function<bool()> cancelled;
    std::function<void(int32_t stage, const QString& text, int32_t steps)> beginStage;
    std::function<void(int32_t step)> updateStage;
    std::function<void(const QString& text)> stageText;
};

// What one run holds: the frames that have arrived, by photo position.
class SXTimelapseRunState {
public:
    ~SXTimelapseRunState();
    void putFrame(int32_t id, VXImageRef image); // takes the reference
    // The frame (one reference for the caller), removed or left.
    VXImageRef takeFrame(int32_t id);
    VXImageRef peekFrame(int32_t id);
    void dropFrame(int32_t id);
    void clear();
    int32_t framesHeld() const;
    // The most frames held at once during the run.
    int32_t peakFramesHeld() const { return mPeak; }

private:
    mutable std::mutex mMutex;
    std::map<int32_t, VXImageRef> mFrames;
    int32_t mPeak = 0;
};

namespace SXTimelapse {

// The facts of a photo from the catalog (or from its file for a photo
// outside it).
using FactsReader = std::function<VXResult(const VXExploreKey& key, SXTimelapsePhotoFacts* facts)>;
// The edited aspect ratio (after the crop of its edit settings).
using AspectReader = std::function<VXResult(const SXTimelapsePhotoFacts& facts, double* ratio)>;

VXResult readPhotoFacts(const VXExploreKey& key, SXTimelapsePhotoFacts* facts);
VXResult editedAspectRatio(const SXTimelapsePhotoFacts& facts, double* ratio);

// The photos of the list that may go into the movie: the reference's
// orientation and aspect ratio (within 0.01); others are skipped with a
// log line, a cloud-sync photo stops the check (1088). An empty result
// sets the message for the user.
VXResult collectValidPhotos(const VXExploreKey& reference, const QList<VXExploreKey>& photos,
                            QList<VXExploreKey>* valid, QString* message,
                            const FactsReader& facts = readPhotoFacts,
                            const AspectReader& aspect = editedAspectRatio);

// "<base>.<ext>" in the file's folder, else "<base> 1.<ext>", " 2" ...: the
// first name that is free.
QString uniqueMoviePath(const QString& file, const SXTimelapseParams& params);

struct BuildEnv {
    ISXTimelapseFrameSource* frames = nullptr;
    SXTimelapseProgress progress;
    FactsReader facts = readPhotoFacts;
    AspectReader aspect = editedAspectRatio;
    int32_t threads = 1;
};

// Builds the movie at params.outputFile (or the next free name beside it):
// the path written in *outPath. 0; 1007 cancelled; 1106 fewer than 2
// photos; 1003 fewer than 2 left after skipping; 1001 the movie cannot be
// written; 1088 a cloud-sync photo; otherwise the failing step's code.
VXResult buildMovie(SXTimelapseRunState* state, const VXExploreKey& reference,
                    const QList<VXExploreKey>& photos, const SXTimelapseParams& params, const BuildEnv& env,
                    QString* outPath);

// The user's words for a failed run's code.
QString errorText(VXResult code);

// The application's frame source: the preview service, and the edit
// settings applied through the settings service.
std::unique_ptr<ISXTimelapseFrameSource> makePreviewFrameSource();

// Starts a build under the modal progress (answers its result once it
// ended, having told the user of a failure) or in the background (answers
// at once; `done` hears the result and path on the GUI thread).
using Finished = std::function<void(VXResult result, const QString& path)>;
VXResult start(const VXExploreKey& reference, const QList<VXExploreKey>& photos,
               const SXTimelapseParams& params, QWidget* parent, VXBackgroundTaskMgr* tasks, Finished done);
// The "Time-Lapse Error" box of a failed foreground build ("Show Log"
// opens the log).
void showError(QWidget* parent, VXResult code);

} // namespace SXTimelapse
