// The previous generation's settings reader: it reads a second INI file (the
// previous generation's store) and, on apply, carries its values into the
// current settings with the rules of the migration.
#include <gtest/gtest.h>

#include "vx/framework/VXQtPathUtils.h"
#include "vx/widgets/VXTheme.h"

#include "settingstesting.h"
#include "sxreadprevioussettings.h"

using namespace sxtest;

namespace {

// The reader finds its file by this name, so the stores written here must use it exactly; it is
// also part of the previous default cache path checked below.
const QString kPreviousName = QStringLiteral("Scalora 2021");

// Gives the saved form of a bookmark, which is how the previous store keeps its folders. The bytes
// are taken before Release() gives up the reference, and a failed create (any result but 0) gives
// an empty array. The tests do not create the folders they name, so they count on bookmarks to
// paths that may not exist.
QByteArray bookmarkBytes(const QString& path) {
    VXBookmark* b = nullptr;
    if (VXBookmark::create(path, true, &b) != 0) return QByteArray();
    QByteArray bytes = b->save();
    b->Release();
    return bytes;
}

// Writes the previous generation's store with QSettings itself, as that
// version did.
void writePreviousStore(const std::function<void(QSettings&)>& fill) {
    // The order matters. The old file goes first, then the folder is made sure of, and clear()
    // drops values that QSettings may still share in memory for this path. The sync() at the end
    // puts the text on disk before a reader opens it.
    removeStore(kPreviousName);
    QDir().mkpath(configDir());
    QSettings previous(iniPath(kPreviousName), QSettings::IniFormat);
    previous.clear();
    fill(previous);
    previous.sync();
}

} // namespace

TEST(SettingsPreviousVersion, NoPreviousFileMeansNoReader) {
    removeStore(kPreviousName);
    EXPECT_EQ(SXReadPreviousSettings::sharedInstance(), nullptr);
    // Starts as true so that the false expected below must come from the call.
    bool available = true;
    SXReadPreviousSettings::isAvailable(&available);
    EXPECT_FALSE(available);
}

TEST(SettingsPreviousVersion, ImportsFromTheSecondIniFile) {
    removeStore();
    // Lies outside the product's data folder, so the path is carried over; the test of the rules
    // below covers a path inside it.
    const QString otherDrive = QStringLiteral("/mnt/photos-drive/cache");
    writePreviousStore([&](QSettings& p) {
        p.setValue("ScrollingControls", 2);
        p.setValue("PreviewBackgroundColor", QColor(9, 8, 7));
        p.setValue("AccentColor", "#ff8800");
        p.setValue("CheckForUpdatesOnLaunch", false);
        p.setValue("ShowDocEditOptions", false);
        p.setValue("LightroomFileType", 3);
        p.setValue("LightroomBitDepth", 8);
        p.setValue("ProcessIn16Bit", false);
        p.setValue("BrowseDiskCacheSize", 1234);
        p.setValue("LastBrowsedTab", "Albums");
        p.setValue("BrowseDiskCacheLocation", bookmarkBytes(QStringLiteral("/var/old-cache")));
        p.setValue("MemoryCachePath", bookmarkBytes(otherDrive));
        p.setValue("SourcesToHide", QStringList{"Dropbox", "OneDrive"});
        p.setValue("PictavoImagesize", "Large");
        p.setValue("Language", "German");
        p.setValue("GroupRawPlusJpg", true);
        p.setValue("NimbrelLastCheckIdx", "idx-5");
        p.beginGroup("ShowFirstRun");
        p.setValue("ShowFirstRunEdit", false);
        p.endGroup();
    });

    // apply() takes no target: the values arrive in this shared object, which is why it is the one
    // saved afterwards.
    SXSettings* settings = SXSettings::sharedInstance();
    bool available = false;
    SXReadPreviousSettings::isAvailable(&available);
    ASSERT_TRUE(available);
    SXReadPreviousSettings* reader = SXReadPreviousSettings::sharedInstance();
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->previousStore()->fileName(), iniPath(kPreviousName));
    EXPECT_EQ(reader->previousBrowseCacheLocation().toString(), QStringLiteral("/var/old-cache"));
    // This default is derived from the previous product's name and does not depend on the location
    // stored in the file, which the line above checks.
    EXPECT_TRUE(reader->previousDefaultBrowseCacheLocation().toString().endsWith(
        QStringLiteral("/Varnel/Scalora 2021/BrowzelCache")));

    reader->apply();
    // apply() alone is not taken as proof that anything was stored: the values are saved and then
    // read through a reopened object.
    ASSERT_EQ(settings->save(), 0);
    auto s = reopen();
    EXPECT_EQ(s->scrollingControls(), 2);
    EXPECT_EQ(s->previewBackgroundColor(), QColor(9, 8, 7));
    // The colour was stored as the text "#ff8800", which must be parsed into red 0xff, green 0x88
    // and blue 0x00.
    EXPECT_EQ(s->accentColor(), QColor(0xff, 0x88, 0x00));
    EXPECT_FALSE(s->checkForUpdatesOnLaunch());
    EXPECT_FALSE(s->showDocEditOptions());
    // The previous store has no DocEditOptions, so the default data is expected although
    // ShowDocEditOptions itself was carried over.
    EXPECT_EQ(s->docEditOptionsData(), SXSettings::defaultDocEditOptionsData());
    EXPECT_EQ(s->lightroomFileType(), 3);
    EXPECT_EQ(s->lightroomBitDepth(), 8);
    // The previous store says false, yet the result must be true: this value is not carried over.
    // The last tab behaves alike, where "Albums" gives "Browse".
    EXPECT_TRUE(s->processIn16Bit());
    EXPECT_EQ(s->browseDiskCacheSize(), 1234);
    EXPECT_EQ(s->lastBrowsedTab(), QStringLiteral("Browse"));
    EXPECT_EQ(s->browseDiskCacheLocation().toString(), QStringLiteral("/var/old-cache"));
    ASSERT_NE(s->memoryCachePath(), nullptr);
    EXPECT_EQ(s->memoryCachePath()->path(), otherDrive);
    EXPECT_EQ(s->sourcesToHide(), QStringList({QStringLiteral("Dropbox"), QStringLiteral("OneDrive")}));
    EXPECT_EQ(s->pictavoImagesize(), QStringLiteral("Large"));
    EXPECT_EQ(s->language(), QLocale::German);
    EXPECT_TRUE(s->groupRawPlusJpg());
    EXPECT_EQ(s->nimbrelLastCheckIdx(), QStringLiteral("idx-5"));
    EXPECT_FALSE(s->showFirstRunEdit());
    // Only the Edit flag was in the previous group; a flag missing there must read as true and not
    // follow its neighbour.
    EXPECT_TRUE(s->showFirstRunBrowse());
    // The previous store is only read.
    EXPECT_EQ(QSettings(iniPath(kPreviousName), QSettings::IniFormat).value("LastBrowsedTab").toString(),
              QStringLiteral("Albums"));
}

