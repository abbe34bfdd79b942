#pragma once
// Heal and retouch strokes as settings of the edit stack: each stroke is one
// bundle, so it is archived with the photo's settings, every change of it is
// an ordinary bundle change for undo, and every render of the stack (the
// view, browse's previews, exports) works it out anew. The healing brush's
// strokes are bundles of the healing group ("PCBundleHealingStroke" in
// "PCGroupHealingBrush"); the blemish, clone and erase brushes' strokes are
// bundles of the retouch group ("PCGroupRetouch"), one class each, sharing
// the heal stroke's settings.
//
// A stroke is the brush's dabs in the stack's base pixels at 100 % (as the
// file stores them, before any turn or crop), the size of those pixels,
// its mode (0 heal: the source's texture blended in the gradient domain so
// its colours meet the destination's edge; 1 stamp: the source copied under
// the brush's feathered edge; 2 erase: the pixels from before any stroke put
// back under it; 3 clone: the source at its fixed offset copied under it,
// nothing from beyond the photo), its feather (0 ... 1), and two offsets at
// 100 %: the destination is the dabs moved by the destination offset, the
// source the dabs moved by the source offset. The stroke's opacity is the
// bundle's opacity. A heal or stamp without a source (both offsets equal)
// is filled from its edge. Strokes made by the tools carry their place in
// the order they were made (`order`), so strokes of both groups apply in
// the order the user made them.
//
// The render applies the strokes oldest first to the pixels renders start
// from, before every other group; the healed pixels are kept until a stroke
// or the pixels change. Pixels of another size than the strokes were
// painted on (a preview's reduced pixels) get the strokes scaled to them.

#include <QPointF>
#include <QSize>
#include <QString>

#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "vx/framework/VXCoreHierarchicalBorder.h"
#include "vx/effects/VXEffectsMaskBrush.h"
#include "vx/effects/VXEffectsRetouch.h"
#include "vx/framework/VXCoreStackNode.h"
#include "vx/imaging/VXImage.h"

struct VXCoreStackHealStrokeData {
    // Most dabs one stroke keeps; a longer stroke in a file is refused.
    static constexpr size_t kMaxDabs = 20000;

    // The modes.
    static constexpr int32_t kHeal = 0, kStamp = 1, kErase = 2, kClone = 3;

    std::vector<VXEffectsBrushDab> dabs; // base pixels at 100 %
    QSize imageSize;                     // the pixels the dabs are in
    int32_t healMode = kHeal;            // kHeal, kStamp, kErase or kClone
    double feather = 0;                  // 0 ... 1
    QPointF sourceOffset;                // at 100 %
    QPointF destOffset;                  // at 100 %
    // Its place among the photo's strokes (0: before all that have one).
    int64_t order = 0;
    // The blemish brush's size (pixels at 100 %): how far its source was
    // looked for (0: not a blemish stroke).
    int32_t textureSize = 0;
    // Not part of the serial form: the bundle's opacity (strokeData fills
    // it in).
    double opacity = 1;

    bool hasSource() const { return sourceOffset != destOffset; }
    // A stable serial form (JSON).
    QString toString() const;
    // What the stroke's heal depends on: its serial form and its opacity.
    QString healKey() const;
    // False (logged, `out` untouched) for text that is not a stroke or one
    // with numbers that are not finite or out of range (radius not above 0,
    // more than kMaxDabs dabs, a size not above 0, a mode or order out of
    // range).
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

    // The stroke; its mode is the class's where the class fixes one.
    VXCoreStackHealStrokeData strokeData() const;
    // True when the stored stroke changed.
    bool setStrokeData(const VXCoreStackHealStrokeData& data);

    // The painted dabs (base pixels at 100 %) over pixels of `imageSize`.
    void setStrokeFilter(const std::vector<VXEffectsBrushDab>& dabs, const QSize& imageSize);
    void setHealMode(int32_t mode); // kHeal ... kClone
    void setOrder(int64_t order);
    int32_t healMode() const { return strokeData().healMode; }
    void setFeather(double feather); // 0 ... 1
    double feather() const { return strokeData().feather; }
    void setSourceOffset100(const QPointF& offset);
    void setDestOffset100(const QPointF& offset);
    QPointF sourceOffsetScaled(double scale) const { return strokeData().sourceOffset * scale; }
    QPointF destOffsetScaled(double scale) const { return strokeData().destOffset * scale; }
    // The stroke's border at `scale` (no offset): the shape both outlines
    // share.
    VXCoreHierarchicalBorder strokeBorder(double scale) const;

    // The mode every stroke of the class has (-1: the stored one).
    virtual int32_t fixedMode() const { return -1; }

