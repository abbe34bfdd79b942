// The resize controller's message dispatch and its pane slots.
//
// A message carries an id, an integer wide enough for a pointer and a real
// value. Message 93 carries a pointer to UTF-8 text in its integer: that only
// means something inside this process, so the message path is never
// forwarded to another process (the plug-in's link speaks its own records).

#include <QColor>
#include <algorithm>
#include <iterator>
#include <QDir>
#include <cmath>

#include "GXModel.h"
#include "GXStackBundleDocumentSize.h"
#include "GXTileTracker.h"
#include "GXWarningDialogs.h"
#include "MXCustomDataSource.h"
#include "gxcontroller.h"
#include "sxsettings.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXQtImageUtils.h"
#include "vx/widgets/TessolDialogSeam.h"

namespace {

// Packs the four characters with the first in the top byte, so "zFit" (7A 46 69 74 in hex) becomes
// 0x7A466974. The parameter is an array of five chars, four letters and the closing zero, so a
// literal of another length does not compile.
constexpr uint32_t fourCC(const char (&s)[5]) {
    // The step through uint8_t keeps a character above 127 from being sign-extended over the bytes
    // beside it where char is signed.
    return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) |
           (uint32_t(uint8_t(s[2])) << 8) | uint32_t(uint8_t(s[3]));
}

// Ids without a name in the panes' table.
enum : int32_t {
    // Answered ahead of the enable check in SendMessage, so it tells the state even while messages
    // are off.
    kMsgQuery = 15,
    kMsgViewUpdate = 16,
    kMsgViewUpdate2 = 17,
    kMsgPanTool = 18,
    kMsgFit = 19,
    kMsgZoomTool = 20,
    kMsgActualSize = 21,
    kMsgCropView = 22,
    kMsgNavigator = 23,
    kMsgLoupe = 24,
    kMsgFit2 = 26,
    kMsgActualSize2 = 27,
    kMsgTwoToOne = 28,
    kMsgFourToOne = 29,
    kMsgZoomPopup = 44,
    // Sent during typing, as is 54 for the height: these go to pixelSizeChanging, which neither
    // reports an error nor corrects the model. The finished entries go to pixelSizeChanged, which
    // does both.
    kMsgPixelWidthTyping = 52,
    kMsgPixelHeightTyping = 54,
    kMsgPixelUnits = 55,
    kMsgResetSharpening = 116,
    kMsgResetFilmGrain = 117,
    kMsgGalleryWrapImageTypePreset = 104,
};

// Messages the module takes and does nothing with.
bool acceptedAndIgnored(int32_t message) {
    // Consulted only after the switch in SendMessage has found no case. A true result just keeps
    // the id out of the unknown-message log; the sender gets 0 either way.
    switch (message) {
    case 2:
    case 4:
    case 6:
    case 10:
    case 81:
    case 82:
    case 94:
    case 107:
        return true;
    default:
        return uint32_t(message) == fourCC("nmDr") || uint32_t(message) == fourCC("pmKd") ||
               uint32_t(message) == fourCC("pmKu");
    }
}

// Compares at full width before narrowing. With limits 10 and 100, a 64-bit value of 4294967301
// gives 100; narrowed first it would have become 5 and ended up as 10.
int32_t clampInt(qintptr value, int32_t low, int32_t high) {
    if (value < low) return low;
    if (value > high) return high;
    return int32_t(value);
}

// A real parameter that is not a number never reaches the model.
VXResult refuseNonFinite(double value) {
    // Refuses NaN and both infinities. The refusal is logged here, so callers only decide whether
    // to show a message and refresh.
    if (std::isfinite(value)) return kVXNoErr;
    return VX_LOG_EVENT(kVXErrSizeRefused);
}

// The resolution a preset entry of the resolution menu stands for.
double resolutionForPreset(qintptr preset) {
    // The values are per inch, which is why the caller switches the model's resolution units
    // before using one. Entries 4 and 5 share 300; entry 0, a negative one or one past 6 gives 72.
    switch (preset) {
    case 1:
        return 100;
    case 2:
        return 240;
    case 3:
        return 250;
    case 4:
    case 5:
        return 300;
    case 6:
        return 360;
    default:
        return 72;
    }
}

} // namespace

