// A single-purpose product's program (the HDR or the noise-reduction
// product), started as a new user would: it opens on the light front end's
// page with the product's rows and buttons; a dropped photo is taken and a
// text file refused; the HDR product keeps the photo in its recent strip,
// whose menu deletes it to the trash; the noise product has no recent
// area. "Open Sample Photo..." opens the sample photo the build ships. Every
// entry of its File and Help menus runs, and those that wait for a module
// this build does not have say so.

#include "apphost.h"
#include "apptestfiles.h"
#include "menusweep.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

#include <iostream>

using namespace apptest;

namespace {

#ifdef SCALORA_LIGHT_NOISE
const bool kHdr = false;
#else
const bool kHdr = true;
#endif

// What may answer "not built" in these products, and what it waits for.
const std::vector<menusweep::Allowed>& lightAllowed() {
    static const std::vector<menusweep::Allowed> allowed = {
        {"BLPlugin::openSlot", "the edit module and the HDR merge behind an opened photo"},
        {"KMFPluginBase::onBrowseOnlineHelp", "the product's web site (not available, README)"},
        {"KMFPluginBase::onVideoTutorials", "the product's web site (not available, README)"},
        {"KMFPluginBase::onProvideFeedback", "the product's web site (not available, README)"},
        {"KMFPluginBase::onHelpImproveTessolProducts", "the product's web site (not available, README)"},
        {"KMFPluginBase::onCheckForUpdates", "the update service (not available, README)"},
        {"KMFHost::showLernix",
         "our own learning pages, not staged where this run looks for them (\"no page\")"},
    };
    return allowed;
}

void shoot(const QString& name) {
    const QString shots = qEnvironmentVariable("SCALORA_SHOTS_DIR");
    if (shots.isEmpty() || qEnvironmentVariable("SCALORA_TEST_APP_PLATFORM") != "xcb") return;
    QDir().mkpath(shots);
    QThread::msleep(700);
    EXPECT_EQ(QProcess::execute("import", {"-window", "root", shots + "/" + name}), 0);
}

} // namespace

