/*
 * Carries the settings of the previous product generation over into the current ones. The
 * constructor opens the old store and readValues copies its values into members, with a default
 * for each; apply then hands them to the setters of SXSettings and ends with one writeAll. A few
 * values are read straight from the store inside apply, so the store must stay open until then.
 * sharedInstance keeps a single reader, and only when an old settings file exists.
 */
#include "sxreadprevioussettings.h"

#include <QFileInfo>

#include "vx/corefoundation/CFRef.h"
#include "vx/core/VXLog.h"
#include "vx/core/VXProduct.h"
#include "vx/framework/VXQtPathUtils.h"
#include "vx/moduleframework/KMFSettings.h"
#include "vx/widgets/VXTheme.h"

#include "sxsettingsvalues.h"

namespace V = SXSettingsValues;

namespace {

// Set only by sharedInstance and only to a reader that has a store. A failed attempt is not
// remembered, so the next call looks for the old settings again.
SXReadPreviousSettings* gReader = nullptr;

VXProductRef previousProduct(const QString& name) {
    CFRef<CFStringRef> text(VXQtCreateCFString(name));
    return VXProductGetProduct(text, kVXPreviousProductVersionNumber);
}

// The language an English language name names ("French"); C when none.
QLocale::Language languageNamed(const QString& name) {
    // The comparison is exact and case-sensitive: "French" gives QLocale::French, while "french"
    // gives C. apply() takes C as a sign to use the system language.
    for (int l = QLocale::AnyLanguage + 1; l <= QLocale::LastLanguage; ++l)
        if (QLocale::languageToString(static_cast<QLocale::Language>(l)) == name)
            return static_cast<QLocale::Language>(l);
    return QLocale::C;
}

} // namespace

SXReadPreviousSettings::SXReadPreviousSettings(const SXSettingsProduct& product) : mProduct(product) {
    // The store is looked up by settingsProductName, while the data folders further down use
    // productName.
    mStore.reset(KMFSettings::createForProduct(previousProduct(mProduct.settingsProductName)));
    // A previous generation that left no settings file has nothing to carry
    // over; importing its defaults would only overwrite the current values.
    if (mStore && !QFileInfo::exists(mStore->fileName())) mStore.reset();
    if (mStore) readValues();
}

SXReadPreviousSettings::~SXReadPreviousSettings() {
    if (mMemoryCache) mMemoryCache->Release();
    // Only the shared reader may clear the pointer; one that was dropped for lack of a store, or
    // built directly, must leave it alone.
    if (gReader == this) gReader = nullptr;
}

SXReadPreviousSettings* SXReadPreviousSettings::sharedInstance() {
    if (gReader) return gReader;
    auto* reader = new SXReadPreviousSettings(SXSettings::sharedProduct());
    // The reader without a store is never published in gReader, so callers get either a reader
    // with values or null.
    if (!reader->mStore) {
        reader->deleteLater();
        return nullptr;
    }
    gReader = reader;
    return reader;
}

void SXReadPreviousSettings::isAvailable(bool* available) {
    // The order matters: sharedInstance() takes its product from SXSettings, so it is asked only
    // once the shared settings exist. A true answer also means the reader has been created and has
    // read its values.
    if (available) *available = SXSettings::hasSharedInstance() && sharedInstance() != nullptr;
}

