#pragma once
// The tone matcher: finds the global tone values (exposure, highlights,
// midtones, shadows, contrast, whites, blacks) with which our own tone
// operator, applied to a photo, gives the tones of a reference rendering of
// the same photo (another application's look of it).
//
// It compares tone distributions, not pixels: the luminance quantiles of the
// photo run through the operator against those of the reference, in a
// perceptual domain. The reference may be cropped, vignetted or grained and
// still match, and the tone operator works on luminance alone, so its
// quantiles are the operator applied to the photo's quantiles: a generation
// of the search costs a few hundred operator calls, not a render.
//
// The operator is handed in (the effects layer owns it and sits beside this
// one): the same function the develop filter renders with.
//
// One matcher serves one photo on one thread; the cancel flag may be set
// from any thread.

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "vx/rawprocessing/VXRawParameters.h"

class ImageMatch {
public:
    struct ToneValues {
        float exposure = 0; // EV
        float highlights = 0, midtones = 0, shadows = 0, contrast = 0, whites = 0, blacks = 0;
    };
    // Linear luminance (0 ... 1, more above white) to the toned luminance,
    // exposure included.
    using ToneOperator = std::function<double(const ToneValues& values, double y)>;

    // 8-bit pixels of 4 bytes: blue, green, red, alpha (a 32-bit image as
    // Qt and the document library keep it), sRGB encoded.
    struct Pixels {
        const uint8_t* data = nullptr;
        int32_t width = 0, height = 0, rowBytes = 0;
    };

    explicit ImageMatch(ToneOperator op);

    // The photo (our rendering without tone) and the reference. False for
    // an empty or too small image (fewer than 16 pixels) or a null one.
    bool load(const Pixels& photo, const Pixels& reference, int32_t flags);
    // The light the reference was rendered under (Kelvin, tint). Kept for
    // the log; tone is matched on luminance, which it does not move.
    void setKelvinTint(float kelvin, float tint);
    void setThreadCount(int32_t threads) { mThreads = threads > 0 ? threads : 1; }
    // Watched between generations; a set flag makes solve answer false.
    void setCancelFlag(const std::atomic<bool>* flag) { mCancel = flag; }

    // Prepares the search (the start values); false before a load.
    bool setup(bool autoStart);
    // Searches and fills the tone fields of `out` (the rest untouched).
    // False before setup, when cancelled, or for a null record.
    bool solve(VXRAWPARAMETERS* out, bool log);
    // How well the solved values match: 1 perfect, down to 0.
    double compare(bool log) const;

    int32_t generations() const { return mGenerations; }
    const ToneValues& solved() const { return mValues; }
    float kelvin() const { return mKelvin; }
    float tint() const { return mTint; }

    // The number of quantiles compared.
    static constexpr int32_t kQuantiles = 256;

private:
    double cost(const ToneValues& values) const;
    double rms(const ToneValues& values) const;

    ToneOperator mOperator;
    std::vector<double> mPhoto;     // linear luminance quantiles
    std::vector<double> mReference; // perceptual luminance quantiles
    ToneValues mValues;
    const std::atomic<bool>* mCancel = nullptr;
    int32_t mThreads = 1;
    int32_t mGenerations = 0;
    float mKelvin = 0, mTint = 0;
    bool mLoaded = false, mReady = false;
};
