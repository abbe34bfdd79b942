// Colour profiles and conversions through lcms2.

#include <lcms2.h>
#include <lcms2_plugin.h>
#include <strings.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "VXImageInternal.h"
#include "vx/core/VXLog.h"
#include "vx/imaging/VXColorProfile.h"

const char* const kVXColorProfileDisplayNameSRGB = "sRGB IEC61966-2.1";
const char* const kVXColorProfileDisplayNameAdobeRGB1998 = "Adobe RGB (1998)";
const char* const kVXColorProfileDisplayNameProPhoto = "ProPhoto RGB";
const char* const kVXColorProfileDisplayNameProPhoto22 = "ProPhoto RGB (Gamma 2.2)";
const char* const kVXColorProfileNameProPhoto22 = "ProPhoto RGB (Gamma 2.2)";
const char* const kVXColorProfileDisplayNameGray22 = "Gray Gamma 2.2";
const char* const kVXColorProfileDisplayNameLab = "Lab D50";
const char* const kVXColorProfileDisplayNameProPhotoLinear = "ProPhoto RGB (Linear)";

struct VXColorProfile {
    std::atomic<int32_t> refCount{1};
    std::vector<uint8_t> icc;
    uint32_t standard = 0;
    std::string description;
    int32_t colorSpace = kVXColorSpaceNone;
};

namespace {

// lcms2 sizes some tags' tables from counts inside the profile before it
// checks them against the tag's size, so a profile of a few hundred bytes
// can make it allocate and clear hundreds of megabytes. No real profile or
// transform needs a single block anywhere near 64 MB: larger requests fail,
// and the profile is refused as unreadable.
constexpr cmsUInt32Number kLcmsMaxBlock = 64u << 20;

void* lcmsMalloc(cmsContext, cmsUInt32Number size) {
    return size <= kLcmsMaxBlock ? std::malloc(size) : nullptr;
}
void lcmsFree(cmsContext, void* block) {
    std::free(block);
}
void* lcmsRealloc(cmsContext, void* block, cmsUInt32Number size) {
    return size <= kLcmsMaxBlock ? std::realloc(block, size) : nullptr;
}

// The bounded allocator as an lcms2 plug-in (for the global context and
// for contexts of our own).
cmsPluginMemHandler* boundedAllocator() {
    static cmsPluginMemHandler handler = [] {
        cmsPluginMemHandler h = {};
        h.base.Magic = cmsPluginMagicNumber;
        h.base.ExpectedVersion = 2060; // the first version with this layout
        h.base.Type = cmsPluginMemHandlerSig;
        h.MallocPtr = lcmsMalloc;
        h.FreePtr = lcmsFree;
        h.ReallocPtr = lcmsRealloc;
        return h;
    }();
    return &handler;
}

// Installs the bounded allocator once, before the first lcms2 call.
void lcmsReady() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (!cmsPlugin(boundedAllocator())) VX_LOG_EVENT(kVXErrInternal);
    });
}

struct StandardEntry {
    uint32_t code;
    const char* const* displayName;
};

const StandardEntry kStandards[] = {
    {kVXColorProfileSRGB, &kVXColorProfileDisplayNameSRGB},
    {kVXColorProfileAdobeRGB, &kVXColorProfileDisplayNameAdobeRGB1998},
    {kVXColorProfileProPhoto, &kVXColorProfileDisplayNameProPhoto},
    {kVXColorProfileProPhoto22, &kVXColorProfileDisplayNameProPhoto22},
    {kVXColorProfileGray22, &kVXColorProfileDisplayNameGray22},
    {kVXColorProfileLab, &kVXColorProfileDisplayNameLab},
    {kVXColorProfileProPhotoLinear, &kVXColorProfileDisplayNameProPhotoLinear},
};

void setDescription(cmsHPROFILE profile, const char* text) {
    cmsMLU* mlu = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(mlu, "en", "US", text);
    cmsWriteTag(profile, cmsSigProfileDescriptionTag, mlu);
    cmsMLUfree(mlu);
    cmsMLU* copyright = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(copyright, "en", "US", "No copyright, use freely");
    cmsWriteTag(profile, cmsSigCopyrightTag, copyright);
    cmsMLUfree(copyright);
}

cmsHPROFILE makeRGB(double wx, double wy, const double prim[6], double gamma) {
    cmsCIExyY white{wx, wy, 1.0};
    cmsCIExyYTRIPLE primaries{{prim[0], prim[1], 1.0}, {prim[2], prim[3], 1.0}, {prim[4], prim[5], 1.0}};
    cmsToneCurve* curve = cmsBuildGamma(nullptr, gamma);
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsHPROFILE p = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsFreeToneCurve(curve);
    return p;
}

cmsHPROFILE makeStandard(uint32_t code) {
    lcmsReady();
    cmsHPROFILE p = nullptr;
    const char* name = nullptr;
    if (code == kVXColorProfileSRGB) {
        p = cmsCreate_sRGBProfile();
        name = kVXColorProfileDisplayNameSRGB;
    } else if (code == kVXColorProfileAdobeRGB) {
        const double prim[6] = {0.64, 0.33, 0.21, 0.71, 0.15, 0.06};
        p = makeRGB(0.3127, 0.3290, prim, 563.0 / 256.0);
        name = kVXColorProfileDisplayNameAdobeRGB1998;
    } else if (code == kVXColorProfileProPhoto || code == kVXColorProfileProPhoto22 ||
               code == kVXColorProfileProPhotoLinear) {
        const double prim[6] = {0.7347, 0.2653, 0.1596, 0.8404, 0.0366, 0.0001};
        const double gamma = code == kVXColorProfileProPhoto     ? 1.8
                             : code == kVXColorProfileProPhoto22 ? 2.2
                                                                 : 1.0;
        p = makeRGB(0.3457, 0.3585, prim, gamma);
        name = code == kVXColorProfileProPhoto     ? kVXColorProfileDisplayNameProPhoto
               : code == kVXColorProfileProPhoto22 ? kVXColorProfileDisplayNameProPhoto22
                                                   : kVXColorProfileDisplayNameProPhotoLinear;
    } else if (code == kVXColorProfileGray22) {
        cmsToneCurve* curve = cmsBuildGamma(nullptr, 2.2);
        p = cmsCreateGrayProfile(cmsD50_xyY(), curve);
        cmsFreeToneCurve(curve);
        name = kVXColorProfileDisplayNameGray22;
    } else if (code == kVXColorProfileLab) {
        p = cmsCreateLab4Profile(nullptr);
        name = kVXColorProfileDisplayNameLab;
    }
    if (p) setDescription(p, name);
    return p;
}

std::vector<uint8_t> saveToMemory(cmsHPROFILE p) {
    std::vector<uint8_t> bytes;
    cmsUInt32Number size = 0;
    if (!cmsSaveProfileToMem(p, nullptr, &size) || size == 0) return bytes;
    bytes.resize(size);
    if (!cmsSaveProfileToMem(p, bytes.data(), &size)) bytes.clear();
    return bytes;
}

// Where an ICC header keeps its creation date and time (six big-endian
// 16-bit numbers) and the profile's MD5 identifier.
constexpr size_t kHeaderDateAt = 24, kHeaderDateSize = 12;
constexpr size_t kHeaderIdAt = 84, kHeaderIdSize = 16;
constexpr size_t kHeaderSize = 128;

// A standard profile is the same bytes in every session: lcms2 stamps the
// time a profile is made into its header, so without a fixed date the sRGB
// this program embedded yesterday would not be the sRGB it makes today.
void stampStandardDate(std::vector<uint8_t>* bytes) {
    if (bytes->size() < kHeaderSize) return;
    const uint16_t date[6] = {2020, 1, 1, 0, 0, 0};
    for (size_t i = 0; i < 6; ++i) {
        (*bytes)[kHeaderDateAt + 2 * i] = uint8_t(date[i] >> 8);
        (*bytes)[kHeaderDateAt + 2 * i + 1] = uint8_t(date[i] & 0xFF);
    }
}

// Whether two ICC byte strings are one profile: equal apart from the date
// the profile was made and its identifier (a digest that some writers fill
// in and others leave zero), which say nothing of its colours.
bool sameProfileBytes(const uint8_t* a, size_t aSize, const uint8_t* b, size_t bSize) {
    if (aSize != bSize) return false;
    if (aSize < kHeaderSize) return aSize == 0 || std::memcmp(a, b, aSize) == 0;
    return std::memcmp(a, b, kHeaderDateAt) == 0 &&
           std::memcmp(a + kHeaderDateAt + kHeaderDateSize, b + kHeaderDateAt + kHeaderDateSize,
                       kHeaderIdAt - kHeaderDateAt - kHeaderDateSize) == 0 &&
           std::memcmp(a + kHeaderIdAt + kHeaderIdSize, b + kHeaderIdAt + kHeaderIdSize,
                       aSize - kHeaderIdAt - kHeaderIdSize) == 0;
}

// The ICC bytes of a standard profile, made once.
const std::vector<uint8_t>* standardBytes(uint32_t code) {
    static std::mutex mutex;
    static std::vector<std::pair<uint32_t, std::vector<uint8_t>>> cache;
    std::lock_guard<std::mutex> lock(mutex);
    for (auto& entry : cache)
        if (entry.first == code) return &entry.second;
    cmsHPROFILE p = makeStandard(code);
    if (!p) return nullptr;
    cache.emplace_back(code, saveToMemory(p));
    cmsCloseProfile(p);
    stampStandardDate(&cache.back().second);
    return &cache.back().second;
}

int32_t colorSpaceOf(cmsHPROFILE p) {
    switch (cmsGetColorSpace(p)) {
    case cmsSigGrayData:
        return kVXColorSpaceGray;
    case cmsSigRgbData:
        return kVXColorSpaceRGB;
    case cmsSigCmykData:
        return kVXColorSpaceCMYK;
    case cmsSigLabData:
        return kVXColorSpaceLab;
    default:
        return kVXColorSpaceNone;
    }
}

std::string descriptionOf(cmsHPROFILE p) {
    char text[512] = {0};
    if (cmsGetProfileInfoASCII(p, cmsInfoDescription, "en", "US", text, sizeof text) == 0) return {};
    return text;
}

// Fills the derived fields from the ICC data; false when they do not parse.
bool describe(VXColorProfile* profile, const uint8_t* data, size_t size) {
    // lcms2 reads tags lazily, so a truncated profile would open: the size in
    // the header must fit in the data.
    if (size < 132) return false;
    const uint32_t declared =
        (uint32_t(data[0]) << 24) | (uint32_t(data[1]) << 16) | (uint32_t(data[2]) << 8) | data[3];
    if (declared < 132 || declared > size) return false;
    lcmsReady();
    cmsHPROFILE p = cmsOpenProfileFromMem(data, cmsUInt32Number(size));
    if (!p) return false;
    profile->colorSpace = colorSpaceOf(p);
    profile->description = descriptionOf(p);
    cmsCloseProfile(p);
    profile->standard = 0;
    for (const auto& entry : kStandards) {
        const std::vector<uint8_t>* bytes = standardBytes(entry.code);
        if (bytes && sameProfileBytes(bytes->data(), bytes->size(), data, size)) {
            profile->standard = entry.code;
            break;
        }
    }
    // Profiles written by other programs under a standard name count as that
    // standard profile (a photo tagged "sRGB IEC61966-2.1" is sRGB).
    if (!profile->standard)
        for (const auto& entry : kStandards)
            if (strcasecmp(profile->description.c_str(), *entry.displayName) == 0) {
                profile->standard = entry.code;
                break;
            }
    return true;
}

std::string codeText(uint32_t code) {
    std::string s(4, ' ');
    for (int i = 0; i < 4; ++i)
        s[size_t(i)] = char((code >> (24 - 8 * i)) & 0xFF);
    return s;
}

