#include "brfocusstackitems.h"

#include <QByteArray>
#include <QFileInfo>

#include <QMatrix4x4>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <thread>
#include <tuple>

#include "brfocusstackstackctrlr.h"
#include "vx/core/VXLog.h"
#include "vx/core/VXThreads.h"
#include "vx/effects/VXEffectsRender.h"
#include "vx/framework/VXCoreFilterFocus.h"
#include "vx/framework/VXCoreImageUtils.h"
#include "vx/framework/VXCoreStackParams.h"
#include "vx/imageformats/VXMetaDataIO.h"

BRFocusStackItems::BRFocusStackItems() = default;

BRFocusStackItems::~BRFocusStackItems() {
    if (mStackCtrlr) {
        mStackCtrlr->setItems(nullptr);
        mStackCtrlr->Release();
    }
}

VXResult BRFocusStackItems::createStackCtrlr() {
    if (mItems.empty() || !mItems[size_t(mReference)].proxy) return VX_LOG_EVENT(kVXErrNotFound);
    if (mStackCtrlr) {
        mStackCtrlr->setItems(nullptr);
        mStackCtrlr->Release();
        mStackCtrlr = nullptr;
    }
    VXImageRef proxy = mItems[size_t(mReference)].proxy.get();
    auto* ctrlr = new BRFocusStackStackCtrlr();
    ctrlr->setWorkerCount(int32_t(std::max(1u, std::thread::hardware_concurrency())));
    VXCoreStackImageParams image;
    image.setBaseImage(proxy);
    image.setRect(VXRectF{0.0f, 0.0f, float(VXImageGetWidth(proxy)), float(VXImageGetHeight(proxy))});
    VXResult err = ctrlr->loadImage(&image);
    if (!err) {
        ctrlr->setItems(this);
        err = ctrlr->configure();
    }
    if (err) {
        ctrlr->setItems(nullptr);
        ctrlr->Release();
        return VX_LOG_EVENT(err);
    }
    mStackCtrlr = ctrlr;
    ++mChangeCount;
    return kVXNoErr;
}

double BRFocusStackItems::fullScale() const {
    if (!mFullInput || mItems.empty()) return 1.0;
    const BRFocusStackItem& ref = mItems[size_t(activeReference())];
    return ref.proxy && ref.full ? double(VXImageGetWidth(ref.full)) / VXImageGetWidth(ref.proxy) : 1.0;
}

VXImageRef BRFocusStackItems::focusPhotoInput(int32_t index) const {
    if (index < 0 || index >= count()) return nullptr;
    if (mFullInput) return size_t(index) < mMergeInputs.size() ? mMergeInputs[size_t(index)].get() : nullptr;
    return mItems[size_t(index)].proxy.get();
}

VXEffectsHomography BRFocusStackItems::focusPhotoAlignTransform(int32_t index) const {
    if (index < 0 || index >= count()) return VXEffectsHomography();
    const VXEffectsHomography& h = mItems[size_t(index)].alignTransform;
    const double s = fullScale();
    if (s == 1.0 || h.isIdentity()) return h;
    // The proxies' map at the full size: S H S^-1.
    const VXEffectsHomography S = VXEffectsHomography::scaling(s, s);
    VXEffectsHomography Sinv;
    S.inverse(&Sinv);
    return S * h * Sinv;
}

int32_t BRFocusStackItems::activeReference() const {
    if (isActive(mReference)) return mReference;
    for (int32_t i = 0; i < count(); ++i)
        if (isActive(i)) return i;
    return mReference;
}

int32_t BRFocusStackItems::focusReferenceIndex() const {
    int32_t k = 0;
    for (int32_t i = 0; i < count(); ++i) {
        if (!isActive(i)) continue;
        if (i == activeReference()) return k;
        ++k;
    }
    return 0;
}

VXCoreStackFocusSettings BRFocusStackItems::focusSettings() const {
    // The radii are at the proxies' size; the merge renders larger pixels.
    const double s = fullScale();
    VXCoreStackFocusSettings out;
    out.simplify = float(mParams.despeckle * s / 100.0);
    out.paramA = mParams.threshold;
    out.paramB = float(mParams.sensitivity * s / 100.0);
    out.paramC = float(mParams.feather * s / 100.0);
    out.showMasks = mShowMasks;
    return out;
}

