// Tone curves: the identity, curves through their points with known values
// between them, the preset form read, written and compared, and broken
// preset data that gives the identity instead of a broken curve.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "vx/core/VXBezierCurve.h"
#include "vx/corefoundation/CoreFoundation.h"
#include "vx/corefoundation/CFRef.h"

namespace {

struct Curve {
    VXBezierCurve* c;
    explicit Curve(int32_t type = 0) : c(new VXBezierCurve(type, 210, 11)) {}
    Curve(const Curve&) = delete;
    ~Curve() { c->Release(); }
    VXBezierCurve* operator->() const { return c; }
};

// A preset curve dictionary with points given as fractions (slot, x, y).
struct Slot {
    int slot;
    double x, y;
};
CFRef<CFMutableDictionaryRef> presetCurve(int32_t id, const std::vector<Slot>& used) {
    CFRef<CFMutableDictionaryRef> d(CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                              &kCFTypeDictionaryValueCallBacks));
    CFRef<CFMutableArrayRef> points(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
    for (int i = 0; i < 11; ++i) {
        double x = -1, y = -1;
        for (const Slot& s : used)
            if (s.slot == i) x = s.x, y = s.y;
        CFRef<CFMutableDictionaryRef> p(CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                                  &kCFTypeDictionaryValueCallBacks));
        const float fx = float(x), fy = float(y);
        CFRef<CFNumberRef> nx(CFNumberCreate(nullptr, kCFNumberFloat32Type, &fx));
        CFRef<CFNumberRef> ny(CFNumberCreate(nullptr, kCFNumberFloat32Type, &fy));
        CFDictionarySetValue(p.get(), CFSTR("controlPointX"), nx.get());
        CFDictionarySetValue(p.get(), CFSTR("controlPointY"), ny.get());
        CFArrayAppendValue(points.get(), p.get());
    }
    CFDictionarySetValue(d.get(), CFSTR("controlPoints"), points.get());
    CFRef<CFNumberRef> n(CFNumberCreate(nullptr, kCFNumberSInt32Type, &id));
    CFDictionarySetValue(d.get(), CFSTR("id"), n.get());
    return d;
}

} // namespace

TEST(BezierCurve, ANewCurveIsTheIdentityToTheLastLevel) {
    Curve c(2);
    EXPECT_TRUE(c->isIdentity());
    EXPECT_EQ(c->type(), 2);
    EXPECT_EQ(c->controlPoint(0).x, 0.0f);
    EXPECT_EQ(c->controlPoint(0).y, 209.0f);
    EXPECT_EQ(c->controlPoint(10).x, 209.0f);
    EXPECT_EQ(c->controlPoint(10).y, 0.0f);
    EXPECT_TRUE(c->controlPoint(5).empty());
    std::vector<uint16_t> table(65536);
    c->table16(table.data());
    for (int32_t i = 0; i < 65536; ++i)
        ASSERT_EQ(table[size_t(i)], i);
    float samples[3];
    c->getSamples(3, samples);
    EXPECT_FLOAT_EQ(samples[0], 1.0f); // y down
    EXPECT_FLOAT_EQ(samples[1], 0.5f);
    EXPECT_FLOAT_EQ(samples[2], 0.0f);
}

TEST(BezierCurve, PassesThroughItsPointsWithKnownValuesBetween) {
    // Points as output levels up (x, out); evaluated at x they give out.
    struct Case {
        std::vector<std::pair<double, double>> points;
        double x, expected;
    } cases[] = {
        // Two points: a straight line, level outside them.
        {{{0.25, 0.0}, {0.75, 1.0}}, 0.5, 0.5},
        {{{0.25, 0.0}, {0.75, 1.0}}, 0.375, 0.25},
        {{{0.25, 0.0}, {0.75, 1.0}}, 0.1, 0.0},
        {{{0.25, 0.0}, {0.75, 1.0}}, 0.9, 1.0},
        // Three points: tangents 1.5, 1 and 0.5; the first segment's middle
        // is (0 + 3 * 0.25 + 3 * 0.58333 + 0.75) / 8.
        {{{0, 0}, {0.5, 0.75}, {1, 1}}, 0.25, 0.40625},
        {{{0, 0}, {0.5, 0.75}, {1, 1}}, 0.5, 0.75},
        // An inverting line.
        {{{0, 1}, {1, 0}}, 0.2, 0.8},
        // One point: a constant.
        {{{0.5, 0.3}}, 0.9, 0.3},
    };
    for (const Case& k : cases) {
        Curve c;
        std::vector<VXBezierCurve::Point> pts;
        for (auto [x, out] : k.points)
            pts.push_back(VXBezierCurve::Point{float(x * 209), float((1 - out) * 209)});
        c->setControlPoints(pts);
        EXPECT_NEAR(c->evaluate(k.x), k.expected, 1e-6) << k.x;
        for (auto [x, out] : k.points)
            EXPECT_NEAR(c->evaluate(x), out, 1e-6);
        EXPECT_FALSE(c->isIdentity());
    }
}

