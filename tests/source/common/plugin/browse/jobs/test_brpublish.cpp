// Publishing against the stand-in photo-sharing service: the gallery tree
// built from each gallery's chain of parents (folder rows disabled,
// galleries indented and marked, a refused node request leaving only its
// gallery out, a chain that cannot be placed ending without harm), the
// sign-in kept in the secret store and never in the settings file, signing
// out, the Share checks, making a gallery and cancelling it, an unconfigured
// service sending nothing, the texts of the job's messages, a video sent as
// its file (an empty or missing one sending nothing), and a photo rendered
// for its upload with its edit settings, fitted into the size.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTemporaryDir>

#include <functional>

#include "brcreatealbumdlg.h"
#include "brpublishcontroller.h"
#include "brpublishdlg.h"
#include "brpublishjob.h"
#include "brremoteservicesetup.h"
#include "brsmugmugnode.h"
#include "edit_settings.h"
#include "remote_service_stub.h"
#include "sxsecretstore.h"
#include "sxhostconfig.h"
#include "sxsettings.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXNDService.h"
#include "vx/moduleframework/KMFSettings.h"
#include "vx/framework/VXAuthorize.h"
#include "vx/framework/VXRemoteAlbum.h"
#include "vx/framework/VXRemotePublish.h"
#include "vx/framework/VXRemoteServiceMgr.h"
#include "vx/widgets/TessolAuthorizeDlg.h"
#include "vx/widgets/TessolDialogSeam.h"

using scalora_test::RemoteServiceStub;

namespace {

// Taken from the dialog itself, so the expected rows follow its marker. It is set before main()
// runs, so galleryMarker() is called here before a QApplication exists.
const QString kArrow = BRPublishDlg::galleryMarker();

// One element of a parents answer. Tests list these from the gallery up to the root, and give only
// the topmost one the IsRoot flag.
QJsonObject node(const char* name, const char* type, const char* id, bool root = false) {
    return QJsonObject{
        {"Name", name}, {"Type", type}, {"Privacy", "Public"}, {"NodeID", id}, {"IsRoot", root}};
}

// The tree as text: each node "name(id)" with its children in brackets.
QString treeText(const BRSmugMugNode* parent) {
    // The parent passed in is not printed itself, so the root does not show. A star marks a node
    // that carries an album: a gallery "Rome" in the folder "Italy" reads "Italy(F2)[Rome(A1)*]",
    // which puts nesting, order and album links into one comparison.
    QStringList parts;
    for (const BRSmugMugNode* child : parent->children()) {
        QString text = child->name() + "(" + child->nodeID() + ")";
        if (child->album()) text += "*";
        if (!child->children().isEmpty()) text += "[" + treeText(child) + "]";
        parts << text;
    }
    return parts.join(",");
}

// The pointer is borrowed from the shared manager and callers do not release it, unlike the
// objects its create methods return, which they put in a VXRefOwner.
VXRemoteService* service() {
    return VXRemoteServiceMgr::sharedInstance()->remoteServiceWithType(VXRemoteServiceMgr::kServiceSmugMug);
}

// Settings, dialog responders and the browser opener are process-wide, so SetUp() puts them in a
// known state and TearDown() takes them back. The stub and the recorded lists are members, so each
// test starts with its own.
class PublishDialog : public ::testing::Test {
protected:
    void SetUp() override {
        // With the keyring off, secrets go to a file that a test can read back, and the keyring of
        // whoever runs the tests is left alone.
        SXSecretStore::setKeyringEnabled(false);
        // The stub has to listen first, as its address goes into the settings on the next line.
        ASSERT_TRUE(stub.listen());
        configure(stub.address(), QString::fromLatin1(RemoteServiceStub::kConsumerKey),
                  RemoteServiceStub::kConsumerSecret);
        // Clears a sign-in left from before, so a test starts signed out unless it calls
        // storeSignIn().
        SXSettings::sharedInstance()->setSmugMugAuth(QByteArray());
        // Keeps the address instead of starting a browser, and answers true as if one had opened.
        // The lambda captures this fixture, so it must be removed before the fixture goes.
        TessolAuthorizeDlg::setBrowserOpener([this](const QUrl& url) {
            opened << url.toString();
            return true;
        });
    }
    void TearDown() override {
        // The responders capture locals of run() and of the test body by reference, so they must
        // not stay installed for the next test.
        TessolDialogSeam::setResponder({});
        TessolDialogSeam::setValueResponder({});
        TessolAuthorizeDlg::setBrowserOpener({});
        SXSettings::sharedInstance()->setSmugMugAuth(QByteArray());
        configure(QString(), QString(), QByteArray());
    }
    // The values go into the settings first and are applied by BRRemoteServiceSetup::configure()
    // last. A failed ASSERT_EQ leaves just this function, so the service is then not configured
    // again, while the caller carries on.
    static void configure(const QString& address, const QString& key, const QByteArray& secret) {
        SXSettings* settings = SXSettings::sharedInstance();
        settings->setSmugMugApiAddress(address);
        settings->setSmugMugApiKey(key);
        ASSERT_EQ(settings->setSmugMugApiSecret(secret), kVXNoErr);
        BRRemoteServiceSetup::configure();
    }
    // Builds the stored form with the authorization's own toJson(), so the test does not repeat
    // the format. The tokens are the ones the stub defines, which lets a dialog open signed in
    // without the browser and code steps.
    static void storeSignIn() {
        VXRefOwner<VXAuthorize> auth(service()->createAuthorize(QStringLiteral("stored")));
        auth->setToken(RemoteServiceStub::kAccessToken, RemoteServiceStub::kAccessSecret);
        SXSettings::sharedInstance()->setSmugMugAuth(QJsonDocument(auth->toJson()).toJson());
    }
    // Runs the dialog; `act` works it while it is up (messages recorded).
    bool run(const std::function<void(BRPublishDlg*)>& act, VXRefOwner<BRPublishParams>* params = nullptr) {
        // The dialog stays on this stack frame for the whole run, so act may use its pointer but
        // must not keep it.
        BRPublishDlg dialog;
        // Nested dialogs arrive here too. Messages and "Create Gallery" are picked out first, and
        // what remains is taken to be the publish dialog, for which act runs.
        TessolDialogSeam::setResponder([&](const TessolDialogRequest& request) {
            if (request.kind == QLatin1String("message")) {
                messages << request.text;
                return int(QMessageBox::Ok);
            }
            if (request.title == QLatin1String("Create Gallery")) return createAnswer(request);
            // A real modal loop would show the dialog and handle pending events. The responder
            // stands in for that loop, so it does both before act looks at the widgets.
            dialog.show();
            QApplication::processEvents();
            act(&dialog);
            // This value alone does not decide the outcome: the Share test gets true from run()
            // although Rejected is returned here, because act has pressed Share with everything
            // chosen.
            return int(QDialog::Rejected);
        });
        // The dialog hands back a reference that the caller owns. It moves into params if the test
        // asked for it and is released here otherwise; with nothing made, params is reset to null.
        BRPublishParams* made = nullptr;
        const bool shared = dialog.run({}, &made);
        if (params)
            params->reset(made);
        else if (made)
            made->Release();
        // True means that the user shared, false that the dialog was left without sharing.
        return shared;
    }
    static QStringList rows(BRPublishDlg* dialog) {
        auto* combo = dialog->findChild<QComboBox*>(QStringLiteral("mAlbumComboBox"));
        // Whether a row is enabled is known to the model's items and not to the combo box, so the
        // cast needs the combo to use a QStandardItemModel.
        auto* model = qobject_cast<QStandardItemModel*>(combo->model());
        QStringList texts;
        // A disabled row gets " (off)" appended. The empty disabled row before "Create Gallery..."
        // therefore reads " (off)" in the expected lists.
        for (int i = 0; i < combo->count(); ++i)
            texts << combo->itemText(i) + (model->item(i)->isEnabled() ? "" : " (off)");
        return texts;
    }
    static QString label(BRPublishDlg* dialog, const char* name) {
        return dialog->findChild<QLabel*>(QLatin1String(name))->text();
    }
    // Matches the end of the text because gallery rows begin with an indent and the marker:
    // "Lisbon" finds the row "  " + kArrow + "Lisbon". The first match wins.
    static void choose(BRPublishDlg* dialog, const char* combo, const QString& endsWith) {
        auto* box = dialog->findChild<QComboBox*>(QLatin1String(combo));
        for (int i = 0; i < box->count(); ++i)
            if (box->itemText(i).endsWith(endsWith)) {
                box->setCurrentIndex(i);
                return;
            }
        // Reported as a failure that does not stop the test, so the steps after it still run with
        // the old choice.
        ADD_FAILURE() << "no row " << endsWith.toStdString();
    }
    static void press(BRPublishDlg* dialog, const char* button) {
        // click() does nothing on a disabled button, so a press takes effect just where a user's
        // would.
        dialog->findChild<QPushButton*>(QLatin1String(button))->click();
    }

