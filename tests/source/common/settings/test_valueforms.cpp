// Each stored value form survives a save and a fresh read of the file's
// text: four-character codes, colours, lists, Base64 JSON and property-list
// dictionaries. Mistyped values fall back to their defaults and are logged.
#include <gtest/gtest.h>

#include <QColor>
#include <QJsonArray>
#include <QPoint>
#include <QSizeF>

#include <functional>
#include <limits>

#include "vx/corefoundation/CoreFoundation.h"
#include "vx/widgets/TessolToolOptionsBars.h"
#include "vx/widgets/VXTheme.h"

#include "settingstesting.h"
#include "sxsettingsvalues.h"

using namespace sxtest;

namespace {

// Values go in through the setters, out through save(), and back through a second settings object
// that has just the file to read, so a matching getter proves both the writing and the parsing.
// The fixture owns one object at a time and roundTrip() swaps it, so pointers obtained from the
// earlier object must not be used after the call. Two tests write the INI text by hand instead and
// watch the log while the getters fall back. The test without the fixture calls the converters of
// SXSettingsValues directly, where an empty result means that the value was refused.
class SettingsValueForms : public ::testing::Test {
protected:
    // The store is removed before the object is built, so load() does not pick up what an earlier
    // test saved.
    void SetUp() override {
        removeStore();
        settings = std::make_unique<SXSettings>(SXSettingsProduct::thisBuild());
        settings->load();
    }
    // Saves, then reads everything back from the file's text.
    void roundTrip() {
        // An ASSERT in a helper returns from the helper alone: after a failed save the test body
        // still goes on, with the old object in place.
        ASSERT_EQ(settings->save(), 0);
        // Destroyed first on purpose: in a bare assignment reopen() would run while the old object
        // still exists, and two objects would share one file.
        settings.reset();
        settings = reopen();
    }
    // Reads the file anew at each call, so it shows what the last save wrote and not what the
    // object holds.
    QString iniText() const { return QString::fromUtf8(readFile(iniPath())); }

    std::unique_ptr<SXSettings> settings;
};

} // namespace

TEST_F(SettingsValueForms, FourCharacterCodesAreStoredAsIntegersFirstCharacterHighest) {
    struct Case {
        uint32_t code;
        const char* stored; // the INI text of the signed 32-bit integer
    };
    // Codes below 0x80000000 are the same number signed or unsigned. The last one is 3916719393
    // unsigned and is stored as 3916719393 - 4294967296 = -378247903; the getters have to turn
    // that negative number back into the same 32 bits.
    const Case cases[] = {
        {SX_FOURCC('p', 'O', 'U', 'T'), "1884247380"}, // 0x704F5554
        {SX_FOURCC('e', 'r', 'a', 's'), "1701994867"}, // 0x65726173
        {SX_FOURCC('c', 'm', 'S', 'G'), "1668109127"}, // 0x636D5347
        {SX_FOURCC('n', 'o', 'r', 'm'), "1852797549"}, // 0x6E6F726D
        {0xE9746521u, "-378247903"},                   // a code with its top bit set keeps its bits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        settings->setMaskingBrushMode(c.code);
        settings->setNewFillLayerBlendMode(c.code);
        // The tool name is given in three spellings: "Retouch" here, "retouch" in the stored key
        // and "RETOUCH" on reading. All three must lead to one entry, so the name's case may not
        // matter.
        settings->setCurrentNestedTool(QStringLiteral("Retouch"), c.code);
        roundTrip();
        EXPECT_TRUE(iniText().contains(QStringLiteral("MaskingBrushMode=%1").arg(QLatin1String(c.stored))));
        EXPECT_TRUE(
            iniText().contains(QStringLiteral("CurrentNestedTool-retouch=%1").arg(QLatin1String(c.stored))));
        // Read back from the file's text, not from a typed value in memory.
        EXPECT_EQ(settings->store()->value(QStringLiteral("MaskingBrushMode")).userType(),
                  QMetaType::QString);
        EXPECT_EQ(settings->maskingBrushMode(), c.code);
        EXPECT_EQ(settings->newFillLayerBlendMode(), c.code);
        EXPECT_EQ(settings->currentNestedTool(QStringLiteral("RETOUCH")), c.code);
    }
}