// Handlers return a qintptr that is narrowed to int32_t on the way out. A 0 means done, ignored,
// unknown or dropped because messages are off, so a sender cannot tell these apart by the result.
int32_t GXController::SendMessage(int32_t message, int64_t integer, double real) {
    // Must stay ahead of the enable check: behind it, messages once switched off could never be
    // switched on again.
    if (message == DM_ENABLE_MESSAGES) {
        mMessagesEnabled = integer != 0;
        return 0;
    }
    if (message == kMsgQuery) return mMessagesEnabled ? 1 : 0;
    // A qintptr holds a pointer on the platform it is built for, so the text pointer of message 93
    // comes through this conversion whole.
    const qintptr i = qintptr(integer);
    // For steps that can run without a model or look for one themselves. The step runs at once,
    // inside this call, so the lambdas can capture message, i and real by reference.
    auto gated = [&](auto&& step) -> int32_t {
        if (!mMessagesEnabled) return 0;
        return int32_t(step());
    };
    // The enable check comes first: with messages off the result is 0 and nothing is logged, model
    // or not. With them on and no model, the step is not run and the sender gets kVXErrNullObject.
    auto modelSteps = [&](auto&& step) -> int32_t {
        if (!mMessagesEnabled) return 0;
        // Every message below changes the model; without one there is
        // nothing to change (the module was never activated with a stack).
        if (!resizeModel()) return VX_LOG_EVENT(kVXErrNullObject);
        return int32_t(step());
    };
    switch (message) {
    // Width, height and resolution pass through gated, so the null check in sizeChanged and
    // onResControlChanged is the one that counts when there is no model.
    case DM_WIDTH_TEXT_CHANGED:
        return gated([&] { return onWidthTextChanged(message, i, real); });
    case DM_HEIGHT_TEXT_CHANGED:
        return gated([&] { return onHeightTextChanged(message, i, real); });
    case DM_RES_TEXT_CHANGED:
        return gated([&] { return onResControlChanged(message, i, real); });
    case DM_DOC_UNITS_POPUP_CHANGED:
        return modelSteps([&] { return onDocUnitsPopupChanged(message, i, real); });
    case DM_DOC_RES_UNITS_POPUP_CHANGED:
        return modelSteps([&] { return onDocResUnitsPopupChanged(message, i, real); });
    case DM_DOC_RES_PRESETS_POPUP_CHANGED:
        return modelSteps([&] { return onDocResPresetsPopupChanged(message, i, real); });
    case DM_DOCUMENT_SIZE_POPUP_CHANGED:
        return gated([&] { return onDocumentSizePopupChanged(message, i, real); });
    case DM_RESET_BUTTON_PRESSED:
        return gated([&] { return onResetButton(message, i, real); });
    case DM_CONSTRAIN_PROPORTIONS_CHANGED:
        return modelSteps([&] { return onConstrainProportionsChanged(message, i, real); });
    case DM_OK_BUTTON:
        return gated([&] { return onOKButton(message, i, real); });
    case kMsgViewUpdate:
    case kMsgViewUpdate2:
        return gated([&] {
            refresh();
            return 0;
        });
    case kMsgPanTool:
    case kMsgZoomTool:
    case kMsgCropView:
        return modelSteps([&] {
            GXModel* model = resizeModel();
            // Pan stores 2, zoom 3 and the crop view 1. Only the crop view also ends the gallery
            // wrap preview.
            model->previewTool = message == kMsgPanTool ? 2 : message == kMsgZoomTool ? 3 : 1;
            if (message == kMsgCropView) model->setGalleryWrapPreview(false);
            refresh();
            return 0;
        });
    case kMsgFit:
    case kMsgFit2:
    case kMsgActualSize:
    case kMsgActualSize2:
    case kMsgTwoToOne:
    case kMsgFourToOne:
    case kMsgZoomPopup:
        return gated([&] {
            // The fit code is the starting value, so both fit messages need no test of their own.
            // The popup sends a finished four-character code in its integer, which is used as it
            // stands.
            uint32_t code = fourCC("zFit");
            if (message == kMsgActualSize || message == kMsgActualSize2) code = fourCC("zAct");
            if (message == kMsgTwoToOne) code = fourCC("z50p");
            if (message == kMsgFourToOne) code = fourCC("z25p");
            if (message == kMsgZoomPopup) code = uint32_t(i);
            setZoomCode(code);
            refresh();
            return 0;
        });
    case kMsgNavigator:
    case kMsgLoupe:
        return modelSteps([&] {
            resizeModel()->navigatorMode = message == kMsgNavigator ? 4 : 5;
            refresh();
            return 0;
        });
    case DM_LOUPE_ZOOM_SLIDER_CHANGED:
        return gated([&] {
            mLoupeZoom = int32_t(i);
            refresh();
            return 0;
        });
    // The start and stop messages pass the same gate separately. Keep messages on from a start
    // until its stop, since whichever is sent while they are off does not reach its handler.
    case kMXMsgBeginDocumentSizeChange:
        return gated([&] { return onDSUndoCmdStart(message, i, real); });
    case kMXMsgEndDocumentSizeChange:
        return gated([&] { return onDSUndoCmdStop(message, i, real); });
    case kMXMsgBeginTilingChange:
        return gated([&] { return onTUndoCmdStart(message, i, real); });
    case kMXMsgEndTilingChange:
        return gated([&] { return onTUndoCmdStop(message, i, real); });
    case kMXMsgBeginGalleryWrapChange:
        return gated([&] { return onGWUndoCmdStart(message, i, real); });
    case kMXMsgEndGalleryWrapChange:
        return gated([&] { return onGWUndoCmdStop(message, i, real); });
    case DM_BIAS_Y_SLIDER_CHANGED:
        return modelSteps([&] { return onBiasYSliderChanged(message, i, real); });
    case DM_THRESHOLD_SLIDER_CHANGED:
        return modelSteps([&] { return onThresholdSliderChanged(message, i, real); });
    case DM_SMOOTHNESS_SLIDER_CHANGED:
        return modelSteps([&] { return onSmoothnessSliderChanged(message, i, real); });
    case DM_AGORITHM_POPUP_CHANGED:
        return modelSteps([&] { return onAlgorithmPopupChanged(message, i, real); });
    case DM_IMAGETYPE_POPUP_CHANGED:
        return modelSteps([&] { return onImageTypePopupChanged(message, i, real); });
    case DM_PREVIEW_USING_MX_CHANGED:
        return gated([&] { return onPreviewUsingMXChanged(message, i, real); });
    case DM_PIXEL_WIDTH_TEXT_CHANGED:
        return modelSteps([&] { return onPixelWidthTextChanged(message, i, real); });
    case kMsgPixelWidthTyping:
        return modelSteps([&] { return onPixelWidthTextChanging(message, i, real); });
    case DM_PIXEL_HEIGHT_TEXT_CHANGED:
        return modelSteps([&] { return onPixelHeightTextChanged(message, i, real); });
    case kMsgPixelHeightTyping:
        return modelSteps([&] { return onPixelHeightTextChanging(message, i, real); });
    case kMsgPixelUnits:
        return modelSteps([&] { return onPixelUnitsPopupChanged(message, i, real); });
    case DM_ALGORITHM_VARS_RESET_BUTTON_PRESSED:
        return gated([&] { return onAlgorithmVarsResetButtonPressed(message, i, real); });
    case DM_TILING_ENABLED_CHANGED:
        return modelSteps([&] { return onTileCheckboxChanged(message, i, real); });
    case DM_TILE_WIDTH_TEXT_CHANGED:
        return modelSteps([&] { return onTileWidthTextChanged(message, i, real); });
    case DM_TILE_HEIGHT_TEXT_CHANGED:
        return modelSteps([&] { return onTileHeightTextChanged(message, i, real); });
    case DM_TILE_OVERLAP_TEXT_CHANGED:
        return modelSteps([&] { return onTileOverlapTextChanged(message, i, real); });
    case DM_TILE_UNITS_POPUP_CHANGED:
        return modelSteps([&] { return onTileUnitsPopupChanged(message, i, real); });
    case DM_TILE_OVERLAP_UNITS_POPUP_CHANGED:
        return modelSteps([&] { return onTileOverlapUnitsPopupChanged(message, i, real); });
    case DM_TILING_RESET_BUTTON_PRESSED:
        return gated([&] { return onTilingResetButtonPressed(message, i, real); });
    case DM_TILING_FILE_TYPE_SELECTED:
        return modelSteps([&] { return onTilingFileTypeSelected(message, i, real); });
    case DM_TILING_FOLDER_PATH_SET:
        return modelSteps([&] { return onTilingFolderPathSet(message, i, real); });
    case DM_GALLERYWRAP_ENABLED_CHANGED:
        return modelSteps([&] { return onGalleryWrapCheckBoxChanged(message, i, real); });
    case DM_GALLERYWRAP_THICKNESS_TEXT_CHANGED:
        return modelSteps([&] { return onGalleryWrapThicknessTextChanged(message, i, real); });
    case DM_GALLERYWRAP_THICKNESS_POPUP_CHANGED:
        return modelSteps([&] { return onGalleryWrapThicknessUnitPopupChanged(message, i, real); });
    case DM_GALLERYWRAP_METHOD_POPUP_CHANGED:
        return modelSteps([&] { return onGalleryWrapMethodPopupChanged(message, i, real); });
    case DM_GALLERYWRAP_RESET_BUTTON_PRESSED:
        return gated([&] { return onGalleryWrapResetButtonPressed(message, i, real); });
    case DM_GALLERYWRAP_OVERLAY_COLOR_BUTTON_PRESSED:
        return modelSteps([&] { return onGalleryWrapOverlayColorButtonPressed(message, i, real); });
    case DM_GALLERYWRAP_OVERLAY_OPACITY_SLIDER_CHANGED:
        return modelSteps([&] { return onGalleryWrapOverlayOpacitySliderChanged(message, i, real); });
    case DM_GALLERYWRAP_APPLY_TO_NEW_LAYER_CHECKBOX_CHANGED:
        return modelSteps([&] { return onGalleryWrapApplyToNewLayerChanged(message, i, real); });
    case kMsgGalleryWrapImageTypePreset:
        return modelSteps([&] { return onTextureImageTypePopupChanged(message, i, real); });
    case kMsgResetSharpening:
        return gated([&] { return onSharpeningResetButtonPressed(message, i, real); });
    case kMsgResetFilmGrain:
        return gated([&] { return onFilmGrainResetButtonPressed(message, i, real); });
    default:
        break;
    }
    // Stands after the switch, so giving one of the ignored ids a case above is enough to make it
    // act.
    if (acceptedAndIgnored(message)) return 0;
    // Logged whether or not messages are enabled; nothing changes.
    VXLogMessage("GXController::SendMessage> Received an UNKNOWN (=%d) message!!\n", message);
    return 0;
}

