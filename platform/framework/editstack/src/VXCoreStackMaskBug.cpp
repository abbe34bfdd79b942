// The edit-stack controller's mask bugs: the models of the target bundle's
// mask, kept while the mask is not loaded from elsewhere, and written back
// as the mask's "MaskBugs" entry.

#include <algorithm>

#include "VXCoreStackCF.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXCoreStackCmd.h"
#include "vx/framework/VXCoreStackCtrlr.h"
#include "vx/framework/VXPreviewBugModel.h"

using namespace vxstackcf;

// Caches the target bundle's bug models, lets the controller edit them, and writes the whole list
// back into the mask after an add, delete or change. syncBugs rereads the models when the target
// or its mask's generation has moved on; writeBugs loads the changed info and notes the new
// generation, so the cache still counts as current. The cache lives in mBugEdit and owns its
// models. startBug and endBug bracket a run of edits and yield one command if the mask differs
// afterwards. The colour range methods work on a given bundle's mask directly, without the cache.
struct VXCoreStackBugEdit {
    VXCoreStackBundle* bundle = nullptr; // retained
    uint64_t generation = 0;             // of the mask the models were read from
    bool hadMask = false;
    std::vector<VXPreviewBugModelRef> bugs;
    int32_t selected = -1;
    VXCoreStackCmdBundleChange* pending = nullptr; // between startBug and endBug
    CFRef<CFDictionaryRef> maskBefore;

    ~VXCoreStackBugEdit() {
        clear();
        delete pending;
    }
    // Drops what belongs to one target. pending and maskBefore stay, so an edit opened by startBug
    // survives a reread of the models.
    void clear() {
        for (VXPreviewBugModelRef b : bugs)
            VXPreviewBugModelRelease(b);
        bugs.clear();
        selected = -1;
        VXCoreRelease(bundle);
        bundle = nullptr;
    }
};

namespace {

// The models of `bundle`'s mask (a mask that cannot be read gives none).
void readBugs(VXCoreStackBundle* bundle, std::vector<VXPreviewBugModelRef>* out) {
    VXCoreStackMaskGroup* group = bundle ? bundle->maskGroup() : nullptr;
    CFDictionaryRef info = group ? group->info() : nullptr;
    CFTypeRef entry = get(info, "MaskBugs");
    if (!entry || CFGetTypeID(entry) != kCFDictionaryTypeID) return;
    CFTypeRef list = get(CFDictionaryRef(entry), "Bugs");
    if (!list || CFGetTypeID(list) != kCFArrayTypeID) return;
    for (CFIndex i = 0, n = CFArrayGetCount(CFArrayRef(list)); i < n; ++i) {
        VXPreviewBugModelRef model = nullptr;
        if (VXPreviewBugModelCreate(&model)) return;
        auto d = static_cast<CFDictionaryRef>(CFArrayGetValueAtIndex(CFArrayRef(list), i));
        // A dictionary that fails to parse is skipped and the loop goes on, so later models move
        // down an index. Once 64 are held, further ones are released again.
        if (VXPreviewBugModelInitWithDictionary(model, d) == kVXNoErr && out->size() < 64)
            out->push_back(model);
        else
            VXPreviewBugModelRelease(model);
    }
}

} // namespace

