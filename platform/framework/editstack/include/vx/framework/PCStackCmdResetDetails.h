#pragma once
// The Details pane's Reset as one undo step, "Reset <name>": the pane's own
// settings of its bundle put back to their defaults (with reset keys, only
// those parameters of the bundle's raw item, so the bundle's other settings
// stay; without, the whole bundle), and with them the AI noise-reduction
// bundle when the stack has one. Undo loads the settings both had before.
//
// The first redo (the push) makes the reset and keeps the settings before;
// later redos reset again. GUI thread only, like the stacks.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUndoCommand>

#include "vx/corefoundation/CFRef.h"

class VXCoreStackBundle;
class VXCoreStackCtrlr;

class PCStackCmdResetDetails : public QUndoCommand {
public:
    // `first` is required (a command without it does nothing); `second`
    // may be null. All three are retained.
    PCStackCmdResetDetails(VXCoreStackCtrlr* ctrlr, VXCoreStackBundle* first, VXCoreStackBundle* second,
                           QUndoCommand* parent = nullptr);
    ~PCStackCmdResetDetails() override;

    // The name the step says ("Reset <name>"); empty: the first bundle's.
    void setStepName(const QString& name) { mStepName = name; }
    // The parameters of the first bundle's raw item to reset.
    void setResetKeys(const QList<QByteArray>& keys) { mResetKeys = keys; }

    VXCoreStackBundle* firstBundle() const { return mFirst; }
    VXCoreStackBundle* secondBundle() const { return mSecond; }

    void redo() override;
    void undo() override;

private:
    void resetFirst();
    void announce(VXCoreStackBundle* bundle, CFDictionaryRef before);
    QString mStepName;
    QList<QByteArray> mResetKeys;
    VXCoreStackCtrlr* mCtrlr = nullptr;
    CFRef<CFDictionaryRef> mFirstInfo;
    VXCoreStackBundle* mFirst = nullptr;
    CFRef<CFDictionaryRef> mSecondInfo;
    VXCoreStackBundle* mSecond = nullptr;
};
