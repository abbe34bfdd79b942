// Line masks: the bundle objects and the edit-stack controller's edits of
// the target bundle's line masks, kept in the mask's "LineMasks" entry.

#include "vx/framework/VXCoreStackMaskLine.h"

#include <QUuid>

#include <algorithm>
#include <cmath>

#include "VXCoreStackCF.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXCoreStackCtrlr.h"

using namespace vxstackcf;

// Holds line masks as reference-counted objects, converts them to and from dictionaries, and turns
// them into the point lists and feather widths of VXEffectsMaskLine. The controller's methods edit
// a cached list of these objects in mLineEdit: syncLines refreshes it when the target or its
// mask's generation changes, and writeLines stores the whole list and notes the new generation.
// Objects are matched by unique id across rereads, so pointers held by tools stay in use.
// VXCoreStackReadLineMasks goes straight from an entry to the effect form, without the cache.
VXCoreStackMaskBundleLine::VXCoreStackMaskBundleLine()
    : mUniqueID(QUuid::createUuid().toString(QUuid::WithoutBraces)) {}

// NaN and infinity are ignored and the old value stays, since a clamp would let NaN through.
// Opacity is a fraction from 0 to 1, while feather below is a percentage from 0 to 100.
void VXCoreStackMaskBundleLine::setOpacity(float fraction) {
    if (std::isfinite(fraction)) mOpacity = std::clamp(fraction, 0.0f, 1.0f);
}

int32_t VXCoreStackMaskBundleLine::opacityPercent() const {
    return int32_t(std::lround(mOpacity * 100));
}

void VXCoreStackMaskBundleLine::setFeather(float percent) {
    if (std::isfinite(percent)) mFeather = std::clamp(percent, 0.0f, 100.0f);
}

int32_t VXCoreStackMaskBundleLine::featherPercent() const {
    return int32_t(std::lround(mFeather));
}

// Compares the floats exactly and includes the id, so two lines with the same outline and settings
// but separate ids are not the same.
bool VXCoreStackMaskBundleLine::sameAs(const VXCoreStackMaskBundleLine& o) const {
    return mShape == o.mShape && mInvert == o.mInvert && mPaintIn == o.mPaintIn && mOpacity == o.mOpacity &&
           mFeather == o.mFeather && mUniqueID == o.mUniqueID;
}

// Copies everything but the unique id, so the object keeps its identity; syncLines relies on this
// to refresh a line in place.
void VXCoreStackMaskBundleLine::loadFrom(const VXCoreStackMaskBundleLine& o) {
    mShape = o.mShape;
    mInvert = o.mInvert;
    mPaintIn = o.mPaintIn;
    mOpacity = o.mOpacity;
    mFeather = o.mFeather;
}

// The caller owns the returned dictionary and must release it.
CFDictionaryRef VXCoreStackMaskBundleLine::createDictionary() const {
    CFMutableDictionaryRef d = newDict();
    setString(d, "UniqueID", mUniqueID);
    CFRef<CFDictionaryRef> shape(mShape.createDictionary());
    set(d, "Shape", shape.get());
    setBool(d, "Invert", mInvert);
    setBool(d, "PaintIn", mPaintIn);
    setDouble(d, "Opacity", mOpacity);
    setDouble(d, "Feather", mFeather);
    return d;
}