    RemoteServiceStub stub;
    // Collects over all the runs of one test, so expected lists cover the earlier runs too.
    QStringList messages;
    QStringList opened;
    // By default "Create Gallery" is cancelled. A test that wants a gallery made replaces this
    // before its run.
    std::function<int(const TessolDialogRequest&)> createAnswer = [](const TessolDialogRequest&) {
        return int(QDialog::Rejected);
    };
};

} // namespace

TEST(PublishTree, ChainsMergeIntoOneTreeAndAChainThatCannotBePlacedEndsAlone) {
    // The third identifier given to each album below is the node identifier its chain starts with,
    // A1 to A3, which ties the album to its node.
    VXRefOwner<VXRemoteAlbum> rome(new VXRemoteAlbum), lisbon(new VXRemoteAlbum), clash(new VXRemoteAlbum);
    rome->setIdentifiers("AK1", "/api/v2/album/AK1", "A1", "", "");
    lisbon->setIdentifiers("AK2", "/api/v2/album/AK2", "A2", "", "");
    clash->setIdentifiers("AK3", "/api/v2/album/AK3", "A3", "", "");
    VXRefOwner<BRSmugMugNode> root(new BRSmugMugNode());
    // The root has an empty name and is shared by the chains as their last element.
    const QJsonObject top = node("", "Folder", "ROOT", true);
    // The chain runs from the gallery up to the root, while the tree grows from the root down:
    // Travel, then Italy in it, then Rome, which takes the album.
    EXPECT_EQ(root->mergeChain(QJsonArray{node("Rome", "Album", "A1"), node("Italy", "Folder", "F2"),
                                          node("Travel", "Folder", "F1"), top},
                               rome),
              kVXNoErr);
    // Travel comes again with the same identifier F1, so Lisbon has to join the existing folder
    // and not a second one.
    EXPECT_EQ(root->mergeChain(QJsonArray{node("Lisbon", "Album", "A2"), node("Travel", "Folder", "F1"), top},
                               lisbon),
              kVXNoErr);
    // A gallery named like the folder it sits beside: its chain meets
    // "Travel" under another identifier and ends there, harmlessly.
    EXPECT_EQ(
        root->mergeChain(QJsonArray{node("Inner", "Album", "A3"), node("Travel", "Album", "A9"), top}, clash),
        kVXErrRemoteBadAnswer);
    // Elements that are not objects or have no identifier end their chain too.
    EXPECT_EQ(root->mergeChain(QJsonArray{node("X", "Album", "A4"), 7, top}, nullptr), kVXErrRemoteBadAnswer);
    // The identifier is empty here, so the node could never be found again by findById().
    EXPECT_EQ(root->mergeChain(QJsonArray{node("Y", "Album", ""), top}, nullptr), kVXErrRemoteBadAnswer);
    // Checked after the refused chains as well: Inner, X and Y have left nothing behind, and
    // Travel still has its first identifier.
    EXPECT_EQ(treeText(root), "Travel(F1)[Italy(F2)[Rome(A1)*],Lisbon(A2)*]");
    // Depth first, each child before its siblings' descendants.
    EXPECT_EQ(root->findById("A1"), root->children()[0]->children()[0]->children()[0]);
    EXPECT_EQ(root->findById("A2"), root->children()[0]->children()[1]);
    // An unknown identifier gives null, so callers have to test the result.
    EXPECT_EQ(root->findById("nothing"), nullptr);
}

