#pragma once
// Lists catalogued folders that could not be found after a restore, one row
// each with "Locate..." (pick where the folder is now) and "Remove" (take it
// out of the catalog). Done closes it once every row is settled, or at once
// when closing early is allowed.

#include <QDialog>
#include <QList>

#include "vx/core/VXResult.h"

class QPushButton;
class QTableWidget;
class VXExploreBaseItem;
class VXExploreService;

class SXMissingFoldersDlg : public QDialog {
    Q_OBJECT
public:
    explicit SXMissingFoldersDlg(QWidget* parent);
    ~SXMissingFoldersDlg() override;
    // Keeps the service and the folders (retained), fills the list and runs
    // the dialog modally before it returns.
    void setMissingFolders(VXExploreService* service, bool allowClose,
                           const QList<VXExploreBaseItem*>& folders);
    // Moves the folder of a row to a new place, or removes it; the row is
    // settled on success.
    VXResult locate(int row, const QString& folder);
    VXResult remove(int row);
    int resolvedCount() const { return mResolved; }

public slots:
    void onDone();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QTableWidget* mTable = nullptr;
    QPushButton* mDone = nullptr;
    VXExploreService* mService = nullptr;
    QList<VXExploreBaseItem*> mFolders;
    QList<bool> mSettled;
    bool mAllowClose = false;
    int mResolved = 0;
};
