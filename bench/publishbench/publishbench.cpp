// Publishing against the stand-in photo-sharing service on 127.0.0.1:
//  - upload: VXRemotePublish::uploadFile (checksum read, signing, the file
//    streamed from the disk, the answer parsed) against a plain VXHttp POST
//    of the same bytes held in memory;
//  - tree: the gallery list and one node chain per gallery merged into the
//    tree (BRPublishDlg::buildTreeFromAlbums) against as many bare signed
//    GETs of the same addresses.
// Prints the median of several runs of each and their ratio.
//   publishbench [--megabytes 64] [--galleries 500] [--runs 5]

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

#include "benchstats.h"
#include "brpublishdlg.h"
#include "remote_service_stub.h"
#include "vx/core/VXHandle.h"
#include "vx/framework/VXAuthorize.h"
#include "vx/framework/VXHttp.h"
#include "vx/framework/VXRemoteAlbum.h"
#include "vx/framework/VXRemotePublish.h"
#include "vx/framework/VXRemoteServiceMgr.h"

using scalora_test::RemoteServiceStub;

namespace {

struct Service {
    RemoteServiceStub stub;
    VXRemoteService service{VXRemoteServiceMgr::kServiceSmugMug};
    VXRefOwner<VXAuthorize> auth;
    VXRefOwner<VXRemotePublish> publish;
    bool start() {
        if (!stub.listen()) return false;
        service.configure(
            {QUrl(stub.address()), RemoteServiceStub::kConsumerKey, RemoteServiceStub::kConsumerSecret});
        auth.reset(service.createAuthorize(QStringLiteral("bench")));
        auth->setToken(RemoteServiceStub::kAccessToken, RemoteServiceStub::kAccessSecret);
        publish.reset(service.createPublish());
        publish->setAuth(auth);
        QString nick;
        return publish->accountNickName(&nick) == kVXNoErr;
    }
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int megabytes = benchstats::argValue(argc, argv, "--megabytes", 64);
    const int galleries = benchstats::argValue(argc, argv, "--galleries", 500);
    const int runs = benchstats::argValue(argc, argv, "--runs", 5);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("upload.jpg"));
    QByteArray bytes(megabytes * 1024 * 1024, Qt::Uninitialized);
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char((i * 2654435761u) >> 24);
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) return 1;
    }

    std::vector<double> upload, post, tree, gets;
    for (int run = 0; run < runs; ++run) {
        Service s;
        if (!s.start()) return 1;
        const QString id = s.stub.addAlbum(QString(), QStringLiteral("Bench"));
        QList<VXRemoteAlbum*> listed;
        if (s.publish->listAlbums(&listed) || listed.isEmpty()) return 1;
        VXRefOwner<VXRemoteAlbum> album(listed.takeFirst());
        auto start = benchstats::Clock::now();
        if (s.publish->uploadFile(path, QStringLiteral("upload.jpg"), nullptr, album, nullptr)) {
            std::fprintf(stderr, "upload failed\n");
            return 1;
        }
        upload.push_back(benchstats::ms(start));

        VXHttp http;
        const QUrl url(s.stub.address() + QStringLiteral("/upload"));
        http.setUrl(url);
        http.setMaxBodyBytes(1 << 20);
        start = benchstats::Clock::now();
        http.setHeader("Authorization", s.auth->authorizationHeader("POST", url));
        http.setHeader("X-Smug-AlbumUri", album->uri().toUtf8());
        http.setHeader("Content-MD5", QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
        if (http.post(bytes, "image/jpeg") || http.httpResultCode() != 200) {
            std::fprintf(stderr, "plain POST failed\n");
            return 1;
        }
        post.push_back(benchstats::ms(start));
    }
    for (int run = 0; run < runs; ++run) {
        Service s;
        if (!s.start()) return 1;
        for (int i = 0; i < galleries; ++i)
            s.stub.addAlbum(QStringLiteral("Folder %1/Sub %2").arg(i % 25).arg(i % 5),
                            QStringLiteral("Gallery %1").arg(i));
        auto start = benchstats::Clock::now();
        QList<VXRemoteAlbum*> albums;
        if (s.publish->listAlbums(&albums)) return 1;
        BRSmugMugNode* root = nullptr;
        const VXResult built = BRPublishDlg::buildTreeFromAlbums(s.publish, albums, &root, nullptr);
        tree.push_back(benchstats::ms(start));
        VXRefOwner<BRSmugMugNode> owned(root);
        if (built || owned->children().size() != 25) {
            std::fprintf(stderr, "tree failed (%d)\n", built);
            return 1;
        }
        VXHttp http;
        start = benchstats::Clock::now();
        for (int i = 0; i <= albums.size(); ++i) {
            const QUrl url(s.stub.address() + (i == 0 ? QStringLiteral("/api/v2/user/tester!albums")
                                                      : albums[i - 1]->endpoint(QStringLiteral("Node")) +
                                                            QStringLiteral("!parents")));
            http.setUrl(url);
            http.setHeader("Authorization", s.auth->authorizationHeader("GET", url));
            if (http.get() || http.httpResultCode() != 200) {
                std::fprintf(stderr, "bare GET %d failed\n", i);
                return 1;
            }
        }
        gets.push_back(benchstats::ms(start));
        for (VXRemoteAlbum* a : albums)
            a->Release();
    }
    const double u = benchstats::median(upload), p = benchstats::median(post);
    const double t = benchstats::median(tree), g = benchstats::median(gets);
    std::printf("%d MB upload: uploadFile %.1f ms, plain POST %.1f ms, ratio %.2f\n", megabytes, u, p,
                p > 0 ? u / p : 0);
    std::printf("%d galleries: list + tree %.1f ms, %d bare GETs %.1f ms, ratio %.2f\n", galleries, t,
                galleries + 1, g, g > 0 ? t / g : 0);
    return 0;
}
