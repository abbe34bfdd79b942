/*
 * Loads, keeps and writes the cloud-sync settings, splitting them between a JSON file and a secret
 * store. load picks the file, readFile parses it and readSecrets fills the gaps from the store. On
 * the way out, save goes through writeFile, which stores the secrets before it replaces the file.
 * The store's name and folder are both derived from mConfigFile, so that path decides whose
 * secrets are seen. The process-wide instance and the authoriser are globals with a mutex each,
 * and a second group of settings passes straight through to SXSettings.
 */
#include "sxnimbrelconfig.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSysInfo>
#include <QUuid>

#include <atomic>

#include "SXPhotoBuilder.h"
#include "sxhostconfig.h"
#include "sxsecretstore.h"
#include "sxsettings.h"
#include "vx/core/VXLog.h"
#include "vx/core/VXProcess.h"
#include "vx/framework/VXNimbrel.h"
#include "vx/framework/VXQtPath.h"
#include "vx/framework/VXQtPathUtils.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/toolbox/VXToolbox.h"
#include "vx/widgets/TessolApplication.h"
#include "vx/widgets/TessolMessageBox.h"

namespace {

// Guards the pointer alone, not the object behind it; the configuration's own fields have no lock.
QMutex gInstanceLock;
SXNimbrelConfig* gInstance = nullptr;

// Held just long enough to replace or copy gAuthorizer, not while the authoriser runs.
QMutex gAuthorizerLock;
SXNimbrelConfig::Authorizer gAuthorizer;

// The preferences page of the cloud-sync service.
constexpr int kPreferencesPageNimbrel = 5;

QString trText(const char* text) {
    return QCoreApplication::translate("SXNimbrelConfig", text);
}

// Returns the error code as well as logging it, so that a failing step in writeFile can log and
// leave in one statement.
VXResult logWriteError(const QString& path, const QString& why) {
    VXLogWithParams(kVXLogError, "SXNimbrelConfig", kVXErrUnreadable, "Cannot write %s: %s",
                    qUtf8Printable(path), qUtf8Printable(why));
    return kVXErrUnreadable;
}

// Null when there are no shared settings. The callers test for that: getters then answer a default
// and setters have nothing to save.
SXSettings* nimbrelSettings() {
    return SXSettings::hasSharedInstance() ? SXSettings::sharedInstance() : nullptr;
}

// The setters return nothing, so a failed save ends here as a log entry and the new value stays in
// the settings in memory.
void saveSettings(SXSettings* s) {
    if (VXResult err = s->save()) VX_LOG_EVENT(err);
}

} // namespace

SXNimbrelConfig::~SXNimbrelConfig() = default;

// The new instance is installed before it is loaded and stays installed when the load reports an
// error, so a caller that gets an error still has a configuration to work with.
VXResult SXNimbrelConfig::create(const QString& productName) {
    auto* config = new SXNimbrelConfig;
    SXNimbrelConfig* old = nullptr;
    {
        QMutexLocker lock(&gInstanceLock);
        old = gInstance;
        gInstance = config;
    }
    // Release runs after the lock is gone, so whatever the old instance does as it goes away
    // cannot block on gInstanceLock. It gives up the global's reference; the object lives on while
    // somebody else retains it.
    if (old) old->Release();
    VXResult err = config->load(productName);
    if (SXSettings* s = nimbrelSettings()) config->setWriteSidecars(s->writeNonDestructiveSidecars());
    return err;
}

SXNimbrelConfig* SXNimbrelConfig::instance() {
    QMutexLocker lock(&gInstanceLock);
    return gInstance;
}

void SXNimbrelConfig::destroyInstance() {
    SXNimbrelConfig* old = nullptr;
    {
        QMutexLocker lock(&gInstanceLock);
        old = gInstance;
        gInstance = nullptr;
    }
    if (old) old->Release();
}

bool SXNimbrelConfig::isAvailable() {
    const SXHostConfig* host = SXHostConfig::sharedInstance();
    // Without a host configuration the product is unknown, and the answer is no.
    if (!host) return false;
    return !host->isResizeProduct() && !host->isEffectsProduct() && !host->isHDRProduct() &&
           !host->isPortraitProduct();
}

