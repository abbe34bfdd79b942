// The breadcrumb trail, the recent pane and the drag-and-drop list over a
// real catalog in a temporary folder: folder trails one crumb per component
// with each folder's own key, the desktop and pictures folders under the
// system's names, nested albums, search results, the extras by whole path
// components, the source crumb; the recent list's rows, placeholder, cap,
// gone items and clear; what the list takes, Delete and the keys dragged
// out.
#include <gtest/gtest.h>

#include <QDir>
#include <QApplication>
#include <QDragEnterEvent>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QListWidget>
#include <QMimeData>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QTranslator>
#include <QUrl>

#include <memory>
#include <vector>

#include "../../../../../../bench/support/benchphoto.h"
#include "brbreadcrumbmgr.h"
#include "brdragdroplistwidget.h"
#include "brrecentpane.h"
#include "catalog_fixture.h"
#include "sxassetmgr.h"
#include "sxsettings.h"
#include "sxutils.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXQtPathUtils.h"
#include "vx/widgets/TessolBrowseOptionsBar.h"
#include <QToolButton>
#include <QTimer>
#include <QEventLoop>
#include "vx/widgets/TessolKeyMimeType.h"
#include "vx/widgets/TessolPanes.h"
#include "vx/widgets/TessolToolButton.h"

namespace {

QStringList texts(const TessolBrowseOptionsBar& bar) {
    QStringList out;
    for (const auto& crumb : bar.breadcrumbs())
        out << crumb.first;
    return out;
}

QList<VXExploreKey> keys(const TessolBrowseOptionsBar& bar) {
    QList<VXExploreKey> out;
    for (const auto& crumb : bar.breadcrumbs())
        out << crumb.second;
    return out;
}

class Crumbs : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mDir.isValid());
        ASSERT_EQ(scalora_test::startSharedCatalog(mDir.path() + "/store"), kVXNoErr);
        for (const char* rel :
             {"root/a.jpg", "root/sub/c.jpg", "root/Schreibtisch/d.jpg", "share/Varnel Extras/x.jpg",
              "mine/My Extras/Textures/t.jpg", "mine/My Extras Old/o.jpg"}) {
            QDir().mkpath(QFileInfo(p(rel)).path());
            ASSERT_TRUE(benchphoto::writeJpeg(p(rel), 16, 12));
        }
        for (const char* folder :
             {"root", "share/Varnel Extras", "mine/My Extras/Textures", "mine/My Extras Old"})
            ASSERT_EQ(catalog()->catalogFolderSync(VXQtPath(p(folder), true), true), kVXNoErr) << folder;
        settings()->clearRecentList();
    }
    void TearDown() override {
        BRBreadcrumbMgr::setOneDriveFinder({});
        catalog()->shutdown();
        VXExploreService::setSharedInstance(nullptr);
    }
    static VXExploreService* catalog() { return VXExploreService::sharedInstance(); }
    static SXSettings* settings() { return SXSettings::sharedInstance(); }
    QString p(const QString& rel) const { return QDir::cleanPath(mDir.path() + "/" + rel); }
    static VXExploreKey keyOf(const QString& path, bool folder) {
        VXExploreKey k;
        catalog()->keyFromPath(VXQtPath(path, folder), &k);
        return k;
    }
    VXExploreKey folder(const QString& rel) {
        VXExploreKey k;
        EXPECT_EQ(catalog()->discoverFolder(VXQtPath(p(rel), true), &k), kVXNoErr) << rel.toStdString();
        return k;
    }
    VXExploreKey photo(const QString& rel) const { return keyOf(p(rel), false); }

    QTemporaryDir mDir;
};