// Rules of the carry-over that do not copy a value as it is.
TEST(SettingsPreviousVersion, CarryOverRules) {
    // Each case fills a previous store and then looks at the current settings straight after
    // apply(), with no save in between. The lambdas hold dataFolder by reference, which is valid
    // because they run only inside this function.
    struct Case {
        const char* name;
        std::function<void(QSettings&)> previous;
        std::function<void(SXSettings&)> check;
    };
    const QString dataFolder =
        VXQtPathUtils::getUserAppDataPathForProduct(QStringLiteral("Scalora"), QString(), false).toString();
    const Case cases[] = {
        {"memory cache inside this product's data folder stays behind",
         [&](QSettings& p) {
             // With the data folder D, the previous path D/cache is not taken over and the setting
             // reads D itself.
             p.setValue("MemoryCachePath", bookmarkBytes(dataFolder + QStringLiteral("/cache")));
         },
         [&](SXSettings& s) { EXPECT_EQ(s.memoryCachePath()->path(), dataFolder); }},
        {"a folder whose name only starts like the data folder is carried over",
         [&](QSettings& p) {
             // D2/cache begins with the same text as D but is another folder. The test for
             // "inside" must therefore respect the folder boundary; a plain prefix comparison
             // would wrongly leave this path behind.
             p.setValue("MemoryCachePath", bookmarkBytes(dataFolder + QStringLiteral("2/cache")));
         },
         [&](SXSettings& s) {
             EXPECT_EQ(s.memoryCachePath()->path(), dataFolder + QStringLiteral("2/cache"));
         }},
        {"no browse cache location gives the current default",
         [](QSettings& p) { p.setValue("BrowseDiskCacheSize", 10); },
         [](SXSettings& s) { EXPECT_EQ(s.browseDiskCacheLocation(), s.defaultBrowseDiskCacheLocation()); }},
        {"a language name that is no language gives the system's language",
         [](QSettings& p) { p.setValue("Language", "Klingonish"); },
         [](SXSettings& s) {
             // Written when the system's language is an interface language,
             // left unset (reading as the system's) otherwise.
             const QString stored = s.store()->value("Language").toString();
             EXPECT_TRUE(stored.isEmpty() ||
                         stored == QLocale::languageToString(QLocale::system().language()))
                 << stored.toStdString();
         }},
        {"document edit options of the previous version are copied",
         [](QSettings& p) {
             p.setValue("DocEditOptions",
                        QByteArray("<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>"
                                   "<key>bit_depth</key><integer>8</integer></dict></plist>"));
         },
         [](SXSettings& s) { EXPECT_TRUE(s.docEditOptionsData().contains("<integer>8</integer>")); }},
        {"mistyped previous values give the previous defaults",
         [](QSettings& p) {
             // Neither text converts to its type. A plain toInt() of "sixteen" would give 0, so
             // the reader has to notice the failed conversion to arrive at 16.
             p.setValue("LightroomBitDepth", "sixteen");
             p.setValue("PreviewBackgroundColor", "nocolour");
         },
         [](SXSettings& s) {
             EXPECT_EQ(s.lightroomBitDepth(), 16);
             EXPECT_EQ(s.previewBackgroundColor(), VXTheme::BACKGROUND_COLOR);
         }},
    };
    SXSettings* settings = SXSettings::sharedInstance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writePreviousStore(c.previous);
        // The shared settings live on from case to case, so the values carried over by the case
        // before are cleared first.
        settings->resetAll();
        // The new store must already be written at this point. The call that follows has to build
        // a new reader and not hand back the deleted one.
        delete SXReadPreviousSettings::sharedInstance(); // a fresh reader reads the new file
        SXReadPreviousSettings* reader = SXReadPreviousSettings::sharedInstance();
        ASSERT_NE(reader, nullptr);
        reader->apply();
        // The first two checks dereference this pointer, so a null must stop the test before they
        // run.
        ASSERT_NE(settings->memoryCachePath(), nullptr);
        c.check(*settings);
    }
}

