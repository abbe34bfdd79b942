/*
 * Holds the application's preferences and moves them between memory, the INI-backed store, the
 * secret store and two property-list side files. Most held values come from a table that is
 * included several times under different meanings of SX_FIELD, giving the defaults, the loading,
 * the key list and the writing; values outside the table are handled by hand in the same
 * functions. Held members reach the store when writeAll runs, while live keys are read from and
 * written to the store by their own accessors. sharedInstance builds the object, publishes it,
 * loads it and refreshes the side files, so the product and its settings name must be chosen
 * before the first call. Reading goes through readValue, which takes a default and a converter, so
 * that a missing or mistyped value ends as the default.
 */
#include "sxsettings.h"

#include "SXDocEditOptionsPlist.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutex>
#include <QMutexLocker>
#include <QPageSize>
#include <QPrinterInfo>
#include <QSplitter>
#include <QUuid>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "vx/core/VXFileMgr.h"
#include "vx/corefoundation/CoreFoundation.h"
#include "vx/core/VXLog.h"
#include "vx/core/VXProcess.h"
#include "vx/core/VXProduct.h"
#include "vx/framework/IVXPreferences.h"
#include "vx/framework/VXQtPathUtils.h"
#include "vx/imaging/VXColorProfile.h"
#include "vx/moduleframework/KMFPluginIDs.h"
#include "vx/moduleframework/KMFSettings.h"
#include "vx/widgets/TessolNDPresetDialogs.h"
#include "vx/widgets/TessolToolOptionsBars.h"
#include "vx/widgets/VXTheme.h"

#include "sxhostconfig.h"
#include "sxsecretstore.h"
#include "sxsettingsvalues.h"

namespace V = SXSettingsValues;

namespace {

// Set by sharedInstance before loading starts and cleared by the destructor of the object it
// points to, so code that runs late can test it.
SXSettings* gShared = nullptr;
// Empty until setProduct is called; sharedProduct then answers with the product of this build.
std::optional<SXSettingsProduct> gSharedProduct;
// Asked anew for each side-panel access, so the group follows the module that is current at that
// moment. An empty function means the keys have no group.
std::function<QString()> gModuleNameProvider;

constexpr const char* kLogCategory = "SXSettings";
constexpr const char* kUpdateGroup = "UpdateV2";
// Used both for writing and for parsing, so a change makes stored times unreadable. The text
// carries no time zone; the convention that it is UTC is kept by the two accessors.
constexpr const char* kUpdateTimeFormat = "M-d-yyyy hh:mm:ss";
// The update server's host; a configuration value of this build.
constexpr const char* kDefaultUpdateFeedServer = "updates.varnel.example";
constexpr const char* kBrowseCacheFolderName = "BrowzelCache";
constexpr const char* kSmugMugAuthKey = "SmugMugAuth";
constexpr const char* kGeocodingTokenKey = "GeocodingAccessToken";
constexpr const char* kSmugMugApiSecretKey = "SmugMugApiSecret";
constexpr const char* kTextToolGroup = "TextTool";
// Limits the list of catalog keys, which this code trims itself. The limit for recent files is
// handed to the file list in the constructor instead.
constexpr int kRecentListLimit = 9;
constexpr int kRecentFilesLimit = 10;

QString qs(CFStringRef text) {
    return VXQtStringFromCF(text);
}

// Converters of the table types (the INI form back to the held type).
std::optional<float> toFloat(const QVariant& v) {
    const std::optional<double> d = V::toDouble(v);
    if (!d) return std::nullopt;
    return static_cast<float>(*d);
}

// An empty text is a valid stored value, the empty key, and so is not reported as mistyped. Other
// input has to give a valid key; if it does not, the empty optional makes the reader fall back to
// its default.
std::optional<VXExploreKey> toKey(const QVariant& v) {
    if (v.userType() == QMetaType::QString && v.toString().isEmpty()) return VXExploreKey();
    const VXExploreKey key = VXExploreKey::fromVariant(v);
    if (!key.isValid()) return std::nullopt;
    return key;
}

// All or nothing: if the stream breaks after three good keys, those three are dropped as well and
// the caller's default is used, although keyListFromData itself hands back what it had read.
std::optional<QList<VXExploreKey>> toKeyList(const QVariant& v) {
    const std::optional<QByteArray> bytes = V::toBytes(v);
    if (!bytes) return std::nullopt;
    bool ok = false;
    QList<VXExploreKey> keys = SXSettings::keyListFromData(*bytes, &ok);
    if (!ok) return std::nullopt;
    return keys;
}

// An XML property list whose root is a dictionary.
bool isPlistDictionary(const QByteArray& bytes) {
    // CFRef releases the created objects on every way out. Bytes that do not parse as a property
    // list give a null plist.
    CFRef<CFDataRef> data(
        CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(bytes.constData()), bytes.size()));
    CFRef<CFPropertyListRef> plist(
        CFPropertyListCreateFromXMLData(nullptr, data, kCFPropertyListImmutable, nullptr));
    // The null test must stand first, since CFGetTypeID may not be called on null. A document that
    // parses but has an array or a string at its root is refused here.
    return plist && CFGetTypeID(plist) == CFDictionaryGetTypeID();
}

// The bytes are copied into the returned array, because the CFData they come from is released at
// the end of the function. Empty when the list cannot be serialised.
QByteArray xmlOf(CFPropertyListRef plist) {
    CFRef<CFDataRef> xml(CFPropertyListCreateXMLData(nullptr, plist));
    if (!xml) return QByteArray();
    return QByteArray(reinterpret_cast<const char*>(CFDataGetBytePtr(xml)),
                      static_cast<int>(CFDataGetLength(xml)));
}

// Writes bytes to a file through a temporary file renamed over it. A file
// that already holds them is left alone (writeAll refreshes the locale file
// each time it runs).
VXResult writeFileReplacing(const QString& path, const QByteArray& bytes) {
    {
        // The size is compared first, so a file of another length is not read at all. The block
        // closes the file before it may be replaced.
        QFile existing(path);
        if (existing.size() == bytes.size() && existing.open(QIODevice::ReadOnly) &&
            existing.readAll() == bytes)
            return kVXNoErr;
    }
    // A new temporary of the one helper's, written through its descriptor.
    std::string made;
    // Made in the folder of the target, so the rename below stays within one file system and a
    // reader finds either the old content or the new, not a part of it.
    const int fd = VXFileMgr::createTempFile(VXFileMgr::folderOf(QFile::encodeName(path).toStdString()),
                                             std::string(), &made);
    if (fd < 0) return VXLogEvent(kVXErrFileWrite, __FILE__, __LINE__);
    VXFileMgr::releaseTemp(made); // renamed into place or removed below
    const QString temp = QFile::decodeName(QByteArray::fromStdString(made));
    QFile out;
    // AutoCloseHandle gives the descriptor to the QFile, whose close then ends it. The explicit
    // flush brings a write error, such as a full disk, to light before the rename instead of after
    // it.
    if (!out.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle) ||
        out.write(bytes) != bytes.size() || !out.flush()) {
        out.close();
        QFile::remove(temp);
        return VXLogEvent(kVXErrFileWrite, __FILE__, __LINE__);
    }
    out.close();
    if (::rename(QFile::encodeName(temp).constData(), QFile::encodeName(path).constData()) != 0) {
        QFile::remove(temp);
        return VXLogEvent(kVXErrFileWrite, __FILE__, __LINE__);
    }
    return kVXNoErr;
}

// The dictionary has to be made with the CFType callbacks: they retain the key and the value, and
// the two CFRefs give up their own references when this function returns.
void setCFString(CFMutableDictionaryRef dict, const char* key, const char* value) {
    CFRef<CFStringRef> k(VXCFStringCreateFromStd(key));
    CFRef<CFStringRef> v(VXCFStringCreateFromStd(value));
    CFDictionarySetValue(dict, k, v);
}

// CFNumberCreate copies the number behind the pointer, so passing the address of the parameter is
// enough.
void setCFInt(CFMutableDictionaryRef dict, const char* key, int32_t value) {
    CFRef<CFStringRef> k(VXCFStringCreateFromStd(key));
    CFRef<CFNumberRef> v(CFNumberCreate(nullptr, kCFNumberSInt32Type, &value));
    CFDictionarySetValue(dict, k, v);
}

// RAII group of the store: nothing for an empty name.
class GroupScope {
public:
    // Whether a group was opened is remembered, because endGroup must be matched with exactly one
    // beginGroup. While the object lives, every key written to the store lands in that group, so
    // its scope should hold nothing but the group's own keys.
    GroupScope(KMFSettings* store, const QString& group) : mStore(store), mOpen(!group.isEmpty()) {
        if (mOpen) mStore->beginGroup(group);
    }
    ~GroupScope() {
        if (mOpen) mStore->endGroup();
    }
    // A copy would end the same group a second time in its destructor.
    GroupScope(const GroupScope&) = delete;
    GroupScope& operator=(const GroupScope&) = delete;

private:
    KMFSettings* mStore;
    bool mOpen;
};

} // namespace

// Converters and writers per table type.
#define SX_CONVERT_Bool V::toBool
// A Flag differs from a Bool only in its stored form: it is written as 1 or 0, a Bool as true or
// false. Both are read by the same converter.
#define SX_CONVERT_Flag V::toBool
#define SX_CONVERT_Int V::toInt
#define SX_CONVERT_UInt V::toUInt32
// A four-character code is an unsigned 32-bit number to the store. The separate type name shows up
// in the text logged for a mistyped value.
#define SX_CONVERT_FourCC V::toUInt32
#define SX_CONVERT_Float toFloat
#define SX_CONVERT_Double V::toDouble
#define SX_CONVERT_String V::toString
#define SX_CONVERT_Bytes V::toBytes
#define SX_CONVERT_Color V::toColor
#define SX_CONVERT_Point V::toPoint
#define SX_CONVERT_StringList V::toStringList
#define SX_CONVERT_DateTime V::toDateTime
#define SX_CONVERT_Key toKey
#define SX_CONVERT_KeyList toKeyList
// The writers must give a form that the converter of the same type name reads back. The table
// pastes its type column onto both prefixes, so a new type needs an entry in each group of macros.
#define SX_STORE_Bool(v) QVariant(bool(v))
#define SX_STORE_Flag(v) QVariant(int((v) ? 1 : 0))
#define SX_STORE_Int(v) QVariant(int(v))
#define SX_STORE_UInt(v) V::fromUInt32(v)
#define SX_STORE_FourCC(v) V::fromUInt32(v)
#define SX_STORE_Float(v) QVariant(double(v))
#define SX_STORE_Double(v) QVariant(double(v))
#define SX_STORE_String(v) QVariant(QString(v))
#define SX_STORE_Bytes(v) QVariant(QByteArray(v))
#define SX_STORE_Color(v) QVariant(QColor(v))
#define SX_STORE_Point(v) QVariant(QPoint(v))
#define SX_STORE_StringList(v) QVariant(QStringList(v))
#define SX_STORE_DateTime(v) QVariant(QDateTime(v))
#define SX_STORE_Key(v) (v).toVariant()
#define SX_STORE_KeyList(v) QVariant(SXSettings::dataFromKeyList(v))
// Values of the table's last column. An unsaved field still gets its default and is still loaded,
// but writeAll does not write it and heldKeys does not name it.
#define SX_SAVED true
#define SX_UNSAVED false

// ---- The product ----------------------------------------------------------------

SXSettingsProduct SXSettingsProduct::forProduct(CFStringRef productName) {
    SXSettingsProduct p;
    p.productName = qs(productName);
    // A null product name matches nothing, since CFEqual may not be given null. Such a product
    // ends with no flag set and the light browse module as its home.
    auto is = [&](CFStringRef name) { return productName && CFEqual(productName, name); };
    p.suite = is(kVXProductPhotavia);
    p.resize = is(kVXProductGrowix);
    p.effects = is(kVXProductChromix);
    p.hdr = is(kVXProductHDR);
    p.portrait = is(kVXProductTovani);
    p.noise = is(kVXProductHushel);
    // The suite shares the settings of Stratix: its own name stays in productName, which picks the
    // user data folder, while the store is looked up under the Stratix name. For other products
    // the two names are equal.
    p.settingsProductName = p.suite ? qs(kVXProductStratix) : p.productName;
    // Three homes are possible. The suite, Browse and the resize product start in the full browse
    // module, Stratix in its own module, and the rest, such as the effects or noise product, in
    // the light browse module.
    if (p.suite || is(kVXProductBrowse) || p.resize)
        p.homePluginID = qs(kVXKMFPluginIDBrowse);
    else if (is(kVXProductStratix))
        p.homePluginID = qs(kVXKMFPluginIDStratix);
    else
        p.homePluginID = qs(kVXKMFPluginIDBrowseLight);
    return p;
}

