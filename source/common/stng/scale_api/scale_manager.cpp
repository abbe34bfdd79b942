#include "scale_manager.h"

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "stng_core/colorformat.h"
#include "stng_core/filtercopier.h"
#include "stng_core/imagecopier.h"
#include "stng_core/noisefiltertemplate.h"
#include "stng_core/scalecopier.h"

namespace stng {

// ---------------------------------------------------------------------------
// Coordinate mapping
// ---------------------------------------------------------------------------

int32_t ScaleShift(int32_t value, int16_t exponent) {
    if (exponent >= 0) return static_cast<int32_t>(static_cast<int64_t>(value) << exponent);
    const int s = -exponent;
    return static_cast<int32_t>((static_cast<int64_t>(value) + (int64_t(1) << (s - 1))) >> s);
}

Rect ScaleShift(const Rect& r, int16_t e) {
    return {ScaleShift(r.top, e), ScaleShift(r.left, e), ScaleShift(r.bottom, e), ScaleShift(r.right, e)};
}

int32_t ScaleCoordinate(int32_t value, float factor) {
    if (factor >= 1.0f)
        return static_cast<int32_t>(static_cast<double>(static_cast<float>(value) * factor) + 0.5);
    return static_cast<int32_t>((static_cast<double>(value) + 0.5) * static_cast<double>(factor));
}

int32_t ScaleCoordinateCeil(int32_t value, float factor) {
    if (factor >= 1.0f)
        return static_cast<int32_t>(std::ceil(static_cast<double>(static_cast<float>(value) * factor)));
    return static_cast<int32_t>(std::ceil((static_cast<double>(value) + 0.5) * static_cast<double>(factor)));
}

Rect ScaleCoordinate(const Rect& r, float fx, float fy) {
    return {ScaleCoordinate(r.top, fy), ScaleCoordinate(r.left, fx), ScaleCoordinate(r.bottom, fy),
            ScaleCoordinate(r.right, fx)};
}

// ---------------------------------------------------------------------------
// Partitioner
// ---------------------------------------------------------------------------

void SimplePartitioner::SetArea(const Rect& area) {
    mArea = area;
    if (mCellWidth) mColumns = (static_cast<uint32_t>(area.Width()) + mCellWidth - 1) / mCellWidth;
    if (mCellHeight) mRows = (static_cast<uint32_t>(area.Height()) + mCellHeight - 1) / mCellHeight;
}

Rect SimplePartitioner::Partition(uint32_t index) const {
    if (!mRows || !mColumns || index >= mRows * mColumns) return {};
    const uint32_t column = index % mColumns;
    const uint32_t row = index / mColumns;
    Rect r;
    r.top = std::max<int32_t>(mArea.top, mArea.top + static_cast<int32_t>(row * mCellHeight));
    r.left = std::max<int32_t>(mArea.left, mArea.left + static_cast<int32_t>(column * mCellWidth));
    r.bottom = std::min<int32_t>(mArea.bottom, r.top + static_cast<int32_t>(mCellHeight));
    r.right = std::min<int32_t>(mArea.right, r.left + static_cast<int32_t>(mCellWidth));
    return r;
}

Rect SimplePartitioner::LargestPartition() const {
    return {0, 0, std::min<int32_t>(mArea.Height(), static_cast<int32_t>(mCellHeight)),
            std::min<int32_t>(mArea.Width(), static_cast<int32_t>(mCellWidth))};
}

// ---------------------------------------------------------------------------
// Pixel format table of the mode word
// ---------------------------------------------------------------------------

namespace {

struct PixelFormat {
    int32_t clientFormat;
    uint16_t pixelComponents;
    uint16_t colorComponents;
    int16_t bits;
    uint16_t map[4];
    bool alpha;
    int mapRule; // 0: entry i holds i beyond the list; 1: entries 3.. hold 4..; 2: every entry holds i + 1
};

constexpr int kRGB8 = 17;
const PixelFormat kPixelFormats[23] = {
    {kRGB8, 3, 3, 8, {0, 1, 2, 3}, false, 0}, {kRGB8, 3, 3, 8, {2, 1, 0, 3}, false, 0},
    {kRGB8, 4, 3, 8, {0, 1, 2, 4}, false, 1}, {kRGB8, 4, 3, 8, {2, 1, 0, 4}, false, 1},
    {kRGB8, 4, 3, 8, {0, 1, 2, 3}, true, 0},  {kRGB8, 4, 3, 8, {2, 1, 0, 3}, true, 0},
    {kRGB8, 4, 3, 8, {1, 2, 3, 4}, false, 2}, {kRGB8, 4, 3, 8, {3, 2, 1, 4}, false, 1},
    {kRGB8, 4, 3, 8, {1, 2, 3, 0}, true, 0},  {kRGB8, 4, 3, 8, {3, 2, 1, 0}, true, 0},
    {15, 1, 1, 16, {0, 1, 2, 3}, false, 0}, // ColorRGB_5
    {16, 1, 1, 16, {0, 1, 2, 3}, false, 0}, // ColorRGB_5_Dither
    {13, 1, 1, 8, {0, 1, 2, 3}, false, 0},  // ColorRGB_Index
    {14, 1, 1, 8, {0, 1, 2, 3}, false, 0},  // ColorRGB_Index_Dither
    {7, 1, 1, 8, {0, 1, 2, 3}, false, 0},   // ColorGray_8
    {8, 1, 1, 12, {0, 1, 2, 3}, false, 0},  // ColorGray_12
    {18, 4, 4, 8, {0, 1, 2, 3}, false, 0},  // ColorCMYK_8
    {0, 0, 0, 8, {0, 1, 2, 3}, false, 0},   // ColorNone_8: extra planes only
    {20, 3, 3, 8, {0, 1, 2, 3}, false, 0},  // ColorLab_8
    {21, 3, 3, 16, {0, 1, 2, 3}, false, 0}, // ColorRGB_16
    {25, 4, 4, 16, {0, 1, 2, 3}, false, 0}, // ColorCMYK_16
    {9, 1, 1, 16, {0, 1, 2, 3}, false, 0},  // ColorGray_16
    {27, 3, 3, 16, {0, 1, 2, 3}, false, 0}, // ColorLab_16
};

bool IsRGBFamily(int32_t format) {
    return format == 13 || format == 14 || format == 15 || format == 16 || format == 17 || format == 21;
}

bool IsNullCopier(const ImageCopier* copier) {
    return copier == nullptr || copier == GetImageCopier(0);
}

// Statuses of engine objects become result codes. Objects that already
// answer a result code (an engine code, below zero, or one the engine shares
// with the application, 1000 and above, such as 1025 for an operation that is
// not built) pass it through unchanged.
int32_t StatusToResult(int32_t status) {
    return (status < 0 || status >= 1000) ? status : ScaleStatusToResult(status);
}

// Deletes an engine object its factory made for us; shared instances stay.
template <typename T> void ReleaseObject(T*& object) {
    if (object && object->IsDeletable()) delete object;
    object = nullptr;
}

// Configures a working store: n components of the given bits, every plane
// `length` samples long, allocated. Returns an internal status.
int32_t ConfigureStore(PlanarImageStore& store, uint16_t components, int16_t bits, int64_t length) {
    store.SetNumComponents(components);
    store.SetComponentSize(bits);
    store.SetLength(length);
    if (components == 0) return 0;
    return store.Allocate();
}

// A view over the top-left w x h of a working store, rows packed.
ImageView PackedView(ImageStore& store, int32_t width, int32_t height) {
    return ImageView(Rect{0, 0, height, width}, &store);
}

// The single-component format of an extra plane of the given bits.
int32_t ExtraPlaneFormat(int16_t bits) {
    switch (bits) {
    case 8:
        return 0; // ColorNone_8
    case 9:
        return 2; // ColorNone_9
    case 12:
        return 4; // ColorNone_12
    case 16:
        return 5; // ColorNone_16
    case 17:
        return 6; // ColorNone_17
    default:
        STNG_INTERNAL_ERROR();
    }
}

} // namespace

// ---------------------------------------------------------------------------
// ScaleComponent
// ---------------------------------------------------------------------------

ScaleComponent::ScaleComponent(ScaleManager* owner) : job(owner) {
    for (PlanarImageStore* s : {&convertedSource, &extraSource, &firstOutput, &extraFirstOutput,
                                &secondOutput, &extraSecondOutput, &sharpened, &grained, &watermarked}) {
        s->SetNumComponents(0);
    }
}

ScaleComponent::~ScaleComponent() {
    job->ReleaseChain(this);
}

// ---------------------------------------------------------------------------
// ScaleManager: set-up
// ---------------------------------------------------------------------------

ScaleManager::ScaleManager() {
    for (int i = 0; i < 24; ++i)
        mComponentMap[i] = static_cast<uint16_t>(i);
}

ScaleManager::~ScaleManager() {
    if (mSource.runBuffer || mDestination.runBuffer) logImagingError(kScaleErrSemaphore, __FILE__, __LINE__);
    ReleaseRunBuffers();
    delete[] mSource.runBuffer;
    delete[] mDestination.runBuffer;
}

void ScaleManager::ReleaseRunBuffers() {
    delete[] mSource.runBuffer;
    mSource.runBuffer = nullptr;
    delete[] mDestination.runBuffer;
    mDestination.runBuffer = nullptr;
}

Rect ScaleManager::MapToDestination(const Rect& r) const {
    return ScaleCoordinate(ScaleShift(r, mDoublings), mFactorH, mFactorV);
}

int32_t ScaleManager::DecodeMode(uint32_t mode) {
    const uint32_t code = mode & 0xFF;
    const uint32_t order = (mode >> 8) & 0xF;
    const uint32_t layout = (mode >> 12) & 0xF;
    if (code > 22 || (order != 1 && order != 2) || layout > 2) return STNG_FAIL(kScaleErrBadMode);

    const PixelFormat& pf = kPixelFormats[code];
    mClientFormat = pf.clientFormat;
    mLeadingColorBuffers = code == 17 ? 0 : 1;
    mColorComponents = pf.colorComponents;
    mPixelComponents = pf.pixelComponents;
    mClientBits = pf.bits;
    mExtraBits = (code == 15 || code == 21) ? pf.bits : 8;
    mAlpha = pf.alpha ? 1 : 0;
    for (int i = 0; i < 24; ++i) {
        if (pf.mapRule == 2) {
            mComponentMap[i] = static_cast<uint16_t>(i + 1);
        } else if (pf.mapRule == 1 && i >= 3) {
            mComponentMap[i] = static_cast<uint16_t>(i + 1);
        } else {
            mComponentMap[i] = static_cast<uint16_t>(i);
        }
    }
    const int listed = pf.alpha ? 4 : std::min<int>(pf.colorComponents, 4);
    for (int i = 0; i < listed; ++i)
        mComponentMap[i] = pf.map[i];

    mRowInversion = order == 2 ? 1 : 0;
    switch (layout) {
    case 0:
        mPlanar = 0;
        mColorAndExtrasApart = 1;
        break;
    case 1:
        mLeadingColorBuffers = mColorComponents;
        mPlanar = 1;
        mColorAndExtrasApart = 1;
        mAlpha = 0;
        break;
    default:
        mLeadingColorBuffers = mColorComponents;
        mPlanar = 0;
        mColorAndExtrasApart = 0;
        mAlpha = 0;
        break;
    }
    // In the planar and interleaved layouts the extra planes share the
    // client's sample width (one store holds them all); reading a 16-bit
    // image's extra plane as 8-bit samples would take the low bytes only.
    if (layout != 0) mExtraBits = mClientBits;
    return 0;
}

int32_t ScaleManager::BuildPalette(const ScalePalette& desc) {
    // Entries are always kept in a zeroed table of 256, so an index at or
    // above the count reads black instead of memory past the entries.
    if (desc.count == 0 || desc.count > 256 || !desc.data) return STNG_FAIL(kScaleErrPalette);
    if (desc.kind > 2) return STNG_FAIL(kScaleErrPalette);
    auto palette = std::make_unique<Palette>();
    if (int32_t status = palette->AllocateEntries(desc.count)) return STNG_FAIL(StatusToResult(status));
    palette->mSpecial = desc.special;
    for (uint32_t i = 0; i < desc.count; ++i) {
        uint8_t r = 0, g = 0, b = 0;
        switch (desc.kind) {
        case 0: { // logical palette: version, count, then 4-byte entries
            const uint8_t* e = static_cast<const uint8_t*>(desc.data) + 4 + 4 * i;
            r = e[0];
            g = e[1];
            b = e[2];
            break;
        }
        case 1: { // handle to a colour table: 8-byte entries from offset 8
            const uint8_t* table = *static_cast<const uint8_t* const*>(desc.data);
            if (!table) return STNG_FAIL(kScaleErrPalette);
            const uint8_t* e = table + 8 + 8 * i;
            uint16_t v[3];
            std::memcpy(v, e + 2, sizeof v);
            r = static_cast<uint8_t>(v[0] >> 8);
            g = static_cast<uint8_t>(v[1] >> 8);
            b = static_cast<uint8_t>(v[2] >> 8);
            break;
        }
        default: { // three channel arrays
            const uint8_t* const* channels = static_cast<const uint8_t* const*>(desc.data);
            if (!channels[0] || !channels[1] || !channels[2]) return STNG_FAIL(kScaleErrPalette);
            r = channels[0][i];
            g = channels[1][i];
            b = channels[2][i];
            break;
        }
        }
        uint32_t flags = 0;
        if (desc.entryFlags) {
            const uint8_t f = desc.entryFlags[i];
            flags = f == 0 ? 0x80 : f == 2 ? 1 : 0;
        }
        *palette->EntryAddress(i) = uint32_t(r) | (uint32_t(g) << 8) | (uint32_t(b) << 16) | (flags << 24);
    }
    mPalette = std::move(palette);
    return 0;
}

int32_t ScaleManager::DecodeParameters(const ScaleParameterRecord& p) {
    mSourceArea = Rect{0, 0, p.srcHeight, p.srcWidth};
    mDestinationArea = Rect{0, 0, p.dstHeight, p.dstWidth};

    switch (p.quality) {
    case 0:
        mPrimaryType = 6;
        mSecondaryType = 0;
        break; // ReductionScaler
    case 15:
        mPrimaryType = 5;
        mSecondaryType = 0;
        break; // FractalScalerWithPenalty
    case 16:
        mPrimaryType = 0;
        mSecondaryType = 0;
        break; // BicubicScaler
    case 32:
        mPrimaryType = 7;
        mSecondaryType = 0;
        break; // FazooScaler
    default:
        break;
    }
    if (mPrimaryType < 0) {
        // A job that never received a known quality has no scaler at all.
        return STNG_FAIL(kScaleErrNotMade);
    }
    mTiled = p.tiled == 1 || p.tiled == 2 ? 1 : 0;
    mRowTiles = p.tiled == 2;
    mExtraPlanes = p.extraPlanes;
    if (mExtraPlanes > 24) return STNG_FAIL(kScaleErrBadMode);

    if (int32_t err = DecodeMode(p.mode)) return err;
    if (mColorComponents + mExtraPlanes > 24 || mPixelComponents + mExtraPlanes > 24)
        return STNG_FAIL(kScaleErrBadMode);

    mConvertColor = IsRGBFamily(mClientFormat) ? 1 : 0;
    if (mClientFormat == 13 || mClientFormat == 14) {
        if (p.palette.count == 0) return STNG_FAIL(kScaleErrPalette);
        if (int32_t err = BuildPalette(p.palette)) return err;
    }

    // Doublings and residual factors.
    int64_t W = mSourceArea.Width(), H = mSourceArea.Height();
    const int64_t w = mDestinationArea.Width(), h = mDestinationArea.Height();
    if (w < W && h < H) {
        mStepKind = kStepReduction;
        mDoublings = 0;
        mFactorH = static_cast<float>(w) / static_cast<float>(W);
        mFactorV = static_cast<float>(h) / static_cast<float>(H);
    } else {
        mDoublings = 0;
        while (w > W || h > H) {
            ++mDoublings;
            W *= 2;
            H *= 2;
        }
        mFactorH = static_cast<float>(w) / static_cast<float>(W);
        mFactorV = static_cast<float>(h) / static_cast<float>(H);
        const bool residual = !(mFactorH == 1.0f) || !(mFactorV == 1.0f);
        mStepKind = (mPrimaryType >= 4 && mPrimaryType <= 7 && residual) ? kStepDoubling : kStepSingle;
    }
    if (mDoublings > 24) return STNG_FAIL(kScaleErrNotMade);

    // Overlap margin from the residual factors.
    const float mean = (mFactorH + mFactorV) * 0.5f;
    int32_t margin = static_cast<int32_t>(4.0 / static_cast<double>(mean) + 0.5);
    mMargin = std::clamp(margin, 4, 32);

    if (mConvertColor) {
        mWorkingFormat = mClientFormat == 21 ? 22 : 10; // ColorYUVequal_16 : ColorYUVequal_8
        mWorkingComponents = 3;
        mWorkingBits = mClientFormat == 21 ? 16 : 8;
    } else {
        mWorkingFormat = mClientFormat;
        mWorkingComponents = static_cast<int16_t>(mColorComponents);
        mWorkingBits = mClientBits;
    }
    mWorkingBytes = BytesForBits(mWorkingBits);
    mExtraBytes = BytesForBits(mExtraBits);
    mCellSize = 256;
    return 0;
}

int32_t ScaleManager::BuildComponentChain(ScaleComponent* c) {
    const int32_t M = mMargin;
    const int64_t Wc = std::min<int32_t>(256, mSourceArea.Width());
    const int64_t Hc = std::min<int32_t>(256, mSourceArea.Height());
    const int32_t Ws = static_cast<int32_t>(Wc + 2 * M), Hs = static_cast<int32_t>(Hc + 2 * M);
    const int32_t Wd = ScaleShift(Ws, mDoublings), Hd = ScaleShift(Hs, mDoublings);
    // One sample of slack: a cell's mapped size can round one above the
    // scaled work size.
    const int32_t Wo = ScaleCoordinateCeil(Wd, mFactorH) + 1, Ho = ScaleCoordinateCeil(Hd, mFactorV) + 1;
    const bool hasColor = mColorComponents > 0;
    const uint16_t colorComponents = hasColor ? static_cast<uint16_t>(mWorkingComponents) : 0;
    const bool separateExtraStores = mExtraPlanes > 0 && (mExtraBytes != mWorkingBytes || !hasColor);
    const int32_t kind = mStepKind;

    const int64_t sourceLength = int64_t(Ws) * Hs;
    const int64_t doubledLength = int64_t(Wd) * Hd;
    const int64_t outputLength = int64_t(Wo) * Ho;
    const int64_t firstLength = kind == kStepDoubling ? doubledLength : outputLength;

    auto check = [&](int32_t status, int line) -> int32_t {
        if (!status) return 0;
        int32_t err = StatusToResult(status);
        logImagingError(err, __FILE__, line);
        return err;
    };

    // Working stores.
    const uint16_t firstComponents = (kind == kStepSingle || kind == kStepDoubling) ? colorComponents : 0;
    const uint16_t secondComponents = (kind == kStepReduction || kind == kStepDoubling) ? colorComponents : 0;
    if (int32_t e =
            check(ConfigureStore(c->firstOutput, firstComponents, mWorkingBits, firstLength), __LINE__))
        return e;
    if (int32_t e =
            check(ConfigureStore(c->extraFirstOutput, (separateExtraStores && kind != kStepReduction) ? 1 : 0,
                                 mExtraBits, firstLength),
                  __LINE__))
        return e;
    const ScaleGlobalOptions& o = mOptions;
    if (o.sharpenOn)
        if (int32_t e =
                check(ConfigureStore(c->sharpened, colorComponents, mWorkingBits, outputLength), __LINE__))
            return e;
    if (o.filmGrainOn)
        if (int32_t e =
                check(ConfigureStore(c->grained, colorComponents, mWorkingBits, outputLength), __LINE__))
            return e;
    if (o.watermarkOn)
        if (int32_t e =
                check(ConfigureStore(c->watermarked, colorComponents, mWorkingBits, outputLength), __LINE__))
            return e;
    if (int32_t e =
            check(ConfigureStore(c->secondOutput, secondComponents, mWorkingBits, outputLength), __LINE__))
        return e;
    if (int32_t e =
            check(ConfigureStore(c->extraSecondOutput, (separateExtraStores && kind != kStepSingle) ? 1 : 0,
                                 mExtraBits, outputLength),
                  __LINE__))
        return e;

    // Every cell is staged into planar, top-down working stores before it is
    // scaled, whatever the client's layout: the scalers then never see
    // interleaved channels or bottom-up rows.
    if (int32_t e =
            check(ConfigureStore(c->convertedSource, colorComponents, mWorkingBits, sourceLength), __LINE__))
        return e;
    if (int32_t e =
            check(ConfigureStore(c->extraSource, mExtraPlanes ? 1 : 0, mExtraBits, sourceLength), __LINE__))
        return e;

    auto makeScaler = [&](int32_t type, uint16_t bytes, const Rect& from, const Rect& to, ImageCopier** out,
                          ImageCopier* reuse) -> int32_t {
        if (reuse) {
            *out = reuse;
            return 0;
        }
        ImageCopier* copier = CreateScaleCopier(type, bytes);
        if (IsNullCopier(copier)) return STNG_FAIL(kScaleErrNotMade);
        *out = copier;
        copier->SetOptions(&mOptions);
        if (copier->NeedsPrepare()) {
            if (int32_t status = copier->Prepare(from, to)) {
                copier->Release();
                return STNG_FAIL(StatusToResult(status));
            }
        }
        return 0;
    };

    const Rect sourceWork{0, 0, Hs, Ws};
    const Rect doubledWork{0, 0, Hd, Wd};
    const Rect outputWork{0, 0, Ho, Wo};
    if (kind == kStepSingle || kind == kStepDoubling) {
        const Rect& to = kind == kStepDoubling ? doubledWork : outputWork;
        if (hasColor)
            if (int32_t e = makeScaler(mPrimaryType, mWorkingBytes, sourceWork, to, &c->firstScaler, nullptr))
                return e;
        if (mExtraPlanes)
            if (int32_t e = makeScaler(mPrimaryType, mExtraBytes, sourceWork, to, &c->extraFirstScaler,
                                       mExtraBytes == mWorkingBytes ? c->firstScaler : nullptr))
                return e;
    }
    if (kind == kStepReduction || kind == kStepDoubling) {
        const Rect& from = kind == kStepDoubling ? doubledWork : sourceWork;
        if (hasColor)
            if (int32_t e =
                    makeScaler(mSecondaryType, mWorkingBytes, from, outputWork, &c->secondScaler, nullptr))
                return e;
        if (mExtraPlanes)
            if (int32_t e = makeScaler(mSecondaryType, mExtraBytes, from, outputWork, &c->extraSecondScaler,
                                       mExtraBytes == mWorkingBytes ? c->secondScaler : nullptr))
                return e;
    }

    // Finishing filters: made whether or not their option is on.
    if (hasColor) {
        ImageCopier** slots[3] = {&c->sharpenFilter, &c->grainFilter, &c->watermarkFilter};
        const FilterKind kinds[3] = {kSharpenFilter, kNoiseFilter, kWatermarkFilter};
        for (int i = 0; i < 3; ++i) {
            ImageCopier* filter = CreateFilter(kinds[i], mWorkingBytes);
            if (!filter) return STNG_FAIL(kScaleErrNotMade);
            *slots[i] = filter;
            filter->SetOptions(&mOptions);
            if (filter->NeedsPrepare()) {
                if (int32_t status = filter->Prepare(outputWork, outputWork)) {
                    filter->Release();
                    return STNG_FAIL(StatusToResult(status));
                }
            }
        }
    }

    // Translators.
    if (hasColor) {
        if (mConvertColor) {
            c->inputTranslator = CreateColorTranslator(mClientFormat, mWorkingFormat);
            c->outputTranslator = CreateColorTranslator(mWorkingFormat, mClientFormat);
            if (IsNullTranslator(c->inputTranslator) || IsNullTranslator(c->outputTranslator))
                return STNG_FAIL(kScaleErrNotMade);
            if (mClientFormat == 13 || mClientFormat == 14) {
                if (int32_t status = c->inputTranslator->SetPalettes(mPalette.get(), nullptr))
                    return STNG_FAIL(StatusToResult(status));
                if (int32_t status = c->outputTranslator->SetPalettes(nullptr, mPalette.get()))
                    return STNG_FAIL(StatusToResult(status));
            }
        } else {
            c->outputTranslator = CreateColorTranslator(mClientFormat, mClientFormat);
            if (IsNullTranslator(c->outputTranslator)) return STNG_FAIL(kScaleErrNotMade);
        }
    }
    // A dithering output translator carries its error from pixel to pixel in
    // a dither master sized for the largest cell. Cells run in any order on
    // any worker, so each cell's error field starts clean (Reset before each
    // write-out): the output does not depend on how the cells were shared.
    if (hasColor && (mClientFormat == 14 || mClientFormat == 16)) {
        auto master = std::make_unique<ImageDitherMaster>();
        master->mNumComponents = static_cast<uint16_t>(mWorkingComponents);
        master->SetComponentSize(mWorkingBits);
        master->mImageWidth = Wo;
        master->mImageHeight = Ho;
        master->mBlockWidth = Wo;
        master->mBlockHeight = Ho;
        master->mTranslator = c->outputTranslator;
        if (int32_t e = check(master->AllocateStores(), __LINE__)) return e;
        c->ditherMaster = std::move(master);
    }
    if (mExtraPlanes) {
        const int32_t f = ExtraPlaneFormat(mExtraBits);
        c->extraTranslator = CreateColorTranslator(f, f);
        if (IsNullTranslator(c->extraTranslator)) return STNG_FAIL(kScaleErrNotMade);
    }
    return 0;
}

void ScaleManager::ReleaseChain(ScaleComponent* c) {
    auto releaseCopier = [](ImageCopier*& copier) {
        if (!copier) return;
        if (copier->NeedsPrepare()) copier->Release();
        ReleaseObject(copier);
    };
    // A copier shared by the colour and the extra planes is released once.
    if (c->extraFirstScaler == c->firstScaler) c->extraFirstScaler = nullptr;
    if (c->extraSecondScaler == c->secondScaler) c->extraSecondScaler = nullptr;
    for (ImageCopier** slot : {&c->firstScaler, &c->secondScaler, &c->extraFirstScaler, &c->extraSecondScaler,
                               &c->sharpenFilter, &c->grainFilter, &c->watermarkFilter})
        releaseCopier(*slot);
    c->ditherMaster.reset(); // points at the output translator
    ReleaseObject(c->inputTranslator);
    ReleaseObject(c->outputTranslator);
    ReleaseObject(c->extraTranslator);
    for (PlanarImageStore* s :
         {&c->convertedSource, &c->extraSource, &c->firstOutput, &c->extraFirstOutput, &c->secondOutput,
          &c->extraSecondOutput, &c->sharpened, &c->grained, &c->watermarked})
        s->Deallocate();
}

int32_t ScaleManager::BindClientBuffers(const Rect& area, bool sourceSide, void* const* buffers,
                                        const int32_t* rowBytes) {
    ClientSide& side = sourceSide ? mSource : mDestination;
    if (int32_t err = BindSide(side, area, sourceSide, buffers, rowBytes)) return err;
    // The further planes of a job whose planes run alike: one buffer each,
    // after plane 0's.
    std::vector<ClientSide>& more = sourceSide ? mPlaneSources : mPlaneDestinations;
    more.resize(size_t(mPlaneRuns - 1));
    for (uint16_t p = 1; p < mPlaneRuns; ++p)
        if (int32_t err = BindSide(more[size_t(p - 1)], area, sourceSide, buffers + p, rowBytes + p))
            return err;
    return 0;
}

int32_t ScaleManager::BindSide(ClientSide& side, const Rect& area, bool sourceSide, void* const* buffers,
                               const int32_t* rowBytes) {
    side.colorStore.reset();
    side.extraStore.reset();
    side.view = ImageView();
    side.extraView = ImageView();
    delete[] side.runBuffer;
    side.runBuffer = nullptr;
    side.area = area;
    side.origin = area.TopLeft();

    const int32_t width = area.Width(), height = area.Height();
    const int64_t samples = int64_t(width) * height;
    const Rect local{0, 0, height, width};
    const bool inverted = mRowInversion != 0;
    const uint16_t colorCount = mColorComponents;
    uint16_t extraMap[24];
    for (int i = 0; i < mExtraPlanes; ++i)
        extraMap[i] = mComponentMap[colorCount + i];

    if (mPlanar) {
        const uint16_t planes = static_cast<uint16_t>(mPixelComponents + mExtraPlanes);
        std::vector<void*> list(buffers, buffers + planes);
        side.colorStore.reset(new PlanarImageStore(planes, mClientBits, samples, list.data()));
        if (colorCount)
            side.view = ImageView(local, side.colorStore.get(), rowBytes[0], height, colorCount,
                                  mComponentMap, inverted);
        if (mExtraPlanes)
            side.extraView = ImageView(local, side.colorStore.get(), rowBytes[0], height, mExtraPlanes,
                                       extraMap, inverted);
        return 0;
    }
    if (!mColorAndExtrasApart) {
        const uint16_t components = static_cast<uint16_t>(mPixelComponents + mExtraPlanes);
        side.colorStore.reset(new ChunkyImageStore(components, mClientBits, samples, buffers[0]));
        if (colorCount)
            side.view = ImageView(local, side.colorStore.get(), rowBytes[0], height, colorCount,
                                  mComponentMap, inverted);
        if (mExtraPlanes)
            side.extraView = ImageView(local, side.colorStore.get(), rowBytes[0], height, mExtraPlanes,
                                       extraMap, inverted);
        return 0;
    }

    // Layout 0: interleaved colour, extra planes apart.
    if (colorCount) {
        side.colorStore.reset(new ChunkyImageStore(mPixelComponents, mClientBits, samples, buffers[0]));
        side.view =
            ImageView(local, side.colorStore.get(), rowBytes[0], height, colorCount, mComponentMap, inverted);
    }
    if (!mExtraPlanes) return 0;
    if (!mAlpha) {
        const uint16_t c0 = mLeadingColorBuffers;
        std::vector<void*> list(buffers + c0, buffers + c0 + mExtraPlanes);
        side.extraStore.reset(new PlanarImageStore(mExtraPlanes, mExtraBits, samples, list.data()));
        side.extraView = ImageView(local, side.extraStore.get(), rowBytes[c0], height, inverted);
        return 0;
    }
    if (mExtraPlanes == 1) {
        const uint16_t alphaIndex = mComponentMap[3];
        side.extraView =
            ImageView(local, side.colorStore.get(), rowBytes[0], height, 1, &alphaIndex, inverted);
        return 0;
    }
    // The interleaved alpha plus further planes: alpha is copied into a
    // buffer of its own for the run so that all extra planes are alike.
    const int64_t bytes = int64_t(rowBytes[1] < 0 ? -rowBytes[1] : rowBytes[1]) * height;
    side.runBuffer = new (std::nothrow) uint8_t[bytes > 0 ? bytes : 1];
    if (!side.runBuffer) return STNG_FAIL(kScaleErrNotMade);
    std::vector<void*> list;
    list.push_back(side.runBuffer);
    for (int i = 1; i < mExtraPlanes; ++i)
        list.push_back(buffers[i]);
    side.extraStore.reset(new PlanarImageStore(mExtraPlanes, mExtraBits, samples, list.data()));
    side.extraView = ImageView(local, side.extraStore.get(), rowBytes[1], height, inverted);
    if (sourceSide) {
        const uint16_t alphaIndex = mComponentMap[3];
        ImageView alpha(local, side.colorStore.get(), rowBytes[0], height, 1, &alphaIndex, inverted);
        uint16_t zero = 0;
        ImageView plane0(side.extraView, 1, &zero);
        int32_t status = GetImageCopier(BytesForBits(mClientBits))->Copy(alpha, plane0);
        if (status) {
            ReleaseRunBuffers();
            return STNG_FAIL(StatusToResult(status));
        }
    }
    return 0;
}

// ---------------------------------------------------------------------------
// MultipleThreadedScaleManager
// ---------------------------------------------------------------------------

MultipleThreadedScaleManager::MultipleThreadedScaleManager(uint32_t processorCount)
    : mProcessorCount(processorCount) {}

MultipleThreadedScaleManager::~MultipleThreadedScaleManager() {
    if (mThreads) {
        // Never leave worker threads behind a deleted job.
        Finish();
    }
}

void MultipleThreadedScaleManager::RunGate::Open(int32_t n, bool last) {
    batchDone.Wait(-1);
    pendingStart.store(n, std::memory_order_release);
    pendingFinish.store(n, std::memory_order_release);
    lastBatch.store(last, std::memory_order_release);
    if (n > 0)
        startTicket.Release(1);
    else
        batchDone.Release(1);
}

void MultipleThreadedScaleManager::RunGate::Abort() {
    gateLock.Wait(-1);
    pendingFinish.store(0, std::memory_order_release);
    batchDone.Release(1);
    gateLock.Release(1);
}

bool MultipleThreadedScaleManager::RunGate::TakeTicket() {
    int32_t left = pendingStart.load(std::memory_order_acquire);
    while (left > 0)
        if (pendingStart.compare_exchange_weak(left, left - 1, std::memory_order_acq_rel,
                                               std::memory_order_acquire))
            return true;
    return false;
}

int32_t MultipleThreadedScaleManager::EnterCell(int32_t* index) {
    // While the batch has tickets a worker takes one at once; only when none
    // is left does it sleep on the start ticket, which Open() hands out and
    // each woken worker passes on while tickets remain. A worker never
    // passes without a ticket: a spare wake-up only sends it round again.
    while (!mGate.TakeTicket()) {
        // No batch follows the last one: its workers end at once instead of
        // waiting to be woken by the job's end.
        // The flag comes with its batch's tickets: a ticket left of it is
        // taken (a worker that tried before they were handed out, and saw
        // none, ended the job's last batch unworked when it was the only one).
        if (mGate.lastBatch.load(std::memory_order_acquire)) {
            if (mGate.TakeTicket()) break;
            *index = std::numeric_limits<int32_t>::max();
            return 0;
        }
        mGate.startTicket.Wait(-1);
        if (mGate.pendingStart.load(std::memory_order_acquire) > 0) mGate.startTicket.Release(1);
    }
    *index = mNextCell.fetch_add(1, std::memory_order_acq_rel) + 1;
    return 0;
}

void MultipleThreadedScaleManager::LeaveCell() {
    mGate.gateLock.Wait(-1);
    if (mGate.pendingFinish.fetch_sub(1, std::memory_order_acq_rel) - 1 == 0) mGate.batchDone.Release(1);
    mGate.gateLock.Release(1);
}

Rect MultipleThreadedScaleManager::LargestCell() const {
    return mCellPartitioner ? mCellPartitioner->LargestPartition() : Rect{};
}
uint32_t MultipleThreadedScaleManager::CellCount() const {
    return mCellPartitioner ? mCellPartitioner->Count() : 0;
}
Rect MultipleThreadedScaleManager::CellRect(uint32_t index) const {
    if (!mCellPartitioner) return Rect{};
    // Cells are handed out down the columns of the grid: the workers then
    // run cells stacked one above the other, which write different rows of
    // the destination, instead of side by side, where every destination row
    // would have a cache line written by two workers at once at each seam.
    const uint32_t rows = mCellPartitioner->Rows();
    const uint32_t columns = mCellPartitioner->Columns();
    if (rows == 0 || index >= rows * columns) return mCellPartitioner->Partition(index);
    return mCellPartitioner->Partition((index % rows) * columns + index / rows);
}
uint32_t MultipleThreadedScaleManager::TileCount() const {
    return mTilePartitioner ? mTilePartitioner->Count() : 0;
}

void MultipleThreadedScaleManager::TileRects(uint32_t index, Rect* source, Rect* destination,
                                             Rect* raw) const {
    const Rect P = mTilePartitioner->Partition(index);
    const Rect& S = mSourceArea;
    const int32_t M = mMargin;
    Rect src = P;
    if (P.left != S.left) src.left -= 2 * M;
    if (P.top != S.top) src.top -= 2 * M;
    Rect dst = P;
    if (P.left != S.left) dst.left -= M;
    if (P.top != S.top) dst.top -= M;
    if (P.right != S.right) dst.right -= M;
    if (P.bottom != S.bottom) dst.bottom -= M;
    if (source) *source = src;
    if (destination) *destination = MapToDestination(dst);
    if (raw) *raw = P;
}

namespace {
// See AllocateComponents: 16 M pixels, 96 MB of a 16-bit RGB band.
constexpr double kMaxDstTilePixels = 16.0 * 1024 * 1024;

void WriteXYWH(int32_t out[4], const Rect& r) {
    out[0] = r.left;
    out[1] = r.top;
    out[2] = r.Width();
    out[3] = r.Height();
}
} // namespace

void MultipleThreadedScaleManager::FillOutputs(ScaleParameterRecord* p) const {
    if (!mTiled) {
        WriteXYWH(p->firstSrcTile, mSourceArea);
        WriteXYWH(p->firstDstTile, mDestinationArea);
        p->maxSrcTileWidth = mSourceArea.Width();
        p->maxSrcTileHeight = mSourceArea.Height();
        p->maxDstTileWidth = mDestinationArea.Width();
        p->maxDstTileHeight = mDestinationArea.Height();
        return;
    }
    Rect src, dst;
    TileRects(0, &src, &dst, nullptr);
    WriteXYWH(p->firstSrcTile, src);
    WriteXYWH(p->firstDstTile, dst);
    const int32_t tw = std::min(mSourceArea.Width(), mTileWidth),
                  th = std::min(mSourceArea.Height(), mTileHeight);
    p->maxSrcTileWidth = tw + 2 * mMargin;
    p->maxSrcTileHeight = th + 2 * mMargin;
    const Rect mapped = MapToDestination(Rect{0, 0, th, tw});
    p->maxDstTileWidth = mapped.Width();
    p->maxDstTileHeight = mapped.Height();
}

int32_t MultipleThreadedScaleManager::Setup(ScaleParameterRecord* p) {
    if (p->size != static_cast<int32_t>(sizeof(ScaleParameterRecord))) return STNG_FAIL(kScaleErrBadSize);
    // Negative sizes are refused with zero ones: the doubling search could
    // never end on them.
    if (p->srcWidth <= 0 || p->srcHeight <= 0) return STNG_FAIL(kScaleErrEmptyArea);
    if (p->dstWidth <= 0 || p->dstHeight <= 0) return STNG_FAIL(kScaleErrEmptyArea);
    if ((p->mode & 0xFF) > 22) return STNG_FAIL(kScaleErrBadMode);
    const uint32_t order = (p->mode >> 8) & 0xF;
    if (order != 1 && order != 2) return STNG_FAIL(kScaleErrBadMode);
    if (((p->mode >> 12) & 0xF) > 2) return STNG_FAIL(kScaleErrBadMode);
    if (mThreads) return STNG_FAIL(kScaleErrInternal); // set up twice

    mOptions = mHasJobOptions ? mJobOptions : SnapshotGlobalOptions();
    // One film-grain seed per job (unless the options fix one): every cell
    // mixes it with its own key, so no two cells repeat a pattern.
    mDrewGrainSeed = mOptions.filmGrainSeed == 0;
    if (mDrewGrainSeed) mOptions.filmGrainSeed = NewGrainJobSeed();
    if (int32_t err = DecodeParameters(*p)) return err;
    // Planes run alike only in the grey formats: one component, no extra
    // planes, no palette, no dither whose error would cross from plane to
    // plane.
    if (mPlaneRuns > 1 && (mColorComponents != 1 || mPixelComponents != 1 || mExtraPlanes != 0 ||
                           (mClientFormat != 7 && mClientFormat != 8 && mClientFormat != 9)))
        return STNG_FAIL(kScaleErrBadMode);
    if (int32_t err = AllocateComponents()) {
        Teardown();
        return STNG_FAIL(err);
    }
    mJobError.store(0);
    mQuit.store(0);
    mTileIndex = 0;
    mNeedsStart = 1;
    FillOutputs(p);
    return 0;
}

int32_t MultipleThreadedScaleManager::AllocateComponents() {
    for (Semaphore* s : {&mGate.batchDone, &mGate.startTicket, &mGate.gateLock, &mErrorLock})
        if (s->Create()) return STNG_FAIL(kScaleErrSemaphore);

    mCellPartitioner = std::make_unique<SimplePartitioner>(256, 256);
    mCellPartitioner->SetArea(mSourceArea);
    const uint32_t cells = mCellPartitioner->Count();
    mWorkerCount = std::min(cells * mPlaneRuns, mProcessorCount);
    if (mWorkerCount == 0) {
        logMessage(
            "MultipleThreadedScaleManager::AllocateComponents> ZERO threads requested. processor count=%d "
            "num partitions=%d\n",
            static_cast<int>(mProcessorCount), static_cast<int>(cells));
        return STNG_FAIL(kScaleErrNoWorker);
    }
    int32_t T = static_cast<int32_t>(mWorkerCount * 256);
    if (!mTiled) {
        T -= 2 * mMargin;
    } else {
        // A tile's destination is what the client holds at once beside the
        // whole result (a band it converts before writing): an enlargement's
        // tiles are kept to about kMaxDstTilePixels of destination, still a
        // whole number of cells so every cell stays where it was (the
        // results do not depend on the tiles).
        const double area = double(mDestinationArea.Width()) * mDestinationArea.Height() /
                            (double(mSourceArea.Width()) * mSourceArea.Height());
        if (area > 1.0) {
            const int32_t side = int32_t(std::sqrt(kMaxDstTilePixels / area)) / 256 * 256;
            T = std::min(T, std::max<int32_t>(256, side));
        }
    }
    int32_t tileWidth = T, tileHeight = T;
    if (mTiled && mRowTiles) {
        // Tiles one cell tall, so that a row of tiles (the band a client
        // holds at once) is a quarter of a square tile's or less; as wide
        // as half a square tile's destination (the client's band of one
        // tile) and never fewer cells than keep every worker busy on its
        // planes. Cells stay where they were: the same results.
        const double area = std::max(1.0, double(mDestinationArea.Width()) * mDestinationArea.Height() /
                                              (double(mSourceArea.Width()) * mSourceArea.Height()));
        const int32_t byMemory = int32_t(kMaxDstTilePixels / 2 / (area * 256.0 * 256.0));
        const int32_t byWorkers =
            int32_t((mWorkerCount + mPlaneRuns - 1) / std::max<uint32_t>(1, mPlaneRuns));
        const int32_t cells = std::max({1, byMemory, byWorkers});
        tileHeight = 256;
        tileWidth = int32_t(std::min<int64_t>(int64_t(cells) * 256, int64_t(INT32_MAX) / 2));
    }
    mTileSide = T;
    mTileWidth = tileWidth;
    mTileHeight = tileHeight;
    mTilePartitioner = std::make_unique<SimplePartitioner>(uint32_t(tileWidth), uint32_t(tileHeight));
    mTilePartitioner->SetArea(mSourceArea);

    mComponents = new (std::nothrow) std::unique_ptr<ScaleComponent>[mWorkerCount];
    if (!mComponents) return STNG_FAIL(kScaleErrNotMade);
    mThreads = new (std::nothrow) SThread[mWorkerCount];
    if (!mThreads) return STNG_FAIL(kScaleErrNotMade);
    for (uint32_t i = 0; i < mWorkerCount; ++i)
        if (!mThreads[i].m_hThreadIdle->IsCreated()) return STNG_FAIL(kScaleErrSemaphore);

    for (uint32_t i = 0; i < mWorkerCount; ++i) {
        mComponents[i].reset(new (std::nothrow) ScaleComponent(this));
        if (!mComponents[i]) return STNG_FAIL(kScaleErrNotMade);
        if (int32_t err = BuildComponentChain(mComponents[i].get())) return err;
    }
    for (uint32_t i = 0; i < mWorkerCount; ++i) {
        // A worker that cannot start fails the set-up: a batch would
        // otherwise wait for it for ever.
        if (mThreads[i].Start(mComponents[i].get(), &WorkerBody)) return STNG_FAIL(kScaleErrSemaphore);
    }
    return 0;
}

void MultipleThreadedScaleManager::Teardown() {
    mQuit.store(1, std::memory_order_release);
    if (mThreads) {
        // Threads that were started are blocked on their idle semaphore: let
        // them run their body (which returns at once on quit) and join them.
        for (uint32_t i = 0; i < mWorkerCount; ++i) {
            if (mThreads[i].Running()) {
                mThreads[i].Signal();
                mThreads[i].Join();
            }
        }
    }
    if (mComponents) {
        for (uint32_t i = 0; i < mWorkerCount; ++i)
            mComponents[i].reset();
        delete[] mComponents;
        mComponents = nullptr;
    }
    delete[] mThreads;
    mThreads = nullptr;
    mTilePartitioner.reset();
    mCellPartitioner.reset();
    for (Semaphore* s : {&mGate.batchDone, &mGate.startTicket, &mGate.gateLock, &mErrorLock})
        s->Close();
}

void MultipleThreadedScaleManager::StoreError(int32_t code) {
    mErrorLock.Wait(-1);
    int32_t expected = 0;
    mJobError.compare_exchange_strong(expected, code, std::memory_order_acq_rel);
    mErrorLock.Release(1);
}

int32_t MultipleThreadedScaleManager::WorkerBody(void* param) {
    auto* c = static_cast<ScaleComponent*>(param);
    auto* job = static_cast<MultipleThreadedScaleManager*>(c->job);
    if (job->CheckPause()) return 0;
    int32_t err = 0;
    try {
        err = job->PrepareCell(c);
        if (!err && !job->CheckPause()) err = job->RunCellChain(c);
    } catch (const InternalError& e) {
        err = e.code;
    } catch (const std::bad_alloc&) {
        err = STNG_FAIL(kScaleErrNotMade);
    } catch (...) {
        err = STNG_FAIL(kScaleErrInternal);
    }
    if (err) {
        job->StoreError(err);
        job->mGate.Abort();
    }
    return 0;
}

int32_t MultipleThreadedScaleManager::PrepareCell(ScaleComponent* c) {
    c->extraIndex = 0;
    int32_t index = 0;
    EnterCell(&index);
    // A batch holds every cell of the tile once for each plane that runs
    // alike: all cells of plane 0, then of plane 1, ...
    const int32_t cells = static_cast<int32_t>(CellCount());
    const int32_t count = cells * static_cast<int32_t>(mPlaneRuns);
    Rect C;
    while (index < count) {
        C = CellRect(static_cast<uint32_t>(index % cells));
        if (!C.IsEmpty()) break;
        LeaveCell();
        EnterCell(&index);
    }
    if (index >= count) {
        c->state = kStateIdle;
        return 0;
    }
    c->cellIndex = index % cells;
    c->plane = index / cells;
    const ClientSide& source = SourceSide(c->plane);
    const ClientSide& destination = DestinationSide(c->plane);

    const Rect& S = mSourceArea;
    const int32_t M = mMargin;
    Rect Cs = C; // C': the source the cell reads
    if (C.left != S.left) Cs.left -= 2 * M;
    if (C.top != S.top) Cs.top -= 2 * M;
    Rect D = C;
    if (C.left != S.left) D.left -= M;
    if (C.top != S.top) D.top -= M;
    if (C.right != S.right) D.right -= M;
    if (C.bottom != S.bottom) D.bottom -= M;
    D = MapToDestination(D);
    const Rect scaled = MapToDestination(Cs);
    c->sourceRect = Cs;
    c->destinationRect = D;
    c->cropRect = D.OffsetBack(scaled.TopLeft()).Intersect(Rect{0, 0, scaled.Height(), scaled.Width()});

    const int32_t sw = Cs.Width(), sh = Cs.Height();
    const int32_t ow = scaled.Width(), oh = scaled.Height();
    const int32_t dw = ScaleShift(sw, mDoublings), dh = ScaleShift(sh, mDoublings);

    // The sizes must fit the stores made at set-up for the largest cell.
    auto fits = [](const PlanarImageStore& s, int32_t w, int32_t h) {
        return s.NumComponents() == 0 || int64_t(w) * h <= int64_t(s.ComponentLength(0));
    };
    if (!fits(c->convertedSource, sw, sh) || !fits(c->extraSource, sw, sh)) STNG_INTERNAL_ERROR();
    const bool doubling = mStepKind == kStepDoubling;
    const int32_t fw = doubling ? dw : ow, fh = doubling ? dh : oh;
    if (!fits(c->firstOutput, fw, fh) || !fits(c->secondOutput, ow, oh) ||
        !fits(c->extraFirstOutput, fw, fh) || !fits(c->extraSecondOutput, ow, oh) ||
        !fits(c->sharpened, ow, oh))
        STNG_INTERNAL_ERROR();

    c->convertedSourceView = PackedView(c->convertedSource, sw, sh);
    c->firstOutputView = PackedView(c->firstOutput, fw, fh);
    c->secondOutputView = PackedView(c->secondOutput, ow, oh);
    c->sharpenedView = PackedView(c->sharpened, ow, oh);
    c->grainedView = PackedView(c->grained, ow, oh);
    c->watermarkedView = PackedView(c->watermarked, ow, oh);
    // Extra planes run after the colour part of the cell was written out, so
    // when their sample width matches they reuse the colour stores.
    uint16_t zero = 0;
    c->extraSourceView = PackedView(c->extraSource, sw, sh);
    if (mExtraBytes == mWorkingBytes && mColorComponents > 0) {
        c->extraFirstOutputView = ImageView(c->firstOutputView, 1, &zero);
        c->extraSecondOutputView = ImageView(c->secondOutputView, 1, &zero);
    } else {
        c->extraFirstOutputView = PackedView(c->extraFirstOutput, fw, fh);
        c->extraSecondOutputView = PackedView(c->extraSecondOutput, ow, oh);
    }

    if (mColorComponents > 0) {
        c->clientSourceView = source.view.OffsetView(Cs.OffsetBack(source.origin), mColorComponents);
        c->clientDestinationView =
            destination.view.OffsetView(D.OffsetBack(destination.origin), mColorComponents);
        c->state = kStateConvert;
    } else {
        c->state = kStateExtraPreCopy;
    }
    return 0;
}

int32_t MultipleThreadedScaleManager::RunStep(ScaleComponent* c) {
    auto status = [&](int32_t s, int line) -> int32_t {
        if (!s) return 0;
        int32_t err = StatusToResult(s);
        logImagingError(err, __FILE__, line);
        return err;
    };
    const int32_t kind = mStepKind;
    switch (c->state) {
    case kStateConvert: {
        int32_t s = mConvertColor ? c->inputTranslator->Copy(c->clientSourceView, c->convertedSourceView)
                                  : c->convertedSourceView.CopyFrom(c->clientSourceView);
        if (int32_t e = status(s, __LINE__)) return e;
        c->state = kind == kStepReduction ? kStateSecondScale : kStateFirstScale;
        return 0;
    }
    case kStateFirstScale:
        if (int32_t e = status(c->firstScaler->Copy(c->convertedSourceView, c->firstOutputView), __LINE__))
            return e;
        c->latestView = c->firstOutputView;
        c->state = kind == kStepSingle ? kStateFiltersStart : kStateSecondScale;
        return 0;
    case kStateSecondScale: {
        const ImageView& in = kind == kStepDoubling ? c->firstOutputView : c->convertedSourceView;
        if (int32_t e = status(c->secondScaler->Copy(in, c->secondOutputView), __LINE__)) return e;
        c->latestView = c->secondOutputView;
        c->state = kStateFiltersStart;
        return 0;
    }
    case kStateFiltersStart:
        c->state = kStateSharpen;
        return 0;
    case kStateSharpen:
    case kStateGrain:
    case kStateWatermark: {
        // The finishing filters, each only when its option is on, each
        // reading the latest image of the cell.
        struct Filter {
            bool on;
            ImageCopier* copier;
            ImageView* output;
            int32_t next;
        };
        const Filter filters[3] = {
            {mOptions.sharpenOn != 0, c->sharpenFilter, &c->sharpenedView, kStateGrain},
            {mOptions.filmGrainOn != 0, c->grainFilter, &c->grainedView, kStateWatermark},
            {mOptions.watermarkOn != 0, c->watermarkFilter, &c->watermarkedView, kStateWriteOut},
        };
        const Filter& f = filters[c->state - kStateSharpen];
        if (f.on) {
            if (c->state == kStateGrain) {
                // The cell's key: its destination corner, unique within the job.
                uint64_t key = (uint64_t(uint32_t(c->destinationRect.top)) << 32) |
                               uint64_t(uint32_t(c->destinationRect.left));
                // Planes that run alike in one job grain as jobs of their
                // own would: with a seed the options fix, each plane as
                // the others (every such job had that seed); with a drawn
                // one, a pattern of each plane's own (as each job drew its
                // own seed).
                if (mDrewGrainSeed && c->plane > 0) key ^= uint64_t(c->plane) * 0x9E3779B97F4A7C15ull;
                static_cast<FilterCopier*>(c->grainFilter)->SetCell(key);
            }
            if (int32_t e = status(f.copier->Copy(c->latestView, *f.output), __LINE__)) return e;
            c->latestView = *f.output;
        }
        c->state = f.next;
        return 0;
    }
    case kStateWriteOut: {
        const ImageView cropped = c->latestView.OffsetView(c->cropRect, c->latestView.SamplesPerPixel());
        if (c->ditherMaster) {
            c->ditherMaster->Reset();
            c->ditherMaster->PrepareBlock(Rect{0, 0, cropped.Height(), cropped.Width()});
        }
        if (int32_t e = status(c->outputTranslator->Copy(cropped, c->clientDestinationView), __LINE__))
            return e;
        c->state = kStateExtraPreCopy;
        return 0;
    }
    case kStateExtraPreCopy: {
        if (c->extraIndex >= mExtraPlanes) {
            c->state = kStateIdle; // cell done
            return 0;
        }
        uint16_t index = static_cast<uint16_t>(c->extraIndex);
        ImageView plane(mSource.extraView, 1, &index);
        ImageView cell = plane.OffsetView(c->sourceRect.OffsetBack(mSource.origin), 1);
        if (int32_t e = status(c->extraSourceView.CopyFrom(cell), __LINE__)) return e;
        c->state = kind == kStepReduction ? kStateExtraSecondScale : kStateExtraFirstScale;
        return 0;
    }
    case kStateExtraFirstScale:
        if (int32_t e =
                status(c->extraFirstScaler->Copy(c->extraSourceView, c->extraFirstOutputView), __LINE__))
            return e;
        c->latestExtraView = c->extraFirstOutputView;
        c->state = kind == kStepSingle ? kStateExtraWriteOut : kStateExtraSecondScale;
        return 0;
    case kStateExtraSecondScale: {
        const ImageView& in = kind == kStepDoubling ? c->extraFirstOutputView : c->extraSourceView;
        if (int32_t e = status(c->extraSecondScaler->Copy(in, c->extraSecondOutputView), __LINE__)) return e;
        c->latestExtraView = c->extraSecondOutputView;
        c->state = kStateExtraWriteOut;
        return 0;
    }
    case kStateExtraWriteOut: {
        uint16_t index = static_cast<uint16_t>(c->extraIndex);
        ImageView plane(mDestination.extraView, 1, &index);
        ImageView target = plane.OffsetView(c->destinationRect.OffsetBack(mDestination.origin), 1);
        const ImageView cropped = c->latestExtraView.OffsetView(c->cropRect, 1);
        if (int32_t e = status(c->extraTranslator->Copy(cropped, target), __LINE__)) return e;
        ++c->extraIndex;
        c->state = kStateExtraPreCopy;
        return 0;
    }
    default:
        STNG_INTERNAL_ERROR();
    }
}

int32_t MultipleThreadedScaleManager::RunCellChain(ScaleComponent* c) {
    while (c->state != kStateIdle) {
        if (int32_t err = RunStep(c)) {
            LeaveCell();
            return err;
        }
        if (CheckPause()) return 0;
        if (c->state == kStateIdle) {
            // The cell is complete: leave it and take the next one.
            LeaveCell();
            if (int32_t err = PrepareCell(c)) return err;
        }
    }
    return 0;
}

int32_t MultipleThreadedScaleManager::Run(ScaleRunRecord* run) {
    // A worker's failure, logged where the worker met it.
    if (int32_t err = mJobError.load(std::memory_order_acquire)) return err;
    if (run->size != static_cast<int32_t>(sizeof(ScaleRunRecord))) return STNG_FAIL(kScaleErrBadSize);
    if (!run->srcBuffers || !run->dstBuffers || !run->srcRowBytes || !run->dstRowBytes)
        return STNG_FAIL(kScaleErrNullPointer);
    // Only run mode 2 (run the tile to completion) is supported: the paced
    // modes could never complete a batch.
    if (run->runMode != 2) return STNG_FAIL(kScaleErrBadMode);
    if (!mThreads) return STNG_FAIL(kScaleErrInternal); // not set up
    mRunMode = run->runMode;

    if (mNeedsStart) {
        Rect src, dst;
        if (mTiled) {
            Rect raw;
            TileRects(static_cast<uint32_t>(mTileIndex), &src, &dst, &raw);
            mCellPartitioner->SetArea(raw);
        } else {
            src = mSourceArea;
            dst = mDestinationArea;
        }
        mCurrentArea = src;
        if (int32_t err = BindClientBuffers(src, true, run->srcBuffers, run->srcRowBytes)) {
            ReleaseRunBuffers();
            return err;
        }
        if (int32_t err = BindClientBuffers(dst, false, run->dstBuffers, run->dstRowBytes)) {
            ScaleManager::ReleaseRunBuffers();
            return err;
        }
        mNeedsStart = 0;
        mNextCell.store(-1, std::memory_order_release);
        mGate.Open(static_cast<int32_t>(CellCount() * mPlaneRuns),
                   !mTiled || mTileIndex + 1 >= static_cast<int32_t>(TileCount()));
        if (mTileIndex == 0)
            for (uint32_t i = 0; i < mWorkerCount; ++i)
                mThreads[i].Signal();
    }

    mGate.batchDone.Wait(-1);
    mGate.pendingStart.store(0);
    mGate.pendingFinish.store(0);
    mGate.batchDone.Release(1);

    // The layout-0 alpha copy must reach the client's destination pixels.
    if (mDestination.runBuffer && !mJobError.load()) {
        const ClientSide& d = mDestination;
        const Rect local{0, 0, d.area.Height(), d.area.Width()};
        const uint16_t alphaIndex = mComponentMap[3];
        ImageView alpha(local, d.colorStore.get(), d.view.RowBytes(), d.area.Height(), 1, &alphaIndex,
                        mRowInversion != 0);
        uint16_t zero = 0;
        ImageView plane0(d.extraView, 1, &zero);
        if (int32_t s = GetImageCopier(BytesForBits(mClientBits))->Copy(plane0, alpha))
            StoreError(STNG_FAIL(StatusToResult(s)));
    }

    std::memset(run->nextSrcTile, 0, sizeof run->nextSrcTile);
    std::memset(run->nextDstTile, 0, sizeof run->nextDstTile);
    const int32_t tiles = static_cast<int32_t>(TileCount());
    run->percentDone = tiles > 0 ? (mTileIndex + 1) * 100 / tiles : 100;
    const int32_t err = mJobError.load(std::memory_order_acquire);
    if (mTiled && mTileIndex < tiles - 1 && !err) {
        ++mTileIndex;
        Rect src, dst;
        TileRects(static_cast<uint32_t>(mTileIndex), &src, &dst, nullptr);
        WriteXYWH(run->nextSrcTile, src);
        WriteXYWH(run->nextDstTile, dst);
        mNeedsStart = 1;
        return err;
    }
    run->percentDone = 100;
    return err;
}

int32_t MultipleThreadedScaleManager::Finish() {
    if (!mThreads) {
        ScaleManager::ReleaseRunBuffers();
        return 0;
    }
    mQuit.store(1, std::memory_order_release);
    // One ticket for every worker waiting at the gate, all woken at once
    // (handing the start ticket on would wake them one after the other).
    mGate.Open(static_cast<int32_t>(mWorkerCount), mGate.lastBatch.load(std::memory_order_acquire));
    if (mWorkerCount > 1) mGate.startTicket.Release(static_cast<int32_t>(mWorkerCount) - 1);
    for (uint32_t i = 0; i < mWorkerCount; ++i) {
        mThreads[i].Signal();
        mThreads[i].Join();
        if (mComponents && mComponents[i]) ReleaseChain(mComponents[i].get());
    }
    Teardown();
    ScaleManager::ReleaseRunBuffers();
    return 0;
}

} // namespace stng
