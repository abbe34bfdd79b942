#pragma once
// The per-camera default presets: which preset of the settings service every
// unedited photo of a camera body receives. One shared table, filled at
// start-up from the stored settings ("PerCameraDefaultSettings", an indented
// JSON document) and from the cameras the catalog has seen, edited through
// SXPerCameraDefaultView on copies and replaced wholesale when the
// preferences are accepted.
//
// Threads: the table is read from the GUI thread, the whole-catalog pass, the
// catalog listener and the reset of photo settings. Every read and change of
// the table holds mMutex for the walk or the single insertion only; no
// service is called while it is held. loadPreferences, initialize and
// persistPerCameraDefaultSettings touch the settings object and belong to the
// GUI thread.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include "vx/framework/VXExploreKey.h"
#include "vx/framework/VXNDService.h"
#include "vx/framework/VXQtPerCameraDefaultSettingsForCamera.h"

class VXExploreBaseItem;

class SXPerCameraDefaultSettings : public QObject {
    Q_OBJECT
public:
    // The settings key and the members of the stored document.
    static constexpr const char* kSettingsKey = "PerCameraDefaultSettings";
    static constexpr const char* kVersion = "version";
    static constexpr const char* kCameraArray = "camera_array";
    static constexpr const char* kCameraName = "camera_name";
    static constexpr const char* kCameraSN = "camera_sn";
    static constexpr const char* kPresetUuid = "preset_uuid";
    static constexpr const char* kFileTypes = "file_types";

    // Made on first use (on the GUI thread, before any worker asks) with an
    // empty table; never destroyed.
    static SXPerCameraDefaultSettings* sharedInstance();

    // Where the stored document and the catalog's cameras come from. The
    // defaults read the shared settings object and the shared catalog
    // service; tests put their own in. Each setter with an empty function
    // restores its default.
    using CameraListSource = std::function<QStringList()>;
    using StoreReader = std::function<QByteArray()>;
    using StoreWriter = std::function<void(const QByteArray&)>;
    void setCameraListSource(CameraListSource source);
    void setStore(StoreReader reader, StoreWriter writer);

    // loadPreferences, then loadNewCameras.
    void initialize();
    // Rebuilds the table from the stored document; with nothing stored the
    // table is empty (initialize then adds the catalog's cameras).
    void loadPreferences();
    // Adds the catalog's cameras that have no row of any file type yet.
    void loadNewCameras();
    void clear();
    // True while the table holds any row, with or without a preset.
    bool isFeatureEnabled() const;

    // The key's preset; a row without one falls back to the camera's
    // "both" row. Null when none.
    VXNDServiceUuid getPresetUUidForCameraKey(const ECameraSettingsKey& key) const;
    // The camera key of a catalog photo: raw and DNG photos are file type 0,
    // JPEG 1; other photos, photos without metadata and unreadable ones get
    // the empty key (empty model).
    ECameraSettingsKey cameraKeyForPhoto(const VXExploreKey& key) const;
    // A copy of the preset the photo's camera row names, or none.
    VXNDPresetOwner presetForPhoto(VXExploreBaseItem* item) const;
    VXNDPresetOwner presetForPhotoGuid(const QString& guid) const;

    // New copies of the rows (the catalog's new cameras added first), in
    // natural order of the camera model. The caller owns them.
    QList<VXQtPerCameraDefaultSettingsForCamera*> getPerCameraSettingsForView();
    // Replaces the table with copies of the rows that have a model and a
    // preset; the first of equal keys wins. The caller keeps the list.
    void setPerCameraDefaultSettingsToApply(const QList<VXQtPerCameraDefaultSettingsForCamera*>& rows);
    // Writes the table as the stored document and has the settings object
    // write its values out.
    void persistPerCameraDefaultSettings();

    // The table as the stored document would hold it (tests, the editor).
    QByteArray storedForm() const;
    // The row count (tests and the log).
    int count() const;

private:
    SXPerCameraDefaultSettings();
    ~SXPerCameraDefaultSettings() override;

    QStringList catalogCameras() const;
    // Files the row under its own key unless the key is taken; takes it.
    bool insertLocked(std::unique_ptr<VXQtPerCameraDefaultSettingsForCamera> row);
    VXNDPresetOwner presetForCameraKey(const ECameraSettingsKey& key) const;

    // A plain mutex the thread checkers see through (Qt's own locking is
    // outside their view); never held while a service is called.
    mutable std::mutex mMutex;
    std::map<ECameraSettingsKey, std::unique_ptr<VXQtPerCameraDefaultSettingsForCamera>> mTable;
    CameraListSource mCameraSource;
    StoreReader mStoreReader;
    StoreWriter mStoreWriter;
};
