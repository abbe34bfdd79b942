/*
 * Runs the static helpers of SXUtils, mostly against tables of cases. Where a helper would ask the
 * user, call the desktop or decide which folders hold the extras, the test puts in a function of
 * its own and takes it out again with an empty one; these functions serve the whole process and
 * often refer to the test's local variables, so leaving one in would break the tests after it.
 * Results are checked from outside: files on disk, settings stores compared by their file, pixels
 * read back. SCALORA_TEST_TMP names the folder for scratch files.
 */
#include "sxutils.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QImage>
#include <QMessageBox>
#include <QString>
#include <QTemporaryDir>
#include <QTranslator>
#include <QUrl>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "SXDocEditOptions.h"
#include "sxhostconfig.h"
#include "sxsettings.h"
#include "unprivileged.h"
#include "vx/core/VXLog.h"
#include "vx/core/VXProduct.h"
#include "vx/corefoundation/CoreFoundation.h"
#include "vx/framework/VXExploreKey.h"
#include "vx/framework/VXPhotoLocation.h"
#include "vx/framework/VXQtPath.h"
#include "vx/imaging/VXColorProfile.h"
#include "vx/imaging/VXImage.h"
#include "vx/imaging/VXImagingTypes.h"
#include "vx/moduleframework/KMFPluginIDs.h"
#include "vx/moduleframework/KMFSettings.h"
#include "vx/widgets/TessolDialogSeam.h"

namespace {

// An empty name gives the folder itself, which the reading test uses as its folder case. With the
// variable unset QDir takes the current folder.
QString tempPath(const QString& name) {
    return QDir(qEnvironmentVariable("SCALORA_TEST_TMP")).filePath(name);
}

// Truncate replaces what an earlier run left under the same name. The second check catches a write
// that came out short.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

} // namespace

TEST(SXUtils, ReadFileDataGivesTheWholeFileOrTheFileErrorAndNothing) {
    // The length is given because QByteArray would otherwise stop at the first zero byte, after
    // head. It adds up as 4 + 1 + 6 + 1 + 4 = 16.
    QByteArray binary("head\0middle\0tail", 16); // zero bytes are data, not ends
    const QString full = tempPath("full.bin"), empty = tempPath("empty.bin");
    writeFile(full, binary);
    writeFile(empty, QByteArray());

    CFDataRef data = nullptr;
    ASSERT_EQ(SXUtils::readFileData(full, &data), 0);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(CFDataGetBytePtr(data)), int(CFDataGetLength(data))),
              binary);
    // The data belongs to the caller once the call succeeds and has to be released here.
    CFRelease(data);

    data = nullptr;
    ASSERT_EQ(SXUtils::readFileData(empty, &data), 0);
    // An empty file is a success with data of length 0, not a null pointer, so a caller can tell
    // it from a failed read.
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(CFDataGetLength(data), 0);
    CFRelease(data);

    // Failures: a code, and the out value cleared (it held a stale pointer).
    struct Case {
        const char* what;
        QString path;
    };
    for (const Case& c :
         {Case{"missing file", tempPath("none.bin")}, Case{"folder", tempPath("")},
          Case{"empty path", QString()}, Case{"missing resource", QStringLiteral(":/no/such")}}) {
        // Any non-null address will do: it is there to be overwritten, and a helper that released
        // or read the old value would go wrong on it.
        data = reinterpret_cast<CFDataRef>(&binary);
        EXPECT_NE(SXUtils::readFileData(c.path, &data), 0) << c.what;
        EXPECT_EQ(data, nullptr) << c.what;
    }
    EXPECT_EQ(SXUtils::readFileData(tempPath("none.bin"), nullptr), kVXErrNullObject);
}

TEST(SXUtils, LogMessageWritesTheTextAsItIs) {
    struct Seen {
        std::string entries;
    } seen;
    VXLogSetSink([](std::string_view entry, void* context) { static_cast<Seen*>(context)->entries += entry; },
                 &seen);
    SXUtils::logMessage(QStringLiteral("100% of %s done>")); // would crash a printf-style logger
    // Taken off before the check, while seen still exists. The entry is searched rather than
    // compared, since the log may add text around the message.
    VXLogSetSink(nullptr, nullptr);
    EXPECT_NE(seen.entries.find("100% of %s done>"), std::string::npos) << seen.entries;
}

TEST(SXUtils, MonitorColorProfileFallsBackToSRGB) {
    QString name;
    QWidget widget;
    EXPECT_EQ(SXUtils::getMonitorColorProfile(&widget, &name), 0);
    EXPECT_FALSE(name.isEmpty());
    EXPECT_EQ(SXUtils::getMonitorColorProfile(&widget, nullptr), kVXErrNullObject);
}

