// The curve-preset mix-in: the stock looks read from the program's preset
// files into a combo in key order, the lookup of the entry whose four curves
// equal a curve set, the release of the entries' curves, and a record
// copied into a bundle's curve set.

#include <QSignalSpy>

#include <gtest/gtest.h>

#include "vx/framework/VXCoreStackBundleCurvesData.h"
#include "vx/widgets/TessolControls.h"
#include "vxcorestackpanecurvesdata.h"

namespace {

using Curves = VXCoreStackPaneCurvesData::CurvesData;

// A concrete mix-in with a combo box of its own. The flag picks the list: false keeps the base
// class's folder and presets, true swaps in the cross-process ones. Both overrides test the same
// flag, so folder and list cannot part.
class Looks : public VXCoreStackPaneCurvesData {
public:
    explicit Looks(bool cross = false) : mCross(cross) {}
    TessolComboBox* colorComboBox() const override { return const_cast<TessolComboBox*>(&combo); }
    QString presetFolder() const override {
        return mCross ? QString::fromLatin1(kCrossProcessCurvePresetFolder)
                      : VXCoreStackPaneCurvesData::presetFolder();
    }
    QMap<QString, QString> presetList() const override {
        return mCross ? VXCrossProcessCurvePresets() : VXCoreStackPaneCurvesData::presetList();
    }
    // The curves are released here rather than in a base destructor: by then the combo member
    // would be gone and colorComboBox() would no longer resolve to this class.
    ~Looks() override { clearCurvesData(); }
    TessolComboBox combo;

private:
    bool mCross;
};

Curves at(const Looks& looks, const char* text) {
    // findText compares whole texts by default, so "Blue" does not land on "Blue Strong".
    return VXCoreStackPaneCurvesData::curvesDataAt(&looks.combo, looks.combo.findText(QLatin1String(text)));
}

} // namespace

TEST(CurvesData, TheFillListsTheLooksInKeyOrderQuietly) {
    struct Case {
        bool cross;
        QStringList texts;
    };
    const Case cases[] = {
        {false,
         {"Cool", "Earth", "Iris", "Lavender", "Oatmeal", "Ocean", "Slurpee", "Split Pea", "Teal", "Warm"}},
        {true, {"Blue", "Blue Strong", "Green", "Green Strong", "Yellow", "Yellow Strong"}},
    };
    for (const Case& c : cases) {
        Looks looks(c.cross);
        // Both spies listen before the fill. A QComboBox reports a new current index when the
        // first item goes into an empty list, so a quiet fill has to block the signals and, as
        // checked last, unblock them again.
        QSignalSpy changed(&looks.combo, qOverload<int>(&QComboBox::currentIndexChanged));
        QSignalSpy highlighted(&looks.combo, qOverload<int>(&QComboBox::highlighted));
        looks.fillColorComboBox();
        QStringList texts;
        for (int i = 0; i < looks.combo.count(); ++i) {
            texts << looks.combo.itemText(i);
            EXPECT_FALSE(looks.combo.itemIcon(i).isNull());
            EXPECT_TRUE(VXCoreStackPaneCurvesData::curvesDataAt(&looks.combo, i).complete());
        }
        EXPECT_EQ(c.texts, texts);
        // The popup has room for all rows without scrolling: 10 for the first list, 6 for the
        // second.
        EXPECT_EQ(c.texts.size(), looks.combo.maxVisibleItems());
        EXPECT_EQ(QSize(16, 16), looks.combo.iconSize());
        EXPECT_EQ(0, looks.combo.currentIndex());
        EXPECT_TRUE(changed.isEmpty());
        EXPECT_TRUE(highlighted.isEmpty());
        EXPECT_FALSE(looks.combo.signalsBlocked());
    }
}

// The files hold the looks as drawn: points in grid units, y down.
TEST(CurvesData, ThePresetFilesHoldTheLooksCurves) {
    Looks looks, cross(true);
    looks.fillColorComboBox();
    cross.fillColorComboBox();
    const Curves cool = at(looks, "Cool"), warm = at(looks, "Warm");
    ASSERT_TRUE(cool.complete() && warm.complete());
    const VXBezierCurve::Point p = cool.blue->controlPoint(0);
    // Values out of 255 are scaled to the 209-unit grid: x is 2 / 255 * 209 = 1.64 and y is 203 /
    // 255 * 209 = 166.38. With y down, that point lies about a fifth of the way up.
    EXPECT_NEAR(2.0 / 255 * 209, p.x, 1e-3);
    EXPECT_NEAR(203.0 / 255 * 209, p.y, 1e-3);
    EXPECT_EQ(10, cool.blue->selectedControlPoint());
    EXPECT_TRUE(cool.composite->isIdentity() && cool.red->isIdentity() && cool.green->isIdentity());
    EXPECT_TRUE(*cool.blue == *warm.blue);
    EXPECT_FALSE(*cool.red == *warm.red);
    // Every stored curve carries its own type.
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ(t, warm.at(t)->type());

    const Curves yellow = at(cross, "Yellow"), blueStrong = at(cross, "Blue Strong"),
                 yellowStrong = at(cross, "Yellow Strong");
    EXPECT_TRUE(yellow.composite->isIdentity() && yellow.red->isIdentity() && yellow.green->isIdentity());
    EXPECT_FALSE(yellow.blue->isIdentity());
    EXPECT_TRUE(*blueStrong.red == *yellowStrong.red && *blueStrong.green == *yellowStrong.green);
    EXPECT_FALSE(*blueStrong.blue == *yellowStrong.blue);
    // "Blue"'s red curve starts in slot 1 (its slot 0 is empty).
    EXPECT_TRUE(at(cross, "Blue").red->controlPoint(0).empty());
}

