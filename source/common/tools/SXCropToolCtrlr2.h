#pragma once
// The crop tool: keeps the crop rectangle and the straighten angle of the
// open photo while the user edits them, shows them through its crop layer,
// talks to its options bar and to the shared crop-presets service, and
// writes the finished crop into the edit stack's crop bundle.
//
// Two clients drive it: the tool palette (begin a session when the tool
// becomes current, commit when another tool is chosen) and the resize
// module's controller, which switches the tool to the Legacy settings keys
// and to its own undo commands (mLegacySettings = true, mPushesUndo = false),
// restores its saved crop with setCropState, commits it and reads the state
// back (cropRect, angle, anchorRect, targetSize, isLocked, cropMode,
// presetInfo, dimensionUnits, resolution, resolutionUnits). The tool tells
// its clients through its signals (connectApplyCrop, connectResetCrop,
// connectAboutToApplyCrop, connectCropControllerChanged); it never calls a
// module controller itself.
//
// Rectangles are in image pixels at 100 % in the tool's unrotated frame;
// the angle turns the photo about the rectangle's centre. Values that are
// not finite (a NaN from a typed field or a preset file) are refused and
// leave the state as it was.
//
// GUI thread only.

#include <QPointF>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>

#include "SXToolCtrlr2.h"
#include "vx/framework/VXCoreStackBundles.h"
#include "vx/framework/VXCoreStackCtrlr.h"
#include "vx/framework/VXCoreStackDocCtrlr.h"
#include "vx/framework/VXCoreViewCropLayer.h"
#include "vx/moduleframework/KMFCropToolCtrlr.h"

class KMFUndoStack;
class PCStackCmdBundleCrop;
class QKeyEvent;
class QMouseEvent;
class SXCropOptionsBar;

class SXCropToolCtrlr2 : public SXLayerTool<KMFCropToolCtrlr>, public VXCoreCropLayerDelegate {
    Q_OBJECT
public:
    // The stack's rectangle while it holds no crop yet.
    static constexpr VXRectF kNoCropRect{-500000.0f, -500000.0f, 1000000.0f, 1000000.0f};

    SXCropToolCtrlr2();

    // ---- Tool base ----
    VXCoreViewController* viewController() const override;
    VXResult Init(KMFCursorChanger* cursorChanger, KMFHost* host, VXCoreViewController* controller) override;
    void ResetState() override { resetCropState(false, true); }
    void ResetState2(bool skipOrientation) override { resetCropState(skipOrientation, true); }
    void OrderIn() override;
    void OrderOut() override;
    bool ShouldHideOnLeave() const override { return false; }
    bool SupportsZoom() const override { return false; }
    bool SupportsPan() const override { return false; }
    bool NeedsCommit() const override { return true; }
    bool DrawsOwnPointer() const override { return false; }
    void UpdateCursor() override;
    QObject* UndoStack() const override;

    // ---- Crop interface ----
    QWidget* optionsBar() override;
    void beginCrop(int32_t mode) override;
    bool isCropped() override;
    int32_t cropSessionMode() const override { return mSessionMode; }
    void setLocked(bool on) override;
    bool isLocked() const override { return mLocked; }
    void toggleLock() override { setLocked(!isLocked()); }
    void setGrabCode(uint32_t code) override;
    int32_t angleOffset() const override { return mAngleOffset; }
    void setAngleOffset(int32_t degrees) override;
    void setAspectRatio(float width, float height) override;
    void aspectRatio(int32_t* width, int32_t* height) const override;
    void setRotating(bool on) override;
    bool isRotating() const override;
    void setLevelMode(bool on) override;
    bool isLevelMode() const override;
    void swapWidthHeight() override { swapTargetSize(false); }
    void commitCrop() override;
    void optionsBarShown() override { refreshOptionsBar(); }
    void syncPresetFromService() override;
    void applyPreset(const QString& category, int index) override {
        loadPreset(category, index, false, false);
    }
    void presetInfo(QString* category, int* index) const override;
    void setWidthFromBar(float value) override;
    float width() const override;
    void setHeightFromBar(float value) override;
    float height() const override;
    void flipWidthHeight() override;
    void setDimensionUnits(int32_t code) override;
    int32_t dimensionUnits() const override { return mDimensionUnits; }
    void setResolution(float value) override;
    int32_t resolution() const override { return mResolution; }
    void setResolutionUnits(int32_t code) override { mResolutionUnits = code; }
    int32_t resolutionUnits() const override { return mResolutionUnits; }
    void setLevel(bool on) override { setLevelMode(on); }
    void angleChanging(double value) override;
    void angleChanged(double value) override;
    int32_t displayAngle() const override { return int32_t(mAngle - float(mAngleOffset)); }
    VXResult rotateDocumentBy(int32_t degrees) override { return rotateDocument(degrees == 90 ? 2 : 3); }
    void cancelCrop() override { emit resetCropSignal(); }
    void applyCrop() override;
    VXResult connectApplyCrop(QObject* receiver, const char* slot) override;
    VXResult connectResetCrop(QObject* receiver, const char* slot) override;
    VXResult connectCropControllerChanged(QObject* receiver, const char* slot) override;
    VXResult disconnectApplyCrop(QObject* receiver, const char* slot) override;
    VXResult disconnectResetCrop(QObject* receiver, const char* slot) override;
    VXResult disconnectCropControllerChanged(QObject* receiver, const char* slot) override;
    VXResult connectAboutToApplyCrop(QObject* receiver, const char* slot);
    VXResult disconnectAboutToApplyCrop(QObject* receiver, const char* slot);
    void setCustomPresets(const QList<KMFCropToolData>& list) override;
    bool isManageCustomSizesEntry(const QString& category, int index) override;
    KMFCropToolData* presetData(const QString& category, int index) override;
    QString presetDisplayName(const QString& name) const override {
        return KMFCropPresets::GetPresetName(name);
    }
    QString dimensionUnitName(int32_t code) const override {
        return KMFCropPresets::GetDimensionUnitName(code);
    }
    void dimensionUnitNames(QStringList* list) const override;
    void currentSizeInUnits(float* width, float* height, QString* unitName) override;
    void customPresets(QList<KMFCropToolData>* list) const override;
    void updateCustomPreset() override;

