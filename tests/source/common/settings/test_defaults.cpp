// Defaults that carry logic (they depend on the product or are computed) and
// the accessors whose work goes beyond one key. Plain constant defaults are
// covered by the first-run test, which compares the file with the key table.
#include <gtest/gtest.h>

#include <QDialog>
#include <QPageSize>
#include <QSplitter>
#include <QVBoxLayout>

#include <sys/stat.h>

#include "vx/corefoundation/CoreFoundation.h"
#include "vx/core/VXProduct.h"
#include "vx/framework/VXQtPathUtils.h"
#include "vx/moduleframework/KMFPluginIDs.h"

#include "settingstesting.h"

using namespace sxtest;

namespace {

// Checks settings whose values are computed, converted, limited or stored under a key that depends
// on something else. The fixture removes the old store and loads a fresh settings object. The
// tests set a value through its accessor and compare it with the raw entry in store(), or save and
// reopen to see what a new process would read. Tests that write the INI text themselves first
// reset the fixture's object, so that it is gone before the file is replaced.
class SettingsLogic : public ::testing::Test {
protected:
    void SetUp() override {
        removeStore();
        s = std::make_unique<SXSettings>(SXSettingsProduct::thisBuild());
        s->load();
    }
    // The provider is static and would otherwise carry one test's module name into the next.
    void TearDown() override { SXSettings::setCurrentModuleNameProvider(nullptr); }
    std::unique_ptr<SXSettings> s;
};

} // namespace

TEST(SettingsProductDefaults, DependOnTheProduct) {
    struct Case {
        CFStringRef product;
        int lightroomFileType;
        bool lensCorrection;
        bool singleEdit;
        CFStringRef home;
        // Names the INI file, which need not match the product. Two rows share one file, so the
        // store is removed before each case.
        const char* settingsProduct;
    };
    const Case cases[] = {
        {kVXProductGrowix, 0, true, true, kVXKMFPluginIDBrowse, "Scalora"},
        {kVXProductPhotavia, 4, true, true, kVXKMFPluginIDBrowse, "Stratix"},
        {kVXProductChromix, 4, true, false, kVXKMFPluginIDBrowseLight, "Chromix"},
        {kVXProductTovani, 4, true, true, kVXKMFPluginIDBrowseLight, "Tovani"},
        {kVXProductHDR, 4, true, true, kVXKMFPluginIDBrowseLight, "HDR"},
        {kVXProductHushel, 5, false, false, kVXKMFPluginIDBrowseLight, "Hushel"},
        {kVXProductStratix, 0, true, true, kVXKMFPluginIDStratix, "Stratix"},
    };
    for (const Case& c : cases) {
        const SXSettingsProduct product = SXSettingsProduct::forProduct(c.product);
        SCOPED_TRACE(product.productName.toStdString());
        removeStore(QString::fromLatin1(c.settingsProduct));
        SXSettings s(product);
        s.load();
        EXPECT_EQ(s.store()->fileName(), iniPath(QString::fromLatin1(c.settingsProduct)));
        EXPECT_EQ(s.lightroomFileType(), c.lightroomFileType);
        EXPECT_EQ(s.applyLensCorrectionToRaw(), c.lensCorrection);
        EXPECT_EQ(s.singleEditModePreference(), c.singleEdit);
        EXPECT_EQ(s.hostPluginID(), VXQtStringFromCF(c.home));
    }
}

TEST(SettingsProductDefaults, LightBrowseEditionDoesNotWriteTheHomeModule) {
    removeStore();
    SXSettingsProduct product = SXSettingsProduct::thisBuild();
    // Set by hand on this build's product, so that the flag is the only difference from the normal
    // case.
    product.lightBrowseEdition = true;
    SXSettings s(product);
    s.load();
    ASSERT_EQ(s.save(), 0);
    // The temporary settings object lives to the end of the full expression, so the store it hands
    // out is still valid for contains.
    EXPECT_FALSE(reopen(product)->store()->contains(QStringLiteral("HostPluginID")));
}