// The cache follows the target bundle and its mask: another bundle, or its
// mask loaded by someone else (an undo, a paste), reads the models again.
static VXCoreStackBugEdit* syncBugs(VXCoreStackCtrlr* ctrlr, std::shared_ptr<VXCoreStackBugEdit>& edit) {
    if (!edit) edit = std::make_shared<VXCoreStackBugEdit>();
    VXCoreStackBundle* target = ctrlr->targetBundle();
    VXCoreStackMaskGroup* group = target ? target->maskGroup() : nullptr;
    const uint64_t generation = group ? group->generation() : 0;
    // hadMask tells a bundle without a mask, counted as generation 0, from a mask whose own
    // generation is 0. With no target a new cache matches at once.
    if (target == edit->bundle && generation == edit->generation && edit->hadMask == (group != nullptr))
        return edit.get();
    if (target && target == edit->bundle) {
        // Loaded again with the same bugs (another setting of the mask
        // changed): the models stay, so tools holding them go on.
        std::vector<VXPreviewBugModelRef> fresh;
        readBugs(target, &fresh);
        bool same = fresh.size() == edit->bugs.size();
        for (size_t i = 0; same && i < fresh.size(); ++i)
            same = VXPreviewBugModelEqual(fresh[i], edit->bugs[i]);
        for (VXPreviewBugModelRef b : fresh)
            VXPreviewBugModelRelease(b);
        if (same) {
            edit->generation = generation;
            edit->hadMask = group != nullptr;
            return edit.get();
        }
    }
    // Read before clear(), which resets it to -1. The same bundle keeps its selection by index;
    // another bundle starts with none.
    const int32_t selected = target == edit->bundle ? edit->selected : -1;
    edit->clear();
    edit->bundle = VXCoreRetain(target);
    edit->generation = generation;
    edit->hadMask = group != nullptr;
    readBugs(target, &edit->bugs);
    // Pulls an index past the end back to the last bug: with 2 bugs left a selection of 3 becomes
    // 1, with none left it becomes -1.
    edit->selected = selected < int32_t(edit->bugs.size()) ? selected : int32_t(edit->bugs.size()) - 1;
    return edit.get();
}

// Compares pointers, not values: a caller must pass the object the cache handed out, and an equal
// copy gives -1.
static int32_t indexOfBug(const VXCoreStackBugEdit* edit, VXPreviewBugModelRef model) {
    const auto it = std::find(edit->bugs.begin(), edit->bugs.end(), model);
    return it == edit->bugs.end() ? -1 : int32_t(it - edit->bugs.begin());
}

// The models into the mask, made when the bundle has none.
static VXResult writeBugs(VXCoreStackCtrlr* ctrlr, VXCoreStackBugEdit* edit) {
    VXCoreStackBundle* bundle = edit->bundle;
    if (!bundle) return VX_LOG_EVENT(kVXErrBadArgument);
    VXCoreStackMaskGroup* group = nullptr;
    if (VXResult err = ctrlr->makeMask(bundle, group)) return err;
    CFMutableDictionaryRef info = nullptr;
    if (VXResult err = group->createInfo(&info)) return err;
    CFRef<CFMutableDictionaryRef> owner(info);
    // With no bugs the whole entry goes instead of keeping an empty list. This branch needs no
    // image size, so the last bug can be deleted while the size is unknown.
    if (edit->bugs.empty()) {
        CFDictionaryRemoveValue(info, str("MaskBugs").get());
    } else {
        const QSize size = ctrlr->maskImageSize();
        const int32_t w = size.width(), h = size.height();
        if (w < 1 || h < 1) return VX_LOG_EVENT(kVXErrBadArgument);
        CFRef<CFMutableDictionaryRef> entry(newDict());
        setInt(entry.get(), "Width", w);
        setInt(entry.get(), "Height", h);
        CFRef<CFMutableArrayRef> list(newArray());
        for (VXPreviewBugModelRef b : edit->bugs) {
            CFRef<CFDictionaryRef> d(VXPreviewBugModelCreateDictionaryFromModel(b));
            CFArrayAppendValue(list.get(), d.get());
        }
        set(entry.get(), "Bugs", list.get());
        set(info, "MaskBugs", entry.get());
    }
    if (VXResult err = group->loadInfo(info)) return err;
    // This load was our own, so its generation is noted; otherwise the next syncBugs would take it
    // for someone else's and read the models again to compare.
    edit->generation = group->generation();
    edit->hadMask = true;
    bundle->invalidate(2, 2);
    // Whoever shows the stack renders it again.
    ctrlr->stackChanged(false);
    return kVXNoErr;
}

// Brings the cache up to date, then refuses a missing target or a bundle that cannot have a mask.
// It does not log; the callers do.
static VXResult bugTarget(VXCoreStackCtrlr* ctrlr, std::shared_ptr<VXCoreStackBugEdit>& edit,
                          VXCoreStackBugEdit** out) {
    *out = syncBugs(ctrlr, edit);
    if (!(*out)->bundle) return kVXErrBadArgument;
    if (!(*out)->bundle->supportsMask()) return kVXErrNotSupported;
    return kVXNoErr;
}

