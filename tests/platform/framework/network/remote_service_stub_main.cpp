// The stand-in photo-sharing service as a program, for trying the
// application by hand: listens on 127.0.0.1 (the port given, or any) with
// the folders named on the command line, prints its address and the
// settings that point the application at it, and answers until killed.
// Galleries are named "Folder/Sub:Gallery" (":Gallery" at the top level);
// --fail PATH-PART:MODE makes requests to a path fail (401, 500, drop,
// hang, 413, slow; --slow-ms N how long slow is), --fail-upload NAME answers that file's upload with 500,
// and --save-uploads DIR writes each upload's bytes and a
// JSON file of its headers there.
//   remote-service-stub [--port N] [--name-in-use] [--fail part:mode] [--slow-ms N] [--save-uploads DIR]
//                       [Folder/Sub | Folder/Sub:Gallery ...]

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QTimer>

#include <cstdio>

#include "remote_service_stub.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    scalora_test::RemoteServiceStub stub;
    quint16 port = 0;
    QString saveTo;
    QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--port") && i + 1 < args.size()) {
            port = quint16(args[++i].toUInt());
        } else if (args[i] == QLatin1String("--name-in-use")) {
            stub.setCreateMode(scalora_test::RemoteServiceStub::Mode::NameInUse);
        } else if (args[i] == QLatin1String("--fail") && i + 1 < args.size()) {
            using Mode = scalora_test::RemoteServiceStub::Mode;
            const QString rule = args[++i];
            const QString mode = rule.section(QLatin1Char(':'), -1);
            const Mode m = mode == QLatin1String("401")    ? Mode::Unauthorized
                           : mode == QLatin1String("drop") ? Mode::Drop
                           : mode == QLatin1String("hang") ? Mode::Hang
                           : mode == QLatin1String("413")  ? Mode::TooLarge
                           : mode == QLatin1String("slow") ? Mode::Slow
                                                           : Mode::ServerError;
            stub.failRequests(rule.section(QLatin1Char(':'), 0, -2).toUtf8(), m);
        } else if (args[i] == QLatin1String("--fail-upload") && i + 1 < args.size()) {
            // --fail-upload NAME: that file's upload answers 500.
            stub.failUploadsNamed(args[++i], scalora_test::RemoteServiceStub::Mode::ServerError);
        } else if (args[i] == QLatin1String("--slow-ms") && i + 1 < args.size()) {
            // How long a "slow" answer waits (200 ms unless given).
            stub.setSlowMs(args[++i].toInt());
        } else if (args[i] == QLatin1String("--save-uploads") && i + 1 < args.size()) {
            saveTo = args[++i];
        } else if (args[i].contains(QLatin1Char(':'))) {
            stub.addAlbum(args[i].section(QLatin1Char(':'), 0, 0), args[i].section(QLatin1Char(':'), 1));
        } else {
            stub.addFolder(args[i]);
        }
    }
    if (!stub.listen(port)) {
        std::fprintf(stderr, "remote-service-stub: cannot listen on 127.0.0.1:%u\n", unsigned(port));
        return 1;
    }
    std::printf("address %s\nkey %s\naccess-token %s\n", stub.address().toUtf8().constData(),
                scalora_test::RemoteServiceStub::kConsumerKey, scalora_test::RemoteServiceStub::kAccessToken);
    std::fflush(stdout);
    // Uploads are written out as they arrive, for whoever checks them by hand.
    int saved = 0;
    QTimer poll;
    if (!saveTo.isEmpty()) {
        QDir().mkpath(saveTo);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            const auto uploads = stub.uploads();
            if (saved < uploads.size()) QDir().mkpath(saveTo);
            for (; saved < uploads.size(); ++saved) {
                const auto& upload = uploads[saved];
                const QString base = QDir(saveTo).filePath(QStringLiteral("%1-%2").arg(saved + 1).arg(
                    QString(upload.fileName).replace(QLatin1Char('/'), QLatin1Char('_'))));
                QFile bytes(base);
                if (bytes.open(QIODevice::WriteOnly)) bytes.write(upload.bytes);
                QFile headers(base + QStringLiteral(".json"));
                if (headers.open(QIODevice::WriteOnly))
                    headers.write(QJsonDocument(QJsonObject{{QStringLiteral("album"), upload.albumUri},
                                                            {QStringLiteral("fileName"), upload.fileName},
                                                            {QStringLiteral("title"), upload.title},
                                                            {QStringLiteral("caption"), upload.caption},
                                                            {QStringLiteral("keywords"), upload.keywords},
                                                            {QStringLiteral("contentType"),
                                                             QString::fromUtf8(upload.contentType)}})
                                      .toJson());
            }
        });
        poll.start(100);
    }
    return app.exec();
}
