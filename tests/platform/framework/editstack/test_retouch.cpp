// Retouching strokes on a stack's pixels: under the stroke's full-coverage
// core a clone at full opacity copies the source exactly and at half
// blends it, an erase gives the original back exactly, undo and redo
// restore the pixels byte for byte, strokes that change nothing are
// refused, and a heal removes a dot from a textured fixture.

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "StackTestSupport.h"
#include "simd_test_support.h"
#include "vx/effects/VXEffectsRender.h"
#include "vx/effects/VXEffectsRetouch.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/framework/PCStackDocCtrlr.h"
#include "vx/framework/VXCoreStackBundles.h"
#include "vx/framework/VXCoreStackHealing.h"
#include "vx/framework/VXCoreStackRetouch.h"

using namespace stacktest;

namespace {

uint16_t textureAt(int32_t x, int32_t y, int32_t p) {
    return uint16_t(30000 + 6000 * std::sin(x * 0.7 + p) * std::cos(y * 0.45) +
                    97 * ((x * 31 + y * 17) % 13));
}

PCStackCtrlr* stackOf(VXImageRef image) {
    auto* ctrlr = new PCStackCtrlr();
    VXCoreStackImageParams params;
    params.setBaseImage(image);
    ctrlr->loadImage(&params);
    ctrlr->configure();
    return ctrlr;
}

std::vector<uint16_t> pixels(VXCoreStackCtrlr* stack) {
    return samples(stack->chromaPixels() ? stack->chromaPixels() : stack->base100Image());
}

VXCoreStackRetouchStroke stroke(int32_t kind, std::initializer_list<std::pair<double, double>> points,
                                double radius, double feather = 0.5) {
    VXCoreStackRetouchStroke s;
    s.kind = kind;
    for (const auto& [x, y] : points) {
        VXEffectsBrushDab d;
        d.x = x;
        d.y = y;
        d.radius = radius;
        d.feather = feather;
        s.dabs.push_back(d);
    }
    return s;
}

constexpr int32_t W = 64, H = 48;

} // namespace

TEST(Retouch, CloneCopiesOrBlendsTheSourceAndEraseGivesTheOriginalBack) {
    VXImageOwner image(makeImage(W, H, 3, 0, textureAt));
    PCStackCtrlrOwner stack(stackOf(image.get()));
    const std::vector<uint16_t> original = pixels(stack.get());
    int told = 0;
    auto changed = [&] { ++told; };
    // A dab of radius 10 with a feather of 0.5: the core (within 5 px) is
    // at full coverage.
    struct Case {
        double opacity;
        int32_t tolerance;
    } cases[] = {{1.0, 0}, {0.5, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opacity);
        VXCoreStackRetouchStroke s = stroke(kVXCoreStackRetouchClone, {{20, 20}, {24, 22}}, 10);
        s.hasOffset = true;
        s.offsetX = 30;
        s.offsetY = 5;
        s.opacity = c.opacity;
        const std::vector<uint16_t> before = pixels(stack.get());
        VXCoreStackCmdRetouch* cmd = nullptr;
        ASSERT_EQ(VXCoreStackApplyRetouch(stack.get(), s, changed, &cmd), kVXNoErr);
        std::unique_ptr<VXCoreStackCmdRetouch> owner(cmd);
        EXPECT_EQ(cmd->text(), QStringLiteral("Clone Brush"));
        const std::vector<uint16_t> after = pixels(stack.get());
        for (int32_t y = 17; y <= 23; ++y)
            for (int32_t x = 17; x <= 23; ++x)
                for (int32_t p = 0; p < 3; ++p) {
                    const size_t i = (size_t(y) * W + x) * 3 + p, j = (size_t(y + 5) * W + x + 30) * 3 + p;
                    const double want = before[i] + (double(before[j]) - before[i]) * c.opacity;
                    ASSERT_NEAR(after[i], want, c.tolerance) << x << "," << y;
                }
        // Outside the stroke's reach nothing moved.
        EXPECT_EQ(after[(size_t(45) * W + 60) * 3], before[(size_t(45) * W + 60) * 3]);
        // Undo and redo: byte for byte.
        cmd->redo(); // the first redo is the applied state
        EXPECT_EQ(pixels(stack.get()), after);
        cmd->undo();
        EXPECT_EQ(pixels(stack.get()), before);
        cmd->redo();
        EXPECT_EQ(pixels(stack.get()), after);
        owner.release();
        delete cmd;
    }
    EXPECT_GE(told, 6);

    // Erase at full opacity over the cloned core gives the original back.
    VXCoreStackCmdRetouch* erase = nullptr;
    ASSERT_EQ(VXCoreStackApplyRetouch(stack.get(), stroke(kVXCoreStackRetouchErase, {{22, 21}}, 16), nullptr,
                                      &erase),
              kVXNoErr);
    std::unique_ptr<VXCoreStackCmdRetouch> eraseOwner(erase);
    const std::vector<uint16_t> erased = pixels(stack.get());
    // The core: within half the radius of the dab's centre.
    for (int32_t y = 13; y <= 29; ++y)
        for (int32_t x = 14; x <= 30; ++x)
            for (int32_t p = 0; p < 3; ++p)
                if (std::hypot(x + 0.5 - 22, y + 0.5 - 21) <= 7.9)
                    ASSERT_EQ(erased[(size_t(y) * W + x) * 3 + p], original[(size_t(y) * W + x) * 3 + p])
                        << x << "," << y;
}

TEST(Retouch, StrokesThatChangeNothingAreRefused) {
    VXImageOwner image(makeImage(W, H, 3, 0, textureAt));
    PCStackCtrlrOwner stack(stackOf(image.get()));
    const std::vector<uint16_t> before = pixels(stack.get());
    VXCoreStackRetouchStroke outside = stroke(kVXCoreStackRetouchClone, {{-40, -40}, {-30, -35}}, 8);
    outside.hasOffset = true;
    outside.offsetX = 10;
    VXCoreStackRetouchStroke noOffset = stroke(kVXCoreStackRetouchClone, {{20, 20}}, 8);
    VXCoreStackRetouchStroke eraseFirst = stroke(kVXCoreStackRetouchErase, {{20, 20}}, 8);
    VXCoreStackRetouchStroke sourceOff = stroke(kVXCoreStackRetouchClone, {{20, 20}}, 4);
    sourceOff.hasOffset = true;
    sourceOff.offsetX = 500; // every source pixel outside the photo
    for (const VXCoreStackRetouchStroke* s : {&outside, &noOffset, &eraseFirst, &sourceOff}) {
        VXCoreStackCmdRetouch* cmd = nullptr;
        EXPECT_EQ(VXCoreStackApplyRetouch(stack.get(), *s, nullptr, &cmd), kVXErrNotSupported);
        EXPECT_EQ(cmd, nullptr);
        EXPECT_EQ(pixels(stack.get()), before);
    }
    EXPECT_EQ(stack.get()->retouchOriginal(), nullptr);
}

