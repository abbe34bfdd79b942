// Browse navigation in the real application through the test route: a
// folder path, a photo's path (its folder, then the detail view), a top
// level from its tile, and going up one folder; a round trip through the
// resize module and a restart come back to the same folder, selection and
// view; the folder in the grid under the options bar with the filter pane
// open, as a picture when asked for one.
#include "apphost.h"
#include "apptestfiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <cmath>
#include <cstdio>
#include <QJsonDocument>
#include <QJsonObject>
#include <QVariantMap>
#include <QFile>
#include <QSettings>

#include <sys/stat.h>

#include "unprivileged.h"

namespace {

using apptest::ask;
using apptest::quit;
using apptest::quoted;
using apptest::waitFor;

void prepareSettings() {
    QSettings ini(qEnvironmentVariable("XDG_CONFIG_HOME") + "/Varnel/Scalora.ini", QSettings::IniFormat);
    ini.setValue("SingleEditModePreference", false);
    ini.setValue("ShowDocEditOptions", false);
    ini.sync();
}

QString run(const QString& script) {
    return AppHost::runScript("nav.js", script + "\nsuccess = true;\n", AppHost::testToken())
        .value("Test Message");
}

// A script list literal of paths.
QString quotedList(const QStringList& paths);

QString makeNavFolder(const QString& name) {
    QDir root(qEnvironmentVariable("SCALORA_TEST_TMP"));
    QDir(root.filePath(name)).removeRecursively();
    root.mkpath(name + "/inner");
    return QDir::cleanPath(root.filePath(name));
}

void writeNavPhoto(const QString& path) {
    const QString source = qEnvironmentVariable("SCALORA_SOURCE_DIR") + "/tests/fixtures/images/cat.jpg";
    QFile::remove(path);
    ASSERT_TRUE(QFile::copy(source, path)) << source.toStdString();
}

// A script string literal of a path.
QString quotedList(const QStringList& paths) {
    QStringList items;
    for (const QString& path : paths)
        items << quoted(path);
    return "[" + items.join(",") + "]";
}

} // namespace

TEST(ScaloraBrowseNavigation, OpensPathsPhotosTopLevelsAndGoesUp) {
    QSettings ini(qEnvironmentVariable("XDG_CONFIG_HOME") + "/Varnel/Scalora.ini", QSettings::IniFormat);
    ini.setValue("SingleEditModePreference", false);
    ini.setValue("ShowDocEditOptions", false);
    ini.sync();
    const QString folder = makeNavFolder("nav shots");
    writeNavPhoto(folder + "/one.jpg");
    writeNavPhoto(folder + "/inner/two.jpg");
    AppHost app;
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRPlugin.isModuleActive()", "true"));

    EXPECT_EQ(ask("BRController.navigateToPath(" + quoted(folder) + ")"), "0");
    EXPECT_EQ(ask("BRController.navigationState()"), "2 1 " + folder);
    EXPECT_EQ(ask("BRController.navigateToPath(" + quoted(folder + "/inner/two.jpg") + ")"), "0");
    EXPECT_EQ(ask("BRController.navigationState()"), "2 1 " + folder + "/inner");
    EXPECT_TRUE(ask("BRController.detailViewState()").startsWith("two.jpg"));
    EXPECT_EQ(ask("BRController.navigateUp()"), "0");
    EXPECT_EQ(ask("BRController.navigationState()"), "2 1 " + folder);
    EXPECT_EQ(ask("BRController.runTile('showTopCatalogs')"), "0");
    EXPECT_TRUE(ask("BRController.navigationState()").startsWith("5 4"))
        << ask("BRController.navigationState()").toStdString();
    // A path that does not exist: a code, the grid stays where it is.
    EXPECT_NE(ask("BRController.navigateToPath(" + quoted(folder + "/gone") + ")"), "0");
    EXPECT_TRUE(ask("BRController.navigationState()").startsWith("5 4"));
    quit(app);
}

