#pragma once
// The thumbnail grid of the preset browser: the browser engine's controller
// over the preset model (VXNDModelAdapter). The column mode (1, 2 or 3
// columns; 0 as many as fit) sets the grid's columns; with a fixed count
// the cells share the panel's width (never smaller than kMinCellWidth). It keeps the host's
// preview and navigation view controllers and the module it belongs to for
// the modules that render preset previews; cells show the model's images.
// GUI thread only.

#include <QString>

#include "vx/widgets/browser/TessolBrowserController.h"

class VXCoreStackCtrlr;
class VXCoreStackItem;
class VXCoreViewController;
class VXNDModelAdapter;

class TessolPresetBrowserController : public TessolBrowserController {
    Q_OBJECT
public:
    // rendersPreviews: whether the product renders preset previews at all
    // (products without a preview engine pass false).
    TessolPresetBrowserController(int32_t columnMode, TessolGraphicsView* view, VXNDModelAdapter* adapter,
                                  bool rendersPreviews, QObject* parent = nullptr);

    VXNDModelAdapter* adapter() const { return mAdapter; }
    bool rendersPreviews() const { return mRendersPreviews; }

    static constexpr int32_t kMinCellWidth = 48;

    // 1, 2 or 3 columns; 0 (or any other value) as many as fit.
    void setColumnMode(int32_t mode);
    int32_t columnMode() const { return mColumnMode; }

    void setPreviewController(VXCoreViewController* controller) { mPreviewController = controller; }
    VXCoreViewController* previewController() const { return mPreviewController; }
    void setNavigationController(VXCoreViewController* controller) { mNavigationController = controller; }
    VXCoreViewController* navigationController() const { return mNavigationController; }
    void setPluginID(const QString& id) { mPluginID = id; }
    QString pluginID() const { return mPluginID; }

    void relayout(bool resetScroll) override;

    // The stack a view controller shows: the target stack of the document
    // its data provider holds; null when it shows no edit document.
    static VXCoreStackCtrlr* stackCtrlrFromViewController(VXCoreViewController* controller);
    // The master opacity of a stack: the blending-options item of its
    // overall-settings bundle ("BlendingOptionsOpacity"). With `create` the
    // bundle (and its group) is made when the stack has none. Null for a
    // stack that is not an edit stack, or without one and without `create`.
    static VXCoreStackItem* blendingOptionsItemFromStackCtrlr(VXCoreStackCtrlr* ctrlr, bool create = false);

private:
    VXNDModelAdapter* mAdapter;
    bool mRendersPreviews;
    // The engine's cell size, kept for "as many as fit".
    QSize mNaturalCellSize;
    bool mFitting = false;
    int32_t mColumnMode = 0;
    VXCoreViewController* mPreviewController = nullptr;
    VXCoreViewController* mNavigationController = nullptr;
    QString mPluginID;
};
