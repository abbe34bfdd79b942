#pragma once
// Lists catalogued folders that could not be found on disk, one row each
// with "❌" (take it out of the catalog, at once, without a question)
// and "Locate..." (pick where the folder is now). A row is settled by a
// located folder ("✅"), a removal, or a removal that failed (marked as
// such); a locate that failed is told and leaves its row open. The window
// has no close button and Escape does nothing: Done closes it once every
// row is settled, or at once when closing early is allowed. Opened by the
// browse module's resolve-missing-folders command and after a restore. GUI
// thread only.

#include <QDialog>
#include <QList>

#include <functional>
#include <memory>

#include "vx/core/VXResult.h"

class QPushButton;
class QTableWidget;
class VXExploreBaseItem;
class VXExploreService;

// What a row's buttons do, given by whoever opens the dialog (the restore's
// repairs, which the browse command uses too). The defaults are not built:
// they answer 1025 and log it once.
class SXMissingFoldersContext {
public:
    virtual ~SXMissingFoldersContext() = default;
    // Makes the repairs for a catalog (one reference taken); installed by the
    // application, which owns them. Without it the defaults below answer.
    using Factory = std::function<std::unique_ptr<SXMissingFoldersContext>(VXExploreService* catalog)>;
    static void setFactory(Factory factory);
    static std::unique_ptr<SXMissingFoldersContext> make(VXExploreService* catalog);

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
    // The row's action through the context. Locate asks first when the
    // chosen folder's name differs ("Names do not Match"; No: 1007, the row
    // stays open); its failure is told and leaves the row open. A removal
    // settles the row also when it fails (the row then says so). 1005 for a
    // row out of range or already settled; 1007 (row open) for a cancel.
    VXResult locate(int row, const QString& folder);
    VXResult remove(int row);
    // The chooser, then locate (what "Locate..." does).
    VXResult locateFolder(int row);
    // Rows settled (located, removed, or a removal that failed), and of
    // them the removals that failed.
    int resolvedCount() const { return mResolved; }
    int failedCount() const { return mFailed; }
    int missingCount() const { return int(mFolders.size()); }

public slots:
    void onDone();

    // Closing by any other way (Escape, the window manager) follows Done's
    // rule.
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    enum class Outcome { kLocated, kRemoved, kRemoveFailed };
    void settle(int row, Outcome outcome, const QString& text);
    bool mayClose() const;

    QTableWidget* mTable = nullptr;
    QPushButton* mDone = nullptr;
    SXMissingFoldersContext* mContext = nullptr;
    QList<VXExploreBaseItem*> mFolders;
    QList<bool> mSettled;
    bool mAllowClose = false;
    int mResolved = 0;
    int mFailed = 0;
};