QString BRFocusStackItem::focusDistanceText() const {
    if (photo.focusDistance < 0) return QStringLiteral("\u2013");
    if (photo.focusDistance >= 1e6) return QStringLiteral("\u221e");
    return QStringLiteral("%1 m").arg(photo.focusDistance, 0, 'f', photo.focusDistance < 10 ? 2 : 1);
}

VXResult BRFocusStackItems::setPhotos(const VXExploreKey& current, const QList<VXExploreKey>& keys) {
    mItems.clear();
    std::vector<BRFocusStackItem> all;
    for (int32_t i = 0; i < keys.size(); ++i) {
        BRFocusStackItem item;
        if (BRStackMergeIO::readPhoto(keys[i], &item.photo) != kVXNoErr) continue;
        if (item.photo.width <= 0 || item.photo.height <= 0) continue;
        item.selectionIndex = i;
        all.push_back(std::move(item));
    }
    // The kind most photos share; a tie goes to the current photo's kind,
    // then to the kind met first in the selection.
    using Kind = std::tuple<bool, int32_t, int32_t>;
    std::map<Kind, int32_t> counts;
    std::vector<Kind> order;
    for (const BRFocusStackItem& item : all) {
        const Kind k{item.photo.raw, item.photo.width, item.photo.height};
        if (!counts.count(k)) order.push_back(k);
        ++counts[k];
    }
    Kind currentKind{};
    bool currentFound = false;
    for (const BRFocusStackItem& item : all)
        if (item.photo.key == current) {
            currentKind = Kind{item.photo.raw, item.photo.width, item.photo.height};
            currentFound = true;
        }
    Kind best{};
    int32_t bestCount = 0;
    for (const Kind& k : order) {
        const int32_t c = counts[k];
        if (c > bestCount || (c == bestCount && currentFound && k == currentKind)) {
            best = k;
            bestCount = c;
        }
    }
    for (BRFocusStackItem& item : all)
        if (Kind{item.photo.raw, item.photo.width, item.photo.height} == best)
            mItems.push_back(std::move(item));

    mAllHaveFocusDistance = !mItems.empty();
    for (const BRFocusStackItem& item : mItems)
        if (item.photo.focusDistance < 0) mAllHaveFocusDistance = false;
    if (mAllHaveFocusDistance)
        std::stable_sort(mItems.begin(), mItems.end(),
                         [](const BRFocusStackItem& a, const BRFocusStackItem& b) {
                             return a.photo.focusDistance < b.photo.focusDistance;
                         });
    mReference = 0;
    for (int32_t i = 0; i < count(); ++i)
        if (mItems[size_t(i)].photo.key == current) mReference = i;
    mParams.reference = mReference;
    mNear = 0;
    mFar = std::max(0, count() - 1);
    ++mChangeCount;
    return kVXNoErr;
}

void BRFocusStackItems::setDepthRange(int32_t nearIndex, int32_t farIndex) {
    const int32_t last = std::max(0, count() - 1);
    mNear = std::clamp(std::min(nearIndex, farIndex), 0, last);
    mFar = std::clamp(std::max(nearIndex, farIndex), 0, last);
    ++mChangeCount;
}

bool BRFocusStackItems::isActive(int32_t i) const {
    return i >= 0 && i < count() && mItems[size_t(i)].included && i >= mNear && i <= mFar;
}

int32_t BRFocusStackItems::activeCount() const {
    int32_t n = 0;
    for (int32_t i = 0; i < count(); ++i)
        n += isActive(i) ? 1 : 0;
    return n;
}

bool BRFocusStackItems::setIncluded(int32_t i, bool included) {
    if (i < 0 || i >= count()) return false;
    ++mChangeCount;
    if (!included) {
        int32_t others = 0;
        for (int32_t k = 0; k < count(); ++k)
            others += k != i && mItems[size_t(k)].included ? 1 : 0;
        if (others == 0) return false; // never the last included photo
    }
    mItems[size_t(i)].included = included;
    return true;
}

