// watermarkbench: a logo and a text watermark on a 24-megapixel photo (8 and
// 16 bits), each against a plain alpha blend of the same layer: the photo
// copied and the finished layer laid over it with a one-thread "over" loop.
// The layer is taken two ways: as the watermark defines it, the size of the
// photo and transparent outside the logo or text box ("full layer"), and
// cut to the logo's or box's rectangle ("cut layer"). The watermark's own
// time includes everything it does (depth conversion, its layer, the scaled
// copy of the logo, drawing the text, the copy of the photo and the blend).
// Prints the medians of the runs and the ratios; the goal is at most 1.5.
//
// usage: watermarkbench [--size WxH] [--runs N]

#include <QGuiApplication>
#include <QRect>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "benchstats.h"
#include "sxwatermarkpreset2.h"
#include "vx/imaging/VXImage.h"

namespace {

VXImageOwner makeImage(int w, int h, int depth, int planes, uint32_t seed) {
    VXImageOwner image;
    VXImageCreateWithParams2(VXRect{0, 0, w, h}, depth, planes, kVXColorSpaceRGB, planes == 4 ? 1 : 0,
                             kVXImageInterleaved, image.out());
    std::mt19937 rng(seed);
    const size_t bytes = size_t(depth / 8);
    std::vector<uint8_t> row(size_t(w) * size_t(planes) * bytes);
    for (int y = 0; y < h; ++y) {
        for (size_t i = 0; i < row.size(); ++i)
            row[i] = uint8_t((i * 7 + size_t(y) * 3 + (rng() & 31)) & 0xff);
        VXImageWrite2(image, VXRect{0, y, w, 1}, 0, -1, row.data(), 0, 0);
    }
    return image;
}

// The baseline: a copy of the photo and a plain "over" of the layer (its
// own bounds) at an opacity, one thread.
template <typename T> void plainBlend(VXImageRef photo, VXImageRef layer, float opacity, VXImageOwner* out) {
    VXImageCreateCopy(photo, out->out());
    const VXRect r = VXImageGetBounds(layer);
    const float max = float(T(~T(0)));
    const size_t lstep = VXImageGetColBytes(layer) / sizeof(T);
    const size_t pstep = VXImageGetColBytes(*out) / sizeof(T);
    for (int y = r.y; y < r.y + r.height; ++y) {
        const T* l = reinterpret_cast<const T*>(VXImageGetSamplePointer(layer, r.x, y, 0));
        T* p = reinterpret_cast<T*>(VXImageGetSamplePointer(*out, r.x, y, 0));
        for (int x = 0; x < r.width; ++x, l += lstep, p += pstep) {
            const float a = opacity * float(l[3]) / max;
            for (int c = 0; c < 3; ++c)
                p[c] = T(float(p[c]) + (float(l[c]) - float(p[c])) * a + 0.5f);
        }
    }
}

// The baseline over a layer of the photo's size holding `part` (transparent
// elsewhere), as the watermark's layer is defined.
double fullLayerBlend(VXImageRef photo, VXImageRef part, int depth, int runs) {
    const VXRect bounds = VXImageGetBounds(photo);
    VXImageOwner full;
    VXImageCreateWithParams2(bounds, depth, 4, kVXColorSpaceRGB, 1, kVXImageInterleaved, full.out());
    VXImageBlit(part, VXImageGetBounds(part), full, VXImageGetBounds(part), kVXBlitCopy);
    return benchstats::medianTime(runs, [&] {
        VXImageOwner out;
        if (depth == 16)
            plainBlend<uint16_t>(photo, full, 0.5f, &out);
        else
            plainBlend<uint8_t>(photo, full, 0.5f, &out);
    });
}

} // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    int w = 6000, h = 4000, runs = 5;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--size") && i + 1 < argc)
            std::sscanf(argv[++i], "%dx%d", &w, &h);
        else if (!std::strcmp(argv[i], "--runs") && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
    }
    std::printf("| watermark | depth | watermark ms | plain blend, full layer ms | ratio | plain blend, cut "
                "layer ms | "
                "ratio |\n|---|---|---|---|---|---|---|\n");
    for (int depth : {8, 16}) {
        VXImageOwner photo = makeImage(w, h, depth, 3, 1);
        VXImageOwner logo = makeImage(1200, 600, 8, 4, 2); // an 8-bit logo, as logos are

        // Logo: 40 % of the photo at the bottom right, half opacity.
        auto* preset = new SXWatermarkPreset2;
        preset->setSize(40);
        preset->setInset(3);
        preset->setLocation(8);
        const QRect rect = preset->computeRect(QRect(0, 0, w, h), false, QRect(0, 0, 1200, 600));
        VXImageOwner logoAtDepth, layer;
        if (depth == 16)
            VXImageConvertToDepth(logo, 16, logoAtDepth.out());
        else
            logoAtDepth.reset(VXImageRetain(logo));
        const VXRect placed{rect.x(), rect.y(), rect.width(), rect.height()};
        VXImageCreateWithParams2(placed, depth, 4, kVXColorSpaceRGB, 1, kVXImageInterleaved, layer.out());
        SXWatermarkPreset2::drawLogo(logoAtDepth, placed, layer, kVXBlitAverage);
        const double mark = benchstats::medianTime(runs, [&] {
            VXImageOwner out;
            preset->applyToImage(photo, logo, rect, 0.5f, out.out());
        });
        const double plain = benchstats::medianTime(runs, [&] {
            VXImageOwner out;
            if (depth == 16)
                plainBlend<uint16_t>(photo, layer, 0.5f, &out);
            else
                plainBlend<uint8_t>(photo, layer, 0.5f, &out);
        });
        const double plainFull = fullLayerBlend(photo, layer, depth, runs);
        std::printf("| logo %dx%d | %d | %.1f | %.1f | %.2f | %.1f | %.2f |\n", rect.width(), rect.height(),
                    depth, mark * 1e3, plainFull * 1e3, mark / plainFull, plain * 1e3, mark / plain);

        // Text: 60 % wide, bottom centre, with its fill box.
        preset->setText(QStringLiteral("© Scalora 2022"));
        preset->setTextColor(Qt::white);
        preset->setFillColor(QColor(0, 0, 0));
        preset->setSize(60);
        preset->setLocation(7);
        // The drawn text box as the baseline's layer: the canvas the text
        // is rendered into, cut to its box.
        VXImageOwner canvas, box;
        VXImageCreateWithParams2(VXRect{0, 0, w, h}, depth, 4, kVXColorSpaceRGB, 1, kVXImageInterleaved,
                                 canvas.out());
        preset->renderText(canvas);
        VXRect drawn{w, h, 0, 0};
        int right = 0, bottom = 0;
        for (int y = 0; y < h; y += 4)
            for (int x = 0; x < w; x += 4)
                if (*VXImageGetSamplePointer(canvas, x, y, 3)) {
                    drawn.x = std::min(drawn.x, x);
                    drawn.y = std::min(drawn.y, y);
                    right = std::max(right, x + 4);
                    bottom = std::max(bottom, y + 4);
                }
        drawn.width = std::min(w, right) - drawn.x;
        drawn.height = std::min(h, bottom) - drawn.y;
        VXImageCreateCrop(canvas, drawn, box.out());
        canvas.reset();
        const double text = benchstats::medianTime(runs, [&] {
            VXImageOwner out;
            preset->applyText(photo, 0.5f, out.out());
        });
        const double plainText = benchstats::medianTime(runs, [&] {
            VXImageOwner out;
            if (depth == 16)
                plainBlend<uint16_t>(photo, box, 0.5f, &out);
            else
                plainBlend<uint8_t>(photo, box, 0.5f, &out);
        });
        const double plainTextFull = fullLayerBlend(photo, box, depth, runs);
        std::printf("| text box %dx%d | %d | %.1f | %.1f | %.2f | %.1f | %.2f |\n", drawn.width, drawn.height,
                    depth, text * 1e3, plainTextFull * 1e3, text / plainTextFull, plainText * 1e3,
                    text / plainText);
        preset->Release();
    }
    return 0;
}