VXResult VXCoreStackCtrlr::startBug() {
    VXCoreStackBugEdit* edit = nullptr;
    if (VXResult err = bugTarget(this, mBugEdit, &edit)) return VX_LOG_EVENT(err);
    if (edit->pending) return kVXNoErr; // already open: one step for both
    edit->pending = new VXCoreStackCmdBundleChange(this, edit->bundle->group(), edit->bundle);
    edit->pending->loadOrigInfoFromBundle();
    VXCoreStackMaskGroup* group = edit->bundle->maskGroup();
    // A deep copy, so later edits cannot reach the snapshot. Null stands for no mask info, which
    // endBug tells apart from an empty dictionary.
    edit->maskBefore.reset(group && group->info() ? CFDictionaryRef(deepCopy(group->info())) : nullptr);
    return kVXNoErr;
}

bool VXCoreStackCtrlr::bugEditOpen() const {
    return mBugEdit && mBugEdit->pending;
}

// Closes the edit. If the mask changed and outCommand is given, the caller receives the command
// and owns it; otherwise the command is deleted here and the edits stay in the mask.
VXResult VXCoreStackCtrlr::endBug(VXCoreStackCmd** outCommand) {
    if (outCommand) *outCommand = nullptr;
    if (!mBugEdit || !mBugEdit->pending) return VX_LOG_EVENT(kVXErrInternal);
    VXCoreStackCmdBundleChange* command = mBugEdit->pending;
    mBugEdit->pending = nullptr;
    // The bundle comes from the command, not the cache, because the target may have changed since
    // startBug.
    VXCoreStackMaskGroup* group = command->bundle() ? command->bundle()->maskGroup() : nullptr;
    CFDictionaryRef now = group ? group->info() : nullptr;
    CFDictionaryRef before = mBugEdit->maskBefore.get();
    // Nothing changed (a click on a bug, a drag back to where it began):
    // no step.
    const bool changed = (now == nullptr) != (before == nullptr) || (now && !CFEqual(now, before));
    mBugEdit->maskBefore.reset();
    if (!changed || !outCommand) {
        delete command;
        return kVXNoErr;
    }
    command->loadInfoFromBundle();
    command->setApplied(true);
    *outCommand = command;
    return kVXNoErr;
}

// Stores a copy with its constraint bits cleared and selects it. The caller keeps its own model
// and reaches the stored one through selectedBug.
VXResult VXCoreStackCtrlr::addBug(VXPreviewBugModel* model) {
    VXCoreStackBugEdit* edit = nullptr;
    if (!model) return VX_LOG_EVENT(kVXErrBadArgument);
    if (VXResult err = bugTarget(this, mBugEdit, &edit)) return VX_LOG_EVENT(err);
    if (int32_t(edit->bugs.size()) >= kMaximumBugs) return kVXErrBadArgument;
    VXPreviewBugModelRef copy = nullptr;
    if (VXResult err = VXPreviewBugModelCreate(&copy)) return err;
    VXPreviewBugModelCopy(model, copy);
    VXPreviewBugModelSetConstraintBitfield(copy, 0);
    edit->bugs.push_back(copy);
    edit->selected = int32_t(edit->bugs.size()) - 1;
    return writeBugs(this, edit);
}

VXResult VXCoreStackCtrlr::deleteBug(VXPreviewBugModel* model) {
    VXCoreStackBugEdit* edit = nullptr;
    if (VXResult err = bugTarget(this, mBugEdit, &edit)) return VX_LOG_EVENT(err);
    const int32_t index = indexOfBug(edit, model);
    if (index < 0) return VX_LOG_EVENT(kVXErrBadArgument);
    VXPreviewBugModelRelease(edit->bugs[size_t(index)]);
    edit->bugs.erase(edit->bugs.begin() + index);
    // Keeps the selection on the same model: with 2 selected, deleting 0 makes it 1, deleting 3
    // leaves it, and deleting 2 clears it.
    if (edit->selected == index)
        edit->selected = -1;
    else if (edit->selected > index)
        --edit->selected;
    return writeBugs(this, edit);
}

