#pragma once
// The common base of the image view's tools: the options bar ordered in and
// out with the tool, enabling and showing through the tool's layer, and
// counted references to the document and edit-stack controllers the tool
// works on.
//
// SXRefCountedTool gives a tool class the reference counting of the tool
// manager (the manager and the palette release tools, never delete them).

#include <QPointer>
#include <functional>
#include <QWidget>

#include "vx/core/CBaseCore.h"
#include "vx/framework/VXCoreStackCtrlr.h"
#include "vx/framework/VXCoreStackDocCtrlr.h"
#include "vx/framework/VXCoreViewLayer.h"
#include "vx/moduleframework/KMFToolManager.h"

template <typename Base> class SXRefCountedTool : public Base, public CBaseCore {
public:
    using Base::Base;
    int32_t AddRef() override { return CBaseCore::AddRef(); }
    int32_t Release() override { return CBaseCore::Release(); }

protected:
    ~SXRefCountedTool() override = default;
};

class QWidget;
class VXCoreViewController;

// SXLayerTool gives a tool the operations that act on its view layer:
// enabling and showing the tool is enabling and showing the layer; before
// Init made one they answer false and do nothing. The tools built on the
// framework's own pan, pan-zoom and crop bases take them from here as the
// tools on SXToolCtrlr2 do.
template <typename Base> class SXLayerTool : public SXRefCountedTool<Base> {
public:
    using SXRefCountedTool<Base>::SXRefCountedTool;
    bool IsEnabled() const override { return this->layer() && this->layer()->enabled(); }
    bool IsVisible() const override { return this->layer() && this->layer()->visible(); }
    void SetEnabled(bool on) override {
        if (this->layer()) this->layer()->setEnabled(on);
    }
    void SetVisible(bool on) override {
        if (this->layer()) this->layer()->setVisible(on);
    }

protected:
    ~SXLayerTool() override = default;
};

// The frame of a tool layer over the whole view of `controller`: from
// (0, 0), the view's size in pixels. Empty without a controller or view.
QRectF SXToolLayerFrame(const VXCoreViewController* controller);

class QMouseEvent;

// What an options bar offers its tool: it is told when the tool becomes and
// stops being current, and when its owner retires it (it is deleted later,
// maybe after its module, tool and emitter: it lets go of them now).
class SXToolOptionsBarHooks {
public:
    virtual ~SXToolOptionsBarHooks() = default;
    virtual void orderIn() = 0;
    virtual void orderOut() = 0;
    virtual void leaveModule() {}
};

// The one road an options bar leaves by: a button of the bar may be inside
// its own click (one that shuts the tools down), so the bar lets go of its
// module, tool and emitter now, while they live (leaveModule), hides, and
// is deleted once the event being handled is over, maybe after them.
void SXRetireToolOptionsBar(QWidget* bar);

class SXToolCtrlr2 : public SXLayerTool<KMFToolCtrlrBase> {
    Q_OBJECT
public:
    using SXLayerTool::SXLayerTool;

    void OrderIn() override;
    void OrderOut() override;
    bool NeedsCommit() const override { return false; }
    bool DrawsOwnPointer() const override { return false; }

    // Not owned; null by default.
    void setOptionsBar(SXToolOptionsBarHooks* bar) { mOptionsBar = bar; }
    SXToolOptionsBarHooks* optionsBar() const { return mOptionsBar; }
    // Counted: the new one is retained before the old one is released.
    virtual void setDocCtrlr(VXCoreStackDocCtrlr* controller);
    virtual void setStackCtrlr(VXCoreStackCtrlr* controller);
    VXCoreStackDocCtrlr* docCtrlr() const { return mDocCtrlr; }
    VXCoreStackCtrlr* stackCtrlr() const { return mStackCtrlr; }

protected:
    ~SXToolCtrlr2() override;
    // Gives the tool a layer over the whole view of `controller` whose mouse
    // events go to `onMouse` (keys are ignored), and leaves it hidden and
    // disabled until chosen. Nothing without a controller.
    void addMouseLayer(VXCoreViewController* controller, const QString& name,
                       std::function<void(QMouseEvent*)> onMouse);

private:
    SXToolOptionsBarHooks* mOptionsBar = nullptr;
    VXCoreStackDocCtrlr* mDocCtrlr = nullptr;
    VXCoreStackCtrlr* mStackCtrlr = nullptr;
};