    // ---- Own ----
    void setStackCtrlr(VXCoreStackCtrlr* controller) { mStackCtrlr = controller; }
    // The module's undo stack a session's "Crop" step goes to (not owned;
    // with mPushesUndo).
    void setUndoStack(KMFUndoStack* stack);
    // The step of the running session, pushed by commitCrop (null outside
    // a session or where the tool pushes nothing).
    PCStackCmdBundleCrop* pendingCropCommand() const { return mPendingCrop; }
    // A session's rectangle, angle, sizes and pending step belong to the
    // photo it began on: another document (or none) ends them unwritten
    // (clearSession), so the next photo starts the tool from its own crop.
    void setDocCtrlr(VXCoreStackDocCtrlr* controller);
    // Forgets the running session without touching any stack: no step is
    // pushed, the frame is empty until the next beginCrop.
    void clearSession();
    // Whether beginCrop started a session that no commit or clear has ended.
    bool inSession() const { return mSessionMode >= 0; }
    VXCoreStackCtrlr* stackCtrlr() const { return mStackCtrlr; }
    VXCoreStackDocCtrlr* docCtrlr() const { return mDocCtrlr; }
    void setOptionsBar(QWidget* widget);
    SXCropOptionsBar* cropOptionsBar() const;
    void refreshOptionsBar();
    // The presets service (the process-wide one unless a test gave another).
    void setPresetsService(KMFCropPresets* service);
    KMFCropPresets* presetsService() const { return mPresets; }
    VXCoreViewCropLayer* cropLayer() const;

    // What the resize module's controller and the palette read and restore.
    VXRectF cropRect() const { return mCropRect; }
    float angle() const { return mAngle; }
    VXRectF anchorRect() const { return mAnchorRect; }
    QPointF targetSize() const { return QPointF(mTargetWidth, mTargetHeight); }
    int32_t cropMode() const { return mCropMode; }
    bool isFlipped() const { return mFlipped; }
    void resetCrop() { resetCropState(false, false); }
    void setCropRect(const VXRectF& rect);
    void setAngle(float degrees);
    // Sets the whole state (a saved crop record); false when a value is not
    // finite (nothing changes then).
    bool setCropState(float angle, const VXRectF& rect, const VXRectF& anchor, float width, float height,
                      int32_t dimensionUnits, int32_t resolution, int32_t resolutionUnits, bool locked,
                      int32_t cropMode, const QString& presetCategory, int32_t presetIndex);
    void setCropToolMode(bool on) { mCropToolMode = on; }
    bool cropToolMode() const { return mCropToolMode; }
    // 2 clockwise, 3 counter-clockwise.
    VXResult rotateDocument(int32_t direction);
    bool rotatingDocument() const { return mRotatingDocument; }
    uint32_t grabCode() const { return mGrabCode; }

    // Geometry shared with the input handling (and its tests).
    float toPixels(float value, float base) const;
    float toUnits(float value, float base) const;
    VXRectF fitAspectRect(const VXRectF& rect) const;
    VXRectF constrainCropRect(const VXRectF& rect, const VXRectF& anchor, const VXRectF& fallback,
                              float angle, bool strict);