TEST(SXUtils, IsDescendantOfFollowsTheWholeParentChain) {
    QWidget window;
    auto* panel = new QWidget(&window);
    auto* button = new QWidget(panel);
    auto* sibling = new QWidget(&window);
    auto* dialog = new QDialog(panel); // a window of its own, still on the chain
    // QWidget::isAncestorOf stays within one window and would say no for this widget and window;
    // the helper follows the parents across the dialog's border.
    auto* inDialog = new QWidget(dialog);
    QWidget stranger;
    struct Case {
        const char* what;
        const QWidget* widget;
        const QWidget* ancestor;
        bool expected;
    };
    // The relation is strict, so a widget is not its own descendant. The chain of parents ends in
    // null, which must not count as a match for a null ancestor.
    const Case cases[] = {
        {"child", panel, &window, true},
        {"grandchild", button, &window, true},
        {"inside a dialog opened on the window", inDialog, &window, true},
        {"the widget itself", panel, panel, false},
        {"the other way round", &window, button, false},
        {"sibling", sibling, panel, false},
        {"unrelated", button, &stranger, false},
        {"no widget", nullptr, &window, false},
        {"no ancestor", button, nullptr, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SXUtils::isDescendantOf(c.widget, c.ancestor), c.expected) << c.what;
}

TEST(SXUtils, MagicAndFitSizesFollowTheLargestScreenAndTheFactors) {
    // The side is the longer one of the largest screen. The size is (side - 25) divided by the
    // whole part of the factor, then raised to the next multiple of 8 above it: 2535 / 3 = 845
    // gives 848, and 1024 / 2 = 512 gives 520, not 512.
    struct Case {
        const char* what;
        int32_t side;
        double magicFactor, fitFactor;
        QSize magic, fit;
    };
    // Every side ends past a multiple of 8: 830 -> 832, 854 -> 856.
    const Case cases[] = {
        {"no screen", 0, 3.0, 1.0, {832, 856}, {832, 856}},
        {"the setting defaults on a 2560 screen", 2560, 3.0, 1.0, {848, 848}, {2536, 2536}},
        {"factors are truncated", 2560, 3.9, 1.99, {848, 848}, {2536, 2536}},
        {"an exact multiple of 8 still moves up", 1049, 2.0, 3.0, {520, 520}, {344, 344}},
        {"a factor below 1 keeps the default", 2560, 0.5, -2.0, {832, 856}, {832, 856}},
        {"a factor that is not a number keeps the default",
         2560,
         std::nan(""),
         1e300,
         {832, 856},
         {832, 856}},
        {"a screen no larger than the margin", 20, 3.0, 1.0, {832, 856}, {832, 856}},
        {"a factor larger than the screen", 100, 200.0, 1.0, {832, 856}, {80, 80}},
    };
    // When the margin leaves nothing, when the division comes to 0 (75 / 200) or when the factor
    // is below 1 or out of range, the defaults 830 and 854 take over, each output by itself: the
    // last row has the default magic size beside a fit size of 75, raised to 80.
    for (const Case& c : cases) {
        QSize magic, fit;
        SXUtils::magicAndFitSizesFor(c.side, c.magicFactor, c.fitFactor, &magic, &fit);
        EXPECT_EQ(magic, c.magic) << c.what;
        EXPECT_EQ(fit, c.fit) << c.what;
    }
    QSize only;
    SXUtils::magicAndFitSizesFor(2560, 3.0, 1.0, &only, nullptr); // one output is enough
    EXPECT_EQ(only, QSize(848, 848));

    // From the offscreen platform's one 800 x 600 screen and the settings.
    SXSettings* settings = SXSettings::sharedInstance();
    settings->setMagicSizePreviewFactor(3.0);
    settings->setMagicSizePreviewFactorBig(1.0);
    QSize magic, fit;
    SXUtils::getMagicAndFitSizes(&magic, &fit);
    EXPECT_EQ(magic, QSize(264, 264)); // (800 - 25) / 3 = 258
    EXPECT_EQ(fit, QSize(776, 776));   // (800 - 25) / 1 = 775
}

TEST(SXUtils, SettingsForAProductAreNamedByTheRegistry) {
    VXProductRef product = VXProductGetProduct(kVXProductGrowix, nullptr);
    ASSERT_NE(product, nullptr);
    std::unique_ptr<KMFSettings> store(SXUtils::createSettingsForProduct(VXProductGetID(product)));
    ASSERT_TRUE(store);
    EXPECT_EQ(store->format(), QSettings::IniFormat);
    EXPECT_EQ(store->scope(), QSettings::UserScope);
    EXPECT_EQ(store->organizationName(), VXQtStringFromCF(VXProductGetPrefFolder(product)));
    EXPECT_EQ(store->applicationName(), VXQtStringFromCF(VXProductGetPrefName(product)));
    for (int32_t unknown : {0, -1, 100000})
        EXPECT_EQ(SXUtils::createSettingsForProduct(unknown), nullptr) << unknown;
}

TEST(SXUtils, SettingsOfThePreviousVersionFoldersOfTheFamilyAndTheCatalogApplication) {
    VXProductRef product = VXProductGetProduct(kVXProductGrowix, nullptr);
    ASSERT_NE(product, nullptr);
    const int32_t id = VXProductGetID(product);
    std::unique_ptr<KMFSettings> current(SXUtils::createSettingsForProduct(id));
    // The version picks another store of the same product: the names differ, so both can be open
    // side by side.
    std::unique_ptr<KMFSettings> previous(
        SXUtils::createSettingsForProductVersion(id, VXQtStringFromCF(kVXPreviousProductVersionNumber)));
    ASSERT_TRUE(current);
    ASSERT_TRUE(previous);
    EXPECT_NE(previous->applicationName(), current->applicationName());
    // A version the registry lacks gives no store, rather than the current one in its place.
    EXPECT_EQ(SXUtils::createSettingsForProductVersion(id, "1999"), nullptr);
    EXPECT_EQ(SXUtils::createSettingsForProductVersion(0, QString()), nullptr);

    QString user, shared;
    ASSERT_EQ(SXUtils::getUserAppDataPath(&user), 0);
    ASSERT_EQ(SXUtils::getSystemDataPath(&shared), 0);
    EXPECT_TRUE(user.startsWith(qEnvironmentVariable("XDG_DATA_HOME")) ||
                user.startsWith(qEnvironmentVariable("XDG_CONFIG_HOME")) || user.startsWith(QDir::homePath()))
        << user.toStdString();
    EXPECT_NE(user, shared);
    EXPECT_EQ(SXUtils::bringLightroomToFront(), 0);

    // The test makes no such files, so the type follows from the path's text: the suffix in
    // capitals or small letters, and only for an absolute path.
    const struct {
        const char* path;
        bool known;
    } types[] = {{"/photos/a.JPG", true},
                 {"/photos/a.tif", true},
                 {"/photos/a.unknown", false},
                 {"relative/a.jpg", false},
                 {"", false}};
    for (const auto& t : types)
        EXPECT_EQ(SXUtils::imageFormatTypeForPath(t.path) != 0, t.known) << t.path;
}

TEST(SXUtils, AnImportChosenInAProfileBoxIsInsertedAndSelectedAndACancelGoesBack) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString srgb = QString::fromUtf8(kVXColorProfileDisplayNameSRGB);
    // Entries by index: 0 sRGB, 1 Adobe RGB, 2 the separator, 3 the import line. The first two
    // carry their name as data, which the checks below read; the import line carries none.
    auto makeBox = [&](QComboBox* box) {
        box->addItem(srgb, srgb);
        box->addItem("Adobe RGB (1998)", "Adobe RGB (1998)");
        box->insertSeparator(box->count());
        box->addItem("Import Color Profile...");
    };
    QString answer;
    // The answer is read at the time of each request, so the test steers the dialog by changing
    // it: a path is a chosen file, an empty string a cancel.
    TessolDialogSeam::setValueResponder([&](const TessolValueDialogRequest& r, QVariant* value) {
        if (r.kind != QLatin1String("open-file") || answer.isEmpty()) return false;
        *value = answer;
        return true;
    });
    // A profile file to import: the standard Adobe RGB data under another name.
    VXColorProfileOwner wide;
    // The linear ProPhoto profile has a name that the box does not list yet, so choosing it has to
    // add an entry.
    ASSERT_EQ(VXColorProfileCreateStandard(kVXColorProfileProPhotoLinear, wide.out()), kVXNoErr);
    size_t size = 0;
    const uint8_t* icc = VXColorProfileGetICCData(wide.get(), &size);
    const QString file = dir.filePath("Linear.icc");
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(reinterpret_cast<const char*>(icc), qint64(size));
    }
    // The box shows the name stored in the profile, not the file's name Linear.
    const QString wideName = QString::fromStdString(VXColorProfileGetDisplayName(wide.get()));

    QComboBox box;
    makeBox(&box);
    int changes = 0;
    QObject::connect(&box, qOverload<int>(&QComboBox::currentIndexChanged), [&] { ++changes; });
    // Another entry: nothing happens.
    SXUtils::handleColorProfileSelection(nullptr, &box, "Adobe RGB (1998)", srgb);
    EXPECT_EQ(box.count(), 4);
    // Imported: above the separator, selected, without a signal.
    answer = file;
    // A user's choice of the import line has already moved the selection there before the helper
    // runs. That move raises a signal, hence the reset of changes after it.
    box.setCurrentIndex(3);
    changes = 0;
    SXUtils::handleColorProfileSelection(nullptr, &box, "Import Color Profile...", srgb);
    // The new entry takes index 2, which moves the separator to 3 and the import line to 4. No
    // signal may come of it: the caller is still handling the choice and would be called again.
    EXPECT_EQ(box.count(), 5);
    EXPECT_EQ(box.itemData(2).toString(), wideName);
    EXPECT_EQ(box.currentIndex(), 2);
    EXPECT_EQ(changes, 0);
    // Cancelled: the choice before comes back, else sRGB.
    answer.clear();
    box.setCurrentIndex(4);
    // The last argument is the entry to return to. Without a return the selection would stay on
    // the import line, which is no profile.
    SXUtils::handleColorProfileSelection(nullptr, &box, "Import Color Profile...", "Adobe RGB (1998)");
    EXPECT_EQ(box.currentData().toString(), "Adobe RGB (1998)");
    box.setCurrentIndex(4);
    SXUtils::handleColorProfileSelection(nullptr, &box, "Import Color Profile...", QString());
    EXPECT_EQ(box.currentData().toString(), srgb);
    EXPECT_EQ(box.count(), 5);
    TessolDialogSeam::setValueResponder({});
    // The import put a copy into the user's colour folder; removing it keeps the profile out of
    // what later tests list.
    QFile::remove(qEnvironmentVariable("XDG_DATA_HOME") + "/color/icc/Linear.icc");
}

