#pragma once
// Private: what the panes whose colour look is chosen from a list of curve
// looks share (cross process, vintage): highlighting a look in the open
// list previews it, a list closed without a choice puts the bundle's look
// back, a choice is one undo step named by the list's label; every refresh
// selects the look whose curves the bundle holds (a new bundle takes the
// first). Each pane builds its own form and hands its list and label to
// startLooks().
//
// GUI thread only.

#include <QList>
#include <QMetaObject>

#include "vxcorestackpane.h"
#include "vxcorestackpanecurvesdata.h"
#include "vxeffectspanecurvelook.h"
#include "vxeffectspaneedit.h"

class QLabel;
class TessolComboBox;

class VXCoreStackPaneCurveLooks : public VXCoreStackPane, public VXCoreStackPaneCurvesData {
    Q_OBJECT
public:
    explicit VXCoreStackPaneCurveLooks(QWidget* parent = nullptr);
    VXResult rebind(const VXCoreStackPaneBindInfo& info) override;
    VXResult updateFromBundle() override;
    TessolComboBox* colorComboBox() const override { return mCombo; }

public slots:
    void onColorComboBoxChanging(int index);
    void onColorComboBoxChanged(int index);

protected:
    ~VXCoreStackPaneCurveLooks() override;
    // The form's list of looks (filled here from presetList(), so it is
    // called from the pane's own constructor) and the label whose text
    // names a choice's undo step.
    void startLooks(TessolComboBox* combo, QLabel* stepName);
    void bundleDidChange(VXCoreStackBundle* bundle) override;

    VXEffectsPaneEdit mEdit{this};
    VXEffectsPaneCurveLook mLook{this, &mEdit};

private:
    TessolComboBox* mCombo = nullptr;
    QLabel* mStepName = nullptr;
    QList<QMetaObject::Connection> mConnections;
};