// Returns 1 without a store and 0 otherwise; a value that falls back to its default does not
// change the result. It may run again, since every member is assigned anew.
int SXReadPreviousSettings::readValues() {
    if (!mStore) return 1;
    KMFSettings* s = mStore.get();
    auto b = [s](const char* key, bool d) {
        return V::read<bool>(s, QString::fromLatin1(key), QString(), d, V::toBool, "a boolean");
    };
    auto i = [s](const char* key, int32_t d) {
        return V::read<int32_t>(s, QString::fromLatin1(key), QString(), d, V::toInt, "an integer");
    };
    auto t = [s](const char* key, const QString& d) {
        return V::read<QString>(s, QString::fromLatin1(key), QString(), d, V::toString, "a text");
    };
    // A missing bookmark and one that fails to load both give an empty path, so callers need to
    // handle only that one case.
    auto bookmarkPath = [s](const char* key) {
        const QByteArray bytes = V::read<QByteArray>(s, QString::fromLatin1(key), QString(), QByteArray(),
                                                     V::toBytes, "a bookmark");
        if (bytes.isEmpty()) return VXQtPath();
        VXBookmark bookmark;
        if (bookmark.load(bytes) != kVXNoErr) return VXQtPath();
        return bookmark.qtPath();
    };

    mBrowseCacheLocation = bookmarkPath("BrowseDiskCacheLocation");

    // Drops the reference from an earlier run. The pointer must then be null, because a failed
    // load below assigns nothing.
    if (mMemoryCache) mMemoryCache->Release();
    mMemoryCache = nullptr;
    const QByteArray memoryCache = V::read<QByteArray>(s, QStringLiteral("MemoryCachePath"), QString(),
                                                       QByteArray(), V::toBytes, "a bookmark");
    // There are three outcomes: stored bytes that load give that bookmark, stored bytes that do
    // not load leave null, and only absent bytes lead to the product's data folder. With null,
    // apply() leaves the current memory cache path alone.
    if (!memoryCache.isEmpty()) {
        auto* bookmark = new VXBookmark();
        if (bookmark->load(memoryCache) == kVXNoErr)
            mMemoryCache = bookmark;
        else
            bookmark->Release();
    } else {
        VXBookmark::create(
            VXQtPathUtils::getUserAppDataPathForProduct(mProduct.productName, QString(), false).toString(),
            true, &mMemoryCache);
    }
    if (mMemoryCache) mMemoryCache->checkout();

    mDefaultPhotoLocation = bookmarkPath("BrowseDefaultPhotoLocation");
    // A stored folder that is gone, for example on an unplugged drive, is replaced here because
    // apply() passes the location on without another check.
    if (!mDefaultPhotoLocation.exists()) mDefaultPhotoLocation = VXQtPathUtils::picturesPath();

    mScrollingControls = i("ScrollingControls", 0);
    mPreviewBackground = V::read<QColor>(s, QStringLiteral("PreviewBackgroundColor"), QString(),
                                         VXTheme::BACKGROUND_COLOR, V::toColor, "a colour");
    mDocEditOptions = V::read<QByteArray>(s, QStringLiteral("DocEditOptions"), QString(), QByteArray(),
                                          V::toBytes, "bytes");
    mWriteNonDestructiveSidecars = b("WriteNonDestructiveSidecars", true);
    // The default is on, except for the product with the noise flag.
    mApplyLensCorrectionToRaw = b("ApplyLensCorrectionToRaw", !mProduct.noise);
    mGroupRawPlusJpg = b("GroupRawPlusJpg", false);
    mPhotoshopTargetLayer = b("PhotoshopTargetLayer", true);
    mPhotoshopStartWithLastUsedSettings = b("PhotoshopStartWithLastUsedSettings", true);
    mLightroomColorspace = i("LightroomColorspace", 1);
    // The default depends on the product, and the first group wins: with both suite and noise set
    // it is 4, with noise alone 5, and with none of these flags 0.
    mLightroomFileType =
        i("LightroomFileType", (mProduct.suite || mProduct.effects || mProduct.hdr || mProduct.portrait) ? 4
                               : mProduct.noise                                                          ? 5
                                                                                                         : 0);
    mLightroomBitDepth = i("LightroomBitDepth", 16);
    mLightroomResolutionUnits = i("LightroomResolutionUnits", 1);
    mLightroomResolution = i("LightroomResolution", 300);
    mLightroomStackWithOriginal = b("LightroomStackWithOriginal", true);
    mLightroomUseOriginalWithSinglePSD = b("LightroomUseOriginalWithSinglePSD", true);
    mNimbrelLastCheckIdx = t("NimbrelLastCheckIdx", QString());
    mNimbrelSyncPairs = b("NimbrelSyncPairs", false);
    mVXImageCacheMemoryPercent = V::read<double>(s, QStringLiteral("VXImageCacheMemoryPercent"), QString(),
                                                 80.0, V::toDouble, "a number");
    mMaxVRAMUsageHintPercent = i("MaxVRAMUsageHintPercent", 80);
    mBrowseDiskCacheSize = i("BrowseDiskCacheSize", 5000);
    mPictavoImagesize = t("PictavoImagesize", QStringLiteral("Standard"));
    // The language is kept as its English name, such as "French", and turned back into a QLocale
    // code by languageNamed() in apply().
    mLanguage = t("Language", QLocale::languageToString(QLocale::system().language()));
    mFastPanning = b("FastPanning", true);
    const QString firstRun = QStringLiteral("ShowFirstRun");
    mShowFirstRunBrowse =
        V::read<bool>(s, QStringLiteral("ShowFirstRunBrowse"), firstRun, true, V::toBool, "a boolean");
    mShowFirstRunEdit =
        V::read<bool>(s, QStringLiteral("ShowFirstRunEdit"), firstRun, true, V::toBool, "a boolean");
    mShowFirstRunResize =
        V::read<bool>(s, QStringLiteral("ShowFirstRunResize"), firstRun, true, V::toBool, "a boolean");
    return 0;
}

// Does not use the store, so it also works when no old settings file was found. An unknown product
// or a failed folder lookup gives an empty path.
VXQtPath SXReadPreviousSettings::previousDefaultBrowseCacheLocation() const {
    VXProductRef product = previousProduct(mProduct.productName);
    CFRef<CFURLRef> folder;
    if (!product || VXProductGetUserDataFolderCopy(product, folder.out()) != kVXNoErr) return VXQtPath();
    return VXQtPath::fromCFURL(folder).append(QStringLiteral("BrowzelCache"), true);
}

