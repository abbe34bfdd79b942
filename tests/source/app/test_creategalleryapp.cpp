// "Create Gallery" in the product as a new user's application runs it
// through the test route, against the stand-in photo-sharing service (the
// stand-in program on 127.0.0.1): the service configured in the test's
// settings, a real OAuth sign-in, the account's folders listed with "Top
// Level" last, a private gallery made in a folder, the same name answered
// "in use" once, and Cancel making nothing. SCALORA_SHOT_DIR keeps pictures
// of the dialog and of the warning.

#include "apphost.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

using namespace apptest;

namespace {

QString shotPath(const char* name) {
    const QString dir = qEnvironmentVariable("SCALORA_SHOT_DIR");
    return dir.isEmpty() ? QString() : dir + "/" + name + ".png";
}

QJsonObject runGallery(const QJsonObject& plan) {
    const QString text = QString::fromUtf8(QJsonDocument(plan).toJson(QJsonDocument::Compact));
    QString quoted = text;
    quoted.replace("\\", "\\\\").replace("'", "\\'");
    const QString script = "testlog(BRCreateGallery.run('" + quoted + "'));\nsuccess = true;\n";
    const QMap<QString, QString> answer = AppHost::runScript("gallery.js", script, AppHost::testToken());
    return QJsonDocument::fromJson(answer.value("Test Message").toUtf8()).object();
}

} // namespace

TEST(CreateGalleryApp, FoldersListedGalleryMadeNameInUseToldOnceCancelMakesNothing) {
    QProcess service;
    service.start(QStringLiteral(SCALORA_REMOTE_STUB_PATH), {"Travel/Italy", "Family"});
    ASSERT_TRUE(service.waitForStarted(10000));
    ASSERT_TRUE(service.waitForReadyRead(10000));
    QString address, key;
    for (const QString& line : QString::fromUtf8(service.readAllStandardOutput()).split('\n')) {
        if (line.startsWith("address ")) address = line.mid(8).trimmed();
        if (line.startsWith("key ")) key = line.mid(4).trimmed();
    }
    ASSERT_FALSE(address.isEmpty());

    AppHost app;
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRController.isControllerActive()", "true")) << AppHost::logText().toStdString();
    // The stand-in's secret, as a deployment would configure its own.
    EXPECT_EQ(ask(QString("BRCreateGallery.configure('%1', '%2', "
                          "'stubconsumersecret0123456789abcdefghijklmnopqrstuvwxyz0123456789')")
                      .arg(address, key)),
              "true");
    EXPECT_EQ(ask("BRCreateGallery.signIn('123456')"), "0") << AppHost::logText().toStdString();

    const QJsonObject made = runGallery({{"name", "Rome 2026"},
                                         {"folder", "Travel/Italy"},
                                         {"private", true},
                                         {"press", "Create"},
                                         {"dialogShot", shotPath("gallery-dialog")}});
    EXPECT_EQ(made.value("code").toInt(-1), 0) << QJsonDocument(made).toJson().toStdString();
    EXPECT_EQ(made.value("folders").toArray(), (QJsonArray{"Travel", "Family", "Travel/Italy"}));
    EXPECT_EQ(made.value("folderTexts").toArray(),
              (QJsonArray{"Travel", "Family", "Travel/Italy", "", "Top Level"}));
    EXPECT_TRUE(made.value("created").toBool());
    EXPECT_EQ(made.value("name").toString(), "Rome 2026");
    EXPECT_EQ(made.value("privacy").toString(), "Private");
    EXPECT_FALSE(made.value("albumKey").toString().isEmpty());
    EXPECT_FALSE(made.value("folderID").toString().isEmpty());
    EXPECT_TRUE(made.value("message").toString().isEmpty());

    const QJsonObject again = runGallery({{"name", "Rome 2026"},
                                          {"folder", "Travel/Italy"},
                                          {"press", "Create"},
                                          {"messageShot", shotPath("gallery-name-in-use")}});
    EXPECT_FALSE(again.value("created").toBool());
    EXPECT_EQ(again.value("message").toString(), "The gallery name is already in use.");

    for (const char* press : {"Cancel", "Escape", "Close"}) {
        const QJsonObject cancelled = runGallery({{"name", "Never"}, {"press", press}});
        EXPECT_FALSE(cancelled.value("created").toBool()) << press;
        EXPECT_TRUE(cancelled.value("message").toString().isEmpty()) << press;
    }
    // Top Level makes the gallery without a folder.
    const QJsonObject top = runGallery({{"name", "Loose"}, {"folder", "Top Level"}, {"press", "Create"}});
    EXPECT_TRUE(top.value("created").toBool());
    EXPECT_TRUE(top.value("folderID").toString().isEmpty());
    service.kill();
    service.waitForFinished(5000);
}
