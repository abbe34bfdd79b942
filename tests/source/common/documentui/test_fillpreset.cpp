// Fill-layer presets: values written and read back, data of another
// version leaving the preset as it was, colour components cut to a byte,
// and the built-in presets' fixed author and description.

#include <gtest/gtest.h>

#include "SXNewFillLayerPreset.h"
#include "vx/corefoundation/CFPropertyList.h"

namespace {

// Builds a preset's stored form. The opacity, blending mode and separator differ from those of the
// "Old" preset below, so a value that was read can be told from one that was kept. The returned
// reference is retained because d, which made the dictionary, ends with this function.
CFRef<CFDictionaryRef> data(int32_t version, int32_t r, int32_t g, int32_t b) {
    VXPresetData d;
    d.setInt("version", version);
    d.setString("displayName", "Sky");
    d.setInt("r", r);
    d.setInt("g", g);
    d.setInt("b", b);
    d.setInt("blendingMode", 12);
    d.setInt("opacity", 40);
    d.setBool("separatorAfter", true);
    return CFRef<CFDictionaryRef>::retain(d.dictionary());
}

} // namespace

TEST(FillLayerPreset, WritesAndReadsBackItsValues) {
    SXNewFillLayerPreset made(QStringLiteral("Warm Orange"), qRgba(250, 120, 10, 0), 3, 75, true);
    EXPECT_EQ(made.version(), 1);
    // The colour went in with alpha 0 and comes out opaque.
    EXPECT_EQ(qAlpha(made.color()), 255);

    CFRef<CFDictionaryRef> dict = made.presetData();
    // Passing through XML bytes tests the raw-data entry point and shows that the values survive
    // being written out as a property list.
    CFRef<CFDataRef> xml(CFPropertyListCreateXMLData(kCFAllocatorDefault, dict.get()));
    SXNewFillLayerPresetFactory factory;
    auto loaded = factory.createPreset();
    auto* back = static_cast<SXNewFillLayerPreset*>(loaded.get());
    // A preset fresh from the factory is blank, so the values checked after loading must come from
    // the data.
    EXPECT_EQ(back->version(), 0);
    EXPECT_EQ(back->color(), 0u);
    ASSERT_EQ(0, back->initWithPresetRawData(xml.get()));
    EXPECT_EQ(back->version(), 1);
    EXPECT_EQ(back->displayName(), QStringLiteral("Warm Orange"));
    EXPECT_EQ(back->color(), qRgb(250, 120, 10));
    EXPECT_EQ(back->blendMode(), 3);
    EXPECT_EQ(back->opacity(), 75);
    EXPECT_TRUE(back->separatorAfter());
    EXPECT_EQ(back->applyToImage(nullptr), 0);
}

TEST(FillLayerPreset, OtherVersionsAndColourRanges) {
    struct Row {
        const char* what;
        int32_t version;
        int32_t r, g, b;
        QRgb expected;
    };
    // Rows that expect this colour are those whose data must be ignored. Components above 255 keep
    // their low byte and are not clamped: 263 becomes 7, 511 becomes 255 and 1000 becomes 232.
    const QRgb before = qRgb(1, 2, 3);
    const Row rows[] = {
        {"in range", 1, 10, 20, 30, qRgb(10, 20, 30)},
        {"above a byte", 1, 256 + 7, 511, 1000, qRgb(7, 255, 1000 & 0xff)},
        {"newer version", 2, 10, 20, 30, before},
        {"no version", 0, 10, 20, 30, before},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        SXNewFillLayerPreset p(QStringLiteral("Old"), before, 1, 100, false);
        // Data of another version also returns 0, so the result does not tell a caller whether
        // anything was read.
        ASSERT_EQ(0, p.initWithPresetData(data(r.version, r.r, r.g, r.b).get()));
        EXPECT_EQ(p.color(), r.expected);
        const bool read = r.expected != before;
        EXPECT_EQ(p.displayName(), read ? QStringLiteral("Sky") : QStringLiteral("Old"));
        EXPECT_EQ(p.opacity(), read ? 40 : 100);
        EXPECT_EQ(p.separatorAfter(), read);
    }
    // Missing values read as nothing.
    SXNewFillLayerPreset p(QStringLiteral("Old"), before, 1, 100, true);
    VXPresetData sparse;
    // With a matching version, absent keys overwrite the old values with empty ones; they do not
    // leave them as they were.
    sparse.setInt("version", 1);
    ASSERT_EQ(0, p.initWithPresetData(sparse.dictionary()));
    EXPECT_EQ(p.displayName(), QString());
    EXPECT_EQ(p.color(), qRgb(0, 0, 0));
    EXPECT_EQ(p.opacity(), 0);
    EXPECT_FALSE(p.separatorAfter());
}

TEST(FillLayerPreset, BuiltInPresetsCarryTheirOrigin) {
    auto p = SXNewFillLayerPreset::createDefaultPreset(QStringLiteral("black"), QStringLiteral("Black"),
                                                       qRgb(0, 0, 0), 0, 100, true, 4);
    EXPECT_EQ(p->name(), "black");
    EXPECT_EQ(p->author(), "Varnel");
    EXPECT_EQ(p->description(), "Default Color Fill Layer Preset");
    EXPECT_EQ(p->customSortOrder(), 4);
    EXPECT_EQ(p->displayName(), QStringLiteral("Black"));
    // The base's keys travel with the preset's own.
    SXNewFillLayerPreset back;
    // Loads into a blank preset, so the author and sort order can come only from the dictionary.
    ASSERT_EQ(0, back.initWithPresetData(p->presetData().get()));
    EXPECT_EQ(back.author(), "Varnel");
    EXPECT_EQ(back.customSortOrder(), 4);
}
