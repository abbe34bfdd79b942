#pragma once
// The application's photo builder: the framework's loader
// (VXQtPhotoBuilder) with what this program adds to every load, also the
// loads the libraries make through the builder factory:
//   - photo settings read under the program's preferred settings key
//     (SXHostConfig::preferredSettingsKey, handed in at start-up);
//   - reference images taken from the browse module's preview caches
//     (the browse services' readCachedPreview, handed in at start-up);
//   - the migrated-settings fall-back: a photo the catalog application
//     handed over gets its settings converted on its first load;
//   - the match-reference switch of preview parameters;
//   - the browse module's image-cache collection for a catalog key;
//   - the stack document controller the fall-back fills.
//
// One builder loads one photo, on the caller's thread; it is not shared.

#include <functional>

#include "vx/framework/VXQtPhotoBuilder.h"

class VXCoreStackDocCtrlr;
class VXImageCacheCollection;

class SXPhotoBuilder : public VXQtPhotoBuilder {
public:
    SXPhotoBuilder();
    ~SXPhotoBuilder() override;

    // Whether reading the photo's settings may first convert what the
    // catalog application handed over for it (on by default). Off, a photo
    // waiting in the migration cache loads with the settings it has, and
    // the cache entry stays for a later load; the job makeParams makes then
    // converts it as its compute step, on the preview worker.
    void setUseMigrationFallback(bool on) { mUseMigrationFallback = on; }
    bool useMigrationFallback() const { return mUseMigrationFallback; }
    // The photo's settings were converted by this load from what the
    // catalog application handed over (and are now its stored settings).
    bool settingsMigrated() const { return mSettingsMigrated; }
    // The controller a caller is filling (retained; null none): after a
    // load whose settings were converted it holds them too, and the caller
    // does not apply the builder's settings again.
    void setStackDocCtrlr(VXCoreStackDocCtrlr* ctrlr);
    VXCoreStackDocCtrlr* stackDocCtrlr() const { return mStackDocCtrlr; }

    VXResult loadPhotoSettings(const QString& guid, VXNDSettingsWrapper** outSettings) override;
    VXResult makeParamsInternal(const VXQtPath& path, VXPreviewSvcParams** outParams) override;

    // The browse module's image-cache collection for the key (one
    // reference). 1003 when none is made (no browse module yet, or an
    // empty key).
    VXResult imageCacheCollection(const VXExploreKey& key, VXImageCacheCollection** outCollection);
    // Whether previews of the photo need its match reference (the embedded
    // picture matched automatic tone follows): true without settings, else
    // what loadStackDocCtrlr reads from them.
    VXResult useMatchRef(bool* outUse) const;
    // Reads the match-reference switch from photo settings: the settings
    // loaded into a temporary edit-stack document controller (usage 1); the
    // switch of the colour-tone bundle of its first layer's stack, true
    // without such a bundle, false without a layer. `outUseMatchRef` is
    // true until the load succeeds; a failure other than 1007 and 1003 (data
    // that is no edit-stack archive, another module's settings) is logged.
    // Browse's preview requests ask the same (BRUtils::loadStackDocCtrlr).
    static VXResult loadStackDocCtrlr(CFDataRef data, bool* outUseMatchRef);

    // The migrated-settings fall-back of a settings read: when the migration
    // cache holds the photo (its path, or a version by its GUID), its
    // handed-over settings are converted and stored, and `outSettings` gets
    // them (one reference; null when nothing was migrated). 0 also when
    // there was nothing to migrate or no migration is installed; 1007 when
    // cancelled; the migration's code otherwise (logged; the entry stays).
    VXResult loadMigratedPhotoSettings(const QString& guid, VXNDSettingsWrapper** outSettings);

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

    // The reader of the browse module's cached previews (the application
    // installs its browse services' at start-up; empty: none, and builders
    // answer 1026), and the maker of the browse module's image-cache
    // collections (the browse module sets it with its controller; empty:
    // none).
    static void setCachedPreviewSource(CachedPreviewReader reader);
    // Where the preferred settings key is read when a builder is made (the
    // application installs SXHostConfig::preferredSettingsKey; null: the
    // settings service's default key).
    using SettingsKeySource = QString (*)();
    static void setSettingsKeySource(SettingsKeySource source);
    using CacheCollectionMaker = std::function<VXImageCacheCollection*(const VXExploreKey& key)>;
    static void setCacheCollectionMaker(CacheCollectionMaker maker);

    // The builder factory the libraries are handed: a new SXPhotoBuilder on
    // the heap (VXQtPhotoBuilder::setFactory installs it).
    static VXQtPhotoBuilder* makePhotoBuilder();

protected:
    void resultsCleared() override { mSettingsMigrated = false; }

private:
    bool mUseMigrationFallback = true;
    bool mSettingsMigrated = false;
    VXCoreStackDocCtrlr* mStackDocCtrlr = nullptr; // one reference
};
