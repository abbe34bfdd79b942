#pragma once
// The resize module's one sub-view: the "Resize" tab's panes over the
// resize group of the stack. It registers the seven resize panes in a
// fixed order (none of them is offered in the filter picker: the resize
// group's bundles always exist, one of each) and makes the group's panes
// once per binding. Reference counted; GUI thread only.

#include "pcsubview.h"

class VXCoreStackPane;
class VXCoreStackPaneInfo;

class GXSubView : public PCSubView {
public:
    GXSubView();

    // The base attach, then the resize panes' registry (see the class note).
    VXResult attach(TessolPanes* headerPanes, TessolPanes* panes, IVXModuleCtrlr* controller) override;
    // The base header pane, then, once until clear or rebuild, one pane for
    // each bundle of the resize group, in the group's order.
    VXResult createOverallPane(bool insertNow) override;
    VXResult clear() override;
    VXResult rebuild(bool recreate) override;

    // The registered description of a bundle class, or null.
    VXCoreStackPaneInfo* paneInfoForClassID(const QString& classID) const;

    // The sub-view id of the resize tab.
    static constexpr int32_t kSubViewID = 2;

protected:
    ~GXSubView() override = default;

private:
    // An unbound pane of the class kept from before a clear, or null.
    VXCoreStackPane* keptPaneFor(const QString& classID) const;
};
