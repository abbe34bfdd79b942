/*
 * Bytes gather per socket until readRequests can cut out a whole request, which then passes the
 * failure rules, the signature check and the record in mRequests before answer picks a handler by
 * path and method. The handlers work on the same folder and album lists that addFolder and
 * addAlbum fill, so a gallery created over HTTP appears in later lists and can take uploads.
 * Sign-in goes from request token through verifier to access token, which the API calls then need.
 * Call listen before adding albums or sending requests, since web addresses and signatures contain
 * the port.
 */
#pragma once
// A photo-sharing service on this machine for tests, benchmarks and trying
// the application by hand: a plain HTTP server on 127.0.0.1 that speaks the
// parts of the service's API v2 the application uses, and the OAuth 1.0a
// sign-in steps. It checks every request's signature itself (its own
// percent-encoding and base string, so a fault in the client's is caught,
// not mirrored), refuses a reused nonce, records each request, and answers
// gallery creation as its mode says: created, name in use (also for a name
// already made in that folder), unauthorised, server error, a hang, a
// dropped connection, malformed JSON, missing identifiers, a redirect or a
// huge body. It also lists the account's galleries (paged), answers a
// node's "!parents" chain, and takes uploads, checking their length and
// checksum and keeping their bytes and headers. Any endpoint can be made to
// fail (failRequests: 401, 5xx, a hang, a dropped connection, malformed
// JSON, a huge body, 413, a slow answer) for a number of requests.
//
// It lives on the thread that created it, whose event loop must run while
// requests come in (VXHttp's wait runs it when both share a thread).
// Header-only: link Qt Network.

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QMessageAuthenticationCode>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QTcpServer>
#include <QCryptographicHash>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace scalora_test {

// It declares no signals or slots of its own and connects lambdas, so it needs no moc step and can
// stay in a header.
class RemoteServiceStub : public QObject {
public:
    // One set of values serves setCreateMode, failRequests and failUploadsNamed. Created doubles
    // as "no failure": takeFailure returns it when no rule matches, and readRequests then goes on
    // to the normal answer.
    enum class Mode {
        Created,
        NameInUse,
        Unauthorized,
        ServerError,
        Hang,
        Drop,
        Malformed,
        MissingFields,
        Redirect,
        Huge,
        TooLarge,    // 413
        Slow,        // answered as usual after slowMs
        DeeplyNested // a JSON answer nested deeper than any parser goes
    };

    // One parsed request, kept as a record for the test and handed to the handlers. The query
    // stays in target, because both the signature check and the paging handlers parse it from
    // there.
    struct Request {
        QByteArray method;
        QByteArray target; // path and query as sent
        QByteArray path;
        QHash<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;
        // Stays false for a request that was dropped or left hanging before its signature was
        // looked at.
        bool signatureValid = false;
    };
    struct Album {
        // The URI of the parent folder rather than its path: answerCreate compares it to find a
        // name clash, and answerParents turns it back into a path with pathOfUri.
        QString folderUri;
        QString name;
        QString urlName;
        QString privacy;
        QString albumKey;
        QString nodeId;
        QString webUri;
    };
    // Stored by answerUpload only after the album, length, checksum, size limit and file-name
    // rules have let the file through, so a refused upload leaves no entry here.
    struct Upload {
        QString albumUri;
        QString fileName;
        QString title;
        QString caption;
        QString keywords;
        QByteArray contentType;
        QByteArray bytes;
    };

    // The identity the application must be configured with, and the user.
    static constexpr const char* kConsumerKey = "stubconsumerkey0123456789abcdefg";
    static constexpr const char* kConsumerSecret =
        "stubconsumersecret0123456789abcdefghijklmnopqrstuvwxyz0123456789";
    static constexpr const char* kNickName = "tester";
    static constexpr const char* kUserName = "Test User";
    // The authorize page shows this code and getAccessToken expects it back in the Authorization
    // header.
    static constexpr const char* kVerifier = "123456";
    // Every sign-in yields this same token. checkSignature pairs it with kAccessSecret from the
    // start, so a test can configure both and skip the sign-in steps.
    static constexpr const char* kAccessToken = "stubaccesstoken";
    static constexpr const char* kAccessSecret = "stubaccesssecret";