// A dark dot on a texture: after healing, the spot matches the texture it
// hides far better than the dot did, and the pixels away from it are as
// they were.
TEST(Retouch, BlemishRemovesADotFromATexturedFixture) {
    constexpr int32_t w = 120, h = 90, cx = 60, cy = 45, r = 4;
    auto dotted = [&](int32_t x, int32_t y, int32_t p) {
        return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r ? uint16_t(3000) : textureAt(x, y, p);
    };
    VXImageOwner image(makeImage(w, h, 3, 0, dotted));
    PCStackCtrlrOwner stack(stackOf(image.get()));
    VXCoreStackRetouchStroke s = stroke(kVXCoreStackRetouchHeal, {{cx + 0.5, cy + 0.5}}, 8, 0.3);
    s.searchRadius = 32;
    VXCoreStackCmdRetouch* cmd = nullptr;
    ASSERT_EQ(VXCoreStackApplyRetouch(stack.get(), s, nullptr, &cmd), kVXNoErr);
    std::unique_ptr<VXCoreStackCmdRetouch> owner(cmd);
    EXPECT_EQ(cmd->text(), QStringLiteral("Blemish Brush"));
    EXPECT_TRUE(cmd->sourceX() != 0 || cmd->sourceY() != 0);
    const std::vector<uint16_t> after = pixels(stack.get());
    double dotError = 0, healedError = 0;
    int n = 0;
    for (int32_t y = cy - r; y <= cy + r; ++y)
        for (int32_t x = cx - r; x <= cx + r; ++x) {
            if ((x - cx) * (x - cx) + (y - cy) * (y - cy) > r * r) continue;
            for (int32_t p = 0; p < 3; ++p) {
                const double truth = textureAt(x, y, p);
                dotError += std::abs(3000 - truth);
                healedError += std::abs(after[(size_t(y) * w + x) * 3 + p] - truth);
                ++n;
            }
        }
    EXPECT_LT(healedError / n, 0.2 * dotError / n) << healedError / n << " vs " << dotError / n;
    EXPECT_EQ(after[(size_t(5) * w + 5) * 3], textureAt(5, 5, 0));
}

// A spot on smooth skin: the heal keeps its source's texture, so a source
// whose surroundings match but whose inside crosses a dark line would paint
// that line over the spot. With a line put right where the search went
// before, the heal takes another source and the spot comes out as smooth
// as the skin around it.
TEST(Retouch, BlemishCarriesNoLineIntoSmoothSkin) {
    constexpr int32_t w = 160, h = 120, cx = 80, cy = 60, r = 4;
    auto skin = [](int32_t x, int32_t y, int32_t p) {
        return uint16_t(36000 + 40 * x + 25 * y - 3000 * p + 60 * ((x * 7 + y * 13) % 5));
    };
    auto heal = [&](auto&& pixelAt, int32_t* sx, int32_t* sy) {
        VXImageOwner image(makeImage(w, h, 3, 0, pixelAt));
        PCStackCtrlrOwner stack(stackOf(image.get()));
        VXCoreStackRetouchStroke s = stroke(kVXCoreStackRetouchHeal, {{cx + 0.5, cy + 0.5}}, 8, 0.3);
        s.searchRadius = 40;
        VXCoreStackCmdRetouch* cmd = nullptr;
        EXPECT_EQ(VXCoreStackApplyRetouch(stack.get(), s, nullptr, &cmd), kVXNoErr);
        std::unique_ptr<VXCoreStackCmdRetouch> owner(cmd);
        *sx = cmd ? cmd->sourceX() : 0;
        *sy = cmd ? cmd->sourceY() : 0;
        return pixels(stack.get());
    };
    auto spot = [&](int32_t x, int32_t y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; };
    int32_t dx = 0, dy = 0;
    heal([&](int32_t x, int32_t y, int32_t p) { return spot(x, y) ? uint16_t(9000) : skin(x, y, p); }, &dx,
         &dy);
    ASSERT_TRUE(dx != 0 || dy != 0);
    // A dark dash across the middle of that source.
    auto onLine = [&](int32_t x, int32_t y) { return y == cy + dy && std::abs(x - (cx + dx)) <= 3; };
    int32_t lx = 0, ly = 0;
    const std::vector<uint16_t> after = heal(
        [&](int32_t x, int32_t y, int32_t p) {
            return spot(x, y) ? uint16_t(9000) : onLine(x, y) ? uint16_t(6000) : skin(x, y, p);
        },
        &lx, &ly);
    EXPECT_TRUE(lx != dx || ly != dy) << "the source with the line was taken again";
    double worst = 0;
    for (int32_t y = cy - 6; y <= cy + 6; ++y)
        for (int32_t x = cx - 6; x <= cx + 6; ++x)
            for (int32_t p = 0; p < 3; ++p)
                worst = std::max(worst, std::abs(double(after[(size_t(y) * w + x) * 3 + p]) - skin(x, y, p)));
    EXPECT_LT(worst, 2500) << "source offset " << lx << ", " << ly;
}

