// The remote photo-sharing service's client against the stand-in service on
// 127.0.0.1: OAuth 1.0a signatures checked against RFC 5849's worked
// examples and by the stand-in's own implementation, the three sign-in
// steps, folder lists with paging, gallery creation in a folder or at the top
// level and every kind of answer the service (or a broken network) gives.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>

#include "log_capture.h"
#include "remote_service_stub.h"
#include "vx/framework/VXAuthorize.h"
#include "vx/framework/VXRemoteAlbum.h"
#include "vx/framework/VXRemoteContainer.h"
#include "vx/framework/VXRemotePublish.h"
#include "vx/framework/VXRemoteServiceMgr.h"

using scalora_test::RemoteServiceStub;

namespace {

// Checks the remote service's client from two sides: the VXResult it returns and what
// RemoteServiceStub recorded of requests, signatures and albums. The signature tests need no
// server and compare VXAuthorize's output with fixed strings. The RemoteTest fixture starts a stub
// and configures a service with its address; signedIn() and publisher() build on that, so most
// tests begin with a valid token. ensureRemoteApp() has to run before the stub listens. Failures
// are provoked through the stub's modes, a wrong secret, a missing sign-in or an address the
// client must refuse.
void ensureRemoteApp() {
    static int argc = 1;
    static char name[] = "vx_fw_remote_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
}

// Lets the compiler deduce T when a raw pointer from new or a create call goes into a VXRefOwner.
// Pointers that don't go through here, such as those from listContainers, are released by hand.
template <typename T> VXRefOwner<T> ownedRemote(T* object) {
    return VXRefOwner<T>(object);
}

// GoogleTest makes a new fixture object for each test, so folders, albums and modes set on one
// stub don't reach the next test.
class RemoteTest : public ::testing::Test {
protected:
    void SetUp() override {
        ensureRemoteApp();
        // Has to come before configure(), which takes the stub's address. If it fails, the fatal
        // assertion in SetUp() keeps the test body from running.
        ASSERT_TRUE(stub.listen());
        service.configure(
            {QUrl(stub.address()), RemoteServiceStub::kConsumerKey, RemoteServiceStub::kConsumerSecret});
    }
    // An authorisation signed in with the stand-in's access token.
    VXRefOwner<VXAuthorize> signedIn() {
        auto auth = ownedRemote(service.createAuthorize(QStringLiteral("id-1")));
        // Puts the access token in directly, so tests about other things needn't go through the
        // three sign-in steps.
        auth->setToken(RemoteServiceStub::kAccessToken, RemoteServiceStub::kAccessSecret);
        return auth;
    }
    VXRefOwner<VXRemotePublish> publisher() {
        auto publish = ownedRemote(service.createPublish());
        auto auth = signedIn();
        // auth goes out of scope when this method returns, so the tests rely on the publish object
        // keeping its own reference to it.
        publish->setAuth(auth);
        // Milliseconds; a test that waits for a timeout sets a shorter one afterwards.
        publish->setTimeout(5000);
        return publish;
    }

    RemoteServiceStub stub;
    // Declared after stub and therefore destroyed before it.
    VXRemoteService service{VXRemoteServiceMgr::kServiceSmugMug};
};

} // namespace

