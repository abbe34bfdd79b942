// The settings' life: the first use creates the INI file with every held key
// at its default and both side files; values survive a restart (a second
// process); save() is what reaches the file; resetAll keeps only held keys.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include "vx/corefoundation/CoreFoundation.h"

#include "settingstesting.h"

using namespace sxtest;

namespace {

// The property list of a side file, or null.
CFPropertyListRef readPlist(const QString& path) {
    // Empty bytes end the call here, before any Core Foundation object is made. A list that is
    // returned comes from a Create function, so the caller owns it; the tests below put it
    // straight into a CFRef.
    const QByteArray bytes = readFile(path);
    if (bytes.isEmpty()) return nullptr;
    CFRef<CFDataRef> data(
        CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(bytes.constData()), bytes.size()));
    return CFPropertyListCreateFromXMLData(nullptr, data, kCFPropertyListImmutable, nullptr);
}

// Gives a null QString when the key is absent and also when its value is not a string. Expecting
// "true" for a flag therefore checks that the flag is stored as text and not as a plist boolean.
// The value is borrowed from the dictionary (Get rule) and must not be released here.
QString plistText(CFDictionaryRef dict, const char* key) {
    CFRef<CFStringRef> k(VXCFStringCreateFromStd(key));
    const void* v = CFDictionaryGetValue(dict, k);
    return v && CFGetTypeID(v) == CFStringGetTypeID() ? VXQtStringFromCF(static_cast<CFStringRef>(v))
                                                      : QString();
}

// The -999 stays in place when the key is absent or its value is not a number. A depth stored as
// the text "16" thus gives -999 and fails the comparison with 16.
int plistInt(CFDictionaryRef dict, const char* key) {
    CFRef<CFStringRef> k(VXCFStringCreateFromStd(key));
    const void* v = CFDictionaryGetValue(dict, k);
    int32_t n = -999;
    if (v && CFGetTypeID(v) == CFNumberGetTypeID())
        CFNumberGetValue(static_cast<CFNumberRef>(v), kCFNumberSInt32Type, &n);
    return n;
}

// Sorted, because callers compare the result with a sorted heldKeys(). The reparse has to come
// before the open: QSettings objects of one process that name the same file share its contents in
// memory, so a plain open could list keys that were set but never written.
QStringList keysOfFile(const QString& path) {
    forceReparse(path);
    KMFSettings store(path, QSettings::IniFormat);
    QStringList keys = store.allKeys();
    keys.sort();
    return keys;
}

} // namespace