VXResult BRFocusStackItems::loadImages(bool fullSize, VXProgress* progress) {
    ++mChangeCount;
    VXProgressDoProgressBeginStage(progress, "Loading Images", count());
    for (int32_t i = 0; i < count(); ++i) {
        BRFocusStackItem& item = mItems[size_t(i)];
        if (fullSize && !isActive(i)) continue;
        if (VXResult err = VXProgressCheck(progress)) return err;
        VXImageOwner image;
        VXColorProfileOwner profile;
        if (VXResult err = BRStackMergeIO::loadImage(item.photo, fullSize ? 0 : kProxyLongSide, image.out(),
                                                     profile.out(), progress)) {
            if (err == kVXErrCancelled) return err;
            VXLogWithParams(kVXLogError, "FocusStack", err, "Focus stack: %s could not be loaded",
                            item.photo.path.toUtf8().constData());
            return err;
        }
        if (fullSize) {
            item.full = std::move(image);
            item.profile = std::move(profile);
        } else {
            item.proxy = std::move(image);
            if (!item.profile) item.profile = std::move(profile);
        }
        VXProgressDoProgressUpdateStage(progress, i + 1);
    }
    // A set may mix 8- and 16-bit photos (a JPEG beside TIFFs of the same
    // shot): all are taken at the deepest, as the fusion wants one kind.
    int32_t depth = 0;
    for (const BRFocusStackItem& item : mItems)
        if (VXImageRef image = fullSize ? item.full.get() : item.proxy.get())
            depth = std::max(depth, VXImageGetDepth(image));
    for (BRFocusStackItem& item : mItems) {
        VXImageOwner& image = fullSize ? item.full : item.proxy;
        if (!image || VXImageGetDepth(image) == depth) continue;
        VXImageOwner deeper;
        if (VXResult err = VXImageConvertToDepth(image, depth, deeper.out())) return VX_LOG_EVENT(err);
        image = std::move(deeper);
    }
    // Photos of one kind decode to one size; a file whose pixels disagree
    // with what the catalog says would mismatch every later step.
    const VXImageRef first = fullSize ? nullptr : mItems.empty() ? nullptr : mItems[0].proxy.get();
    if (first)
        for (const BRFocusStackItem& item : mItems)
            if (VXImageGetWidth(item.proxy) != VXImageGetWidth(first) ||
                VXImageGetHeight(item.proxy) != VXImageGetHeight(first) ||
                VXImageGetDepth(item.proxy) != VXImageGetDepth(first))
                return VX_LOG_EVENT(kVXErrImageMode);
    return VXProgressCheck(progress);
}

