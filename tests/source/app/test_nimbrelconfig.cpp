// The application's cloud-sync configuration file: a first load gives this
// computer a sync identity and writes it; later loads keep it; a damaged
// file never costs the identity that a later save would write back.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSysInfo>
#include <QTemporaryDir>

#include "sxnimbrelconfig.h"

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

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