TEST(SettingsLifecycle, FirstUseCreatesTheFileWithEveryHeldKeyAndBothSideFiles) {
    // The shared object is made once per process. If an earlier test has already asked for it, its
    // first use can no longer be observed, so the test skips instead of failing.
    if (SXSettings::hasSharedInstance()) GTEST_SKIP() << "needs a process whose settings were not used yet";
    removeStore();
    ASSERT_FALSE(QFileInfo::exists(iniPath()));

    SXSettings* settings = SXSettings::sharedInstance();
    ASSERT_EQ(SXSettings::sharedInstance(), settings);
    // No save() has been called at this point: asking for the shared object must be enough to
    // create the file.
    ASSERT_TRUE(QFileInfo::exists(iniPath()));

    QStringList expected = settings->heldKeys();
    expected.sort();
    const QStringList stored = keysOfFile(iniPath());
    // Equality of the sorted lists works both ways: a held key that is not in the file fails, and
    // so does a stored key that is not held.
    EXPECT_EQ(stored, expected);
    // The comparison above would still pass if heldKeys() itself came to list this key; this line
    // would not.
    EXPECT_FALSE(stored.contains(QStringLiteral("SmugMugAuth")));

    // Held values read back from the new file are the defaults.
    auto fresh = reopen();
    EXPECT_EQ(fresh->browseSortType(), 4);
    EXPECT_EQ(fresh->lastBrowsedTab(), QStringLiteral("Catalog"));
    EXPECT_EQ(fresh->maxTileCacheTimeInSeconds(), 8640000u);
    EXPECT_EQ(fresh->hostPluginID(), SXSettings::sharedProduct().homePluginID);
    // The raw store is asked as well, so a default supplied only by the getter, with nothing in
    // the file, does not pass.
    EXPECT_EQ(fresh->store()->value(QStringLiteral("HostPluginID")).toString(),
              SXSettings::sharedProduct().homePluginID);

    // The round-trip file in the product's data folder.
    CFRef<CFPropertyListRef> prefs(readPlist(settings->lightroomPrefsFilePath()));
    // Stops the test before the cast below, which is valid only for a dictionary; a null list ends
    // here too.
    ASSERT_TRUE(prefs && CFGetTypeID(prefs) == CFDictionaryGetTypeID());
    auto dict = static_cast<CFDictionaryRef>(prefs.get());
    // The eight lookups below cover the whole dictionary, so a ninth entry fails here even when
    // those eight are right.
    EXPECT_EQ(CFDictionaryGetCount(dict), 8);
    EXPECT_EQ(plistText(dict, "color_space"), QStringLiteral("AdobeRGB"));
    EXPECT_EQ(plistText(dict, "file_type"), QStringLiteral("PSD"));
    EXPECT_EQ(plistInt(dict, "bit_depth"), 16);
    EXPECT_EQ(plistInt(dict, "resolution"), 300);
    EXPECT_EQ(plistText(dict, "resolution_units"), QStringLiteral("inch"));
    EXPECT_EQ(plistText(dict, "stack_with_original"), QStringLiteral("true"));
    EXPECT_EQ(plistText(dict, "use_original_for_single_PSD"), QStringLiteral("true"));
    EXPECT_EQ(plistText(dict, "ask_edit_options_every_time"), QStringLiteral("true"));

    // The locale file one folder above the data folder, never inside it.
    const QString data = settings->productUserDataPath();
    // Both sides are parent folders: with data at /a/b, absolutePath() of the data folder is /a,
    // and a locale file at /a/locale.plist gives /a as well.
    EXPECT_EQ(QFileInfo(settings->localeFilePath()).absolutePath(), QFileInfo(data).absolutePath());
    EXPECT_FALSE(QFileInfo::exists(data + QStringLiteral("/locale.plist")));
    CFRef<CFPropertyListRef> locale(readPlist(settings->localeFilePath()));
    ASSERT_TRUE(locale && CFGetTypeID(locale) == CFDictionaryGetTypeID());
    EXPECT_EQ(plistText(static_cast<CFDictionaryRef>(locale.get()), "language"),
              QLocale::languageToString(settings->language()));
}