TEST(ScaloraLight, ANewUserGetsTheProductsStartPageAndItsDrops) {
    freshProfile();
    const QString folder = folderUnderTmp("light/shoot");
    copyPhotos(folder, 2);
    const QString photo = folder + "/photo 000.jpg";
    const QString text = folder + "/notes.txt";
    QFile(text).open(QIODevice::WriteOnly);
    AppHost app;
    ASSERT_TRUE(app.waitForPong() && waitFor("typeof BLView", "object") &&
                waitFor("BLPlugin.menuTable(1).length > 0", "true"))
        << AppHost::logText().toStdString();
    EXPECT_EQ(ask("SXMainWindow.files.currentModuleID()"), "com.tessolsoftware.kmf.browselight");
    if (kHdr) {
        EXPECT_EQ(ask("BLView.pageName()"), "hdr");
        EXPECT_EQ(ask("BLView.buttonTexts().join('|')"),
                  "Open Photos...|Open Sample Photo...|Batch Process...");
    } else {
        EXPECT_EQ(ask("BLView.pageName()"), "hushel");
        EXPECT_EQ(ask("BLView.buttonTexts().join('|')"),
                  "Open Photos...|Open Sample Photo...|Batch Process...");
    }
    // A button the page's texts name is one of its buttons.
    QStringList buttons = ask("BLView.buttonTexts().join('|')").split('|');
    for (QString& b : buttons)
        b.remove(QRegularExpression("\\.\\.\\.$"));
    const QString texts = ask("BLView.pageTexts().join('|')");
    EXPECT_FALSE(texts.isEmpty());
    QRegularExpressionMatchIterator named =
        QRegularExpression("the ([A-Z][A-Za-z]*(?: [A-Z][A-Za-z]*)*) button").globalMatch(texts);
    while (named.hasNext()) {
        const QString name = named.next().captured(1);
        EXPECT_TRUE(buttons.contains(name)) << name.toStdString() << " in " << texts.toStdString();
    }
    const QString file = ask("BLPlugin.menuTable(0)");
    EXPECT_TRUE(file.contains("|Open...|Ctrl+O|e v|BLPlugin::openSlot")) << file.toStdString();
    EXPECT_EQ(file.contains("|Batch HDR...|"), kHdr) << file.toStdString();
    EXPECT_EQ(file.contains("|Batch Noise Reduction...|"), !kHdr) << file.toStdString();
    EXPECT_TRUE(file.contains("|Exit|Ctrl+Q|e v|exit")) << file.toStdString();
    EXPECT_TRUE(ask("BLPlugin.menuTable(1)").contains("|About "))
        << ask("BLPlugin.menuTable(1)").toStdString();
    shoot(kHdr ? "light-hdr-start.png" : "light-noise-start.png");

    EXPECT_EQ(ask("BLView.dropUrls([" + quoted(text) + "])"), "false");
    EXPECT_EQ(ask("BLView.dropUrls(['https://example.com/a.jpg'])"), "false");
    EXPECT_EQ(ask("BLView.dropUrls([" + quoted(photo) + "])"), "true");
    if (kHdr) {
        // The photo went where the product takes it (the edit module, not
        // built here: said in the log) and is kept as a recent photo.
        ASSERT_TRUE(waitFor("BLView.recentKeyTexts().length", "1")) << AppHost::logText().toStdString();
        EXPECT_TRUE(waitFor("BLView.recentAreaShown()", "true"));
        const QString key = ask("BLView.recentKeyTexts()[0]");
        EXPECT_EQ(ask("BLView.recentMenuEntries(" + quoted(key) + ").join(',')"),
                  "Show in File Manager|e,-,Delete Photo|e");
        EXPECT_EQ(ask("BLView.recentMenuEntries('').join(',')"), "Show in File Manager|d,-,Delete Photo|d");
        shoot("light-hdr-recent.png");
        ASSERT_EQ(ask("answerDialog({button: 'Delete'})"), "true");
        EXPECT_EQ(ask("BLView.triggerRecentAction(1, " + quoted(key) + ")"), "true");
        EXPECT_TRUE(waitFor("BLView.recentKeyTexts().length", "0"));
        EXPECT_FALSE(QFileInfo::exists(photo)) << "moved to the trash";
    } else {
        EXPECT_EQ(ask("BLView.recentAreaShown()"), "false");
    }
    quit(app);
}

// The program run from the build tree (its data folder first, as
// scripts/run sets it), a new user: "Open Sample Photo..." copies the
// product's sample photo into the user's Pictures folder and opens it where
// the product takes its photos (the HDR product keeps it as a recent photo).
TEST(ScaloraLight, OpenSamplePhotoOpensTheSampleTheBuildShips) {
    freshProfile();
    const QByteArray dataDirs = qgetenv("XDG_DATA_DIRS");
    qputenv("XDG_DATA_DIRS", QByteArray(SCALORA_TEST_DATA_DIR) + ":/usr/share");
    const QString copy =
        QStandardPaths::writableLocation(QStandardPaths::PicturesLocation) +
        (kHdr ? "/Varnel Samples/HDR Sample Photo.jpg" : "/Varnel Samples/Hushel Sample Photo.jpg");
    QFile::remove(copy);
    {
        AppHost app;
        ASSERT_TRUE(app.waitForPong() && waitFor("typeof BLView", "object") &&
                    waitFor("BLPlugin.menuTable(1).length > 0", "true"))
            << AppHost::logText().toStdString();
        EXPECT_EQ(ask("BLView.pressButton('Open Sample Photo...')"), "true");
        EXPECT_TRUE(waitFor("BLView.recentKeyTexts().length", kHdr ? "1" : "0"))
            << AppHost::logText().toStdString();
        EXPECT_TRUE(QFileInfo(copy).isFile()) << copy.toStdString();
        EXPECT_FALSE(AppHost::logText().contains("sample photo of this product"))
            << AppHost::logText().toStdString();
        quit(app);
    }
    qputenv("XDG_DATA_DIRS", dataDirs);
}