TEST(RemoteSignature, MatchesTheWorkedExamplesOfRfc5849) {
    // Section 3.4.1.1: query, form body and oauth parameters, repeated
    // names, encoded and empty values, sorted by encoded name then value.
    const VXAuthorize::Params params{{"c2", ""},
                                     {"a3", "2 q"},
                                     {"oauth_consumer_key", "9djdj82h48djs9d2"},
                                     {"oauth_token", "kkg2d1bg8f75shh5"},
                                     {"oauth_signature_method", "HMAC-SHA1"},
                                     {"oauth_timestamp", "137131201"},
                                     {"oauth_nonce", "7d8f3e4a"}};
    // The query is decoded once and then encoded anew: b5=%3D%253D is the value "=%3D", which is
    // encoded to %3D%253D and, as part of the base string, once more to %253D%25253D. The name a3
    // occurs here and in params; both are kept, "2 q" before "a".
    const QUrl url(QStringLiteral("http://example.com/request?b5=%3D%253D&a3=a&c%40=&a2=r%20b"));
    // The method is passed in lower case and must come out as POST. Sorting works on encoded
    // names: c%40 goes before c2 because '%' sorts before '2'.
    EXPECT_EQ(
        VXAuthorize::signatureBaseString("post", url, params),
        QByteArray(
            "POST&http%3A%2F%2Fexample.com%2Frequest&a2%3Dr%2520b%26a3%3D2%2520q%26a3%3Da%26b5%3D%253D%"
            "25253D%26c%2540%3D%26c2%3D%26oauth_consumer_key%3D9djdj82h48djs9d2%26oauth_nonce%3D7d8f3e4a%"
            "26oauth_signature_method%3DHMAC-SHA1%26oauth_timestamp%3D137131201%26oauth_token%"
            "3Dkkg2d1bg8f75shh5"));

    // Section 1.2: the photo request, and its HMAC-SHA1 signature.
    const QByteArray base = VXAuthorize::signatureBaseString(
        "GET", QUrl(QStringLiteral("http://photos.example.net/photos?file=vacation.jpg&size=original")),
        {{"oauth_consumer_key", "dpf43f3p2l4k3l03"},
         {"oauth_token", "nnpp935s01sl7vtp"},
         {"oauth_signature_method", "HMAC-SHA1"},
         {"oauth_timestamp", "137131202"},
         {"oauth_nonce", "chapoH"}});
    // The last two arguments are the consumer secret and the token secret. An HMAC-SHA1 digest has
    // 20 bytes, which gives 28 characters of Base64.
    EXPECT_EQ(VXAuthorize::hmacSha1Signature(base, "kd94hf93k423kf44", "pfsferu6ol9j7j98"),
              QByteArray("MdpQcU8iPSUjWoN/UDMsK2sui9I="));
}

TEST(RemoteSignature, BaseUriKeepsOnlyANonDefaultPort) {
    // Port 443 goes with https and 80 with http, while 8080 stays. The host is put in lower case,
    // '!' in the path becomes %21, and an empty path becomes "/".
    struct Case {
        const char* url;
        const char* baseUri;
    } cases[] = {
        {"HTTPS://Api.Example.COM:443/a!b", "https%3A%2F%2Fapi.example.com%2Fa%21b"},
        {"http://example.com:80/", "http%3A%2F%2Fexample.com%2F"},
        {"http://127.0.0.1:8080/x", "http%3A%2F%2F127.0.0.1%3A8080%2Fx"},
        {"https://example.com", "https%3A%2F%2Fexample.com%2F"},
    };
    for (const Case& c : cases) {
        const QByteArray base = VXAuthorize::signatureBaseString("GET", QUrl(QString::fromLatin1(c.url)), {});
        // With neither query nor parameters the third part is empty, but its separating "&" must
        // still be there.
        EXPECT_EQ(base, "GET&" + QByteArray(c.baseUri) + "&") << c.url;
    }
}

TEST(RemoteSignature, PercentEncodingIsRfc3986s) {
    // A space must become %20 and not "+", a real "+" becomes %2B, and a character of several
    // UTF-8 bytes is encoded byte by byte, so \xe2\x98\x83 gives %E2%98%83. The characters -._~
    // pass unchanged.
    struct Case {
        QByteArray raw;
        const char* encoded;
    } cases[] = {
        {"Ladies + Gentlemen", "Ladies%20%2B%20Gentlemen"},
        {"An encoded string!", "An%20encoded%20string%21"},
        {"Dogs, Cats & Mice", "Dogs%2C%20Cats%20%26%20Mice"},
        {"-._~", "-._~"},
        {"\xe2\x98\x83", "%E2%98%83"},
        {"*'()", "%2A%27%28%29"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VXAuthorize::percentEncode(c.raw), QByteArray(c.encoded)) << c.raw.constData();
        // The stub checks signatures with its own encoder. Holding both to one table shows which
        // side is wrong when a signature is refused.
        EXPECT_EQ(RemoteServiceStub::encode(c.raw), QByteArray(c.encoded)) << "the stand-in's own";
    }
}