// The child half of the restart test: run by the parent in its own process
// with the parent's HOME; it reads what the parent saved and changes it.
TEST(SettingsRestartChild, ReadsAndChangesWhatTheParentSaved) {
    // In an ordinary run the variable is unset and the test skips. A skipped test still ends the
    // process with code 0, so the parent must also look for the changed values and not rely on the
    // exit code alone.
    if (qEnvironmentVariable("SX_SETTINGS_RESTART_PHASE") != QLatin1String("child"))
        GTEST_SKIP() << "run by SettingsLifecycle.ValuesSurviveARestart";
    SXSettings* s = SXSettings::sharedInstance();
    EXPECT_EQ(s->browseSortType(), 9);
    EXPECT_EQ(s->maskingBrushMode(), SX_FOURCC('e', 'r', 'a', 's'));
    EXPECT_EQ(s->previewBackgroundColor(), QColor(1, 2, 3));
    EXPECT_EQ(s->textToolSettings().mFontFamilyName, QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(s->recentList().size(), 2);
    EXPECT_EQ(s->lastOpenPath().toString(), QStringLiteral("/srv/photos"));
    EXPECT_EQ(s->mainWindowSize(), QSize(1200, 800));
    EXPECT_EQ(s->exportDlgEnabledPresets(), QStringList{QStringLiteral("Web")});
    EXPECT_EQ(s->language(), QLocale::French);
    // Changes 9 to 11 so the parent can tell the child's save from its own. The other values are
    // left alone to show that loading and saving again keeps them.
    s->setBrowseSortType(11);
    s->setDefaultMapZoomFactor(3);
    EXPECT_EQ(s->save(), 0);
}

TEST(SettingsLifecycle, ValuesSurviveARestart) {
    // Keeps a process started as a child from starting children in turn.
    if (!qEnvironmentVariableIsEmpty("SX_SETTINGS_RESTART_PHASE")) GTEST_SKIP();
    removeStore();
    {
        // A local object, not the shared one, in a block of its own: it is gone before the child
        // starts, so the parent has no older values in hand while the child changes the file.
        SXSettings s(SXSettingsProduct::thisBuild());
        s.load();
        s.setBrowseSortType(9);
        s.setMaskingBrushMode(SX_FOURCC('e', 'r', 'a', 's'));
        s.setPreviewBackgroundColor(QColor(1, 2, 3));
        SXTextToolSettings text;
        text.mFontFamilyName = QStringLiteral("DejaVu Sans");
        s.setTextToolSettings(text);
        s.setRecentList({VXExploreKey(QStringLiteral("r1")), VXExploreKey(QStringLiteral("r2"))});
        s.setLastOpenPath(VXQtPath(QStringLiteral("/srv/photos"), true));
        s.setMainWindowSize(QSize(1200, 800));
        // The window geometry has its own write step, which must come before save() for the size
        // to be in the file that the child reads.
        s.saveMainWindowGeometry();
        s.setExportDlgEnabledPresets({"Web"});
        s.setLanguage(QLocale::French);
        ASSERT_EQ(s.save(), 0);
    }

    QProcess child;
    // setProcessEnvironment() replaces the whole environment, so the variable is added to a copy
    // of the present one. Without HOME and the rest the child could look for its settings in
    // another place.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("SX_SETTINGS_RESTART_PHASE"), QStringLiteral("child"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // Starts this same test program with a filter for one test. The text must follow any renaming
    // of that test: by default a filter that matches nothing runs no test and still exits with 0.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=SettingsRestartChild.ReadsAndChangesWhatTheParentSaved")});
    // Waits at most one minute. It is also false when the child could not be started, so the exit
    // code is read only after a real end.
    ASSERT_TRUE(child.waitForFinished(60000));
    EXPECT_EQ(child.exitCode(), 0) << child.readAll().toStdString();

    auto after = reopen();
    EXPECT_EQ(after->browseSortType(), 11);
    EXPECT_EQ(after->defaultMapZoomFactor(), 3);
    // The child loaded this value but did not set it, so it has passed through both saves.
    EXPECT_EQ(after->maskingBrushMode(), SX_FOURCC('e', 'r', 'a', 's'));
}

// The child half of the exit test: it changes values in memory only and
// ends; the shared object saves itself as the application goes away.
TEST(SettingsRestartChild, ChangesValuesAndExitsWithoutSaving) {
    // The phase differs from "child", so each child test runs only for its own parent.
    if (qEnvironmentVariable("SX_SETTINGS_RESTART_PHASE") != QLatin1String("exit"))
        GTEST_SKIP() << "run by SettingsLifecycle.EndOfProcessSavesTheSharedSettings";
    SXSettings* s = SXSettings::sharedInstance();
    // Neither 23 nor 72 is a default (the first-use test finds 4 and a resolution of 300), so the
    // parent cannot find them unless the end of the process saved them.
    s->setBrowseSortType(23);
    s->setLightroomResolution(72);
}

// A second process is needed because the save being tested happens while the process ends, when no
// test code is left to look at the file.
TEST(SettingsLifecycle, EndOfProcessSavesTheSharedSettings) {
    if (!qEnvironmentVariableIsEmpty("SX_SETTINGS_RESTART_PHASE")) GTEST_SKIP();
    removeStore();
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("SX_SETTINGS_RESTART_PHASE"), QStringLiteral("exit"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=SettingsRestartChild.ChangesValuesAndExitsWithoutSaving")});
    ASSERT_TRUE(child.waitForFinished(60000));
    ASSERT_EQ(child.exitCode(), 0) << child.readAll().toStdString();
    auto after = reopen();
    EXPECT_EQ(after->browseSortType(), 23);
    EXPECT_EQ(after->lightroomResolution(), 72);
}

// writeAll only fills the store in memory; save() is what reaches the file
// (the object is never destroyed, so shutdown must call it).
TEST(SettingsLifecycle, SaveWritesTheFileWriteAllAloneDoesNot) {
    removeStore();
    SXSettings s(SXSettingsProduct::thisBuild());
    s.load();
    // Puts a file with the default in place first, so the search after writeAll() looks through
    // real content and does not pass merely because there is no file.
    s.save();
    s.setBrowseSortType(17);
    s.writeAll();
    // Searches the bytes of the file. Another QSettings object in this process would already see
    // the 17 in shared memory and could not tell writeAll() from save().
    EXPECT_FALSE(readFile(iniPath()).contains("BrowseSortType=17"));
    ASSERT_EQ(s.save(), 0);
    EXPECT_TRUE(readFile(iniPath()).contains("BrowseSortType=17"));
}

// After resetAll and save the file holds exactly what writeAll writes:
// every held key at its default; live, migrated and window keys are gone.
TEST(SettingsLifecycle, ResetAllThenSaveKeepsOnlyHeldKeys) {
    removeStore();
    SXSettings s(SXSettingsProduct::thisBuild());
    s.load();
    s.setBrowseSortType(2);                                        // held
    s.setShowWelcome(false);                                       // held
    s.setDefaultMapZoomFactor(4);                                  // held, in a group
    s.setLastSelectedTool(QStringLiteral("Crop"));                 // held, not written back
    s.setPortraitDefault(3);                                       // held by the filter bundle
    s.setRedEyeToolSize(77);                                       // written only
    s.setBrowseDoAutoAdvance(true);                                // live
    s.setShowFirstRunLearnMoreOrbis(false);                        // live, in a group
    s.setNextUpdateCheckDateTime(QDateTime::currentDateTimeUtc()); // live, in a group
    s.setMainWindowState(4);                                       // geometry
    s.saveMainWindowGeometry();
    s.store()->setValue(QStringLiteral("DropboxPath"),
                        QStringLiteral("relative")); // migrated, kept until bookmarked
    ASSERT_EQ(s.setSmugMugAuth("token-1"), 0);       // secret
    s.setLanguage(QLocale::German, true);            // this run only
    // Saved before the reset so that keys due to disappear have first been given the chance to
    // reach the file; otherwise their absence could just mean they were never written.
    ASSERT_EQ(s.save(), 0);

    s.resetAll();
    ASSERT_EQ(s.save(), 0);

    struct Case {
        const char* key;
        bool present;
        QVariant value; // invalid: not checked
    };
    const Case cases[] = {
        {"BrowseSortType", true, 4},
        {"ShowWelcome", true, true},
        {"MapView/DefaultMapZoomFactor", true, 10},
        {"LastSelectedTool", false, {}},
        {"PortraitDefault", true, 0},
        {"RedEyeToolSize", true, 77}, // neither the construction nor load sets it
        {"BrowseDoAutoAdvance", false, {}},
        {"ShowFirstRun/ShowFirstRunLearnMoreOrbis", false, {}},
        {"UpdateV2/NextUpdateCheckDateTime", false, {}},
        {"MainWindowStateV4", false, {}},
        {"DropboxPath", false, {}},
        {"SmugMugAuth", false, {}},
        {"Language", false, {}},
    };
    auto after = reopen();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(after->store()->contains(QString::fromLatin1(c.key)), c.present);
        // An INI file gives its values back as strings, so both sides are compared as text: the
        // expected true and the stored "true" both become "true". The {} of the absent keys is an
        // invalid QVariant and skips this step.
        if (c.value.isValid()) {
            EXPECT_EQ(after->store()->value(QString::fromLatin1(c.key)).toString(), c.value.toString());
        }
    }
    // The key is absent from the file, so the reopened object falls back on the default and "Crop"
    // is gone.
    EXPECT_EQ(after->lastSelectedTool(), QStringLiteral("ButtonPanTool"));
    EXPECT_TRUE(after->smugMugAuth().isEmpty());
    EXPECT_EQ(s.mainWindowState(), 4u); // the window members are not read again
    // On a German system the fallback is German too, so the check would say nothing about the
    // override.
    if (QLocale::system().language() != QLocale::German) {
        EXPECT_NE(s.language(), QLocale::German); // the override of the run is forgotten too
    }
    QStringList expected = s.heldKeys();
    expected.sort();
    // Covers keys the table does not name. Together with the table it requires heldKeys() to list
    // RedEyeToolSize and to leave out LastSelectedTool.
    EXPECT_EQ(keysOfFile(iniPath()), expected);
}

TEST(SettingsLifecycle, RoundTripFileFollowsTheOptions) {
    struct Case {
        int colorspace, fileType, units;
        const char* space;
        const char* type;
        const char* unit;
    };
    // Includes numbers with no name of their own: colour space 7 gives AdobeRGB, file types 0 and
    // 9 give PSD, and units 0 gives cm just as 2 does. The row {7, 4, 1} thus ends as AdobeRGB,
    // SMART_PHOTO_PSD and inch.
    const Case cases[] = {
        {0, 1, 1, "sRGB", "ORIGINAL", "inch"},  {1, 2, 2, "AdobeRGB", "TIFF", "cm"},
        {2, 3, 0, "ProPhotoRGB", "JPEG", "cm"}, {7, 4, 1, "AdobeRGB", "SMART_PHOTO_PSD", "inch"},
        {1, 5, 1, "AdobeRGB", "DNG", "inch"},   {1, 0, 1, "AdobeRGB", "PSD", "inch"},
        {1, 9, 1, "AdobeRGB", "PSD", "inch"},
    };
    removeStore();
    SXSettings s(SXSettingsProduct::thisBuild());
    s.load();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        s.setLightroomColorspace(c.colorspace);
        s.setLightroomFileType(c.fileType);
        s.setLightroomResolutionUnits(c.units);
        s.setLightroomStackWithOriginal(false);
        // One object serves all rows, so each save() has to write the side file anew; a file
        // written only once would fail at the second row.
        ASSERT_EQ(s.save(), 0);
        CFRef<CFPropertyListRef> prefs(readPlist(s.lightroomPrefsFilePath()));
        ASSERT_TRUE(prefs && CFGetTypeID(prefs) == CFDictionaryGetTypeID());
        auto dict = static_cast<CFDictionaryRef>(prefs.get());
        EXPECT_EQ(plistText(dict, "color_space"), QLatin1String(c.space));
        EXPECT_EQ(plistText(dict, "file_type"), QLatin1String(c.type));
        EXPECT_EQ(plistText(dict, "resolution_units"), QLatin1String(c.unit));
        EXPECT_EQ(plistText(dict, "stack_with_original"), QStringLiteral("false"));
    }
}

