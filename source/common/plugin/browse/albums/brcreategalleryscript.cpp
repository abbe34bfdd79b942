/*
 * Works the gallery dialog from a JSON plan, the way a user would, and answers with JSON text.
 * configure() puts the service's settings in place, signIn() stores an authorisation as compact
 * JSON in SXSettings, and run() rebuilds it from there, so the three share their state through the
 * settings and not through the object. run() lists the folders, installs a responder on
 * TessolDialogSeam and calls the dialog's own run(), during which the responder sets the controls
 * and presses a button. What the responder gathered goes into the answer once the dialog has
 * returned.
 */
#include "brcreategalleryscript.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "brcreatealbumdlg.h"
#include "brremoteservicesetup.h"
#include "sxsettings.h"
#include "vx/core/VXHandle.h"
#include "vx/framework/VXAuthorize.h"
#include "vx/framework/VXRemoteAlbum.h"
#include "vx/framework/VXRemoteContainer.h"
#include "vx/framework/VXRemotePublish.h"
#include "vx/framework/VXRemoteServiceMgr.h"
#include "vx/widgets/TessolDialogSeam.h"

namespace {

// Long enough for a window manager to map and paint the window before it is
// worked and pictured.
constexpr int kSettleMs = 400;

// Lets the window system map and paint what was just shown.
void settle() {
    // The nested loop runs on this stack, so the caller's locals stay alive while paint and timer
    // events are handled. User input is held back, so a real key or click cannot disturb the plan.
    QEventLoop loop;
    QTimer::singleShot(kSettleMs, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

VXRemoteService* photoSharing() {
    return VXRemoteServiceMgr::sharedInstance()->remoteServiceWithType(VXRemoteServiceMgr::kServiceSmugMug);
}

// run() checks the result for null and reports that as kVXErrNullObject in "code".
VXAuthorize* storedAuthorization() {
    return photoSharing()->createAuthorizeFromJson(SXSettings::sharedInstance()->smugMugAuth());
}

} // namespace

BRCreateGalleryScript::BRCreateGalleryScript(QObject* parent) : QObject(parent) {}

bool BRCreateGalleryScript::configure(const QString& address, const QString& key, const QString& secret) {
    SXSettings* settings = SXSettings::sharedInstance();
    settings->setSmugMugApiAddress(address);
    settings->setSmugMugApiKey(key);
    // A non-zero code from storing the secret ends the call here, before writeAll() and before the
    // service is configured.
    if (settings->setSmugMugApiSecret(secret.toUtf8())) return false;
    settings->writeAll();
    return BRRemoteServiceSetup::configure();
}

int BRCreateGalleryScript::signIn(const QString& verifier) {
    BRRemoteServiceSetup::configure();
    VXRefOwner<VXAuthorize> auth(photoSharing()->createAuthorize(QStringLiteral("test-route")));
    // The verifier is exchanged on the same object that asked for the request token. The first
    // non-zero code is returned and nothing is stored then.
    if (const VXResult result = auth->requestToken()) return result;
    if (const VXResult result = auth->exchangeVerifier(verifier.toUtf8())) return result;
    return SXSettings::sharedInstance()->setSmugMugAuth(
        QJsonDocument(auth->toJson()).toJson(QJsonDocument::Compact));
}

QString BRCreateGalleryScript::run(const QString& planText) {
    const QJsonObject plan = QJsonDocument::fromJson(planText.toUtf8()).object();
    QJsonObject answer;
    BRRemoteServiceSetup::configure();
    VXRefOwner<VXAuthorize> auth(storedAuthorization());
    QList<VXRemoteContainer*> containers;
    // Without an authorisation the listing is skipped, and "folders" stays empty.
    VXResult listed = auth ? kVXNoErr : kVXErrNullObject;
    if (!listed) {
        VXRefOwner<VXRemotePublish> publish(photoSharing()->createPublish());
        publish->setAuth(auth);
        listed = publish->listContainers(&containers);
    }
    QJsonArray folders;
    for (VXRemoteContainer* container : containers)
        folders.append(container->displayPath());
    answer.insert(QStringLiteral("code"), listed);
    answer.insert(QStringLiteral("folders"), folders);

    BRCreateAlbumDlg dialog(QApplication::activeWindow());
    QJsonArray texts;
    QString message;
    // The user's part: the dialog and its message come through the dialog
    // seam, shown on the screen (when there is one) while they are worked.
    TessolDialogSeam::setResponder([&](const TessolDialogRequest& request) -> int {
        // Two kinds of request are told apart: a message has its text noted and is answered with
        // Ok, anything else is taken as the gallery dialog itself.
        if (request.kind == QLatin1String("message")) {
            message = request.text;
            const QString messageShot = plan.value(QStringLiteral("messageShot")).toString();
            if (!messageShot.isEmpty()) {
                // This box is built from the request's texts only to be pictured. It is not run
                // modally and goes at the end of the block.
                QMessageBox box(QMessageBox::Warning, request.title, request.text, QMessageBox::Ok,
                                QApplication::activeWindow());
                box.show();
                settle();
                box.grab().save(messageShot, "PNG");
            }
            return int(QMessageBox::Ok);
        }
        dialog.show();
        dialog.raise();
        dialog.activateWindow();
        settle();
        auto* combo = dialog.findChild<QComboBox*>(QStringLiteral("mContainerComboBox"));
        for (int i = 0; i < combo->count(); ++i)
            texts.append(combo->itemText(i));
        if (plan.contains(QStringLiteral("name")))
            dialog.findChild<QLineEdit*>(QStringLiteral("mNameEdit"))
                ->setText(plan.value(QStringLiteral("name")).toString());
        dialog.findChild<QCheckBox*>(QStringLiteral("mPrivate"))
            ->setChecked(plan.value(QStringLiteral("private")).toBool());
        if (plan.contains(QStringLiteral("folder"))) {
            // A folder text that matches no entry gives -1 and leaves the dialog's own choice
            // standing.
            const int index = combo->findText(plan.value(QStringLiteral("folder")).toString());
            if (index >= 0) combo->setCurrentIndex(index);
        }
        settle();
        const QString dialogShot = plan.value(QStringLiteral("dialogShot")).toString();
        if (!dialogShot.isEmpty()) dialog.grab().save(dialogShot, "PNG");
        // A plan without "press" presses Create, and so does a word other than the three tested
        // below.
        const QString press = plan.value(QStringLiteral("press")).toString(QStringLiteral("Create"));
        if (press == QLatin1String("Cancel")) {
            dialog.findChild<QPushButton*>(QStringLiteral("mCancelBtn"))->click();
        } else if (press == QLatin1String("Escape")) {
            // The key goes to the focused child when there is one, as a typed key would, and
            // climbs to the dialog if that child leaves it unhandled.
            QWidget* target = dialog.focusWidget() ? dialog.focusWidget() : &dialog;
            QKeyEvent down(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(target, &down);
        } else if (press == QLatin1String("Close")) {
            dialog.close();
        } else {
            dialog.findChild<QPushButton*>(QStringLiteral("mCreateBtn"))->click();
        }
        return int(QDialog::Rejected); // the press decides
    });
    VXRemoteAlbum* made = nullptr;
    const bool created = dialog.run(auth, containers, &made);
    // The responder refers to locals of this function, so it has to be taken out before they go.
    TessolDialogSeam::setResponder({});
    VXRefOwner<VXRemoteAlbum> album(made);
    // The dialog works with bare pointers, so the list's references are given back only after its
    // run() has returned.
    for (VXRemoteContainer* container : containers)
        container->Release();

    answer.insert(QStringLiteral("folderTexts"), texts);
    answer.insert(QStringLiteral("created"), created);
    answer.insert(QStringLiteral("message"), message);
    if (album) {
        answer.insert(QStringLiteral("name"), album->name());
        answer.insert(QStringLiteral("privacy"), album->privacy());
        answer.insert(QStringLiteral("folderID"), album->container() ? album->container()->id() : QString());
        answer.insert(QStringLiteral("albumKey"), album->albumKey());
        answer.insert(QStringLiteral("nodeID"), album->nodeID());
        answer.insert(QStringLiteral("webUri"), album->webUri());
    }
    return QString::fromUtf8(QJsonDocument(answer).toJson(QJsonDocument::Compact));
}
