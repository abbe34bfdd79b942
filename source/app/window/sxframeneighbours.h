#pragma once
// What the main window asks of the document manager: the open documents and
// the target document. An interface with neutral answers (no documents), so
// the frame runs, and its tests run, before the document manager exists; the
// application installs the real one with SXMainWindow::setDocuments. (The
// current module and the edit session are the module plug-in manager's,
// SXPluginMgr, which the window asks directly.)

#include <QString>

#include <cstdint>

#include "vx/core/VXResult.h"
#include "vx/framework/VXPreviewDisplayMode.h"

class KMFDoc;
class KMFToolManager;
class VXCoreViewController;

// An open document as the frame sees it.
class SXFrameDocument {
public:
    virtual ~SXFrameDocument() = default;
    // The module framework's face of the document (borrowed).
    virtual KMFDoc* moduleDocument() = 0;
    // The document's view controller; null while it is not shown in a view.
    virtual VXCoreViewController* viewController() = 0;
    virtual bool isAttachedToView() const = 0;
    // Shows a display mode; false unless the document is attached to a view
    // and has a view controller.
    virtual bool setDisplayMode(VXPreviewDisplayMode mode) = 0;
    // The colour-check mode of a view index ('cmCM' clipping, 'cmFP' focus
    // peaking, 0 none).
    virtual uint32_t colorModeForView(int viewIndex) const {
        (void)viewIndex;
        return 0;
    }
    // "%1 @ %2% %3-bit": name, zoom in percent with one decimal, bit depth.
    virtual QString caption() const = 0;
    virtual bool isPrimaryDoc() const { return true; }
    virtual bool hasTargetLayer() const { return true; }
    virtual bool isTargetLayerVisible() const { return true; }
    virtual bool hasFrameworkSelection() const { return false; }
    virtual bool singleLayerFlag() const { return true; }
    virtual bool hasSmartLayer() const { return false; }
    virtual void simplifySmartLayers() {}
    // 1 marks the document modified.
    virtual void setDocState(int32_t state) { (void)state; }
    // The document's tool manager, made on first use; null when it has none.
    virtual KMFToolManager* toolManager() { return nullptr; }
};

// The document manager's face to the frame.
class SXFrameDocuments {
public:
    virtual ~SXFrameDocuments() = default;
    virtual int documentCount() const { return 0; }
    virtual SXFrameDocument* documentAt(int index) {
        (void)index;
        return nullptr;
    }
    virtual SXFrameDocument* targetDocument() { return nullptr; }
};
