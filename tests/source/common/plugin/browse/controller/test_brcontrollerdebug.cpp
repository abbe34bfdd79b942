// Over a real catalogued folder and an offscreen grid: the context menu of
// the grid's selections and its commands, the photo-settings menu's
// validation, the edits that touch the sort, the debug report of a photo, a
// folder and a version (catalog text escaped, links opening the linked
// item), metadata text and dumps (a cancelled dialog, a failing write), the
// overlay's text and the process's memory counters.

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>
#include <QTextBrowser>

#include <memory>

#include "../../../../../../bench/support/benchphoto.h"
#include "SXExternalEditor.h"
#include "brcontextmenu.h"
#include "brcontroller.h"
#include "brfakes.h"
#include "brgridcontroller.h"
#include "brgridview.h"
#include "brmodeladaptor.h"
#include "brplugin.h"
#include "brprocessplugin.h"
#include "catalog_fixture.h"
#include "log_capture.h"
#include "qt_pump.h"
#include "sxsettings.h"
#include "vx/document/VXDoc.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/imageformats/VXImageFormat.h"
#include "vx/framework/VXExploreSearch.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vx/widgets/browser/TessolGraphicsView.h"

namespace {

// Gives each test a temporary folder with its own catalog, three photos and an empty sub-folder,
// already open in a started controller. The view is shown, so tests can select by path, build
// menus and repaint without further preparation. Dialogs are answered by responders, so no test
// waits for a user.
class BrowseDiagnostics : public ::testing::Test {
protected:
    // The open folder also shows its sub-folder as a cell, so grid counts are expected as kPhotos
    // + 1, that is 4.
    static constexpr int kPhotos = 3;

    // The order matters: the catalog must run before photos are discovered, and the folder must be
    // filled and catalogued before the controller navigates to it. A failing ASSERT leaves this
    // method early and skips the test body, but TearDown() still runs, so it has to cope with a
    // controller that was not created yet.
    void SetUp() override {
        ASSERT_TRUE(mDir.isValid());
        ASSERT_EQ(scalora_test::startSharedCatalog(mDir.path() + "/store"), kVXNoErr);
        // The preview service is set up once and then shared by the tests of this process;
        // TearDown() leaves it in place, hence the check.
        if (!VXPreviewSvc::sharedInstance()) VXPreviewSvc::initialize("Scalora", "sRGB");
        QDir().mkpath(folderPath() + "/sub");
        for (int i = 0; i < kPhotos; ++i) {
            ASSERT_TRUE(benchphoto::writeJpeg(photoPath(i), 48, 32));
            bool found = false;
            ASSERT_EQ(catalog()->discoverPhoto(VXQtPath(photoPath(i)), &found), kVXNoErr);
        }
        VXExploreKey sub;
        ASSERT_EQ(catalog()->discoverFolder(VXQtPath(folderPath() + "/sub", true), &sub), kVXNoErr);
        // The settings are a shared instance that outlives a test, so the value is set each time
        // rather than assumed.
        settings()->setGroupRawPlusJpg(false);
        plugin = brtest::makeProcessPlugin();
        view = std::make_unique<TessolGraphicsView>();
        view->setGridMode(1);
        view->resize(640, 420);
        controller = std::make_unique<BRController>(&host);
        ASSERT_EQ(controller->startup(view.get()), kVXNoErr);
        controller->activate();
        view->show();
        // The folder opens as the user would (its source's permissions).
        ASSERT_EQ(controller->navigateToPath(folderPath()), kVXNoErr);
        // The photos and the sub-folder's cell.
        ASSERT_EQ(controller->gridController()->gridKeysCount(), kPhotos + 1);
        // The first photo's record as reading its file would store it.
        VXExploreBaseItem* item = nullptr;
        // readCopy() hands out a reference that the caller must release. Changes to the item reach
        // the catalog through update(), with flags that name the parts to write.
        ASSERT_EQ(catalog()->readCopy(keyOf(photoPath(0)), 0, &item), kVXNoErr);
        VXExploreMetadataProperties m = item->metadata();
        m.width = 48;
        m.height = 32;
        m.make = "Maker";
        item->setMetadata(m);
        ASSERT_EQ(catalog()->update(item, kVXExploreWriteProperties, "test"), kVXNoErr);
        item->Release();
        // Answers message dialogs with Ok and records them as "title: text". The lambda captures
        // nothing, because the responder is held statically and could otherwise outlive the
        // fixture object.
        TessolDialogSeam::setResponder([](const TessolDialogRequest& r) {
            gMessages << r.title + ": " + r.text;
            return int(QMessageBox::Ok);
        });
    }
    // Undoes SetUp() from the top down. The responders and messages are static and would leak into
    // the next test. The controller was started with a raw pointer to the view, so it is shut down
    // and destroyed before the view, and the catalog goes last because the objects above work on
    // it.
    void TearDown() override {
        TessolDialogSeam::setResponder({});
        TessolDialogSeam::setFileResponder({});
        gMessages.clear();
        if (controller) controller->shutdown();
        controller.reset();
        view.reset();
        plugin.reset();
        catalog()->shutdown();
        VXExploreService::setSharedInstance(nullptr);
    }
    static VXExploreService* catalog() { return VXExploreService::sharedInstance(); }
    static SXSettings* settings() { return SXSettings::sharedInstance(); }
    QString folderPath() const { return mDir.path() + "/photos"; }
    QString photoPath(int i) const { return folderPath() + QString("/p%1.jpg").arg(i); }
    // The lookup's status is dropped, so for an unknown path the caller gets whatever
    // keyFromPath() left in the key. The folder flag has to be true for folder paths, as it is
    // when SetUp() catalogues the sub-folder.
    VXExploreKey keyOf(const QString& path, bool folder = false) {
        VXExploreKey key;
        catalog()->keyFromPath(VXQtPath(path, folder), &key);
        return key;
    }
    void select(const QStringList& paths) { controller->selectPaths(paths); }
    // The state of entries in the menu's description: -1 absent, 0, 1.
    int entry(const QStringList& lines, const QString& name) {
        // The space after the name keeps "ctxExport" from matching a longer name that begins the
        // same way. For "ctxRating 1" the name has 9 characters, so the single character at
        // position 10 is read and gives 1. A character that is no digit would read as 0, and
        // indentation is trimmed before the comparison.
        for (const QString& line : lines) {
            const QString t = line.trimmed();
            if (t.startsWith(name + " ")) return t.mid(name.size() + 1, 1).toInt();
        }
        return -1;
    }