std::vector<std::filesystem::path> profileFolders() {
    std::vector<std::filesystem::path> folders;
    // The freedesktop colour folders: "color/icc" under the user's data
    // folder (XDG_DATA_HOME, else ~/.local/share), the older ~/.color/icc,
    // then the system's.
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    if (dataHome && *dataHome)
        folders.emplace_back(std::filesystem::path(dataHome) / "color/icc");
    else if (home && *home)
        folders.emplace_back(std::filesystem::path(home) / ".local/share/color/icc");
    if (home && *home) folders.emplace_back(std::filesystem::path(home) / ".color/icc");
    folders.emplace_back("/usr/local/share/color/icc");
    folders.emplace_back("/usr/share/color/icc");
    return folders;
}

bool readFile(const std::filesystem::path& path, std::vector<uint8_t>* out) {
    std::error_code ec;
    auto size = std::filesystem::file_size(path, ec);
    if (ec || size == 0 || size > (64u << 20)) return false;
    std::ifstream in(path, std::ios::binary);
    out->resize(size);
    return bool(in.read(reinterpret_cast<char*>(out->data()), std::streamsize(size)));
}

VXResult newProfile(VXColorProfileRef* outProfile) {
    if (!outProfile) return VX_LOG_EVENT(kVXErrInternal);
    *outProfile = new (std::nothrow) VXColorProfile;
    return *outProfile ? kVXNoErr : VX_LOG_EVENT(kVXErrNoMemory);
}

// Calls `visit` with every ICC profile file below `folder` that reads and
// parses (damaged files are passed over), until it returns false.
template <typename Visit> void forEachProfileIn(const std::filesystem::path& folder, Visit visit) {
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) return;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        const std::string ext = it->path().extension().string();
        if (strcasecmp(ext.c_str(), ".icc") != 0 && strcasecmp(ext.c_str(), ".icm") != 0) continue;
        std::vector<uint8_t> bytes;
        if (!readFile(it->path(), &bytes)) continue;
        VXColorProfile probe;
        if (!describe(&probe, bytes.data(), bytes.size())) continue;
        if (!visit(it->path(), bytes, probe)) return;
    }
}

} // namespace

VXResult VXColorProfileCreate(VXColorProfileRef* outProfile) {
    return newProfile(outProfile);
}

namespace {
std::atomic<uint32_t> sFailingStandard{0};
} // namespace

void VXColorProfileFailStandardForTesting(uint32_t code) {
    sFailingStandard.store(code, std::memory_order_relaxed);
}

VXResult VXColorProfileCreateStandard(uint32_t code, VXColorProfileRef* outProfile) {
    if (outProfile) *outProfile = nullptr;
    if (code != 0 && sFailingStandard.load(std::memory_order_relaxed) == code)
        return VX_LOG_EVENT(kVXErrColorProfile);
    const std::vector<uint8_t>* bytes = standardBytes(code);
    if (!bytes || bytes->empty()) return VX_LOG_EVENT(kVXErrColorProfile);
    if (VXResult err = newProfile(outProfile)) return err;
    (*outProfile)->icc = *bytes;
    describe(*outProfile, bytes->data(), bytes->size());
    (*outProfile)->standard = code;
    return kVXNoErr;
}

VXResult VXColorProfileCreateWithICCData(const void* data, size_t size, VXColorProfileRef* outProfile) {
    if (outProfile) *outProfile = nullptr;
    if (!data || size == 0) return VX_LOG_EVENT(kVXErrNullObject);
    VXColorProfileOwner profile;
    if (VXResult err = newProfile(profile.out())) return err;
    if (VXResult err = VXColorProfileSetICCData(profile, data, size)) return err;
    *outProfile = profile.release();
    return kVXNoErr;
}

VXResult VXColorProfileCreateFromDisk(const char* path, VXColorProfileRef* outProfile) {
    if (outProfile) *outProfile = nullptr;
    if (!path) return VX_LOG_EVENT(kVXErrNullObject);
    std::vector<uint8_t> bytes;
    if (!readFile(path, &bytes)) return VX_LOG_EVENT(kVXErrFileOpen);
    return VXColorProfileCreateWithICCData(bytes.data(), bytes.size(), outProfile);
}

namespace {
std::vector<std::pair<VXColorProfileDesc, std::vector<uint8_t>>> systemPrinterProfiles();
} // namespace

VXResult VXColorProfileCreateWithName(const char* name, VXColorProfileRef* outProfile) {
    if (outProfile) *outProfile = nullptr;
    if (!name || !*name) return VX_LOG_EVENT(kVXErrNullObject);
    for (const auto& entry : kStandards)
        if (strcasecmp(name, *entry.displayName) == 0 || strcasecmp(name, codeText(entry.code).c_str()) == 0)
            return VXColorProfileCreateStandard(entry.code, outProfile);
    if (strcasecmp(name, "sRGB") == 0) return VXColorProfileCreateStandard(kVXColorProfileSRGB, outProfile);
    if (strcasecmp(name, "Adobe RGB") == 0)
        return VXColorProfileCreateStandard(kVXColorProfileAdobeRGB, outProfile);
    // An absolute path names the file itself (the monitor's profile, which
    // the display hands over as data, is kept in a file of its own).
    if (name[0] == '/') {
        std::vector<uint8_t> bytes;
        if (readFile(name, &bytes))
            return VXColorProfileCreateWithICCData(bytes.data(), bytes.size(), outProfile);
    }
    for (const auto& folder : profileFolders()) {
        bool matched = false;
        VXResult err = kVXNoErr;
        forEachProfileIn(folder, [&](const std::filesystem::path& path, const std::vector<uint8_t>& bytes,
                                     const VXColorProfile& probe) {
            if (strcasecmp(probe.description.c_str(), name) != 0 &&
                strcasecmp(path.stem().string().c_str(), name) != 0 &&
                strcasecmp(path.filename().string().c_str(), name) != 0)
                return true;
            matched = true;
            err = VXColorProfileCreateWithICCData(bytes.data(), bytes.size(), outProfile);
            return false;
        });
        if (matched) return err;
    }
    for (const auto& [desc, bytes] : systemPrinterProfiles())
        if (strcasecmp(desc.displayName.c_str(), name) == 0 ||
            strcasecmp(std::filesystem::path(desc.path).stem().string().c_str(), name) == 0)
            return VXColorProfileCreateWithICCData(bytes.data(), bytes.size(), outProfile);
    VXLogWithParams(kVXLogError, "VXImaging", kVXErrColorProfile, "No colour profile named \"%s\"", name);
    return kVXErrColorProfile;
}

VXResult VXColorProfileCreateDeviceNamed(const char* name, VXColorProfileRef* outProfile) {
    return VXColorProfileCreateWithName(name, outProfile);
}

VXColorProfileRef VXColorProfileRetain(VXColorProfileRef profile) {
    if (profile) profile->refCount.fetch_add(1, std::memory_order_relaxed);
    return profile;
}

int32_t VXColorProfileGetRetainCount(VXColorProfileRef profile) {
    return profile ? int32_t(profile->refCount.load(std::memory_order_relaxed)) : 0;
}

void VXColorProfileRelease(VXColorProfileRef profile) {
    if (profile && profile->refCount.fetch_sub(1, std::memory_order_acq_rel) == 1) delete profile;
}

VXResult VXColorProfileSetICCData(VXColorProfileRef profile, const void* data, size_t size) {
    if (!profile) return VX_LOG_EVENT(kVXErrNullObject);
    if (!data || size == 0) {
        profile->icc.clear();
        profile->standard = 0;
        profile->description.clear();
        profile->colorSpace = kVXColorSpaceNone;
        return kVXNoErr;
    }
    VXColorProfile probe;
    if (!describe(&probe, static_cast<const uint8_t*>(data), size)) return VX_LOG_EVENT(kVXErrColorProfile);
    profile->icc.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
    profile->standard = probe.standard;
    profile->description = probe.description;
    profile->colorSpace = probe.colorSpace;
    return kVXNoErr;
}

const uint8_t* VXColorProfileGetICCData(VXColorProfileRef profile, size_t* outSize) {
    if (outSize) *outSize = profile ? profile->icc.size() : 0;
    return profile && !profile->icc.empty() ? profile->icc.data() : nullptr;
}

bool VXColorProfileIsValid(VXColorProfileRef profile) {
    return profile && !profile->icc.empty();
}
uint32_t VXColorProfileGetStandard(VXColorProfileRef profile) {
    return profile ? profile->standard : 0;
}
std::string VXColorProfileGetDisplayName(VXColorProfileRef profile) {
    return profile ? profile->description : "";
}
int32_t VXColorProfileGetColorSpaceType(VXColorProfileRef profile) {
    return profile ? profile->colorSpace : kVXColorSpaceNone;
}
bool VXColorProfileEqual(VXColorProfileRef a, VXColorProfileRef b) {
    if (a == b) return true;
    if (!a || !b) return false;
    return sameProfileBytes(a->icc.data(), a->icc.size(), b->icc.data(), b->icc.size());
}

namespace {

cmsUInt32Number formatFor(VXImageRef image, int32_t colorSpace) {
    int32_t colourChannels = 0, pt = 0;
    switch (colorSpace) {
    case kVXColorSpaceGray:
        colourChannels = 1;
        pt = PT_GRAY;
        break;
    case kVXColorSpaceRGB:
        colourChannels = 3;
        pt = PT_RGB;
        break;
    case kVXColorSpaceCMYK:
        colourChannels = 4;
        pt = PT_CMYK;
        break;
    case kVXColorSpaceLab:
        colourChannels = 3;
        pt = PT_Lab;
        break;
    default:
        return 0;
    }
    const int32_t extra = image->planes - colourChannels;
    if (extra < 0) return 0;
    return COLORSPACE_SH(pt) | CHANNELS_SH(colourChannels) | BYTES_SH(image->planeBytes()) | EXTRA_SH(extra) |
           PLANAR_SH(image->dataSourceType == kVXImagePlanar ? 1 : 0);
}

// ---- RGB matrix-shaper conversions of 16-bit pixels ----------------------------
//
// Between two RGB matrix-shaper profiles (every camera and working space in
// use: sRGB, Adobe RGB, ProPhoto) a conversion is three tone curves, a 3 x 3
// matrix and three inverse curves. lcms2's full pipeline, which 16-bit pixels
// need for their precision, evaluates the curves with pow() for every
// sample: seconds for one photo. Here each stage is a table made from the
// same curves: the input curves exactly at every input value, the inverse
// curves at 128 points per octave of the linear value down to 2^-40 (the
// inverse of a gamma curve is steep near black; uniform steps would lose
// it), read with linear interpolation. Before a table transform is used it
// is checked against lcms2's own on a set of probe colours (a grid,
// saturated and near-black ramps); any difference beyond one step of the
// output falls back to lcms2.
//
// 8-bit results skip the 16-bit value: within one of the inverse table's
// intervals the 8-bit result can change only a few times, so each interval
// keeps its first result and the points where it steps up, found from the
// 16-bit road itself (the bytes are the same, a table read and a compare or
// two instead of the interpolation and the reduction).
#if defined(__x86_64__)
// Whether the processor has what the sixteen-pixel 8-bit road needs.
bool haveWideTo8();
#endif

class MatrixShaperTransform {
public:
    // Null when the profiles or layouts do not qualify.
    static std::unique_ptr<MatrixShaperTransform> create(cmsHPROFILE in, cmsHPROFILE out, int32_t srcDepth,
                                                         int32_t srcPlanes, int32_t dstDepth,
                                                         int32_t dstPlanes);
    void run(VXImageRef src, VXImageRef dst, const VXRect& area, int32_t first, int32_t end) const;

private:
    static constexpr int32_t kMantissaBits = 7;
    static constexpr uint32_t kLowestExponent = 127 - 40; // 2^-40
    static constexpr size_t kOutEntries = (size_t(127 - kLowestExponent) << kMantissaBits) + 2;
    // The intervals of the 8-bit tables: every one below 1.0, and 1.0.
    static constexpr size_t kTo8Entries = kOutEntries - 1;
    static constexpr int32_t kLowBits = 23 - kMantissaBits;
    // An 8-bit entry: the first result (8 bits), then up to three step
    // points as the low bits of the linear value (17 bits each; 1 << 16
    // never reached).
    static constexpr int32_t kStepBits = 17;
    static constexpr int32_t kMaxSteps = 3;

