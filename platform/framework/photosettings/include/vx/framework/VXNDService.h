#pragma once
// The non-destructive settings service: each photo's edit settings (an
// archive of its edit stack, per settings key), the presets and styles,
// kept in a SQLite database in the folder "NDService" of the
// application-data folder and, when sidecars are written, in a settings
// sidecar beside each photo (base name + "." + kSidecarExtension, where the
// sidecar path resolver says).
//
// Changes are announced to the listeners as VXNDServiceMsg records on the
// thread that made them; a listener's mask picks the categories it wants.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "vx/core/CBaseCore.h"
#include "vx/core/VXHandle.h"
#include "vx/core/VXResult.h"
#include "vx/document/VXDoc.h"
#include "vx/framework/VXMessageBus.h"
#include "vx/framework/VXQtPath.h"
#include "vx/imaging/VXColorProfile.h"
#include "vx/imaging/VXImage.h"

class VXConfig;
class VXExploreService;

// The identifier of a preset or category of the preset store: the text it
// is filed under (a UUID without braces for everything the store makes;
// ingested and shipped presets keep the identifiers they came with). Empty
// names none or, for a parent, the top level. (VXNDServiceUuid is the QUuid
// form the per-camera table uses.)
using VXNDServiceUUID = QString;

// Where a photo's settings sidecar lies, answered by the application from
// the catalog. Called from any thread.
class IVXNDSidecarPathResolver : public CBaseCore {
public:
    virtual bool isLocalPhoto(const QString& guid) = 0;
    virtual VXResult sidecarPathForGuid(const QString& guid, VXQtPath* path, bool* changed) = 0;
    virtual VXResult guidForPath(const VXQtPath& path, QString* guid) = 0;
    virtual VXResult pathForGuid(const QString& guid, VXQtPath* path) = 0;
};

// A settings archive and how it is used: 1 complete photo settings, 2
// merged into the settings, 3 applied to the target layer.
struct VXNDPresetData {
    QByteArray data;
    int32_t usage = 0;
    bool isEmpty() const { return data.isEmpty(); }
};

// How a preset is used.
enum VXNDUsage : int32_t {
    kVXNDUsagePhotoSettings = 1, // complete photo settings
    kVXNDUsageMerge = 2,         // merged into the settings
    kVXNDUsageStyle = 3,         // a style: applied to the target layer or bundle
};

// A stored preset, or one to store: the archive and its usage, and the
// record the preset store keeps about it (identifier, name, factory mark,
// whether the user sees it, its categories and the plug-ins it belongs to).
// A preset without an identifier gets a new one when it is first saved.
class VXNDPresetWrapper : public CBaseCore {
public:
    VXNDPresetWrapper() = default;
    VXNDPresetWrapper(const QByteArray& data, int32_t usage) : mPreset{data, usage} {}
    const VXNDPresetData& preset() const { return mPreset; }
    QByteArray data() const { return mPreset.data; }
    void setData(const QByteArray& data) { mPreset.data = data; }
    int32_t usage() const { return mPreset.usage; }
    void setUsage(int32_t usage) { mPreset.usage = usage; }

    QString getUUID() const { return mUUID; }
    void setUUID(const QString& uuid) { mUUID = uuid; }
    QString name() const { return mName; }
    void setName(const QString& name) { mName = name; }
    bool isFactory() const { return mFactory; }
    void setFactory(bool factory) { mFactory = factory; }
    bool isVisibleToUser() const { return mVisible; }
    void setVisibleToUser(bool visible) { mVisible = visible; }
    // The identifiers of the categories the preset belongs to (its
    // memberships; a stored preset lists them by identifier); categories is
    // the same list, addCategoryMembership the same as addCategoryID.
    QStringList categoryIDs() const { return mCategories; }
    QStringList categories() const { return mCategories; }
    void setCategoryIDs(const QStringList& ids) { mCategories = ids; }
    void addCategoryID(const QString& id) {
        if (!id.isEmpty() && !mCategories.contains(id)) mCategories.append(id);
    }
    void addCategoryMembership(const VXNDServiceUUID& id) { addCategoryID(id); }
    void removeCategoryMembership(const VXNDServiceUUID& id) { mCategories.removeAll(id); }
    QStringList pluginIDs() const { return mPlugins; }
    void setPluginIDs(const QStringList& ids) { mPlugins = ids; }

