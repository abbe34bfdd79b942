/*
 * Turns a list of layers into canvas positions: it collects one full-size base image per layer,
 * hands them to the image aligner on a worker thread and reads the shift out of each returned
 * matrix. A nested event loop keeps the GUI thread going until the worker ends. The caller reads
 * the places from origins() once align() has returned without an error.
 */
#include "pcalignlayers.h"

#include <QEventLoop>
#include <QThread>

#include <cmath>
#include <memory>
#include <vector>

#include "vx/core/VXLog.h"
#include "vx/framework/VXCoreImage.h"
#include "vx/framework/VXCoreImageUtils.h"
#include "vx/framework/VXCoreStackCtrlr.h"
#include "vx/framework/VXCoreStackDocCtrlr.h"

PCAlignLayers::PCAlignLayers(VXCoreStackDocCtrlr* doc, const QList<VXCoreStackLayer*>& layers)
    : mDoc(VXCoreRetain(doc)), mLayers(layers) {}

PCAlignLayers::~PCAlignLayers() {
    VXCoreRelease(mDoc);
}

VXResult PCAlignLayers::align() {
    mOrigins.clear();
    if (!mDoc) return VX_LOG_EVENT(kVXErrNullObject);
    if (mLayers.size() < 2) return VX_LOG_EVENT(kVXErrBadArgument);
    // Each layer's photo as it shows (turned as the layer's stack shows it),
    // before its settings.
    std::vector<VXCoreImageOwner> held;
    std::vector<VXImageRef> images;
    for (VXCoreStackLayer* layer : mLayers) {
        VXCoreStackCtrlr* stack =
            layer && mDoc->indexOfLayer(layer) >= 0 ? layer->imageStackCtrlr() : nullptr;
        if (!stack) return VX_LOG_EVENT(kVXErrNullObject);
        VXCoreImage* base = nullptr;
        if (VXResult err = stack->baseImageForMag(QStringLiteral("AlignLayers"), 1.0f, &base))
            return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
        // Owned before it is checked, so each return below releases it, and the plain image
        // references in `images` stay valid while the worker reads them.
        held.emplace_back(base);
        if (!base || !base->vxImage()) return VX_LOG_EVENT(kVXErrNullObject);
        images.push_back(base->vxImage());
    }
    VXImageAlignParams params;
    params.motionType = 0; // the layers move; their pixels stay
    int32_t reference = 0;
    std::vector<QMatrix4x4> transforms;
    std::vector<float> scores;
    VXResult result = kVXNoErr;
    QEventLoop loop;
    std::unique_ptr<QThread> worker(QThread::create(
        [&] { result = VXCoreImageUtils::alignImages(params, images, reference, transforms, scores); }));
    worker->setObjectName(QStringLiteral("AlignLayers"));
    // The signal comes from the worker's thread, so the quit is queued to this loop: a worker that
    // ends just before exec() still stops it.
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    worker->start(QThread::InheritPriority);
    if (!worker->isFinished()) loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker->wait();
    if (result) return result == kVXErrCancelled ? result : VX_LOG_EVENT(result);
    if (transforms.size() != images.size()) return VX_LOG_EVENT(kVXErrInternal);
    // A point p of layer i shows the reference's p + t: the layer goes to
    // the reference's place plus t.
    const QPoint base = mLayers.first()->origin();
    for (size_t i = 0; i < transforms.size(); ++i) {
        if (i == 0) {
            mOrigins << base;
            continue;
        }
        const QMatrix4x4& m = transforms[i];
        // With the first layer at (100, 50) and a shift of (12.6, -3.2), this layer goes to (113,
        // 47).
        mOrigins << QPoint(base.x() + int(std::lround(m(0, 3))), base.y() + int(std::lround(m(1, 3))));
    }
    return kVXNoErr;
}