// Leave browse in the detail view with a photo selected, resize that photo
// and press Done: browse comes back on the same folder, selection and view,
// the saved file in the grid beside its original; a restart comes back to
// the same place again.
TEST(ScaloraBrowseNavigation, ARoundTripThroughResizeAndARestartComeBackToTheSamePlace) {
    prepareSettings();
    const QString folder = makeNavFolder("round trip");
    for (const char* name : {"one.jpg", "two.jpg", "three.jpg"})
        writeNavPhoto(folder + "/" + name);
    const QString photo = folder + "/two.jpg";
    QString state, selection, mode;
    {
        AppHost app;
        ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
        ASSERT_TRUE(waitFor("BRPlugin.isModuleActive()", "true"));
        ASSERT_EQ(ask("BRController.navigateToPath(" + quoted(folder) + ")"), "0");
        ASSERT_TRUE(waitFor("BRController.selectPaths(" + quotedList({photo}) + ")", "1"))
            << AppHost::logText().right(3000).toStdString();
        ASSERT_EQ(ask("BRController.switchToViewMode(1)"), "true");
        state = ask("BRController.navigationState()");
        EXPECT_EQ(state, "2 1 " + folder);

        // The photo goes to the resize module as a second start hands it
        // over; Done writes the resized copy beside it.
        AppHost second({"--plugin=" + apptest::kResizeModule, photo}, folder);
        second.waitForExit(60000);
        ASSERT_TRUE(waitFor("GXPlugin.isModuleActive()", "true")) << AppHost::logText().toStdString();
        EXPECT_EQ(ask("BRPlugin.isModuleActive()"), "false");
        run("GXPlugin.setOutputWidthPercent(50); GXPlugin.OnApply();");
        ASSERT_TRUE(waitFor("BRPlugin.isModuleActive()", "true")) << AppHost::logText().toStdString();

        // The same folder, selection and view; the saved file is in the
        // grid beside its original.
        EXPECT_EQ(ask("BRController.navigationState()"), state);
        EXPECT_EQ(ask("BRController.selectedPaths().join('|')"), photo);
        EXPECT_EQ(ask("BRController.viewMode()"), "1");
        EXPECT_TRUE(ask("BRController.detailViewState()").startsWith("two.jpg"))
            << ask("BRController.detailViewState()").toStdString();
        QStringList files = QDir(folder).entryList(QDir::Files);
        ASSERT_EQ(files.size(), 4) << files.join(", ").toStdString();
        for (const char* name : {"one.jpg", "two.jpg", "three.jpg"})
            files.removeAll(name);
        const QString saved = folder + "/" + files.value(0);
        EXPECT_TRUE(waitFor("BRController.selectPaths(" + quotedList({saved}) + ")", "1"))
            << saved.toStdString();
        EXPECT_TRUE(ask("BRController.detailViewState()").startsWith(files.value(0)))
            << ask("BRController.detailViewState()").toStdString();
        selection = ask("BRController.selectedPaths().join('|')");
        mode = ask("BRController.viewMode()");
        quit(app);
    }
    // The next run opens where this one ended.
    AppHost again;
    ASSERT_TRUE(again.waitForPong()) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRPlugin.isModuleActive()", "true"));
    EXPECT_TRUE(waitFor("BRController.navigationState()", state)) << AppHost::logText().toStdString();
    EXPECT_EQ(ask("BRController.selectedPaths().join('|')"), selection);
    EXPECT_EQ(ask("BRController.viewMode()"), mode);
    quit(again);
}

// A folder in the grid under the options bar, the filter pane open beside
// it and a sort chosen in the window's box; the picture is written when one
// is asked for (SCALORA_SHOTS_DIR; a real window with
// SCALORA_TEST_APP_PLATFORM=xcb).
TEST(ScaloraBrowseNavigation, TheGridUnderTheOptionsBarWithTheFilterPaneOpen) {
    prepareSettings();
    {
        QSettings ini(qEnvironmentVariable("XDG_CONFIG_HOME") + "/Varnel/Scalora.ini", QSettings::IniFormat);
        ini.setValue("BrowseFilterPaneExpanded", true);
        ini.sync();
    }
    const QString folder = makeNavFolder("filtered shoot");
    for (int i = 0; i < 6; ++i)
        writeNavPhoto(folder + QString("/IMG_%1.jpg").arg(i));
    writeNavPhoto(folder + "/inner/IMG_inner.jpg");
    AppHost app;
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRPlugin.isModuleActive()", "true"));
    ASSERT_EQ(ask("BRController.navigateToPath(" + quoted(folder) + ")"), "0");
    // The sort box: "Capture Date" is its second entry.
    EXPECT_EQ(ask("BRController.chooseSortComboIndex(1)"), "3");
    const QString shots = qEnvironmentVariable("SCALORA_SHOTS_DIR");
    if (!shots.isEmpty()) {
        QDir().mkpath(shots);
        run("SXMainWindow.resizeWindowTo(1400, 900);");
        run("sleep(1500);");
        EXPECT_EQ(ask("grabWindow(" + quoted(shots + "/browse-grid-filter-pane.png") + ")"), "true");
    }
    quit(app);
}

namespace {

// The grid's layout as drawn, from the test route.
QVariantMap gridLayout() {
    return QJsonDocument::fromJson(ask("JSON.stringify(BRController.gridLayoutState())").toUtf8())
        .object()
        .toVariantMap();
}

// Every cell in view has its item at its place (every row full but the
// last, no gaps), and the columns are as many as the width fits.
void expectFullRows(const char* when) {
    run("sleep(400);");
    const QString shots = qEnvironmentVariable("SCALORA_SHOTS_DIR");
    if (!shots.isEmpty()) {
        QDir().mkpath(shots);
        const QString name = QString::fromLatin1(when).replace(' ', '-');
        ask("grabWindow(" + quoted(shots + "/browse-grid-" + name + ".png") + ")");
    }
    const QVariantMap l = gridLayout();
    std::printf("%s: %s\n", when,
                qPrintable(QJsonDocument(QJsonObject::fromVariantMap(l)).toJson(QJsonDocument::Compact)));
    EXPECT_EQ(l.value("misplaced").toInt(), 0) << when;
    // As many columns as fit, and no strip of half a cell or more left.
    EXPECT_GE(l.value("columns").toInt(), l.value("fitColumns").toInt()) << when;
    EXPECT_LE(2 * l.value("leftover").toInt(), l.value("askedStep").toInt())
        << when << ": viewport " << l.value("viewportWidth").toInt() << ", cells "
        << l.value("cellWidth").toInt();
    EXPECT_GT(l.value("last").toInt(), l.value("first").toInt()) << when;
    EXPECT_TRUE(l.value("countWhole").toBool()) << when;
    EXPECT_TRUE(l.value("searchWhole").toBool()) << when;
}

} // namespace