VXResult BRFocusStackItems::alignImages(VXProgress* progress) {
    ++mChangeCount;
    for (BRFocusStackItem& item : mItems) {
        item.alignTransform = VXEffectsHomography();
        item.alignScore = 0.0;
    }
    if (!mAlignEnabled || mItems.size() < 2) return VXProgressCheck(progress);
    VXProgressDoProgressBeginStage(progress, "Aligning Images", 0);
    std::vector<VXImageRef> proxies;
    for (const BRFocusStackItem& item : mItems) {
        if (!item.proxy) return VX_LOG_EVENT(kVXErrNullObject);
        proxies.push_back(item.proxy.get());
    }
    // A homography (focus breathing changes the scale a little, a hand-held
    // camera moves), four pyramid levels, at most 50 iterations a level,
    // stopping at a change below 0.001; the working size starts at an
    // eighth of the proxies (never below 400 pixels a side, where the
    // coarsest pyramid level would lose the detail it matches on) and is
    // halved after an attempt that threw a photo 2000 proxy pixels or more
    // away (a search that ran off).
    VXImageAlignParams params;
    params.motionType = 3;
    params.pyramidLevels = 4;
    params.iterations = 50;
    params.epsilon = 0.001;
    params.depth = 8;
    const int32_t longSide = std::max(VXImageGetWidth(proxies[0]), VXImageGetHeight(proxies[0]));
    while (params.depth > 1 && longSide / params.depth < 400)
        params.depth /= 2;
    // Each photo is aligned on its neighbour towards the reference (the
    // nearest one still in the stack) and the maps are chained: neighbours
    // differ little in focus, while the nearest and the farthest photo of a
    // deep stack may share too little sharp detail to be matched directly.
    std::atomic<bool> cancelled{false};
    const int32_t n = count();
    auto alignPair = [&](int32_t moving, int32_t onto, VXEffectsHomography* out, double* score) -> VXResult {
        VXImageAlignParams attempt = params;
        const std::vector<VXImageRef> pair{proxies[size_t(onto)], proxies[size_t(moving)]};
        std::vector<QMatrix4x4> transforms;
        std::vector<float> scores;
        for (;;) {
            int32_t reference = 0;
            if (cancelled.load()) return kVXErrCancelled;
            if (VXResult err =
                    VXCoreImageUtils::alignImages(attempt, pair, reference, transforms, scores, &cancelled))
                return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
            const QMatrix4x4& m = transforms[1];
            const bool poor = std::abs(m(0, 3)) >= 2000.0f || std::abs(m(1, 3)) >= 2000.0f;
            if (!poor || attempt.depth < 2) break;
            attempt.depth /= 2;
            VXLog("BRFocusStackItems::alignImages> poor alignment in one or more images. Trying again with "
                  "depth:%d\n",
                  int(attempt.depth));
            if (attempt.depth < 2) break;
        }
        const VXLumoraTransform t = VXCoreImageUtils::transformFromMatrix(transforms[1]);
        std::copy(t.begin(), t.end(), out->m.begin());
        *score = scores.size() > 1 ? scores[1] : 1.0;
        return kVXNoErr;
    };
    // Every photo onto its next neighbour towards the reference at once (the
    // pairs do not depend on each other); a photo that leaves the stack makes
    // the one beyond it be matched again past it, below.
    struct Pair {
        VXEffectsHomography toAnchor;
        double score = 1.0;
        VXResult result = kVXNoErr;
    };
    std::vector<Pair> pairs(static_cast<size_t>(n));
    {
        std::atomic<int32_t> next{0};
        auto work = [&] {
            for (int32_t i = next.fetch_add(1); i < n; i = next.fetch_add(1)) {
                if (i == mReference) continue;
                const int32_t onto = i < mReference ? i + 1 : i - 1;
                Pair& p = pairs[size_t(i)];
                p.result = alignPair(i, onto, &p.toAnchor, &p.score);
                if (p.result) cancelled.store(true); // the others stop too
            }
        };
        const int32_t workers =
            std::clamp(int32_t(std::thread::hardware_concurrency()), 1, std::max(1, n - 1));
        // The calling thread works too; a worker that cannot be made leaves
        // its pairs to the others (the shared counter hands them out).
        VXThreads::runParts(workers, "aligning the focus stack", [&](int) { work(); });
        if (VXResult err = VXProgressCheck(progress)) return err;
        for (const Pair& p : pairs)
            if (p.result && p.result != kVXErrCancelled) return p.result;
        for (const Pair& p : pairs)
            if (p.result) return p.result;
    }
    mItems[size_t(mReference)].included = true;
    for (int32_t direction : {-1, 1}) {
        int32_t anchor = mReference;
        for (int32_t i = mReference + direction; i >= 0 && i < n; i += direction) {
            BRFocusStackItem& item = mItems[size_t(i)];
            VXEffectsHomography toAnchor = pairs[size_t(i)].toAnchor;
            double score = pairs[size_t(i)].score;
            if (anchor != i - direction) {
                if (VXResult err = VXProgressCheck(progress)) return err;
                if (VXResult err = alignPair(i, anchor, &toAnchor, &score)) return err;
            }
            item.alignTransform = mItems[size_t(anchor)].alignTransform * toAnchor;
            item.alignScore = score;
            // A photo the search could not lay over its neighbour is of
            // another scene: it leaves the stack (the user may tick it
            // again) and the next photo is matched past it.
            item.included = score < 0.7;
            if (item.included) anchor = i;
        }
    }
    for (BRFocusStackItem& item : mItems) {
        // A map that moves no corner by a tenth of a pixel is no move at
        // all: resampling through it would only soften the photo.
        const double w = VXImageGetWidth(item.proxy), h = VXImageGetHeight(item.proxy);
        bool still = true;
        for (const auto& [cx, cy] : {std::pair{0.0, 0.0}, {w, 0.0}, {w, h}, {0.0, h}}) {
            double x = 0, y = 0;
            still = still && item.alignTransform.map(cx, cy, &x, &y) && std::abs(x - cx) < 0.1 &&
                    std::abs(y - cy) < 0.1;
        }
        if (still) item.alignTransform = VXEffectsHomography();
    }
    return VXProgressCheck(progress);
}