// ---- The file and the secrets -------------------------------------------------------------

QString SXNimbrelConfig::secretService() const {
    // One keyring entry per configuration file, so that two products (or a
    // test's file) never share secrets.
    return QStringLiteral("VarnelSync:") + QFileInfo(mConfigFile).absoluteFilePath();
}

// Like secretService, this needs mConfigFile to be set before a store is built from the two. An
// empty path would not name the configuration's own folder.
QString SXNimbrelConfig::secretFolder() const {
    return QFileInfo(mConfigFile).absolutePath();
}

VXResult SXNimbrelConfig::load(const QString& productName) {
    const VXQtPath folder = VXQtPathUtils::getUserAppDataPathForProduct(productName, QString(), true);
    mAppDataFolder = folder.toString();
    // Set before readFile is called, because readFile goes on to read the secrets under the name
    // derived from this path.
    mConfigFile = QDir(mAppDataFolder).filePath(QLatin1String(kFileName));
    readFile(mConfigFile);
    // Zero counts as not set. The default does not ask for a write by itself: when nothing else
    // changed, the file stays untouched and the next load applies 4 again.
    if (getImageSize() == 0) setImageSize(4);

    // Secrets found in clear force a write even when name and id are present, since it is
    // writeFile that puts them in the store and leaves them out of the new file.
    bool write = mClearSecretsInFile;
    if (getClientName().isEmpty()) {
        setClientName(QSysInfo::machineHostName());
        write = true;
    }
    if (getClientGuid().isEmpty()) {
        // Written back at once, because an id that was not saved would be replaced by a different
        // one on the next load.
        setClientGuid(QUuid::createUuid().toString(QUuid::WithoutBraces));
        write = true;
    }
    if (!write) return kVXNoErr;
    const VXResult err = writeFile(mConfigFile); // logged there
    // The flag falls only after a successful write. After a failure the file may still hold the
    // secrets, and the flag keeps saying so.
    if (err == kVXNoErr && mClearSecretsInFile) {
        mClearSecretsInFile = false;
        VXLogWithParams(kVXLogInfo, "SXNimbrelConfig", 0, "Moved the cloud-sync secrets out of %s",
                        qUtf8Printable(mConfigFile));
    }
    return err;
}

VXResult SXNimbrelConfig::save() {
    if (mConfigFile.isEmpty()) return VX_LOG_EVENT(kVXErrUnreadable);
    return writeFile(mConfigFile);
}

VXResult SXNimbrelConfig::writeFile(const QString& path) const {
    if (path.isEmpty()) return logWriteError(path, QStringLiteral("no file"));
    // The secrets go first: when they can be kept nowhere, the file in place
    // (which may still hold them) stays as it is.
    SXSecretStore store(secretService(), secretFolder(), QStringLiteral("VarnelSync"));
    // An empty object would serialise to "{}", which is not an empty value. The empty byte array
    // lets the loop below treat missing authorisations like any other empty secret.
    const QByteArray authorizations = getAuthorizations().isEmpty()
                                          ? QByteArray()
                                          : QJsonDocument(getAuthorizations()).toJson(QJsonDocument::Compact);
    const std::pair<const char*, QByteArray> secrets[] = {
        {kSecretAccount, getSecret().toUtf8()},
        {kSecretStorage, getStorageSecret().toUtf8()},
        {kSecretAuthorizations, authorizations},
    };
    for (const auto& [name, value] : secrets) {
        // An empty secret is only removed by a configuration that read the
        // keyring (or was cleared): one that never did knows nothing of it.
        if (value.isEmpty() && !mOwnsSecrets) continue;
        // The first failure leaves before the file is opened. Secrets earlier in the list are
        // stored by then; writing them again on the next save does no harm.
        if (VXResult err = store.write(QLatin1String(name), value)) return VX_LOG_EVENT(err);
    }
    mOwnsSecrets = true;

    QJsonObject json = toJson();
    json.remove(QLatin1String(kKeySecret));
    json.remove(QLatin1String(kKeyStorageSecret));
    json.remove(QLatin1String(kKeyAuthorizations));
    const QByteArray text = QJsonDocument(json).toJson(QJsonDocument::Indented);

    // QSaveFile writes to a temporary file, and the old one is replaced by commit alone. Each
    // early return before that leaves the old content in place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return logWriteError(path, file.errorString());
    // Readable by the user only, like everything of the account.
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        file.cancelWriting();
        return logWriteError(path, QStringLiteral("cannot make it private"));
    }
    // A short write counts as a failure too. The error text is fetched before cancelWriting, which
    // could change the file's error state.
    if (file.write(text) != text.size()) {
        const QString why = file.errorString();
        file.cancelWriting();
        return logWriteError(path, why);
    }
    if (!file.commit()) return logWriteError(path, file.errorString());
    return kVXNoErr;
}