// A folder's trail: every component from the first folder below "/", each
// crumb with the key of its own folder (the folders above the catalogued
// ones learnt on the way), the shown folder last.
TEST_F(Crumbs, AFolderTrailIsItsPathWithEachFoldersOwnKey) {
    TessolBrowseOptionsBar bar;
    BRBreadcrumbMgr crumbs(nullptr, &bar);
    const VXExploreKey sub = folder("root/sub");
    crumbs.updateBreadcrumbs(BRBreadcrumbMgr::kSourceFolder, sub);
    const QStringList components = p("root/sub").split('/', Qt::SkipEmptyParts);
    ASSERT_EQ(texts(bar), components);
    QString accumulated;
    for (int i = 0; i < components.size(); ++i) {
        accumulated += "/" + components.at(i);
        EXPECT_TRUE(bar.breadcrumbs().at(i).second.isValid()) << accumulated.toStdString();
        EXPECT_EQ(bar.breadcrumbs().at(i).second, keyOf(accumulated, true)) << accumulated.toStdString();
    }
    EXPECT_EQ(bar.breadcrumbs().last().second, sub);
    EXPECT_EQ(bar.breadcrumbs().at(components.size() - 2).second, folder("root"));
    EXPECT_TRUE(bar.breadcrumbs().at(components.size() - 2).second.isValid());

    // A folder the catalog cannot read keeps the trail; other source types
    // leave it alone; a search shows its one crumb without a key.
    crumbs.updateBreadcrumbs(BRBreadcrumbMgr::kSourceFolder, VXExploreKey(QStringLiteral("no-such-guid")));
    EXPECT_EQ(texts(bar), components);
    crumbs.updateBreadcrumbs(7, sub);
    EXPECT_EQ(texts(bar), components);
    crumbs.updateBreadcrumbs(BRBreadcrumbMgr::kSourceSearch, sub);
    EXPECT_EQ(texts(bar), QStringList{"Search Results"});
    EXPECT_FALSE(bar.breadcrumbs().first().second.isValid());
}

// A new trail hides the old crumbs at once: under a dialog's own event loop
// their deletion waits, and they stayed drawn beneath the new ones.
TEST_F(Crumbs, ANewTrailShowsOnlyItsOwnCrumbsBeforeTheOldOnesAreDeleted) {
    TessolBrowseOptionsBar bar;
    bar.resize(600, 30);
    bar.show();
    QStringList shown;
    // The trail changes inside the application's loop, and a dialog's own
    // loop runs on: the new crumbs show, the old ones' deletion waits.
    QEventLoop appLoop;
    QTimer::singleShot(0, &appLoop, [&] {
        bar.setBreadcrumbs({{QStringLiteral("/"), VXExploreKey()}, {QStringLiteral("tmp"), VXExploreKey()}});
        bar.setBreadcrumbs({{QStringLiteral("tmp"), VXExploreKey()},
                            {QStringLiteral("lt"), VXExploreKey()},
                            {QStringLiteral("photos"), VXExploreKey()}});
        QEventLoop dialogLoop;
        QTimer::singleShot(50, &dialogLoop, &QEventLoop::quit);
        dialogLoop.exec();
        for (QToolButton* b : bar.breadcrumbBar()->findChildren<QToolButton*>())
            if (b->isVisibleTo(&bar)) shown << b->text();
        appLoop.quit();
    });
    appLoop.exec();
    EXPECT_EQ(shown, (QStringList{"tmp", "lt", "photos"}));
}

