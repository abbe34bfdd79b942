#include "vx/framework/VXRemotePublish.h"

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

VXResult badAnswer(const char* what, const QString& path) {
    VXLogWithParams(kVXLogError, kRemoteLog, kVXErrRemoteBadAnswer, "%s: %s", what,
                    VXHttp::loggableUrl(QUrl(path)).toUtf8().constData());
    return kVXErrRemoteBadAnswer;
}

QString stringField(const QJsonObject& object, const char* key) {
    return object.value(QLatin1String(key)).toString();
}

} // namespace

VXRemotePublish::VXRemotePublish(const QUrl& apiAddress) : mApiAddress(apiAddress) {}

VXRemotePublish::~VXRemotePublish() = default;

void VXRemotePublish::setAuth(VXAuthorize* authorize) {
    if (authorize) authorize->AddRef();
    mAuth.reset(authorize);
    mUserLoaded = false;
}

VXResult VXRemotePublish::call(const QByteArray& method, const QString& pathOrUrl, const QJsonObject* body,
                               QJsonObject* response, int32_t* status) {
    if (status) *status = 0;
    if (response) *response = QJsonObject();
    if (mApiAddress.isEmpty()) return VXRemoteRequest::checkAddress(mApiAddress);
    const QUrl url = VXRemoteRequest::resolve(mApiAddress, pathOrUrl);
    if (url.isEmpty()) return badAnswer("an address off the service refused", pathOrUrl);
    if (const VXResult checked = VXRemoteRequest::checkAddress(url)) return checked;
    if (!mAuth || !mAuth->hasToken()) {
        VXLogWithParams(kVXLogError, kRemoteLog, kVXErrNullObject, "no signed-in authorisation for %s",
                        VXHttp::loggableUrl(url).toUtf8().constData());
        return kVXErrNullObject;
    }
    if (!mHttp) mHttp = std::make_unique<VXHttp>();
    VXHttp& http = *mHttp;
    http.setUrl(url);
    http.setTimeout(mTimeoutMs);
    http.setConnectTimeout(VXRemoteRequest::kConnectTimeoutMs);
    http.setMaxBodyBytes(VXRemoteRequest::kMaxAnswerBytes);
    http.setCancelCheck(mCancelCheck);
    http.setHeader("Accept", "application/json");
    http.setHeader("Authorization", mAuth->authorizationHeader(method, url));
    VXResult sent = kVXNoErr;
    if (method == "GET") {
        sent = http.get();
    } else if (method == "POST") {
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
    const QJsonValue inner = document.object().value(QLatin1String("Response"));
    if (!inner.isObject()) return badAnswer("an answer without its Response object", url.toString());
    if (response) *response = inner.toObject();
    return kVXNoErr;
}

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
    if (folder.isEmpty())
        folder = QStringLiteral("/api/v2/folder/user/") + QString::fromUtf8(QUrl::toPercentEncoding(nick));
    mNickName = nick;
    mDisplayName = stringField(user, "Name").isEmpty() ? nick : stringField(user, "Name");
    mRootFolderUri = folder;
    mUserLoaded = true;
    if (mAuth) mAuth->setUserName(nick);
    return kVXNoErr;
}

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

VXResult VXRemotePublish::listContainers(QList<VXRemoteContainer*>* containers) {
    if (!containers) return kVXErrBadArgument;
    containers->clear();
    if (const VXResult result = loadUser()) return result;
    struct Pending {
        QString uri;
        QString path;
    };
    std::deque<Pending> pending{{mRootFolderUri, QString()}};
    QList<VXRemoteContainer*> found;
    VXResult result = kVXNoErr;
    while (!pending.empty() && !result) {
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
                    result = badAnswer("a folder without its identifiers", page);
                    break;
                }
                const QString path = parent.path.isEmpty() ? name : parent.path + QLatin1Char('/') + name;
                found.append(new VXRemoteContainer(id, name, path, uri));
                pending.push_back({uri, path});
                if (found.size() >= kMaxFolders) {
                    result = badAnswer("more folders than are listed", page);
                    break;
                }
            }
            page =
                response.value(QLatin1String("Pages")).toObject().value(QLatin1String("NextPage")).toString();
        }
    }
    if (result) {
        for (VXRemoteContainer* container : found)
            container->Release();
        return result;
    }
    *containers = found;
    return kVXNoErr;
}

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
    if (!urlName.isEmpty()) body.insert(QStringLiteral("UrlName"), urlName);
    body.insert(QStringLiteral("Privacy"), album->privacy());
    QJsonObject response;
    if (const VXResult result = call("POST", path, &body, &response)) return result;
    const QJsonObject made = response.value(QLatin1String("Album")).toObject();
    const QString key = stringField(made, "AlbumKey");
    const QString uri = stringField(made, "Uri");
    if (key.isEmpty() || uri.isEmpty()) return badAnswer("a gallery answered without its identifiers", path);
    album->setIdentifiers(key, uri, stringField(made, "NodeID"), stringField(made, "WebUri"),
                          stringField(made, "UrlName"));
    return kVXNoErr;
}
