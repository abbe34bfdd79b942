#pragma once
// The application's one typed settings object. It wraps the product's
// settings store (KMFSettings, an INI file in the user scope) and answers
// every subsystem through typed accessors.
//
// Two kinds of keys:
//  - held keys are read once by load() into typed members; their setters
//    change the member only, and writeAll() writes every held member back;
//  - live keys are read from the store at each call and written at once.
// The key tables live in sxsettingsfields.inc (held) and sxsettingslive.inc
// (live); keys with logic of their own are written out here.
//
// A stored value of the wrong type (text in an integer key, a bad colour,
// broken Base64 or JSON) is logged and reads as the key's default. Secrets
// never reach the INI file (see SXSecretStore).
//
// The object belongs to the GUI thread; worker threads receive values read
// beforehand.

#include <QByteArray>
#include <QColor>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QLocale>
#include <QObject>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "vx/corefoundation/CFBase.h"
#include "vx/core/VXResult.h"
#include "vx/framework/IVXShortcutSettings.h"
#include "vx/framework/VXBookmark.h"
#include "vx/framework/VXExploreKey.h"
#include "vx/framework/VXQtPath.h"
#include "vx/widgets/IVXDialogSettings.h"

#include "brviewlocation.h"
#include "sxautomarkrules.h"
#include "sxfilelistpersister.h"
#include "sxprintsettings.h"

class KMFSettings;
class TessolNDRememberingDialog;
class SXSecretStore;
class QWidget;

// Four characters as a 32-bit code, the first in the most significant byte
// ('pOUT' is 0x704F5554).
#define SX_FOURCC(a, b, c, d)                                                                                \
    ((uint32_t(uint8_t(a)) << 24) | (uint32_t(uint8_t(b)) << 16) | (uint32_t(uint8_t(c)) << 8) |             \
     uint32_t(uint8_t(d)))

// What the settings ask of the host configuration: the product whose store
// they use and the product questions some defaults depend on.
struct SXSettingsProduct {
    QString productName;         // the configured product (its user data folder)
    QString settingsProductName; // the product whose settings store is used
    bool suite = false;
    bool resize = false;
    bool effects = false;
    bool hdr = false;
    bool portrait = false;
    bool noise = false;
    QString homePluginID;            // the home module, written back as "HostPluginID"
    bool lightBrowseEdition = false; // the edition whose home is the light browse module

    // The facts of a product of the registry, as the host configuration
    // derives them (the suite keeps the former layers product's settings).
    static SXSettingsProduct forProduct(CFStringRef productName);
    // This build's product, from the shared host configuration.
    static SXSettingsProduct thisBuild();
};

struct VXTextToolUiProperties;

// The text tool's settings, held together (group "TextTool"). Its colours
// are in the edit working space; the text tool converts them to and from
// the display colours its bar shows.
struct SXTextToolSettings {
    QString mFontFamilyName = QStringLiteral("Arial");
    QColor mTextColor = Qt::white;
    float mPointSize = 72.0f;
    float mPointSize2 = 72.0f; // loading and setting keep it equal to the point size
    uint8_t mItalic = 0;
    uint8_t mBold = 0;
    uint8_t mUnderline = 0;
    int32_t mAlignment = 1;
    float mLineSpacing = 1.0f;
    int32_t mCharacterSpacing = 0;
    int32_t mOpacity = 100;
    bool mBackgroundFill = false;
    int32_t mBackgroundOpacity = 50;
    QColor mBackgroundColor = Qt::white;

    bool operator==(const SXTextToolSettings& o) const {
        return mFontFamilyName == o.mFontFamilyName && mTextColor == o.mTextColor &&
               mPointSize == o.mPointSize && mPointSize2 == o.mPointSize2 && mItalic == o.mItalic &&
               mBold == o.mBold && mUnderline == o.mUnderline && mAlignment == o.mAlignment &&
               mLineSpacing == o.mLineSpacing && mCharacterSpacing == o.mCharacterSpacing &&
               mOpacity == o.mOpacity && mBackgroundFill == o.mBackgroundFill &&
               mBackgroundOpacity == o.mBackgroundOpacity && mBackgroundColor == o.mBackgroundColor;
    }
};

