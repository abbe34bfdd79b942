/*
 * Turns down each edit request from the grid: the handler's methods ignore their arguments and
 * pass an operation tag and a phrase to notSupported, which returns kVXErrNotSupported. Nothing is
 * changed, so a caller sees the refusal just in the returned code. The metadata delegate at the
 * end refuses in the same way but writes no log line.
 */
#include "vx/widgets/browser/TessolBrowserItemEditHandler.h"

#include <atomic>

#include "vx/core/VXLog.h"
#include "vx/widgets/browser/IFilmstripLeader.h"

namespace {
// Each operation a handler leaves unsupported is logged the first time it
// is asked for.
enum Operation { kApply, kRotate, kBegin, kCheck, kEnd, kRename, kDelete, kOpen, kCopy, kPaste, kCount };
// One flag per operation, indexed by Operation, with kCount giving the size. A new operation has
// to go before kCount to get a slot. The flags are shared by all handlers in the process and start
// out false as static storage.
std::atomic<bool> gLogged[kCount];

VXResult notSupported(Operation op, const char* what) {
    // exchange returns the earlier value and sets the flag in one step, so when two threads ask at
    // once just one of them logs.
    if (!gLogged[op].exchange(true))
        VXLogWithParams(kVXLogError, "TessolBrowserItemEditHandler", kVXErrNotSupported,
                        "This grid's edit handler does not %s.", what);
    return kVXErrNotSupported;
}
} // namespace

VXResult TessolBrowserItemEditHandler::applyMetadata(const QList<VXExploreKey>&, const BItemMetadataParams&,
                                                     bool) {
    return notSupported(kApply, "edit metadata");
}
VXResult TessolBrowserItemEditHandler::rotateItems(const QList<VXExploreKey>&, bool) {
    return notSupported(kRotate, "rotate photos");
}
VXResult TessolBrowserItemEditHandler::beginItemEdit() {
    return notSupported(kBegin, "begin item edits");
}
VXResult TessolBrowserItemEditHandler::setItemsChecked(const QList<VXExploreKey>&, bool) {
    return notSupported(kCheck, "set check marks");
}
VXResult TessolBrowserItemEditHandler::endItemEdit() {
    return notSupported(kEnd, "end item edits");
}
VXResult TessolBrowserItemEditHandler::renameItem(const VXExploreKey&, const QString&) {
    return notSupported(kRename, "rename items");
}
VXResult TessolBrowserItemEditHandler::deleteItems(const QList<VXExploreKey>&) {
    return notSupported(kDelete, "delete items");
}
VXResult TessolBrowserItemEditHandler::openItem(const VXExploreKey&) {
    return notSupported(kOpen, "open items");
}
VXResult TessolBrowserItemEditHandler::copyItems(const QList<VXExploreKey>&) {
    return notSupported(kCopy, "copy items");
}
VXResult TessolBrowserItemEditHandler::pasteItems(const VXExploreKey&) {
    return notSupported(kPaste, "paste items");
}

// The output record is left untouched, so the caller must test the result before reading it.
VXResult TessolBrowserMetadataDelegate::metadataForItem(const VXExploreKey&, BItemMetadataParams*) {
    return kVXErrNotSupported;
}