// The user's desktop and pictures folders show the system's names for them
// wherever they are; a folder of the same name elsewhere keeps its own.
TEST_F(Crumbs, DesktopAndPicturesShowTheSystemsNames) {
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    ASSERT_FALSE(config.isEmpty());
    QDir().mkpath(config);
    QFile dirs(config + "/user-dirs.dirs");
    ASSERT_TRUE(dirs.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QTextStream(&dirs) << "XDG_DESKTOP_DIR=\"" << p("root/Schreibtisch") << "\"\nXDG_PICTURES_DIR=\""
                       << p("root/sub") << "\"\n";
    dirs.close();
    struct Remove {
        QString path;
        ~Remove() { QFile::remove(path); }
    } removeDirs{config + "/user-dirs.dirs"};
    ASSERT_EQ(VXQtPathUtils::desktopPath().toString(), p("root/Schreibtisch"));
    struct Row {
        const char* folder;
        QString last;
    };
    const std::vector<Row> rows = {
        {"root/Schreibtisch", QStandardPaths::displayName(QStandardPaths::DesktopLocation)},
        {"root/sub", QStandardPaths::displayName(QStandardPaths::PicturesLocation)},
        {"root", "root"},
    };
    TessolBrowseOptionsBar bar;
    BRBreadcrumbMgr crumbs(nullptr, &bar);
    for (const Row& row : rows) {
        crumbs.updateBreadcrumbs(BRBreadcrumbMgr::kSourceFolder, folder(row.folder));
        ASSERT_FALSE(bar.breadcrumbs().isEmpty()) << row.folder;
        EXPECT_EQ(bar.breadcrumbs().last().first, row.last) << row.folder;
        EXPECT_EQ(bar.breadcrumbs().last().second, folder(row.folder)) << row.folder;
    }
    QFile::remove(config + "/user-dirs.dirs");
    // Not the desktop any more: the folder's own name.
    crumbs.updateBreadcrumbs(BRBreadcrumbMgr::kSourceFolder, folder("root/Schreibtisch"));
    EXPECT_EQ(bar.breadcrumbs().last().first, QStringLiteral("Schreibtisch"));
}

// An album held by an album shows the holder's crumb first, up to the top;
// each crumb carries its album's key. An album the catalog cannot read
// leaves the bar empty.
TEST_F(Crumbs, NestedAlbumsClimbWhileThereIsOneHolder) {
    VXExploreKey trips, inner, other, deepest;
    ASSERT_EQ(catalog()->createAlbum("Trips", VXExploreKey(), {photo("root/a.jpg")}, &trips), kVXNoErr);
    ASSERT_EQ(catalog()->createAlbum("Inner", VXExploreKey(), {photo("root/sub/c.jpg")}, &inner), kVXNoErr);
    ASSERT_EQ(catalog()->createAlbum("Deepest", VXExploreKey(), {}, &deepest), kVXNoErr);
    ASSERT_EQ(catalog()->createAlbum("Other", VXExploreKey(), {}, &other), kVXNoErr);
    ASSERT_EQ(catalog()->insertIntoAlbum(trips, inner, 0), kVXNoErr);
    ASSERT_EQ(catalog()->insertIntoAlbum(inner, deepest, 0), kVXNoErr);
    TessolBrowseOptionsBar bar;
    BRBreadcrumbMgr crumbs(nullptr, &bar);
    struct Row {
        const char* what;
        VXExploreKey album;
        QStringList trail;
        QList<VXExploreKey> keys;
    };
    const std::vector<Row> before = {
        {"top album", trips, {"Trips"}, {trips}},
        {"one parent", inner, {"Trips", "Inner"}, {trips, inner}},
        {"two levels", deepest, {"Trips", "Inner", "Deepest"}, {trips, inner, deepest}},
    };
    for (const Row& row : before) {
        crumbs.updateBreadcrumbs(BRBreadcrumbMgr::kSourceAlbum, row.album);
        EXPECT_EQ(texts(bar), row.trail) << row.what;
        EXPECT_EQ(keys(bar), row.keys) << row.what;
    }
    // Put into a second album, Inner moves there: an album has one holder.
    ASSERT_EQ(catalog()->insertIntoAlbum(other, inner, 0), kVXNoErr);
    const std::vector<Row> after = {
        {"moved to a second album", inner, {"Other", "Inner"}, {other, inner}},
        {"below it", deepest, {"Other", "Inner", "Deepest"}, {other, inner, deepest}},
    };
    for (const Row& row : after) {
        crumbs.updateBreadcrumbs(BRBreadcrumbMgr::kSourceSmartAlbum, row.album);
        EXPECT_EQ(texts(bar), row.trail) << row.what;
        EXPECT_EQ(keys(bar), row.keys) << row.what;
    }
    crumbs.updateBreadcrumbs(BRBreadcrumbMgr::kSourceAlbum, VXExploreKey(QStringLiteral("no-such-album")));
    EXPECT_TRUE(bar.breadcrumbs().isEmpty());
}

// With the extras flag, a folder inside a support folder (whole path
// components) shows "Extras" with the manager's extras key, then the path
// from the support folder down, each with its folder's key; a folder that
// only begins like a support folder, or lies elsewhere, keeps the bar.
TEST_F(Crumbs, ExtrasTrailsStartAtTheSupportFolderByWholeComponents) {
    TessolBrowseOptionsBar bar;
    BRBreadcrumbMgr crumbs(nullptr, &bar);
    crumbs.setSupportFolderProvider(
        [this](bool flag) { return VXQtPath(flag ? p("mine/My Extras") : p("share/Varnel Extras"), true); });
    crumbs.setExtras(true);
    struct Row {
        const char* folder;
        QStringList trail; // empty: the bar keeps what it showed
    };
    const std::vector<Row> rows = {
        {"share/Varnel Extras", {"Extras", "Varnel Extras"}},
        {"mine/My Extras/Textures", {"Extras", "My Extras", "Textures"}},
        {"mine/My Extras Old", {}},
        {"root/sub", {}},
    };
    for (const Row& row : rows) {
        crumbs.setTextBreadcrumb(QStringLiteral("before"));
        crumbs.updateBreadcrumbs(BRBreadcrumbMgr::kSourceFolder, folder(row.folder));
        if (row.trail.isEmpty()) {
            EXPECT_EQ(texts(bar), QStringList{"before"}) << row.folder;
            continue;
        }
        EXPECT_EQ(texts(bar), row.trail) << row.folder;
        EXPECT_EQ(bar.breadcrumbs().first().second, crumbs.extrasKey()) << row.folder;
        EXPECT_TRUE(crumbs.extrasKey().isValid());
        EXPECT_EQ(bar.breadcrumbs().last().second, folder(row.folder)) << row.folder;
    }
    // Each crumb after "Extras" has its own folder's key.
    folder("mine/My Extras");
    crumbs.updateBreadcrumbs(BRBreadcrumbMgr::kSourceFolder, folder("mine/My Extras/Textures"));
    EXPECT_EQ(keys(bar), (QList<VXExploreKey>{crumbs.extrasKey(), folder("mine/My Extras"),
                                              folder("mine/My Extras/Textures")}));
}

// In a language that translates the extras' names, the extras trail shows
// the user's extras folder and a category under those names; a folder of
// the user's own keeps its name.
TEST_F(Crumbs, ExtrasTrailsShowTheTranslatedNames) {
    class Language : public QTranslator {
    public:
        bool isEmpty() const override { return false; }
        QString translate(const char* context, const char* source, const char*, int) const override {
            const QString key = QLatin1String(context) + "/" + QLatin1String(source);
            if (key == "KMFAssetNames/Textures") return "Texturen";
            if (key == "SXAssetMgr/My Extras") return "Meine Extras";
            return QString();
        }
    } language;
    QCoreApplication::installTranslator(&language);
    SXAssetMgr::instance(); // made first: it installs its own extras test
    const QString mine = p("mine/My Extras");
    ASSERT_TRUE(QDir().mkpath(mine + "/Textures/Grunge"));
    SXUtils::setExtrasFolderTest([mine](const QString& path, bool user) {
        return user && (path == mine || path.startsWith(mine + "/"));
    });
    TessolBrowseOptionsBar bar;
    BRBreadcrumbMgr crumbs(nullptr, &bar);
    crumbs.setSupportFolderProvider(
        [this](bool flag) { return VXQtPath(flag ? p("mine/My Extras") : p("share/Varnel Extras"), true); });
    crumbs.setExtras(true);
    crumbs.updateBreadcrumbs(BRBreadcrumbMgr::kSourceFolder, folder("mine/My Extras/Textures/Grunge"));
    EXPECT_EQ(texts(bar), (QStringList{"Extras", "Meine Extras", "Texturen", "Grunge"}));
    SXUtils::setExtrasFolderTest({});
    QCoreApplication::removeTranslator(&language);
}

// Single crumbs, "SkyDrive" as "OneDrive" only where a OneDrive folder
// exists, and the owner's source crumb: the item's name without a key and
// the owner's text after the trail.
TEST_F(Crumbs, TextCrumbsOneDriveAndTheSourceCrumb) {
    TessolBrowseOptionsBar bar;
    BRBreadcrumbMgr crumbs(nullptr, &bar);
    struct Row {
        bool oneDrive;
        QString shown;
    };
    for (const Row& row : {Row{false, "SkyDrive"}, Row{true, "OneDrive"}}) {
        BRBreadcrumbMgr::setOneDriveFinder([&row] { return row.oneDrive; });
        crumbs.addBreadcrumb(true, VXExploreKey(), QStringLiteral("SkyDrive"));
        EXPECT_EQ(texts(bar), QStringList{row.shown});
    }
    crumbs.addBreadcrumb(false, VXExploreKey(), QString());
    EXPECT_EQ(bar.breadcrumbs().size(), 1);
    crumbs.setSingleBreadcrumb(QStringLiteral("Cataloged Folders"));
    EXPECT_EQ(texts(bar), QStringList{"Cataloged Folders"});
    crumbs.back();
    EXPECT_TRUE(bar.breadcrumbs().isEmpty());

    crumbs.updateBreadcrumbs(BRBreadcrumbMgr::kSourceFolder, folder("root/sub"));
    const QStringList trail = texts(bar);
    crumbs.appendSourceBreadcrumb(); // no callback yet
    EXPECT_EQ(texts(bar), trail);
    bool answer = false;
    crumbs.setSourceCallback([&](VXExploreKey* key, QString* text) {
        *key = photo("root/sub/c.jpg");
        *text = QStringLiteral("1 of 1");
        return answer;
    });
    crumbs.appendSourceBreadcrumb();
    EXPECT_EQ(texts(bar), trail);
    answer = true;
    crumbs.appendSourceBreadcrumb();
    EXPECT_EQ(texts(bar), trail + QStringList{"c.jpg"});
    EXPECT_FALSE(bar.breadcrumbs().last().second.isValid());
    EXPECT_EQ(bar.appendedText(), QStringLiteral("1 of 1"));
    crumbs.appendDetailViewBreadcrumbText(QStringLiteral("2 of 3"));
    EXPECT_EQ(bar.appendedText(), QStringLiteral("2 of 3"));
    crumbs.reset();
    EXPECT_TRUE(bar.breadcrumbs().isEmpty());
    EXPECT_TRUE(bar.appendedText().isEmpty());
}

// ---- The recent pane

QStringList rowTexts(QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

class RecentReceiver : public QObject {
    Q_OBJECT
public:
    QList<bool> states;
public slots:
    void setRecentPaneExpanded(bool expanded) { states << expanded; }
};

// Items listed newest first with their icons' kinds and tips; gone files
// and folders left out, a version kept whatever its file; the real desktop
// under its system name.
TEST_F(Crumbs, RecentRowsShowWhatIsStillThere) {
    VXExploreKey version;
    ASSERT_EQ(catalog()->createVersion(photo("root/a.jpg"), QStringLiteral("v1"), &version), kVXNoErr);
    QDir().mkpath(p("root/gone"));
    const VXExploreKey gone = folder("root/gone");
    ASSERT_TRUE(QDir(p("root/gone")).removeRecursively());
    for (const VXExploreKey& k : {folder("root"), photo("root/sub/c.jpg"), gone, version, folder("root/sub")})
        settings()->addRecentItem(k);
    BRRecentPane pane;
    QWidget* header = pane.createHeader();
    ASSERT_NE(header, nullptr);
    QListWidget* list = pane.listWidget();
    EXPECT_EQ(rowTexts(list), (QStringList{"sub", "v1", "c.jpg", "root"}));
    EXPECT_TRUE(pane.hasItems());
    EXPECT_EQ(pane.rowCount(), 4);
    EXPECT_TRUE(pane.clearButton()->isEnabled());
    EXPECT_EQ(list->item(1)->toolTip(), QStringLiteral("Version"));
    EXPECT_EQ(list->item(2)->toolTip(), p("root/sub/c.jpg"));
    EXPECT_EQ(pane.keyForItem(list->item(0)), folder("root/sub"));
    EXPECT_EQ(pane.keyForItem(list->item(1)), version);
    QListWidgetItem stranger("x");
    EXPECT_FALSE(pane.keyForItem(&stranger).isValid());
    EXPECT_FALSE(pane.keyForItem(nullptr).isValid());

    // Browsing into a listed folder does not move it up.
    pane.onFolderBrowsed(folder("root"));
    EXPECT_EQ(rowTexts(list).last(), QStringLiteral("root"));
    // The expanded state goes to its receiver.
    RecentReceiver receiver;
    pane.connectExpandedState(&receiver);
    pane.setExpanded(false);
    pane.setExpanded(true);
    EXPECT_EQ(receiver.states, (QList<bool>{false, true}));
}

// The stored list keeps its 9 newest keys; clearing shows the placeholder
// (not selectable, no key, the clear button off) and the pane shrinks to
// two rows.
TEST_F(Crumbs, RecentCapPlaceholderAndClear) {
    for (int i = 0; i < 12; ++i) {
        const QString rel = QStringLiteral("many/f%1").arg(i, 2, 10, QChar('0'));
        QDir().mkpath(p(rel));
        settings()->addRecentItem(folder(rel));
    }
    EXPECT_EQ(settings()->recentList().size(), 9);
    BRRecentPane pane;
    pane.createHeader();
    pane.resize(246, 400);
    pane.show();
    EXPECT_EQ(rowTexts(pane.listWidget()).first(), QStringLiteral("f11"));
    EXPECT_EQ(rowTexts(pane.listWidget()).last(), QStringLiteral("f03"));
    pane.resizeToRows();
    QApplication::processEvents();
    const int rowHeight = pane.listWidget()->sizeHintForRow(0);
    ASSERT_GT(rowHeight, 0);
    EXPECT_EQ(pane.listWidget()->height(), rowHeight * 10);

    pane.clearRecent();
    EXPECT_TRUE(settings()->recentList().isEmpty());
    QListWidget* list = pane.listWidget();
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("No Recent Files or Folders"));
    EXPECT_EQ(list->item(0)->toolTip(), QStringLiteral("Your Recent list is empty"));
    EXPECT_EQ(list->item(0)->flags(), Qt::ItemIsEnabled);
    EXPECT_FALSE(pane.keyForItem(list->item(0)).isValid());
    EXPECT_FALSE(pane.hasItems());
    EXPECT_EQ(pane.rowCount(), 1);
    EXPECT_FALSE(pane.clearButton()->isEnabled());
    QApplication::processEvents();
    // Two rows of the placeholder's height (it has no icon).
    EXPECT_EQ(list->height(), list->sizeHintForRow(0) * 2);
}

// ---- The drag-and-drop list

std::unique_ptr<QMimeData> urlsOf(const QStringList& paths) {
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << QUrl::fromLocalFile(path);
    data->setUrls(urls);
    return data;
}

// What a drag may bring: supported files always, folders only when asked
// for, catalog items unless refused; an untested move takes any URL list.
TEST_F(Crumbs, DragDropListAcceptsFilesFoldersAndCatalogItems) {
    QFile text(p("root/notes.txt"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.close();
    BRDragDropListWidget list;
    auto keysData = std::make_unique<QMimeData>();
    keysData->setData(TessolKeyMimeType::kTessolMimeTypeId,
                      TessolKeyMimeType::constructMimePayload({folder("root")}));
    auto plain = std::make_unique<QMimeData>();
    plain->setText("hello");
    struct Row {
        const char* what;
        const QMimeData* data;
        bool folders, catalogItems, tested, accepted;
    };
    const auto jpeg = urlsOf({p("root/a.jpg")});
    const auto notes = urlsOf({p("root/notes.txt")});
    const auto mixed = urlsOf({p("root/notes.txt"), p("root/a.jpg")});
    const auto dir = urlsOf({p("root/sub")});
    const auto none = urlsOf({});
    const std::vector<Row> rows = {
        {"photo", jpeg.get(), false, true, true, true},
        {"text file", notes.get(), false, true, true, false},
        {"text then photo", mixed.get(), false, true, true, true},
        {"folder", dir.get(), false, true, true, false},
        {"folder, folders taken", dir.get(), true, true, true, true},
        {"text file, untested", notes.get(), false, true, false, true},
        {"no urls", none.get(), true, true, false, false},
        {"catalog items", keysData.get(), false, true, true, true},
        {"catalog items refused", keysData.get(), false, false, true, false},
        {"plain text", plain.get(), true, true, true, false},
    };
    for (const Row& row : rows) {
        list.setAcceptsFolders(row.folders);
        list.setAcceptsCatalogItems(row.catalogItems);
        EXPECT_EQ(list.acceptsDrag(row.data, row.tested), row.accepted) << row.what;
    }

    // A real drag over a row: highlighted, then the drop reaches the owner.
    list.setAcceptsFolders(false);
    list.setAcceptsCatalogItems(true);
    list.setAcceptDrops(true);
    list.resize(200, 120);
    list.addItem(new BRDragDropListItem("Trips"));
    list.addItem(new BRDragDropListItem("Family"));
    list.show();
    const QPoint onSecond = list.visualItemRect(list.item(1)).center();
    QDragEnterEvent enter(onSecond, Qt::CopyAction, jpeg.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list.viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_EQ(list.highlightedRow(), 1);
    EXPECT_TRUE(list.item(1)->data(BRDragDropListWidget::kHighlightRole).toBool());
    int dropped = 0;
    QObject::connect(&list, &BRDragDropListWidget::favoriteListDropSignal,
                     [&dropped](QDropEvent*) { ++dropped; });
    QDropEvent drop(onSecond, Qt::CopyAction, jpeg.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list.viewport(), &drop);
    EXPECT_EQ(dropped, 1);
    EXPECT_EQ(list.count(), 2); // the owner decides what a drop adds
    EXPECT_EQ(list.highlightedRow(), -1);
    QDragEnterEvent refused(onSecond, Qt::CopyAction, notes.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list.viewport(), &refused);
    EXPECT_FALSE(refused.isAccepted());
}

// Delete and Backspace hand the selected rows to the owner, nothing without
// a selection; other keys do nothing. Rows dragged out carry their keys
// (rows without one skipped); rows sort in natural order.
TEST_F(Crumbs, DragDropListDeletesDragsOutKeysAndSortsNaturally) {
    BRDragDropListWidget list;
    list.setSelectionMode(QAbstractItemView::ExtendedSelection);
    const VXExploreKey root = folder("root"), sub = folder("root/sub");
    auto* first = new BRDragDropListItem("root");
    first->setData(BRDragDropListWidget::kKeyRole, QVariant::fromValue(root));
    auto* second = new BRDragDropListItem("sub");
    second->setData(BRDragDropListWidget::kKeyRole, QVariant::fromValue(sub));
    auto* bare = new BRDragDropListItem("no key");
    list.addItem(first);
    list.addItem(second);
    list.addItem(bare);
    QList<int> deleted; // the rows each deletion named
    QObject::connect(&list, &BRDragDropListWidget::itemDeleted,
                     [&deleted](const QList<QListWidgetItem*>& items) { deleted << items.size(); });
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(&list, &del);
    EXPECT_EQ(deleted.count(), 0);
    first->setSelected(true);
    second->setSelected(true);
    struct Row {
        int key;
        int emitted;
    };
    for (const Row& row :
         {Row{Qt::Key_Delete, 1}, Row{Qt::Key_Backspace, 2}, Row{Qt::Key_A, 2}, Row{Qt::Key_Down, 2}}) {
        QKeyEvent press(QEvent::KeyPress, row.key, Qt::NoModifier);
        QApplication::sendEvent(&list, &press);
        EXPECT_EQ(deleted.count(), row.emitted) << row.key;
    }
    EXPECT_EQ(deleted, (QList<int>{2, 2}));

    EXPECT_TRUE(list.mimeTypes().contains(TessolKeyMimeType::kTessolMimeTypeId));
    std::unique_ptr<QMimeData> out(list.model()->mimeData(
        {list.model()->index(0, 0), list.model()->index(2, 0), list.model()->index(1, 0)}));
    ASSERT_TRUE(out);
    EXPECT_EQ(TessolKeyMimeType::parseMimePayload(out->data(TessolKeyMimeType::kTessolMimeTypeId)),
              (QList<VXExploreKey>{root, sub}));
    std::unique_ptr<QMimeData> keyless(list.model()->mimeData({list.model()->index(2, 0)}));
    EXPECT_FALSE(keyless && keyless->hasFormat(TessolKeyMimeType::kTessolMimeTypeId));

    QListWidget sorted;
    for (const char* name : {"img10", "IMG2", "img1"})
        sorted.addItem(new BRDragDropListItem(name));
    sorted.sortItems();
    EXPECT_EQ(rowTexts(&sorted), (QStringList{"img1", "IMG2", "img10"}));
}

} // namespace

namespace {

// In the left column the pane follows its rows as they come while it is
// shown (the list has no scroll bars), one row to spare.
TEST_F(Crumbs, ARecentPaneInItsColumnFollowsItsRows) {
    TessolPanes column;
    auto* pane = new BRRecentPane();
    QWidget* header = pane->createHeader();
    auto* frame = new TessolPane();
    frame->setBody(pane);
    frame->setRightHeaderWidget(header);
    column.addPane(frame);
    column.resize(300, 600);
    column.show();
    QListWidget* list = pane->listWidget();
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->height() == list->sizeHintForRow(0) * 2; }));
    for (int i = 0; i < 4; ++i) {
        const QString rel = QStringLiteral("many/g%1").arg(i);
        QDir().mkpath(p(rel));
        pane->onFolderBrowsed(folder(rel));
    }
    EXPECT_EQ(pane->rowCount(), 4);
    EXPECT_TRUE(QTest::qWaitFor([&] { return list->height() == list->sizeHintForRow(0) * 5; }))
        << list->height() << " for rows of " << list->sizeHintForRow(0);
    EXPECT_TRUE(header->isVisible());
}

} // namespace

#include "test_brbreadcrumbs.moc"
