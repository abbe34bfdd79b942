/*
 * Builds one undo step that clears groups of an edit stack, or replaces their contents with
 * another stack's, out of smaller bundle steps. Building is not passive: fixed bundles are changed
 * on the spot and recorded as applied, while deletions and insertions wait for redo(). A command
 * returned by reset() or replace() therefore has to be pushed, or the stack stays half changed.
 * Both return null when there is nothing to record.
 */
#include "pcundocmdstackgroups.h"

#include <utility>

#include "vx/core/VXLog.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/framework/VXCoreStackCmd.h"
#include "vx/framework/VXCoreStackCtrlr.h"

PCUndoCmdStackGroups::PCUndoCmdStackGroups(VXCoreStackCtrlr* stack) : mStack(VXCoreRetain(stack)) {}

PCUndoCmdStackGroups::~PCUndoCmdStackGroups() {
    // The steps were made on mStack, so they go before the reference to it is given up.
    mSteps.clear();
    VXCoreRelease(mStack);
}

// Deletions are only recorded here, so the indexes stay valid during the loop. With
// `settingsFrom`, a fixed bundle takes the settings of its class there; without a match it is
// reset and disabled.
void PCUndoCmdStackGroups::clearGroup(VXCoreStackGroup* group, VXCoreStackGroup* settingsFrom) {
    for (int32_t i = 0; i < group->bundleCount(); ++i) {
        VXCoreStackBundle* bundle = group->bundleAtIndex(i);
        if (!bundle) continue;
        if (!bundle->isFixed()) {
            // Taken out on redo (the step keeps it for undo).
            mSteps.push_back(std::make_unique<VXCoreStackCmdBundleDelete>(mStack, group, bundle));
            continue;
        }
        // Changed now and pushed as made: the bundle keeps its place.
        VXCoreStackBundle* source = settingsFrom ? settingsFrom->nodeWithClassID(bundle->classID()) : nullptr;
        auto change = std::make_unique<VXCoreStackCmdBundleChange>(mStack, group, bundle);
        change->loadOrigInfoFromBundle();
        // Read before the bundle changes; the comparison below needs the earlier state.
        const bool hadMask = bundle->maskGroup() != nullptr;
        CFMutableDictionaryRef taken = nullptr;
        if (source && source->createInfoUndo(&taken) == kVXNoErr) {
            CFRef<CFMutableDictionaryRef> info(taken);
            bundle->setMaskGroup(nullptr);
            if (VXResult err = bundle->reloadInfo(info.get())) {
                VX_LOG_EVENT(err);
                // The bundle gets its original info back and no step is kept; the rest of the
                // group is still handled.
                change->undo();
                continue;
            }
        } else {
            bundle->reset();
            bundle->setEnabled(false);
        }
        change->loadInfoFromBundle();
        change->setApplied(true);
        const bool hasMask = bundle->maskGroup() != nullptr;
        // Equal infos count as unchanged only when no mask was there before or after; with a mask
        // on either side the step is kept.
        if (!hadMask && !hasMask && CFEqual(change->origInfo(), change->info())) continue; // unchanged
        mSteps.push_back(std::move(change));
    }
}

// An empty list means every group. A bundle that is not fixed counts even when disabled; a fixed
// one counts only when enabled or masked.
bool PCUndoCmdStackGroups::hasSettings(VXCoreStackCtrlr* stack, const QStringList& groupClassIDs) {
    if (!stack) return false;
    for (int32_t g = 0; g < stack->groupCount(); ++g) {
        VXCoreStackGroup* group = stack->groupAtIndex(g);
        if (!group || (!groupClassIDs.isEmpty() && !groupClassIDs.contains(group->classID()))) continue;
        for (int32_t i = 0; i < group->bundleCount(); ++i)
            if (VXCoreStackBundle* bundle = group->bundleAtIndex(i))
                if (!bundle->isFixed() || bundle->enabled() || bundle->maskGroup()) return true;
    }
    return false;
}

PCUndoCmdStackGroups* PCUndoCmdStackGroups::reset(VXCoreStackCtrlr* stack, const QStringList& groupClassIDs,
                                                  const QString& text) {
    if (!stack) return nullptr;
    auto cmd = std::unique_ptr<PCUndoCmdStackGroups>(new PCUndoCmdStackGroups(stack));
    cmd->setText(text);
    QStringList classes = groupClassIDs;
    if (classes.isEmpty())
        for (int32_t g = 0; g < stack->groupCount(); ++g)
            if (VXCoreStackGroup* group = stack->groupAtIndex(g)) classes << group->classID();
    for (const QString& classID : classes)
        if (VXCoreStackGroup* group = stack->groupWithClassID(classID)) cmd->clearGroup(group, nullptr);
    if (cmd->mSteps.empty()) return nullptr;
    return cmd.release();
}

