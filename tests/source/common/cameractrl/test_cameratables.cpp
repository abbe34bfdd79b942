// The thirteen camera value tables as shipped, and one table's operations.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "SXCameraMgr.h"
#include "SXCameraSettings.h"
#include "vx/corefoundation/CFRef.h"

namespace {

// Looks each table up by its field name and compares the caption, the mode set and the row count,
// so a row added to or dropped from a shipped table shows here as a changed count.
TEST(CameraTables, EveryTableLoadsWithItsFieldNameModesAndRows) {
    SXCameraMgr* mgr = SXCameraMgr::instance();
    // The manager is one shared instance, so the test loads for itself and stops at a failure
    // instead of reading tables left by another test.
    ASSERT_EQ(mgr->loadCameraSettings(nullptr), 0);
    struct Row {
        const char* field;
        const char* name;
        // An empty set means no restriction, not "no mode": the quality table has {} and is
        // enabled in mode 77, while aperture with {3, 4, 5} is refused in mode 1.
        std::set<int32_t> modes;
        // Zero is a valid count: video_recording_size must load and be found although it has no
        // rows.
        int rows;
    };
    const Row rows[] = {
        {"ae_mode", "Mode", {}, 26},
        {"aperture", "Aperture", {3, 4, 5}, 93},
        {"auto_focus_mode", "Auto Focus Mode", {}, 4},
        {"", "", {}, 12},
        {"exposure_compensation", "Exposure Compensation", {1, 2, 3}, 47},
        {"iso_speed", "ISO Speed", {1, 2, 3, 4, 5}, 63},
        {"live_preview_af_mode", "Live View Focus Mode", {}, 6},
        {"quality", "Image Quality", {}, 113},
        {"save_to", "Save To", {}, 3},
        {"shooting_mode", "Shooting Mode", {}, 7},
        {"shutter_speed", "Shutter Speed", {2, 4}, 83},
        {"video_recording_size", "Video Recording Size", {}, 0},
        {"white_balance", "White Balance", {1, 2, 3, 4, 5}, 23},
    };
    for (const Row& r : rows) {
        SXCameraSettings* table = mgr->settingsFor(QString::fromLatin1(r.field));
        ASSERT_NE(table, nullptr) << r.field;
        EXPECT_EQ(table->name(), QString::fromLatin1(r.name)) << r.field;
        EXPECT_EQ(table->modes(), r.modes) << r.field;
        EXPECT_EQ(table->count(), r.rows) << r.field;
    }
}

// A row holds one text for each camera make, picked by the argument of displayText: 0 reads the
// canon column, 1 the nikon column. White balance 22 therefore reads "Manual" for 0 and "Preset 6"
// for 1.
TEST(CameraTables, RowsTextsAsShipped) {
    SXCameraMgr* mgr = SXCameraMgr::instance();
    ASSERT_EQ(mgr->loadCameraSettings(nullptr), 0);
    struct Row {
        const char* field;
        // This is the value the row is stored under, not its position: quality has 113 rows, yet
        // 221 is found.
        int32_t value;
        const char* canon;
        const char* nikon;
    };
    const Row rows[] = {
        {"ae_mode", 18, "", ""},
        {"ae_mode", 26, "Scene Intelligent Auto", "Scene Intelligent Auto"},
        {"aperture", 22, "5.6", "5.6"},
        {"shutter_speed", 2, "30\"", "30\""},
        {"shutter_speed", 24, "0\"7", "1/1.3"},
        {"shutter_speed", 29, "0\"3", "0\"3"},
        {"shutter_speed", 79, "1.5\"", "1.5\""},
        {"shutter_speed", 83, "x 1/200", "x 1/200"},
        {"white_balance", 1, "Auto", "Auto"},
        {"white_balance", 19, "", "Measure"},
        {"white_balance", 22, "Manual", "Preset 6"},
        {"live_preview_af_mode", 2, "Live Mode", "Normal Area"},
        {"quality", 139, "Small3", "Small3"},
        {"quality", 221, "Small JPG Basic", "Small JPG Basic"},
        {"iso_speed", 63, "80", "80"},
        {"exposure_compensation", 47, "-4.5", "-4.5"},
        {"", 7, "Set quality under 10.6 not suppored", "Set quality under 10.6 not suppored"},
    };
    for (const Row& r : rows) {
        SXCameraSetting* row = mgr->settingsFor(QString::fromLatin1(r.field))->byValue(r.value);
        ASSERT_NE(row, nullptr) << r.field << " " << r.value;
        // QString compares null and empty strings as equal, so an empty expectation accepts
        // either.
        EXPECT_EQ(row->displayText(0), QString::fromUtf8(r.canon)) << r.field << " " << r.value;
        EXPECT_EQ(row->displayText(1), QString::fromUtf8(r.nikon)) << r.field << " " << r.value;
        EXPECT_EQ(row->displayText(2), QString()) << "an unknown make shows nothing";
    }
}

// The offered list is 22, the string "22", 14 and 999. The string is no number and 999 is not in
// the table, so two rows remain, 5.6 and then 2.8, in the order offered.
TEST(CameraTables, FilteredByKeepsTheOfferedOrderAndSkipsUnknownValues) {
    SXCameraMgr* mgr = SXCameraMgr::instance();
    ASSERT_EQ(mgr->loadCameraSettings(nullptr), 0);
    SXCameraSettings* aperture = mgr->settingsFor(QStringLiteral("aperture"));
    int32_t values[] = {22, 14, 999};
    CFRef<CFNumberRef> n0(CFNumberCreate(nullptr, kCFNumberSInt32Type, &values[0]));
    CFRef<CFNumberRef> n1(CFNumberCreate(nullptr, kCFNumberSInt32Type, &values[1]));
    CFRef<CFNumberRef> n2(CFNumberCreate(nullptr, kCFNumberSInt32Type, &values[2]));
    CFRef<CFStringRef> odd(VXCFStringCreateFromStd("22"));
    const void* items[] = {n0.get(), odd.get(), n1.get(), n2.get()};
    // The count must match the items above. The type callbacks make the array retain its elements.
    CFRef<CFArrayRef> offered(CFArrayCreate(nullptr, items, 4, &kCFTypeArrayCallBacks));
    SXCameraSettingsOwner filtered(aperture->filteredBy(offered.get()));
    ASSERT_EQ(filtered.get()->count(), 2);
    EXPECT_EQ(filtered.get()->at(0)->displayText(0), QStringLiteral("5.6"));
    EXPECT_EQ(filtered.get()->at(1)->displayText(0), QStringLiteral("2.8"));
    // An index one past the last row gives null, so callers can test the result.
    EXPECT_EQ(filtered.get()->at(2), nullptr);
    // Filtering narrows the rows but keeps the mode set, so the mode checks answer as they do for
    // the full table.
    EXPECT_EQ(filtered.get()->modes(), aperture->modes());
    EXPECT_TRUE(filtered.get()->isEnabledInMode(3));
    EXPECT_FALSE(filtered.get()->isEnabledInMode(1));
    EXPECT_TRUE(mgr->settingsFor(QStringLiteral("quality"))->isEnabledInMode(77));

    // Two rows of one value: the later is found by value, both stay listed.
    SXCameraSettingsOwner table(new SXCameraSettings);
    SXCameraSettingOwner a(new SXCameraSetting), b(new SXCameraSetting);
    CFRef<CFMutableDictionaryRef> rowA(CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                                 &kCFTypeDictionaryValueCallBacks));
    a.get()->load(rowA.get()); // no "value": 0, no text
    // Loading the same empty dictionary gives b the value 0 as well, which makes the duplicate.
    b.get()->load(rowA.get());
    table.get()->add(a.get());
    table.get()->add(b.get());
    EXPECT_EQ(table.get()->count(), 2);
    EXPECT_EQ(table.get()->byValue(0), b.get());
    EXPECT_EQ(a.get()->displayText(0), QString());
}