// ---- sizes and resolution ----

qintptr GXController::sizeChanged(bool width, qintptr unitCode, double value) {
    // Common path for the width and height fields. The order matters: settle the unit, set the
    // size, replace a refused size, then adjust zoom and gallery wrap to the result, and refresh
    // last so that the panes show what the model really holds.
    GXModel* model = resizeModel();
    if (!model) return kVXErrNullObject;
    // Tested before the units are touched, so a refused number leaves the model's units and size
    // as they were.
    if (refuseNonFinite(value) != kVXNoErr) {
        // Refused like a size outside the limits; the fields show the
        // model's values again.
        showModelError(kVXErrSizeRefused);
        refresh();
        return kVXErrSizeRefused;
    }
    // A positive code changes the model's units and is also the unit the value is read in. Zero or
    // a negative code keeps the current units: code 0 with value 10 means 10 of whatever the model
    // uses now.
    int32_t unit = model->units();
    if (unitCode > 0) {
        unit = unitIndexForCode(int32_t(unitCode));
        model->setUnits(unit, kMXSettingsVersion);
    }
    // Done before the new target is set, for a finished entry only; pixelSizeChanging skips this
    // step while the user types.
    model->applySizePreset(nullptr, false);
    const VXResult code = width ? model->setTargetWidth(value, unit) : model->setTargetHeight(value, unit);
    // Just these two codes bring a message and the fallback. Another error is returned to the
    // sender without either. After a fallback the refusal is still what is returned, although the
    // model has a usable size again.
    if (code == kVXErrSizeRefused || code == kVXErrPSTooLargeOldHost) {
        showModelError(code);
        if (width)
            model->fallBackToMaxWidthScale();
        else
            model->fallBackToMaxHeightScale();
    }
    keepZoomMode();
    checkGalleryWrapAfterResize();
    refresh();
    return code;
}