    // Static so that the capture-free responder can reach it; it is therefore shared by the tests
    // and emptied in TearDown().
    static inline QStringList gMessages;
    // Declared first and so destroyed last: the folder is removed after the objects that use files
    // in it.
    QTemporaryDir mDir;
    // The controller is given this object's address, so the host must stay declared before it to
    // outlive it.
    brtest::FakeHost host;
    std::unique_ptr<BRPlugin> plugin;
    std::unique_ptr<TessolGraphicsView> view;
    std::unique_ptr<BRController> controller;
};

TEST_F(BrowseDiagnostics, ContextMenuOverTheGrid) {
    // The numbers are the results of entry(): 0 means the entry is there but disabled, 1 that it
    // is enabled, and -1 would mean it is absent. Quick export is enabled for exactly one photo,
    // while the plain export also takes two.
    struct Case {
        const char* name;
        QStringList paths;
        int rating, rotate, captureDate, favorites, quickExport, exportEntry;
    };
    const Case cases[] = {
        {"none", {}, 0, 0, 0, 0, 0, 0},
        {"photo", {photoPath(0)}, 1, 1, 1, 0, 1, 1},
        {"photos", {photoPath(0), photoPath(1)}, 1, 1, 1, 0, 0, 1},
    };
    for (const Case& c : cases) {
        controller->selectPaths(c.paths);
        // The entries are read again after each selection, since their states depend on what is
        // selected at that moment.
        const QStringList lines = controller->contextMenuEntries();
        EXPECT_EQ(entry(lines, "ctxRating"), c.rating) << c.name;
        EXPECT_EQ(entry(lines, "ctxRotate"), c.rotate) << c.name;
        EXPECT_EQ(entry(lines, "ctxEditCaptureDate"), c.captureDate) << c.name;
        EXPECT_EQ(entry(lines, "ctxAddToFavorites"), c.favorites) << c.name;
        EXPECT_EQ(entry(lines, "ctxQuickExport"), c.quickExport) << c.name;
        EXPECT_EQ(entry(lines, "ctxExport"), c.exportEntry) << c.name;
        // This product offers no photo-settings entries.
        EXPECT_EQ(entry(lines, "ctxCopySettings"), -1) << c.name;
    }
}

TEST_F(BrowseDiagnostics, SelectionSurveyOverMixedSelections) {
    struct Case {
        const char* name;
        QStringList paths;
        int selected, photos, plainPhotos, folders;
        bool noContainers, allFolders, singleFolder;
    };
    // The empty selection is the special row: allFolders is true because no selected item
    // contradicts it, yet noContainers is false. Code that reads either flag has to look at the
    // selected count as well.
    const Case cases[] = {
        {"none", {}, 0, 0, 0, 0, false, true, false},
        {"one photo", {photoPath(0)}, 1, 1, 1, 0, true, false, false},
        {"every photo", {photoPath(0), photoPath(1), photoPath(2)}, 3, 3, 3, 0, true, false, false},
        {"two photos", {photoPath(1), photoPath(2)}, 2, 2, 2, 0, true, false, false},
    };
    for (const Case& c : cases) {
        controller->selectPaths(c.paths);
        BRContextMenuSurvey s;
        BRContextMenuFacts f;
        controller->contextMenuInputs(&s, &f);
        // contextMenuInputs() leaves the release of the single photo's metadata to its caller. It
        // is released here for every row, including those with no photo or several, and before the
        // checks, which don't use it.
        VXExploreMetadataCopyRelease(f.singleMetadata);
        EXPECT_EQ(s.selected, c.selected) << c.name;
        EXPECT_EQ(s.photos, c.photos) << c.name;
        EXPECT_EQ(s.plainPhotos, c.plainPhotos) << c.name;
        EXPECT_EQ(s.folders, c.folders) << c.name;
        // One sum covers the six kinds that this folder doesn't contain; a failure shows the
        // total, not the kind that was counted.
        EXPECT_EQ(s.videos + s.albums + s.photoshopFiles + s.published + s.cloudObjects + s.catalogedFolders,
                  0)
            << c.name;
        EXPECT_FALSE(s.extras) << c.name;
        EXPECT_EQ(s.noContainers, c.noContainers) << c.name;
        EXPECT_EQ(s.allFolders, c.allFolders) << c.name;
        EXPECT_EQ(s.singleFolderSelection, c.singleFolder) << c.name;
    }
}

TEST_F(BrowseDiagnostics, SendToHandsTheSelectedPhotosToTheProgram) {
    SXExternalEditorMgr* editors = SXExternalEditorMgr::instance();
    ASSERT_NE(editors, nullptr);
    // A program of our own, chosen by the user before.
    const QString program = mDir.path() + "/viewer";
    {
        // The inner scope closes the file, so the script is completely written before its
        // permissions are changed and it is registered as an application.
        QFile f(program);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\nexit 0\n");
    }
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    SXExternalEditor* editor = editors->addApplication(QFileInfo(program));
    ASSERT_NE(editor, nullptr);
    // The menu entry is looked up by its exact text, so the expected text is made by the same
    // function from the editor's display name.
    const QString text = SXExternalEditorMgr::menuText(editor->displayName);
    QString launchedProgram;
    QStringList launched;
    // Replaces the real start of a program with a recorder, so nothing is launched. It writes to
    // local variables by reference and must be replaced again before they go out of scope, which
    // the last line of the test does.
    editors->setLauncher([&](const QString& p, const QStringList& files) {
        launchedProgram = p;
        launched = files;
        return kVXNoErr;
    });
    // Searches the menu's own actions and doesn't descend into submenus. Without a match it
    // returns null, which the ASSERT below turns into a failure that prints the whole menu.
    const auto find = [](QMenu* menu, const QString& t) -> QAction* {
        for (QAction* a : menu->actions())
            if (a->text() == t) return a;
        return nullptr;
    };
    struct Case {
        const char* name;
        QStringList paths;
        bool enabled;
    };
    const Case cases[] = {{"nothing selected", {}, false}, {"one photo", {photoPath(1)}, true}};
    for (const Case& c : cases) {
        controller->selectPaths(c.paths);
        // The caller owns the menu, and a new one is built for each selection because the enabled
        // states belong to the selection at that time.
        std::unique_ptr<QMenu> menu(controller->createGridAndDetailContextMenu());
        QAction* other = find(menu.get(), "Send to Other Application...");
        QAction* item = find(menu.get(), text);
        ASSERT_TRUE(other && item) << c.name << "\n"
                                   << BRContextMenu::describe(menu.get()).join("\n").toStdString();
        EXPECT_EQ(other->isEnabled(), c.enabled) << c.name;
        EXPECT_EQ(item->isEnabled(), c.enabled) << c.name;
        if (!c.enabled) continue;
        // The selection of when the item is chosen goes, one path each.
        controller->selectPaths({photoPath(2)});
        // The menu was built while p1 was selected and p2 is selected now. Finding p2 in the
        // launched files shows that the entry reads the selection when triggered, not when the
        // menu was made.
        item->trigger();
        EXPECT_EQ(launchedProgram, QFileInfo(program).absoluteFilePath()) << c.name;
        // (The hand-off gives the program what the edit options make of
        // the photo: a copy beside it for a JPEG.)
        ASSERT_EQ(launched.size(), 1) << c.name;
        // The name is compared without its extension and the folder separately, so the test
        // doesn't fix the format of the file handed over.
        EXPECT_EQ(QFileInfo(launched[0]).completeBaseName(), "p2") << launched[0].toStdString();
        EXPECT_EQ(QFileInfo(launched[0]).path(), folderPath());
    }
    editors->setLauncher(&SXExternalEditorMgr::launchDetached);
}

TEST_F(BrowseDiagnostics, CommandsNotBuiltAnswer1025Once) {
    // The capture has to exist before the first call, since that call is the one that logs. Both
    // calls return the error, but the message for a given name appears once.
    scalora_test::LogCapture log;
    EXPECT_EQ(controller->runContextCommand("commandOfANewerVersion"), kVXErrNotSupported);
    EXPECT_EQ(controller->runContextCommand("commandOfANewerVersion"), kVXErrNotSupported);
    EXPECT_EQ(log.count("commandOfANewerVersion is not built yet"), 1);
    // An operation of this controller by its entry's name runs.
    EXPECT_EQ(controller->runContextCommand("onSyncDebugDialog"), kVXNoErr);
}

TEST_F(BrowseDiagnostics, SettingsMenuValidation) {
    select({photoPath(0)});
    // Indexed directly by menu id, so the size must stay above the largest id used, 31. The states
    // keep pointers into this array, which therefore has to outlive them.
    VXNDMenuItemState records[32];
    VXNDMenuItemStates states;
    for (int id : {1, 2, 5, 12, 13, 17, 18, 19, 22, 25, 31}) {
        // 7 is neither of the values that validation writes, so a record that still holds it was
        // left untouched. The first check expects this for ids 2 and 5.
        records[id].enabled = 7;
        states.insert(id, &records[id]);
    }
    controller->validateSettingsMenuItems(states);
    struct Row {
        int id;
        int enabled;
    };
    // One photo, its settings the defaults, no preset chosen.
    for (const Row& r : {Row{1, 1}, Row{2, 7}, Row{5, 7}, Row{12, 0}, Row{13, 0}, Row{17, 1}, Row{18, 0},
                         Row{19, 0}, Row{22, 1}, Row{25, 0}, Row{31, 1}})
        EXPECT_EQ(records[r.id].enabled, r.enabled) << r.id;
    // The records aren't reset between the calls, so a value may be left over from the previous
    // one. The telling checks are those that change: 18 and 19 go from 0 to 1 with two photos, and
    // 19 returns to 0 with none.
    select({photoPath(0), photoPath(1)});
    controller->validateSettingsMenuItems(states);
    EXPECT_EQ(records[18].enabled, 1);
    EXPECT_EQ(records[19].enabled, 1);
    select({});
    controller->validateSettingsMenuItems(states);
    for (const Row& r : {Row{1, 0}, Row{17, 0}, Row{19, 0}, Row{22, 0}, Row{31, 1}})
        EXPECT_EQ(records[r.id].enabled, r.enabled) << r.id;
}

TEST_F(BrowseDiagnostics, EditsThatTouchTheSort) {
    // Pairs a sort type with an edit type and tells whether that edit can change the order. Each
    // edit belongs to particular sorts: with sort 7, edit 24 counts and edit 25 does not, while
    // edit 24 does not count with sort 4.
    struct Row {
        int sort;
        int edit;
        bool sorted;
    };
    for (const Row& r : {Row{7, 24, true}, Row{0, 25, true}, Row{3, 27, true}, Row{7, 25, false},
                         Row{3, 26, false}, Row{4, 24, false}}) {
        controller->setSortParams(VXExploreSortParams(VXExploreSortParams::SortType(r.sort), true));
        EXPECT_EQ(controller->isSortedByEditType(r.edit), r.sorted) << r.sort << " " << r.edit;
    }
    // No filter has been set on this controller, so the edit affects none.
    EXPECT_FALSE(controller->isFilteredByEditType(24));
}

TEST_F(BrowseDiagnostics, DebugReportEscapesCatalogText) {
    // A keyword that would be a link and a name that would be markup.
    const VXExploreKey key = keyOf(photoPath(0));
    VXExploreBaseItem* item = nullptr;
    ASSERT_EQ(catalog()->readCopy(key, 0, &item), kVXNoErr);
    VXExploreMetadataProperties m = item->metadata();
    m.keywords = QStringList{"<a href=\"guid=evil\">k</a>"};
    item->setMetadata(m);
    item->setName("<b>bold</b>.jpg");
    // Both flags are needed because the metadata and the name were both changed on the copy.
    ASSERT_EQ(catalog()->update(item, kVXExploreWriteProperties | kVXExploreWriteName, "test"), kVXNoErr);
    item->Release();

    // The report is HTML, so markup characters in catalog text have to be written as entities:
    // "<b>" becomes "&lt;b&gt;". Otherwise a keyword could add a link of its own that looks like
    // one of the report's.
    const QString report = controller->debugReport(key);
    EXPECT_TRUE(report.startsWith("<h1>Debug Data:</h1><br/>"));
    EXPECT_TRUE(report.contains("Name: &lt;b&gt;bold&lt;/b&gt;.jpg<br/>"));
    EXPECT_TRUE(report.contains("<tr><td>&lt;a href=&quot;guid=evil&quot;&gt;k&lt;/a&gt;</td></tr>"));
    // This sequence would appear if the keyword's quote and bracket came through unchanged;
    // escaped, the same place reads guid=evil&quot;&gt;.
    EXPECT_FALSE(report.contains("guid=evil\">"));
    EXPECT_TRUE(report.contains("Type: Photo<br/>"));
    EXPECT_TRUE(report.contains("Photo Type: "));
    EXPECT_TRUE(report.contains("<h3>Metadata:</h3>"));
    EXPECT_TRUE(report.contains("Dimensions: 48x32<br/>"));
    EXPECT_TRUE(report.contains("Total storage used: 0 KB<br/><br/>"));
    // The parent folder's link opens the folder's window; the first stays.
    ASSERT_TRUE(report.contains("Parent: "));
    // Unlike the report's body, the window title is expected with the raw name, since a title is
    // plain text and entities would be shown literally.
    QWidget* first = controller->showDebugInfo(key);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->windowTitle(), "Debug Info for <b>bold</b>.jpg");
    VXExploreBaseItem* photo = nullptr;
    ASSERT_EQ(catalog()->readCopy(key, 0, &photo), kVXNoErr);
    // The GUID is copied out before the item is released, as the item must not be used after that.
    const QString parentGuid = photo->parentGuid();
    photo->Release();
    QWidget* second = controller->openDebugLink(QUrl("guid=" + parentGuid));
    ASSERT_NE(second, nullptr);
    // Following a link adds a window and doesn't reuse the open one, so both are counted.
    EXPECT_EQ(controller->debugWindowCount(), 2);
    EXPECT_TRUE(second->findChild<QTextBrowser*>()->toHtml().contains("Folder"));
    // Links that are not GUIDs or do not resolve open nothing.
    EXPECT_EQ(controller->openDebugLink(QUrl("http://example.com")), nullptr);
    EXPECT_EQ(controller->openDebugLink(QUrl("guid=no-such-item")), nullptr);
    EXPECT_EQ(controller->debugWindowCount(), 2);
    // The test deletes the windows itself, while the controller still exists.
    delete first;
    delete second;
}