TEST(CameraTables, ATableThatDoesNotLoadStopsLoadingWithItsCode) {
    // The shipped tables copied to a folder, then one of them missing or
    // spoilt: the loading (and with it the window's start-up) fails with
    // that table's code.
    const QString dir = QString::fromLocal8Bit(qgetenv("SCALORA_TEST_TMP")) + QStringLiteral("/tables/");
    QDir().mkpath(dir);
    for (const QString& name : QDir(QStringLiteral(":/CameraTables")).entryList())
        ASSERT_TRUE(QFile::copy(QStringLiteral(":/CameraTables/") + name, dir + name));
    SXCameraMgr* mgr = SXCameraMgr::instance();
    mgr->setTableFolder(dir);
    // The untouched copy has to load first; otherwise the failures below could not be put down to
    // the one changed table.
    EXPECT_EQ(mgr->loadCameraTables(), 0);
    struct Row {
        const char* content; // null: the file is missing
        VXResult code;
    };
    // A missing file has a code of its own, while unparsable text and a well-formed list with an
    // array at its root share the other one.
    for (Row r : {Row{nullptr, kVXErrFileOpen}, Row{"not a property list", kVXErrNoMemory},
                  Row{"<?xml version=\"1.0\"?><plist version=\"1.0\"><array/></plist>", kVXErrNoMemory}}) {
        // Removing comes first because copies from Qt resources are usually read-only and could
        // not be opened for writing. For the null row this is the whole preparation.
        QFile::remove(dir + QStringLiteral("ISOSpeedValues.plist"));
        if (r.content) {
            // The file object ends with this block, which flushes and closes it before the tables
            // are loaded again.
            QFile f(dir + QStringLiteral("ISOSpeedValues.plist"));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(r.content);
        }
        EXPECT_EQ(mgr->loadCameraTables(), r.code) << (r.content ? r.content : "missing");
    }
    // The folder setting lives in the shared manager, so it is put back and reloaded for whatever
    // test runs next.
    mgr->setTableFolder(QString::fromLatin1(SXCameraSettings::kTableFolder));
    EXPECT_EQ(mgr->loadCameraTables(), 0);
}

} // namespace
