// The external editors: the scan over a test XDG applications folder, the
// send-to menu, chosen programs kept across runs, and photos handed to stub
// programs (small shell scripts that write their arguments to a file).

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QTextStream>

#include "SXDoc.h"
#include "SXDocMgr.h"
#include "SXEmitter.h"
#include "SXExternalEditor.h"
#include "SXFileOpCopy.h"
#include "docmgr_open.h"
#include "docmgr_support.h"
#include "log_capture.h"
#include "qt_pump.h"
#include "sxsettings.h"
#include "unprivileged.h"
#include "vx/framework/VXPhotoLocation.h"
#include "vx/imageformats/VXImageFormat.h"
#include "vx/widgets/TessolDialogSeam.h"

using namespace docmgrtest;

namespace {

// A stub program: writes each argument on its own line into `record`.
QString writeStub(const QString& folder, const QString& name, const QString& record) {
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    // The arguments go to a temporary name that is then moved into place, so the record appears
    // only when complete. The tests wait for the file to exist and read it at once. `"$@"` keeps
    // an argument with spaces in one piece. The record's path stands in single quotes and so must
    // not contain one.
    QTextStream(&f) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << record << ".tmp'\n"
                    << "mv '" << record << ".tmp' '" << record << "'\n";
    f.close();
    // The program must be executable, and by others too, because one test starts it as another
    // user.
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ExeGroup |
                     QFile::ExeOther | QFile::ReadGroup | QFile::ReadOther);
    return path;
}

// `exec` is written as given, so the caller adds quotes and field codes such as %U. `extra` lands
// in the same group and has to bring its own line end.
void writeEntry(const QString& folder, const QString& file, const QString& name, const QString& exec,
                const QString& extra = QString()) {
    QDir().mkpath(folder);
    QFile f(QDir(folder).filePath(file));
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    // The German name is a decoy: a scan that took a localised name for the plain one would show
    // "Nicht".
    QTextStream(&f) << "[Desktop Entry]\nType=Application\nName=" << name << "\nName[de]=Nicht\nExec=" << exec
                    << "\n"
                    << extra;
}

QStringList readRecord(const QString& record) {
    QFile f(record);
    // A record that does not exist reads as an empty list, the same as a program started without
    // arguments.
    if (!f.open(QIODevice::ReadOnly)) return {};
    QStringList lines = QString::fromUtf8(f.readAll()).split('\n');
    // Each argument ends in a line break, so "a\nb\n" splits into "a", "b" and an empty rest. Only
    // that rest is dropped, and a truly empty last argument survives.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

// Each location carries a reference that belongs to the caller, who gives them back with
// `releaseAll`.
QList<VXPhotoLocation*> locationsFor(const QStringList& paths) {
    QList<VXPhotoLocation*> out;
    for (const QString& p : paths)
        out << VXPhotoLocation::createWithPath(VXQtPath(p));
    return out;
}

void releaseAll(QList<VXPhotoLocation*>& list) {
    for (VXPhotoLocation* l : list)
        l->Release();
    // Emptied so that the released pointers cannot be used again through the caller's list.
    list.clear();
}

QStringList actionTexts(const QList<QAction*>& actions) {
    QStringList out;
    for (QAction* a : actions)
        out << a->text();
    return out;
}

// A test applications folder with stubs for the known programs.
struct Desktop {
    // `root` has to stay the first member: the other paths are built from it, and members are
    // initialised in the order they are declared.
    QString root = freshFolder(QStringLiteral("desktop"));
    QString apps = QDir(root).filePath(QStringLiteral("applications"));
    QString bin = QDir(root).filePath(QStringLiteral("bin"));
    QString record = QDir(root).filePath(QStringLiteral("args.txt"));

    // All stubs of one desktop share the same record, so it tells what was handed over but not
    // which program ran.
    QString stub(const QString& name) { return writeStub(bin, name, record); }
};

// Answers dialogs for as long as it lives. The responders are global and point back into this
// object, so it must stay in place, and its destructor has to remove them.
struct Answers {
    QList<TessolDialogRequest> asked;
    int answer = QMessageBox::Ok;
    QString folder;
    Answers() {
        TessolDialogSeam::setResponder([this](const TessolDialogRequest& r) {
            asked.append(r);
            return answer;
        });
        // Only a folder question with a folder set gets a value. With `folder` empty the answer is
        // false, which stands for a folder dialog that was cancelled.
        TessolDialogSeam::setValueResponder([this](const TessolValueDialogRequest& r, QVariant* value) {
            if (r.kind != QLatin1String("folder") || folder.isEmpty()) return false;
            *value = folder;
            return true;
        });
    }
    ~Answers() {
        TessolDialogSeam::setResponder(nullptr);
        TessolDialogSeam::setValueResponder(nullptr);
        // The tests set this asker themselves, and it is cleared here so that it does not reach
        // into the next test. A test that sets one should therefore hold an `Answers`.
        SXDocMgr::instance()->setEditOptionsAsker(nullptr);
    }
};

} // namespace