    // Other names of the values above: uuid is getUUID, factory isFactory,
    // pluginID/setPluginID the plug-in list.
    VXNDServiceUUID uuid() const { return mUUID; }
    bool factory() const { return mFactory; }
    QStringList pluginID() const { return mPlugins; }
    void setPluginID(const QStringList& ids) { mPlugins = ids; }

    // A new wrapper with every value of this one, the identifier included
    // (saving it replaces the stored preset; clear its identifier to store
    // it as a new preset). The caller releases it.
    VXNDPresetWrapper* deepCopy() const;

protected:
    ~VXNDPresetWrapper() override = default;

private:
    VXNDPresetData mPreset;
    QString mUUID;
    QString mName;
    bool mFactory = false;
    bool mVisible = true;
    QStringList mCategories;
    QStringList mPlugins;
};

inline void VXNDPresetRelease(VXNDPresetWrapper* preset) {
    if (preset) preset->Release();
}
using VXNDPresetOwner = VXHandle<VXNDPresetWrapper*, VXNDPresetRelease>;

// A category of presets: found by usage, type and plug-in identifier (the
// styles of one settings panel or bundle class), or, for the user's own
// categories (type kUserCategoryType), by identifier or by name within its
// parent. Categories nest: parentUUID names the category it sits in, empty
// at the top level. defaultPreset names the style the category falls back
// to. Two marks keep a category out of lists: not visible to the user (the
// program's own categories, such as hidden style categories) and hidden by
// the user (userHidden).
class VXNDPresetCategory : public CBaseCore {
public:
    // The name of the user's favourites category (at the top level).
    static constexpr const char* kFavoritesCategoryName = "Favorites";
    // The type of the categories the user makes (usage kVXNDUsageMerge).
    static constexpr const char* kUserCategoryType = "User";

    VXNDPresetCategory() = default;
    QString getUUID() const { return mUUID; }
    void setUUID(const QString& uuid) { mUUID = uuid; }
    int32_t usage() const { return mUsage; }
    void setUsage(int32_t usage) { mUsage = usage; }
    QString name() const { return mName; }
    void setName(const QString& name) { mName = name; }
    QString type() const { return mType; }
    void setType(const QString& type) { mType = type; }
    bool isVisibleToUser() const { return mVisible; }
    void setVisibleToUser(bool visible) { mVisible = visible; }
    QStringList pluginIDs() const { return mPlugins; }
    void setPluginIDs(const QStringList& ids) { mPlugins = ids; }
    QString defaultPreset() const { return mDefault; }
    void setDefaultPreset(const QString& id) { mDefault = id; }
    VXNDServiceUUID parentUUID() const { return mParent; }
    void setParentUUID(const VXNDServiceUUID& id) { mParent = id; }
    bool userHidden() const { return mUserHidden; }
    void setUserHidden(bool hidden) { mUserHidden = hidden; }

    // Other names of the values above: uuid is getUUID, pluginID/setPluginID
    // the plug-in list.
    VXNDServiceUUID uuid() const { return mUUID; }
    QStringList pluginID() const { return mPlugins; }
    void setPluginID(const QStringList& ids) { mPlugins = ids; }

protected:
    ~VXNDPresetCategory() override = default;

private:
    QString mUUID;
    int32_t mUsage = 0;
    QString mName;
    QString mType;
    bool mVisible = true;
    QStringList mPlugins;
    QString mDefault;
    QString mParent;
    bool mUserHidden = false;
};

inline void VXNDCategoryRelease(VXNDPresetCategory* category) {
    if (category) category->Release();
}
using VXNDCategoryOwner = VXHandle<VXNDPresetCategory*, VXNDCategoryRelease>;