TEST_F(SettingsValueForms, ColoursSurviveAsColourValuesAndTheAccentAsItsName) {
    // The third colour has alpha 40, and QColor's equality includes alpha, so the preview, text
    // and fill settings must keep it. The accent is compared through name(), which is "#0a141e"
    // for that colour whatever its alpha.
    const QColor cases[] = {QColor(0, 0, 0), QColor(255, 128, 1), QColor(10, 20, 30, 40), QColor(Qt::white)};
    for (const QColor& c : cases) {
        SCOPED_TRACE(c.name(QColor::HexArgb).toStdString());
        settings->setPreviewBackgroundColor(c);
        // The record is copied, changed and set back whole, so that the fields not named here keep
        // their values.
        SXTextToolSettings text = settings->textToolSettings();
        text.mTextColor = c;
        text.mBackgroundColor = c;
        settings->setTextToolSettings(text);
        settings->setNewFillLayerColor(c);
        settings->setAccentColor(c);
        roundTrip();
        EXPECT_EQ(settings->previewBackgroundColor(), c);
        EXPECT_EQ(settings->textToolSettings().mTextColor, c);
        EXPECT_EQ(settings->textToolSettings().mBackgroundColor, c);
        EXPECT_EQ(settings->newFillLayerColor(), c);
        // The accent is kept as "#rrggbb" text: its alpha does not travel.
        EXPECT_EQ(settings->accentColor().name(), c.name());
        // name() gives lower-case digits, so QColor(255, 128, 1) has to appear in the file as
        // AccentColor=#ff8001, without quotes.
        EXPECT_TRUE(iniText().contains(QStringLiteral("AccentColor=%1").arg(c.name())));
    }
}

// The text tool's record goes over the "TextTool" settings: its fields
// survive the file (colours at their full 16 bits: the working space's
// values would drift at 8), underline and the spacings with the rest, and
// values out of range in the file come back clamped.
TEST_F(SettingsValueForms, TextToolPropertiesGoOverTheTextToolSettings) {
    VXTextToolUiProperties p;
    p.underline = true;
    p.lineSpacing = 1.5;
    p.characterSpacing = 7;
    p.fontFamily = QStringLiteral("DejaVu Serif");
    p.fontSize = 33;
    p.bold = true;
    // An 8-bit component v widens to v * 257. 12345 lies between 48 * 257 = 12336 and 49 * 257 =
    // 12593, so a detour through 8 bits could not give it back.
    p.textColor = QColor(QRgba64::fromRgba64(12345, 54321, 1001, 65535));
    p.alignment = 2;
    p.textOpacity = 60;
    p.backgroundFill = true;
    // The red component 3 is the harshest case: at 8 bits it would become 0.
    p.backgroundColor = QColor(QRgba64::fromRgba64(3, 40000, 65535, 65535));
    p.backgroundOpacity = 20;
    settings->setTextToolProperties(p);
    roundTrip();
    VXTextToolUiProperties back;
    settings->textToolProperties(&back);
    EXPECT_EQ(back, p);
    // Compares the 16-bit components directly, so the check does not rest on how the record's own
    // equality treats colours.
    EXPECT_EQ(back.textColor.rgba64(), p.textColor.rgba64());
    // What was set through the UI record is read here through the stored record, which ties the
    // two views together. 1.5 and 33 have exact float forms, so plain equality is fair.
    EXPECT_EQ(settings->textToolSettings().mUnderline, 1);
    EXPECT_EQ(settings->textToolSettings().mLineSpacing, 1.5f);
    EXPECT_EQ(settings->textToolSettings().mCharacterSpacing, 7);
    EXPECT_EQ(settings->textToolSettings().mPointSize2, 33.0f);

    // The out-of-range values enter through the stored record and are read through the UI record
    // of the same object, with no save between. An opacity of 300 has to come back as 100 and one
    // of -5 as 0; the size and the spacings stop at the limits that VXTextToolUiProperties
    // declares.
    SXTextToolSettings text = settings->textToolSettings();
    text.mPointSize = 0;
    text.mOpacity = 300;
    text.mAlignment = 9;
    text.mBackgroundOpacity = -5;
    text.mLineSpacing = 50.0f;
    text.mCharacterSpacing = -900;
    settings->setTextToolSettings(text);
    settings->textToolProperties(&back);
    EXPECT_EQ(back.lineSpacing, VXTextToolUiProperties::kMaxLineSpacing);
    EXPECT_EQ(back.characterSpacing, VXTextToolUiProperties::kMinCharacterSpacing);
    EXPECT_EQ(back.fontSize, VXTextToolUiProperties::kMinFontSize);
    EXPECT_EQ(back.textOpacity, 100);
    EXPECT_EQ(back.alignment, 2);
    EXPECT_EQ(back.backgroundOpacity, 0);
}

