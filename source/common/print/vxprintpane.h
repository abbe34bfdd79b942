#pragma once
// The common base of the print dialog's watermark and sharpening panes: a
// pane body with a reset button in its header and one virtual slot for the
// header's on/off switch.

#include <QWidget>

#include "vx/widgets/TessolPanes.h"

class TessolResetToolButton;
class VXPrintDialog;

class VXPrintPane : public TessolPaneControlsWidget {
    Q_OBJECT
public:
    VXPrintPane(QWidget* parent, VXPrintDialog* dialog);

    // The header widget (the reset button, flush with the header's edges);
    // the pane hands it to the wrapper that draws the header.
    virtual QWidget* createHeader();
    TessolResetToolButton* resetButton() const { return mResetButton; }

public slots:
    virtual void onOffChangedSlot(bool on);

protected:
    TessolResetToolButton* mResetButton = nullptr;
    VXPrintDialog* mDialog = nullptr;
};
