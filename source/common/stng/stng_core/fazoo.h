#pragma once
// FAZOO<T>: the fast, edge-directed two-times interpolator behind the
// FazooScaler. Per doubling it makes two passes over the source: the first
// classifies every interior sample along its row and its column (which side
// of the sample lies across an edge, and how strong the edge is) into two
// byte maps; the second writes the four outputs of each interior sample from
// a flat prediction, an edge estimate corrected to keep the sample's mean
// inside its neighbours' ranges, or a blend of the two, by the strength.
// A frame of 2 samples along every edge is doubled bilinearly, sources whose
// smaller side is 2 to 5 samples bilinearly as a whole, a side of 1 by
// replication. No search, fixed integer work per sample.
//
// The thresholds are 8-bit figures (the least step 10 that counts as a
// difference, and the divisor 64 that turns the weights into a strength)
// scaled to the sample range of the source in hand, so a photograph gets the
// same classes and strengths at 8 and at 16 bits; for 8-bit samples they are
// exactly 10 and a shift by 6.

#include <cstddef>
#include <cstdint>

#include "stng_core/imageview.h"

namespace stng {

// Classes of one line of five samples (a, b, c, d, e) after classification.
enum : uint8_t {
    kFazooFirstSide = 0,                      // only b is used: d lies across an edge
    kFazooSecondSide = 1,                     // only d is used
    kFazooNoTransition = kStatusNoTransition, // 4
};

struct FazooLineClass {
    int32_t lineClass;
    int32_t weight;
};

// The class table: index (4 bits of "neighbour differences below T") → class.
extern const uint8_t kFazooClassTable[16];

// The line classification of (a, b, c, d, e), shared by both widths; least is
// the smallest difference threshold (10 for 8-bit samples).
FazooLineClass FazooClassifyLine(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t least = 10);

// The two thresholds for a source whose samples span [minValue, maxValue].
struct FazooThresholds {
    int32_t least = 10;           // smallest difference threshold of a line
    int32_t strengthDivisor = 64; // (weight sum) / divisor is the raw strength
};
FazooThresholds FazooThresholdsFor(int32_t minValue, int32_t maxValue);

// T = uint8_t or uint16_t.
template <typename T> class FAZOO {
public:
    FAZOO() = default;
    virtual ~FAZOO();

    FAZOO(const FAZOO&) = delete;
    FAZOO& operator=(const FAZOO&) = delete;

    // Fills both maps for the interior of the source (rows and columns 2 to
    // size - 3), C - 4 entries per row, with the thresholds of the source's
    // sample range.
    virtual void Classify(const ImageView& source);
    // Classifies count samples of one row, from column 2 of the row given,
    // with the thresholds of the last Classify (8-bit ones before any).
    virtual void ClassifyRow(const T* row, uint8_t* classes, uint8_t* strengths, ptrdiff_t rowStride,
                             int32_t count);
    // Writes the outputs of the interior samples from the maps.
    virtual void Interpolate(const ImageView& source, const ImageView& destination);

    // Doubles a one-component R x C source into 2R x 2C. 0, or 1 when the
    // maps cannot be had (nothing of the destination written then), or the
    // status of an unusable view.
    int32_t Zoom(const ImageView& source, const ImageView& destination);
    // Makes both maps hold at least n entries. 0, or 1 with both maps freed.
    int32_t ReserveMaps(size_t n);
    void FreeMaps();

    uint32_t MapCapacity() const { return mMapCapacity; }
    const uint8_t* ClassMap() const { return mClassMap; }
    const uint8_t* StrengthMap() const { return mStrengthMap; }
    int32_t MinValue() const { return mMinValue; }
    int32_t MaxValue() const { return mMaxValue; }
    const FazooThresholds& Thresholds() const { return mThresholds; }

protected:
    int32_t mMinValue = 0;
    int32_t mMaxValue = 0;
    uint8_t* mClassMap = nullptr;
    uint8_t* mStrengthMap = nullptr;
    uint32_t mMapCapacity = 0;
    uint8_t mStrengthLimit = 8;
    FazooThresholds mThresholds;
};

extern template class FAZOO<uint8_t>;
extern template class FAZOO<uint16_t>;

} // namespace stng
