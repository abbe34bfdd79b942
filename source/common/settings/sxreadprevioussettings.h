#pragma once
// The reader of the previous product generation's settings. When this
// version is installed over the previous one, the migration of user data
// offers a "Preference Settings" step: this reader opens the previous
// generation's settings store (read only), reads a fixed set of values with
// the previous defaults and, on apply, writes them into the current settings
// object and has all settings written. It also tells the browse-cache
// migration where the previous version kept its cache.

#include <QColor>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

#include "vx/core/VXResult.h"
#include "vx/framework/VXBookmark.h"
#include "vx/framework/VXQtPath.h"

#include "sxsettings.h"

class KMFSettings;

class SXReadPreviousSettings : public QObject {
    Q_OBJECT
public:
    ~SXReadPreviousSettings() override;

    // The shared reader; null when the previous generation left no settings
    // file (a later call tries again).
    static SXReadPreviousSettings* sharedInstance();
    // Whether the migration offers the step: the shared settings object and
    // the reader both exist.
    static void isAvailable(bool* available);

    // Writes the previous values into the shared settings object, then
    // writeAll.
    void apply();
    // The names the user-data migration knows them by.
    static void checkNeedToMigrateUserData(bool* needed) { isAvailable(needed); }
    void migrateUserData() { apply(); }

    VXQtPath previousBrowseCacheLocation() const { return mBrowseCacheLocation; }
    // The previous generation's default browse cache: its user data folder
    // with "BrowzelCache".
    VXQtPath previousDefaultBrowseCacheLocation() const;

    KMFSettings* previousStore() const { return mStore.get(); }
    QString previousLanguage() const { return mLanguage; }

private:
    explicit SXReadPreviousSettings(const SXSettingsProduct& product);
    // 1 when there is no previous store, else 0.
    int readValues();

    SXSettingsProduct mProduct;
    std::unique_ptr<KMFSettings> mStore;

    VXBookmark* mMemoryCache = nullptr;
    VXQtPath mBrowseCacheLocation;
    VXQtPath mDefaultPhotoLocation;
    QColor mPreviewBackground;
    QByteArray mDocEditOptions;
    int32_t mScrollingControls = 0;
    bool mWriteNonDestructiveSidecars = true;
    bool mApplyLensCorrectionToRaw = true;
    bool mGroupRawPlusJpg = false;
    bool mPhotoshopTargetLayer = true;
    bool mPhotoshopStartWithLastUsedSettings = true;
    int32_t mLightroomColorspace = 1;
    int32_t mLightroomFileType = 0;
    int32_t mLightroomBitDepth = 16;
    int32_t mLightroomResolutionUnits = 1;
    int32_t mLightroomResolution = 300;
    bool mLightroomStackWithOriginal = true;
    bool mLightroomUseOriginalWithSinglePSD = true;
    QString mNimbrelLastCheckIdx;
    bool mNimbrelSyncPairs = false;
    double mVXImageCacheMemoryPercent = 80.0;
    int32_t mMaxVRAMUsageHintPercent = 80;
    int32_t mBrowseDiskCacheSize = 0;
    QString mPictavoImagesize;
    QString mLanguage;
    bool mFastPanning = true;
    bool mShowFirstRunBrowse = true;
    bool mShowFirstRunEdit = true;
    bool mShowFirstRunResize = true;
};
