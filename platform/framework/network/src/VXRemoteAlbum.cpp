/*
 * Stores what ties a gallery to the service, its container and identifiers, and picks the address
 * to use for it.
 */
#include "vx/framework/VXRemoteAlbum.h"

// The album takes its own reference, before the old one is dropped, so setting the same container
// again is harmless.
void VXRemoteAlbum::setContainer(VXRemoteContainer* container) {
    if (container) container->AddRef();
    mContainer.reset(container);
}

void VXRemoteAlbum::setIdentifiers(const QString& albumKey, const QString& uri, const QString& nodeID,
                                   const QString& webUri, const QString& urlName) {
    mAlbumKey = albumKey;
    mUri = uri;
    mNodeID = nodeID;
    mWebUri = webUri;
    mUrlName = urlName;
}

QString VXRemoteAlbum::endpoint(const QString& kind) const {
    if (kind == QLatin1String("Node"))
        return mNodeID.isEmpty() ? QString() : QStringLiteral("/api/v2/node/") + mNodeID;
    return mUri;
}
