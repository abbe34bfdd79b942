#pragma once
// The framework's photo loader: loads one photo into a layered document
// through the image-format readers, with the options set on it (composite or
// layers, 16 bits, added transparency, thread count, a progress to cancel
// with), and reads what goes with the photo: its metadata and the settings
// the settings service keeps for it; or makes the preview-service
// parameters for it. The application derives its own builder
// (SXPhotoBuilder) from it: what it overrides is virtual (makeOptions,
// mergeLayers, loadPhotoSettings, makeParamsInternal).
//
// One builder loads one photo, on the caller's thread (the GUI thread or a
// loading job); it is not shared. A cancelled progress stops the load at its
// next step with 1007 and nothing more is read: no metadata, no settings.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>

#include "vx/core/VXProgress.h"
#include "vx/core/VXResult.h"
#include "vx/document/VXDoc.h"
#include "vx/document/VXMetaData.h"
#include "vx/framework/VXExploreKey.h"
#include "vx/framework/VXQtPath.h"
#include "vx/imageformats/VXImageFormat.h"
#include "vx/imaging/VXColorProfile.h"
#include "vx/imaging/VXImage.h"

class VXNDSettingsWrapper;
class VXPhotoLocation;
class VXPreviewSvcParams;

class VXQtPhotoBuilder {
public:
    // The decoder that read the photo, as the load log names it.
    enum FileParser : int32_t {
        kParserDefault = 0,
        kParserLibRaw = 1,
        kParserImageIO = 2,
        kParserLumora = 3,
        kParserDNGSDK = 4,
    };

    VXQtPhotoBuilder();
    virtual ~VXQtPhotoBuilder();
    VXQtPhotoBuilder(const VXQtPhotoBuilder&) = delete;
    VXQtPhotoBuilder& operator=(const VXQtPhotoBuilder&) = delete;

    // Layered files: only the flattened composite, as one layer. Either way
    // the document carries the composite image (merged from the layers of a
    // Photoshop file that stores none).
    void setLoadComposite(bool on) { mLoadComposite = on; }
    // 8-bit photos are widened to 16 bits (v16 = v8 * 257), so nothing done
    // to the document later loses precision to the file's depth.
    void setLoad16Bit(bool on) { mLoad16Bit = on; }
    // Whether the photo's saved non-destructive settings are rendered: off,
    // makeParams neither reads them nor hands them to the preview job, which
    // then renders the file's own pixels (an analysis of what the camera
    // took). On by default.
    void setRenderNonDestructiveSettings(bool on) { mRenderSettings = on; }
    // Layers without transparency get an opaque transparency plane.
    void setAddTransparency(bool on) { mAddTransparency = on; }
    void setThreadCount(int32_t threads) { mThreads = threads; }
    // Accepted for the callers that pass it; this build has no graphics-card
    // data to load.
    void setLoadGPUData(bool on) { mLoadGPUData = on; }
    void setProgress(VXProgress* progress); // retained; null: not cancellable
    // The settings key read from the settings service (empty: the photo's
    // complete settings).
    void setSettingsKey(const QString& key) { mSettingsKey = key; }
    const QString& settingsKey() const { return mSettingsKey; }
    // Options callers pass as the loads they make need:
    // - setLoadPixels, setUseGPU, setUseSandbox, setLoadCompleteSmartPhoto,
    //   setUseDiskCache, setRawMatchEmbeddedJpeg: accepted and kept; this
    //   build's readers always decode the pixels, have no graphics-card,
    //   sandbox or smart-photo roads, and match no raw to its embedded JPEG;
    // - setApplyLensCorrection: the "ApplyLensCorrectionToRaw" setting the
    //   caller hands on (read back by the stack builders);
    // - setRemoveLayers: a layered file comes as its composite only;
    // - setDoc: a document already at hand is taken instead of decoding the
    //   file (retained; its metadata and the photo's settings are read);
    // - setPhotoSettings: settings already at hand are taken instead of
    //   reading them (retained).
    void setLoadPixels(bool on) { mLoadPixels = on; }
    void setUseGPU(bool on) { mUseGPU = on; }
    void setUseSandbox(bool on) { mUseSandbox = on; }
    void setLoadCompleteSmartPhoto(bool on) { mLoadCompleteSmartPhoto = on; }
    void setUseDiskCache(bool on) { mUseDiskCache = on; }
    void setRawMatchEmbeddedJpeg(bool on) { mRawMatchEmbeddedJpeg = on; }
    void setApplyLensCorrection(bool on) { mApplyLensCorrection = on; }
    bool applyLensCorrection() const { return mApplyLensCorrection; }
    void setRemoveLayers(bool on) { mRemoveLayers = on; }
    bool removeLayers() const { return mRemoveLayers; }
    void setDoc(VXDocRef doc);
    void setPhotoSettings(VXNDSettingsWrapper* settings);