TEST(RemoteSignature, StoredFormHoldsTheTokenButNeverTheConsumerSecret) {
    VXRemoteService service(VXRemoteServiceMgr::kServiceSmugMug);
    service.configure({QUrl(QStringLiteral("https://api.example.com")), "key", "consumer-secret"});
    auto auth = ownedRemote(service.createAuthorize(QStringLiteral("uid")));
    auth->setToken("tok", "tok-secret");
    const QByteArray json = QJsonDocument(auth->toJson()).toJson();
    EXPECT_FALSE(json.contains("consumer-secret"));
    // Looks for the value with its quotes, since the bare word could also be part of a field name.
    EXPECT_FALSE(json.contains("\"key\""));
    auto back = ownedRemote(service.createAuthorizeFromJson(json));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->token(), QByteArray("tok"));
    EXPECT_EQ(back->uniqueID(), QStringLiteral("uid"));
    // The stored form doesn't hold the consumer key, so it has to come from the service that
    // restores the authorisation.
    EXPECT_EQ(back->consumerKey(), QByteArray("key"));
    // Same signature from the restored authorisation as from the original.
    const QUrl url(QStringLiteral("https://api.example.com/api/v2!authuser"));
    // Nonce and timestamp are fixed as "n" and "1"; otherwise two headers could differ although
    // the secrets agree. Equal signatures show that the token secret survived storage and the
    // consumer secret was supplied again.
    EXPECT_EQ(back->authorizationHeaderWith("GET", url, {}, "n", "1"),
              auth->authorizationHeaderWith("GET", url, {}, "n", "1"));
    // No input, an array instead of an object, an empty token and broken JSON must each give a
    // null pointer, not an authorisation without a token.
    for (const QByteArray& broken :
         {QByteArray(), QByteArray("[]"), QByteArray("{\"token\":\"\"}"), QByteArray("{nope")})
        EXPECT_EQ(service.createAuthorizeFromJson(broken), nullptr) << broken.constData();
}

TEST(RemoteServiceMgr, KnowsThePhotoSharingServiceOnly) {
    VXRemoteServiceMgr* manager = VXRemoteServiceMgr::sharedInstance();
    VXRemoteService* service = manager->remoteServiceWithType(VXRemoteServiceMgr::kServiceSmugMug);
    ASSERT_NE(service, nullptr);
    // Pins the constant's number to 3 and shows that asking again gives the same service object.
    EXPECT_EQ(service, manager->remoteServiceWithType(3));
    EXPECT_EQ(service->name(), QStringLiteral("SmugMug"));
    EXPECT_EQ(manager->remoteServiceWithType(1), nullptr);
}

TEST_F(RemoteTest, SignInRunsTheThreeStepsAndRefusesAWrongVerifier) {
    auto auth = ownedRemote(service.createAuthorize(QStringLiteral("id")));
    // There is nothing to approve until requestToken() has fetched a request token, which the
    // address then carries.
    EXPECT_TRUE(auth->authorizeUrl().isEmpty());
    ASSERT_EQ(auth->requestToken(), kVXNoErr);
    const QUrl approve = auth->authorizeUrl();
    EXPECT_TRUE(approve.query().contains(QStringLiteral("oauth_token=stubrequesttoken1")))
        << approve.toString().toStdString();
    // The request token isn't yet an access token, so this must stay false until a verifier is
    // accepted.
    EXPECT_FALSE(auth->hasToken());
    EXPECT_EQ(auth->exchangeVerifier("999999"), kVXErrRemoteUnauthorized);
    EXPECT_FALSE(auth->hasToken());
    // Goes on with the same request token: a refused verifier must not force the user to start
    // again from requestToken().
    ASSERT_EQ(auth->exchangeVerifier(RemoteServiceStub::kVerifier), kVXNoErr);
    EXPECT_EQ(auth->token(), QByteArray(RemoteServiceStub::kAccessToken));
    // The new token signs the service's requests.
    auto publish = ownedRemote(service.createPublish());
    publish->setAuth(auth);
    QString name;
    EXPECT_EQ(publish->accountDisplayName(&name), kVXNoErr);
    EXPECT_EQ(name, QLatin1String(RemoteServiceStub::kUserName));
    EXPECT_TRUE(stub.allSigned());
}