TEST_F(SettingsLogic, ComputedDefaultsOfAFreshStore) {
    EXPECT_EQ(s->lastOpenPath().toString(), QDir::homePath() + QStringLiteral("/Pictures"));
    EXPECT_EQ(s->lastOpenFolder().toString(), QDir::homePath() + QStringLiteral("/Pictures"));
    EXPECT_EQ(s->browseDiskCacheLocation().toString(),
              s->productUserDataPath() + QStringLiteral("/BrowzelCache"));
    EXPECT_EQ(
        s->productUserDataPath(),
        VXQtPathUtils::getUserAppDataPathForProduct(QStringLiteral("Scalora"), QString(), false).toString());
    EXPECT_EQ(s->lastBrowsedTab(), QStringLiteral("Catalog"));
    ASSERT_NE(s->lastBrowsedPathBM(), nullptr);
    EXPECT_EQ(s->lastBrowsedPathBM()->path(), QDir::homePath() + QStringLiteral("/Pictures"));
    ASSERT_NE(s->memoryCachePath(), nullptr);
    EXPECT_EQ(s->memoryCachePath()->path(), s->productUserDataPath());
    EXPECT_EQ(s->softProofProfileName(), s->sRGBDisplayName());
    EXPECT_FALSE(s->sRGBDisplayName().isEmpty());
    EXPECT_EQ(s->batchSaveSourcePath(), VXQtPathUtils::picturesPath().toString());
    // The default is a list holding one empty string, which is not the same as an empty list.
    EXPECT_EQ(s->sourcesToHide(), QStringList{QString()});
    EXPECT_EQ(s->mainSplitterSizes(), QList<int>({312, 400, 312}));
    EXPECT_EQ(s->filmstripSplitterSizes(), QList<int>({600, 0}));
    EXPECT_EQ(s->hdrDlgSplitterSizes(), QList<int>({756, 260}));
    EXPECT_EQ(s->modeType(2), 1);
    EXPECT_EQ(s->modeType(3), 1);
    EXPECT_EQ(s->modeType(7), 4);
    EXPECT_EQ(s->updateFeedServer().isEmpty(), false);
    EXPECT_EQ(s->newFillLayerPresetName(), QStringLiteral("None"));
    EXPECT_EQ(s->copiedPhotoSettingsFlags(), 255);
}

TEST_F(SettingsLogic, CacheQuotasFollowTheCacheSize) {
    struct Case {
        int size, limit, exportCache;
    };
    // The export cache gets a tenth, and the limit is the remaining nine tenths less one: 5000
    // gives 500 and 4500 - 1 = 4499, and 10 gives 1 and 9 - 1 = 8. A size of 0 stays at 0 and does
    // not go to -1.
    const Case cases[] = {{5000, 4499, 500}, {1000, 899, 100}, {0, 0, 0}, {10, 8, 1}};
    for (const Case& c : cases) {
        s->setBrowseDiskCacheSize(c.size);
        EXPECT_EQ(s->browseDiskCacheSizeLimit(), c.limit) << c.size;
        EXPECT_EQ(s->exportCacheSize(), c.exportCache) << c.size;
    }
    EXPECT_EQ(SXSettings::browseDiskCacheDefaultSize(), 5000);
}