// The grid after the window was made smaller, the resize module opened and
// cancelled, and the window made large again: full rows, no holes, the same
// after scrolling; at 1024 x 700 the columns follow the width and the
// header keeps its count and the search field. A screenshot of the grid at
// the end is written when asked for (SCALORA_SHOTS_DIR; a real window with
// SCALORA_TEST_APP_PLATFORM=xcb).
TEST(ScaloraBrowseNavigation, TheGridKeepsFullRowsAfterResizesAndAModuleSwitch) {
    prepareSettings();
    const QString folder = makeNavFolder("resized shoot");
    QDir(folder).rmdir("inner");
    for (int i = 0; i < 15; ++i)
        writeNavPhoto(folder + QString("/IMG_%1.jpg").arg(i, 2, 10, QChar('0')));
    AppHost app;
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRPlugin.isModuleActive()", "true"));
    run("SXMainWindow.resizeWindowTo(1600, 1000);");
    ASSERT_EQ(ask("BRController.navigateToPath(" + quoted(folder) + ")"), "0");
    ASSERT_TRUE(waitFor("BRController.gridThumbnailState().total", "15"));
    expectFullRows("1600 x 1000");

    run("SXMainWindow.resizeWindowTo(1024, 700);");
    expectFullRows("1024 x 700");
    EXPECT_GE(gridLayout().value("columns").toInt(), 2);
    ask("BRController.selectPaths([" + quoted(folder + "/IMG_00.jpg") + "])");

    // The resize module opened (Photo > Edit in Resize, the road of its
    // button) and cancelled.
    ask("BRMenus.triggerItem(601)");
    ASSERT_TRUE(waitFor("GXPlugin.isModuleActive()", "true", 30000)) << AppHost::logText().toStdString();
    ask("GXPlugin.OnCancel()");
    ASSERT_TRUE(waitFor("BRController.isControllerActive()", "true", 30000));

    run("SXMainWindow.resizeWindowTo(1600, 1000);");
    expectFullRows("back at 1600 x 1000");
    ask("BRController.scrollGridToIndex(14)");
    expectFullRows("scrolled to the end");
    ask("BRController.scrollGridToIndex(0)");
    expectFullRows("scrolled back");
    quit(app);
}

// A folder the user may not read (as an unprivileged user: permission bits
// do not bind the superuser) does not pass for an empty one: the grid says
// that it cannot be read and why, and the log says it once, however often
// the folder is opened.
TEST(ScaloraBrowseNavigation, AnUnreadableFolderSaysSoInTheGridAndInTheLogOnce) {
    prepareSettings();
    const QString folder = makeNavFolder("locked");
    writeNavPhoto(folder + "/one.jpg");
    const QString readable = makeNavFolder("open");
    writeNavPhoto(readable + "/two.jpg");
    // The whole test tree becomes the unprivileged user's, who then runs the
    // application (a copy in that tree: the build's folders may be closed to
    // that user); only the folder's own bits keep it out.
    const QString tree = qEnvironmentVariable("SCALORA_TEST_TMP");
    ASSERT_FALSE(AppHost::useCopyUnder(tree + "/app").isEmpty());
    struct BuiltAgain {
        ~BuiltAgain() { AppHost::useBuiltExecutable(); }
    } builtAgain;
    scalora_test::handToUnprivilegedUser(tree.toStdString());
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0), 0);
    {
        // The application and the test's requests run as that user: its
        // runtime file (port and token) is the user's own.
        scalora_test::AsUnprivilegedUser user;
        ASSERT_TRUE(user.ok());
        AppHost app;
        ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
        ASSERT_TRUE(waitFor("BRPlugin.isModuleActive()", "true"));
        for (int i = 0; i < 2; ++i) {
            ask("BRController.navigateToPath(" + quoted(folder) + ")");
            const QString message = ask("BRController.gridMessage()");
            EXPECT_TRUE(message.contains(QDir::toNativeSeparators(folder)) &&
                        message.contains("cannot be read") && message.contains("permission"))
                << message.toStdString() << "\n"
                << AppHost::logText().toStdString();
            // A readable folder clears it.
            EXPECT_EQ(ask("BRController.navigateToPath(" + quoted(readable) + ")"), "0");
            EXPECT_EQ(ask("BRController.gridMessage()"), "");
        }
        EXPECT_EQ(AppHost::logText().count("The folder " + folder + " cannot be read"), 1)
            << AppHost::logText().toStdString();
        quit(app);
    }
    ::chmod(QFile::encodeName(folder).constData(), 0755);
}

