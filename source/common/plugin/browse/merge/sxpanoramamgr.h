#pragma once
// The panorama merge: 2 ... 40 overlapping photos from the browse selection
// stitched into one photo. The photos are read at half size, their
// exposures evened out to the photo nearest the mean brightness (when every
// photo has ISO, shutter time and aperture), and stitched (the effects
// layer's stitcher); the "Create Panorama" dialog shows the result with its
// edges as they are, cropped or warped to fill, and on Save the photos the
// stitcher used are stitched again at full size with the same alignment and
// written as "<key photo> Pano.vxphoto" beside the key photo (numbered when
// taken), catalogued and selected. Selected folders give one panorama each
// ("Batch Panorama"), summed up in the batch log.
//
// A stitch that fails at half size with too few matches, a failed camera
// estimate or adjustment is tried again at full size; the exposure-evened
// photos failing, the photos as they are are tried. Failures show "Create
// a Panorama" with the reason and "Learn More".
//
// One process-wide manager; GUI thread, each stitch on a worker under the
// modal progress.

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <string>
#include <vector>

#include "brbatchlog.h"
#include "brstackmergeio.h"
#include "vx/core/VXResult.h"
#include "vx/document/VXMetaData.h"
#include "vx/framework/VXExploreKey.h"
#include "vx/imaging/VXColorProfile.h"
#include "vx/imaging/VXImage.h"

class KMFHost;
class QWidget;
struct VXEffectsPanorama;
class TessolProgressMgr;

// One photo's exposure record.
struct SXPanoramaExposure {
    int32_t index = -1;
    float iso = 0.0f;
    float shutter = 0.0f;
    float aperture = 0.0f;
    int32_t width = 0;
    int32_t height = 0;
    int32_t orientation = 1;
    double brightness() const {
        return iso > 0 && shutter > 0 && aperture > 0 ? double(iso) * shutter / (double(aperture) * aperture)
                                                      : 0.0;
    }
};

// One folder of a batch: its photos (at most SXPanoramaMgr::kMaxPhotos,
// by name) and whether it has enough of them to be merged.
struct SXPanoramaFolderJob {
    VXExploreKey folderKey;
    QString path;
    QString name;
    QList<VXExploreKey> photos;
    bool usable = true;
};

class SXPanoramaMgr : public QObject {
    Q_OBJECT
public:
    static constexpr int32_t kMinPhotos = 2;
    static constexpr int32_t kMaxPhotos = 40;
    // Where "Learn More" leads unless the setting PanoramaHelpUrl names
    // another web page: an article on what a stitch needs of its photos.
    static const char* const kHelpUrl;
    // The address "Learn More" opens: the setting's when it is a web address
    // (http or https with a host), else kHelpUrl.
    static QString helpUrl();

    struct Browse {
        std::function<void()> refreshGrid;
        std::function<void(const VXExploreKey&)> selectKey;
        // Where usage is recorded (the main window's host); none in tools.
        KMFHost* host = nullptr;
    };

    static SXPanoramaMgr* instance();
    void setBrowse(Browse browse) { mBrowse = std::move(browse); }

    // The command over a selection: folders make it a batch (after the
    // question), photos one merge. 0 also when a box told the user why
    // nothing was made.
    VXResult createFromSelection(const QList<VXExploreKey>& keys, const VXExploreKey& keyPhoto,
                                 bool anyFolder, QWidget* parent);
    // The whole merge of the photos with the key photo naming the output;
    // *outPath is the written file.
    VXResult mergePhotos(const QList<VXExploreKey>& keys, const VXExploreKey& keyPhoto, QWidget* parent,
                         QString* outPath = nullptr);
    // One stitch of the current photos (the dialog's restitch).
    VXResult createPanorama(bool halfSize, int32_t projection);
    // The folders of a selection's keys (the grid names a folder by its
    // catalog key, a folder outside the catalog by its path); keys that
    // are no folder are left out.
    static QStringList folderPaths(const QList<VXExploreKey>& keys);
    // One panorama per folder; the paths made and the batch log's lines.
    // The folders' photos are gathered first under a progress that can be
    // cancelled; a cancel there, or in a folder's stitch, merges no further
    // folder (1007). The summary line ends the log either way.
    VXResult runBatch(const QStringList& folderPaths, QWidget* parent, QStringList* created,
                      QStringList* lines);
    // Lists a folder job's photos (any thread): supported photos that are
    // no earlier result, files only, by name, stopping at kMaxPhotos; the
    // job is usable with kMinPhotos and more. 2 for a folder that is gone.
    static VXResult collectFolderPhotos(SXPanoramaFolderJob* job);