    explicit RemoteServiceStub(QObject* parent = nullptr) : QObject(parent) {
        QObject::connect(&mServer, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal may stand for several waiting connections, so the loop
            // takes them until none is left.
            while (QTcpSocket* socket = mServer.nextPendingConnection()) {
                socket->setParent(this);
                QObject::connect(socket, &QTcpSocket::readyRead, this,
                                 [this, socket] { readRequests(socket); });
                // Deletion waits for the event loop, so code that has just called abort() on the
                // socket can still return through readRequests without touching a deleted object.
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    // Port 0 lets the system pick a free port, which port() and address() report afterwards.
    // Binding to the loopback address keeps the service unreachable from other machines.
    bool listen(quint16 port = 0) { return mServer.listen(QHostAddress::LocalHost, port); }
    quint16 port() const { return mServer.serverPort(); }
    // The API address the application is configured with.
    QString address() const { return QStringLiteral("http://127.0.0.1:%1").arg(mServer.serverPort()); }

    // Folders of the account by path ("Travel/Italy" makes "Travel" too).
    void addFolder(const QString& path) {
        // Builds each ancestor in turn, so a parent is listed before its children. With no folders
        // yet, "Travel/Italy" appends "Travel" and then "Travel/Italy"; adding "Travel/Spain"
        // later appends just that one path.
        QString sofar;
        for (const QString& part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
            sofar = sofar.isEmpty() ? part : sofar + QLatin1Char('/') + part;
            if (!mFolders.contains(sofar)) mFolders << sofar;
        }
    }
    static QString rootUri() { return QStringLiteral("/api/v2/folder/user/") + QLatin1String(kNickName); }
    // Spaces become hyphens, so "My Trips" ends in "/My-Trips". The step can't be undone from the
    // URI alone, which is why pathOfUri searches the known folders instead of parsing.
    static QString folderUri(const QString& path) {
        return path.isEmpty()
                   ? rootUri()
                   : rootUri() + QLatin1Char('/') + QString(path).replace(QLatin1Char(' '), QLatin1Char('-'));
    }
    // The id comes from the position in mFolders: the first folder is N100, the second N101. Ids
    // stay stable because folders are only appended; removing or reordering entries would change
    // the ids of others. An unknown path gives N99, since indexOf returns -1.
    QString nodeIdOf(const QString& path) const {
        return QStringLiteral("N%1").arg(mFolders.indexOf(path) + 100);
    }

    // A gallery that is already there (made at the top level for an empty
    // folder path); its node id.
    QString addAlbum(const QString& folderPath, const QString& name,
                     const QString& privacy = QStringLiteral("Public")) {
        // The folder must be known before the album refers to its URI, or answerParents could not
        // turn that URI back into a path. No check for a duplicate name happens on this route,
        // unlike in answerCreate.
        addFolder(folderPath);
        return makeAlbum(folderUri(folderPath), name, urlNameOf(name), privacy).nodeId;
    }
    // Requests whose path contains `pathPart` are answered as `mode` (the
    // next `times` of them; -1 all).
    void failRequests(const QByteArray& pathPart, Mode mode, int times = -1) {
        // Rules are tried in the order they were added and the first match wins, so an earlier
        // broad rule hides a later narrow one. The path is matched as sent, without its query and
        // still percent-encoded.
        mFailures.append({pathPart, mode, times});
    }
    // Drops the failRequests rules only; names given to failUploadsNamed and the mode from
    // setCreateMode stay in force.
    void clearFailures() { mFailures.clear(); }
    // Uploads of a file of that name are answered as `mode`.
    void failUploadsNamed(const QString& fileName, Mode mode) { mFailNames.insert(fileName, mode); }
    // How long a Slow answer waits.
    void setSlowMs(int ms) { mSlowMs = ms; }
    // Uploads above this size are refused with 413 (0: no limit).
    void setMaxUploadBytes(qint64 bytes) { mMaxUploadBytes = bytes; }
    // Galleries listed per page.
    void setAlbumPageSize(int size) { mAlbumPageSize = std::max(1, size); }
    // Returns a copy, so a list taken before an action does not grow with it; call again to see
    // later uploads.
    QList<Upload> uploads() const { return mUploads; }

    // How the next gallery creations are answered.
    void setCreateMode(Mode mode) { mMode = mode; }
    // Answers every folder list as this many pages (paging is followed).
    void setFolderPageSize(int size) { mPageSize = std::max(1, size); }

    QList<Request> requests() const { return mRequests; }
    QList<Album> albums() const { return mAlbums; }
    // Whether every request that reached the service was correctly signed.
    bool allSigned() const {
        // True when nothing has been recorded. Requests that were dropped or left hanging count as
        // unsigned, and so does a browser's plain visit to the authorize page, so call
        // clearRecords after such steps if the rest is to be judged alone.
        return std::all_of(mRequests.begin(), mRequests.end(),
                           [](const Request& r) { return r.signatureValid; });
    }
    // Uploads, albums and used nonces are kept, so a nonce seen before the call is still refused
    // after it.
    void clearRecords() { mRequests.clear(); }

    // RFC 3986 encoding written out here on purpose (not the client's).
    static QByteArray encode(const QByteArray& raw) {
        static const char* hex = "0123456789ABCDEF";
        QByteArray out;
        for (const char ch : raw) {
            // Plain char may be signed; without the cast a byte of 0x80 or more could become a
            // negative index into hex below.
            const auto c = static_cast<unsigned char>(ch);
            if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                c == '.' || c == '_' || c == '~') {
                out += char(c);
            } else {
                out += '%';
                // The high four bits give the first digit and the low four the second: a space,
                // 0x20, becomes "%20", and the two UTF-8 bytes C3 A9 become "%C3%A9". The digits
                // must be upper case, as OAuth signs the encoded text itself.
                out += hex[c >> 4];
                out += hex[c & 15];
            }
        }
        return out;
    }

private:
    // Runs whenever bytes arrive, which may be part of a request or several at once. What is
    // incomplete stays in the socket's buffer for the next call.
    void readRequests(QTcpSocket* socket) {
        QByteArray& buffer = mBuffers[socket];
        buffer += socket->readAll();
        // Handles every complete request in the buffer before returning. A second request that
        // arrived in the same read would otherwise wait for a readyRead that may not come.
        for (;;) {
            const int end = buffer.indexOf("\r\n\r\n");
            if (end < 0) return;
            Request request;
            // Splitting at the line feed leaves a carriage return on each line, which the trimming
            // below removes.
            const QList<QByteArray> lines = buffer.left(end).split('\n');
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            request.method = first.value(0);
            request.target = first.value(1);
            for (int i = 1; i < lines.size(); ++i) {
                const int colon = lines[i].indexOf(':');
                if (colon > 0)
                    request.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                           lines[i].mid(colon + 1).trimmed());
            }
            // A missing header gives 0, so a GET counts as complete at its blank line.
            const int length = request.headers.value("content-length").toInt();
            // The 4 is the blank line's "\r\n\r\n". With the headers ending at 100 and a length of
            // 20, the buffer must hold 124 bytes. Nothing has been removed yet, so the next call
            // parses the same headers again.
            if (buffer.size() < end + 4 + length) return; // the body is still coming
            request.body = buffer.mid(end + 4, length);
            // Cut the request out before acting on it, so that whichever branch follows, the loop
            // finds the next request at the start of the buffer.
            buffer.remove(0, end + 4 + length);
            const int q = request.target.indexOf('?');
            request.path = q >= 0 ? request.target.left(q) : request.target;
            // Asked once per complete request, because each call may use up one of a rule's
            // counted failures.
            const Mode failure = takeFailure(request.path);
            // These two skip checkSignature, so the nonce is not marked as used and a client that
            // resends the same request is not refused for reusing it.
            if (failure == Mode::Drop || failure == Mode::Hang) {
                mRequests << request;
                if (failure == Mode::Drop) {
                    socket->abort();
                    return;
                }
                // Hanging means sending nothing while the connection stays open; later requests on
                // it are still read.
                continue;
            }
            if (failure != Mode::Created) {
                QByteArray unused;
                // Checked even though the answer is already decided, so that allSigned stays
                // meaningful for failed requests. This also uses up the nonce, so a retry must be
                // signed afresh.
                request.signatureValid = checkSignature(request, &unused);
                mRequests << request;
                if (failure == Mode::Slow) {
                    // The client may disconnect while the answer waits, and the socket is then
                    // deleted. The QPointer turns null in that case and the answer is skipped. The
                    // request is captured by value because the loop's own copy is gone by then.
                    QPointer<QTcpSocket> later(socket);
                    QTimer::singleShot(mSlowMs, this, [this, later, request] {
                        if (later) answer(later, request);
                    });
                } else {
                    answerFailure(socket, failure);
                }
                continue;
            }
            // A dropped or hanging service does so before it looks at the
            // request (a client's automatic resend meets the same).
            if (request.method == "POST" && request.path.endsWith("!albums") &&
                (mMode == Mode::Drop || mMode == Mode::Hang)) {
                mRequests << request;
                if (mMode == Mode::Drop) {
                    socket->abort();
                    return;
                }
                continue;
            }
            QByteArray tokenSecret;
            // Must come before the request is recorded and answered: the record keeps the result,
            // and answer turns away whatever is unsigned by reading it.
            request.signatureValid = checkSignature(request, &tokenSecret);
            mRequests << request;
            answer(socket, request);
        }
    }

    // Decodes a query string or form body into pairs, keeping their order and any repeats. A name
    // without "=" gets an empty value.
    static QList<QPair<QByteArray, QByteArray>> formPairs(const QByteArray& encoded) {
        QList<QPair<QByteArray, QByteArray>> pairs;
        for (QByteArray pair : encoded.split('&')) {
            if (pair.isEmpty()) continue;
            // Done before percent-decoding, so that an encoded plus survives: "1+2%2B" becomes "1
            // 2+". In the other order both would turn into spaces.
            pair.replace('+', ' ');
            const int eq = pair.indexOf('=');
            pairs.append({QByteArray::fromPercentEncoding(eq >= 0 ? pair.left(eq) : pair),
                          QByteArray::fromPercentEncoding(eq >= 0 ? pair.mid(eq + 1) : QByteArray())});
        }
        return pairs;
    }

    // Rebuilds the signature from the received request and compares it with the one sent. Gathers
    // the OAuth, query and form parameters, picks the token's secret, then signs method, address
    // and sorted parameters. On success tokenSecret holds the secret used, or is left as it was
    // when no token was sent; it must not be null.
    bool checkSignature(const Request& request, QByteArray* tokenSecret) {
        QByteArray header = request.headers.value("authorization");
        if (!header.startsWith("OAuth ")) return false;
        QList<QPair<QByteArray, QByteArray>> params;
        QByteArray signature, nonce, timestamp, token, consumer;
        // Splitting at commas works because a comma inside a value has to arrive percent-encoded,
        // as "%2C".
        for (QByteArray part : header.mid(6).split(',')) {
            part = part.trimmed();
            const int eq = part.indexOf('=');
            if (eq < 0) return false;
            const QByteArray name = QByteArray::fromPercentEncoding(part.left(eq));
            QByteArray value = part.mid(eq + 1);
            if (value.size() < 2 || !value.startsWith('"') || !value.endsWith('"')) return false;
            value = QByteArray::fromPercentEncoding(value.mid(1, value.size() - 2));
            // The signature can't cover itself, so it is kept out of the parameters; realm is left
            // out as well, as OAuth 1.0a asks.
            if (name == "oauth_signature") {
                signature = value;
                continue;
            }
            if (name == "realm") continue;
            if (name == "oauth_nonce") nonce = value;
            if (name == "oauth_timestamp") timestamp = value;
            if (name == "oauth_token") token = value;
            if (name == "oauth_consumer_key") consumer = value;
            params.append({name, value});
        }
        if (consumer != kConsumerKey || nonce.isEmpty() || mNonces.contains(nonce)) return false;
        // Marked as used before the time and signature are checked, so a request that fails those
        // checks has still spent its nonce.
        mNonces.insert(nonce);
        // Allows five minutes either way. A missing or unreadable timestamp converts to 0 and is
        // refused here.
        if (qAbs(QDateTime::currentSecsSinceEpoch() - timestamp.toLongLong()) > 300) return false;
        // Three cases pass: the access token, the request token now outstanding, and no token at
        // all, as when asking for a request token. A request token that has been exchanged or
        // replaced by a newer one is refused.
        if (token == kAccessToken)
            *tokenSecret = kAccessSecret;
        else if (!token.isEmpty() && token == mRequestToken)
            *tokenSecret = mRequestSecret;
        else if (!token.isEmpty())
            return false;
        const int q = request.target.indexOf('?');
        if (q >= 0) params += formPairs(request.target.mid(q + 1));
        // Only a form body takes part in the signature. JSON and uploaded bytes are not covered by
        // it; answerUpload checks the latter by their checksum.
        if (request.headers.value("content-type").startsWith("application/x-www-form-urlencoded"))
            params += formPairs(request.body);
        QList<QByteArray> encoded;
        for (const auto& p : params)
            encoded << encode(p.first) + '=' + encode(p.second);
        // Sorted after encoding, because the order must be that of the encoded bytes. Sorting the
        // raw values could give another base string and a mismatch.
        std::sort(encoded.begin(), encoded.end());
        const QByteArray base = request.method + '&' +
                                encode("http://127.0.0.1:" + QByteArray::number(port()) + request.path) +
                                '&' + encode(encoded.join('&'));
        // The "&" stays even when there is no token secret, so the key for the first sign-in step
        // ends with it.
        const QByteArray key = encode(kConsumerSecret) + '&' + encode(*tokenSecret);
        return QMessageAuthenticationCode::hash(base, key, QCryptographicHash::Sha1).toBase64() == signature;
    }

    // A code without a case here goes out with the 500 status line, though sendJson and sendError
    // would still put the given number in the body; add a case before using a new code.
    static QByteArray status(int code) {
        switch (code) {
        case 200:
            return "200 OK";
        case 201:
            return "201 Created";
        case 302:
            return "302 Found";
        case 400:
            return "400 Bad Request";
        case 401:
            return "401 Unauthorized";
        case 404:
            return "404 Not Found";
        case 409:
            return "409 Conflict";
        case 413:
            return "413 Payload Too Large";
        default:
            return "500 Internal Server Error";
        }
    }

    // The connection stays open, so Content-Length is what tells the client where the body ends.
    // Whatever is passed as extra goes in front of it and must end with "\r\n", or the two headers
    // run together.
    void send(QTcpSocket* socket, int code, const QByteArray& body,
              const QByteArray& type = "application/json", const QByteArray& extra = QByteArray()) {
        socket->write("HTTP/1.1 " + status(code) + "\r\nContent-Type: " + type +
                      "\r\nConnection: keep-alive\r\n" + extra +
                      "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    }
    void sendJson(QTcpSocket* socket, int code, const QJsonObject& response) {
        QJsonObject whole{{QStringLiteral("Code"), code}, {QStringLiteral("Response"), response}};
        send(socket, code, QJsonDocument(whole).toJson(QJsonDocument::Compact));
    }
    void sendError(QTcpSocket* socket, int code, const char* message) {
        QJsonObject whole{{QStringLiteral("Code"), code},
                          {QStringLiteral("Message"), QLatin1String(message)}};
        send(socket, code, QJsonDocument(whole).toJson(QJsonDocument::Compact));
    }

    // The order of the checks is the access rule: the authorize page is open to anyone, the two
    // token endpoints need a valid signature, and everything after them needs the access token
    // too.
    void answer(QTcpSocket* socket, const Request& request) {
        // The page a browser shows the user: it tells the verifier.
        if (request.path == "/services/oauth/1.0a/authorize" && request.method == "GET")
            return send(socket, 200,
                        "<html><body><h1>Stand-in service</h1><p>Verification code: " +
                            QByteArray(kVerifier) + "</p></body></html>",
                        "text/html");
        if (!request.signatureValid) return sendError(socket, 401, "invalid signature");
        const QByteArray path = request.path;
        if (path == "/services/oauth/1.0a/getRequestToken" && request.method == "POST") {
            // The counter goes up here and is reused for the secret, so the first pair ends in 1
            // in both. Only one request token is held at a time; asking again makes the earlier
            // one invalid.
            mRequestToken = "stubrequesttoken" + QByteArray::number(++mRequestCount);
            mRequestSecret = "stubrequestsecret" + QByteArray::number(mRequestCount);
            return send(socket, 200,
                        "oauth_token=" + mRequestToken + "&oauth_token_secret=" + mRequestSecret +
                            "&oauth_callback_confirmed=true",
                        "application/x-www-form-urlencoded");
        }
        if (path == "/services/oauth/1.0a/getAccessToken" && request.method == "POST") {
            if (!request.headers.value("authorization")
                     .contains("oauth_verifier=\"" + QByteArray(kVerifier) + '"'))
                return sendError(socket, 401, "verifier refused");
            // Makes the request token single-use: checkSignature no longer knows it afterwards.
            mRequestToken.clear();
            return send(socket, 200,
                        "oauth_token=" + QByteArray(kAccessToken) + "&oauth_token_secret=" + kAccessSecret,
                        "application/x-www-form-urlencoded");
        }
        // A valid signature is not enough, since one made with a request token, or with no token,
        // passes checkSignature as well. The match is on the raw header text, so the value must be
        // in double quotes directly after the equals sign.
        if (!request.headers.value("authorization")
                 .contains("oauth_token=\"" + QByteArray(kAccessToken) + '"'))
            return sendError(socket, 401, "not signed in");
        // Hands the client the URI of the root folder, from which it can list folders and create
        // top-level galleries.
        if (path == "/api/v2!authuser" && request.method == "GET") {
            QJsonObject user{
                {QStringLiteral("NickName"), QLatin1String(kNickName)},
                {QStringLiteral("Name"), QLatin1String(kUserName)},
                {QStringLiteral("Uris"),
                 QJsonObject{{QStringLiteral("Folder"), QJsonObject{{QStringLiteral("Uri"), rootUri()}}}}}};
            return sendJson(socket, 200, QJsonObject{{QStringLiteral("User"), user}});
        }
        // Decoded so that the comparisons below also match a client that sends "!" as "%21" or
        // encodes letters in folder names.
        const QString spath = QString::fromUtf8(QByteArray::fromPercentEncoding(path));
        if (path == "/upload" && request.method == "POST") return answerUpload(socket, request);
        if (spath == QStringLiteral("/api/v2/user/") + QLatin1String(kNickName) + QStringLiteral("!albums") &&
            request.method == "GET")
            return answerAlbums(socket, request);
        if (spath.startsWith(QLatin1String("/api/v2/node/")) && spath.endsWith(QLatin1String("!parents")) &&
            request.method == "GET")
            return answerParents(socket, spath.mid(13).chopped(8));
        if (spath.endsWith(QLatin1String("!folders")) && request.method == "GET")
            return answerFolders(socket, request, spath.chopped(8));
        // What remains after cutting the 7 characters of "!albums" is the parent folder's URI. The
        // user's album list has the same ending but was matched above, and is read with GET.
        if (spath.endsWith(QLatin1String("!albums")) && request.method == "POST")
            return answerCreate(socket, request, spath.chopped(7));
        return sendError(socket, 404, "no such endpoint");
    }

    QString pathOfUri(const QString& uri) const {
        // Rebuilds each folder's URI and compares. If two paths give the same URI, such as "A B"
        // and "A-B", the one added first is returned.
        for (const QString& folder : mFolders)
            if (folderUri(folder) == uri) return folder;
        // The root's path is the empty string, so an unknown URI needs a different marker; callers
        // compare with it before using the result.
        return uri == rootUri() ? QString() : QStringLiteral("\x01"); // not a folder
    }

    void answerFolders(QTcpSocket* socket, const Request& request, const QString& uri) {
        const QString parent = pathOfUri(uri);
        if (parent == QStringLiteral("\x01")) return sendError(socket, 404, "no such folder");
        QStringList children;
        for (const QString& folder : mFolders) {
            const int slash = folder.lastIndexOf(QLatin1Char('/'));
            // Keeps direct children only: for parent "Travel", "Travel/Italy" matches but
            // "Travel/Italy/Rome" does not. A name without a slash has the empty path, the root,
            // as its parent.
            if ((slash < 0 ? QString() : folder.left(slash)) == parent) children << folder;
        }
        int start = 0;
        const int q = request.target.indexOf('?');
        // The query counts from 1 and the list from 0. With five children and two per page, the
        // first page holds 0 and 1 and links to start=3, which becomes index 2; the third page
        // starts at index 4 and has no link. The count in the query is not read; the page size set
        // by the test decides.
        for (const auto& p : formPairs(q >= 0 ? request.target.mid(q + 1) : QByteArray()))
            if (p.first == "start") start = std::max(0, p.second.toInt() - 1);
        QJsonArray list;
        for (int i = start; i < std::min<int>(children.size(), start + mPageSize); ++i) {
            const QString& folder = children[i];
            list.append(QJsonObject{{QStringLiteral("Name"), folder.section(QLatin1Char('/'), -1)},
                                    {QStringLiteral("UrlPath"), QLatin1Char('/') + folder},
                                    {QStringLiteral("Uri"), folderUri(folder)},
                                    {QStringLiteral("NodeID"), nodeIdOf(folder)}});
        }
        QJsonObject response;
        // An empty folder's answer has no "Folder" key at all, rather than an empty list, so a
        // client must cope with its absence.
        if (!list.isEmpty()) response.insert(QStringLiteral("Folder"), list);
        if (start + mPageSize < children.size())
            response.insert(
                QStringLiteral("Pages"),
                QJsonObject{{QStringLiteral("NextPage"), uri + QStringLiteral("!folders?start=%1&count=%2")
                                                                   .arg(start + mPageSize + 1)
                                                                   .arg(mPageSize)}});
        sendJson(socket, 200, response);
    }

    // An unknown folder is refused before the mode is looked at, and the mode before the name, so
    // a failing mode wins over an empty or duplicate name and no album is stored.
    void answerCreate(QTcpSocket* socket, const Request& request, const QString& uri) {
        const QJsonObject body = QJsonDocument::fromJson(request.body).object();
        const QString name = body.value(QStringLiteral("Name")).toString();
        const QString urlName = body.value(QStringLiteral("UrlName")).toString();
        const QString parent = pathOfUri(uri);
        if (parent == QStringLiteral("\x01")) return sendError(socket, 404, "no such folder");
        switch (mMode) {
        // readRequests normally deals with Hang and Drop earlier. A creation first delayed by a
        // Slow failure rule skips that step and meets them here.
        case Mode::Hang:
            return;
        case Mode::Drop:
            socket->abort();
            return;
        case Mode::Unauthorized:
            return sendError(socket, 401, "unauthorized");
        case Mode::ServerError:
            return sendError(socket, 500, "server error");
        case Mode::NameInUse:
            return sendError(socket, 409, "An album with that UrlName already exists");
        case Mode::Malformed:
            return send(socket, 201, "{\"Response\": {\"Album\": ");
        case Mode::MissingFields:
            // Well-formed and reported as created, but without key, URI or node id, so a client
            // that trusts the status alone has nothing to upload to.
            return sendJson(
                socket, 201,
                QJsonObject{{QStringLiteral("Album"), QJsonObject{{QStringLiteral("Name"), name}}}});
        case Mode::Redirect:
            return send(socket, 302, QByteArray(), "text/plain", "Location: http://example.invalid/\r\n");
        case Mode::Huge:
            return send(socket, 201, QByteArray(3 * 1024 * 1024, ' '));
        case Mode::TooLarge:
            return sendError(socket, 413, "too large");
        case Mode::DeeplyNested:
            return send(socket, 201, deeplyNested());
        case Mode::Created:
        case Mode::Slow:
            break;
        }
        if (name.isEmpty()) return sendError(socket, 500, "Name is required");
        // URL names are compared without regard to case and within one folder: "rome" clashes with
        // "Rome" beside it but not with "Rome" in another folder.
        for (const Album& album : mAlbums)
            if (album.folderUri == uri && album.urlName.compare(urlName, Qt::CaseInsensitive) == 0)
                return sendError(socket, 409, "An album with that UrlName already exists");
        const Album album = makeAlbum(uri, name, urlName, body.value(QStringLiteral("Privacy")).toString());
        sendJson(socket, 201, QJsonObject{{QStringLiteral("Album"), albumJson(album)}});
    }

    // Each character that is neither letter nor digit becomes one hyphen, so "Rome 2024!" gives
    // "Rome-2024-". Used for albums the test adds; a creation over HTTP brings its own URL name.
    static QString urlNameOf(const QString& name) {
        QString out;
        for (const QChar c : name)
            out += c.isLetterOrNumber() ? c : QLatin1Char('-');
        return out;
    }
    // Stores the album without checking folder or name; that is up to the callers. Key and node id
    // are numbered from the list's size, AK1 and AN1 first, and stay unique as long as albums are
    // only appended. The web address takes in the port, which is 0 before listen.
    Album makeAlbum(const QString& folder, const QString& name, const QString& urlName,
                    const QString& privacy) {
        Album album{folder,
                    name,
                    urlName,
                    privacy,
                    QStringLiteral("AK%1").arg(mAlbums.size() + 1),
                    QStringLiteral("AN%1").arg(mAlbums.size() + 1),
                    address() + QStringLiteral("/gallery/") + urlName};
        mAlbums << album;
        return album;
    }
    static QString albumUri(const Album& album) { return QStringLiteral("/api/v2/album/") + album.albumKey; }
    static QJsonObject albumJson(const Album& album) {
        return QJsonObject{
            {QStringLiteral("AlbumKey"), album.albumKey}, {QStringLiteral("Uri"), albumUri(album)},
            {QStringLiteral("NodeID"), album.nodeId},     {QStringLiteral("Name"), album.name},
            {QStringLiteral("UrlName"), album.urlName},   {QStringLiteral("Privacy"), album.privacy},
            {QStringLiteral("WebUri"), album.webUri}};
    }

    // Finds the first rule whose text occurs in the path and uses up one of its counted failures.
    Mode takeFailure(const QByteArray& path) {
        for (int i = 0; i < mFailures.size(); ++i) {
            Failure& failure = mFailures[i];
            if (!path.contains(failure.pathPart)) continue;
            // Copied out first, because removing the rule below leaves the reference dangling.
            const Mode mode = failure.mode;
            // With times at 2, the first match leaves 1 and the second reaches 0 and removes the
            // rule, so the third request is answered normally. At -1 the count is left alone and
            // the rule stays.
            if (failure.times > 0 && --failure.times == 0) mFailures.removeAt(i);
            return mode;
        }
        return Mode::Created;
    }
    // The brackets balance, so the text is well-formed and only its depth can make a parser refuse
    // it.
    static QByteArray deeplyNested() {
        return "{\"Response\": " + QByteArray(5000, '[') + QByteArray(5000, ']') + "}";
    }

    // Answers with the failure alone, without touching folders, albums or uploads. Modes with no
    // case here get a 500. The status is 200 where the body is what is wrong, so a client must
    // look beyond the code.
    void answerFailure(QTcpSocket* socket, Mode mode) {
        switch (mode) {
        case Mode::Unauthorized:
            return sendError(socket, 401, "unauthorized");
        case Mode::NameInUse:
            return sendError(socket, 409, "conflict");
        case Mode::Malformed:
            return send(socket, 200, "{\"Response\": {\"Album\": [{");
        case Mode::MissingFields:
            return sendJson(socket, 200, QJsonObject{});
        case Mode::Redirect:
            return send(socket, 302, QByteArray(), "text/plain", "Location: http://example.invalid/\r\n");
        case Mode::Huge:
            return send(socket, 200, QByteArray(3 * 1024 * 1024, ' '));
        case Mode::TooLarge:
            return sendError(socket, 413, "too large");
        case Mode::DeeplyNested:
            return send(socket, 200, deeplyNested());
        default:
            return sendError(socket, 500, "server error");
        }
    }

    // Lists the albums of all folders together in the order they were made, paged like
    // answerFolders: start counts from 1, and NextPage is left out on the last page.
    void answerAlbums(QTcpSocket* socket, const Request& request) {
        int start = 0;
        const int q = request.target.indexOf('?');
        for (const auto& p : formPairs(q >= 0 ? request.target.mid(q + 1) : QByteArray()))
            if (p.first == "start") start = std::max(0, p.second.toInt() - 1);
        QJsonArray list;
        for (int i = start; i < std::min<int>(mAlbums.size(), start + mAlbumPageSize); ++i)
            list.append(albumJson(mAlbums[i]));
        QJsonObject response;
        if (!list.isEmpty()) response.insert(QStringLiteral("Album"), list);
        if (start + mAlbumPageSize < mAlbums.size())
            response.insert(QStringLiteral("Pages"),
                            QJsonObject{{QStringLiteral("NextPage"),
                                         QStringLiteral("/api/v2/user/%1!albums?start=%2&count=%3")
                                             .arg(QLatin1String(kNickName))
                                             .arg(start + mAlbumPageSize + 1)
                                             .arg(mAlbumPageSize)}});
        sendJson(socket, 200, response);
    }

    // The node and its parents up to the account's root, the node first.
    void answerParents(QTcpSocket* socket, const QString& nodeId) {
        QString folder;
        QJsonArray chain;
        bool found = false;
        for (const Album& album : mAlbums) {
            if (album.nodeId != nodeId) continue;
            chain.append(QJsonObject{{QStringLiteral("Name"), album.name},
                                     {QStringLiteral("Type"), QStringLiteral("Album")},
                                     {QStringLiteral("Privacy"), album.privacy},
                                     {QStringLiteral("NodeID"), album.nodeId},
                                     {QStringLiteral("IsRoot"), false}});
            folder = pathOfUri(album.folderUri);
            found = true;
            break;
        }
        if (!found) {
            for (const QString& f : mFolders)
                if (nodeIdOf(f) == nodeId) {
                    folder = f;
                    found = true;
                }
        }
        if (!found) return sendError(socket, 404, "no such node");
        while (!folder.isEmpty()) {
            chain.append(QJsonObject{{QStringLiteral("Name"), folder.section(QLatin1Char('/'), -1)},
                                     {QStringLiteral("Type"), QStringLiteral("Folder")},
                                     {QStringLiteral("Privacy"), QStringLiteral("Public")},
                                     {QStringLiteral("NodeID"), nodeIdOf(folder)},
                                     {QStringLiteral("IsRoot"), false}});
            // Drops the last part of the path each round, "Travel/Italy" to "Travel" to empty,
            // which ends the loop at the root.
            const int slash = folder.lastIndexOf(QLatin1Char('/'));
            folder = slash < 0 ? QString() : folder.left(slash);
        }
        // Added outside the loop because the root is not in mFolders and has no numbered id.
        chain.append(QJsonObject{{QStringLiteral("Name"), QString()},
                                 {QStringLiteral("Type"), QStringLiteral("Folder")},
                                 {QStringLiteral("NodeID"), QStringLiteral("ROOT")},
                                 {QStringLiteral("IsRoot"), true}});
        sendJson(socket, 200, QJsonObject{{QStringLiteral("Node"), chain}});
    }

    // Checks run from album to length, checksum, size and file name, and the first to fail decides
    // the answer: an oversized file with a wrong checksum gets 400, not 413.
    void answerUpload(QTcpSocket* socket, const Request& request) {
        const QByteArray albumUriHeader = request.headers.value("x-smug-albumuri");
        // Points into mAlbums, so nothing in this method may add or remove albums while it is in
        // use.
        const Album* target = nullptr;
        for (const Album& album : mAlbums)
            if (albumUri(album).toUtf8() == albumUriHeader) target = &album;
        if (!target) return sendError(socket, 404, "no such album");
        if (request.headers.value("content-length").toLongLong() != request.body.size())
            return sendError(socket, 400, "length mismatch");
        // toHex gives lower-case digits and the comparison is exact, so the client must send its
        // checksum as lower-case hex.
        if (QCryptographicHash::hash(request.body, QCryptographicHash::Md5).toHex() !=
            request.headers.value("content-md5"))
            return sendError(socket, 400, "checksum mismatch");
        if (mMaxUploadBytes > 0 && request.body.size() > mMaxUploadBytes)
            return sendError(socket, 413, "too large");
        const QString named = QString::fromUtf8(request.headers.value("x-smug-filename"));
        // The rule is read but not used up, so uploads of that name fail on every try, unlike
        // counted failRequests rules.
        if (mFailNames.contains(named)) {
            if (mFailNames.value(named) == Mode::Drop) {
                socket->abort();
                return;
            }
            return answerFailure(socket, mFailNames.value(named));
        }
        Upload upload{albumUri(*target),
                      QString::fromUtf8(request.headers.value("x-smug-filename")),
                      QString::fromUtf8(request.headers.value("x-smug-title")),
                      QString::fromUtf8(request.headers.value("x-smug-caption")),
                      QString::fromUtf8(request.headers.value("x-smug-keywords")),
                      request.headers.value("content-type"),
                      request.body};
        mUploads << upload;
        // Taken after the append, so the first stored upload is IMG1.
        const QString key = QStringLiteral("IMG%1").arg(mUploads.size());
        const QJsonObject whole{
            {QStringLiteral("stat"), QStringLiteral("ok")},
            {QStringLiteral("method"), QStringLiteral("smugmug.images.upload")},
            {QStringLiteral("Image"),
             QJsonObject{
                 {QStringLiteral("ImageUri"), QStringLiteral("/api/v2/image/") + key},
                 {QStringLiteral("AlbumImageUri"), albumUri(*target) + QStringLiteral("/image/") + key},
                 {QStringLiteral("URL"), target->webUri + QStringLiteral("/i-") + key}}}};
        send(socket, 200, QJsonDocument(whole).toJson(QJsonDocument::Compact));
    }

    // One failRequests rule. takeFailure lowers times while it is above zero and removes the rule
    // when it gets there.
    struct Failure {
        QByteArray pathPart;
        Mode mode;
        int times;
    };
    QList<Failure> mFailures;
    QHash<QString, Mode> mFailNames;
    QList<Upload> mUploads;
    int mSlowMs = 200;
    qint64 mMaxUploadBytes = 0;
    int mAlbumPageSize = 100;
    QTcpServer mServer;
    // Bytes received but not yet consumed as a whole request, kept apart per connection so that
    // requests arriving at the same time don't mix.
    QHash<QTcpSocket*, QByteArray> mBuffers;
    QList<Request> mRequests;
    QList<Album> mAlbums;
    QStringList mFolders;
    // Grows for the life of the stub; no method clears it, so a nonce can't be used twice even
    // across clearRecords.
    QSet<QByteArray> mNonces;
    // The request token now outstanding, empty before the first one and after the exchange.
    // checkSignature tests for an empty token separately, so an unset value here does not match a
    // request without one.
    QByteArray mRequestToken;
    QByteArray mRequestSecret;
    int mRequestCount = 0;
    // Folders per page of a folder list. The setter keeps it at 1 or more; at 0 each page would be
    // empty and link to itself.
    int mPageSize = 100;
    Mode mMode = Mode::Created;
};

} // namespace scalora_test
