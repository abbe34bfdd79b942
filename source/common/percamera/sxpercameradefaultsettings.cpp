#include "sxpercameradefaultsettings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <algorithm>
#include <string>

#include "sxsettings.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreMetadataModel.h"
#include "vx/framework/VXExploreService.h"
#include "vx/imageformats/VXImageFormat.h"
#include "vx/widgets/TessolMenus.h"

namespace {

const QString kSeparator = QStringLiteral("||");

using Row = VXQtPerCameraDefaultSettingsForCamera;

// The catalog's camera texts to use: trimmed, empty ones dropped, each once.
QStringList trimStringList(const QStringList& list) {
    QStringList out;
    QSet<QString> seen;
    for (const QString& text : list) {
        const QString t = text.trimmed();
        if (t.isEmpty() || seen.contains(t)) continue;
        seen.insert(t);
        out.append(t);
    }
    return out;
}

// "model||serial" split into exactly two parts (empty parts kept); false
// for any other text.
bool splitCamera(const QString& text, QString* model, QString* serial) {
    const QStringList parts = text.split(kSeparator, Qt::KeepEmptyParts);
    if (parts.size() != 2) return false;
    *model = parts[0];
    *serial = parts[1];
    return true;
}

EPerCameraFileType fileTypeFromInt(int value) {
    // A stored value outside the three kinds would file rows no photo can
    // match; it reads as raw like a missing one.
    switch (value) {
    case kPerCameraFileTypeJpeg:
        return kPerCameraFileTypeJpeg;
    case kPerCameraFileTypeBoth:
        return kPerCameraFileTypeBoth;
    default:
        return kPerCameraFileTypeRaw;
    }
}

bool hasExtensionOf(const VXQtPath& path, int32_t formatType) {
    const std::string ext = path.extension().toLower().toStdString();
    if (ext.empty()) return false;
    const std::vector<std::string> exts = VXImageFormatDescGetExtensionsByType(formatType);
    return std::find(exts.begin(), exts.end(), ext) != exts.end();
}

// Asks the settings service for a preset; "not found" and "cancelled" are
// answers, not faults.
VXNDPresetOwner presetCopy(const VXNDServiceUuid& uuid) {
    VXNDPresetOwner preset;
    if (uuid.isNull()) return preset;
    VXNDService* nd = VXNDService::sharedInstanceAddRef();
    if (!nd) return preset;
    const VXResult err = nd->getPresetCopy(ndServiceUuidToQString(uuid), preset.out());
    nd->Release();
    if (err && err != kVXErrNotFound && err != kVXErrCancelled) VX_LOG_EVENT(err);
    if (err) preset.reset();
    return preset;
}

} // namespace

SXPerCameraDefaultSettings* SXPerCameraDefaultSettings::sharedInstance() {
    // Lives to the end of the process: workers may still ask while the
    // application goes down.
    static SXPerCameraDefaultSettings* instance = new SXPerCameraDefaultSettings();
    return instance;
}

SXPerCameraDefaultSettings::SXPerCameraDefaultSettings() = default;
SXPerCameraDefaultSettings::~SXPerCameraDefaultSettings() = default;

void SXPerCameraDefaultSettings::setCameraListSource(CameraListSource source) {
    mCameraSource = std::move(source);
}

void SXPerCameraDefaultSettings::setStore(StoreReader reader, StoreWriter writer) {
    mStoreReader = std::move(reader);
    mStoreWriter = std::move(writer);
}

QStringList SXPerCameraDefaultSettings::catalogCameras() const {
    if (mCameraSource) return trimStringList(mCameraSource());
    VXExploreService* catalog = VXExploreService::sharedInstanceAddRef();
    if (!catalog) return {};
    QStringList cameras;
    VXExploreMetadataModel model(catalog);
    if (VXResult err = model.cameraSNs(&cameras); err && err != kVXErrCancelled) cameras.clear();
    catalog->Release();
    return trimStringList(cameras);
}

void SXPerCameraDefaultSettings::initialize() {
    loadPreferences();
    loadNewCameras();
}

bool SXPerCameraDefaultSettings::insertLocked(std::unique_ptr<Row> row) {
    const ECameraSettingsKey key = row->makeKey();
    return mTable.emplace(key, std::move(row)).second;
}