// What searchPresets looks for: presets of a usage (0: any) and plug-in
// (empty: any) whose name equals the text ignoring case, or, with
// matchSubstring, contains it; hidden presets only with includeHidden. An
// empty text matches every name.
struct VXNDSearchParams {
    QString text;
    QString pluginID;
    bool matchSubstring = false;
    bool includeHidden = false;
    int32_t usage = 0;
};

// A style the product ships: installed (or refreshed) in its category by
// installDefaultStyles under an identifier made from category and name, so
// installing twice changes nothing and user styles are never touched; a
// style stored already as it ships (name, settings, its category, the
// category's default) is not written again.
struct VXNDDefaultStyle {
    QString categoryType;
    QString categoryName;
    QString pluginID;
    QString name;
    QByteArray data;
    // The category's default style.
    bool isDefault = false;
};

// What is to be rendered: the photo as a finished document, raw data or a
// plain image, with its settings and a preset. Documents, images and
// profiles are borrowed for the call.
struct VXNDApplyParams {
    VXDocRef doc = nullptr;
    void* rawData = nullptr;
    VXImageRef sourceImage = nullptr;
    // When set and photoSettings is empty, the service renders the photo
    // with the settings it keeps for it under the default key.
    QString photoGuid;
    VXNDPresetData photoSettings;
    VXNDPresetData preset;
    VXRect documentBounds{0, 0, 0, 0};
    int32_t orientation = 1;
    VXColorProfileRef colorProfile = nullptr;
    int32_t depth = 16;
    int32_t threads = 0;
    VXProgress* progress = nullptr;
    bool useGPU = false;
    bool applyColorProfile = false;
    bool disableNoiseAndSharpen = false;
    // The photo's file: its metadata names the camera and lens whose
    // correction the develop settings apply (read only when settings
    // render). Empty: no lens is known and none is corrected.
    std::string sourcePath;
    // The lens as the catalog names it (a lens-correction record of
    // VXExploreLensCorrection.h), for a photo whose file names none; empty:
    // the file alone tells.
    QByteArray lensData;
    // Correct the lens from the lens database (the "ApplyLensCorrectionToRaw"
    // setting, as the edit module and the output renders follow it).
    bool lensCorrection = true;
    // The picture the photo's camera made (a raw's embedded preview, in
    // its profile; borrowed for the call), which settings whose tone
    // follows a match reference match, as the edit module matches them.
    // Null: none; such settings then render their automatic tone.
    VXImageRef matchReference = nullptr;
    VXColorProfileRef matchReferenceProfile = nullptr;
    // Reported back: the rendered rectangle at 100 %.
    VXRect filteredRectAt100{0, 0, 0, 0};
    void setFilteredRectAt100(const VXRect& rect) { filteredRectAt100 = rect; }
};

// Renders a photo with its settings and a preset; the application's. Called
// on whatever thread the service renders on. The image answered is one
// reference for the caller.
class IVXNDPresetProcessor : public CBaseCore {
public:
    virtual VXResult createRenderedImage(VXNDApplyParams* params, VXImageRef* outImage) = 0;
};

// The catalog questions the settings service asks: a reference to the
// catalog service, answering whether a photo is known.
class VXNDPhotoMetadataTools : public CBaseCore {
public:
    explicit VXNDPhotoMetadataTools(VXExploreService* catalog); // retained
    VXExploreService* catalog() const { return mCatalog; }
    bool photoExists(const QString& guid) const;

protected:
    ~VXNDPhotoMetadataTools() override;

private:
    VXExploreService* mCatalog;
};

