#pragma once
// A gallery (album) on a remote photo-sharing service: what the user asks
// for (name, privacy, the folder it goes in, none for the top level) and,
// once the service made it, the identifiers it answered with. Reference
// counted; it holds a reference to its container. Not shared between
// threads while it is being filled.

#include <QString>

#include "vx/core/CBaseCore.h"
#include "vx/core/VXHandle.h"
#include "vx/framework/VXRemoteContainer.h"

class VXRemoteAlbum : public CBaseCore {
public:
    static constexpr const char* kPrivacyPrivate = "Private";
    static constexpr const char* kPrivacyPublic = "Public";

    VXRemoteAlbum() = default;

    QString name() const { return mName; }
    void setName(const QString& name) { mName = name; }
    // "Private" or "Public".
    QString privacy() const { return mPrivacy; }
    void setPrivacy(const QString& privacy) { mPrivacy = privacy; }
    // The folder the gallery is (to be) in; null for the top level.
    VXRemoteContainer* container() const { return mContainer.get(); }
    void setContainer(VXRemoteContainer* container);

    // Set from the service's answer: the album key, its address in the
    // service's interface, its node id, its web page and its name in
    // addresses.
    QString albumKey() const { return mAlbumKey; }
    QString uri() const { return mUri; }
    QString nodeID() const { return mNodeID; }
    QString webUri() const { return mWebUri; }
    QString urlName() const { return mUrlName; }
    void setIdentifiers(const QString& albumKey, const QString& uri, const QString& nodeID,
                        const QString& webUri, const QString& urlName);
    // Whether the service has made the gallery (it has its identifiers).
    bool isCreated() const { return !mAlbumKey.isEmpty() && !mUri.isEmpty(); }

    // The address of one of the album's endpoints in the service's
    // interface: "Node" its node ("/api/v2/node/<id>"), anything else (or
    // empty) the album itself. Empty while it has no identifiers.
    QString endpoint(const QString& kind = QString()) const;

protected:
    ~VXRemoteAlbum() override = default;

private:
    QString mName;
    QString mPrivacy = QString::fromLatin1(kPrivacyPublic);
    VXRefOwner<VXRemoteContainer> mContainer;
    QString mAlbumKey;
    QString mUri;
    QString mNodeID;
    QString mWebUri;
    QString mUrlName;
};