// File > Browse Folder... on a folder of more photos than the screen shows:
// the thumbnails of the cells in view are asked before any other photo's
// (the folder's preflight of every photo ranked above them before), read
// from the preview service's queue while its workers are held.
TEST(ScaloraBrowseNavigation, TheCellsInViewAreDecodedFirst) {
    prepareSettings();
    const QString folder = makeNavFolder("many photos");
    QDir(folder).rmdir("inner");
    for (int i = 0; i < 80; ++i)
        writeNavPhoto(folder + QString("/IMG_%1.jpg").arg(i, 2, 10, QChar('0')));
    AppHost app;
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRPlugin.isModuleActive()", "true"));
    run("SXMainWindow.resizeWindowTo(1600, 1000);");
    ask("BRController.holdPreviewService(true)");
    ask("BRFoldersPane.answerFolderChoosers([" + quoted(folder) + "])");
    ask("BRMenus.triggerItem(1)"); // File > Browse Folder...
    ASSERT_TRUE(waitFor("BRController.gridThumbnailState().total", "80")) << AppHost::logText().toStdString();
    // The preflight queues every photo of the folder.
    ASSERT_TRUE(waitFor("BRController.previewQueuePaths().length >= 80", "true"));
    const QVariantMap l = gridLayout();
    const int first = l.value("first").toInt(), last = l.value("last").toInt();
    ASSERT_GE(last, first);
    ASSERT_LT(last, 79) << "the whole folder is in view";
    const QStringList queue = ask("BRController.previewQueuePaths().join('\\n')").split('\n');
    QStringList inView;
    for (int i = first; i <= last; ++i)
        inView << folder + QString("/IMG_%1.jpg").arg(i, 2, 10, QChar('0'));
    QStringList firstAsked = queue.mid(0, inView.size());
    firstAsked.sort();
    EXPECT_EQ(firstAsked, inView) << queue.join(' ').toStdString();
    ask("BRController.holdPreviewService(false)");
    EXPECT_TRUE(
        waitFor("BRController.gridThumbnailState().visibleReady == BRController.gridThumbnailState().visible",
                "true"));
    quit(app);
}

// Scrolling away stops the work for the cells that left the screen: their
// waiting decodes leave the preview service's queue (before, they only fell
// behind the rest), the cells now in view head it, and what the folder's own
// pass asked for (every photo from the first screen's last cell on) stays
// queued; scrolled back, the first cells are asked again and head the
// queue, and every cell in view gets its picture.
TEST(ScaloraBrowseNavigation, CellsThatLeaveTheScreenDropTheirWaitingDecodes) {
    prepareSettings();
    const QString folder = makeNavFolder("scrolled photos");
    QDir(folder).rmdir("inner");
    constexpr int kPhotos = 150;
    const auto photo = [&folder](int i) { return folder + QString("/IMG_%1.jpg").arg(i, 3, 10, QChar('0')); };
    for (int i = 0; i < kPhotos; ++i)
        writeNavPhoto(photo(i));
    AppHost app;
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRPlugin.isModuleActive()", "true"));
    run("SXMainWindow.resizeWindowTo(1600, 1000);");
    ask("BRController.holdPreviewService(true)");
    ask("BRFoldersPane.answerFolderChoosers([" + quoted(folder) + "])");
    ask("BRMenus.triggerItem(1)"); // File > Browse Folder...
    ASSERT_TRUE(waitFor("BRController.gridThumbnailState().total", QString::number(kPhotos)))
        << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRController.previewQueuePaths().length >= " + QString::number(kPhotos), "true"));
    const auto shown = [&photo] {
        const QVariantMap l = gridLayout();
        QStringList paths;
        for (int i = l.value("first").toInt(); i <= l.value("last").toInt(); ++i)
            paths << photo(i);
        return paths;
    };
    const auto queue = [] { return ask("BRController.previewQueuePaths().join('\\n')").split('\n'); };
    const auto head = [](QStringList q, qsizetype n) {
        q = q.mid(0, n);
        q.sort();
        return q;
    };
    const QStringList firstScreen = shown();
    ASSERT_FALSE(firstScreen.isEmpty());
    ASSERT_LT(firstScreen.size() * 2, kPhotos) << "two screens overlap";
    EXPECT_EQ(head(queue(), firstScreen.size()), firstScreen);

    ask("BRController.scrollGridToIndex(" + QString::number(kPhotos - 1) + ")");
    ASSERT_TRUE(waitFor("BRController.gridLayoutState().last", QString::number(kPhotos - 1)));
    ASSERT_TRUE(
        waitFor("BRController.previewQueuePaths().indexOf(" + quoted(firstScreen.first()) + ")", "-1"));
    const QStringList lastScreen = shown();
    QStringList waiting = queue();
    for (const QString& path : firstScreen.mid(0, firstScreen.size() - 1))
        EXPECT_FALSE(waiting.contains(path))
            << "still queued after it left the screen: " << path.toStdString();
    EXPECT_EQ(head(waiting, lastScreen.size()), lastScreen) << waiting.join(' ').toStdString();
    // Between the two screens: never shown, still queued for the folder.
    for (int i = int(firstScreen.size()) - 1; i < kPhotos - int(lastScreen.size()); ++i)
        EXPECT_TRUE(waiting.contains(photo(i))) << photo(i).toStdString();

    ask("BRController.scrollGridToIndex(0)");
    ASSERT_TRUE(waitFor("BRController.gridLayoutState().first", "0"));
    ASSERT_TRUE(waitFor("BRController.previewQueuePaths().indexOf(" + quoted(firstScreen.first()) + ") >= 0",
                        "true"));
    waiting = queue();
    EXPECT_EQ(head(waiting, firstScreen.size()), firstScreen) << waiting.join(' ').toStdString();

    ask("BRController.holdPreviewService(false)");
    EXPECT_TRUE(
        waitFor("BRController.gridThumbnailState().visibleReady == BRController.gridThumbnailState().visible",
                "true"));
    quit(app);
}

