// The filter plug-in's in-host resize against the engine alone.
//
//   psenginebench [megapixels] [scale]     (default 24 and 1.25)
//
// A 16-bit RGB document of about that many pixels is resized through the
// test host with the plug-in's engine automation (save to scratch files,
// host resample, band-by-band write back through channel ports) and, from
// the same pixels, by the engine directly (one job per channel, whole
// buffers, all threads). Printed: both times and their ratio, the scratch
// files' write throughput, the host's peak buffer bytes, and the time of
// the gallery-wrap command for each wing method on an 8-bit document.

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "PSTestHost.h"
#include "PSTestHostDocument.h"
#include "mx_engine_glue.h"
#include "scale_job.h"
#include "benchstats.h"

using namespace pshost;

namespace {

using benchstats::seconds;

std::shared_ptr<Descriptor> magnification(double scale, const std::string& path) {
    auto d = std::make_shared<Descriptor>();
    d->set(PIFourCC("mxBP"), EnumValue(PIFourCC("tyBP"), PIFourCC("bpMN")));
    d->set(PIFourCC("mxHM"), FloatValue(scale));
    d->set(PIFourCC("mxVM"), FloatValue(scale));
    d->set(PIFourCC("mxBS"), IntegerValue(3));
    d->set(PIFourCC("mxTD"), IntegerValue(25));
    d->set(PIFourCC("mxTS"), IntegerValue(0));
    if (!path.empty()) d->set(PIFourCC("Path"), StringValue("file://" + path));
    return d;
}

double sumOf(const PSTestHost& host, const char* command) {
    double s = 0;
    for (const auto& t : host.filterTimings)
        if (t.first == PICodeOf(command)) s += t.second;
    return s;
}

} // namespace

int main(int argc, char** argv) {
    const double megapixels = argc > 1 ? std::atof(argv[1]) : 24.0;
    const double scale = argc > 2 ? std::atof(argv[2]) : 1.25;
    char pattern[] = "/tmp/psenginebench.XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    setenv("TMPDIR", pattern, 1);

    PSTestHost host;
    if (!host.load(PSTestHost::DefaultLibraryPath())) {
        std::fprintf(stderr, "cannot load %s\n", PSTestHost::DefaultLibraryPath().c_str());
        return 1;
    }
    const int32_t h = int32_t(std::sqrt(megapixels * 1e6 * 2.0 / 3.0));
    const int32_t w = int32_t(megapixels * 1e6 / h);
    host.doc = MakeDocument(Mode::RGB, 16, w, h, 1);
    const Document original = host.doc;

    auto t0 = std::chrono::steady_clock::now();
    if (host.playAutomation(16005, magnification(scale, ""), kPIDialogSilent) != 0) {
        std::fprintf(stderr, "in-host resize failed\n");
        return 1;
    }
    const double inHost = seconds(t0);
    const int32_t dw = host.doc.width, dh = host.doc.height;

    // The engine alone on the same pixels, the same options, all threads.
    ScaleGlobalOptions options = mxps::MXEngineOptions(mxps::MXResizeSettings());
    options.multiThreaded = 1;
    t0 = std::chrono::steady_clock::now();
    for (const Plane& plane : original.layers[0].channels) {
        ScaleParameterRecord p{};
        p.size = sizeof p;
        p.srcWidth = w;
        p.srcHeight = h;
        p.dstWidth = dw;
        p.dstHeight = dh;
        p.mode = 0x1115;
        p.quality = mxps::MXQualityFor(options.reservedValue);
        p.tiled = 1;
        Plane out(size_t(dw) * size_t(dh));
        stng::ScaleJob job;
        if (job.Setup(options, &p) != 0 || job.RunWhole(plane.data(), w * 2, 2, out.data(), dw * 2, 2) != 0) {
            std::fprintf(stderr, "direct run failed\n");
            return 1;
        }
    }
    const double direct = seconds(t0);
    const double saveSeconds = sumOf(host, "SvLy") + sumOf(host, "SvAl");
    const int64_t tiles = int64_t((w + 511) / 512) * ((h + 511) / 512);
    const double scratchMB = double(tiles) * (4 + 512.0 * 512 * 2) * 3 / 1e6;

    std::printf("document               %d x %d RGB 16-bit (%.1f MP) -> %d x %d\n", w, h, w * double(h) / 1e6,
                dw, dh);
    std::printf("in-host resize         %.2f s (save %.2f s, write back %.2f s)\n", inHost, saveSeconds,
                sumOf(host, "WrLy"));
    std::printf("direct engine run      %.2f s\n", direct);
    std::printf("ratio in-host/direct   %.2f\n", inHost / direct);
    std::printf("scratch write          %.0f MB in %.2f s = %.0f MB/s\n", scratchMB, saveSeconds,
                saveSeconds > 0 ? scratchMB / saveSeconds : 0.0);
    std::printf("peak host buffer bytes %lld\n", static_cast<long long>(host.peakBufferBytes));

    // Gallery wrap: one 8-bit RGB document per method, 4000 x 3000, 150 px.
    for (int method = 0; method < 4; ++method) {
        const std::string prefs = std::string(pattern) + "/prefs.plist";
        std::ofstream(prefs) << "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>"
                             << "<key>GalleryWrapEnabled</key><true/>"
                             << "<key>GalleryWrapThickness</key><real>150.0</real>"
                             << "<key>GalleryWrapMethod</key><integer>" << method << "</integer>"
                             << "<key>GalleryWrapOverlayColorA</key><real>0.25</real>"
                             << "</dict></plist>";
        host.doc = MakeDocument(Mode::RGB, 8, 4000, 3000, 2);
        host.filterTimings.clear();
        if (host.playAutomation(16005, magnification(1.0, prefs), kPIDialogSilent) != 0) {
            std::fprintf(stderr, "wrap method %d failed\n", method);
            return 1;
        }
        std::printf("gallery wrap method %d  %.3f s\n", method, sumOf(host, "Wgwd"));
    }
    host.sendAutomation(16005, kPICallerAccess, kPISelectorUnload);
    std::filesystem::remove_all(pattern);
    return 0;
}
