// The last browsed location kept by the settings: it survives a restart as
// a view location, and saved data that cannot be read leaves an empty one.
#include <gtest/gtest.h>

#include "brviewlocation.h"
#include "settingstesting.h"

using namespace sxtest;

// Stores a folder location through one settings object and reads it through another that reopen
// makes from the file's text. Then the stored value is replaced with unreadable bytes, and the
// location must still exist but have no type and no valid key. Each object lives in its own block,
// so it is gone before the next one reads the file.
TEST(SettingsBrowseLocation, TheLastLocationSurvivesARestartAndBrokenDataLeavesItEmpty) {
    removeStore();
    VXExploreKey key(QStringLiteral("2f9c"), VXExploreKey::kOriginCatalog, 1);
    key.setGuid(true);
    {
        std::unique_ptr<SXSettings> settings = reopen();
        BRViewLocation* location = settings->browseLastBrowsedLocation();
        ASSERT_NE(location, nullptr);
        EXPECT_EQ(location->locationType(), BRViewLocation::kNone);
        // Setting key and path is enough: the type was kNone before and reads as kFolder after the
        // restart.
        location->setKey(key);
        location->setPath(VXQtPath(QStringLiteral("/photos/2024"), true));
        ASSERT_EQ(settings->save(), kVXNoErr);
    }
    {
        std::unique_ptr<SXSettings> settings = reopen();
        BRViewLocation* location = settings->browseLastBrowsedLocation();
        EXPECT_EQ(location->locationType(), BRViewLocation::kFolder);
        EXPECT_EQ(location->key(), key);
        EXPECT_EQ(location->savedPath().toString(), QStringLiteral("/photos/2024"));
    }
    // One value is a property list cut off midway, the other no property list at all.
    for (const QByteArray& broken :
         {QByteArray("<plist><dict><key>Location"), QByteArray("\x01\x02garbage")}) {
        {
            KMFSettings store(iniPath(), QSettings::IniFormat);
            store.setValue(QStringLiteral("BrowseLastBrowsedPath"), broken);
            store.sync();
        }
        std::unique_ptr<SXSettings> settings = reopen();
        BRViewLocation* location = settings->browseLastBrowsedLocation();
        ASSERT_NE(location, nullptr);
        EXPECT_EQ(location->locationType(), BRViewLocation::kNone);
        EXPECT_FALSE(location->key().isValid());
    }
}