    bool build(cmsHPROFILE in, cmsHPROFILE out, int32_t srcDepth);
    bool buildTo8();
    uint16_t encode(int32_t channel, float linear) const;
    void pixel(const uint32_t* rgb, uint16_t* out) const;
    bool matches(cmsHTRANSFORM reference, int32_t srcDepth, int32_t dstDepth) const;
    template <typename S, typename D>
    void runRow(const uint8_t* s, uint8_t* d, int32_t width, size_t sCol, size_t sPlane, size_t dCol,
                size_t dPlane) const;
    void runRowTo8(const uint8_t* s, uint8_t* d, int32_t width, size_t sCol, size_t sPlane, size_t dCol,
                   size_t dPlane) const;
    void runRow16(const uint8_t* s, uint8_t* d, int32_t width, size_t sCol, size_t sPlane, size_t dCol,
                  size_t dPlane) const;
#if defined(__x86_64__)
    int32_t runRowTo8Wide(const uint8_t* s, uint8_t* d, int32_t width) const;
    int32_t runRow16Wide(const uint8_t* s, uint8_t* d, int32_t width) const;
#endif

    int32_t mSrcDepth = 16, mDstDepth = 16;
    std::vector<float> mIn[3];     // linear value of every input sample
    float mMatrix[9] = {};         // destination RGB from source RGB, both linear
    std::vector<float> mOut[3];    // encoded value (0..65535) by the linear value's float bits
    float mOutZero[3] = {};        // encoded value below 2^-40
    std::vector<uint64_t> mTo8[3]; // 8-bit results by interval (empty: through the 16-bit value)
    uint8_t mZero8[3] = {};        // 8-bit result below 2^-40
};

bool readMatrix(cmsHPROFILE p, double m[9]) {
    const cmsTagSignature tags[3] = {cmsSigRedColorantTag, cmsSigGreenColorantTag, cmsSigBlueColorantTag};
    for (int c = 0; c < 3; ++c) {
        const auto* xyz = static_cast<const cmsCIEXYZ*>(cmsReadTag(p, tags[c]));
        if (!xyz) return false;
        m[0 * 3 + c] = xyz->X;
        m[1 * 3 + c] = xyz->Y;
        m[2 * 3 + c] = xyz->Z;
    }
    return true;
}

bool invert3(const double a[9], double out[9]) {
    const double det = a[0] * (a[4] * a[8] - a[5] * a[7]) - a[1] * (a[3] * a[8] - a[5] * a[6]) +
                       a[2] * (a[3] * a[7] - a[4] * a[6]);
    if (!(std::fabs(det) > 1e-12)) return false;
    out[0] = (a[4] * a[8] - a[5] * a[7]) / det;
    out[1] = (a[2] * a[7] - a[1] * a[8]) / det;
    out[2] = (a[1] * a[5] - a[2] * a[4]) / det;
    out[3] = (a[5] * a[6] - a[3] * a[8]) / det;
    out[4] = (a[0] * a[8] - a[2] * a[6]) / det;
    out[5] = (a[2] * a[3] - a[0] * a[5]) / det;
    out[6] = (a[3] * a[7] - a[4] * a[6]) / det;
    out[7] = (a[1] * a[6] - a[0] * a[7]) / det;
    out[8] = (a[0] * a[4] - a[1] * a[3]) / det;
    return true;
}

bool MatrixShaperTransform::build(cmsHPROFILE in, cmsHPROFILE out, int32_t srcDepth) {
    const cmsTagSignature trc[3] = {cmsSigRedTRCTag, cmsSigGreenTRCTag, cmsSigBlueTRCTag};
    double mi[9], mo[9], moInv[9];
    if (!readMatrix(in, mi) || !readMatrix(out, mo) || !invert3(mo, moInv)) return false;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            double v = 0;
            for (int k = 0; k < 3; ++k)
                v += moInv[r * 3 + k] * mi[k * 3 + c];
            mMatrix[r * 3 + c] = float(v);
        }
    const int32_t inputs = srcDepth == 16 ? 65536 : 256;
    for (int c = 0; c < 3; ++c) {
        const auto* curve = static_cast<const cmsToneCurve*>(cmsReadTag(in, trc[c]));
        const auto* outCurve = static_cast<const cmsToneCurve*>(cmsReadTag(out, trc[c]));
        if (!curve || !outCurve) return false;
        mIn[c].resize(size_t(inputs));
        // 8-bit samples enter lcms2 as 16-bit ones (times 257).
        const float scale = srcDepth == 16 ? 1.0f / 65535.0f : 257.0f / 65535.0f;
        for (int32_t i = 0; i < inputs; ++i)
            mIn[c][size_t(i)] = cmsEvalToneCurveFloat(curve, float(i) * scale);
        cmsToneCurve* inverse = cmsReverseToneCurve(outCurve);
        if (!inverse) return false;
        mOut[c].resize(kOutEntries);
        for (size_t k = 0; k < kOutEntries; ++k) {
            const uint32_t bits =
                uint32_t((k + (size_t(kLowestExponent) << kMantissaBits)) << (23 - kMantissaBits));
            float x = 0;
            std::memcpy(&x, &bits, sizeof x);
            mOut[c][k] = std::clamp(cmsEvalToneCurveFloat(inverse, std::min(x, 1.0f)), 0.0f, 1.0f) * 65535.0f;
        }
        mOutZero[c] = std::clamp(cmsEvalToneCurveFloat(inverse, 0.0f), 0.0f, 1.0f) * 65535.0f;
        cmsFreeToneCurve(inverse);
    }
    return true;
}

inline uint16_t MatrixShaperTransform::encode(int32_t channel, float linear) const {
    linear = std::min(linear, 1.0f);
    uint32_t bits = 0;
    std::memcpy(&bits, &linear, sizeof bits);
    // Negative values (out of the destination's gamut) and zero have bits
    // below the table's; the sign bit makes a negative value's bits large,
    // so the test is on the value.
    float v;
    if (!(linear >= 0x1p-40f)) {
        v = mOutZero[channel];
    } else {
        const uint32_t index = (bits >> (23 - kMantissaBits)) - (kLowestExponent << kMantissaBits);
        const float frac =
            float(bits & ((1u << (23 - kMantissaBits)) - 1)) * (1.0f / float(1u << (23 - kMantissaBits)));
        const float* t = mOut[channel].data() + index;
        v = t[0] + (t[1] - t[0]) * frac;
    }
    return uint16_t(std::clamp(v + 0.5f, 0.0f, 65535.0f));
}

// lcms2's reduction of a 16-bit value to 8 bits.
inline uint8_t to8(uint16_t v) {
    return uint8_t((uint32_t(v) * 65281u + 8388608u) >> 24);
}

// Each interval's steps are found by bisection of the 16-bit road, which
// rises with the linear value when the interval's table entries do; an
// interval whose entries fall or whose result steps more than three times
// leaves the 8-bit tables unused (false).
bool MatrixShaperTransform::buildTo8() {
    constexpr uint32_t kSpan = 1u << kLowBits;
    for (int c = 0; c < 3; ++c) {
        auto result = [&](uint32_t bits) {
            float x = 0;
            std::memcpy(&x, &bits, sizeof x);
            return to8(encode(c, x));
        };
        mTo8[c].assign(kTo8Entries, 0);
        mZero8[c] = to8(encode(c, 0.0f));
        for (size_t k = 0; k < kTo8Entries; ++k) {
            const uint32_t base = uint32_t((k + (size_t(kLowestExponent) << kMantissaBits)) << kLowBits);
            const uint8_t first = result(base);
            uint64_t entry = first;
            int32_t steps = 0;
            // 1.0 is the last entry's only value (larger ones are taken as 1.0).
            if (k + 1 < kTo8Entries) {
                if (mOut[c][k + 1] < mOut[c][k]) return false;
                const uint8_t last = result(base + kSpan - 1);
                if (last < first || last - first > kMaxSteps) return false;
                for (int32_t level = first + 1; level <= last; ++level) {
                    // The lowest offset whose result reaches `level`.
                    uint32_t lo = 0, hi = kSpan - 1;
                    while (lo < hi) {
                        const uint32_t mid = lo + (hi - lo) / 2;
                        if (result(base + mid) >= level)
                            hi = mid;
                        else
                            lo = mid + 1;
                    }
                    entry |= uint64_t(lo) << (8 + kStepBits * steps);
                    ++steps;
                }
            }
            for (; steps < kMaxSteps; ++steps)
                entry |= uint64_t(kSpan) << (8 + kStepBits * steps);
            mTo8[c][k] = entry;
        }
    }
    return true;
}

inline void MatrixShaperTransform::pixel(const uint32_t* rgb, uint16_t* out) const {
    const float r = mIn[0][rgb[0]], g = mIn[1][rgb[1]], b = mIn[2][rgb[2]];
    for (int c = 0; c < 3; ++c)
        out[c] = encode(c, mMatrix[c * 3] * r + mMatrix[c * 3 + 1] * g + mMatrix[c * 3 + 2] * b);
}

bool MatrixShaperTransform::matches(cmsHTRANSFORM reference, int32_t srcDepth, int32_t dstDepth) const {
    const uint32_t top = srcDepth == 16 ? 65535 : 255;
    std::vector<uint32_t> probes;
    auto add = [&](uint32_t r, uint32_t g, uint32_t b) {
        probes.insert(probes.end(), {std::min(r, top), std::min(g, top), std::min(b, top)});
    };
    for (uint32_t r = 0; r <= 8; ++r)
        for (uint32_t g = 0; g <= 8; ++g)
            for (uint32_t b = 0; b <= 8; ++b)
                add(r * top / 8, g * top / 8, b * top / 8);
    // Near black, where the inverse curves are steepest, and single channels
    // (far out of a smaller gamut).
    const uint32_t lowEnd = srcDepth == 16 ? 2048 : 32;
    for (uint32_t v = 0; v <= lowEnd; v += srcDepth == 16 ? 7 : 1) {
        add(v, v, v);
        add(v, 0, 0);
        add(0, v, 0);
        add(0, 0, v);
        add(v, v / 2, 0);
    }
    for (uint32_t v = 0; v <= top; v += srcDepth == 16 ? 251 : 1)
        add(v, v, v), add(top - v, v, 0), add(0, top, v);
    const size_t n = probes.size() / 3;
    std::vector<uint8_t> in(n * 3 * size_t(srcDepth / 8)), out(n * 3 * size_t(dstDepth / 8));
    for (size_t i = 0; i < probes.size(); ++i) {
        if (srcDepth == 16)
            reinterpret_cast<uint16_t*>(in.data())[i] = uint16_t(probes[i]);
        else
            in[i] = uint8_t(probes[i]);
    }
    cmsDoTransform(reference, in.data(), out.data(), cmsUInt32Number(n));
    for (size_t i = 0; i < n; ++i) {
        uint16_t mine[3];
        pixel(&probes[i * 3], mine);
        for (int c = 0; c < 3; ++c) {
            const int32_t theirs =
                dstDepth == 16 ? reinterpret_cast<const uint16_t*>(out.data())[i * 3 + c] : out[i * 3 + c];
            const int32_t ours = dstDepth == 16 ? mine[c] : to8(mine[c]);
            if (std::abs(theirs - ours) > 1) return false;
        }
    }
    return true;
}

