#pragma once
// Lists catalogued folders that could not be found on disk, one row each
// with "Locate..." (pick where the folder is now) and "Remove" (take it out
// of the catalog). The window has no close button and Escape does nothing:
// Done closes it once every row is settled, or at once when closing early is
// allowed. Opened by the browse module's resolve-missing-folders command and
// after a restore. GUI thread only.

#include <QDialog>
#include <QList>

#include "vx/core/VXResult.h"

class QPushButton;
class QTableWidget;
class VXExploreBaseItem;

// What a row's buttons do, given by whoever opens the dialog (the restore
// remaps or removes the folder with its albums). The defaults are not built:
// they answer 1025 and log it once.
class SXMissingFoldersContext {
public:
    virtual ~SXMissingFoldersContext() = default;
    virtual VXResult locate(VXExploreBaseItem* folder, const QString& newFolder, QWidget* parent);
    virtual VXResult remove(VXExploreBaseItem* folder, QWidget* parent);
};

class SXMissingFoldersDlg : public QDialog {
    Q_OBJECT
public:
    explicit SXMissingFoldersDlg(QWidget* parent);
    ~SXMissingFoldersDlg() override;
    // Keeps the folders (retained) and the context (not owned; null: the
    // actions are not built), fills the list and enables the buttons.
    void setMissingFolders(const QList<VXExploreBaseItem*>& folders, SXMissingFoldersContext* context,
                           bool allowClose);
    // Runs the dialog modally (through the dialog seam when headless: it
    // sees the paths, one a line). The dialog's result.
    int run();
    // The row's action through the context; the row is settled on success.
    // 1005 for a row out of range or already settled.
    VXResult locate(int row, const QString& folder);
    VXResult remove(int row);
    int resolvedCount() const { return mResolved; }
    int missingCount() const { return int(mFolders.size()); }

public slots:
    void onDone();

    // Closing by any other way (Escape, the window manager) follows Done's
    // rule.
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void settle(int row, const QString& shownPath);
    bool mayClose() const;

    QTableWidget* mTable = nullptr;
    QPushButton* mDone = nullptr;
    SXMissingFoldersContext* mContext = nullptr;
    QList<VXExploreBaseItem*> mFolders;
    QList<bool> mSettled;
    bool mAllowClose = false;
    int mResolved = 0;
};