TEST(CurvesData, TheLookupFindsTheEntryWithAllFourCurves) {
    Looks looks;
    looks.fillColorComboBox();
    // "Cool" shares Warm's blue curve but not its red one.
    EXPECT_EQ(9, looks.findCurvesIndex(at(looks, "Warm")));
    EXPECT_EQ(2, looks.findCurvesIndex(at(looks, "Iris")));

    VXCoreStackBundleCurvesData set;
    // A new set holds four straight curves and no listed look does, so nothing matches.
    EXPECT_EQ(-1, looks.findCurvesIndex(VXCoreStackPaneCurvesData::curvesDataOf(&set)));
    VXCoreStackPaneCurvesData::applyCurvesData(at(looks, "Ocean"), &set, nullptr);
    EXPECT_EQ(5, looks.findCurvesIndex(VXCoreStackPaneCurvesData::curvesDataOf(&set)));
    // One point moved: no look.
    VXBezierCurve* green = set.curve(2);
    const VXBezierCurve::Point p = green->controlPoint(0);
    // One grid unit out of 209 is enough to lose the match. The edit is made on the set's own
    // copy, so the list's "Ocean" is not changed by it.
    green->setControlPoint(0, p.x, p.y - 1);
    EXPECT_EQ(-1, looks.findCurvesIndex(VXCoreStackPaneCurvesData::curvesDataOf(&set)));
    // Incomplete records find nothing.
    EXPECT_EQ(-1, looks.findCurvesIndex(Curves{}));
}

TEST(CurvesData, ApplyingARecordStoresCopiesAndHandsThemToTheFilter) {
    Looks looks;
    looks.fillColorComboBox();
    const Curves teal = at(looks, "Teal");
    VXCoreStackBundleCurvesData set;
    Curves handed;
    // The handler gets bare pointers, so it takes a reference to each curve to keep them valid for
    // the checks after the call.
    VXCoreStackPaneCurvesData::applyCurvesData(teal, &set, [&](const Curves& c) {
        handed = c;
        for (int t = 0; t < 4; ++t)
            c.at(t)->AddRef();
    });
    for (int t = 0; t < 4; ++t) {
        EXPECT_NE(teal.at(t), set.curve(t)) << t;
        EXPECT_TRUE(*teal.at(t) == *set.curve(t)) << t;
        EXPECT_EQ(t, set.curve(t)->type());
        EXPECT_EQ(set.curve(t), handed.at(t)) << t;
        // The set's reference and ours: the copy's own was given up.
        EXPECT_EQ(1, handed.at(t)->Release()) << t;
    }
    // A record without curves gives identities.
    VXCoreStackPaneCurvesData::applyCurvesData(Curves{}, &set, nullptr);
    // The set still held Teal, so the empty record has to replace all four curves, not skip them.
    EXPECT_TRUE(set.curvesAreIdentity());
}

TEST(CurvesData, ClearingReleasesEachCurveOnceAndEmptiesTheRecords) {
    Looks looks;
    looks.fillColorComboBox();
    std::vector<VXBezierCurve*> curves;
    for (int i = 0; i < looks.combo.count(); ++i) {
        const Curves c = VXCoreStackPaneCurvesData::curvesDataAt(&looks.combo, i);
        for (int t = 0; t < 4; ++t) {
            // The extra reference keeps each curve alive past the clear. Its count goes from 2 to
            // 1 there, so the Release below must return 0. A missed release would leave 1, and so
            // would a curve shared by two entries.
            c.at(t)->AddRef();
            curves.push_back(c.at(t));
        }
    }
    // The result counts entries, not the 40 curves released, so a clear that finds emptied records
    // returns 10 as well.
    EXPECT_EQ(10, VXCoreStackPaneCurvesData::clearCurvesData(&looks.combo));
    for (VXBezierCurve* c : curves)
        EXPECT_EQ(0, c->Release());
    for (int i = 0; i < looks.combo.count(); ++i) {
        EXPECT_FALSE(VXCoreStackPaneCurvesData::curvesDataAt(&looks.combo, i).composite);
        EXPECT_FALSE(looks.combo.itemText(i).isEmpty());
    }
    // A second clear (the destructor's) finds nothing to release.
    EXPECT_EQ(10, VXCoreStackPaneCurvesData::clearCurvesData(&looks.combo));
}

TEST(CurvesData, TheRecordTypeIsRegisteredOnceUnderItsName) {
    const int id = VXCoreStackPaneCurvesData::curvesDataTypeId();
    EXPECT_EQ(id, VXCoreStackPaneCurvesData::curvesDataTypeId());
    // QMetaType finds the name only once the type is registered, so the id is asked for first.
    EXPECT_EQ(id, QMetaType::type("VXCoreStackPaneCurvesData::CurvesData"));
    QComboBox plain;
    plain.addItem(QStringLiteral("x"), QStringLiteral("not a record"));
    // User data of another type gives an empty record instead of a misread one.
    EXPECT_FALSE(VXCoreStackPaneCurvesData::curvesDataAt(&plain, 0).composite);
}
