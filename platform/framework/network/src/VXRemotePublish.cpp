/*
 * Talks to a remote gallery service over its JSON API: it finds the signed-in user, lists folders
 * and galleries, creates galleries and uploads files. API requests go through call(), which checks
 * the address, signs the request and unwraps the answer. uploadFile() does these steps itself,
 * because it sends a file to an address of its own and gets an answer of another shape. loadUser()
 * caches the nickname and root folder that other paths are built from, until setAuth() marks them
 * stale. Lists are handed over only when complete.
 */
#include "vx/framework/VXRemotePublish.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QUrlQuery>

#include <deque>

#include "VXRemoteRequest.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXHttp.h"
#include "vx/framework/VXRemoteAlbum.h"
#include "vx/framework/VXRemoteContainer.h"

namespace {

constexpr const char* kRemoteLog = VXRemoteRequest::kLogCategory;

// The pages of a folder list asked for at once; deeper trees take more
// requests, never bigger answers.
constexpr int kFoldersPerPage = 100;
// Folders listed at most: an answer that keeps pointing at further pages
// cannot keep the worker busy for ever.
constexpr int kMaxFolders = 10000;
// The same for galleries.
constexpr int kAlbumsPerPage = 100;
// Reaching the limit fails the whole listing instead of returning a shortened one.
constexpr int kMaxAlbums = 10000;

// A text as an upload header may carry it: no line breaks or other control
// characters (they would end the header and start another), UTF-8.
QByteArray headerText(const QString& text) {
    // A line break between "Sea" and "Side" first becomes blanks, which simplified() then reduces
    // to one: "Sea Side". A text of blanks alone ends up empty.
    QString clean;
    clean.reserve(text.size());
    for (const QChar c : text)
        clean += (c.unicode() < 0x20 || c.unicode() == 0x7f) ? QLatin1Char(' ') : c;
    return clean.simplified().toUtf8();
}

// Goes by the last suffix alone, ignoring case, and does not open the file: "IMG.JPEG" gives
// image/jpeg, and an unknown or missing suffix gives the general binary type.
QByteArray contentTypeOf(const QString& fileName) {
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg")) return "image/jpeg";
    if (suffix == QLatin1String("png")) return "image/png";
    if (suffix == QLatin1String("mp4") || suffix == QLatin1String("m4v")) return "video/mp4";
    if (suffix == QLatin1String("mov")) return "video/quicktime";
    return "application/octet-stream";
}

// Logs and returns the code in one step, so a caller can leave with a single return statement.
VXResult badAnswer(const char* what, const QString& path) {
    VXLogWithParams(kVXLogError, kRemoteLog, kVXErrRemoteBadAnswer, "%s: %s", what,
                    VXHttp::loggableUrl(QUrl(path)).toUtf8().constData());
    return kVXErrRemoteBadAnswer;
}

// A missing field and one that is not a string both give an empty text, so the callers' isEmpty()
// checks catch either case.
QString stringField(const QJsonObject& object, const char* key) {
    return object.value(QLatin1String(key)).toString();
}

} // namespace

VXRemotePublish::VXRemotePublish(const QUrl& apiAddress) : mApiAddress(apiAddress) {}

VXRemotePublish::~VXRemotePublish() = default;

// Adds a reference of its own; null removes the authorisation. The cached user belongs to the
// former one, so the next loadUser() has to ask again.
void VXRemotePublish::setAuth(VXAuthorize* authorize) {
    if (authorize) authorize->AddRef();
    mAuth.reset(authorize);
    mUserLoaded = false;
}

