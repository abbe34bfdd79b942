// "Create Gallery" against the stand-in photo-sharing service: every way of
// leaving without Create makes nothing, the folder choice ends with a
// separator and "Top Level" (which is never looked up among the folders),
// the name goes out as typed, privacy follows "Make Private", and each
// failure is told once, with the name-in-use text only for that answer.
// The service's configuration comes from the settings (secret in the
// secret store).

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTest>

#include <functional>

#include "brcreatealbumdlg.h"
#include "brremoteservicesetup.h"
#include "remote_service_stub.h"
#include "sxsecretstore.h"
#include "sxsettings.h"
#include "vx/core/VXHandle.h"
#include "vx/framework/VXAuthorize.h"
#include "vx/framework/VXRemoteAlbum.h"
#include "vx/framework/VXRemoteContainer.h"
#include "vx/framework/VXRemoteServiceMgr.h"
#include "vx/widgets/TessolDialogSeam.h"

using scalora_test::RemoteServiceStub;

namespace {

// Saves what the dialog draws when SCALORA_SHOT_DIR names a folder.
void shot(QWidget* w, const char* name) {
    // An unset variable reads as an empty string too, so an ordinary run writes no picture.
    const QString dir = qEnvironmentVariable("SCALORA_SHOT_DIR");
    if (dir.isEmpty()) return;
    // An existing picture of the same name is replaced, so a test that calls this once per case
    // keeps the last one.
    w->grab().save(dir + "/" + name + ".png");
}

// Sets up the whole way from settings to a signed request: the stub's address and keys go into the
// settings, configure() passes them to the remote service, and the service gives the authorization
// that the dialog creates galleries with. Tests work the form through run(), which records
// messages and counts showings, and then compare the outcome with what the stub received.
class CreateGallery : public ::testing::Test {
protected:
    void SetUp() override {
        // Comes before the secret is stored, so that it goes to the fallback file and the user's
        // keyring is left alone.
        SXSecretStore::setKeyringEnabled(false);
        ASSERT_TRUE(stub.listen());
        stub.addFolder(QStringLiteral("Travel/Italy"));
        SXSettings* settings = SXSettings::sharedInstance();
        settings->setSmugMugApiAddress(stub.address());
        settings->setSmugMugApiKey(QString::fromLatin1(RemoteServiceStub::kConsumerKey));
        ASSERT_EQ(settings->setSmugMugApiSecret(RemoteServiceStub::kConsumerSecret), kVXNoErr);
        // Reads the settings just written, so it has to follow all three and come before the
        // service is asked for an authorization.
        ASSERT_TRUE(BRRemoteServiceSetup::configure());
        VXRemoteService* service =
            VXRemoteServiceMgr::sharedInstance()->remoteServiceWithType(VXRemoteServiceMgr::kServiceSmugMug);
        auth.reset(service->createAuthorize(QStringLiteral("test")));
        auth->setToken(RemoteServiceStub::kAccessToken, RemoteServiceStub::kAccessSecret);
        // The arguments are id, name, full path and address. For a top-level folder name and path
        // are the same; for the next one they differ, "Italy" against "Travel/Italy", and the
        // dialog lists the path.
        travel.reset(new VXRemoteContainer(stub.nodeIdOf(QStringLiteral("Travel")), QStringLiteral("Travel"),
                                           QStringLiteral("Travel"),
                                           RemoteServiceStub::folderUri(QStringLiteral("Travel"))));
        italy.reset(new VXRemoteContainer(stub.nodeIdOf(QStringLiteral("Travel/Italy")),
                                          QStringLiteral("Italy"), QStringLiteral("Travel/Italy"),
                                          RemoteServiceStub::folderUri(QStringLiteral("Travel/Italy"))));
    }
    void TearDown() override {
        // The responder left by run() refers to local variables of that call, so it must not stay
        // installed.
        TessolDialogSeam::setResponder({});
        SXSettings* settings = SXSettings::sharedInstance();
        settings->setSmugMugApiAddress(QString());
        settings->setSmugMugApiKey(QString());
        settings->setSmugMugApiSecret(QByteArray());
        // Applies the emptied settings, so the service does not go on pointing at a stub that is
        // about to disappear.
        BRRemoteServiceSetup::configure();
    }

