// The stand-in photo-sharing service as a program, for trying the
// application by hand: listens on 127.0.0.1 (the port given, or any) with
// the folders named on the command line, prints its address and the
// settings that point the application at it, and answers until killed.
//   remote-service-stub [--port N] [--name-in-use] [Folder/Sub ...]

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

#include "remote_service_stub.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    scalora_test::RemoteServiceStub stub;
    quint16 port = 0;
    QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--port") && i + 1 < args.size()) {
            port = quint16(args[++i].toUInt());
        } else if (args[i] == QLatin1String("--name-in-use")) {
            stub.setCreateMode(scalora_test::RemoteServiceStub::Mode::NameInUse);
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
    return app.exec();
}
