#pragma once
// The one way a widget that may be inside one of its own events leaves: a
// tool button whose click switches modules, rebuilds its group or shuts its
// tools down is removed while its mouse release is still on the stack, and
// that release goes on using it once the click's handler returns. Deleted
// there, it wrote into freed memory (the window crashed painting an icon).

class QWidget;

// Hides the widget and deletes it once the event being handled is over
// (deleteLater), so its own event finishes on a live widget that no longer
// shows or takes clicks. Null is ignored. The caller drops its pointer and
// takes the widget out of any list or bar first.
void TessolRetireWidget(QWidget* widget);