VXResult BRFocusStackItems::alignedActive(bool full, std::vector<VXImageOwner>* out,
                                          std::vector<int32_t>* indices, VXProgress* progress) {
    out->clear();
    indices->clear();
    if (mItems.empty()) return VX_LOG_EVENT(kVXErrNullObject);
    // The frame every photo is laid into: the reference photo's (the
    // alignment maps lead there), of the size of whichever active photo
    // serves as the reference now.
    const BRFocusStackItem& ref = mItems[size_t(activeReference())];
    const VXImageRef refImage = full ? ref.full.get() : ref.proxy.get();
    const VXImageRef refProxy = ref.proxy.get();
    for (int32_t i = 0; i < count(); ++i) {
        if (!isActive(i)) continue;
        const BRFocusStackItem& item = mItems[size_t(i)];
        VXImageRef image = full ? item.full.get() : item.proxy.get();
        if (!image) return VX_LOG_EVENT(kVXErrNullObject);
        if (!mAlignEnabled || item.alignTransform.isIdentity() || !refImage) {
            out->emplace_back(VXImageRetain(image));
        } else {
            // The proxies' map at this size: S H S^-1.
            const double s =
                full && refProxy ? double(VXImageGetWidth(refImage)) / VXImageGetWidth(refProxy) : 1.0;
            const VXEffectsHomography S = VXEffectsHomography::scaling(s, s);
            VXEffectsHomography Sinv;
            S.inverse(&Sinv);
            const VXEffectsHomography toRef = S * item.alignTransform * Sinv;
            VXEffectsHomography outputToInput;
            if (!toRef.inverse(&outputToInput)) return VX_LOG_EVENT(kVXErrInternal);
            VXImageOwner warped;
            const VXRect b = VXImageGetBounds(refImage);
            if (VXImageGetDepth(refImage) == VXImageGetDepth(image) &&
                VXImageGetNumPlanes(refImage) == VXImageGetNumPlanes(image)) {
                // Where the moved photo does not reach (its shift and scale
                // leave a strip at the frame's edges) the reference photo
                // shows: black there would read as the sharpest detail and
                // come into the result.
                if (VXResult err = VXImageCreateCopy(refImage, warped.out())) return err;
                if (VXResult err = VXEffectsWarpPerspectiveOver(image, warped, outputToInput)) return err;
            } else {
                if (VXResult err = VXImageCreateWithParams2(
                        VXRect{0, 0, b.width, b.height}, VXImageGetDepth(image), VXImageGetNumPlanes(image),
                        VXImageGetColorSpaceType(image), VXImageGetTransparency(image), kVXImageInterleaved,
                        warped.out()))
                    return err;
                if (VXResult err = VXEffectsWarpPerspective(image, warped, outputToInput)) return err;
            }
            out->push_back(std::move(warped));
        }
        indices->push_back(i);
        if (VXResult err = VXProgressCheck(progress)) return err;
    }
    return kVXNoErr;
}

namespace {

// One render of the focus stack (a new reference), at `depth` bits.
VXResult renderFocusStack(BRFocusStackStackCtrlr* ctrlr, const char* renderID, bool segments, int32_t depth,
                          VXImageRef* outImage) {
    *outImage = nullptr;
    VXCoreStackCreateImageParams params(1.0f, QString::fromLatin1(renderID));
    if (segments) params.setImageType(QString::fromLatin1(kVXCoreStackFocusMaskImageType));
    VXCoreImage* rendered = nullptr;
    if (VXResult err = ctrlr->createImage(params, &rendered)) return err;
    VXCoreImageOwner held(rendered);
    VXImageRef image = rendered ? rendered->vxImage() : nullptr;
    if (!image) return VX_LOG_EVENT(kVXErrNullObject);
    if (VXImageGetDepth(image) == depth) {
        *outImage = VXImageRetain(image);
        return kVXNoErr;
    }
    return VXImageConvertToDepth(image, depth, outImage);
}

} // namespace