// Sends one signed request and gives back the object inside "Response". pathOrUrl may be a path
// below the API address or a full next-page address on the same service. *status stays 0 until an
// HTTP answer has come, which tells a failed transfer from an error status, and *response stays
// empty unless the call succeeds.
VXResult VXRemotePublish::call(const QByteArray& method, const QString& pathOrUrl, const QJsonObject* body,
                               QJsonObject* response, int32_t* status) {
    if (status) *status = 0;
    if (response) *response = QJsonObject();
    if (mApiAddress.isEmpty()) return VXRemoteRequest::checkAddress(mApiAddress);
    const QUrl url = VXRemoteRequest::resolve(mApiAddress, pathOrUrl);
    if (url.isEmpty()) return badAnswer("an address off the service refused", pathOrUrl);
    // This has to come before the Authorization header is sent, as resolve() does not look at
    // whether the connection is encrypted.
    if (const VXResult checked = VXRemoteRequest::checkAddress(url)) return checked;
    if (!mAuth || !mAuth->hasToken()) {
        VXLogWithParams(kVXLogError, kRemoteLog, kVXErrNullObject, "no signed-in authorisation for %s",
                        VXHttp::loggableUrl(url).toUtf8().constData());
        return kVXErrNullObject;
    }
    // Kept between calls, and separate from mUploadHttp so that the headers of an upload do not
    // end up on an API request.
    if (!mHttp) mHttp = std::make_unique<VXHttp>();
    VXHttp& http = *mHttp;
    http.setUrl(url);
    http.setTimeout(mTimeoutMs);
    http.setConnectTimeout(VXRemoteRequest::kConnectTimeoutMs);
    http.setMaxBodyBytes(VXRemoteRequest::kMaxAnswerBytes);
    http.setCancelCheck(mCancelCheck);
    http.setHeader("Accept", "application/json");
    // Made anew for each request, since it is computed from the method and the address.
    http.setHeader("Authorization", mAuth->authorizationHeader(method, url));
    VXResult sent = kVXNoErr;
    if (method == "GET") {
        sent = http.get();
    } else if (method == "POST") {
        // A POST without a body still sends an empty JSON object.
        const QByteArray json = body ? QJsonDocument(*body).toJson(QJsonDocument::Compact) : QByteArray("{}");
        sent = http.post(json, "application/json");
    } else {
        VXLogWithParams(kVXLogError, kRemoteLog, kVXErrBadArgument, "method %s is not sent",
                        method.constData());
        return kVXErrBadArgument;
    }
    if (sent) return sent; // logged by VXHttp
    if (status) *status = http.httpResultCode();
    if (const VXResult code = VXRemoteRequest::codeForStatus(http.httpResultCode())) {
        VXLogWithParams(kVXLogError, kRemoteLog, code, "%s %s answered HTTP %d", method.constData(),
                        VXHttp::loggableUrl(url).toUtf8().constData(), http.httpResultCode());
        return code;
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(http.readAllBytes(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return badAnswer("an answer that is not a JSON object", url.toString());
    // An answer of the form {"Response": {"User": {}}} reaches the caller as {"User": {}}.
    const QJsonValue inner = document.object().value(QLatin1String("Response"));
    if (!inner.isObject()) return badAnswer("an answer without its Response object", url.toString());
    if (response) *response = inner.toObject();
    return kVXNoErr;
}

// Asks once for the signed-in user and keeps the result. The fields are written only after the
// checks, so a failure leaves mUserLoaded false and the next call tries again.
VXResult VXRemotePublish::loadUser() {
    if (mUserLoaded) return kVXNoErr;
    QJsonObject response;
    if (const VXResult result = call("GET", QStringLiteral("/api/v2!authuser"), nullptr, &response))
        return result;
    const QJsonObject user = response.value(QLatin1String("User")).toObject();
    const QString nick = stringField(user, "NickName");
    if (nick.isEmpty())
        return badAnswer("the signed-in user has no nickname", QStringLiteral("/api/v2!authuser"));
    QString folder = user.value(QLatin1String("Uris"))
                         .toObject()
                         .value(QLatin1String("Folder"))
                         .toObject()
                         .value(QLatin1String("Uri"))
                         .toString();
    // A missing step in the chain above gives an empty object and in the end an empty text; the
    // folder path is then built from the nickname, encoded because it becomes part of a path.
    if (folder.isEmpty())
        folder = QStringLiteral("/api/v2/folder/user/") + QString::fromUtf8(QUrl::toPercentEncoding(nick));
    mNickName = nick;
    mDisplayName = stringField(user, "Name").isEmpty() ? nick : stringField(user, "Name");
    mRootFolderUri = folder;
    mUserLoaded = true;
    if (mAuth) mAuth->setUserName(nick);
    return kVXNoErr;
}

// On failure *name is emptied, so the name of an earlier user is not shown. A null pointer is
// accepted and the result alone reported.
VXResult VXRemotePublish::accountDisplayName(QString* name) {
    const VXResult result = loadUser();
    if (name) *name = result ? QString() : mDisplayName;
    return result;
}

VXResult VXRemotePublish::accountNickName(QString* nick) {
    const VXResult result = loadUser();
    if (nick) *nick = result ? QString() : mNickName;
    return result;
}

// Walks the folder tree breadth first from the root, which is itself left out of the list. The
// list is emptied at the start and filled only on success; the caller then holds one reference to
// each container and has to release it.
VXResult VXRemotePublish::listContainers(QList<VXRemoteContainer*>* containers) {
    if (!containers) return kVXErrBadArgument;
    containers->clear();
    if (const VXResult result = loadUser()) return result;
    // A folder whose sub-folders are still to be asked for: its address at the service and its
    // path of names.
    struct Pending {
        QString uri;
        QString path;
    };
    std::deque<Pending> pending{{mRootFolderUri, QString()}};
    QList<VXRemoteContainer*> found;
    VXResult result = kVXNoErr;
    while (!pending.empty() && !result) {
        // A copy, because pop_front() destroys the element.
        const Pending parent = pending.front();
        pending.pop_front();
        QString page = parent.uri + QStringLiteral("!folders?count=%1").arg(kFoldersPerPage);
        while (!page.isEmpty() && !result) {
            QJsonObject response;
            if ((result = call("GET", page, nullptr, &response))) break;
            const QJsonValue list = response.value(QLatin1String("Folder"));
            // A folder without sub-folders answers without the list.
            if (!list.isUndefined() && !list.isArray()) {
                result = badAnswer("a folder list that is not a list", page);
                break;
            }
            for (const QJsonValue& value : list.toArray()) {
                const QJsonObject folder = value.toObject();
                const QString id = stringField(folder, "NodeID");
                const QString name = stringField(folder, "Name");
                const QString uri = stringField(folder, "Uri");
                if (id.isEmpty() || uri.isEmpty()) {
                    // The break leaves only the innermost loop; the non-zero result then ends the
                    // two outer ones.
                    result = badAnswer("a folder without its identifiers", page);
                    break;
                }
                // A folder directly under the root has its bare name as path, so "Italy" inside
                // "Travel" becomes "Travel/Italy" without a leading slash.
                const QString path = parent.path.isEmpty() ? name : parent.path + QLatin1Char('/') + name;
                found.append(new VXRemoteContainer(id, name, path, uri));
                pending.push_back({uri, path});
                if (found.size() >= kMaxFolders) {
                    result = badAnswer("more folders than are listed", page);
                    break;
                }
            }
            // An answer without NextPage gives an empty text, which ends the loop for this folder.
            page =
                response.value(QLatin1String("Pages")).toObject().value(QLatin1String("NextPage")).toString();
        }
    }
    // The caller gets none of the containers after a failure, so their references are given up
    // here.
    if (result) {
        for (VXRemoteContainer* container : found)
            container->Release();
        return result;
    }
    *containers = found;
    return kVXNoErr;
}

// Keeps ASCII letters and digits and turns each run of other characters into one dash, but only
// once another kept character follows, so there is no dash at either end. "Été 2024 in Rome!"
// loses both accented letters and gives "t-2024-in-Rome", then "T-2024-in-Rome". A leading digit
// gets a prefix: "2024 trip" becomes "Gallery-2024-trip". The result is empty when nothing can be
// kept.
QString VXRemotePublish::urlNameFor(const QString& name) {
    QString urlName;
    bool pendingDash = false;
    for (const QChar c : name) {
        if (c.isLetterOrNumber() && c.unicode() < 128) {
            if (pendingDash && !urlName.isEmpty()) urlName += QLatin1Char('-');
            pendingDash = false;
            urlName += c;
        } else {
            pendingDash = true;
        }
    }
    if (!urlName.isEmpty()) {
        if (urlName.at(0).isDigit()) urlName.prepend(QStringLiteral("Gallery-"));
        urlName[0] = urlName.at(0).toUpper();
    }
    return urlName;
}

// Creates the gallery in its container or, without one, in the user's root folder, which is the
// only case that needs loadUser(). The album object is changed only on success. A 409 from the
// service comes back as kVXErrRemoteNameInUse.
VXResult VXRemotePublish::createAlbum(VXRemoteAlbum* album) {
    if (!album) return kVXErrBadArgument;
    QString folder;
    if (VXRemoteContainer* container = album->container()) {
        folder = container->uri();
    } else {
        if (const VXResult result = loadUser()) return result;
        folder = mRootFolderUri;
    }
    const QString path = folder + QStringLiteral("!albums");
    QJsonObject body;
    body.insert(QStringLiteral("Name"), album->name());
    const QString urlName = urlNameFor(album->name());
    // A name without any ASCII letter or digit gives no UrlName; the field is then left out rather
    // than sent empty.
    if (!urlName.isEmpty()) body.insert(QStringLiteral("UrlName"), urlName);
    body.insert(QStringLiteral("Privacy"), album->privacy());
    QJsonObject response;
    if (const VXResult result = call("POST", path, &body, &response)) return result;
    const QJsonObject made = response.value(QLatin1String("Album")).toObject();
    const QString key = stringField(made, "AlbumKey");
    const QString uri = stringField(made, "Uri");
    // Without its address the album would be of no use to uploadFile(), which refuses an empty
    // uri().
    if (key.isEmpty() || uri.isEmpty()) return badAnswer("a gallery answered without its identifiers", path);
    // The UrlName is taken from the answer, as the service's choice may differ from the one sent.
    album->setIdentifiers(key, uri, stringField(made, "NodeID"), stringField(made, "WebUri"),
                          stringField(made, "UrlName"));
    return kVXNoErr;
}

// Lists the user's galleries page by page in one flat list, without setting their containers. As
// in listContainers(), the list is filled only on success and the caller has to release each
// album.
VXResult VXRemotePublish::listAlbums(QList<VXRemoteAlbum*>* albums) {
    if (!albums) return kVXErrBadArgument;
    albums->clear();
    if (const VXResult result = loadUser()) return result;
    QList<VXRemoteAlbum*> found;
    VXResult result = kVXNoErr;
    // loadUser() has to come first, as the nickname is part of this path.
    QString page = QStringLiteral("/api/v2/user/") + QString::fromUtf8(QUrl::toPercentEncoding(mNickName)) +
                   QStringLiteral("!albums?count=%1").arg(kAlbumsPerPage);
    while (!page.isEmpty() && !result) {
        QJsonObject response;
        if ((result = call("GET", page, nullptr, &response))) break;
        const QJsonValue list = response.value(QLatin1String("Album"));
        // An account without galleries answers without the list.
        if (!list.isUndefined() && !list.isArray()) {
            result = badAnswer("a gallery list that is not a list", page);
            break;
        }
        for (const QJsonValue& value : list.toArray()) {
            const QJsonObject made = value.toObject();
            const QString key = stringField(made, "AlbumKey");
            const QString uri = stringField(made, "Uri");
            const QString node = stringField(made, "NodeID");
            if (key.isEmpty() || uri.isEmpty() || node.isEmpty()) {
                result = badAnswer("a gallery without its identifiers", page);
                break;
            }
            auto* album = new VXRemoteAlbum();
            album->setName(stringField(made, "Name"));
            // Without a Privacy in the answer the album keeps the value it was created with.
            if (!stringField(made, "Privacy").isEmpty()) album->setPrivacy(stringField(made, "Privacy"));
            album->setIdentifiers(key, uri, node, stringField(made, "WebUri"), stringField(made, "UrlName"));
            found.append(album);
            if (found.size() >= kMaxAlbums) {
                result = badAnswer("more galleries than are listed", page);
                break;
            }
        }
        page = response.value(QLatin1String("Pages")).toObject().value(QLatin1String("NextPage")).toString();
    }
    if (result) {
        for (VXRemoteAlbum* album : found)
            album->Release();
        return result;
    }
    *albums = found;
    return kVXNoErr;
}

// An address set for uploads wins; otherwise "/upload" is added below the API address. With
// neither the URL is empty, and checkAddress() in uploadFile() reports that as not configured.
QUrl VXRemotePublish::uploadAddress() const {
    if (!mUploadAddress.isEmpty()) return mUploadAddress;
    return mApiAddress.isEmpty() ? QUrl() : VXRemoteRequest::resolve(mApiAddress, QStringLiteral("/upload"));
}

// Reads the file twice through one open handle, first for the checksum and then for the transfer,
// because the checksum travels in a header ahead of the content. The album needs its uri(), so it
// must have come from createAlbum() or listAlbums() or have had its identifiers set. metadata and
// result may be null. On failure *result holds at most the HTTP status.
VXResult VXRemotePublish::uploadFile(const QString& path, const QString& fileName,
                                     const VXRemoteUploadMetadata* metadata, VXRemoteAlbum* album,
                                     VXRemoteUploadResult* result) {
    if (result) *result = VXRemoteUploadResult();
    if (!album || album->uri().isEmpty()) {
        VXLogWithParams(kVXLogError, kRemoteLog, kVXErrBadArgument, "an upload without its gallery");
        return kVXErrBadArgument;
    }
    const QUrl url = uploadAddress();
    // The upload host is checked as the service's own is: the request is
    // signed with the user's token.
    if (const VXResult checked = VXRemoteRequest::checkAddress(url)) return checked;
    if (!mAuth || !mAuth->hasToken()) {
        VXLogWithParams(kVXLogError, kRemoteLog, kVXErrNullObject,
                        "no signed-in authorisation for the upload");
        return kVXErrNullObject;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        VXLogWithParams(kVXLogError, kRemoteLog, kVXErrUnreadable, "the file to upload cannot be read: %s",
                        qUtf8Printable(QFileInfo(path).fileName()));
        return kVXErrUnreadable;
    }
    // The checksum the service compares with what arrived, read in pieces
    // of a megabyte (a sixty-fourth of the system calls of Qt's own reading).
    QCryptographicHash md5(QCryptographicHash::Md5);
    // Taken once and used three times: to see that the checksum covers the whole file, as the
    // length given to post(), and to notice a change after the transfer.
    const qint64 size = file.size();
    bool readWhole = true;
    {
        // The block frees this megabyte before the upload starts. The buffer needs no clearing, as
        // only the n bytes just read are hashed.
        QByteArray piece(1 << 20, Qt::Uninitialized);
        // read() gives 0 at the end of the file and a negative number on an error. n is at most
        // 1048576, so the cast to int below loses nothing.
        for (qint64 n; (n = file.read(piece.data(), piece.size())) != 0;) {
            if (n < 0) {
                readWhole = false;
                break;
            }
            md5.addData(piece.constData(), int(n));
        }
    }
    // A position other than size means the file grew or shrank while it was hashed. seek(0)
    // rewinds it, or the upload would begin at the end and find nothing to send.
    if (!readWhole || file.pos() != size || !file.seek(0)) {
        VXLogWithParams(kVXLogError, kRemoteLog, kVXErrUnreadable,
                        "the file to upload could not be read whole: %s",
                        qUtf8Printable(QFileInfo(path).fileName()));
        return kVXErrUnreadable;
    }
    if (!mUploadHttp) mUploadHttp = std::make_unique<VXHttp>();
    VXHttp& http = *mUploadHttp;
    // The object is reused, and a title, caption or keywords header from the previous file would
    // otherwise go out with a file that has none.
    http.clearHeaders();
    http.setUrl(url);
    http.setTimeout(0); // a large file may take long; silence is caught below
    http.setConnectTimeout(VXRemoteRequest::kConnectTimeoutMs);
    http.setMaxBodyBytes(VXRemoteRequest::kMaxAnswerBytes);
    http.setCancelCheck(mCancelCheck);
    http.setHeader("Accept", "application/json");
    http.setHeader("Authorization", mAuth->authorizationHeader("POST", url));
    http.setHeader("Content-MD5", md5.result().toHex());
    http.setHeader("X-Smug-AlbumUri", headerText(album->uri()));
    http.setHeader("X-Smug-FileName", headerText(fileName));
    http.setHeader("X-Smug-ResponseType", "JSON");
    http.setHeader("X-Smug-Version", "v2");
    if (metadata) {
        if (!metadata->title.trimmed().isEmpty()) http.setHeader("X-Smug-Title", headerText(metadata->title));
        if (!metadata->caption.trimmed().isEmpty())
            http.setHeader("X-Smug-Caption", headerText(metadata->caption));
        QStringList keywords;
        // Each keyword is cleaned before the join, so a blank one leaves no empty entry: "sea", "
        // " and "blue sky" give "sea; blue sky".
        for (const QString& keyword : metadata->keywords)
            if (!headerText(keyword).isEmpty()) keywords << QString::fromUtf8(headerText(keyword));
        if (!keywords.isEmpty())
            http.setHeader("X-Smug-Keywords", headerText(keywords.join(QStringLiteral("; "))));
    }
    if (const VXResult sent = http.post(&file, size, contentTypeOf(fileName))) {
        // No answer at all (logged by VXHttp): the service is out of reach,
        // and so will the next upload be.
        if (sent == kVXErrUnreadable || sent == kVXErrTimedOut) return kVXErrRemoteUnreachable;
        return sent;
    }
    // Stored before the checks below, so the caller sees the HTTP status even when the upload is
    // then reported as failed.
    if (result) result->status = http.httpResultCode();
    // After a change of size the checksum no longer describes the file, so the upload counts as
    // failed whatever the service answered.
    if (file.size() != size) {
        VXLogWithParams(kVXLogError, kRemoteLog, kVXErrUnreadable,
                        "the file changed while it was uploaded: %s",
                        qUtf8Printable(QFileInfo(path).fileName()));
        return kVXErrUnreadable;
    }
    // The HTTP status is judged before the body is parsed, since an error answer need not be JSON.
    if (const VXResult code = http.processReply()) {
        VXLogWithParams(kVXLogError, kRemoteLog, code, "POST %s answered HTTP %d",
                        VXHttp::loggableUrl(url).toUtf8().constData(), http.httpResultCode());
        return code;
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(http.readAllBytes(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return badAnswer("an upload answer that is not a JSON object", url.toString());
    const QJsonObject answer = document.object();
    // Here stat and Image stand at the top level, without the Response object that call() unwraps.
    if (!answer.value(QLatin1String("stat")).isString())
        return badAnswer("an upload answer without its status", url.toString());
    // A refusal can come with a good HTTP status, so stat decides. The message is cut to 200
    // characters and stripped of line breaks to stay on one log line.
    if (answer.value(QLatin1String("stat")).toString() != QLatin1String("ok")) {
        VXLogWithParams(
            kVXLogError, kRemoteLog, kVXErrRemoteServerError, "the upload was refused: %s",
            qUtf8Printable(headerText(answer.value(QLatin1String("message")).toString().left(200))));
        return kVXErrRemoteServerError;
    }
    const QJsonObject image = answer.value(QLatin1String("Image")).toObject();
    const QString imageUri = stringField(image, "ImageUri");
    if (imageUri.isEmpty()) return badAnswer("an upload answered without its image", url.toString());
    if (result) {
        result->imageUri = imageUri;
        result->webUrl = stringField(image, "URL");
    }
    return kVXNoErr;
}