TEST(ExternalEditors, ScanFindsKnownProgramsNewestVersionAndNamesThem) {
    Desktop d;
    writeEntry(d.apps, "gimp28.desktop", "GIMP", d.stub("gimp-2.8"));
    // The minor version has to be compared as a number: as text or as a decimal fraction, 2.8
    // would beat 2.10. The %U is a field code and not part of the program's path.
    writeEntry(d.apps, "gimp210.desktop", "GIMP", d.stub("gimp-2.10") + " %U");
    // One folder down is still scanned, while the entry three folders down in "a/b/c" is not. The
    // quotes around the program have to be removed to find it.
    writeEntry(QDir(d.apps).filePath("kde"), "krita.desktop", "Krita & Friends",
               "\"" + d.stub("krita") + "\" %F");
    writeEntry(d.apps, "vlc.desktop", "VLC media player", d.stub("vlc") + " --started-from-file %U");
    writeEntry(d.apps, "other.desktop", "Text Editor", d.stub("gedit"));
    writeEntry(d.apps, "hidden.desktop", "darktable", d.stub("darktable"), "Hidden=true\n");
    writeEntry(QDir(d.apps).filePath("a/b/c"), "deep.desktop", "RawTherapee", d.stub("rawtherapee"));
    // The entry itself is well formed, but the folder it points into was never created.
    writeEntry(d.apps, "gone.desktop", "mpv", QDir(d.bin).filePath("missing/mpv"));

    SXExternalEditorMgr mgr;
    mgr.setApplicationFolders({d.apps});
    mgr.scanInstalledEditors();

    QStringList shown;
    for (int i = 0; i < mgr.editorCount(); ++i) {
        SXExternalEditor* e = nullptr;
        ASSERT_TRUE(mgr.editorAt(i, &e));
        shown << e->displayName;
    }
    // Menu order is by display name; only the newest GIMP is listed, with
    // its major version; hidden, unknown, too deep and missing programs are not.
    EXPECT_EQ((QStringList{"GIMP 2", "Krita & Friends", "VLC media player"}), shown);
    SXExternalEditor* gimp = mgr.editorWithDisplayName("GIMP 2");
    ASSERT_NE(nullptr, gimp);
    EXPECT_EQ(QStringLiteral("GIMP"), gimp->name);
    EXPECT_EQ(10u, gimp->version.minor);
    EXPECT_TRUE(gimp->path.endsWith("gimp-2.10"));
    // The player's name is the short known one, not the "VLC media player" from its entry that the
    // menu shows.
    EXPECT_EQ(QStringLiteral("VLC"), mgr.videoPlayerName());
    // Index 3 is one past the end of the three editors. It is refused, and the null result pointer
    // is left alone.
    EXPECT_FALSE(mgr.editorAt(3, nullptr));
}

TEST(ExternalEditors, MenuOffersEditorsOrPlayersByWhatIsSelected) {
    Desktop d;
    writeEntry(d.apps, "krita.desktop", "Krita & Friends", d.stub("krita"));
    writeEntry(d.apps, "vlc.desktop", "VLC", d.stub("vlc"));
    SXExternalEditorMgr mgr;
    mgr.setApplicationFolders({d.apps});
    mgr.scanInstalledEditors();

    struct Case {
        int photos, videos;
        QStringList texts;
    };
    const QString other = QStringLiteral("Send to Other Application...");
    const QList<Case> cases = {
        {2, 0, {"Send to Krita && Friends", other}},
        {0, 1, {"Send to VLC", other}},
        {1, 1, {"Send to Krita && Friends", "Send to VLC", other}},
        {0, 0, {"Send to Krita && Friends", "Send to VLC", other}},
    };
    // A single & in menu text marks a shortcut letter, so the display name "Krita & Friends" has
    // to appear with a doubled one. With nothing selected both kinds are listed, but disabled.
    for (const Case& c : cases) {
        QMenu menu;
        const QList<QAction*> actions =
            mgr.addSendToActions(&menu, nullptr, c.photos > 0, c.photos, c.videos);
        EXPECT_EQ(c.texts, actionTexts(actions)) << c.photos << " photos, " << c.videos << " videos";
        // The third argument of `addSendToActions` decides this, not the kind of item: with one
        // video and no photos, "Send to VLC" is listed but disabled.
        EXPECT_EQ(c.photos > 0, actions.first()->isEnabled());
        // The separator closes the menu but is not among the returned actions, or the compared
        // texts would have one more entry.
        EXPECT_TRUE(menu.actions().last()->isSeparator());
    }
}

