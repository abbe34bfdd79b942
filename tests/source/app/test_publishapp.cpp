// Publishing in the product as a new user's application runs it, through the
// test route, against the stand-in photo-sharing service program on
// 127.0.0.1 (its loopback address in the test's settings): a sign-in with
// the verification code, a gallery from the tree, two photos and a video
// shared at Medium with their metadata (the photos rendered to fit 2000
// pixels, the video byte for byte, one upload made to fail and reported once
// when the job ends), the same photo at full size without metadata, no
// network (a warning, no dialog, also when the service's address does
// not answer), publishing stopped mid-job (the item on its way finishes, the
// rest is not sent), a gallery made from the dialog taking
// an upload and a service lost in the middle of a job
// (it stops after that item), a refused sign-in and a server error (every
// item fails with the reason in words). Only the uploads the service took
// are recorded in the catalog. SCALORA_SHOT_DIR keeps a picture of the dialog.

#include "apphost.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include <exiv2/exiv2.hpp>

using namespace apptest;

namespace {

constexpr const char* kSecret = "stubconsumersecret0123456789abcdefghijklmnopqrstuvwxyz0123456789";

QString shotPath(const char* name) {
    const QString dir = qEnvironmentVariable("SCALORA_SHOT_DIR");
    return dir.isEmpty() ? QString() : dir + "/" + name + ".png";
}

QString quoted(const QJsonDocument& document) {
    QString text = QString::fromUtf8(document.toJson(QJsonDocument::Compact));
    return "'" + text.replace("\\", "\\\\").replace("'", "\\'") + "'";
}

QJsonObject publish(const QStringList& paths, const QJsonArray& actions) {
    const QString script = "testlog(BRPublish.publish(" +
                           quoted(QJsonDocument(QJsonArray::fromStringList(paths))) + ", " +
                           quoted(QJsonDocument(actions)) + "));\nsuccess = true;\n";
    const QMap<QString, QString> answer = AppHost::runScript("publish.js", script, AppHost::testToken());
    return QJsonDocument::fromJson(answer.value("Test Message").toUtf8()).object();
}

// What the catalog records of a photo's uploads (BRPublish.published).
QJsonObject publishedRecord(const QString& path) {
    return QJsonDocument::fromJson(ask("BRPublish.published('" + path + "')").toUtf8()).object();
}

// A photo of that size with a title, a caption, keywords and a camera.
void writePhoto(const QString& path, int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, width, height);
    gradient.setColorAt(0, QColor(200, 60, 40));
    gradient.setColorAt(1, QColor(30, 90, 200));
    painter.fillRect(image.rect(), gradient);
    painter.end();
    ASSERT_TRUE(image.save(path, "JPEG", 90));
    auto file = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
    file->readMetadata();
    file->exifData()["Exif.Image.Make"] = "Canon";
    file->exifData()["Exif.Image.Model"] = "Canon EOS R5";
    // As a camera set to Adobe RGB notes it; the upload is sRGB.
    file->exifData()["Exif.Photo.ColorSpace"] = uint16_t(0xFFFF);
    file->xmpData()["Xmp.dc.title"] = "lang=x-default Harbour at dusk";
    file->xmpData()["Xmp.dc.description"] = "lang=x-default Boats in Lisbon";
    Exiv2::XmpArrayValue bag(Exiv2::xmpBag);
    bag.read("boats");
    bag.read("harbour");
    file->xmpData().add(Exiv2::XmpKey("Xmp.dc.subject"), &bag);
    file->writeMetadata();
}

// An EXIF value of a JPEG as text; empty when it has none.
std::string exifValue(const QByteArray& jpeg, const char* key) {
    auto image =
        Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(jpeg.constData()), jpeg.size());
    image->readMetadata();
    const auto it = image->exifData().findKey(Exiv2::ExifKey(key));
    return it != image->exifData().end() ? it->toString() : std::string();
}

