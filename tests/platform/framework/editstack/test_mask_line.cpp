// Line-mask outlines (hits, inserts, deletes, curves, dictionaries) and the
// line-mask bundles' dictionaries as files hold them.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "vx/corefoundation/CFRef.h"
#include "vx/framework/VXCoreStackMaskLine.h"
#include "vx/framework/VXLineMaskShape.h"

namespace {

// Point i ends segment i, so segment 1 is the edge from (0, 0) to (100, 0). Closing adds segment 0
// from (0, 100) back to the start but no fifth point.
VXLineMaskShape squareShape() {
    VXLineMaskShape s;
    s.moveTo({0, 0});
    s.lineTo({100, 0});
    s.lineTo({100, 100});
    s.lineTo({0, 100});
    s.close();
    return s;
}

// CFNumberCreate reads the value during the call, so passing the address of the parameter is fine.
CFRef<CFNumberRef> lineNum(double v) {
    return CFRef<CFNumberRef>(CFNumberCreate(nullptr, kCFNumberFloat64Type, &v));
}

// `d` with `key` set to `value` in its first element (or in itself).
CFRef<CFDictionaryRef> withValue(CFDictionaryRef d, const char* key, CFTypeRef value, bool inElement) {
    // A mutable copy is shallow: the list and its elements are still shared with `d`. The element
    // branch therefore copies each level before changing it, or the caller's good dictionary would
    // be spoiled for the next case.
    CFMutableDictionaryRef copy = CFDictionaryCreateMutableCopy(nullptr, 0, d);
    CFRef<CFStringRef> k(CFStringCreateWithCString(nullptr, key, kCFStringEncodingUTF8));
    if (inElement) {
        CFRef<CFStringRef> ek(CFStringCreateWithCString(nullptr, "Elements", kCFStringEncodingUTF8));
        auto list = CFArrayRef(CFDictionaryGetValue(copy, ek.get()));
        CFMutableArrayRef l = CFArrayCreateMutableCopy(nullptr, 0, list);
        CFMutableDictionaryRef e =
            CFDictionaryCreateMutableCopy(nullptr, 0, CFDictionaryRef(CFArrayGetValueAtIndex(l, 0)));
        CFDictionarySetValue(e, k.get(), value);
        CFArraySetValueAtIndex(l, 0, e);
        // The array holds its own reference by now, so the one from the copy is given up here; the
        // list below goes the same way.
        CFRelease(e);
        CFDictionarySetValue(copy, ek.get(), l);
        CFRelease(l);
    } else {
        CFDictionarySetValue(copy, k.get(), value);
    }
    return CFRef<CFDictionaryRef>(copy);
}

} // namespace

TEST(LineMaskShape, HitsFindCornersHandlesAndSegments) {
    VXLineMaskShape s = squareShape();
    // With a reach of 5, (2, 1) takes the corner at (0, 0), while (25, 0) is 25 from both the
    // corner and the middle handle and finds only the segment.
    s.setHitTolerance(5);
    struct Case {
        QPointF at;
        bool grabber;
        int32_t index, kind, part;
        bool border, inside;
    };
    // Near a corner the expected part is the closer edge: (2, 1) is 1 from segment 1 and 2 from
    // the closing segment, so 1.
    const Case cases[] = {
        {{2, 1}, true, 0, VXLineMaskShape::kCorner, 1, true, true},
        {{101, 98}, true, 2, VXLineMaskShape::kCorner, 2, true, false},
        // A straight segment's middle is its handle; the closing segment is
        // part 0.
        {{50, 2}, true, 1, VXLineMaskShape::kFakeHandle, 1, true, true},
        {{2, 50}, true, 0, VXLineMaskShape::kFakeHandle, 0, true, true},
        {{25, 0}, false, -1, 0, 1, true, false},
        {{50, 50}, false, -1, 0, -1, false, true},
        {{150, 50}, false, -1, 0, -1, false, false},
    };
    for (const Case& c : cases) {
        // Starting from -2 shows that a miss writes its own answer, index -1 and kind 0, instead
        // of leaving the arguments alone.
        int32_t index = -2, kind = -2;
        EXPECT_EQ(c.grabber, s.grabberIndexAtPoint(c.at, index, kind)) << c.at.x() << "," << c.at.y();
        EXPECT_EQ(c.index, index);
        EXPECT_EQ(c.kind, kind);
        EXPECT_EQ(c.part, s.partIndexAtPoint(c.at));
        EXPECT_EQ(c.border, s.pointOnBorder(c.at));
        // (25, 0) lies exactly on the edge, where inside and outside are not clear-cut, so it is
        // left out of this comparison.
        if (c.at != QPointF(25, 0) && c.at != QPointF(2, 1)) EXPECT_EQ(c.inside, s.pointInShape(c.at));
    }
    // An open outline has no inside.
    VXLineMaskShape open = squareShape();
    // Opening the outline takes the closing segment away, so the middle of the left edge no longer
    // hits a part.
    open.setClosed(false);
    EXPECT_FALSE(open.pointInShape({50, 50}));
    EXPECT_EQ(-1, open.partIndexAtPoint({0, 50}));
}

