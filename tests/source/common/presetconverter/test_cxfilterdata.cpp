// The legacy filter data's own rules: units, generations, defaults and
// equality, on dictionaries written here.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CXFilterData.h"
#include "log_capture.h"
#include "vx/core/VXPreset.h"
#include "vx/corefoundation/CFArray.h"
#include "vx/corefoundation/CFDictionary.h"
#include "vx/corefoundation/CFNumber.h"

namespace {

// Owns one reference to a freshly made filter data and gives it back in the destructor, so the
// test bodies need no Release of their own. Nothing here takes a second reference on copy, so a
// copied Held would release the same object twice; keep it a plain local.
template <typename T> struct Held {
    T* d = new T("filterType");
    ~Held() { d->Release(); }
    T* operator->() const { return d; }
};

// Builds the nested dictionary form in which preset files hold a colour: integer channels of 0 to
// 255, with alpha fixed at 255. The expectations compare it with VXColor::fromRGBA8 of the same
// three numbers.
VXPresetData colour(int r, int g, int b) {
    VXPresetData c;
    c.setInt("red", r);
    c.setInt("green", g);
    c.setInt("blue", b);
    c.setInt("alpha", 255);
    return c;
}

// Takes any CF values, not just numbers, so a test can slip a string in among them. The type
// callbacks make the array retain its elements, so it stays valid after the callers' own
// references are gone.
CFRef<CFArrayRef> numbers(std::initializer_list<CFTypeRef> values) {
    CFMutableArrayRef a = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
    for (CFTypeRef v : values)
        CFArrayAppendValue(a, v);
    return CFRef<CFArrayRef>(a);
}

// CFNumberCreate copies the value out of the pointer, so passing the address of the parameter is
// fine.
CFRef<CFNumberRef> number(int32_t v) {
    return CFRef<CFNumberRef>(CFNumberCreate(nullptr, kCFNumberSInt32Type, &v));
}

} // namespace

TEST(CXFilterData, BlackAndWhiteLevelsGrainAndGenerations) {
    Held<CXFilterDataBlackWhite> bw;
    struct Level {
        int32_t percent, stored, back;
    };
    // Percentages are stored on a scale of 64: 100 becomes 100 * 64 / 100 = 64. Input past the
    // range is clamped first, so 150 also stores 64 and reads back as 100, not 150.
    for (const Level& l :
         {Level{100, 64, 100}, Level{150, 64, 100}, Level{0, 0, 0}, Level{-100, -64, -100}}) {
        bw->setWhites(l.percent);
        EXPECT_EQ(bw->intKey("whites"), l.stored);
        EXPECT_EQ(bw->whites(), l.back);
    }
    // Blacks are stored with the sign turned round. 30 gives -19.2, stored as -19; reading back
    // gives 19 * 100 / 64 = 29.7, which must be rounded to return 30. Cutting off the fraction
    // would lose a point on each round trip.
    for (const Level& l : {Level{-100, 64, -100}, Level{30, -19, 30}}) {
        bw->setBlacks(l.percent);
        EXPECT_EQ(bw->intKey("blacks"), l.stored);
        EXPECT_EQ(bw->blacks(), l.back);
    }
    // Grain by index: 0 is none; past the list the grain stays (logged).
    bw->setFilmGrainNames({"Coarse 3200", "Fine 400"});
    // Indices count from 1 because 0 is taken by "None", so 2 picks the second name of the list.
    bw->setGrainIndex(2);
    EXPECT_EQ(bw->grain(), "Fine 400");
    bw->setGrainIndex(0);
    EXPECT_EQ(bw->grain(), "None");
    // A real grain is set before the bad index, so that a kept value can be told from a reset to
    // "None".
    bw->setGrainIndex(1);
    scalora_test::LogCapture log;
    bw->setGrainIndex(7);
    EXPECT_EQ(bw->grain(), "Coarse 3200");
    EXPECT_TRUE(log.contains("Film grain index 7"));

    // The first generation: colour filter, one toner colour, 'colr'.
    Held<CXFilterDataBlackWhite> old;
    VXPresetData file;
    file.setInt("blackWhiteVersion", 5);
    file.setInt("colorFilter", 40);
    // This one strength has to end up in both the highlight and the shadow amount of the toner, as
    // the single colour does for the shadow colour checked below.
    file.setInt("tonerStrength", 30);
    file.setInt("brightness", 50); // unknown to that generation
    file.setValue("tonerColor", colour(200, 150, 100).dictionary());
    // The older name carries a file extension, which loading strips.
    file.setString("grain", "Coarse 3200.tif");
    ASSERT_EQ(old->initWithPresetData(file.dictionary()), kVXNoErr);
    EXPECT_EQ(old->filter(), 40);
    // With no autoContrast key, a version 5 file loads with automatic tone off, while the file
    // without a version further down loads with it on. The default depends on the generation.
    EXPECT_FALSE(old->autoContrast());
    EXPECT_EQ(old->brightness(), 0);
    EXPECT_EQ(old->grain(), "Coarse 3200");
    ASSERT_TRUE(old->toner());
    EXPECT_EQ(old->toner()->highlightAmount(), 30);
    EXPECT_EQ(old->toner()->shadowAmount(), 30);
    // The file gives no balance, so 50 is what the conversion fills in.
    EXPECT_EQ(old->toner()->balance(), 50);
    EXPECT_EQ(uint32_t(old->toner()->tonerBlendMode()), cxCode("colr"));
    EXPECT_EQ(old->toner()->shadowColor(), VXColor::fromRGBA8(200, 150, 100));
    // Saved, it is the current generation.
    EXPECT_EQ(VXPresetData(old->presetData().get()).intValue("blackWhiteVersion"), 8);

    // The current generation without a version key; levels in levels.
    Held<CXFilterDataBlackWhite> cur;
    VXPresetData now;
    now.setInt("whites", 32);
    now.setInt("blacks", 16);
    now.setString("presetName", "Warm");
    ASSERT_EQ(cur->initWithPresetData(now.dictionary()), kVXNoErr);
    // Stored levels are turned into percentages: 32 * 100 / 64 = 50, and for blacks 16 gives 25
    // with the sign reversed.
    EXPECT_EQ(cur->whites(), 50);
    EXPECT_EQ(cur->blacks(), -25);
    EXPECT_EQ(cur->presetDisplayName(), "Warm");
    EXPECT_TRUE(cur->autoContrast());
}