// Returns a new line that the caller must Release, or null after logging why. All checks come
// before the object is made, so a refusal has nothing to free.
VXCoreStackMaskBundleLine* VXCoreStackMaskBundleLine::createFromDictionary(CFDictionaryRef d) {
    auto refuse = [](const char* why) -> VXCoreStackMaskBundleLine* {
        VXLogWithParams(kVXLogError, "VXCoreStack", kVXErrBadArgument, "a line mask is refused: %s", why);
        return nullptr;
    };
    if (!d || CFGetTypeID(d) != kCFDictionaryTypeID) return refuse("not a dictionary");
    VXLineMaskShape shape;
    CFTypeRef s = get(d, "Shape");
    if (!s || CFGetTypeID(s) != kCFDictionaryTypeID || !shape.initWithDictionary(CFDictionaryRef(s)))
        return refuse("its outline cannot be read");
    double opacity = 1, feather = 0;
    // An absent opacity means 1, but one that is present must be a number in range; it is refused,
    // not clamped. The negated test also catches NaN.
    if (CFTypeRef v = get(d, "Opacity"); v && (!readDouble(v, &opacity) || !(opacity >= 0 && opacity <= 1)))
        return refuse("opacity outside 0 ... 1");
    if (CFTypeRef v = get(d, "Feather"); v && (!readDouble(v, &feather) || !(feather >= 0 && feather <= 100)))
        return refuse("feather outside 0 ... 100");
    auto* line = new VXCoreStackMaskBundleLine;
    const QString id = toQString(get(d, "UniqueID"));
    // Without a stored id the line keeps the one its constructor made, so it gets a different id
    // each time it is read.
    if (!id.isEmpty()) line->mUniqueID = id;
    line->mShape = shape;
    line->mInvert = toBool(get(d, "Invert"), false);
    line->mPaintIn = toBool(get(d, "PaintIn"), true);
    line->mOpacity = float(opacity);
    line->mFeather = float(feather);
    return line;
}

// An outline that is not closed gives no points, though the other settings are still filled in.
// Points are laid out flat as x, y, x, y.
VXEffectsMaskLine VXCoreStackMaskBundleLine::maskLine(double width100, double height100) const {
    VXEffectsMaskLine l;
    if (mShape.closed())
        for (const QPointF& p : mShape.flattened()) {
            l.points.push_back(p.x());
            l.points.push_back(p.y());
        }
    l.inverted = mInvert;
    l.paintIn = mPaintIn;
    l.opacity = mOpacity;
    const double side = std::min(width100, height100);
    // Full feather is a tenth of the shorter side: 50 percent on a 3000 by 2000 photo gives 0.5 *
    // 0.1 * 2000 = 100.
    l.feather = side > 0 ? mFeather / 100.0 * 0.1 * side : 0;
    return l;
}

namespace {

// The entry's lines (null entries for the unreadable ones), its photo size.
bool readLineEntry(CFTypeRef entry, std::vector<VXCoreStackMaskBundleLine*>* out, double* w, double* h) {
    if (!entry || CFGetTypeID(entry) != kCFDictionaryTypeID) return false;
    const auto d = CFDictionaryRef(entry);
    CFTypeRef list = get(d, "Lines");
    *w = toDouble(get(d, "Width"), 0);
    *h = toDouble(get(d, "Height"), 0);
    // Written as a negated test so that a NaN size fails too; infinity would pass the comparison
    // with 1 and needs its own check.
    if (!list || CFGetTypeID(list) != kCFArrayTypeID || !(*w >= 1 && *h >= 1) || !std::isfinite(*w) ||
        !std::isfinite(*h))
        return false;
    // One unreadable line makes the result false, but the loop goes on and the readable ones still
    // reach `out`, without a gap for the missing one. The caller must release them even on false.
    bool all = true;
    for (CFIndex i = 0, n = CFArrayGetCount(CFArrayRef(list)); i < n; ++i) {
        auto* line = VXCoreStackMaskBundleLine::createFromDictionary(
            static_cast<CFDictionaryRef>(CFArrayGetValueAtIndex(CFArrayRef(list), i)));
        if (line)
            out->push_back(line);
        else
            all = false;
    }
    return all;
}

} // namespace

// All or nothing: a single unreadable line leaves `out` as it was and returns false. On success
// the lines are appended to what `out` already holds.
bool VXCoreStackReadLineMasks(CFTypeRef entry, std::vector<VXEffectsMaskLine>* out) {
    std::vector<VXCoreStackMaskBundleLine*> lines;
    double w = 0, h = 0;
    const bool ok = readLineEntry(entry, &lines, &w, &h);
    for (VXCoreStackMaskBundleLine* l : lines) {
        if (ok) out->push_back(l->maskLine(w, h));
        l->Release();
    }
    return ok;
}