// File > Browse Folder... hands the keyboard to the grid of the folder it
// opened: End, Home and the arrows pressed next move the grid (before, they
// went to the folders pane that held the focus before the chooser).
TEST(ScaloraBrowseNavigation, TheGridHasTheKeysOnceBrowseFolderOpenedAFolder) {
    prepareSettings();
    const QString folder = makeNavFolder("keyed photos");
    QDir(folder).rmdir("inner");
    constexpr int kPhotos = 90;
    for (int i = 0; i < kPhotos; ++i)
        writeNavPhoto(folder + QString("/IMG_%1.jpg").arg(i, 2, 10, QChar('0')));
    AppHost app;
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRPlugin.isModuleActive()", "true"));
    run("SXMainWindow.resizeWindowTo(1600, 1000);");
    ask("BRFoldersPane.answerFolderChoosers([" + quoted(folder) + "])");
    ask("BRMenus.triggerItem(1)"); // File > Browse Folder...
    ASSERT_TRUE(waitFor("BRController.gridThumbnailState().total", QString::number(kPhotos)))
        << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRController.gridLayoutState().first", "0"));
    ASSERT_LT(gridLayout().value("last").toInt(), kPhotos - 1) << "the whole folder is in view";
    const struct {
        const char* key;
        const char* wanted; // a script condition on the grid's layout
    } presses[] = {
        {"End", "BRController.gridLayoutState().last == 89"},
        {"Home", "BRController.gridLayoutState().first == 0"},
    };
    for (const auto& p : presses) {
        EXPECT_EQ(ask("BRController.pressKeyInFocus(" + quoted(p.key) + ")"), "BRGridView") << p.key;
        EXPECT_TRUE(waitFor(p.wanted, "true")) << p.key;
    }
    quit(app);
}

// The options bar's item count after the footer's view-mode buttons: Return
// on a selected photo shows it in the detail view with its place among the
// folder's photos, the grid button brings the selection's count back, and
// so does leaving the compare view (before, the detail view showed the
// plain count and the grid kept it). The trail stays the folder's.
TEST(ScaloraBrowseNavigation, TheItemCountFollowsTheViewModeButtons) {
    prepareSettings();
    const QString folder = makeNavFolder("counted shoot");
    writeNavPhoto(folder + "/inner/IMG_9.jpg"); // a folder's cell among the photos
    for (int i = 0; i < 6; ++i)
        writeNavPhoto(folder + QString("/IMG_%1.jpg").arg(i));
    AppHost app;
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRPlugin.isModuleActive()", "true"));
    run("SXMainWindow.resizeWindowTo(1600, 1000);");
    ask("BRFoldersPane.answerFolderChoosers([" + quoted(folder) + "])");
    ask("BRMenus.triggerItem(1)"); // File > Browse Folder...
    ASSERT_TRUE(waitFor("BRController.gridThumbnailState().total", "7")) << AppHost::logText().toStdString();
    const QString trail = ask("BRController.breadcrumbTexts().join('|')");
    ASSERT_TRUE(trail.endsWith("|counted shoot")) << trail.toStdString();
    const auto status = [] { return ask("BRController.statusText()").toStdString(); };

    ASSERT_EQ(ask("BRController.selectPaths([" + quoted(folder + "/IMG_2.jpg") + "])"), "1");
    ASSERT_EQ(status(), "1 Selected - 7 Total");
    EXPECT_EQ(ask("BRController.pressKeyInFocus('Return')"), "BRGridView");
    ASSERT_TRUE(waitFor("BRController.viewMode()", "1"));
    EXPECT_TRUE(waitFor("BRController.detailViewState().indexOf('IMG_2.jpg') == 0", "true"))
        << ask("BRController.detailViewState()").toStdString();
    EXPECT_EQ(status(), "3 of 6");
    ASSERT_EQ(ask("SXMainWindow.clickViewModeButton(0)"), "true");
    ASSERT_TRUE(waitFor("BRController.viewMode()", "0"));
    EXPECT_EQ(status(), "1 Selected - 7 Total");
    EXPECT_EQ(ask("BRController.selectedCount()"), "1");
    EXPECT_EQ(ask("BRController.breadcrumbTexts().join('|')"), trail);

    // The detail and compare buttons, there and back.
    struct Visit {
        QStringList selection;
        int mode; // the button that leaves the grid
        const char* shown;
        const char* back;
    };
    const Visit visits[] = {
        {{"IMG_2.jpg"}, 1, "3 of 6", "1 Selected - 7 Total"},
        // IMG_1 picked last is compare's photo: the first of the two in the
        // grid's order.
        {{"IMG_4.jpg", "IMG_1.jpg"}, 3, "1 of 2 Selected - 7 Total", "2 Selected - 7 Total"},
    };
    for (const Visit& visit : visits) {
        SCOPED_TRACE(visit.shown);
        QStringList paths;
        for (const QString& name : visit.selection)
            paths << folder + "/" + name;
        ASSERT_EQ(ask("SXMainWindow.clickViewModeButton(0)"), "true");
        ASSERT_TRUE(waitFor("BRController.viewMode()", "0"));
        ASSERT_EQ(ask("BRController.selectPaths(" + quotedList(paths) + ")"), QString::number(paths.size()));
        ASSERT_EQ(ask("SXMainWindow.clickViewModeButton(" + QString::number(visit.mode) + ")"), "true");
        ASSERT_TRUE(waitFor("BRController.viewMode()", QString::number(visit.mode)));
        EXPECT_EQ(status(), visit.shown);
        ASSERT_EQ(ask("SXMainWindow.clickViewModeButton(0)"), "true");
        ASSERT_TRUE(waitFor("BRController.viewMode()", "0"));
        EXPECT_EQ(status(), visit.back);
        EXPECT_EQ(ask("BRController.selectedCount()"), QString::number(paths.size()));
        EXPECT_EQ(ask("BRController.breadcrumbTexts().join('|')"), trail);
    }
    quit(app);
}