TEST_F(BrowseDiagnostics, DebugReportOfAFolderAndAVersion) {
    const QString folder = controller->debugReport(keyOf(folderPath(), true));
    EXPECT_TRUE(folder.contains("Type: Folder<br/>"));
    EXPECT_TRUE(folder.contains("Cataloged: "));
    EXPECT_TRUE(folder.contains("<h3>Children:</h3><br/>"));
    // The count covers sub-folders as well as photos: 3 + 1 gives "4 children".
    EXPECT_TRUE(folder.contains(QString("%1 children<br/>").arg(kPhotos + 1)));
    EXPECT_TRUE(folder.contains("Nimbrel Policy: kSyncPolicy_None<br/>"));
    EXPECT_FALSE(folder.contains("<h3>Metadata:</h3>"));

    VXExploreKey version;
    // The version is made from the second photo, so the report of the version's key must name that
    // photo's GUID as its original.
    ASSERT_EQ(catalog()->createVersion(keyOf(photoPath(1)), "Version 1", &version), kVXNoErr);
    QString originalGuid;
    catalog()->guidForKey(keyOf(photoPath(1)), &originalGuid);
    const QString report = controller->debugReport(version);
    EXPECT_TRUE(report.contains("Type: Version<br/>"));
    // A single arg() call fills all three %1 markers, so the GUID is expected as text, as the
    // link's target and as the link's label.
    EXPECT_TRUE(report.contains(
        QString("Original GUID: %1 <a href=\"guid=%1\">%1</a><br/>").arg(originalGuid.toHtmlEscaped())));
    // An item that cannot be read gives no report and no window.
    EXPECT_TRUE(controller->debugReport(VXExploreKey("no-such-key")).isEmpty());
    EXPECT_EQ(controller->showDebugInfo(VXExploreKey("no-such-key")), nullptr);
}

