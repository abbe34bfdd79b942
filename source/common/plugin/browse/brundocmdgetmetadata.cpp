/*
 * Holds the keys for an undo command, waits in its destructor, and compares string lists
 * regardless of order.
 */
#include "brundocmdgetmetadata.h"

#include <algorithm>

BRUndoCmdGetMetaData::BRUndoCmdGetMetaData(BRController* controller, const QList<VXExploreKey>& keys)
    : mController(controller), mKeys(keys) {}
BRUndoCmdGetMetaData::~BRUndoCmdGetMetaData() {
    wait();
}
void BRUndoCmdGetMetaData::redo() {}
void BRUndoCmdGetMetaData::run() {}
QString BRUndoCmdGetMetaData::mixedText() {
    return QString::fromLatin1(VXExploreMetadataProperties::kMixed);
}
void BRUndoCmdGetMetaData::mergeMetadata(VXExploreMetadataProperties&, const VXExploreMetadataProperties&) {}
// Sorts copies, so the arguments keep their order. Duplicates count: a, a, b and a, b, b differ
// despite equal sizes.
bool BRUndoCmdGetMetaData::sameStringSet(const QStringList& a, const QStringList& b) {
    if (a.size() != b.size()) return false;
    QStringList x = a, y = b;
    std::sort(x.begin(), x.end());
    std::sort(y.begin(), y.end());
    return x == y;
}
