#pragma once
// Exports a preset category (its presets and sub-categories) into one file
// at a chosen path. The export itself is not built yet: redo logs 1025
// (once per process) and tells the user in an "Error" box; result()
// answers the code. GUI thread.

#include <QString>
#include <QUndoCommand>

#include "vx/core/VXResult.h"

class QWidget;

class SXUndoCmdExportPresetCategory : public QUndoCommand {
public:
    SXUndoCmdExportPresetCategory(QWidget* parent, const QString& categoryUUID, const QString& path);

    void redo() override;
    void undo() override {}

    VXResult result() const { return mResult; }
    QString categoryUUID() const { return mCategoryUUID; }
    QString path() const { return mPath; }

private:
    QWidget* mParent;
    QString mCategoryUUID;
    QString mPath;
    VXResult mResult = kVXNoErr;
};