TEST_F(BrowseDiagnostics, MetadataTextNeverEmpty) {
    struct Row {
        QString path;
        // Compared with contains(), so the text may stand anywhere in the result.
        QString starts;
    };
    // The rows cover stored metadata, an item without any and a path that isn't catalogued. The
    // last two still give a readable message instead of an empty string.
    const Row rows[] = {
        {photoPath(0), "Width: 48"},
        {folderPath(), "No metadata for this image."},
        {mDir.path() + "/unknown.jpg", "VXExploreService::keyFromPath() error: "},
    };
    for (const Row& r : rows)
        EXPECT_TRUE(plugin->metadataText(r.path).contains(r.starts)) << r.path.toStdString();
    // An empty path is the exception and gives no text at all.
    EXPECT_TRUE(plugin->metadataText(QString()).isEmpty());
}

TEST_F(BrowseDiagnostics, MetadataShownAndDumped) {
    // The recorded message joins the dialog's title, "MetaData for photos", and its text with a
    // colon.
    plugin->showMetaDataOf(folderPath());
    ASSERT_EQ(gMessages.size(), 1);
    EXPECT_EQ(gMessages.first(), "MetaData for photos: No metadata for this image.");
    // Answers the next file dialog with the given path and then dumps the first photo. The
    // responder stays installed after this lambda returns, so it must capture the answer by value,
    // not by reference.
    auto dump = [this](const QString& answer) {
        TessolDialogSeam::setFileResponder([answer](const TessolFileDialogRequest& r, QString*) {
            EXPECT_EQ(r.caption, "Save MetaData Dump...");
            EXPECT_EQ(r.directory, "metadata.txt");
            return answer;
        });
        plugin->dumpMetaDataOf(photoPath(0));
    };
    // An empty file name is how the dialog reports a cancel. Each dump replaces the last debug
    // message, so it is checked right after the call.
    dump(QString());
    EXPECT_EQ(plugin->lastDebugMessage(), "cancelled");
    const QString good = mDir.path() + "/metadata.txt";
    dump(good);
    QFile f(good);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("Width: 48"));
    // A file that cannot be written is reported, and nothing is left.
    const QString bad = mDir.path() + "/missing/folder/metadata.txt";
    dump(bad);
    EXPECT_TRUE(plugin->lastDebugMessage().startsWith("MetaData: The metadata could not be written"))
        << plugin->lastDebugMessage().toStdString();
    EXPECT_FALSE(QFile::exists(bad));
    // The catalog's dump: a failing write is reported too.
    TessolDialogSeam::setFileResponder([bad](const TessolFileDialogRequest&, QString*) { return bad; });
    plugin->onDumpMetaDataDatabase();
    EXPECT_TRUE(plugin->lastDebugMessage().startsWith("MetaData: The catalog database could not be written"));
    const QString dbFile = mDir.path() + "/database.txt";
    TessolDialogSeam::setFileResponder([dbFile](const TessolFileDialogRequest&, QString*) { return dbFile; });
    plugin->onDumpMetaDataDatabase();
    EXPECT_EQ(plugin->lastDebugMessage(), "written " + dbFile);
    EXPECT_GT(QFileInfo(dbFile).size(), 0);
}