// Takes from the host configuration what forProduct derives from a name, including the two product
// names and the home module. It also sets lightBrowseEdition, which forProduct does not touch and
// which keeps HostPluginID out of the store.
SXSettingsProduct SXSettingsProduct::thisBuild() {
    const SXHostConfig* config = SXHostConfig::sharedInstance();
    SXSettingsProduct p;
    p.productName = qs(config->productName());
    p.settingsProductName = qs(config->settingsProductName());
    p.suite = config->isSuiteProduct();
    p.resize = config->isResizeProduct();
    p.effects = config->isEffectsProduct();
    p.hdr = config->isHDRProduct();
    p.portrait = config->isPortraitProduct();
    p.noise = config->isNoiseProduct();
    p.homePluginID = config->homePluginID();
    // The edition whose home is the light browse module.
    p.lightBrowseEdition = config->isFreeEdition();
    return p;
}

// ---- Construction and the shared object -----------------------------------------------

SXSettings::SXSettings(const SXSettingsProduct& product, QObject* parent)
    : QObject(parent), mProduct(product) {
    // Set before load fills the list.
    mRecentFiles.setSizeLimit(kRecentFilesLimit);
    CFRef<CFStringRef> name(VXQtCreateCFString(mProduct.settingsProductName));
    VXProductRef registered = VXProductGetProduct(name, nullptr);
    // The result is null when the registry gave no usable product; the branch below then makes a
    // store by name, and the rest of the class dereferences mStore without testing it.
    mStore.reset(KMFSettings::createForProduct(registered));
    if (!mStore) {
        // A product the registry does not know still gets a store of its
        // own name, so no accessor ever meets a missing store.
        VXLogWithParams(kVXLogError, kLogCategory, kVXErrNotFound,
                        "No product registered as %s; using a store of that name",
                        mProduct.settingsProductName.toUtf8().constData());
        mStore = std::make_unique<KMFSettings>(QSettings::IniFormat, QSettings::UserScope,
                                               QStringLiteral("Varnel"), mProduct.settingsProductName);
    }
    const QFileInfo storeFile(mStore->fileName());
    // Both the keyring name and the file location come from the store, so this has to follow its
    // creation. A settings file Name.ini in folder F gives secret files such as
    // F/Name.SmugMugAuth.secret, and two products with separate stores keep separate secrets.
    mSecrets = std::make_unique<SXSecretStore>(mStore->organizationName() + QLatin1Char('/') +
                                                   mStore->applicationName(),
                                               storeFile.absolutePath(), storeFile.completeBaseName());
    // The object answers with defaults until load is called; the constructor itself reads nothing
    // from the store.
    applyDefaults();
}

// Releases the bookmark references the object owns. The shared pointer is cleared only if it
// points here, so destroying a second, private object leaves the shared one in place.
SXSettings::~SXSettings() {
    releaseBookmarks();
    if (gShared == this) gShared = nullptr;
}

// Has an effect only before the first sharedInstance call, which reads the product once while
// constructing; an object that already exists keeps its product and its store.
void SXSettings::setProduct(const SXSettingsProduct& product) {
    gSharedProduct = product;
}

SXSettingsProduct SXSettings::sharedProduct() {
    return gSharedProduct ? *gSharedProduct : SXSettingsProduct::thisBuild();
}

void SXSettings::setCurrentModuleNameProvider(std::function<QString()> provider) {
    gModuleNameProvider = std::move(provider);
}

// The first call does the whole start-up and may write files; later calls return the pointer at
// once. The order counts: values are loaded before a missing settings file is created, so that the
// new file holds the loaded values, and the side files come last because they are made from those
// values.
SXSettings* SXSettings::sharedInstance() {
    if (gShared) return gShared;
    auto* settings = new SXSettings(sharedProduct());
    // Published before loading, so code reached while loading that asks for
    // the shared object gets this one.
    gShared = settings;
    // Loading fills the held members but not the window geometry, which has its own pair of
    // functions and is therefore loaded separately.
    settings->load();
    settings->loadMainWindowGeometry();
    settings->writeAllIfFileMissing();
    settings->writeLightroomPrefs();
    settings->writeLocaleFile();
    // The object is never destroyed, so nothing would flush the store when
    // the process ends: save it when the application object goes away.
    qAddPostRoutine([] {
        // Tested because the object may have been destroyed by then. The lambda captures nothing,
        // since qAddPostRoutine takes a plain function pointer, and so it has to reach the object
        // through the global.
        if (gShared) gShared->save();
    });
    return settings;
}

bool SXSettings::hasSharedInstance() {
    return gShared != nullptr;
}

void SXSettings::applyDefaults() {
// The default column is an expression evaluated here, in the context of a member function, and
// evaluated again by load. It can therefore call the default functions further down.
#define SX_FIELD(T, M, K, G, D, GET, SET, S) M = (D);
#include "sxsettingsfields.inc"
#undef SX_FIELD
    // Members outside the table need their default set by hand, and load repeats these same
    // defaults.
    mPreviewBackgroundColor = VXTheme::BACKGROUND_COLOR;
    mLastBrowsedTab = QStringLiteral("Catalog");
    mNewFillLayerPresetName = tr("None");
}

// ---- Reading and writing values ---------------------------------------------------

void SXSettings::logMistyped(const QString& key, const char* typeName) const {
    V::logMistyped(key, typeName);
}

// The converter decides the accepted forms and the type name is only used in the log. As the
// template is defined in this file, it can be instantiated only here; other code has to go through
// a named accessor.
template <typename T>
T SXSettings::readValue(const QString& key, const QString& group, const T& defaultValue,
                        std::optional<T> (*convert)(const QVariant&), const char* typeName) const {
    return V::read<T>(mStore.get(), key, group, defaultValue, convert, typeName);
}

// The group is closed again when the function returns, so the next plain setValue is back at the
// top level. An empty group writes there directly.
void SXSettings::writeValue(const QString& key, const QString& group, const QVariant& value) {
    GroupScope scope(mStore.get(), group);
    mStore->setValue(key, value);
}

bool SXSettings::readBool(const QString& key, bool defaultValue) const {
    return readValue<bool>(key, QString(), defaultValue, V::toBool, "a boolean");
}

// A key that was never stored gives the empty key, which callers recognise with isValid.
VXExploreKey SXSettings::readKey(const QString& key) const {
    return readValue<VXExploreKey>(key, QString(), VXExploreKey(), toKey, "a catalog key");
}

void SXSettings::writeKey(const QString& key, const VXExploreKey& value) {
    mStore->setValue(key, value.toVariant());
}

// Sizes are stored as a list of texts, so the default is given as texts too and passes through the
// same conversion as a stored list.
QList<int> SXSettings::readIntList(const QString& key, const QStringList& defaultValue) const {
    return V::intListFromStrings(
        readValue<QStringList>(key, QString(), defaultValue, V::toStringList, "a list"));
}

void SXSettings::writeIntList(const QString& key, const QList<int>& sizes) {
    mStore->setValue(key, V::stringsFromIntList(sizes));
}

// Three outcomes have to be told apart. Nothing stored gives no error and null; a stored form that
// does not load gives its error, a log entry and null; otherwise the caller receives a reference
// and must Release it. The target is set to null without releasing what it held, so an owned
// member has to be released before it is passed in.
VXResult SXSettings::readBookmark(const QString& key, VXBookmark** bookmark) const {
    if (!bookmark) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    *bookmark = nullptr;
    const QByteArray bytes = readValue<QByteArray>(key, QString(), QByteArray(), V::toBytes, "a bookmark");
    if (bytes.isEmpty()) return kVXNoErr;
    auto* loaded = new VXBookmark();
    const VXResult err = loaded->load(bytes);
    if (err != kVXNoErr) {
        // Drops the only reference to the half-made bookmark before the error is returned.
        loaded->Release();
        logMistyped(key, "a bookmark");
        return err;
    }
    *bookmark = loaded;
    return kVXNoErr;
}

// The path is written only when a bookmark was loaded. With nothing stored or a broken value it
// keeps what it had, so a caller that reuses a member must empty it first, as load does.
VXResult SXSettings::readBookmarkedPath(const QString& key, VXQtPath* path) const {
    VXBookmark* bookmark = nullptr;
    const VXResult err = readBookmark(key, &bookmark);
    if (bookmark) {
        if (path) *path = bookmark->qtPath();
        // The path has been taken out by now, so the reference from readBookmark is given back
        // here and callers own nothing.
        bookmark->Release();
    }
    return err;
}

// Reads keys until the data ends, since no count is stored. Keys that are read well but are not
// valid are skipped without an error; a stream error stops the loop, sets ok to false and keeps
// the keys before it. Empty data is an empty list with ok true.
QList<VXExploreKey> SXSettings::keyListFromData(const QByteArray& data, bool* ok) {
    QList<VXExploreKey> keys;
    QDataStream stream(data);
    if (ok) *ok = true;
    while (!stream.atEnd()) {
        VXExploreKey key;
        stream >> key;
        if (stream.status() != QDataStream::Ok) {
            if (ok) *ok = false;
            break;
        }
        if (key.isValid()) keys << key;
    }
    return keys;
}

// The counterpart of keyListFromData: the keys are simply written one after another with no count
// in front. Both sides use the default stream version, and a change to one must be made to the
// other.
QByteArray SXSettings::dataFromKeyList(const QList<VXExploreKey>& keys) {
    QByteArray data;
    QDataStream stream(&data, QIODevice::WriteOnly);
    for (const VXExploreKey& key : keys)
        stream << key;
    return data;
}

// If no bookmark can be made for the path, the function returns without writing, and the value
// stored earlier stays in force.
void SXSettings::writePathBookmark(const QString& key, const VXQtPath& path) {
    VXBookmark* bookmark = nullptr;
    if (VXBookmark::create(path.toString(), path.isFolder(), &bookmark) != kVXNoErr || !bookmark) return;
    mStore->setValue(key, bookmark->save());
    bookmark->Release();
}

// A null bookmark writes nothing, so setting a member to null does not remove its key from the
// store; the old value would come back at the next load.
void SXSettings::writeBookmark(const QString& key, VXBookmark* bookmark) {
    if (bookmark) mStore->setValue(key, bookmark->save());
}

// Each pointer is set to null after its release, so a second call, for instance from the
// destructor after resetAll, does no harm. A bookmark member added to the class with an owned
// reference has to be added to this list as well.
void SXSettings::releaseBookmarks() {
    for (VXBookmark** b : {&mPluginsPathBM, &mLastBrowsedPathBM, &mMemoryCachePath, &mDropboxPathBM,
                           &mGoogleDrivePathBM, &mSkyDrivePathBM}) {
        if (*b) (*b)->Release();
        *b = nullptr;
    }
    // Replaced by an empty record rather than by nothing, because browseLastBrowsedLocationData
    // dereferences it without a test.
    mBrowseLastBrowsedLocation.reset(new BRViewLocation());
}

QByteArray SXSettings::browseLastBrowsedLocationData() const {
    return mBrowseLastBrowsedLocation.get()->getData();
}

void SXSettings::setBrowseLastBrowsedLocationData(const QByteArray& data) {
    // A fresh record, so a refused form leaves an empty location rather
    // than half of the previous one.
    BRViewLocationOwner location(new BRViewLocation());
    // Empty data is not passed on: it stands for no location, which the fresh record already is.
    if (!data.isEmpty()) location.get()->setData(data);
    mBrowseLastBrowsedLocation = std::move(location);
}

bool SXSettings::isPathInsideFolder(const QString& path, const QString& folder) {
    return VXQtPathUtils::isPathInsideFolder(path, folder);
}

// ---- Defaults with logic ----------------------------------------------------------------

int32_t SXSettings::defaultLightroomFileType() const {
    // The numbers are those that fillLightroomPrefs turns into names: 4 is written as
    // SMART_PHOTO_PSD, 5 as DNG and 0 as PSD. The first test wins, so a suite product gets 4
    // whatever its other flags are.
    if (mProduct.suite || mProduct.effects || mProduct.portrait || mProduct.hdr) return 4;
    if (mProduct.noise) return 5;
    return 0;
}

bool SXSettings::defaultApplyLensCorrectionToRaw() const {
    return !mProduct.noise;
}

bool SXSettings::defaultSingleEditModePreference() const {
    return !mProduct.effects && !mProduct.noise;
}

// Lets a table default differ by build: 1 in a build without NDEBUG, 0 otherwise.
int32_t SXSettings::debugBuildDefault() {
#ifdef NDEBUG
    return 0;
#else
    return 1;
#endif
}

// Asks the default QLocale, not the Language setting, so choosing another interface language in
// the preferences does not by itself change this default.
int32_t SXSettings::germanLanguageDefault() {
    return QLocale().language() == QLocale::German ? 2 : 1;
}

