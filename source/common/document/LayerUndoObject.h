#pragma once
// The undo record a document makes for a layer operation: the layer's index,
// the document, the layer's orientation and copies of its mask images (the
// brush, bug and hidden masks, kept under their slot 0, 1, 2), plus values a
// command stores by integer key.

#include <QList>
#include <QVariant>

#include <cstdint>
#include <deque>
#include <map>
#include <vector>

#include "LayerUndoImage.h"
#include "vx/core/CBaseCore.h"
#include "vx/core/VXOrientation.h"
#include "vx/imaging/VXImage.h"

class SXDoc;

class LayerUndoObject : public CBaseCore {
public:
    // Null for index -1 or a null document; otherwise a record with one
    // reference for the caller.
    static LayerUndoObject* create(int32_t layerIndex, SXDoc* doc);
    // One record per index other than -1, in list order; empty when the
    // document is null. The caller releases each record.
    static std::vector<LayerUndoObject*> createForList(const QList<int>& layerIndices, SXDoc* doc);
    // The indices of the listed layer ids (-1 for an absent id) passed on.
    static std::vector<LayerUndoObject*> createForQueue(const std::deque<int32_t>& layerIds, SXDoc* doc);
    // The same two under the names the layer commands use.
    static std::vector<LayerUndoObject*> createForLayers(const QList<int>& layerIndices, SXDoc* doc) {
        return createForList(layerIndices, doc);
    }
    static std::vector<LayerUndoObject*> createForLayerIds(const std::deque<int32_t>& layerIds, SXDoc* doc) {
        return createForQueue(layerIds, doc);
    }
    static void releaseAll(std::vector<LayerUndoObject*>& records);

    int32_t layerIndex() const { return mLayerIndex; }
    SXDoc* document() const { return mDoc; }
    VXOrientation orientation() const { return mOrientation; }
    // The copy of the mask image of a slot (not retained), null when none.
    VXImageRef maskImage(int32_t slot) const;
    // Another image the record keeps (a grey copy of the layer, say); retained.
    void setLayerImage(VXImageRef image);
    VXImageRef layerImage() const { return mLayerImage; }

    void setValue(const QVariant& value, int32_t key) { mValues[key] = value; }
    QVariant value(int32_t key) const;

protected:
    ~LayerUndoObject() override;

private:
    LayerUndoObject(int32_t layerIndex, SXDoc* doc);

    int32_t mLayerIndex;
    SXDoc* mDoc;
    VXOrientation mOrientation = VXOrientationIdentity;
    std::map<int32_t, VXImageRef> mMaskImages;
    VXImageRef mLayerImage = nullptr;
    std::map<int32_t, QVariant> mValues;
};
