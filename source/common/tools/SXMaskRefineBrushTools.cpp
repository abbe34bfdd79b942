/*
 * Turns the stored mode, size and amount of the blur and chisel brushes into the values a stroke
 * or a whole-mask pass works with. The shared base class holds the control flow and asks its two
 * subclasses for their settings through the stored... accessors and storeSize. A change from the
 * bar is written to the settings first; the live mode is then read back from them, and
 * refreshOptionsBar shows the stored values. applyToEntireMask takes the same amount and mode past
 * the stroke machinery, straight to a mask command.
 */
#include "SXMaskRefineBrushTools.h"

#include <QMetaObject>

#include <algorithm>

#include "sxsettings.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXCoreView.h"
#include "vx/framework/VXCoreViewController.h"
#include "vx/moduleframework/KMFUndoStack.h"
#include "vx/widgets/TessolToolOptionsBars.h"

// ---- Both ------------------------------------------------------------------------------

SXMaskRefineBrushToolCtrlr2::SXMaskRefineBrushToolCtrlr2() {
    mAltTogglesMode = true;
    mEraserTogglesMode = true;
    // A pen's pressure sets the size (their bars have no switch for it).
    mPressureControlsSize = true;
}

// The settings may have changed since the tool was last current, so mode and size are loaded
// again. The size goes to the base class's setSize, because this class's own would write it back
// to the settings.
void SXMaskRefineBrushToolCtrlr2::OrderIn() {
    SXBrushToolCtrlr2::OrderIn();
    mMode = modeOfCode(storedMode());
    SXBrushToolCtrlr2::setSize(storedSize());
    refreshOptionsBar();
    updateOverlay();
}

uint32_t SXMaskRefineBrushToolCtrlr2::modeCode() const {
    return storedMode();
}

// With neither toggle active the stored code is returned as it is, without a round trip through
// mMode.
uint32_t SXMaskRefineBrushToolCtrlr2::strokeModeCode() const {
    // A toggle (Alt, the eraser end) changes this stroke's mode only.
    return altToggleActive() || eraserToggleActive() ? codeOfMode(mMode) : storedMode();
}

// Follows the stroke's mode, so a held toggle shows here too: 2 for in, 1 for out, 0 for any other
// code, such as the blur's erase.
int32_t SXMaskRefineBrushToolCtrlr2::modeIndicator() const {
    const uint32_t code = strokeModeCode();
    return code == kVXBrushModeIn ? 2 : code == kVXBrushModeOut ? 1 : 0;
}

void SXMaskRefineBrushToolCtrlr2::setSize(int size) {
    storeSize(std::clamp(size, 1, kMaximumSize));
    SXBrushToolCtrlr2::setSize(size);
    refreshOptionsBar();
}

// The bar's methods are called by name through Qt's meta-object system, so a renamed method or
// changed argument type still compiles but no longer gets the call. Without a bar that is a
// QObject, nothing happens.
void SXMaskRefineBrushToolCtrlr2::refreshOptionsBar() {
    auto* bar = dynamic_cast<QObject*>(optionsBar());
    if (!bar) return;
    QMetaObject::invokeMethod(bar, "updateMode", Q_ARG(TessolBrushMode, TessolBrushMode(storedMode())));
    QMetaObject::invokeMethod(bar, "updateBrushSizeSlider", Q_ARG(int, storedSize()));
    QMetaObject::invokeMethod(bar, "updateAmountSlider", Q_ARG(int, storedAmount()));
}

int SXMaskRefineBrushToolCtrlr2::applyToEntireMask() {
    VXCoreStackCtrlr* stack = stackCtrlr();
    VXCoreStackBundle* bundle = stack ? stack->targetBundle() : nullptr;
    if (!stack || !bundle) {
        VX_LOG_EVENT(-1);
        return -1;
    }
    VXCoreStackCmd* command = nullptr;
    // The chisel needs the stored mode to know its direction; the blur of a whole mask takes no
    // mode. Either way the command comes back already applied, which is why the failure path below
    // has to undo it.
    const VXResult err =
        strokeKind() == kVXBrushKindChisel
            ? VXCoreStackMaskBundleChisel::chiselEntireImage(stack, bundle, amountPixels(), storedMode(),
                                                             &command)
            : VXCoreStackMaskBundleBlur::blurEntireImage(stack, bundle, amountPixels(), &command);
    if (err) {
        // A cancelled run is returned to the caller like an error but not logged.
        if (err != kVXErrCancelled) VX_LOG_EVENT(err);
        return err;
    }
    if (auto* undo = qobject_cast<KMFUndoStack*>(UndoStack()))
        undo->push(command);
    else {
        // No step can carry it: taken back.
        command->undo();
        delete command;
        return VX_LOG_EVENT(kVXErrNullObject);
    }
    if (VXCoreViewController* c = viewController()) c->setNeedsImage(nullptr);
    return kVXNoErr;
}