std::unique_ptr<MatrixShaperTransform> MatrixShaperTransform::create(cmsHPROFILE in, cmsHPROFILE out,
                                                                     int32_t srcDepth, int32_t srcPlanes,
                                                                     int32_t dstDepth, int32_t dstPlanes) {
    if (srcDepth != 16 && dstDepth != 16) return nullptr; // lcms2's own 8-bit path is quick
    // Extra planes (transparency) are carried over unchanged: only between
    // images of one depth.
    if (srcPlanes != dstPlanes || (srcPlanes > 3 && srcDepth != dstDepth)) return nullptr;
    if (!cmsIsMatrixShaper(in) || !cmsIsMatrixShaper(out)) return nullptr;
    if (cmsGetColorSpace(in) != cmsSigRgbData || cmsGetColorSpace(out) != cmsSigRgbData) return nullptr;
    auto t = std::make_unique<MatrixShaperTransform>();
    t->mSrcDepth = srcDepth;
    t->mDstDepth = dstDepth;
    if (!t->build(in, out, srcDepth)) return nullptr;
    // The reference: lcms2's full pipeline on three-channel pixels of these
    // depths, with the flags of the conversion itself.
    const cmsUInt32Number inFormat = srcDepth == 16 ? TYPE_RGB_16 : TYPE_RGB_8;
    const cmsUInt32Number outFormat = dstDepth == 16 ? TYPE_RGB_16 : TYPE_RGB_8;
    cmsHTRANSFORM reference =
        cmsCreateTransform(in, inFormat, out, outFormat, INTENT_RELATIVE_COLORIMETRIC,
                           cmsFLAGS_BLACKPOINTCOMPENSATION | cmsFLAGS_NOCACHE | cmsFLAGS_NOOPTIMIZE);
    if (!reference) return nullptr;
    const bool ok = t->matches(reference, srcDepth, dstDepth);
    cmsDeleteTransform(reference);
    if (!ok) return nullptr;
    if (dstDepth == 8 && !t->buildTo8())
        for (auto& table : t->mTo8)
            table.clear();
    return t;
}

template <typename S, typename D>
void MatrixShaperTransform::runRow(const uint8_t* s, uint8_t* d, int32_t width, size_t sCol, size_t sPlane,
                                   size_t dCol, size_t dPlane) const {
    const float* in0 = mIn[0].data();
    const float* in1 = mIn[1].data();
    const float* in2 = mIn[2].data();
    for (int32_t x = 0; x < width; ++x, s += sCol, d += dCol) {
        S v[3];
        for (int c = 0; c < 3; ++c)
            std::memcpy(&v[c], s + size_t(c) * sPlane, sizeof(S));
        const float r = in0[v[0]], g = in1[v[1]], b = in2[v[2]];
        for (int c = 0; c < 3; ++c) {
            const float linear = mMatrix[c * 3] * r + mMatrix[c * 3 + 1] * g + mMatrix[c * 3 + 2] * b;
            uint8_t* p = d + size_t(c) * dPlane;
            if constexpr (sizeof(D) == 2) {
                const uint16_t o = encode(c, linear);
                std::memcpy(p, &o, sizeof o);
            } else {
                *p = to8(encode(c, linear));
            }
        }
    }
}

// The 16-bit to 16-bit road (a photo's way into the working space): the
// same arithmetic as encode(), with every table and factor a local, since
// a sample's store may alias any member and would have them read again.
void MatrixShaperTransform::runRow16(const uint8_t* s, uint8_t* d, int32_t width, size_t sCol, size_t sPlane,
                                     size_t dCol, size_t dPlane) const {
    const float* in0 = mIn[0].data();
    const float* in1 = mIn[1].data();
    const float* in2 = mIn[2].data();
    const float* out0 = mOut[0].data();
    const float* out1 = mOut[1].data();
    const float* out2 = mOut[2].data();
    const float m0 = mMatrix[0], m1 = mMatrix[1], m2 = mMatrix[2], m3 = mMatrix[3], m4 = mMatrix[4],
                m5 = mMatrix[5], m6 = mMatrix[6], m7 = mMatrix[7], m8 = mMatrix[8];
    const float z0 = mOutZero[0], z1 = mOutZero[1], z2 = mOutZero[2];
    constexpr uint32_t kFirst = kLowestExponent << kMantissaBits;
    constexpr uint32_t kFracMask = (1u << kLowBits) - 1;
    constexpr float kFracScale = 1.0f / float(1u << kLowBits);
    auto result = [](const float* table, float zero, float linear) -> uint16_t {
        linear = std::min(linear, 1.0f);
        float v;
        if (!(linear >= 0x1p-40f)) {
            v = zero;
        } else {
            uint32_t bits = 0;
            std::memcpy(&bits, &linear, sizeof bits);
            const float* t = table + ((bits >> kLowBits) - kFirst);
            v = t[0] + (t[1] - t[0]) * (float(bits & kFracMask) * kFracScale);
        }
        return uint16_t(std::clamp(v + 0.5f, 0.0f, 65535.0f));
    };
    int32_t x = 0;
#if defined(__x86_64__)
    // Packed RGB rows, the photo's own layout: sixteen pixels at a time.
    if (sCol == 6 && sPlane == 2 && dCol == 6 && dPlane == 2 && haveWideTo8()) {
        x = runRow16Wide(s, d, width);
        s += size_t(x) * sCol;
        d += size_t(x) * dCol;
    }
#endif
    for (; x < width; ++x, s += sCol, d += dCol) {
        uint16_t v0, v1, v2;
        std::memcpy(&v0, s, sizeof v0);
        std::memcpy(&v1, s + sPlane, sizeof v1);
        std::memcpy(&v2, s + 2 * sPlane, sizeof v2);
        const float r = in0[v0], g = in1[v1], b = in2[v2];
        const uint16_t o0 = result(out0, z0, m0 * r + m1 * g + m2 * b);
        const uint16_t o1 = result(out1, z1, m3 * r + m4 * g + m5 * b);
        const uint16_t o2 = result(out2, z2, m6 * r + m7 * g + m8 * b);
        std::memcpy(d, &o0, sizeof o0);
        std::memcpy(d + dPlane, &o1, sizeof o1);
        std::memcpy(d + 2 * dPlane, &o2, sizeof o2);
    }
}

// The 16-bit to 8-bit road of the 8-bit tables, the one a photo's way out
// of the working space takes. Every table and factor is a local: a byte
// store may alias any member, which would have them read again for every
// sample.
void MatrixShaperTransform::runRowTo8(const uint8_t* s, uint8_t* d, int32_t width, size_t sCol, size_t sPlane,
                                      size_t dCol, size_t dPlane) const {
    const float* in0 = mIn[0].data();
    const float* in1 = mIn[1].data();
    const float* in2 = mIn[2].data();
    const uint64_t* out0 = mTo8[0].data();
    const uint64_t* out1 = mTo8[1].data();
    const uint64_t* out2 = mTo8[2].data();
    const float m0 = mMatrix[0], m1 = mMatrix[1], m2 = mMatrix[2], m3 = mMatrix[3], m4 = mMatrix[4],
                m5 = mMatrix[5], m6 = mMatrix[6], m7 = mMatrix[7], m8 = mMatrix[8];
    const uint8_t z0 = mZero8[0], z1 = mZero8[1], z2 = mZero8[2];
    constexpr uint64_t kMask = (uint64_t(1) << kStepBits) - 1;
    constexpr uint32_t kFirst = kLowestExponent << kMantissaBits;
    auto result = [](const uint64_t* table, uint8_t zero, float linear) -> uint8_t {
        linear = std::min(linear, 1.0f);
        if (!(linear >= 0x1p-40f)) return zero;
        uint32_t bits = 0;
        std::memcpy(&bits, &linear, sizeof bits);
        const uint64_t e = table[(bits >> kLowBits) - kFirst];
        const uint32_t low = bits & ((1u << kLowBits) - 1);
        return uint8_t((e & 0xFF) + (low >= ((e >> 8) & kMask)) + (low >= ((e >> (8 + kStepBits)) & kMask)) +
                       (low >= ((e >> (8 + 2 * kStepBits)) & kMask)));
    };
    int32_t x = 0;
#if defined(__x86_64__)
    // Packed RGB rows, the way out of a render: sixteen pixels at a time.
    if (sCol == 6 && sPlane == 2 && dCol == 3 && dPlane == 1 && haveWideTo8()) {
        x = runRowTo8Wide(s, d, width);
        s += size_t(x) * sCol;
        d += size_t(x) * dCol;
    }
#endif
    for (; x < width; ++x, s += sCol, d += dCol) {
        uint16_t v0, v1, v2;
        std::memcpy(&v0, s, 2);
        std::memcpy(&v1, s + sPlane, 2);
        std::memcpy(&v2, s + 2 * sPlane, 2);
        const float r = in0[v0], g = in1[v1], b = in2[v2];
        const uint8_t o0 = result(out0, z0, m0 * r + m1 * g + m2 * b);
        const uint8_t o1 = result(out1, z1, m3 * r + m4 * g + m5 * b);
        const uint8_t o2 = result(out2, z2, m6 * r + m7 * g + m8 * b);
        d[0] = o0;
        d[dPlane] = o1;
        d[2 * dPlane] = o2;
    }
}

#if defined(__x86_64__)
bool haveWideTo8() {
    static const bool have = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                             __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi");
    return have;
}

// Byte and sample orders of the sixteen-pixel road.
struct WideTo8Orders {
    alignas(64) uint16_t planes[3][32]; // plane c of 16 pixels from the two loads (48 samples)
    alignas(64) uint8_t interleave[64]; // RGB bytes from the three planes' 16 bytes each
    // RGB samples 0-31 and 32-47 from the three planes' 16 samples each
    // (planes 0 and 1 in the first vector, plane 2 in the second).
    alignas(64) uint16_t interleave16[2][32];
    constexpr WideTo8Orders() : planes{}, interleave{}, interleave16{} {
        for (int c = 0; c < 3; ++c)
            for (int i = 0; i < 32; ++i)
                planes[c][i] = uint16_t(i < 16 ? 3 * i + c : 0);
        for (int j = 0; j < 64; ++j)
            interleave[j] = uint8_t(j < 48 ? (j % 3) * 16 + j / 3 : 0);
        for (int j = 0; j < 64; ++j)
            interleave16[j / 32][j % 32] = uint16_t(j < 48 ? (j % 3) * 16 + j / 3 : 0);
    }
};

// runRowTo8 for sixteen pixels at a time of packed 16-bit RGB into packed
// 8-bit RGB: lane by lane the same table reads, the same products and sums
// in the same order (the rounding forms are never fused into one
// multiply-add) and the same step comparisons, so the bytes are the same.
// Returns the pixels done; the caller does the rest of the row. (GCC 12
// takes the intrinsics' undefined pass-through values for uninitialised
// reads once they are inlined here.)
#pragma GCC diagnostic push
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#pragma GCC diagnostic ignored "-Wuninitialized"
// The steps both wide roads below share. wideLinearIn: sixteen packed
// 16-bit pixels to linear light through the input tables. wideChannel: one
// output channel's matrix row over them in its rounded order (never fused),
// clamped at 1, with each lane's output-table index (0 below the table, the
// mask telling which lanes are in it) and its low mantissa bits.
struct WideChannel {
    __m512i index, low;
    __mmask16 inTable;
};

