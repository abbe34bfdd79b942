#pragma once
// What the resize module's film-grain and sharpening panes add to the edit
// framework's effect panes they derive from: they know the resize
// controller and its model, their reset goes through the controller (so it
// is one undoable reset of the module, not a bundle reset of the pane), and
// their header offers no opacity, since the resize stack always applies
// both effects at full strength. GUI thread only.

#include <QWidget>

#include "GXModel.h"
#include "gxpanecommon.h"
#include "gxpanecontroller.h"
#include "vxcorestackpane.h"

// Messages of the two reset buttons.
inline constexpr int32_t kGXMessageResetSharpening = 116;
inline constexpr int32_t kGXMessageResetFilmGrain = 117;

template <class Base, int32_t ResetMessage> class GXPaneResizeEffect : public Base {
public:
    explicit GXPaneResizeEffect(QWidget* parent) : Base(parent) {}

    VXResult setup(const VXCoreStackPaneBindInfo& info) override {
        if (VXResult err = Base::setup(info)) return gxpanes::logged(err, __FILE__, __LINE__);
        takeController(info);
        return kVXNoErr;
    }
    VXResult rebind(const VXCoreStackPaneBindInfo& info) override {
        // The generic pane's rebind: the effect panes add nothing to it.
        if (VXResult err = VXCoreStackPane::rebind(info)) return gxpanes::logged(err, __FILE__, __LINE__);
        takeController(info);
        return kVXNoErr;
    }
    void onResetClicked() override {
        // The controller resets the bundle inside one undo step and
        // refreshes every pane; the pane itself leaves the bundle alone.
        if (mResizeController) mResizeController->Publish(ResetMessage, 0, 0.0);
    }
    bool supportsOpacity() const override { return false; }
    bool supportsBlending() const override { return supportsOpacity(); }

    GXPaneController* resizeController() const { return mResizeController; }
    GXModel* resizeModel() const { return mResizeModel; }

protected:
    ~GXPaneResizeEffect() override = default;

    // Hides the given widgets of the form, in order; a missing one is
    // skipped.
    template <class... Widgets> static void hideAll(Widgets*... widgets) { (hideOne(widgets), ...); }
    static void hideOne(QWidget* widget) {
        if (widget) widget->hide();
    }

private:
    // From the pane's module controller, which a rebind without one keeps.
    void takeController(const VXCoreStackPaneBindInfo&) {
        mResizeController = dynamic_cast<GXPaneController*>(this->host());
        mResizeModel = mResizeController ? mResizeController->resizeModel() : nullptr;
    }

    GXPaneController* mResizeController = nullptr;
    GXModel* mResizeModel = nullptr;
};
