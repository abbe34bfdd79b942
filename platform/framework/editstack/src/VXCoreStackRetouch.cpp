#include "vx/framework/VXCoreStackRetouch.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

#include "VXCorePixels.h"
#include "vx/core/VXLog.h"
#include "vx/effects/VXEffectsRetouch.h"

namespace {

QString retouchText(int32_t kind) {
    switch (kind) {
    case kVXCoreStackRetouchHeal:
        return QCoreApplication::translate("VXCoreStackRetouch", "Blemish Brush");
    case kVXCoreStackRetouchErase:
        return QCoreApplication::translate("VXCoreStackRetouch", "Erase Retouching");
    default:
        return QCoreApplication::translate("VXCoreStackRetouch", "Clone Brush");
    }
}

// The pixels a stroke works on: the ones renders start from.
VXImageRef workingPixels(VXCoreStackCtrlr* stack) {
    return stack->chromaPixels() ? stack->chromaPixels() : stack->base100Image();
}

VXRect toVXRect(const VXEffectsRetouchRect& r, const VXRect& bounds) {
    return VXRect{bounds.x + r.x, bounds.y + r.y, r.width, r.height};
}

} // namespace

VXCoreStackCmdRetouch::~VXCoreStackCmdRetouch() {
    if (mStack) mStack->Release();
}

void VXCoreStackCmdRetouch::put(const std::vector<uint16_t>& tile) {
    VXImageRef current = mStack ? workingPixels(mStack) : nullptr;
    if (!current) return;
    // A copy takes the change: the stack's image may be shared with renders
    // and copies of the document.
    VXImageOwner copy;
    if (VXResult err = VXImageCreateCopy(current, copy.out())) {
        VX_LOG_EVENT(err);
        return;
    }
    VXCorePixels px;
    px.width = mWidth;
    px.height = mHeight;
    px.planes = mPlanes;
    px.hasAlpha = VXImageGetTransparency(current) > 0;
    px.samples = tile;
    const VXRect b = VXImageGetBounds(current);
    if (VXResult err = vxWritePixels(copy.get(), VXRect{b.x + mX, b.y + mY, mWidth, mHeight}, px)) return;
    mStack->applyImageToBaseImage(copy.get());
    mStack->noteRetouched();
    if (mChanged) mChanged();
}

void VXCoreStackCmdRetouch::redo() {
    if (mApplied) {
        mApplied = false; // made applied; later redos put the pixels back
        return;
    }
    put(mAfter);
}

void VXCoreStackCmdRetouch::undo() {
    put(mBefore);
}

