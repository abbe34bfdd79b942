#pragma once
// The undo step of a canvas-size change: "Resize Canvas". The document's
// canvas takes the new rectangle, every layer keeps its content centred on
// it (its origin moves by half the growth; whether it still covers the
// whole canvas follows), the photo's metadata takes the new pixel size and
// resolution (a copy of the metadata is swapped in, so a save or an export
// running on a copy keeps the one it took), and the crop bundle takes the
// state given as the command's info (the crop gives way to the canvas).
// Undo puts back the very rectangle, origins, flags, metadata and crop.
//
// The change is made by the first redo (the push); `changed` runs after
// every redo and undo so whoever shows the document renders it again.
// GUI thread only.

#include <functional>
#include <vector>

#include <QPoint>

#include "vx/framework/PCStackCmdBundleCrop.h"

struct VXMetaData;

class PCStackCmdBundleCanvasSize : public PCStackCmdBundleCrop {
public:
    // The crop bundle may be null (a stack without one: only the canvas
    // changes). The document is required for anything to change.
    PCStackCmdBundleCanvasSize(VXCoreStackCtrlr* ctrlr, VXCoreStackBundleCrop* crop, VXCoreStackDocCtrlr* doc,
                               QUndoCommand* parent = nullptr);
    ~PCStackCmdBundleCanvasSize() override;

    // The canvas before (the document's now) and after; the layers' places
    // and the metadata after are worked out from them here.
    void setCanvasRects(const VXRectF& oldRect, const VXRectF& newRect);
    // Resolutions in pixels per inch with the document library's density
    // unit they are shown in (kVXDensityUnit...). A resolution not above 0
    // or unit 0 leaves the resolution alone; the size is written anyway.
    void setResolutions(double oldResolution, int32_t oldUnit, double newResolution, int32_t newUnit);
    void setChanged(std::function<void()> changed) { mChanged = std::move(changed); }

    const VXRectF& oldCanvasRect() const { return mOld.canvas; }
    const VXRectF& newCanvasRect() const { return mNew.canvas; }

    void redo() override;
    void undo() override;

private:
    struct State {
        VXRectF canvas;
        std::vector<QPoint> origins;
        std::vector<bool> whole;
        VXMetaData* meta = nullptr; // retained by the command
        double resolution = 0;
        int32_t unit = 0;
    };
    void fillNewState();
    void apply(const State& state);

    State mOld;
    State mNew;
    bool mNewFilled = false;
    double mNewResolution = 0;
    int32_t mNewUnit = 0;
    std::function<void()> mChanged;
};
