#pragma once
// Secrets of the settings (the publishing service's authorisation) never go
// into the INI file. They live in the system keyring (the Secret Service,
// through QtKeychain) when a session bus is there to reach it; otherwise, or
// when the keyring refuses, in a file that only the user can read (0600),
// beside the settings file. Secrets are never logged.

#include <QByteArray>
#include <QString>

#include "vx/core/VXResult.h"

class SXSecretStore {
public:
    // service: the keyring's service name; fallbackFolder: where the
    // user-only files go; prefix: their file-name prefix.
    SXSecretStore(const QString& service, const QString& fallbackFolder, const QString& prefix);

    // An empty secret when none is stored. 0, or 1201 when a stored secret
    // could not be read.
    VXResult read(const QString& name, QByteArray* secret) const;
    // An empty secret removes it. 0, or 1202 when it could be kept nowhere.
    VXResult write(const QString& name, const QByteArray& secret);
    VXResult remove(const QString& name);

    // The path of the user-only file of a secret.
    QString fallbackFilePath(const QString& name) const;

    // Whether the keyring is tried at all: on when a session bus is known and
    // SCALORA_NO_KEYRING is not set; tests turn it off.
    static void setKeyringEnabled(bool enabled);
    static bool keyringEnabled();

private:
    VXResult readFile(const QString& name, QByteArray* secret) const;
    VXResult writeFile(const QString& name, const QByteArray& secret);

    QString mService;
    QString mFolder;
    QString mPrefix;
};