// View > Filmstrip beside the detail view: the strip holds the folder's
// photos (its sub-folder stays a cell of the grid, where it opens), and a
// click on a cell shows that photo in the detail view.
TEST(ScaloraBrowseNavigation, TheFilmstripHoldsTheFoldersPhotosAndAClickOnOneShowsIt) {
    prepareSettings();
    const QString folder = makeNavFolder("strip photos");
    writeNavPhoto(folder + "/a.jpg");
    writeNavPhoto(folder + "/b.jpg");
    writeNavPhoto(folder + "/inner/c.jpg");
    AppHost app;
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRPlugin.isModuleActive()", "true"));
    run("SXMainWindow.resizeWindowTo(1600, 1000);");
    ask("BRFoldersPane.answerFolderChoosers([" + quoted(folder) + "])");
    ask("BRMenus.triggerItem(1)"); // File > Browse Folder...
    ASSERT_TRUE(waitFor("BRController.gridThumbnailState().total", "3")) << AppHost::logText().toStdString();
    ask("BRMenus.triggerItem(98)"); // View > Filmstrip
    ASSERT_TRUE(waitFor("SXMainWindow.filmstripCells().join('|')", "a.jpg|b.jpg"))
        << ask("SXMainWindow.filmstripCells().join('|')").toStdString();
    EXPECT_EQ(ask("SXMainWindow.clickFilmstripCell(1)"), "true");
    EXPECT_TRUE(waitFor("BRController.detailViewState().indexOf('b.jpg') == 0", "true"))
        << ask("BRController.detailViewState()").toStdString();
    EXPECT_EQ(ask("SXMainWindow.clickFilmstripCell(0)"), "true");
    EXPECT_TRUE(waitFor("BRController.detailViewState().indexOf('a.jpg') == 0", "true"))
        << ask("BRController.detailViewState()").toStdString();
    EXPECT_EQ(ask("SXMainWindow.clickFilmstripCell(2)"), "false"); // no third cell
    quit(app);
}