TEST_F(BrowseDiagnostics, BlurHashTestOfTheSelectedPhoto) {
    scalora_test::LogCapture log;
    // Without a selection the method must return an empty hash; no file responder has been
    // installed yet at this point.
    select({});
    EXPECT_TRUE(controller->createBlurHash().isEmpty()) << "no selection does nothing";
    select({photoPath(0)});
    // A cancelled dialog: the time and the hash are logged, nothing is written.
    TessolDialogSeam::setFileResponder([](const TessolFileDialogRequest& r, QString*) {
        EXPECT_EQ(r.directory, "blurhash.tiff");
        return QString();
    });
    const QString hash = controller->createBlurHash();
    // A Blurhash uses one character for the component counts, one for the AC maximum, four for the
    // average colour and two for each further component. With 36 components that is 1 + 1 + 4 + 2
    // * 35 = 76, the same as 4 + 2 * 36.
    EXPECT_EQ(hash.size(), 4 + 2 * 36) << hash.toStdString();
    EXPECT_TRUE(log.contains("Blurhash: " + hash.toStdString()));
    EXPECT_TRUE(log.contains("createBlurHash() took "));
    EXPECT_FALSE(QFile::exists(mDir.path() + "/blurhash.tiff"));
    // A chosen name: the decoded image goes into its folder as blurhash.tiff.
    const QString chosen = mDir.path() + "/anything.png";
    TessolDialogSeam::setFileResponder([chosen](const TessolFileDialogRequest&, QString*) { return chosen; });
    // The same photo must give the same hash again, whether the dialog is cancelled or answered.
    EXPECT_EQ(controller->createBlurHash(), hash);
    VXDocRef written = nullptr;
    ASSERT_EQ(VXImageFormatCreateDocFromFile(QFile::encodeName(mDir.path() + "/blurhash.tiff").constData(),
                                             nullptr, nullptr, &written),
              kVXNoErr);
    // The image decoded from the hash has a fixed size here of 160 x 120, not the 48 x 32 of the
    // photo.
    EXPECT_EQ(VXDocGetBounds(written).width, 160);
    EXPECT_EQ(VXDocGetBounds(written).height, 120);
    VXDocRelease(written);
    // Of the chosen path just the folder is used, so no file with the chosen name may appear.
    EXPECT_FALSE(QFile::exists(chosen));
}

