// Publishing against the stand-in photo-sharing service on 127.0.0.1:
//  - upload: VXRemotePublish::uploadFile (checksum read, signing, the file
//    streamed from the disk, the answer parsed) against a plain VXHttp POST
//    of the same bytes held in memory;
//  - tree: the gallery list and one node chain per gallery merged into the
//    tree (BRPublishDlg::buildTreeFromAlbums) against as many bare signed
//    GETs of the same addresses;
//  - render: a catalogued photo of --mp megapixels rendered for the upload
//    at Medium and at Large (BRPublishJob::renderForUpload: the catalog's
//    settings looked up and applied, fitted, sRGB, JPEG) against a bare
//    decode, the same smooth resize and a JPEG encode with our image layers.
// Prints the median of several runs of each and their ratio.
//   publishbench [--megabytes 64] [--galleries 500] [--mp 24] [--runs 9]

#include <QApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <vector>

#include "benchphoto.h"
#include "benchstats.h"
#include "brpublishdlg.h"
#include "brpublishjob.h"
#include "brpublishparams.h"
#include "catalog_fixture.h"
#include "remote_service_stub.h"
#include "vx/core/VXHandle.h"
#include "vx/document/VXDoc.h"
#include "vx/document/VXLayer.h"
#include "vx/framework/VXAuthorize.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXHttp.h"
#include "vx/framework/VXRemoteAlbum.h"
#include "vx/framework/VXRemotePublish.h"
#include "vx/framework/VXRemoteServiceMgr.h"
#include "vx/imageformats/VXImageFormat.h"
#include "vx/imaging/VXImage.h"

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