    // The modifier keys at the moment of a call (tests answer for the
    // keyboard).
    using ModifierSource = std::function<Qt::KeyboardModifiers()>;
    void setModifierSource(ModifierSource source) { mModifiers = std::move(source); }

    // Whether the tool reads and writes the Legacy settings keys, and
    // whether its commit pushes an undo command of its own.
    bool mCropToolMode = false;
    bool mLegacySettings = false;
    bool mPushesUndo = true;

signals:
    void aboutToApplyCropSignal();
    void applyCropSignal();
    void resetCropSignal();
    void cropControllerChangedSignal();

public slots:
    void UpdatePresets();
    // While a session is open, a change of the document's crop made by
    // anything but the session (an undo, a redo, a History click, a reset)
    // starts the session again from the document's crop.
    void followDocumentCrop();

protected:
    ~SXCropToolCtrlr2() override;
    void cropLayerHitChanged(VXCoreViewCropLayer* layer, uint32_t code) override;

private:
    void initDefaults();
    void resetCropState(bool skipOrientation, bool fitView);
    void selectFreeformPreset();
    void loadPreset(const QString& category, int index, bool flipped, bool keepRect);
    void setWidth(float value);
    void setHeight(float value);
    void setTargetSide(float value, bool horizontal);
    void setSideFromBar(float value, bool horizontal);
    void swapTargetSize(bool keepRect);
    void centreViewOnCrop();
    // After a quarter turn of the photo whose image rectangle was `before`.
    void turnFrame(bool clockwise, const VXRectF& before);
    void storeRect(const VXRectF& rect);
    bool framesDocument() const;
    VXRectF origImageRect() const;
    VXRectF filteredImageRect() const;
    VXCoreStackCropState stackCropInfo() const;
    VXResult setStackCropInfo(const VXCoreStackCropState& state);
    VXRectF stackToTool(const VXRectF& rect, float angle) const;
    VXRectF toolToStack(const VXRectF& rect, float angle) const;
    Qt::KeyboardModifiers modifiers() const;
    float magnification() const;
    // Whether the view pans to the crop's centre after each drag step
    // (zoomed in); a fitted view stays.
    bool viewFollowsCrop() const;

    // Input (the crop layer's callbacks).
    void mouseEvent(QMouseEvent* event);
    void keyEvent(QKeyEvent* event);
    void dragTo(const QPointF& p);
    void releaseAt(const QPointF& p);
    void keyPress(QKeyEvent* event);
    void keyRelease(QKeyEvent* event);
    void rotateBy(float degrees);
    void applyAngle(double value);
    void nudge(float dx, float dy);

    QPointer<SXCropOptionsBar> mOptionsBar;
    VXCoreStackCtrlr* mStackCtrlr = nullptr;
    VXCoreStackDocCtrlr* mDocCtrlr = nullptr;
    uint32_t mGrabCode = 0;
    int32_t mAngleOffset = 0;
    VXRectF mAnchorRect = kNoCropRect;
    int32_t mDocResolutionX = 300;
    int32_t mDocResolutionY = 300;
    int32_t mDocDensityUnits = 1;
    int32_t mResolutionUnits = 1;
    int32_t mDimensionUnits = 100;
    VXRectF mCropRect;
    float mAngle = 0;
    int32_t mResolution = 300;
    int32_t mSessionMode = -1;
    int32_t mCropMode = 0;
    float mAspectWidth = 0;
    float mAspectHeight = 0;
    float mTargetWidth = 0;
    float mTargetHeight = 0;
    bool mSavedLock = false;
    bool mLocked = false;
    bool mShiftLock = false;
    bool mAltRotate = false;
    bool mSliderDrag = false;
    QPointer<KMFCropPresets> mPresets;
    QString mPresetCategory;
    int32_t mPresetIndex = 0;
    bool mFlipped = false;
    bool mMouseDown = false;
    QPointF mCurrentPoint;
    QPointF mPressPoint;
    int32_t mStartOrientation = 1;
    bool mRotatingDocument = false;
    ModifierSource mModifiers;
    QPointer<KMFUndoStack> mUndoStack;
    PCStackCmdBundleCrop* mPendingCrop = nullptr;
    void dropPendingCrop();
    void pushPendingCrop();
    // The crop as the bundle holds it, with "no crop" in one form.
    VXCoreStackCropState committedCrop() const;
    VXCoreStackCropState mStartCrop{};
    // The document's crop as the session last saw or wrote it (the bundle
    // compared by identity only: an undo may put back another object).
    void noteDocumentCrop();
    const void* mSeenBundle = nullptr;
    VXCoreStackBundleCrop::SessionState mSeenCrop{};
    bool mPushingCrop = false;
};