VXResult BRFocusStackItems::fusePreview(VXImageRef* outImage, VXImageRef* outSegments, VXProgress* progress) {
    *outImage = nullptr;
    if (outSegments) *outSegments = nullptr;
    if (activeCount() == 0 || mItems.empty()) return VX_LOG_EVENT(kVXErrNullObject);
    std::unique_lock<std::mutex> rendering(mRenderMutex, std::try_to_lock);
    if (!rendering.owns_lock()) return kVXErrCancelled;
    if (!mStackCtrlr)
        if (VXResult err = createStackCtrlr()) return err;
    mFullInput = false;
    const VXImageRef proxy = mItems[size_t(activeReference())].proxy.get();
    const int32_t depth = proxy ? VXImageGetDepth(proxy) : 8;
    VXImageOwner fused;
    if (VXResult err = renderFocusStack(mStackCtrlr, "FocusStackPreview", false, depth, fused.out()))
        return err;
    if (VXResult err = VXProgressCheck(progress)) return err;
    if (outSegments) {
        VXImageOwner segments;
        if (VXResult err = renderFocusStack(mStackCtrlr, "FocusStackPreview", true, 8, segments.out()))
            return err;
        *outSegments = segments.release();
    }
    *outImage = fused.release();
    return kVXNoErr;
}