TEST_F(RemoteTest, AWrongSecretIsCaughtByTheService) {
    VXRemoteService wrong(VXRemoteServiceMgr::kServiceSmugMug);
    // Key, token and token secret are the right ones and only the consumer secret differs, so the
    // signature alone can be the reason for the refusal.
    wrong.configure({QUrl(stub.address()), RemoteServiceStub::kConsumerKey, "not-the-secret"});
    auto auth = ownedRemote(wrong.createAuthorize(QStringLiteral("id")));
    auth->setToken(RemoteServiceStub::kAccessToken, RemoteServiceStub::kAccessSecret);
    auto publish = ownedRemote(wrong.createPublish());
    publish->setAuth(auth);
    QString name;
    EXPECT_EQ(publish->accountDisplayName(&name), kVXErrRemoteUnauthorized);
    // A failed call must leave the caller's string empty.
    EXPECT_TRUE(name.isEmpty());
    ASSERT_FALSE(stub.requests().isEmpty());
    // The request did arrive, and the stub itself found its signature wrong.
    EXPECT_FALSE(stub.requests().last().signatureValid);
}

TEST_F(RemoteTest, FoldersComeParentsFirstWithTheirPathsAcrossPages) {
    // Also makes the parent: three calls give the four folders expected below.
    stub.addFolder(QStringLiteral("Travel/Italy"));
    stub.addFolder(QStringLiteral("Travel/Spain"));
    stub.addFolder(QStringLiteral("Family"));
    // One folder per page, so Family is found only if the client asks for the top level's second
    // page, and Spain only if it does so inside Travel.
    stub.setFolderPageSize(1);
    auto publish = publisher();
    QList<VXRemoteContainer*> containers;
    ASSERT_EQ(publish->listContainers(&containers), kVXNoErr);
    QStringList paths;
    for (VXRemoteContainer* container : containers) {
        paths << container->displayPath();
        EXPECT_FALSE(container->id().isEmpty());
        // The list holds raw pointers and the caller has to release each one. The check above is
        // an EXPECT, so a failure there doesn't skip this.
        container->Release();
    }
    // The whole top level comes before the subfolders, and siblings keep the order in which they
    // were added: Travel stands before Family, so nothing is sorted by name.
    EXPECT_EQ(paths, (QStringList{"Travel", "Family", "Travel/Italy", "Travel/Spain"}));
    EXPECT_TRUE(stub.allSigned());
}

TEST_F(RemoteTest, AGalleryIsMadeInItsFolderOrAtTheTopLevel) {
    stub.addFolder(QStringLiteral("Travel"));
    auto publish = publisher();
    // Built from the stub's own id and address for the folder, so this test doesn't depend on
    // listContainers().
    auto travel = ownedRemote(new VXRemoteContainer(stub.nodeIdOf(QStringLiteral("Travel")),
                                                    QStringLiteral("Travel"), QStringLiteral("Travel"),
                                                    RemoteServiceStub::folderUri(QStringLiteral("Travel"))));
    // urlName is what the client must derive from the name. Spaces become hyphens; accented
    // letters drop out and the result begins with a capital, so "été à Nice" leaves "T-Nice";
    // "2026!" loses its "!" and, as it would begin with a digit, gets "Gallery-" in front.
    struct Case {
        const char* name;
        bool inFolder;
        const char* privacy;
        const char* urlName;
    } cases[] = {
        {"Rome 2026", true, "Private", "Rome-2026"},
        {"Rome 2026", false, "Public", "Rome-2026"}, // the same name elsewhere is another gallery
        {"été à Nice", false, "Private", "T-Nice"},
        {"2026!", true, "Public", "Gallery-2026"},
    };
    for (const Case& c : cases) {
        auto album = ownedRemote(new VXRemoteAlbum);
        album->setName(QString::fromUtf8(c.name));
        album->setPrivacy(QLatin1String(c.privacy));
        // Without a container the gallery belongs at the top level, which the stub reports as
        // rootUri().
        if (c.inFolder) album->setContainer(travel);
        ASSERT_EQ(publish->createAlbum(album), kVXNoErr) << c.name;
        EXPECT_TRUE(album->isCreated());
        EXPECT_FALSE(album->nodeID().isEmpty());
        EXPECT_EQ(album->endpoint(QStringLiteral("Node")), QStringLiteral("/api/v2/node/") + album->nodeID());
        // The newest album is the one this round made, as each round adds one.
        const RemoteServiceStub::Album made = stub.albums().last();
        EXPECT_EQ(made.folderUri, c.inFolder ? RemoteServiceStub::folderUri(QStringLiteral("Travel"))
                                             : RemoteServiceStub::rootUri());
        EXPECT_EQ(made.name, QString::fromUtf8(c.name));
        EXPECT_EQ(made.privacy, QLatin1String(c.privacy));
        EXPECT_EQ(made.urlName, QLatin1String(c.urlName));
        EXPECT_EQ(album->albumKey(), made.albumKey);
    }
    // Signed, JSON, and no token or secret in any address.
    for (const auto& request : stub.requests()) {
        EXPECT_TRUE(request.signatureValid) << request.target.constData();
        // The parameters of the signature must not travel in the request's address, where they
        // would end up in logs of addresses.
        EXPECT_FALSE(request.target.contains("oauth")) << request.target.constData();
        EXPECT_FALSE(request.target.contains(RemoteServiceStub::kAccessSecret));
        EXPECT_EQ(request.headers.value("accept"), QByteArray("application/json"));
    }
}

