#pragma once
// Renames an album in the catalog, undoably. The albums pane makes it after
// its name dialog, sets the new name and pushes it onto the browse undo
// stack, which runs redo. The old name is taken at the first redo, so redo
// and undo alternate between the same two names.
//
// Without an album (the key cannot be read, or names no album) redo and
// undo do nothing and the command is obsolete (a push drops it). A write that fails puts the old name back in
// memory, makes the command obsolete (the stack drops it) and tells the user.

#include <QObject>
#include <QString>
#include <QUndoCommand>

#include <cstdint>

#include "vx/core/VXResult.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreKey.h"

class IBRController;

class BRUndoCmdRenameAlbum : public QUndoCommand {
public:
    BRUndoCmdRenameAlbum(IBRController* controller, QObject* pane, const VXExploreKey& albumKey);
    ~BRUndoCmdRenameAlbum() override;

    void setNewName(const QString& name) { mNewName = name; }
    QString newName() const { return mNewName; }
    QString oldName() const { return mOldName; }
    VXResult result() const { return mResult; }

    void redo() override;
    void undo() override;

private:
    // Names the album and writes it; a failure restores `fallback`.
    VXResult writeName(const QString& name, const QString& fallback);

    IBRController* mController = nullptr;
    [[maybe_unused]] QObject* mPane = nullptr;
    VXExploreKey mAlbumKey;
    QString mNewName;
    QString mOldName;
    int32_t mResult = kVXNoErr;
    VXExploreBaseItem* mAlbum = nullptr;
};