QString SXSettings::picturesFolder() {
    return VXQtPathUtils::picturesPath().toString();
}

// The folder name is translated, so the result depends on the translation loaded when it is
// called. With home folder H and an English interface it is H/Pictures; the folder is not checked
// for existence here.
QString SXSettings::homePicturesFolder() {
    return QStringLiteral("%1%2%3").arg(QDir::homePath(), QString(QDir::separator()), tr("Pictures"));
}

// Built from productName, not from settingsProductName, so the suite has a data folder of its own
// although it shares the Stratix store. Empty for a product without a name, and the writers of the
// side files take that as a sign to write nothing.
QString SXSettings::productUserDataPath() const {
    if (mProduct.productName.isEmpty()) return QString();
    return VXQtPathUtils::getUserAppDataPathForProduct(mProduct.productName, QString(), false).toString();
}

VXQtPath SXSettings::defaultBrowseDiskCacheLocation() const {
    return VXQtPath(productUserDataPath(), true).append(QString::fromLatin1(kBrowseCacheFolderName), true);
}

// A record with its initial values, serialised. This is what load uses when the stored options are
// missing or are no dictionary.
QByteArray SXSettings::defaultDocEditOptionsData() {
    return SXDocEditOptionsRecord().xmlData();
}

// ---- Load ----------------------------------------------------------------------------

void SXSettings::migrateCloudFolder(const char* bookmarkKey, const char* plainKey, VXBookmark** member) {
    // The member is overwritten without a release, so load calls releaseBookmarks before it
    // migrates the folders.
    readBookmark(QString::fromLatin1(bookmarkKey), member);
    if (*member) return;
    const QString plain =
        readValue<QString>(QString::fromLatin1(plainKey), QString(), QString(), V::toString, "a text");
    if (plain.isEmpty()) return;
    // The plain key goes only once a bookmark stands in its place; a folder
    // that cannot be bookmarked keeps it for the next load.
    if (VXBookmark::create(plain, true, member) == kVXNoErr && *member)
        mStore->remove(QString::fromLatin1(plainKey));
}

// A secret that an older file kept in clear text moves into the secret
// store and leaves the settings file.
void SXSettings::migrateClearTextSecret() {
    // Runs at the end of each load but does nothing once the key has left the settings file.
    if (!mStore->contains(QString::fromLatin1(kSmugMugAuthKey))) return;
    const QByteArray clear = readValue<QByteArray>(QString::fromLatin1(kSmugMugAuthKey), QString(),
                                                   QByteArray(), V::toBytes, "bytes");
    // The clear text is removed only after the secret store has accepted the value, so a failed
    // write keeps the authorisation where it was and the next load tries again. An empty value has
    // nothing to move and is just dropped.
    if (clear.isEmpty() || mSecrets->write(QString::fromLatin1(kSmugMugAuthKey), clear) == kVXNoErr) {
        mStore->remove(QString::fromLatin1(kSmugMugAuthKey));
        VXLogWithParams(kVXLogInfo, kLogCategory, 0, "Moved a stored authorisation out of the settings file");
    }
}

// Brings the held members to their stored values or defaults. It can run more than once on the
// same object, since resetAll calls it again, so members that a helper may leave untouched are
// emptied first. The sRGB name has to be known before the table is read, because the table's
// defaults are evaluated at that moment.
void SXSettings::load() {
    // The sRGB profile's display name (the soft-proof default).
    VXColorProfileOwner srgb;
    if (VXColorProfileCreateWithName(kVXColorProfileDisplayNameSRGB, srgb.out()) == kVXNoErr && srgb)
        mSRGBDisplayName = QString::fromStdString(VXColorProfileGetDisplayName(srgb));
    // Without the profile the constant it is looked up by serves as the name, so the member is not
    // left empty.
    if (mSRGBDisplayName.isEmpty()) mSRGBDisplayName = QString::fromLatin1(kVXColorProfileDisplayNameSRGB);

        // Every key of the table with its default (the defaults may ask the
        // product, the build and the interface language).
#define SX_FIELD(T, M, K, G, D, GET, SET, S)                                                                 \
    M = readValue<SX_TYPE_##T>(QStringLiteral(K), QStringLiteral(G), (D), SX_CONVERT_##T, #T);
#include "sxsettingsfields.inc"
#undef SX_FIELD

    // Emptied because readBookmarkedPath leaves its target alone when nothing is stored; after a
    // reset the old path would otherwise survive and the test below would not see an empty one.
    mLastOpenPath = VXQtPath();
    readBookmarkedPath(QStringLiteral("LastOpenPath"), &mLastOpenPath);
    if (mLastOpenPath.isEmpty()) mLastOpenPath = VXQtPath(homePicturesFolder(), true);

    mLastBrowsedTab = readValue<QString>(QStringLiteral("LastBrowsedTab"), QString(),
                                         QStringLiteral("Catalog"), V::toString, "a text");
    // Two different fallbacks: a missing key gives Catalog, while a key stored with an empty text
    // gives Browse.
    if (mLastBrowsedTab.isEmpty()) mLastBrowsedTab = QStringLiteral("Browse");

    // Must come before the bookmark reads below. readBookmark overwrites the pointer it is given,
    // and on a second load the references held until now would be lost.
    releaseBookmarks();
    migrateCloudFolder("DropboxPathBM", "DropboxPath", &mDropboxPathBM);
    migrateCloudFolder("kGoogleDrivePathBM", "kGoogleDrivePath", &mGoogleDrivePathBM);
    migrateCloudFolder("SkyDrivePathBM", "SkyDrivePath", &mSkyDrivePathBM);
    // Unlike the last browsed folder and the memory cache below, this one gets no default and
    // stays null when nothing is stored.
    readBookmark(QStringLiteral("PluginsPathBM"), &mPluginsPathBM);

    mPreviewBackgroundColor = readValue<QColor>(QStringLiteral("PreviewBackgroundColor"), QString(),
                                                VXTheme::BACKGROUND_COLOR, V::toColor, "a colour");
    mGPURender = readBool(QStringLiteral("GPURender"), true);

    struct ListKey {
        const char* key;
        SXFileListPersister* list;
    };
    const ListKey lists[] = {
        {"RecentFilesBM", &mRecentFiles},
        {"FavoriteFoldersBM", &mFavoriteFolders},
        {"UserSourcesBM", &mUserSources},
        {"ExternalEditorsBM", &mExternalEditors},
        {"RootPathsThatSupportSubfolderViewEnabled", &mSubfolderViewRoots},
        {"UnpublishedPictavoDownloadFolders", &mUnpublishedPictavoDownloadFolders},
    };
    // Cleared first, so that a list whose key is missing ends empty and does not keep the entries
    // of an earlier load. A list that cannot be read is logged, and loading goes on with the next
    // one.
    for (const ListKey& l : lists) {
        l.list->clear();
        const QByteArray bytes = readValue<QByteArray>(QString::fromLatin1(l.key), QString(), QByteArray(),
                                                       V::toBytes, "a path list");
        if (!bytes.isEmpty() && l.list->loadFromData(bytes) != kVXNoErr)
            logMistyped(QString::fromLatin1(l.key), "a path list");
    }
    mVolumes = readValue<QByteArray>(QStringLiteral("Volumes"), QString(), QByteArray(), V::toBytes, "bytes");

    mRecentList =
        readValue<QList<VXExploreKey>>(QStringLiteral("RecentList2"), QString(), {}, toKeyList, "a key list");
    // New entries are put at the front, so cutting at the end drops the oldest. A stored list of
    // 12 keys keeps its first 9.
    while (mRecentList.size() > kRecentListLimit)
        mRecentList.removeLast();

    mDocEditOptions =
        readValue<QByteArray>(QStringLiteral("DocEditOptions"), QString(), QByteArray(), V::toBytes, "bytes");
    // Kept only if it is a property list with a dictionary at its root, the same condition
    // setDocEditOptionsData demands. A value that fails is cleared here, so the next test treats
    // it like a missing one.
    if (!mDocEditOptions.isEmpty() && !isPlistDictionary(mDocEditOptions)) {
        logMistyped(QStringLiteral("DocEditOptions"), "a property-list dictionary");
        mDocEditOptions.clear();
    }
    // The default is written to the store at once, not just held, so code that reads the key
    // straight from the store finds a usable document too.
    if (mDocEditOptions.isEmpty()) {
        mDocEditOptions = defaultDocEditOptionsData();
        writeDocEditOptions();
    }

    setBrowseLastBrowsedLocationData(readValue<QByteArray>(QStringLiteral("BrowseLastBrowsedPath"), QString(),
                                                           QByteArray(), V::toBytes, "bytes"));

    mBrowseDiskCacheLocation = VXQtPath();
    readBookmarkedPath(QStringLiteral("BrowseDiskCacheLocation"), &mBrowseDiskCacheLocation);
    // Covers a missing bookmark, a broken one and one without a path: each leaves the member
    // empty.
    if (mBrowseDiskCacheLocation.isEmpty()) mBrowseDiskCacheLocation = defaultBrowseDiskCacheLocation();
    mBrowseDefaultPhotoLocation = VXQtPath();
    readBookmarkedPath(QStringLiteral("BrowseDefaultPhotoLocation"), &mBrowseDefaultPhotoLocation);
    if (mBrowseDefaultPhotoLocation.isEmpty()) mBrowseDefaultPhotoLocation = VXQtPathUtils::picturesPath();

    readBookmark(QStringLiteral("LastBrowsedPathBM"), &mLastBrowsedPathBM);
    // Used when nothing was stored and also when the stored form failed to load. If no bookmark
    // can be made either, the member is null and writeAll skips it.
    if (!mLastBrowsedPathBM)
        VXBookmark::create(
            QStringLiteral("%1%2%3").arg(QDir::homePath(), QStringLiteral("/"), tr("Pictures")), true,
            &mLastBrowsedPathBM);

    readBookmark(QStringLiteral("MemoryCachePath"), &mMemoryCachePath);
    // The default is the product's user data folder itself; the browse cache, by contrast, has a
    // folder of its own inside it.
    if (!mMemoryCachePath) VXBookmark::create(productUserDataPath(), true, &mMemoryCachePath);
    if (mMemoryCachePath) mMemoryCachePath->checkout();

    const QString noneText = tr("None");
    mNewFillLayerPresetName = readValue<QString>(QStringLiteral("NewFillLayerPresetName"), QString(),
                                                 noneText, V::toString, "a text");
    mNewFillLayerColor = readValue<QColor>(QStringLiteral("NewFillLayerColor"), QString(), QColor(Qt::white),
                                           V::toColor, "a colour");
    mNewFillLayerBlendMode =
        readValue<uint32_t>(QStringLiteral("NewFillLayerBlendMode"), QString(), SX_FOURCC('n', 'o', 'r', 'm'),
                            V::toUInt32, "a four-character code");
    mNewFillLayerOpacity =
        readValue<int32_t>(QStringLiteral("NewFillLayerOpacity"), QString(), 50, V::toInt, "an integer");

    mShowMaskMode = readValue<uint32_t>(QStringLiteral("ShowMaskMode"), QString(),
                                        SX_FOURCC('c', 'm', 'S', 'O'), V::toUInt32, "a four-character code");
    // A stored 0 and the code cmSN are both turned into cmSO, so after loading the member holds
    // neither of them, even if one of them was saved in an earlier run.
    if (mShowMaskMode == 0 || mShowMaskMode == SX_FOURCC('c', 'm', 'S', 'N'))
        mShowMaskMode = SX_FOURCC('c', 'm', 'S', 'O');

    // Set from the product on each load. The stored HostPluginID is not consulted here; writeAll
    // puts the member there.
    mHostPluginID = mProduct.homePluginID;

    {
        const QString g = QString::fromLatin1(kTextToolGroup);
        // Filled completely in a local record and assigned at the end of the block, so nothing of
        // an earlier load is left over.
        SXTextToolSettings t;
        t.mFontFamilyName = readValue<QString>(QStringLiteral("TextToolFontFamilyName"), g,
                                               QStringLiteral("Arial"), V::toString, "a text");
        t.mTextColor = readValue<QColor>(QStringLiteral("TextToolTextColor"), g, QColor(Qt::white),
                                         V::toColor, "a colour");
        // Read as a number with a possible fraction, although writeAll stores a whole one; a
        // settings file edited by hand may hold 10.5 and is read as such.
        t.mPointSize =
            readValue<float>(QStringLiteral("TextToolTextPointSize"), g, 72.0f, toFloat, "a number");
        // The second size follows the first. It has no key in the store, and setTextToolSettings
        // keeps the same rule.
        t.mPointSize2 = t.mPointSize;
        // Italic, bold and underline are stored as integers, and a value other than 0 counts as
        // on.
        t.mItalic =
            readValue<int32_t>(QStringLiteral("TextToolTextItalics"), g, 0, V::toInt, "an integer") != 0;
        t.mBold = readValue<int32_t>(QStringLiteral("TextToolTextBold"), g, 0, V::toInt, "an integer") != 0;
        t.mUnderline =
            readValue<int32_t>(QStringLiteral("TextToolTextUnderline"), g, 0, V::toInt, "an integer") != 0;
        t.mAlignment =
            readValue<int32_t>(QStringLiteral("TextToolTextAlignment"), g, 1, V::toInt, "an integer");
        t.mOpacity =
            readValue<int32_t>(QStringLiteral("TextToolTextOpacity"), g, 100, V::toInt, "an integer");
        t.mBackgroundFill = readValue<bool>(QStringLiteral("TextToolIsBackgroundFillChecked"), g, false,
                                            V::toBool, "a boolean");
        t.mBackgroundColor = readValue<QColor>(QStringLiteral("TextToolBackgroundColor"), g,
                                               QColor(Qt::white), V::toColor, "a colour");
        t.mBackgroundOpacity =
            readValue<int32_t>(QStringLiteral("TextToolBackgroundOpacity"), g, 50, V::toInt, "an integer");
        t.mLineSpacing =
            readValue<float>(QStringLiteral("TextToolLineSpacing"), g, 1.0f, toFloat, "a number");
        t.mCharacterSpacing =
            readValue<int32_t>(QStringLiteral("TextToolCharacterSpacing"), g, 0, V::toInt, "an integer");
        mTextToolSettings = t;
    }

    mPortraitDefault =
        readValue<int32_t>(QStringLiteral("PortraitDefault"), QString(), 0, V::toInt, "an integer");
    mDenoiseAIDefault =
        readValue<int32_t>(QStringLiteral("DenoiseAIDefault"), QString(), 0, V::toInt, "an integer");

    // The accent colour is applied to the theme, not held.
    const QColor accent = accentColor();
    // The theme is global state, so loading any settings object, not just the shared one,
    // recolours it. accentColor answers a bad stored text with the theme's default.
    if (accent.isValid()) {
        VXTheme::ACCENT_COLOR = accent;
        VXTheme::SELECTED_ACCENT_IMAGE_COLOR = accent;
        QColor disabled = accent;
        // On the scale of 0 to 255, so about 49 percent opaque.
        disabled.setAlpha(125);
        VXTheme::DISABLED_ACCENT_COLOR = disabled;
    }

    // Comes last; it changes only the settings file and the secret store, no held member.
    migrateClearTextSecret();
}