class VXNDServiceParams : public CBaseCore {
public:
    void setMachineUUID(const QString& uuid) { mMachineUUID = uuid; }
    void setWriteSidecarFiles(bool write) { mWriteSidecars = write; }
    void setDatabaseLocation(const VXQtPath& folder) { mDatabaseLocation = folder; }
    void setUserPresetFileLocation(const VXQtPath& folder) { mUserPresets = folder; }
    void setFactoryPresetFileLocation(const VXQtPath& folder) { mFactoryPresets = folder; }
    void setPresetProcessor(IVXNDPresetProcessor* processor);        // retained
    void setSidecarPathResolver(IVXNDSidecarPathResolver* resolver); // retained
    void
    setErrorDialogCallback(std::function<void(const QString& photoPath, const QString& message)> callback) {
        mErrorDialog = std::move(callback);
    }
    void setPhotoSettingPresetTypes(const QStringList& types) { mPresetTypes = types; }
    // The key the product's edit module keeps a photo's edits under (empty:
    // the default key). A photo's sidecar carries the settings under it, else
    // the default ones, and a changed sidecar read back is stored under it.
    void setEditSettingsKey(const QString& key) { mEditSettingsKey = key; }
    void setPhotoMetadataTools(VXNDPhotoMetadataTools* tools); // retained

    QString machineUUID() const { return mMachineUUID; }
    bool writeSidecarFiles() const { return mWriteSidecars; }
    VXQtPath databaseLocation() const { return mDatabaseLocation; }
    VXQtPath userPresetFileLocation() const { return mUserPresets; }
    VXQtPath factoryPresetFileLocation() const { return mFactoryPresets; }
    IVXNDPresetProcessor* presetProcessor() const { return mProcessor; }
    IVXNDSidecarPathResolver* sidecarPathResolver() const { return mResolver; }
    const std::function<void(const QString&, const QString&)>& errorDialogCallback() const {
        return mErrorDialog;
    }
    QStringList photoSettingPresetTypes() const { return mPresetTypes; }
    QString editSettingsKey() const { return mEditSettingsKey; }
    VXNDPhotoMetadataTools* photoMetadataTools() const { return mTools; }

protected:
    ~VXNDServiceParams() override;

private:
    QString mMachineUUID;
    bool mWriteSidecars = false;
    VXQtPath mDatabaseLocation;
    VXQtPath mUserPresets;
    VXQtPath mFactoryPresets;
    IVXNDPresetProcessor* mProcessor = nullptr;
    IVXNDSidecarPathResolver* mResolver = nullptr;
    std::function<void(const QString&, const QString&)> mErrorDialog;
    QStringList mPresetTypes;
    QString mEditSettingsKey;
    VXNDPhotoMetadataTools* mTools = nullptr;
};

// A copy of one photo's settings under one key.
class VXNDSettingsWrapper : public CBaseCore {
public:
    VXNDSettingsWrapper(const QString& guid, const QString& key, const QByteArray& archive,
                        const QDateTime& modified)
        : mGuid(guid), mKey(key), mArchive(archive), mModified(modified) {}
    QString guid() const { return mGuid; }
    QString key() const { return mKey; }
    QByteArray archive() const { return mArchive; }
    QDateTime modified() const { return mModified; }

private:
    QString mGuid, mKey;
    QByteArray mArchive;
    QDateTime mModified;
};

// The objects a store query found, handed out one after the other: next
// lends the next one (valid while the iterator lives; the caller does not
// release it) and answers false after the last; count is how many there
// are. Whoever created the iterator releases it.
template <class T, class Owner> class VXNDIterator : public CBaseCore {
public:
    explicit VXNDIterator(std::vector<Owner> items) : mItems(std::move(items)) {}
    bool next(T** item) {
        if (item) *item = nullptr;
        if (mNext >= mItems.size()) return false;
        if (item) *item = mItems[mNext].get();
        ++mNext;
        return true;
    }
    int32_t count() const { return int32_t(mItems.size()); }
    // Back before the first.
    void reset() { mNext = 0; }

protected:
    ~VXNDIterator() override = default;

private:
    std::vector<Owner> mItems;
    size_t mNext = 0;
};
using VXNDCategoryIterator = VXNDIterator<VXNDPresetCategory, VXNDCategoryOwner>;
using VXNDPresetIterator = VXNDIterator<VXNDPresetWrapper, VXNDPresetOwner>;