TEST(ExternalEditors, ChosenProgramIsKeptAndDroppedWhenGone) {
    Desktop d;
    const QString program = d.stub("my editor");
    SXSettings* settings = SXSettings::sharedInstance();
    {
        // This manager is gone at the end of the block, so the next one can know the program only
        // from the settings: the applications folder holds no entry for it.
        SXExternalEditorMgr mgr;
        mgr.setApplicationFolders({d.apps});
        mgr.loadEditors();
        SXExternalEditor* first = mgr.addApplication(QFileInfo(program));
        ASSERT_NE(nullptr, first);
        EXPECT_EQ(QStringLiteral("my editor"), first->displayName);
        // Adding the same file again returns the existing editor instead of a second one.
        EXPECT_EQ(first, mgr.addApplication(QFileInfo(program)));
        // The stub has not run, so this path names no file at all.
        EXPECT_EQ(nullptr, mgr.addApplication(QFileInfo(d.record))) << "not a program";
        EXPECT_TRUE(settings->externalEditorPaths().contains(program));
    }
    {
        SXExternalEditorMgr again;
        again.setApplicationFolders({d.apps});
        again.loadEditors();
        EXPECT_NE(nullptr, again.editorWithDisplayName("my editor"));
    }
    QFile::remove(program);
    // Has to exist before `loadEditors`, which writes the message counted below.
    scalora_test::LogCapture log;
    SXExternalEditorMgr later;
    later.setApplicationFolders({d.apps});
    later.loadEditors();
    EXPECT_EQ(nullptr, later.editorWithDisplayName("my editor"));
    // The path leaves the stored settings as well as the list, so a later load has nothing to
    // report again.
    EXPECT_FALSE(settings->externalEditorPaths().contains(program));
    EXPECT_EQ(1, log.count("Removing missing editor my editor."));
}

TEST(ExternalEditors, EditOriginalHandsAbsolutePathsAsSeparateArguments) {
    Desktop d;
    writeEntry(d.apps, "gimp.desktop", "GIMP", d.stub("gimp"));
    SXExternalEditorMgr mgr;
    mgr.setApplicationFolders({d.apps});
    mgr.scanInstalledEditors();
    Answers answers;
    // Returning true accepts the options. The originals are chosen here, so the photos should
    // reach the program under their own paths.
    SXDocMgr::instance()->setEditOptionsAsker([](SXOpenInfo&, SXDocEditOptions& options, int) {
        options.action = SXDocEditOptions::kActionEditOriginal;
        return true;
    });
    const QString folder = freshFolder("photos with space");
    QStringList paths;
    // The first name would look like an option if it were passed without its folder. The second
    // has spaces, both kinds of quotes and a $HOME that a shell would expand, so it arrives intact
    // only if no command line is put together as text.
    for (const QString& name :
         {QStringLiteral("-leading.jpg"), QStringLiteral("it's \"quoted\" $HOME.jpg")}) {
        paths << QDir(folder).filePath(name);
        ASSERT_EQ(0, writePhoto(paths.last(), kVXImageFormatJPEG, 16, 12));
    }
    QList<VXPhotoLocation*> photos = locationsFor(paths);
    int favourites = 0;
    // Emitted once for each photo handed over, hence 2 below.
    QObject::connect(&mgr, &SXExternalEditorMgr::favoriteAdded, [&](const VXExploreKey&) { ++favourites; });
    mgr.sendToEditor(photos, "GIMP");
    // The references go back as soon as the call returns, before the program is known to have run,
    // so the hand-off must not rely on them.
    releaseAll(photos);
    ASSERT_TRUE(scalora_test::pumpUntil([&] { return QFileInfo::exists(d.record); }));
    EXPECT_EQ(paths, readRecord(d.record));
    EXPECT_EQ(2, favourites);
    // Handing over originals leaves no document open in the manager.
    EXPECT_EQ(0, SXDocMgr::instance()->docCount());
}