__attribute__((target("avx2,avx512f,avx512bw,avx512vl,avx512vbmi"))) inline void
wideLinearIn(const uint8_t* s, const __m512i order[3], const float* const in[3], __m512 linearIn[3]) {
    const __m512i a = _mm512_loadu_si512(s);
    const __m512i b = _mm512_maskz_loadu_epi16(0xFFFF, s + 64);
    for (int c = 0; c < 3; ++c) {
        const __m512i v =
            _mm512_cvtepu16_epi32(_mm512_castsi512_si256(_mm512_permutex2var_epi16(a, order[c], b)));
        linearIn[c] = _mm512_i32gather_ps(v, in[c], 4);
    }
}

template <int LowBits>
__attribute__((target("avx2,avx512f,avx512bw,avx512vl,avx512vbmi"))) inline WideChannel
wideChannel(const __m512* row, const __m512 linearIn[3], uint32_t first) {
    constexpr int kRound = _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC;
    __m512 linear =
        _mm512_add_round_ps(_mm512_add_round_ps(_mm512_mul_round_ps(row[0], linearIn[0], kRound),
                                                _mm512_mul_round_ps(row[1], linearIn[1], kRound), kRound),
                            _mm512_mul_round_ps(row[2], linearIn[2], kRound), kRound);
    linear = _mm512_min_ps(linear, _mm512_set1_ps(1.0f));
    WideChannel out;
    out.inTable = _mm512_cmp_ps_mask(linear, _mm512_set1_ps(0x1p-40f), _CMP_GE_OQ);
    const __m512i bits = _mm512_castps_si512(linear);
    out.index = _mm512_maskz_sub_epi32(out.inTable, _mm512_srli_epi32(bits, LowBits),
                                       _mm512_set1_epi32(int32_t(first)));
    out.low = _mm512_and_si512(bits, _mm512_set1_epi32((1 << LowBits) - 1));
    return out;
}

__attribute__((target("avx2,avx512f,avx512bw,avx512vl,avx512vbmi"))) int32_t
MatrixShaperTransform::runRowTo8Wide(const uint8_t* s, uint8_t* d, int32_t width) const {
    static constexpr WideTo8Orders kOrders;
    constexpr uint32_t kFirst = kLowestExponent << kMantissaBits;
    const float* in[3] = {mIn[0].data(), mIn[1].data(), mIn[2].data()};
    const long long* out[3] = {reinterpret_cast<const long long*>(mTo8[0].data()),
                               reinterpret_cast<const long long*>(mTo8[1].data()),
                               reinterpret_cast<const long long*>(mTo8[2].data())};
    __m512 m[9];
    for (int i = 0; i < 9; ++i)
        m[i] = _mm512_set1_ps(mMatrix[i]);
    const __m128i zero[3] = {_mm_set1_epi8(char(mZero8[0])), _mm_set1_epi8(char(mZero8[1])),
                             _mm_set1_epi8(char(mZero8[2]))};
    const __m512i order[3] = {_mm512_load_si512(kOrders.planes[0]), _mm512_load_si512(kOrders.planes[1]),
                              _mm512_load_si512(kOrders.planes[2])};
    const __m512i interleave = _mm512_load_si512(kOrders.interleave);
    const __m512i byteMask = _mm512_set1_epi64(0xFF), stepMask = _mm512_set1_epi64((1 << kStepBits) - 1),
                  one64 = _mm512_set1_epi64(1);
    int32_t x = 0;
    for (; x + 16 <= width; x += 16, s += 96, d += 48) {
        __m512 linearIn[3];
        wideLinearIn(s, order, in, linearIn);
        __m128i bytes[3];
        for (int c = 0; c < 3; ++c) {
            const WideChannel ch = wideChannel<kLowBits>(m + 3 * c, linearIn, kFirst);
            const __m512i index = ch.index, low = ch.low;
            const __mmask16 inTable = ch.inTable;
            __m128i halves[2];
            for (int h = 0; h < 2; ++h) {
                const __m256i index8 =
                    h ? _mm512_extracti64x4_epi64(index, 1) : _mm512_castsi512_si256(index);
                const __m512i low8 = _mm512_cvtepu32_epi64(h ? _mm512_extracti64x4_epi64(low, 1)
                                                             : _mm512_castsi512_si256(low));
                const __m512i e = _mm512_i32gather_epi64(index8, out[c], 8);
                __m512i r = _mm512_and_si512(e, byteMask);
                for (int k = 0; k < kMaxSteps; ++k) {
                    const __m512i step = _mm512_and_si512(_mm512_srli_epi64(e, 8 + kStepBits * k), stepMask);
                    r = _mm512_mask_add_epi64(r, _mm512_cmpge_epu64_mask(low8, step), r, one64);
                }
                halves[h] = _mm512_cvtepi64_epi8(r);
            }
            bytes[c] = _mm_mask_mov_epi8(zero[c], inTable, _mm_unpacklo_epi64(halves[0], halves[1]));
        }
        const __m512i planes = _mm512_inserti32x4(
            _mm512_inserti32x4(_mm512_castsi128_si512(bytes[0]), bytes[1], 1), bytes[2], 2);
        _mm512_mask_storeu_epi8(d, (__mmask64(1) << 48) - 1, _mm512_permutexvar_epi8(interleave, planes));
    }
    return x;
}

// runRow16 for sixteen pixels at a time of packed 16-bit RGB into packed
// 16-bit RGB: lane by lane the same table reads and the same rounded
// products, sums and interpolation in the same order (never fused into one
// multiply-add), so the samples are the same. Returns the pixels done.
__attribute__((target("avx2,avx512f,avx512bw,avx512vl,avx512vbmi"))) int32_t
MatrixShaperTransform::runRow16Wide(const uint8_t* s, uint8_t* d, int32_t width) const {
    static constexpr WideTo8Orders kOrders;
    constexpr int kRound = _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC;
    constexpr uint32_t kFirst = kLowestExponent << kMantissaBits;
    const float* in[3] = {mIn[0].data(), mIn[1].data(), mIn[2].data()};
    const float* out[3] = {mOut[0].data(), mOut[1].data(), mOut[2].data()};
    __m512 m[9];
    for (int i = 0; i < 9; ++i)
        m[i] = _mm512_set1_ps(mMatrix[i]);
    const __m512 zero[3] = {_mm512_set1_ps(mOutZero[0]), _mm512_set1_ps(mOutZero[1]),
                            _mm512_set1_ps(mOutZero[2])};
    const __m512i order[3] = {_mm512_load_si512(kOrders.planes[0]), _mm512_load_si512(kOrders.planes[1]),
                              _mm512_load_si512(kOrders.planes[2])};
    const __m512i interleave[2] = {_mm512_load_si512(kOrders.interleave16[0]),
                                   _mm512_load_si512(kOrders.interleave16[1])};
    const __m512 half = _mm512_set1_ps(0.5f), top = _mm512_set1_ps(65535.0f), none = _mm512_setzero_ps();
    const __m512 fracScale = _mm512_set1_ps(1.0f / float(1u << kLowBits));
    const __m512i even = _mm512_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
    const __m512i odd = _mm512_setr_epi32(1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31);
    int32_t x = 0;
    for (; x + 16 <= width; x += 16, s += 96, d += 96) {
        __m512 linearIn[3];
        wideLinearIn(s, order, in, linearIn);
        __m256i samples[3];
        for (int c = 0; c < 3; ++c) {
            const WideChannel ch = wideChannel<kLowBits>(m + 3 * c, linearIn, kFirst);
            const __m512i index = ch.index;
            const __mmask16 inTable = ch.inTable;
            const __m512 frac = _mm512_mul_round_ps(_mm512_cvtepi32_ps(ch.low), fracScale, kRound);
            // Each entry with the next one, as one 64-bit read.
            const __m512i pairs0 = _mm512_i32gather_epi64(_mm512_castsi512_si256(index), out[c], 4);
            const __m512i pairs1 = _mm512_i32gather_epi64(_mm512_extracti64x4_epi64(index, 1), out[c], 4);
            const __m512 t0 = _mm512_castsi512_ps(_mm512_permutex2var_epi32(pairs0, even, pairs1));
            const __m512 t1 = _mm512_castsi512_ps(_mm512_permutex2var_epi32(pairs0, odd, pairs1));
            __m512 v = _mm512_add_round_ps(
                t0, _mm512_mul_round_ps(_mm512_sub_round_ps(t1, t0, kRound), frac, kRound), kRound);
            v = _mm512_mask_mov_ps(zero[c], inTable, v);
            v = _mm512_min_ps(_mm512_max_ps(_mm512_add_round_ps(v, half, kRound), none), top);
            samples[c] = _mm512_cvtepi32_epi16(_mm512_cvttps_epi32(v));
        }
        const __m512i low = _mm512_inserti64x4(_mm512_castsi256_si512(samples[0]), samples[1], 1);
        const __m512i high = _mm512_castsi256_si512(samples[2]);
        _mm512_storeu_si512(d, _mm512_permutex2var_epi16(low, interleave[0], high));
        _mm512_mask_storeu_epi16(d + 64, __mmask32(0xFFFF),
                                 _mm512_permutex2var_epi16(low, interleave[1], high));
    }
    return x;
}
#pragma GCC diagnostic pop
#endif

void MatrixShaperTransform::run(VXImageRef src, VXImageRef dst, const VXRect& area, int32_t first,
                                int32_t end) const {
    const int32_t extra = src->planes - 3;
    for (int32_t y = area.y + first; y < area.y + end; ++y) {
        const uint8_t* s = src->at(area.x, y, 0);
        uint8_t* d = dst->at(area.x, y, 0);
        const int32_t w = area.width;
        if (mSrcDepth == 16 && mDstDepth == 8 && !mTo8[0].empty())
            runRowTo8(s, d, w, src->colBytes, src->planeStride, dst->colBytes, dst->planeStride);
        else if (mSrcDepth == 16 && mDstDepth == 8)
            runRow<uint16_t, uint8_t>(s, d, w, src->colBytes, src->planeStride, dst->colBytes,
                                      dst->planeStride);
        else if (mSrcDepth == 16)
            runRow16(s, d, w, src->colBytes, src->planeStride, dst->colBytes, dst->planeStride);
        else
            runRow<uint8_t, uint16_t>(s, d, w, src->colBytes, src->planeStride, dst->colBytes,
                                      dst->planeStride);
        if (src != dst && extra > 0)
            for (int32_t x = 0; x < w; ++x)
                for (int32_t e = 0; e < extra; ++e)
                    std::memcpy(d + size_t(x) * dst->colBytes + size_t(3 + e) * dst->planeStride,
                                s + size_t(x) * src->colBytes + size_t(3 + e) * src->planeStride,
                                size_t(src->planeBytes()));
    }
}

} // namespace

// ---- transforms made once ------------------------------------------------------

struct VXColorTransform {
    std::atomic<int32_t> refCount{1};
    cmsUInt32Number inFormat = 0, outFormat = 0;
    // The quick tables when the profiles allow them, else lcms2's transform.
    std::unique_ptr<MatrixShaperTransform> tables;
    cmsHTRANSFORM lcms = nullptr;
    ~VXColorTransform() {
        if (lcms) cmsDeleteTransform(lcms);
    }
};

