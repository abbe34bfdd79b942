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
// GUI thread only.

#include <QWidget>

#include "SXToolCtrlr2.h"

class IVXModuleCtrlr;
class PCEmitter;
class PCToolController;

class PCToolOptionsBar : public QWidget, public SXToolOptionsBarHooks {
    Q_OBJECT
public:
    PCToolOptionsBar(IVXModuleCtrlr* moduleCtrlr, int32_t toolIndex, QWidget* parent = nullptr);
    ~PCToolOptionsBar() override;

    // Writes every control from the tool or the palette (signals blocked).
    virtual void updateControls() {}
    void orderIn() override;
    void orderOut() override;
    bool isOrderedIn() const { return mOrderedIn; }

    void setToolCtrlr(KMFToolCtrlrBase* tool) { mTool = tool; }
    KMFToolCtrlrBase* toolCtrlr() const { return mTool; }
    IVXModuleCtrlr* moduleCtrlr() const { return mModuleCtrlr; }
    PCEmitter* emitter() const { return mEmitter; }
    PCToolController* paletteCtrlr() const { return mPalette; }
    int32_t toolIndex() const { return mToolIndex; }

protected:
    // The emitter's shortcut signals the bar follows while its tool is
    // current; the base follows none.
    virtual void connectEmitter() {}
    void showEvent(QShowEvent* event) override;

private:
    IVXModuleCtrlr* mModuleCtrlr;
    PCEmitter* mEmitter = nullptr;
    PCToolController* mPalette = nullptr;
    KMFToolCtrlrBase* mTool = nullptr;
    int32_t mToolIndex;
    bool mOrderedIn = false;
};
