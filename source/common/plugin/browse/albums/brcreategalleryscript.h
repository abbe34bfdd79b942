#pragma once
// "Create Gallery" as the functional-test route drives it until the publish
// dialog opens it: the service configured in the settings, a real sign-in
// over the service's OAuth steps (the authorisation stored as the publish
// dialog stores it, in the keyring-backed settings), the account's folders
// listed, then the dialog shown on the active window and worked through its
// controls as a user would, with pictures of it and of its message. Only
// the test route exposes it. GUI thread.

#include <QObject>
#include <QString>

class BRCreateGalleryScript : public QObject {
    Q_OBJECT
public:
    explicit BRCreateGalleryScript(QObject* parent = nullptr);

    // Writes the deployment's settings of the service (its secret as a
    // secret) and configures it; whether it is configured now.
    Q_INVOKABLE bool configure(const QString& address, const QString& key, const QString& secret);
    // Signs in: a request token, then the verifier the user would paste,
    // exchanged for the access token, which is stored. The code.
    Q_INVOKABLE int signIn(const QString& verifier);
    // Lists the account's folders with the stored sign-in, shows the dialog
    // with them and works it from the JSON plan: "name", "private" (bool),
    // "folder" (a folder's text, "Top Level"), "press" ("Create", "Cancel",
    // "Escape", "Close"), "dialogShot" and "messageShot" (PNG paths). Answers
    // when the dialog and its message are gone, as JSON text: "code" (of
    // the folder list), "folders", "folderTexts" (the choice, "" for the
    // separator), "created", "message" (the message box's text, if one
    // showed), and the gallery's "name", "privacy", "folderID", "albumKey",
    // "nodeID", "webUri".
    Q_INVOKABLE QString run(const QString& plan);
};