TEST_F(SettingsValueForms, ListsOfIntegersTextsAndCatalogKeysRoundTrip) {
    struct Case {
        const char* name;
        QList<int> sizes;
        QStringList texts;
        QList<VXExploreKey> keys;
    };
    VXExploreKey guidKey(QStringLiteral("a1b2-c3"), VXExploreKey::kOriginNimbrel, 2);
    guidKey.setGuid(true);
    // INI lists are separated by commas, so an unquoted "x, y" would come back as two texts;
    // quotes and colons test the escaping in the same way. The row with one empty text must stay a
    // list of one and not collapse into an empty list. A null QString equals an empty one, so
    // either may come back.
    const Case cases[] = {
        {"ordinary",
         {756, 260},
         {QStringLiteral("a"), QStringLiteral("b")},
         {VXExploreKey(QStringLiteral("k1"))}},
        {"separators inside",
         {0, 1, -5},
         {QStringLiteral("x, y"), QStringLiteral("\"q\"")},
         {VXExploreKey(QStringLiteral("a:b,c"), 1, 1), guidKey}},
        {"one empty text", {1}, {QString()}, {VXExploreKey(QStringLiteral("\u00e9t\u00e9"), 0, 7)}},
        {"empty", {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings->setHDRDlgSplitterSizes(QList<int>{1, 2}); // an empty list leaves the key alone
        settings->setHDRDlgSplitterSizes(c.sizes);
        settings->setSourcesToHide(c.texts);
        settings->setImportRecentlyUsedDestinationPaths(c.texts);
        settings->setBrowseSelectedKeys(c.keys);
        settings->setRecentList(c.keys);
        roundTrip();
        // In the empty row the second setter call is ignored, so the sizes read are the {1, 2} set
        // just before it. The text and key lists have no such rule: there an empty list replaces
        // what the previous row stored.
        EXPECT_EQ(settings->hdrDlgSplitterSizes(), c.sizes.isEmpty() ? QList<int>({1, 2}) : c.sizes);
        EXPECT_EQ(settings->sourcesToHide(), c.texts);
        EXPECT_EQ(settings->importRecentlyUsedDestinationPaths(), c.texts);
        EXPECT_EQ(settings->browseSelectedKeys(), c.keys);
        EXPECT_EQ(settings->recentList(), c.keys);
    }
}

TEST_F(SettingsValueForms, Base64JsonAndJsonValuesRoundTrip) {
    struct Case {
        const char* name;
        QList<QByteArray> presets;
        QList<VXQtPath> paths;
        SXAutoMarkRuleList rules;
    };
    // The presets are UTF-8 bytes. The escape \xa9 ends before the t, which is no hexadecimal
    // digit, so the bytes spell an accented word. The quotes and the backslash in "a\\b" need
    // escaping inside the JSON.
    const Case cases[] = {
        {"plain",
         {"Web", "Print"},
         {VXQtPath(QStringLiteral("/tmp/out"), true)},
         {SXAutoMarkRule{1, 1, true, 3}}},
        {"quotes and unicode",
         {"\"Big\" \xc3\xa9t\xc3\xa9", "a\\b"},
         {VXQtPath(QStringLiteral("/p\u00e4th/with, comma")), VXQtPath(QStringLiteral("/f"), true)},
         {SXAutoMarkRule{2, 10, false, 16}, SXAutoMarkRule{1, 7, true, 12}}},
        {"empty", {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings->setExportDlgEnabledPresets(c.presets);
        settings->setExportDlgMRUPaths(c.paths);
        settings->setAutoMarkRules(c.rules);
        roundTrip();
        // Presets go in as bytes but come back as QString, so the expected names are decoded from
        // UTF-8 first.
        QStringList expectedNames;
        for (const QByteArray& p : c.presets)
            expectedNames << QString::fromUtf8(p);
        EXPECT_EQ(settings->exportDlgEnabledPresets(), expectedNames);
        const QList<VXQtPath> paths = settings->exportDlgMRUPaths();
        // Must end the test on a mismatch, since the loop below indexes both lists with the same
        // i.
        ASSERT_EQ(paths.size(), c.paths.size());
        for (int i = 0; i < paths.size(); ++i) {
            EXPECT_EQ(paths[i], c.paths[i]);
            // The folder flag is checked by itself, so that its loss shows even if path equality
            // should ignore it.
            EXPECT_EQ(paths[i].isFolder(), c.paths[i].isFolder());
        }
        // Starts out empty so that it holds just what the call delivers. The call must return true
        // for the empty row too: a stored list without rules is not the same as no stored list.
        SXAutoMarkRuleList rules;
        EXPECT_TRUE(settings->autoMarkRules(&rules));
        EXPECT_EQ(rules, c.rules);
        // The stored text is Base64 of the JSON: decoding gives the object.
        const QByteArray stored =
            settings->store()->value(QStringLiteral("ExportDlgEnabledPresets")).toByteArray();
        ASSERT_TRUE(SXSettingsValues::objectFromBase64Json(stored).has_value());
    }
}

TEST_F(SettingsValueForms, PropertyListDictionariesRoundTrip) {
    // Document edit options: one dictionary with integers and a text.
    CFRef<CFMutableDictionaryRef> dict(CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                                 &kCFTypeDictionaryValueCallBacks));
    int32_t depth = 8;
    CFRef<CFNumberRef> n(CFNumberCreate(nullptr, kCFNumberSInt32Type, &depth));
    // The kCFType callbacks make the dictionary retain its values, so it does not depend on how
    // long n and profile live.
    CFDictionarySetValue(dict, CFSTR("bit_depth"), n);
    CFRef<CFStringRef> profile(VXCFStringCreateFromStd("Adobe RGB (1998)"));
    CFDictionarySetValue(dict, CFSTR("color_profile"), profile);
    CFRef<CFDataRef> xml(CFPropertyListCreateXMLData(nullptr, dict));
    // QByteArray copies the bytes here, so options stays valid apart from the CFData and can be
    // compared after the round trip.
    const QByteArray options(reinterpret_cast<const char*>(CFDataGetBytePtr(xml)),
                             static_cast<int>(CFDataGetLength(xml)));
    ASSERT_TRUE(settings->setDocEditOptionsData(options));
    // The refused call must also leave the dictionary accepted just before untouched: after the
    // round trip the getter is still expected to return options.
    EXPECT_FALSE(settings->setDocEditOptionsData("not a property list"));

    // Bookmarks and bookmarked path lists.
    VXBookmark* memory = nullptr;
    // Returns 0 on success and hands the bookmark out through the last argument, with a reference
    // that the caller has to release.
    ASSERT_EQ(VXBookmark::create(QStringLiteral("/mnt/other drive/cache"), true, &memory), 0);
    settings->setMemoryCachePath(memory);
    // Gives up the test's own reference before the save. The settings must therefore keep the
    // bookmark, or its content, alive by themselves.
    memory->Release();
    settings->setLastOpenPath(VXQtPath(QStringLiteral("/home/u/Photos/a.jpg")));
    // Twelve files go into a list that keeps ten, newest first: 0 and 1 drop out, so the list runs
    // from 11 down to 2.
    for (int i = 0; i < 12; ++i)
        settings->addRecentFile(QStringLiteral("/photos/%1.jpg").arg(i));
    settings->addExternalEditor(QStringLiteral("/usr/bin/gimp"));
    settings->addExternalEditor(QStringLiteral("/usr/bin/krita"));
    settings->removeExternalEditor(QStringLiteral("/usr/bin/gimp"));

    roundTrip();
    // Compared byte for byte, not merely as an equal dictionary, so the stored data may not be
    // reformatted on its way through the file.
    EXPECT_EQ(settings->docEditOptionsData(), options);
    // Stops the test on null, because the next two checks dereference the pointer.
    ASSERT_NE(settings->memoryCachePath(), nullptr);
    EXPECT_EQ(settings->memoryCachePath()->path(), QStringLiteral("/mnt/other drive/cache"));
    EXPECT_TRUE(settings->memoryCachePath()->isFolder());
    EXPECT_EQ(settings->lastOpenPath().toString(), QStringLiteral("/home/u/Photos/a.jpg"));
    QStringList recent;
    settings->recentFiles().paths(recent);
    // Fatal on a wrong size, since first() and last() may not be called on an empty list.
    ASSERT_EQ(recent.size(), 10);
    EXPECT_EQ(recent.first(), QStringLiteral("/photos/11.jpg"));
    EXPECT_EQ(recent.last(), QStringLiteral("/photos/2.jpg"));
    // A removed editor stays in the stored list but is not listed.
    EXPECT_EQ(settings->externalEditorPaths(), QStringList{QStringLiteral("/usr/bin/krita")});
    // Adding it again brings the stored entry back.
    EXPECT_EQ(settings->addExternalEditor(QStringLiteral("/usr/bin/gimp"))->path(),
              QStringLiteral("/usr/bin/gimp"));
    EXPECT_EQ(settings->externalEditorPaths().first(), QStringLiteral("/usr/bin/gimp"));
}

// A value of the wrong form reads as the key's default and is logged; the
// file keeps its other values and is not truncated by the next save.
TEST_F(SettingsValueForms, MistypedValuesFallBackToTheirDefaultsAndAreLogged) {
    struct Case {
        const char* group;
        const char* key;
        const char* text;
    };
    // Several rows are near misses rather than nonsense: "nan" parses as a real but is not finite,
    // "#12" starts like a colour but has too few digits, and 99999999999999 is a whole number far
    // above the 32-bit limit of 4294967295.
    const Case cases[] = {
        {"General", "BrowseSortType", "banana"},
        {"General", "ShowWelcome", "maybe"},
        {"General", "LastPreviewZoomSettingV3", "nan"},
        {"General", "MaskingBrushMode", "pOUTx"},
        {"General", "PreviewBackgroundColor", "notacolour"},
        {"General", "AccentColor", "#12"},
        {"General", "ExportDlgEnabledPresets", "!!!not base64!!!"},
        {"General", "ExportDlgMRUPaths", "e2Jyb2tlbg=="}, // Base64 of "{broken"
        {"General", "AutoMarkRules", "{\"rules\": ["},
        {"General", "DocEditOptions", "not a property list"},
        {"General", "MainWindowStateV4", "abc"},
        {"General", "SecondaryDisplayWindowState", "full"},
        {"General", "RecentList2", "3"},
        {"MapView", "MaxTileCacheSizeInKb", "99999999999999"},
    };
    // KeepMe belongs to none of the getters used here. It stands for content that the settings
    // must carry through a save unchanged.
    QByteArray ini = "[General]\nKeepMe=42\n";
    // Two passes, because an INI key belongs to the last group header above it: all General rows
    // have to be written before the MapView header.
    for (const Case& c : cases)
        if (QByteArray(c.group) == "General") ini += QByteArray(c.key) + "=" + c.text + "\n";
    ini += "[MapView]\n";
    for (const Case& c : cases)
        if (QByteArray(c.group) == "MapView") ini += QByteArray(c.key) + "=" + c.text + "\n";
    // The old object goes before the file is written, so nothing it still holds can land on top of
    // the handmade text.
    settings.reset();
    writeFile(iniPath(), ini);

    // Created before reopen(), because a refusal may be logged while loading as well as later in a
    // getter, and the check at the end needs both.
    LogWatch log;
    settings = reopen();
    settings->loadMainWindowGeometry();
    // Each getter runs before the log is searched, since a value may be judged only when it is
    // asked for. The 4 is this setting's default.
    EXPECT_EQ(settings->browseSortType(), 4);
    EXPECT_TRUE(settings->showWelcome());
    EXPECT_EQ(settings->lastPreviewZoomSetting(), 0.0f);
    EXPECT_EQ(settings->maxTileCacheSizeInKb(), 1000000u);
    EXPECT_EQ(settings->maskingBrushMode(), SX_FOURCC('p', 'O', 'U', 'T'));
    EXPECT_EQ(settings->previewBackgroundColor(), VXTheme::BACKGROUND_COLOR);
    EXPECT_EQ(settings->accentColor(), VXTheme::DEFAULT_ACCENT_COLOR);
    EXPECT_TRUE(settings->exportDlgEnabledPresets().isEmpty());
    EXPECT_TRUE(settings->exportDlgMRUPaths().isEmpty());
    // Malformed rules are still a stored list, one without a usable rule: the
    // caller must not fall back to its built-in rules, and nothing is added.
    SXAutoMarkRuleList rules{SXAutoMarkRule{1, 1, true, 1}};
    EXPECT_TRUE(settings->autoMarkRules(&rules));
    EXPECT_EQ(rules.size(), 1);
    // Taken as the store reads it, not as typed in the row, because INI parsing can treat the
    // quotes in that text specially. It is compared again after the save.
    const QVariant storedRules = settings->store()->value(QStringLiteral("AutoMarkRules"));
    EXPECT_EQ(settings->docEditOptionsData(), SXSettings::defaultDocEditOptionsData());
    EXPECT_EQ(settings->mainWindowState(), 2u);
    EXPECT_EQ(settings->secondaryDisplayWindowState(), Qt::WindowMaximized);
    EXPECT_TRUE(settings->recentList().isEmpty());
    for (const Case& c : cases)
        EXPECT_TRUE(log.mentions(QString::fromLatin1(c.key))) << c.key << "\n" << log.all();

    ASSERT_EQ(settings->save(), 0);
    settings = reopen();
    EXPECT_EQ(settings->store()->value(QStringLiteral("KeepMe")).toInt(), 42);
    EXPECT_EQ(settings->browseSortType(), 4);
    // The malformed rules are left for the user to mend, not replaced.
    EXPECT_EQ(settings->store()->value(QStringLiteral("AutoMarkRules")), storedRules);
}

// Every value form refuses what it cannot hold exactly, so a mistyped value
// falls back to its default instead of being read as something near it:
// one row per check, each input refused by that check alone.
TEST(SettingsValueFormChecks, EachFormRefusesWhatItCannotHoldExactly) {
    using namespace SXSettingsValues;
    struct Case {
        const char* check;
        // A std::function because one row captures tooBigForInt64, and a capturing lambda does not
        // convert to a plain function pointer. The negation asks whether a result is present, so
        // an accepted 0 or false does not count as refused.
        std::function<bool()> refused;
    };
    // 9223372036854775808 is one more than a signed 64-bit integer can hold; a plain cast would
    // turn it negative and hide the overflow.
    const QVariant tooBigForInt64 = QVariant::fromValue<qulonglong>(qulonglong(1) << 63);
    // The limits are tested one step outside: 2147483648 and -2147483649 for toInt, 4294967296 for
    // toUInt32. 1.0e16 lies above 2^53 = 9007199254740992, beyond which a double can no longer
    // hold every whole number.
    const Case cases[] = {
        // Whole numbers.
        {"a fractional number typed as text", [] { return !toInt(QStringLiteral("2.5")); }},
        {"a fractional real", [] { return !toInt(QVariant(2.5)); }},
        {"a real beyond exact whole numbers", [] { return !toInt(QVariant(1.0e16)); }},
        {"an infinite real", [] { return !toInt(QVariant(std::numeric_limits<double>::infinity())); }},
        {"a text that is no number", [] { return !toInt(QStringLiteral("12abc")); }},
        {"a hexadecimal text", [] { return !toInt(QStringLiteral("0x10")); }},
        {"an unsigned value beyond 64 signed bits", [&] { return !toInt(tooBigForInt64); }},
        {"above the 32-bit range", [] { return !toInt(QVariant(qint64(1) << 31)); }},
        {"below the 32-bit range", [] { return !toInt(QVariant(-(qint64(1) << 31) - 1)); }},
        {"no whole-number form at all", [] { return !toInt(QVariant(QPoint(1, 2))); }},
        {"unsigned: a fractional number typed as text", [] { return !toUInt32(QStringLiteral("2.5")); }},
        {"unsigned: above 32 bits", [] { return !toUInt32(QVariant(qint64(1) << 32)); }},
        {"unsigned: below the signed 32-bit range",
         [] { return !toUInt32(QVariant(-(qint64(1) << 31) - 1)); }},
        // Truth values.
        {"a truth value that is neither", [] { return !toBool(QStringLiteral("maybe")); }},
        {"a truth value of another number", [] { return !toBool(QStringLiteral("2")); }},
        {"a truth value of another form", [] { return !toBool(QVariant(0.5)); }},
        // Reals.
        {"a real that is no number", [] { return !toDouble(QStringLiteral("1.5x")); }},
        {"a real that is not finite", [] { return !toDouble(QStringLiteral("inf")); }},
        {"a real written as not-a-number", [] { return !toDouble(QStringLiteral("nan")); }},
        {"a real of another form", [] { return !toDouble(QVariant(QByteArray("1.5"))); }},
        // Texts, bytes and lists.
        {"a text from a list of several",
         [] {
             return !toString(QStringList{"a", "b"});
         }},
        {"a text of another form", [] { return !toString(QVariant(QPoint(1, 2))); }},
        {"bytes of another form", [] { return !toBytes(QVariant(7)); }},
        {"a list holding a non-text",
         [] {
             return !toStringList(QVariantList{QStringLiteral("a"), QPoint(1, 2)});
         }},
        {"a list of another form", [] { return !toStringList(QVariant(7)); }},
        // Colours, geometry and dates.
        {"a colour that names none", [] { return !toColor(QStringLiteral("notacolour")); }},
        {"a colour with too few digits", [] { return !toColor(QStringLiteral("#12")); }},
        {"a point of another form", [] { return !toPoint(QStringLiteral("1,2")); }},
        {"a size of another form", [] { return !toSize(QVariant(QSizeF(1.5, 2))); }},
        {"a real size of another form", [] { return !toSizeF(QStringLiteral("1x2")); }},
        {"a date that is no date", [] { return !toDateTime(QStringLiteral("yesterday")); }},
        // JSON.
        {"JSON cut short", [] { return !objectFromJson("{\"a\": "); }},
        {"JSON that is not an object", [] { return !objectFromJson("[1, 2]"); }},
        {"Base64 with foreign characters", [] { return !objectFromBase64Json("!!!not base64!!!"); }},
        {"Base64 of broken JSON", [] { return !objectFromBase64Json("e2Jyb2tlbg=="); }},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(c.refused()) << c.check;

    // The same forms still take what they can hold exactly.
    EXPECT_EQ(toInt(QStringLiteral(" 42 ")), 42);
    EXPECT_EQ(toInt(QVariant(3.0)), 3);
    EXPECT_EQ(toInt(QVariant(true)), 1);
    // The lowest 32-bit number is still accepted; the refused row above is one below it.
    EXPECT_EQ(toInt(QVariant(-(qint64(1) << 31))), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(toUInt32(QVariant(-1)), 0xffffffffu) << "stored as the signed integer of the same bits";
    EXPECT_EQ(toUInt32(QVariant(qint64(0xffffffff))), 0xffffffffu);
    EXPECT_EQ(toBool(QStringLiteral("TRUE")), true);
    // A number other than 0 counts as true, while the text "2" is refused above: text has to spell
    // a truth value.
    EXPECT_EQ(toBool(QVariant(2)), true);
    EXPECT_EQ(toDouble(QStringLiteral("2.5")), 2.5);
    // A list of one stands for its single text, comma included; a list of two is refused because
    // neither element could be chosen.
    EXPECT_EQ(toString(QStringList{"a,b"}), QStringLiteral("a,b"));
    EXPECT_EQ(toColor(QStringLiteral("#102030")), QColor(0x10, 0x20, 0x30));
    // Whole sizes widen to real ones without loss. The reverse is refused above, since 1.5 has no
    // whole-number form.
    EXPECT_EQ(toSizeF(QVariant(QSize(1, 2))), QSizeF(1, 2));
}

// A fractional number typed into a whole-number setting in the file is not
// read as the whole number below it: the setting keeps its default and the
// key is named in the log.
TEST_F(SettingsValueForms, AFractionalNumberInAWholeNumberSettingIsRefused) {
    // "7e0" equals 7 exactly and is refused all the same: exponent notation does not count as a
    // whole number in text.
    struct Case {
        const char* key;
        const char* text;
    } const cases[] = {{"ApplicationLaunchCount", "2.5"}, {"ApplicationLaunchCount", "7e0"}};
    for (const Case& c : cases) {
        settings.reset();
        writeFile(iniPath(), QByteArray("[General]\n") + c.key + "=" + c.text + "\n");
        // A new watch for each row. Both rows use the same key, so a shared log would let the
        // first refusal satisfy the check for the second.
        LogWatch log;
        settings = reopen();
        EXPECT_EQ(settings->applicationLaunchCount(), 0) << c.text;
        EXPECT_TRUE(log.mentions(QString::fromLatin1(c.key))) << c.text << "\n" << log.all();
    }
}