// Value types of the key tables.
#define SX_TYPE_Bool bool
#define SX_TYPE_Flag bool
#define SX_TYPE_Int int32_t
#define SX_TYPE_UInt uint32_t
#define SX_TYPE_FourCC uint32_t
#define SX_TYPE_Float float
#define SX_TYPE_Double double
#define SX_TYPE_String QString
#define SX_TYPE_Bytes QByteArray
#define SX_TYPE_Color QColor
#define SX_TYPE_Point QPoint
#define SX_TYPE_StringList QStringList
#define SX_TYPE_DateTime QDateTime
#define SX_TYPE_Key VXExploreKey
#define SX_TYPE_KeyList QList<VXExploreKey>
#define SX_PARAM_Bool bool
#define SX_PARAM_Flag bool
#define SX_PARAM_Int int32_t
#define SX_PARAM_UInt uint32_t
#define SX_PARAM_FourCC uint32_t
#define SX_PARAM_Float float
#define SX_PARAM_Double double
#define SX_PARAM_String const QString&
#define SX_PARAM_Bytes const QByteArray&
#define SX_PARAM_Color const QColor&
#define SX_PARAM_Point const QPoint&
#define SX_PARAM_StringList const QStringList&
#define SX_PARAM_DateTime const QDateTime&
#define SX_PARAM_Key const VXExploreKey&
#define SX_PARAM_KeyList const QList<VXExploreKey>&

class SXSettings : public QObject, public IVXShortcutSettings, public IVXDialogSettings {
    Q_OBJECT
public:
    // The settings of a product (the shared instance uses the product set
    // with setProduct, this build's by default).
    explicit SXSettings(const SXSettingsProduct& product, QObject* parent = nullptr);
    ~SXSettings() override;

    // ---- Life cycle ------------------------------------------------------
    // The one shared object, created, loaded and written out on first use;
    // never destroyed. It saves itself when the application object goes
    // away, so values changed in memory reach the file at the end of the
    // process as well.
    static SXSettings* sharedInstance();
    static bool hasSharedInstance();
    // The product the shared object is made for; call before its first use.
    static void setProduct(const SXSettingsProduct& product);
    static SXSettingsProduct sharedProduct();
    // The current module's display name, which names the group of the side
    // panel keys; the module plug-in manager sets it. Without one the keys
    // are at the top level.
    static void setCurrentModuleNameProvider(std::function<QString()> provider);

    KMFSettings* store() const { return mStore.get(); }
    const SXSettingsProduct& product() const { return mProduct; }

    // The save-preset, update-preset and paste-settings dialogs of every
    // module keep their place and size under one key each
    // ("SavePresetDlgGeometry", "UpdatePresetDlgGeometry",
    // "PasteSettingsDlgGeometry") of the shared settings: restored now,
    // written back when the shown dialog closes.
    static void rememberSavePresetDialog(TessolNDRememberingDialog* dialog);
    static void rememberUpdatePresetDialog(TessolNDRememberingDialog* dialog);
    static void rememberPasteSettingsDialog(TessolNDRememberingDialog* dialog);

    // Reads every held key with its default.
    void load();
    // Writes every held member into the store (does not sync).
    void writeAll();
    // writeAll, sync (the file is replaced as a whole), then the round-trip
    // file. The sync's failure (1202), else the round-trip file's result.
    // Shutdown calls this: the object is never destroyed, so nothing else
    // would flush the store.
    VXResult save();
    // Forgets every stored value (and the stored secrets) and reloads the
    // defaults; the main-window members stay.
    void resetAll();
    // writeAll and sync when the store has no file yet, so a first run
    // leaves a file with every held key at its default.
    void writeAllIfFileMissing();
    // The keys writeAll writes when every held value is at its default
    // ("Group/Key" inside a group); bookmarks that are null write nothing.
    QStringList heldKeys() const;