namespace {

// The recent transforms. A photo's road converts the same two or three
// pairs of profiles over and over (the photo into the working space, the
// working space back, the display's); a few entries keep them, each a
// megabyte at most.
constexpr size_t kTransformCacheSize = 8;

struct TransformKey {
    std::vector<uint8_t> srcIcc, dstIcc;
    cmsUInt32Number inFormat = 0, outFormat = 0;
    int32_t intent = 0;
    bool operator==(const TransformKey& o) const {
        return inFormat == o.inFormat && outFormat == o.outFormat && intent == o.intent &&
               srcIcc == o.srcIcc && dstIcc == o.dstIcc;
    }
};

struct TransformCache {
    std::mutex mutex;
    // Most recently used last.
    std::vector<std::pair<TransformKey, VXColorTransformRef>> entries;
    ~TransformCache() {
        for (auto& entry : entries)
            VXColorTransformRelease(entry.second);
    }
};

TransformCache& transformCache() {
    static TransformCache cache;
    return cache;
}

// The cached transform for `key` (retained), or null.
VXColorTransformRef findTransform(const TransformKey& key) {
    TransformCache& cache = transformCache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    for (size_t i = 0; i < cache.entries.size(); ++i) {
        if (!(cache.entries[i].first == key)) continue;
        auto entry = std::move(cache.entries[i]);
        cache.entries.erase(cache.entries.begin() + std::ptrdiff_t(i));
        cache.entries.push_back(std::move(entry));
        return VXColorTransformRetain(cache.entries.back().second);
    }
    return nullptr;
}

// Keeps `made` for `key` and returns the kept one (retained): another
// thread may have made the same meanwhile, and then its own is kept.
VXColorTransformRef keepTransform(TransformKey key, VXColorTransformRef made) {
    TransformCache& cache = transformCache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    for (auto& entry : cache.entries)
        if (entry.first == key) return VXColorTransformRetain(entry.second);
    if (cache.entries.size() >= kTransformCacheSize) {
        VXColorTransformRelease(cache.entries.front().second);
        cache.entries.erase(cache.entries.begin());
    }
    cache.entries.emplace_back(std::move(key), VXColorTransformRetain(made));
    return VXColorTransformRetain(made);
}

} // namespace

VXResult VXColorTransformCreate(VXColorProfileRef srcProfile, VXColorProfileRef dstProfile,
                                VXImageRef srcLike, VXImageRef dstLike, int32_t flags,
                                VXColorTransformRef* outTransform) {
    if (!outTransform) return VX_LOG_EVENT(kVXErrInternal);
    *outTransform = nullptr;
    if (!srcProfile || !dstProfile || !srcLike || !dstLike) return VX_LOG_EVENT(kVXErrNullObject);
    if (!VXColorProfileIsValid(srcProfile) || !VXColorProfileIsValid(dstProfile))
        return VX_LOG_EVENT(kVXErrColorProfile);
    if (srcLike->colorSpace != srcProfile->colorSpace || dstLike->colorSpace != dstProfile->colorSpace)
        return VX_LOG_EVENT(kVXErrImageMode);
    TransformKey key;
    key.inFormat = formatFor(srcLike, srcLike->colorSpace);
    key.outFormat = formatFor(dstLike, dstLike->colorSpace);
    if (!key.inFormat || !key.outFormat || T_EXTRA(key.inFormat) != T_EXTRA(key.outFormat))
        return VX_LOG_EVENT(kVXErrImageMode);
    key.intent = flags == kVXColorProfileIntentPerceptual ? kVXColorProfileIntentPerceptual
                                                          : kVXColorProfileIntentRelativeColorimetric;
    key.srcIcc = srcProfile->icc;
    key.dstIcc = dstProfile->icc;
    if ((*outTransform = findTransform(key))) return kVXNoErr;

    lcmsReady();
    cmsHPROFILE in = cmsOpenProfileFromMem(srcProfile->icc.data(), cmsUInt32Number(srcProfile->icc.size()));
    cmsHPROFILE out = cmsOpenProfileFromMem(dstProfile->icc.data(), cmsUInt32Number(dstProfile->icc.size()));
    VXColorTransformOwner made(new (std::nothrow) VXColorTransform);
    if (made) {
        made->inFormat = key.inFormat;
        made->outFormat = key.outFormat;
    }
    if (made && in && out) {
        // The one-pixel cache of a transform is shared state: transforms used by
        // several threads at once are made without it.
        // 16-bit pixels go through the full pipeline: the precalculated
        // tables that lcms2 otherwise builds lose up to a tenth of the range
        // near black on steep tone curves (ProPhoto at gamma 2.2).
        const int32_t srcDepth = srcLike->depth, dstDepth = dstLike->depth;
        cmsUInt32Number transformFlags =
            cmsFLAGS_BLACKPOINTCOMPENSATION | cmsFLAGS_COPY_ALPHA | cmsFLAGS_NOCACHE;
        if (srcDepth == 16 || dstDepth == 16) transformFlags |= cmsFLAGS_NOOPTIMIZE;
        const cmsUInt32Number intent =
            key.intent == kVXColorProfileIntentPerceptual ? INTENT_PERCEPTUAL : INTENT_RELATIVE_COLORIMETRIC;
        made->lcms = cmsCreateTransform(in, key.inFormat, out, key.outFormat, intent, transformFlags);
        // The quick tables reproduce the relative colorimetric pipeline only.
        if (made->lcms && key.intent != kVXColorProfileIntentPerceptual &&
            srcLike->colorSpace == kVXColorSpaceRGB && dstLike->colorSpace == kVXColorSpaceRGB)
            made->tables =
                MatrixShaperTransform::create(in, out, srcDepth, srcLike->planes, dstDepth, dstLike->planes);
        if (made->tables) {
            cmsDeleteTransform(made->lcms);
            made->lcms = nullptr;
        }
    }
    if (in) cmsCloseProfile(in);
    if (out) cmsCloseProfile(out);
    if (!made) return VX_LOG_EVENT(kVXErrNoMemory);
    if (!made->lcms && !made->tables) return VX_LOG_EVENT(kVXErrColorProfile);
    *outTransform = keepTransform(std::move(key), made.get());
    return kVXNoErr;
}

VXColorTransformRef VXColorTransformRetain(VXColorTransformRef transform) {
    if (transform) transform->refCount.fetch_add(1, std::memory_order_relaxed);
    return transform;
}

void VXColorTransformRelease(VXColorTransformRef transform) {
    if (transform && transform->refCount.fetch_sub(1, std::memory_order_acq_rel) == 1) delete transform;
}

VXResult VXColorTransformApply(VXColorTransformRef transform, VXImageRef srcImage, VXImageRef dstImage,
                               const VXRect& rect, int32_t threads) {
    if (!transform || !srcImage || !dstImage) return VX_LOG_EVENT(kVXErrNullObject);
    if (formatFor(srcImage, srcImage->colorSpace) != transform->inFormat ||
        formatFor(dstImage, dstImage->colorSpace) != transform->outFormat)
        return VX_LOG_EVENT(kVXErrImageMode);
    if (srcImage == dstImage && transform->inFormat != transform->outFormat)
        return VX_LOG_EVENT(kVXErrImageMode);
    VXRect area;
    if (!VXRectIntersect(rect, srcImage->bounds, &area)) return kVXNoErr;
    if (!VXRectContains(dstImage->bounds, area)) return VX_LOG_EVENT(kVXErrInternal);
    if (const MatrixShaperTransform* tables = transform->tables.get()) {
        vximaging::parallelRows(area.height, threads, 32, [&](int32_t first, int32_t end) {
            tables->run(srcImage, dstImage, area, first, end);
        });
        return kVXNoErr;
    }
    cmsHTRANSFORM lcms = transform->lcms;
    vximaging::parallelRows(area.height, threads, 32, [&](int32_t first, int32_t end) {
        cmsDoTransformLineStride(
            lcms, srcImage->at(area.x, area.y + first, 0), dstImage->at(area.x, area.y + first, 0),
            cmsUInt32Number(area.width), cmsUInt32Number(end - first), cmsUInt32Number(srcImage->rowBytes),
            cmsUInt32Number(dstImage->rowBytes),
            cmsUInt32Number(srcImage->planeStride * (srcImage->dataSourceType == kVXImagePlanar)),
            cmsUInt32Number(dstImage->planeStride * (dstImage->dataSourceType == kVXImagePlanar)));
    });
    return kVXNoErr;
}

bool VXColorTransformCanApplyInPlace(VXColorTransformRef transform, VXImageRef image) {
    if (!transform || !image || !transform->tables) return false;
    if (formatFor(image, image->colorSpace) != transform->inFormat) return false;
    const cmsUInt32Number in = transform->inFormat, out = transform->outFormat;
    if (T_PLANAR(in) || T_PLANAR(out) || T_BYTES(in) != 2 || T_BYTES(out) != 1) return false;
    if (T_CHANNELS(in) + T_EXTRA(in) != T_CHANNELS(out) + T_EXTRA(out)) return false;
    return image->ownsData && image->dataSourceType == kVXImageInterleaved &&
           image->rowBytes == size_t(image->bounds.width) * image->colBytes &&
           image->refCount.load(std::memory_order_acquire) == 1 &&
           image->lockCount.load(std::memory_order_acquire) == 0;
}

VXResult VXColorTransformApplyInPlace(VXColorTransformRef transform, VXImageRef image, int32_t threads) {
    if (!transform || !image) return VX_LOG_EVENT(kVXErrNullObject);
    if (!VXColorTransformCanApplyInPlace(transform, image)) return VX_LOG_EVENT(kVXErrImageMode);
    // The same memory seen with 8-bit samples: row y of the result starts
    // at half the offset of row y of the source.
    VXImage narrow;
    narrow.bounds = image->bounds;
    narrow.depth = 8;
    narrow.planes = image->planes;
    narrow.colorSpace = image->colorSpace;
    narrow.transparency = image->transparency;
    narrow.data = image->data;
    narrow.ownsData = false;
    narrow.colBytes = size_t(image->planes);
    narrow.planeStride = 1;
    narrow.rowBytes = size_t(image->bounds.width) * narrow.colBytes;
    narrow.byteSize = narrow.rowBytes * size_t(image->bounds.height);
    // Result rows [a, 2a) land where source rows [a/2, a) were, and read
    // source rows [a, 2a): so row 0 first (within one row every pixel is
    // read before its result is written over it or over any pixel left of
    // it), then row 1, rows 2-3, 4-7, ...; the rows of one round overwrite
    // only rows an earlier round has read, and run side by side.
    const MatrixShaperTransform* tables = transform->tables.get();
    const VXRect& b = image->bounds;
    for (int32_t a = 0; a < b.height; a = a == 0 ? 1 : 2 * a) {
        const int32_t end = a == 0 ? 1 : std::min(b.height, 2 * a);
        const VXRect round{b.x, b.y + a, b.width, end - a};
        // Few rows a thread: the early rounds are short, and every round
        // waits for the one before.
        vximaging::parallelRows(round.height, threads, 4, [&](int32_t first, int32_t last) {
            tables->run(image, &narrow, round, first, last);
        });
    }
    image->depth = 8;
    image->colBytes = narrow.colBytes;
    image->planeStride = 1;
    image->rowBytes = narrow.rowBytes;
    image->byteSize = narrow.byteSize;
    vximaging::shrinkBlock(image->data, image->byteSize);
    return kVXNoErr;
}

VXColorProfileRef VXColorProfileSharedSRGB() {
    static VXColorProfileRef srgb = [] {
        VXColorProfileRef p = nullptr;
        VXColorProfileCreateStandard(kVXColorProfileSRGB, &p);
        return p;
    }();
    return srgb;
}

VXResult VXColorProfileConvertImageInPlace(VXImageRef image, VXColorProfileRef from, VXColorProfileRef to,
                                           int32_t threads) {
    if (!image || !from || !to || VXImageGetColorSpaceType(image) != kVXColorSpaceRGB) return kVXNoErr;
    if (!VXColorProfileIsValid(from) || VXColorProfileGetColorSpaceType(from) != kVXColorSpaceRGB)
        return kVXNoErr;
    if (VXColorProfileEqual(from, to)) return kVXNoErr;
    return VXColorProfileConvertProfile2(from, to, image, image, VXImageGetBounds(image), threads,
                                         kVXColorProfileIntentRelativeColorimetric);
}

