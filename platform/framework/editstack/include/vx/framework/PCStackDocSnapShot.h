#pragma once
// A snapshot of one layer of an edit document for undo: the groups of the
// layer's image stack that a change touches (PCStackSnapShot), and the
// document-level part. Documents here keep every setting in their layers'
// stacks, so the document-level part records no group; it is kept so both
// parts can be marked alike (PCStackSnapShot::setResetPart).
//
// Made by PCStackDocCtrlr::createSnapShot and createSnapShotForPart, put
// back with PCStackDocCtrlr::applySnapShot. Reference counted; GUI thread
// for a document that is shown, any thread for one of its own.

#include <QStringList>

#include "vx/framework/PCStackSnapShot.h"

class PCStackDocSnapShot : public CBaseCore {
public:
    PCStackDocSnapShot();
    // The layer the snapshot was taken of (its index in the document).
    int32_t layerIndex() const { return mLayerIndex; }
    void setLayerIndex(int32_t index) { mLayerIndex = index; }
    // Borrowed; never null.
    PCStackSnapShot* docStackSnapShot() const { return mDocStack; }
    PCStackSnapShot* imageStackSnapShot() const { return mImageStack; }
    // The class identifiers of the groups recorded, in order.
    QStringList groupIDs() const;
    // Records each listed class it does not record yet as a group the
    // stack did not have: a change that made those groups is undone by
    // taking them away again.
    void addAbsentGroups(const QStringList& groupIDs);

protected:
    ~PCStackDocSnapShot() override;

private:
    int32_t mLayerIndex = -1;
    PCStackSnapShot* mDocStack = nullptr;
    PCStackSnapShot* mImageStack = nullptr;
};
using PCStackDocSnapShotOwner = VXHandle<PCStackDocSnapShot*, VXCoreRelease<PCStackDocSnapShot>>;