TEST_F(BrowseDiagnostics, CellIdentifiersAndTheRamCache) {
    // The flag is set on the controller and read back from its grid controller. It must stay on
    // until repaint() has returned: repaint() paints at once, whereas update() would merely queue
    // the drawing and the identifiers might never be drawn.
    controller->setShowCellID(true);
    EXPECT_TRUE(controller->gridController()->showCellID());
    // The cells draw their place in the grid.
    view->viewport()->repaint();
    controller->setShowCellID(false);
    EXPECT_FALSE(controller->gridController()->showCellID());
    scalora_test::LogCapture log;
    controller->onClearRamCache();
    EXPECT_TRUE(log.contains("Deleting the Browse RAM cache."));
    // Clearing the cache must not touch the grid's contents: the three photos and the sub-folder
    // are still there.
    EXPECT_EQ(controller->gridController()->gridKeysCount(), kPhotos + 1);
}

TEST_F(BrowseDiagnostics, OverlayShowsOverTheGrid) {
    // A grid of this controller's own (the fixture's view is a plain one).
    BRGridView gridView;
    gridView.resize(640, 420);
    // Declared after the grid view, so it is destroyed first. It runs beside the fixture's
    // controller and shares its host.
    BRController other(&host);
    ASSERT_EQ(other.startup(&gridView), kVXNoErr);
    other.setPerformanceText("<span>Cache Size: 1</span>");
    auto* label = gridView.viewport()->findChild<QLabel*>("BRPerformanceOverlay");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "<span>Cache Size: 1</span>");
    other.setPerformanceText("<span>Cache Size: 2</span>");
    // A second text has to update the existing label; creating another would stack overlays on the
    // viewport.
    EXPECT_EQ(gridView.viewport()->findChildren<QLabel*>("BRPerformanceOverlay").size(), 1);
    EXPECT_EQ(other.performanceText(), "<span>Cache Size: 2</span>");
    other.shutdown();
}

