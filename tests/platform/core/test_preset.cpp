/*
 * Checks the typed preset data and the preset built on it. The data tests cover conversion with
 * fallbacks and the sharing of an immutable dictionary until the first change. The preset tests
 * use a small subclass, made directly or by its factory, and take it through saving to a property
 * list, loading from raw bytes, loading over old contents and refusing bad input.
 */
#include "vx/core/VXPreset.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "log_capture.h"
#include "vx/corefoundation/CFData.h"
#include "vx/corefoundation/CFDictionary.h"
#include "vx/corefoundation/CFNumber.h"
#include "vx/corefoundation/CFPropertyList.h"

namespace {

// A kind that keeps one setting in the preset data, the way module presets do.
class LevelPreset : public VXPreset {
public:
    // The base runs first, and its error is returned before mPresetData is touched, so refused
    // input leaves the old level. A missing level is stored as -1.
    VXResult initWithPresetData(CFDictionaryRef d) override {
        const VXResult rc = VXPreset::initWithPresetData(d);
        if (rc != kVXNoErr) return rc;
        mPresetData.setInt("level", VXPresetData(d).intValue("level", -1));
        return kVXNoErr;
    }
    int32_t level() const { return data().intValue("level", -1); }
};

// The tests cast what this returns to LevelPreset without a check, so it has to go on making that
// type.
class LevelFactory : public VXPresetFactory {
public:
    std::unique_ptr<VXPreset> createPreset() const override { return std::make_unique<LevelPreset>(); }
};

// CFDataCreate copies the bytes, so the text need not outlive the result. The CFRef takes over the
// reference that the Create call returns.
CFRef<CFDataRef> bytes(const std::string& text) {
    return CFRef<CFDataRef>(
        CFDataCreate(kCFAllocatorDefault, reinterpret_cast<const UInt8*>(text.data()), CFIndex(text.size())));
}

CFRef<CFNumberRef> real(double v) {
    return CFRef<CFNumberRef>(CFNumberCreate(kCFAllocatorDefault, kCFNumberFloat64Type, &v));
}

} // namespace

TEST(VXPresetData, TypedReadersConvertOrFallBack) {
    VXPresetData d;
    d.setValue("frac", real(2.75).get());
    d.setValue("negfrac", real(-2.75).get());
    d.setValue("huge", real(1e12).get());
    d.setValue("nan", real(std::nan("")).get());
    d.setBool("flag", true);
    d.setString("text", "12");
    d.setInt("zero", 0);

    // One row for each key, with what each reader should give. Integers are cut towards zero (2.75
    // to 2, -2.75 to -2) and held at the int32 limit (1e12 to 2147483647). NaN counts as
    // unreadable for all three readers, and the string "12" is not parsed as a number.
    struct Row {
        const char* key;
        int32_t i;
        double dbl;
        bool b;
    };
    // Fallbacks are 7, 7.5 and true: any row showing them read nothing.
    const Row rows[] = {
        {"frac", 2, 2.75, true},
        {"negfrac", -2, -2.75, true},
        {"huge", std::numeric_limits<int32_t>::max(), 1e12, true},
        {"nan", 7, 7.5, true},
        {"flag", 1, 1.0, true},
        {"text", 7, 7.5, true},
        {"zero", 0, 0.0, false},
        {"missing", 7, 7.5, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.key);
        EXPECT_EQ(d.intValue(r.key, 7), r.i);
        EXPECT_DOUBLE_EQ(d.doubleValue(r.key, 7.5), r.dbl);
        EXPECT_EQ(d.boolValue(r.key, true), r.b);
    }
    EXPECT_EQ(d.stringValue("text"), "12");
    // Nor is a number turned into text: the caller's fallback comes back.
    EXPECT_EQ(d.stringValue("frac", "none"), "none");
    EXPECT_EQ(d.dictionaryValue("text"), nullptr);

    // Setting a null value removes the key.
    d.setValue("text", nullptr);
    EXPECT_FALSE(d.hasKey("text"));
}