// A folder of more new photos than a folder open catalogues with their
// metadata at once, opened through File > Browse Folder...: the grid shows
// every photo, and their files are read afterwards. The program quit as soon
// as the grid showed them loses nothing: the next open reads what was left,
// until every photo has its record (the size its file gives).
TEST(ScaloraBrowseNavigation, ManyNewPhotosShowFirstAndTheirFilesAreReadAfterwardsAlsoAcrossAQuit) {
    prepareSettings();
    const QString folder = makeNavFolder("many new photos");
    QDir(folder).rmdir("inner");
    constexpr int kPhotos = 300;
    apptest::copyPhotos(folder, kPhotos);
    const auto browseFolder = [&folder] {
        ASSERT_TRUE(waitFor("BRPlugin.isModuleActive()", "true"));
        ask("BRFoldersPane.answerFolderChoosers([" + quoted(folder) + "])");
        ask("BRMenus.triggerItem(1)"); // File > Browse Folder...
        ASSERT_TRUE(waitFor("BRController.gridThumbnailState().total", QString::number(kPhotos)))
            << AppHost::logText().toStdString();
    };
    {
        AppHost app;
        ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
        browseFolder();
        quit(app);
    }
    AppHost again;
    ASSERT_TRUE(again.waitForPong()) << AppHost::logText().toStdString();
    browseFolder();
    EXPECT_TRUE(waitFor("BRController.gridThumbnailState().metadataWaiting", "0", 60000));
    // Read from the catalog's own file: no photo of the folder is left
    // without its record.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(apptest::catalogPath()).constData(), &db,
                              SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    sqlite3_stmt* count = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(
                  db,
                  "SELECT COUNT(*), COUNT(m.item_guid), MIN(m.width) FROM items i LEFT JOIN metadata m "
                  "ON m.item_guid = i.guid WHERE i.type = 2 AND i.path > ?1 || '/' AND "
                  "i.path < ?1 || '0'",
                  -1, &count, nullptr),
              SQLITE_OK);
    const QByteArray root = folder.toUtf8();
    sqlite3_bind_text(count, 1, root.constData(), int(root.size()), SQLITE_TRANSIENT);
    ASSERT_EQ(sqlite3_step(count), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(count, 0), kPhotos);
    EXPECT_EQ(sqlite3_column_int(count, 1), kPhotos) << "photos without their record";
    EXPECT_EQ(sqlite3_column_int(count, 2), 96);
    sqlite3_finalize(count);
    sqlite3_close(db);
    quit(again);
}

// The scripts' browse hooks on a folder of three photos and a sub-folder:
// the stopwatch, the first photo picked past the sub-folder, descriptions of
// items, where the grid and the detail view stand, paging, the preview
// check, catalogued folders, the disk cache off and on and emptied.
TEST(ScaloraBrowseNavigation, TheScriptsBrowseHooksAnswer) {
    prepareSettings();
    const QString folder = makeNavFolder("hooks");
    for (const char* name : {"one.jpg", "two.jpg", "three.jpg"})
        writeNavPhoto(folder + "/" + name);
    AppHost app;
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRPlugin.isModuleActive()", "true"));
    ASSERT_EQ(ask("BRController.navigateToPath(" + quoted(folder) + ")"), "0");
    const QString hooks = "BRTestingUtils.";
    // The folder's photos are in the catalog once its read is done (on a
    // busy machine after the navigation has answered).
    ASSERT_TRUE(waitFor("BRController.selectPaths([" + quoted(folder + "/one.jpg") + "])", "1", 30000));
    EXPECT_EQ(ask(hooks + "startTimer()"), "undefined");
    EXPECT_EQ(ask(hooks + "timeElapsed() >= 0"), "true");
    EXPECT_EQ(ask(hooks + "exploreInfoForPath('')"), "");
    EXPECT_TRUE(
        ask(hooks + "exploreInfoForPath(" + quoted(folder + "/two.jpg") + ")").contains("name=two.jpg"));
    EXPECT_TRUE(
        ask(hooks + "exploreInfoForPath(new VXQtPath(" + quoted(folder) + ", true))").contains("name=hooks"));
    ask(hooks + "selectFirstPhoto()");
    EXPECT_TRUE(waitFor(hooks + "exploreInfoForCurrentItem().indexOf('name=one.jpg') >= 0", "true"))
        << ask(hooks + "exploreInfoForCurrentItem()").toStdString();
    EXPECT_EQ(ask(hooks + "gridViewAtTop()"), "true");
    ask(hooks + "pageDown()");
    ask(hooks + "pageUp()");
    EXPECT_EQ(ask(hooks + "gridViewAtTop()"), "true");
    EXPECT_EQ(ask(hooks + "gridViewAtEnd()"), "true"); // four cells fit the grid
    EXPECT_TRUE(waitFor(
        hooks + "filesInGridViewHaveLQPreviews() && " + hooks + "filesInGridViewHaveHQPreviews()", "true"));
    for (const char* state : {"isFileInDetailViewHQ()", "isFileInDetailViewFit()",
                              "isFileInDetailViewComposite()", "startedWithCorruptDb()"})
        EXPECT_EQ(ask(hooks + state), "false") << state;

    ASSERT_EQ(ask("BRController.switchToViewMode(1)"), "true");
    EXPECT_TRUE(waitFor(hooks + "detailViewAtTop()", "true"));
    EXPECT_EQ(ask(hooks + "detailViewAtEnd()"), "false");
    EXPECT_TRUE(ask(hooks + "exploreInfoForCurrentItem()").contains("name=one.jpg"));
    ASSERT_EQ(ask("BRController.switchToViewMode(0)"), "true");

    const QString path = "new VXQtPath(" + quoted(folder) + ", true)";
    EXPECT_EQ(ask(hooks + "isFolderFavorited(" + path + ")"), "false");
    ask(hooks + "addFavorite(" + path + ")");
    EXPECT_TRUE(waitFor(hooks + "isFolderFavorited(" + path + ")", "true"));
    ask(hooks + "removeFavorite(" + path + ")");
    EXPECT_TRUE(waitFor(hooks + "isFolderFavorited(" + path + ")", "false"));

    // The cache goes off (its preflight stopped first) and comes back; the
    // grid still answers, and emptying the cache leaves browse working.
    ask(hooks + "useDiskCache(false)");
    ask(hooks + "useDiskCache(true)");
    ask(hooks + "emptyDiskCache()");
    EXPECT_TRUE(waitFor(hooks + "filesInGridViewHaveLQPreviews()", "true"));
    EXPECT_TRUE(ask("BRController.navigationState()").startsWith("2 1 ")); // a folder is shown
    quit(app);
}