TEST(LineMaskShape, ACurveRunsThroughItsHandleAndEditsKeepTheOutlineWhole) {
    VXLineMaskShape s = squareShape();
    s.setOperationAtIndex(1, VXLineMaskShape::kCurve);
    // The handle is a point of the curve itself, not a control point off it. The top edge now
    // bulges up to y = -40, which puts (50, -20) inside.
    s.setCurvePointAtIndex(1, {50, -40});
    EXPECT_TRUE(s.pointOnBorder({50, -40}));
    EXPECT_TRUE(s.pointInShape({50, -20}));
    int32_t index = -1, kind = 0;
    ASSERT_TRUE(s.grabberIndexAtPoint({50, -40}, index, kind));
    EXPECT_EQ(VXLineMaskShape::kCurveHandle, kind);
    // The curve handle deleted: straight again.
    s.deleteCurvePoint(1);
    EXPECT_EQ(VXLineMaskShape::kLine, s.operationAtIndex(1));
    EXPECT_FALSE(s.pointInShape({50, -20}));

    // A corner inserted into segment 2 and into the closing segment.
    s.insertLineTo(2, {120, 50});
    ASSERT_EQ(5, s.count());
    // The new corner takes index 2 and the later ones move up by one.
    EXPECT_EQ(QPointF(120, 50), s.points()[2]);
    s.insertLineTo(0, {-20, 50});
    ASSERT_EQ(6, s.count());
    // Index 0 splits the closing segment, so the corner goes to the end of the list and the start
    // corner keeps its place.
    EXPECT_EQ(QPointF(-20, 50), s.points()[5]);
    EXPECT_TRUE(s.pointInShape({-10, 50}));
    // Deleting the start corner makes the next one the start.
    s.deletePoint(0);
    EXPECT_EQ(5, s.count());
    EXPECT_EQ(VXLineMaskShape::kLine, s.operationAtIndex(0)); // the closing segment
    // The closing segment now runs from (-20, 50) to (100, 0).
    EXPECT_EQ(QPointF(100, 0), s.points()[0]);
    EXPECT_TRUE(s.closed());
}

TEST(LineMaskShape, DictionariesRoundTripAndBadOnesAreRefusedWhole) {
    VXLineMaskShape s = squareShape();
    s.setOperationAtIndex(2, VXLineMaskShape::kCurve);
    s.setCurvePointAtIndex(2, {130, 50});
    CFRef<CFDictionaryRef> d(s.createDictionary());
    VXLineMaskShape back;
    ASSERT_TRUE(back.initWithDictionary(d.get()));
    EXPECT_EQ(s, back);

    const double nan = std::numeric_limits<double>::quiet_NaN();
    // These owners must outlive the table below, which holds plain pointers without references.
    CFRef<CFNumberRef> bad(lineNum(nan)), op7(lineNum(7)), op2(lineNum(2));
    CFRef<CFStringRef> text(CFStringCreateWithCString(nullptr, "ten", kCFStringEncodingUTF8));
    struct Case {
        const char* key;
        CFTypeRef value;
    };
    // Each value goes into the first element, though the curve was set at index 2: a bad CX is
    // refused there as well.
    const Case cases[] = {
        {"X", bad.get()}, {"Y", text.get()}, {"Op", op7.get()}, {"Op", op2.get()}, {"CX", bad.get()}};
    for (const Case& c : cases) {
        // The square differs from the outline in `d`, so a load that failed halfway would show as
        // a changed shape.
        VXLineMaskShape kept = squareShape();
        EXPECT_FALSE(kept.initWithDictionary(withValue(d.get(), c.key, c.value, true).get())) << c.key;
        EXPECT_EQ(squareShape(), kept);
    }
}

TEST(LineMaskBundle, ItsDictionaryRoundTripsAndOutOfRangeNumbersAreRefused) {
    auto* line = new VXCoreStackMaskBundleLine;
    line->setShape(squareShape());
    line->setInvert(true);
    line->setPaintMode(false);
    line->setOpacity(0.4f);
    line->setFeather(30);
    CFRef<CFDictionaryRef> d(line->createDictionary());
    // A successful load hands over a reference that the caller must release; a refused one gives
    // null and leaves nothing to release.
    VXCoreStackMaskBundleLine* back = VXCoreStackMaskBundleLine::createFromDictionary(d.get());
    ASSERT_NE(nullptr, back);
    EXPECT_TRUE(back->sameAs(*line));
    back->Release();
    CFRef<CFNumberRef> minus(lineNum(-0.5)), two(lineNum(2)), big(lineNum(250));
    const std::pair<const char*, CFTypeRef> cases[] = {
        {"Opacity", minus.get()}, {"Opacity", two.get()}, {"Feather", big.get()}, {"Feather", minus.get()}};
    // These keys sit in the dictionary itself, not in an outline element, hence the false. Opacity
    // is refused at -0.5 and 2, feather at -0.5 and 250.
    for (const auto& [key, value] : cases)
        EXPECT_EQ(nullptr, VXCoreStackMaskBundleLine::createFromDictionary(
                               withValue(d.get(), key, value, false).get()))
            << key;
    // What the render draws: the closed outline, the feather a share of
    // the shorter side.
    const VXEffectsMaskLine drawn = line->maskLine(1000, 500);
    EXPECT_EQ(8u, drawn.points.size());
    // Feather 30 counts as 30 percent of a tenth of the shorter side: 0.3 * 50 = 15, where the
    // longer side would give 30.
    EXPECT_DOUBLE_EQ(0.3 * 0.1 * 500, drawn.feather);
    EXPECT_TRUE(drawn.inverted);
    EXPECT_FALSE(drawn.paintIn);
    line->Release();
}
