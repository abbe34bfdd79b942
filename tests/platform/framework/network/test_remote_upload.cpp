// The photo-sharing client's gallery list and uploads against the stand-in
// service: paged galleries with their identifiers, uploads that arrive byte
// for byte with their headers (streamed from the disk), an upload host of
// its own that is checked like the service's address, and the answers that
// fail an upload.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include "remote_service_stub.h"
#include "vx/framework/VXAuthorize.h"
#include "vx/framework/VXRemoteAlbum.h"
#include "vx/framework/VXRemotePublish.h"
#include "vx/framework/VXRemoteServiceMgr.h"

using scalora_test::RemoteServiceStub;

namespace {

// The application object is made once and never deleted. QCoreApplication keeps a reference to
// argc and uses argv for its whole life, so both are static rather than locals.
void ensureUploadApp() {
    static int argc = 1;
    static char name[] = "vx_fw_remote_upload_tests";
    static char* argv[] = {name, nullptr};
    // SetUp calls this before each test, and Qt allows only one application object per process, so
    // an existing one is kept.
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
}

// Googletest builds a new fixture for each test, so galleries, recorded uploads, failure modes and
// temporary files don't carry over from one test to the next.
class RemoteUploadTest : public ::testing::Test {
protected:
    void SetUp() override {
        ensureUploadApp();
        // The stub has to listen before publisher() runs, because its address goes into the
        // service's configuration there.
        ASSERT_TRUE(stub.listen());
        ASSERT_TRUE(dir.isValid());
    }
    // Makes a publisher that is already signed in: the access token is set directly, with no
    // authorization exchange. Each call configures the shared service again, so a test can switch
    // upload addresses by calling it once more. With the default empty address, uploads go to the
    // stub that also lists the galleries.
    VXRefOwner<VXRemotePublish> publisher(const QUrl& uploadAddress = QUrl()) {
        VXRemoteServiceConfig config{QUrl(stub.address()), RemoteServiceStub::kConsumerKey,
                                     RemoteServiceStub::kConsumerSecret, uploadAddress};
        service.configure(config);
        VXRefOwner<VXAuthorize> auth(service.createAuthorize(QStringLiteral("id-1")));
        auth->setToken(RemoteServiceStub::kAccessToken, RemoteServiceStub::kAccessSecret);
        VXRefOwner<VXRemotePublish> publish(service.createPublish());
        publish->setAuth(auth);
        publish->setTimeout(5000);
        return publish;
    }
    // The stand-in's gallery as the client knows it.
    VXRefOwner<VXRemoteAlbum> listedAlbum(VXRemotePublish* publish) {
        QList<VXRemoteAlbum*> albums;
        // EXPECT rather than ASSERT: googletest's fatal assertions return without a value, which a
        // function with a result can't do.
        EXPECT_EQ(publish->listAlbums(&albums), kVXNoErr);
        // value(0) gives null for an empty list, where indexing would be out of range. The owner
        // takes over the first entry's reference; the loop therefore starts at 1 and gives back
        // the others.
        VXRefOwner<VXRemoteAlbum> first(albums.value(0));
        for (int i = 1; i < albums.size(); ++i)
            albums[i]->Release();
        return first;
    }
    QString writeFile(const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        // The file is closed, and its buffered bytes written out, when this object goes out of
        // scope on return, so an upload of the returned path finds the whole content.
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    // Gives the same bytes on every run. Since i * 131 alone repeats every 256 bytes, i / 977
    // shifts the pattern by one every 977 bytes: byte 977 is 244 instead of 243. The whole then
    // repeats only after 977 * 256 = 250112 bytes, so swapped or repeated buffers of usual sizes
    // show up in a comparison. Sizes above about 16 million would overflow the int product.
    static QByteArray someBytes(int size) {
        QByteArray bytes(size, Qt::Uninitialized);
        for (int i = 0; i < size; ++i)
            bytes[i] = char((i * 131 + i / 977) & 0xff);
        return bytes;
    }

    RemoteServiceStub stub;
    QTemporaryDir dir;
    VXRemoteService service{VXRemoteServiceMgr::kServiceSmugMug};
};

} // namespace

TEST_F(RemoteUploadTest, GalleriesAreListedAcrossPagesWithTheirIdentifiers) {
    stub.addAlbum(QStringLiteral("Travel/Italy"), QStringLiteral("Rome"), QStringLiteral("Private"));
    stub.addAlbum(QString(), QStringLiteral("Family"));
    stub.addAlbum(QStringLiteral("Travel"), QStringLiteral("Lisbon"));
    // Three galleries at two to a page need a second request, which has to bring the last one.
    stub.setAlbumPageSize(2);
    auto publish = publisher();
    QList<VXRemoteAlbum*> albums;
    ASSERT_EQ(publish->listAlbums(&albums), kVXNoErr);
    QStringList names;
    for (int i = 0; i < albums.size(); ++i) {
        names << albums[i]->name();
        // The same index is used on both sides, so this also checks that the order holds across
        // the page boundary.
        EXPECT_EQ(albums[i]->nodeID(), stub.albums()[i].nodeId);
        EXPECT_EQ(albums[i]->endpoint(QStringLiteral("Node")),
                  QStringLiteral("/api/v2/node/") + albums[i]->nodeID());
        EXPECT_EQ(albums[i]->privacy(), stub.albums()[i].privacy);
        EXPECT_FALSE(albums[i]->webUri().isEmpty());
        // Each listed album carries a reference that the caller gives back; the name was copied
        // out before.
        albums[i]->Release();
    }
    EXPECT_EQ(names, (QStringList{"Rome", "Family", "Lisbon"}));
    EXPECT_TRUE(stub.allSigned());
}

TEST_F(RemoteUploadTest, AFailedOrBrokenGalleryListGivesItsCodeAndNoAlbums) {
    struct Case {
        RemoteServiceStub::Mode mode;
        VXResult code;
    } cases[] = {
        {RemoteServiceStub::Mode::Unauthorized, kVXErrRemoteUnauthorized},
        {RemoteServiceStub::Mode::ServerError, kVXErrRemoteServerError},
        {RemoteServiceStub::Mode::Malformed, kVXErrRemoteBadAnswer},
        {RemoteServiceStub::Mode::DeeplyNested, kVXErrRemoteBadAnswer},
        {RemoteServiceStub::Mode::Huge, kVXErrUnreadable},
        {RemoteServiceStub::Mode::Drop, kVXErrUnreadable},
    };
    // With a gallery present, an empty list below comes from the failure and not from an empty
    // service.
    stub.addAlbum(QString(), QStringLiteral("Family"));
    auto publish = publisher();
    for (const Case& c : cases) {
        // Every request of the case (the network stack sends a request
        // again once when a kept connection drops).
        stub.failRequests("!albums", c.mode);
        QList<VXRemoteAlbum*> albums;
        EXPECT_EQ(publish->listAlbums(&albums), c.code) << int(c.mode);
        // A failed listing hands over no references, so there is nothing to release here.
        EXPECT_TRUE(albums.isEmpty());
        stub.clearFailures();
    }
}

TEST_F(RemoteUploadTest, AnUploadArrivesByteForByteWithItsNameAndMetadata) {
    stub.addAlbum(QString(), QStringLiteral("Family"));
    auto publish = publisher();
    auto album = listedAlbum(publish);
    // Fatal, because the checks below read the album's address through this pointer.
    ASSERT_TRUE(album);
    // Larger than any buffer of the way, and not a multiple of one.
    const QByteArray bytes = someBytes(3 * 1024 * 1024 + 17);
    const QString path = writeFile(QStringLiteral("IMG_0001.jpg"), bytes);
    // Line breaks would end a header and start another one of the caller's choosing.
    VXRemoteUploadMetadata metadata{QStringLiteral("Beach\r\nX-Smug-AlbumUri: /api/v2/album/evil"),
                                    QStringLiteral("Été à Nice"),
                                    {QStringLiteral("sea"), QStringLiteral("sun")}};
    VXRemoteUploadResult result;
    ASSERT_EQ(publish->uploadFile(path, QStringLiteral("IMG_0001.jpg"), &metadata, album, &result), kVXNoErr);
    ASSERT_EQ(stub.uploads().size(), 1);
    const RemoteServiceStub::Upload upload = stub.uploads().first();
    // Compared inside EXPECT_TRUE so that a mismatch doesn't print two arrays of 3 MB each.
    EXPECT_TRUE(upload.bytes == bytes);
    EXPECT_EQ(upload.fileName, QStringLiteral("IMG_0001.jpg"));
    // Also shows that the album header hidden in the title did not replace the real one.
    EXPECT_EQ(upload.albumUri, album->uri());
    // The CR LF pair became a single space, so the rest stays ordinary title text.
    EXPECT_EQ(upload.title, QStringLiteral("Beach X-Smug-AlbumUri: /api/v2/album/evil"));
    EXPECT_EQ(upload.caption, QStringLiteral("Été à Nice"));
    EXPECT_EQ(upload.keywords, QStringLiteral("sea; sun"));
    EXPECT_EQ(upload.contentType, QByteArray("image/jpeg"));
    EXPECT_FALSE(result.imageUri.isEmpty());
    EXPECT_TRUE(result.webUrl.startsWith(album->webUri()));
    EXPECT_TRUE(stub.allSigned());

    // Without metadata nothing of it is sent.
    ASSERT_EQ(publish->uploadFile(path, QStringLiteral("clip.mp4"), nullptr, album, &result), kVXNoErr);
    const RemoteServiceStub::Upload second = stub.uploads().last();
    EXPECT_TRUE(second.title.isEmpty() && second.caption.isEmpty() && second.keywords.isEmpty());
    // The same .jpg path was sent both times; only the name passed along changed. The content type
    // therefore follows that name, not the path or the bytes.
    EXPECT_EQ(second.contentType, QByteArray("video/mp4"));
}

TEST_F(RemoteUploadTest, UploadsGoToTheirOwnHostOnlyWhenItIsSafe) {
    RemoteServiceStub uploads;
    ASSERT_TRUE(uploads.listen());
    stub.addAlbum(QString(), QStringLiteral("Family"));
    // The upload host knows the gallery too (it is the same service).
    uploads.addAlbum(QString(), QStringLiteral("Family"));
    const QString path = writeFile(QStringLiteral("a.jpg"), someBytes(1000));
    {
        auto publish = publisher(QUrl(uploads.address() + QStringLiteral("/upload")));
        auto album = listedAlbum(publish);
        ASSERT_EQ(publish->uploadFile(path, QStringLiteral("a.jpg"), nullptr, album, nullptr), kVXNoErr);
        EXPECT_EQ(uploads.uploads().size(), 1);
        EXPECT_TRUE(stub.uploads().isEmpty());
        EXPECT_TRUE(uploads.allSigned());
    }
    // Plain HTTP elsewhere, a name for loopback, another scheme: nothing is sent.
    for (const char* address :
         {"http://upload.example.com/", "http://localhost:1/upload", "ftp://127.0.0.1/"}) {
        auto publish = publisher(QUrl(QString::fromLatin1(address)));
        // Listing still works with a refused upload address, since it goes to the service's own
        // address; the refusal comes from uploadFile.
        auto album = listedAlbum(publish);
        uploads.clearRecords();
        EXPECT_EQ(publish->uploadFile(path, QStringLiteral("a.jpg"), nullptr, album, nullptr),
                  kVXErrInsecureConnection)
            << address;
        EXPECT_TRUE(uploads.requests().isEmpty());
    }
    // This is still the upload of the first block: clearRecords() empties the request log but
    // leaves the stored uploads.
    EXPECT_EQ(uploads.uploads().size(), 1);
}

TEST_F(RemoteUploadTest, AFailedUploadGivesItsCode) {
    stub.addAlbum(QString(), QStringLiteral("Family"));
    auto publish = publisher();
    // Listed once, before a failure is set, and used again for every case.
    auto album = listedAlbum(publish);
    const QString path = writeFile(QStringLiteral("a.jpg"), someBytes(5000));
    struct Case {
        RemoteServiceStub::Mode mode;
        VXResult code;
    } cases[] = {
        {RemoteServiceStub::Mode::Unauthorized, kVXErrRemoteUnauthorized},
        {RemoteServiceStub::Mode::ServerError, kVXErrRemoteServerError},
        {RemoteServiceStub::Mode::TooLarge, kVXErrRemoteTooLarge},
        {RemoteServiceStub::Mode::MissingFields, kVXErrRemoteBadAnswer}, // no "stat"
        {RemoteServiceStub::Mode::Malformed, kVXErrRemoteBadAnswer},
        {RemoteServiceStub::Mode::Drop, kVXErrRemoteUnreachable},
    };
    for (const Case& c : cases) {
        stub.failRequests("/upload", c.mode);
        VXRemoteUploadResult result;
        // A dropped connection gives kVXErrRemoteUnreachable here, while the gallery list reports
        // it as kVXErrUnreadable.
        EXPECT_EQ(publish->uploadFile(path, QStringLiteral("a.jpg"), nullptr, album, &result), c.code)
            << int(c.mode);
        EXPECT_TRUE(result.imageUri.isEmpty());
        stub.clearFailures();
    }
    // The service's own size limit.
    stub.setMaxUploadBytes(100);
    EXPECT_EQ(publish->uploadFile(path, QStringLiteral("a.jpg"), nullptr, album, nullptr),
              kVXErrRemoteTooLarge);
    // Covers all the cases above: none of the failed uploads was stored.
    EXPECT_TRUE(stub.uploads().isEmpty());
    // A file that is not there, and a gallery without its address, send nothing.
    stub.clearRecords();
    EXPECT_EQ(publish->uploadFile(dir.filePath(QStringLiteral("gone.mp4")), QStringLiteral("gone.mp4"),
                                  nullptr, album, nullptr),
              kVXErrUnreadable);
    // A default-constructed album was never filled from a listing, so uploadFile turns it down as
    // a bad argument before any request.
    VXRefOwner<VXRemoteAlbum> unmade(new VXRemoteAlbum);
    EXPECT_EQ(publish->uploadFile(path, QStringLiteral("a.jpg"), nullptr, unmade, nullptr),
              kVXErrBadArgument);
    EXPECT_TRUE(stub.requests().isEmpty());
}

// Works on the authorization object alone, without the fixture or a stub.
TEST(RemoteAuthorizeCheck, SignsOnlyWithTheApplicationsIdentityAndAToken) {
    struct Case {
        const char* key;
        const char* secret;
        bool token;
        VXResult code;
    } cases[] = {
        {"key", "secret", true, kVXNoErr},
        {"key", "secret", false, kVXErrNullObject},
        {"", "secret", true, kVXErrNullObject},
        {"key", "", true, kVXErrNullObject},
    };
    for (const Case& c : cases) {
        VXRefOwner<VXAuthorize> auth(new VXAuthorize(QUrl(QStringLiteral("https://api.example.com"))));
        auth->initialize(c.key, c.secret, QStringLiteral("id"), QString());
        // Without this call the object has its key and secret but no token, and check() answers
        // kVXErrNullObject.
        if (c.token) auth->setToken("t", "ts");
        EXPECT_EQ(auth->check(), c.code) << c.key << "/" << c.secret << "/" << c.token;
    }
}
