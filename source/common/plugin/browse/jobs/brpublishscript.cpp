/*
 * Drives the publish dialog and its job from a JSON list of actions and answers with a JSON
 * account of what happened. publish() turns paths into catalog keys, installs responders that
 * stand in for the user, and has the controller show the dialog. The responder then plays the
 * actions on the real widgets and notes the dialog's state after each one. If the dialog was
 * accepted, publish() keeps events running until the controller signals the end or the wait runs
 * out. The responders refer to locals of publish(), so they are taken out again before it returns.
 * The other methods prepare the settings and network state or read back what was stored.
 */
#include "brpublishscript.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTimer>

#include "brcreatealbumdlg.h"
#include "brpublishcontroller.h"
#include "brpublishdlg.h"
#include "brremoteservicesetup.h"
#include "sxsettings.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/widgets/TessolAuthorizeDlg.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolDialogSeam.h"

namespace {

// Kept outside any function because the installed network check reads it later, after
// setNetworkUp() has returned.
bool gNetworkUp = true;

// Finds the first top-level widget that is also a host and gives both views of that one object;
// both are null when there is none.
KMFHost* windowHost(QWidget** window) {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* host = dynamic_cast<KMFHost*>(widget)) {
            *window = widget;
            return host;
        }
    *window = nullptr;
    return nullptr;
}

void settle(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    // Events run for the given time so that queued calls, timers and painting catch up, while real
    // mouse and key input is held back and cannot disturb the script.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

// The widgets are looked up by object name and used without a null check, so the dialog has to
// keep these names.
QJsonObject stateOf(QDialog* dialog) {
    QJsonObject state;
    state.insert(QStringLiteral("auth"), dialog->findChild<QLabel*>(QStringLiteral("mAuthLabel"))->text());
    state.insert(QStringLiteral("link"), dialog->findChild<QLabel*>(QStringLiteral("mAuthBtn"))->text());
    auto* combo = dialog->findChild<QComboBox*>(QStringLiteral("mAlbumComboBox"));
    auto* model = qobject_cast<QStandardItemModel*>(combo->model());
    QJsonArray rows, disabled;
    for (int i = 0; i < combo->count(); ++i) {
        rows.append(combo->itemText(i));
        // With another kind of model there is no item to ask, and the row is listed as not
        // disabled.
        const QStandardItem* item = model ? model->item(i) : nullptr;
        disabled.append(item && !item->isEnabled());
    }
    state.insert(QStringLiteral("rows"), rows);
    state.insert(QStringLiteral("disabled"), disabled);
    state.insert(QStringLiteral("selected"), combo->currentIndex() >= 0 ? combo->currentText() : QString());
    state.insert(QStringLiteral("galleryLink"),
                 !dialog->findChild<QLabel*>(QStringLiteral("mGalleryLink"))->isHidden());
    return state;
}

} // namespace

BRPublishScript::BRPublishScript(QObject* parent) : QObject(parent) {}

bool BRPublishScript::configure(const QString& address, const QString& key, const QString& secret,
                                const QString& uploadAddress) {
    SXSettings* settings = SXSettings::sharedInstance();
    settings->setSmugMugApiAddress(address);
    settings->setSmugMugApiKey(key);
    settings->setSmugMugUploadAddress(uploadAddress);
    // A non-zero answer means the secret could not be stored. The method then stops before
    // writeAll() and before the service is set up.
    if (settings->setSmugMugApiSecret(secret.toUtf8())) return false;
    settings->writeAll();
    return BRRemoteServiceSetup::configure();
}

void BRPublishScript::setNetworkUp(bool up) {
    gNetworkUp = up;
    // Going up removes the replacement check by setting an empty function; going down installs one
    // that answers from gNetworkUp.
    if (up)
        BRPublishController::setNetworkCheck({});
    else
        BRPublishController::setNetworkCheck([] { return gNetworkUp; });
}

bool BRPublishScript::hasStoredSignIn() const {
    return !SXSettings::sharedInstance()->smugMugAuth().isEmpty();
}

QString BRPublishScript::published(const QString& path) const {
    // A service of -1 with no "records" entry is the answer when the path leads to no readable
    // catalog item.
    QJsonObject answer{{QStringLiteral("service"), -1}};
    VXExploreService* catalog = VXExploreService::sharedInstance();
    VXExploreKey key;
    VXExploreBaseItem* raw = nullptr;
    // The catalog calls answer 0 on success, so the chain stops at the first step that fails and
    // the later ones do not run with an invalid key.
    if (!catalog || catalog->keyFromPath(VXQtPath(QFileInfo(path).absoluteFilePath()), &key) ||
        !key.isValid() || catalog->readCopy(key, 0, &raw) || !raw)
        return QString::fromUtf8(QJsonDocument(answer).toJson(QJsonDocument::Compact));
    VXExploreBaseItemOwner item(raw);
    answer.insert(QStringLiteral("service"), item->publishedService());
    QList<VXExplorePublishData> records;
    QJsonArray list;
    // If the records cannot be read, the answer carries an empty list beside the service.
    if (!catalog->publishRecords(item->key(), &records))
        for (const VXExplorePublishData& record : records)
            list.append(QJsonObject{{QStringLiteral("service"), record.service},
                                    {QStringLiteral("remoteId"), record.remoteId},
                                    {QStringLiteral("webAddress"), record.webAddress},
                                    {QStringLiteral("date"), record.date.toString(Qt::ISODate)}});
    answer.insert(QStringLiteral("records"), list);
    return QString::fromUtf8(QJsonDocument(answer).toJson(QJsonDocument::Compact));
}

