#pragma once
// The line-mask tool's option bar (tool index 15): paint mode, opacity and
// feather of the selected line mask, delete and done. The tool follows a
// slider while it is dragged; the palette stores the value only when the
// drag ends. Its connections exist only between orderIn and orderOut.
//
// GUI thread only.

#include <QList>
#include <QMetaObject>

#include "SXToolCtrlr2.h"
#include "pctooloptionsbar.h"
#include "vx/widgets/TessolToolOptionsBars.h"

class PCOptionsBarLineMask : public TessolToolOptionsBar, public SXToolOptionsBarHooks {
    Q_OBJECT
public:
    PCOptionsBarLineMask(IVXModuleCtrlr* moduleCtrlr, QWidget* parent = nullptr);
    ~PCOptionsBarLineMask() override;
    int32_t toolIndex() const { return 15; }
    void setToolCtrlr(KMFToolCtrlrBase* tool) { mTool = tool; }
    KMFToolCtrlrBase* toolCtrlr() const { return mTool; }
    void setFeatherValue(int value);
    void setOpacityValue(int value);
    void setDeleteEnabled(bool enabled);
    void configureSliderDefaults(int feather, int opacity);
    void updateFeatherIfCurrent(int value);
    void updateOpacityIfCurrent(int value);
    void updateControls() override;
    void orderIn() override;
    void orderOut() override;
    void leaveModule() override {
        orderOut();
        mLinks.leaveModule(this);
        mTool = nullptr;
    }

    TessolBrushModeComboBox* modeWidget() const { return mMode; }
    TessolPopupSliderEditWidget* opacityWidget() const { return mOpacity; }
    TessolPopupSliderEditWidget* featherWidget() const { return mFeather; }
    TessolButton* deleteButton() const { return mDelete; }
    TessolButton* doneButton() const { return mDone; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showToolMode();

    PCBarLinks mLinks;
    KMFToolCtrlrBase* mTool = nullptr;
    QList<QMetaObject::Connection> mConnections;
    TessolBrushModeComboBox* mMode;
    TessolPopupSliderEditWidget* mOpacity;
    TessolPopupSliderEditWidget* mFeather;
    TessolButton* mDelete;
    TessolButton* mDone;
};
