#pragma once
// The base of the tool option bars: a horizontal strip of controls shown
// above the preview while its tool is current. A bar is a thin adapter: a
// control change goes to the tool or to the palette's per-tool brush
// parameters, and a change made elsewhere (a shortcut, another bar, a
// style) is written back into the controls with their signals blocked, so
// nothing echoes back to where it came from.
//
// The bar keeps its module controller, takes the emitter and the palette
// from it once, and knows the palette index whose parameters it edits.
// orderIn and orderOut come in pairs as the tool becomes and stops being
// current; orderOut cuts every connection from the emitter to the bar.
//
// The bars built over a widget-library bar keep the same three links in a
// PCBarLinks.
//
// GUI thread only.

#include <QPointer>
#include <QWidget>

#include "SXToolCtrlr2.h"

class IVXModuleCtrlr;
class PCEmitter;
class PCToolController;

// A switch as a check-box state (2 on, 0 off).
inline Qt::CheckState PCCheckState(bool on) {
    return on ? Qt::Checked : Qt::Unchecked;
}

// The module controller of a bar and what the bar takes from it once.
//
// A bar leaves with deleteLater (a click of its own button may shut the
// tools down), so it can outlive its module: the links answer null once
// what they point at is gone, and leaveModule, on the palette's one road
// for retiring a bar, cuts and forgets them while the module still lives.
struct PCBarLinks {
    explicit PCBarLinks(IVXModuleCtrlr* moduleCtrlr);
    // The module controller, its emitter and its palette; null once gone
    // or once the bar left the module.
    IVXModuleCtrlr* moduleCtrlr() const;
    PCEmitter* emitter() const;
    PCToolController* palette() const;
    // Whether the palette's current tool is the index (false without one).
    bool isCurrent(int32_t index) const;
    // Cuts every connection from the emitter to the bar.
    void cutEmitter(QObject* bar) const;
    // Cuts the emitter's connections to the bar and forgets the module.
    void leaveModule(QObject* bar);

private:
    IVXModuleCtrlr* mModule = nullptr;
    // The module controller as an object when it is one, so that its end
    // is seen.
    QPointer<QObject> mModuleObject;
    bool mModuleIsObject = false;
    QPointer<PCEmitter> mEmitter;
    QPointer<PCToolController> mPalette;
};

class PCToolOptionsBar : public QWidget, public SXToolOptionsBarHooks {
    Q_OBJECT
public:
    PCToolOptionsBar(IVXModuleCtrlr* moduleCtrlr, int32_t toolIndex, QWidget* parent = nullptr);
    ~PCToolOptionsBar() override;

    // Writes every control from the tool or the palette (signals blocked).
    virtual void updateControls() {}
    void orderIn() override;
    void orderOut() override;
    void leaveModule() override;
    bool isOrderedIn() const { return mOrderedIn; }

    void setToolCtrlr(KMFToolCtrlrBase* tool) { mTool = tool; }
    KMFToolCtrlrBase* toolCtrlr() const { return mTool; }
    IVXModuleCtrlr* moduleCtrlr() const { return mLinks.moduleCtrlr(); }
    PCEmitter* emitter() const { return mLinks.emitter(); }
    PCToolController* paletteCtrlr() const { return mLinks.palette(); }
    int32_t toolIndex() const { return mToolIndex; }

protected:
    // The emitter's shortcut signals the bar follows while its tool is
    // current; the base follows none.
    virtual void connectEmitter() {}
    void showEvent(QShowEvent* event) override;

private:
    PCBarLinks mLinks;
    KMFToolCtrlrBase* mTool = nullptr;
    int32_t mToolIndex;
    bool mOrderedIn = false;
};