// ---- The controller's edits ---------------------------------------------------------

struct VXCoreStackLineEdit {
    VXCoreStackBundle* bundle = nullptr; // retained
    uint64_t generation = 0;
    bool hadMask = false;
    std::vector<VXCoreStackMaskBundleLine*> lines; // retained

    ~VXCoreStackLineEdit() { clear(); }
    void clear() {
        for (VXCoreStackMaskBundleLine* l : lines)
            l->Release();
        lines.clear();
        VXCoreRelease(bundle);
        bundle = nullptr;
    }
};

// The cache follows the target bundle and its mask. Read again after
// someone else loaded the mask (an undo), a line mask with a known id keeps
// its object, so a tool editing it goes on with it.
static VXCoreStackLineEdit* syncLines(VXCoreStackCtrlr* ctrlr, std::shared_ptr<VXCoreStackLineEdit>& edit) {
    if (!edit) edit = std::make_shared<VXCoreStackLineEdit>();
    VXCoreStackBundle* target = ctrlr->targetBundle();
    VXCoreStackMaskGroup* group = target ? target->maskGroup() : nullptr;
    const uint64_t generation = group ? group->generation() : 0;
    if (target == edit->bundle && generation == edit->generation && edit->hadMask == (group != nullptr))
        return edit.get();
    std::vector<VXCoreStackMaskBundleLine*> fresh;
    double w = 0, h = 0;
    CFDictionaryRef info = group ? group->info() : nullptr;
    if (CFTypeRef entry = get(info, "LineMasks")) readLineEntry(entry, &fresh, &w, &h);
    if (target == edit->bundle) {
        // A known line takes the values just read and replaces the fresh object in the list. It
        // gains a reference here because clear() below drops the one held by the old list; the
        // fresh object is released in exchange. Lines with new ids keep their fresh objects.
        for (VXCoreStackMaskBundleLine*& f : fresh) {
            auto known =
                std::find_if(edit->lines.begin(), edit->lines.end(),
                             [&](VXCoreStackMaskBundleLine* l) { return l->uniqueID() == f->uniqueID(); });
            if (known == edit->lines.end()) continue;
            (*known)->loadFrom(*f);
            (*known)->AddRef();
            f->Release();
            f = *known;
        }
    }
    // Must come after the loop: clearing first could destroy the objects that are to be reused.
    edit->clear();
    edit->bundle = VXCoreRetain(target);
    edit->generation = generation;
    edit->hadMask = group != nullptr;
    edit->lines = std::move(fresh);
    return edit.get();
}

static VXResult writeLines(VXCoreStackCtrlr* ctrlr, VXCoreStackLineEdit* edit) {
    VXCoreStackBundle* bundle = edit->bundle;
    if (!bundle) return VX_LOG_EVENT(kVXErrBadArgument);
    VXCoreStackMaskGroup* group = nullptr;
    if (VXResult err = ctrlr->makeMask(bundle, group)) return err;
    CFMutableDictionaryRef info = nullptr;
    if (VXResult err = group->createInfo(&info)) return err;
    CFRef<CFMutableDictionaryRef> owner(info);
    // No lines means no entry at all, so removing the last one works without an image size.
    // Otherwise the size is stored beside the lines, and readLineEntry refuses an entry without
    // it.
    if (edit->lines.empty()) {
        CFDictionaryRemoveValue(info, str("LineMasks").get());
    } else {
        const QSize size = ctrlr->maskImageSize();
        if (size.width() < 1 || size.height() < 1) return VX_LOG_EVENT(kVXErrBadArgument);
        CFRef<CFMutableDictionaryRef> entry(newDict());
        setInt(entry.get(), "Width", size.width());
        setInt(entry.get(), "Height", size.height());
        CFRef<CFMutableArrayRef> list(newArray());
        for (VXCoreStackMaskBundleLine* l : edit->lines) {
            CFRef<CFDictionaryRef> d(l->createDictionary());
            CFArrayAppendValue(list.get(), d.get());
        }
        set(entry.get(), "Lines", list.get());
        set(info, "LineMasks", entry.get());
    }
    if (VXResult err = group->loadInfo(info)) return err;
    // Marks the cache as current, so the next syncLines does not reread what was just written.
    edit->generation = group->generation();
    edit->hadMask = true;
    bundle->invalidate(2, 2);
    ctrlr->stackChanged(false);
    return kVXNoErr;
}

