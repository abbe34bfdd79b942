#pragma once
// A layer of a resize document: a framework stack layer that carries its own
// resize stack controller. A new layer starts with an empty controller (no
// document, no host, named "Nothing"); whoever fills the layer replaces it
// with a loaded one through setImageStackCtrlr.

#include "vx/framework/VXCoreStackDocCtrlr.h"

class GXStackCtrlr;

class GXStackLayer : public VXCoreStackLayer {
public:
    GXStackLayer();
    // The layer's controller as a resize stack controller, or null when it
    // carries one of another class.
    GXStackCtrlr* resizeStackCtrlr() const;

protected:
    ~GXStackLayer() override;
};
using GXStackLayerOwner = VXHandle<GXStackLayer*, VXCoreRelease<GXStackLayer>>;