// The noise product's job comes first: a photo it opens shows the noise
// controls in the product's own tab, the photo's noise already reduced by the
// amounts its analysis chose and the controls editable, not greyed behind
// "Adjust".
TEST(ScaloraLight, APhotoOpensOnTheNoiseControlsWithItsNoiseReduced) {
    if (kHdr) GTEST_SKIP() << "the noise product's own";
    freshProfile();
    const QString folder = folderUnderTmp("light/noisy");
    copyPhotos(folder, 1);
    const QString photo = folder + "/photo 000.jpg";
    AppHost app;
    ASSERT_TRUE(app.waitForPong() && waitFor("typeof BLView", "object") &&
                waitFor("BLPlugin.menuTable(1).length > 0", "true"))
        << AppHost::logText().toStdString();
    ASSERT_EQ(ask("BLView.dropUrls([" + quoted(photo) + "])"), "true");
    ASSERT_TRUE(waitFor("typeof PCPanes", "object") && waitFor("PCPlugin.documentState()", "ready", 60000))
        << AppHost::logText().toStdString();
    EXPECT_TRUE(waitFor("PCPanes.controlState('VXCoreStackPaneDetails', 'aiDenoiseLumaSlider').indexOf("
                        "'enabled=1 visible=1') >= 0",
                        "true", 60000))
        << ask("PCPanes.controlState('VXCoreStackPaneDetails', 'aiDenoiseLumaSlider')").toStdString();
    // The product's own tab, the noise controls alone.
    EXPECT_EQ(ask("PCPlugin.selectedTab()"), "Hushel");
    EXPECT_EQ(ask("PCPanes.shownPanes('Hushel').join(',')").toStdString(),
              "VXCoreStackPaneDetails:PCBundleColorTone");
    EXPECT_GT(ask("PCPanes.bundleValue('PCBundleDenoiseAI', 'LumaAmount')").toDouble(), 0.3);
    EXPECT_EQ(ask("PCPanes.controlState('VXCoreStackPaneDetails', 'aiDenoiseAuto')").section(' ', 1, 3),
              "enabled=1 visible=1 checked=1");
    shoot("light-noise-opened.png");
    quit(app);
}