bool hasCamera(const QByteArray& jpeg) {
    return !exifValue(jpeg, "Exif.Image.Make").empty();
}

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The stand-in program: its address once it listens.
QString startService(QProcess& service, const QStringList& arguments) {
    service.start(QStringLiteral(SCALORA_REMOTE_STUB_PATH), arguments);
    if (!service.waitForStarted(10000) || !service.waitForReadyRead(10000)) return QString();
    for (const QString& line : QString::fromUtf8(service.readAllStandardOutput()).split('\n'))
        if (line.startsWith("address ")) return line.mid(8).trimmed();
    return QString();
}

// What the stand-in received: file name to bytes and to headers.
struct Received {
    QMap<QString, QByteArray> bytes;
    QMap<QString, QJsonObject> headers;
};
Received received(const QString& folder) {
    Received out;
    for (const QFileInfo& info : QDir(folder).entryInfoList(QDir::Files, QDir::Name)) {
        if (info.suffix() == "json") continue;
        const QJsonObject headers = QJsonDocument::fromJson(readAll(info.filePath() + ".json")).object();
        const QString name = headers.value("fileName").toString();
        out.bytes.insert(name, readAll(info.filePath()));
        out.headers.insert(name, headers);
    }
    return out;
}

} // namespace

TEST(PublishApp, PhotosAndAVideoReachTheGalleryAndFailuresAreToldOnceAtTheEnd) {
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    const QString photos = work.filePath("photos"), uploads = work.filePath("uploads");
    QDir().mkpath(photos);
    writePhoto(photos + "/harbour.jpg", 3000, 2000);
    writePhoto(photos + "/small.jpg", 1800, 1200);
    writePhoto(photos + "/fails.jpg", 640, 480);
    QByteArray video(3 * 1024 * 1024 + 5, Qt::Uninitialized);
    for (int i = 0; i < video.size(); ++i)
        video[i] = char((i * 7919) >> 3);
    {
        QFile clip(photos + "/clip.mp4");
        ASSERT_TRUE(clip.open(QIODevice::WriteOnly));
        clip.write(video);
    }

    QProcess service;
    const QString address = startService(service, {"--save-uploads", uploads, "--fail-upload", "fails.jpg",
                                                   "Travel:Lisbon", "Travel/Italy:Rome", ":Family"});
    ASSERT_FALSE(address.isEmpty());

    AppHost app;
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRController.isControllerActive()", "true")) << AppHost::logText().toStdString();
    EXPECT_EQ(ask(QString("BRPublish.configure('%1', 'stubconsumerkey0123456789abcdefg', '%2', '')")
                      .arg(address, kSecret)),
              "true");

    const QJsonObject first = publish(
        {photos + "/harbour.jpg", photos + "/small.jpg", photos + "/clip.mp4", photos + "/fails.jpg"},
        {QJsonObject{{"do", "signIn"}, {"code", "123456"}},
         QJsonObject{{"do", "gallery"}, {"name", "Lisbon"}}, QJsonObject{{"do", "size"}, {"value", 2}},
         QJsonObject{{"do", "shot"}, {"path", shotPath("publish-dialog")}}, QJsonObject{{"do", "share"}}});
    const std::string dump = QJsonDocument(first).toJson().toStdString();
    ASSERT_TRUE(first.value("dialog").toBool()) << dump;
    EXPECT_EQ(first.value("intro").toString(),
              "Are you sure you want to share 3 photos and 1 video to SmugMug?");
    EXPECT_TRUE(
        first.value("authorizePage").toString().startsWith(address + "/services/oauth/1.0a/authorize"));
    const QJsonObject signedIn = first.value("states").toArray().at(0).toObject();
    EXPECT_EQ(signedIn.value("auth").toString(), "Signed in as Test User.") << dump;
    EXPECT_EQ(signedIn.value("rows").toArray(),
              (QJsonArray{"Family", "Travel", "  Italy", QString("    ") + QChar(0x21B3) + "Rome",
                          QString("  ") + QChar(0x21B3) + "Lisbon", "", "Create Gallery..."}))
        << dump;
    EXPECT_EQ(signedIn.value("disabled").toArray(),
              (QJsonArray{false, true, true, false, false, true, false}))
        << dump;
    ASSERT_TRUE(first.value("shared").toBool()) << dump;
    ASSERT_TRUE(first.value("ended").toBool()) << dump;
    // The one failure, told once with its code.
    EXPECT_EQ(first.value("errors").toArray(),
              (QJsonArray{QJsonObject{{"message", "Error uploading photo fails.jpg"}, {"code", 1092}}}));
    EXPECT_EQ(first.value("report").toString(),
              "Error publishing to SmugMug: Error uploading photo fails.jpg (Code: 1092)\n"
              "SmugMug could not take the upload. Try again later.");
    EXPECT_EQ(ask("BRPublish.hasStoredSignIn()"), "true");
    // Only the uploads the service took are recorded in the catalog.
    const QJsonObject harbourRecord = publishedRecord(photos + "/harbour.jpg");
    EXPECT_EQ(harbourRecord.value("service").toInt(), 1);
    ASSERT_EQ(harbourRecord.value("records").toArray().size(), 1);
    const QJsonObject record = harbourRecord.value("records").toArray().at(0).toObject();
    EXPECT_TRUE(record.value("remoteId").toString().startsWith("/api/v2/image/"))
        << record.value("remoteId").toString().toStdString();
    EXPECT_FALSE(record.value("date").toString().isEmpty());
    EXPECT_EQ(publishedRecord(photos + "/clip.mp4").value("service").toInt(), 1);
    EXPECT_EQ(publishedRecord(photos + "/fails.jpg").value("service").toInt(), 0);
    EXPECT_TRUE(publishedRecord(photos + "/fails.jpg").value("records").toArray().isEmpty());

    Received got = received(uploads);
    ASSERT_EQ(got.bytes.keys(), (QStringList{"clip.mp4", "harbour.jpg", "small.jpg"})) << dump;
    EXPECT_TRUE(got.bytes["clip.mp4"] == video);
    EXPECT_EQ(got.headers["clip.mp4"].value("contentType").toString(), "video/mp4");
    const QImage medium = QImage::fromData(got.bytes["harbour.jpg"], "JPEG");
    EXPECT_EQ(medium.size(), QSize(2000, 1333));
    EXPECT_EQ(QImage::fromData(got.bytes["small.jpg"], "JPEG").size(), QSize(1800, 1200)); // already inside
    EXPECT_TRUE(hasCamera(got.bytes["harbour.jpg"]));
    EXPECT_EQ(exifValue(got.bytes["harbour.jpg"], "Exif.Photo.ColorSpace"), "1"); // sRGB, as its profile
    EXPECT_EQ(got.headers["harbour.jpg"].value("title").toString(), "Harbour at dusk");
    EXPECT_EQ(got.headers["harbour.jpg"].value("caption").toString(), "Boats in Lisbon");
    EXPECT_EQ(got.headers["harbour.jpg"].value("keywords").toString(), "boats; harbour");
    const QString lisbonAlbum = got.headers["harbour.jpg"].value("album").toString();
    EXPECT_TRUE(lisbonAlbum.startsWith("/api/v2/album/"));

    // Full size without metadata: the rendering unchanged, nothing of the photo's metadata.
    QDir(uploads).removeRecursively();
    const QJsonObject second =
        publish({photos + "/harbour.jpg"},
                {QJsonObject{{"do", "gallery"}, {"name", "Rome"}}, QJsonObject{{"do", "size"}, {"value", 1}},
                 QJsonObject{{"do", "metadata"}, {"on", false}}, QJsonObject{{"do", "share"}}});
    EXPECT_TRUE(second.value("errors").toArray().isEmpty()) << QJsonDocument(second).toJson().toStdString();
    got = received(uploads);
    ASSERT_TRUE(got.bytes.contains("harbour.jpg"));
    EXPECT_EQ(QImage::fromData(got.bytes["harbour.jpg"], "JPEG").size(), QSize(3000, 2000));
    EXPECT_FALSE(hasCamera(got.bytes["harbour.jpg"]));
    EXPECT_TRUE(got.headers["harbour.jpg"].value("title").toString().isEmpty());

    // A gallery made from the dialog in a folder of the account joins the
    // tree under it, is chosen and takes the upload.
    QDir(uploads).removeRecursively();
    const QJsonObject made =
        publish({photos + "/small.jpg"},
                {QJsonObject{{"do", "createGallery"}, {"name", "Porto"}, {"folder", "Travel"}},
                 QJsonObject{{"do", "shot"}, {"path", shotPath("publish-created-gallery")}},
                 QJsonObject{{"do", "size"}, {"value", 2}}, QJsonObject{{"do", "share"}}});
    const std::string madeDump = QJsonDocument(made).toJson().toStdString();
    const QJsonObject afterCreate = made.value("states").toArray().at(0).toObject();
    const QString porto = QString("  ") + QChar(0x21B3) + "Porto";
    EXPECT_EQ(afterCreate.value("selected").toString(), porto) << madeDump;
    const QJsonArray madeRows = afterCreate.value("rows").toArray();
    const int travelRow = madeRows.toVariantList().indexOf("Travel");
    ASSERT_GE(travelRow, 0) << madeDump;
    EXPECT_TRUE(madeRows.toVariantList().mid(travelRow).contains(porto)) << madeDump;
    EXPECT_TRUE(made.value("errors").toArray().isEmpty()) << madeDump;
    got = received(uploads);
    ASSERT_TRUE(got.bytes.contains("small.jpg")) << madeDump;
    const QString portoAlbum = got.headers["small.jpg"].value("album").toString();
    EXPECT_TRUE(portoAlbum.startsWith("/api/v2/album/"));
    EXPECT_NE(portoAlbum, lisbonAlbum);

    // No network: the warning and no dialog.
    ask("BRPublish.setNetworkUp(false)");
    const QJsonObject offline = publish({photos + "/harbour.jpg"}, {QJsonObject{{"do", "share"}}});
    EXPECT_FALSE(offline.value("dialog").toBool());
    EXPECT_EQ(offline.value("messages").toArray(),
              (QJsonArray{"You do not appear to be connected to the internet."}));
    ask("BRPublish.setNetworkUp(true)");
    // The same with the real check: the service's address does not answer
    // (a stand-in that has gone), asked for the first time.
    {
        QProcess gone;
        const QString closed = startService(gone, {":Family"});
        ASSERT_FALSE(closed.isEmpty());
        gone.kill();
        gone.waitForFinished(5000);
        EXPECT_EQ(ask(QString("BRPublish.configure('%1', 'stubconsumerkey0123456789abcdefg', '%2', '')")
                          .arg(closed, kSecret)),
                  "true");
        const QJsonObject unreachable = publish({photos + "/harbour.jpg"}, {QJsonObject{{"do", "share"}}});
        EXPECT_FALSE(unreachable.value("dialog").toBool());
        EXPECT_EQ(unreachable.value("messages").toArray(),
                  (QJsonArray{"You do not appear to be connected to the internet."}));
    }

    // Publishing stopped while the first of three photos is on its way
    // (the stand-in answers each upload after 1.5 s): that photo is
    // finished and recorded, the other two are never sent, and nothing is
    // reported as failed.
    {
        const QString slowUploads = work.filePath("slow-uploads");
        for (const char* name : {"one", "two", "three"})
            writePhoto(photos + "/" + name + ".jpg", 640, 480);
        QProcess slow;
        const QString at = startService(
            slow, {"--fail", "/upload:slow", "--slow-ms", "1500", "--save-uploads", slowUploads, ":Family"});
        ASSERT_FALSE(at.isEmpty());
        EXPECT_EQ(ask(QString("BRPublish.configure('%1', 'stubconsumerkey0123456789abcdefg', '%2', '')")
                          .arg(at, kSecret)),
                  "true");
        const QJsonObject cancelled = publish(
            {photos + "/one.jpg", photos + "/two.jpg", photos + "/three.jpg"},
            {QJsonObject{{"do", "gallery"}, {"name", "Family"}}, QJsonObject{{"do", "size"}, {"value", 2}},
             QJsonObject{{"do", "share"}}, QJsonObject{{"do", "cancelJob"}, {"afterMs", 500}}});
        const std::string text = QJsonDocument(cancelled).toJson().toStdString();
        EXPECT_TRUE(cancelled.value("ended").toBool()) << text;
        EXPECT_TRUE(cancelled.value("errors").toArray().isEmpty()) << text;
        EXPECT_EQ(received(slowUploads).bytes.keys(), (QStringList{"one.jpg"})) << text;
        EXPECT_EQ(publishedRecord(photos + "/one.jpg").value("records").toArray().size(), 1);
        EXPECT_TRUE(publishedRecord(photos + "/two.jpg").value("records").toArray().isEmpty());
        EXPECT_TRUE(publishedRecord(photos + "/three.jpg").value("records").toArray().isEmpty());
        slow.kill();
        slow.waitForFinished(5000);
    }

    // A service that drops every upload: the first item fails as out of
    // reach and the job stops there.
    QProcess dropping;
    const QString lost = startService(dropping, {"--fail", "/upload:drop", ":Family"});
    ASSERT_FALSE(lost.isEmpty());
    EXPECT_EQ(ask(QString("BRPublish.configure('%1', 'stubconsumerkey0123456789abcdefg', '%2', '')")
                      .arg(lost, kSecret)),
              "true");
    const QJsonObject stopped =
        publish({photos + "/small.jpg", photos + "/clip.mp4", photos + "/harbour.jpg"},
                {QJsonObject{{"do", "gallery"}, {"name", "Family"}},
                 QJsonObject{{"do", "size"}, {"value", 3}}, QJsonObject{{"do", "share"}}});
    EXPECT_EQ(stopped.value("errors").toArray(),
              (QJsonArray{QJsonObject{{"message", "SmugMug is no longer reachable."}, {"code", 1098}}}))
        << QJsonDocument(stopped).toJson().toStdString();
    // The two shares that went through, none of the dropped one.
    EXPECT_EQ(publishedRecord(photos + "/small.jpg").value("records").toArray().size(), 2);

    // A service that refuses the sign-in or fails every upload: each photo
    // fails with the reason in words, and nothing is recorded as published.
    const struct {
        const char* mode;
        int code;
        const char* reason;
    } refusals[] = {
        {"401", 1091, "SmugMug refused the sign-in. Sign out and sign in again."},
        {"500", 1092, "SmugMug could not take the upload. Try again later."},
    };
    for (const auto& refusal : refusals) {
        QProcess failing;
        const QString at = startService(failing, {"--fail", QString("/upload:") + refusal.mode, ":Family"});
        ASSERT_FALSE(at.isEmpty());
        EXPECT_EQ(ask(QString("BRPublish.configure('%1', 'stubconsumerkey0123456789abcdefg', '%2', '')")
                          .arg(at, kSecret)),
                  "true");
        const QJsonObject failed =
            publish({photos + "/fails.jpg", photos + "/clip.mp4"},
                    {QJsonObject{{"do", "gallery"}, {"name", "Family"}},
                     QJsonObject{{"do", "size"}, {"value", 2}}, QJsonObject{{"do", "share"}}});
        const std::string text = QJsonDocument(failed).toJson().toStdString();
        EXPECT_EQ(
            failed.value("errors").toArray(),
            (QJsonArray{QJsonObject{{"message", "Error uploading photo fails.jpg"}, {"code", refusal.code}},
                        QJsonObject{{"message", "Error uploading photo clip.mp4"}, {"code", refusal.code}}}))
            << refusal.mode << text;
        EXPECT_EQ(failed.value("report").toString(),
                  QString("There were 2 errors publishing to SmugMug.\n") + refusal.reason)
            << refusal.mode;
        EXPECT_EQ(publishedRecord(photos + "/fails.jpg").value("service").toInt(), 0) << refusal.mode;
        EXPECT_EQ(publishedRecord(photos + "/clip.mp4").value("records").toArray().size(), 1) << refusal.mode;
        failing.kill();
        failing.waitForFinished(5000);
    }

    // Signing out forgets the sign-in.
    publish({photos + "/small.jpg"}, {QJsonObject{{"do", "signOut"}}, QJsonObject{{"do", "cancel"}}});
    EXPECT_EQ(ask("BRPublish.hasStoredSignIn()"), "false");
    quit(app);
    for (QProcess* p : {&service, &dropping}) {
        p->kill();
        p->waitForFinished(5000);
    }
}