// ---- writeAll, save, reset -------------------------------------------------------------

QStringList SXSettings::heldKeys() const {
    QStringList keys;
// A field in a group is named as group, slash, key, which is how the store names it from the top
// level. The field K in group G becomes G/K, and an empty group gives K alone.
#define SX_FIELD(T, M, K, G, D, GET, SET, S)                                                                 \
    if (S) keys << (QStringLiteral(G).isEmpty() ? QStringLiteral(K) : QStringLiteral(G "/" K));
#include "sxsettingsfields.inc"
#undef SX_FIELD
    if (!mProduct.lightBrowseEdition) keys << QStringLiteral("HostPluginID");
    // Kept by hand beside writeAll: a key written there outside the table needs an entry here too.
    // The three cloud folders and PluginsPathBM are not listed; they have no default, so writeAll
    // may have nothing to write for them.
    keys << QStringLiteral("RedEyeToolSize") << QStringLiteral("LastBrowsedTab")
         << QStringLiteral("BrowseLastBrowsedPath") << QStringLiteral("RecentList2")
         << QStringLiteral("RecentFilesBM") << QStringLiteral("RootPathsThatSupportSubfolderViewEnabled")
         << QStringLiteral("UnpublishedPictavoDownloadFolders") << QStringLiteral("ExternalEditorsBM")
         << QStringLiteral("Volumes") << QStringLiteral("NewFillLayerPresetName")
         << QStringLiteral("NewFillLayerColor") << QStringLiteral("NewFillLayerBlendMode")
         << QStringLiteral("NewFillLayerOpacity") << QStringLiteral("ShowMaskMode")
         << QStringLiteral("GPURender") << QStringLiteral("PreviewBackgroundColor")
         << QStringLiteral("DocEditOptions") << QStringLiteral("PortraitDefault")
         << QStringLiteral("DenoiseAIDefault") << QStringLiteral("LastOpenPath")
         << QStringLiteral("BrowseDiskCacheLocation") << QStringLiteral("BrowseDefaultPhotoLocation")
         << QStringLiteral("LastBrowsedPathBM") << QStringLiteral("MemoryCachePath");
    // The names are spelled out with their group because writeAll writes them inside a group
    // scope, where the prefix is added by the store.
    for (const char* k :
         {"TextToolFontFamilyName", "TextToolTextColor", "TextToolTextPointSize", "TextToolTextItalics",
          "TextToolTextBold", "TextToolTextUnderline", "TextToolTextAlignment", "TextToolTextOpacity",
          "TextToolIsBackgroundFillChecked", "TextToolBackgroundColor", "TextToolBackgroundOpacity",
          "TextToolLineSpacing", "TextToolCharacterSpacing"})
        keys << QStringLiteral("TextTool/") + QString::fromLatin1(k);
    return keys;
}

// Copies the held members into the store object; getting them to disk is the job of syncStore,
// which save calls afterwards. Live keys do not appear here because their setters have already
// written them. The window geometry is also left out and is written by saveMainWindowGeometry.
void SXSettings::writeAll() {
#define SX_FIELD(T, M, K, G, D, GET, SET, S)                                                                 \
    if (S) writeValue(QStringLiteral(K), QStringLiteral(G), SX_STORE_##T(M));
#include "sxsettingsfields.inc"
#undef SX_FIELD

    // In the light browse edition the key is left as it is in the store, and heldKeys leaves it
    // out under the same condition.
    if (!mProduct.lightBrowseEdition) mStore->setValue(QStringLiteral("HostPluginID"), mHostPluginID);
    mStore->setValue(QStringLiteral("RedEyeToolSize"), mRedEyeToolSize);
    mStore->setValue(QStringLiteral("LastBrowsedTab"), mLastBrowsedTab);
    mStore->setValue(QStringLiteral("BrowseLastBrowsedPath"), browseLastBrowsedLocationData());
    mStore->setValue(QStringLiteral("RecentList2"), dataFromKeyList(mRecentList));

    struct ListKey {
        const char* key;
        const SXFileListPersister* list;
    };
    // Favourite folders and user sources are written where they change, not
    // here.
    const ListKey lists[] = {
        {"RecentFilesBM", &mRecentFiles},
        {"RootPathsThatSupportSubfolderViewEnabled", &mSubfolderViewRoots},
        {"UnpublishedPictavoDownloadFolders", &mUnpublishedPictavoDownloadFolders},
        {"ExternalEditorsBM", &mExternalEditors},
    };
    // An empty list is written as well, so removing the last entry of a list takes effect in the
    // store.
    for (const ListKey& l : lists) {
        QByteArray bytes;
        l.list->saveToData(bytes);
        mStore->setValue(QString::fromLatin1(l.key), bytes);
    }
    mStore->setValue(QStringLiteral("Volumes"), mVolumes);
    // Not a key of the store but a file of its own, refreshed here so that a changed language
    // reaches it. An unchanged file is not rewritten.
    writeLocaleFile();

    mStore->setValue(QStringLiteral("NewFillLayerPresetName"), mNewFillLayerPresetName);
    mStore->setValue(QStringLiteral("NewFillLayerColor"), mNewFillLayerColor);
    // Unsigned codes pass through fromUInt32, the partner of the converter that load uses for
    // them.
    mStore->setValue(QStringLiteral("NewFillLayerBlendMode"), V::fromUInt32(mNewFillLayerBlendMode));
    mStore->setValue(QStringLiteral("NewFillLayerOpacity"), mNewFillLayerOpacity);
    mStore->setValue(QStringLiteral("ShowMaskMode"), V::fromUInt32(mShowMaskMode));
    mStore->setValue(QStringLiteral("GPURender"), mGPURender);
    mStore->setValue(QStringLiteral("PreviewBackgroundColor"), mPreviewBackgroundColor);

    {
        // The braces matter: the scope must end before writeDocEditOptions, or that key and those
        // after it would be written into the text tool's group, where load does not look for them.
        GroupScope scope(mStore.get(), QString::fromLatin1(kTextToolGroup));
        const SXTextToolSettings& t = mTextToolSettings;
        mStore->setValue(QStringLiteral("TextToolFontFamilyName"), t.mFontFamilyName);
        mStore->setValue(QStringLiteral("TextToolTextColor"), t.mTextColor);
        // Held as a float, stored as a whole number (10.75 is stored as 10).
        mStore->setValue(QStringLiteral("TextToolTextPointSize"), static_cast<int>(std::trunc(t.mPointSize)));
        mStore->setValue(QStringLiteral("TextToolTextItalics"), t.mItalic ? 1 : 0);
        mStore->setValue(QStringLiteral("TextToolTextBold"), t.mBold ? 1 : 0);
        mStore->setValue(QStringLiteral("TextToolTextUnderline"), t.mUnderline ? 1 : 0);
        mStore->setValue(QStringLiteral("TextToolTextAlignment"), t.mAlignment);
        mStore->setValue(QStringLiteral("TextToolTextOpacity"), t.mOpacity);
        mStore->setValue(QStringLiteral("TextToolIsBackgroundFillChecked"), t.mBackgroundFill);
        mStore->setValue(QStringLiteral("TextToolBackgroundColor"), t.mBackgroundColor);
        mStore->setValue(QStringLiteral("TextToolBackgroundOpacity"), t.mBackgroundOpacity);
        // Widened to double for the store; toFloat narrows it again on loading.
        mStore->setValue(QStringLiteral("TextToolLineSpacing"), static_cast<double>(t.mLineSpacing));
        mStore->setValue(QStringLiteral("TextToolCharacterSpacing"), t.mCharacterSpacing);
    }

    writeDocEditOptions();
    mStore->setValue(QStringLiteral("PortraitDefault"), mPortraitDefault);
    mStore->setValue(QStringLiteral("DenoiseAIDefault"), mDenoiseAIDefault);

    // These three are held as paths and turned into bookmarks at the moment of writing, whereas
    // the members below are bookmarks already and are only saved.
    writePathBookmark(QStringLiteral("LastOpenPath"), mLastOpenPath);
    writePathBookmark(QStringLiteral("BrowseDiskCacheLocation"), mBrowseDiskCacheLocation);
    writePathBookmark(QStringLiteral("BrowseDefaultPhotoLocation"), mBrowseDefaultPhotoLocation);
    writeBookmark(QStringLiteral("DropboxPathBM"), mDropboxPathBM);
    writeBookmark(QStringLiteral("kGoogleDrivePathBM"), mGoogleDrivePathBM);
    writeBookmark(QStringLiteral("SkyDrivePathBM"), mSkyDrivePathBM);
    writeBookmark(QStringLiteral("PluginsPathBM"), mPluginsPathBM);
    writeBookmark(QStringLiteral("LastBrowsedPathBM"), mLastBrowsedPathBM);
    writeBookmark(QStringLiteral("MemoryCachePath"), mMemoryCachePath);
}

// Held values go into the store before it is synced, otherwise the file would miss the latest
// changes. The side file is written even when the sync failed; of two errors the one from the sync
// is returned.
VXResult SXSettings::save() {
    writeAll();
    const VXResult synced = mStore->syncStore();
    const VXResult prefs = writeLightroomPrefs();
    return synced != kVXNoErr ? synced : prefs;
}

// Tests for the file itself, so the first run leaves a complete settings file behind instead of
// one that holds just the changed keys. With a file present nothing is written, whatever keys it
// lacks.
void SXSettings::writeAllIfFileMissing() {
    if (QFileInfo::exists(mStore->fileName())) return;
    writeAll();
    mStore->syncStore();
}

// Empties the store and the secrets, then loads again, so that each member gets its default
// through the same path as on a first start. The secrets are removed by name because they are not
// among the store's keys; a new secret needs a line here.
void SXSettings::resetAll() {
    // allKeys returns a list of its own, so removing keys inside the loop does not disturb the
    // iteration.
    for (const QString& key : mStore->allKeys())
        mStore->remove(key);
    mSecrets->remove(QString::fromLatin1(kSmugMugAuthKey));
    mSecrets->remove(QString::fromLatin1(kGeocodingTokenKey));
    mSecrets->remove(QString::fromLatin1(kSmugMugApiSecretKey));
    releaseBookmarks();
    // The language for this run only is held in memory and would otherwise outlast the reset.
    mLanguageOverride = QLocale::AnyLanguage;
    load();
    writeAllIfFileMissing();
    // The side files repeat values that have just changed, so they are rewritten here and not left
    // until the next save.
    writeLightroomPrefs();
    writeLocaleFile();
}

// A refused document leaves the held one unchanged and returns false. An accepted one is only
// held; it reaches the store with writeDocEditOptions or the next writeAll.
bool SXSettings::setDocEditOptionsData(const QByteArray& data) {
    if (!isPlistDictionary(data)) {
        logMistyped(QStringLiteral("DocEditOptions"), "a property-list dictionary");
        return false;
    }
    mDocEditOptions = data;
    return true;
}

void SXSettings::writeDocEditOptions() {
    mStore->setValue(QStringLiteral("DocEditOptions"), mDocEditOptions);
}

// ---- Side files -----------------------------------------------------------------------------

void SXSettings::fillLightroomPrefs(CFMutableDictionaryRef dictionary) const {
    if (!dictionary) return;
    // Zero and 2 have names of their own, and every other number, including ones a hand-edited
    // file may hold, is written as AdobeRGB.
    setCFString(dictionary, "color_space",
                mLightroomColorspace == 0   ? "sRGB"
                : mLightroomColorspace == 2 ? "ProPhotoRGB"
                                            : "AdobeRGB");
    const char* fileType = "PSD";
    // Type 0 and numbers outside 1 to 5 keep the initial PSD. A new type needs a case here, or it
    // is silently written as PSD.
    switch (mLightroomFileType) {
    case 1:
        fileType = "ORIGINAL";
        break;
    case 2:
        fileType = "TIFF";
        break;
    case 3:
        fileType = "JPEG";
        break;
    case 4:
        fileType = "SMART_PHOTO_PSD";
        break;
    case 5:
        fileType = "DNG";
        break;
    default:
        break;
    }
    setCFString(dictionary, "file_type", fileType);
    setCFInt(dictionary, "bit_depth", mLightroomBitDepth);
    setCFInt(dictionary, "resolution", mLightroomResolution);
    setCFString(dictionary, "resolution_units", mLightroomResolutionUnits == 1 ? "inch" : "cm");
    // The switches are written as the texts true and false, not as property-list booleans, so a
    // reader of the file has to compare strings.
    setCFString(dictionary, "stack_with_original", mLightroomStackWithOriginal ? "true" : "false");
    setCFString(dictionary, "use_original_for_single_PSD",
                mLightroomUseOriginalWithSinglePSD ? "true" : "false");
    setCFString(dictionary, "ask_edit_options_every_time", mLightroomAskEveryTime ? "true" : "false");
}

QString SXSettings::lightroomPrefsFilePath() const {
    const QString folder = productUserDataPath();
    // An empty folder must give an empty path; joined blindly it would name a file in the root
    // folder.
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/StratixLRPrefs.plist");
}

QString SXSettings::localeFilePath() const {
    const QString folder = productUserDataPath();
    if (folder.isEmpty()) return QString();
    return VXQtPath(folder, true).pathOnly().append(QStringLiteral("locale.plist")).toString();
}

VXResult SXSettings::writeLightroomPrefs() {
    const QString folder = productUserDataPath();
    // A product without a name has no data folder and therefore no file, which counts as success
    // so that save does not report an error for it.
    if (folder.isEmpty()) return kVXNoErr;
    if (!QFileInfo::exists(folder) && !QDir().mkpath(folder))
        return VXLogEvent(kVXErrFileWrite, __FILE__, __LINE__);
    // The CFType callbacks make the dictionary retain what it is given. The setters release their
    // own references right after adding, so with null callbacks the entries would dangle.
    CFRef<CFMutableDictionaryRef> dict(CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                                 &kCFTypeDictionaryValueCallBacks));
    fillLightroomPrefs(dict);
    return writeFileReplacing(lightroomPrefsFilePath(), xmlOf(dict));
}