TEST_F(SettingsLogic, StoredValuesThatReadAsOthers) {
    struct Case {
        const char* ini;
        std::function<bool(SXSettings&)> check;
    };
    // An empty tab reads as "Browse", while a missing key gives "Catalog" as in the fresh store
    // above. 1668109127 is the code 'cmSG' as one number and is kept; 1668109134 is seven higher,
    // a different code, and reads as 'cmSO', as 0 does. Swedish is not a supported language and
    // falls back to English. A stored width of 0 stays 0.
    const Case cases[] = {
        {"LastBrowsedTab=\n", [](SXSettings& x) { return x.lastBrowsedTab() == QLatin1String("Browse"); }},
        {"LastBrowsedTab=Albums\n",
         [](SXSettings& x) { return x.lastBrowsedTab() == QLatin1String("Albums"); }},
        {"ShowMaskMode=0\n", [](SXSettings& x) { return x.showMaskMode() == SX_FOURCC('c', 'm', 'S', 'O'); }},
        {"ShowMaskMode=1668109134\n",
         [](SXSettings& x) { return x.showMaskMode() == SX_FOURCC('c', 'm', 'S', 'O'); }},
        {"ShowMaskMode=1668109127\n",
         [](SXSettings& x) { return x.showMaskMode() == SX_FOURCC('c', 'm', 'S', 'G'); }},
        {"Language=French\n", [](SXSettings& x) { return x.language() == QLocale::French; }},
        {"Language=Swedish\n", [](SXSettings& x) { return x.language() == QLocale::English; }},
        {"LegacyCropCurrentWidth=0\n", [](SXSettings& x) { return x.legacyCropCurrentWidth() == 0.0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini);
        s.reset();
        // QSettings keeps keys without a group under [General]. writeFile also shifts the file's
        // time, without which the cached values could be read instead of this text.
        writeFile(iniPath(), QByteArray("[General]\n") + c.ini);
        s = reopen();
        EXPECT_TRUE(c.check(*s));
    }
}

TEST_F(SettingsLogic, LanguageAndItsOverrideForThisRun) {
    // An unsupported language is not stored at all.
    s->setLanguage(QLocale::Swedish);
    EXPECT_FALSE(s->store()->contains(QStringLiteral("Language")));
    // With true as second argument the language holds for this run only, so the store still has no
    // entry.
    s->setLanguage(QLocale::German, true);
    EXPECT_FALSE(s->store()->contains(QStringLiteral("Language")));
    // Written past the setter to get an unsupported language into the store. It is ignored, and
    // the override, German, answers.
    s->store()->setValue(QStringLiteral("Language"), QStringLiteral("Swedish"));
    EXPECT_EQ(s->language(), QLocale::German);
    s->setLanguage(QLocale::French);
    EXPECT_EQ(s->store()->value(QStringLiteral("Language")).toString(), QStringLiteral("French"));
    EXPECT_EQ(s->language(), QLocale::French); // a stored supported language wins over the override
}

TEST_F(SettingsLogic, NextUpdateCheckIsTomorrowAndStoredOnFirstRead) {
    // A second of slack on each side, because the stored text has whole seconds only and the
    // returned time may have lost its fraction.
    const QDateTime before = QDateTime::currentDateTimeUtc().addDays(1).addSecs(-1);
    const QDateTime next = s->nextUpdateCheckDateTime();
    EXPECT_GE(next, before);
    EXPECT_LE(next, QDateTime::currentDateTimeUtc().addDays(1).addSecs(1));
    EXPECT_EQ(s->store()->value(QStringLiteral("UpdateV2/NextUpdateCheckDateTime")).toString(),
              next.toString(QStringLiteral("M-d-yyyy hh:mm:ss")));
    // Month and day are written without leading zeros, month first, so 3 February 2031 becomes
    // 2-3-2031, while the time keeps two digits. Reading it back equal also shows that the text is
    // taken as UTC.
    const QDateTime fixed(QDate(2031, 2, 3), QTime(4, 5, 6), Qt::UTC);
    s->setNextUpdateCheckDateTime(fixed);
    EXPECT_EQ(s->store()->value(QStringLiteral("UpdateV2/NextUpdateCheckDateTime")).toString(),
              QStringLiteral("2-3-2031 04:05:06"));
    EXPECT_EQ(s->nextUpdateCheckDateTime(), fixed);
}

TEST_F(SettingsLogic, CheckingForUpdatesAgainClearsTheFeedInfo) {
    CFRef<CFStringRef> version(VXCFStringCreateFromStd("2.0"));
    // Switching the check off keeps the feed info just set; switching it on drops it.
    for (bool check : {false, true}) {
        s->setUpdateFeedInfo(version, version, version);
        s->setCheckForUpdatesOnLaunch(check);
        CFStringRef a = nullptr, b = nullptr, c = nullptr;
        s->updateFeedInfo(&a, &b, &c);
        EXPECT_EQ(a == nullptr, check);
        EXPECT_EQ(c == nullptr, check);
        // The strings handed out belong to the caller, and any of them may be null, which
        // CFRelease does not accept.
        for (CFStringRef x : {a, b, c})
            if (x) CFRelease(x);
    }
}

TEST_F(SettingsLogic, AnalyticsIdentifierIsMadeOnceAndKept) {
    const QString first = s->analyticsUUID();
    // 32 hex digits and four hyphens make 36; with braces it would be 38.
    EXPECT_EQ(first.size(), 36);
    EXPECT_FALSE(first.startsWith(QLatin1Char('{')));
    EXPECT_EQ(s->analyticsUUID(), first);
    EXPECT_EQ(s->store()->value(QStringLiteral("AnalyticsUUIDV2")).toString(), first);
}

TEST_F(SettingsLogic, RecentItemsAreNewestFirstAtMostNine) {
    auto k = [](int i) { return VXExploreKey(QStringLiteral("k%1").arg(i)); };
    QList<VXExploreKey> twelve;
    for (int i = 1; i <= 12; ++i)
        twelve << k(i);
    // The list is cut at its end: twelve keys leave k1 to k9.
    s->setRecentList(twelve);
    EXPECT_EQ(s->recentList(), twelve.mid(0, 9));
    // The repeated k1 and the invalid key are both dropped, and the order of the rest is kept.
    s->setRecentList({k(1), k(1), k(2), VXExploreKey()});
    EXPECT_EQ(s->recentList(), QList<VXExploreKey>({k(1), k(2)}));
    s->setRecentList(twelve.mid(0, 9));
    // The new key goes to the front and pushes out the last, k9, so k8 ends the list.
    s->addRecentItem(k(20));
    EXPECT_EQ(s->recentList().size(), 9);
    EXPECT_EQ(s->recentList().first(), k(20));
    EXPECT_EQ(s->recentList().last(), k(8));
    // k3 is already in the list and does not move to the front; the invalid key is ignored. k20
    // therefore stays first.
    s->addRecentItem(k(3));
    s->addRecentItem(VXExploreKey());
    EXPECT_EQ(s->recentList().first(), k(20));
    s->clearRecentList();
    EXPECT_TRUE(s->recentList().isEmpty());
}

TEST_F(SettingsLogic, SidePanelsAndSplittersFollowTheCurrentModule) {
    // The panel keys carry the module's name as prefix, so the provider has to be set before any
    // panel state is written.
    SXSettings::setCurrentModuleNameProvider([] { return QStringLiteral("Resize"); });
    // The widths stand for left panel, centre and right panel, and a width of 0 means closed. Here
    // only the right panel is open, so the sizes go under the key ending in "Right".
    s->setSidePanelsExpanded({0, 900, 312});
    EXPECT_FALSE(s->store()->value(QStringLiteral("Resize/LeftSidePanelExpanded")).toBool());
    EXPECT_TRUE(s->store()->value(QStringLiteral("Resize/RightSidePanelExpanded")).toBool());
    EXPECT_EQ(s->mainSplitterKey(), QStringLiteral("SplitterSizes-Right"));
    EXPECT_EQ(s->store()->value(QStringLiteral("SplitterSizes-Right")).toStringList(),
              QStringList({QStringLiteral("0"), QStringLiteral("900"), QStringLiteral("312")}));
    EXPECT_EQ(s->mainSplitterSizes(), QList<int>({0, 900, 312}));
    // Lists without three entries change nothing, so the key still names the right panel.
    s->setSidePanelsExpanded({});
    s->setSidePanelsExpanded({5, 6});
    EXPECT_EQ(s->mainSplitterKey(), QStringLiteral("SplitterSizes-Right"));

    s->setFilmstripExpanded(true);
    // The second size is the filmstrip's. Being 0 it also turns the expanded state off, and the
    // sizes are stored under the key for the closed strip.
    s->setFilmstripExpandedList({600, 0});
    EXPECT_FALSE(s->filmstripExpanded());
    EXPECT_EQ(s->store()->value(QStringLiteral("SplitterSizes-Filmstrip-Closed")).toStringList(),
              QStringList({QStringLiteral("600"), QStringLiteral("0")}));
    // Open and closed sizes are kept apart. Nothing has been stored for the open strip yet, so its
    // default of 160 appears.
    s->setFilmstripExpanded(true);
    EXPECT_EQ(s->filmstripSplitterSizes(), QList<int>({600, 160}));
    // An entry that is no number counts as 0, and its neighbour is still used.
    s->store()->setValue(QStringLiteral("SplitterSizes-Filmstrip-Open"),
                         QStringList{QStringLiteral("x"), QStringLiteral("7")});
    EXPECT_EQ(s->filmstripSplitterSizes(), QList<int>({0, 7}));
}

TEST_F(SettingsLogic, ConversionsOfSmallValues) {
    // Stored as whole hundredths and cut, not rounded: 0.257 becomes 25, where rounding would give
    // 26, and reads back as 0.25.
    s->setTransformBundleGridSpacing(0.257f);
    EXPECT_EQ(s->store()->value(QStringLiteral("TransformBundleGridSpacing")).toInt(), 25);
    EXPECT_FLOAT_EQ(s->transformBundleGridSpacing(), 0.25f);

    struct Case {
        Qt::WindowStates in;
        int stored;
    };
    // Of several combined flags only one is stored. Minimized wins over maximized, and maximized
    // over active, so 1 | 2 gives 1 and 2 | 8 gives 2.
    const Case cases[] = {{Qt::WindowMinimized | Qt::WindowMaximized, 1},
                          {Qt::WindowMaximized | Qt::WindowActive, 2},
                          {Qt::WindowFullScreen, 4},
                          {Qt::WindowActive, 8},
                          {Qt::WindowNoState, 0}};
    for (const Case& c : cases) {
        s->setSecondaryDisplayWindowState(c.in);
        EXPECT_EQ(s->store()->value(QStringLiteral("SecondaryDisplayWindowState")).toInt(), c.stored);
        EXPECT_EQ(int(s->secondaryDisplayWindowState()), c.stored);
    }

    // The tool's name is lower-cased in the key. Masking, for which nothing was set here, is
    // expected to give the same code.
    s->setCurrentNestedTool(QStringLiteral("Retouch"), SX_FOURCC('P', 'T', 'u', 'n'));
    EXPECT_TRUE(s->store()->contains(QStringLiteral("CurrentNestedTool-retouch")));
    EXPECT_EQ(s->currentNestedTool(QStringLiteral("Masking")), SX_FOURCC('P', 'T', 'u', 'n'));

    // The setter is given UTF-8 bytes, and the umlaut must come back as one character.
    s->setThumbViewThemeLastStyle("D\xc3\xa4mmerung");
    EXPECT_EQ(s->thumbViewThemeLastStyle(), QStringLiteral("D\u00e4mmerung"));
}

TEST_F(SettingsLogic, CloudFoldersMoveFromPlainPathsToBookmarks) {
    s.reset();
    // The absolute path turns into a bookmark and its old key goes away. The relative one gives no
    // bookmark, and its key is left as it was.
    writeFile(iniPath(), "[General]\nDropboxPath=/home/u/Dropbox\nSkyDrivePath=not/absolute\n");
    s = reopen();
    ASSERT_NE(s->dropboxPathBookmark(), nullptr);
    EXPECT_EQ(s->dropboxPathBookmark()->path(), QStringLiteral("/home/u/Dropbox"));
    EXPECT_FALSE(s->store()->contains(QStringLiteral("DropboxPath")));
    EXPECT_EQ(s->skyDrivePathBookmark(), nullptr);
    EXPECT_TRUE(s->store()->contains(QStringLiteral("SkyDrivePath")));
    // After this save the plain path is gone from the store, so the reopened object can only get
    // the folder from the stored bookmark.
    ASSERT_EQ(s->save(), 0);
    s = reopen();
    ASSERT_NE(s->dropboxPathBookmark(), nullptr);
    EXPECT_EQ(s->dropboxPathBookmark()->path(), QStringLiteral("/home/u/Dropbox"));
}

TEST_F(SettingsLogic, PrintGroupsRoundTripAndAnEmptyGroupIsRefused) {
    VXPrintAreaSettings area;
    s->printAreaSettings(QStringLiteral("Contact"), &area);
    EXPECT_EQ(area.mStyleID, QStringLiteral("67380925-abfb-4833-81cd-3fd5585dff24"));
    EXPECT_EQ(area.mSizeType, 5);
    EXPECT_EQ(area.mSize, QSizeF(-1, -1));
    EXPECT_EQ(area.mColumns, 5);
    EXPECT_EQ(area.mCaptionFlags, 1u);
    area.mColumns = 3;
    area.mSize = QSizeF(4.5, 6);
    // The top bit is set, so the value does not fit a signed 32-bit integer and would show a
    // conversion that loses it.
    area.mCaptionFlags = 0x80000001u;
    s->setPrintAreaSettings(QStringLiteral("Contact"), area);

    VXPrinterSettings printer;
    // A value no default has, so the check below can tell that a refused call leaves the struct
    // untouched.
    printer.mCopyCount = 77;
    EXPECT_FALSE(s->printerSettings(QString(), &printer));
    EXPECT_EQ(printer.mCopyCount, 77);
    ASSERT_TRUE(s->printerSettings(QStringLiteral("Contact"), &printer));
    EXPECT_EQ(printer.mGroupName, QStringLiteral("Contact"));
    EXPECT_EQ(printer.mCopyCount, 1);
    EXPECT_EQ(printer.mResolution, 300);
    EXPECT_EQ(printer.mPageSizeUnit, 2);
    // The default page size is the named paper's size in points, the unit
    // the size is saved and read in.
    for (QPageSize::PageSizeId id : {QPageSize::A4, QPageSize::Letter})
        if (printer.mPageSizeName == QPageSize(id).name()) {
            // Which paper is the default can vary, so the exact size is compared only for these
            // two names.
            EXPECT_EQ(printer.mPageSize, QPageSize(id).size(QPageSize::Point));
        }
    // Covers other papers as well. Points give large numbers, about 595 for the width of A4, while
    // inches would give about 8.
    EXPECT_GT(printer.mPageSize.width(), 100.0) << printer.mPageSizeName.toStdString();
    printer.mPrinterName = QStringLiteral("Office");
    printer.mWatermarkPreset = "{\"text\":\"x\"}";
    printer.mPageSize = QSizeF(8.5, 11);
    s->setPrinterSettings(QStringLiteral("Contact"), printer);

    ASSERT_EQ(s->save(), 0);
    s = reopen();
    VXPrintAreaSettings area2;
    s->printAreaSettings(QStringLiteral("Contact"), &area2);
    EXPECT_EQ(area2.mColumns, 3);
    EXPECT_EQ(area2.mSize, QSizeF(4.5, 6));
    EXPECT_EQ(area2.mCaptionFlags, 0x80000001u);
    VXPrinterSettings printer2;
    ASSERT_TRUE(s->printerSettings(QStringLiteral("Contact"), &printer2));
    EXPECT_EQ(printer2.mPrinterName, QStringLiteral("Office"));
    EXPECT_EQ(printer2.mWatermarkPreset, printer.mWatermarkPreset);
    EXPECT_EQ(printer2.mPageSize, QSizeF(8.5, 11));
}

TEST_F(SettingsLogic, DialogGeometryAndSplitterStatesByClassName) {
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    auto* splitter = new QSplitter(&dialog);
    splitter->setObjectName(QStringLiteral("mMainSplitter"));
    splitter->addWidget(new QWidget);
    splitter->addWidget(new QWidget);
    layout->addWidget(splitter);
    dialog.resize(500, 300);
    splitter->setSizes({100, 300});
    s->saveDialogGeometry(&dialog);
    // The keys start with the dialog's class name, and a splitter's key adds its object name. Both
    // dialogs here are plain QDialogs, so the second finds what the first saved.
    EXPECT_TRUE(s->store()->contains(QStringLiteral("QDialogGeometry")));
    EXPECT_TRUE(s->store()->contains(QStringLiteral("QDialogSplitterState-mMainSplitter")));

    QDialog again;
    auto* layout2 = new QVBoxLayout(&again);
    auto* splitter2 = new QSplitter(&again);
    // Without the same object name the saved splitter state would not be found.
    splitter2->setObjectName(QStringLiteral("mMainSplitter"));
    splitter2->addWidget(new QWidget);
    splitter2->addWidget(new QWidget);
    layout2->addWidget(splitter2);
    s->restoreDialogGeometry(&again);
    EXPECT_EQ(again.size(), QSize(500, 300));
    EXPECT_EQ(splitter2->saveState(), splitter->saveState());

    // A dialog whose stored geometry is empty keeps its own.
    s->store()->remove(QStringLiteral("QDialogGeometry"));
    QDialog plain;
    plain.resize(123, 77);
    s->restoreDialogGeometry(&plain);
    EXPECT_EQ(plain.size(), QSize(123, 77));
}

TEST_F(SettingsLogic, WholePathComponentsDecideWhatLiesInsideAFolder) {
    struct Case {
        const char* path;
        const char* folder;
        bool inside;
    };
    // A plain prefix test would put /data/cache2 inside /data/cache. A folder counts as inside
    // itself, with or without a trailing slash, and ".." is resolved first, so
    // /data/cache/../other is /data/other and lies outside. An empty path lies in no folder.
    const Case cases[] = {
        {"/data/cache", "/data/cache", true},           {"/data/cache/x", "/data/cache", true},
        {"/data/cache2", "/data/cache", false},         {"/data/cache2/x", "/data/cache/", false},
        {"/data/cache/", "/data/cache", true},          {"/data", "/data/cache", false},
        {"/data/cache/../other", "/data/cache", false}, {"", "/data", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SXSettings::isPathInsideFolder(QString::fromLatin1(c.path), QString::fromLatin1(c.folder)),
                  c.inside)
            << c.path << " in " << c.folder;
}

// The publishing service's authorisation never reaches the settings file
// or the log; without a keyring it lives in a user-only file.
TEST_F(SettingsLogic, SecretStaysOutOfTheFileAndTheLog) {
    // Created before the secret is first written, so that the searches at the end cover every step
    // in between.
    LogWatch log;
    const QByteArray secret = "oauth-token=SECRET-1234";
    ASSERT_EQ(s->setSmugMugAuth(secret), 0);
    EXPECT_EQ(s->smugMugAuth(), secret);
    ASSERT_EQ(s->save(), 0);
    EXPECT_FALSE(readFile(iniPath()).contains("SECRET-1234"));
    EXPECT_FALSE(readFile(iniPath()).contains("SmugMugAuth"));
    const QString file = s->secretStore()->fallbackFilePath(QStringLiteral("SmugMugAuth"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
    // The mask removes the file-type bits from st_mode. 0600 is reading and writing for the owner
    // alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(reopen()->smugMugAuth(), secret);

    // A secret an older file kept in clear text moves out of it at load.
    s.reset();
    QByteArray ini = readFile(iniPath());
    // Puts the entry first in the general group, in the @ByteArray form QSettings uses for byte
    // arrays. The old value differs from the secret already stored, so the check below shows that
    // it replaces that one.
    ini.replace("[General]\n", "[General]\nSmugMugAuth=@ByteArray(old-CLEAR-secret)\n");
    writeFile(iniPath(), ini);
    s = reopen();
    EXPECT_EQ(s->smugMugAuth(), QByteArray("old-CLEAR-secret"));
    // The file's text is searched only after a save, so that the key's removal has been written
    // out.
    ASSERT_EQ(s->save(), 0);
    EXPECT_FALSE(readFile(iniPath()).contains("CLEAR"));

    // Permissions widened by someone else are closed again when read.
    ::chmod(QFile::encodeName(file).constData(), 0644);
    // The read itself has to restore the mode; nothing is written between the chmod and the next
    // stat.
    EXPECT_EQ(s->smugMugAuth(), QByteArray("old-CLEAR-secret"));
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // An empty value deletes the secret's file and does not leave an empty one behind.
    ASSERT_EQ(s->setSmugMugAuth(QByteArray()), 0);
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_FALSE(log.mentions(QStringLiteral("SECRET")));
    EXPECT_FALSE(log.mentions(QStringLiteral("CLEAR")));
}

// With a Secret Service on the session bus the secret goes to the keyring
// and no file is left; without one the test has nothing to check.
TEST(SettingsSecretKeyring, SecretGoesToTheKeyringWhenOneAnswers) {
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) GTEST_SKIP() << "no session bus";
    removeStore();
    SXSecretStore::setKeyringEnabled(true);
    // Uses names of its own, so the probe does not touch the product's entry.
    SXSecretStore store(QStringLiteral("Varnel/ScaloraTest"), configDir(), QStringLiteral("ScaloraTest"));
    const QString name = QStringLiteral("KeyringProbe");
    const VXResult written = store.write(name, "keyring-secret");
    // Looked up before remove, which would take away the evidence of where the secret went.
    const bool keptInFile = QFileInfo::exists(store.fallbackFilePath(name));
    QByteArray back;
    const VXResult read = store.read(name, &back);
    store.remove(name);
    // Put back before the skip below, which returns from the test at once; later tests expect the
    // keyring to be off, as main set it.
    SXSecretStore::setKeyringEnabled(false);
    if (keptInFile) GTEST_SKIP() << "no Secret Service answered; the secret went to the user-only file";
    EXPECT_EQ(written, 0);
    EXPECT_EQ(read, 0);
    EXPECT_EQ(back, QByteArray("keyring-secret"));
}