TEST(CXFilterData, EqualityFollowsWhatDefinesTheLook) {
    Held<CXFilterDataBlackWhite> a, b;
    EXPECT_TRUE(a->isEqual(b.d));
    // Brightness does not count while automatic tone is on.
    a->setValue("brightness", int32_t(20));
    EXPECT_TRUE(a->isEqual(b.d));
    a->setValue("autoContrast", false);
    // Both sides are switched, so the brightness of 20 against the default is the one difference
    // left. Switching just one would make them unequal for another reason.
    b->setValue("autoContrast", false);
    EXPECT_FALSE(a->isEqual(b.d));
    EXPECT_TRUE(a->isNotEqual(b.d));
    EXPECT_TRUE(a->differs(b.d));
    // Unknown controls and values of another kind change nothing.
    EXPECT_FALSE(a->setValue("noSuchControl", int32_t(1)));
    EXPECT_FALSE(a->setValue("contrast", std::string("high")));
    EXPECT_FALSE(a->supportsControl("noSuchControl"));
    EXPECT_TRUE(a->supportsControl("colorResponseMagenta"));

    // Blending options that differ make any two different.
    Held<CXFilterDataGlow> g1, g2;
    EXPECT_TRUE(g1->isEqual(g2.d));
    EEBlendingOptions o;
    o.setStrength(50);
    g1->setBlendOptions(o);
    EXPECT_FALSE(g1->isEqual(g2.d));
    // Another class is never equal.
    EXPECT_FALSE(g2->isEqual(a.d));
}

