#include "vx/framework/VXQtPerCameraDefaultSettingsForCamera.h"

VXNDServiceUuid QStringToNdServiceUuid(const QString& text) {
    // QUuid reads both the braced and the plain form; it answers null for
    // anything else, which callers take as "no preset".
    return QUuid(text.trimmed());
}

QString ndServiceUuidToQString(const VXNDServiceUuid& uuid) {
    // The settings service files presets under the plain lower-case form.
    return uuid.isNull() ? QString() : uuid.toString(QUuid::WithoutBraces);
}

VXQtPerCameraDefaultSettingsForCamera::VXQtPerCameraDefaultSettingsForCamera(
    const QString& cameraModel, const QString& cameraSerialNumber, const QString& presetUuid,
    EPerCameraFileType fileType)
    : mCameraModel(cameraModel), mCameraSerialNumber(cameraSerialNumber), mPresetUuid(presetUuid),
      mFileType(fileType) {}

VXQtPerCameraDefaultSettingsForCamera* VXQtPerCameraDefaultSettingsForCamera::copy() const {
    return new VXQtPerCameraDefaultSettingsForCamera(*this);
}

ECameraSettingsKey VXQtPerCameraDefaultSettingsForCamera::makeKey() const {
    return ECameraSettingsKey{mCameraModel, mCameraSerialNumber, mFileType};
}

VXNDServiceUuid VXQtPerCameraDefaultSettingsForCamera::getPresetUuid() const {
    return QStringToNdServiceUuid(mPresetUuid);
}