// A large blemish (the brush at 150 on a photo at about 100 %, radius
// 60) on grainy ground: the heal keeps its source's inside above the
// region's edge, so a source whose ring matches but whose inside lies in a
// smooth highlight (no line, little detail) made the patch lighter than
// everything around it. Here the region's surroundings are repeated
// exactly at (210, 0), on the search's coarse grid (the best ring
// anywhere), around a highlight of 20 levels: the patch comes out at the
// ground's level all the same.
TEST(Retouch, ALargeBlemishComesOutAtItsSurroundingsLevel) {
    constexpr int32_t w = 640, h = 360, cx = 200, cy = 180, copyX = 210, copyY = 0;
    constexpr double r = 60;
    auto grain = [](int32_t x, int32_t y, int32_t p) {
        uint32_t v = uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u ^ uint32_t(p) * 83492791u;
        v ^= v >> 13, v *= 0x5bd1e995u, v ^= v >> 15;
        return double(30000 - 2500 * p) + double(v % 2001) - 1000.0;
    };
    auto spot = [&](int32_t x, int32_t y) { return std::hypot(x + 0.5 - cx, y + 0.5 - cy) < r * 0.8; };
    auto nearCopy = [&](int32_t x, int32_t y) {
        return std::hypot(x + 0.5 - cx - copyX, y + 0.5 - cy - copyY) < r + 6;
    };
    // The ground the heal should give back: the region's own grain.
    auto ground = [&](int32_t x, int32_t y, int32_t p) {
        return nearCopy(x, y) ? grain(x - copyX, y - copyY, p) : grain(x, y, p);
    };
    auto heal = [&](double highlight, int32_t* sx, int32_t* sy) {
        VXImageOwner image(makeImage(w, h, 3, 0, [&](int32_t x, int32_t y, int32_t p) {
            const double ex = x + 0.5 - cx - copyX, ey = y + 0.5 - cy - copyY;
            const double lift = highlight * 257 * std::exp(-(ex * ex + ey * ey) / (2 * (r / 3) * (r / 3)));
            return uint16_t(spot(x, y) ? 12000.0 : ground(x, y, p) + (nearCopy(x, y) ? lift : 0.0));
        }));
        PCStackCtrlrOwner stack(stackOf(image.get()));
        VXCoreStackRetouchStroke s = stroke(kVXCoreStackRetouchHeal, {{cx, cy}}, r, 0.5);
        s.searchRadius = int32_t(4 * r);
        VXCoreStackCmdRetouch* cmd = nullptr;
        EXPECT_EQ(VXCoreStackApplyRetouch(stack.get(), s, nullptr, &cmd), kVXNoErr);
        std::unique_ptr<VXCoreStackCmdRetouch> owner(cmd);
        *sx = cmd ? cmd->sourceX() : 0;
        *sy = cmd ? cmd->sourceY() : 0;
        // The patch's level against the grain's where the brush covers
        // fully, in 8-bit levels (all colours).
        const std::vector<uint16_t> after = pixels(stack.get());
        double shift = 0;
        int n = 0;
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                if (std::hypot(x + 0.5 - cx, y + 0.5 - cy) < r * 0.5)
                    for (int32_t p = 0; p < 3; ++p, ++n)
                        shift += double(after[(size_t(y) * w + x) * 3 + p]) - grain(x, y, p);
        return shift / n / 257.0;
    };
    int32_t dx = 0, dy = 0;
    // Without the highlight the copy is the source, and the patch is the
    // ground's.
    EXPECT_NEAR(heal(0, &dx, &dy), 0.0, 1.0);
    EXPECT_EQ(copyX, dx);
    EXPECT_EQ(copyY, dy);
    const double shift = heal(20, &dx, &dy);
    EXPECT_NEAR(shift, 0.0, 1.5) << "source " << dx << ", " << dy;
}

// A heal beside strong edges, where no source in reach is plain floor: a
// strip of grainy floor between bright chrome above and below, with bright
// hubs along it every 130 pixels, a bright spot in the middle. Every source
// clear of the stroke holds a hub or the chrome in it or in its ring. The
// heal took the source's level along with its texture (the correction it
// solves for meets the region's edge only), so the patch came out as bright
// as the chrome it was taken from, 50 to 70 levels above the floor; both
// roads to the heal, the blemish brush's own search and the healing brush
// from a source the user sets on a hub, share it. Now the patch is the
// floor's level within a few levels, and meets the floor at its edge.
TEST(Retouch, AHealBesideStrongEdgesComesOutAtTheFloorsLevel) {
    constexpr int32_t w = 480, h = 320, cx = 240, cy = 160, stripTop = 100, stripBottom = 220;
    constexpr double r = 50;
    auto grain = [](int32_t x, int32_t y, int32_t p) {
        uint32_t v = uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u ^ uint32_t(p) * 83492791u;
        v ^= v >> 13, v *= 0x5bd1e995u, v ^= v >> 15;
        return double(41000 - 2000 * p) + double(v % 3001) - 1500.0;
    };
    auto chrome = [&](int32_t x, int32_t y) {
        if (y < stripTop || y >= stripBottom) return true;
        for (const int32_t hub : {cx - 260, cx - 130, cx + 130, cx + 260})
            if (std::hypot(x + 0.5 - hub, y + 0.5 - cy) < 30) return true;
        return false;
    };
    VXImageOwner image(makeImage(w, h, 3, 0, [&](int32_t x, int32_t y, int32_t p) {
        if (std::hypot(x + 0.5 - cx, y + 0.5 - cy) < r * 0.7) return uint16_t(52000);
        return uint16_t(chrome(x, y) ? 60000.0 + (grain(x, y, p) - 41000.0 + 2000.0 * p) / 2
                                     : grain(x, y, p));
    }));
    // The patch's level against the floor's where the brush covers fully,
    // and the step from the floor just outside the stroke to the patch just
    // inside it, in 8-bit levels (all colours).
    struct Level {
        double inside = 0, edge = 0;
    };
    auto levelOf = [&](const std::vector<uint16_t>& after, int32_t x0, int32_t y0, int32_t width) {
        Level l;
        double in = 0, ringIn = 0, ringOut = 0;
        int nIn = 0, nRingIn = 0, nRingOut = 0;
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
                const bool in0 = d<r * 0.5, inRing = d> r * 0.5 && d<r * 0.6, outRing = d> r + 1 && d < r + 6;
                if (!in0 && !inRing && !outRing) continue;
                if (x < x0 || y < y0 || x >= x0 + width || y - y0 >= int32_t(after.size()) / (3 * width))
                    continue;
                for (int32_t p = 0; p < 3; ++p) {
                    const double v = after[(size_t(y - y0) * size_t(width) + size_t(x - x0)) * 3 + size_t(p)];
                    if (in0) in += v - grain(x, y, p), ++nIn;
                    if (inRing) ringIn += v, ++nRingIn;
                    if (outRing) ringOut += v, ++nRingOut;
                }
            }
        l.inside = nIn ? in / nIn / 257.0 : 1e9;
        l.edge = nRingIn && nRingOut ? (ringIn / nRingIn - ringOut / nRingOut) / 257.0 : 1e9;
        return l;
    };
    {
        SCOPED_TRACE("the blemish brush");
        PCStackCtrlrOwner stack(stackOf(image.get()));
        VXCoreStackRetouchStroke s = stroke(kVXCoreStackRetouchHeal, {{cx, cy}}, r, 0.5);
        s.searchRadius = int32_t(4 * r);
        VXCoreStackCmdRetouch* cmd = nullptr;
        EXPECT_EQ(VXCoreStackApplyRetouch(stack.get(), s, nullptr, &cmd), kVXNoErr);
        std::unique_ptr<VXCoreStackCmdRetouch> owner(cmd);
        const Level l = levelOf(pixels(stack.get()), 0, 0, w);
        EXPECT_NEAR(l.inside, 0.0, 6.0)
            << "source " << (cmd ? cmd->sourceX() : 0) << ", " << (cmd ? cmd->sourceY() : 0);
        EXPECT_NEAR(l.edge, 0.0, 6.0);
    }
    {
        SCOPED_TRACE("the healing brush from a source on a hub");
        VXCoreStackHealStrokeData d;
        d.dabs = {{double(cx), double(cy), r, 0.5, 1}};
        d.imageSize = QSize(w, h);
        d.healMode = VXCoreStackHealStrokeData::kHeal;
        d.feather = 0.5;
        d.sourceOffset = QPointF(130, 0);
        d.opacity = 1;
        VXRect rect{};
        std::vector<uint16_t> before, after;
        ASSERT_TRUE(VXCoreStackHealStrokeTile(image.get(), image.get(), d, &rect, &before, &after));
        const Level l = levelOf(after, rect.x, rect.y, rect.width);
        EXPECT_NEAR(l.inside, 0.0, 6.0);
        EXPECT_NEAR(l.edge, 0.0, 6.0);
    }
}

