#pragma once
// Publishing as the functional-test route drives it: the service
// configured in the settings, then the whole publish road for catalog
// photos and videos given by path (the controller, its dialog, the job on
// the window's background task manager), the dialog worked from a list of
// actions as a user would, with pictures when asked. Only the test route
// exposes it. GUI thread.

#include <QObject>
#include <QString>

class BRPublishScript : public QObject {
    Q_OBJECT
public:
    explicit BRPublishScript(QObject* parent = nullptr);

    // Writes the deployment's settings of the service (its secret as a
    // secret; an empty upload address sends uploads to the API's host).
    Q_INVOKABLE bool configure(const QString& address, const QString& key, const QString& secret,
                               const QString& uploadAddress);
    // Whether the network counts as up (false: as if it were down).
    Q_INVOKABLE void setNetworkUp(bool up);
    // Whether a sign-in is kept (SmugMugAuth is not empty).
    Q_INVOKABLE bool hasStoredSignIn() const;
    // What the catalog records of a photo's uploads, as JSON: "service" (0
    // never published, 1 SmugMug) and "records" (each "service",
    // "remoteId", "webAddress", "date"); "service" -1 when the photo is not
    // catalogued.
    Q_INVOKABLE QString published(const QString& path) const;
    // Publishes the photos (a JSON list of paths, catalogued first) working
    // the dialog with the JSON list of actions, each an object with "do":
    // "signIn" ("code": the verification code), "signOut", "gallery"
    // ("name"), "createGallery" ("name", "folder", "press": "Create" or
    // "Cancel"), "size" ("value": 1 full, 2 medium, 3 large), "metadata"
    // ("on"), "shot" ("path": a picture of the dialog), "share", "cancel";
    // after "share", "cancelJob" ("afterMs") stops the job that long after.
    // Answers when the dialog and, after Share, the job have ended, as
    // JSON: "dialog" (whether it opened), "intro", "messages" (each message
    // box's text, in order), "states" (after each action: "auth", "link",
    // "rows", "disabled", "selected"), "authorizePage" (the page the browser
    // was asked to open), "shared", "errors" (the job's: "message",
    // "code"), "report" (the error box after the job).
    Q_INVOKABLE QString publish(const QString& pathsJson, const QString& actionsJson);
};
