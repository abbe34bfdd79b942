// The file operations in the running application, driven through the test
// route with its token: a copy into another folder, a trip to the trash
// that a file manager sees, and undo bringing the photo back with the same
// bytes.

#include "file_fixture.h"
#include "apphost.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <iostream>
#include <sys/mount.h>

#include "unprivileged.h"

namespace {

using testfiles::read;
using testfiles::write;

} // namespace

TEST(ScaloraFileOpsRoute, CopyTrashAndUndoThroughTheTestRoute) {
    QTemporaryDir dir(qEnvironmentVariable("SCALORA_TEST_TMP") + "/route-XXXXXX");
    const QString photo = dir.path() + "/shoot/IMG_1.CR2";
    write(photo, "raw bytes");
    write(dir.path() + "/shoot/IMG_1.xmp", "<xmp/>");
    QDir().mkpath(dir.path() + "/dest");
    AppHost app;
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();

    const QString copy = QString("var r = SXFileOpService.copyPaths(['%1'], '%2');\n"
                                 "testlog('copy ' + r);\nsuccess = (r == 0);\n")
                             .arg(photo, dir.path() + "/dest");
    auto copied = AppHost::runScript("copy.js", copy, AppHost::testToken());
    EXPECT_EQ(copied.value("Success"), "2") << copied.value("Test Message").toStdString();
    EXPECT_EQ(read(dir.path() + "/dest/IMG_1.CR2"), "raw bytes");
    EXPECT_EQ(read(dir.path() + "/dest/IMG_1.xmp"), "<xmp/>");

    const QString trash =
        QString("var r = SXFileOpService.trashPaths(['%1']);\n"
                "testlog('trash ' + r);\nsuccess = (r == 0 && SXFileOpService.undoAvailable());\n")
            .arg(photo);
    auto trashed = AppHost::runScript("trash.js", trash, AppHost::testToken());
    EXPECT_EQ(trashed.value("Success"), "2") << trashed.value("Test Message").toStdString();
    EXPECT_FALSE(QFileInfo::exists(photo));
    const QString files = qEnvironmentVariable("XDG_DATA_HOME") + "/Trash/files";
    EXPECT_TRUE(QFileInfo::exists(files + "/IMG_1.CR2"));
    EXPECT_TRUE(QDir(qEnvironmentVariable("XDG_DATA_HOME") + "/Trash/info").exists("IMG_1.CR2.trashinfo"));

    auto undone =
        AppHost::runScript("undo.js", "success = SXFileOpService.undoLast();\n", AppHost::testToken());
    EXPECT_EQ(undone.value("Success"), "2");
    EXPECT_EQ(read(photo), "raw bytes");
    EXPECT_EQ(read(dir.path() + "/shoot/IMG_1.xmp"), "<xmp/>");
    EXPECT_FALSE(QFileInfo::exists(files + "/IMG_1.CR2"));
    // Without the token nothing runs.
    auto denied = AppHost::runScript("trash.js", trash, "wrong");
    EXPECT_EQ(denied.value("Authorized"), "0");
    EXPECT_TRUE(QFileInfo::exists(photo));
    AppHost::runScript("quit.js", "quit();\nsuccess = true;\n", AppHost::testToken());
    app.waitForExit(30000);
    // The services-bridge delegate ran with every operation, its preview
    // steps on the running preview service, and no delegate failed.
    const QString log = AppHost::logText();
    EXPECT_FALSE(log.contains("file-operation delegate failed")) << log.toStdString();
}