void SXReadPreviousSettings::apply() {
    SXSettings* settings = SXSettings::sharedInstance();
    KMFSettings* s = mStore.get();
    if (!s) return;

    settings->setScrollingControls(mScrollingControls);
    settings->setPreviewBackgroundColor(mPreviewBackground);

    // The colour is stored as text, so a readable string can still be no colour. In that case the
    // problem is logged and the current accent colour stays.
    const QColor accent(V::read<QString>(s, QStringLiteral("AccentColor"), QString(),
                                         VXTheme::DEFAULT_ACCENT_COLOR.name(), V::toString, "a colour name"));
    if (accent.isValid())
        settings->setAccentColor(accent);
    else
        V::logMistyped(QStringLiteral("AccentColor"), "a colour name");
    settings->setCheckForUpdatesOnLaunch(
        V::read<bool>(s, QStringLiteral("CheckForUpdatesOnLaunch"), QString(), true, V::toBool, "a boolean"));

    // Options the previous version did not store, or stored in a form that
    // is not a property-list dictionary, go back to the defaults.
    if (mDocEditOptions.isEmpty() || !settings->setDocEditOptionsData(mDocEditOptions))
        settings->setDocEditOptionsData(SXSettings::defaultDocEditOptionsData());
    settings->setShowDocEditOptions(
        V::read<bool>(s, QStringLiteral("ShowDocEditOptions"), QString(), true, V::toBool, "a boolean"));

    settings->setWriteNonDestructiveSidecars(mWriteNonDestructiveSidecars);
    settings->setApplyLensCorrectionToRaw(mApplyLensCorrectionToRaw);
    settings->setGroupRawPlusJpg(mGroupRawPlusJpg);
    settings->setPhotoshopTargetLayer(mPhotoshopTargetLayer);
    settings->setPhotoshopStartWithLastUsedSettings(mPhotoshopStartWithLastUsedSettings);
    settings->setLightroomFileType(mLightroomFileType);
    settings->setLightroomColorspace(mLightroomColorspace);
    settings->setLightroomBitDepth(mLightroomBitDepth);
    settings->setLightroomResolution(mLightroomResolution);
    settings->setLightroomResolutionUnits(mLightroomResolutionUnits);
    settings->setLightroomStackWithOriginal(mLightroomStackWithOriginal);
    settings->setLightroomUseOriginalWithSinglePSD(mLightroomUseOriginalWithSinglePSD);
    settings->setVXImageCacheMemoryPercent(mVXImageCacheMemoryPercent);
    settings->setMaxVRAMUsageHintPercent(mMaxVRAMUsageHintPercent);

    // This value and the last browsed tab below are fixed, not taken from the old store.
    settings->setProcessIn16Bit(true);
    settings->setBrowseDiskCacheSize(mBrowseDiskCacheSize);
    settings->setLastBrowsedTab(QStringLiteral("Browse"));

    // The path is empty when the old bookmark was missing or did not load; the current product's
    // own default is used then.
    settings->setBrowseDiskCacheLocation(
        mBrowseCacheLocation.isEmpty() ? settings->defaultBrowseDiskCacheLocation() : mBrowseCacheLocation);

    // A memory cache inside this product's own data folder belonged to the
    // previous layout there and is not carried over.
    if (mMemoryCache && !mMemoryCache->path().isEmpty() &&
        !SXSettings::isPathInsideFolder(mMemoryCache->path(), settings->productUserDataPath()))
        settings->setMemoryCachePath(mMemoryCache);

    settings->setBrowseDefaultPhotoLocation(mDefaultPhotoLocation);
    // With no stored list this sets an empty one, which replaces the current list.
    settings->setSourcesToHide(V::read<QStringList>(s, QStringLiteral("SourcesToHide"), QString(),
                                                    QStringList(), V::toStringList, "a list"));

    settings->setPictavoImagesize(mPictavoImagesize);
    QLocale::Language language = languageNamed(mLanguage);
    // Covers a name that no Qt language has, such as one spelled differently, and the stored name
    // "C" itself.
    if (language == QLocale::C) language = QLocale::system().language();
    settings->setLanguage(language);

    settings->setFastPanning(mFastPanning);
    settings->setShowFirstRunBrowse(mShowFirstRunBrowse);
    settings->setShowFirstRunEdit(mShowFirstRunEdit);
    settings->setShowFirstRunResize(mShowFirstRunResize);
    settings->setNimbrelLastCheckIdx(mNimbrelLastCheckIdx);
    settings->setNimbrelSyncPairs(mNimbrelSyncPairs);

    // Comes last so that the values set above are included in what is written.
    settings->writeAll();
}

#include "moc_sxreadprevioussettings.cpp"