VXResult SXSettings::writeLocaleFile() {
    // A sandboxed process writes no such file and reports success.
    if (VXProcessGetSandboxed()) return kVXNoErr;
    const QString path = localeFilePath();
    if (path.isEmpty()) return kVXNoErr;
    const QString folder = QFileInfo(path).absolutePath();
    if (!QFileInfo::exists(folder) && !QDir().mkpath(folder))
        return VXLogEvent(kVXErrFileWrite, __FILE__, __LINE__);
    CFRef<CFMutableDictionaryRef> dict(CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                                 &kCFTypeDictionaryValueCallBacks));
    // languageToString gives the English name of the language, so German is written as German and
    // not as Deutsch or a code.
    setCFString(dict, "language", QLocale::languageToString(language()).toUtf8().constData());
    return writeFileReplacing(path, xmlOf(dict));
}

// ---- Live keys of the table -------------------------------------------------------------

#define SX_LIVE(T, K, G, D, GET, SET)                                                                        \
    SX_TYPE_##T SXSettings::GET() const {                                                                    \
        return readValue<SX_TYPE_##T>(QStringLiteral(K), QStringLiteral(G), (D), SX_CONVERT_##T, #T);        \
    }                                                                                                        \
    void SXSettings::SET(SX_PARAM_##T value) {                                                               \
        writeValue(QStringLiteral(K), QStringLiteral(G), SX_STORE_##T(value));                               \
    }
#include "sxsettingslive.inc"
#undef SX_LIVE

// ---- Application and general ------------------------------------------------------------------

namespace {

// The interface languages, in the order they are matched.
const QLocale::Language kInterfaceLanguages[] = {
    QLocale::German, QLocale::Spanish, QLocale::French,  QLocale::Italian,    QLocale::Japanese,
    QLocale::Korean, QLocale::Dutch,   QLocale::Russian, QLocale::Portuguese, QLocale::Chinese,
};

} // namespace

// Matches the stored name, or the system language when nothing is stored, against the interface
// languages. English is not in that list: it is the answer when nothing matches and no override is
// set. A Polish system without a stored choice, for example, matches nothing and gets English.
QLocale::Language SXSettings::language() const {
    const QString stored =
        readValue<QString>(QStringLiteral("Language"), QString(),
                           QLocale::languageToString(QLocale::system().language()), V::toString, "a text");
    for (QLocale::Language l : kInterfaceLanguages)
        if (stored == QLocale::languageToString(l)) return l;
    return mLanguageOverride != QLocale::AnyLanguage ? mLanguageOverride : QLocale::English;
}

// A language without an interface is ignored without an error or a log entry, so callers that need
// to know must ask language afterwards. With thisRunOnly the choice stays in memory and the stored
// name is not changed.
void SXSettings::setLanguage(QLocale::Language language, bool thisRunOnly) {
    const bool accepted = language == QLocale::English ||
                          std::find(std::begin(kInterfaceLanguages), std::end(kInterfaceLanguages),
                                    language) != std::end(kInterfaceLanguages);
    if (!accepted) return;
    if (thisRunOnly)
        mLanguageOverride = language;
    else
        mStore->setValue(QStringLiteral("Language"), QLocale::languageToString(language));
}

// The default is passed as a colour name because the value is stored as text. A text that is no
// colour is logged and answered with the theme's default, so the result is a valid colour as long
// as that default is.
QColor SXSettings::accentColor() const {
    const QString text =
        readValue<QString>(QStringLiteral("AccentColor"), QString(), VXTheme::DEFAULT_ACCENT_COLOR.name(),
                           V::toString, "a colour name");
    const QColor color(text);
    if (!color.isValid()) {
        logMistyped(QStringLiteral("AccentColor"), "a colour name");
        return VXTheme::DEFAULT_ACCENT_COLOR;
    }
    return color;
}

// name gives the form #rrggbb, so transparency is lost: a half-transparent red is stored as
// #ff0000. The theme is not changed here; load is where the stored colour is applied to it.
void SXSettings::setAccentColor(const QColor& color) {
    mStore->setValue(QStringLiteral("AccentColor"), color.name());
}

bool SXSettings::checkForUpdatesOnLaunch() const {
    return readBool(QStringLiteral("CheckForUpdatesOnLaunch"), true);
}

void SXSettings::setCheckForUpdatesOnLaunch(bool check) {
    mStore->setValue(QStringLiteral("CheckForUpdatesOnLaunch"), check);
    // Switching the check on also forgets what was remembered of the last feed, by storing three
    // empty texts. Switching it off leaves them.
    if (check) setUpdateFeedInfo(nullptr, nullptr, nullptr);
}

// Not const, because a missing or unreadable time is replaced and stored. Without the storing,
// each call would answer with a day from its own moment and the check would never fall due.
QDateTime SXSettings::nextUpdateCheckDateTime() {
    const QString group = QString::fromLatin1(kUpdateGroup);
    const QString text = readValue<QString>(QStringLiteral("NextUpdateCheckDateTime"), group, QString(),
                                            V::toString, "a text");
    QDateTime time = QDateTime::fromString(text, QString::fromLatin1(kUpdateTimeFormat));
    if (time.isValid()) {
        // Parsing yields local time, since the text names no zone. setTimeSpec only relabels it
        // and moves nothing, so a stored 09:00 becomes 09:00 UTC; converting instead would shift
        // it by the local offset.
        time.setTimeSpec(Qt::UTC);
        return time;
    }
    // An absent value is the normal first run and is not logged; only a text that does not parse
    // is.
    if (!text.isEmpty()) logMistyped(group + QStringLiteral("/NextUpdateCheckDateTime"), "a time");
    time = QDateTime::currentDateTimeUtc().addDays(1);
    setNextUpdateCheckDateTime(time);
    return time;
}

// Converted to UTC before formatting, as the reader takes the text to be UTC whatever zone the
// given time had.
void SXSettings::setNextUpdateCheckDateTime(const QDateTime& time) {
    writeValue(QStringLiteral("NextUpdateCheckDateTime"), QString::fromLatin1(kUpdateGroup),
               time.toUTC().toString(QString::fromLatin1(kUpdateTimeFormat)));
}

// Each target may be null if the caller does not want that value. A target that is given receives
// null for an empty or missing text, otherwise a new string that the caller has to release.
void SXSettings::updateFeedInfo(CFStringRef* downloadVersion, CFStringRef* lastModified,
                                CFStringRef* lastPubDate) const {
    const QString group = QString::fromLatin1(kUpdateGroup);
    auto out = [&](const char* key, CFStringRef* target) {
        if (!target) return;
        const QString text =
            readValue<QString>(QString::fromLatin1(key), group, QString(), V::toString, "a text");
        *target = text.isEmpty() ? nullptr : VXQtCreateCFString(text);
    };
    out("DownloadVersion", downloadVersion);
    out("LastModifiedDateTime", lastModified);
    out("LastPubDate", lastPubDate);
}

// A null argument is stored as an empty text, which updateFeedInfo turns back into null, so all
// three values are replaced on each call and none is kept from before.
void SXSettings::setUpdateFeedInfo(CFStringRef downloadVersion, CFStringRef lastModified,
                                   CFStringRef lastPubDate) {
    GroupScope scope(mStore.get(), QString::fromLatin1(kUpdateGroup));
    mStore->setValue(QStringLiteral("DownloadVersion"), downloadVersion ? qs(downloadVersion) : QString());
    mStore->setValue(QStringLiteral("LastModifiedDateTime"), lastModified ? qs(lastModified) : QString());
    mStore->setValue(QStringLiteral("LastPubDate"), lastPubDate ? qs(lastPubDate) : QString());
}

QString SXSettings::updateFeedServer() const {
    return readValue<QString>(QStringLiteral("FeedServer"), QString::fromLatin1(kUpdateGroup),
                              QString::fromLatin1(kDefaultUpdateFeedServer), V::toString, "a text");
}

bool SXSettings::analyticsEnabled() const {
#ifdef NDEBUG
    return true;
#else
    return readBool(QStringLiteral("AnalyticsEnabled"), true);
#endif
}

// A new identifier is made on every call and offered as the default. If it comes back, nothing
// usable was stored, and it is written so that later calls return the same one; if another comes
// back, the new one is thrown away.
QString SXSettings::analyticsUUID() {
    const QString fresh = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString stored =
        readValue<QString>(QStringLiteral("AnalyticsUUIDV2"), QString(), fresh, V::toString, "a text");
    if (stored == fresh) mStore->setValue(QStringLiteral("AnalyticsUUIDV2"), fresh);
    return stored;
}

// Read from the store on each call and not held; the path is empty when no bookmark is stored or
// the stored one does not load. The backup folders below work the same way.
VXQtPath SXSettings::secondaryPluginFolderPath() const {
    VXQtPath path;
    readBookmarkedPath(QStringLiteral("SecondaryPluginFolderPath"), &path);
    return path;
}

void SXSettings::setSecondaryPluginFolderPath(const VXQtPath& path) {
    writePathBookmark(QStringLiteral("SecondaryPluginFolderPath"), path);
}

VXQtPath SXSettings::backupLocation() const {
    VXQtPath path;
    readBookmarkedPath(QStringLiteral("BackupLocation"), &path);
    return path;
}

void SXSettings::setBackupLocation(const VXQtPath& path) {
    writePathBookmark(QStringLiteral("BackupLocation"), path);
}

VXQtPath SXSettings::lastBackupLocation() const {
    VXQtPath path;
    readBookmarkedPath(QStringLiteral("LastBackupLocation"), &path);
    return path;
}

void SXSettings::setLastBackupLocation(const VXQtPath& path) {
    writePathBookmark(QStringLiteral("LastBackupLocation"), path);
}

QString SXSettings::shortcutStyleID() const {
    return readValue<QString>(QStringLiteral("ShortcutStyleID"), QString(), QString(), V::toString, "a text");
}

void SXSettings::setShortcutStyleID(const QString& styleID) {
    mStore->setValue(QStringLiteral("ShortcutStyleID"), styleID);
}

bool SXSettings::shortcutExpandAll() const {
    return readBool(QStringLiteral("ShortcutExpandAll"), false);
}

void SXSettings::setShortcutExpandAll(bool expandAll) {
    mStore->setValue(QStringLiteral("ShortcutExpandAll"), expandAll);
}

// ---- Browse ----------------------------------------------------------------------------

void SXSettings::addRecentItem(const VXExploreKey& key) {
    // A key that is already in the list keeps its place and is not moved to the front. An invalid
    // key is ignored.
    if (!key.isValid() || mRecentList.contains(key)) return;
    // Room is made before the insertion, so the list does not grow beyond its limit of 9 even for
    // a moment.
    if (mRecentList.size() >= kRecentListLimit) mRecentList.removeLast();
    mRecentList.prepend(key);
}

void SXSettings::setRecentList(const QList<VXExploreKey>& keys) {
    mRecentList.clear();
    // Walked backwards so that the first given key ends at the front.
    for (auto it = keys.crbegin(); it != keys.crend(); ++it) {
        // Because of the backward walk, the last occurrence of a repeated key decides its place:
        // A, B, A gives B, A.
        if (!it->isValid() || mRecentList.contains(*it)) continue;
        // Cutting at the end removes the keys that stood latest in the given list. For 11 keys the
        // walk first collects numbers 11 to 3, then number 2 pushes out number 11 and number 1
        // pushes out number 10, which leaves the first 9 in their order.
        if (mRecentList.size() > kRecentListLimit - 1) mRecentList.removeLast();
        mRecentList.prepend(*it);
    }
}

VXExploreKey SXSettings::presetBrowserLastCategoryV2() const {
    return readKey(QStringLiteral("PresetBrowserLastCategoryV2"));
}

void SXSettings::setPresetBrowserLastCategoryV2(const VXExploreKey& key) {
    writeKey(QStringLiteral("PresetBrowserLastCategoryV2"), key);
}

VXExploreKey SXSettings::filterBrowserLastCategoryV2() const {
    return readKey(QStringLiteral("FilterBrowserLastCategoryV2"));
}

void SXSettings::setFilterBrowserLastCategoryV2(const VXExploreKey& key) {
    writeKey(QStringLiteral("FilterBrowserLastCategoryV2"), key);
}

QString SXSettings::thumbViewThemeLastStyle() const {
    return readValue<QString>(QStringLiteral("ThumbViewThemeLastStyle"), QString(), QString(), V::toString,
                              "a text");
}

void SXSettings::setThumbViewThemeLastStyle(const QByteArray& utf8) {
    mStore->setValue(QStringLiteral("ThumbViewThemeLastStyle"), QString::fromUtf8(utf8));
}

// ---- Folders, catalog and cloud ---------------------------------------------------------------

VXQtPath SXSettings::lastOpenFolder() const {
    // The held path may name a file that was opened or a folder; for a file, its folder is
    // returned.
    if (mLastOpenPath.isFolder()) return mLastOpenPath;
    return mLastOpenPath.pathOnly();
}

VXQtPath SXSettings::browseDefaultPhotoLocation() const {
    // Checked on each call and without changing the member: while the chosen folder is missing,
    // for instance on a drive that is not mounted, the pictures folder stands in, and the choice
    // is back once the folder is.
    if (mBrowseDefaultPhotoLocation.exists()) return mBrowseDefaultPhotoLocation;
    return VXQtPathUtils::picturesPath();
}

VXBookmark* SXSettings::addRecentFile(const QString& path) {
    return mRecentFiles.addPath(QDir::toNativeSeparators(path));
}

VXBookmark* SXSettings::addExternalEditor(const QString& path) {
    return mExternalEditors.addPath(path);
}

void SXSettings::removeExternalEditor(const QString& path) {
    mExternalEditors.removePath(path);
}

QStringList SXSettings::externalEditorPaths() const {
    QStringList out;
    mExternalEditors.paths(out);
    return out;
}

void SXSettings::addSubfolderViewRoot(const VXQtPath& path) {
    mSubfolderViewRoots.addPath(path.platformSpecificPath());
}

void SXSettings::removeSubfolderViewRoot(const VXQtPath& path) {
    mSubfolderViewRoots.removePath(path.platformSpecificPath());
}

// The persister keeps paths only, so the folder flag is taken from the disk now. A root that does
// not exist at the moment is still returned, but without the flag.
QList<VXQtPath> SXSettings::subfolderViewRoots() const {
    QStringList paths;
    mSubfolderViewRoots.paths(paths);
    QList<VXQtPath> out;
    for (const QString& p : paths)
        out << VXQtPath(p, QFileInfo(p).isDir());
    return out;
}

int32_t SXSettings::browseDiskCacheSizeLimit() const {
    // 90 percent of the megabytes with the single-precision factor widened
    // to double, truncated: 5000 gives 4499, not 4500.
    return static_cast<int32_t>(static_cast<double>(mBrowseDiskCacheSize) * 0.8999999761581421);
}

// Ten percent, by the same widened single-precision factor: 5000 gives 500.0001 and so 500.
// Together with the limit above that makes 4999 of the 5000.
int32_t SXSettings::exportCacheSize() const {
    return static_cast<int32_t>(static_cast<double>(mBrowseDiskCacheSize) * 0.10000002384185791);
}

// The new reference is taken before the old one is released, so passing the bookmark that is
// already held cannot destroy it in between. Null is allowed and leaves the member empty; the
// caller keeps its own reference.
void SXSettings::setMemoryCachePath(VXBookmark* bookmark) {
    if (bookmark) bookmark->AddRef();
    if (mMemoryCachePath) mMemoryCachePath->Release();
    mMemoryCachePath = bookmark;
}

namespace {
// The last malformed rules document reported, so a value read again and
// again (each preferences dialog, each auto-mark run) is logged only once.
QMutex gAutoMarkReportLock;
// Only the latest document is remembered, so two different broken ones that take turns would each
// be logged again. An empty document would equal the initial value, but autoMarkRules returns
// before reporting one.
QByteArray gAutoMarkReported;

void reportMalformedAutoMarkRules(const QByteArray& bytes, const QString& problem) {
    {
        // The block ends the lock before the log call, so the log is not written while other
        // threads wait for it.
        QMutexLocker lock(&gAutoMarkReportLock);
        if (gAutoMarkReported == bytes) return;
        gAutoMarkReported = bytes;
    }
    VXLogWithParams(kVXLogError, "SXSettings", 0,
                    "Setting AutoMarkRules is malformed (%s); no auto-mark rule applies until the rules are "
                    "saved again. The stored value is left as it is.",
                    problem.toUtf8().constData());
}
} // namespace

// The result says whether a list is stored, not whether it holds usable rules. False, for a
// missing or empty value, leaves the defaults to the caller; true with no rule added means that
// the stored list could not be read and the defaults must not be used.
bool SXSettings::autoMarkRules(SXAutoMarkRuleList* rules) const {
    // Read without the mistyped-value fallback of the other keys: a value
    // that is there but unreadable is a stored list with no usable rule, not
    // a reason to bring back the defaults, which would mark photos by rules
    // the user never chose.
    const QVariant value = mStore->value(QStringLiteral("AutoMarkRules"));
    if (!value.isValid()) return false;
    const std::optional<QByteArray> bytes = V::toBytes(value);
    if (bytes && bytes->isEmpty()) return false;
    // The report is built from the type and the joined content, so that it has bytes to compare
    // with the last one. An unquoted a,b in the file arrives as a list and gives QStringList:a,b.
    if (!bytes) {
        // A hand-edited settings file can give a list (unquoted commas) or a
        // number here.
        reportMalformedAutoMarkRules(
            QByteArray(value.typeName()) + ':' + value.toStringList().join(QLatin1Char(',')).toUtf8(),
            QStringLiteral("not a text but %1").arg(QLatin1String(value.typeName())));
        return true;
    }
    bool ok = false;
    QString problem;
    // Parsed into a list of its own and then appended, so entries the caller already has are kept.
    // The caller may pass null if it only asks whether a list is stored.
    SXAutoMarkRuleList read;
    SXAutoMarkRules::appendFromStoredJson(*bytes, &read, &ok, &problem);
    if (!ok) reportMalformedAutoMarkRules(*bytes, problem);
    if (rules) rules->append(read);
    return true;
}

void SXSettings::setAutoMarkRules(const SXAutoMarkRuleList& rules) {
    mStore->setValue(QStringLiteral("AutoMarkRules"), SXAutoMarkRules::toStoredJson(rules));
}

QString SXSettings::lastPhotoSetting() const {
    return readValue<QString>(QStringLiteral("LastPhotoSetting"), QString(), QString(), V::toString,
                              "a text");
}

void SXSettings::setLastPhotoSetting(const QByteArray& utf8) {
    mStore->setValue(QStringLiteral("LastPhotoSetting"), QString::fromUtf8(utf8));
}

VXExploreKey SXSettings::photoSettingsSaveCategory() const {
    return readKey(QString::fromLatin1(VXPreferenceKeys::kPhotoSettingsSaveCategory));
}

void SXSettings::setPhotoSettingsSaveCategory(const VXExploreKey& key) {
    writeKey(QString::fromLatin1(VXPreferenceKeys::kPhotoSettingsSaveCategory), key);
}

VXExploreKey SXSettings::resizeSettingsSaveCategory() const {
    return readKey(QString::fromLatin1(VXPreferenceKeys::kResizeSettingsSaveCategory));
}

void SXSettings::setResizeSettingsSaveCategory(const VXExploreKey& key) {
    writeKey(QString::fromLatin1(VXPreferenceKeys::kResizeSettingsSaveCategory), key);
}

VXQtPath SXSettings::lastAddToCatalogLocation() const {
    VXQtPath path;
    readBookmarkedPath(QStringLiteral("LastAddToCatalogLocation"), &path);
    return path;
}

void SXSettings::setLastAddToCatalogLocation(const VXQtPath& path) {
    writePathBookmark(QStringLiteral("LastAddToCatalogLocation"), path);
}

// read empties the array before it starts, so a secret that could not be read looks the same here
// as one that was never stored.
QByteArray SXSettings::smugMugAuth() const {
    QByteArray secret;
    mSecrets->read(QString::fromLatin1(kSmugMugAuthKey), &secret);
    return secret;
}

// An empty value removes the stored secret. The write takes effect at once and does not wait for
// save; the result tells whether it could be kept.
VXResult SXSettings::setSmugMugAuth(const QByteArray& auth) {
    return mSecrets->write(QString::fromLatin1(kSmugMugAuthKey), auth);
}

QByteArray SXSettings::geocodingAccessToken() const {
    QByteArray secret;
    mSecrets->read(QString::fromLatin1(kGeocodingTokenKey), &secret);
    return secret;
}

VXResult SXSettings::setGeocodingAccessToken(const QByteArray& token) {
    return mSecrets->write(QString::fromLatin1(kGeocodingTokenKey), token);
}

QByteArray SXSettings::smugMugApiSecret() const {
    QByteArray secret;
    mSecrets->read(QString::fromLatin1(kSmugMugApiSecretKey), &secret);
    return secret;
}

VXResult SXSettings::setSmugMugApiSecret(const QByteArray& secret) {
    return mSecrets->write(QString::fromLatin1(kSmugMugApiSecretKey), secret);
}

// ---- Preview ----------------------------------------------------------------------------

int32_t SXSettings::modeType(int32_t type) const {
    if (type == 2)
        return readValue<int32_t>(QStringLiteral("ProcessNavigatorModeType"), QString(), 1, V::toInt,
                                  "an integer");
    if (type == 3)
        return readValue<int32_t>(QStringLiteral("ProcessPhotoshopModeType"), QString(), 1, V::toInt,
                                  "an integer");
    return readValue<int32_t>(QStringLiteral("NavigatorModeType"), QString(), 4, V::toInt, "an integer");
}

void SXSettings::setModeType(int32_t type, int32_t value) {
    const char* key = type == 2   ? "ProcessNavigatorModeType"
                      : type == 3 ? "ProcessPhotoshopModeType"
                                  : "NavigatorModeType";
    mStore->setValue(QString::fromLatin1(key), value);
}

// ---- Brushes --------------------------------------------------------------------------------

uint32_t SXSettings::currentNestedTool(const QString& group) const {
    // The group becomes part of the key in lower case, so Brush and brush share the entry
    // CurrentNestedTool-brush. The setter builds the key in the same way.
    return readValue<uint32_t>(
        QStringLiteral("%1-%2").arg(QStringLiteral("CurrentNestedTool"), group.toLower()), QString(),
        SX_FOURCC('P', 'T', 'u', 'n'), V::toUInt32, "a four-character code");
}

void SXSettings::setCurrentNestedTool(const QString& group, uint32_t tool) {
    mStore->setValue(QStringLiteral("%1-%2").arg(QStringLiteral("CurrentNestedTool"), group.toLower()),
                     V::fromUInt32(tool));
}

// ---- Crop, text and layers ------------------------------------------------------------------

float SXSettings::transformBundleGridSpacing() const {
    // Stored as whole hundredths: 25 is read as 0.25, and a missing value as 0.
    return static_cast<float>(readValue<int32_t>(QStringLiteral("TransformBundleGridSpacing"), QString(), 0,
                                                 V::toInt, "an integer") *
                              0.01);
}

void SXSettings::setTransformBundleGridSpacing(float spacing) {
    // Fractions of a hundredth are cut off, not rounded: 0.257 is stored as 25 and comes back as
    // 0.25.
    const double scaled = std::trunc(static_cast<double>(spacing) * 100.0);
    // Converting a double that is not finite or does not fit into an int32_t is undefined, so such
    // a spacing is stored as 0. The bound of 2.0e9 lies just below the largest int32_t,
    // 2147483647.
    const int32_t stored =
        std::isfinite(scaled) && std::fabs(scaled) < 2.0e9 ? static_cast<int32_t>(scaled) : 0;
    mStore->setValue(QStringLiteral("TransformBundleGridSpacing"), stored);
}

void SXSettings::setTextToolSettings(const SXTextToolSettings& settings) {
    // The second size of the given record is not taken over; the next line replaces it with the
    // first, as load does.
    mTextToolSettings = settings;
    mTextToolSettings.mPointSize2 = mTextToolSettings.mPointSize;
}

// Translates the held record into the form of the tool bar. The three style members are numbers,
// so they are compared with 0 here, and the clamp at the end brings the result into the ranges the
// bar accepts without changing the held record.
void SXSettings::textToolProperties(VXTextToolUiProperties* properties) const {
    if (!properties) return;
    const SXTextToolSettings& t = mTextToolSettings;
    properties->fontFamily = t.mFontFamilyName;
    properties->fontSize = static_cast<double>(t.mPointSize);
    properties->bold = t.mBold != 0;
    properties->italic = t.mItalic != 0;
    properties->underline = t.mUnderline != 0;
    // Kept as a float: back to the hundredths the bar offers.
    properties->lineSpacing = std::round(static_cast<double>(t.mLineSpacing) * 100.0) / 100.0;
    properties->characterSpacing = t.mCharacterSpacing;
    properties->textColor = t.mTextColor;
    properties->alignment = t.mAlignment;
    properties->textOpacity = t.mOpacity;
    properties->backgroundFill = t.mBackgroundFill;
    properties->backgroundColor = t.mBackgroundColor;
    properties->backgroundOpacity = t.mBackgroundOpacity;
    // Hand-edited settings may hold anything.
    properties->clamp();
}

void SXSettings::setTextToolProperties(const VXTextToolUiProperties& properties) {
    // Clamped in a copy, since the argument is const, so values outside the bar's ranges do not
    // get into the held settings.
    VXTextToolUiProperties p = properties;
    p.clamp();
    // Starts from the held record, so a member that the properties do not carry keeps its value.
    // The result goes through setTextToolSettings, which brings the second point size into line.
    SXTextToolSettings t = mTextToolSettings;
    t.mFontFamilyName = p.fontFamily;
    t.mPointSize = static_cast<float>(p.fontSize);
    t.mBold = p.bold ? 1 : 0;
    t.mItalic = p.italic ? 1 : 0;
    t.mUnderline = p.underline ? 1 : 0;
    t.mLineSpacing = static_cast<float>(p.lineSpacing);
    t.mCharacterSpacing = p.characterSpacing;
    t.mTextColor = p.textColor;
    t.mAlignment = p.alignment;
    t.mOpacity = p.textOpacity;
    t.mBackgroundFill = p.backgroundFill;
    t.mBackgroundColor = p.backgroundColor;
    t.mBackgroundOpacity = p.backgroundOpacity;
    setTextToolSettings(t);
}

// ---- Export ----------------------------------------------------------------------------

QStringList SXSettings::exportDlgEnabledPresets() const {
    // Stored as Base64 of a JSON object with one array, presets. Nothing stored gives an empty
    // list without a log entry; bytes that do not decode to an object are logged and give an empty
    // list as well.
    const QByteArray bytes = readValue<QByteArray>(QStringLiteral("ExportDlgEnabledPresets"), QString(),
                                                   QByteArray(), V::toBytes, "Base64 JSON");
    if (bytes.isEmpty()) return {};
    const std::optional<QJsonObject> object = V::objectFromBase64Json(bytes);
    if (!object) {
        logMistyped(QStringLiteral("ExportDlgEnabledPresets"), "Base64 JSON");
        return {};
    }
    QStringList names;
    // An object without that array gives an empty array here, and an entry that is not a string
    // becomes an empty name.
    for (const QJsonValue& v : object->value(QStringLiteral("presets")).toArray())
        names << v.toString();
    return names;
}

void SXSettings::setExportDlgEnabledPresets(const QList<QByteArray>& utf8Names) {
    // The names arrive as UTF-8 and become JSON strings. The array is wrapped in an object under
    // the same name that the reader looks for.
    QJsonArray array;
    for (const QByteArray& name : utf8Names)
        array.append(QString::fromUtf8(name));
    mStore->setValue(QStringLiteral("ExportDlgEnabledPresets"),
                     V::base64JsonFromObject(QJsonObject{{QStringLiteral("presets"), array}}));
}

QList<VXQtPath> SXSettings::exportDlgMRUPaths() const {
    const QByteArray bytes = readValue<QByteArray>(QStringLiteral("ExportDlgMRUPaths"), QString(),
                                                   QByteArray(), V::toBytes, "Base64 JSON");
    if (bytes.isEmpty()) return {};
    const std::optional<QJsonObject> object = V::objectFromBase64Json(bytes);
    if (!object) {
        logMistyped(QStringLiteral("ExportDlgMRUPaths"), "Base64 JSON");
        return {};
    }
    QList<VXQtPath> paths;
    for (const QJsonValue& v : object->value(QStringLiteral("paths")).toArray()) {
        // An entry that yields no path is dropped, so one damaged entry does not cost the others.
        const VXQtPath path = VXQtPath::fromJsonPayload(v);
        if (!path.isEmpty()) paths << path;
    }
    return paths;
}

void SXSettings::setExportDlgMRUPaths(const QList<VXQtPath>& paths) {
    QJsonArray array;
    for (const VXQtPath& path : paths)
        array.append(path.toJson());
    mStore->setValue(QStringLiteral("ExportDlgMRUPaths"),
                     V::base64JsonFromObject(QJsonObject{{QStringLiteral("paths"), array}}));
}

QList<int> SXSettings::hdrDlgSplitterSizes() const {
    return readIntList(QStringLiteral("HDRDlgSplitterSizes"), {QStringLiteral("756"), QStringLiteral("260")});
}

void SXSettings::setHDRDlgSplitterSizes(const QList<int>& sizes) {
    // An empty list is ignored and the stored sizes remain; storing it would leave the next dialog
    // without any sizes to apply.
    if (!sizes.isEmpty()) writeIntList(QStringLiteral("HDRDlgSplitterSizes"), sizes);
}

// ---- Print -----------------------------------------------------------------------------

namespace {

// The system's default printer, or an empty description and the locale's
// usual paper when there is none.
struct DefaultPrinter {
    QString description;
    QString pageSizeName;
    QSizeF pageSizePoints;
};

DefaultPrinter defaultPrinter() {
    DefaultPrinter out;
    const QPrinterInfo printer = QPrinterInfo::defaultPrinter();
    // A default-constructed QPageSize is not valid, so a missing printer and a printer without a
    // usable default size both take the locale's paper below.
    QPageSize page = printer.isNull() ? QPageSize() : printer.defaultPageSize();
    if (!printer.isNull()) out.description = printer.description();
    // Letter for the United States system and A4 for the others, the British imperial one
    // included. In points that is 612 by 792 or 595 by 842.
    if (!page.isValid())
        page = QPageSize(QLocale().measurementSystem() == QLocale::ImperialUSSystem ? QPageSize::Letter
                                                                                    : QPageSize::A4);
    out.pageSizeName = page.name();
    // In points, as the page size is stored and read back (the print
    // controller reads it as points: a size in inches would give a page
    // of a few points).
    out.pageSizePoints = page.size(QPageSize::Point);
    return out;
}

} // namespace

// The settings live in the group named by the caller, so several print areas can keep their own
// values under the same keys; an empty group means the top level. A value that is missing gets its
// own default, independent of the others.
void SXSettings::printAreaSettings(const QString& group, VXPrintAreaSettings* out) const {
    if (!out) return;
    auto i = [&](const char* key, int32_t d) {
        return readValue<int32_t>(QString::fromLatin1(key), group, d, V::toInt, "an integer");
    };
    auto b = [&](const char* key, bool d) {
        return readValue<bool>(QString::fromLatin1(key), group, d, V::toBool, "a boolean");
    };
    out->mStyleID =
        readValue<QString>(QStringLiteral("PrintAreaStyleID"), group,
                           QStringLiteral("67380925-abfb-4833-81cd-3fd5585dff24"), V::toString, "a text");
    out->mMode = i("PrintAreaMode", 0);
    out->mSizeType = i("PrintAreaSizeType", 5);
    // Has no key in the store: reading sets it to false in every case, and setPrintAreaSettings
    // does not write it.
    out->mUsePrintableArea = false;
    out->mSize =
        readValue<QSizeF>(QStringLiteral("PrintAreaSize"), group, QSizeF(-1, -1), V::toSizeF, "a size");
    out->mSizeUnit = i("PrintAreaSizeUnit", 0);
    out->mRotateToFit = b("PrintAreaRotateToFit", true);
    out->mPhotoPerPage = b("PrintAreaPhotoPerPage", false);
    out->mFittingType = i("PrintAreaFittingType", 0);
    out->mColumns = i("PrintAreaColumns", 5);
    out->mCaptionFlags =
        readValue<uint32_t>(QStringLiteral("PrintAreaCaptionFlags"), group, 1u, V::toUInt32, "an integer");
}

void SXSettings::setPrintAreaSettings(const QString& group, const VXPrintAreaSettings& s) {
    // The scope covers the rest of the function, so the keys below carry no prefix of their own
    // and land where printAreaSettings reads them.
    GroupScope scope(mStore.get(), group);
    mStore->setValue(QStringLiteral("PrintAreaStyleID"), s.mStyleID);
    mStore->setValue(QStringLiteral("PrintAreaMode"), s.mMode);
    mStore->setValue(QStringLiteral("PrintAreaSizeType"), s.mSizeType);
    mStore->setValue(QStringLiteral("PrintAreaSize"), s.mSize);
    mStore->setValue(QStringLiteral("PrintAreaSizeUnit"), s.mSizeUnit);
    mStore->setValue(QStringLiteral("PrintAreaRotateToFit"), s.mRotateToFit);
    mStore->setValue(QStringLiteral("PrintAreaPhotoPerPage"), s.mPhotoPerPage);
    mStore->setValue(QStringLiteral("PrintAreaFittingType"), s.mFittingType);
    mStore->setValue(QStringLiteral("PrintAreaColumns"), s.mColumns);
    mStore->setValue(QStringLiteral("PrintAreaCaptionFlags"), V::fromUInt32(s.mCaptionFlags));
}

bool SXSettings::printerSettings(const QString& group, VXPrinterSettings* out) const {
    // Nothing is filled in when the group is empty. Printer settings need a name because their
    // keys are not meant to stand at the top level, and setPrinterSettings applies the same rule.
    if (group.isEmpty() || !out) return false;
    // Asked on each call, so a printer that was never chosen follows the system's current default.
    // Its name and paper are used only where the store has no value.
    const DefaultPrinter printer = defaultPrinter();
    auto i = [&](const char* key, int32_t d) {
        return readValue<int32_t>(QString::fromLatin1(key), group, d, V::toInt, "an integer");
    };
    auto b = [&](const char* key, bool d) {
        return readValue<bool>(QString::fromLatin1(key), group, d, V::toBool, "a boolean");
    };
    auto t = [&](const char* key, const QString& d) {
        return readValue<QString>(QString::fromLatin1(key), group, d, V::toString, "a text");
    };
    out->mGroupName = group;
    out->mPrinterName = t("PrinterName", printer.description);
    out->mCopyCount = i("PrintCopyCount", 1);
    out->mPageSizeName = t("PrintPageSizeName", printer.pageSizeName);
    // The default is in points, as is the stored value, so the two can stand in for each other.
    out->mPageSize = readValue<QSizeF>(QStringLiteral("PrintPageSize"), group, printer.pageSizePoints,
                                       V::toSizeF, "a size");
    out->mPageSizeUnit = i("PrintPageSizeUnit", 2);
    out->mPortraitOrientation = b("PrintPortraitOrientation", true);
    out->mResolution = i("PrintResolution", 300);
    out->mColorProfile = t("PrintColorProfile", QString());
    out->mIntent = i("PrintIntent", 0);
    out->mWatermarkEnabled = b("PrintWatermarkEnable", false);
    out->mWatermarkPreset = readValue<QByteArray>(QStringLiteral("PrintWatermarkPreset"), group, QByteArray(),
                                                  V::toBytes, "bytes");
    out->mSharpeningPreset = t("PrintSharpeningPreset", QString());
    out->mSharpeningEnabled = b("PrintSharpeningEnable", false);
    out->mPlatformData =
        readValue<QByteArray>(QStringLiteral("PrintPlatformData"), group, QByteArray(), V::toBytes, "bytes");
    return true;
}

// The printer's name is written too, so a chosen printer survives a restart
// instead of falling back to the system's default printer.
void SXSettings::setPrinterSettings(const QString& group, const VXPrinterSettings& s) {
    // Leaves the store unchanged, in line with printerSettings, which answers false for an empty
    // group.
    if (group.isEmpty()) return;
    GroupScope scope(mStore.get(), group);
    mStore->setValue(QStringLiteral("PrinterName"), s.mPrinterName);
    mStore->setValue(QStringLiteral("PrintCopyCount"), s.mCopyCount);
    mStore->setValue(QStringLiteral("PrintPageSizeName"), s.mPageSizeName);
    mStore->setValue(QStringLiteral("PrintPageSize"), s.mPageSize);
    mStore->setValue(QStringLiteral("PrintPageSizeUnit"), s.mPageSizeUnit);
    mStore->setValue(QStringLiteral("PrintPortraitOrientation"), s.mPortraitOrientation);
    mStore->setValue(QStringLiteral("PrintResolution"), s.mResolution);
    mStore->setValue(QStringLiteral("PrintColorProfile"), s.mColorProfile);
    mStore->setValue(QStringLiteral("PrintIntent"), s.mIntent);
    mStore->setValue(QStringLiteral("PrintWatermarkEnable"), s.mWatermarkEnabled);
    mStore->setValue(QStringLiteral("PrintWatermarkPreset"), s.mWatermarkPreset);
    mStore->setValue(QStringLiteral("PrintSharpeningPreset"), s.mSharpeningPreset);
    mStore->setValue(QStringLiteral("PrintSharpeningEnable"), s.mSharpeningEnabled);
    mStore->setValue(QStringLiteral("PrintPlatformData"), s.mPlatformData);
}

// ---- Window state ----------------------------------------------------------------------------

void SXSettings::loadMainWindowGeometry() {
    // Kept apart from load, with (-1, -1) for the position and the size when nothing is stored, so
    // a caller can tell that there is no remembered geometry.
    mMainWindowPosition = readValue<QPoint>(QStringLiteral("MainWindowPositionV4"), QString(), QPoint(-1, -1),
                                            V::toPoint, "a point");
    mMainWindowSize =
        readValue<QSize>(QStringLiteral("MainWindowSizeV4"), QString(), QSize(-1, -1), V::toSize, "a size");
    mMainWindowState = readValue<uint32_t>(QStringLiteral("MainWindowStateV4"), QString(), 2u, V::toUInt32,
                                           "a window state");
}

// Must be called by whoever changes the geometry, because writeAll does not include these keys.
// Like other writes it reaches the disk with a later sync.
void SXSettings::saveMainWindowGeometry() {
    mStore->setValue(QStringLiteral("MainWindowPositionV4"), mMainWindowPosition);
    mStore->setValue(QStringLiteral("MainWindowSizeV4"), mMainWindowSize);
    mStore->setValue(QStringLiteral("MainWindowStateV4"), static_cast<uint>(mMainWindowState));
}

// Without a provider the group is empty and the panel states fall back to one common value at the
// top level.
QString SXSettings::currentModuleGroup() const {
    return gModuleNameProvider ? gModuleNameProvider() : QString();
}

bool SXSettings::leftSidePanelExpanded() const {
    return readValue<bool>(QStringLiteral("LeftSidePanelExpanded"), currentModuleGroup(), true, V::toBool,
                           "a boolean");
}

void SXSettings::setLeftSidePanelExpanded(bool expanded) {
    // The group is that of the module current at the call, so each module remembers its panels
    // separately; writing after a switch of modules would change the other module's state.
    writeValue(QStringLiteral("LeftSidePanelExpanded"), currentModuleGroup(), expanded);
}

bool SXSettings::rightSidePanelExpanded() const {
    return readValue<bool>(QStringLiteral("RightSidePanelExpanded"), currentModuleGroup(), true, V::toBool,
                           "a boolean");
}

void SXSettings::setRightSidePanelExpanded(bool expanded) {
    writeValue(QStringLiteral("RightSidePanelExpanded"), currentModuleGroup(), expanded);
}

// One key for each combination of open panels, so the sizes used with both panels open are not
// overwritten by those of a narrower layout. With only the left panel open the key is
// SplitterSizes-Left.
QString SXSettings::mainSplitterKey() const {
    const bool left = leftSidePanelExpanded();
    const bool right = rightSidePanelExpanded();
    const char* suffix = left && right ? "-Both" : left ? "-Left" : right ? "-Right" : "-None";
    return QStringLiteral("SplitterSizes%1").arg(QString::fromLatin1(suffix));
}

QList<int> SXSettings::mainSplitterSizes() const {
    return readIntList(mainSplitterKey(),
                       {QStringLiteral("312"), QStringLiteral("400"), QStringLiteral("312")});
}

// Looks under the key of the current panel combination, so it can be true for one layout and false
// for another.
bool SXSettings::hasMainSplitterSizes() const {
    return mStore->contains(mainSplitterKey());
}

void SXSettings::setSidePanelsExpanded(const QList<int>& sizes) {
    // Left, centre and right pane: fewer sizes name no side panels.
    if (sizes.size() < 3) return;
    // The flags are stored first because mainSplitterKey reads them back. Sizes of 0, 700 and 312
    // mark the left panel closed and the right one open, and are then saved under
    // SplitterSizes-Right.
    setLeftSidePanelExpanded(sizes[0] != 0);
    setRightSidePanelExpanded(sizes[2] != 0);
    writeIntList(mainSplitterKey(), sizes);
}

QString SXSettings::filmstripSplitterKey() const {
    return QStringLiteral("SplitterSizes%1")
        .arg(filmstripExpanded() ? QStringLiteral("-Filmstrip-Open") : QStringLiteral("-Filmstrip-Closed"));
}

QList<int> SXSettings::filmstripSplitterSizes() const {
    // The default has to match the state: 160 for an open filmstrip and 0 for a closed one.
    if (filmstripExpanded())
        return readIntList(filmstripSplitterKey(), {QStringLiteral("600"), QStringLiteral("160")});
    return readIntList(filmstripSplitterKey(), {QStringLiteral("600"), QStringLiteral("0")});
}

void SXSettings::setFilmstripExpandedList(const QList<int>& sizes) {
    // The views and the filmstrip: fewer sizes say nothing of the filmstrip.
    if (sizes.size() < 2) return;
    // The flag changes before the key is built, so sizes of 760 and 0 are stored under the closed
    // key and the sizes of the open filmstrip stay as they were. Sizes can close the filmstrip
    // here but not open it.
    if (filmstripExpanded() && sizes[1] == 0) setFilmstripExpanded(false);
    writeIntList(filmstripSplitterKey(), sizes);
}

// The default of 2 is Qt::WindowMaximized.
Qt::WindowStates SXSettings::secondaryDisplayWindowState() const {
    return Qt::WindowStates(readValue<int32_t>(QStringLiteral("SecondaryDisplayWindowState"), QString(), 2,
                                               V::toInt, "a window state"));
}

void SXSettings::setSecondaryDisplayWindowState(Qt::WindowStates state) {
    // One flag is stored, the lowest that is set, and 0 when none is. A maximised and active
    // window has 2 and 8 set and is stored as 2, so being active is not kept beside another state.
    int stored = 0;
    for (int flag : {1, 2, 4, 8})
        if (state.testFlag(static_cast<Qt::WindowState>(flag))) {
            stored = flag;
            break;
        }
    mStore->setValue(QStringLiteral("SecondaryDisplayWindowState"), stored);
}

// Keys are made from the class name, so dialogs of one class share their geometry, and renaming
// the class loses it. The dialog must already have its splitters when this is called, as they are
// looked up among its children.
void SXSettings::restoreDialogGeometry(QWidget* dialog) {
    if (!dialog) return;
    const QString className = QString::fromLatin1(dialog->metaObject()->className());
    const QByteArray geometry = readValue<QByteArray>(className + QStringLiteral("Geometry"), QString(),
                                                      QByteArray(), V::toBytes, "bytes");
    if (!geometry.isEmpty()) dialog->restoreGeometry(geometry);
    for (QSplitter* splitter : dialog->findChildren<QSplitter*>()) {
        const QByteArray state =
            readValue<QByteArray>(QStringLiteral("%1SplitterState-%2").arg(className, splitter->objectName()),
                                  QString(), QByteArray(), V::toBytes, "bytes");
        if (!state.isEmpty()) splitter->restoreState(state);
    }
}

namespace {
// Gives the dialog two callbacks, one to fetch and one to store its geometry, built from a pair of
// accessors. The callbacks look up the shared settings when they run instead of holding a pointer,
// so they do not depend on the object that was there when the dialog was prepared.
void rememberIn(TessolNDRememberingDialog* dialog, QByteArray (SXSettings::*read)() const,
                void (SXSettings::*write)(const QByteArray&)) {
    if (!dialog) return;
    dialog->rememberGeometry(
        [read] {
            SXSettings* s = SXSettings::sharedInstance();
            return s ? (s->*read)() : QByteArray();
        },
        [write](const QByteArray& geometry) {
            if (SXSettings* s = SXSettings::sharedInstance()) (s->*write)(geometry);
        });
}
} // namespace

// Hooks the dialog up to its accessors and returns; the geometry is read and written later, when
// the dialog uses the callbacks. The two functions below differ only in the accessor pair they
// pass.
void SXSettings::rememberSavePresetDialog(TessolNDRememberingDialog* dialog) {
    rememberIn(dialog, &SXSettings::savePresetDlgGeometry, &SXSettings::setSavePresetDlgGeometry);
}

void SXSettings::rememberUpdatePresetDialog(TessolNDRememberingDialog* dialog) {
    rememberIn(dialog, &SXSettings::updatePresetDlgGeometry, &SXSettings::setUpdatePresetDlgGeometry);
}

void SXSettings::rememberPasteSettingsDialog(TessolNDRememberingDialog* dialog) {
    rememberIn(dialog, &SXSettings::pasteSettingsDlgGeometry, &SXSettings::setPasteSettingsDlgGeometry);
}

// The counterpart of restoreDialogGeometry and bound to the same key names. It has to run while
// the dialog and its splitters still exist, since their state is taken from the widgets.
void SXSettings::saveDialogGeometry(QWidget* dialog) {
    if (!dialog) return;
    const QString className = QString::fromLatin1(dialog->metaObject()->className());
    mStore->setValue(className + QStringLiteral("Geometry"), dialog->saveGeometry());
    for (QSplitter* splitter : dialog->findChildren<QSplitter*>())
        mStore->setValue(QStringLiteral("%1SplitterState-%2").arg(className, splitter->objectName()),
                         splitter->saveState());
}

#include "moc_sxsettings.cpp"