    bool supportsMask() const override { return false; }
    // The heal happens on the pixels renders start from (VXCoreStackHealPixels):
    // the bundle itself hands its input on.
    VXResult createFiltersImage(const VXCoreStackCreateImageParams& params, VXCoreImage* input,
                                VXCoreImage** outImage) override;

protected:
    ~VXCoreStackBundleHealingStroke() override = default;

private:
    // The stroke read last from its stored text (renders read it often,
    // and a long stroke's text takes a while to read).
    mutable std::mutex mReadMutex;
    mutable QString mReadText;
    mutable VXCoreStackHealStrokeData mRead;
};

// The retouch group's strokes: the blemish brush's heals (their source
// found once, when painted, within the brush's texture size), the clone
// brush's copies from a fixed offset and the erase brush's strokes, which
// put back the photo's pixels from before every stroke made before them.
class VXCoreStackBundleRetouchBlemish : public VXCoreStackBundleHealingStroke {
public:
    int32_t fixedMode() const override { return VXCoreStackHealStrokeData::kHeal; }
    void setTextureSize(int32_t pixels);

protected:
    ~VXCoreStackBundleRetouchBlemish() override = default;
};

class VXCoreStackBundleRetouchClone : public VXCoreStackBundleHealingStroke {
public:
    int32_t fixedMode() const override { return VXCoreStackHealStrokeData::kClone; }
    // The source relative to the destination, at 100 %.
    void setOffset(const QPointF& offset);
    QPointF offset() const;

protected:
    ~VXCoreStackBundleRetouchClone() override = default;
};

class VXCoreStackBundleRetouchErase : public VXCoreStackBundleHealingStroke {
public:
    int32_t fixedMode() const override { return VXCoreStackHealStrokeData::kErase; }

protected:
    ~VXCoreStackBundleRetouchErase() override = default;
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

// What one stroke changes on `pixels` (the pixels as the strokes before it
// left them): the rectangle it writes (pixels' coordinates) and that
// rectangle's interleaved 16-bit samples before and after it. `original`:
// the pixels from before every stroke, which an erase puts back (same size
// as `pixels`). False when the stroke misses the pixels or changes none of
// them (an erase where nothing was retouched, a clone whose source is off
// the photo).
bool VXCoreStackHealStrokeTile(VXImageRef pixels, VXImageRef original,
                               const VXCoreStackHealStrokeData& stroke, VXRect* outRect,
                               std::vector<uint16_t>* outBefore, std::vector<uint16_t>* outAfter);

// Whether the stroke may change `pixels`, told without solving a heal (for
// a caller that must not wait for one): false when it misses them, when
// VXCoreStackHealStrokeTile would find it changes nothing for a copy or an
// erase, and for a heal that certainly leaves them as they are (nothing
// covered, no opacity, no source on the photo, or a source that differs
// from the region and its ring by the same amount everywhere, as on a flat
// area).
bool VXCoreStackHealStrokeMayChange(VXImageRef pixels, VXImageRef original,
                                    const VXCoreStackHealStrokeData& stroke);

// Hands over the coverage a brush worked out dab by dab while it painted a
// stroke (VXEffectsRetouchCoverageCanvas): a clone, stamp or erase stroke
// with exactly its dabs, on the pixels it was painted on, then reads it
// instead of working its coverage out again (the bytes are the same). The
// last one handed over is kept; null lets it go.
void VXCoreStackHealKeepPaintedCoverage(std::shared_ptr<const VXEffectsRetouchCoverageCanvas> coverage);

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

    // What one stroke's heal overwrote, to put back when it is taken out.
    struct Patch {
        QString key;   // the stroke's settings
        VXRect rect{}; // what its heal overwrote (empty: nothing)
        int32_t planes = 0;
        // The rectangle's samples before (without spans), or those of the
        // spans, one after another.
        std::vector<uint16_t> before;
        // A copy worked in place: each row's columns written (from the
        // rectangle's left edge, first >= end for none) and where the row's
        // samples start in `before`; with `fromOriginal` nothing is kept,
        // the pixels there before were the photo's own.
        std::vector<std::pair<int32_t, int32_t>> spans;
        std::vector<size_t> offsets;
        bool fromOriginal = false;
    };

private:
    struct Healed {
        VXImageOwner image;
        int64_t fromID = 0;
        std::vector<Patch> patches;
    };
    static VXResult update(Healed* healed, VXImageRef original,
                           const std::vector<VXCoreStackHealStrokeData>& strokes,
                           const std::vector<QString>& keys);
    Healed mCurrent;
    Healed mSpare; // the one handed out before, reused once its readers let go
};

// Registers the stroke's filter class (the edit stack's model registration
// calls it).
void VXCoreFilterHealingStrokeRegister();
