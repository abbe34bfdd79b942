#include "pcmergelayers.h"

#include <QEventLoop>
#include <QThread>

#include <memory>
#include <vector>

#include "vx/core/VXLog.h"
#include "vx/framework/PCStackDocCtrlr.h"
#include "vx/framework/VXCoreImage.h"
#include "vx/framework/VXCoreStackCtrlr.h"
#include "vx/framework/VXCoreStackDocBuilder.h"
#include "vx/framework/VXCoreStackParams.h"

PCMergeLayers::PCMergeLayers(PCStackDocCtrlr* doc, const QList<VXCoreStackLayer*>& layers)
    : mDoc(VXCoreRetain(doc)), mLayers(layers) {}

PCMergeLayers::~PCMergeLayers() {
    VXCoreRelease(mLayer);
    VXCoreRelease(mDoc);
}

VXResult PCMergeLayers::merge() {
    if (!mDoc) return VX_LOG_EVENT(kVXErrNullObject);
    if (mLayers.isEmpty()) return VX_LOG_EVENT(kVXErrBadArgument);
    std::vector<int32_t> indexes;
    for (VXCoreStackLayer* layer : mLayers) {
        const int32_t index = layer ? mDoc->indexOfLayer(layer) : -1;
        if (index < 0) return VX_LOG_EVENT(kVXErrNullObject);
        indexes.push_back(index);
    }
    VXCoreStackLayer* target = mDoc->targetLayer();
    const QString name = target ? target->name() : mLayers.last()->name();
    // The copy shares nothing with the document: the worker renders it
    // while the user's document stays on the GUI thread.
    PCStackDocCtrlr* copy = nullptr;
    if (VXResult err = mDoc->createCopy(&copy)) return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    PCStackDocCtrlrOwner copyOwner(copy);
    std::vector<VXCoreStackLayer*> layers;
    for (int32_t index : indexes)
        layers.push_back(copy->layerAtIndex(index));
    VXCoreStackCtrlr* first = layers.front() ? layers.front()->imageStackCtrlr() : nullptr;
    VXColorProfileRef profile = first ? first->colorProfile() : nullptr;

    VXResult result = kVXNoErr;
    VXCoreImage* composite = nullptr;
    QEventLoop loop;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        VXCoreStackCreateImageParams params(1.0f, QStringLiteral("MergeLayers"));
        result = copy->createCompositeImage(params, layers, &composite);
    }));
    worker->setObjectName(QStringLiteral("MergeLayers"));
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    worker->start(QThread::InheritPriority);
    if (!worker->isFinished()) loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker->wait();
    VXCoreImageOwner compositeOwner(composite);
    if (result) return result == kVXErrCancelled ? result : VX_LOG_EVENT(result);
    if (!composite || !composite->vxImage()) return VX_LOG_EVENT(kVXErrNullObject);
    // A document cropped as a whole made it of the cropped canvas: laid back
    // where the crop took it from, the merged layer takes the crop as the
    // others carry it, and the merge changes nothing that shows.
    VXCoreImage* uncropped = nullptr;
    if (VXResult err = copy->createUncroppedImage(composite, &uncropped)) return VX_LOG_EVENT(err);
    compositeOwner.reset(uncropped);
    composite = uncropped;

    VXCoreStackLayer* made = nullptr;
    if (VXResult err = VXCoreStackDocBuilder::createLayer(composite->vxImage(), profile, name, &made))
        return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    // The composite covers the canvas from its corner.
    made->setOrigin(0, 0);
    made->setWholeCanvas(true);
    copy->giveCropTo(made);
    VXCoreRelease(mLayer);
    mLayer = made;
    return kVXNoErr;
}