QString BRPublishScript::publish(const QString& pathsJson, const QString& actionsJson) {
    // Text that is not a JSON array gives an empty list here and not an error.
    const QJsonArray paths = QJsonDocument::fromJson(pathsJson.toUtf8()).array();
    const QJsonArray actions = QJsonDocument::fromJson(actionsJson.toUtf8()).array();
    QJsonObject answer;
    QList<VXExploreKey> keys;
    if (VXExploreService* catalog = VXExploreService::sharedInstance()) {
        for (const QJsonValue& value : paths) {
            const VXQtPath path(QFileInfo(value.toString()).absoluteFilePath());
            bool found = false;
            VXExploreKey key;
            // The photo is made known to the catalog first, so that its key can then be found. A
            // path that fails either step is left out, so there can be fewer keys than paths.
            if (!catalog->discoverPhoto(path, &found) && !catalog->keyFromPath(path, &key) && key.isValid())
                keys << key;
        }
    }
    QWidget* window = nullptr;
    KMFHost* host = windowHost(&window);

    QJsonArray messages, states;
    QString pendingCode, authorizePage;
    QJsonObject pendingGallery;
    bool dialogShown = false, shared = false;
    QString intro;
    // The sign-in page is noted for the answer and reported as opened, without starting a browser.
    TessolAuthorizeDlg::setBrowserOpener([&](const QUrl& url) {
        authorizePage = url.toString();
        return true;
    });
    TessolDialogSeam::setValueResponder([&](const TessolValueDialogRequest& request, QVariant* value) {
        // The code is supplied only when a sign-in action has brought one; other requests are
        // declined with the value left alone.
        if (request.kind != QLatin1String("authorize-code") || pendingCode.isEmpty()) return false;
        *value = pendingCode;
        return true;
    });
    // Called for each dialog or message shown through the seam. Messages are noted and confirmed,
    // the gallery dialog is filled from pendingGallery, and anything else is taken as the publish
    // dialog.
    TessolDialogSeam::setResponder([&](const TessolDialogRequest& request) -> int {
        if (request.kind == QLatin1String("message")) {
            messages.append(request.text);
            return int(QMessageBox::Ok);
        }
        if (request.title == QLatin1String("Create Gallery")) {
            auto* dialog = qobject_cast<BRCreateAlbumDlg*>(QApplication::activeModalWidget());
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* found = qobject_cast<BRCreateAlbumDlg*>(widget)) dialog = found;
            if (!dialog) return int(QDialog::Rejected);
            dialog->findChild<QLineEdit*>(QStringLiteral("mNameEdit"))
                ->setText(pendingGallery.value(QStringLiteral("name")).toString());
            auto* folders = dialog->findChild<QComboBox*>(QStringLiteral("mContainerComboBox"));
            const int index = folders->findText(pendingGallery.value(QStringLiteral("folder")).toString());
            // A folder name that is not in the list leaves the dialog's own choice in place.
            if (index >= 0) folders->setCurrentIndex(index);
            const bool create =
                pendingGallery.value(QStringLiteral("press")).toString(QStringLiteral("Create")) == "Create";
            dialog
                ->findChild<QPushButton*>(create ? QStringLiteral("mCreateBtn")
                                                 : QStringLiteral("mCancelBtn"))
                ->click();
            return int(QDialog::Rejected);
        }
        BRPublishDlg* dialog = nullptr;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* found = qobject_cast<BRPublishDlg*>(widget)) dialog = found;
        if (!dialog) return int(QDialog::Rejected);
        dialogShown = true;
        intro = request.text;
        // The loop below takes a dialog that is not visible as closed, so it has to be shown
        // before the first action.
        dialog->show();
        settle(200);
        auto* albums = dialog->findChild<QComboBox*>(QStringLiteral("mAlbumComboBox"));
        for (const QJsonValue& value : actions) {
            const QJsonObject action = value.toObject();
            const QString what = action.value(QStringLiteral("do")).toString();
            if (what == QLatin1String("signIn") || what == QLatin1String("signOut")) {
                pendingCode = action.value(QStringLiteral("code")).toString();
                // The button toggles, so it is pressed only when the state differs from the one
                // asked for: "signIn" while already signed in does nothing, and "signOut" while
                // signed in presses it.
                if ((what == QLatin1String("signIn")) != dialog->isSignedIn()) dialog->onAuthButton();
            } else if (what == QLatin1String("gallery")) {
                const QString name = action.value(QStringLiteral("name")).toString();
                // Row texts carry an indent and a marker before the name, so the end of the text
                // is compared. Rows without an identifier are passed over, and the first match
                // wins.
                for (int i = 0; i < albums->count(); ++i)
                    if (albums->itemText(i).endsWith(name) && !albums->itemData(i).toString().isEmpty()) {
                        albums->setCurrentIndex(i);
                        break;
                    }
            } else if (what == QLatin1String("createGallery")) {
                // Stored before the index changes, because choosing the last row brings up the
                // gallery dialog and the responder reads these values while setCurrentIndex() is
                // still running.
                pendingGallery = action;
                albums->setCurrentIndex(albums->count() - 1);
            } else if (what == QLatin1String("size")) {
                auto* sizes = dialog->findChild<QComboBox*>(QStringLiteral("mSizeComboBox"));
                // The value is a PhotoSize number, so 2 picks the medium size. One that is not in
                // the list gives index -1 and clears the choice.
                sizes->setCurrentIndex(sizes->findData(action.value(QStringLiteral("value")).toInt()));
            } else if (what == QLatin1String("metadata")) {
                dialog->findChild<QCheckBox*>(QStringLiteral("mAutoPopulateMetadata"))
                    ->setChecked(action.value(QStringLiteral("on")).toBool());
            } else if (what == QLatin1String("shot")) {
                // Gives pending layout and painting time to finish before the picture is taken.
                settle(300);
                dialog->grab().save(action.value(QStringLiteral("path")).toString(), "PNG");
            } else if (what == QLatin1String("share")) {
                dialog->findChild<QPushButton*>(QStringLiteral("mShareBtn"))->click();
            } else if (what == QLatin1String("cancel")) {
                dialog->findChild<QPushButton*>(QStringLiteral("mCancelBtn"))->click();
            }
            // Taken before the checks for a closed dialog, so the action that closes it has its
            // state in the list too.
            states.append(stateOf(dialog));
            // Both conditions are needed: a share that the dialog did not accept leaves it open,
            // and the script goes on with the next action. After an accepted one the remaining
            // actions are skipped here, and only "cancelJob" is looked for later.
            if (dialog->result() == QDialog::Accepted && !dialog->isVisible()) {
                shared = true;
                break;
            }
            if (!dialog->isVisible()) break;
        }
        return int(QDialog::Rejected); // the actions decide
    });

    BRPublishErrorList errors;
    bool ended = false;
    BRPublishController* controller = BRPublishController::instance();
    // Connected before the dialog is shown, so the end of a job cannot come before anyone listens.
    const QMetaObject::Connection finished =
        connect(controller, &BRPublishController::publishFinished, this, [&](const BRPublishErrorList& list) {
            errors = list;
            ended = true;
        });
    controller->showPublishDialog(keys, window, host);
    // {"do": "cancelJob", "afterMs": N} after "share": the job is stopped
    // that long after it was handed over.
    for (const QJsonValue& value : actions)
        if (shared && value.toObject().value(QStringLiteral("do")).toString() == QLatin1String("cancelJob"))
            QTimer::singleShot(value.toObject().value(QStringLiteral("afterMs")).toInt(), controller,
                               [controller] { controller->cancelPublishing(); });
    if (shared) {
        // The job runs on the task manager's thread; its end comes back here.
        QElapsedTimer waited;
        waited.start();
        // Waits at most 300000 ms, which is five minutes. If that runs out, "ended" stays false in
        // the answer and the error list is empty.
        while (!ended && waited.elapsed() < 300000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        // The error box follows the end through a queued call.
        settle(100);
    }
    // The slot and the responders hold references to locals of this call, so none of them may
    // outlive it.
    disconnect(finished);
    TessolDialogSeam::setResponder({});
    TessolDialogSeam::setValueResponder({});
    TessolAuthorizeDlg::setBrowserOpener({});

    answer.insert(QStringLiteral("dialog"), dialogShown);
    answer.insert(QStringLiteral("intro"), intro);
    answer.insert(QStringLiteral("messages"), messages);
    answer.insert(QStringLiteral("states"), states);
    answer.insert(QStringLiteral("authorizePage"), authorizePage);
    answer.insert(QStringLiteral("shared"), shared);
    answer.insert(QStringLiteral("ended"), ended);
    QJsonArray errorList;
    for (const VXBackgroundTaskProgressError& error : errors)
        errorList.append(
            QJsonObject{{QStringLiteral("message"), error.message}, {QStringLiteral("code"), error.code}});
    answer.insert(QStringLiteral("errors"), errorList);
    // The report is the controller's own text for the errors, or empty when there were none.
    answer.insert(QStringLiteral("report"),
                  errors.isEmpty() ? QString() : BRPublishController::errorReportText(errors));
    return QString::fromUtf8(QJsonDocument(answer).toJson(QJsonDocument::Compact));
}
