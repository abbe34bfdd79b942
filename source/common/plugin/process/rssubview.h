#pragma once
// The Sky persona's sub-view: the pane of each bundle of the sky group,
// without a header pane. Shown for a photo whose sky group holds no sky,
// the view has it replace the photo's sky with the stock sky (replaceSky,
// one undo step).
//
// A sky group that came with an applied preset holds bundles the panes of
// the photo's own group never saw: the sub-view then makes its panes anew
// on every rebuild instead of only rebinding them.
//
// GUI thread only. Failures other than 1007 are logged and answered.

#include <QPointer>

#include "pcsubview.h"

#include <cstdint>
#include <functional>

class QString;

// The progress of a sky search (VXCoreStackGroupSky's kinds, for Replace
// Sky and Create Sky Mask): the shared modal progress with `text` and
// Cancel, answering true once cancelled. Inside another progress (or
// without a GUI) it shows nothing and never cancels.
std::function<bool(int32_t kind)> PCSkySearchProgress(const QString& text);

class QObject;

class RSSubView : public PCSubView {
public:
    RSSubView();

    // The base attach, then the movable and selectable sky pane.
    VXResult attach(TessolPanes* headerPanes, TessolPanes* panes, IVXModuleCtrlr* controller) override;
    // A pane for every bundle of the photo's sky group, once per attach and
    // clear.
    VXResult createOverallPane(bool insertNow) override;
    // A group a preset brought is made anew (panes and all); then the base
    // rebuild.
    VXResult rebuild(bool recreate) override;
    // The last sky pane gone selects pan and zoom.
    VXResult removePane(VXCoreStackNode* node) override;
    bool isSky() const override { return true; }
    bool isOverallPaneSelectable() const override { return true; }

    // The photo's sky replaced by the stock sky: the sky group's new bundle
    // inserted as one undo step ("Replace Sky"). The sky is looked for under
    // the shared modal progress ("Swapping Sky...", over the active window,
    // cancellable) unless another progress runs. Nothing when the group
    // holds a sky already, there is no photo or a replacement runs; 1007
    // (not logged) when cancelled, the photo and the undo stack as they
    // were.
    VXResult replaceSky(IVXModuleCtrlr* controller);

    // Whether the sky group shown came from a preset.
    bool groupIsPreset() const override { return mGroupIsPreset; }

protected:
    ~RSSubView() override = default;

private:
    QPointer<QObject> mEmitter;
    bool mReplacing = false; // a replacement runs (its progress runs events)
    bool mGroupIsPreset = false;
};