// Takes bundles out of `from`, which is left without them. Example: the group holds fixed A and
// loose B, the source A and C. A takes its settings now, B gets a delete step, C an insert step,
// and redo leaves A, C.
PCUndoCmdStackGroups* PCUndoCmdStackGroups::replace(PCStackCtrlr* stack, VXCoreStackCtrlr* from,
                                                    const QStringList& groupClassIDs, const QString& text,
                                                    bool resetOthers) {
    if (!stack || !from) return nullptr;
    auto cmd = std::unique_ptr<PCUndoCmdStackGroups>(new PCUndoCmdStackGroups(stack));
    cmd->setText(text);
    QStringList taken;
    for (int32_t g = 0; g < from->groupCount(); ++g) {
        VXCoreStackGroup* source = from->groupAtIndex(g);
        if (!source) continue;
        const QString classID = source->classID();
        if (!groupClassIDs.isEmpty() && !groupClassIDs.contains(classID)) continue;
        VXCoreStackGroup* group = nullptr;
        // A group class this build does not have stays out.
        if (stack->makeGroup(classID, &group) != kVXNoErr || !group) continue;
        taken << classID;
        cmd->clearGroup(group, source);
        // The other stack's bundles come in (a fixed one took its settings
        // above), in their order after what stays.
        std::vector<VXCoreStackBundleOwner> moved;
        // Collected with a reference each before any is removed, since removing while walking by
        // index would skip bundles.
        for (int32_t i = 0; i < source->bundleCount(); ++i) {
            VXCoreStackBundle* bundle = source->bundleAtIndex(i);
            if (!bundle) continue;
            VXCoreStackBundle* fixed = group->nodeWithClassID(bundle->classID());
            if (fixed && fixed->isFixed()) continue;
            moved.emplace_back(VXCoreRetain(bundle));
        }
        for (VXCoreStackBundleOwner& bundle : moved) {
            source->removeNode(bundle.get());
            // A bundle fixed in its old stack comes in as an ordinary one, so a later clear
            // deletes it instead of resetting it.
            bundle.get()->setFlag(kVXCoreStackFlagFixed, false);
            cmd->mSteps.push_back(
                std::make_unique<VXCoreStackCmdBundleInsert>(stack, group, bundle.get(), -1));
        }
    }
    // Covers groups absent from `from` as well as those left out by `groupClassIDs`.
    if (resetOthers)
        for (int32_t g = 0; g < stack->groupCount(); ++g)
            if (VXCoreStackGroup* group = stack->groupAtIndex(g))
                if (!taken.contains(group->classID())) cmd->clearGroup(group, nullptr);
    if (cmd->mSteps.empty()) return nullptr;
    return cmd.release();
}

void PCUndoCmdStackGroups::redo() {
    for (const auto& step : mSteps)
        step->redo();
    // A removed bundle is no longer the one the panes edit.
    if (VXCoreStackBundle* target = mStack ? mStack->targetBundle() : nullptr)
        if (!target->group()) mStack->setTargetBundle(nullptr);
    announce();
}

void PCUndoCmdStackGroups::undo() {
    // Last step first, so each step finds the group as it left it.
    for (auto it = mSteps.rbegin(); it != mSteps.rend(); ++it)
        (*it)->undo();
    // A bundle brought in by redo may have become the target since, and undo has just taken it out
    // of its group.
    if (VXCoreStackBundle* target = mStack ? mStack->targetBundle() : nullptr)
        if (!target->group()) mStack->setTargetBundle(nullptr);
    announce();
}

void PCUndoCmdStackGroups::announce() {
    if (!mStack) return;
    // The panes show the settings again (the changed bundles' own steps do
    // not tell on the first run) and the photo renders.
    VXCoreStackChangeMsg msg(QStringLiteral("PCUndoCmdStackGroups"));
    msg.addChange(VXCoreStackChangeMsg::kChangeSettings, nullptr);
    mStack->sendChangeMsg(msg);
    mStack->stackChanged(false);
}
