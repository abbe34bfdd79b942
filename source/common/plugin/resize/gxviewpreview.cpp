// The resize view's preview: the stack's output drawn by the host's views.
//
// The host's view controllers draw a plain image; the view hands them the
// stack's output at the size that fits the main view. The document-size
// bundle answers at once with its quick image and refines the visible tiles
// in the background, asking for a redraw after each one; every redraw comes
// back here (updatePreview), so the view sharpens tile by tile.

#include <QImage>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "GXModel.h"
#include "GXStackBundleDocumentSize.h"
#include "GXStackCtrlr.h"
#include "gxview.h"
#include "vx/framework/VXQtImageUtils.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXCoreImage.h"
#include "vx/framework/VXCoreStackParams.h"
#include "pcpixelcreator.h"
#include "vx/framework/VXCoreView.h"
#include "vx/framework/VXCoreViewController.h"
#include "vx/imaging/VXColorProfile.h"
#include "vx/imaging/VXImage.h"
#include "vx/moduleframework/KMFHost.h"

namespace {

// The render id of the preview's requests: any id but the stack's own, so
// the bundle refines what it answers with in the background.
const QString kPreviewRenderID = QString::fromLatin1(kGXPreviewRenderID);

} // namespace

QImage GXView::displayImage(VXImageRef image, VXCoreStackSoftProof* proof) {
    return PCPixelCreator::displayImage(image, proof);
}

void GXView::feedPreview() {
    if (!mFeedsPreview) return;
    VXCoreViewController* view = viewController();
    GXStackCtrlr* stack = stackCtrlr();
    GXStackBundleDocumentSize* bundle = stack ? stack->documentSizeBundle() : nullptr;
    QWidget* widget = view ? view->view() : nullptr;
    if (!view || !stack || !bundle || !widget) return;
    const VXRectF out = stack->filteredImageRectAt100();
    if (out.width < 1 || out.height < 1 || widget->width() < 1 || widget->height() < 1) return;
    // The output at the magnification the view shows (the size that fits
    // while fitting), never above 100 %, and at most about 16 million
    // pixels: a bigger output is drawn from a smaller preview.
    const double ratio = std::max(1.0, double(widget->devicePixelRatioF()));
    const double fit = std::min(widget->width() / out.width, widget->height() / out.height);
    const double shown = view->magnification() > 0.0 ? view->magnification() : fit;
    const double cap = std::sqrt(16.0e6 / (out.width * out.height));
    const float scale = float(std::min({1.0, shown * ratio, cap}));
    VXCoreStackCreateImageParams params(scale, kPreviewRenderID);
    VXCoreImage* made = nullptr;
    if (VXResult err = stack->createImage(params, &made)) {
        if (err != kVXErrCancelled) VX_LOG_EVENT(err);
        return;
    }
    if (!made) return;
    QImage image;
    {
        // The background job may still refine this image's tiles.
        std::lock_guard<std::mutex> lock(bundle->previewMutex());
        image = PCPixelCreator::displayImage(made->vxImage(), view->softProof(), view->displayProfileName());
    }
    made->Release();
    if (image.isNull()) return;
    // Zoom and the tools keep counting in the output's pixels.
    const QSize sizeRI(int(std::lround(out.width)), int(std::lround(out.height)));
    view->setImage(image, sizeRI);
    if (mHost)
        if (VXCoreViewController* nav = mHost->navigatorViewController()) nav->setImage(image, sizeRI);
}
