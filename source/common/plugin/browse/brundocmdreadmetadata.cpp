/*
 * Stores the keys it is given, answers prepare() with kVXErrNotSupported and execute() with the
 * stored result, and waits in its destructor.
 */
#include "brundocmdreadmetadata.h"

BRUndoCmdReadMetadata::BRUndoCmdReadMetadata(const QList<VXExploreKey>& keys) : mKeys(keys) {}
BRUndoCmdReadMetadata::~BRUndoCmdReadMetadata() {
    wait();
}
VXResult BRUndoCmdReadMetadata::prepare() {
    return kVXErrNotSupported;
}
VXResult BRUndoCmdReadMetadata::execute() {
    return mResult;
}
void BRUndoCmdReadMetadata::redo() {}
void BRUndoCmdReadMetadata::undo() {}
void BRUndoCmdReadMetadata::run() {}
void BRUndoCmdReadMetadata::runOnThread() {}