// Paths reach the desktop as local-file URLs: "#", "?" and "%" in a name are
// part of the path, not a fragment, a query or an escape.
TEST(SXUtilsDesktop, PathsWithUrlCharactersReachTheDesktopWhole) {
    QList<QPair<QString, QUrl>> asked;
    SXUtils::setDesktopHandlerForTesting([&](const QString& action, const QUrl& url) {
        asked << qMakePair(action, url);
        return true;
    });
    const QString folder = tempPath("out #1 ?50% done");
    QDir().mkpath(folder);
    EXPECT_EQ(SXUtils::openFolder(folder), 0);
    EXPECT_EQ(SXUtils::showInExplorer(folder + "/a#b?c%41.jpg"), 0);
    EXPECT_EQ(SXUtils::openFolder(QString()), 0); // nothing to open
    // Taken out before the first ASSERT, which could otherwise leave the test early with a handler
    // that writes to a dead list.
    SXUtils::setDesktopHandlerForTesting({});
    // Two requests for three calls: the empty folder name answers 0 without asking the desktop.
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[0].first, "open");
    EXPECT_EQ(asked[0].second.toLocalFile(), folder);
    EXPECT_EQ(asked[1].first, "reveal");
    // Were the name read as URL text, %41 would become A and everything from the # on would be
    // lost from the path.
    EXPECT_EQ(asked[1].second.toLocalFile(), folder + "/a#b?c%41.jpg");
    EXPECT_TRUE(asked[1].second.fragment().isEmpty());
    EXPECT_TRUE(asked[1].second.query().isEmpty());
}