TEST(VXPresetData, CopiesAreIndependent) {
    VXPresetData a;
    a.setInt("n", 1);
    // Three owners of one key: the original, a copy of the object and one built from its
    // dictionary. Each is then given its own number, so a shared dictionary would show the last
    // one written everywhere.
    VXPresetData b(a);
    b.setInt("n", 2);
    VXPresetData c(a.dictionary());
    c.setInt("n", 3);
    EXPECT_EQ(a.intValue("n"), 1);
    EXPECT_EQ(b.intValue("n"), 2);
    EXPECT_EQ(c.intValue("n"), 3);
    VXPresetData moved(std::move(b));
    EXPECT_EQ(moved.intValue("n"), 2);
    // A moved-from object still has a dictionary, an empty one, so it can be read without a null
    // check.
    EXPECT_EQ(CFDictionaryGetCount(b.dictionary()), 0); // NOLINT(bugprone-use-after-move): still usable
}

TEST(VXPresetData, AnImmutableSourceIsReadInPlaceAndCopiedOnlyWhenChanged) {
    VXPresetData made;
    made.setInt("n", 1);
    // CFDictionaryCreateCopy returns an immutable dictionary, the kind that may be shared; the one
    // inside made stays mutable.
    CFRef<CFDictionaryRef> frozen(CFDictionaryCreateCopy(kCFAllocatorDefault, made.dictionary()));
    ASSERT_FALSE(VXCFDictionaryIsMutable(frozen.get()));
    EXPECT_TRUE(VXCFDictionaryIsMutable(made.dictionary()));

    // Read in place: no copy is made to read it.
    VXPresetData reader(frozen.get());
    // The same pointer, not just equal contents, shows that nothing was copied.
    EXPECT_EQ(reader.dictionary(), frozen.get());
    EXPECT_EQ(reader.intValue("n"), 1);
    // Copies of the reader share it too, and each change is the changer's
    // own: the source and the others keep their values.
    VXPresetData second(reader), third;
    third = reader;
    struct Change {
        VXPresetData* data;
        int32_t value;
    };
    // Covers all three ways of coming to share: built from the dictionary, copy constructed and
    // assigned.
    const Change changes[] = {{&reader, 2}, {&second, 3}, {&third, 4}};
    for (const Change& c : changes)
        c.data->setInt("n", c.value);
    // Checked in a second loop, after all the changes, so that a write by one that reached another
    // would be seen.
    for (const Change& c : changes) {
        EXPECT_EQ(c.data->intValue("n"), c.value);
        EXPECT_NE(c.data->dictionary(), frozen.get());
        EXPECT_TRUE(VXCFDictionaryIsMutable(c.data->dictionary()));
    }
    EXPECT_EQ(VXPresetData(frozen.get()).intValue("n"), 1);
    EXPECT_EQ(CFDictionaryGetCount(frozen.get()), 1);

    // Every way of changing it makes its own copy first.
    VXPresetData removed(frozen.get()), cleared(frozen.get()), direct(frozen.get());
    removed.remove("n");
    cleared.clear();
    // mutableDictionary() hands out a dictionary that the caller changes directly, so the copy has
    // to be made before it returns.
    CFDictionaryRemoveAllValues(direct.mutableDictionary());
    for (const VXPresetData* d : {&removed, &cleared, &direct})
        EXPECT_FALSE(d->hasKey("n"));
    EXPECT_EQ(VXPresetData(frozen.get()).intValue("n"), 1);

    // A mutable source is copied at once: its later changes are not seen.
    VXPresetData copied(made.dictionary());
    made.setInt("n", 9);
    EXPECT_EQ(copied.intValue("n"), 1);
}

