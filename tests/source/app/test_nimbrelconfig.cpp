// The application's cloud-sync configuration file: a first load gives this
// computer a sync identity and writes it; later loads keep it; a damaged
// file never costs the identity that a later save would write back; the
// account's secrets never reach the file (an older file's are moved out),
// and a configuration that never read them does not erase them.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QSysInfo>
#include <QTemporaryDir>

#include "sxnimbrelconfig.h"
#include "sxsecretstore.h"
#include "sxsettings.h"

namespace {

const char* const kProduct = "Scalora Test";

QJsonObject readJson(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}

} // namespace

TEST(SXNimbrelConfig, FirstLoadGivesAnIdentityThatLaterLoadsKeep) {
    ASSERT_EQ(SXNimbrelConfig::create(kProduct), kVXNoErr);
    SXNimbrelConfig* config = SXNimbrelConfig::instance();
    ASSERT_NE(config, nullptr);
    EXPECT_FALSE(SXNimbrelConfig::isAvailable());
    EXPECT_FALSE(config->isEnabled());
    EXPECT_EQ(QFileInfo(config->configFile()).fileName(), "VarnelSync.settings");
    EXPECT_EQ(config->getClientName(), QSysInfo::machineHostName());
    const QString guid = config->getClientGuid();
    EXPECT_FALSE(guid.isEmpty());
    EXPECT_EQ(config->getImageSize(), 4);
    EXPECT_EQ(readJson(config->configFile()).value("clientGuid").toString(), guid);

    SXNimbrelConfig again;
    ASSERT_EQ(again.load(kProduct), kVXNoErr);
    EXPECT_EQ(again.getClientGuid(), guid);
    SXNimbrelConfig::destroyInstance();
    EXPECT_EQ(SXNimbrelConfig::instance(), nullptr);
}

TEST(SXNimbrelConfig, SaveWritesWholeFileAndUnparsableTextChangesNothing) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = QDir(dir.path()).filePath("VarnelSync.settings");

    SXNimbrelConfig config;
    EXPECT_NE(config.save(), kVXNoErr); // no file to save to
    config.setConfigFile(path);
    config.setClientName("desk");
    config.setClientGuid("id-1");
    ASSERT_EQ(config.save(), kVXNoErr);
    EXPECT_EQ(readJson(path).value("clientName").toString(), "desk");
    // It holds the account's secrets: the user's alone.
    EXPECT_EQ(QFileInfo(path).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);

    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("{ not json");
    }
    SXNimbrelConfig other;
    other.setClientGuid("keep");
    EXPECT_EQ(other.readFile(path), kVXNoErr);
    EXPECT_EQ(other.getClientGuid(), "keep");

    // A folder that cannot be written: a code, and the file in place stays.
    config.setConfigFile(QDir(dir.path()).filePath("missing/VarnelSync.settings"));
    EXPECT_NE(config.save(), kVXNoErr);
}

namespace {

QFileDevice::Permissions othersCanRead(const QString& path) {
    return QFileInfo(path).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther |
                                            QFileDevice::WriteGroup | QFileDevice::WriteOther);
}

QStringList secretFiles(const QString& folder) {
    return QDir(folder).entryList({"VarnelSync.*.secret"}, QDir::Files, QDir::Name);
}

} // namespace