VXResult BRFocusStackItems::createMergedDocument(bool layered, VXDocRef* outDoc, VXProgress* progress) {
    *outDoc = nullptr;
    if (mItems.empty()) return VX_LOG_EVENT(kVXErrNotFound);
    const BRFocusStackItem& ref = mItems[size_t(activeReference())];
    if (!ref.full || !ref.proxy) return VX_LOG_EVENT(kVXErrNotFound);
    std::lock_guard<std::mutex> rendering(mRenderMutex);
    if (!mStackCtrlr)
        if (VXResult err = createStackCtrlr()) return err;
    VXProgressDoProgressBeginStage(progress, "Merging", 0);
    // The photos laid over the reference once; the bundle renders the
    // full-size segment image from these (alignment already applied) and
    // its full-size wavelets are dropped at once.
    std::vector<VXImageOwner> images;
    std::vector<int32_t> indices;
    if (VXResult err = alignedActive(true, &images, &indices, progress)) return err;
    if (images.empty()) return VX_LOG_EVENT(kVXErrNullObject);
    mMergeInputs.clear();
    mMergeInputs.resize(mItems.size());
    for (size_t k = 0; k < indices.size(); ++k)
        mMergeInputs[size_t(indices[k])].reset(VXImageRetain(images[k].get()));
    mFullInput = true;
    ++mChangeCount;
    VXImageOwner segments;
    const VXResult segmentErr = renderFocusStack(mStackCtrlr, "FocusStackApply", true, 8, segments.out());
    mFullInput = false;
    mMergeInputs.clear();
    ++mChangeCount;
    if (VXCoreStackBundleFocusStack* bundle = mStackCtrlr->focusBundle()) bundle->clearCaches();
    if (segmentErr) return segmentErr;
    if (VXResult err = VXProgressCheck(progress)) return err;

    const double s = double(VXImageGetWidth(ref.full)) / VXImageGetWidth(ref.proxy);
    // Each photo's soft mask from the segment image, in stack order.
    std::vector<VXImageOwner> masks;
    if (images.size() > 1) {
        VXHandle<VXCoreFilterFocusFusionMask*, VXCoreRelease<VXCoreFilterFocusFusionMask>> maskFilter(
            new VXCoreFilterFocusFusionMask());
        VXCoreImageOwner segment(VXCoreImage::imageFromVXImage(segments.get()));
        for (size_t k = 0; k < images.size(); ++k) {
            maskFilter.get()->setIndex(int32_t(k), int32_t(images.size()));
            maskFilter.get()->setFeather(float(mParams.feather * s));
            maskFilter.get()->setSegmentImage(segment.get());
            VXCoreImage* mask = nullptr;
            if (VXResult err = maskFilter.get()->outputImage(&mask)) return err;
            VXCoreImageOwner heldMask(mask);
            masks.emplace_back(mask->copyVXImage());
        }
    }
    // The farthest photo at the base: the layers go far to near.
    std::reverse(images.begin(), images.end());
    std::reverse(indices.begin(), indices.end());
    std::reverse(masks.begin(), masks.end());
    std::vector<VXImageRef> refs;
    for (const VXImageOwner& i : images)
        refs.push_back(i.get());
    const VXImageRef base = refs[0];
    const VXRect bounds{0, 0, VXImageGetWidth(base), VXImageGetHeight(base)};
    const int32_t depth = VXImageGetDepth(base);
    VXDocOwner doc(VXDocCreateWithParams(bounds, kVXColorSpaceRGB, depth, 3, 1, 300.0, 300.0));
    if (!doc) return VX_LOG_EVENT(kVXErrNoMemory);
    if (ref.profile) VXDocSetColorProfile(doc, ref.profile);
    // The reference photo's facts (camera, lens, capture time, focus
    // distance) go with the result, for its upright pixels at their size.
    VXMetaDataRef meta = nullptr;
    if (VXMetaDataCreateFromFile(ref.photo.path.toStdString(), &meta) == kVXNoErr && meta) {
        VXMetaDataOwner held(meta);
        VXMetaDataSetDimensions(meta, bounds.width, bounds.height);
        VXMetaDataSetOrientation(meta, 1);
        VXDocSetMetaData(doc, meta);
    }
    auto addLayer = [&](const char* name, VXImageRef image, VXImageRef mask) -> VXResult {
        VXLayerOwner layer(VXLayerCreateWithParams(name, kVXColorSpaceRGB, depth, bounds, 0, 0));
        if (!layer) return VX_LOG_EVENT(kVXErrNoMemory);
        if (VXResult err = VXLayerSetImage(layer, image)) return err;
        if (mask) {
            VXImageOwner deepMask;
            VXImageRef m = mask;
            if (VXImageGetDepth(mask) != depth) {
                if (VXResult err = VXImageConvertToDepth(mask, depth, deepMask.out())) return err;
                m = deepMask.get();
            }
            if (VXResult err = VXLayerCreateLayerMask2(layer, m)) return err;
        }
        return VXDocAddLayer(doc, layer, -1, 0);
    };
    VXImageOwner flat;
    if (refs.size() == 1) {
        flat.reset(VXImageRetain(refs[0]));
    } else {
        std::vector<VXImageRef> maskRefs;
        for (const VXImageOwner& m : masks)
            maskRefs.push_back(m.get());
        if (VXResult err = VXEffectsFocusBlend(refs, maskRefs, flat.out(), progress)) return err;
    }
    if (layered && refs.size() > 1) {
        std::vector<VXImageRef> maskRefs;
        for (const VXImageOwner& m : masks)
            maskRefs.push_back(m.get());
        std::vector<VXImageOwner> layerMasks;
        if (VXResult err = VXEffectsFocusLayerMasks(maskRefs, &layerMasks)) return err;
        for (size_t k = 0; k < refs.size(); ++k) {
            const QByteArray name =
                QFileInfo(mItems[size_t(indices[k])].photo.path).completeBaseName().toUtf8();
            if (VXResult err = addLayer(name.constData(), refs[k], k == 0 ? nullptr : layerMasks[k].get()))
                return err;
        }
    } else {
        if (VXResult err = addLayer("Background", flat, nullptr)) return err;
    }
    VXDocSetCompositeImage(doc, flat);
    if (VXResult err = VXProgressCheck(progress)) return err;
    *outDoc = doc.release();
    return kVXNoErr;
}

void BRFocusStackItems::releaseFullImages() {
    for (BRFocusStackItem& item : mItems) {
        item.full.reset();
    }
}
