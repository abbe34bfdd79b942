#pragma once
// One node of the user's gallery tree on the photo-sharing service: a
// folder or a gallery ("Album"), its name, privacy and node identifier, its
// children in the order they were added and, for a gallery the application
// knows as an album (listed or just made), that album. The publish dialog
// builds the tree from each gallery's chain of parents; its root has no
// strings (the service's own root is never stored). Reference counted; a
// node holds a reference to each child and to its album.

#include <QJsonArray>
#include <QList>
#include <QString>

#include "vx/core/CBaseCore.h"
#include "vx/core/VXHandle.h"
#include "vx/core/VXResult.h"
#include "vx/framework/VXRemoteAlbum.h"

class BRSmugMugNode : public CBaseCore {
public:
    static constexpr const char* kTypeAlbum = "Album";
    static constexpr const char* kTypeFolder = "Folder";

    BRSmugMugNode() = default;
    BRSmugMugNode(const QString& type, const QString& name, const QString& privacy, const QString& nodeID)
        : mType(type), mName(name), mPrivacy(privacy), mNodeID(nodeID) {}

    QString type() const { return mType; }
    QString name() const { return mName; }
    QString privacy() const { return mPrivacy; }
    QString nodeID() const { return mNodeID; }
    bool isAlbum() const { return mType == QLatin1String(kTypeAlbum); }
    bool isFolder() const { return mType == QLatin1String(kTypeFolder); }

    const QList<BRSmugMugNode*>& children() const { return mChildren; }
    // Appends the child (a reference is taken).
    void addChild(BRSmugMugNode* child);
    // The first child of that name, or null.
    BRSmugMugNode* childNamed(const QString& name) const;
    // The first node with the identifier among the descendants: each child,
    // then its own descendants, in order; null when there is none.
    BRSmugMugNode* findById(const QString& nodeID) const;

    VXRemoteAlbum* album() const { return mAlbum.get(); }
    void setAlbum(VXRemoteAlbum* album);

    // Merges a node's chain of parents as the service answers it (the node
    // first, the service's root last; each element's "Name", "Type",
    // "Privacy", "NodeID", "IsRoot") into the tree below this node, the
    // album attached to the node whose identifier is the album's. A chain
    // that meets a child of the same name but another identifier cannot be
    // placed any further: it ends there (logged) with
    // kVXErrRemoteBadAnswer, and what was merged stays; so does an element
    // that is not an object or lacks its identifier.
    VXResult mergeChain(const QJsonArray& chain, VXRemoteAlbum* album);

protected:
    ~BRSmugMugNode() override;

private:
    QString mType;
    QString mName;
    QString mPrivacy;
    QString mNodeID;
    QList<BRSmugMugNode*> mChildren;
    VXRefOwner<VXRemoteAlbum> mAlbum;
};
