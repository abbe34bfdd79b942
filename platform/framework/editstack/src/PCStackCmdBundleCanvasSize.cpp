#include "vx/framework/PCStackCmdBundleCanvasSize.h"

#include <QCoreApplication>

#include <cmath>

#include "vx/document/VXDoc.h"
#include "vx/document/VXMetaData.h"

namespace {

// The metadata's unit code for the document library's density unit.
int32_t metaDataUnit(int32_t densityUnit) {
    return densityUnit == kVXDensityUnitCentimeter ? kVXResolutionUnitCentimeter : kVXResolutionUnitInch;
}

} // namespace

PCStackCmdBundleCanvasSize::PCStackCmdBundleCanvasSize(VXCoreStackCtrlr* ctrlr, VXCoreStackBundleCrop* crop,
                                                       VXCoreStackDocCtrlr* doc, QUndoCommand* parent)
    : PCStackCmdBundleCrop(ctrlr, crop, parent) {
    setDocCtrlr(doc);
    const int32_t orientation = currentOrientation();
    setOrigOrientation(orientation);
    setOrientation(orientation);
    if (doc) {
        mOld.canvas = doc->canvasRectAt100();
        for (int32_t i = 0; VXCoreStackLayer* layer = doc->layerAtIndex(i); ++i) {
            mOld.origins.push_back(layer->origin());
            mOld.whole.push_back(layer->wholeCanvas());
        }
        mOld.meta = VXMetaDataRetain(doc->docMetaData());
        mOld.resolution = doc->docResolutionX();
        mOld.unit = doc->docDensityUnits();
    }
    setText(QCoreApplication::translate("VXCoreStackCmdBundleChange", "Resize Canvas"));
}

PCStackCmdBundleCanvasSize::~PCStackCmdBundleCanvasSize() {
    VXMetaDataRelease(mOld.meta);
    VXMetaDataRelease(mNew.meta);
}

void PCStackCmdBundleCanvasSize::setCanvasRects(const VXRectF& oldRect, const VXRectF& newRect) {
    mOld.canvas = oldRect;
    mNew.canvas = newRect;
    mNewFilled = false;
}

void PCStackCmdBundleCanvasSize::setResolutions(double oldResolution, int32_t oldUnit, double newResolution,
                                                int32_t newUnit) {
    // The document keeps its density in its own unit: pixels per
    // centimetre for a centimetre document.
    const auto own = [](double perInch, int32_t unit) {
        return unit == kVXDensityUnitCentimeter ? perInch / 2.54 : perInch;
    };
    if (oldResolution > 0 && oldUnit != kVXDensityUnitNone) {
        mOld.resolution = own(oldResolution, oldUnit);
        mOld.unit = oldUnit;
    }
    mNewResolution = newResolution > 0 && newUnit != kVXDensityUnitNone ? own(newResolution, newUnit) : 0;
    mNewUnit = mNewResolution > 0 ? newUnit : 0;
    mNewFilled = false;
}

void PCStackCmdBundleCanvasSize::fillNewState() {
    VXCoreStackDocCtrlr* doc = docCtrlr();
    if (mNewFilled || !doc) return;
    mNewFilled = true;
    // The content stays centred: each layer moves by half the growth, in
    // whole pixels.
    const int32_t dx = int32_t(std::floor((mNew.canvas.width - mOld.canvas.width) * 0.5));
    const int32_t dy = int32_t(std::floor((mNew.canvas.height - mOld.canvas.height) * 0.5));
    const int32_t width = int32_t(std::lround(mNew.canvas.width));
    const int32_t height = int32_t(std::lround(mNew.canvas.height));
    mNew.origins.clear();
    mNew.whole.clear();
    for (size_t i = 0; i < mOld.origins.size(); ++i) {
        VXCoreStackLayer* layer = doc->layerAtIndex(int32_t(i));
        const QPoint origin = mOld.origins[i] + QPoint(dx, dy);
        mNew.origins.push_back(origin);
        VXCoreStackCtrlr* stack = layer ? layer->imageStackCtrlr() : nullptr;
        const VXRectF r = stack ? stack->origImageRectAt100() : VXRectF{};
        mNew.whole.push_back(origin.isNull() && int32_t(std::lround(r.width)) == width &&
                             int32_t(std::lround(r.height)) == height);
    }
    mNew.resolution = mNewResolution > 0 ? mNewResolution : mOld.resolution;
    mNew.unit = mNewResolution > 0 ? mNewUnit : mOld.unit;
    // The metadata as the photo will be written: its pixel size and, when
    // one was given, its resolution (kept exact, not rounded to whole
    // pixels per unit).
    VXMetaDataOwner meta;
    if (mOld.meta ? VXMetaDataCreateCopy(mOld.meta, meta.out()) : VXMetaDataCreate(meta.out())) return;
    VXMetaDataSetDimensions(meta.get(), width, height);
    if (mNewResolution > 0) {
        VXMetaDataSetResolutionUnits(meta.get(), metaDataUnit(mNewUnit));
        VXMetaDataSetResolution(meta.get(), mNewResolution, mNewResolution);
    }
    VXMetaDataRelease(mNew.meta);
    mNew.meta = meta.release();
}

void PCStackCmdBundleCanvasSize::apply(const State& state) {
    VXCoreStackDocCtrlr* doc = docCtrlr();
    if (!doc) return;
    doc->setCanvasRectAt100(state.canvas);
    for (size_t i = 0; i < state.origins.size(); ++i)
        if (VXCoreStackLayer* layer = doc->layerAtIndex(int32_t(i))) {
            layer->setOrigin(state.origins[i].x(), state.origins[i].y());
            layer->setWholeCanvas(state.whole[i]);
        }
    if (state.meta) doc->setDocMetaData(state.meta);
    if (state.resolution > 0) doc->setDocResolution(float(state.resolution), float(state.resolution));
    if (state.unit != kVXDensityUnitNone) doc->setDocDensityUnits(state.unit);
}

void PCStackCmdBundleCanvasSize::redo() {
    if (applied()) {
        // Made before the push: only the crop's part was in place.
        setApplied(false);
        return;
    }
    fillNewState();
    // The crop first, while the layers still lie where the crop was made: a
    // document cropped as a whole gives way on every layer.
    if (bundle() && info()) applyInfo(info(), nullptr, false);
    if (VXCoreStackDocCtrlr* doc = docCtrlr()) doc->cropDidChange(stackCtrlr());
    apply(mNew);
    setText(QCoreApplication::translate("VXCoreStackCmdBundleChange", "Resize Canvas"));
    if (mChanged) mChanged();
}

void PCStackCmdBundleCanvasSize::undo() {
    apply(mOld);
    if (bundle() && origInfo()) applyInfo(origInfo(), nullptr, false);
    if (VXCoreStackDocCtrlr* doc = docCtrlr()) doc->cropDidChange(stackCtrlr());
    if (mChanged) mChanged();
}
