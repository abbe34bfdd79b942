#pragma once
// The application's photo builder: loads one photo into a layered document
// through the image-format readers the document manager uses, with the
// options set on it (composite or layers, 16 bits, added transparency,
// thread count, a progress to cancel with), and reads what goes with the
// photo: its metadata and the settings the settings service keeps for it.
//
// One builder loads one photo, on the caller's thread (the GUI thread or a
// loading job); it is not shared. A cancelled progress stops the load at its
// next step with 1007 and nothing more is read: no metadata, no settings.

#include <QByteArray>
#include <QString>

#include <cstdint>

#include "vx/core/VXProgress.h"
#include "vx/core/VXResult.h"
#include "vx/document/VXDoc.h"
#include "vx/document/VXMetaData.h"
#include "vx/framework/VXExploreKey.h"
#include "vx/framework/VXQtPath.h"
#include "vx/imageformats/VXImageFormat.h"

class VXNDSettingsWrapper;
class VXPhotoLocation;
class VXPreviewSvcParams;

class SXPhotoBuilder {
public:
    // The decoder that read the photo, as the load log names it.
    enum FileParser : int32_t {
        kParserDefault = 0,
        kParserLibRaw = 1,
        kParserImageIO = 2,
        kParserLumora = 3,
        kParserDNGSDK = 4,
    };

    SXPhotoBuilder();
    ~SXPhotoBuilder();
    SXPhotoBuilder(const SXPhotoBuilder&) = delete;
    SXPhotoBuilder& operator=(const SXPhotoBuilder&) = delete;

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
    // Whether reading the photo's settings may first convert what the
    // catalog application handed over for it (on by default). Off, a photo
    // waiting in the migration cache loads with the settings it has, and
    // the cache entry stays for a later load; the job makeParams makes then
    // converts it as its compute step, on the preview worker.
    void setUseMigrationFallback(bool on) { mUseMigrationFallback = on; }
    bool useMigrationFallback() const { return mUseMigrationFallback; }

    // Loads the photo at the location (its path, and its catalog key for
    // the settings). 0; 1005 for a null location or one without a path;
    // 1007 when cancelled; otherwise the reader's code (logged where found).
    VXResult loadFromInfo(VXPhotoLocation* location);
    VXResult load(const VXQtPath& path, const VXExploreKey& key);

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

    // After a load: the document and its metadata (borrowed; null after a
    // failure), the photo's settings (borrowed; null when it has none), the
    // decoder, and the result of reading the settings (a failure there is
    // logged and leaves the photo without settings; the load still succeeds).
    VXDocRef doc() const { return mDoc; }
    VXMetaDataRef metadata() const { return mMetadata; }
    VXNDSettingsWrapper* photoSettings() const { return mSettings; }
    QByteArray photoSettingsData() const;
    VXResult settingsResult() const { return mSettingsResult; }
    int32_t fileParserImpl() const { return mParser; }
    const VXQtPath& photoPath() const { return mPath; }
    const QString& photoGuid() const { return mGuid; }
    // The reader found the file truncated or damaged.
    bool corrupt() const { return mCorrupt; }
    // The photo's settings were converted by this load from what the
    // catalog application handed over (and are now its stored settings).
    bool settingsMigrated() const { return mSettingsMigrated; }

    // A step run before a photo's settings are read: the migration of what
    // the catalog application handed over for the photo (sx_migration
    // installs it at start-up), which stores the photo's settings the first
    // time it is loaded or previewed. It answers 0 when there was nothing to
    // migrate; a failure is logged by it and leaves the photo as it was.
    // `outMigrated` (may be null) is set when settings were converted and
    // stored. Set once before photos load; any thread calls it.
    using SettingsMigration = VXResult (*)(const VXQtPath& path, const QString& guid, int32_t threads,
                                           VXProgress* progress, bool* outMigrated);
    static void setSettingsMigration(SettingsMigration migration);
    static SettingsMigration settingsMigration();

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

    // The migrated-settings fall-back of a settings read: when the migration
    // cache holds the photo (its path, or a version by its GUID), its
    // handed-over settings are converted and stored, and `outSettings` gets
    // them (one reference; null when nothing was migrated). 0 also when
    // there was nothing to migrate or no migration is installed; 1007 when
    // cancelled; the migration's code otherwise (logged; the entry stays).
    VXResult loadMigratedPhotoSettings(const QString& guid, VXNDSettingsWrapper** outSettings);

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
    bool mUseMigrationFallback = true;
    bool mSettingsMigrated = false;

    VXDocRef mDoc = nullptr;                  // one reference
    VXMetaDataRef mMetadata = nullptr;        // one reference
    VXNDSettingsWrapper* mSettings = nullptr; // one reference
    VXResult mSettingsResult = kVXNoErr;
    int32_t mParser = kParserDefault;
    VXQtPath mPath;
    QString mGuid;
    bool mCorrupt = false;
};