// ---- Strokes where the render shows the layer --------------------------------------------

namespace {

// Where the bright square of the render lies (its centre, render pixels
// from the render's top-left).
QPointF brightCentre(VXCoreImage* image) {
    const VXRect b = image->bounds();
    const std::vector<uint16_t> px = samples(image->vxImage());
    const int32_t planes = VXImageGetNumPlanes(image->vxImage());
    double sx = 0, sy = 0, n = 0;
    for (int32_t y = 0; y < b.height; ++y)
        for (int32_t x = 0; x < b.width; ++x)
            if (px[(size_t(y) * b.width + x) * planes] > 50000) {
                sx += x + 0.5;
                sy += y + 0.5;
                n += 1;
            }
    return n > 0 ? QPointF(sx / n, sy / n) : QPointF(-1, -1);
}

} // namespace

TEST(Retouch, AStrokeOnTheRenderLandsOnTheLayersPixelsUnderIt) {
    // A 120 x 80 photo with a bright square centred at (40.5, 30.5).
    constexpr double kX = 40.5, kY = 30.5;
    auto fill = [](int32_t x, int32_t y, int32_t) {
        return (std::abs(x - 40) <= 2 && std::abs(y - 30) <= 2) ? 65000 : 20000;
    };
    struct Case {
        const char* what;
        int32_t orientation;
        bool crop;
        float angle;
        VXRectF rect;
        bool layered;
        VXLayerTransform transform;
        // The document's crop over its canvas (a layered document).
        float docAngle = 0;
        VXRectF docRect = {};
    };
    VXLayerTransform moved;
    moved.rotation = 30;
    moved.scaleX = moved.scaleY = 0.75;
    moved.flipH = true;
    moved.dx = 12;
    const Case cases[] = {
        {"as taken", 1, false, 0, {}, false, {}},
        {"turned clockwise (6)", 6, false, 0, {}, false, {}},
        {"turned counter-clockwise (8)", 8, false, 0, {}, false, {}},
        {"upside down (3)", 3, false, 0, {}, false, {}},
        {"mirrored (2)", 2, false, 0, {}, false, {}},
        {"mirrored upside down (4)", 4, false, 0, {}, false, {}},
        {"mirrored and turned (5)", 5, false, 0, {}, false, {}},
        {"mirrored and turned the other way (7)", 7, false, 0, {}, false, {}},
        {"mirrored, turned and cropped", 7, true, 0, VXRectF{5, 15, 60, 70}, false, {}},
        {"cropped", 1, true, 0, VXRectF{20, 10, 70, 50}, false, {}},
        {"turned and cropped", 6, true, 0, VXRectF{5, 15, 60, 70}, false, {}},
        {"straightened and cropped", 1, true, 7.5f, VXRectF{15, 12, 80, 56}, false, {}},
        {"a layer moved, scaled, turned and flipped on the canvas", 1, false, 0, {}, true, moved},
        {"a layer placed on a canvas cropped as a whole",
         1,
         false,
         0,
         {},
         true,
         {},
         0,
         VXRectF{20, 30, 150, 110}},
        {"a layer moved and turned on a canvas straightened and cropped",
         6,
         false,
         0,
         {},
         true,
         moved,
         -8.0f,
         VXRectF{30, 30, 130, 100}},
    };
    for (const Case& c : cases) {
        VXImageOwner image(makeImage(120, 80, 3, 0, fill));
        PCStackCtrlrOwner stack(stackOf(image.get()));
        stack.get()->setOrientation(c.orientation);
        stack.get()->setRendersOrientation(true);
        if (c.crop) {
            VXCoreStackBundleCrop* crop = nullptr;
            ASSERT_EQ(stack.get()->makeCropBundle(&crop), kVXNoErr);
            crop->setOrientation(c.orientation);
            VXCoreStackCropState s;
            s.enabled = true;
            s.angle = c.angle;
            s.cropRect = c.rect;
            crop->setCropState(s);
            crop->setEnabled(true);
        }
        PCStackDocCtrlrOwner doc(new PCStackDocCtrlr());
        if (c.layered) {
            PCStackCtrlrOwner back(
                stackOf(VXImageOwner(makeImage(200, 160, 3, 0, [](int32_t, int32_t, int32_t) {
                            return 1000;
                        })).get()));
            ASSERT_EQ(doc.get()->addLayer("back", back.get()), kVXNoErr);
            doc.get()->setCanvasRectAt100(VXRectF{0, 0, 200, 160});
        }
        VXCoreStackLayer* layer = nullptr;
        ASSERT_EQ(doc.get()->addLayer("photo", stack.get(), &layer), kVXNoErr);
        if (c.layered) {
            layer->setOrigin(30, 40);
            layer->setLayerTransform(c.transform);
        }
        doc.get()->setTargetLayer(layer);
        if (!c.docRect.isEmpty()) {
            VXCoreStackCtrlr* cropStack = doc.get()->cropStackCtrlr();
            ASSERT_NE(cropStack, stack.get()) << "the canvas layer holds the crop";
            VXCoreStackBundleCrop* crop = nullptr;
            ASSERT_EQ(cropStack->makeCropBundle(&crop), kVXNoErr);
            crop->setCropState(VXCoreStackCropState{true, c.docAngle, c.docRect});
            doc.get()->cropDidChange(cropStack);
        }
        VXCoreImage* out = nullptr;
        ASSERT_EQ(doc.get()->createImage(VXCoreStackCreateImageParams(1, "t"), &out), kVXNoErr) << c.what;
        if (!c.docRect.isEmpty())
            ASSERT_EQ(VXImageGetBounds(out->vxImage()).width, int32_t(c.docRect.width)) << c.what;
        VXCoreImageOwner owner(out);
        const QPointF shown = brightCentre(out);
        ASSERT_GE(shown.x(), 0) << c.what;
        VXEffectsHomography toLayer;
        QString reason;
        ASSERT_EQ(VXCoreStackRetouchMapFromRender(doc.get(), layer, &toLayer, &reason), kVXNoErr) << c.what;
        double x = 0, y = 0;
        ASSERT_TRUE(toLayer.map(shown.x(), shown.y(), &x, &y));
        EXPECT_NEAR(x, kX, 1.0) << c.what;
        EXPECT_NEAR(y, kY, 1.0) << c.what;
    }
}