    // Where the photo's reference image comes from before its file is
    // decoded: a reader of the browse module's preview caches (the
    // application installs one; empty: none). It answers 0 and sets the
    // image (one reference) or leaves it null.
    using CachedPreviewReader = std::function<VXResult(const VXExploreKey& key, int32_t previewType,
                                                       int32_t level, VXImageRef* image)>;
    void setCachedPreviewReader(CachedPreviewReader reader) { mCachedPreviewReader = std::move(reader); }

    // Loads the photo at the location (its path, and its catalog key for
    // the settings). 0; 1005 for a null location or one without a path;
    // 1007 when cancelled; otherwise the reader's code (logged where found).
    VXResult loadFromInfo(VXPhotoLocation* location);
    VXResult load(const VXQtPath& path, const VXExploreKey& key);
    // The same for a photo reached through the cloud-sync service: that
    // service is not available in this build (1025, logged once).
    VXResult loadWithNimbrel(const VXExploreKey& key, const VXExploreKey& syncKey);
    // A document of the photo's previews (its embedded one, else its
    // pixels reduced) at most `size` on the long side (0: as they are).
    // 1005 for an empty key or no file, 1007 when cancelled, the reader's
    // code otherwise.
    VXResult loadPreviews(const VXExploreKey& key, int32_t size, VXDocRef* outDoc, VXProgress* progress);
    // Whether the photo at `path` has saved settings (false outside the
    // catalog or without the services).
    VXResult nonDestructiveSettingsExist(const VXQtPath& path, bool* outExist);
    // The loaded photo rendered with its settings (the document's composite
    // through the settings service): a new 16-bit image and its profile
    // (one reference each). Without settings the composite itself. 1005
    // before a load; the service's code otherwise.
    VXResult render(VXImageRef* outImage, VXColorProfileRef* outProfile);
    // The photo's reference image: from the preview caches when a reader is
    // installed and has one, else the file's embedded preview (or its
    // pixels reduced); one reference. 1005 without a path.
    VXResult loadRawRefImage(const VXExploreKey& key, int32_t size, VXImageRef* outImage);

    // The parameters of a preview-service job for the photo of a catalog
    // key (a new object for the caller): its path as the URL (a client key
    // is its own path; a catalog key is looked up in the catalog), the key,
    // the photo's saved settings as preset data, the builder's thread
    // count, and a high-quality rendering of the photo. The caller adds the
    // size, display transforms, priority and callback. 1005 for an empty key;
    // the catalog's code when it has no path for the key (1063 without a
    // catalog). A failed settings read is logged and leaves the job
    // without settings. Results of an earlier load are dropped.
    VXResult makeParams(const VXExploreKey& key, VXPreviewSvcParams** outParams);

    // ---- what a derived builder overrides --------------------------------------
    // The image-format options of a load of `path` (a new object). The
    // base: thread count, composite only as asked, the composite always.
    virtual VXResult makeOptions(const VXQtPath& path, const VXExploreKey& key,
                                 VXImageFormatOptionsRef* outOptions);
    // One image of a layered document (the base: its visible layers
    // flattened; see the static form below). 1007 when cancelled.
    virtual VXResult mergeLayers(VXDocRef doc, VXProgress* progress, VXImageRef* outImage);
    // The settings of the photo named by its catalog GUID (one reference or
    // null when it has none). The base reads the settings service under the
    // builder's settings key.
    virtual VXResult loadPhotoSettings(const QString& guid, VXNDSettingsWrapper** outSettings);
    // The preview-service parameters for the photo at `path` (a new object):
    // its path as the URL, the key, the saved settings as preset data, the
    // thread count and a high-quality rendering.
    virtual VXResult makeParamsInternal(const VXQtPath& path, VXPreviewSvcParams** outParams);

