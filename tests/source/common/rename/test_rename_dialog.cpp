// The rename dialog run as the file operations run it, answered through the
// dialog seam: new names checked against real folders, companions renamed
// together on disk, the add-subfolder choice kept, refusals always told.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QUuid>

#include "SXRenameDialog.h"
#include "sxsettings.h"
#include "vx/framework/VXExploreParams.h"
#include "vx/framework/VXExploreService.h"
#include "vx/widgets/TessolDialogSeam.h"

namespace {

// The UUID gives every call its own folder, so tests and parallel runs never meet each other's
// files. SCALORA_TEST_TMP, when set, replaces the system temp folder as the parent.
QString tempFolder() {
    const QString root = qEnvironmentVariable("SCALORA_TEST_TMP", QDir::tempPath());
    const QString dir = root + "/rename-dialog-" + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QDir().mkpath(dir);
    return dir;
}

// Creates or empties the file and writes one byte. ASSERT_TRUE returns from the function it stands
// in, which is why this one is void; a failure ends touch and is recorded, but the calling test
// runs on.
void touch(const QString& path) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
}

// Collects the messages the dialog shows and answers them with OK.
struct Messages {
    // The responder holds a pointer to this object, so the object must stay in place and outlive
    // every dialog call it listens to. Declare it before the dialog is run.
    Messages() {
        TessolDialogSeam::setResponder([this](const TessolDialogRequest& r) {
            texts << r.text;
            return int(QMessageBox::Ok);
        });
    }
    // An empty responder replaces the lambda, so the seam no longer reaches a dead Messages.
    ~Messages() { TessolDialogSeam::setResponder({}); }
    QStringList texts;
};

// Plays the user: types each name in turn and presses the accept button;
// after the last one, a dialog still open is cancelled. Returns how many
// names the dialog refused.
struct User {
    // The first step is queued here but runs when an event loop turns, which happens inside the
    // dialog's blocking getNewPath calls. A User must therefore be made before such a call.
    User(SXRenameDialog* dialog, QStringList names) : names(std::move(names)) { step(dialog); }
    void step(SXRenameDialog* dialog) {
        // The dialog is the timer's context object, so a pending step is dropped if the dialog is
        // destroyed first.
        QTimer::singleShot(0, dialog, [this, dialog] {
            if (!dialog->isVisible()) return;
            if (names.isEmpty()) {
                // Without this the modal call would wait forever once the names run out.
                dialog->reject();
                return;
            }
            dialog->nameEdit()->setText(names.takeFirst());
            // accept() checks the name at once, and any message is answered by the responder
            // before it returns. A dialog still visible afterwards has therefore refused the name.
            dialog->accept();
            if (dialog->isVisible()) {
                ++refused;
                step(dialog);
            }
        });
    }
    QStringList names;
    int refused = 0;
};

// Compared as a whole string, so any rewording in the dialog must be repeated here.
const QString kExists = "An item with this name already exists, please choose another.";

TEST(RenameDialog, AFileAndItsCompanionsAreRenamedOnDiskAsACallerWould) {
    const QString dir = tempFolder();
    for (const char* name : {"IMG_1.jpg", "img_1.XMP", "IMG_1.dng", "other.jpg"})
        touch(dir + "/" + name);
    Messages messages;
    SXRenameDialog dialog(nullptr);
    User user(&dialog, {"Harbour"});
    // Renames nothing itself: it returns target paths in the order of the input, and the loop
    // below pairs them with the old names by index.
    const QList<VXQtPath> paths = dialog.getNewPaths(
        {VXQtPath(dir + "/IMG_1.jpg"), VXQtPath(dir + "/img_1.XMP"), VXQtPath(dir + "/IMG_1.dng")});
    ASSERT_EQ(paths.size(), 3);
    const QStringList from = {"IMG_1.jpg", "img_1.XMP", "IMG_1.dng"};
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(QFile::rename(dir + "/" + from[i], paths[i].toString()));
    QStringList now = QDir(dir).entryList(QDir::Files, QDir::Name);
    // The typed name replaces the base alone, and each extension keeps its letter case. Capitals
    // sort first in this listing, so XMP comes before dng.
    EXPECT_EQ(now, QStringList({"Harbour.XMP", "Harbour.dng", "Harbour.jpg", "other.jpg"}));
    EXPECT_TRUE(messages.texts.isEmpty());

    // Base names that differ beyond letter case: no dialog, no paths.
    SXRenameDialog second(nullptr);
    // No User is attached, so a dialog that did open here would have nobody to close it.
    EXPECT_TRUE(second.getNewPaths({VXQtPath(dir + "/Harbour.jpg"), VXQtPath(dir + "/other.jpg")}).isEmpty());
}