VXResult VXColorProfileConvertProfile2(VXColorProfileRef srcProfile, VXColorProfileRef dstProfile,
                                       VXImageRef srcImage, VXImageRef dstImage, const VXRect& rect,
                                       int32_t threads, int32_t flags) {
    if (!srcProfile || !dstProfile || !srcImage || !dstImage) return VX_LOG_EVENT(kVXErrNullObject);
    if (!VXColorProfileIsValid(srcProfile) || !VXColorProfileIsValid(dstProfile))
        return VX_LOG_EVENT(kVXErrColorProfile);
    VXRect area;
    if (!VXRectIntersect(rect, srcImage->bounds, &area)) return kVXNoErr;
    if (!VXRectContains(dstImage->bounds, area)) return VX_LOG_EVENT(kVXErrInternal);
    if (srcImage->colorSpace != srcProfile->colorSpace || dstImage->colorSpace != dstProfile->colorSpace)
        return VX_LOG_EVENT(kVXErrImageMode);
    if (srcImage == dstImage && srcProfile->colorSpace != dstProfile->colorSpace)
        return VX_LOG_EVENT(kVXErrImageMode);
    if (VXColorProfileEqual(srcProfile, dstProfile)) {
        if (srcImage == dstImage) return kVXNoErr;
        return VXImageBlit(srcImage, area, dstImage, area, kVXBlitCopy);
    }
    VXColorTransformOwner transform;
    if (VXResult err =
            VXColorTransformCreate(srcProfile, dstProfile, srcImage, dstImage, flags, transform.out()))
        return err; // logged there
    return VXColorTransformApply(transform.get(), srcImage, dstImage, area, threads);
}

VXResult VXColorProfileConvertProfile(VXColorProfileRef srcProfile, VXColorProfileRef dstProfile,
                                      VXImageRef srcImage, VXImageRef dstImage, const VXRect& rect,
                                      int32_t flags) {
    return VXColorProfileConvertProfile2(srcProfile, dstProfile, srcImage, dstImage, rect, 0, flags);
}

namespace {
// The ICC header's device class at byte 12: "prtr" for output devices.
bool isPrinterClass(const std::vector<uint8_t>& bytes) {
    return bytes.size() >= 16 && bytes[12] == 'p' && bytes[13] == 'r' && bytes[14] == 't' && bytes[15] == 'r';
}

std::mutex& printerSourceMutex() {
    static std::mutex lock;
    return lock;
}

VXColorProfilePrinterSource& printerSource() {
    static VXColorProfilePrinterSource source;
    return source;
}

// The system colour manager's printer profiles that read and are of the
// output class, by display name.
std::vector<std::pair<VXColorProfileDesc, std::vector<uint8_t>>> systemPrinterProfiles() {
    VXColorProfilePrinterSource source;
    {
        std::lock_guard<std::mutex> guard(printerSourceMutex());
        source = printerSource();
    }
    std::vector<std::pair<VXColorProfileDesc, std::vector<uint8_t>>> out;
    if (!source) return out;
    for (const std::string& path : source()) {
        std::vector<uint8_t> bytes;
        VXColorProfile probe;
        if (path.empty() || path[0] != '/' || !readFile(path, &bytes) || !isPrinterClass(bytes) ||
            !describe(&probe, bytes.data(), bytes.size()))
            continue;
        VXColorProfileDesc desc;
        desc.displayName =
            probe.description.empty() ? std::filesystem::path(path).stem().string() : probe.description;
        desc.path = path;
        desc.deviceClass = (uint32_t(bytes[12]) << 24) | (uint32_t(bytes[13]) << 16) |
                           (uint32_t(bytes[14]) << 8) | bytes[15];
        out.emplace_back(std::move(desc), std::move(bytes));
    }
    return out;
}

VXResult collectProfiles(std::vector<VXColorProfileDesc>* outProfiles, bool printersOnly) {
    if (!outProfiles) return VX_LOG_EVENT(kVXErrNullObject);
    outProfiles->clear();
    for (const auto& folder : profileFolders()) {
        std::vector<VXColorProfileDesc> found;
        forEachProfileIn(folder, [&](const std::filesystem::path& path, const std::vector<uint8_t>& bytes,
                                     const VXColorProfile& probe) {
            if (printersOnly && !isPrinterClass(bytes)) return true;
            VXColorProfileDesc desc;
            desc.displayName = probe.description.empty() ? path.stem().string() : probe.description;
            desc.path = path.string();
            found.push_back(std::move(desc));
            return true;
        });
        std::sort(found.begin(), found.end(), [](const VXColorProfileDesc& a, const VXColorProfileDesc& b) {
            return strcasecmp(a.displayName.c_str(), b.displayName.c_str()) < 0;
        });
        // The first folder that holds a name wins, as when profiles are
        // opened by name.
        for (auto& desc : found) {
            const bool seen =
                std::any_of(outProfiles->begin(), outProfiles->end(),
                            [&](const VXColorProfileDesc& d) { return d.displayName == desc.displayName; });
            if (!seen) outProfiles->push_back(std::move(desc));
        }
    }
    if (printersOnly)
        for (auto& found : systemPrinterProfiles()) {
            const std::string& name = found.first.displayName;
            const bool seen = std::any_of(outProfiles->begin(), outProfiles->end(),
                                          [&](const VXColorProfileDesc& d) { return d.displayName == name; });
            if (!seen) outProfiles->push_back(std::move(found.first));
        }
    return kVXNoErr;
}
} // namespace

void VXColorProfileSetSystemPrinterSource(VXColorProfilePrinterSource source) {
    std::lock_guard<std::mutex> guard(printerSourceMutex());
    printerSource() = std::move(source);
}

VXResult VXColorProfileDescMakeFromPath(const std::string& path, VXColorProfileDesc** outDesc) {
    if (!outDesc) return VX_LOG_EVENT(kVXErrNullObject);
    *outDesc = nullptr;
    std::vector<uint8_t> bytes;
    if (!readFile(path, &bytes)) return VX_LOG_EVENT(kVXErrNotFound);
    VXColorProfile probe;
    if (!describe(&probe, bytes.data(), bytes.size())) return VX_LOG_EVENT(kVXErrColorProfile);
    auto* desc = new (std::nothrow) VXColorProfileDesc;
    if (!desc) return VX_LOG_EVENT(kVXErrNoMemory);
    desc->path = path;
    desc->displayName =
        probe.description.empty() ? std::filesystem::path(path).stem().string() : probe.description;
    desc->deviceClass =
        (uint32_t(bytes[12]) << 24) | (uint32_t(bytes[13]) << 16) | (uint32_t(bytes[14]) << 8) | bytes[15];
    *outDesc = desc;
    return kVXNoErr;
}

int32_t VXColorProfileDescGetType(const VXColorProfileDesc* desc) {
    if (!desc) return 0;
    switch (desc->deviceClass) {
    case VXFourCC('s', 'c', 'n', 'r'):
        return 1;
    case VXFourCC('p', 'r', 't', 'r'):
        return 2;
    case VXFourCC('m', 'n', 't', 'r'):
        return 3;
    case VXFourCC('s', 'p', 'a', 'c'):
        return 4;
    case VXFourCC('a', 'b', 's', 't'):
        return 5;
    case VXFourCC('l', 'i', 'n', 'k'):
        return 6;
    case VXFourCC('n', 'm', 'c', 'l'):
        return 7;
    default:
        return 0;
    }
}

void VXColorProfileDescRelease(VXColorProfileDesc* desc) {
    delete desc;
}

VXResult VXColorProfileUserColorProfileValid(const std::string& path, bool* valid) {
    if (!valid) return VX_LOG_EVENT(kVXErrNullObject);
    *valid = false;
    std::vector<uint8_t> bytes;
    if (!readFile(path, &bytes)) return VX_LOG_EVENT(kVXErrNotFound);
    VXColorProfile probe;
    *valid = describe(&probe, bytes.data(), bytes.size()) && probe.colorSpace == kVXColorSpaceRGB;
    return kVXNoErr;
}

VXResult VXColorProfileGetICCProfilesCopy(std::vector<VXColorProfileDesc>* outProfiles) {
    return collectProfiles(outProfiles, false);
}

VXResult VXColorProfileGetPrinterProfilesCopy(std::vector<VXColorProfileDesc>* outProfiles) {
    return collectProfiles(outProfiles, true);
}

VXResult VXColorProfileApplyToImage(VXColorProfileRef profile, VXImageRef image) {
    if (!profile || !image) return VX_LOG_EVENT(kVXErrNullObject);
    if (!VXColorProfileIsValid(profile)) return VX_LOG_EVENT(kVXErrColorProfile);
    if (VXImageGetColorSpaceType(image) != kVXColorSpaceRGB || profile->colorSpace != kVXColorSpaceRGB)
        return VX_LOG_EVENT(kVXErrImageMode);
    if (profile->standard == kVXColorProfileSRGB) return kVXNoErr;
    VXColorProfileOwner srgb;
    if (VXResult err = VXColorProfileCreateStandard(kVXColorProfileSRGB, srgb.out())) return err;
    return VXColorProfileConvertProfile2(profile, srgb.get(), image, image, VXImageGetBounds(image), 0,
                                         kVXColorProfileIntentRelativeColorimetric);
}

std::string VXColorProfileDescGetDisplayName(const VXColorProfileDesc& desc) {
    return desc.displayName;
}

// ---- soft proofing ----------------------------------------------------------------

namespace {
// A colour context whose absolute colorimetric conversions keep the
// medium's own white (adaptation state 0): lcms2's default adapts it to the
// display's white, which turns a cream paper into a grey one.
struct PaperContext {
    // With the bounded allocator, as the global context.
    cmsContext ctx = cmsCreateContext(boundedAllocator(), nullptr);
    PaperContext() {
        if (ctx) cmsSetAdaptationStateTHR(ctx, 0.0);
    }
    ~PaperContext() {
        if (ctx) cmsDeleteContext(ctx);
    }
    PaperContext(const PaperContext&) = delete;
    PaperContext& operator=(const PaperContext&) = delete;
};

struct ProfileHandle {
    cmsHPROFILE p = nullptr;
    ProfileHandle(cmsContext ctx, VXColorProfileRef profile)
        : p(cmsOpenProfileFromMemTHR(ctx, profile->icc.data(), cmsUInt32Number(profile->icc.size()))) {}
    ~ProfileHandle() {
        if (p) cmsCloseProfile(p);
    }
    ProfileHandle(const ProfileHandle&) = delete;
    ProfileHandle& operator=(const ProfileHandle&) = delete;
};

// The proofing transform every soft proof uses. The photo goes to the
// printer with the print's intent; the printed colours come to the screen
// relative to the paper's white, or, when paper and ink are simulated,
// absolutely (the paper's own white and the ink's black show). Gamut check
// shows what the printer cannot reach in middle grey.
cmsHTRANSFORM createProofTransform(cmsContext ctx, cmsHPROFILE in, cmsUInt32Number inFormat,
                                   cmsHPROFILE display, cmsUInt32Number outFormat, cmsHPROFILE proof,
                                   int32_t intent, bool gamutCheck, bool simulatePaperAndInk,
                                   cmsUInt32Number extraFlags) {
    cmsUInt32Number flags = cmsFLAGS_SOFTPROOFING | extraFlags;
    if (!simulatePaperAndInk) flags |= cmsFLAGS_BLACKPOINTCOMPENSATION;
    if (gamutCheck) {
        flags |= cmsFLAGS_GAMUTCHECK;
        cmsUInt16Number alarm[cmsMAXCHANNELS] = {0};
        alarm[0] = 0x8000;
        alarm[1] = 0x8000;
        alarm[2] = 0x8000;
        cmsSetAlarmCodesTHR(ctx, alarm);
    }
    const cmsUInt32Number printIntent =
        intent == kVXColorProfileIntentPerceptual ? INTENT_PERCEPTUAL : INTENT_RELATIVE_COLORIMETRIC;
    const cmsUInt32Number proofIntent =
        simulatePaperAndInk ? INTENT_ABSOLUTE_COLORIMETRIC : INTENT_RELATIVE_COLORIMETRIC;
    return cmsCreateProofingTransformTHR(ctx, in, inFormat, display, outFormat, proof, printIntent,
                                         proofIntent, flags);
}
} // namespace