// A previous generation's file as that version left it (hand-written text,
// not produced by this code): the values the reader carries over arrive, the
// others stay as they were.
TEST(SettingsPreviousVersion, ImportsAPreviousGenerationFile) {
    removeStore();
    removeStore(kPreviousName);
    // The variable must name the root of the source tree. If it is unset the path starts at
    // /tests, and the check for an empty fixture ends the test there.
    const QByteArray fixture = readFile(qEnvironmentVariable("SCALORA_SOURCE_DIR") +
                                        QStringLiteral("/tests/fixtures/settings/previous-generation.ini"));
    ASSERT_FALSE(fixture.isEmpty());
    // The bytes go in unchanged and not through QSettings, so the reader has to cope with the text
    // as it stands in the fixture.
    writeFile(iniPath(kPreviousName), fixture);

    SXSettings* settings = SXSettings::sharedInstance();
    // A reader left by an earlier test would still belong to that test's store. Should there be
    // none and no new one be made, deleting null does nothing.
    delete SXReadPreviousSettings::sharedInstance();
    SXReadPreviousSettings* reader = SXReadPreviousSettings::sharedInstance();
    ASSERT_NE(reader, nullptr);
    reader->apply();
    ASSERT_EQ(settings->save(), 0);

    auto s = reopen();
    EXPECT_EQ(s->scrollingControls(), 1);
    EXPECT_EQ(s->previewBackgroundColor(), QColor(0x14, 0x14, 0x14));
    EXPECT_EQ(s->accentColor(), QColor(0x3c, 0xb3, 0x71));
    EXPECT_FALSE(s->showDocEditOptions());
    EXPECT_FALSE(s->writeNonDestructiveSidecars());
    EXPECT_FALSE(s->applyLensCorrectionToRaw());
    // These numbers are the ones the round-trip file translates: colour space 2 is written there
    // as ProPhotoRGB, file type 2 as TIFF and units 2 as cm.
    EXPECT_EQ(s->lightroomColorspace(), 2);
    EXPECT_EQ(s->lightroomFileType(), 2);
    EXPECT_EQ(s->lightroomResolution(), 240);
    EXPECT_EQ(s->lightroomResolutionUnits(), 2);
    EXPECT_FALSE(s->lightroomStackWithOriginal());
    EXPECT_DOUBLE_EQ(s->vxImageCacheMemoryPercent(), 55.5);
    EXPECT_EQ(s->maxVRAMUsageHintPercent(), 60);
    EXPECT_TRUE(s->processIn16Bit());
    EXPECT_EQ(s->browseDiskCacheSize(), 2500);
    EXPECT_EQ(s->lastBrowsedTab(), QStringLiteral("Browse"));
    EXPECT_EQ(s->sourcesToHide(), QStringList{QStringLiteral("Dropbox")});
    EXPECT_EQ(s->pictavoImagesize(), QStringLiteral("Small"));
    EXPECT_EQ(s->language(), QLocale::Japanese);
    EXPECT_FALSE(s->fastPanning());
    EXPECT_TRUE(s->nimbrelSyncPairs());
    // The three flags do not share one value, so a reader that gave them all the same state would
    // fail.
    EXPECT_FALSE(s->showFirstRunBrowse());
    EXPECT_TRUE(s->showFirstRunEdit());
    EXPECT_FALSE(s->showFirstRunResize());
    EXPECT_TRUE(s->exportInBackground()); // not one of the values carried over
}