// The report after an export or a batch: singular and plural by the
// numbers, and no invitation to the log for errors there were none of.
TEST(SXUtilsExportReport, SentencesFollowTheNumbers) {
    // In English the count 1 takes the singular and 0 the plural, as in 0 Photos. The paragraphs
    // on errors and on renamed photos appear when their own count is above 0.
    const struct {
        int32_t exported, errors, renamed;
        const char* text;
    } rows[] = {
        {1, 0, 0, "1 Photo Exported."},
        {6, 0, 0, "6 Photos Exported."},
        {0, 1, 0, "0 Photos Exported.\n\nThere was 1 error. Press the Show Log button to see it."},
        {2, 3, 0, "2 Photos Exported.\n\nThere were 3 errors. Press the Show Log button to see the errors."},
        {1, 0, 1,
         "1 Photo Exported.\n\n1 photo was written under a new name so that a photo of this export was not "
         "replaced. The log names it."},
        {4, 0, 2,
         "4 Photos Exported.\n\n2 photos were written under a new name so that a photo of this export was "
         "not "
         "replaced. The log names each one."},
    };
    for (const auto& row : rows)
        EXPECT_EQ(SXUtils::exportReportText(row.exported, row.errors, row.renamed, "export").toStdString(),
                  row.text);
    EXPECT_TRUE(
        SXUtils::exportReportText(3, 0, 1, "batch").contains("a photo of this batch was not replaced"));
}

// In another language the report's counts take that language's plural forms
// (Russian three, Japanese one), as a start in that language shows them.
TEST(SXUtilsExportReport, CountsTakeTheLanguagesPluralForms) {
    // Russian picks the form by the last digits: 21 goes like 1, 3 takes ошибки and 5 takes
    // ошибок. The two counts of a report choose separately, as in the row with 1 photo and 3
    // errors.
    const struct {
        const char* code;
        int32_t exported, errors;
        const char* text;
    } rows[] = {
        {"de", 1, 0, "1 Foto exportiert."},
        {"de", 2, 1,
         "2 Fotos exportiert.\n\nEs ist 1 Fehler aufgetreten. Klicken Sie auf „Protokoll anzeigen“, um ihn "
         "zu sehen."},
        {"ru", 21, 0, "Экспортировано 21 фото."},
        {"ru", 2, 5,
         "Экспортировано 2 фото.\n\nПроизошло 5 ошибок. Нажмите «Показать журнал», чтобы увидеть их."},
        {"ru", 1, 3,
         "Экспортировано 1 фото.\n\nПроизошло 3 ошибки. Нажмите «Показать журнал», чтобы увидеть их."},
        {"ja", 3, 0, "3 枚の写真を書き出しました。"},
    };
    for (const auto& row : rows) {
        QTranslator translator;
        ASSERT_TRUE(translator.load(
            QStringLiteral(SCALORA_LOCALIZATION_DIR "/Stratix_%1.qm").arg(QLatin1String(row.code))));
        // Installed for the one call only. The next row installs another language, and its text
        // has to come from that one alone.
        QCoreApplication::installTranslator(&translator);
        const QString text = SXUtils::exportReportText(row.exported, row.errors, 0, "export");
        QCoreApplication::removeTranslator(&translator);
        EXPECT_EQ(text.toStdString(), row.text) << row.code;
    }
}