// The path read and mConfigFile may differ: after setConfigFile(A), readFile(B) takes the values
// of B but looks up missing secrets under the name of A. Only when no file was set does B become
// the configuration's file as well, and a later save then goes there.
VXResult SXNimbrelConfig::readFile(const QString& path) {
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
        if (doc.isObject()) {
            const QJsonObject json = doc.object();
            fromJson(json);
            // A key counts as held in clear only with a non-empty string or a non-empty object. An
            // empty string left under the key does not cause a rewrite.
            const auto clear = [&json](const char* key) {
                const QJsonValue v = json.value(QLatin1String(key));
                return (v.isString() && !v.toString().isEmpty()) || (v.isObject() && !v.toObject().isEmpty());
            };
            mClearSecretsInFile = clear(kKeySecret) || clear(kKeyStorageSecret) || clear(kKeyAuthorizations);
        }
    }
    if (mConfigFile.isEmpty()) mConfigFile = path;
    readSecrets();
    return kVXNoErr;
}

// Each secret is looked up only while it is still empty, so this must run after fromJson; the
// other way round, the file's values would be applied over those of the store.
void SXNimbrelConfig::readSecrets() {
    if (mConfigFile.isEmpty()) return;
    SXSecretStore store(secretService(), secretFolder(), QStringLiteral("VarnelSync"));
    QByteArray value;
    // One failed read is enough to withhold ownership of all three secrets. A secret that the file
    // supplied is not looked up and so cannot fail.
    bool failed = false;
    // A secret the file still held in clear is newer than none at all; the
    // keyring's fills what the file lacks.
    if (getSecret().isEmpty()) {
        if (store.read(QLatin1String(kSecretAccount), &value) == kVXNoErr)
            setSecret(QString::fromUtf8(value));
        else
            failed = true;
    }
    if (getStorageSecret().isEmpty()) {
        if (store.read(QLatin1String(kSecretStorage), &value) == kVXNoErr)
            setStorageSecret(QString::fromUtf8(value));
        else
            failed = true;
    }
    if (getAuthorizations().isEmpty()) {
        if (store.read(QLatin1String(kSecretAuthorizations), &value) == kVXNoErr) {
            // The stored text is the compact JSON that writeFile made of the authorisations. The
            // current one is taken from it and kept under the authorisation ID that this
            // configuration already has.
            const QJsonDocument doc = QJsonDocument::fromJson(value);
            if (doc.isObject() && doc.object().contains(QLatin1String(kCurrentAuthorization)))
                saveStorageAuthorization(doc.object().value(QLatin1String(kCurrentAuthorization)).toObject(),
                                         getAuthorizationID());
        } else {
            failed = true;
        }
    }
    // A keyring that could not be read must not have its secrets erased by
    // the next write.
    mOwnsSecrets = !failed;
}

void SXNimbrelConfig::clear() {
    VXNimbrelConfig::clear();
    // Signing out forgets the secrets as well (on the next save).
    mOwnsSecrets = true;
}

// Takes the part before the first dot: "12.4.1" gives 12. A missing version gives 0, and so does a
// first part that is not a number, because toInt answers 0 for it.
int32_t SXNimbrelConfig::appMajorVersion() const {
    CFStringRef version = VXProcessGetAppVersion();
    const QString text = version ? VXQtStringFromCF(version) : QString();
    if (text.isEmpty()) return 0;
    return text.section(QLatin1Char('.'), 0, 0).toInt();
}

bool SXNimbrelConfig::canSignIn() const {
    const SXHostConfig* host = SXHostConfig::sharedInstance();
    return host && host->isSuiteProduct() && getCanSignInFlag() && !getUserID().isEmpty();
}