TEST(SXNimbrelConfig, SecretsStayOutOfTheFileAndComeBackFromTheStore) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = QDir(dir.path()).filePath("VarnelSync.settings");
    {
        SXNimbrelConfig config;
        config.setConfigFile(path);
        config.setClientGuid("id-1");
        config.setSecret("account-secret");
        config.setStorageSecret("storage-secret");
        config.saveStorageAuthorization(QJsonObject{{"serviceName", "Dropbox"}, {"email", "a@b.c"}},
                                        "auth-1");
        ASSERT_EQ(config.save(), kVXNoErr);
        EXPECT_EQ(config.signedInText(), "Signed in to Dropbox as a@b.c");
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    for (const char* secret : {"account-secret", "storage-secret", "a@b.c"})
        EXPECT_FALSE(text.contains(secret)) << secret;
    EXPECT_EQ(readJson(path).value("clientGuid").toString(), "id-1");
    EXPECT_EQ(othersCanRead(path), 0);
    // Without a keyring the secrets are user-only files beside it.
    const QStringList files = secretFiles(dir.path());
    EXPECT_EQ(files.size(), 3) << files.join(", ").toStdString();
    for (const QString& name : files)
        EXPECT_EQ(othersCanRead(QDir(dir.path()).filePath(name)), 0) << name.toStdString();

    SXNimbrelConfig again;
    ASSERT_EQ(again.readFile(path), kVXNoErr);
    EXPECT_EQ(again.getSecret(), "account-secret");
    EXPECT_EQ(again.getStorageSecret(), "storage-secret");
    EXPECT_EQ(again.signedInText(), "Signed in to Dropbox as a@b.c");

    // A configuration that only read the file for its identity (as the
    // restore does) and saves it leaves the secrets alone ...
    SXNimbrelConfig identityOnly;
    identityOnly.fromJson(readJson(path));
    identityOnly.setConfigFile(path);
    identityOnly.setClientGuid("id-2");
    ASSERT_EQ(identityOnly.save(), kVXNoErr);
    SXNimbrelConfig third;
    ASSERT_EQ(third.readFile(path), kVXNoErr);
    EXPECT_EQ(third.getClientGuid(), "id-2");
    EXPECT_EQ(third.getSecret(), "account-secret");
    // ... while signing out forgets them.
    third.clear();
    ASSERT_EQ(third.save(), kVXNoErr);
    SXNimbrelConfig fourth;
    ASSERT_EQ(fourth.readFile(path), kVXNoErr);
    EXPECT_TRUE(fourth.getSecret().isEmpty());
    EXPECT_TRUE(fourth.signedInText().isEmpty());
    EXPECT_EQ(fourth.getClientGuid(), "id-2") << "the computer's identity stays";
}

// A file an older version wrote with its secrets in clear: the next load
// moves them out and keeps them.
TEST(SXNimbrelConfig, LoadMovesClearSecretsOutOfAnOlderFile) {
    SXNimbrelConfig first;
    ASSERT_EQ(first.load(kProduct), kVXNoErr);
    const QString path = first.configFile();
    QJsonObject old = readJson(path);
    old.insert("secret", "old-secret");
    old.insert("storageSecret", "old-storage");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QJsonDocument(old).toJson());
    }
    SXNimbrelConfig config;
    ASSERT_EQ(config.load(kProduct), kVXNoErr);
    EXPECT_EQ(config.getSecret(), "old-secret");
    EXPECT_FALSE(readJson(path).contains("secret"));
    EXPECT_FALSE(readJson(path).contains("storageSecret"));
    SXNimbrelConfig later;
    ASSERT_EQ(later.load(kProduct), kVXNoErr);
    EXPECT_EQ(later.getSecret(), "old-secret");
    EXPECT_EQ(later.getStorageSecret(), "old-storage");
}

