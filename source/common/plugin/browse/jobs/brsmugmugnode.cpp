/*
 * Builds one folder tree out of separate chains of parents, each walked from its root end down, so
 * that galleries with folders in common share those nodes. At each level the name picks the child,
 * and the identifier then confirms it or stops the merge. Ownership runs downwards by reference
 * count: addChild takes a reference, the destructor gives it back, and the pointers the lookups
 * return carry no reference of their own.
 */
#include "brsmugmugnode.h"

#include <QJsonObject>

#include <vector>

#include "vx/core/VXLog.h"

BRSmugMugNode::~BRSmugMugNode() {
    for (BRSmugMugNode* child : mChildren)
        child->Release();
}

void BRSmugMugNode::addChild(BRSmugMugNode* child) {
    if (!child) return;
    child->AddRef();
    mChildren.append(child);
}

BRSmugMugNode* BRSmugMugNode::childNamed(const QString& name) const {
    for (BRSmugMugNode* child : mChildren)
        if (child->name() == name) return child;
    return nullptr;
}

BRSmugMugNode* BRSmugMugNode::findById(const QString& nodeID) const {
    // Depth-first with a stack of its own: a deep tree cannot exhaust the
    // thread's stack.
    std::vector<BRSmugMugNode*> pending(mChildren.rbegin(), mChildren.rend());
    while (!pending.empty()) {
        BRSmugMugNode* node = pending.back();
        pending.pop_back();
        if (node->nodeID() == nodeID) return node;
        // Pushed last to first, so that the first child is popped next and the search keeps the
        // children's order.
        for (auto it = node->mChildren.rbegin(); it != node->mChildren.rend(); ++it)
            pending.push_back(*it);
    }
    return nullptr;
}

void BRSmugMugNode::setAlbum(VXRemoteAlbum* album) {
    // The new reference is taken before the old album is let go, so setting the album already held
    // cannot free it.
    if (album) album->AddRef();
    mAlbum.reset(album);
}

VXResult BRSmugMugNode::mergeChain(const QJsonArray& chain, VXRemoteAlbum* album) {
    BRSmugMugNode* current = this;
    for (int i = chain.size() - 1; i >= 0; --i) {
        if (!chain.at(i).isObject()) {
            VXLogWithParams(kVXLogError, "BRPublish", kVXErrRemoteBadAnswer,
                            "a node of the chain is no object");
            return kVXErrRemoteBadAnswer;
        }
        const QJsonObject element = chain.at(i).toObject();
        // This node stands in for the service's root, so the root is skipped: with [Trip, 2024,
        // root], 2024 goes below this node and Trip below 2024.
        if (element.value(QLatin1String("IsRoot")).toBool()) continue;
        const QString name = element.value(QLatin1String("Name")).toString();
        const QString nodeID = element.value(QLatin1String("NodeID")).toString();
        if (nodeID.isEmpty()) {
            VXLogWithParams(kVXLogError, "BRPublish", kVXErrRemoteBadAnswer,
                            "a node of the chain has no identifier");
            return kVXErrRemoteBadAnswer;
        }
        if (!current->childNamed(name)) {
            VXRefOwner<BRSmugMugNode> node(
                new BRSmugMugNode(element.value(QLatin1String("Type")).toString(), name,
                                  element.value(QLatin1String("Privacy")).toString(), nodeID));
            if (album && nodeID == album->nodeID()) node->setAlbum(album);
            current->addChild(node);
            // The reference addChild took keeps the node alive once the local owner goes out of
            // scope.
            current = node.get();
            continue;
        }
        BRSmugMugNode* found = current->findById(nodeID);
        if (!found) {
            // A folder and a gallery of one name side by side: the rest of
            // this chain has no place to go.
            VXLogWithParams(kVXLogError, "BRPublish", kVXErrRemoteBadAnswer,
                            "the node %s is named like another of its folder; its chain ends there",
                            qUtf8Printable(nodeID));
            return kVXErrRemoteBadAnswer;
        }
        if (album && nodeID == album->nodeID() && !found->album()) found->setAlbum(album);
        current = found;
    }
    return kVXNoErr;
}