VXResult VXColorProfileSoftProofImage(VXColorProfileRef srcProfile, VXColorProfileRef proofProfile,
                                      VXColorProfileRef displayProfile, VXImageRef image, const VXRect& rect,
                                      int32_t threads, int32_t intent, uint32_t options) {
    if (!srcProfile || !proofProfile || !displayProfile || !image) return VX_LOG_EVENT(kVXErrNullObject);
    if (!VXColorProfileIsValid(srcProfile) || !VXColorProfileIsValid(proofProfile) ||
        !VXColorProfileIsValid(displayProfile))
        return VX_LOG_EVENT(kVXErrColorProfile);
    if (image->colorSpace != kVXColorSpaceRGB || srcProfile->colorSpace != kVXColorSpaceRGB ||
        displayProfile->colorSpace != kVXColorSpaceRGB)
        return VX_LOG_EVENT(kVXErrImageMode);
    VXRect area;
    if (!VXRectIntersect(rect, image->bounds, &area)) return kVXNoErr;
    const cmsUInt32Number format = formatFor(image, kVXColorSpaceRGB);
    if (!format) return VX_LOG_EVENT(kVXErrImageMode);
    lcmsReady();
    PaperContext context;
    if (!context.ctx) return VX_LOG_EVENT(kVXErrNoMemory);
    ProfileHandle in(context.ctx, srcProfile), proof(context.ctx, proofProfile),
        display(context.ctx, displayProfile);
    if (!in.p || !proof.p || !display.p) return VX_LOG_EVENT(kVXErrColorProfile);
    cmsUInt32Number extra = cmsFLAGS_COPY_ALPHA | cmsFLAGS_NOCACHE;
    if (image->depth == 16) extra |= cmsFLAGS_NOOPTIMIZE;
    cmsHTRANSFORM transform = createProofTransform(context.ctx, in.p, format, display.p, format, proof.p,
                                                   intent, options & kVXSoftProofGamutCheck,
                                                   options & kVXSoftProofSimulatePaperAndInk, extra);
    if (!transform) return VX_LOG_EVENT(kVXErrColorProfile);
    vximaging::parallelRows(area.height, threads, 32, [&](int32_t first, int32_t end) {
        cmsDoTransformLineStride(
            transform, image->at(area.x, area.y + first, 0), image->at(area.x, area.y + first, 0),
            cmsUInt32Number(area.width), cmsUInt32Number(end - first), cmsUInt32Number(image->rowBytes),
            cmsUInt32Number(image->rowBytes),
            cmsUInt32Number(image->planeStride * (image->dataSourceType == kVXImagePlanar)),
            cmsUInt32Number(image->planeStride * (image->dataSourceType == kVXImagePlanar)));
    });
    cmsDeleteTransform(transform);
    return kVXNoErr;
}

VXResult VXColorProfileGetProofPaperColor(VXColorProfileRef proofProfile, VXColorProfileRef displayProfile,
                                          uint8_t outRGB[3]) {
    if (!outRGB) return VX_LOG_EVENT(kVXErrNullObject);
    outRGB[0] = outRGB[1] = outRGB[2] = 255;
    if (!proofProfile || !displayProfile) return VX_LOG_EVENT(kVXErrNullObject);
    if (!VXColorProfileIsValid(proofProfile) || !VXColorProfileIsValid(displayProfile))
        return VX_LOG_EVENT(kVXErrColorProfile);
    if (displayProfile->colorSpace != kVXColorSpaceRGB) return VX_LOG_EVENT(kVXErrImageMode);
    lcmsReady();
    PaperContext context;
    if (!context.ctx) return VX_LOG_EVENT(kVXErrNoMemory);
    ProfileHandle proof(context.ctx, proofProfile), display(context.ctx, displayProfile);
    if (!proof.p || !display.p) return VX_LOG_EVENT(kVXErrColorProfile);
    // The paper is the printer's device white (no ink) shown absolutely on
    // the display: the medium's own white, not the display's.
    const int32_t space = proofProfile->colorSpace;
    cmsUInt32Number format = 0;
    uint8_t paper[4] = {0, 0, 0, 0};
    if (space == kVXColorSpaceRGB) {
        format = TYPE_RGB_8;
        paper[0] = paper[1] = paper[2] = 255;
    } else if (space == kVXColorSpaceCMYK) {
        format = TYPE_CMYK_8;
    } else if (space == kVXColorSpaceGray) {
        format = TYPE_GRAY_8;
        paper[0] = 255;
    } else {
        return VX_LOG_EVENT(kVXErrImageMode);
    }
    cmsHTRANSFORM transform = cmsCreateTransformTHR(context.ctx, proof.p, format, display.p, TYPE_RGB_8,
                                                    INTENT_ABSOLUTE_COLORIMETRIC, cmsFLAGS_NOCACHE);
    if (!transform) return VX_LOG_EVENT(kVXErrColorProfile);
    cmsDoTransform(transform, paper, outRGB, 1);
    cmsDeleteTransform(transform);
    return kVXNoErr;
}

namespace {
// A proofing transform from an RGB `src` through `proofProfile` onto
// `device` (sRGB when null) in the given pixel formats, exact (no
// optimised tables): the checks and the set-up the cube and the single
// colour share. `context` (made after lcmsReady) outlives the transform.
VXResult makeSoftProofTransform(VXColorProfileRef src, VXColorProfileRef proofProfile,
                                VXColorProfileRef device, cmsUInt32Number format, int32_t intent,
                                bool gamutCheck, bool simulatePaperAndInk, PaperContext* context,
                                cmsHTRANSFORM* out) {
    *out = nullptr;
    if (!src || !proofProfile) return VX_LOG_EVENT(kVXErrNullObject);
    if (!VXColorProfileIsValid(src) || !VXColorProfileIsValid(proofProfile))
        return VX_LOG_EVENT(kVXErrColorProfile);
    if (src->colorSpace != kVXColorSpaceRGB) return VX_LOG_EVENT(kVXErrImageMode);
    VXColorProfileOwner display;
    if (device) {
        if (!VXColorProfileIsValid(device)) return VX_LOG_EVENT(kVXErrColorProfile);
        if (device->colorSpace != kVXColorSpaceRGB) return VX_LOG_EVENT(kVXErrImageMode);
        display.reset(VXColorProfileRetain(device));
    } else if (VXResult err = VXColorProfileCreateStandard(kVXColorProfileSRGB, display.out())) {
        return err;
    }
    if (!context->ctx) return VX_LOG_EVENT(kVXErrNoMemory);
    ProfileHandle in(context->ctx, src), proof(context->ctx, proofProfile), shown(context->ctx, display);
    if (!in.p || !proof.p || !shown.p) return VX_LOG_EVENT(kVXErrColorProfile);
    *out = createProofTransform(context->ctx, in.p, format, shown.p, format, proof.p, intent, gamutCheck,
                                simulatePaperAndInk, cmsFLAGS_NOCACHE | cmsFLAGS_NOOPTIMIZE);
    return *out ? kVXNoErr : VX_LOG_EVENT(kVXErrColorProfile);
}
} // namespace

VXResult VXColorProfileCreateRGBColorCubeSoftProof(VXColorProfileRef srcProfile,
                                                   VXColorProfileRef proofProfile, int32_t intent,
                                                   VXColorProfileRef deviceProfile, int32_t sampleBytes,
                                                   bool gamutCheck, bool simulatePaperAndInk,
                                                   int32_t cubeSize, CFDataRef* outCube) {
    if (!outCube) return VX_LOG_EVENT(kVXErrNullObject);
    *outCube = nullptr;
    if (sampleBytes != 2 || cubeSize < 2 || cubeSize > 129) return VX_LOG_EVENT(kVXErrBadArgument);
    // The nodes are converted exactly: the cube is the optimisation.
    lcmsReady();
    PaperContext context;
    cmsHTRANSFORM transform = nullptr;
    if (VXResult err = makeSoftProofTransform(srcProfile, proofProfile, deviceProfile, TYPE_RGB_16, intent,
                                              gamutCheck, simulatePaperAndInk, &context, &transform))
        return err;
    const size_t n = size_t(cubeSize);
    std::vector<uint16_t> nodes(n * n * n * 3);
    std::vector<uint16_t> level(n);
    for (size_t i = 0; i < n; ++i)
        level[i] = uint16_t((i * 65535u + (n - 1) / 2) / (n - 1));
    uint16_t* p = nodes.data();
    for (size_t r = 0; r < n; ++r)
        for (size_t g = 0; g < n; ++g)
            for (size_t b = 0; b < n; ++b) {
                *p++ = level[r];
                *p++ = level[g];
                *p++ = level[b];
            }
    cmsDoTransform(transform, nodes.data(), nodes.data(), cmsUInt32Number(n * n * n));
    cmsDeleteTransform(transform);
    *outCube = CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(nodes.data()),
                            CFIndex(nodes.size() * sizeof(uint16_t)));
    return *outCube ? kVXNoErr : VX_LOG_EVENT(kVXErrNoMemory);
}

VXResult VXColorProfileConvertColorsFloat(VXColorProfileRef src, VXColorProfileRef dst, const float* in,
                                          float* out, size_t count) {
    if (!src || !dst || (count > 0 && (!in || !out))) return VX_LOG_EVENT(kVXErrNullObject);
    if (!VXColorProfileIsValid(src) || !VXColorProfileIsValid(dst)) return VX_LOG_EVENT(kVXErrColorProfile);
    if (src->colorSpace != kVXColorSpaceRGB || dst->colorSpace != kVXColorSpaceRGB)
        return VX_LOG_EVENT(kVXErrImageMode);
    lcmsReady();
    PaperContext context;
    if (!context.ctx) return VX_LOG_EVENT(kVXErrNoMemory);
    ProfileHandle from(context.ctx, src), to(context.ctx, dst);
    if (!from.p || !to.p) return VX_LOG_EVENT(kVXErrColorProfile);
    cmsHTRANSFORM transform = cmsCreateTransformTHR(context.ctx, from.p, TYPE_RGB_FLT, to.p, TYPE_RGB_FLT,
                                                    INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOCACHE);
    if (!transform) return VX_LOG_EVENT(kVXErrColorProfile);
    cmsDoTransform(transform, in, out, cmsUInt32Number(count));
    cmsDeleteTransform(transform);
    return kVXNoErr;
}

VXResult VXColorProfileConvertColorSoftProofVXVec3F(VXColorProfileRef srcProfile,
                                                    VXColorProfileRef proofProfile, int32_t intent,
                                                    VXColorProfileRef deviceProfile, bool simulatePaperAndInk,
                                                    const VXVec3F& color, VXVec3F* outColor) {
    if (!outColor) return VX_LOG_EVENT(kVXErrNullObject);
    *outColor = color;
    lcmsReady();
    PaperContext context;
    cmsHTRANSFORM transform = nullptr;
    if (VXResult err = makeSoftProofTransform(srcProfile, proofProfile, deviceProfile, TYPE_RGB_FLT, intent,
                                              false, simulatePaperAndInk, &context, &transform))
        return err;
    const float in3[3] = {color.x, color.y, color.z};
    float out3[3] = {0, 0, 0};
    cmsDoTransform(transform, in3, out3, 1);
    cmsDeleteTransform(transform);
    *outColor = VXVec3F{std::clamp(out3[0], 0.0f, 1.0f), std::clamp(out3[1], 0.0f, 1.0f),
                        std::clamp(out3[2], 0.0f, 1.0f)};
    return kVXNoErr;
}
