#pragma once
// Undo commands of the edit stack, for a module's undo stack
// (KMFUndoStack). Each holds references to the controller, the group and the
// bundle it acts on, so an undone removal keeps the bundle alive until the
// command is deleted.
//
// VXCoreStackCmdBundleChange carries a bundle's settings before and after a
// change (and optionally its mask before and after): redo loads the after
// settings, undo the before settings. A command pushed after the change was
// already made in the bundle is marked applied: its first redo (the push)
// does nothing. Each redo and undo announces the change (kind 3) and asks
// the controller for a re-render.

#include <QColor>
#include <QString>
#include <QUndoCommand>

#include "vx/corefoundation/CFRef.h"
#include "vx/framework/VXCoreStackCtrlr.h"

class VXCoreStackCmd : public QUndoCommand {
public:
    VXCoreStackCmd(VXCoreStackCtrlr* ctrlr, VXCoreStackGroup* group, VXCoreStackBundle* bundle,
                   QUndoCommand* parent = nullptr);
    ~VXCoreStackCmd() override;

    VXCoreStackCtrlr* stackCtrlr() const { return mCtrlr; }
    VXCoreStackGroup* group() const { return mGroup; }
    VXCoreStackBundle* bundle() const { return mBundle; }

    // True when the next redo is the push of a change already made.
    bool applied() const { return mApplied; }
    void setApplied(bool applied) { mApplied = applied; }

    // Settings before and after (copies are kept).
    void loadOrigInfoFromBundle();
    void loadInfoFromBundle();
    void setOrigInfo(CFDictionaryRef info);
    void setInfo(CFDictionaryRef info);
    CFDictionaryRef origInfo() const { return mOrigInfo.get(); }
    CFDictionaryRef info() const { return mInfo.get(); }
    // Mask settings before and after (null: the bundle has no mask then).
    void setOrigMask(CFDictionaryRef mask);
    void setMask(CFDictionaryRef mask);
    // The bundle's mask as it stands, alone, as the mask before or after
    // (a step opened before its mask changes and closed once it has).
    void loadOrigMaskFromBundle();
    void loadMaskFromBundle();
    CFDictionaryRef origMask() const { return mOrigMask.get(); }
    CFDictionaryRef mask() const { return mMask.get(); }

    // Undo texts: "<name> <value>" from a parameter's label and value, or a
    // whole text; the ready texts for an on/off switch, a blending reset and
    // a style.
    void setValueText(const QString& name, const QString& value);
    void setValueTextCombo(const QString& name, const QString& value) { setValueText(name, value); }
    void setLabelText(const QString& text) { setText(text); }
    void setValueTextEnable(bool on);
    void setValueTextBlendingOptionsReset();
    void setValueTextStyle(const QString& styleName);
    // "Composite Curve", "Red Curve", "Green Curve" or "Blue Curve" for a
    // curve type 0 ... 3 ("Curves" otherwise).
    void setValueTextCurve(int32_t type);
    // The develop panes' switches: "Auto Tone On", "Auto Color Off",
    // "Kelvin On" ...; a lens pick "Lens <maker> <model>"; the keystone and
    // move tools of the transform pane.
    void setValueTextAutoTone(bool on);
    void setValueTextAutoColor(bool on);
    void setValueTextKelvin(bool on);
    void setValueTextColor(const QString& name, const QColor& color);
    void setValueTextLensMakeModel(const QString& maker, const QString& model);
    void setValueTextTransformKeyStone();
    void setValueTextTransformMove();
    // The mask commands: "Invert Mask", "Luminosity Mask", "Paste Mask",
    // "Reset Mask".
    void setValueTextInvertMask();
    void setValueTextLuminosityMask();
    void setValueTextPasteMask();
    void setValueTextResetMask();
    // The quick mask's mask: "AI Quick Mask".
    void setValueTextAIQuickMask();
    // The mask-bug tool: "Mask Bug" for a bug placed, reshaped or deleted
    // (and the bug colour range switched), "Color Range Tolerance <v>".
    void setValueTextMaskBug();
    // The line-mask tool: "Line Mask" for a line mask made, reshaped,
    // retuned or deleted.
    void setValueTextLineMask();
    // The mask brushes: "Blur Brush Stroke", "Chisel Brush Stroke", "Mask
    // Brush Stroke" for one stroke; "Blur Entire Mask", "Chisel Entire Mask"
    // for a whole mask refined. setValueTextBrushStroke picks by the
    // stroke's kind (VXEffectsBrushKind: 1 chisel, 2 blur, else paint).
    void setValueTextBlurBrushStroke();
    void setValueTextChiselBrushStroke();
    void setValueTextMaskBrush();
    void setValueTextBrushStroke(int32_t kind);
    void setValueTextBlurEntireMask();
    void setValueTextChiselEntireMask();
    void setValueTextMaskColorRangeTolerance(int32_t value);
    // The effect panes' gestures: a centre placed on the photo ("Center
    // Changed"), a portrait section reset ("Reset Skin", "Reset Face",
    // "Reset Eyes", "Reset Mouth"), the sky's found edge moved or softened
    // ("Shift Edge <v>", "Fade Edge <v>", the slider's value) and the sky
    // flipped ("Flip Sky Horizontal").
    void setValueTextCenterChanged();
    void setValueTextResetSkin();
    void setValueTextResetFace();
    void setValueTextResetEyes();
    void setValueTextResetMouth();
    void setValueTextMaskFadeEdge(int32_t value);
    void setValueTextMaskShiftEdge(int32_t value);
    void setValueTextFlipHorizontal();

protected:
    // Loads `info` and `mask` into the bundle and announces it. `before` is
    // the bundle's settings as they stand, when the step already holds them
    // (the other side of an undo or redo); otherwise they are archived first.
    void applyInfo(CFDictionaryRef info, CFDictionaryRef mask, bool hasMask);
    void applyInfo(CFDictionaryRef info, CFDictionaryRef mask, bool hasMask, CFDictionaryRef before);
    void announce(int32_t kind, CFDictionaryRef oldInfo);