// Several photos dropped on the noise product's page: the first opens in
// the edit module on the product's tab, the others wait beside it in the
// strip; a click on another photo opens that one, and going back finds the
// first with its own settings. The strip's menu has its entries; Done
// returns to the start page. (The photos only filled the strip: their
// switch asked for a module this build does not have.)
TEST(ScaloraLight, SeveralPhotosOpenTheFirstForEditingAndTheOthersInTheStrip) {
    if (kHdr) GTEST_SKIP() << "the noise product's own";
    freshProfile();
    const QString folder = folderUnderTmp("light/several");
    copyPhotos(folder, 3);
    const QString first = folder + "/photo 000.jpg", second = folder + "/photo 001.jpg";
    AppHost app;
    ASSERT_TRUE(app.waitForPong() && waitFor("typeof BLView", "object") &&
                waitFor("BLPlugin.menuTable(1).length > 0", "true"))
        << AppHost::logText().toStdString();
    ASSERT_EQ(ask("BLView.dropUrls([" + quoted(first) + ", " + quoted(second) + ", " +
                  quoted(folder + "/photo 002.jpg") + "])"),
              "true");
    ASSERT_TRUE(waitFor("typeof PCPanes", "object") && waitFor("PCPlugin.documentState()", "ready", 60000))
        << AppHost::logText().toStdString();
    EXPECT_EQ(ask("SXMainWindow.files.currentModuleID()").toStdString(),
              "com.tessolsoftware.kmf.processplugin5");
    EXPECT_EQ(ask("PCPlugin.selectedTab()"), "Hushel");
    ASSERT_TRUE(
        waitFor("SXMainWindow.filmstripCells().join('|')", "photo 000.jpg|photo 001.jpg|photo 002.jpg"))
        << ask("SXMainWindow.filmstripCells().join('|')").toStdString();
    const QString firstKey = ask("PCPlugin.shownKey()");
    EXPECT_EQ(ask("SXMainWindow.filmstripMenuEntries().join(',')").toStdString(),
              "Reset All Settings|e,Reset All Retouching Tools|d,Reset Crop|d,-,Copy Settings|e,"
              "Paste Settings|d,Paste Settings from Previous Edit|d,Sync Settings|d,Sync All Settings|d,-,"
              "Rotate|d");
    shoot("light-noise-several.png");
    // A setting of the first photo's own (once its reduction is in place):
    // it stays with the first photo.
    ASSERT_TRUE(waitFor("PCPanes.controlState('VXCoreStackPaneDetails', 'aiDenoiseLumaSlider').indexOf("
                        "'enabled=1 visible=1') >= 0",
                        "true", 60000));
    ASSERT_EQ(ask("PCPlugin.setBundleValue('PCBundleDenoiseAI', 'LumaAmount', 0.9)"), "0");

    ASSERT_EQ(ask("SXMainWindow.clickFilmstripCell(1)"), "true");
    ASSERT_TRUE(
        waitFor("PCPlugin.shownKey() != " + quoted(firstKey) + " && PCPlugin.documentState() == 'ready'",
                "true", 60000))
        << ask("PCPlugin.documentState()").toStdString() << AppHost::logText().toStdString();
    EXPECT_EQ(ask("PCPlugin.selectedTab()"), "Hushel");
    EXPECT_NE(ask("PCPlugin.storedSettings(" + quoted(first) + ")"), "none")
        << AppHost::logText().toStdString();
    // The second photo is reduced as it opens, by its own analysis.
    EXPECT_TRUE(waitFor("PCPanes.controlState('VXCoreStackPaneDetails', 'aiDenoiseLumaSlider').indexOf("
                        "'enabled=1 visible=1') >= 0",
                        "true", 60000));
    EXPECT_GT(ask("PCPanes.bundleValue('PCBundleDenoiseAI', 'LumaAmount')").toDouble(), 0.3);
    EXPECT_LT(ask("PCPanes.bundleValue('PCBundleDenoiseAI', 'LumaAmount')").toDouble(), 0.85);
    shoot("light-noise-several-second.png");

    ASSERT_EQ(ask("SXMainWindow.clickFilmstripCell(0)"), "true");
    ASSERT_TRUE(
        waitFor("PCPlugin.shownKey() == " + quoted(firstKey) + " && PCPlugin.documentState() == 'ready'",
                "true", 60000))
        << AppHost::logText().toStdString();
    EXPECT_NEAR(ask("PCPanes.bundleValue('PCBundleDenoiseAI', 'LumaAmount')").toDouble(), 0.9, 1e-6);
    ASSERT_EQ(ask("SXMainWindow.clickFooterButton('Done')"), "true");
    EXPECT_TRUE(waitFor("SXMainWindow.files.currentModuleID()", "com.tessolsoftware.kmf.browselight"))
        << AppHost::logText().toStdString();
    quit(app);
}