TEST_F(RemoteTest, AnEmptyNameIsSentAsItIs) {
    auto publish = publisher();
    auto album = ownedRemote(new VXRemoteAlbum);
    // The client doesn't refuse an empty name itself; the error is the service's answer, and the
    // request below proves it was asked.
    EXPECT_EQ(publish->createAlbum(album), kVXErrRemoteServerError); // the service judges it
    const auto requests = stub.requests();
    ASSERT_FALSE(requests.isEmpty());
    const QJsonObject body = QJsonDocument::fromJson(requests.last().body).object();
    // Checked apart from the value, because value() gives an empty string for an absent field too.
    EXPECT_TRUE(body.contains(QStringLiteral("Name")));
    EXPECT_EQ(body.value(QStringLiteral("Name")).toString(), QString());
    EXPECT_FALSE(album->isCreated());
}

TEST_F(RemoteTest, EveryAnswerOfTheServiceGivesItsCodeAndNoHalfMadeGallery) {
    // Pairs what the stub does with a create request and the code createAlbum() must give. Wrong
    // or incomplete answers and redirects count as a bad answer, an oversized body or a dropped
    // connection as unreadable, and silence as a timeout.
    struct Case {
        RemoteServiceStub::Mode mode;
        VXResult code;
    } cases[] = {
        {RemoteServiceStub::Mode::NameInUse, kVXErrRemoteNameInUse},
        {RemoteServiceStub::Mode::Unauthorized, kVXErrRemoteUnauthorized},
        {RemoteServiceStub::Mode::ServerError, kVXErrRemoteServerError},
        {RemoteServiceStub::Mode::Malformed, kVXErrRemoteBadAnswer},
        {RemoteServiceStub::Mode::MissingFields, kVXErrRemoteBadAnswer},
        {RemoteServiceStub::Mode::Redirect, kVXErrRemoteBadAnswer},
        {RemoteServiceStub::Mode::Huge, kVXErrUnreadable},
        {RemoteServiceStub::Mode::Drop, kVXErrUnreadable},
        {RemoteServiceStub::Mode::Hang, kVXErrTimedOut},
    };
    auto publish = publisher();
    // Keeps the Hang case short; the publisher's usual 5000 ms would be waited out in full.
    publish->setTimeout(800);
    QString nick;
    // Shows that sign-in and connection work before any failing mode is set, so the codes below
    // come from the modes.
    ASSERT_EQ(publish->accountNickName(&nick), kVXNoErr);
    for (const Case& c : cases) {
        stub.setCreateMode(c.mode);
        // A new object for each mode, so isCreated() can't be left over from an earlier round.
        auto album = ownedRemote(new VXRemoteAlbum);
        album->setName(QStringLiteral("Trip"));
        EXPECT_EQ(publish->createAlbum(album), c.code) << int(c.mode);
        EXPECT_FALSE(album->isCreated()) << int(c.mode);
    }
    EXPECT_TRUE(stub.albums().isEmpty());
    // The name the service already holds answers "in use" too.
    stub.setCreateMode(RemoteServiceStub::Mode::Created);
    // "Trip" was asked for in each failing mode above and is still free: the first call makes it,
    // and the second meets the name in use.
    for (VXResult expected : {kVXNoErr, kVXErrRemoteNameInUse}) {
        auto album = ownedRemote(new VXRemoteAlbum);
        album->setName(QStringLiteral("Trip"));
        EXPECT_EQ(publish->createAlbum(album), expected);
    }
}

