#pragma once
// The Effects persona's sub-view: the panes of the effects group under the
// header whose "Add Filter" opens the filter picker.
//
// Reference counted; GUI thread only.

#include "pcsubview.h"

struct VXCoreStackPaneOverallSettingsBindInfo;

class CXSubView : public PCSubView {
public:
    CXSubView();
    VXResult attach(TessolPanes* header, TessolPanes* panes, IVXModuleCtrlr* controller) override;
    TessolPaneControlsWidget* makeOverallSettingsPane(VXCoreStackPaneCtrlr* panes) override;
    void rebindOverallSettingsPane(VXCoreStackPaneCtrlr* panes) override;
    bool isEffects() const override { return true; }
    // The filters browser follows a filter coming in: the placeholder
    // filter takes it back to its start, any other shows the filter's
    // style category.
    void didInsertPane(VXCoreStackBundle* bundle) override;

protected:
    ~CXSubView() override = default;

private:
    VXCoreStackPaneOverallSettingsBindInfo bindInfo(VXCoreStackPaneCtrlr* panes) const;
};