TEST(SettingsLifecycle, TextToolPointSizeIsHeldExactlyAndStoredWhole) {
    removeStore();
    // Written as raw text because save() would not produce these values: it stores a whole point
    // size, and 1 for bold.
    writeFile(iniPath(), "[TextTool]\nTextToolTextPointSize=10.5\nTextToolTextBold=3\n");
    auto s = reopen();
    EXPECT_EQ(s->textToolSettings().mPointSize, 10.5f);
    EXPECT_EQ(s->textToolSettings().mPointSize2, 10.5f);
    EXPECT_TRUE(s->textToolSettings().mBold);
    SXTextToolSettings t = s->textToolSettings();
    t.mPointSize = 10.75f;
    // The second size is given a different value on purpose: the setter must overwrite it with
    // mPointSize, so 1.0 becomes 10.75.
    t.mPointSize2 = 1.0f;
    s->setTextToolSettings(t);
    EXPECT_EQ(s->textToolSettings().mPointSize2, 10.75f);
    ASSERT_EQ(s->save(), 0);
    // The fraction is cut off, not rounded: 10.75 is stored as 10, where rounding would give 11.
    // The line end belongs to the search, since "=10" alone would also match "=10.75".
    EXPECT_TRUE(readFile(iniPath()).contains("TextToolTextPointSize=10\n"));
    EXPECT_TRUE(readFile(iniPath()).contains("TextToolTextBold=1\n"));
}