namespace {

// Whether places take new files: the folder itself, a file's folder, a
// missing chain climbing to the first folder that exists, the extras
// folders, and a folder the user may not write (as the unprivileged user).
TEST(SXUtilsPaths, CanWriteToLocation) {
    QTemporaryDir dir(qEnvironmentVariable("SCALORA_TEST_TMP", QDir::tempPath()) + "/canwrite-XXXXXX");
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.path();
    QDir().mkpath(root + "/extras/Borders");
    QDir().mkpath(root + "/locked");
    QFile(root + "/photo.jpg").open(QIODevice::WriteOnly);
    SXUtils::setExtrasPathTest([root](const QString& p) { return p.startsWith(root + "/extras"); });
    // For a path with missing folders the first existing one decides: a/b/c/d/e/new.tif climbs up
    // to root. The extras are refused even though the folder itself could be written.
    const struct {
        QString path;
        bool writable;
    } rows[] = {
        {QString(), false},
        {root, true},
        {root + "/photo.jpg", true},
        {root + "/a/b/c/d/e/new.tif", true},
        {root + "/extras/Borders", false},
        {root + "/extras/Borders/new.png", false},
    };
    for (const auto& r : rows)
        EXPECT_EQ(SXUtils::canWriteToLocation(r.path), r.writable) << r.path.toStdString();
    EXPECT_TRUE(SXUtils::canWriteToPath(VXQtPath(root + "/photo.jpg", false)));
    // Permission bits do not hold root back, so the checks run as a user without privileges. That
    // user must own the folder first, because the bits set next are the owner's.
    scalora_test::handToUnprivilegedUser((root + "/locked").toStdString());
    QFile::setPermissions(root + "/locked", QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    {
        scalora_test::AsUnprivilegedUser nobody;
        ASSERT_TRUE(nobody.ok());
        EXPECT_FALSE(SXUtils::canWriteToLocation(root + "/locked/new.jpg"));
        EXPECT_FALSE(SXUtils::canWriteToLocation(root + "/locked/missing/new.jpg"));
    }
    // Write permission comes back so that the temporary folder can be removed at the end.
    QFile::setPermissions(root + "/locked",
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    SXUtils::setExtrasPathTest({});
    // The same folder as in the table, now writable: the refusal there came from the extras test
    // and not from the disk.
    EXPECT_TRUE(SXUtils::canWriteToLocation(root + "/extras/Borders"));
}

TEST(SXUtilsPaths, FoldersPaneFilterAndSmallHelpers) {
    SXUtils::setExtrasPathTest([](const QString& p) { return p.startsWith("/x/extras"); });
    // Small is hidden only as a whole name inside the extras: Small Prints there and a Small
    // folder at home are shown. Paths ending in a dot or two dots are hidden as well.
    const struct {
        const char* path;
        bool shown;
    } rows[] = {{"/home/u/.", false},
                {"/home/u/..", false},
                {"/home/u", true},
                {"/x/extras/Borders", true},
                {"/x/extras/Borders/Small", false},
                {"/x/extras/Small Prints", true},
                {"/home/u/Small", true}};
    for (const auto& r : rows)
        EXPECT_EQ(SXUtils::shouldShowFolder(r.path), r.shown) << r.path;
    SXUtils::setExtrasPathTest({});
    EXPECT_EQ(SXUtils::localFileFromUrl(QUrl::fromLocalFile("/home/localhost/a b.jpg")),
              "/home/localhost/a b.jpg");
    EXPECT_TRUE(SXUtils::localFileFromUrl(QUrl("https://example.com/a.jpg")).isEmpty());
    EXPECT_EQ(SXUtils::absoluteFilePaths({"/a/b.jpg"}), QStringList{"/a/b.jpg"});
    EXPECT_TRUE(SXUtils::acceptAnyPath("/anything", QString(), 0));
}

// The extras of either kind: the category a path lies in (the nearest
// folder whose name KMFAssetNames translates, the path itself when it is such
// a folder), and the shown file name, given only for the product's extras
// in a category.
TEST(SXUtilsPaths, ExtrasCategoriesAndShownNames) {
    QTemporaryDir dir(qEnvironmentVariable("SCALORA_TEST_TMP", QDir::tempPath()) + "/extrascat-XXXXXX");
    ASSERT_TRUE(dir.isValid());
    const QString product = dir.path() + "/product";
    const QString user = dir.path() + "/user";
    for (const QString& f : {product + "/Borders/Large/Stock", product + "/Textures", user + "/Borders/Mine"})
        ASSERT_TRUE(QDir().mkpath(f));
    // The added slash keeps a neighbour such as product2 from counting as part of product. The
    // function refers to product and user, so it is taken out before they end.
    SXUtils::setExtrasFolderTest([&](const QString& p, bool mine) {
        const QString root = mine ? user : product;
        return p == root || p.startsWith(root + "/");
    });
    // Stock and Large are no translated names, so the search climbs from White.png past both to
    // Borders. The climb stays within the extras of the kind asked for, which is why the folder
    // Borders under elsewhere finds nothing.
    const struct {
        QString path;
        bool user;
        const char* category;
        const char* shown;
    } rows[] = {
        {product + "/Borders/Large/Stock/White.png", false, "Borders", "White.png"},
        {product + "/Borders/Large/Stock", false, "Borders", ""}, // a folder has no shown file name
        {product + "/Textures", false, "Textures", ""},
        {product + "/Textures/Paper", false, "Textures", "Paper"}, // no suffix, no dot
        {product + "/Loose.png", false, "", ""},                   // in no category
        {user + "/Borders/Mine/Frame.png", true, "Borders", ""},   // the user's own keep their names
        {user + "/Borders/Mine/Frame.png", false, "", ""},         // asked of the other kind
        {dir.path() + "/elsewhere/Borders/x.png", false, "", ""},  // a category name outside the extras
        {QString(), false, "", ""},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(SXUtils::getExtrasCategoryForPath(r.path, r.user), QString(r.category))
            << r.path.toStdString();
        // extrasDisplayFileName takes no kind and answers for the product's extras, so the row
        // asked as the user's is left out here.
        if (!r.user)
            EXPECT_EQ(SXUtils::extrasDisplayFileName(r.path), QString(r.shown)) << r.path.toStdString();
    }
    // Both kinds count as the extras for the writers; the product's alone
    // are isExtrasPath.
    EXPECT_TRUE(SXUtils::isInExtrasFolder(user + "/Borders"));
    EXPECT_FALSE(SXUtils::isExtrasPath(user + "/Borders"));
    EXPECT_TRUE(SXUtils::isExtrasPath(product + "/Borders"));
    // Mine exists and could be written on disk; being in the user's extras is enough to refuse it.
    EXPECT_FALSE(SXUtils::canWriteToLocation(user + "/Borders/Mine/new.png"));
    SXUtils::setExtrasFolderTest({});
    EXPECT_FALSE(SXUtils::isInExtrasFolder(product + "/Borders"));
}

// The cloud folders: the located one first, else the home folder's
// defaults in their order.
TEST(SXUtilsPaths, CloudDriveFoldersByTheirOrder) {
    QTemporaryDir home(qEnvironmentVariable("SCALORA_TEST_TMP", QDir::tempPath()) + "/home-XXXXXX");
    ASSERT_TRUE(home.isValid());
    // HOME serves the whole process and is put back in the last line; only EXPECT is used until
    // then, so a failed check cannot skip that.
    const QByteArray saved = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(home.path()));
    QString folder;
    EXPECT_FALSE(SXUtils::findDropboxFolder(&folder));
    EXPECT_TRUE(folder.isEmpty());
    QDir().mkpath(home.path() + "/Dropbox");
    QDir().mkpath(home.path() + "/Google Drive");
    QDir().mkpath(home.path() + "/Documents/SkyDrive");
    EXPECT_TRUE(SXUtils::findDropboxFolder(&folder));
    EXPECT_EQ(folder, home.path() + "/Dropbox");
    EXPECT_TRUE(SXUtils::findGoogleDriveFolder(&folder));
    EXPECT_EQ(folder, home.path() + "/Google Drive");
    // SkyDrive under Documents is found while no OneDrive folder exists. Once that is made below,
    // it wins although SkyDrive is still there.
    EXPECT_TRUE(SXUtils::findOneDriveFolder(&folder));
    EXPECT_EQ(folder, home.path() + "/Documents/SkyDrive");
    QDir().mkpath(home.path() + "/OneDrive");
    EXPECT_TRUE(SXUtils::findOneDriveFolder(&folder));
    EXPECT_EQ(folder, home.path() + "/OneDrive");
    qputenv("HOME", saved);
}

} // namespace

TEST(SXUtilsHost, ImageEditorHostsAndThePhotoSettingsKey) {
    // photoshop, photos, affinity_photo, corel_paint hand a photo over;
    // none, lightroom, capture_one and unknown kinds do not.
    const struct {
        int32_t kind;
        bool editor;
    } hosts[] = {{0, false}, {1, true},  {2, false}, {3, true},  {4, true},
                 {5, true},  {6, false}, {7, false}, {-1, false}};
    for (const auto& h : hosts)
        EXPECT_EQ(SXUtils::isImageEditorHost(h.kind), h.editor) << h.kind;

    // The key is the process's one, as the settings readers take it.
    const QString before = SXUtils::ndeSettingsKey();
    SXUtils::setNDESettingsKey(QStringLiteral("com.example.module"));
    EXPECT_EQ(SXUtils::ndeSettingsKey(), QStringLiteral("com.example.module"));
    EXPECT_EQ(SXHostConfig::preferredSettingsKey(), QStringLiteral("com.example.module"));
    EXPECT_EQ(SXHostConfig::editSettingsID(), QStringLiteral("com.example.module"));
    SXUtils::setNDESettingsKey(before);
    EXPECT_EQ(SXHostConfig::preferredSettingsKey(), before);
}

TEST(SXUtilsHost, SyncPreviewsAreConfirmedOnlyForCloudKeys) {
    SXSettings* settings = SXSettings::sharedInstance();
    ASSERT_NE(settings, nullptr);
    const bool before = settings->showSyncPreviewWarning();
    settings->setShowSyncPreviewWarning(true);
    QStringList asked;
    int answer = QMessageBox::Ok;
    TessolDialogSeam::setResponder([&](const TessolDialogRequest& request) {
        asked << request.title;
        return answer;
    });
    const VXExploreKey local(QStringLiteral("photo-1"));
    // The second argument makes this a cloud key; the key above is made without it and counts as
    // local.
    const VXExploreKey cloud(QStringLiteral("photo-2"), 2);
    EXPECT_TRUE(SXUtils::confirmSyncPreviews({}));
    // Nothing is asked for an empty list or for local photos alone; the answer is yes at once.
    EXPECT_TRUE(SXUtils::confirmSyncPreviews({local}));
    EXPECT_TRUE(asked.isEmpty());

    // Cancel refuses and stores nothing: the question comes again.
    answer = QMessageBox::Cancel;
    EXPECT_FALSE(SXUtils::confirmSyncPreviews({local, cloud}));
    EXPECT_EQ(asked, QStringList{"Do you want to use Sync Preview Data?"});
    EXPECT_TRUE(settings->showSyncPreviewWarning());
    answer = QMessageBox::Ok;
    EXPECT_TRUE(SXUtils::confirmSyncPreviews({cloud}));
    EXPECT_EQ(asked.size(), 2);
    EXPECT_TRUE(settings->showSyncPreviewWarning()); // the box was not ticked

    // Switched off: no question.
    settings->setShowSyncPreviewWarning(false);
    EXPECT_TRUE(SXUtils::askUseSyncPreview());
    EXPECT_EQ(asked.size(), 2);
    TessolDialogSeam::setResponder({});
    settings->setShowSyncPreviewWarning(before);
}

// Small helpers of the dialogs and renderers: the image tool button's style,
// the grid tiles over a rectangle, the library's untitled name and the
// read-only duplicate question.
TEST(SXUtilsSmall, ToolButtonStyleTilesAndTheDuplicateQuestion) {
    EXPECT_EQ(SXUtils::toolButtonStyleSheet(QStringLiteral("SyncStatus")),
              QStringLiteral("QToolButton {border: none;background-image: url(:/Stratix/SyncStatus);}"
                             "QToolButton:disabled {background-image: url(:/Stratix/SyncStatus_disabled);}"
                             "QToolButton:pressed {background-image: url(:/Stratix/SyncStatus_pressed);}"));
    EXPECT_EQ(SXUtils::untitledDocName(), "Untitled");

    // Turns the tiles into one line of text, so that a single comparison covers number, order,
    // place and size.
    const auto text = [](const QList<VXRect>& tiles) {
        QStringList out;
        for (const VXRect& r : tiles)
            out << QStringLiteral("%1,%2 %3x%4").arg(r.x).arg(r.y).arg(r.width).arg(r.height);
        return out.join(QStringLiteral("; "));
    };
    const VXRect large = VXRectMake(-100000, -100000, 200000, 200000);
    // The grid starts at 0,0 and not at the rectangle: 100 to 600 touches the columns 0 and 512.
    // Left of the origin the column has to be rounded down, since -10 / 512 is 0 in whole numbers
    // and would miss the tile at -512. Cut to a width of 600, the second tile keeps 600 - 512 =
    // 88.
    const struct {
        VXRect rect, bounds;
        int size;
        const char* tiles;
    } rows[] = {
        {VXRectMake(0, 0, 1024, 512), large, 512, "0,0 512x512; 512,0 512x512"},
        // A partial tile at either end is covered whole, row by row.
        {VXRectMake(100, 100, 500, 500), large, 512,
         "0,0 512x512; 512,0 512x512; 0,512 512x512; 512,512 512x512"},
        // Tiles are cut to the bounds; a tile outside them is dropped.
        {VXRectMake(0, 0, 1024, 512), VXRectMake(0, 0, 600, 300), 512, "0,0 512x300; 512,0 88x300"},
        {VXRectMake(0, 0, 1024, 512), VXRectMake(0, 0, 512, 512), 512, "0,0 512x512"},
        // Left of and above the origin.
        {VXRectMake(-10, -10, 20, 20), large, 512,
         "-512,-512 512x512; 0,-512 512x512; -512,0 512x512; 0,0 512x512"},
        {VXRectMake(0, 0, 0, 512), large, 512, ""},
        {VXRectMake(0, 0, 512, 512), large, 0, ""},
    };
    for (const auto& r : rows)
        EXPECT_EQ(text(SXUtils::tilesForRect(r.rect, r.bounds, r.size)), QString::fromLatin1(r.tiles))
            << r.tiles;

    TessolDialogRequest asked;
    // The answer for the first button, Duplicate; index 1 below is Cancel. Closing the dialog
    // answers QMessageBox::Cancel, which also has to mean no.
    int answer = TessolDialogSeam::customButtonAnswer(0);
    TessolDialogSeam::setResponder([&](const TessolDialogRequest& request) {
        asked = request;
        return answer;
    });
    EXPECT_TRUE(SXUtils::askDuplicateReadOnlyItems(nullptr));
    EXPECT_EQ(asked.text, QStringLiteral("Duplicate the selected items?"));
    EXPECT_TRUE(
        asked.informativeText.startsWith(QStringLiteral("The selected items are located in a read-only")));
    EXPECT_EQ(asked.customButtons, (QStringList{"Duplicate", "Cancel"}));
    answer = TessolDialogSeam::customButtonAnswer(1);
    EXPECT_FALSE(SXUtils::askDuplicateReadOnlyItems(nullptr));
    answer = QMessageBox::Cancel; // closed
    EXPECT_FALSE(SXUtils::askDuplicateReadOnlyItems(nullptr));
    TessolDialogSeam::setResponder({});
}

// The settings stores of products by name and of the product owning a
// module: the same stores as by the product's number; the local-adjustment
// and sky personalities keep theirs with the effects product.
TEST(SXUtilsSettings, StoresByProductNameAndByModule) {
    // Takes over the store, deletes it on return and leaves its file name for comparing. A null
    // store gives an empty string, which the rows use for no store.
    const auto fileOf = [](KMFSettings* store) {
        std::unique_ptr<KMFSettings> owned(store);
        return owned ? owned->fileName() : QString();
    };
    const QString effects = fileOf(SXUtils::createSettingsForProduct(3));
    // Needed because a failure would make effects empty, and then the rows that expect it would
    // match missing stores.
    ASSERT_FALSE(effects.isEmpty());
    const struct {
        QString name;
        QString expected;
    } names[] = {
        {QStringLiteral("Chromix"), effects},
        {QString(), QString()},
        {QStringLiteral("No Such Product"), QString()},
    };
    for (const auto& n : names)
        EXPECT_EQ(fileOf(SXUtils::createSettingsForProductName(n.name)), n.expected) << n.name.toStdString();
    VXProductRef chromix = VXProductGetProduct(kVXProductChromix, nullptr);
    ASSERT_NE(chromix, nullptr);
    const QString module = VXQtStringFromCF(VXProductGetKMFPluginID(chromix));
    const struct {
        QString id;
        QString expected;
    } modules[] = {
        {module, effects},
        {VXQtStringFromCF(kVXKMFPluginIDLocalAdjustments), effects},
        {VXQtStringFromCF(kVXKMFPluginIDReplaceSky), effects},
        {QString(), QString()},
        {QStringLiteral("com.example.nothing"), QString()},
    };
    for (const auto& m : modules)
        EXPECT_EQ(fileOf(SXUtils::createSettingsForPlugin(m.id)), m.expected) << m.id.toStdString();
}

// What a file holds, as the image-format library reads it: the colour space
// of its picture, and the entries of an open request that are files.
TEST(SXUtilsFiles, RGBFilesProxiesSmartResourcesAndFileEntries) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString rgb = dir.filePath("rgb.png"), grey = dir.filePath("grey.png"),
                  jpeg = dir.filePath("rgb.jpg");
    QImage colour(16, 8, QImage::Format_RGB888);
    colour.fill(Qt::red);
    ASSERT_TRUE(colour.save(rgb) && colour.save(jpeg));
    QImage g(16, 8, QImage::Format_Grayscale8);
    g.fill(128);
    ASSERT_TRUE(g.save(grey));
    // The suffix says JPEG but the content is text, so a check by name alone would answer wrongly.
    QFile text(dir.filePath("notes.jpg"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly) && text.write("not a picture") > 0);
    text.close();
    const struct {
        QString path;
        bool rgb;
    } files[] = {
        {rgb, true},
        {jpeg, true},
        {grey, false},
        {dir.filePath("notes.jpg"), false},
        {dir.filePath("missing.png"), false},
        {dir.path(), false},
        {QString(), false},
    };
    for (const auto& f : files) {
        EXPECT_EQ(SXUtils::isRGBFile(f.path), f.rgb) << f.path.toStdString();
        // No format here marks a proxy or carries a smart resource.
        EXPECT_FALSE(SXUtils::isProxyFile(f.path));
        EXPECT_FALSE(SXUtils::smartResourceCopy(f.path).has_value());
        EXPECT_FALSE(SXUtils::hasSmartResource(f.path));
    }