// One change of the service.
struct VXNDServiceRecord {
    enum Type : int32_t {
        kPresetAdded = 201,
        kPresetDeleted = 202,
        kPhotoSettingsChanged = 203,
        kPresetChanged = 204,
        kCategorySaved = 205,   // a category made or changed; guid: the category's
        kCategoryDeleted = 206, // guid: the category's
        kPresetsIngested = 207, // context: how many presets were read
        kPhotoSettingsRemoved = 208,
    };
    int32_t type = 0;
    QString guid;    // the photo's, the preset's or the category's
    QString context; // who made the change ("deletePhoto", ...)
};

struct VXNDServiceMsg {
    enum Category : uint32_t {
        kCategoryPhotoSettings = 1, // records 203 and 208
        kCategoryPresets = 2,       // records 201, 202, 204, 205, 206, 207
    };
    QList<VXNDServiceRecord> records;
    uint32_t categories() const;
    static uint32_t categoryOf(int32_t recordType);
};
using IVXNDServiceListener = IVXMessageBusListener<VXNDServiceMsg>;

class VXNDService : public CBaseCore {
public:
    static constexpr const char* kConfigNdService = "NDService";
    static constexpr const char* kSidecarExtension = "varnel";
    static constexpr const char* kDatabaseFileName = "NDService.db";
    // The settings key used when a caller names none.
    static constexpr const char* kDefaultSettingsKey = "default";

    static VXNDService* sharedInstance();
    static VXNDService* sharedInstanceAddRef();
    static void setSharedInstance(VXNDService* service);

    // Many settings writes as one transaction: while a WriteBatch lives,
    // the writes made on its thread (setSettingForPhoto,
    // removeSettingForPhoto...) are committed together at its end, written
    // to disk once. It holds the service's lock meanwhile, so other threads
    // wait: a batch stays short (a hundred photos) and waits for no other
    // thread. A commit that fails undoes the whole batch. No batch on a
    // service that is not usable, or inside another batch (the writes then
    // go as they would without one).
    class WriteBatch {
    public:
        explicit WriteBatch(VXNDService* service);
        ~WriteBatch();
        WriteBatch(const WriteBatch&) = delete;
        WriteBatch& operator=(const WriteBatch&) = delete;
        // Commits now: 0, or the code of a failed commit (logged).
        VXResult commit();

    private:
        VXNDService* mService;
        std::unique_lock<std::recursive_mutex> mLock;
        bool mOpen = false;
    };

    // Opens the database in the params' location (made when missing) and
    // installs the shared service. 1005 without a location; 1070 damaged,
    // 1071 newer, 1201 unreadable (never replaced).
    // The service's Settings-menu provider (built with the preset
    // commands, vx_fw_ndcommands, which defines it).
    static class IVXNDMenuProvider* menuProvider();
    static VXResult initialize(VXNDServiceParams* params);
    static VXResult loadConfig(VXConfig* config);
    static VXResult verifyDatabase(const VXQtPath& folder, bool* passed);
    static int32_t latestVersion();
    // Builds a settings database at an older schema version in a folder
    // (conversion tests). 1202 when a database is already there.
    static VXResult buildDatabaseAtVersion(const VXQtPath& folder, int32_t version);

    VXNDService();
    VXResult open(VXNDServiceParams* params);
    // The sidecar's write, under the service's lock.
    VXResult writeSidecarLocked(const QString& guid, const QByteArray& archive);
    // The key of the settings a sidecar carries (the params' edit key, else
    // the default one), and those settings, read under the service's lock.
    QString editSettingsKey() const;
    QByteArray sidecarArchiveLocked(const QString& guid);
    bool wasDatabaseRestored() const;
    VXNDServiceParams* params() const { return mParamsRef; }