    // ---- Side files ------------------------------------------------------
    void fillLightroomPrefs(CFMutableDictionaryRef dictionary) const;
    VXResult writeLightroomPrefs();
    VXResult writeLocaleFile();
    QString lightroomPrefsFilePath() const; // "StratixLRPrefs.plist" in the product's data folder
    QString localeFilePath() const;         // "locale.plist" one folder up

    // ---- Store helpers ---------------------------------------------------
    bool readBool(const QString& key, bool defaultValue) const;
    // A null bookmark and 0 when nothing is stored; the load's error code and
    // a null bookmark when the bytes are not a bookmark. *bookmark holds one
    // reference for the caller.
    VXResult readBookmark(const QString& key, VXBookmark** bookmark) const;
    // The bookmark's path into *path when one is stored; *path is left as it
    // was otherwise.
    VXResult readBookmarkedPath(const QString& key, VXQtPath* path) const;
    // Keys one after another in a data stream; reading stops at the end and
    // drops keys that are not valid. *ok is false when the data end inside a
    // key (not a key list).
    static QList<VXExploreKey> keyListFromData(const QByteArray& data, bool* ok = nullptr);
    static QByteArray dataFromKeyList(const QList<VXExploreKey>& keys);
    void writePathBookmark(const QString& key, const VXQtPath& path);
    void writeBookmark(const QString& key, VXBookmark* bookmark);
    void releaseBookmarks();
    static void replaceBookmark(VXBookmark** member, VXBookmark* bookmark) {
        if (bookmark) bookmark->AddRef();
        if (*member) (*member)->Release();
        *member = bookmark;
    }
    // Whether path lies inside folder (or is it), comparing whole path
    // components: "/data/cache2" is not inside "/data/cache".
    static bool isPathInsideFolder(const QString& path, const QString& folder);

    // ---- Held keys of the table --------------------------------------------
#define SX_FIELD(T, M, K, G, D, GET, SET, S)                                                                 \
    SX_TYPE_##T GET() const {                                                                                \
        return M;                                                                                            \
    }                                                                                                        \
    void SET(SX_PARAM_##T value) {                                                                           \
        M = value;                                                                                           \
    }
#include "sxsettingsfields.inc"
#undef SX_FIELD

    // ---- Live keys of the table --------------------------------------------