TEST(ExternalEditors, EditACopyWritesCopiesAndClosesOnlyWhatItOpened) {
    Desktop d;
    writeEntry(d.apps, "krita.desktop", "Krita", d.stub("krita"));
    SXExternalEditorMgr mgr;
    mgr.setApplicationFolders({d.apps});
    mgr.scanInstalledEditors();
    Answers answers;
    SXDocMgr* docs = SXDocMgr::instance();
    // The manager is shared by all tests, so it is emptied first. Only then are index 0 and the
    // count of 1 below sure to mean the document opened here.
    docs->removeAllDocs();
    const QString folder = freshFolder("copies");
    const QStringList paths = {QDir(folder).filePath("one.jpg"), QDir(folder).filePath("two.tif")};
    ASSERT_EQ(0, writePhoto(paths[0], kVXImageFormatJPEG, 16, 12));
    ASSERT_EQ(0, writePhoto(paths[1], kVXImageFormatTIFF, 16, 12));
    // A document the user had open before the hand-off.
    const QString before = QDir(folder).filePath("before.jpg");
    ASSERT_EQ(0, writePhoto(before, kVXImageFormatJPEG, 16, 12));
    {
        SXOpenInfo open;
        fillRequest(open, {before});
        ASSERT_EQ(1, docs->loadDocs(open));
    }
    SXDoc* kept = docs->docAtIndex(0);
    // The asker checks which question it is asked, then picks copies with one format for both
    // photos, whatever type the originals have.
    docs->setEditOptionsAsker([](SXOpenInfo&, SXDocEditOptions& options, int kind) {
        EXPECT_EQ(SXDocMgr::kAskEditIn, kind);
        options.action = SXDocEditOptions::kActionEditCopy;
        options.fileFormat = 2;
        options.bitDepth = 8;
        return true;
    });
    QList<VXPhotoLocation*> photos = locationsFor(paths);
    mgr.sendToEditor(photos, "Krita");
    releaseAll(photos);
    ASSERT_TRUE(scalora_test::pumpUntil([&] { return QFileInfo::exists(d.record); }));
    // The manager's naming rule: the copy's type, numbered with "copy" only
    // where the name is taken; the originals stay as they were.
    const QStringList expected = {QDir(folder).filePath("one copy.jpg"), QDir(folder).filePath("two.jpg")};
    EXPECT_EQ(expected, readRecord(d.record));
    for (const QString& h : expected)
        EXPECT_TRUE(QFileInfo::exists(h)) << qPrintable(h);
    // Making the copies may open documents, but those must be closed again. The same pointer at
    // index 0 shows that the user's document was kept and not closed and reopened.
    ASSERT_EQ(1, docs->docCount());
    EXPECT_EQ(kept, docs->docAtIndex(0));
    docs->removeAllDocs();
}

TEST(ExternalEditors, ReadOnlyPhotosAreDuplicatedAndHandedOver) {
    Desktop d;
    writeEntry(d.apps, "gimp.desktop", "GIMP", d.stub("gimp"));
    SXExternalEditorMgr mgr;
    mgr.setApplicationFolders({d.apps});
    mgr.scanInstalledEditors();
    const QString locked = freshFolder("locked");
    const QString target = freshFolder("duplicates");
    const QStringList paths = {QDir(locked).filePath("a.jpg"), QDir(locked).filePath("b.jpg")};
    for (const QString& p : paths)
        ASSERT_EQ(0, writePhoto(p, kVXImageFormatJPEG, 8, 8));
    ASSERT_TRUE(QFile::copy(paths[0], QDir(target).filePath("a.jpg"))); // taken name
    // The other user needs these folders as well: the stub writes its record into the first and
    // the duplicates go into the last.
    scalora_test::handToUnprivilegedUser(d.root.toStdString());
    scalora_test::handToUnprivilegedUser(locked.toStdString());
    scalora_test::handToUnprivilegedUser(target.toStdString());
    // Write permission is taken away only after the photos are in place. Root ignores these bits,
    // which is why the hand-off below runs as an unprivileged user.
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther |
                                      QFile::ReadGroup | QFile::ExeGroup);

    struct Case {
        const char* what;
        int answer;
        QString folder;
        bool starts;
    };
    // Button 0 duplicates and button 1 cancels. The middle case agrees to duplicate but then gets
    // no folder, which must stop the hand-off just as cancelling does.
    const QList<Case> cases = {
        {"cancel", TessolDialogSeam::customButtonAnswer(1), target, false},
        {"no folder", TessolDialogSeam::customButtonAnswer(0), QString(), false},
        {"duplicate", TessolDialogSeam::customButtonAnswer(0), target, true},
    };
    for (const Case& c : cases) {
        // A record left by an earlier case would pass for a start in this one.
        QFile::remove(d.record);
        // Made anew for each case so that `asked` starts empty and the single question can be
        // counted.
        Answers answers;
        answers.answer = c.answer;
        answers.folder = c.folder;
        QList<VXPhotoLocation*> photos = locationsFor(paths);
        {
            scalora_test::AsUnprivilegedUser nobody;
            ASSERT_TRUE(nobody.ok());
            mgr.sendToEditor(photos, "GIMP");
        }
        releaseAll(photos);
        ASSERT_EQ(1, answers.asked.size()) << c.what;
        EXPECT_EQ(QStringLiteral("Duplicate the selected items?"), answers.asked[0].text);
        if (!c.starts) {
            // A program that must not start gives no event to wait for, so events are run for a
            // fixed time before looking.
            scalora_test::pumpFor(50);
            EXPECT_FALSE(QFileInfo::exists(d.record)) << c.what;
            continue;
        }
        ASSERT_TRUE(scalora_test::pumpUntil([&] { return QFileInfo::exists(d.record); })) << c.what;
        // "a.jpg" was put into the target beforehand, so its duplicate becomes "a 2.jpg", while
        // "b.jpg" is free. The program gets the duplicates, not the locked originals.
        EXPECT_EQ((QStringList{QDir(target).filePath("a 2.jpg"), QDir(target).filePath("b.jpg")}),
                  readRecord(d.record));
    }
}

