#pragma once
// Shared pieces of the engine road's tests: a host with the library loaded,
// a private temporary folder for the run's scratch files, documents with
// every kind of layer, and the direct engine run the results are held to.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "PSTestHost.h"
#include "mx_engine_glue.h"
#include "scale_job.h"
#include "vx/proxysupport/VXProxySupport.h"

namespace enginetest {

using namespace pshost;

inline constexpr int32_t kEngineAutomation = 16005;

struct Prompts {
    std::vector<std::string> texts;
};

inline int32_t collectPrompt(const VXProxyPrompt& prompt, void* context) {
    static_cast<Prompts*>(context)->texts.push_back(prompt.text ? prompt.text : "");
    return 0;
}

class EngineRoad : public ::testing::Test {
protected:
    void SetUp() override {
        // Under the test's own temporary folder: a folder coming and going
        // in /tmp itself is seen by the application tests browsing there.
        const char* base = std::getenv("SCALORA_TEST_TMP");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/psengine.XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        tmp = pattern;
        const char* old = std::getenv("TMPDIR");
        oldTmp = old ? old : "";
        setenv("TMPDIR", tmp.c_str(), 1);
        ASSERT_TRUE(host.load(PSTestHost::DefaultLibraryPath()));
        VXProxySetPromptSink(collectPrompt, &prompts);
    }
    void TearDown() override {
        VXProxySetPromptSink(nullptr, nullptr);
        host.sendAutomation(kEngineAutomation, kPICallerAccess, kPISelectorUnload);
        if (oldTmp.empty())
            unsetenv("TMPDIR");
        else
            setenv("TMPDIR", oldTmp.c_str(), 1);
        std::error_code ec;
        std::filesystem::remove_all(tmp, ec);
    }

    // Entries left in the temporary folder (scratch folders, files).
    size_t leftovers() const {
        size_t n = 0;
        for (auto it = std::filesystem::recursive_directory_iterator(tmp);
             it != std::filesystem::recursive_directory_iterator(); ++it)
            ++n;
        return n;
    }