    // The settings of a photo under a key (empty: the default key); 0 with a
    // null wrapper when it has none (create makes an empty one). 1005 for an
    // empty GUID.
    VXResult getSettingForPhotoCopy(const QString& guid, VXNDSettingsWrapper** settings, const QString& key,
                                    bool create);
    // A photo's edits: its settings under the edit key of the parameters,
    // else under the default key (where older builds put them); 0 with a
    // null wrapper when it has neither (create makes an empty one under the
    // edit key). 1005 for an empty GUID.
    VXResult getEditSettingsForPhotoCopy(const QString& guid, VXNDSettingsWrapper** settings, bool create);
    // The keys of every setting stored for a photo (the default key among
    // them when it has default settings), in key order. 1005 for an empty
    // GUID.
    VXResult getSettingTypesForPhoto(const QString& guid, QStringList* types);
    // Whether a newer version of this program's edits left settings for
    // the photo that this one cannot read: a key of the same name as the
    // edit key (editSettingsKey) with a higher version, the number it ends
    // in ("...processplugin6" over "...processplugin5"; a key without a
    // number is version 0). 1005 for an empty GUID.
    VXResult getNewerTypeExistsForPhoto(const QString& guid, bool* exists);
    // The comparison itself: `stored` is a newer version of `own`.
    static bool isNewerSettingsKey(const QString& stored, const QString& own);
    // Every setting stored for a photo, by key (each module's and the
    // default ones): what a copy, a move or an undo must carry so no
    // module's edits are lost. 1005 for an empty GUID.
    VXResult getAllSettingsForPhoto(const QString& guid, QMap<QString, QByteArray>* byKey);
    // Stores settings by key for a photo. With onlyMissing, a key the photo
    // has already keeps what it has (a sidecar that came back with its photo
    // keeps its bytes). The first failure is answered.
    VXResult setAllSettingsForPhoto(const QString& guid, const QMap<QString, QByteArray>& byKey,
                                    const QString& context, bool onlyMissing);
    // Stores a photo's settings (and its sidecar when sidecars are written).
    VXResult setSettingForPhoto(const QString& guid, const QByteArray& archive, const QString& key,
                                const QString& context);
    // Renders through the application's preset processor, with the photo's
    // stored settings when the parameters name a photo and carry none. 1005
    // without parameters or out image, 1025 (logged once) without a
    // processor; otherwise the processor's result.
    VXResult applySync(VXNDApplyParams* params, VXImageRef* outImage);
    // Removes all settings of a photo (record 208 with the context).
    VXResult removeSettingsForPhoto(const QString& guid, const QString& context);
    // Removes one module's settings of a photo (empty key: the default
    // settings) and keeps the others: record 208 when none are left, else
    // 203, with the context.
    VXResult removeSettingForPhoto(const QString& guid, const QString& key, const QString& context);

    // Presets: id (GUID text), name, category, archive.
    VXResult addPreset(const QString& id, const QString& name, const QString& category,
                       const QByteArray& archive, bool factory);
    // 1016 for an unknown preset; 1005 for an empty id. deleteFile also
    // removes the user preset file.
    VXResult deletePreset(const QString& id, bool deleteFile, const QString& context);
    VXResult presetIDs(QStringList* ids);