TEST(RenameDialog, ACompanionNameThatExistsIsRefusedAndTheDialogStaysOpen) {
    const QString dir = tempFolder();
    for (const char* name : {"a.jpg", "a.xmp", "b.xmp"})
        touch(dir + "/" + name);
    Messages messages;
    SXRenameDialog dialog(nullptr);
    // "b" leaves b.jpg free, but b.xmp is on disk, so the whole set is refused. "c" is then typed
    // into the same open dialog and fits both files.
    User user(&dialog, {"b", "c"});
    const QList<VXQtPath> paths = dialog.getNewPaths({VXQtPath(dir + "/a.jpg"), VXQtPath(dir + "/a.xmp")});
    EXPECT_EQ(user.refused, 1);
    EXPECT_EQ(messages.texts, QStringList({kExists}));
    ASSERT_EQ(paths.size(), 2);
    EXPECT_EQ(paths[0].toString(), dir + "/c.jpg");
    EXPECT_EQ(paths[1].toString(), dir + "/c.xmp");
}

TEST(RenameDialog, NamesAreComparedLiterallyAndEveryRefusalIsTold) {
    const QString dir = tempFolder();
    for (const char* name : {"a.jpg", "[ab].jpg", ".hidden", "x1.jpg"})
        touch(dir + "/" + name);
    struct Case {
        QString typed;
        QString message; // empty: accepted
    };
    const QString tooLong = "This name is too long. A name may hold at most 255 bytes, extension included.";
    // The length rule counts UTF-8 bytes with the extension: 126 two-byte letters make 252 + 4 =
    // 256, one over the limit, while 125 make 254 and pass.
    const Case cases[] = {
        {"", "A name requires at least one character."},
        {"a", kExists},    // the unchanged name of the item itself
        {"[ab]", kExists}, // wildcards are letters
        {"x?", ""},        // matches x1.jpg only as a wildcard
        {"*", ""},
        {QString(126, QChar(0xE9)), tooLong}, // 252 bytes + ".jpg"
        {QString(125, QChar(0xE9)), ""},      // 250 bytes + ".jpg"
        {"tab\there", "A name cannot hold control characters (such as Tab or Escape)."},
        {"esc\x1b[31m", "A name cannot hold control characters (such as Tab or Escape)."},
    };
    for (const Case& c : cases) {
        Messages messages;
        SXRenameDialog dialog(nullptr);
        User user(&dialog, {c.typed});
        const VXQtPath result = dialog.getNewPathForItem(VXQtPath(dir + "/a.jpg"));
        if (c.message.isEmpty()) {
            EXPECT_EQ(result.toString(), dir + "/" + c.typed + ".jpg") << qPrintable(c.typed);
            EXPECT_TRUE(messages.texts.isEmpty()) << qPrintable(c.typed);
        } else {
            // After a refusal User has no name left and cancels, so the path is empty. The list
            // must hold the message exactly once.
            EXPECT_TRUE(result.isEmpty()) << qPrintable(c.typed);
            EXPECT_EQ(messages.texts, QStringList({c.message})) << qPrintable(c.typed);
        }
    }
    // A hidden item is an item: refused with the message, not silently.
    Messages messages;
    SXRenameDialog dialog(nullptr);
    User user(&dialog, {".hidden"});
    EXPECT_TRUE(dialog.getNewPath(VXQtPath(dir, true), "new folder").isEmpty());
    EXPECT_EQ(messages.texts, QStringList({kExists}));
}

