#pragma once
// The undoable file operations. A command does no file work itself: each step
// makes a fresh operation (SXFileOp), runs it and keeps a copy of the groups
// as the run left them; the backward step builds the inverse operation from
// that record, so a half-done run undoes exactly what was done.
//
// A failing undo shows "Undo Error" and drops the command from the stack; so
// does a failing redo after an undo.

#include <QList>
#include <QString>
#include <QUndoCommand>

#include "sxfileopitems.h"
#include "vx/core/VXResult.h"

class SXFileOp;

class SXFileOpUndoCmd : public QUndoCommand {
public:
    SXFileOpUndoCmd(int32_t type, const SXFileOpItemGroups& groups);

    void redo() override;
    void undo() override;

    VXResult result() const { return mResult; }
    int32_t type() const { return mType; }
    void setOptions(int32_t options) { mOptions = options; }
    void setRunInPlace(bool inPlace) { mRunInPlace = inPlace; }
    // Off: a failed forward run shows no box of its own (its caller tells
    // the user in its own words); on by default.
    void setShowsErrors(bool on) { mShowsErrors = on; }
    // The forward run's progress title in the caller's words (see
    // SXFileOp::setProgressTitle).
    void setProgressTitle(const QString& title) { mProgressTitle = title; }
    const SXFileOpItemGroups& undoGroups() const { return mUndoGroups; }

    // The groups of the forward run seen from where it left the items: each
    // item that was acted on stands at its new place and goes back to its
    // source.
    static SXFileOpItemGroups reversed(const SXFileOpItemGroups& done);
    // "Cannot undo ..." for a code.
    static QString undoErrorText(VXResult code, const QString& title);

protected:
    virtual SXFileOp* createOperation() = 0;
    virtual VXResult runUndo() = 0;

    int32_t mType;
    int32_t mOptions = 0;
    bool mRunInPlace = false;
    bool mShowsErrors = true;
    QString mProgressTitle;
    int mRunCount = 0;
    VXResult mResult = kVXNoErr;
    SXFileOpItemGroups mGroups;
    SXFileOpItemGroups mUndoGroups;
};

// Undo deletes the copies nobody changed since (size and time as written);
// a changed copy goes to the trash instead, so no later edit is lost. What a
// Replace set aside comes back from the trash.
class SXFileOpUndoCmdCopy : public SXFileOpUndoCmd {
public:
    explicit SXFileOpUndoCmdCopy(const SXFileOpItemGroups& groups, int32_t type = kSXFileOpCopy)
        : SXFileOpUndoCmd(type, groups) {}

protected:
    SXFileOp* createOperation() override;
    VXResult runUndo() override;
};

class SXFileOpUndoCmdDuplicate : public SXFileOpUndoCmdCopy {
public:
    explicit SXFileOpUndoCmdDuplicate(const SXFileOpItemGroups& groups)
        : SXFileOpUndoCmdCopy(groups, kSXFileOpDuplicate) {}

protected:
    SXFileOp* createOperation() override;
};

class SXFileOpUndoCmdMove : public SXFileOpUndoCmd {
public:
    explicit SXFileOpUndoCmdMove(const SXFileOpItemGroups& groups) : SXFileOpUndoCmd(kSXFileOpMove, groups) {}

protected:
    SXFileOp* createOperation() override;
    VXResult runUndo() override;
};

class SXFileOpUndoRecycle : public SXFileOpUndoCmd {
public:
    explicit SXFileOpUndoRecycle(const SXFileOpItemGroups& groups)
        : SXFileOpUndoCmd(kSXFileOpRecycle, groups) {}

protected:
    SXFileOp* createOperation() override;
    VXResult runUndo() override;
};

// Undo removes the created folder only while it is empty.
class SXFileOpUndoCmdCreateFolder : public SXFileOpUndoCmd {
public:
    explicit SXFileOpUndoCmdCreateFolder(const VXQtPath& folder);

protected:
    SXFileOp* createOperation() override;
    VXResult runUndo() override;
};

class SXFileOpUndoCmdRename : public SXFileOpUndoCmd {
public:
    SXFileOpUndoCmdRename(const SXFileOpItemGroups& groups, const QList<VXQtPath>& newPaths)
        : SXFileOpUndoCmd(kSXFileOpRename, groups), mNewPaths(newPaths) {}

protected:
    SXFileOp* createOperation() override;
    VXResult runUndo() override;

private:
    QList<VXQtPath> mNewPaths;
};