// No command opens the browse chooser; the test route does, behind its
// token: it adds the photos of a folder (not its sub-folder), cancels with
// nothing chosen, and names the error of a folder that is not there.
TEST(ScaloraFileOpsRoute, TheBrowseChooserOpensThroughTheTestRoute) {
    QTemporaryDir dir(qEnvironmentVariable("SCALORA_TEST_TMP") + "/chooser-XXXXXX");
    write(dir.path() + "/pick/a.jpg", "jpeg bytes");
    write(dir.path() + "/pick/b.jpg", "jpeg bytes");
    write(dir.path() + "/pick/sub/c.jpg", "jpeg bytes");
    AppHost app;
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    const auto choose = [&](const QString& folder, bool add) {
        const QString script = QString("var r = browseChooser('%1', %2);\n"
                                       "testlog(r.added + ';' + (r.paths ? r.paths.join(',') : '') + ';' + "
                                       "r.error);\nsuccess = true;\n")
                                   .arg(folder, add ? "true" : "false");
        return AppHost::runScript("chooser.js", script, AppHost::testToken()).value("Test Message");
    };
    EXPECT_EQ(choose(dir.path() + "/pick", true),
              QString("true;%1/pick/a.jpg,%1/pick/b.jpg;0").arg(dir.path()));
    EXPECT_EQ(choose(dir.path() + "/pick", false), "false;;0");
    EXPECT_EQ(choose(dir.path() + "/missing", true), "false;;1016");
    auto denied = AppHost::runScript("chooser.js", "browseChooser('/');\nsuccess = true;\n", "wrong");
    EXPECT_NE(denied.value("Success"), "2");
    AppHost::runScript("quit.js", "quit();\nsuccess = true;\n", AppHost::testToken());
    app.waitForExit(60000);
}

namespace {

// A run of script lines through the test route; its result code.
int routeRunCode(const QString& name, const QString& call) {
    const QString script = QString("var r = %1;\ntestlog('' + r);\nsuccess = true;\n").arg(call);
    const auto answer = AppHost::runScript(name + ".js", script, AppHost::testToken());
    bool ok = false;
    const int code = answer.value("Test Message").trimmed().toInt(&ok);
    return ok ? code : -12345;
}

QString routeJsList(const QStringList& paths) {
    QStringList quoted;
    for (const QString& p : paths)
        quoted << "'" + p + "'";
    return "[" + quoted.join(',') + "]";
}

// The photo files and their two sidecars under `stem` in `folder`, with the
// bytes each was written with; what is missing or different is named.
QString missingAt(const QString& folder, const QString& stem, const QStringList& extensions) {
    QStringList wrong;
    for (const QString& ext : extensions + QStringList{"xmp", "varnel"}) {
        const QString path = folder + "/" + stem + "." + ext;
        if (read(path) != ext.toUtf8() + " bytes") wrong << stem + "." + ext;
    }
    return wrong.join(", ");
}

// Names in a folder that start with `stem` and a dot.
QStringList leftUnder(const QString& folder, const QString& stem) {
    return QDir(folder).entryList({stem + ".*"}, QDir::Files | QDir::Hidden);
}

} // namespace