    VXCoreStackCtrlr* mCtrlr = nullptr;
    VXCoreStackGroup* mGroup = nullptr;
    VXCoreStackBundle* mBundle = nullptr;
    bool mApplied = false;
    CFRef<CFDictionaryRef> mOrigInfo;
    CFRef<CFDictionaryRef> mInfo;
    CFRef<CFDictionaryRef> mOrigMask;
    CFRef<CFDictionaryRef> mMask;
    bool mHasOrigMask = false;
    bool mHasMask = false;
};

class VXCoreStackCmdBundleChange : public VXCoreStackCmd {
public:
    using VXCoreStackCmd::VXCoreStackCmd;
    void redo() override;
    void undo() override;
};

// Inserts the bundle into the group at `index` (-1 appends) on redo and
// takes it out again on undo.
class VXCoreStackCmdBundleInsert : public VXCoreStackCmd {
public:
    VXCoreStackCmdBundleInsert(VXCoreStackCtrlr* ctrlr, VXCoreStackGroup* group, VXCoreStackBundle* bundle,
                               int32_t index = -1, QUndoCommand* parent = nullptr);
    void redo() override;
    void undo() override;

private:
    int32_t mIndex = -1;
};

// Removes the bundle on redo (remembering its place and whether it was the
// target) and puts it back on undo. A fixed bundle is never removed.
class VXCoreStackCmdBundleDelete : public VXCoreStackCmd {
public:
    // Named "Delete <bundle>" for the Edit menu and the history (a caller
    // may name it otherwise).
    VXCoreStackCmdBundleDelete(VXCoreStackCtrlr* ctrlr, VXCoreStackGroup* group, VXCoreStackBundle* bundle,
                               QUndoCommand* parent = nullptr);
    void redo() override;
    void undo() override;

private:
    int32_t mIndex = -1;
    bool mWasTarget = false;
};

// Resets the bundle on redo; undo loads the settings it had when the command
// was made.
class VXCoreStackCmdBundleReset : public VXCoreStackCmd {
public:
    VXCoreStackCmdBundleReset(VXCoreStackCtrlr* ctrlr, VXCoreStackGroup* group, VXCoreStackBundle* bundle,
                              QUndoCommand* parent = nullptr);
    void setBundleClassID(const QString& classID) { mBundleClassID = classID; }
    const QString& bundleClassID() const { return mBundleClassID; }
    void redo() override;
    void undo() override;

private:
    QString mBundleClassID;
};

// Moves the bundle within its group to `to` on redo and back on undo.
class VXCoreStackCmdBundleMove : public VXCoreStackCmd {
public:
    VXCoreStackCmdBundleMove(VXCoreStackCtrlr* ctrlr, VXCoreStackGroup* group, VXCoreStackBundle* bundle,
                             int32_t to, QUndoCommand* parent = nullptr);
    void redo() override;
    void undo() override;

private:
    int32_t mFrom = -1;
    int32_t mTo = -1;
};