    // The preset store of styles and presets with categories.
    //
    // The category of (usage, type, plug-in); 0 with a null category when
    // there is none. The caller releases the category.
    VXResult getCategoryCopy(int32_t usage, const QString& type, const QString& pluginID,
                             VXNDPresetCategory** category);
    // The category with an identifier; 0 with a null category when there
    // is none. The caller releases the category.
    VXResult getCategoryByUUIDCopy(const QString& id, VXNDPresetCategory** category);
    // The first category of a type and name (exact) of a usage (0: any),
    // top-level categories before nested ones; 0 with a null category when
    // there is none. The caller releases the category.
    VXResult getCategoryByNameCopy(const QString& type, const QString& name, int32_t usage,
                                   VXNDPresetCategory** category);
    // Stores a category with its parent and marks (a new identifier when it
    // has none; then set on the category) and announces it (record 205).
    // 1005, storing nothing:
    // - without usage, or without a type unless the category has an
    //   identifier (such a category is found by identifier only);
    // - for a typed category other than the user's when another category of
    //   the same usage, type and plug-in exists;
    // - for a user category (kUserCategoryType) when another one of the same
    //   parent with a plug-in in common bears the same name (exact): names
    //   repeat only in different parents or between modules;
    // - for a parent the store does not hold, or one that is the category
    //   itself or lies below it (the tree never holds a cycle).
    VXResult saveCategory(VXNDPresetCategory* category, const QString& context);
    // Removes a category and its memberships (its presets stay, in their
    // other categories or none) and announces it (record 206). 1016 for a
    // category the store does not hold; 1005 while it still has
    // sub-categories (delete those first: nothing is left without a parent).
    VXResult deleteCategory(VXNDPresetCategory* category, const QString& context);
    // The presets of a category, by name; 1016 for an unknown category.
    VXResult presetsByCategoryCopy(const QString& categoryID, std::vector<VXNDPresetOwner>* presets);
    // The same as an iterator (see VXNDPresetIterator) the caller releases.
    VXResult presetsByCategoryCopy(const QString& categoryID, VXNDPresetIterator** iterator);
    // The direct sub-categories of a parent (empty: the top level), by name;
    // the flags as VXNDUtilities::categoryIteratorCreate. 1016 for a parent
    // the store does not hold.
    VXResult subCategoriesCopy(const VXNDServiceUUID& parentUUID, bool includeUserHidden,
                               bool includeNotVisible, std::vector<VXNDCategoryOwner>* categories);
    // Whether a category (empty: the top level) has any sub-category / any
    // member preset, hidden ones included.
    VXResult hasSubCategories(const VXNDServiceUUID& categoryUUID, bool* has);
    VXResult hasMemberPresets(const VXNDServiceUUID& categoryUUID, bool* has);
    // Every category of the store, by name then identifier (the per-camera
    // preset menu lists them all).
    VXResult categoriesCopy(std::vector<VXNDCategoryOwner>* categories);
    // One preset; 1016 (not logged: asking is how callers look) when no
    // preset has the identifier.
    VXResult getPresetCopy(const QString& id, VXNDPresetWrapper** preset);
    // Stores a preset with its record and memberships; a preset given the
    // identifier of a stored one replaces it. A preset without an
    // identifier gets a new one (set on the preset). mustExist: the preset
    // is a stored one being saved again (1016 when it is not there any
    // more; pass false for a new preset). 1005 for an
    // empty name or a category that does not exist.
    VXResult savePreset(VXNDPresetWrapper* preset, bool mustExist, const QString& context);
    // Stores new presets as savePreset does, in one transaction written
    // once, with one message for all of them; a preset that cannot be
    // stored is left out alone (its code in *results, one per preset, 0
    // for a stored one). Answers the first failure's code, 0 when all
    // were stored, the database's code when the transaction cannot be
    // written (then none is stored).
    VXResult savePresets(const std::vector<VXNDPresetWrapper*>& presets, const QString& context,
                         std::vector<VXResult>* results);
    VXResult searchPresets(const VXNDSearchParams& params, std::vector<VXNDPresetOwner>* presets);
    // Installs shipped styles (creating their categories); see
    // VXNDDefaultStyle.
    VXResult installDefaultStyles(const QList<VXNDDefaultStyle>& styles);
    // One shipped style under a fixed identifier (a style that settings
    // files name); installing it again changes nothing.
    VXResult installDefaultStyle(const VXNDDefaultStyle& style, const QString& id);
    // The identifier a shipped style is installed under.
    static QString defaultStyleID(const QString& categoryType, const QString& pluginID, const QString& name);
    // Reads the preset files of the factory and user folders ("*.vxpreset":
    // a name line, a category line, the archive) into the database, each
    // under its file's base name, so reading them again replaces them. A
    // category line "usage;type;plug-in;name[;hidden]" (such as
    // "3;export_style;export.styles;Export;hidden") makes the preset a
    // member of that category (created when missing, hidden from the user
    // when the line says so) with the category's usage and
    // plug-in, which is how the export manager and the modules find
    // presets; any other line is kept as the preset's category text only.
    // An unreadable file is logged and skipped.
    VXResult ingestPresets(bool firstLaunch);
    // Reads the preset files ("*.vxpreset") of another folder, such as one
    // unpacked from a preset package, into the database. With user set they
    // are user presets and are also copied into the user folder (replacing
    // one of the same name), so that they survive the next full ingestion.
    // Every readable file is taken; 1003 (logged) when any could not be
    // read or copied, 1005 for a folder that does not exist.
    VXResult ingestPresets(const VXQtPath& folder, bool firstLaunch, bool user);
    // Writes a photo's settings sidecar (its default settings, empty when it
    // has none) where the sidecar path resolver puts it. Without force only
    // when sidecars are written at all (the user's preference); with force
    // always (an export that asks for sidecars). 1026 without a resolver,
    // 1202 when the file cannot be written; a photo the resolver does not
    // know as a local file gets none (0).
    VXResult updateSidecar(const QString& guid, bool force);
    // The settings sidecar the service last wrote for a photo; empty when
    // it wrote none.
    VXResult sidecarPathForPhoto(const QString& guid, VXQtPath* path);
    // Removes every settings sidecar the service wrote.
    VXResult deleteAllSidecarMetadata();
    // Reads a photo's settings back from its sidecar; updated tells whether
    // the stored settings changed.
    VXResult updateFromSidecarByPhotoPath(const VXQtPath& photoPath, bool* updated);

