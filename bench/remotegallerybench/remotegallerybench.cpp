// Making galleries on the stand-in photo-sharing service on 127.0.0.1:
// VXRemotePublish::createAlbum (its checks, signing, JSON and answer
// parsing) against the same signed POSTs sent with a bare
// QNetworkAccessManager on one kept connection. Prints the median of
// several runs of each and their ratio.
//   remotegallerybench [--galleries 100] [--runs 5]

#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <cstdio>
#include <vector>

#include "benchstats.h"
#include "remote_service_stub.h"
#include "vx/core/VXHandle.h"
#include "vx/framework/VXAuthorize.h"
#include "vx/framework/VXRemoteAlbum.h"
#include "vx/framework/VXRemotePublish.h"
#include "vx/framework/VXRemoteServiceMgr.h"

using scalora_test::RemoteServiceStub;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int galleries = benchstats::argValue(argc, argv, "--galleries", 100);
    const int runs = benchstats::argValue(argc, argv, "--runs", 5);
    std::vector<double> ours, bare;
    for (int run = 0; run < runs; ++run) {
        RemoteServiceStub stub;
        if (!stub.listen()) return 1;
        VXRemoteService service(VXRemoteServiceMgr::kServiceSmugMug);
        service.configure(
            {QUrl(stub.address()), RemoteServiceStub::kConsumerKey, RemoteServiceStub::kConsumerSecret});
        VXRefOwner<VXAuthorize> auth(service.createAuthorize(QStringLiteral("bench")));
        auth->setToken(RemoteServiceStub::kAccessToken, RemoteServiceStub::kAccessSecret);
        VXRefOwner<VXRemotePublish> publish(service.createPublish());
        publish->setAuth(auth);
        QString nick;
        publish->accountNickName(&nick); // the top-level folder, asked once

        auto start = benchstats::Clock::now();
        for (int i = 0; i < galleries; ++i) {
            VXRefOwner<VXRemoteAlbum> album(new VXRemoteAlbum);
            album->setName(QStringLiteral("Ours %1 %2").arg(run).arg(i));
            if (publish->createAlbum(album) != kVXNoErr) {
                std::fprintf(stderr, "gallery %d failed\n", i);
                return 1;
            }
        }
        ours.push_back(benchstats::ms(start));

        QNetworkAccessManager manager;
        const QUrl url(stub.address() + RemoteServiceStub::rootUri() + QStringLiteral("!albums"));
        start = benchstats::Clock::now();
        for (int i = 0; i < galleries; ++i) {
            QNetworkRequest request(url);
            request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
            request.setRawHeader("Accept", "application/json");
            request.setRawHeader("Authorization", auth->authorizationHeader("POST", url));
            const QString name = QStringLiteral("Bare %1 %2").arg(run).arg(i);
            const QJsonObject body{{QStringLiteral("Name"), name},
                                   {QStringLiteral("UrlName"), VXRemotePublish::urlNameFor(name)},
                                   {QStringLiteral("Privacy"), QStringLiteral("Public")}};
            QNetworkReply* reply = manager.post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
            QEventLoop loop;
            QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
            loop.exec();
            if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 201) {
                std::fprintf(stderr, "bare gallery %d failed\n", i);
                return 1;
            }
            reply->deleteLater();
        }
        bare.push_back(benchstats::ms(start));
    }
    const double a = benchstats::median(ours), b = benchstats::median(bare);
    std::printf("%d galleries: createAlbum %.1f ms, bare signed POSTs %.1f ms, ratio %.2f\n", galleries, a, b,
                b > 0 ? a / b : 0.0);
    return 0;
}