TEST_F(RemoteTest, NothingIsSentInTheClearOrWithoutASignIn) {
    // A null address means the running stub, while "" leaves the service without any address. The
    // last row therefore differs from a working setup only in having no token.
    struct Case {
        const char* address;
        bool signedIn;
        VXResult code;
    } cases[] = {
        {"http://api.example.com", true, kVXErrInsecureConnection},
        {"http://localhost:1", true, kVXErrInsecureConnection}, // a name, not the loopback address
        {"", true, kVXErrRemoteNotConfigured},
        {nullptr, false, kVXErrNullObject}, // the stand-in, but signed out
    };
    for (const Case& c : cases) {
        VXRemoteService other(VXRemoteServiceMgr::kServiceSmugMug);
        other.configure({c.address ? QUrl(QString::fromLatin1(c.address)) : QUrl(stub.address()),
                         RemoteServiceStub::kConsumerKey, RemoteServiceStub::kConsumerSecret});
        auto publish = ownedRemote(other.createPublish());
        auto auth = ownedRemote(other.createAuthorize(QStringLiteral("id")));
        if (c.signedIn) auth->setToken(RemoteServiceStub::kAccessToken, RemoteServiceStub::kAccessSecret);
        publish->setAuth(auth);
        auto album = ownedRemote(new VXRemoteAlbum);
        album->setName(QStringLiteral("Trip"));
        EXPECT_EQ(publish->createAlbum(album), c.code) << (c.address ? c.address : "stand-in");
        // The first half guards against reading a null pointer. The stub's row has to be left out,
        // since requestToken() needs no access token and would send a request, which the final
        // check forbids.
        if (c.address && *c.address) EXPECT_EQ(auth->requestToken(), c.code) << c.address;
    }
    // The refusals have to happen before anything is sent, not after the service has answered.
    EXPECT_TRUE(stub.requests().isEmpty());
}

TEST_F(RemoteTest, NoTokenOrSecretReachesTheLog) {
    // Begins before publisher() so that setting the token is covered as well.
    scalora_test::LogCapture log;
    auto publish = publisher();
    // Failures are provoked on purpose, as that is when a client writes to the log.
    stub.setCreateMode(RemoteServiceStub::Mode::ServerError);
    auto album = ownedRemote(new VXRemoteAlbum);
    album->setName(QStringLiteral("Trip"));
    EXPECT_EQ(publish->createAlbum(album), kVXErrRemoteServerError);
    auto auth = ownedRemote(service.createAuthorize(QStringLiteral("id")));
    ASSERT_EQ(auth->requestToken(), kVXNoErr);
    EXPECT_EQ(auth->exchangeVerifier("000"), kVXErrRemoteUnauthorized);
    // Proves that the capture works and the failure was logged; with an empty log the checks below
    // would pass without meaning anything.
    EXPECT_TRUE(log.contains("HTTP 500"));
    // Besides the secrets this looks for the parameter name oauth_signature, which would give away
    // a logged Authorization header whatever its values.
    for (const char* secret : {RemoteServiceStub::kAccessToken, RemoteServiceStub::kAccessSecret,
                               RemoteServiceStub::kConsumerSecret, "stubrequestsecret", "oauth_signature"})
        EXPECT_FALSE(log.contains(secret)) << secret;
}