// Decode, fit into `limit` with the smooth resize, encode as JPEG.
bool bareRender(const QString& src, int32_t limit, int32_t quality, const QString& dst) {
    VXImageFormatOptionsOwner options;
    VXImageFormatOptionsCreate(options.out());
    VXDocOwner doc;
    if (VXImageFormatCreateDocFromFile(QFile::encodeName(src).constData(), options.get(), nullptr, doc.out()))
        return false;
    VXImageRef image = VXDocGetCompositeOrFirstLayerImage(doc.get());
    if (!image) return false;
    const VXRect b = VXImageGetBounds(image);
    const double scale = std::min(double(limit) / b.width, double(limit) / b.height);
    const VXRect target{0, 0, int32_t(std::lround(b.width * scale)), int32_t(std::lround(b.height * scale))};
    VXImageOwner fitted;
    if (VXImageCreateWithParams2(target, 8, VXImageGetNumPlanes(image), VXImageGetColorSpaceType(image), 0,
                                 kVXImageInterleaved, fitted.out()) ||
        VXImageBlit(image, b, fitted.get(), target, kVXBlitSmooth))
        return false;
    VXDocOwner out(
        VXDocCreateWithParams(target, kVXColorSpaceRGB, 8, VXImageGetNumPlanes(fitted.get()), 1, 72, 72));
    VXLayerRef layer = VXDocAddLayerParams(out.get(), "photo", target, 1, 0, 0, -1);
    VXLayerSetImage(layer, fitted.get());
    VXDocSetCompositeImage(out.get(), fitted.get());
    VXImageFormatOptionsSetJpegQuality(options.get(), quality);
    return VXImageFormatSaveDoc(QFile::encodeName(dst).constData(), kVXImageFormatJPEG, options.get(),
                                out.get(), nullptr) == kVXNoErr;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int megapixels = benchstats::argValue(argc, argv, "--mp", 24);
    const int megabytes = benchstats::argValue(argc, argv, "--megabytes", 64);
    const int galleries = benchstats::argValue(argc, argv, "--galleries", 500);
    const int runs = benchstats::argValue(argc, argv, "--runs", 9);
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
        auto ours = [&] {
            const auto start = benchstats::Clock::now();
            if (s.publish->uploadFile(path, QStringLiteral("upload.jpg"), nullptr, album, nullptr))
                return false;
            upload.push_back(benchstats::ms(start));
            return true;
        };
        VXHttp http;
        const QUrl url(s.stub.address() + QStringLiteral("/upload"));
        http.setUrl(url);
        http.setMaxBodyBytes(1 << 20);
        auto plain = [&] {
            const auto start = benchstats::Clock::now();
            http.clearHeaders();
            http.setHeader("Authorization", s.auth->authorizationHeader("POST", url));
            http.setHeader("X-Smug-AlbumUri", album->uri().toUtf8());
            http.setHeader("Content-MD5", QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
            if (http.post(bytes, "image/jpeg") || http.httpResultCode() != 200) return false;
            post.push_back(benchstats::ms(start));
            return true;
        };
        // Each goes first in every other run: neither gains from the other
        // having warmed the connection or the caches.
        const bool oursFirst = run % 2 == 0;
        if (!(oursFirst ? ours() : plain()) || !(oursFirst ? plain() : ours())) {
            std::fprintf(stderr, "an upload failed\n");
            return 1;
        }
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
    // Rendering for the upload against the bare road.
    struct RenderRow {
        const char* name;
        int32_t size;
        std::vector<double> ours, bare;
    } renders[] = {{"Medium", BRPublishParams::kSizeMedium, {}, {}},
                   {"Large", BRPublishParams::kSizeLarge, {}, {}}};
    {
        const QString photo = dir.filePath(QStringLiteral("photo.jpg"));
        int32_t w = 0, h = 0;
        benchphoto::sizeForMegapixels(megapixels, &w, &h);
        if (!benchphoto::writeJpeg(photo, w, h)) return 1;
        if (scalora_test::startSharedCatalog(dir.filePath(QStringLiteral("store")))) return 1;
        VXExploreService* catalog = VXExploreService::sharedInstance();
        bool found = false;
        VXExploreKey key;
        VXExploreBaseItem* item = nullptr;
        if (catalog->discoverPhoto(VXQtPath(photo), &found) || !found ||
            catalog->keyFromPath(VXQtPath(photo), &key) || catalog->readCopy(key, 0, &item) || !item)
            return 1;
        VXRefOwner<VXExploreBaseItem> owned(item);
        const QString out = dir.filePath(QStringLiteral("rendered.jpg"));
        for (int run = 0; run < runs; ++run)
            for (RenderRow& row : renders) {
                VXRefOwner<BRPublishParams> params(new BRPublishParams());
                params->photoSize = row.size;
                VXRefOwner<BRPublishJob> job(new BRPublishJob());
                job->setParams(params);
                const int32_t limit = BRPublishParams::longSideLimit(row.size);
                auto timeOurs = [&] {
                    const auto start = benchstats::Clock::now();
                    const VXResult made = job->renderForUpload(item, out);
                    row.ours.push_back(benchstats::ms(start));
                    return made == kVXNoErr;
                };
                auto timeBare = [&] {
                    const auto start = benchstats::Clock::now();
                    const bool made = bareRender(photo, limit, BRPublishJob::kJpegQuality, out);
                    row.bare.push_back(benchstats::ms(start));
                    return made;
                };
                const bool oursFirst = run % 2 == 0;
                if (!(oursFirst ? timeOurs() : timeBare()) || !(oursFirst ? timeBare() : timeOurs())) {
                    std::fprintf(stderr, "rendering at %s failed\n", row.name);
                    return 1;
                }
            }
        catalog->shutdown();
        VXExploreService::setSharedInstance(nullptr);
    }
    for (const RenderRow& row : renders) {
        const double o = benchstats::median(row.ours), b = benchstats::median(row.bare);
        std::printf(
            "%d MP photo rendered at %s: renderForUpload %.1f ms, bare decode + resize + encode %.1f ms, "
            "ratio %.2f\n",
            megapixels, row.name, o, b, b > 0 ? o / b : 0);
    }

    const double u = benchstats::median(upload), p = benchstats::median(post);
    const double t = benchstats::median(tree), g = benchstats::median(gets);
    std::printf("%d MB upload: uploadFile %.1f ms, plain POST %.1f ms, ratio %.2f\n", megabytes, u, p,
                p > 0 ? u / p : 0);
    std::printf("%d galleries: list + tree %.1f ms, %d bare GETs %.1f ms, ratio %.2f\n", galleries, t,
                galleries + 1, g, g > 0 ? t / g : 0);
    return 0;
}