// A product's edit module shows the tabs of its own job, not the suite's
// five: the noise product its one, the HDR product's Develop, Effects and
// Local (a merged photo is toned and finished there).
TEST(ScaloraLight, APhotoOpensWithTheProductsOwnEditTabs) {
    freshProfile();
    const QString folder = folderUnderTmp("light/tabs");
    copyPhotos(folder, 1);
    AppHost app;
    ASSERT_TRUE(app.waitForPong() && waitFor("typeof BLView", "object") &&
                waitFor("BLPlugin.menuTable(1).length > 0", "true"))
        << AppHost::logText().toStdString();
    ASSERT_EQ(ask("BLView.dropUrls([" + quoted(folder + "/photo 000.jpg") + "])"), "true");
    ASSERT_TRUE(waitFor("typeof PCPanes", "object") && waitFor("PCPlugin.documentState()", "ready", 60000))
        << AppHost::logText().toStdString();
    EXPECT_EQ(ask("PCPlugin.tabNames().join(',')"), kHdr ? "Develop,Effects,Local" : "Hushel");
    EXPECT_EQ(ask("PCPlugin.selectedTab()"), kHdr ? "Develop" : "Hushel");
    quit(app);
}

TEST(ScaloraLight, EveryMenuEntryRunsOrSaysWhatItWaitsFor) {
    freshProfile();
    AppHost app;
    // The menus are made when the module first becomes current.
    ASSERT_TRUE(app.waitForPong() && waitFor("typeof BLPlugin", "object") &&
                waitFor("BLPlugin.menuTable(1).length > 0", "true"))
        << AppHost::logText().toStdString();
    std::vector<menusweep::Item> items;
    for (int m = 0; m < 2; ++m)
        for (const menusweep::Item& item :
             menusweep::parseTable(ask("BLPlugin.menuTable(" + QString::number(m) + ")")))
            items.push_back(item);
    // Exit ends the run; its own test is quit().
    const menusweep::Outcome outcome = menusweep::sweep(
        items, [](int id) { ask(QString("BLPlugin.triggerItem(%1)").arg(id)); }, lightAllowed(), {"exit"},
        [] {});
    for (const QString& line : outcome.allowedNotBuilt)
        std::cout << "waits: " << line.toStdString() << "\n";
    EXPECT_GE(outcome.tried, kHdr ? 10 : 9);
    EXPECT_TRUE(outcome.notBuilt.isEmpty()) << outcome.notBuilt.join("\n").toStdString();
    quit(app);
}

// The noise product's Batch Process: the options answered (the shoot's
// folder, a folder to save in, PNG), every photo of the folder written
// noise-reduced into the save folder, the originals as they were; the new
// photos join the recent ones. (The product had no batch.)
TEST(ScaloraLight, BatchProcessReducesTheNoiseOfEveryPhotoOfAFolder) {
    if (kHdr) GTEST_SKIP() << "the noise product's own";
    freshProfile();
    const QString folder = folderUnderTmp("light/noisyshoot");
    const QString saveIn = folderUnderTmp("light/reduced");
    copyPhotos(folder, 2);
    const QByteArray original = [&] {
        QFile f(folder + "/photo 000.jpg");
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    AppHost app;
    ASSERT_TRUE(app.waitForPong() && waitFor("typeof BLView", "object") &&
                waitFor("BLPlugin.menuTable(1).length > 0", "true"))
        << AppHost::logText().toStdString();
    ask("SXMainWindow.files.answerValueDialogs([{source: " + quoted(folder) +
        ", destination: " + quoted(saveIn) + ", fileType: 8}])");
    ASSERT_EQ(ask("BLView.pressButton('Batch Process...')"), "true");
    // The summary is logged once the batch has ended.
    for (int i = 0; i < 600 && !AppHost::logText().contains("Noise Batch: 2 photos, 2 saved, 0 failed"); ++i)
        QThread::msleep(100);
    ASSERT_TRUE(AppHost::logText().contains("Noise Batch: 2 photos, 2 saved, 0 failed"))
        << AppHost::logText().toStdString();
    for (const char* name : {"/photo 000_Varnel.png", "/photo 001_Varnel.png"})
        EXPECT_GT(QFileInfo(saveIn + name).size(), 1000) << name;
    EXPECT_EQ(ask("SXMainWindow.files.takeShownDialogs().join('|')"), "Noise Batch");
    QFile again(folder + "/photo 000.jpg");
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), original) << "the original as it was";
    quit(app);
}