    PSTestHost host;
    Prompts prompts;
    std::string tmp, oldTmp;
};

// The parameters a recorded action carries (texture keys always).
struct Recorded {
    int32_t scaleBy = 2;
    double horizMag = 2, vertMag = 2;
    int32_t widthPixels = 0, heightPixels = 0, resolution = 0;
    bool constrain = true;
    bool grain = false;
    int32_t grainStrength = 40;
    bool sharpen = false;
    int32_t method = 0, radius = 2, amount = 25, threshold = 20, shadow = 20;
    int32_t textureAmount = 3, textureThreshold = 25, textureSmoothness = 0;
    std::string path;
};

inline std::shared_ptr<Descriptor> Parameters(const Recorded& r) {
    auto d = std::make_shared<Descriptor>();
    if (r.scaleBy == 2) {
        d->set(PIFourCC("mxBP"), EnumValue(PIFourCC("tyBP"), PIFourCC("bpMN")));
        d->set(PIFourCC("mxHM"), FloatValue(r.horizMag));
        d->set(PIFourCC("mxVM"), FloatValue(r.vertMag));
    } else if (r.scaleBy == 3) {
        d->set(PIFourCC("mxBP"), EnumValue(PIFourCC("tyBP"), PIFourCC("bpPD")));
        d->set(PIFourCC("mxPW"), IntegerValue(r.widthPixels));
        d->set(PIFourCC("mxPH"), IntegerValue(r.heightPixels));
        d->set(PIFourCC("mxCP"), BoolValue(r.constrain));
    } else if (r.scaleBy == 4) {
        d->set(PIFourCC("mxBP"), EnumValue(PIFourCC("tyBP"), PIFourCC("bpRN")));
        d->set(PIFourCC("mxRN"), IntegerValue(r.resolution));
    }
    d->set(PIFourCC("mxGE"), BoolValue(r.grain));
    if (r.grain) d->set(PIFourCC("mxGS"), IntegerValue(r.grainStrength));
    d->set(PIFourCC("mxSE"), BoolValue(r.sharpen));
    if (r.sharpen) {
        d->set(PIFourCC("mxSM"), IntegerValue(r.method));
        d->set(PIFourCC("mxSR"), IntegerValue(r.radius));
        d->set(PIFourCC("mxSA"), IntegerValue(r.amount));
        d->set(PIFourCC("mxST"), IntegerValue(r.threshold));
        d->set(PIFourCC("mxSS"), IntegerValue(r.shadow));
    }
    d->set(PIFourCC("mxBS"), IntegerValue(r.textureAmount));
    d->set(PIFourCC("mxTD"), IntegerValue(r.textureThreshold));
    d->set(PIFourCC("mxTS"), IntegerValue(r.textureSmoothness));
    if (!r.path.empty()) d->set(PIFourCC("Path"), StringValue("file://" + r.path));
    return d;
}

// The engine settings a run with these parameters uses.
inline mxps::MXResizeSettings SettingsOf(const Recorded& r) {
    mxps::MXResizeSettings s;
    s.grainEnabled = r.grain;
    if (r.grain) s.grainStrength = std::clamp(r.grainStrength, 0, 100);
    s.sharpeningEnabled = r.sharpen;
    if (r.sharpen) {
        s.sharpenMethod = r.method;
        s.sharpenRadius = r.radius;
        s.sharpenAmount = r.amount;
        s.sharpenHighlightThreshold = r.threshold;
        s.sharpenShadowThreshold = r.shadow;
    }
    s.textureBias = std::clamp(r.textureAmount, 1, 6);
    s.textureThreshold = std::clamp(r.textureThreshold, 10, 100);
    s.textureSmoothness = r.textureSmoothness;
    return s;
}

// One channel through the engine directly, whole buffers, one job.
inline Plane DirectRun(const Plane& src, int32_t w, int32_t h, int32_t dw, int32_t dh, int32_t depth,
                       ScaleGlobalOptions options, uint32_t format) {
    options.multiThreaded = 1;
    ScaleParameterRecord p{};
    p.size = sizeof p;
    p.srcWidth = w;
    p.srcHeight = h;
    p.dstWidth = dw;
    p.dstHeight = dh;
    p.mode = format;
    p.quality = mxps::MXQualityFor(options.reservedValue);
    p.tiled = 1;
    stng::ScaleJob job;
    Plane out(size_t(dw) * size_t(dh), 0);
    if (job.Setup(options, &p) != 0) return {};
    if (depth == 8) {
        std::vector<uint8_t> in(src.begin(), src.end()), o(out.size());
        if (job.RunWhole(in.data(), w, 1, o.data(), dw, 1) != 0) return {};
        return Plane(o.begin(), o.end());
    }
    if (job.RunWhole(src.data(), w * 2, 2, out.data(), dw * 2, 2) != 0) return {};
    return out;
}

// Largest difference between two planes (a size mismatch counts as huge).
inline int32_t MaxDiff(const Plane& a, const Plane& b) {
    if (a.size() != b.size() || a.empty()) return 1 << 20;
    int32_t m = 0;
    for (size_t i = 0; i < a.size(); ++i)
        m = std::max(m, std::abs(int32_t(a[i]) - int32_t(b[i])));
    return m;
}

// A document with every kind of layer (from the top: a group with a pixel
// layer inside, a text layer, a pixel layer with holes, the background) and
// two alpha channels, the second hidden.
inline Document RichDocument(Mode mode, int32_t depth, int32_t w, int32_t h) {
    Document d = MakeDocument(mode, depth, w, h, 7);
    auto add = [&](const char* name, LayerKind kind, uint32_t seed, bool holes) {
        Layer l = MakeLayer(d, name, kind, seed, holes);
        l.id = int32_t(d.layers.size()) + 1;
        d.layers.insert(d.layers.begin(), std::move(l));
    };
    add("Layer 1", LayerKind::Pixel, 11, true);
    add("Title", LayerKind::Text, 13, true);
    add("</Group>", LayerKind::GroupEnd, 17, false);
    add("Inside", LayerKind::Pixel, 19, false);
    add("Group", LayerKind::GroupStart, 23, false);
    d.layers[1].visible = false; // a hidden pixel layer inside the group
    d.alphas.push_back(AlphaChannel{"Alpha 1", true, MakePlane(d, 29)});
    d.alphas.push_back(AlphaChannel{"Alpha 2", false, MakePlane(d, 31)});
    d.target = 0;
    return d;
}

} // namespace enginetest