// The integer carries the unit code and the real value the size; sizeChanged treats a code of 0 as
// no change of unit.
qintptr GXController::onWidthTextChanged(int32_t, qintptr integer, double real) {
    return sizeChanged(true, integer, real);
}

qintptr GXController::onHeightTextChanged(int32_t, qintptr integer, double real) {
    return sizeChanged(false, integer, real);
}

// The integer is not used: the number is read in the resolution units the model has at this
// moment, so a caller that means another unit has to set it first.
qintptr GXController::onResControlChanged(int32_t, qintptr, double real) {
    GXModel* model = resizeModel();
    if (!model) return kVXErrNullObject;
    if (refuseNonFinite(real) != kVXNoErr) {
        showModelError(kVXErrSizeRefused);
        refresh();
        return kVXErrSizeRefused;
    }
    const VXResult code = model->setResolution(real, model->docResUnits());
    if (code == kVXErrSizeRefused || code == kVXErrPSTooLargeOldHost) {
        showModelError(code);
        model->fallBackResolution();
    }
    keepZoomMode();
    // The preview state is read once, after the resolution is settled, and applied again. If it
    // was on and the border thickness no longer passes for the new size, it is switched off; with
    // the preview off the thickness is not checked at all.
    MXCustomDataSource* source = dataSource();
    const bool wrapOn = source && source->galleryWrapPreview();
    setGalleryWrapOn(wrapOn);
    if (wrapOn && revalidateGalleryWrapThickness() != kVXNoErr) setGalleryWrapOn(false);
    refresh();
    return code;
}

// Indexes 0 to 5 are turned into a code and back. Anything else goes in as -2: an integer of 9
// takes the same way as -1 and ends as the pixel index.
qintptr GXController::onDocUnitsPopupChanged(int32_t, qintptr integer, double) {
    GXModel* model = resizeModel();
    if (!model) return kVXErrNullObject;
    // An index outside the table is the pixel index, as its code would be.
    const int32_t index =
        unitIndexForCode(unitCodeForIndex(integer < 0 || integer > 5 ? -2 : int32_t(integer)));
    model->setUnits(index, kMXSettingsVersion);
    // The crop tool is given the unit's code while the model takes its index. The two numberings
    // are not interchangeable, hence the conversion.
    if (mCropTool) mCropTool->setDimensionUnits(unitCodeForIndex(index));
    refresh();
    return 0;
}

qintptr GXController::onDocResUnitsPopupChanged(int32_t, qintptr integer, double) {
    GXModel* model = resizeModel();
    if (!model) return kVXErrNullObject;
    model->setDocResUnits(int32_t(integer));
    // The crop tool has its own numbering: 2 for per centimetre, and 1 for any other value of the
    // integer.
    if (mCropTool) mCropTool->setResolutionUnits(integer == kMXResPerCentimeter ? 2 : 1);
    checkGalleryWrapAfterResize();
    refresh();
    return 0;
}

qintptr GXController::onDocResPresetsPopupChanged(int32_t message, qintptr integer, double) {
    GXModel* model = resizeModel();
    if (!model) return kVXErrNullObject;
    // Has to come before the value is applied, because onResControlChanged reads it in the model's
    // units. Entry 3 means 250 per inch; with centimetres left in place it would be taken as 250
    // per centimetre, which is 635 per inch. The units stay per inch afterwards.
    model->setDocResUnits(kMXResPerInch);
    return onResControlChanged(message, 0, resolutionForPreset(integer));
}