TEST(PublishTexts, IntroErrorsAndItemMessages) {
    // A kind with a count of zero is left out together with its "and", and a count of one takes
    // the singular.
    const struct {
        int photos, videos;
        const char* text;
    } intros[] = {
        {3, 1, "Are you sure you want to share 3 photos and 1 video to SmugMug?"},
        {1, 2, "Are you sure you want to share 1 photo and 2 videos to SmugMug?"},
        {0, 2, "Are you sure you want to share 2 videos to SmugMug?"},
        {1, 0, "Are you sure you want to share 1 photo to SmugMug?"},
    };
    for (const auto& c : intros)
        EXPECT_EQ(BRPublishDlg::introText(c.photos, c.videos), c.text);
    // With both counts zero nothing stands between the two surrounding spaces, so the text has a
    // double space.
    EXPECT_EQ(BRPublishDlg::introText(0, 0), "Are you sure you want to share  to SmugMug?");
    // The report, with what the user can do when every item failed alike.
    const struct {
        // A single error is quoted with its code, several are just counted. The advice line needs
        // one code shared by all the errors and a code that has advice: 1091 twice gets it, 1092
        // with 1003 does not, and 1003 or 1098 alone has none.
        BRPublishErrorList errors;
        const char* report;
    } reports[] = {
        {{{"Error uploading photo a.jpg", 1003, 2}},
         "Error publishing to SmugMug: Error uploading photo a.jpg (Code: 1003)"},
        {{{"Error uploading photo a.jpg", 1092, 2}},
         "Error publishing to SmugMug: Error uploading photo a.jpg (Code: 1092)\n"
         "SmugMug could not take the upload. Try again later."},
        {{{"a", 1091, 2}, {"b", 1091, 2}},
         "There were 2 errors publishing to SmugMug.\nSmugMug refused the sign-in. Sign out and sign in "
         "again."},
        {{{"a", 1092, 2}, {"b", 1003, 2}}, "There were 2 errors publishing to SmugMug."},
        {{{"SmugMug is no longer reachable.", 1098, 2}},
         "Error publishing to SmugMug: SmugMug is no longer reachable. (Code: 1098)"},
    };
    for (const auto& r : reports)
        EXPECT_EQ(BRPublishController::errorReportText(r.errors), r.report);
    struct Case {
        // The message depends on the origin as well as the code. kVXErrRemoteUnavailable gives the
        // general upload error for a catalog item, but a text of its own for the other origin
        // checked after the loop.
        VXResult code;
        int origin;
        const char* message;
    } cases[] = {
        {kVXErrRemoteTooLarge, VXExploreKey::kOriginCatalog, "Video clip.mp4 is too long."},
        {kVXErrRemoteUnreachable, VXExploreKey::kOriginCatalog, "SmugMug is no longer reachable."},
        {kVXErrRemoteServerError, VXExploreKey::kOriginCatalog, "Error uploading photo clip.mp4"},
        {kVXErrRemoteUnavailable, VXExploreKey::kOriginCatalog, "Error uploading photo clip.mp4"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BRPublishJob::messageFor(c.code, "clip.mp4", VXExploreKey("k", c.origin)), c.message)
            << c.code;
    EXPECT_TRUE(BRPublishJob::messageFor(kVXErrRemoteUnavailable, "x",
                                         VXExploreKey("k", VXExploreKey::kOriginNimbrel))
                    .startsWith("Photo is not currently available from "));
    // The limit is in pixels. Zero means no limit and -1 that no size is chosen, so the two must
    // not be treated alike.
    EXPECT_EQ(BRPublishParams::longSideLimit(BRPublishParams::kSizeMedium), 2000);
    EXPECT_EQ(BRPublishParams::longSideLimit(BRPublishParams::kSizeLarge), 4000);
    EXPECT_EQ(BRPublishParams::longSideLimit(BRPublishParams::kSizeFull), 0);
    EXPECT_EQ(BRPublishParams::longSideLimit(BRPublishParams::kSizeNone), -1);
}

TEST_F(PublishDialog, AStoredSignInOpensWithTheTreeAndARefusedNodeLeavesOnlyItsGalleryOut) {
    // The order of adding matters twice: rows come out newest first, and the fifth album added,
    // Beach, is the node AN5 used further down.
    stub.addAlbum(QStringLiteral("Travel/Italy"), QStringLiteral("Rome"));
    const QString lisbon = stub.addAlbum(QStringLiteral("Travel"), QStringLiteral("Lisbon"));
    stub.addAlbum(QStringLiteral("Travel"), QStringLiteral("Porto"));
    stub.addAlbum(QString(), QStringLiteral("Family"));
    stub.addAlbum(QString(), QStringLiteral("Beach"));
    storeSignIn();
    QStringList seen;
    // Rows are copied into seen while the dialog is up and compared after run(), when its widgets
    // are gone.
    run([&](BRPublishDlg* d) {
        seen = rows(d);
        // The gallery mark is drawn by the combo's fonts, not as a box.
        const auto* combo = d->findChild<QComboBox*>();
        // The check takes a single UTF-16 unit, which is enough as long as the marker's first
        // character is not a surrogate pair.
        EXPECT_TRUE(combo && QFontMetrics(combo->font()).inFontUcs4(kArrow.at(0).unicode()));
        EXPECT_EQ(label(d, "mAuthLabel"), QStringLiteral("Signed in as Test User."));
        EXPECT_EQ(label(d, "mAuthBtn"), QStringLiteral("Sign-Out"));
        press(d, "mCancelBtn");
    });
    // Each level indents by two spaces, so Rome, in Italy in Travel, has four. Folders are listed
    // but cannot be chosen, and an empty disabled row sets "Create Gallery..." apart.
    EXPECT_EQ(seen, (QStringList{"Beach", "Family", "Travel (off)", "  " + kArrow + "Porto",
                                 "  " + kArrow + "Lisbon", "  Italy (off)", "    " + kArrow + "Rome",
                                 " (off)", "Create Gallery..."}));
    // Two kinds of failure at two steps: Lisbon's parents are refused, and the node answer for
    // Beach cannot be read. Each must cost just that gallery.
    stub.failRequests(("/api/v2/node/" + lisbon + "!parents").toUtf8(),
                      RemoteServiceStub::Mode::Unauthorized);
    stub.failRequests("/api/v2/node/AN5", RemoteServiceStub::Mode::Malformed);
    run([&](BRPublishDlg* d) {
        seen = rows(d);
        press(d, "mCancelBtn");
    });
    // Travel stays although Lisbon is gone, because the chains of Porto and Rome bring the folder
    // in as well.
    EXPECT_EQ(seen, (QStringList{"Family", "Travel (off)", "  " + kArrow + "Porto", "  Italy (off)",
                                 "    " + kArrow + "Rome", " (off)", "Create Gallery..."}));
    // Covers both runs, including the requests that were made to fail.
    EXPECT_TRUE(stub.allSigned());
}

// A gallery list that got no answer (the connection dropped) is asked for
// again and the tree comes; one the service refused is not asked again.
TEST_F(PublishDialog, AGalleryListWithoutAnAnswerIsAskedAgainAndARefusedOneIsNot) {
    stub.addAlbum(QString(), QStringLiteral("Family"));
    storeSignIn();
    // Counts the list requests by method and path ending, so node and parents requests do not
    // enter the number.
    const auto listRequests = [this] {
        int n = 0;
        for (const RemoteServiceStub::Request& r : stub.requests())
            if (r.method == "GET" && r.path.endsWith("!albums")) ++n;
        return n;
    };
    const struct {
        const char* what;
        RemoteServiceStub::Mode mode;
        // How many requests are to fail. With 2, a later try gets through and Family appears; -1
        // sets no such count, and the refusal lasts until clearFailures().
        int times;
        QStringList rows;
    } cases[] = {
        {"dropped twice", RemoteServiceStub::Mode::Drop, 2, {"Family", " (off)", "Create Gallery..."}},
        {"refused", RemoteServiceStub::Mode::Unauthorized, -1, {" (off)", "Create Gallery..."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Records are emptied for each case so the count starts at zero, and failures are cleared
        // after the run so that they do not reach the next case.
        stub.clearRecords();
        stub.failRequests("!albums", c.mode, c.times);
        QStringList seen;
        run([&](BRPublishDlg* d) {
            seen = rows(d);
            press(d, "mCancelBtn");
        });
        stub.clearFailures();
        EXPECT_EQ(seen, c.rows);
        // For the dropped case only a lower bound is checked, since the test leaves the exact
        // number of tries open. A refusal must show exactly one request.
        if (c.times > 0)
            EXPECT_GE(listRequests(), 2);
        else
            EXPECT_EQ(listRequests(), 1);
    }
}

TEST_F(PublishDialog, SignInKeepsTheTokenInTheSecretStoreAndSignOutForgetsIt) {
    stub.addAlbum(QString(), QStringLiteral("Family"));
    // The responder captures this by reference, so assigning another code later changes what the
    // same responder enters.
    QString code = QString::fromLatin1(RemoteServiceStub::kVerifier);
    TessolDialogSeam::setValueResponder([&](const TessolValueDialogRequest& request, QVariant* value) {
        // Returning false leaves other value dialogs unanswered, so only the request for the
        // verifier gets the code.
        if (request.kind != QLatin1String("authorize-code")) return false;
        *value = code;
        return true;
    });
    QStringList seen;
    QString before;
    run([&](BRPublishDlg* d) {
        before = label(d, "mAuthLabel");
        // Called directly and expected to finish the whole sign-in before it returns, as the rows
        // and the label are read straight after it.
        d->onAuthButton();
        seen = rows(d);
        EXPECT_EQ(label(d, "mAuthLabel"), QStringLiteral("Signed in as Test User."));
        press(d, "mCancelBtn");
    });
    EXPECT_EQ(before, BRPublishDlg::signedOutText());
    EXPECT_EQ(seen, (QStringList{"Family", " (off)", "Create Gallery..."}));
    // The browser is opened once per sign-in, with a request token in the address. ASSERT is
    // needed because first() must not be called on an empty list.
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened.first().startsWith(stub.address() + "/services/oauth/1.0a/authorize?oauth_token="));
    // In the secret store (a user-only file here: the keyring is off), not in the settings file.
    const QByteArray stored = SXSettings::sharedInstance()->smugMugAuth();
    EXPECT_TRUE(stored.contains(RemoteServiceStub::kAccessToken));
    SXSettings* settings = SXSettings::sharedInstance();
    // Brings the settings to disk first. Without it, the file read below could lack the token just
    // because nothing had been written yet.
    settings->writeAll();
    QFile secretFile(settings->secretStore()->fallbackFilePath(QStringLiteral("SmugMugAuth")));
    ASSERT_TRUE(secretFile.open(QIODevice::ReadOnly));
    EXPECT_TRUE(secretFile.readAll().contains(RemoteServiceStub::kAccessSecret));
    // Neither the group nor other users may read the file that holds the secret.
    EXPECT_EQ(secretFile.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
    // There may be no store, or no file yet. The token cannot have leaked into it then, so the
    // check is skipped and does not fail.
    if (settings->store()) {
        QFile file(settings->store()->fileName());
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray settingsText = file.readAll();
            EXPECT_FALSE(settingsText.contains(RemoteServiceStub::kAccessToken));
            EXPECT_FALSE(settingsText.contains(RemoteServiceStub::kAccessSecret));
        }
    }
    // Signing out clears it: the next dialog opens signed out.
    run([&](BRPublishDlg* d) {
        // The same button now signs out, because this dialog opened with the sign-in kept by the
        // previous run.
        d->onAuthButton();
        // Signed out, the combo is completely empty: even "Create Gallery..." is missing, as it
        // needs a sign-in too.
        EXPECT_EQ(rows(d), QStringList());
        press(d, "mCancelBtn");
    });
    EXPECT_TRUE(SXSettings::sharedInstance()->smugMugAuth().isEmpty());
    run([&](BRPublishDlg* d) {
        EXPECT_EQ(label(d, "mAuthBtn"), QStringLiteral("Sign-In"));
        press(d, "mCancelBtn");
    });
    // A verifier the service refuses signs nobody in and keeps nothing.
    code = QStringLiteral("000000");
    run([&](BRPublishDlg* d) {
        d->onAuthButton();
        EXPECT_FALSE(d->isSignedIn());
        press(d, "mCancelBtn");
    });
    // A refused verifier must not leave a half-finished sign-in behind, or the next dialog would
    // open with it.
    EXPECT_TRUE(SXSettings::sharedInstance()->smugMugAuth().isEmpty());
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_TRUE(messages.last().startsWith("SmugMug did not accept the sign-in"))
        << messages.last().toStdString();
}

TEST_F(PublishDialog, WithoutTheApplicationsKeyTheSignInSaysSoAndSendsNothing) {
    // Just the key and secret are emptied. The address still points at the stub, so a request sent
    // by mistake would be recorded there.
    configure(stub.address(), QString(), QByteArray());
    // Answers any value dialog with a code, so a sign-in that went ahead by mistake would not stop
    // for want of one.
    TessolDialogSeam::setValueResponder([](const TessolValueDialogRequest&, QVariant* value) {
        *value = QStringLiteral("123456");
        return true;
    });
    run([&](BRPublishDlg* d) {
        d->onAuthButton();
        EXPECT_FALSE(d->isSignedIn());
        press(d, "mCancelBtn");
    });
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.first().startsWith("Publishing to SmugMug is not set up"));
    EXPECT_TRUE(stub.requests().isEmpty());
    // The browser must stay closed too: the missing key is noticed before a request token is asked
    // for.
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(PublishDialog, ShareAsksForWhatIsMissingAndHandsBackTheChoice) {
    stub.addAlbum(QStringLiteral("Travel"), QStringLiteral("Lisbon"));
    // Signed out: the first check.
    EXPECT_FALSE(run([&](BRPublishDlg* d) { press(d, "mShareBtn"); }));
    // Stored between the two runs, since the dialog takes up a kept sign-in when it opens.
    storeSignIn();
    VXRefOwner<BRPublishParams> params;
    EXPECT_TRUE(run(
        [&](BRPublishDlg* d) {
            press(d, "mShareBtn"); // no size
            choose(d, "mSizeComboBox", "(2000px on the long side)");
            press(d, "mShareBtn"); // no gallery
            // "Create Gallery..." cancelled: no row, and still no gallery.
            choose(d, "mAlbumComboBox", "Create Gallery...");
            // Cancelling goes back to no choice. Were "Create Gallery..." to stay current, the
            // next Share could take it for a gallery.
            EXPECT_EQ(d->findChild<QComboBox*>(QStringLiteral("mAlbumComboBox"))->currentIndex(), -1);
            press(d, "mShareBtn");
            choose(d, "mAlbumComboBox", "Lisbon");
            d->findChild<QCheckBox*>(QStringLiteral("mAutoPopulateMetadata"))->setChecked(false);
            press(d, "mShareBtn");
        },
        &params));
    // The list gives the order of the checks: sign-in, size, gallery. The first message comes from
    // the signed-out run, the other three from refused presses in the second; the last press adds
    // none, as nothing is missing.
    EXPECT_EQ(messages, (QStringList{"Please sign-in", "Please select a photo size",
                                     "Please select a gallery", "Please select a gallery"}));
    ASSERT_TRUE(params);
    EXPECT_EQ(params->photoSize, int(BRPublishParams::kSizeMedium));
    EXPECT_FALSE(params->useMetadata);
    // The album and the authorization are used after the dialog is gone, so the params have to
    // keep both alive.
    ASSERT_TRUE(params->album());
    EXPECT_EQ(params->album()->name(), QStringLiteral("Lisbon"));
    ASSERT_TRUE(params->authorization());
    EXPECT_EQ(params->authorization()->token(), QByteArray(RemoteServiceStub::kAccessToken));
}

TEST_F(PublishDialog, AGalleryMadeFromTheDialogJoinsItsFolderAndIsSelected) {
    stub.addAlbum(QStringLiteral("Travel"), QStringLiteral("Lisbon"));
    storeSignIn();
    // The request does not hand over the dialog's widget here, so it is looked for among the
    // top-level widgets and filled in before Accepted is returned.
    createAnswer = [](const TessolDialogRequest&) {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<BRCreateAlbumDlg*>(widget)) {
                dialog->findChild<QLineEdit*>(QStringLiteral("mNameEdit"))->setText(QStringLiteral("Porto"));
                auto* folders = dialog->findChild<QComboBox*>(QStringLiteral("mContainerComboBox"));
                folders->setCurrentIndex(folders->findText(QStringLiteral("Travel")));
            }
        return int(QDialog::Accepted);
    };
    QStringList seen;
    QString selected;
    run([&](BRPublishDlg* d) {
        choose(d, "mAlbumComboBox", "Create Gallery...");
        seen = rows(d);
        selected = d->findChild<QComboBox*>(QStringLiteral("mAlbumComboBox"))->currentText();
        press(d, "mCancelBtn");
    });
    // Porto goes into the existing Travel folder ahead of Lisbon, the same newest-first order a
    // freshly loaded tree shows.
    EXPECT_EQ(seen, (QStringList{"Travel (off)", "  " + kArrow + "Porto", "  " + kArrow + "Lisbon", " (off)",
                                 "Create Gallery..."}));
    EXPECT_EQ(selected, "  " + kArrow + "Porto");
    // Shows that the gallery was made at the service and not just added to the tree. The folder
    // address then shows that it was made inside Travel.
    ASSERT_EQ(stub.albums().size(), 2);
    EXPECT_EQ(stub.albums().last().folderUri, RemoteServiceStub::folderUri(QStringLiteral("Travel")));
}

namespace {

// A settings store and a catalog in `root`, each the shared one while it
// lives.
struct SharedCatalog {
    explicit SharedCatalog(const QString& root) : root(root) {}
    // The shared pointers are withdrawn before the objects are released, so nobody can fetch one
    // that is going away. The null checks let this run after an open() that stopped halfway.
    ~SharedCatalog() {
        VXExploreService::setSharedInstance(nullptr);
        VXNDService::setSharedInstance(nullptr);
        if (catalog) catalog->Release();
        if (store) store->Release();
    }
    // The settings store is opened and shared before the catalog is created. Each object goes into
    // its member before its own open(), so the destructor releases it even when that fails.
    bool open() {
        auto* storeParams = new VXNDServiceParams();
        storeParams->setDatabaseLocation(VXQtPath(QDir(root).filePath(QStringLiteral("settings")), true));
        store = new VXNDService();
        const VXResult opened = store->open(storeParams);
        storeParams->Release();
        // kVXNoErr counts as false, so any other result ends here with nothing shared.
        if (opened) return false;
        VXNDService::setSharedInstance(store);
        if (!QDir(root).mkpath(QStringLiteral("catalog"))) return false;
        catalog = new VXExploreService();
        bool upgrade = false;
        if (catalog->open(VXQtPath(QDir(root).filePath(QStringLiteral("catalog")), true), &upgrade))
            return false;
        VXExploreService::setSharedInstance(catalog);
        return true;
    }
    QString root;
    VXNDService* store = nullptr;
    VXExploreService* catalog = nullptr;
};

// A smooth photo (no detail of its own, so grain shows) written as JPEG.
QString writeGradient(const QString& path, int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient ramp(0, 0, w, h);
    ramp.setColorAt(0, QColor(40, 90, 160));
    ramp.setColorAt(1, QColor(220, 180, 120));
    painter.fillRect(image.rect(), ramp);
    // Painting has to end before the image is saved, as the painter may still hold on to it.
    painter.end();
    EXPECT_TRUE(image.save(path, "JPEG", 95));
    return path;
}

// Mean absolute difference per channel of two images of one size.
double meanDifference(const QImage& a, const QImage& b) {
    // Images that cannot be compared give a value that no upper bound accepts. It would pass a
    // lower bound, though, so the upload's size is asserted before the difference is used.
    if (a.size() != b.size() || a.isNull()) return 1e9;
    // Brings both to 32 bits a pixel, which the cast of the scan lines to QRgb below depends on.
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        const QRgb* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const QRgb* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col)
            sum += std::abs(qRed(p[col]) - qRed(q[col])) + std::abs(qGreen(p[col]) - qGreen(q[col])) +
                   std::abs(qBlue(p[col]) - qBlue(q[col]));
    }
    // Divides by pixels times three channels. In a 2 by 2 image with each channel off by 2, the
    // sum is 24 and the result 24 / 12 = 2.0 levels.
    return sum / (3.0 * x.width() * x.height());
}

} // namespace