static VXResult lineTarget(VXCoreStackCtrlr* ctrlr, std::shared_ptr<VXCoreStackLineEdit>& edit,
                           VXCoreStackLineEdit** out) {
    *out = syncLines(ctrlr, edit);
    if (!(*out)->bundle) return kVXErrBadArgument;
    if (!(*out)->bundle->supportsMask()) return kVXErrNotSupported;
    return kVXNoErr;
}

// The cache shares the caller's object and adds its own reference, unlike addBug, which copies.
// Later changes to the object reach the mask through updateMaskBundle.
VXResult VXCoreStackCtrlr::addLineMask(VXCoreStackMaskBundleLine* line) {
    VXCoreStackLineEdit* edit = nullptr;
    if (!line) return VX_LOG_EVENT(kVXErrBadArgument);
    if (VXResult err = lineTarget(this, mLineEdit, &edit)) return err;
    if (std::find(edit->lines.begin(), edit->lines.end(), line) != edit->lines.end())
        return VX_LOG_EVENT(kVXErrBadArgument);
    line->AddRef();
    edit->lines.push_back(line);
    // A failed write takes the line out again and drops the added reference, so the cache does not
    // list a line the mask lacks.
    if (VXResult err = writeLines(this, edit)) {
        edit->lines.pop_back();
        line->Release();
        return err;
    }
    return kVXNoErr;
}

VXResult VXCoreStackCtrlr::removeMaskBundle(VXCoreStackMaskBundleLine* line) {
    VXCoreStackLineEdit* edit = nullptr;
    if (VXResult err = lineTarget(this, mLineEdit, &edit)) return VX_LOG_EVENT(err);
    auto it = std::find(edit->lines.begin(), edit->lines.end(), line);
    if (it == edit->lines.end()) return VX_LOG_EVENT(kVXErrBadArgument);
    edit->lines.erase(it);
    const VXResult err = writeLines(this, edit);
    // erase only dropped the pointer, so the cache's reference is given up here, whether or not
    // the write succeeded. A caller without its own reference must not use the line afterwards.
    line->Release();
    return err;
}

// The caller changes the line in place and then calls this. The object must be one the cache
// holds, found by pointer, and the whole list is written again.
VXResult VXCoreStackCtrlr::updateMaskBundle(VXCoreStackMaskBundleLine* line, bool final) {
    (void) final;
    VXCoreStackLineEdit* edit = nullptr;
    if (VXResult err = lineTarget(this, mLineEdit, &edit)) return VX_LOG_EVENT(err);
    if (std::find(edit->lines.begin(), edit->lines.end(), line) == edit->lines.end())
        return VX_LOG_EVENT(kVXErrBadArgument);
    return writeLines(this, edit);
}

int32_t VXCoreStackCtrlr::lineMaskCount() {
    return int32_t(syncLines(this, mLineEdit)->lines.size());
}

// Null for an index out of range. No reference is added, so a caller that keeps the line must
// AddRef it.
VXCoreStackMaskBundleLine* VXCoreStackCtrlr::lineMaskAtIndex(int32_t index) {
    VXCoreStackLineEdit* edit = syncLines(this, mLineEdit);
    return index >= 0 && index < int32_t(edit->lines.size()) ? edit->lines[size_t(index)] : nullptr;
}

// Returns the first match, again without adding a reference, or null when the target has no line
// with this id.
VXCoreStackMaskBundleLine* VXCoreStackCtrlr::maskBundleWithUniqueID(const QString& id) {
    for (VXCoreStackMaskBundleLine* l : syncLines(this, mLineEdit)->lines)
        if (l->uniqueID() == id) return l;
    return nullptr;
}