qintptr GXController::onConstrainProportionsChanged(int32_t, qintptr integer, double) {
    GXModel* model = resizeModel();
    if (!model) return kVXErrNullObject;
    model->setConstrain(integer != 0);
    refresh();
    return 0;
}

// ---- algorithm ----

void GXController::algorithmSettingsChanged() {
    // The algorithm values are plain fields, so writing one tells nobody. Whoever writes them
    // directly has to call this afterwards; without a data source it does nothing.
    if (MXCustomDataSource* source = dataSource()) source->engineSettingsChanged();
}

// The engine's algorithm values: clamped into the data source, which then
// tells the model that its settings changed.
qintptr GXController::setEngineValue(int32_t MXCustomDataSource::*field, qintptr integer, int32_t low,
                                     int32_t high) {
    // The field arrives as a pointer to member, so one body serves the sliders and popups below,
    // each with its own limits. There is no refresh here; the notification is the only follow-up.
    MXCustomDataSource* source = dataSource();
    if (!source) return VX_LOG_EVENT(kVXErrNullObject);
    source->*field = clampInt(integer, low, high);
    algorithmSettingsChanged();
    return 0;
}

// Values beyond the ends move to the nearest limit rather than being refused: 0 becomes 1 and 9
// becomes 6.
qintptr GXController::onBiasYSliderChanged(int32_t, qintptr integer, double) {
    return setEngineValue(&MXCustomDataSource::bias, integer, 1, 6);
}

qintptr GXController::onThresholdSliderChanged(int32_t, qintptr integer, double) {
    return setEngineValue(&MXCustomDataSource::threshold, integer, 10, 100);
}

qintptr GXController::onSmoothnessSliderChanged(int32_t, qintptr integer, double) {
    return setEngineValue(&MXCustomDataSource::smoothness, integer, 0, 100);
}

// Two choices, 0 and 1: a larger index is stored as 1 and a negative one as 0.
qintptr GXController::onAlgorithmPopupChanged(int32_t, qintptr integer, double) {
    return setEngineValue(&MXCustomDataSource::algorithm, integer, 0, 1);
}

qintptr GXController::onImageTypePopupChanged(int32_t, qintptr integer, double) {
    return setEngineValue(&MXCustomDataSource::imageType, integer, 0, 5);
}

// Picks a bias and threshold together: entry 1 gives bias 2 and threshold 10, entry 3 gives 4 and
// 50.
qintptr GXController::onTextureImageTypePopupChanged(int32_t, qintptr integer, double) {
    MXCustomDataSource* source = dataSource();
    if (!source) return VX_LOG_EVENT(kVXErrNullObject);
    struct Pair {
        int32_t bias;
        int32_t threshold;
    };
    // These pairs are written without going through clampInt, so a new pair must itself stay
    // within 1 to 6 for the bias and 10 to 100 for the threshold, the limits the sliders use.
    static constexpr Pair kPresets[] = {{3, 25}, {2, 10}, {3, 20}, {4, 50}, {4, 100}};
    // The integer is signed, so both ends need a test before it indexes the table. An entry
    // outside it leaves the values alone and still refreshes. Both fields are set before the one
    // notification, so no listener sees half a pair.
    if (integer >= 0 && integer < qintptr(std::size(kPresets))) {
        source->bias = kPresets[integer].bias;
        source->threshold = kPresets[integer].threshold;
        algorithmSettingsChanged();
    }
    refresh();
    return 0;
}

qintptr GXController::onPreviewUsingMXChanged(int32_t, qintptr integer, double) {
    // Only 2 switches it on; 0, 1 and anything else switch it off.
    const bool on = integer == 2;
    if (MXCustomDataSource* source = dataSource()) source->mxPreview = on;
    if (SXSettings* settings = SXSettings::sharedInstance()) settings->setMXPreview(on);
    // The choice is stored in the data source and the settings before the stack is looked for.
    // Without a stack it is therefore still remembered, and the error only says that there was
    // nothing to invalidate.
    GXStackBundleDocumentSize* ds = mStackCtrlr ? mStackCtrlr.get()->documentSizeBundle() : nullptr;
    if (!ds) return VX_LOG_EVENT(kVXErrNullObject);
    ds->requestInvalidateQueued();
    refresh();
    return 0;
}

// ---- pixel dimensions ----

qintptr GXController::pixelSizeChanged(bool width, double value) {
    // The finished pixel entry. It follows sizeChanged but reads the number in the model's pixel
    // units and leaves the document units alone; the message's integer is not used.
    GXModel* model = resizeModel();
    if (!model) return kVXErrNullObject;
    if (refuseNonFinite(value) != kVXNoErr) {
        showModelError(kVXErrSizeRefused);
        refresh();
        return kVXErrSizeRefused;
    }
    model->applySizePreset(nullptr, false);
    const VXResult code = width ? model->setTargetWidth(value, model->pixelUnits())
                                : model->setTargetHeight(value, model->pixelUnits());
    if (code == kVXErrSizeRefused || code == kVXErrPSTooLargeOldHost) {
        showModelError(code);
        if (width)
            model->fallBackToMaxWidthScale();
        else
            model->fallBackToMaxHeightScale();
    }
    keepZoomMode();
    // Comes after the fallback, so the thickness is judged against the size that was finally kept.
    // A thickness that does not pass ends the preview; no message is shown for it here.
    MXCustomDataSource* source = dataSource();
    if (source && source->galleryWrapPreview() && revalidateGalleryWrapThickness() != kVXNoErr)
        setGalleryWrapOn(false);
    refresh();
    return code;
}