    VXResult pause();
    VXResult resume();
    bool isPaused() const;
    VXResult shutdown();
    bool isShutDown() const;

    void addListener(IVXNDServiceListener* listener,
                     uint32_t mask = VXMessageBus<VXNDServiceMsg>::kAllCategories);
    void removeListener(IVXNDServiceListener* listener);

protected:
    ~VXNDService() override;

private:
    // Reads the preset files of each folder (a factory folder or not; one
    // that is not there is passed over) into the database in one
    // transaction and tells the listeners how many it took. With copyTo
    // each file read is also copied there. An unreadable file, or one that
    // could not be copied, is logged, skipped and noted in *unreadable.
    VXResult ingestFolders(const std::vector<std::pair<QString, bool>>& folders, const QString& copyTo,
                           bool* unreadable);
    // Stores one preset file read by ingestion; the caller holds the lock
    // and the open transaction.
    VXResult storeIngestedPreset(const QString& path, const QString& name, const QString& category,
                                 const QByteArray& archive, bool factory);

    // One preset's record and memberships; the caller holds the lock.
    // modified: the time stored with it (empty: now).
    VXResult storePreset(VXNDPresetWrapper* preset, bool mustExist, bool* existed,
                         const QString& modified = QString());

    struct Impl;
    std::unique_ptr<Impl> d;
    VXNDServiceParams* mParamsRef = nullptr;
};

// The preset store's tree as the item models walk it, on the shared service
// unless a service is given. Failures are logged (except 1007); the
// questions answer false on a failure.
class VXNDUtilities {
public:
    // An iterator over the direct sub-categories of a parent (empty: the top
    // level), by name. The flags widen the list:
    //   includeUserHidden  also categories the user hid (userHidden);
    //   includeNotVisible  also the program's own categories that are not
    //                      visible to the user (isVisibleToUser false).
    // Lists the user browses pass false, false; deleting a tree passes true,
    // false; a developer's view true, true. 1026 without a service, 1016 for
    // a parent the store does not hold.
    static VXResult categoryIteratorCreate(const VXNDServiceUUID& parentUUID, bool includeUserHidden,
                                           bool includeNotVisible, VXNDCategoryIterator** iterator,
                                           VXNDService* service = nullptr);
    // An iterator over the member presets of a category, by name. 1026
    // without a service, 1016 for a category the store does not hold.
    static VXResult presetIteratorCreate(const VXNDServiceUUID& categoryUUID, VXNDPresetIterator** iterator,
                                         VXNDService* service = nullptr);
    // Whether a category (empty: the top level) has sub-categories / member
    // presets, hidden ones included.
    static bool hasCategories(const VXNDServiceUUID& categoryUUID, VXNDService* service = nullptr);
    static bool hasPresets(const VXNDServiceUUID& categoryUUID, VXNDService* service = nullptr);
};
