#pragma once
// Heal strokes as settings of the edit stack: each stroke is one bundle of
// the healing group ("PCBundleHealingStroke" in "PCGroupHealingBrush"), so
// it is archived with the photo's settings, every change of it is an
// ordinary bundle change for undo, and every render of the stack (the
// view, browse's previews, exports) heals from it.
//
// A stroke is the brush's dabs in the stack's base pixels at 100 % (as the
// file stores them, before any turn or crop), the size of those pixels,
// its heal mode (0 heal: the source's texture blended in the gradient
// domain so its colours meet the destination's edge; 1 stamp: the source
// copied under the brush's feathered edge), its feather (0 ... 1), and two
// offsets at 100 %: the destination is the dabs moved by the destination
// offset, the source the dabs moved by the source offset. The stroke's
// opacity is the bundle's opacity. A stroke without a source (both offsets
// equal) is filled from its edge.
//
// The render applies the strokes oldest first (the group keeps the newest
// at index 0) to the pixels renders start from, before every other group;
// the healed pixels are kept until a stroke or the pixels change. Pixels of
// another size than the strokes were painted on (a preview's reduced
// pixels) get the strokes scaled to them.

#include <QPointF>
#include <QSize>
#include <QString>

#include <vector>

#include "vx/effects/VXEffectsMaskBrush.h"
#include "vx/framework/VXCoreStackNode.h"
#include "vx/imaging/VXImage.h"

struct VXCoreStackHealStrokeData {
    // Most dabs one stroke keeps; a longer stroke in a file is refused.
    static constexpr size_t kMaxDabs = 20000;

    std::vector<VXEffectsBrushDab> dabs; // base pixels at 100 %
    QSize imageSize;                     // the pixels the dabs are in
    int32_t healMode = 0;                // 1 stamp, anything else heal
    double feather = 0;                  // 0 ... 1
    QPointF sourceOffset;                // at 100 %
    QPointF destOffset;                  // at 100 %
    // Not part of the serial form: the bundle's opacity (strokeData fills
    // it in).
    double opacity = 1;

    bool hasSource() const { return sourceOffset != destOffset; }
    // A stable serial form (JSON).
    QString toString() const;
    // False (logged, `out` untouched) for text that is not a stroke or one
    // with numbers that are not finite or out of range (radius not above 0,
    // more than kMaxDabs dabs, a size not above 0).
    static bool fromString(const QString& text, VXCoreStackHealStrokeData* out);
    bool operator==(const VXCoreStackHealStrokeData& o) const;
    // The same stroke on the pixels shown upright by an EXIF `orientation`
    // (2 ... 8; others leave it as it is): dabs, offsets and the size turned
    // and mirrored as the orientation shows the stored pixels.
    VXCoreStackHealStrokeData shownUpright(int32_t orientation) const;
};

class VXCoreStackBundleHealingStroke : public VXCoreStackBundle {
public:
    VXCoreStackBundleHealingStroke();

    VXCoreStackHealStrokeData strokeData() const;
    // True when the stored stroke changed.
    bool setStrokeData(const VXCoreStackHealStrokeData& data);

    // The painted dabs (base pixels at 100 %) over pixels of `imageSize`.
    void setStrokeFilter(const std::vector<VXEffectsBrushDab>& dabs, const QSize& imageSize);
    void setHealMode(int32_t mode);
    int32_t healMode() const { return strokeData().healMode; }
    void setFeather(double feather); // 0 ... 1
    double feather() const { return strokeData().feather; }
    void setSourceOffset100(const QPointF& offset);
    void setDestOffset100(const QPointF& offset);
    QPointF sourceOffsetScaled(double scale) const { return strokeData().sourceOffset * scale; }
    QPointF destOffsetScaled(double scale) const { return strokeData().destOffset * scale; }
    // The dabs at `scale` (no offset): the shape both outlines share.
    std::vector<VXEffectsBrushDab> strokeBorder(double scale) const;

    bool supportsMask() const override { return false; }
    // The heal happens on the pixels renders start from (VXCoreStackHealPixels):
    // the bundle itself hands its input on.
    VXResult createFiltersImage(const VXCoreStackCreateImageParams& params, VXCoreImage* input,
                                VXCoreImage** outImage) override;

protected:
    ~VXCoreStackBundleHealingStroke() override = default;
};

// The dabs of a stroke with their feather (`feather` 0 ... 1 replaces each
// dab's own).
std::vector<VXEffectsBrushDab> VXCoreStackHealDabs(const VXCoreStackHealStrokeData& stroke);

// The source offset (relative to the destination) whose surroundings match
// the destination's best, searched within `searchRadius` pixels on `pixels`
// (the dabs in its coordinates). False when no source clear of the stroke
// fits on the pixels.
bool VXCoreStackHealFindSource(VXImageRef pixels, const std::vector<VXEffectsBrushDab>& dabs,
                               int32_t searchRadius, int32_t* outDx, int32_t* outDy);

// A copy of `pixels` with the strokes (oldest first) healed into it (one
// reference in `outPixels`). A stroke that misses the pixels, or whose
// source left them, is skipped. 1005 for bad arguments.
VXResult VXCoreStackHealPixels(VXImageRef pixels, const std::vector<VXCoreStackHealStrokeData>& strokes,
                               VXImageRef* outPixels);

// The healed pixels a stack's renders start from, kept between changes: each
// stroke's heal is recorded with the pixels it overwrote, so a change takes
// back only the strokes from the first changed one on and heals those anew
// into an image nobody else holds any more, instead of healing every stroke
// into a fresh copy of the whole photo. The result is the same as
// VXCoreStackHealPixels'. Not thread-safe: the owner serialises calls.
class VXCoreStackHealCache {
public:
    // `pixels` with `strokes` (oldest first) healed in; one reference in
    // `outPixels`. 1005 for bad arguments.
    VXResult healedPixels(VXImageRef pixels, const std::vector<VXCoreStackHealStrokeData>& strokes,
                          VXImageRef* outPixels);
    void clear();

private:
    struct Patch {
        QString key;   // the stroke's settings
        VXRect rect{}; // what its heal overwrote (empty: nothing)
        int32_t planes = 0;
        std::vector<uint16_t> before;
    };
    struct Healed {
        VXImageOwner image;
        int64_t fromID = 0;
        std::vector<Patch> patches;
    };
    static VXResult update(Healed* healed, const std::vector<VXCoreStackHealStrokeData>& strokes,
                           const std::vector<QString>& keys);
    Healed mCurrent;
    Healed mSpare; // the one handed out before, reused once its readers let go
};

// Registers the stroke's filter class (the edit stack's model registration
// calls it).
void VXCoreFilterHealingStrokeRegister();