TEST(CXFilterData, ClarityLevelsAndColorEnhancerArrays) {
    Held<CXFilterDataClarity> c;
    c->setWhites(100);
    EXPECT_EQ(c->intKey("whites"), 64);
    VXPresetData file;
    file.setInt("blacks", 10);
    file.setInt("whites", 8);
    ASSERT_EQ(c->initWithPresetData(file.dictionary()), kVXNoErr);
    // Halves and above round away from zero: 10 * 100 / 64 = 15.6 gives -16 with the sign
    // reversed, and 8 * 100 / 64 = 12.5 gives 13.
    EXPECT_EQ(c->blacks(), -16);
    EXPECT_EQ(c->whites(), 13);

    // Nine colour ranges: a short array is padded, non-numbers read 0.
    Held<CXFilterDataColorEnhancer> e;
    VXPresetData ce;
    CFRef<CFStringRef> text(CFStringCreateWithCString(nullptr, "x", kCFStringEncodingUTF8));
    CFRef<CFNumberRef> n10 = number(10), n20 = number(20), n30 = number(30);
    CFRef<CFArrayRef> hue = numbers({n10.get(), text.get(), n20.get()});
    ce.setValue("hue", hue.get());
    // Ten entries for nine ranges, with 30 in the last two places: the result ends in a single 30,
    // so the tenth is dropped.
    CFRef<CFArrayRef> sat = numbers({n10.get(), n10.get(), n10.get(), n10.get(), n10.get(), n10.get(),
                                     n10.get(), n10.get(), n30.get(), n30.get()});
    ce.setValue("saturation", sat.get());
    ASSERT_EQ(e->initWithPresetData(ce.dictionary()), kVXNoErr);
    EXPECT_EQ(e->values("hue"), (std::vector<int32_t>{10, 0, 20, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(e->values("saturation"), (std::vector<int32_t>{10, 10, 10, 10, 10, 10, 10, 10, 30}));
    EXPECT_EQ(e->values("lightness"), std::vector<int32_t>(9, 0));
    EXPECT_EQ(e->intKey("colorRange"), 8);
}

TEST(CXFilterData, FactoryMakesEveryIdAndNothingElse) {
    // The range runs past both ends of the known ids, so the gaps (0, 1, 7, 8, 27 to 999, 1001)
    // are checked to give null. A new id has to be added to this condition and to the id list of
    // the next test.
    for (int32_t id = 0; id <= 1001; ++id) {
        CXFilterData* d = CXFilterDataPresetFactory(id).newFilterData();
        const bool known = (id >= 2 && id <= 26 && id != 7 && id != 8) || id == 1000;
        EXPECT_EQ(d != nullptr, known) << id;
        if (!d) continue;
        EXPECT_EQ(d->typeKey(), "filterType");
        EXPECT_FALSE(d->filterDataID().empty());
        // The master opacity keeps no display name of its own.
        EXPECT_EQ(d->presetDisplayName().empty(), id == 1000) << id;
        d->Release();
    }
    // Defaults the converter relies on.
    Held<CXFilterDataBleachBypass> bb;
    EXPECT_EQ(bb->colorKey("tintColor"), VXColor::fromRGBA8(148, 82, 0, 255));
    Held<CXFilterDataHDRLook> hdr;
    EXPECT_EQ(hdr->intKey("clarity"), 30);
    Held<CXFilterDataLensBlur> lb;
    EXPECT_EQ(lb->intKey("sides"), 9);
    EXPECT_EQ(lb->intKey("radius"), 15);
}

TEST(CXFilterData, DefaultsAreAlikeForEveryFilterDataOfAKindAndNoneChangesAnothers) {
    // As a parsed file is: immutable.
    CFRef<CFDictionaryRef> frozen(CFDictionaryCreate(kCFAllocatorDefault, nullptr, nullptr, 0,
                                                     &kCFTypeDictionaryKeyCallBacks,
                                                     &kCFTypeDictionaryValueCallBacks));
    for (int32_t id :
         {2, 3, 4, 5, 6, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 1000}) {
        CXFilterData* fresh = CXFilterDataPresetFactory(id).newFilterData();
        ASSERT_TRUE(fresh) << id;
        // This snapshot must be taken before any setter runs, since it is the reference for both
        // comparisons below.
        CFRef<CFDictionaryRef> before(fresh->presetData());
        // Another of the kind has every setting it takes changed.
        CXFilterData* changed = CXFilterDataPresetFactory(id).newFilterData();
        const CFIndex n = CFDictionaryGetCount(before.get());
        std::vector<const void*> keys(size_t(n) + 1), values(size_t(n) + 1);
        // The keys and values are borrowed from the snapshot, not retained, so they are valid just
        // as long as it lives.
        CFDictionaryGetKeysAndValues(before.get(), keys.data(), values.data());
        for (CFIndex i = 0; i < n; ++i) {
            const std::string key = VXCFStringToStd(static_cast<CFStringRef>(keys[size_t(i)]));
            // Four kinds are tried on each key because the test does not know which one a setting
            // takes. The results are ignored: a value of the wrong kind is refused and leaves the
            // setting alone.
            changed->setValue(key, VXVariant(int32_t(7)));
            changed->setValue(key, VXVariant(7.5f));
            changed->setValue(key, VXVariant(true));
            changed->setValue(key, VXVariant(std::string("changed")));
        }
        // A file without the table's keys loads each one's default.
        CXFilterData* loaded = CXFilterDataPresetFactory(id).newFilterData();
        ASSERT_EQ(loaded->initWithPresetData(frozen.get()), kVXNoErr);
        CFRef<CFDictionaryRef> read(loaded->presetData());
        CXFilterData* after = CXFilterDataPresetFactory(id).newFilterData();
        CFRef<CFDictionaryRef> again(after->presetData());
        // This one was made after the changes, so a default shared between objects and altered
        // through one of them would show up here.
        EXPECT_TRUE(CFEqual(again.get(), before.get())) << id;
        // The check runs one way: every default must be present and equal after the load, but
        // extra keys in the loaded data go unnoticed. The null test comes first because a missing
        // key gives null, which CFEqual must not be handed.
        for (CFIndex i = 0; i < n; ++i) {
            const std::string key = VXCFStringToStd(static_cast<CFStringRef>(keys[size_t(i)]));
            if (key == "presetDisplayName" || key == "presetName") continue;
            const void* value = CFDictionaryGetValue(read.get(), keys[size_t(i)]);
            EXPECT_TRUE(value && CFEqual(value, values[size_t(i)])) << id << " " << key;
        }
        for (CXFilterData* d : {fresh, changed, loaded, after})
            d->Release();
    }
}

TEST(CXFilterData, SplitToneAndBordersReadTheirOlderFormats) {
    // The first split-tone format keeps its values one level down.
    Held<CXFilterDataDuotone> first;
    VXPresetData inner;
    inner.setInt("strength", 30);
    inner.setInt("midpoint", 70);
    inner.setValue("highlightColor", colour(250, 200, 100).dictionary());
    VXPresetData old;
    old.setValue("duotoneData", inner.dictionary());
    ASSERT_EQ(first->initWithPresetData(old.dictionary()), kVXNoErr);
    // The single strength of 30 fills both amounts, midpoint becomes the balance, and the shadow
    // colour missing from the file reads as black.
    EXPECT_EQ(first->intKey("highlightAmount"), 30);
    EXPECT_EQ(first->intKey("shadowAmount"), 30);
    EXPECT_EQ(first->intKey("balance"), 70);
    EXPECT_EQ(uint32_t(first->intKey("mode")), cxCode("colr"));
    EXPECT_EQ(first->colorKey("highlightColor"), VXColor::fromRGBA8(250, 200, 100));
    EXPECT_EQ(first->colorKey("shadowColor"), VXColor::fromRGBA8(0, 0, 0));
    // The current one at the top level.
    Held<CXFilterDataDuotone> now;
    VXPresetData current;
    current.setInt("duotoneVersion", 8);
    current.setInt("highlightAmount", 80);
    // The old nested block is left in beside the version key to show that it is ignored: the
    // highlight amount is 80 rather than 30, and the shadow amount falls back to its default of
    // 50.
    current.setValue("duotoneData", inner.dictionary());
    ASSERT_EQ(now->initWithPresetData(current.dictionary()), kVXNoErr);
    EXPECT_EQ(now->intKey("highlightAmount"), 80);
    EXPECT_EQ(now->intKey("shadowAmount"), 50);

    // Older border files name the picture with its extension.
    struct Case {
        int version;
        const char* file;
        const char* want;
    };
    // Version 0 loses the ".png" on loading; version 8 already stores the bare name and keeps it
    // unchanged.
    for (const Case& c : {Case{0, "Edge 07.png", "Edge 07"}, Case{8, "Edge 07", "Edge 07"}}) {
        Held<CXFilterDataBorders> b;
        VXPresetData f;
        f.setInt("bordersVersion", c.version);
        f.setString("borderFile", c.file);
        ASSERT_EQ(b->initWithPresetData(f.dictionary()), kVXNoErr);
        EXPECT_EQ(b->stringKey("borderFile"), c.want) << c.version;
    }
}