    VXPhotoLocation* photo = VXPhotoLocation::createWithPath(VXQtPath(rgb));
    VXPhotoLocation* folder = VXPhotoLocation::createWithPath(VXQtPath(dir.path()));
    // A folder, a photo, a null location and the same photo again: folder and null go, the photo
    // stays twice and in order, with the numbers belonging to each entry.
    const QList<SXPhotoLocationEntry> entries{{folder, 1, 2}, {photo, 3, 4}, {nullptr, 5, 6}, {photo, 7, 8}};
    const QList<SXPhotoLocationEntry> kept = SXUtils::fileEntriesOnly(entries);
    ASSERT_EQ(kept.size(), 2);
    EXPECT_EQ(kept[0].location, photo);
    EXPECT_EQ(kept[0].value1, 3);
    EXPECT_EQ(kept[1].value2, 8);
    // The kept entries point to the same photo without holding it, so it must not be released
    // while they are in use; both Release calls come after the last check.
    EXPECT_EQ(photo->RefCount(), 1); // no reference taken
    EXPECT_TRUE(SXUtils::fileEntriesOnly({}).isEmpty());
    photo->Release();
    folder->Release();
}

// A preview of a photo on a background: the photo scaled into the part of
// the preview it covers from its origin, centred, over a checkerboard or
// over nothing; the rest of the preview 0.
TEST(SXUtilsFiles, PreviewsOnABackground) {
    // VXImageOwner takes the new image over and releases it when it ends. EXPECT is used because
    // ASSERT cannot be used in a function that returns a value.
    const auto makeImage = [](const VXRect& bounds, int32_t planes, int32_t alpha, uint8_t value) {
        VXImageRef image = nullptr;
        EXPECT_EQ(
            VXImageCreateWithParams2(bounds, 8, planes, kVXColorSpaceRGB, alpha, kVXImageInterleaved, &image),
            0);
        VXImageFill(image, value);
        return VXImageOwner(image);
    };
    const auto pixels = [](VXImageRef image) {
        const VXRect b = VXImageGetBounds(image);
        // Room for every plane of each pixel without gaps between the rows; the index (y * 8 + x)
        // * 3 in the checks counts on that.
        std::vector<uint8_t> data(size_t(b.width) * b.height * VXImageGetNumPlanes(image));
        EXPECT_EQ(VXImageRead2(image, b, 0, -1, data.data(), 0, 0), 0);
        return data;
    };
    const VXImageOwner opaque = makeImage(VXRectMake(0, 0, 4, 2), 3, 0, 200);
    const VXImageOwner clear = makeImage(VXRectMake(0, 0, 4, 2), 4, 1, 0);
    // Its origin at 2,1 leaves 8 - 2 = 6 by 6 - 1 = 5 of the 8 x 6 preview. Centred, that begins
    // at (8 - 6) / 2 = 1 and (6 - 5) / 2 = 0, where half a pixel is dropped.
    const VXImageOwner shifted = makeImage(VXRectMake(2, 1, 4, 2), 3, 0, 200);
    // The expected background, made with the preview's size and with four planes, as the clear
    // photo has; a comparison byte by byte needs both to agree.
    VXImageOwner checker = makeImage(VXRectMake(0, 0, 8, 6), 4, 1, 0);
    VXImageFillCheckerboard(checker, 5);
    const std::vector<uint8_t> board = pixels(checker);

    struct Row {
        const char* what;
        VXImageRef image;
        QSize size;
        bool transparent;
        VXRect bounds;
        std::function<void(const std::vector<uint8_t>&)> check;
    };
    // The rows hold the images without owning them, so the owners above have to outlive the loop.
    // The counts are all the bytes of a preview: 8 x 6 x 3 = 144 for the opaque photo, 8 x 6 x 4 =
    // 192 with alpha.
    const Row rows[] = {
        {"an opaque photo fills the preview", opaque, QSize(8, 6), false, VXRectMake(0, 0, 8, 6),
         [](const std::vector<uint8_t>& p) { EXPECT_EQ(std::count(p.begin(), p.end(), 200), 8 * 6 * 3); }},
        {"a clear photo shows the checkerboard", clear, QSize(8, 6), false, VXRectMake(0, 0, 8, 6),
         [&](const std::vector<uint8_t>& p) { EXPECT_EQ(p, board); }},
        {"a clear photo over nothing", clear, QSize(8, 6), true, VXRectMake(0, 0, 8, 6),
         [](const std::vector<uint8_t>& p) { EXPECT_EQ(std::count(p.begin(), p.end(), 0), 8 * 6 * 4); }},
        {"a photo off the origin covers 6 x 5, centred at 1, 0", shifted, QSize(8, 6), false,
         VXRectMake(0, 0, 8, 6),
         [](const std::vector<uint8_t>& p) {
             for (int y = 0; y < 6; ++y)
                 for (int x = 0; x < 8; ++x)
                     EXPECT_EQ(p[(size_t(y) * 8 + x) * 3], (x >= 1 && x < 7 && y < 5) ? 200 : 0)
                         << x << "," << y;
         }},
        {"sizes below 1 count as 1", opaque, QSize(0, -3), false, VXRectMake(0, 0, 1, 1),
         [](const std::vector<uint8_t>& p) { EXPECT_EQ(p, std::vector<uint8_t>(3, 200)); }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        VXImageRef out = nullptr;
        ASSERT_EQ(SXUtils::createPreviewOnBackground(r.size, r.image, &out, r.transparent), 0);
        VXImageOwner preview(out);
        const VXRect b = VXImageGetBounds(preview);
        EXPECT_TRUE(b.x == r.bounds.x && b.y == r.bounds.y && b.width == r.bounds.width &&
                    b.height == r.bounds.height);
        r.check(pixels(preview));
    }

    // A value that is no image, to show that a failure clears the out value instead of leaving the
    // caller with something to release.
    VXImageRef out = reinterpret_cast<VXImageRef>(1);
    EXPECT_EQ(SXUtils::createPreviewOnBackground(QSize(8, 6), nullptr, &out, false), kVXErrNullObject);
    EXPECT_EQ(out, nullptr);
    // At 20,20 the photo begins beyond the 8 x 6 preview, 8 - 20 being below 0, so no part is left
    // for it to cover. The call fails instead of giving an empty preview.
    const VXImageOwner outside = makeImage(VXRectMake(20, 20, 4, 2), 3, 0, 200);
    out = reinterpret_cast<VXImageRef>(1);
    EXPECT_EQ(SXUtils::createPreviewOnBackground(QSize(8, 6), outside, &out, false), kVXErrImageMode);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(SXUtils::createPreviewOnBackground(QSize(8, 6), opaque, nullptr, false), kVXErrNullObject);
}
