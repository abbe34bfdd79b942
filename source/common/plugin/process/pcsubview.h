#pragma once
// The base of a module's sub-views: one tab of the module view's right
// panel, showing the panes of one group of the edit stack under an optional
// header pane. The sub-view owns the pane controller that creates, orders
// and binds those panes; the columns belong to the view.
//
// Reference counted; GUI thread only. Failures other than 1007 are logged
// where they arise and answered as result codes.

#include <QString>

#include "vx/core/CBaseCore.h"
#include "vx/core/VXResult.h"

class IVXModuleCtrlr;
class TessolPaneControlsWidget;
class TessolPanes;
class VXCoreStackBundle;
class VXCoreStackNode;
class VXCoreStackPaneCtrlr;

class PCSubView : public CBaseCore {
public:
    PCSubView();

    // Stores the columns and the controller and binds the pane controller
    // to the controller's stack, undo stack, this sub-view's group and
    // column.
    virtual VXResult attach(TessolPanes* headerPanes, TessolPanes* panes, IVXModuleCtrlr* controller);
    virtual VXResult activate();
    virtual VXResult deactivate();
    // Makes the header pane once (later calls only rebind it).
    virtual VXResult createOverallPane(bool insertNow);
    virtual VXResult clear();
    virtual VXResult reattach();
    virtual VXResult rebuild(bool recreate);
    virtual bool handlesGroup(const QString& groupId) const { return groupId == mGroupId; }
    virtual VXResult removePane(VXCoreStackNode* node);
    virtual void refreshPane(VXCoreStackBundle* bundle);
    // Each pane shows its bundle's settings again.
    virtual void refreshAllPanes();
    virtual VXResult insertPane(VXCoreStackBundle* bundle, int index, bool insertNow);
    // What follows a filter of the group coming in once its pane shows
    // (insertPane, and the view after it rebuilt the panes for a bundle
    // inserted): the browsers that go with it. The base does nothing.
    virtual void didInsertPane(VXCoreStackBundle* bundle) { (void)bundle; }
    virtual VXResult movePane(VXCoreStackNode* node, int index);
    virtual bool isLocalAdjustments() const { return false; }
    virtual bool targetsLayer() const { return false; }
    virtual bool isEffects() const { return false; }
    virtual bool isPortrait() const { return false; }
    virtual bool isNoise() const { return false; }
    virtual bool isSky() const { return false; }
    // The sub-view shows a pane for each bundle of its group (the effects
    // sub-view does too).
    virtual bool populatesFromGroup() const { return false; }
    // Whether the group shown came with an applied preset: such a sub-view
    // makes its panes anew in rebuild(), which the view then calls in place
    // of emptying and filling it.
    virtual bool groupIsPreset() const { return false; }
    virtual VXResult disableOverallPane();
    virtual VXResult enableOverallPane();
    virtual bool isOverallPaneSelectable() const { return false; }
    // The header pane of this kind of sub-view; the base has none.
    virtual TessolPaneControlsWidget* makeOverallSettingsPane(VXCoreStackPaneCtrlr*) { return nullptr; }
    virtual void rebindOverallSettingsPane(VXCoreStackPaneCtrlr*) {}

    void setSoloPaneEnabled(bool enabled);
    void updateThumbnails();

    VXCoreStackPaneCtrlr* paneCtrlr() const { return mPaneCtrlr; }
    TessolPanes* panes() const { return mPanes; }
    TessolPanes* headerPanes() const { return mHeaderPanes; }
    TessolPaneControlsWidget* overallPane() const { return mOverallPane; }
    int tabIndex() const { return mTabIndex; }
    const QString& personaId() const { return mPersonaId; }
    const QString& groupId() const { return mGroupId; }
    bool isShown() const { return mShown; }
    bool isPopulated() const { return mPopulated; }

protected:
    ~PCSubView() override;
    // Enables the header's buttons exactly when the pane controller holds a
    // pane.
    void updateHeaderButtons();
    // The panes and header made from scratch for what the stack holds now:
    // deactivate, clear, attach to the stored columns and controller,
    // createOverallPane(false), activate; the first failure is answered.
    VXResult makeAnew();

    VXCoreStackPaneCtrlr* mPaneCtrlr = nullptr;
    TessolPanes* mPanes = nullptr;
    TessolPanes* mHeaderPanes = nullptr;
    int mTabIndex = 0;
    TessolPaneControlsWidget* mOverallPane = nullptr;
    QString mPersonaId;
    QString mGroupId;
    IVXModuleCtrlr* mController = nullptr;
    bool mShown = false;
    bool mPopulated = false;
};