// The storage providers' application credentials are settings of the
// provider's form; none are built in.
TEST(SXNimbrelConfig, StorageCredentialsComeFromTheSettingsInTheProvidersForm) {
    SXSettings* settings = SXSettings::sharedInstance();
    struct Row {
        int32_t service;
        const char* id;
        const char* secret;
        VXResult expected;
    };
    const Row rows[] = {
        {SXNimbrelConfig::kStorageGoogleDrive, "", "", kVXErrNotSupported},
        {SXNimbrelConfig::kStorageGoogleDrive,
         "123456789012-abcdefghijklmnopqrstuvwxyz012345.apps.googleusercontent.com",
         "ABCDEFGHIJKLmnopqrstuv_-", kVXNoErr},
        {SXNimbrelConfig::kStorageGoogleDrive, "12345-abc.apps.googleusercontent.com",
         "ABCDEFGHIJKLmnopqrstuv_-", kVXErrBadArgument},
        {SXNimbrelConfig::kStorageDropbox, "abcdefghijklmno", "0123456789abcde", kVXNoErr},
        {SXNimbrelConfig::kStorageDropbox, "ABCDEFGHIJKLMNO", "0123456789abcde", kVXErrBadArgument},
        {SXNimbrelConfig::kStorageDropbox, "abcdefghijklmno", "", kVXErrNotSupported},
        {7, "x", "y", kVXErrBadArgument},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.id) + " / " + row.secret);
        settings->setNimbrelGoogleDriveClientID(row.id);
        settings->setNimbrelGoogleDriveClientSecret(row.secret);
        settings->setNimbrelDropboxAppKey(row.id);
        settings->setNimbrelDropboxAppSecret(row.secret);
        QString id = "stale", secret = "stale";
        EXPECT_EQ(SXNimbrelConfig::storageCredentials(row.service, &id, &secret), row.expected);
        EXPECT_EQ(id.isEmpty(), row.expected != kVXNoErr);
        EXPECT_EQ(secret.isEmpty(), row.expected != kVXNoErr);
    }
    for (auto set :
         {&SXSettings::setNimbrelGoogleDriveClientID, &SXSettings::setNimbrelGoogleDriveClientSecret,
          &SXSettings::setNimbrelDropboxAppKey, &SXSettings::setNimbrelDropboxAppSecret})
        (settings->*set)(QString());
}

// A storage authorisation needs the provider's credentials and an
// authoriser; one that succeeds is kept (saved, secrets out of the file).
TEST(SXNimbrelConfig, StorageAuthorisationIsKeptOnlyWhenItSucceeds) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    SXSettings* settings = SXSettings::sharedInstance();
    SXNimbrelConfig config;
    config.setConfigFile(QDir(dir.path()).filePath("VarnelSync.settings"));
    config.setOnline(true);
    int asked = 0;
    bool grant = false;
    SXNimbrelConfig::setAuthorizer([&](QWidget*, int32_t service, QJsonObject* auth, QString* id) {
        ++asked;
        EXPECT_EQ(service, SXNimbrelConfig::kStorageDropbox);
        if (!grant) return false;
        *auth = QJsonObject{{"serviceName", "Dropbox"}, {"email", "me@example.org"}, {"token", "t0k3n"}};
        *id = "auth-7";
        return true;
    });
    // No credentials configured: the authoriser is not even asked.
    EXPECT_FALSE(config.authorizeStorage(nullptr, SXNimbrelConfig::kStorageDropbox));
    EXPECT_EQ(asked, 0);
    settings->setNimbrelDropboxAppKey("abcdefghijklmno");
    settings->setNimbrelDropboxAppSecret("0123456789abcde");
    EXPECT_FALSE(config.authorizeStorage(nullptr, SXNimbrelConfig::kStorageDropbox));
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(config.signedInText().isEmpty());
    grant = true;
    EXPECT_TRUE(config.authorizeStorage(nullptr, SXNimbrelConfig::kStorageDropbox));
    EXPECT_EQ(config.signedInText(), "Signed in to Dropbox as me@example.org");
    EXPECT_EQ(config.getAuthorizationID(), "auth-7");
    QFile f(config.configFile());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_FALSE(f.readAll().contains("t0k3n"));
    SXNimbrelConfig::setAuthorizer({});
    settings->setNimbrelDropboxAppKey(QString());
    settings->setNimbrelDropboxAppSecret(QString());
}

// The service's own settings live in the application's settings, where a
// reset's first-run mark is kept across instances.
TEST(SXNimbrelConfig, FirstRunAndSyncPairsAreApplicationSettings) {
    SXSettings::sharedInstance();
    SXNimbrelConfig a;
    a.setNimbrelFirstRun(false);
    a.setNimbrelSyncPairs(true);
    SXNimbrelConfig b;
    EXPECT_FALSE(b.nimbrelFirstRun());
    EXPECT_TRUE(b.nimbrelSyncPairs());
    b.setNimbrelFirstRun(true);
    EXPECT_TRUE(a.nimbrelFirstRun());
    a.setNimbrelSyncPairs(false);
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    SXSecretStore::setKeyringEnabled(false);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
