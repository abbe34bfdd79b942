/*
 * Ties a preset's UUID text to a camera model, serial number and file type; those three make up
 * the key, and the preset stays out of it.
 */
#include "vx/framework/VXQtPerCameraDefaultSettingsForCamera.h"

VXQtPerCameraDefaultSettingsForCamera::VXQtPerCameraDefaultSettingsForCamera(
    const QString& cameraModel, const QString& cameraSerialNumber, const QString& presetUuid,
    EPerCameraFileType fileType)
    : mCameraModel(cameraModel), mCameraSerialNumber(cameraSerialNumber), mPresetUuid(presetUuid),
      mFileType(fileType) {}

// Allocates with new, so the result is the caller's to dispose of.
VXQtPerCameraDefaultSettingsForCamera* VXQtPerCameraDefaultSettingsForCamera::copy() const {
    return new VXQtPerCameraDefaultSettingsForCamera(*this);
}

ECameraSettingsKey VXQtPerCameraDefaultSettingsForCamera::makeKey() const {
    return ECameraSettingsKey{mCameraModel, mCameraSerialNumber, mFileType};
}

// Parsed from the stored text on each call; the constructor doesn't check that text.
VXNDServiceUuid VXQtPerCameraDefaultSettingsForCamera::getPresetUuid() const {
    return QStringToNdServiceUuid(mPresetUuid);
}