qintptr GXController::pixelSizeChanging(bool width, double value) {
    // Runs for a half-finished number, so it does without message, fallback, zoom change and full
    // refresh. A value refused along the way, such as the first digits of a longer number, is only
    // reported through the return code.
    GXModel* model = resizeModel();
    if (!model) return kVXErrNullObject;
    // Half-typed text that is not a number leaves the model alone; the
    // finished entry (51, 53) reports it.
    if (!std::isfinite(value)) return kVXErrSizeRefused;
    const VXResult code = width ? model->setTargetWidth(value, model->pixelUnits())
                                : model->setTargetHeight(value, model->pixelUnits());
    // The view is told which dimension is being typed and updates just the size fields; a full
    // refresh is left to the finished entry.
    if (mView)
        mView->updateSizeFields(width ? kGXSizeFieldsAfterWidthTyping : kGXSizeFieldsAfterHeightTyping);
    return code;
}

qintptr GXController::onPixelWidthTextChanged(int32_t, qintptr, double real) {
    return pixelSizeChanged(true, real);
}
qintptr GXController::onPixelWidthTextChanging(int32_t, qintptr, double real) {
    return pixelSizeChanging(true, real);
}
qintptr GXController::onPixelHeightTextChanged(int32_t, qintptr, double real) {
    return pixelSizeChanged(false, real);
}
qintptr GXController::onPixelHeightTextChanging(int32_t, qintptr, double real) {
    return pixelSizeChanging(false, real);
}

qintptr GXController::onPixelUnitsPopupChanged(int32_t, qintptr integer, double) {
    GXModel* model = resizeModel();
    if (!model) return kVXErrNullObject;
    model->setPixelUnits(int32_t(integer));
    refresh();
    return 0;
}

// ---- tiling ----

void GXController::tilingChecks(VXResult code, bool showTileRefusal) {
    // Shared ending of the tile size and overlap handlers. It does their refresh as well, so they
    // must not return before calling it once the model has changed.
    GXModel* model = resizeModel();
    if (!model) return;
    // The overlap handler passes false here: a tile refusal then shows no message and is only
    // returned to the sender.
    if (code == kVXErrTileRefused && showTileRefusal) showModelError(kVXErrTileRefused);
    // Any part of a percent above half counts: 50.00001 % is corrected.
    const double overlap = model->tilingOverlap(kGXTileUnitPercent);
    // The overlap is asked for in percent whatever unit it was entered in, and after a new tile
    // size too. Exactly 50 gives 50.99999, cut to 50, and stays; 50.5 gives 51.49999, cut to 51,
    // and is set back to 50 with a message.
    if (int64_t(overlap + 0.99999) > 50) {
        model->setTilingOverlap(50, kGXTileUnitPercent);
        showModelError(kVXErrOverlapRefused);
    }
    refresh();
}

qintptr GXController::tileSizeChanged(bool width, double value) {
    GXModel* model = resizeModel();
    if (!model) return kVXErrNullObject;
    // Unlike the size fields, a tile value that is not a number brings no message; the refresh
    // puts the model's value back in the field.
    if (refuseNonFinite(value) != kVXNoErr) {
        refresh();
        return kVXErrSizeRefused;
    }
    VXResult code = kVXNoErr;
    // In count mode the width field holds a number of columns and the height field a number of
    // rows; otherwise the value is a length in the tile size units.
    if (model->tilingUseCount()) {
        // A count below zero would wrap round as an unsigned number; it is
        // the refused count 0 instead.
        const double rounded = value + 0.5;
        // Rounds to the nearest whole count: 2.4 becomes 2, 2.5 becomes 3, and 0.4 or -3 becomes
        // 0. The cap at 1000000 also keeps the conversion defined, since a double too large for
        // uint32_t has no defined result.
        const uint32_t count = rounded < 1 ? 0u : rounded > 1e6 ? 1000000u : uint32_t(rounded);
        code = width ? model->setTileColumns(count) : model->setTileRows(count);
    } else {
        code = width ? model->setTileWidth(value, model->tilingSizeUnits)
                     : model->setTileHeight(value, model->tilingSizeUnits);
    }
    tilingChecks(code, true);
    return code;
}

qintptr GXController::onTileCheckboxChanged(int32_t, qintptr integer, double) {
    // Used without a null check: SendMessage comes here through modelSteps, which has already made
    // sure of a model. Another caller would have to do the same.
    GXModel* model = resizeModel();
    MXCustomDataSource* source = dataSource();
    const bool wrapOn = source && source->galleryWrapPreview();
    const bool on = integer != 0;
    // Takes the new and old wrap state, then the new and old tiling state. It must run before
    // setTilingEnabled, or the old tiling state would already be lost. The wrap state does not
    // change here, so it is passed twice.
    GWPreviewWarning::showIfNeeded(wrapOn, wrapOn, on, model->tilingEnabled());
    model->setTilingEnabled(on);
    setGalleryWrapOn(wrapOn);
    refresh();
    return 0;
}

