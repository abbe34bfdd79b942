// softproofbench [--runs N] [--profile PATH]: the soft proof's two costs.
// 1. Building the 32³ cube against cmsDoTransform of the same 32,768
//    colours with the proofing transform (goal: at most 1.2×).
// 2. Proofing a 3840 × 2160 16-bit frame through the cube (all cores, as
//    the view does) against cmsDoTransform of the frame with the proofing
//    transform (goal: at most 0.25×).
// The proof profile is the system's CMYK press profile when it exists,
// else a narrow-gamut RGB printer profile made here.

#include <lcms2.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "benchstats.h"
#include "printer_profile.h"
#include "vx/imaging/VXColorProfile.h"

namespace {

std::vector<uint8_t> printerProfile(const char* path) {
    if (path && std::filesystem::exists(path)) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    return narrowPrinterProfile();
}

} // namespace

int main(int argc, char** argv) {
    const int runs = benchstats::argValue(argc, argv, "--runs", 5);
    const char* path = "/usr/share/color/icc/ghostscript/default_cmyk.icc";
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--profile") path = argv[i + 1];
    const std::vector<uint8_t> printerBytes = printerProfile(path);
    VXColorProfileOwner working, screen, printer;
    if (VXColorProfileCreateStandard(kVXColorProfileProPhoto22, working.out()) ||
        VXColorProfileCreateStandard(kVXColorProfileSRGB, screen.out()) ||
        VXColorProfileCreateWithICCData(printerBytes.data(), printerBytes.size(), printer.out())) {
        std::fprintf(stderr, "profiles failed\n");
        return 1;
    }
    size_t ws = 0, ss = 0;
    const uint8_t* wi = VXColorProfileGetICCData(working.get(), &ws);
    const uint8_t* si = VXColorProfileGetICCData(screen.get(), &ss);
    cmsHPROFILE in = cmsOpenProfileFromMem(wi, cmsUInt32Number(ws));
    cmsHPROFILE out = cmsOpenProfileFromMem(si, cmsUInt32Number(ss));
    cmsHPROFILE proof = cmsOpenProfileFromMem(printerBytes.data(), cmsUInt32Number(printerBytes.size()));
    const cmsUInt32Number flags = cmsFLAGS_SOFTPROOFING | cmsFLAGS_BLACKPOINTCOMPENSATION | cmsFLAGS_NOCACHE;

    // 1. The cube against the same colours through lcms2.
    std::vector<uint16_t> nodes(32 * 32 * 32 * 3);
    for (size_t i = 0; i < nodes.size(); ++i)
        nodes[i] = uint16_t((i * 2654435761u) >> 16);
    const double lcmsColours = benchstats::medianTime(runs, [&] {
        cmsHTRANSFORM t =
            cmsCreateProofingTransform(in, TYPE_RGB_16, out, TYPE_RGB_16, proof, INTENT_PERCEPTUAL,
                                       INTENT_RELATIVE_COLORIMETRIC, flags | cmsFLAGS_NOOPTIMIZE);
        std::vector<uint16_t> o(nodes.size());
        cmsDoTransform(t, nodes.data(), o.data(), 32 * 32 * 32);
        cmsDeleteTransform(t);
    });
    const double cube = benchstats::medianTime(runs, [&] {
        CFDataRef c = nullptr;
        VXColorProfileCreateRGBColorCubeSoftProof(
            working.get(), printer.get(), kVXColorProfileIntentPerceptual, nullptr, 2, false, false, 32, &c);
        if (c) CFRelease(c);
    });
    std::printf("cube 32^3: %.1f ms   lcms2 32,768 colours: %.1f ms   ratio %.2f (goal <= 1.2)\n", cube * 1e3,
                lcmsColours * 1e3, cube / lcmsColours);

    // 2. A 4K frame through the cube against the proofing transform.
    const int w = 3840, h = 2160;
    VXImageOwner frame;
    VXImageCreateWithParams2({0, 0, w, h}, 16, 3, kVXColorSpaceRGB, 0, 0, frame.out());
    std::vector<uint16_t> pixels(size_t(w) * h * 3);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint16_t((i * 2246822519u) >> 15);
    for (int y = 0; y < h; ++y)
        std::copy_n(&pixels[size_t(y) * w * 3], size_t(w) * 3,
                    reinterpret_cast<uint16_t*>(VXImageGetSamplePointer(frame.get(), 0, y, 0)));
    CFDataRef c = nullptr;
    VXColorProfileCreateRGBColorCubeSoftProof(working.get(), printer.get(), kVXColorProfileIntentPerceptual,
                                              nullptr, 2, false, false, 32, &c);
    const double viaCube = benchstats::medianTime(runs, [&] {
        VXColorCubeApplyToImage(c, 32, frame.get(), {0, 0, w, h}, 0);
    });
    CFRelease(c);
    cmsHTRANSFORM t = cmsCreateProofingTransform(in, TYPE_RGB_16, out, TYPE_RGB_16, proof, INTENT_PERCEPTUAL,
                                                 INTENT_RELATIVE_COLORIMETRIC, flags);
    std::vector<uint16_t> o(pixels.size());
    const double viaLcms = benchstats::medianTime(
        runs, [&] { cmsDoTransform(t, pixels.data(), o.data(), cmsUInt32Number(w * h)); });
    cmsDeleteTransform(t);
    std::printf("4K frame: cube %.1f ms   lcms2 proofing transform %.1f ms   ratio %.2f (goal <= 0.25)\n",
                viaCube * 1e3, viaLcms * 1e3, viaCube / viaLcms);
    cmsCloseProfile(in);
    cmsCloseProfile(out);
    cmsCloseProfile(proof);
    return 0;
}