void SXPerCameraDefaultSettings::loadPreferences() {
    clear();
    const QByteArray stored =
        mStoreReader ? mStoreReader() : SXSettings::sharedInstance()->perCameraDefaultSettings();
    // Nothing stored yet: the rows start from the catalog's cameras, which
    // the caller's loadNewCameras adds.
    if (stored.isEmpty()) return;
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(stored, &parseError);
    const QJsonObject root = doc.object();
    if (!root.contains(QLatin1String(kCameraArray))) {
        // Damaged or foreign text: start from the catalog's cameras (the
        // caller's loadNewCameras) rather than guess at the rows.
        VX_LOG_EVENT(kVXErrUnreadable);
        return;
    }
    const QJsonArray cameras = root.value(QLatin1String(kCameraArray)).toArray();
    for (const QJsonValue& value : cameras) {
        const QJsonObject camera = value.toObject();
        const QString model = camera.value(QLatin1String(kCameraName)).toString();
        const QString serial = camera.value(QLatin1String(kCameraSN)).toString();
        QString presetUuid = camera.value(QLatin1String(kPresetUuid)).toString();
        // Stored as decimal text; a number or anything else reads as 0.
        EPerCameraFileType fileType =
            fileTypeFromInt(camera.value(QLatin1String(kFileTypes)).toString().toInt(nullptr, 10));
        if (!presetUuid.isEmpty()) {
            // A preset deleted since (or never a preset) leaves the camera
            // without one.
            if (!presetCopy(QStringToNdServiceUuid(presetUuid))) {
                presetUuid.clear();
                fileType = kPerCameraFileTypeRaw;
            }
        }
        std::lock_guard<std::mutex> lock(mMutex);
        insertLocked(std::make_unique<Row>(model, serial, presetUuid, fileType));
    }
}

void SXPerCameraDefaultSettings::loadNewCameras() {
    const QStringList cameras = catalogCameras();
    std::lock_guard<std::mutex> lock(mMutex);
    for (const QString& text : cameras) {
        QString model, serial;
        if (text.isEmpty() || !splitCamera(text, &model, &serial)) continue;
        // Keys are ordered by model, serial, type: the camera's rows of any
        // type sit together from its raw key on.
        auto it = mTable.lower_bound(ECameraSettingsKey{model, serial, kPerCameraFileTypeRaw});
        if (it != mTable.end() && it->first.cameraModel == model && it->first.cameraSerialNumber == serial)
            continue;
        insertLocked(std::make_unique<Row>(model, serial, QString(), kPerCameraFileTypeRaw));
    }
}

void SXPerCameraDefaultSettings::clear() {
    std::lock_guard<std::mutex> lock(mMutex);
    mTable.clear();
}

bool SXPerCameraDefaultSettings::isFeatureEnabled() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return !mTable.empty();
}

int SXPerCameraDefaultSettings::count() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return int(mTable.size());
}

VXNDServiceUuid SXPerCameraDefaultSettings::getPresetUUidForCameraKey(const ECameraSettingsKey& key) const {
    if (key.cameraModel.isEmpty()) return {};
    std::lock_guard<std::mutex> lock(mMutex);
    auto it = mTable.find(key);
    if (it != mTable.end()) {
        const VXNDServiceUuid uuid = it->second->getPresetUuid();
        if (!uuid.isNull()) return uuid;
    }
    auto both =
        mTable.find(ECameraSettingsKey{key.cameraModel, key.cameraSerialNumber, kPerCameraFileTypeBoth});
    return both != mTable.end() ? both->second->getPresetUuid() : VXNDServiceUuid();
}

ECameraSettingsKey SXPerCameraDefaultSettings::cameraKeyForPhoto(const VXExploreKey& key) const {
    ECameraSettingsKey cameraKey;
    VXExploreService* catalog = VXExploreService::sharedInstanceAddRef();
    if (!catalog) return cameraKey;
    VXExplorePhoto* photo = nullptr;
    const VXResult err = catalog->readPhotoCopy(key, &photo);
    catalog->Release();
    if (err) {
        if (err != kVXErrCancelled) VX_LOG_EVENT(err);
        return cameraKey;
    }
    if (!photo) return cameraKey;
    bool hasMetadata = false;
    VXExploreMetadata metadata;
    VXQtPath path;
    {
        VXExploreItemLocker locker(photo);
        hasMetadata = photo->hasMetadata();
        metadata = photo->metadata();
        path = photo->path();
    }
    photo->Release();
    if (!hasMetadata) return cameraKey;
    if (hasExtensionOf(path, kVXImageFormatCameraRaw) || hasExtensionOf(path, kVXImageFormatDNG))
        cameraKey.fileType = kPerCameraFileTypeRaw;
    else if (hasExtensionOf(path, kVXImageFormatJPEG))
        cameraKey.fileType = kPerCameraFileTypeJpeg;
    else
        return cameraKey; // TIFF, PSD, PNG, HEIC...: no camera key
    cameraKey.cameraModel = metadata.model;
    cameraKey.cameraSerialNumber = VXExploreMetadataModel::cameraSerialNumber(metadata);
    return cameraKey;
}