TEST(BezierCurve, PresetFormReadsWritesAndCompares) {
    // The "Warm" look's red curve and the blue curve it shares with "Cool".
    CFRef<CFMutableDictionaryRef> red = presetCurve(1, {{2, 47 / 255.0, 254 / 255.0}, {8, 204 / 255.0, 0}});
    CFRef<CFMutableDictionaryRef> blue = presetCurve(3, {{0, 2 / 255.0, 203 / 255.0}, {10, 1, 50 / 255.0}});
    Curve warmRed(0), warmBlue(0), coolBlue(0);
    ASSERT_EQ(warmRed->initWithPresetData(red.get()), kVXNoErr);
    ASSERT_EQ(warmBlue->initWithPresetData(blue.get()), kVXNoErr);
    ASSERT_EQ(coolBlue->initWithPresetData(blue.get()), kVXNoErr);
    EXPECT_EQ(warmRed->type(), 1);
    EXPECT_TRUE(*warmBlue.c == *coolBlue.c);
    EXPECT_FALSE(*warmRed.c == *warmBlue.c);
    EXPECT_NEAR(warmRed->evaluate(0.1), 1 / 255.0, 1e-6);
    EXPECT_NEAR(warmRed->evaluate(0.9), 1.0, 1e-6);
    EXPECT_NEAR(warmBlue->evaluate(1.0), 205 / 255.0, 1e-6);
    EXPECT_NEAR(warmRed->controlPoint(2).x, 47 / 255.0 * 209, 1e-3);

    // Written and read again: the same curve; the copy is equal too, and
    // the selected slot and the type do not count.
    CFRef<CFMutableDictionaryRef> written(warmRed->presetData());
    Curve back(0);
    ASSERT_EQ(back->initWithPresetData(written.get()), kVXNoErr);
    EXPECT_TRUE(*back.c == *warmRed.c);
    Curve copy(0);
    *copy.c = *warmRed.c;
    copy->setSelectedControlPoint(8);
    copy->setType(3);
    EXPECT_TRUE(*copy.c == *warmRed.c);
    copy->setControlPoint(5, 100, 100);
    EXPECT_FALSE(*copy.c == *warmRed.c);
}

TEST(BezierCurve, BrokenPresetDataGivesTheIdentity) {
    Curve c;
    c->setControlPoints({{0, 100}, {209, 50}});
    EXPECT_EQ(c->initWithPresetData(nullptr), kVXNoErr);
    EXPECT_TRUE(c->isIdentity());
    c->setControlPoints({{0, 100}, {209, 50}});
    EXPECT_EQ(c->initWithPresetData(CFDictionaryRef(CFSTR("not a dictionary"))), kVXErrInternal);
    EXPECT_TRUE(c->isIdentity());
    // Not-a-number and empty slots only: nothing to draw.
    const double nan = std::nan("");
    CFRef<CFMutableDictionaryRef> bad = presetCurve(0, {{0, nan, 0.5}, {4, 0.5, nan}});
    EXPECT_EQ(c->initWithPresetData(bad.get()), kVXNoErr);
    EXPECT_TRUE(c->isIdentity());
    // Values past the grid are kept on it.
    CFRef<CFMutableDictionaryRef> far = presetCurve(0, {{0, 0, 7.0}, {10, 3.0, 0}});
    EXPECT_EQ(c->initWithPresetData(far.get()), kVXNoErr);
    EXPECT_EQ(c->controlPoint(0).y, 209.0f);
    EXPECT_EQ(c->controlPoint(10).x, 209.0f);
    // More points than slots: the ends are kept.
    std::vector<VXBezierCurve::Point> many;
    for (int i = 0; i <= 20; ++i)
        many.push_back({float(i * 209 / 20.0), float(209 - i * 209 / 20.0)});
    c->setControlPoints(many);
    EXPECT_EQ(c->controlPoints().size(), 11u);
    EXPECT_TRUE(c->isIdentity());
}