TEST(FileOpCopy, CopiesGroupsWithSidecarsUnderUniqueNames) {
    // Two folders give two sources with the same file name, which must collide in the one
    // destination.
    const QString a = freshFolder("src-a"), b = freshFolder("src-b"), dest = freshFolder("dest");
    const QStringList sources = {QDir(a).filePath("IMG.jpg"), QDir(b).filePath("IMG.jpg")};
    for (const QString& s : sources)
        ASSERT_EQ(0, writePhoto(s, kVXImageFormatJPEG, 8, 8));
    QFile xmp(QDir(b).filePath("IMG.xmp"));
    ASSERT_TRUE(xmp.open(QIODevice::WriteOnly));
    xmp.write("<x/>");
    xmp.close();
    SXFileOpItemGroups groups;
    for (const QString& s : sources) {
        SXFileOpItemGroup g;
        g.destination = VXQtPath(dest, true);
        g.addItem(SXFileOpLocation::forPath(VXQtPath(s)), VXQtPath(), false);
        // Only the photo from the second folder has a sidecar, which joins its group as a
        // companion.
        if (s.startsWith(b))
            g.addItem(SXFileOpLocation::forPath(VXQtPath(xmp.fileName())), VXQtPath(), false,
                      SXFileOpItem::kCompanion);
        groups.groups << g;
    }
    SXFileOpCopy copy(groups);
    EXPECT_EQ(kVXNoErr, copy.perform());
    ASSERT_EQ(2, copy.resultItemGroups().count());
    QStringList written;
    for (const SXFileOpItemGroup& g : copy.resultItemGroups().groups)
        for (const SXFileOpItem& i : g.items)
            written << QFileInfo(i.destinationPath.toString()).fileName();
    // The number belongs to the group: "IMG.xmp" would be free, yet the sidecar becomes "IMG
    // 2.xmp" to stay beside "IMG 2.jpg".
    EXPECT_EQ((QStringList{"IMG.jpg", "IMG 2.jpg", "IMG 2.xmp"}), written);
    EXPECT_TRUE(QFileInfo::exists(QDir(dest).filePath("IMG 2.xmp")));

    // A sidecar that has gone: its group fails and leaves nothing behind,
    // the other group is still copied.
    QFile::remove(xmp.fileName());
    // The same groups run against a destination that already holds "IMG.jpg" and "IMG 2.jpg". The
    // first group therefore gets "IMG 3.jpg", and the second must not leave an "IMG 4.jpg" without
    // its sidecar.
    SXFileOpCopy again(groups);
    // One failed group is enough for an error, although the other was copied, so the result groups
    // have to be read to learn what was written.
    EXPECT_EQ(kVXErrFileNotFound, again.perform());
    EXPECT_EQ(1, again.resultItemGroups().count());
    EXPECT_TRUE(QFileInfo::exists(QDir(dest).filePath("IMG 3.jpg")));
    EXPECT_FALSE(QFileInfo::exists(QDir(dest).filePath("IMG 4.jpg")));
}

int main(int argc, char** argv) {
    // Lets the tests run without a display, but keeps a platform set from outside. It must come
    // before the `QApplication`, which reads the variable when it is built.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    SXEmitter::registerMetaTypes();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