    // What the dialog reads.
    bool halfSize() const { return mHalfSize; }
    int32_t projection() const { return mProjection; }
    VXImageRef stitchedImage() const { return mStitchedImage.get(); }
    VXImageRef croppedImage() const { return mCroppedImage.get(); }
    VXImageRef warpedImage() const { return mWarpedImage.get(); }
    // The pixel size Save writes for an Edges choice (0 none, 1 crop,
    // 2 warp) at 50 % (0) or 100 % (1) of the current results: the dialog
    // shows it and the file written has it. Empty without a result.
    QSize resultSize(int32_t edgeOption, int32_t sizeOption) const;
    int32_t componentCount() const { return int32_t(mComponent.size()); }
    int32_t photoCount() const { return int32_t(mPhotos.size()); }
    // The profile the photos' and results' pixels are in (null: sRGB).
    VXColorProfileRef colorProfile() const { return mProfile.get(); }
    // How many times the stitcher matched photos (a reused alignment does
    // not count): tests see that 100 % reuses the half-size match.
    int32_t matchCount() const { return mMatchCount; }
    // The light raw photos were rendered with in the last loading (0: each
    // its own as-shot or edited balance).
    float referenceTemperature() const { return mReferenceTemperature; }

    // The reason of a failure: title and informative text of the box.
    static void describeFailure(VXResult code, const std::string& errorText, const std::string& errorFile,
                                int32_t errorLine, QString* title, QString* text);
    // The name a failure's usage event carries ("NEED_MORE_IMGS",
    // "HOMOGRAPHY_EST_FAIL", "CAMERA_PARAMS_ADJUST_FAIL", "USER_CANCELED",
    // else "UNKNOWN_<code>").
    static QString analyticsName(VXResult code);
    // Whether "Learn More" may open the address (http and https only).
    static bool isOpenableHelpUrl(const QString& url);

    // The test route: steps the dialog runs once it shows (see
    // SXPanoramaDlg::applyAction) and the state it reported.
    void setScript(const QJsonArray& actions) { mScript = actions; }
    const QJsonObject& scriptState() const { return mScriptState; }
    const QString& lastSavedPath() const { return mSavedPath; }

public slots:
    void onLearnMoreClicked();

private:
    SXPanoramaMgr() = default;
    ~SXPanoramaMgr() override;
    VXResult run(TessolProgressMgr* progress);
    VXResult loadImages(VXProgress* progress);
    VXResult stitch(const std::vector<VXImageRef>& images, VXProgress* progress);
    VXResult finishResults(VXProgress* progress);
    void clearLoadedImages();
    void clearResults();
    void releasePanorama();
    void reportFailure(QWidget* parent);
    void track(const QString& feature) const;
    VXResult chooseFolder(const QString& keyFolder, QWidget* parent, QString* folder);
    VXResult writeResult(VXImageRef result, QWidget* parent, QString* outPath);
    // Google's photo sphere tags ("Add Panoramic Metadata") for a result of
    // that size, merged into `meta`'s XMP.
    VXResult addPanoramicMetadata(VXMetaDataRef meta, int32_t width, int32_t height) const;
    // A flat stitch's pixels per radian, from the key photo's lens.
    double lensPixelsPerRadian() const;
    // How many times larger the photos are than the half-size copies the
    // current results were stitched from (2 when unknown).
    float halfToFull() const;
    VXImageRef edgeImage(int32_t edgeOption) const;
    // Every job's photos, under the cancellable progress "Gathering
    // Panorama Batch Work"; 1007 when cancelled.
    static VXResult gatherBatchWork(std::vector<SXPanoramaFolderJob>* jobs, QWidget* parent);

    Browse mBrowse;
    std::vector<BRStackMergePhoto> mPhotos;
    VXExploreKey mKeyPhoto;
    VXEffectsPanorama* mPanorama = nullptr;
    bool mHalfSize = false;
    float mScaleToHalf = 0.5f;
    int32_t mEdgeOption = -1;
    int32_t mProjection = -1;
    int32_t mStitchState = -1;
    bool mUnadjustedFirst = false;
    bool mAllExposuresKnown = false;
    int32_t mReference = -1;
    // The reference photo's light in Kelvin and tint; 0: none is shared.
    float mReferenceTemperature = 0;
    float mReferenceTint = 0;
    // Pixels of the stitched result per radian of view (from the match, or
    // from the key photo's lens for a flat one), for the panorama's XMP.
    double mPixelsPerRadian = 0;
    std::vector<VXImageOwner> mSourceImages;
    std::vector<VXImageOwner> mAdjustedImages;
    VXColorProfileOwner mProfile;
    VXResult mResult = 0;
    std::string mErrorText;
    std::string mErrorFile;
    int32_t mErrorLine = 0;
    std::vector<int32_t> mComponent;
    VXImageOwner mStitchedImage;
    VXImageOwner mCroppedImage;
    VXImageOwner mWarpedImage;
    bool mBatch = false;
    BRBatchLog mBatchLog;
    QStringList* mBatchLines = nullptr;
    int32_t mMatchCount = 0;
    // The timed usage event of a full-size merge runs.
    bool mMergeTimed = false;
    QJsonArray mScript;
    QJsonObject mScriptState;
    QString mSavedPath;
};
