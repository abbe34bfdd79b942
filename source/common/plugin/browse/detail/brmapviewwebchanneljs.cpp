// Build tool: writes the web channel's page script, which Qt keeps among
// the WebChannel library's resources, to a file, so that the map page can
// load it from its own folder like its other scripts.
//
//   br_mapview_webchannel_js <output file>

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <QWebChannel>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: br_mapview_webchannel_js <output file>\n");
        return 2;
    }
    // A channel object makes sure the library (and its resources) is in.
    QWebChannel channel;
    (void)channel;
    QFile in(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "br_mapview_webchannel_js: Qt's qwebchannel.js resource is missing\n");
        return 1;
    }
    const QByteArray script = in.readAll();
    QSaveFile out(QString::fromLocal8Bit(argv[1]));
    if (script.isEmpty() || !out.open(QIODevice::WriteOnly) || out.write(script) != script.size() ||
        !out.commit()) {
        std::fprintf(stderr, "br_mapview_webchannel_js: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