    // After a load: the document and its metadata (borrowed; null after a
    // failure), the photo's settings (borrowed; null when it has none), the
    // decoder, and the result of reading the settings (a failure there is
    // logged and leaves the photo without settings; the load still succeeds).
    VXDocRef doc() const { return mDoc; }
    const VXExploreKey& exploreKey() const { return mKey; }
    bool isRaw() const { return mPath.isRawPhoto(); }
    bool photoSettingsExist() const { return mSettings != nullptr; }
    // The cloud-sync service does not exist in this build.
    bool loadedFromVarnelSync() const { return false; }
    VXMetaDataRef metadata() const { return mMetadata; }
    VXNDSettingsWrapper* photoSettings() const { return mSettings; }
    QByteArray photoSettingsData() const;
    VXResult settingsResult() const { return mSettingsResult; }
    int32_t fileParserImpl() const { return mParser; }
    const VXQtPath& photoPath() const { return mPath; }
    const QString& photoGuid() const { return mGuid; }
    // The reader found the file truncated or damaged.
    bool corrupt() const { return mCorrupt; }

    // Builders on the heap for the libraries that load photos themselves
    // (the filmstrip model, the cloud-sync service): the application
    // installs its own builder's maker at start-up; without one they get a
    // plain VXQtPhotoBuilder. The caller deletes the builder.
    using Factory = VXQtPhotoBuilder* (*)();
    static void setFactory(Factory factory);
    static VXQtPhotoBuilder* create();

    // "LibRaw", "ImageIO", "VXLumora", "Adobe DNG SDK", anything else "Default".
    static const char* fileParserName(int32_t parser);

    // Decodes one file as every document load does: by its content, with
    // the options, and with a composite merged from the layers of a
    // Photoshop file that carries none when `mergeComposite` is set. The
    // readers log why a file could not be read.
    static VXResult decodeFile(const VXQtPath& path, VXImageFormatOptionsRef options, bool mergeComposite,
                               VXDocRef* outDoc);
    // The visible layers of a document flattened into one new image of its
    // bounds (one reference for the caller); the document is not changed.
    static VXResult mergeLayers(VXDocRef doc, VXImageRef* outImage);

protected:
    // A derived builder's own results are cleared with the base's.
    virtual void resultsCleared() {}
    int32_t threadCount() const { return mThreads; }
    VXProgress* progress() const { return mProgress; }

private:
    void clearResults();
    VXResult readSettings(const VXExploreKey& key);

    bool mLoadComposite = false;
    bool mLoad16Bit = true;
    bool mRenderSettings = true;
    bool mAddTransparency = false;
    bool mLoadGPUData = false;
    int32_t mThreads = 0;
    VXProgress* mProgress = nullptr; // one reference
    QString mSettingsKey;
    bool mLoadPixels = true, mUseGPU = false, mUseSandbox = false, mLoadCompleteSmartPhoto = false;
    bool mUseDiskCache = true, mRawMatchEmbeddedJpeg = false, mApplyLensCorrection = true;
    bool mRemoveLayers = false;
    VXDocRef mGivenDoc = nullptr;                  // one reference
    VXNDSettingsWrapper* mGivenSettings = nullptr; // one reference
    CachedPreviewReader mCachedPreviewReader;

    VXDocRef mDoc = nullptr;                  // one reference
    VXMetaDataRef mMetadata = nullptr;        // one reference
    VXNDSettingsWrapper* mSettings = nullptr; // one reference
    VXResult mSettingsResult = kVXNoErr;
    int32_t mParser = kParserDefault;
    VXQtPath mPath;
    VXExploreKey mKey;
    QString mGuid;
    bool mCorrupt = false;
};
