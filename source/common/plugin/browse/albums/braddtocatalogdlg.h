#pragma once
// "Copy to My Catalogs": copies or moves the photos chosen in the browser
// into a catalogued folder picked in a tree of every catalogued folder,
// optionally into a new sub-folder of it, as one undoable file operation
// (sidecars travel with their photos). Moving is offered only when the
// caller allows it (a folder is shown, not an album) and the destination
// lies on the photos' volume. After a success the browser opens the
// destination under the "Catalog" tab. GUI thread; modal.

#include <QDialog>
#include <QList>
#include <QStyledItemDelegate>

#include "vx/core/VXResult.h"
#include "vx/framework/VXExploreKey.h"
#include "vx/framework/VXQtPath.h"

class BRCatalogFolderTreeModel;
class BRController;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeView;

// What the dialog hands to the file operation.
struct BRAddToCatalogRequest {
    VXQtPath destinationFolder;
    QString subfolderName; // empty: no new sub-folder
    QList<VXExploreKey> keys;
    VXQtPath resultFolder; // set by perform
    bool copy = true;
    bool fileOperationRan = false; // set by perform once the file operation was asked

    // Makes the sub-folder when one is asked for (its name one path
    // component: 123 otherwise, 206 for a name too long, nothing made),
    // then copies or moves the photos there through the file operations.
    // A destination that is gone or cannot be written is refused before
    // anything moves. The code of the first failure.
    VXResult perform();
};

class BRCatalogFolderTreeViewDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit BRCatalogFolderTreeViewDelegate(QTreeView* view);
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

private:
    QTreeView* mView;
};

class BRAddToCatalogDlg : public QDialog {
    Q_OBJECT
public:
    // The whole use of the dialog; 0, 1007 for Cancel, or the failing code.
    static VXResult run(BRController* controller, QWidget* parent, bool moveAllowed,
                        const QList<VXExploreKey>& keys);

    // The controller is the one run hands the result folder to.
    BRAddToCatalogDlg(BRController* controller, QWidget* parent);
    ~BRAddToCatalogDlg() override;

    static QString labelText(int count);
    void setSourceFolder(const VXQtPath& folder);
    void setMoveAllowed(bool allowed);
    void updateMoveAvailability(const VXQtPath& destination);
    void selectPath(const VXQtPath& path);
    VXQtPath selectedFolder() const;
    VXResult reloadTree();
    bool subfolderNameCollides(const QString& name) const;
    void fillRequest(BRAddToCatalogRequest* request) const;
    void setOkText(bool copy);

    // For the test route and tests.
    BRCatalogFolderTreeModel* model() const { return mModel; }
    QTreeView* tree() const { return mTree; }
    QCheckBox* moveCheckBox() const { return mMoveCheck; }
    QCheckBox* subfolderCheckBox() const { return mSubfolderCheck; }
    QLineEdit* subfolderEdit() const { return mSubfolderEdit; }
    QPushButton* okButton() const { return mOk; }
    QLabel* label() const { return mLabel; }

public slots:
    void onOK();
    void onTreeClicked(const QModelIndex& index);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    int execModal();

    BRCatalogFolderTreeModel* mModel = nullptr;
    QLabel* mLabel = nullptr;
    QTreeView* mTree = nullptr;
    QCheckBox* mSubfolderCheck = nullptr;
    QLineEdit* mSubfolderEdit = nullptr;
    QCheckBox* mMoveCheck = nullptr;
    QLabel* mMoveWarning = nullptr;
    QPushButton* mOk = nullptr;
    QPushButton* mCancel = nullptr;
    uint32_t mSourceVolume = 0;
    bool mMoveAllowed = true;
};
