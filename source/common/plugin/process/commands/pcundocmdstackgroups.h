#pragma once
// Whole groups of the open photo's target layer changed as one undo step:
// a reset (a tab's Reset, Reset All Settings, Reset Local Adjustments) and
// settings taken from elsewhere (a pasted copy, a preset) in place of the
// groups they hold.
//
// Reset: every bundle a group can lose is taken out; a fixed bundle (the
// develop tab's tone, lens and transform) goes back to its defaults and is
// switched off, as a photo opens without settings. Replace: the same, then
// the other stack's bundles of that group come in, in their order; a fixed
// bundle takes the settings of the other stack's bundle of its class when
// there is one.
//
// The bundles of the photo stay the same objects: undo puts the removed
// ones back at their places and gives the fixed ones their settings again,
// so older steps on the undo stack still act on the bundles the panes show.
//
// GUI thread only.

#include <QString>
#include <QStringList>
#include <QUndoCommand>

#include <memory>
#include <vector>

class PCStackCtrlr;
class VXCoreStackCtrlr;

class PCUndoCmdStackGroups : public QUndoCommand {
public:
    // A reset of the groups of the stack, or null when they hold nothing to
    // reset (no such group, no bundle, every fixed bundle already at its
    // defaults and off). An empty list resets every group.
    static PCUndoCmdStackGroups* reset(VXCoreStackCtrlr* stack, const QStringList& groupClassIDs,
                                       const QString& text);
    // The groups of `from` (only the listed ones; an empty list: all of
    // them) in place of the stack's groups of the same classes; with
    // `resetOthers` the stack's other groups are reset as well (settings
    // replaced rather than merged). `from` gives up its bundles (it is a
    // throwaway stack: a loaded archive). Groups the stack lacks are made.
    // Null when nothing would change.
    static PCUndoCmdStackGroups* replace(PCStackCtrlr* stack, VXCoreStackCtrlr* from,
                                         const QStringList& groupClassIDs, const QString& text,
                                         bool resetOthers = false);
    // Whether a reset of the groups would change anything (a bundle to
    // take out, or a fixed bundle switched on or masked); asks, changes
    // nothing.
    static bool hasSettings(VXCoreStackCtrlr* stack, const QStringList& groupClassIDs);
    ~PCUndoCmdStackGroups() override;
    void redo() override;
    void undo() override;

private:
    explicit PCUndoCmdStackGroups(VXCoreStackCtrlr* stack);
    // The steps that empty one group (fixed bundles reset now, or given
    // `settingsFrom`'s settings of their class).
    void clearGroup(class VXCoreStackGroup* group, VXCoreStackGroup* settingsFrom);
    void announce();
    VXCoreStackCtrlr* mStack = nullptr; // retained
    // One per bundle: a removal, an insertion or a settings change, run in
    // order (undone backwards).
    std::vector<std::unique_ptr<QUndoCommand>> mSteps;
};
