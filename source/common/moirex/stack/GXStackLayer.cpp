#include "GXStackLayer.h"

#include "GXStackCtrlr.h"
#include "vx/framework/PCModel.h"

GXStackLayer::GXStackLayer() {
    // The layer keeps the one reference it takes; ours goes with `made`.
    GXStackCtrlrOwner made(new GXStackCtrlr(nullptr, nullptr, QStringLiteral("Nothing"), nullptr));
    setImageStackCtrlr(made.get());
    setClassID(QString::fromLatin1(PCModel::kLayerDoc));
}

GXStackLayer::~GXStackLayer() {
    // The controller goes before the rest of the layer.
    setImageStackCtrlr(nullptr);
}

GXStackCtrlr* GXStackLayer::resizeStackCtrlr() const {
    return dynamic_cast<GXStackCtrlr*>(mImageStackCtrlr);
}