// Needs neither catalog nor grid, because the text and the memory figures come from static
// functions.
TEST(BrowseOverlay, TextAsBuilt) {
    BRGridPerformanceStats s;
    s.memoryCacheCount = 12;
    s.queuedTasks = 3;
    // Times are in nanoseconds: 1500000000 is shown as 1.50 s, 12345678 as 12.35 ms and 3086419.5
    // as 3.09 ms. Preview and composite times are rounded to whole milliseconds, so 2400000
    // becomes 2 ms.
    s.totalTime = 1500000000;
    s.thumbnailJobs = 4;
    s.thumbnailTime = 12345678;
    s.thumbnailAverage = 3086419.5;
    s.previewTime = 2400000;
    s.previewAverage = 2400000;
    // Memory is passed in bytes; shifting by 20 multiplies by 1048576, so 300 comes out as "300
    // mb". The cast comes first so that the shift is done in 64 bits.
    const QString text = BRPlugin::performanceOverlayText(s, uint64_t(300) << 20, uint64_t(512) << 20);
    EXPECT_EQ(text, "<span style=\"color: white; font-size: 9pt;\">Cache Size: 12<br/>Queue Size: 3<br/>"
                    "RAM: 300 mb  Peak: 512 mb<br/>Total Job Time: 1.50 s<br/>Thumbnails: 4<br/>"
                    "Thumb Job t: 12.35 ms<br/>Avg. Thumb t: 3.09 ms<br/>Preview Job t: 2 ms<br/>"
                    "Avg. Preview t: 2 ms<br/></span>");
    // The composite times have not been set, so their two lines are left out and nine remain.
    EXPECT_EQ(text.count("<br/>"), 9);
    // With composite times present, two lines are added at the end: 7600000 rounds to 8 ms and
    // 3800000 to 4 ms.
    s.compositeTime = 7600000;
    s.compositeAverage = 3800000;
    const QString withComposite = BRPlugin::performanceOverlayText(s, 0, 0);
    EXPECT_TRUE(withComposite.endsWith("Composite t: 8 ms<br/>Avg. Composite t: 4 ms<br/></span>"));
    uint64_t resident = 0, peak = 0;
    ASSERT_TRUE(BRPlugin::processMemory(&resident, &peak));
    EXPECT_GT(resident, 0u);
    // The exact figures depend on the running process, so what can be checked is that memory is in
    // use and that the peak isn't below the current value.
    EXPECT_GE(peak, resident);
}

} // namespace
