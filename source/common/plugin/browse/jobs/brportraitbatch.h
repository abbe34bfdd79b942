#pragma once
// The portrait batch: every photo of a folder (and, when asked, of its
// sub-folders one level down) retouched where its faces are. The job
// gathers the photos ("Gathering Portrait Batch Work"), then for each
// ("Creating Portrait Photos") finds its faces (VXEffectsFaces.h), adds one
// face retouch per face to the photo's edit settings
// (PCStackCtrlr::addFaceRetouch), renders the photo with them into
// "<name>_Varnel.<ext>" in the destination folder, numbered when that name
// is taken, and stores them as the photo's edit settings: no file is ever
// written over, the source photos are only read. A photo without faces is
// saved with the settings it had; a photo that fails is logged, counted and
// skipped. The
// log ("Batch: ...") lists the photos without faces and the failures and
// ends with the summary line.
//
// The noise batch (BRBatchKind::kNoise, the noise-reduction product's Batch
// Process) takes the same road: every photo of the folder noise-reduced as
// the product reduces an opened photo (the AI method at its automatic
// amounts, from the noise measured in the photo) into "<name>_Varnel.<ext>"
// and stored as its edit settings; a photo reduced before keeps its
// settings. Its log lines begin "Noise Batch: ...".
//
// BRPortraitBatchMgr is the GUI side: the options dialog (VXBatchSaveDlg,
// remembered in the "BatchSave..." settings), the shared modal progress
// while the job runs on a worker, and the summary shown at the end.
//
// The job runs on one worker thread; the manager on the GUI thread.

#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "brbatchlog.h"
#include "vx/core/VXResult.h"
#include "vx/effects/VXEffectsFaces.h"
#include "vx/widgets/VXBatchSaveDlg.h"

class QWidget;

// A path the batch needs was left empty.
inline constexpr VXResult kBRErrEmptyPath = 1034;

// What the job tells its runner: the phases and their steps, and whether
// to stop. Called on the job's thread.
class IBRBatchHost {
public:
    virtual ~IBRBatchHost() = default;
    virtual void beginPhase(const QString& title, int32_t count) = 0;
    virtual void updatePhase(int32_t done) = 0;
    virtual bool isCancelled() const = 0;
    // The photo `number` of `count` (from 1) is being made: what the
    // progress says meanwhile.
    virtual void photoBegun(const QString& text, int32_t number, int32_t count) {
        (void)text;
        (void)number;
        (void)count;
    }
};

// What a batch does to each photo.
enum class BRBatchKind { kPortrait, kNoise };

class BRPortraitBatchJob {
public:
    struct PhotoResult {
        QString source;
        QString output;    // empty when nothing was written
        int32_t faces = 0; // the face retouches its settings hold
        VXResult status = kVXNoErr;
    };

    explicit BRPortraitBatchJob(const VXBatchSaveParams& params, BRBatchKind kind = BRBatchKind::kPortrait);

    // Both phases; 1007 when cancelled (the photos written so far stay),
    // 1034 for an empty source or destination, 1016 for a source folder
    // that is not there, or a destination that cannot be made.
    VXResult run(IBRBatchHost* host);
    VXResult gather(IBRBatchHost* host);
    VXResult create(IBRBatchHost* host);

    // One photo: its faces found as the photo shows (a sideways photo
    // upright) and one face retouch added per face to the photo's edit
    // settings (the retouches it had stay, the new ones first), rendered
    // into `output` (written through a temporary file beside it, upright),
    // then stored as the photo's edit settings in the settings service (the
    // photo taken into the catalog when it is not there). `faces` receives
    // the faces retouched after (those it had and the new ones), `facesBefore`
    // the face retouches it had. 1063
    // without the catalog or settings service; settings that cannot be read
    // fail the photo (their code) and are left as they are.
    static VXResult retouchPhoto(const QString& source, const QString& output, int32_t fileType,
                                 int32_t jpegQuality, int32_t* faces, int32_t* facesBefore = nullptr);
    // One photo noise-reduced as the noise product reduces an opened one
    // (the AI method at the amounts the photo's measured noise gives, unless
    // its settings have a noise reduction already), rendered into `output`
    // and stored as its edit settings, as retouchPhoto does. `reduced`:
    // whether this call set the reduction (false: the photo had one).
    static VXResult reduceNoisePhoto(const QString& source, const QString& output, int32_t fileType,
                                     int32_t jpegQuality, bool* reduced = nullptr);
    // The output path of a source photo: "<name>_Varnel.<ext>" in the
    // folder, numbered ("<name>_Varnel 2.<ext>", ...) when taken.
    static QString outputPathFor(const QString& folder, const QString& source, int32_t fileType);

    const VXBatchSaveParams& params() const { return mParams; }
    QStringList mSourcePaths;
    QList<PhotoResult> mResults;
    QStringList succeededOutputs() const;
    int32_t failureCount() const;
    int32_t withoutFacesCount() const;
    // "Portrait Batch: <n> photos, <m> saved, <k> without faces, <f> failed";
    // "Noise Batch: <n> photos, <m> saved, <f> failed"
    QString summary() const;
    BRBatchKind kind() const { return mKind; }
    BRBatchLog& log() { return mLog; }

    // Tests: called before each photo is made (its index); a non-zero
    // answer fails that photo with the code.
    using PhotoHook = std::function<VXResult(int32_t index, const QString& source)>;
    static void setPhotoHookForTesting(PhotoHook hook);

private:
    // "Portrait Batch" or "Noise Batch", the log lines' start.
    QString name() const;

    VXBatchSaveParams mParams;
    BRBatchKind mKind;
    BRBatchLog mLog;
};

class BRPortraitBatchMgr {
public:
    explicit BRPortraitBatchMgr(BRBatchKind kind = BRBatchKind::kPortrait) : mKind(kind) {}
    // The options from the dialog (1007 when cancelled), then the batch
    // under the progress; the summary in a message over `parent`. A
    // missing source folder shows "Portrait Batch Error" ("Noise Batch
    // Error").
    VXResult run(QWidget* parent);
    // The batch with these options (no dialog).
    VXResult runWithParams(QWidget* parent, const VXBatchSaveParams& params);

    // The photos the last run wrote.
    QStringList succeededOutputs() const { return mSucceeded; }
    QString lastSummary() const { return mSummary; }

    // The options as stored, and storing them.
    static VXBatchSaveParams storedParams();
    static void storeParams(const VXBatchSaveParams& params);

private:
    BRBatchKind mKind;
    QStringList mSucceeded;
    QString mSummary;
};
