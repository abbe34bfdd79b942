// The layer commands on a document of three layers: each does its change,
// undo brings the layers (order, target, properties) back exactly and redo
// does it again; the callback hears every step; a deleted layer stays alive
// with its command.

#include <gtest/gtest.h>

#include <QUndoStack>

#include "vx/framework/PCStackDocCtrlr.h"
#include "vx/framework/VXCoreStackLayerCmd.h"

namespace {

// "name[*][-][@opacity]" per layer bottom first: * the target, - hidden.
QString describe(VXCoreStackDocCtrlr* doc) {
    QStringList parts;
    for (int32_t i = 0; i < doc->layerCount(); ++i) {
        VXCoreStackLayer* l = doc->layerAtIndex(i);
        QString p = l->name();
        if (l == doc->targetLayer()) p += '*';
        if (!l->enabled()) p += '-';
        // Full opacity prints nothing; 0.5f is exact in binary, so it prints as "@0.5".
        if (l->opacity() != 1.0f) p += QStringLiteral("@%1").arg(double(l->opacity()));
        if (l->blendMode() != 0) p += QStringLiteral("#%1").arg(l->blendMode());
        parts << p;
    }
    return parts.join(' ');
}

} // namespace

TEST(LayerCommands, EachStepUndoesAndRedoesExactly) {
    PCStackDocCtrlrOwner doc(new PCStackDocCtrlr());
    for (const char* name : {"a", "b", "c"})
        ASSERT_EQ(doc.get()->addLayer(QString::fromLatin1(name)), kVXNoErr);
    VXCoreStackDocCtrlr* d = doc.get();
    ASSERT_EQ(describe(d), "a* b c");
    int told = 0;
    auto changed = [&told] { ++told; };
    // No step removes b, so this raw pointer stays valid through every do, undo and redo below.
    VXCoreStackLayer* b = d->layerAtIndex(1);
    VXCoreStackLayerOwner extra(new VXCoreStackLayer());
    extra.get()->setName(QStringLiteral("x"));

    struct Step {
        // Built only when its step runs, since a command may read the current state: the delete
        // step asks for targetLayer(), which is x only after the insert has run.
        std::function<QUndoCommand*()> make;
        const char* after;
    };
    const Step steps[] = {
        {[&] {
             // Index 0 puts x above a, not below it, and makes it the target: "a* b c" becomes "a
             // x* b c".
             auto* cmd = new VXCoreStackUndoCmdLayerInsert(d, 0, changed);
             cmd->addLayer(extra.get());
             return cmd;
         },
         "a x* b c"},
        {[&] { return new VXCoreStackUndoCmdLayerDelete(d, d->targetLayer(), changed); }, "a* b c"},
        {[&] { return new VXCoreStackUndoCmdLayerMove(d, b, 2, changed); }, "a* c b"},
        {[&] {
             // Starts from b's current values, so the step changes just the three set here.
             VXCoreStackLayerProperties p = VXCoreStackLayerProperties::of(b);
             p.enabled = false;
             p.opacity = 0.5f;
             p.blendMode = 3;
             return new VXCoreStackUndoCmdLayerProperties(d, b, p, changed);
         },
         "a* c b-@0.5#3"},
        {[&] { return new VXCoreStackUndoCmdResetLayerProperties(d, b, changed); }, "a* c b"},
    };
    QUndoStack stack;
    QStringList before;
    for (const Step& step : steps) {
        before << describe(d);
        const int heard = told;
        // QUndoStack::push takes ownership and calls redo() at once, so the change and its one
        // callback have happened when the checks run.
        stack.push(step.make());
        EXPECT_EQ(describe(d), step.after);
        EXPECT_EQ(told, heard + 1);
    }
    // All the way back, then forward again.
    for (int i = int(std::size(steps)) - 1; i >= 0; --i) {
        // before[i] is the state ahead of step i, so the last undo, at i = 0, must give "a* b c".
        stack.undo();
        EXPECT_EQ(describe(d), before[i]) << i;
    }
    for (const Step& step : steps) {
        stack.redo();
        EXPECT_EQ(describe(d), step.after);
    }
    // The layer deleted by step 2 lives on with its command.
    EXPECT_LT(d->indexOfLayer(extra.get()), 0);
    // Destroys the commands while the document, the layers and the counter they refer to still
    // exist.
    stack.clear();
}

TEST(LayerCommands, OpacityStepsOfOneDragMergeIntoOneUndo) {
    PCStackDocCtrlrOwner doc(new PCStackDocCtrlr());
    ASSERT_EQ(doc.get()->addLayer(QStringLiteral("a")), kVXNoErr);
    VXCoreStackLayer* a = doc.get()->layerAtIndex(0);
    QUndoStack stack;
    for (float v : {0.8f, 0.6f, 0.4f}) {
        VXCoreStackLayerProperties p = VXCoreStackLayerProperties::of(a);
        p.opacity = v;
        auto* cmd = new VXCoreStackUndoCmdLayerProperties(doc.get(), a, p, {});
        // Must precede push, which tries the merge and deletes the new command if it succeeds.
        cmd->setMergeable(true);
        stack.push(cmd);
    }
    EXPECT_EQ(stack.count(), 1);
    EXPECT_FLOAT_EQ(a->opacity(), 0.4f);
    // One undo spans the whole drag: from 0.4 to the opacity before the first step, 1.0, not to
    // 0.6.
    stack.undo();
    EXPECT_FLOAT_EQ(a->opacity(), 1.0f);
    // A visibility change never merges into a drag.
    VXCoreStackLayerProperties hide = VXCoreStackLayerProperties::of(a);
    hide.enabled = false;
    // Pushing after an undo discards the undone drag, so the count restarts at one here.
    stack.push(new VXCoreStackUndoCmdLayerProperties(doc.get(), a, hide, {}));
    // Read after the hide has run, so dim keeps enabled false and differs in opacity alone.
    VXCoreStackLayerProperties dim = VXCoreStackLayerProperties::of(a);
    dim.opacity = 0.3f;
    auto* drag = new VXCoreStackUndoCmdLayerProperties(doc.get(), a, dim, {});
    drag->setMergeable(true);
    stack.push(drag);
    EXPECT_EQ(stack.count(), 2);
}