int32_t VXCoreStackCtrlr::bugCount() {
    return int32_t(syncBugs(this, mBugEdit)->bugs.size());
}

// The pointer is the cache's own, with no reference added for the caller. It leaves the cache when
// the bug is deleted or a reread finds different models.
VXPreviewBugModel* VXCoreStackCtrlr::bugModelAtIndex(int32_t index) {
    VXCoreStackBugEdit* edit = syncBugs(this, mBugEdit);
    return index >= 0 && index < int32_t(edit->bugs.size()) ? edit->bugs[size_t(index)] : nullptr;
}

VXPreviewBugModel* VXCoreStackCtrlr::selectedBug() {
    return bugModelAtIndex(syncBugs(this, mBugEdit)->selected);
}

// A model the cache does not hold clears the selection, as null does. The selection is kept in the
// cache alone, so nothing is written to the mask.
void VXCoreStackCtrlr::setSelectedBug(VXPreviewBugModel* model) {
    VXCoreStackBugEdit* edit = syncBugs(this, mBugEdit);
    edit->selected = model ? indexOfBug(edit, model) : -1;
}

// For a model the caller has changed in place. The list is written whole whichever model is named,
// and null skips the membership check.
VXResult VXCoreStackCtrlr::invalidateBug(VXPreviewBugModel* model, bool final) {
    VXCoreStackBugEdit* edit = nullptr;
    if (VXResult err = bugTarget(this, mBugEdit, &edit)) return VX_LOG_EVENT(err);
    if (model && indexOfBug(edit, model) < 0) return VX_LOG_EVENT(kVXErrBadArgument);
    (void) final;
    return writeBugs(this, edit);
}

// The model size wins over the base image's. With neither, the default QSize is -1 by -1, which
// fails the writers' checks for sides below 1.
QSize VXCoreStackCtrlr::maskImageSize() const {
    if (mModelWidth >= 1 && mModelHeight >= 1) return QSize(mModelWidth, mModelHeight);
    if (mBase100Image) return QSize(VXImageGetWidth(mBase100Image), VXImageGetHeight(mBase100Image));
    return QSize();
}

// A negative argument leaves its setting alone: valid -1, rgb 0x336699 and tolerance 20 change the
// colour and tolerance only.
VXResult VXCoreStackCtrlr::setMaskColorRange(VXCoreStackBundle* bundle, int32_t valid, int32_t rgb,
                                             int32_t tolerance) {
    if (!bundle) return VX_LOG_EVENT(kVXErrBadArgument);
    VXCoreStackMaskGroup* group = nullptr;
    if (VXResult err = makeMask(bundle, group)) return err;
    CFMutableDictionaryRef info = nullptr;
    if (VXResult err = group->createInfo(&info)) return err;
    CFRef<CFMutableDictionaryRef> owner(info);
    if (valid >= 0) setBool(info, "MaskColorRangeColorValid", valid != 0);
    if (rgb >= 0) setInt(info, "MaskColorRangeColor", rgb & 0xffffff);
    // Zero is a value here, not a skip: 0 is stored as 1, and 150 as 100.
    if (tolerance >= 0) setInt(info, "MaskColorRangeTolerance", std::clamp(tolerance, 1, 100));
    if (VXResult err = group->loadInfo(info)) return err;
    bundle->invalidate(2, 2);
    stackChanged(false);
    return kVXNoErr;
}

// Returns false, with the outputs untouched, when there is no mask info. Otherwise absent keys
// read as false, 0 and 40, and null outputs are skipped.
bool VXCoreStackCtrlr::maskColorRange(VXCoreStackBundle* bundle, bool* valid, int32_t* rgb,
                                      int32_t* tolerance) const {
    VXCoreStackMaskGroup* group = bundle ? bundle->maskGroup() : nullptr;
    if (!group || !group->info()) return false;
    CFDictionaryRef info = group->info();
    if (valid) *valid = toBool(get(info, "MaskColorRangeColorValid"), false);
    if (rgb) *rgb = toInt(get(info, "MaskColorRangeColor"), 0) & 0xffffff;
    if (tolerance) *tolerance = toInt(get(info, "MaskColorRangeTolerance"), 40);
    return true;
}
