#pragma once
// One row of the per-camera default presets: a camera body (model and serial
// number as the catalog reports them), the file types the row covers and the
// preset those photos receive before anybody edits them. Rows are plain
// values; whoever holds the table copies them instead of sharing them.
//
// Preset identifiers have two forms: the text form rows and stored settings
// keep, and the settings service's form (a QUuid; null for none), which is
// what the service is asked with.

#include <QString>
#include <QUuid>

#include <cstdint>
#include <tuple>

#include "vx/framework/VXNDServiceUuid.h"

// Which photos of a camera a row covers.
enum EPerCameraFileType : int32_t {
    kPerCameraFileTypeRaw = 0,  // raw photos, DNG included
    kPerCameraFileTypeJpeg = 1, // JPEG photos
    kPerCameraFileTypeBoth = 2, // the camera's fallback for either kind
};

// The key a row is filed under. Keys compare field by field, so ("AB", "C")
// and ("A", "BC") are different bodies.
struct _tagECameraSettingsKey {
    QString cameraModel;
    QString cameraSerialNumber;
    EPerCameraFileType fileType = kPerCameraFileTypeRaw;

    bool operator==(const _tagECameraSettingsKey& o) const {
        return cameraModel == o.cameraModel && cameraSerialNumber == o.cameraSerialNumber &&
               fileType == o.fileType;
    }
    bool operator!=(const _tagECameraSettingsKey& o) const { return !(*this == o); }
    bool operator<(const _tagECameraSettingsKey& o) const {
        return std::tie(cameraModel, cameraSerialNumber, fileType) <
               std::tie(o.cameraModel, o.cameraSerialNumber, o.fileType);
    }
};
using ECameraSettingsKey = _tagECameraSettingsKey;

class VXQtPerCameraDefaultSettingsForCamera {
public:
    VXQtPerCameraDefaultSettingsForCamera(const QString& cameraModel, const QString& cameraSerialNumber,
                                          const QString& presetUuid, EPerCameraFileType fileType);

    // A new heap copy the caller owns.
    VXQtPerCameraDefaultSettingsForCamera* copy() const;
    ECameraSettingsKey makeKey() const;

    QString getCameraModel() const { return mCameraModel; }
    QString getCameraSerialNumber() const { return mCameraSerialNumber; }
    // The preset in the service's form; null when the row has none or its
    // text is not an identifier.
    VXNDServiceUuid getPresetUuid() const;
    // The preset as the row keeps it (empty for none).
    QString getPresetUuidText() const { return mPresetUuid; }
    void setPresetUuidText(const QString& uuid) { mPresetUuid = uuid; }
    EPerCameraFileType getFileType() const { return mFileType; }
    void setFileType(EPerCameraFileType fileType) { mFileType = fileType; }

private:
    QString mCameraModel;
    QString mCameraSerialNumber;
    QString mPresetUuid;
    EPerCameraFileType mFileType;
};