qintptr GXController::onTileWidthTextChanged(int32_t, qintptr, double real) {
    return tileSizeChanged(true, real);
}

qintptr GXController::onTileHeightTextChanged(int32_t, qintptr, double real) {
    return tileSizeChanged(false, real);
}

qintptr GXController::onTileOverlapTextChanged(int32_t, qintptr, double real) {
    GXModel* model = resizeModel();
    if (!model) return kVXErrNullObject;
    if (refuseNonFinite(real) != kVXNoErr) {
        refresh();
        return kVXErrSizeRefused;
    }
    const VXResult code = model->setTilingOverlap(real, model->tilingOverlapUnits);
    tilingChecks(code, false);
    return code;
}

namespace {
// The tiling units run 0 ... 3; anything else would make every later
// length conversion meaningless.
bool isTileUnit(qintptr unit) {
    // Also guards the gallery wrap's unit popup. The range test relies on the unit constants
    // following one another without a gap from pixels to centimetres.
    return unit >= kGXTileUnitPixels && unit <= kGXTileUnitCentimeters;
}
} // namespace

qintptr GXController::onTileUnitsPopupChanged(int32_t, qintptr integer, double) {
    GXModel* model = resizeModel();
    if (!model) return kVXErrNullObject;
    // Entries from 4 up mean counting tiles instead of measuring them. They leave tilingSizeUnits
    // untouched, so the last unit of length is still there when count mode ends.
    model->setTilingUseCount(integer >= 4);
    if (integer < 4) {
        if (!isTileUnit(integer)) return VX_LOG_EVENT(kVXErrBadArgument);
        model->tilingSizeUnits = int32_t(integer);
    }
    refresh();
    return 0;
}

qintptr GXController::onTileOverlapUnitsPopupChanged(int32_t, qintptr integer, double) {
    GXModel* model = resizeModel();
    if (!model) return kVXErrNullObject;
    if (!isTileUnit(integer)) return VX_LOG_EVENT(kVXErrBadArgument);
    model->tilingOverlapUnits = int32_t(integer);
    refresh();
    return 0;
}

qintptr GXController::onTilingFileTypeSelected(int32_t, qintptr integer, double) {
    GXModel* model = resizeModel();
    if (!model) return kVXErrNullObject;
    model->tilingFileType = int32_t(integer);
    refresh();
    return 0;
}

qintptr GXController::onTilingFolderPathSet(int32_t, qintptr integer, double) {
    GXModel* model = resizeModel();
    if (!model) return kVXErrNullObject;
    // The integer is a pointer to the folder's UTF-8 text; none is refused,
    // never read.
    if (integer == 0) return VX_LOG_EVENT(kVXErrBadArgument);
    // Makes a copy of the text, which must end in a zero byte. The sender's buffer is needed only
    // until SendMessage returns.
    const QString folder = QString::fromUtf8(reinterpret_cast<const char*>(integer));
    model->tilingFolder = folder;
    refresh();
    setModuleTileOutputFolder(folder);
    return 0;
}

// ---- gallery wrap ----

void GXController::galleryWrapPreviewOn(bool clearTiles) {
    // Changing a wrap setting switches the preview on even if it was off, so the user sees the
    // effect. The tile tracker is emptied before that; the stack or its tracker may be absent.
    if (clearTiles && mStackCtrlr && mStackCtrlr.get()->tileTracker())
        mStackCtrlr.get()->tileTracker()->clear();
    setGalleryWrapOn(true);
}

qintptr GXController::onGalleryWrapCheckBoxChanged(int32_t, qintptr integer, double) {
    GXModel* model = resizeModel();
    if (!model) return kVXErrNullObject;
    MXCustomDataSource* source = dataSource();
    // Read before anything changes, because the warning further down compares the old state with
    // the new one.
    const bool wasOn = source && source->galleryWrapPreview();
    const bool on = integer != 0;
    if (on) {
        // Only switching on checks the thickness. One that does not pass is reported and, for the
        // two codes below, replaced; the preview goes on regardless.
        const VXResult code = revalidateGalleryWrapThickness();
        if (code != kVXNoErr) showModelError(code);
        if (code == kVXErrWrapRaised) {
            // The model raises one pixel to its smallest border.
            model->setGalleryWrapThickness(1, kGXTileUnitPixels);
        } else if (code == kVXErrWrapLowered) {
            // The largest border is the shorter target side in whole pixels: a target of 3000.7 by
            // 2000.4 gives 2000. Rounding down keeps it from exceeding that side.
            const double shorter =
                std::min(model->targetWidth(kMXUnitPixels), model->targetHeight(kMXUnitPixels));
            model->setGalleryWrapThickness(std::floor(shorter), kGXTileUnitPixels);
        }
    }
    GWPreviewWarning::showIfNeeded(on, wasOn, model->tilingEnabled(), model->tilingEnabled());
    setGalleryWrapOn(on);
    refresh();
    return 0;
}