VXNDPresetOwner SXPerCameraDefaultSettings::presetForCameraKey(const ECameraSettingsKey& key) const {
    if (key.cameraModel.isEmpty()) return {};
    const VXNDServiceUuid uuid = getPresetUUidForCameraKey(key);
    if (uuid.isNull()) return {};
    return presetCopy(uuid);
}

VXNDPresetOwner SXPerCameraDefaultSettings::presetForPhoto(VXExploreBaseItem* item) const {
    if (!item) return {};
    return presetForCameraKey(cameraKeyForPhoto(item->key()));
}

VXNDPresetOwner SXPerCameraDefaultSettings::presetForPhotoGuid(const QString& guid) const {
    if (guid.isEmpty() || !isFeatureEnabled()) return {};
    VXExploreService* catalog = VXExploreService::sharedInstanceAddRef();
    if (!catalog) {
        VX_LOG_EVENT(kVXErrNoCatalogService);
        return {};
    }
    VXExploreKey key;
    const VXResult err = catalog->keyForGuid(guid, &key);
    catalog->Release();
    if (err) {
        if (err != kVXErrCancelled) VX_LOG_EVENT(err);
        return {};
    }
    if (!key.isValid()) {
        VX_LOG_EVENT(kVXErrNotFound);
        return {};
    }
    return presetForCameraKey(cameraKeyForPhoto(key));
}

QList<VXQtPerCameraDefaultSettingsForCamera*> SXPerCameraDefaultSettings::getPerCameraSettingsForView() {
    loadNewCameras();
    QList<Row*> rows;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        for (const auto& entry : mTable)
            rows.append(entry.second->copy());
    }
    std::stable_sort(rows.begin(), rows.end(), [](const Row* a, const Row* b) {
        return VXWidgetsCompareStrings(a->getCameraModel(), b->getCameraModel()) < 0;
    });
    return rows;
}

void SXPerCameraDefaultSettings::setPerCameraDefaultSettingsToApply(const QList<Row*>& rows) {
    // The new table is built aside and swapped in at once, so a photo looked
    // up meanwhile (catalog listener, reset) sees the old table or the new
    // one, never an empty one.
    std::map<ECameraSettingsKey, std::unique_ptr<Row>> table;
    for (const Row* row : rows) {
        if (!row || row->getCameraModel().isEmpty() || row->getPresetUuidText().isEmpty()) continue;
        std::unique_ptr<Row> copy(row->copy());
        const ECameraSettingsKey key = copy->makeKey();
        table.emplace(key, std::move(copy));
    }
    std::lock_guard<std::mutex> lock(mMutex);
    mTable.swap(table);
    // The old rows go when `table` does, after the lock is released.
}

QByteArray SXPerCameraDefaultSettings::storedForm() const {
    QJsonArray cameras;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        for (const auto& entry : mTable) {
            const Row* row = entry.second.get();
            QJsonObject camera;
            camera.insert(QLatin1String(kCameraName), row->getCameraModel());
            camera.insert(QLatin1String(kCameraSN), row->getCameraSerialNumber());
            // Rows keep the text as it was chosen or read; the stored form is
            // the service's own, so equal presets are written alike.
            const VXNDServiceUuid uuid = row->getPresetUuid();
            camera.insert(QLatin1String(kPresetUuid),
                          uuid.isNull() ? row->getPresetUuidText() : ndServiceUuidToQString(uuid));
            camera.insert(QLatin1String(kFileTypes), QString::number(int(row->getFileType())));
            cameras.append(camera);
        }
    }
    QJsonObject root;
    root.insert(QLatin1String(kVersion), QStringLiteral("1.0"));
    root.insert(QLatin1String(kCameraArray), cameras);
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

void SXPerCameraDefaultSettings::persistPerCameraDefaultSettings() {
    const QByteArray data = storedForm();
    if (mStoreWriter) {
        mStoreWriter(data);
        return;
    }
    SXSettings* settings = SXSettings::sharedInstance();
    settings->setPerCameraDefaultSettings(data);
    settings->writeAll();
}

#include "moc_sxpercameradefaultsettings.cpp"
