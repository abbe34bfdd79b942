#pragma once
// The module framework's crop-tool interface: what the palette, the option
// bars and the modules ask of a crop tool without knowing its class. The
// crop rectangle is in image pixels at 100 % (x, y, width, height), in the
// tool's unrotated frame; the angle is the straighten angle in degrees.
//
// Signals of the implementation the connect operations name:
//   applyCropSignal()               the user applied the crop (button, Return)
//   resetCropSignal()               the user cancelled it (button, Escape)
//   cropControllerChangedSignal()   the tool's state changed (bar refreshed)
// Each connect/disconnect answers 0, or 1003 when Qt refused; disconnecting
// a null receiver answers 0.
//
// GUI thread only.

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <cstdint>

#include "vx/moduleframework/KMFCropPresets.h"
#include "vx/moduleframework/KMFToolManager.h"

class QWidget;

class KMFCropToolCtrlr : public KMFToolCtrlrBase {
public:
    using KMFToolCtrlrBase::KMFToolCtrlrBase;

    // The tool's options bar, made on first use (owned by the tool).
    virtual QWidget* optionsBar() = 0;
    // Starts a crop session over the stack's current crop.
    virtual void beginCrop(int32_t mode) = 0;
    virtual bool isCropped() = 0;
    virtual int32_t cropSessionMode() const = 0;
    virtual void setLocked(bool on) = 0;
    virtual bool isLocked() const = 0;
    virtual void toggleLock() = 0;
    virtual void setGrabCode(uint32_t code) = 0;
    virtual int32_t angleOffset() const = 0;
    virtual void setAngleOffset(int32_t degrees) = 0;
    virtual void setAspectRatio(float width, float height) = 0;
    virtual void aspectRatio(int32_t* width, int32_t* height) const = 0;
    virtual void setRotating(bool on) = 0;
    virtual bool isRotating() const = 0;
    virtual void setLevelMode(bool on) = 0;
    virtual bool isLevelMode() const = 0;
    virtual void swapWidthHeight() = 0;
    // Writes the session's crop into the stack (and the preset settings).
    virtual void commitCrop() = 0;
    virtual void optionsBarShown() = 0;
    virtual void syncPresetFromService() = 0;
    virtual void applyPreset(const QString& category, int index) = 0;
    virtual void presetInfo(QString* category, int* index) const = 0;
    virtual void setWidthFromBar(float value) = 0;
    virtual float width() const = 0;
    virtual void setHeightFromBar(float value) = 0;
    virtual float height() const = 0;
    virtual void flipWidthHeight() = 0;
    virtual void setDimensionUnits(int32_t code) = 0;
    virtual int32_t dimensionUnits() const = 0;
    virtual void setResolution(float value) = 0;
    virtual int32_t resolution() const = 0;
    virtual void setResolutionUnits(int32_t code) = 0;
    virtual int32_t resolutionUnits() const = 0;
    virtual void setLevel(bool on) = 0;
    virtual void angleChanging(double value) = 0;
    virtual void angleChanged(double value) = 0;
    virtual int32_t displayAngle() const = 0;
    virtual VXResult rotateDocumentBy(int32_t degrees) = 0;
    virtual void cancelCrop() = 0;
    virtual void applyCrop() = 0;
    virtual VXResult connectApplyCrop(QObject* receiver, const char* slot) = 0;
    virtual VXResult connectResetCrop(QObject* receiver, const char* slot) = 0;
    virtual VXResult connectCropControllerChanged(QObject* receiver, const char* slot) = 0;
    virtual VXResult disconnectApplyCrop(QObject* receiver, const char* slot) = 0;
    virtual VXResult disconnectResetCrop(QObject* receiver, const char* slot) = 0;
    virtual VXResult disconnectCropControllerChanged(QObject* receiver, const char* slot) = 0;
    virtual void setCustomPresets(const QList<KMFCropToolData>& list) = 0;
    virtual bool isManageCustomSizesEntry(const QString& category, int index) = 0;
    virtual KMFCropToolData* presetData(const QString& category, int index) = 0;
    virtual QString presetDisplayName(const QString& name) const = 0;
    virtual QString dimensionUnitName(int32_t code) const = 0;
    virtual void dimensionUnitNames(QStringList* list) const = 0;
    virtual void currentSizeInUnits(float* width, float* height, QString* unitName) = 0;
    virtual void customPresets(QList<KMFCropToolData>* list) const = 0;
    virtual void updateCustomPreset() = 0;
};
