// The preferences wrapper answers its fixed keys through the shared
// settings object, refuses others with 1009, and writes all held values only
// where its table says so.
#include <gtest/gtest.h>

#include "settingstesting.h"
#include "sxsettingswrapper.h"

using namespace sxtest;

namespace {

// Exercises the wrapper against the one shared settings object, which the fixture neither creates
// nor deletes, so held values carry over from test to test. Whether a setter wrote everything is
// seen indirectly: a test first changes the held BrowseSortType, calls the wrapper, and then looks
// whether that unrelated value has reached the store. Success is 0, and a refused call shows in
// its return code.
class SettingsWrapper : public ::testing::Test {
protected:
    // Saving first brings the store level with whatever earlier tests left held, so a difference
    // seen later comes from the test itself.
    void SetUp() override {
        settings = SXSettings::sharedInstance();
        settings->save();
    }
    // Whether the held value has reached the store (writeAll ran).
    QVariant stored(const char* key) const { return settings->store()->value(QString::fromLatin1(key)); }

    SXSettings* settings = nullptr;
    SXSettingsWrapper wrapper;
};

} // namespace

TEST_F(SettingsWrapper, IntegerPreferences) {
    struct Case {
        const char* preference;
        const char* storeKey;
        int32_t value;
        bool readable;
        bool writesAll;
    };
    const Case cases[] = {
        {VXPreferenceKeys::kMigration10StartedKey, "ES10MigrateStarted", 11, true, true},
        {VXPreferenceKeys::kMigration10FinishedKey, "ES10MigrateFinished", 12, true, true},
        {VXPreferenceKeys::kNimbrelFirstRun, "NimbrelFirstRun", 13, true, true},
        {VXPreferenceKeys::kPresetBrowserViewMode, "PresetBrowserViewMode", 14, true, true},
        {VXPreferenceKeys::kLastBrowserColumnMode, "LastBrowserColumnMode", 15, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.preference);
        settings->setBrowseSortType(100 + c.value); // another held value, to see writeAll
        EXPECT_EQ(wrapper.setIntValue(QString::fromLatin1(c.preference), c.value), 0);
        // The sort values differ by row, 111 to 115, so a match cannot stem from an earlier row.
        // In the last row the store must still lack 115, because that setter does not write.
        EXPECT_EQ(stored("BrowseSortType").toInt() == 100 + c.value, c.writesAll);
        int32_t out = 0;
        EXPECT_EQ(wrapper.intValue(QString::fromLatin1(c.preference), &out), c.readable ? 0 : 1009);
        // A refused read sets the output to -1; it does not leave the 0 from above.
        EXPECT_EQ(out, c.readable ? c.value : -1);
        // Needed for the row whose setter only holds its value: without this call that value would
        // not be in the store for the next check.
        settings->writeAll();
        EXPECT_EQ(stored(c.storeKey).toInt(), c.value);
    }
}

TEST_F(SettingsWrapper, TextPreferences) {
    struct Case {
        const char* preference;
        const char* storeKey;
        bool writesAll;
    };
    // The order matters: the row that does not write comes first, so that a later row's write
    // carries its "value-1" into the store for the check after the loop.
    const Case cases[] = {
        {VXPreferenceKeys::kLastPresetExportPath, "LastPresetExportPath", false},
        {VXPreferenceKeys::kEffectsModuleTabNameSelected, "EffectsModuleTabNameSelected", true},
        {VXPreferenceKeys::kNimbrelUserID, "NimbrelUserID", true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.preference);
        const QString value = QStringLiteral("value-%1").arg(++n);
        settings->setBrowseSortType(200 + n);
        EXPECT_EQ(wrapper.setStringValue(QString::fromLatin1(c.preference), value), 0);
        EXPECT_EQ(stored("BrowseSortType").toInt() == 200 + n, c.writesAll);
        EXPECT_EQ(stored(c.storeKey).toString() == value, c.writesAll);
        QString out;
        // Reads the held value, so it succeeds even in the row where the store does not have the
        // text yet.
        EXPECT_EQ(wrapper.stringValue(QString::fromLatin1(c.preference), &out), 0);
        EXPECT_EQ(out, value);
    }
    // The last preset export path reached the store with a later writeAll.
    EXPECT_EQ(stored("LastPresetExportPath").toString(), QStringLiteral("value-1"));
}

TEST_F(SettingsWrapper, CatalogKeyPreferencesAreStoredUnderTheirOwnName) {
    for (const char* preference :
         {VXPreferenceKeys::kPhotoSettingsSaveCategory, VXPreferenceKeys::kResizeSettingsSaveCategory}) {
        SCOPED_TRACE(preference);
        // Starts as a usable key to show that reading an unset preference succeeds and overwrites
        // the output with an invalid key.
        VXExploreKey out(QStringLiteral("untouched"));
        EXPECT_EQ(wrapper.keyValue(QString::fromLatin1(preference), &out), 0);
        EXPECT_FALSE(out.isValid());
        const VXExploreKey key(QStringLiteral("category-7"), 0, 3);
        EXPECT_EQ(wrapper.setKeyValue(QString::fromLatin1(preference), key), 0);
        // The preference name itself is the store key here, and the value is in the store without
        // a writeAll() from the test.
        EXPECT_EQ(VXExploreKey::fromVariant(stored(preference)), key);
        EXPECT_EQ(wrapper.keyValue(QString::fromLatin1(preference), &out), 0);
        EXPECT_EQ(out, key);
    }
    EXPECT_EQ(settings->resizeSettingsSaveCategory(), VXExploreKey(QStringLiteral("category-7"), 0, 3));
}

TEST_F(SettingsWrapper, UnknownKeysAndUnsupportedOperations) {
    // The last key is the store name ES10MigrateStarted in lower case: names must match exactly,
    // case included.
    for (const QString& key :
         {QString(), QStringLiteral("NoSuchPreference"), QStringLiteral("es10migratestarted")}) {
        SCOPED_TRACE(key.toStdString());
        int32_t i = 5;
        QString text = QStringLiteral("x");
        VXExploreKey k(QStringLiteral("kept"));
        EXPECT_EQ(wrapper.intValue(key, &i), 1009);
        // The three getters fail differently: the integer becomes -1, the text is emptied, and the
        // catalog key keeps its old value.
        EXPECT_EQ(i, -1);
        EXPECT_EQ(wrapper.stringValue(key, &text), 1009);
        EXPECT_TRUE(text.isEmpty());
        EXPECT_EQ(wrapper.keyValue(key, &k), 1009);
        EXPECT_EQ(k, VXExploreKey(QStringLiteral("kept")));
        EXPECT_EQ(wrapper.setIntValue(key, 1), 1009);
        EXPECT_EQ(wrapper.setStringValue(key, QStringLiteral("v")), 1009);
        EXPECT_EQ(wrapper.setKeyValue(key, VXExploreKey(QStringLiteral("v"))), 1009);
    }
    EXPECT_EQ(wrapper.reservedOperation1(), 1025);
    EXPECT_EQ(wrapper.reservedOperation2(), 1025);
    // A wrapper handed out and deleted leaves the shared object alone.
    IVXPreferences* handedOut = new SXSettingsWrapper();
    // Deleted through the interface pointer, which relies on a virtual destructor in
    // IVXPreferences.
    delete handedOut;
    EXPECT_EQ(SXSettings::sharedInstance(), settings);
}