VXResult VXCoreStackApplyRetouch(VXCoreStackCtrlr* stack, const VXCoreStackRetouchStroke& stroke,
                                 VXCoreStackCmdRetouch::Changed changed, VXCoreStackCmdRetouch** outCommand) {
    if (!outCommand || !stack) return VX_LOG_EVENT(kVXErrInternal);
    *outCommand = nullptr;
    VXImageRef image = workingPixels(stack);
    if (!image) return VX_LOG_EVENT(kVXErrNullObject);
    const VXRect bounds = VXImageGetBounds(image);
    const int32_t planes = VXImageGetNumPlanes(image);
    const int32_t colour = planes - (VXImageGetTransparency(image) > 0 ? 1 : 0);
    if (colour <= 0) return VX_LOG_EVENT(kVXErrInternal);
    const VXEffectsRetouchRect rect = VXEffectsRetouchBounds(stroke.dabs, bounds.width, bounds.height);
    if (rect.empty()) return kVXErrNotSupported; // wholly outside the photo
    if (stroke.kind == kVXCoreStackRetouchClone && !stroke.hasOffset) return kVXErrNotSupported;
    if (stroke.kind == kVXCoreStackRetouchErase && !stack->retouchOriginal()) return kVXErrNotSupported;
    std::vector<float> coverage;
    VXEffectsRetouchCoverage(stroke.dabs, rect, &coverage);

    VXCorePixels before;
    if (VXResult err = vxReadPixels(image, toVXRect(rect, bounds), &before)) return err;
    std::vector<uint16_t> after = before.samples;
    int32_t sourceX = stroke.offsetX, sourceY = stroke.offsetY;
    switch (stroke.kind) {
    case kVXCoreStackRetouchClone: {
        // Where the source falls outside the photo nothing is painted.
        VXEffectsRetouchRect from = rect;
        from.x += stroke.offsetX;
        from.y += stroke.offsetY;
        VXCorePixels source;
        if (VXResult err = vxReadPixels(image, toVXRect(from, bounds), &source)) return err;
        for (int32_t y = 0; y < rect.height; ++y)
            for (int32_t x = 0; x < rect.width; ++x) {
                const int32_t sx = from.x + x, sy = from.y + y;
                if (sx < 0 || sy < 0 || sx >= bounds.width || sy >= bounds.height)
                    coverage[size_t(y) * size_t(rect.width) + size_t(x)] = 0.0f;
            }
        if (VXResult err = VXEffectsRetouchBlend(after.data(), source.samples.data(), coverage.data(),
                                                 coverage.size(), planes, colour, stroke.opacity))
            return VX_LOG_EVENT(err);
        break;
    }
    case kVXCoreStackRetouchErase: {
        VXImageRef original = stack->retouchOriginal();
        const VXRect ob = VXImageGetBounds(original);
        VXCorePixels back;
        if (VXResult err =
                vxReadPixels(original, VXRect{ob.x + rect.x, ob.y + rect.y, rect.width, rect.height}, &back))
            return err;
        if (back.planes != planes) return VX_LOG_EVENT(kVXErrInternal);
        if (VXResult err = VXEffectsRetouchBlend(after.data(), back.samples.data(), coverage.data(),
                                                 coverage.size(), planes, colour, stroke.opacity))
            return VX_LOG_EVENT(err);
        break;
    }
    case kVXCoreStackRetouchHeal: {
        // A window around the region, wide enough for the search.
        const int32_t reach = std::max({stroke.searchRadius, rect.width * 2, rect.height * 2, 8}) + 4 +
                              std::max(rect.width, rect.height);
        VXEffectsRetouchRect window;
        window.x = std::max(0, rect.x - reach);
        window.y = std::max(0, rect.y - reach);
        window.width = std::min(bounds.width, rect.x + rect.width + reach) - window.x;
        window.height = std::min(bounds.height, rect.y + rect.height + reach) - window.y;
        VXCorePixels area;
        if (VXResult err = vxReadPixels(image, toVXRect(window, bounds), &area)) return err;
        VXEffectsRetouchRect local = rect;
        local.x -= window.x;
        local.y -= window.y;
        int32_t dx = stroke.offsetX, dy = stroke.offsetY;
        if (!stroke.hasOffset &&
            !VXEffectsHealFindSource(area.samples.data(), window.width, window.height, planes, colour, local,
                                     coverage.data(), stroke.searchRadius, &dx, &dy))
            return kVXErrNotSupported; // no room for a source
        if (VXResult err = VXEffectsHealRegion(area.samples.data(), window.width, window.height, planes,
                                               colour, local, coverage.data(), dx, dy, stroke.opacity))
            return err == kVXErrInternal ? kVXErrNotSupported : VX_LOG_EVENT(err);
        for (int32_t y = 0; y < rect.height; ++y)
            std::copy_n(area.samples.begin() +
                            (size_t(local.y + y) * size_t(window.width) + size_t(local.x)) * size_t(planes),
                        size_t(rect.width) * size_t(planes),
                        after.begin() + size_t(y) * size_t(rect.width) * size_t(planes));
        sourceX = dx;
        sourceY = dy;
        break;
    }
    default:
        return VX_LOG_EVENT(kVXErrInternal);
    }
    if (after == before.samples) return kVXErrNotSupported;
    // The first retouch keeps the pixels as they were for Erase.
    if (!stack->retouchOriginal()) stack->setRetouchOriginal(image);

    auto* cmd = new VXCoreStackCmdRetouch();
    cmd->setText(retouchText(stroke.kind));
    cmd->mStack = VXCoreRetain(stack);
    cmd->mX = rect.x;
    cmd->mY = rect.y;
    cmd->mWidth = rect.width;
    cmd->mHeight = rect.height;
    cmd->mPlanes = planes;
    cmd->mSourceX = sourceX;
    cmd->mSourceY = sourceY;
    cmd->mBefore = std::move(before.samples);
    cmd->mAfter = std::move(after);
    cmd->mChanged = std::move(changed);
    cmd->put(cmd->mAfter);
    *outCommand = cmd;
    return kVXNoErr;
}