qintptr GXController::onGalleryWrapThicknessTextChanged(int32_t, qintptr, double real) {
    GXModel* model = resizeModel();
    if (!model) return kVXErrNullObject;
    if (refuseNonFinite(real) != kVXNoErr) {
        refresh();
        return kVXErrSizeRefused;
    }
    const VXResult code = model->setGalleryWrapThickness(real, model->galleryWrapUnits);
    // The preview and fields are updated before the message appears, so they already show what the
    // model kept. The result is 0 even then, as the user has been told here.
    galleryWrapPreviewOn(true);
    refresh();
    if (code != kVXNoErr) showModelError(code);
    return 0;
}

qintptr GXController::onGalleryWrapThicknessUnitPopupChanged(int32_t, qintptr integer, double) {
    GXModel* model = resizeModel();
    if (!model) return kVXErrNullObject;
    if (!isTileUnit(integer)) return VX_LOG_EVENT(kVXErrBadArgument);
    model->galleryWrapUnits = int32_t(integer);
    refresh();
    return 0;
}

qintptr GXController::onGalleryWrapMethodPopupChanged(int32_t, qintptr integer, double) {
    MXCustomDataSource* source = dataSource();
    if (!source) return VX_LOG_EVENT(kVXErrNullObject);
    // The method is stored before the preview is switched on, so the preview starts with the new
    // one.
    source->setGalleryWrapMethod(int32_t(integer));
    galleryWrapPreviewOn(true);
    refresh();
    return 0;
}

qintptr GXController::onGalleryWrapOverlayColorButtonPressed(int32_t, qintptr, double) {
    // Components are limited to 0 to 1 for the dialog only: a stored 1.2 is shown as 1.0, and the
    // stored value changes only if a colour is chosen.
    MXCustomDataSource* source = dataSource();
    // The overlay is kept and blended in the working space; the dialog shows
    // and answers display colours, as the preview shows the photo.
    const QColor working = source ? QColor::fromRgbF(std::clamp(double(source->overlayRed()), 0.0, 1.0),
                                                     std::clamp(double(source->overlayGreen()), 0.0, 1.0),
                                                     std::clamp(double(source->overlayBlue()), 0.0, 1.0))
                                  : QColor(0, 0, 0, 255);
    const QColor current = VXQtImageUtils::displayColorFromWorkingColor(working);
    const QColor chosen = TessolDialogSeam::getColor(current, dialogParent(), QString());
    // A cancelled dialog gives an invalid colour. Nothing is written then and the preview is not
    // switched on.
    if (!chosen.isValid()) return 0;
    if (!source) return VX_LOG_EVENT(kVXErrNullObject);
    // The reverse of the conversion made for the dialog. Leaving out either one would store a
    // display colour as a working one and shift the overlay.
    const QColor kept = VXQtImageUtils::workingColorFromDisplayColor(chosen);
    source->setGalleryWrapOverlayRed(float(kept.redF()));
    source->setGalleryWrapOverlayGreen(float(kept.greenF()));
    source->setGalleryWrapOverlayBlue(float(kept.blueF()));
    galleryWrapPreviewOn(true);
    refresh();
    return 0;
}

qintptr GXController::onGalleryWrapOverlayOpacitySliderChanged(int32_t, qintptr integer, double) {
    MXCustomDataSource* source = dataSource();
    if (!source) return VX_LOG_EVENT(kVXErrNullObject);
    if (mStackCtrlr && mStackCtrlr.get()->tileTracker()) mStackCtrlr.get()->tileTracker()->clear();
    setGalleryWrapOn(true);
    // The slider counts in percent and the data source in fractions: 35 becomes 0.35.
    source->setGalleryWrapOverlayOpacity(float(integer) / 100.0f);
    refresh();
    return 0;
}

qintptr GXController::onGalleryWrapApplyToNewLayerChanged(int32_t, qintptr integer, double) {
    GXModel* model = resizeModel();
    if (!model) return kVXErrNullObject;
    // Switches the preview on like the other wrap settings, but leaves the tile tracker as it is.
    model->galleryWrapApplyToNewLayer = integer != 0;
    setGalleryWrapOn(true);
    refresh();
    return 0;
}

// ---- resets ----

qintptr GXController::onResetButton(int32_t, qintptr, double) {
    // The reset handlers differ only in the number they pass, 4 to 9, which must match what
    // pushReset expects. SendMessage reaches them through gated, so pushReset can be called while
    // there is no model.
    return pushReset(4);
}
qintptr GXController::onAlgorithmVarsResetButtonPressed(int32_t, qintptr, double) {
    return pushReset(5);
}
qintptr GXController::onSharpeningResetButtonPressed(int32_t, qintptr, double) {
    return pushReset(6);
}
qintptr GXController::onFilmGrainResetButtonPressed(int32_t, qintptr, double) {
    return pushReset(7);
}
qintptr GXController::onTilingResetButtonPressed(int32_t, qintptr, double) {
    return pushReset(8);
}
qintptr GXController::onGalleryWrapResetButtonPressed(int32_t, qintptr, double) {
    return pushReset(9);
}

void GXController::setZoomCode(uint32_t code) {
    // Without a view the code is dropped; it is not kept for a view that is set later.
    if (mView) mView->setZoomCode(code);
}