// Heals where the stroke leaves little of the photo: a dot near a corner
// takes its patch from diagonally across (the only place clear of it); a
// stroke too wide for any clear patch is filled from its edge (source
// 0, 0), the dot gone; a stroke over the whole photo changes nothing and
// says why in words.
TEST(Retouch, AHealFindsRoomDiagonallyFillsFromTheEdgeOrSaysWhyNot) {
    constexpr int32_t w = 40, h = 40;
    struct Case {
        const char* name;
        double cx, cy, radius;
        bool healed;
        bool hasSource;
    } cases[] = {
        {"corner", 12, 12, 8, true, true},
        {"too wide", 20, 20, 13, true, false},
        {"whole photo", 20, 20, 40, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto dotted = [&](int32_t x, int32_t y, int32_t p) {
            return std::hypot(x + 0.5 - c.cx, y + 0.5 - c.cy) <= 3 ? uint16_t(3000) : textureAt(x, y, p);
        };
        VXImageOwner image(makeImage(w, h, 3, 0, dotted));
        PCStackCtrlrOwner stack(stackOf(image.get()));
        const std::vector<uint16_t> before = pixels(stack.get());
        VXCoreStackRetouchStroke s = stroke(kVXCoreStackRetouchHeal, {{c.cx, c.cy}}, c.radius, 0.2);
        s.searchRadius = 64;
        VXCoreStackCmdRetouch* cmd = nullptr;
        QString whyNot;
        const VXResult err = VXCoreStackApplyRetouch(stack.get(), s, nullptr, &cmd, &whyNot);
        std::unique_ptr<VXCoreStackCmdRetouch> owner(cmd);
        if (!c.healed) {
            EXPECT_EQ(err, kVXErrNotSupported);
            EXPECT_FALSE(whyNot.isEmpty());
            EXPECT_EQ(pixels(stack.get()), before);
            continue;
        }
        ASSERT_EQ(err, kVXNoErr);
        EXPECT_TRUE(whyNot.isEmpty());
        EXPECT_EQ(cmd->sourceX() != 0 || cmd->sourceY() != 0, c.hasSource)
            << cmd->sourceX() << "," << cmd->sourceY();
        if (c.hasSource) // clear of the stroke and its edge
            EXPECT_GE(std::hypot(cmd->sourceX(), cmd->sourceY()), 2 * c.radius + 2);
        // The dot's pixels now lie within the texture's range.
        const std::vector<uint16_t> after = pixels(stack.get());
        const size_t at = (size_t(c.cy) * w + size_t(c.cx)) * 3;
        for (int32_t p = 0; p < 3; ++p)
            EXPECT_GT(after[at + size_t(p)], 20000) << p;
    }
}

// The source search on noise: where the stroke's surroundings were copied
// to, that copy is found; every stroke's source (a round spot, an L-shaped
// stroke whose rows hold two runs, a spot cut by the photo's edge) keeps
// clear of the stroke and a band around it.
TEST(Retouch, TheSourceSearchFindsTheCopiedSurroundingsAndKeepsClearOfTheStroke) {
    constexpr int32_t w = 200, h = 160, planes = 3;
    struct Case {
        const char* name;
        std::vector<std::pair<double, double>> path;
        double radius;
        int32_t plantedDx, plantedDy; // 0, 0: nothing planted
    } cases[] = {
        {"round spot", {{80, 90}}, 8, 32, -24},
        {"L-shaped stroke", {{60, 60}, {75, 60}, {90, 60}, {90, 75}, {90, 90}}, 5, 0, 0},
        {"cut by the edge", {{3, 80}}, 8, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::mt19937 random(7);
        std::uniform_int_distribution<int> noise(20000, 40000);
        std::vector<uint16_t> image(size_t(w) * h * planes);
        for (uint16_t& v : image)
            v = uint16_t(noise(random));
        std::vector<VXEffectsBrushDab> dabs;
        for (const auto& [x, y] : c.path) {
            VXEffectsBrushDab d;
            d.x = x;
            d.y = y;
            d.radius = c.radius;
            d.feather = 0.2;
            dabs.push_back(d);
        }
        const VXEffectsRetouchRect rect = VXEffectsRetouchBounds(dabs, w, h);
        ASSERT_FALSE(rect.empty());
        std::vector<float> coverage;
        VXEffectsRetouchCoverage(dabs, rect, &coverage);
        auto covered = [&](int32_t x, int32_t y) {
            return x >= rect.x && y >= rect.y && x < rect.x + rect.width && y < rect.y + rect.height &&
                   coverage[size_t(y - rect.y) * size_t(rect.width) + size_t(x - rect.x)] > 0;
        };
        if (c.plantedDx || c.plantedDy)
            for (int32_t y = rect.y - 6; y < rect.y + rect.height + 6; ++y)
                for (int32_t x = rect.x - 6; x < rect.x + rect.width + 6; ++x)
                    for (int32_t p = 0; p < planes; ++p)
                        image[(size_t(y + c.plantedDy) * w + size_t(x + c.plantedDx)) * planes + size_t(p)] =
                            image[(size_t(y) * w + size_t(x)) * planes + size_t(p)];
        // The spot itself: dark.
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                if (covered(x, y))
                    for (int32_t p = 0; p < planes; ++p)
                        image[(size_t(y) * w + size_t(x)) * planes + size_t(p)] = 1000;
        int32_t dx = 0, dy = 0;
        ASSERT_TRUE(
            VXEffectsHealFindSource(image.data(), w, h, planes, planes, rect, coverage.data(), 64, &dx, &dy));
        if (c.plantedDx || c.plantedDy) {
            EXPECT_EQ(dx, c.plantedDx);
            EXPECT_EQ(dy, c.plantedDy);
        }
        // No stroke pixel's source lies on the stroke or within two pixels
        // of it, and every source pixel is on the photo.
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                if (!covered(x, y)) continue;
                ASSERT_TRUE(x + dx >= 0 && y + dy >= 0 && x + dx < w && y + dy < h) << x << "," << y;
                for (int32_t j = -2; j <= 2; ++j)
                    for (int32_t i = -2; i <= 2; ++i)
                        ASSERT_FALSE(covered(x + dx + i, y + dy + j))
                            << x << "," << y << " from " << dx << "," << dy;
            }
    }
}

// A heal of a photo's colours is a heal of each colour on its own: every
// plane comes out as the same region healed in a one-plane image of that
// plane, whether the planes are solved one after another or side by side.
TEST(Retouch, EachColourHealsAsIfAloneOnOneWorkerOrMany) {
    constexpr int32_t w = 160, h = 120, planes = 3;
    std::mt19937 random(11);
    std::vector<uint16_t> image(size_t(w) * h * planes);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            for (int32_t p = 0; p < planes; ++p) {
                // Each plane its own slope and grain, a dark spot in the middle.
                const double slope = 9000.0 + 4000.0 * p + (p == 1 ? 60.0 * y : 80.0 * x);
                const bool spot = std::hypot(x - 80.0, y - 60.0) < 10.0;
                image[(size_t(y) * w + size_t(x)) * planes + size_t(p)] =
                    uint16_t(spot ? 2000 + 500 * p : slope + double(random() % 900));
            }
    std::vector<VXEffectsBrushDab> dabs(1);
    dabs[0].x = 80;
    dabs[0].y = 60;
    dabs[0].radius = 14;
    dabs[0].feather = 0.3;
    const VXEffectsRetouchRect rect = VXEffectsRetouchBounds(dabs, w, h);
    std::vector<float> coverage;
    VXEffectsRetouchCoverage(dabs, rect, &coverage);
    const VXEffectsRenderOptions saved = VXEffectsGetDefaultRenderOptions();
    std::vector<std::vector<uint16_t>> healed;
    for (int32_t threads : {1, 0}) {
        VXEffectsRenderOptions options = saved;
        options.threads = threads;
        VXEffectsSetDefaultRenderOptions(options);
        std::vector<uint16_t> out = image;
        ASSERT_EQ(kVXNoErr,
                  VXEffectsHealRegion(out.data(), w, h, planes, planes, rect, coverage.data(), 36, -30, 1.0));
        healed.push_back(out);
    }
    VXEffectsSetDefaultRenderOptions(saved);
    EXPECT_EQ(healed[0], healed[1]) << "the planes solved side by side differ from one after another";
    EXPECT_NE(healed[1], image) << "nothing was healed";
    for (int32_t p = 0; p < planes; ++p) {
        std::vector<uint16_t> alone(size_t(w) * h);
        for (size_t i = 0; i < alone.size(); ++i)
            alone[i] = image[i * planes + size_t(p)];
        ASSERT_EQ(kVXNoErr,
                  VXEffectsHealRegion(alone.data(), w, h, 1, 1, rect, coverage.data(), 36, -30, 1.0));
        size_t differing = 0;
        for (size_t i = 0; i < alone.size(); ++i)
            differing += alone[i] != healed[1][i * planes + size_t(p)];
        EXPECT_EQ(0u, differing) << "plane " << p << " took another plane's values";
    }
}

// The source search weighs its best offsets side by side; it picks the
// same source on one worker as on many.
TEST(Retouch, TheSourceSearchPicksTheSameSourceOnOneWorkerOrMany) {
    constexpr int32_t w = 240, h = 180, planes = 3;
    std::mt19937 random(17);
    std::vector<uint16_t> image(size_t(w) * h * planes);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            for (int32_t p = 0; p < planes; ++p) {
                const bool spot = std::hypot(x - 120.0, y - 90.0) < 12.0;
                image[(size_t(y) * w + size_t(x)) * planes + size_t(p)] = uint16_t(
                    spot ? 3000
                         : 12000.0 + 3000.0 * p + 5000.0 * std::sin(x * 0.05 + y * 0.03) + random() % 1500);
            }
    std::vector<VXEffectsBrushDab> dabs(1);
    dabs[0].x = 120;
    dabs[0].y = 90;
    dabs[0].radius = 16;
    dabs[0].feather = 0.3;
    const VXEffectsRetouchRect rect = VXEffectsRetouchBounds(dabs, w, h);
    std::vector<float> coverage;
    VXEffectsRetouchCoverage(dabs, rect, &coverage);
    const VXEffectsRenderOptions saved = VXEffectsGetDefaultRenderOptions();
    std::vector<std::pair<int32_t, int32_t>> found;
    for (int32_t threads : {1, 0}) {
        VXEffectsRenderOptions options = saved;
        options.threads = threads;
        VXEffectsSetDefaultRenderOptions(options);
        int32_t dx = 0, dy = 0;
        EXPECT_TRUE(VXEffectsHealFindSource(image.data(), w, h, planes, planes, rect, coverage.data(), 100,
                                            &dx, &dy));
        found.emplace_back(dx, dy);
    }
    VXEffectsSetDefaultRenderOptions(saved);
    EXPECT_EQ(found[0], found[1]);
    EXPECT_NE(found[0], std::make_pair(0, 0));
}

// The heal's correction is solved by multigrid cycles; it gives what the
// membrane relaxed at full resolution until it settles gives, within a
// fraction of an 8-bit level, on a grainy slope whose region's edge
// differs from the source's strongly (a bright bar beside the spot, so
// the correction climbs steeply across the region): a round spot in the
// middle, a stroke with a bend, and a stroke clipped by the photo's edge
// (where the region has no ring on one side).
TEST(Retouch, TheFastHealMatchesAConvergedSolve) {
    constexpr int32_t w = 320, h = 240, planes = 3;
    std::mt19937 random(3);
    std::vector<uint16_t> image(size_t(w) * h * planes);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            for (int32_t p = 0; p < planes; ++p) {
                double v = 14000.0 + 3000.0 * p + 70.0 * x + 40.0 * y + double(random() % 2400);
                if (x >= 150 && x < 170) v += 20000; // the bright bar
                if (std::hypot(x - 120.0, y - 120.0) < 30.0) v = 6000;
                image[(size_t(y) * w + size_t(x)) * planes + size_t(p)] = uint16_t(std::min(v, 65535.0));
            }
    struct Case {
        const char* name;
        std::vector<std::pair<double, double>> points;
        double radius;
        int32_t dx, dy;
    };
    const std::vector<Case> cases = {
        {"round spot", {{120, 120}}, 45, 100, 0},
        {"bent stroke", {{100, 100}, {120, 110}, {135, 125}, {135, 145}}, 28, 150, 60},
        {"at the edge", {{4, 60}, {4, 90}}, 30, 40, 100},
    };
    for (const Case& c : cases) {
        std::vector<VXEffectsBrushDab> dabs;
        for (const auto& [x, y] : c.points) {
            VXEffectsBrushDab d;
            d.x = x;
            d.y = y;
            d.radius = c.radius;
            d.feather = 0.2;
            dabs.push_back(d);
        }
        const VXEffectsRetouchRect rect = VXEffectsRetouchBounds(dabs, w, h);
        std::vector<float> coverage;
        VXEffectsRetouchCoverage(dabs, rect, &coverage);
        std::vector<uint16_t> fast = image, exact = image;
        ASSERT_EQ(kVXNoErr, VXEffectsHealRegion(fast.data(), w, h, planes, planes, rect, coverage.data(),
                                                c.dx, c.dy, 1.0))
            << c.name;
        ASSERT_EQ(kVXNoErr, VXEffectsHealRegion(exact.data(), w, h, planes, planes, rect, coverage.data(),
                                                c.dx, c.dy, 1.0, true))
            << c.name;
        EXPECT_NE(exact, image) << c.name << ": nothing was healed";
        double worst = 0, sum = 0;
        for (size_t i = 0; i < fast.size(); ++i) {
            const double d = std::abs(double(fast[i]) - double(exact[i]));
            worst = std::max(worst, d);
            sum += d;
        }
        EXPECT_LE(worst, 0.25 * 257) << c.name;
        EXPECT_LE(sum / double(size_t(rect.width) * size_t(rect.height) * planes), 0.05 * 257) << c.name;
    }
}

// The copy strokes' row mix gives the portable loop's bytes on every
// instruction set: coverages at none, full, beyond full and in between,
// mixed pixel by pixel or in runs (whole blocks of lanes at none or full,
// starting anywhere), opacities that make some of them full, rows whose
// lengths leave tails, a row long enough that some mixes at full opacity
// lie a hair from a half level (where a mix in floats would round the
// other way), colour samples at the range's ends, and layouts the vector
// build leaves to the portable loop (transparency, grey).
TEST(RetouchKernels, TheCopyRowGivesThePortableBytesOnEveryPath) {
    std::mt19937 random(7);
    for (const bool runs : {false, true})
        for (const int32_t planes : {3, 4, 1})
            for (const double opacity : {1.0, 0.5, 0.37, 0.0})
                for (const int32_t n : {1, 7, 37, 250, 20000}) {
                    SCOPED_TRACE(testing::Message() << planes << " planes, opacity " << opacity << ", " << n
                                                    << (runs ? ", in runs" : ""));
                    const int32_t colour = planes == 4 ? 3 : planes;
                    std::vector<uint16_t> dst(size_t(n) * size_t(planes)), src(dst.size());
                    std::vector<float> coverage(static_cast<size_t>(n));
                    for (size_t i = 0; i < dst.size(); ++i) {
                        const uint32_t r = random();
                        dst[i] = uint16_t(i % 17 == 0 ? 0 : i % 19 == 0 ? 65535 : r & 0xFFFF);
                        src[i] = uint16_t(i % 13 == 0 ? 65535 : i % 23 == 0 ? 0 : (r >> 16) & 0xFFFF);
                    }
                    const float levels[] = {0.0f, 1.0f, 1.0000017f, 0.5f, 1e-7f, 0.9999999f};
                    for (int32_t x = 0; x < n; ++x)
                        coverage[size_t(x)] =
                            x % 3 == 0 ? levels[size_t(x / 3) % 6] : float(random() % 100001) / 100000.0f;
                    // Runs of 5 to 24 pixels at one level, every third run in between.
                    for (int32_t x = 0; runs && x < n;) {
                        const int32_t length = 5 + int32_t(random() % 20), level = int32_t(random() % 3);
                        for (int32_t end = std::min(n, x + length); x < end; ++x)
                            coverage[size_t(x)] = level == 0   ? 0.0f
                                                  : level == 1 ? 1.0f
                                                               : float(random() % 100001) / 100000.0f;
                    }
                    const int32_t x0 = n > 4 ? 2 : 0;
                    std::vector<uint16_t> portable = dst;
                    VXEffectsRetouchCopyRowPortable(portable.data(), src.data(), coverage.data(), x0, n,
                                                    planes, colour, opacity);
                    stng::testing::ForEachKernelPath([&](const char*) {
                        std::vector<uint16_t> fast = dst;
                        VXEffectsRetouchCopyRow(fast.data(), src.data(), coverage.data(), x0, n, planes,
                                                colour, opacity);
                        EXPECT_EQ(fast, portable) << "the vector build differs from the portable loop";
                    });
                }
}

// A span of a dab's row gives the row's own weights there on every path (so
// a coverage worked out over the dab's circle alone is the one worked out
// over its whole square), and a copy's coverage passed by where it is full
// differs from the plain one only where both are full at the copy's
// opacity: the mix takes the source there either way.
TEST(RetouchKernels, SpansOfADabsRowAndACopysCoverageKeepTheirValues) {
    const struct {
        double radius, feather, opacity, dx0, dy;
        size_t from, to;
    } spans[] = {{100, 0.5, 1, -100.3, 12.5, 3, 150},
                 {40, 0, 0.8, -40.7, 0.25, 0, 81},
                 {9.5, 1.0, 0.6, -9.1, -4.5, 5, 12},
                 {100, 0.3, 1, -201.2, -60.5, 190, 402}};
    for (const auto& c : spans) {
        SCOPED_TRACE(c.radius);
        VXEffectsBrushDab dab;
        dab.radius = c.radius, dab.feather = c.feather, dab.opacity = c.opacity;
        const size_t n = std::max(c.to, size_t(2 * c.radius + 3));
        stng::testing::ForEachKernelPath([&](const char*) {
            std::vector<float> row(n), span(n, -1.0f);
            VXEffectsBrushDabWeightRow(dab, c.dx0, c.dy, row.data(), n);
            VXEffectsBrushDabWeightSpan(dab, c.dx0, c.dy, span.data(), c.from, c.to);
            for (size_t i = 0; i < n; ++i)
                ASSERT_EQ(span[i], i >= c.from && i < c.to ? row[i] : -1.0f) << i;
        });
    }
    std::vector<VXEffectsBrushDab> dabs;
    for (int i = 0; i < 12; ++i)
        dabs.push_back({40.3 + i * 9.7, 50.6 + (i % 3) * 4.1, 30, 0.5, i % 4 == 3 ? 0.7 : 1.0});
    const VXEffectsRetouchRect rect = VXEffectsRetouchBounds(dabs, 400, 300);
    std::vector<float> plain;
    VXEffectsRetouchCoverage(dabs, rect, &plain);
    for (const double opacity : {1.0, 0.8, 0.35}) {
        SCOPED_TRACE(opacity);
        std::vector<float> copy(plain.size(), 0.0f);
        VXEffectsRetouchCoverageRows(dabs, rect, 0, rect.height, copy.data(), opacity);
        size_t full = 0;
        for (size_t i = 0; i < plain.size(); ++i) {
            const bool plainFull = double(plain[i]) * opacity >= 1.0;
            full += plainFull;
            if (plainFull)
                ASSERT_GE(double(copy[i]) * opacity, 1.0) << i;
            else
                ASSERT_EQ(copy[i], plain[i]) << i;
        }
        if (opacity == 1.0) EXPECT_GT(full, plain.size() / 4) << "the stroke's middle is full";
    }
}

// A stroke's coverage worked out dab by dab while it is painted is the one
// worked out for all its dabs at once, bit for bit, on every kernel path:
// for strokes that grow the area in every direction, cross the photo's
// left, top, right and bottom edges, mix dab opacities and carry dabs that
// reach nothing; outside each row's span the coverage is 0, and each row's
// run at full coverage holds full pixels only. A stroke too large to hold
// says so instead of holding part of it.
TEST(RetouchKernels, ACoveragePaintedDabByDabIsTheWholeStrokesCoverage) {
    constexpr int32_t kW = 300, kH = 200;
    using Dabs = std::vector<VXEffectsBrushDab>;
    Dabs wandering;
    for (int i = 0; i < 30; ++i) // right, then back left and up past the start
        wandering.push_back({150.3 + (i < 15 ? i : 30 - 2 * (i - 15)) * 7.9,
                             120.6 - (i > 20 ? (i - 20) * 9.3 : 0), 14.5, 0.5, 1});
    Dabs edges;
    for (int i = 0; i < 12; ++i) // over the top-left corner, then off the right and the bottom
        edges.push_back({-6.4 + i * 28.1, -3.2 + i * 19.7, 11.0 + i % 3, 0.8, i % 4 == 1 ? 0.6 : 1.0});
    Dabs odd = {{40.5, 40.5, 9, 0, 1},    {-500, -500, 20, 0.5, 1},  {60.2, 41.7, 0, 0.5, 1},
                {NAN, 10, 5, 0.5, 1},     {70.9, 44.1, 9, 1.0, 0.3}, {5000, 20, 30, 0.5, 1},
                {41.0, 80.25, 25, 0.5, 1}};
    const struct {
        const char* what;
        Dabs dabs;
    } strokes[] = {{"wandering", wandering}, {"over the edges", edges}, {"odd dabs", odd}};
    for (const auto& s : strokes) {
        SCOPED_TRACE(s.what);
        stng::testing::ForEachKernelPath([&](const char*) {
            VXEffectsRetouchCoverageCanvas canvas;
            for (const VXEffectsBrushDab& d : s.dabs)
                canvas.addDab(d);
            ASSERT_TRUE(canvas.complete());
            ASSERT_EQ(canvas.dabs().size(), s.dabs.size());
            const VXEffectsRetouchRect rect = VXEffectsRetouchBounds(s.dabs, kW, kH);
            std::vector<float> whole;
            VXEffectsRetouchCoverage(s.dabs, rect, &whole);
            const VXEffectsRetouchRect& a = canvas.area();
            EXPECT_GE(a.x, 0);
            EXPECT_GE(a.y, 0);
            size_t covered = 0, inRuns = 0;
            for (int32_t y = rect.y; y < rect.y + rect.height; ++y) {
                const bool inArea = y >= a.y && y < a.y + a.height;
                int32_t first = 0, end = 0, fullFirst = 0, fullEnd = 0;
                if (inArea) canvas.span(y, &first, &end);
                if (inArea) canvas.fullRun(y, &fullFirst, &fullEnd);
                for (int32_t x = fullFirst; x < fullEnd; ++x, ++inRuns) {
                    ASSERT_TRUE(x >= a.x && x < a.x + a.width) << x << ", " << y << ": a run beyond the area";
                    ASSERT_GE(canvas.row(y)[x - a.x], 1.0f)
                        << x << ", " << y << ": a run through a pixel not full";
                }
                for (int32_t x = rect.x; x < rect.x + rect.width; ++x) {
                    const float want = whole[size_t(y - rect.y) * size_t(rect.width) + size_t(x - rect.x)];
                    const bool held = inArea && x >= a.x && x < a.x + a.width;
                    const float got = held ? canvas.row(y)[x - a.x] : 0.0f;
                    ASSERT_EQ(got, want) << x << ", " << y;
                    if (want > 0) {
                        ++covered;
                        ASSERT_TRUE(x >= first && x < end)
                            << x << ", " << y << " lies outside its row's span";
                    }
                }
            }
            EXPECT_GT(covered, size_t(200));
            EXPECT_GT(inRuns, size_t(100)) << "the strokes' cores are known full";
        });
    }
    VXEffectsRetouchCoverageCanvas huge;
    huge.addDab({100, 100, 50, 0.5, 1});
    huge.addDab({100, 100, 5000, 0.5, 1});
    EXPECT_FALSE(huge.complete()) << "a dab of 10,000 pixels is more than the canvas holds";
    huge.clear();
    huge.addDab({100, 100, 50, 0.5, 1});
    EXPECT_TRUE(huge.complete());
}