// ---- Settings kept in the application's settings ---------------------------------------------

bool SXNimbrelConfig::nimbrelSyncPairs() const {
    SXSettings* s = nimbrelSettings();
    return s && s->nimbrelSyncPairs();
}

void SXNimbrelConfig::setNimbrelSyncPairs(bool sync) {
    if (SXSettings* s = nimbrelSettings()) {
        s->setNimbrelSyncPairs(sync);
        saveSettings(s);
    }
}

// The settings hold a number here, and anything above zero means a first run. Without settings the
// base class's own flag answers, which is why the setter keeps both.
bool SXNimbrelConfig::nimbrelFirstRun() const {
    SXSettings* s = nimbrelSettings();
    return s ? s->nimbrelFirstRun() > 0 : VXNimbrelConfig::nimbrelFirstRun();
}

void SXNimbrelConfig::setNimbrelFirstRun(bool firstRun) {
    VXNimbrelConfig::setNimbrelFirstRun(firstRun);
    if (SXSettings* s = nimbrelSettings()) {
        s->setNimbrelFirstRun(firstRun ? 1 : 0);
        saveSettings(s);
    }
}

QString SXNimbrelConfig::nimbrelLastCheckIdx() const {
    SXSettings* s = nimbrelSettings();
    return s ? s->nimbrelLastCheckIdx() : QString();
}

void SXNimbrelConfig::setNimbrelLastCheckIdx(const QString& index) {
    if (SXSettings* s = nimbrelSettings()) {
        s->setNimbrelLastCheckIdx(index);
        saveSettings(s);
    }
}

QDateTime SXNimbrelConfig::nimbrelLastCheckTS() const {
    SXSettings* s = nimbrelSettings();
    return s ? s->nimbrelLastCheckTS() : QDateTime();
}

void SXNimbrelConfig::setNimbrelLastCheckTS(const QDateTime& when) {
    if (SXSettings* s = nimbrelSettings()) {
        s->setNimbrelLastCheckTS(when);
        saveSettings(s);
    }
}

// Both outputs are cleared before anything can fail, so after an error the caller finds two empty
// strings, not an old or half-filled pair.
VXResult SXNimbrelConfig::storageCredentials(int32_t service, QString* clientID, QString* clientSecret) {
    if (!clientID || !clientSecret) return VX_LOG_EVENT(kVXErrBadArgument);
    clientID->clear();
    clientSecret->clear();
    SXSettings* s = nimbrelSettings();
    if (!s) return kVXErrNotSupported;
    QString id, secret;
    QRegularExpression idForm, secretForm;
    switch (service) {
    case kStorageGoogleDrive:
        // Trimmed first, so a blank or line end pasted along with the value does not make it fail
        // the pattern.
        id = s->nimbrelGoogleDriveClientID().trimmed();
        secret = s->nimbrelGoogleDriveClientSecret().trimmed();
        // Twelve digits, a hyphen, 32 lower-case letters or digits and the fixed ending. The
        // anchors make the whole text count, not a part of it.
        idForm.setPattern(QStringLiteral("^[0-9]{12}-[a-z0-9]{32}\\.apps\\.googleusercontent\\.com$"));
        secretForm.setPattern(QStringLiteral("^[A-Za-z0-9_-]{24}$"));
        break;
    case kStorageDropbox:
        id = s->nimbrelDropboxAppKey().trimmed();
        secret = s->nimbrelDropboxAppSecret().trimmed();
        idForm.setPattern(QStringLiteral("^[a-z0-9]{15}$"));
        secretForm.setPattern(QStringLiteral("^[a-z0-9]{15}$"));
        break;
    default:
        return kVXErrBadArgument;
    }
    // Missing is tested before malformed, so that callers can tell them apart: an empty Dropbox
    // key gives kVXErrNotSupported, one of 14 characters kVXErrBadArgument.
    if (id.isEmpty() || secret.isEmpty()) return kVXErrNotSupported;
    if (!idForm.match(id).hasMatch() || !secretForm.match(secret).hasMatch()) return kVXErrBadArgument;
    *clientID = id;
    *clientSecret = secret;
    return kVXNoErr;
}