TEST(VXPreset, SavedDataReadsBackThroughRawBytes) {
    LevelFactory factory;
    auto saved = factory.createPreset();
    ASSERT_TRUE(saved);
    auto* level = static_cast<LevelPreset*>(saved.get());
    level->setName("Warm");
    level->setIdentifier("id-1");
    level->setAuthor("Someone");
    level->setDescription("A warm tone");
    level->setCustomSortOrder(4);
    level->setFactoryPreset(true);
    level->data().setInt("level", 9);

    // Puts the base's fields, such as name and author, into one dictionary with the kind's own
    // data; loading separates them again.
    CFRef<CFDictionaryRef> dict = level->presetData();
    ASSERT_TRUE(dict);
    CFRef<CFDataRef> xml(CFPropertyListCreateXMLData(kCFAllocatorDefault, dict.get()));
    ASSERT_TRUE(xml);

    auto loaded = factory.createPreset();
    // The raw bytes are parsed into a dictionary, and the level is then read by the override in
    // LevelPreset, so this covers both stages.
    ASSERT_EQ(loaded->initWithPresetRawData(xml.get()), kVXNoErr);
    auto* back = static_cast<LevelPreset*>(loaded.get());
    EXPECT_EQ(back->name(), "Warm");
    EXPECT_EQ(back->identifier(), "id-1");
    EXPECT_EQ(back->author(), "Someone");
    EXPECT_EQ(back->description(), "A warm tone");
    EXPECT_EQ(back->customSortOrder(), 4);
    EXPECT_TRUE(back->isFactoryPreset());
    EXPECT_EQ(back->level(), 9);
    // The preset's own data holds only what the kind stored, not the base's keys.
    EXPECT_FALSE(back->data().hasKey(VXPreset::kNameKey));
    // LevelPreset does not override applyToImage, so this is the base's answer: success, even with
    // a null image.
    EXPECT_EQ(back->applyToImage(nullptr), kVXNoErr);
}

TEST(VXPreset, LoadingStartsTheDataAfresh) {
    LevelPreset p;
    // Both a key and a name are set beforehand, to show that loading replaces the contents instead
    // of merging into them.
    p.data().setInt("stale", 1);
    p.setName("Old");
    VXPresetData in;
    in.setInt("level", 3);
    ASSERT_EQ(p.initWithPresetData(in.dictionary()), kVXNoErr);
    EXPECT_FALSE(p.data().hasKey("stale"));
    EXPECT_EQ(p.name(), ""); // a missing name reads as empty
    EXPECT_EQ(p.level(), 3);
}

TEST(VXPreset, BadInputIsRefusedOnceAndChangesNothing) {
    struct Row {
        const char* what;
        std::string text; // empty: a null data object
        VXResult code;
    };
    // The rows fail at different points: no data at all, text that does not parse, and a valid
    // property list whose top level is an array instead of a dictionary.
    const Row rows[] = {
        {"null", "", kVXErrNullObject},
        {"not a property list", "<plist><dict><key>a", kVXErrBadArgument},
        {"an array",
         "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><integer>1</integer></array></plist>",
         kVXErrBadArgument},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        LevelPreset p;
        p.setName("Keep");
        p.data().setInt("level", 5);
        // Starts after the preset is filled and is made anew for each row, so the count covers
        // this load alone: its error code must be logged exactly once.
        scalora_test::LogCapture log;
        CFRef<CFDataRef> raw = r.text.empty() ? CFRef<CFDataRef>() : bytes(r.text);
        EXPECT_EQ(p.initWithPresetRawData(raw.get()), r.code);
        EXPECT_EQ(log.count(std::to_string(r.code)), 1);
        // Name and level are both checked, since one is kept by the base and the other in the
        // kind's own data.
        EXPECT_EQ(p.name(), "Keep");
        EXPECT_EQ(p.level(), 5);
    }
    LevelPreset p;
    scalora_test::LogCapture log;
    EXPECT_EQ(p.initWithPresetData(nullptr), kVXErrNullObject);
    // A number passed off as a dictionary by the cast. Core Foundation objects carry their type at
    // run time, so it can be told apart and refused.
    CFRef<CFNumberRef> notDict = real(1.0);
    EXPECT_EQ(p.initWithPresetData(reinterpret_cast<CFDictionaryRef>(notDict.get())), kVXErrBadArgument);
}