// A photo goes up as the catalog shows it: with the edit settings saved for
// it (a strong film grain) it is rendered through them, without settings it
// is its own pixels; Medium fits a larger photo into 2000 pixels on its
// long side and leaves a smaller one as it is; a 16-bit TIFF goes as an
// 8-bit JPEG of the same picture; no size chosen renders nothing.
TEST(PublishRender, APhotoIsRenderedWithItsEditSettingsAndFittedIntoTheSize) {
    // Declared before the catalog, so it is destroyed after it: the databases are closed before
    // their folder is deleted.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    SharedCatalog shared(folder.path());
    ASSERT_TRUE(shared.open());
    VXExploreService* catalog = shared.catalog;
    VXNDService* store = shared.store;

    // "medium" is scaled by 2000 / 3000, so 1500 becomes 1000. "inside" has a long side of 1800,
    // below the limit, and must not be enlarged. "nosize" has no expected size because it fails.
    const struct {
        const char* name;
        int w, h;
        bool grain;
        int32_t size;
        QSize uploaded;
        VXResult result;
    } rows[] = {
        {"plain", 600, 400, false, 1, {600, 400}, kVXNoErr},
        {"grain", 600, 400, true, 1, {600, 400}, kVXNoErr},
        {"medium", 3000, 1500, false, 2, {2000, 1000}, kVXNoErr},
        {"inside", 1800, 1200, false, 2, {1800, 1200}, kVXNoErr},
        {"nosize", 600, 400, false, 0, {}, kVXErrBadArgument},
        {"cat16.tif", 96, 64, false, 1, {96, 64}, kVXNoErr}, // 16 bits a channel
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QString name = QString::fromLatin1(row.name);
        const QString fixtures = qEnvironmentVariable("SCALORA_SOURCE_DIR") + "/tests/fixtures/images/";
        // The 16-bit TIFF is compared with the same picture as an 8-bit JPEG
        // (the two differ by about 2.5 levels; quality 80 adds as much).
        const bool tiff = name.endsWith(QLatin1String(".tif"));
        // For the TIFF this just names the target, and the copy on the next line fills it. The
        // other photos are written here.
        const QString path =
            tiff ? folder.filePath(name) : writeGradient(folder.filePath(name + ".jpg"), row.w, row.h);
        if (tiff) ASSERT_TRUE(QFile::copy(fixtures + name, path));
        const QImage photo(tiff ? fixtures + "cat.jpg" : path, "JPEG");
        bool found = false;
        // The photo has to be in the catalog before a key can be asked for by its path.
        ASSERT_EQ(catalog->discoverPhoto(VXQtPath(path), &found), kVXNoErr);
        VXExploreKey key;
        ASSERT_EQ(catalog->keyFromPath(VXQtPath(path), &key), kVXNoErr);
        if (row.grain) {
            QString guid;
            ASSERT_EQ(catalog->guidForKey(key, &guid), kVXNoErr);
            // Settings are kept under the photo's guid and not its path, and under the preferred
            // key, where the render is expected to look for them.
            ASSERT_EQ(store->setSettingForPhoto(guid, edittest::filmGrainArchive(path),
                                                SXHostConfig::preferredSettingsKey(), "test"),
                      kVXNoErr);
        }
        VXExploreBaseItem* raw = nullptr;
        ASSERT_EQ(catalog->readCopy(key, 0, &raw), kVXNoErr);
        // readCopy() leaves a reference with the caller, and the owner takes it over so that each
        // pass through the loop gives it back.
        VXExploreBaseItemOwner item(raw);
        ASSERT_TRUE(item);

        VXRefOwner<BRPublishParams> params(new BRPublishParams());
        params->photoSize = row.size;
        params->useMetadata = false;
        VXRefOwner<BRPublishJob> job(new BRPublishJob());
        job->setParams(params.get());
        // The suffix keeps the output apart from the source: "plain.jpg" is uploaded as
        // "plain-upload.jpg".
        const QString out = folder.filePath(QString::fromLatin1(row.name) + "-upload.jpg");
        EXPECT_EQ(job->renderForUpload(item.get(), out), row.result);
        if (row.result) {
            // A refused render must not leave a file behind that could be taken for a finished
            // one.
            EXPECT_FALSE(QFileInfo::exists(out));
            continue;
        }
        const QImage uploaded(out, "JPEG");
        ASSERT_EQ(uploaded.size(), row.uploaded);
        // Pixels are compared just for the rows that ask for size 1. A scaled picture has no
        // pixel-for-pixel partner in its source.
        if (row.size != 1) continue;
        // The bounds lie apart on purpose: a plain photo stays below 2 levels and the grain has to
        // exceed 4. For the TIFF about 2.5 from the picture and 2.5 from the JPEG make 5, just
        // under its bound of 6.
        const double fromPhoto = meanDifference(uploaded, photo);
        if (row.grain)
            EXPECT_GT(fromPhoto, 4.0) << "the grain of its settings";
        else
            EXPECT_LT(fromPhoto, tiff ? 6.0 : 2.0) << "its own pixels";
    }
}