    // Runs the dialog; `act` works its form while it is up and answers the
    // seam (Rejected unless it says otherwise). Messages are recorded.
    bool run(const QList<VXRemoteContainer*>& containers, const std::function<int(BRCreateAlbumDlg*)>& act,
             VXRefOwner<VXRemoteAlbum>* album) {
        BRCreateAlbumDlg dialog;
        TessolDialogSeam::setResponder([&](const TessolDialogRequest& request) {
            // Messages are answered here and do not count as showings, so showings stays the
            // number of times the form itself came up.
            if (request.kind == QLatin1String("message")) {
                messages << request.title + ": " + request.text;
                return int(QMessageBox::Ok);
            }
            ++showings;
            // Under the seam the dialog is not put on screen by itself. It is shown and its events
            // are handled first, so that closing it, typing keys and taking its picture work as on
            // a live window.
            dialog.show();
            QApplication::processEvents();
            return act(&dialog);
        });
        VXRemoteAlbum* made = nullptr;
        const bool created = dialog.run(auth, containers, &made);
        // The owner takes over the album and releases it when the test's variable goes out of
        // scope. A failed run stores null.
        album->reset(made);
        // The two answers must agree: true comes with an album, false with none.
        EXPECT_EQ(created, made != nullptr);
        return created;
    }
    static void type(BRCreateAlbumDlg* dialog, const QString& name) {
        // Widgets are found by object name. A name changed in the form makes findChild() return
        // null, and these helpers use the result unchecked.
        dialog->findChild<QLineEdit*>(QStringLiteral("mNameEdit"))->setText(name);
    }
    static void choose(BRCreateAlbumDlg* dialog, const QString& text) {
        auto* combo = dialog->findChild<QComboBox*>(QStringLiteral("mContainerComboBox"));
        // findText() gives -1 for a text that is not listed, which leaves the combo box with no
        // choice.
        combo->setCurrentIndex(combo->findText(text));
    }
    static void press(BRCreateAlbumDlg* dialog, const char* button) {
        // click() has no effect on a disabled button, so a press that does nothing can mean that
        // the form did not allow it.
        dialog->findChild<QPushButton*>(QLatin1String(button))->click();
    }

    RemoteServiceStub stub;
    VXRefOwner<VXAuthorize> auth;
    VXRefOwner<VXRemoteContainer> travel;
    VXRefOwner<VXRemoteContainer> italy;
    QStringList messages;
    int showings = 0;
};

} // namespace