// ---- Blur ------------------------------------------------------------------------------

SXBlurBrushToolCtrlr2::SXBlurBrushToolCtrlr2() {
    setObjectName(QStringLiteral("Blur Brush Tool"));
}

// Three linear pieces, finer at the low end, with jumps between 20 and 21 and between 50 and 51.
// For 35 the middle piece gives 14 * 19 / 29 + 3, about 12.2 pixels.
double SXBlurBrushToolCtrlr2::blurRadius(int32_t amount) {
    const double a = std::clamp(amount, 0, 100);
    if (a <= 20) return a * 0.095 + 0.1;
    if (a <= 50) return (a - 21) * 19.0 / 29.0 + 3.0;
    return (a - 51) * 66.0 / 49.0 + 34.0;
}

double SXBlurBrushToolCtrlr2::amountPixels() const {
    return blurRadius(storedAmount());
}

int32_t SXBlurBrushToolCtrlr2::storedSize() const {
    return SXSettings::sharedInstance()->blurBrushSize();
}

int32_t SXBlurBrushToolCtrlr2::storedAmount() const {
    return SXSettings::sharedInstance()->blurBrushAmount();
}

// Any code other than in or erase reads as out, so an unknown value in the settings can't reach a
// stroke.
uint32_t SXBlurBrushToolCtrlr2::storedMode() const {
    const uint32_t code = SXSettings::sharedInstance()->blurBrushMode();
    return code == kVXBrushModeIn || code == kVXBrushModeErase ? code : kVXBrushModeOut;
}

void SXBlurBrushToolCtrlr2::setMode(uint code) {
    SXSettings::sharedInstance()->setBlurBrushMode(code);
    // Taken from storedMode(), not from the argument, so that an unknown code ends up as out here
    // as well.
    mMode = modeOfCode(storedMode());
    updateOverlay();
    refreshOptionsBar();
}

void SXBlurBrushToolCtrlr2::setAmount(int amount) {
    SXSettings::sharedInstance()->setBlurBrushAmount(std::clamp(amount, 0, 100));
    refreshOptionsBar();
}

void SXBlurBrushToolCtrlr2::storeSize(int32_t size) {
    SXSettings::sharedInstance()->setBlurBrushSize(size);
}

// ---- Chisel ----------------------------------------------------------------------------

SXChiselBrushToolCtrlr2::SXChiselBrushToolCtrlr2() {
    setObjectName(QStringLiteral("Chisel Brush Tool"));
}

// Linear, and never zero: amount 50 gives 50 * 0.199 + 0.1 = 10.05 pixels, and amounts outside 0
// to 100 count as the nearest end.
double SXChiselBrushToolCtrlr2::chiselWidth(int32_t amount) {
    return std::clamp(amount, 0, 100) * 0.199 + 0.1;
}

double SXChiselBrushToolCtrlr2::amountPixels() const {
    return chiselWidth(storedAmount());
}

int32_t SXChiselBrushToolCtrlr2::storedSize() const {
    return SXSettings::sharedInstance()->chiselBrushSize();
}

int32_t SXChiselBrushToolCtrlr2::storedAmount() const {
    return SXSettings::sharedInstance()->chiselBrushAmount();
}

// The chisel has two modes, so everything but in, the erase code included, counts as out. setMode
// applies the same rule before it stores a code.
uint32_t SXChiselBrushToolCtrlr2::storedMode() const {
    return SXSettings::sharedInstance()->chiselBrushMode() == kVXBrushModeIn ? kVXBrushModeIn
                                                                             : kVXBrushModeOut;
}

void SXChiselBrushToolCtrlr2::setMode(uint code) {
    SXSettings::sharedInstance()->setChiselBrushMode(code == kVXBrushModeIn ? kVXBrushModeIn
                                                                            : kVXBrushModeOut);
    mMode = modeOfCode(storedMode());
    updateOverlay();
    refreshOptionsBar();
}

void SXChiselBrushToolCtrlr2::setAmount(int amount) {
    SXSettings::sharedInstance()->setChiselBrushAmount(std::clamp(amount, 0, 100));
    refreshOptionsBar();
}

void SXChiselBrushToolCtrlr2::storeSize(int32_t size) {
    SXSettings::sharedInstance()->setChiselBrushSize(size);
}

#include "moc_SXMaskRefineBrushTools.cpp"