// A video goes up as its file, byte for byte, and is recorded as
// published; an empty one, or one gone from the disk since it was
// catalogued, fails with its code before anything is sent and is not
// recorded. The check reads no more than its bound of a file.
TEST_F(PublishDialog, AVideoGoesAsItsFileAndAnEmptyOrMissingOneFailsBeforeAnythingIsSent) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    SharedCatalog shared(folder.path());
    ASSERT_TRUE(shared.open());
    // 307203 bytes, far more than the 1000 read by the bounded check at the end and not a round
    // block size, so a cut-off or padded upload would show.
    QByteArray clip(300 * 1024 + 3, Qt::Uninitialized);
    for (int i = 0; i < clip.size(); ++i)
        clip[i] = char((i * 7919) >> 5);
    const struct {
        const char* name;
        QByteArray bytes;
        bool removed;
        VXResult result;
    } rows[] = {
        {"clip.mp4", clip, false, kVXNoErr},
        {"empty.mp4", QByteArray(), false, kVXErrUnreadable},
        {"gone.mp4", clip, true, kVXErrUnreadable},
    };
    stub.addAlbum(QString(), QStringLiteral("Family"));
    // Signs in without the dialog, since this test drives the job directly.
    VXRefOwner<VXAuthorize> auth(service()->createAuthorize(QStringLiteral("video")));
    auth->setToken(RemoteServiceStub::kAccessToken, RemoteServiceStub::kAccessSecret);
    VXRefOwner<VXRemotePublish> publish(service()->createPublish());
    publish->setAuth(auth);
    QList<VXRemoteAlbum*> albums;
    ASSERT_EQ(publish->listAlbums(&albums), kVXNoErr);
    ASSERT_EQ(albums.size(), 1);
    VXRefOwner<BRPublishParams> params(new BRPublishParams());
    // listAlbums() leaves a reference on each album with the caller. The one for the params is
    // handed over before the loop gives the references back.
    params->setAlbum(albums.first());
    for (VXRemoteAlbum* album : albums)
        album->Release();
    // A size is set as for photos, yet the bytes must arrive unchanged: it does not apply to a
    // video.
    params->photoSize = 2;
    params->useMetadata = false;
    VXRefOwner<BRPublishJob> job(new BRPublishJob());
    job->setParams(params.get());
    job->setWorkFolder(folder.path());
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QString path = folder.filePath(QString::fromLatin1(row.name));
        {
            // The inner scope closes the file, so its bytes are on disk before the catalog looks
            // at it.
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(row.bytes);
        }
        bool found = false;
        ASSERT_EQ(shared.catalog->discoverPhoto(VXQtPath(path), &found), kVXNoErr);
        VXExploreKey key;
        ASSERT_EQ(shared.catalog->keyFromPath(VXQtPath(path), &key), kVXNoErr);
        // Removed only after it was catalogued, so the key and the item still exist and the job is
        // the first to meet the missing file.
        if (row.removed) ASSERT_TRUE(QFile::remove(path));
        VXExploreBaseItemOwner item;
        ASSERT_EQ(shared.catalog->readCopy(key, 0, item.out()), kVXNoErr);
        ASSERT_TRUE(item);
        // Makes sure the video path is what gets tested, also for the empty file and the removed
        // one.
        ASSERT_EQ(item->type(), kVXExploreItemVideo);
        // Taken before the records are cleared. The uploads are not part of that clearing: the
        // failing rows expect the earlier upload still to be counted, so the checks go by the
        // difference.
        const int before = stub.uploads().size();
        stub.clearRecords();
        EXPECT_EQ(job->publishItem(key, publish), row.result);
        QList<VXExplorePublishData> records;
        ASSERT_EQ(shared.catalog->publishRecords(key, &records), kVXNoErr);
        if (row.result) {
            // Looks at all requests and not just uploads, so asking the service anything before
            // the file was checked would fail here.
            EXPECT_TRUE(stub.requests().isEmpty()) << "nothing sent";
            EXPECT_EQ(stub.uploads().size(), before);
            EXPECT_TRUE(records.isEmpty());
            continue;
        }
        ASSERT_EQ(stub.uploads().size(), before + 1);
        EXPECT_TRUE(stub.uploads().last().bytes == row.bytes);
        // One record for one upload. The failing rows have none, so a video that was not sent is
        // not shown as published.
        EXPECT_EQ(records.size(), 1);
        // The check before the upload reads only its bound.
        QByteArray head;
        // A bound below the file's size is no error: the call succeeds and gives the first 1000 of
        // the 307203 bytes.
        EXPECT_EQ(BRPublishJob::readFileBytes(item.get(), &head, 1000), kVXNoErr);
        EXPECT_TRUE(head == row.bytes.left(1000));
    }
}