// ---- User-facing operations -------------------------------------------------------------

QString SXNimbrelConfig::signedInText() const {
    const QJsonValue current = getAuthorizations().value(QLatin1String(kCurrentAuthorization));
    if (!current.isObject()) return QString();
    const QJsonObject auth = current.toObject();
    const QString service = auth.value(QLatin1String(kAuthServiceName)).toString();
    const QString email = auth.value(QLatin1String(kAuthEmail)).toString();
    if (service.isEmpty() && email.isEmpty()) return QString();
    // The two-argument form of arg replaces both places in one pass, so a "%2" inside the service
    // name is not taken for a place marker.
    return trText("Signed in to %1 as %2").arg(service, email);
}

// Blocks until the user closes the box. Without a host configuration the title is empty.
void SXNimbrelConfig::showNoInternetMessage() const {
    QString product;
    if (const SXHostConfig* host = SXHostConfig::sharedInstance()) product = host->displayName();
    TessolMessageBox box(QMessageBox::Warning, product, trText("No Internet connection"), QMessageBox::Ok,
                         TessolMainWindow::activeWindow());
    box.setInformativeText(
        trText("%1 requires an internet connection for this operation.").arg(VXNimbrel::displayName()));
    box.exec();
}

// A call of authorizeStorage that already took its copy carries on with the old authoriser; the
// new one counts from the next call.
void SXNimbrelConfig::setAuthorizer(Authorizer authorizer) {
    QMutexLocker lock(&gAuthorizerLock);
    gAuthorizer = std::move(authorizer);
}

bool SXNimbrelConfig::authorizeStorage(QWidget* parent, int32_t service, KMFHost* host) {
    if (!isOnline()) {
        showNoInternetMessage();
        return false;
    }
    const char* providerName = service == kStorageGoogleDrive ? "Google Drive"
                               : service == kStorageDropbox   ? "Dropbox"
                                                              : "Unknown";
    QString clientID, clientSecret;
    const VXResult credentials = storageCredentials(service, &clientID, &clientSecret);
    // Copied under the lock and called without it. The dialog may stay open for long, and
    // setAuthorizer would otherwise block until it closed.
    Authorizer authorizer;
    {
        QMutexLocker lock(&gAuthorizerLock);
        authorizer = gAuthorizer;
    }
    if (credentials != kVXNoErr || !authorizer) {
        // One flag serves all providers for the life of the process. After the first refusal is
        // logged, later ones return false without a log entry, even for another provider or
        // reason.
        static std::atomic<bool> told{false};
        if (!told.exchange(true))
            VXLogWithParams(kVXLogInfo, "SXNimbrelConfig", kVXErrNotSupported,
                            "Storage authorisation with %s is not available (%s).", providerName,
                            credentials != kVXNoErr ? "no application credentials"
                                                    : "no authorisation dialog");
        return false;
    }
    QJsonObject authorization;
    QString authorizationID;
    // An empty authorisation counts as giving up even when the authoriser answers true, so it
    // never replaces a stored one.
    if (!authorizer(parent, service, &authorization, &authorizationID) || authorization.isEmpty())
        return false;
    saveStorageAuthorization(authorization, authorizationID);
    // A failed save is logged but does not change the answer: the authorisation is in this
    // configuration by now and can be used until it is destroyed.
    if (VXResult err = save()) VX_LOG_EVENT(err);
    if (host) {
        if (service == kStorageGoogleDrive)
            host->trackFeature(QString::fromLatin1(kVXAnalyticsVarnelSyncStorageGDrive));
        else if (service == kStorageDropbox)
            host->trackFeature(QString::fromLatin1(kVXAnalyticsVarnelSyncStorageDropbox));
    }
    VXLog("Setup VarnelSync storage with %s.\n", providerName);
    return true;
}

VXResult SXNimbrelConfig::showPreferencesPage(KMFHost* host) const {
    if (!host) return VX_LOG_EVENT(kVXErrNullObject);
    return host->showPreferences(kPreferencesPageNimbrel);
}

std::unique_ptr<SXPhotoBuilder> SXNimbrelConfig::createPhotoBuilder() const {
    return std::make_unique<SXPhotoBuilder>();
}
