// The legacy filter data of Lens Flare ... Vintage and Master Opacity, the
// style-list presets and the factory, on dictionaries written here.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

#include "CXFilterData.h"
#include "vx/core/VXPreset.h"
#include "vx/corefoundation/CFArray.h"
#include "vx/corefoundation/CFData.h"
#include "vx/corefoundation/CFNumber.h"
#include "vx/corefoundation/CFPropertyList.h"
#include "vx/moduleframework/KMFAssetMgr.h"

namespace {

// Holds one filter data object for the length of a scope. The object starts with one reference,
// which the destructor gives back, so it is freed even when an ASSERT leaves the test early. A
// Member must not be copied, since both copies would release the same object.
template <typename T> struct Member {
    T* d = new T("filterType");
    ~Member() { d->Release(); }
    T* operator->() const { return d; }
};

// Builds a colour in its stored form, four integers from 0 to 255 under the component names, as
// used for keys such as "color1". Alpha is fixed at 255, so colours compare by the other three.
VXPresetData rgba(int r, int g, int b) {
    VXPresetData c;
    c.setInt("red", r);
    c.setInt("green", g);
    c.setInt("blue", b);
    c.setInt("alpha", 255);
    return c;
}

// Wraps a saved dictionary so that its keys can be looked up. Callers pass a temporary reference
// that ends with their statement and go on using the result, so VXPresetData has to keep the
// dictionary alive by itself.
VXPresetData read(const CFRef<CFDictionaryRef>& d) {
    return VXPresetData(d.get());
}

// A shipped style-list folder of its own for one test: the lists'
// fallback while no legacy data folder exists.
struct ShippedLists {
    // The destructor body runs before this member is destroyed, so the global folder setting is
    // cleared before the folder is deleted.
    QTemporaryDir dir;
    // The folder is one global setting, so only one ShippedLists can be in force at a time. Tests
    // declare it and add their lists before they construct the filter data that is to show them.
    ShippedLists() { EEFilterData::setShippedPresetsFolder(dir.path().toStdString()); }
    ~ShippedLists() { EEFilterData::setShippedPresetsFolder(std::string()); }
    void add(const char* list, const char* file, const VXPresetData& preset) {
        QDir().mkpath(dir.filePath(list));
        CFRef<CFDataRef> xml(CFPropertyListCreateXMLData(nullptr, preset.dictionary()));
        // The file is local, so leaving the function closes it and its buffered bytes are on disk
        // before a list is read.
        QFile f(dir.filePath(QString(list) + "/" + file + ".VXEffects"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(reinterpret_cast<const char*>(CFDataGetBytePtr(xml.get())), CFDataGetLength(xml.get()));
    }
};

// Builds a photo filter position as a style list stores it: the name, by which a stored position
// is matched to its entry, and the three values.
VXPresetData position(const char* name, int angle, int distance, int transition) {
    VXPresetData p;
    p.setString(VXPreset::kNameKey, name);
    p.setInt("angle", angle);
    p.setInt("distance", distance);
    p.setInt("transition", transition);
    return p;
}

// Textures: the product's "Paper" (Paper Cream, Paper Rough) and the
// user's "Canvas" (Canvas 02), real pictures with a small copy of Paper
// Cream beside it.
class Textures : public KMFAssetMgr {
public:
    QTemporaryDir dir;
    // Loads without "Paper Rough" (as after the user deleted it).
    bool withoutRough = false;
    // Writes the picture files before registering, so that a load started by the registration
    // finds them. The pixels are left unset because only the sizes matter: 40 by 30 for a standard
    // picture, 10 by 8 for the small copy and 20 by 20 for Canvas 02, so a size tells which file
    // was read.
    Textures() {
        QDir().mkpath(dir.filePath("Large/Paper"));
        QDir().mkpath(dir.filePath("Small/Paper"));
        QImage(40, 30, QImage::Format_RGB32).save(dir.filePath("Large/Paper/Paper Cream.png"));
        QImage(10, 8, QImage::Format_RGB32).save(dir.filePath("Small/Paper/Paper Cream.png"));
        QImage(40, 30, QImage::Format_RGB32).save(dir.filePath("Large/Paper/Paper Rough.png"));
        QImage(20, 20, QImage::Format_RGB32).save(dir.filePath("Canvas 02.jpg"));
        KMFAssetMgr::setApplicationManager(this);
    }
    // Takes the global manager pointer back before the object and its folder go. Tests declare
    // Textures ahead of their texturizers, which are therefore destroyed first, while the manager
    // still exists.
    ~Textures() override { KMFAssetMgr::setApplicationManager(nullptr); }

protected:
    // Fills the collection anew at each load. The order fixes the indexes the tests expect:
    // category 0 is Paper with Paper Cream at 0 and Paper Rough at 1, and category 1 is Canvas.
    // The last argument marks a user texture and comes back as textureUser(), 1 for Canvas 02 and
    // 0 for the Paper ones.
    void loadCollection(KMFAssetKind kind, KMFAssetCollection* c) override {
        if (kind != KMFAssetKind::kTextures) return;
        c->addAsset("Paper", "Paper Cream", VXQtPath(dir.filePath("Large/Paper/Paper Cream.png"), true),
                    false);
        // The flag is looked at only during a load, so changing it has no effect until the
        // collection is loaded again.
        if (!withoutRough)
            c->addAsset("Paper", "Paper Rough", VXQtPath(dir.filePath("Large/Paper/Paper Rough.png"), true),
                        false);
        c->addAsset("Canvas", "Canvas 02", VXQtPath(dir.filePath("Canvas 02.jpg"), true), true);
    }
};

} // namespace

TEST(CXFilterDataMembers, FactoryGivesEachIdItsClass) {
    // createFilterData() hands over a reference that the caller must release, whereas
    // createPreset() below returns a unique_ptr that cleans up by itself.
    CXFilterData* v = CXFilterDataPresetFactory(25).createFilterData();
    ASSERT_TRUE(dynamic_cast<CXFilterDataVignette*>(v));
    EXPECT_EQ(v->filterDataID(), "filterVignette");
    EXPECT_EQ(static_cast<CXFilterDataVignette*>(v)->style(), 1);
    v->Release();
    CXFilterData* mo = CXFilterDataPresetFactory(1000).createFilterData();
    ASSERT_TRUE(dynamic_cast<CXFilterDataMasterOpacity*>(mo));
    EXPECT_TRUE(mo->isEnabled());
    mo->Release();
    // Ids without a class give null from both functions, so callers have to check the result
    // before using it.
    for (int32_t id : {7, 8, 27, 999}) {
        EXPECT_FALSE(CXFilterDataPresetFactory(id).createFilterData()) << id;
        EXPECT_FALSE(CXFilterDataPresetFactory(id).createPreset()) << id;
    }
    // Both slots make objects of their own.
    const CXFilterDataPresetFactory factory(22);
    std::unique_ptr<VXPreset> preset = factory.createPreset();
    CXFilterData* data = factory.createFilterData();
    ASSERT_TRUE(preset && data);
    // The cast gives both pointers the same base type, so the comparison is of object addresses.
    // Equal addresses would mean that the unique_ptr and the Release() below both free one object.
    EXPECT_NE(static_cast<VXPreset*>(data), preset.get());
    EXPECT_TRUE(dynamic_cast<CXFilterDataSunshine*>(preset.get()));
    data->Release();
}

// The style a file does not name depends on its version: version 7 gives 0, while version 8 or no
// version at all gives 1, the same as a new object. A stored style wins over both.
TEST(CXFilterDataMembers, VignetteStyleFollowsTheFileVersion) {
    struct Case {
        int version; // -1: no version key
        int style;   // -1: no style key
        int want;
    };
    // Case{7, -1, 0} has version 7 and no style, so it reads 0, and Case{7, 1, 1} stores style 1
    // under the same version and keeps it. Case{8, 0, 0} shows that a stored 0 is a real value and
    // is not taken for a missing key.
    for (const Case& c : {Case{7, -1, 0}, Case{8, -1, 1}, Case{-1, -1, 1}, Case{7, 1, 1}, Case{8, 0, 0}}) {
        Member<CXFilterDataVignette> v;
        VXPresetData f;
        if (c.version >= 0) f.setInt("vignetteVersion", c.version);
        if (c.style >= 0) f.setInt("style", c.style);
        ASSERT_EQ(v->initWithPresetData(f.dictionary()), kVXNoErr);
        EXPECT_EQ(v->style(), c.want) << c.version << " " << c.style;
    }
    Member<CXFilterDataVignette> v;
    // setValue() and supportsControl() answer different questions: this key can be set by name and
    // yet is not offered as a control. Code must not use one to predict the other.
    EXPECT_TRUE(v->setValue("bugXPos", 0.25f));
    EXPECT_FLOAT_EQ(v->bugXPos(), 0.25f);
    EXPECT_FALSE(v->supportsControl("bugXPos"));
    EXPECT_TRUE(v->supportsControl("feather"));
    // Non-finite positions read as their default; integers beyond 32 bits
    // are clamped; a key of another type reads its default.
    VXPresetData odd;
    // The three bad values end in different ways: NaN gives the default 0.5, 1e12 is cut to
    // 2147483647, the largest 32-bit integer, and the text "round" gives the default 0. The load
    // as a whole still succeeds.
    odd.setDouble("bugYPos", std::numeric_limits<double>::quiet_NaN());
    odd.setDouble("feather", 1e12);
    odd.setString("roundness", "round");
    ASSERT_EQ(v->initWithPresetData(odd.dictionary()), kVXNoErr);
    EXPECT_FLOAT_EQ(v->bugYPos(), 0.5f);
    EXPECT_EQ(v->feather(), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(v->roundness(), 0);
}

TEST(CXFilterDataMembers, VersionKeysStylesAndEquality) {
    Member<CXFilterDataLensFlare> lf;
    // Remembers the style the object was built with, or an empty name when it has none, because a
    // file without "colorStyle" must leave that style in place.
    const std::string built = lf->colorStyle() ? lf->colorStyle()->name() : std::string();
    VXPresetData f;
    f.setInt("vibrance", 30);
    f.setInt("amount", 70);
    ASSERT_EQ(lf->initWithPresetData(f.dictionary()), kVXNoErr);
    EXPECT_EQ(lf->vibrance(), 30);
    EXPECT_EQ(lf->amount(), 70);
    ASSERT_TRUE(lf->colorStyle());
    EXPECT_EQ(lf->colorStyle()->name(), built);
    // The saved form carries the version but leaves "colorStyle" out, even though the object has a
    // style at this point. Vintage below does write its style dictionary.
    const VXPresetData saved = read(lf->presetData());
    EXPECT_EQ(saved.intValue("lensFlareVersion"), 8);
    EXPECT_FALSE(saved.hasKey("colorStyle"));
    // The fraction is cut off, not rounded: 42.9 becomes 42, where rounding would give 43.
    lf->setOpacity(42.9f);
    EXPECT_EQ(lf->opacity(), 42);

    Member<CXFilterDataVintage> vintage;
    const VXPresetData v = read(vintage->presetData());
    EXPECT_EQ(v.intValue("vintageVersion"), 8);
    EXPECT_TRUE(v.dictionaryValue("vintageStyle"));

    // Whether blending options take part in equality depends on the class. At strength 50 against
    // the default, noise reduction still compares equal, while sunshine does not.
    Member<CXFilterDataNoiseReduction> n1, n2;
    EXPECT_EQ(read(n1->presetData()).intValue("noisereductionVersion"), 1);
    EEBlendingOptions half;
    half.setStrength(50);
    n1->setBlendOptions(half);
    EXPECT_TRUE(n1->isEqual(n2.d));
    Member<CXFilterDataSunshine> s1, s2;
    s1->setBlendOptions(half);
    EXPECT_FALSE(s1->isEqual(s2.d));
    EXPECT_TRUE(s1->differs(s2.d));

    struct Sharp {
        int type, strength;
    };
    // The type decides both the default strength and its upper limit: type 2 starts at 150 of at
    // most 500, types 1 and 0 at 50 of at most 100. A file that gives only the type gets the
    // strength that belongs to it.
    for (const Sharp& c : {Sharp{2, 150}, Sharp{1, 50}, Sharp{0, 50}}) {
        Member<CXFilterDataSharpening> sh;
        VXPresetData d;
        d.setInt("type", c.type);
        ASSERT_EQ(sh->initWithPresetData(d.dictionary()), kVXNoErr);
        EXPECT_EQ(sh->strength(), c.strength) << c.type;
        EXPECT_EQ(sh->maximumStrength(), c.type == 2 ? 500 : 100);
    }
    // Sharpening compares by its method's keys only.
    Member<CXFilterDataSharpening> a, b;
    a->setValue("detail", int32_t(10));
    EXPECT_TRUE(a->isEqual(b.d));
    // With both objects on type 1 the types agree, and the detail of 10 set above, which did not
    // count before the change, now makes them differ.
    a->setValue("type", int32_t(1));
    b->setValue("type", int32_t(1));
    EXPECT_FALSE(a->isEqual(b.d));

    Member<CXFilterDataMasterOpacity> mo;
    // The enabled state can be switched by name although it is no control, and reset() turns it
    // back on. The strength is changed only after the default check, because 40 alone is enough to
    // end the default state.
    EXPECT_TRUE(mo->setValue("masterOpacityEnabled", false));
    EXPECT_FALSE(mo->isEnabled());
    mo->reset();
    EXPECT_TRUE(mo->isEnabled());
    EXPECT_FALSE(mo->supportsControl("masterOpacityEnabled"));
    EXPECT_TRUE(mo->isDefaultOpacity());
    mo->setStrength(40);
    EXPECT_EQ(mo->strength(), 40);
    EXPECT_FALSE(mo->isDefaultOpacity());
    EXPECT_EQ(read(mo->presetData()).intValue("masterOpacityVersion"), 8);
    // One mask point is no default opacity either.
    Member<CXFilterDataMasterOpacity> masked;
    VXPresetData point;
    point.setDouble("centerX", 0.5);
    // The plain array only lends its pointer. With the standard callbacks the CFArray takes its
    // own reference to the dictionary, and releases it when the list goes.
    CFTypeRef points[] = {point.dictionary()};
    CFRef<CFArrayRef> list(CFArrayCreate(nullptr, points, 1, &kCFTypeArrayCallBacks));
    VXPresetData withMask;
    withMask.setValue("bugMasks", list.get());
    ASSERT_EQ(masked->initWithPresetData(withMask.dictionary()), kVXNoErr);
    EXPECT_EQ(masked->bugMaskCount(), 1);
    EXPECT_FALSE(masked->isDefaultOpacity());

    Member<CXFilterDataPortraitEnhancer> pe;
    EXPECT_EQ(pe->skinColor(), VXColor::fromRGBA8(192, 100, 57));
    Member<CXFilterDataNoiseReduction> nr;
    EXPECT_EQ(nr->dropperColor(), VXColor::fromRGBA8(128, 128, 128));
}

// Runs randomize() with an empty style list and with one style in it. Both must use up the same
// count of random numbers, so that a seed gives the same values whatever styles are installed.
TEST(CXFilterDataMembers, LensFlareRandomizeStaysInRangeAndKeepsAnEmptyListsSelection) {
    struct Case {
        bool withStyles;
    };
    std::vector<int32_t> lastDraws;
    for (const Case& c : {Case{false}, Case{true}}) {
        ShippedLists lists;
        VXPresetData warm;
        warm.setString(VXPreset::kNameKey, "Warm");
        // The lens flare finds its shipped styles in the folder of curve styles, which the vintage
        // styles fall back to as well.
        if (c.withStyles) lists.add("CurvesStylePresets", "Warm", warm);
        Member<CXFilterDataLensFlare> lf;
        const int32_t before = lf->selectedPresetIndex();
        // Fixed seeds make each run repeatable. The limits are inclusive at both ends, so an
        // amount of 100 or an angle of -180 is valid.
        for (unsigned seed : {1u, 7u, 99u}) {
            std::srand(seed);
            lf->randomize();
            EXPECT_GE(lf->amount(), 0);
            EXPECT_LE(lf->amount(), 100);
            EXPECT_GE(lf->angle(), -180);
            EXPECT_LE(lf->angle(), 180);
            EXPECT_GE(lf->lightSourceXPos(), 0.0f);
            EXPECT_LE(lf->lightSourceXPos(), 1.0f);
            // Without styles the list has only its custom slot, so the random pick has nothing to
            // choose from and must leave the selected index alone.
            if (!c.withStyles) EXPECT_EQ(lf->selectedPresetIndex(), before) << seed;
            if (c.withStyles) EXPECT_TRUE(lf->colorStyle()) << seed;
        }
        // The values drawn after the style's draw are the same either way.
        std::srand(5);
        lf->randomize();
        // Packs three values into one number for the comparison, so 12, 34 and 56 become 123456.
        // All three are drawn after the style.
        lastDraws.push_back(lf->vibrance() * 10000 + lf->shadowFade() * 100 + lf->blooming());
    }
    // If randomize() skipped the style's random number for an empty list, each later value would
    // take the number meant for the one before it and the two results would differ.
    EXPECT_EQ(lastDraws[0], lastDraws[1]);
    // A non-finite halo reads as its default.
    Member<CXFilterDataSharpening> sh;
    VXPresetData d;
    d.setDouble("unsharpHalo", std::numeric_limits<double>::infinity());
    ASSERT_EQ(sh->initWithPresetData(d.dictionary()), kVXNoErr);
    EXPECT_FLOAT_EQ(sh->unsharpHalo(), 1.0f);
}

// The older format stores an offset in x and y, the current one a distance along the angle. The
// load computes x * cos(angle) + y * sin(angle), rounds it and limits it to 100.
TEST(CXFilterDataMembers, PhotoFilterOlderFormatProjectsThePosition) {
    struct Case {
        int angle, x, y, distance;
    };
    // At 90 degrees only y counts, so 10 and 30 give 30. At 45 degrees 10 and 10 give 14.14, thus
    // 14. At 0 degrees 250 is cut to 100. The two cases at 60 degrees come to about 0.5 and -0.5
    // and expect 1 and 0, so a half goes upwards and not away from zero.
    for (const Case& c : {Case{90, 10, 30, 30}, Case{0, -13, 0, -13}, Case{0, 250, 0, 100},
                          Case{45, 10, 10, 14}, Case{60, 1, 0, 1}, Case{60, -1, 0, 0}}) {
        Member<CXFilterDataPhotoFilter> pf;
        VXPresetData inner;
        inner.setInt("angle", c.angle);
        inner.setInt("xPosition", c.x);
        inner.setInt("yPosition", c.y);
        VXPresetData f;
        // The version below 8 is what sends the load to the inner "photoFilterData" dictionary. A
        // file without a version counts as current, as the last part of this test uses it.
        f.setInt("photoFilterVersion", 7);
        f.setValue("photoFilterData", inner.dictionary());
        ASSERT_EQ(pf->initWithPresetData(f.dictionary()), kVXNoErr);
        ASSERT_TRUE(pf->position());
        EXPECT_EQ(pf->position()->angle(), c.angle);
        EXPECT_EQ(pf->position()->distance(), c.distance) << c.angle << " " << c.x << " " << c.y;
    }
    // The type comes from the inner "filterType"; the radial values are
    // always the defaults.
    Member<CXFilterDataPhotoFilter> pf;
    VXPresetData inner;
    inner.setInt("filterType", 2);
    VXPresetData f;
    f.setInt("photoFilterVersion", 7);
    // This value lies in the outer dictionary, which the older format does not use for it, so the
    // polarizer must stay at 0 and not become 30.
    f.setInt("polarizer", 30);
    f.setValue("photoFilterData", inner.dictionary());
    ASSERT_EQ(pf->initWithPresetData(f.dictionary()), kVXNoErr);
    EXPECT_EQ(pf->photoFilterType(), 2);
    EXPECT_EQ(pf->polarizer(), 0);
    EXPECT_EQ(pf->radialDirection(), 0);
    EXPECT_EQ(pf->radialTransition(), 50);
    EXPECT_EQ(pf->radialSize(), 50);
    // Without the inner dictionary: defaults, no crash.
    Member<CXFilterDataPhotoFilter> bare;
    VXPresetData none;
    none.setInt("photoFilterVersion", 3);
    ASSERT_EQ(bare->initWithPresetData(none.dictionary()), kVXNoErr);
    EXPECT_EQ(bare->photoFilterType(), 0);
    EXPECT_EQ(bare->position()->angle(), 0);
    EXPECT_EQ(bare->position()->distance(), 0);
    EXPECT_EQ(bare->position()->transition(), 50);

    // A current file without "color2" gets black whatever was there.
    Member<CXFilterDataPhotoFilter> cur;
    // Sets a colour other than black first, so that a value left over from before the load would
    // show.
    cur->setColor2(VXColor::fromRGBA8(10, 200, 30));
    VXPresetData now;
    now.setValue("color1", rgba(255, 0, 0).dictionary());
    ASSERT_EQ(cur->initWithPresetData(now.dictionary()), kVXNoErr);
    EXPECT_EQ(cur->color1(), VXColor::fromRGBA8(255, 0, 0));
    EXPECT_EQ(cur->color2(), VXColor::fromRGBA8(0, 0, 0));
    // The position cannot be picked through setValue(), although it is a supported control. The
    // selection changes through redo() and undo(), as the next test does.
    EXPECT_FALSE(cur->setValue("positionPreset", int32_t(0)));
    EXPECT_TRUE(cur->supportsControl("positionPreset"));
}

TEST(CXFilterDataMembers, PhotoFilterPositionListAndItsCustomSlot) {
    ShippedLists lists;
    lists.add("PhotoFilterPresets", "All", position("All", -90, -100, 0));
    lists.add("PhotoFilterPresets", "Top", position("Top", 90, 30, 40));
    Member<CXFilterDataPhotoFilter> pf;
    // The custom slot comes after the list's entries, so its index is the number of shipped
    // positions, here 2.
    ASSERT_EQ(pf->presetCount(), 3); // All, Top, the custom slot
    EXPECT_EQ(pf->position()->name(), "All");
    // A redo to the custom slot starts it from the position that was current.
    ASSERT_TRUE(pf->redo(EEUndoCommand("positionPreset", int32_t(2), int32_t(1))));
    EXPECT_EQ(pf->selectedPresetIndex(), 2);
    EXPECT_EQ(pf->position()->angle(), 90);
    EXPECT_EQ(pf->position()->distance(), 30);
    ASSERT_TRUE(pf->undo(EEUndoCommand("positionPreset", int32_t(2), int32_t(0))));
    EXPECT_EQ(pf->position()->name(), "All");
    // Another index changes no preset.
    ASSERT_TRUE(pf->redo(EEUndoCommand("positionPreset", int32_t(1), int32_t(0))));
    // Moving between entries must not write the values of one into another, so "All" still has its
    // shipped distance of -100.
    EXPECT_EQ(pf->presetFromIndex(0)->data().intValue("distance"), -100);
    // Position changes of the current entry go to it.
    EXPECT_TRUE(pf->redo(EEUndoCommand("angle", int32_t(15), int32_t(90))));
    EXPECT_EQ(pf->position()->angle(), 15);

    // A stored name the list has picks it and takes the stored values; one
    // it lacks fills the custom slot.
    struct Case {
        const char* name;
        int index, distance;
    };
    // "Top" is in the list, so index 1 is picked, yet its distance becomes the file's 55 and not
    // the listed 30. "Nowhere" is not, so the custom slot at index 2 takes the file's name along
    // with its values.
    for (const Case& c : {Case{"Top", 1, 55}, Case{"Nowhere", 2, 77}}) {
        Member<CXFilterDataPhotoFilter> f;
        VXPresetData file;
        file.setInt("photoFilterType", 1);
        file.setValue("positionPreset", position(c.name, 10, c.distance, 20).dictionary());
        ASSERT_EQ(f->initWithPresetData(file.dictionary()), kVXNoErr);
        EXPECT_EQ(f->selectedPresetIndex(), c.index) << c.name;
        EXPECT_EQ(f->position()->name(), c.name);
        EXPECT_EQ(f->position()->distance(), c.distance);
    }
    // Type 0 ignores the position's name, type 1 does not.
    Member<CXFilterDataPhotoFilter> x, y;
    // y moves to "Top" while x stays on "All", so from here on the two have different positions.
    // That counts only once both have type 1.
    y->redo(EEUndoCommand("positionPreset", int32_t(1), int32_t(0)));
    EXPECT_TRUE(x->isEqual(y.d));
    x->setPhotoFilterType(1);
    y->setPhotoFilterType(1);
    EXPECT_FALSE(x->isEqual(y.d));
}

TEST(CXFilterDataMembers, PhotoFilterCopiesAnotherOnesValuesAndPositionButNotItsColours) {
    ShippedLists lists;
    lists.add("PhotoFilterPresets", "All", position("All", -90, -100, 0));
    Member<CXFilterDataPhotoFilter> from, to;
    // Each key gets a different value, so a copy that mixes up two keys cannot pass unnoticed.
    from->setPhotoFilterType(2);
    from->setStrength1(11);
    from->setStrength2(22);
    from->setXPosition(-5);
    from->setYPosition(7);
    from->setPolarizer(33);
    from->setBaseSaturation(-44);
    from->setMode(3);
    from->setRadialTransition(12);
    from->setRadialSize(80);
    from->setRadialDirection(1);
    from->setColor1(VXColor::fromRGBA8(255, 0, 0));
    // Changes the selected position in place. copyFrom() has to carry these three values into the
    // target's own position.
    from->position()->setAngle(45);
    from->position()->setDistance(-20);
    from->position()->setTransition(70);
    const VXColor before = to->color1();
    to->copyFrom(*from.d);
    struct Key {
        const char* key;
        int want;
    };
    for (const Key& k :
         {Key{"photoFilterType", 2}, Key{"strength1", 11}, Key{"strength2", 22}, Key{"xPosition", -5},
          Key{"yPosition", 7}, Key{"polarizer", 33}, Key{"baseSaturation", -44}, Key{"mode", 3},
          Key{"radialTransition", 12}, Key{"radialSize", 80}, Key{"radialDirection", 1}})
        EXPECT_EQ(to->intKey(k.key), k.want) << k.key;
    EXPECT_EQ(to->position()->angle(), 45);
    EXPECT_EQ(to->position()->distance(), -20);
    EXPECT_EQ(to->position()->transition(), 70);
    EXPECT_EQ(to->color1(), before);
    // Onto itself: nothing changes.
    from->copyFrom(*from.d);
    EXPECT_EQ(from->strength1(), 11);
}

// A style list comes from the older product's own folder when that has the
// list, else from the shipped list of the same kind, else it is only the
// custom slot.
TEST(CXFilterDataMembers, StyleListsPreferTheLegacyFolderThenTheShippedOne) {
    ShippedLists lists;
    VXPresetData warm;
    warm.setString(VXPreset::kNameKey, "Warm");
    lists.add("CurvesStylePresets", "Warm", warm);
    QTemporaryDir legacy;
    QDir().mkpath(legacy.filePath("VintageStylePresets"));
    VXPresetData ink;
    ink.setString(VXPreset::kNameKey, "Ink");
    CFRef<CFDataRef> xml(CFPropertyListCreateXMLData(nullptr, ink.dictionary()));
    QFile f(legacy.filePath("VintageStylePresets/Ink.VXEffects"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(reinterpret_cast<const char*>(CFDataGetBytePtr(xml.get())), CFDataGetLength(xml.get()));
    // This file object lives until the end of the test, so it is closed by hand. Otherwise the
    // bytes could still be in its buffer when the lists are read.
    f.close();
    struct Case {
        const char* list;
        bool legacyFolder;
        const char* names;
    };
    // In the first case the older folder has the list and gives "Ink". In the second it exists but
    // lacks the list, so the shipped curve styles give "Warm", as they do in the third, where no
    // folder is named. The fourth list is known to neither place and has only its custom slot.
    for (const Case& c :
         {Case{"VintageStylePresets", true, "Ink|Custom"},
          Case{"LensFlareColorStylePresets", true, "Warm|Custom"},
          Case{"VintageStylePresets", false, "Warm|Custom"}, Case{"NoSuchStylePresets", true, "Custom"}}) {
        Member<CXFilterDataVintage> v;
        const std::string folder = c.legacyFolder ? legacy.path().toStdString() : std::string();
        // The factory is a temporary that is destroyed when this statement ends, so initPresets()
        // may use it only during the call and must not keep the pointer. The curves preset is
        // passed on with its ownership.
        v->initPresets(folder, c.list, ".VXEffects", std::make_unique<CXCurvesPresetFactory>().get(),
                       std::make_unique<CXPresetCurves>(), 0, false);
        std::string names;
        for (int32_t i = 0; i < v->presetCount(); ++i)
            names += (i ? "|" : "") + v->presetFromIndex(i)->name();
        EXPECT_EQ(names, c.names) << c.list << " " << c.legacyFolder;
        EXPECT_EQ(v->selectedPresetIndex(), 0);
    }
}

TEST(CXFilterDataMembers, ToneEnhancerLevelsAndCurves) {
    Member<CXFilterDataToneEnhancer> te;
    struct Set {
        const char* key;
        int slider, stored;
        float point;
    };
    // Sliders run from -100 to 100 and are stored as levels from -64 to 64, with the sign turned
    // for blacks: -100 is stored as 64. A slider of 150 is first limited to 100 and gives -64, not
    // -96. The black point is the level over 255, the white point is 1 minus that, the same in all
    // four channels.
    for (const Set& s :
         {Set{"blacks", -100, 64, 64.0f / 255.0f}, Set{"whites", 100, 64, 1.0f - 64.0f / 255.0f},
          Set{"blacks", 150, -64, -64.0f / 255.0f}}) {
        ASSERT_TRUE(te->setValue(s.key, int32_t(s.slider)));
        EXPECT_EQ(te->intKey(s.key), s.stored) << s.key << s.slider;
        const float* p = std::string(s.key) == "blacks" ? te->blackPoint() : te->whitePoint();
        for (int c = 0; c < 4; ++c)
            EXPECT_FLOAT_EQ(p[c], s.point);
    }
    struct Read {
        int stored, slider, restored;
    };
    // Reading goes back from level to slider and then stores again. Level 1 is -1.56 on the slider
    // and becomes -2, which is 1.28 as a level and so 1 again. Level 65 would be -101.56, is
    // limited to -100 and ends as 64, so a level out of range does not survive a load.
    for (const Read& r : {Read{1, -2, 1}, Read{65, -100, 64}}) {
        Member<CXFilterDataToneEnhancer> t;
        VXPresetData f;
        f.setInt("blacks", r.stored);
        ASSERT_EQ(t->initWithPresetData(f.dictionary()), kVXNoErr);
        EXPECT_EQ(t->blacks(), r.slider);
        EXPECT_EQ(t->intKey("blacks"), r.restored);
    }
    // Automatic contrast leaves brightness out of the comparison.
    Member<CXFilterDataToneEnhancer> a, b;
    // Automatic contrast is on in a new object, so a brightness of 30 is ignored here and counts
    // only after both switch it off.
    a->setBrightness(30);
    EXPECT_TRUE(a->isEqual(b.d));
    a->setAutoContrast(false);
    b->setAutoContrast(false);
    EXPECT_FALSE(a->isEqual(b.d));
    // A curve of an id without a slot changes nothing.
    VXBezierCurve* odd = new VXBezierCurve(7, 210, 11);
    odd->setControlPoint(5, 100, 50);
    EXPECT_FALSE(te->setValue("curves", static_cast<const VXBezierCurve*>(odd)));
    odd->setType(2);
    EXPECT_TRUE(te->setValue("curves", static_cast<const VXBezierCurve*>(odd)));
    EXPECT_EQ(*te->curve(2), *odd);
    EXPECT_TRUE(te->curve(0)->isIdentity());
    // The object goes on to save its curves after this release, so it must not depend on the
    // caller's reference.
    odd->Release();
    const VXPresetData saved = read(te->presetData());
    EXPECT_EQ(saved.intValue("toneEnhancerVersion"), 8);
    for (const char* key : {"curveComposite", "curveRed", "curveGreen", "curveBlue"})
        EXPECT_TRUE(saved.dictionaryValue(key)) << key;
    // Compression is not written when new, and reads 0.
    Member<CXFilterDataToneEnhancer> fresh;
    EXPECT_FALSE(fresh->settings().hasKey("compression"));
    EXPECT_EQ(fresh->compression(), 0);
}

TEST(CXFilterDataMembers, TexturizerSelectionAndImages) {
    Textures textures;
    // A new texturizer names a texture of the collection.
    Member<CXFilterDataTexturizer> fresh;
    EXPECT_EQ(fresh->textureCategory(), "Paper");
    EXPECT_EQ(fresh->textureFile(), "Paper Cream");
    struct Old {
        const char* file;
        const char* category;
        const char* want;
        int user;
    };
    // The older format stores only a file name, and the category is found from it. "Canvas
    // 02.jpg.bak" loses both suffixes and matches the user texture. "Marble 9" has no match, and
    // an empty name or a lone dot leaves nothing to match, so these take the first texture of the
    // collection.
    for (const Old& o :
         {Old{"Canvas 02.jpg.bak", "Canvas", "Canvas 02", 1}, Old{"Marble 9.jpg", "Paper", "Paper Cream", 0},
          Old{"", "Paper", "Paper Cream", 0}, Old{".", "Paper", "Paper Cream", 0}}) {
        Member<CXFilterDataTexturizer> t;
        VXPresetData f;
        f.setInt("texturizerVersion", 1);
        f.setString("textureFile", o.file);
        ASSERT_EQ(t->initWithPresetData(f.dictionary()), kVXNoErr);
        EXPECT_EQ(t->textureCategory(), o.category) << o.file;
        EXPECT_EQ(t->textureFile(), o.want) << o.file;
        EXPECT_EQ(t->textureUser(), o.user) << o.file;
    }
    // A current file keeps names the collection lacks.
    Member<CXFilterDataTexturizer> cur;
    VXPresetData now;
    now.setInt("texturizerVersion", 8);
    now.setString("textureCategory", "Gone");
    now.setString("textureFile", "Nothing");
    ASSERT_EQ(cur->initWithPresetData(now.dictionary()), kVXNoErr);
    EXPECT_EQ(cur->textureCategory(), "Gone");
    EXPECT_EQ(cur->textureFile(), "Nothing");
    // Images: standard up to level 2, small above; the same category keeps
    // the file and the images, another takes its first item and drops them.
    Member<CXFilterDataTexturizer> t;
    // Paper Rough is chosen because it has no small copy. Level 3 then falls back to the standard
    // picture, while the level 2 image is kept in a place of its own.
    t->setTextureFile("Paper Rough");
    t->loadTextureImage(2);
    t->loadTextureImage(3);
    ASSERT_TRUE(t->textureImage(2));
    EXPECT_EQ(t->textureImage(2)->size(), QSize(40, 30));
    ASSERT_TRUE(t->textureImage(3));
    EXPECT_EQ(t->textureImage(3)->size(), QSize(40, 30)); // no small copy: not larger than 256
    EXPECT_EQ(t->textureItemIndex(), 1);
    t->setTextureCategory("Paper", false);
    EXPECT_EQ(t->textureFile(), "Paper Rough");
    EXPECT_TRUE(t->textureImage(2));
    // The same file keeps the images; another file drops them.
    t->setTextureFile("Paper Rough");
    EXPECT_TRUE(t->textureImage(2));
    t->setTextureFile("Paper Cream");
    EXPECT_FALSE(t->textureImage(2));
    EXPECT_FALSE(t->textureImage(3));
    t->setTextureFile("Paper Rough");
    // Loads an image again so that the change of category has something to drop.
    t->loadTextureImage(2);
    EXPECT_TRUE(t->setValue("textureCategory", KMFAssetDesc{"Canvas", true}));
    EXPECT_EQ(t->textureFile(), "Canvas 02");
    EXPECT_FALSE(t->textureImage(2));
    // Canvas is the second category in the order the collection was filled, hence index 1.
    EXPECT_EQ(t->textureCategoryIndex(), 1);
    // The small copy beside "Large".
    Member<CXFilterDataTexturizer> small;
    // Only the requested size is loaded: level 3 finds the file under "Small" at the same relative
    // path, and the standard image stays empty.
    small->loadTextureImage(3);
    ASSERT_TRUE(small->textureImage(3));
    EXPECT_EQ(small->textureImage(3)->size(), QSize(10, 8));
    EXPECT_FALSE(small->textureImage(2));
}

// The selection names a texture the collection has: repaired on request
// and when the collection is taken again; an image lookup that finds no
// texture empties the cache.
TEST(CXFilterDataMembers, TexturizerRepairsItsSelectionAndItsImages) {
    Textures textures;
    Member<CXFilterDataTexturizer> t;
    t->setTextureCategory("Canvas", true);
    EXPECT_EQ(t->textureFile(), "Canvas 02");
    // A selection that exists is left alone, user texture or not.
    t->validateTextureSelection();
    EXPECT_EQ(t->textureCategory(), "Canvas");
    // Writes the name straight into the settings, past setTextureFile(), so that nothing corrects
    // it. The item index is then 0, just as for a real first item, so an index of 0 does not prove
    // that the texture was found.
    t->settings().setString("textureFile", "Gone");
    EXPECT_EQ(t->textureItemIndex(), 0); // not found: the first
    t->validateTextureSelection();
    EXPECT_EQ(t->textureCategory(), "Paper");
    EXPECT_EQ(t->textureFile(), "Paper Cream");
    // The user mark has to change along with the names. Left at 1 from Canvas, it would describe a
    // product texture as the user's.
    EXPECT_EQ(t->textureUser(), 0);
    // A texture gone from the reloaded collection is replaced.
    t->setTextureFile("Paper Rough");
    t->loadTextureImage(2);
    ASSERT_TRUE(t->textureImage(2));
    // The flag is set before the reload because the reload runs loadCollection() again. The
    // selection is then repaired and the cached image goes with the old name.
    textures.withoutRough = true;
    ASSERT_TRUE(t->reloadTextureCollection());
    EXPECT_EQ(t->textureFile(), "Paper Cream");
    EXPECT_FALSE(t->textureImage(2));
    // A lookup that finds nothing drops the images it had.
    t->loadTextureImage(2);
    ASSERT_TRUE(t->textureImage(2));
    // Changing the name in the settings does not touch the cached images. It is the following
    // lookup, for a texture no longer in the collection, that has to empty them, or the old
    // picture would be shown under the new name.
    t->settings().setString("textureFile", "Paper Rough");
    t->loadTextureImage(2);
    EXPECT_FALSE(t->textureImage(2));
    EXPECT_FALSE(t->textureImage(3));
}

TEST(CXFilterDataMembers, StylePresetsReadWriteAndShare) {
    CXPresetCurves curves;
    const VXPresetData written = read(curves.presetData());
    EXPECT_EQ(written.intValue("presetCurvesVersion"), 8);
    for (const char* key : CXPresetCurves::kKeys) {
        VXBezierCurve* c = new VXBezierCurve(0, 210, 11);
        ASSERT_EQ(c->initWithPresetData(written.dictionaryValue(key)), kVXNoErr);
        EXPECT_TRUE(c->isIdentity()) << key;
        c->Release();
    }
    // The shipped "All" position reads and writes back unchanged.
    CXPresetPhotoFilter all(position("All", -90, -100, 0).dictionary());
    const VXPresetData back = read(all.presetData());
    EXPECT_EQ(back.intValue("angle"), -90);
    EXPECT_EQ(back.intValue("distance"), -100);
    EXPECT_EQ(back.intValue("transition"), 0);
    EXPECT_EQ(back.intValue("presetPhotoFilterVersion"), 8);
    // A stored position without a transition reads 0, whereas a position made without a dictionary
    // starts at 50, so a missing key is not the same as a new object's default.
    VXPresetData noTransition;
    noTransition.setInt("angle", 10);
    EXPECT_EQ(CXPresetPhotoFilter(noTransition.dictionary()).transition(), 0);
    EXPECT_EQ(CXPresetPhotoFilter().transition(), 50);
    // With only one amount stored, the toner fills in the normal blend mode and a balance of 50.
    VXPresetData bare;
    bare.setInt("highlightAmount", 40);
    CXPresetToner toner(bare.dictionary());
    EXPECT_EQ(uint32_t(toner.tonerBlendMode()), cxCode("norm"));
    EXPECT_EQ(toner.balance(), 50);
    EXPECT_EQ(toner.highlightAmount(), 40);

    // After assign both presets share their curves.
    CXPresetCurves a, b;
    b.assign(a);
    // The change is made through a and seen through b. Whoever edits a curve after assign() edits
    // it for each preset that shares it.
    a.curve(1)->setControlPoint(5, 100, 40);
    EXPECT_EQ(*a.curve(1), *b.curve(1));
    // Copying the values shares the curves but neither the channel nor the
    // name; assign takes both.
    CXPresetCurves named, copied, assigned;
    named.setName("Ink");
    named.setChannel(2);
    copied.copyValuesFrom(named);
    assigned.assign(named);
    // Compares the pointers and not the curve values: it must be the same curve object.
    EXPECT_EQ(copied.curve(3), named.curve(3));
    EXPECT_EQ(copied.channel(), 0);
    EXPECT_NE(copied.name(), "Ink");
    EXPECT_EQ(assigned.channel(), 2);
    EXPECT_EQ(assigned.name(), "Ink");
    // Undo: curves take any name (true, unchanged), the others refuse.
    VXBezierCurve* before = new VXBezierCurve(0, 210, 11);
    *before = *b.curve(0);
    EXPECT_TRUE(b.undo(EEUndoCommand("nothing", int32_t(1), int32_t(2))));
    EXPECT_EQ(*b.curve(0), *before);
    // A "curves" value of an id without a slot is refused both ways and
    // leaves every curve as it was; one of a slot replays.
    VXBezierCurve* stray = new VXBezierCurve(7, 210, 11);
    stray->setControlPoint(5, 100, 30);
    for (bool undo : {true, false}) {
        // The same curve stands for the new and the old value, so either direction meets the type
        // that has no slot.
        const EEUndoCommand command("curves", static_cast<const VXBezierCurve*>(stray),
                                    static_cast<const VXBezierCurve*>(stray));
        EXPECT_FALSE(undo ? b.undo(command) : b.redo(command)) << undo;
        // Curve 1 is left out because the point set through a above also changed it here. The
        // other three must still be straight.
        for (int32_t c = 0; c < 4; ++c)
            EXPECT_TRUE(c == 1 || b.curve(c)->isIdentity()) << c;
    }
    stray->setType(3);
    // redo() needs only the new value, so the old one may be null. The cast keeps the null a curve
    // pointer for the choice of overload.
    EXPECT_TRUE(b.redo(EEUndoCommand("curves", static_cast<const VXBezierCurve*>(stray),
                                     static_cast<const VXBezierCurve*>(nullptr))));
    EXPECT_EQ(*b.curve(3), *stray);
    stray->Release();
    before->Release();
    EXPECT_FALSE(all.undo(EEUndoCommand("nothing", int32_t(1), int32_t(2))));
    EXPECT_FALSE(toner.undo(EEUndoCommand("nothing", int32_t(1), int32_t(2))));
    // undo() applies the last argument, the old value 20, and not the 80 before it.
    EXPECT_TRUE(toner.undo(EEUndoCommand("balance", int32_t(80), int32_t(20))));
    EXPECT_EQ(toner.balance(), 20);
    // Curve tables: the straight line is the identity in every channel.
    float tables[768];
    CXPresetCurves straight;
    straight.masterCurveTables(tables);
    EXPECT_NEAR(tables[0], 0.0f, 1e-5f);
    EXPECT_NEAR(tables[255], 1.0f, 1e-5f);
    EXPECT_NEAR(tables[256 + 128], 128.0f / 255.0f, 1e-3f);
    EXPECT_EQ(straight.combinedCurveTables(tables), kVXNoErr);
    EXPECT_NEAR(tables[512 + 64], 64.0f / 255.0f, 1e-3f);
}

TEST(CXFilterDataMembers, StoredStylesSelectTheirListEntry) {
    ShippedLists lists;
    VXPresetData sepia;
    sepia.setString(VXPreset::kNameKey, "Sepia");
    sepia.setInt("balance", 30);
    lists.add("BWTonerStylePresets", "Sepia", sepia);
    Member<CXFilterDataBlackWhite> bw;
    ASSERT_EQ(bw->presetCount(), 2);
    struct Case {
        const char* name;
        int index;
    };
    // "Sepia" is matched by name and selects index 0. "Selenium 9" is not in the list, so it goes
    // to the custom slot at index 1. The balance is the file's 70 in both cases, not the 30 of the
    // shipped entry.
    for (const Case& c : {Case{"Sepia", 0}, Case{"Selenium 9", 1}}) {
        Member<CXFilterDataBlackWhite> f;
        VXPresetData toner;
        toner.setString(VXPreset::kNameKey, c.name);
        toner.setInt("balance", 70);
        VXPresetData file;
        file.setInt("blackWhiteVersion", 8);
        file.setValue("tonerPreset", toner.dictionary());
        ASSERT_EQ(f->initWithPresetData(file.dictionary()), kVXNoErr);
        EXPECT_EQ(f->selectedPresetIndex(), c.index) << c.name;
        ASSERT_TRUE(f->toner());
        EXPECT_EQ(f->toner()->name(), c.name);
        // The file's own values either way.
        EXPECT_EQ(f->toner()->balance(), 70);
    }
}

// Sub-dictionaries of the wrong kind (a number, a string, an array) read as
// missing: each member ends as it would without the key, and nothing
// crashes.
TEST(CXFilterDataMembers, SubDictionariesOfTheWrongKindReadAsMissing) {
    // The texturizer cases look textures up while loading, so the collection must exist before the
    // first object is made.
    Textures textures;
    struct Case {
        int32_t id;
        const char* key;
        const char* versionKey; // an older generation's
        int version;
    };
    // A version is given where the key is read only in an older format: "photoFilterData" needs
    // version 7, and the texture name is looked up in the collection with version 1.
    const Case cases[] = {
        {16, "colorStyle", nullptr, 0},
        {26, "vintageStyle", nullptr, 0},
        {18, "positionPreset", nullptr, 0},
        {18, "color1", nullptr, 0},
        {18, "photoFilterData", "photoFilterVersion", 7},
        {19, "skinColor", nullptr, 0},
        {17, "dropperColor", nullptr, 0},
        {24, "curveComposite", nullptr, 0},
        {24, "curveBlue", nullptr, 0},
        {3, "tonerPreset", nullptr, 0},
        {25, "blendingOptions", nullptr, 0},
        {23, "textureFile", "texturizerVersion", 1},
        {23, "textureCategory", nullptr, 0},
        {1000, "blendingOptions", nullptr, 0},
    };
    const int32_t seven = 7;
    CFRef<CFNumberRef> number(CFNumberCreate(nullptr, kCFNumberSInt32Type, &seven));
    CFRef<CFArrayRef> array(CFArrayCreate(nullptr, nullptr, 0, &kCFTypeArrayCallBacks));
    // A string where a dictionary belongs; a texture name no texture has.
    const CFTypeRef wrong[] = {number.get(), CFSTR("Nowhere"), array.get()};
    // Each wrong value is loaded into one object while a second loads the same file without the
    // key. Comparing the two shows that the bad value was dropped, whatever that class's defaults
    // are.
    for (const Case& c : cases)
        for (CFTypeRef value : wrong) {
            CXFilterData* plain = CXFilterDataPresetFactory::newFilterData(c.id);
            CXFilterData* odd = CXFilterDataPresetFactory::newFilterData(c.id);
            ASSERT_TRUE(plain && odd) << c.id;
            VXPresetData without;
            if (c.versionKey) without.setInt(c.versionKey, c.version);
            VXPresetData file(without.dictionary());
            file.setValue(c.key, value);
            EXPECT_EQ(odd->initWithPresetData(file.dictionary()), kVXNoErr) << c.key;
            EXPECT_EQ(plain->initWithPresetData(without.dictionary()), kVXNoErr) << c.key;
            // Master opacity never compares equal; its blending options do.
            if (c.id != 1000) EXPECT_TRUE(odd->isEqual(plain)) << c.id << " " << c.key;
            // Compared separately because isEqual() does not cover them in each class, noise
            // reduction being one that leaves them out.
            EXPECT_TRUE(odd->getBlendOptions() == plain->getBlendOptions()) << c.key;
            odd->Release();
            plain->Release();
        }
}

TEST(CXFilterDataMembers, EverySavedMemberReadsBackEqual) {
    Textures textures;
    // Master opacity is missing from these ids because it never compares equal, even to its own
    // copy, so the check below could not hold for it.
    for (int32_t id :
         {2, 3, 4, 5, 6, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26}) {
        CXFilterData* a = CXFilterDataPresetFactory::newFilterData(id);
        CXFilterData* b = CXFilterDataPresetFactory::newFilterData(id);
        ASSERT_TRUE(a && b) << id;
        // Something other than the defaults where the member has it.
        a->setValue("strength", int32_t(33));
        a->setValue("amount", int32_t(44));
        a->setValue("brightness", int32_t(-12));
        a->setValue("brightness", -12.0f);
        // The saved dictionary is a temporary that lives until the end of this statement, so it is
        // still there for the whole load.
        ASSERT_EQ(b->initWithPresetData(a->presetData().get()), kVXNoErr) << id;
        EXPECT_TRUE(a->isEqual(b)) << id;
        EXPECT_FALSE(a->differs(b)) << id;
        a->Release();
        b->Release();
    }
}
