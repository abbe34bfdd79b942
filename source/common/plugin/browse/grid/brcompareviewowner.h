#pragma once
// What the compare view controller asks of the object that owns it (the
// compare controller): the events it does not consume, zoom changes, cursor
// requests and the two settings it follows. Defaults do nothing, so a view
// controller stands alone in tests. GUI thread.

class QKeyEvent;
class QMouseEvent;

class BRCompareViewOwner {
public:
    virtual ~BRCompareViewOwner() = default;
    virtual void onZoomChanged(float magnification) { (void)magnification; }
    // A click the view consumed (a zoom): the title shows the new zoom.
    virtual void updateTitle() {}
    virtual void setArrowCursor() {}
    virtual void setPanCursor() {}
    virtual void setZoomInCursor() {}
    virtual void onMousePress(QMouseEvent* event) { (void)event; }
    virtual void onMouseRelease(QMouseEvent* event) { (void)event; }
    virtual void onMouseDoubleClick(QMouseEvent* event) { (void)event; }
    virtual void onKeyPress(QKeyEvent* event) { (void)event; }
    virtual void onKeyRelease(QKeyEvent* event) { (void)event; }
    // The lock of pan and zoom as saved, and its change by the check box.
    virtual bool lockPanZoomSetting() const { return false; }
    virtual void setLockPanZoomSetting(bool on) { (void)on; }
    // The wheel zooms only when the scrolling controls say so (1).
    virtual int scrollingControls() const { return 1; }
};
