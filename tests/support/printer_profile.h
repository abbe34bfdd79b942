#pragma once
// A printer-like colour profile for soft-proof tests and benchmarks: an
// output-class RGB profile with a narrow gamut (primaries pulled towards
// the D50 white point) and gamma 1.8, described as `description`.

#include <lcms2.h>

#include <cstdint>
#include <vector>

inline std::vector<uint8_t> narrowPrinterProfile(const char* description = nullptr) {
    cmsCIExyY white = {0.3457, 0.3585, 1.0};
    cmsCIExyYTRIPLE primaries = {{0.52, 0.35, 1.0}, {0.33, 0.48, 1.0}, {0.22, 0.20, 1.0}};
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, 1.8);
    cmsToneCurve* curves[3] = {gamma, gamma, gamma};
    cmsHPROFILE p = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsFreeToneCurve(gamma);
    cmsSetDeviceClass(p, cmsSigOutputClass);
    if (description) {
        cmsMLU* text = cmsMLUalloc(nullptr, 1);
        cmsMLUsetASCII(text, "en", "US", description);
        cmsWriteTag(p, cmsSigProfileDescriptionTag, text);
        cmsMLUfree(text);
    }
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(p, nullptr, &size);
    std::vector<uint8_t> bytes(size);
    cmsSaveProfileToMem(p, bytes.data(), &size);
    cmsCloseProfile(p);
    return bytes;
}
