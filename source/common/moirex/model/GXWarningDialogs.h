#pragma once
// The resize feature's three warnings with a don't-show-again box: before a
// layered document is flattened for gallery wrap, that tiled prints must not
// be printed borderless, and that gallery-wrap wings are not previewed while
// tiling is on. The resize controller decides when they appear. Each is the
// widget library's message box, so a headless run (and the tests) answer it
// through the one dialog seam.

#include "vx/widgets/TessolMessageBox.h"

// Titled with the product name, OK and Cancel, the don't-show-again box
// ticked to begin with.
class GXWarningBox : public TessolMessageBox {
    Q_OBJECT

public:
    GXWarningBox(QWidget* parent, const QString& text, const QString& detail);
};

class GWFlattenDialog : public GXWarningBox {
    Q_OBJECT

public:
    explicit GWFlattenDialog(QWidget* parent);
    // 1 when not accepted; 0 after OK, keeping the box's state. It stores no
    // preference: the caller writes "GWFlattenDontWarnPref" after an OK.
    virtual int runDialog();
    bool dontShowAgain() const { return mDontShowAgain; }

private:
    bool mDontShowAgain = false;
};

class TileWarningDialog : public GXWarningBox {
    Q_OBJECT

public:
    explicit TileWarningDialog(QWidget* parent);
    // 1 when not accepted; 0 after OK, storing the box under "TileDontWarnPref".
    virtual int runDialog();
};

class GWPreviewWarning : public GXWarningBox {
    Q_OBJECT

public:
    explicit GWPreviewWarning(QWidget* parent);
    // 1 when not accepted; 0 after OK, storing the box under "GWPreviewDontWarnPref".
    virtual int runDialog();
    // Shows the notice when both gallery wrap and tiling are on and one of
    // them has just been switched on, unless the user asked not to see it.
    static void showIfNeeded(bool wrapOn, bool wrapWasOn, bool tilingOn, bool tilingWasOn);
};
