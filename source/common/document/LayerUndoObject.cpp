/*
 * Builds and owns snapshots of a document's layers. The list and queue factories end in create,
 * which takes a reference on the document, notes the layer's orientation and copies its plain mask
 * images; commands later read these back by slot, or their own values by key. Layer ids are turned
 * into indices when the record is made, so a record names a position in the list, not a layer that
 * it follows.
 */
#include "LayerUndoObject.h"

#include "SXDoc.h"
#include "SXLayer.h"

LayerUndoObject::LayerUndoObject(int32_t layerIndex, SXDoc* doc) : mLayerIndex(layerIndex), mDoc(doc) {
    mDoc->AddRef();
}

LayerUndoObject::~LayerUndoObject() {
    // The map owns its copies, made in create, so each is released here along with the retained
    // layer image.
    for (auto& [type, image] : mMaskImages)
        VXImageRelease(image);
    VXImageRelease(mLayerImage);
    mDoc->Release();
}

LayerUndoObject* LayerUndoObject::create(int32_t layerIndex, SXDoc* doc) {
    if (layerIndex == -1 || !doc) return nullptr;
    auto* record = new LayerUndoObject(layerIndex, doc);
    // An index without a layer still gives a record, with the identity orientation and no masks.
    if (SXLayer* layer = doc->layerAtIndex(layerIndex)) {
        record->mOrientation = layer->orientation();
        // Every mask slot that holds a plain mask (the brush, the bug and the
        // hidden mask), kept under its slot.
        for (int32_t slot = 0; layer->maskCount() > 0 && slot < SXMask::kTypeCount; ++slot) {
            SXMask* mask = layer->maskOfType(slot);
            if (!mask || mask->isTrimask() || !mask->image()) continue;
            VXImageRef copy = nullptr;
            // A failed copy leaves the slot out, and maskImage then answers null for it; the
            // record itself is still made.
            if (VXImageCreateCopy(mask->image(), &copy) == kVXNoErr) record->mMaskImages[slot] = copy;
        }
    }
    return record;
}

std::vector<LayerUndoObject*> LayerUndoObject::createForList(const QList<int>& layerIndices, SXDoc* doc) {
    std::vector<LayerUndoObject*> records;
    if (!doc) return records;
    for (int index : layerIndices)
        if (LayerUndoObject* record = create(index, doc)) records.push_back(record);
    return records;
}

std::vector<LayerUndoObject*> LayerUndoObject::createForQueue(const std::deque<int32_t>& layerIds,
                                                              SXDoc* doc) {
    QList<int> indices;
    if (doc)
        for (int32_t id : layerIds)
            indices.append(doc->layerIndex(id));
    // Absent ids have become -1 by now and create drops those, so the result can be shorter than
    // the id list.
    return createForList(indices, doc);
}

void LayerUndoObject::releaseAll(std::vector<LayerUndoObject*>& records) {
    for (LayerUndoObject* record : records)
        record->Release();
    records.clear();
}

VXImageRef LayerUndoObject::maskImage(int32_t type) const {
    auto found = mMaskImages.find(type);
    return found == mMaskImages.end() ? nullptr : found->second;
}

void LayerUndoObject::setLayerImage(VXImageRef image) {
    // Retained before the old one is released, so that setting the image already held cannot free
    // it.
    VXImageRetain(image);
    VXImageRelease(mLayerImage);
    mLayerImage = image;
}

QVariant LayerUndoObject::value(int32_t key) const {
    auto found = mValues.find(key);
    return found == mValues.end() ? QVariant() : found->second;
}