TEST_F(CreateGallery, LeavingWithoutCreateMakesNothing) {
    // Cancel, Escape and closing the window. Escape is sent to the name field, which does not use
    // it, so it travels on to the dialog.
    const std::function<void(BRCreateAlbumDlg*)> ways[] = {
        [](BRCreateAlbumDlg* d) { press(d, "mCancelBtn"); },
        [](BRCreateAlbumDlg* d) {
            d->activateWindow();
            QTest::keyClick(d->findChild<QLineEdit*>(QStringLiteral("mNameEdit")), Qt::Key_Escape);
        },
        [](BRCreateAlbumDlg* d) { d->close(); },
    };
    for (const auto& way : ways) {
        VXRefOwner<VXRemoteAlbum> album;
        EXPECT_FALSE(run(
            {travel, italy},
            [&](BRCreateAlbumDlg* d) {
                type(d, QStringLiteral("Rome"));
                way(d);
                return int(QDialog::Accepted); // the dialog's own answer must win
            },
            &album));
        EXPECT_FALSE(album);
    }
    // Holds for the whole test, so neither setting up nor opening the form contacts the service.
    EXPECT_TRUE(stub.requests().isEmpty());
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(CreateGallery, FolderChoiceEndsWithASeparatorAndTopLevel) {
    struct Case {
        QList<VXRemoteContainer*> containers;
        QStringList texts;
    } cases[] = {
        {{}, {QString(), QStringLiteral("Top Level")}},
        {{travel, italy},
         {QStringLiteral("Travel"), QStringLiteral("Travel/Italy"), QString(), QStringLiteral("Top Level")}},
    };
    for (const Case& c : cases) {
        BRCreateAlbumDlg dialog;
        dialog.setContainers(c.containers);
        auto* combo = dialog.findChild<QComboBox*>(QStringLiteral("mContainerComboBox"));
        QStringList texts;
        for (int i = 0; i < combo->count(); ++i)
            texts << combo->itemText(i);
        EXPECT_EQ(texts, c.texts);
        // "Top Level" carries a fixed marker in place of a folder id.
        EXPECT_EQ(combo->itemData(combo->count() - 1, Qt::UserRole).toString(), QStringLiteral("__TopLevel"));
        // A combo box uses a QStandardItemModel unless given another model; it is needed here to
        // ask the separator item for its state.
        auto* model = qobject_cast<QStandardItemModel*>(combo->model());
        ASSERT_NE(model, nullptr);
        EXPECT_FALSE(model->item(combo->count() - 2)->isEnabled()) << "the separator cannot be chosen";
        // Folders take the first rows in the order given, so row i belongs to container i and
        // carries its id.
        for (int i = 0; i < c.containers.size(); ++i)
            EXPECT_EQ(combo->itemData(i, Qt::UserRole).toString(), c.containers[i]->id());
    }
}

TEST_F(CreateGallery, CreateMakesTheGalleryWhereAndAsChosen) {
    // A folder whose id is the top level's data must not catch "Top Level".
    VXRefOwner<VXRemoteContainer> impostor(new VXRemoteContainer(
        QStringLiteral("__TopLevel"), QStringLiteral("Impostor"), QStringLiteral("Impostor"),
        RemoteServiceStub::folderUri(QStringLiteral("Travel"))));
    struct Case {
        const char* name;
        const char* folder;
        bool makePrivate;
        QString expectedUri;
        const char* privacy;
    } cases[] = {
        {"Rome", "Travel/Italy", true, RemoteServiceStub::folderUri(QStringLiteral("Travel/Italy")),
         "Private"},
        {"Rome", "Travel", false, RemoteServiceStub::folderUri(QStringLiteral("Travel")), "Public"},
        {"Rome", "Top Level", false, RemoteServiceStub::rootUri(), "Public"},
    };
    for (const Case& c : cases) {
        VXRefOwner<VXRemoteAlbum> album;
        ASSERT_TRUE(run(
            {travel, italy, impostor},
            [&](BRCreateAlbumDlg* d) {
                type(d, QString::fromLatin1(c.name));
                choose(d, QString::fromLatin1(c.folder));
                if (c.makePrivate) d->findChild<QCheckBox*>(QStringLiteral("mPrivate"))->setChecked(true);
                shot(d, "create-gallery-form");
                press(d, "mCreateBtn");
                // The press on Create has already accepted the dialog, and that outcome wins over
                // the Rejected returned here.
                return int(QDialog::Rejected);
            },
            &album))
            << c.folder;
        EXPECT_TRUE(album->isCreated());
        EXPECT_EQ(album->name(), QString::fromLatin1(c.name));
        // Galleries pile up in the stub over the cases, so the newest is the one this case made.
        const auto made = stub.albums().last();
        // The impostor shares its id with the "Top Level" marker but has the address of "Travel".
        // If the dialog looked the marker up among the folders, the third case would show that
        // address here and not rootUri().
        EXPECT_EQ(made.folderUri, c.expectedUri) << c.folder;
        EXPECT_EQ(made.privacy, QLatin1String(c.privacy));
        EXPECT_EQ(album->albumKey(), made.albumKey);
        // A gallery at the top level has no folder to refer to.
        if (QLatin1String(c.folder) == QLatin1String("Top Level")) EXPECT_EQ(album->container(), nullptr);
    }
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_TRUE(stub.allSigned());
    // The signing values must not appear in the request target, where they would be part of the
    // URL.
    for (const auto& request : stub.requests())
        EXPECT_FALSE(request.target.contains("oauth")) << request.target.constData();
}

TEST_F(CreateGallery, EachFailureIsToldOnceAndTheDialogDoesNotComeBack) {
    // The name-in-use answer has a text of its own; the other failures share one sentence and
    // differ in the code. The empty name meets a stub that is set to create, and still ends with
    // the same code as a server error.
    struct Case {
        RemoteServiceStub::Mode mode;
        const char* name;
        const char* message;
    } cases[] = {
        {RemoteServiceStub::Mode::NameInUse, "Rome", "Create Gallery: The gallery name is already in use."},
        {RemoteServiceStub::Mode::Unauthorized, "Rome",
         "Create Gallery: The gallery could not be created (1091)."},
        {RemoteServiceStub::Mode::ServerError, "Rome",
         "Create Gallery: The gallery could not be created (1092)."},
        {RemoteServiceStub::Mode::MissingFields, "Rome",
         "Create Gallery: The gallery could not be created (1093)."},
        // An empty name goes out as it is; the stand-in refuses it.
        {RemoteServiceStub::Mode::Created, "", "Create Gallery: The gallery could not be created (1092)."},
    };
    for (const Case& c : cases) {
        stub.setCreateMode(c.mode);
        // Both belong to the fixture and grow with each run, so they start afresh for every case.
        messages.clear();
        showings = 0;
        VXRefOwner<VXRemoteAlbum> album;
        EXPECT_FALSE(run(
            {travel},
            [&](BRCreateAlbumDlg* d) {
                type(d, QString::fromLatin1(c.name));
                press(d, "mCreateBtn");
                return int(QDialog::Rejected);
            },
            &album));
        EXPECT_FALSE(album);
        EXPECT_EQ(messages, QStringList{QString::fromLatin1(c.message)});
        // A second showing would mean that the form was opened again after the failure.
        EXPECT_EQ(showings, 1);
        const QJsonObject body = QJsonDocument::fromJson(stub.requests().last().body).object();
        EXPECT_EQ(body.value(QStringLiteral("Name")).toString(), QString::fromLatin1(c.name));
        // toString() gives an empty string for a missing field too, so for the empty name the
        // comparison above proves nothing. This shows that the field was really sent.
        EXPECT_TRUE(body.contains(QStringLiteral("Name")));
    }
    EXPECT_TRUE(stub.albums().isEmpty());
}

TEST_F(CreateGallery, AnUnconfiguredServiceCreatesNothing) {
    // The key and the secret stay set; the missing address alone is enough for configure() to
    // fail.
    SXSettings::sharedInstance()->setSmugMugApiAddress(QString());
    EXPECT_FALSE(BRRemoteServiceSetup::configure());
    VXRefOwner<VXRemoteAlbum> album;
    EXPECT_FALSE(run(
        {},
        [](BRCreateAlbumDlg* d) {
            type(d, QStringLiteral("Rome"));
            // No button is pressed, so the dialog has no outcome of its own and the Accepted
            // returned here counts as Create.
            return int(QDialog::Accepted);
        },
        &album));
    EXPECT_EQ(messages,
              QStringList{QStringLiteral("Create Gallery: The gallery could not be created (1094).")});
    // The failure comes before any traffic: the stub is still listening but hears nothing.
    EXPECT_TRUE(stub.requests().isEmpty());
    // The deployment's secret is kept as a secret: here (no keyring in
    // tests) in a file only the user can read.
    ASSERT_EQ(SXSettings::sharedInstance()->setSmugMugApiSecret("very-secret-value"), kVXNoErr);
    // Asks the store for the path, so the test does not depend on where the file is kept.
    const QFileInfo kept(
        SXSettings::sharedInstance()->secretStore()->fallbackFilePath(QStringLiteral("SmugMugApiSecret")));
    ASSERT_TRUE(kept.exists());
    // Masks out the owner's bits; what is left must be empty, so neither the group nor others can
    // read or write the file.
    EXPECT_EQ(kept.permissions() &
                  (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions());
}
