#pragma once
// The publishing interface of a remote photo-sharing service (its API v2:
// JSON over HTTPS, every request signed with the user's OAuth 1.0a
// authorisation): who is signed in, the folders of the account, making a
// gallery in a folder or at the top level. Made by the service
// (VXRemoteService::createPublish) with the service's address; reference
// counted.
//
// The calls block until the service has answered (see VXHttp) and belong on
// a worker thread, all on one thread per object (the connection to the
// service is kept between requests).
//
// Codes of every call: 0; kVXErrRemoteNotConfigured without an address,
// kVXErrNullObject without an authorisation or signed-out one,
// kVXErrInsecureConnection for plain HTTP to another host or a certificate
// that cannot be trusted; the service's answers: kVXErrRemoteNameInUse
// (409), kVXErrRemoteUnauthorized (401, 403), kVXErrRemoteServerError
// (other errors), kVXErrRemoteBadAnswer (a redirect, malformed JSON,
// missing fields, a body over the limit); VXHttp's codes when no answer came
// (10060 a deadline, 1003 a broken connection), 1007 when cancelled. Each
// failure is logged once, never with a token, a secret or a query.

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QStringList>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <memory>

#include "vx/core/CBaseCore.h"
#include "vx/core/VXHandle.h"
#include "vx/core/VXResult.h"
#include "vx/framework/VXAuthorize.h"

class VXHttp;
class VXRemoteAlbum;
class VXRemoteContainer;

// What an upload tells the service about a photo besides its bytes (the
// photo's own metadata when the user asks for it); empty texts are not sent.
struct VXRemoteUploadMetadata {
    QString title;
    QString caption;
    QStringList keywords;
};

// What the service answered for an upload: the HTTP status, the image's
// address in the service's interface and its web page.
struct VXRemoteUploadResult {
    int32_t status = 0;
    QString imageUri;
    QString webUrl;
};

class VXRemotePublish : public CBaseCore {
public:
    explicit VXRemotePublish(const QUrl& apiAddress);

    // The authorisation requests are signed with (a reference is held).
    void setAuth(VXAuthorize* authorize);
    VXAuthorize* auth() const { return mAuth.get(); }

    // Milliseconds a request may take in all (default 60 s).
    void setTimeout(int32_t milliseconds) { mTimeoutMs = milliseconds; }
    // Asked while a request waits; true cancels it (1007).
    void setCancelCheck(std::function<bool()> check) { mCancelCheck = std::move(check); }

    // The signed-in user: the display name (the nickname when the account
    // has none). Asked once per object, then remembered.
    VXResult accountDisplayName(QString* name);
    // The account's nickname and the address of its top-level folder.
    VXResult accountNickName(QString* nick);

    // Every folder of the account, parents before their children, each with
    // its path ("Travel/Italy"); the caller releases each one.
    VXResult listContainers(QList<VXRemoteContainer*>* containers);

    // Makes the gallery: in the album's container, or at the top level of
    // the account when it has none; its name is sent as it is (the service
    // judges an empty one) with an address name made from it. On success the
    // album holds the identifiers the service answered with; a gallery
    // without them is an error (kVXErrRemoteBadAnswer), never a success.
    VXResult createAlbum(VXRemoteAlbum* album);

    // Every gallery of the account, in the service's order, paged; each
    // with its identifiers, name, privacy and web address (none of them
    // belongs to a folder object: the tree is the node chain's business).
    // The caller releases each one. A gallery answered without its
    // identifiers makes the list fail (kVXErrRemoteBadAnswer).
    VXResult listAlbums(QList<VXRemoteAlbum*>* albums);

    // Where uploads go when they do not go to the service's own address
    // (the service's upload host). It must pass the same check as the
    // service's address (HTTPS, or plain HTTP to loopback only): an upload
    // is signed, and a signed request is never sent where it could be read
    // or redirected. Empty: uploads go to "/upload" under the API address.
    void setUploadAddress(const QUrl& url) { mUploadAddress = url; }
    QUrl uploadAddress() const;

    // Uploads the file into the gallery, read from the disk as it is sent
    // (never held whole), with its name and, when given, its title,
    // caption and keywords. 0 with the service's answer in *result; the
    // codes of call(), kVXErrRemoteTooLarge when the service refuses the
    // size (413), kVXErrRemoteUnreachable when no answer came (the
    // connection failed, broke or stayed silent), kVXErrUnreadable (1003)
    // for a file that cannot be read or changes size, kVXErrBadArgument for
    // a gallery without its address.
    VXResult uploadFile(const QString& path, const QString& fileName, const VXRemoteUploadMetadata* metadata,
                        VXRemoteAlbum* album, VXRemoteUploadResult* result);

    // One signed request of the service's interface: the method, a path
    // under the service's address (or a full address on its host), a JSON
    // body or none. The answer's "Response" object on success; the HTTP
    // status in *status when asked. For the calls built on this one.
    VXResult call(const QByteArray& method, const QString& pathOrUrl, const QJsonObject* body,
                  QJsonObject* response, int32_t* status = nullptr);

    // The address name the service wants for a gallery name: letters and
    // digits, words joined by "-", the first letter in upper case.
    static QString urlNameFor(const QString& name);

protected:
    ~VXRemotePublish() override;

private:
    VXResult loadUser();

    QUrl mApiAddress;
    QUrl mUploadAddress;
    VXRefOwner<VXAuthorize> mAuth;
    std::unique_ptr<VXHttp> mHttp;
    std::unique_ptr<VXHttp> mUploadHttp; // its headers are the upload's own
    int32_t mTimeoutMs = 60000;
    std::function<bool()> mCancelCheck;
    bool mUserLoaded = false;
    QString mNickName;
    QString mDisplayName;
    QString mRootFolderUri;
};