// The test route's portrait batch over a folder with a face photo and one
// without: both saved in the save folder, the face retouched; empty paths
// answer 1034 and write nothing.
TEST(ScaloraBrowseNavigation, TheTestRoutesPortraitBatchRetouchesAFolder) {
    prepareSettings();
    const QString folder = makeNavFolder("portrait batch");
    const QString saved = folder + "/saved";
    ASSERT_TRUE(
        QFile::copy(qEnvironmentVariable("SCALORA_SOURCE_DIR") + "/tests/fixtures/faces/portrait_man.jpg",
                    folder + "/man.jpg"));
    writeNavPhoto(folder + "/cat.jpg");
    AppHost app;
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRPlugin.isModuleActive()", "true"));
    EXPECT_EQ(ask("BRController.runPortraitBatch({source: '', destination: ''})"), "1034");
    EXPECT_FALSE(QFileInfo::exists(saved));
    EXPECT_EQ(ask("BRController.runPortraitBatch({source: " + quoted(folder) +
                  ", destination: " + quoted(saved) + ", subfolders: false, fileType: 2, quality: 90})"),
              "0");
    EXPECT_TRUE(QFileInfo::exists(saved + "/man_Varnel.jpg"));
    EXPECT_TRUE(QFileInfo::exists(saved + "/cat_Varnel.jpg"));
    EXPECT_TRUE(AppHost::logText().contains("Portrait Batch: 2 photos, 2 saved, 1 without faces, 0 failed"))
        << AppHost::logText().toStdString();
    quit(app);
}

// The master opacity through the test route: a retouched photo (its faces
// retouched by the portrait batch) exported at master opacity 0 is the
// photo as it came, and the browse step's undo brings the retouch back.
TEST(ScaloraBrowseNavigation, TheTestRoutesMasterOpacityShowsTheUneditedPhotoAndUndoesInOneStep) {
    prepareSettings();
    const QString folder = makeNavFolder("master opacity");
    const QString man = folder + "/man.jpg";
    ASSERT_TRUE(QFile::copy(
        qEnvironmentVariable("SCALORA_SOURCE_DIR") + "/tests/fixtures/faces/portrait_man.jpg", man));
    QFile::setPermissions(man, QFile::ReadOwner | QFile::WriteOwner);
    AppHost app;
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRPlugin.isModuleActive()", "true"));
    ASSERT_EQ(ask("BRController.runPortraitBatch({source: " + quoted(folder) + ", destination: " +
                  quoted(folder + "/saved") + ", subfolders: false, fileType: 2, quality: 95})"),
              "0");
    ASSERT_EQ(ask("BRController.navigateToPath(" + quoted(folder) + ")"), "0");
    ASSERT_TRUE(waitFor("BRController.selectPaths([" + quoted(man) + "])", "1"))
        << AppHost::logText().right(3000).toStdString();
    const auto exported = [&](const QString& name) {
        const QString out = folder + "/exported/" + name;
        QDir().mkpath(QFileInfo(out).path());
        ask("SXMainWindow.files.answerSaveDialogs([" + quoted(out) + "])");
        EXPECT_EQ(ask("BRController.quickExportSelection()"), "0") << AppHost::logText().toStdString();
        return QImage(out).convertToFormat(QImage::Format_RGB888);
    };
    // The mean difference of two pictures of one size, per sample.
    const auto difference = [](const QImage& a, const QImage& b) {
        if (a.isNull() || a.size() != b.size()) return 255.0;
        double sum = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width() * 3; ++x)
                sum += std::abs(int(a.constScanLine(y)[x]) - int(b.constScanLine(y)[x]));
        return sum / (double(a.width()) * a.height() * 3);
    };
    const QImage original = QImage(man).convertToFormat(QImage::Format_RGB888);
    const QImage retouched = exported("retouched.tif");
    ASSERT_FALSE(retouched.isNull()) << AppHost::logText().toStdString();
    const double retouch = difference(retouched, original);
    EXPECT_GT(retouch, 0.5) << "the batch's retouch shows";
    EXPECT_EQ(ask("BRController.masterOpacityChanged(1, 0)"), "0") << AppHost::logText().toStdString();
    EXPECT_EQ(ask("BRController.browseUndoCount()"), "1");
    const QImage unedited = exported("unedited.tif");
    EXPECT_LT(difference(unedited, original), retouch / 3) << "the photo as it came";
    EXPECT_EQ(ask("BRController.undoBrowse()"), "true");
    EXPECT_LT(difference(exported("undone.tif"), retouched), 0.5) << "the retouch is back";
    quit(app);
}
