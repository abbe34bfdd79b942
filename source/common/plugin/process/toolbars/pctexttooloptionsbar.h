#pragma once
// The text tool's option bar: the library's text bar, which the text tool
// drives itself once it registers with the bar, plus the background-colour
// dropper, whose state goes to the registered text tool.
//
// GUI thread only.

#include "SXToolCtrlr2.h"
#include "pctooloptionsbar.h"
#include "vx/widgets/TessolToolOptionsBars.h"

class PCTextToolOptionsBar : public TessolTextToolOptionsBar, public SXToolOptionsBarHooks {
    Q_OBJECT
public:
    PCTextToolOptionsBar(IVXModuleCtrlr* moduleCtrlr, QWidget* parent = nullptr);
    ~PCTextToolOptionsBar() override;
    void orderIn() override {}
    void orderOut() override { mLinks.cutEmitter(this); }
    void leaveModule() override { mLinks.leaveModule(this); }

public slots:
    void onBackgroundColorDropperClickedSlot(bool checked);

private:
    PCBarLinks mLinks;
};