#define SX_LIVE(T, K, G, D, GET, SET)                                                                        \
    SX_TYPE_##T GET() const;                                                                                 \
    void SET(SX_PARAM_##T value);
#include "sxsettingslive.inc"
#undef SX_LIVE

    // ---- Application and general ------------------------------------------
    QLocale::Language language() const;
    // Only the eleven interface languages; others are ignored. thisRunOnly
    // keeps it for the running process without writing "Language".
    void setLanguage(QLocale::Language language, bool thisRunOnly = false);
    QColor accentColor() const;
    void setAccentColor(const QColor& color);
    bool checkForUpdatesOnLaunch() const;
    void setCheckForUpdatesOnLaunch(bool check);
    QDateTime nextUpdateCheckDateTime();
    void setNextUpdateCheckDateTime(const QDateTime& time);
    // New strings (the caller releases them), null for empty texts.
    void updateFeedInfo(CFStringRef* downloadVersion, CFStringRef* lastModified,
                        CFStringRef* lastPubDate) const;
    void setUpdateFeedInfo(CFStringRef downloadVersion, CFStringRef lastModified, CFStringRef lastPubDate);
    QString updateFeedServer() const;
    bool analyticsEnabled() const;
    QString analyticsUUID();
    VXQtPath secondaryPluginFolderPath() const;
    void setSecondaryPluginFolderPath(const VXQtPath& path);
    VXQtPath backupLocation() const;
    void setBackupLocation(const VXQtPath& path);
    VXQtPath lastBackupLocation() const;
    void setLastBackupLocation(const VXQtPath& path);
    VXBookmark* pluginsPathBookmark() const {
        return mPluginsPathBM;
    }
    QString hostPluginID() const {
        return mHostPluginID;
    }
    QString sRGBDisplayName() const {
        return mSRGBDisplayName;
    }
    QString shortcutStyleID() const override;
    void setShortcutStyleID(const QString& styleID) override;
    bool shortcutExpandAll() const override;
    void setShortcutExpandAll(bool expandAll) override;

    // ---- Browse ----------------------------------------------------------
    QString lastBrowsedTab() const {
        return mLastBrowsedTab;
    }
    void setLastBrowsedTab(const QString& tab) {
        mLastBrowsedTab = tab;
    }
    // The last browsed view location (owned by the settings, never null).
    // Saved data that cannot be read leaves an empty location.
    BRViewLocation* browseLastBrowsedLocation() const {
        return mBrowseLastBrowsedLocation.get();
    }
    // The location in its stored byte form, and a new location read from it.
    QByteArray browseLastBrowsedLocationData() const;
    void setBrowseLastBrowsedLocationData(const QByteArray& data);
    QList<VXExploreKey> recentList() const {
        return mRecentList;
    }
    void addRecentItem(const VXExploreKey& key);
    void clearRecentList() {
        mRecentList.clear();
    }
    void setRecentList(const QList<VXExploreKey>& keys);
    VXExploreKey presetBrowserLastCategoryV2() const;
    void setPresetBrowserLastCategoryV2(const VXExploreKey& key);
    VXExploreKey filterBrowserLastCategoryV2() const;
    void setFilterBrowserLastCategoryV2(const VXExploreKey& key);
    QString thumbViewThemeLastStyle() const;
    void setThumbViewThemeLastStyle(const QByteArray& utf8);
    int32_t copiedPhotoSettingsFlags() const {
        return mCopiedPhotoSettingsFlags;
    }
    void setCopiedPhotoSettingsFlags(int32_t flags) {
        mCopiedPhotoSettingsFlags = flags;
    }

    // ---- Folders, catalog and cloud --------------------------------------------
    VXQtPath lastOpenPath() const {
        return mLastOpenPath;
    }
    void setLastOpenPath(const VXQtPath& path) {
        mLastOpenPath = path;
    }
    VXQtPath lastOpenFolder() const;
    VXQtPath browseDefaultPhotoLocation() const;
    void setBrowseDefaultPhotoLocation(const VXQtPath& path) {
        mBrowseDefaultPhotoLocation = path;
    }
    VXBookmark* lastBrowsedPathBM() const {
        return mLastBrowsedPathBM;
    }
    VXBookmark* addRecentFile(const QString& path);
    SXFileListPersister& recentFiles() {
        return mRecentFiles;
    }
    SXFileListPersister& favoriteFolders() {
        return mFavoriteFolders;
    }
    SXFileListPersister& userSources() {
        return mUserSources;
    }
    SXFileListPersister& unpublishedPictavoDownloadFolders() {
        return mUnpublishedPictavoDownloadFolders;
    }
    VXBookmark* addExternalEditor(const QString& path);
    void removeExternalEditor(const QString& path);
    QStringList externalEditorPaths() const;
    void addSubfolderViewRoot(const VXQtPath& path);
    void removeSubfolderViewRoot(const VXQtPath& path);
    QList<VXQtPath> subfolderViewRoots() const;
    // The volume manager's list in its stored byte form.
    QByteArray volumesData() const {
        return mVolumes;
    }
    void setVolumesData(const QByteArray& data) {
        mVolumes = data;
    }
    VXBookmark* dropboxPathBookmark() const {
        return mDropboxPathBM;
    }
    VXBookmark* googleDrivePathBookmark() const {
        return mGoogleDrivePathBM;
    }
    VXBookmark* skyDrivePathBookmark() const {
        return mSkyDrivePathBM;
    }
    // A located cloud-drive folder (the settings take their own reference).
    void setDropboxPathBookmark(VXBookmark* bookmark) {
        replaceBookmark(&mDropboxPathBM, bookmark);
    }
    void setGoogleDrivePathBookmark(VXBookmark* bookmark) {
        replaceBookmark(&mGoogleDrivePathBM, bookmark);
    }
    void setSkyDrivePathBookmark(VXBookmark* bookmark) {
        replaceBookmark(&mSkyDrivePathBM, bookmark);
    }
    VXQtPath browseDiskCacheLocation() const {
        return mBrowseDiskCacheLocation;
    }
    void setBrowseDiskCacheLocation(const VXQtPath& path) {
        mBrowseDiskCacheLocation = path;
    }
    VXQtPath defaultBrowseDiskCacheLocation() const;
    static int32_t browseDiskCacheDefaultSize() {
        return 5000;
    }
    int32_t browseDiskCacheSizeLimit() const;
    int32_t exportCacheSize() const;
    VXBookmark* memoryCachePath() const {
        return mMemoryCachePath;
    }
    // Keeps a reference to the bookmark (null allowed).
    void setMemoryCachePath(VXBookmark* bookmark);
    QString productUserDataPath() const;
    // Appends the stored auto-mark rules (elements that name no rule type are
    // dropped); false (and rules untouched) when nothing usable is stored: a
    // missing value, or JSON that does not parse (logged).
    bool autoMarkRules(SXAutoMarkRuleList* rules) const;
    void setAutoMarkRules(const SXAutoMarkRuleList& rules);
    QString lastPhotoSetting() const;
    void setLastPhotoSetting(const QByteArray& utf8);
    VXExploreKey photoSettingsSaveCategory() const;
    void setPhotoSettingsSaveCategory(const VXExploreKey& key);
    VXExploreKey resizeSettingsSaveCategory() const;
    void setResizeSettingsSaveCategory(const VXExploreKey& key);
    VXQtPath lastAddToCatalogLocation() const;
    void setLastAddToCatalogLocation(const VXQtPath& path);
    // The publishing service's authorisation: kept in the keyring or a
    // user-only file, never in the settings file.
    QByteArray smugMugAuth() const;
    VXResult setSmugMugAuth(const QByteArray& auth);
    // The reverse geocoder's access token (the user's own; none is built
    // in): a secret like the authorisation above.
    QByteArray geocodingAccessToken() const;
    VXResult setGeocodingAccessToken(const QByteArray& token);
    // The application's secret with the photo-sharing service (deployment
    // configuration beside SmugMugApiKey): a secret like the others.
    QByteArray smugMugApiSecret() const;
    VXResult setSmugMugApiSecret(const QByteArray& secret);
    SXSecretStore* secretStore() const {
        return mSecrets.get();
    }

    // ---- Preview -----------------------------------------------------------
    QColor previewBackgroundColor() const {
        return mPreviewBackgroundColor;
    }
    void setPreviewBackgroundColor(const QColor& color) {
        mPreviewBackgroundColor = color;
    }
    bool gpuRender() const {
        return mGPURender;
    }
    void setGPURender(bool on) {
        mGPURender = on;
    }
    int32_t modeType(int32_t type) const;
    void setModeType(int32_t type, int32_t value);

    // ---- Brushes, masks and retouching --------------------------------------------
    uint32_t currentNestedTool(const QString& group) const;
    void setCurrentNestedTool(const QString& group, uint32_t tool);
    uint32_t showMaskMode() const {
        return mShowMaskMode;
    }
    void setShowMaskMode(uint32_t mode) {
        mShowMaskMode = mode;
    }
    int32_t redEyeToolSize() const {
        return mRedEyeToolSize;
    }
    void setRedEyeToolSize(int32_t size) {
        mRedEyeToolSize = size;
    }

    // ---- Crop, text, layers and editing --------------------------------------------
    float transformBundleGridSpacing() const;
    void setTransformBundleGridSpacing(float spacing);
    SXTextToolSettings textToolSettings() const {
        return mTextToolSettings;
    }
    void setTextToolSettings(const SXTextToolSettings& settings);
    // The text tool's record over the same stored settings: font family,
    // size, bold, italic, text colour, alignment, text opacity and the
    // background's fill, colour and opacity (the colours as stored, in the
    // working space). Setting leaves underline and the spacings as stored.
    void textToolProperties(VXTextToolUiProperties* properties) const;
    void setTextToolProperties(const VXTextToolUiProperties& properties);
    QString newFillLayerPresetName() const {
        return mNewFillLayerPresetName;
    }
    void setNewFillLayerPresetName(const QString& name) {
        mNewFillLayerPresetName = name;
    }
    QColor newFillLayerColor() const {
        return mNewFillLayerColor;
    }
    void setNewFillLayerColor(const QColor& color) {
        mNewFillLayerColor = color;
    }
    uint32_t newFillLayerBlendMode() const {
        return mNewFillLayerBlendMode;
    }
    void setNewFillLayerBlendMode(uint32_t mode) {
        mNewFillLayerBlendMode = mode;
    }
    int32_t newFillLayerOpacity() const {
        return mNewFillLayerOpacity;
    }
    void setNewFillLayerOpacity(int32_t opacity) {
        mNewFillLayerOpacity = opacity;
    }
    // The default styles of the portrait and noise-reduction filters, kept
    // here until the edit stack's filter bundles hold them.
    int32_t portraitDefault() const {
        return mPortraitDefault;
    }
    void setPortraitDefault(int32_t style) {
        mPortraitDefault = style;
    }
    int32_t denoiseAIDefault() const {
        return mDenoiseAIDefault;
    }
    void setDenoiseAIDefault(int32_t style) {
        mDenoiseAIDefault = style;
    }

    // ---- Export, import and merges --------------------------------------------
    QStringList exportDlgEnabledPresets() const;
    void setExportDlgEnabledPresets(const QList<QByteArray>& utf8Names);
    QList<VXQtPath> exportDlgMRUPaths() const;
    void setExportDlgMRUPaths(const QList<VXQtPath>& paths);
    QList<int> hdrDlgSplitterSizes() const;
    void setHDRDlgSplitterSizes(const QList<int>& sizes);
    // The document edit options in their stored form: an XML property list
    // of one dictionary ("action", "bit_depth", "resolution",
    // "resolution_unit", "file_format", "smart", "color_profile").
    QByteArray docEditOptionsData() const {
        return mDocEditOptions;
    }
    // False (logged, options unchanged) when the bytes are not a
    // property-list dictionary.
    bool setDocEditOptionsData(const QByteArray& data);
    void writeDocEditOptions();
    static QByteArray defaultDocEditOptionsData();

    // ---- Print, soft proof and window state --------------------------------------------
    void printAreaSettings(const QString& group, VXPrintAreaSettings* out) const;
    void setPrintAreaSettings(const QString& group, const VXPrintAreaSettings& settings);
    bool printerSettings(const QString& group, VXPrinterSettings* out) const;
    void setPrinterSettings(const QString& group, const VXPrinterSettings& settings);
    QPoint mainWindowPosition() const {
        return mMainWindowPosition;
    }
    QSize mainWindowSize() const {
        return mMainWindowSize;
    }
    uint32_t mainWindowState() const {
        return mMainWindowState;
    }
    void setMainWindowPosition(const QPoint& p) {
        mMainWindowPosition = p;
    }
    void setMainWindowSize(const QSize& s) {
        mMainWindowSize = s;
    }
    void setMainWindowState(uint32_t state) {
        mMainWindowState = state;
    }
    void loadMainWindowGeometry();
    void saveMainWindowGeometry();
    QString mainSplitterKey() const;
    QList<int> mainSplitterSizes() const;
    // Whether the user's own sizes are stored (else mainSplitterSizes gives
    // a new user's).
    bool hasMainSplitterSizes() const;
    void setSidePanelsExpanded(const QList<int>& sizes);
    QString filmstripSplitterKey() const;
    QList<int> filmstripSplitterSizes() const;
    void setFilmstripExpandedList(const QList<int>& sizes);
    bool leftSidePanelExpanded() const;
    void setLeftSidePanelExpanded(bool expanded);
    bool rightSidePanelExpanded() const;
    void setRightSidePanelExpanded(bool expanded);
    Qt::WindowStates secondaryDisplayWindowState() const;
    void setSecondaryDisplayWindowState(Qt::WindowStates state);
    void restoreDialogGeometry(QWidget* dialog) override;
    void saveDialogGeometry(QWidget* dialog) override;

private:
    // Reading and writing with the key's default and group; mistyped values
    // are logged and give the default.
    template <typename T>
    T readValue(const QString& key, const QString& group, const T& defaultValue,
                std::optional<T> (*convert)(const QVariant&), const char* typeName) const;
    void writeValue(const QString& key, const QString& group, const QVariant& value);
    void logMistyped(const QString& key, const char* typeName) const;
    VXExploreKey readKey(const QString& key) const;
    void writeKey(const QString& key, const VXExploreKey& value);
    QList<int> readIntList(const QString& key, const QStringList& defaultValue) const;
    void writeIntList(const QString& key, const QList<int>& sizes);
    QString currentModuleGroup() const;
    void migrateCloudFolder(const char* bookmarkKey, const char* plainKey, VXBookmark** member);
    void migrateClearTextSecret();
    void applyDefaults();

    // Defaults that depend on the product or the system.
    int32_t defaultLightroomFileType() const;
    bool defaultApplyLensCorrectionToRaw() const;
    bool defaultSingleEditModePreference() const;
    static int32_t debugBuildDefault();
    static int32_t germanLanguageDefault();
    static QString picturesFolder();
    static QString homePicturesFolder();

    SXSettingsProduct mProduct;
    std::unique_ptr<KMFSettings> mStore;
    std::unique_ptr<SXSecretStore> mSecrets;

#define SX_FIELD(T, M, K, G, D, GET, SET, S) SX_TYPE_##T M{};
#include "sxsettingsfields.inc"
#undef SX_FIELD

    // Held keys with logic of their own.
    QString mLastBrowsedTab;
    BRViewLocationOwner mBrowseLastBrowsedLocation{new BRViewLocation()};
    QList<VXExploreKey> mRecentList;
    VXQtPath mLastOpenPath;
    VXQtPath mBrowseDefaultPhotoLocation;
    VXQtPath mBrowseDiskCacheLocation;
    VXBookmark* mPluginsPathBM = nullptr;
    VXBookmark* mLastBrowsedPathBM = nullptr;
    VXBookmark* mMemoryCachePath = nullptr;
    VXBookmark* mDropboxPathBM = nullptr;
    VXBookmark* mGoogleDrivePathBM = nullptr;
    VXBookmark* mSkyDrivePathBM = nullptr;
    SXFileListPersister mRecentFiles;
    SXFileListPersister mFavoriteFolders;
    SXFileListPersister mUserSources;
    SXFileListPersister mExternalEditors;
    SXFileListPersister mSubfolderViewRoots;
    SXFileListPersister mUnpublishedPictavoDownloadFolders;
    QByteArray mVolumes;
    QColor mPreviewBackgroundColor;
    bool mGPURender = true;
    uint32_t mShowMaskMode = SX_FOURCC('c', 'm', 'S', 'O');
    SXTextToolSettings mTextToolSettings;
    QString mNewFillLayerPresetName;
    QColor mNewFillLayerColor = Qt::white;
    uint32_t mNewFillLayerBlendMode = SX_FOURCC('n', 'o', 'r', 'm');
    int32_t mNewFillLayerOpacity = 50;
    int32_t mPortraitDefault = 0;
    int32_t mDenoiseAIDefault = 0;
    QByteArray mDocEditOptions;
    QString mHostPluginID;
    int32_t mRedEyeToolSize = 50;

    // In memory only.
    QLocale::Language mLanguageOverride = QLocale::AnyLanguage;
    QString mSRGBDisplayName;
    QPoint mMainWindowPosition{-1, -1};
    QSize mMainWindowSize{-1, -1};
    uint32_t mMainWindowState = 2;
    int32_t mCopiedPhotoSettingsFlags = 255;
};