TEST(RenameDialog, ALetterCaseChangeIsRefusedOnlyWhereTheCatalogHoldsTheName) {
    const QString dir = tempFolder();
    QDir().mkpath(dir + "/cat");
    QDir().mkpath(dir + "/plain");
    touch(dir + "/cat/photo.jpg");
    touch(dir + "/plain/photo.jpg");
    // The store location has to be in the params before initialize, and the service must be
    // running before a photo can be discovered.
    VXExploreParams params;
    params.setValue(VXExploreParams::kDatastoreLocation, QVariant::fromValue(VXQtPath(dir + "/store", true)));
    bool upgrade = false;
    ASSERT_EQ(VXExploreService::initialize(nullptr, params, false, &upgrade), kVXNoErr);
    VXExploreService* catalog = VXExploreService::sharedInstance();
    ASSERT_EQ(catalog->runLoaderThread(), kVXNoErr);
    bool found = false;
    // Puts cat/photo.jpg into the catalog and leaves plain/photo.jpg out. That is the one
    // difference between the two cases below, which both type "Photo" for "photo".
    ASSERT_EQ(catalog->discoverPhoto(VXQtPath(dir + "/cat/photo.jpg"), &found), kVXNoErr);
    {
        Messages messages;
        SXRenameDialog dialog(nullptr);
        User user(&dialog, {"Photo"});
        EXPECT_TRUE(dialog.getNewPathForItem(VXQtPath(dir + "/cat/photo.jpg")).isEmpty());
        EXPECT_EQ(messages.texts, QStringList({kExists}));
    }
    {
        Messages messages;
        SXRenameDialog dialog(nullptr);
        User user(&dialog, {"Photo"});
        EXPECT_EQ(dialog.getNewPathForItem(VXQtPath(dir + "/plain/photo.jpg")).toString(),
                  dir + "/plain/Photo.jpg");
        EXPECT_TRUE(messages.texts.isEmpty());
    }
    catalog->shutdown();
}

TEST(RenameDialog, AddSubfolderModeKeepsTheMoveOrCopyChoice) {
    const QString dir = tempFolder();
    // Set before the dialog is built, because the constructor takes its starting choice from the
    // settings: 1 selects move, 2 selects copy.
    SXSettings::sharedInstance()->setBrowseAddSubFolderOption(1);
    Messages messages;
    SXRenameDialog dialog(nullptr, true);
    EXPECT_TRUE(dialog.moveChosen());
    EXPECT_FALSE(dialog.copyChosen());
    QStringList buttons;
    QString title;
    // Queued before User's first step, so it reads the title and buttons and ticks the copy box
    // while the dialog is open and the name not yet accepted.
    QTimer::singleShot(0, &dialog, [&] {
        title = dialog.windowTitle();
        for (QAbstractButton* b : dialog.findChild<QDialogButtonBox*>("buttonBox")->buttons())
            buttons << b->text();
        auto* copy = dialog.findChild<QCheckBox*>("copyCheckBox");
        copy->setChecked(true);
    });
    User user(&dialog, {"Picks"});
    const VXQtPath folder = dialog.getNewPath(VXQtPath(dir, true), "untitled folder");
    EXPECT_EQ(folder.toString(), dir + "/Picks");
    EXPECT_EQ(title, "Add Subfolder");
    EXPECT_TRUE(buttons.contains("Add") && buttons.contains("Cancel")) << qPrintable(buttons.join(','));
    EXPECT_TRUE(dialog.copyChosen());
    EXPECT_FALSE(dialog.moveChosen());
    // Ticking copy must have cleared move: the two boxes exclude each other.
    EXPECT_FALSE(dialog.findChild<QCheckBox*>("moveCheckBox")->isChecked());
    EXPECT_EQ(SXSettings::sharedInstance()->browseAddSubFolderOption(), 2);
    // A new dialog starts from the stored choice.
    SXRenameDialog next(nullptr, true);
    EXPECT_TRUE(next.copyChosen());
}

} // namespace