// Each kind of photo with its XMP and settings sidecars through every file
// operation of the test route: the sidecars are where the photo is after
// each step, nothing of them stays at the old name, and undo brings both
// back. The move across file systems goes to a small tmpfs of the test's own
// mount namespace.
TEST(ScaloraFileOpsRoute, SidecarsTravelWithEveryKindOfPhotoInEveryOperation) {
    QTemporaryDir dir(qEnvironmentVariable("SCALORA_TEST_TMP") + "/sidecars-XXXXXX");
    const QString root = dir.path();
    // The other file system, mounted before the application starts so that
    // it sees it too.
    const QString far = root + "/far";
    QDir().mkpath(far);
    QString farSkipped;
    if (!scalora_test::privateMountNamespace())
        farSkipped = "no mount namespace of our own here";
    else if (::mount("tmpfs", QFile::encodeName(far).constData(), "tmpfs", 0, "size=8m,mode=0777") != 0)
        farSkipped = "tmpfs cannot be mounted here";
    struct Kind {
        const char* what;
        QStringList extensions; // the photos under one stem
    } kinds[] = {
        {"a JPEG", {"jpg"}},
        {"a raw and its JPEG", {"CR2", "jpg"}},
        {"a DNG and its JPEG", {"dng", "jpg"}},
        {"a video", {"mp4"}},
    };
    int n = 0;
    for (const Kind& kind : kinds) {
        const QString base = QString("%1/k%2").arg(root).arg(n);
        const QString shoot = base + "/shoot", other = base + "/other";
        const QString farShoot = QString("%1/k%2").arg(far).arg(n++);
        for (const QString& ext : kind.extensions + QStringList{"xmp", "varnel"})
            write(shoot + "/IMG." + ext, ext.toUtf8() + " bytes");
        QDir().mkpath(other);
        QDir().mkpath(farShoot);
    }
    AppHost app;
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    const QString trash = qEnvironmentVariable("XDG_DATA_HOME") + "/Trash/files";
    n = 0;
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.what);
        const QString base = QString("%1/k%2").arg(root).arg(n);
        const QString shoot = base + "/shoot", other = base + "/other";
        const QString farShoot = QString("%1/k%2").arg(far).arg(n++);
        auto photos = [&](const QString& folder, const QString& stem) {
            QStringList out;
            for (const QString& ext : kind.extensions)
                out << folder + "/" + stem + "." + ext;
            return out;
        };
        // Rename, then undo.
        ASSERT_EQ(routeRunCode("rename", "SXFileOpService.renamePaths(" + routeJsList(photos(shoot, "IMG")) +
                                             ", 'Beach')"),
                  0);
        EXPECT_EQ(missingAt(shoot, "Beach", kind.extensions), "");
        EXPECT_EQ(leftUnder(shoot, "IMG"), QStringList()) << "a new photo named IMG would take these over";
        ASSERT_EQ(routeRunCode("undo", "SXFileOpService.undoLast() ? 0 : 1"), 0);
        EXPECT_EQ(missingAt(shoot, "IMG", kind.extensions), "");
        EXPECT_EQ(leftUnder(shoot, "Beach"), QStringList());
        // A copy gets copies; the originals stay.
        ASSERT_EQ(routeRunCode("copy", "SXFileOpService.copyPaths(" + routeJsList(photos(shoot, "IMG")) +
                                           ", '" + other + "')"),
                  0);
        EXPECT_EQ(missingAt(other, "IMG", kind.extensions), "");
        EXPECT_EQ(missingAt(shoot, "IMG", kind.extensions), "");
        // A move on the same file system, then undo.
        const QString moved = base + "/moved";
        QDir().mkpath(moved);
        ASSERT_EQ(routeRunCode("move", "SXFileOpService.movePaths(" + routeJsList(photos(shoot, "IMG")) +
                                           ", '" + moved + "')"),
                  0);
        EXPECT_EQ(missingAt(moved, "IMG", kind.extensions), "");
        EXPECT_EQ(leftUnder(shoot, "IMG"), QStringList());
        ASSERT_EQ(routeRunCode("undo", "SXFileOpService.undoLast() ? 0 : 1"), 0);
        EXPECT_EQ(missingAt(shoot, "IMG", kind.extensions), "");
        EXPECT_EQ(leftUnder(moved, "IMG"), QStringList());
        // A move to another file system, then undo.
        if (farSkipped.isEmpty()) {
            ASSERT_EQ(routeRunCode("farmove", "SXFileOpService.movePaths(" +
                                                  routeJsList(photos(shoot, "IMG")) + ", '" + farShoot +
                                                  "')"),
                      0);
            EXPECT_EQ(missingAt(farShoot, "IMG", kind.extensions), "");
            EXPECT_EQ(leftUnder(shoot, "IMG"), QStringList());
            ASSERT_EQ(routeRunCode("undo", "SXFileOpService.undoLast() ? 0 : 1"), 0);
            EXPECT_EQ(missingAt(shoot, "IMG", kind.extensions), "");
            EXPECT_EQ(leftUnder(farShoot, "IMG"), QStringList());
        }
        // The trash takes the sidecars along; restoring brings them back.
        ASSERT_EQ(
            routeRunCode("trash", "SXFileOpService.trashPaths(" + routeJsList(photos(shoot, "IMG")) + ")"),
            0);
        EXPECT_EQ(leftUnder(shoot, "IMG"), QStringList());
        EXPECT_TRUE(QFileInfo::exists(trash + "/IMG.xmp") || !QDir(trash).entryList({"IMG*.xmp"}).isEmpty());
        ASSERT_EQ(routeRunCode("restore", "SXFileOpService.undoLast() ? 0 : 1"), 0);
        EXPECT_EQ(missingAt(shoot, "IMG", kind.extensions), "");
    }
    if (!farSkipped.isEmpty())
        std::cout << "[  SKIPPED ] the move across file systems: " << farSkipped.toStdString() << "\n";
    AppHost::runScript("quit.js", "quit();\nsuccess = true;\n", AppHost::testToken());
    app.waitForExit(30000);
}
