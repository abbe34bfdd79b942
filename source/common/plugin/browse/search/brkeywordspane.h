#pragma once
// The "Keyword List" pane of the browse module's right column: every
// keyword of the catalog's master keyword list as a tree, a box per keyword
// telling whether all, some or none of the selected photos carry it, and
// the number of the view's photos that do. Ticking a box gives the keyword
// to the selected photos (and their sidecars), clearing it takes it away.
// Its menus assign, remove, add, edit, delete, search, export and import
// keywords; a drag inside the tree nests keywords under another, a drag
// onto the grid tags the photo it lands on.
//
// Tree items store their keyword path under kPathRole: a top-level item of
// a hierarchy its name with a closing "|", one made for a one-level keyword
// its bare name, deeper items their levels joined by "|".
//
// GUI thread only; the statistics run on a thread of their own.

#include <QList>
#include <QPointer>
#include <QScrollArea>
#include <QStringList>
#include <QTimer>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QUndoCommand>

#include <memory>

#include "brkeywordsstatstask.h"
#include "vx/core/VXResult.h"
#include "vx/framework/VXExploreKey.h"
#include "vx/widgets/TessolPanes.h"

class BRController;
class BRKeywordMoveCmd;
class BRUndoCmdEditMetaData;
class QLineEdit;
class QMenu;

// Paints the keyword tree's first column with the theme's check boxes: an
// outlined box, filled with the accent colour and a tick when every
// selected photo carries the keyword, a bar when some do.
class BRKeywordsTableItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit BRKeywordsTableItemDelegate(QObject* parent = nullptr) : QStyledItemDelegate(parent) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    // The tree is not edited in place.
    QWidget* createEditor(QWidget*, const QStyleOptionViewItem&, const QModelIndex&) const override {
        return nullptr;
    }
    void setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const override {}
    // A check box of a state drawn into a rectangle (the tree's, tests').
    static void paintCheck(QPainter* painter, const QRect& rect, Qt::CheckState state, bool enabled);
};

class BRKeywordsTableWidget : public QTreeWidget {
    Q_OBJECT
public:
    explicit BRKeywordsTableWidget(QWidget* parent = nullptr);
    void setPaneScrollArea(QScrollArea* area) { mScrollArea = area; }
    QMimeData* mimeDataOf(const QList<QTreeWidgetItem*>& items) const { return mimeData(items); }

signals:
    void rightClick(QTreeWidgetItem* item, const QPoint& pos);
    void dropKeyword(QDropEvent* event, int position);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QList<QTreeWidgetItem*> items) const override;
    void wheelEvent(QWheelEvent* event) override;

private:
    QPointer<QScrollArea> mScrollArea;
};

class BRKeywordsPane : public TessolPaneControlsWidget {
    Q_OBJECT
public:
    static constexpr int kPathRole = 1036;
    static constexpr int kSearchMs = 400;
    static constexpr int kRefreshMs = 1000;

    explicit BRKeywordsPane(BRController* controller, QScrollArea* paneScrollArea = nullptr);
    ~BRKeywordsPane() override;

    QWidget* createHeader();
    void buildKeywordTree();
    void refreshAndSelect(const QString& path);
    void selectKeywords(const QStringList& paths);
    void startStatsTask(const QList<VXExploreKey>& viewKeys, const QList<VXExploreKey>& selectionKeys);
    void updateSelectionStats();
    void fitHeight();
    void stopPendingWork();
    QTreeWidgetItem* findItem(const QString& path) const;
    QStringList selectedKeywords() const;
    BRKeywordsTableWidget* tree() const { return mTree; }

    // Renames a keyword on every photo (the edit dialog's answer).
    void editKeyword(const QString& path);
    // After the confirmation, removes the keywords and those below them.
    void confirmAndDeleteKeywords(const QStringList& paths);
    // Moves keywords under a target (empty: the top level), undoably.
    void moveKeywords(const QString& target, const QStringList& paths);
    VXResult exportKeywordsTo(const QString& file);
    void importKeywordsFrom(const QString& file);

    // --- The test route.
    // Every item, depth first: "path<TAB>state<TAB>count" (state 0 none, 1
    // some, 2 all).
    Q_INVOKABLE QStringList rows() const;
    Q_INVOKABLE bool tick(const QString& path, bool checked);
    Q_INVOKABLE void search(const QString& text);
    // The context menu of an item: "text|enabled" per entry.
    Q_INVOKABLE QStringList contextMenuEntries(const QString& path);
    // Its entries that are off, as a right-click on the item shows them:
    // "name|text|tooltip" (BRContextMenu::offEntries).
    Q_INVOKABLE QStringList contextMenuOffEntries(const QString& path);
    // Its entries a click reaches: "name|text" (BRContextMenu::onEntries).
    Q_INVOKABLE QStringList contextMenuOnEntries(const QString& path);
    Q_INVOKABLE bool triggerContextEntry(const QString& path, const QString& text);
    Q_INVOKABLE bool triggerSettingsEntry(const QString& text);
    Q_INVOKABLE void dragKeywords(const QString& target, const QStringList& paths);
    Q_INVOKABLE bool dropOnPhoto(const QString& keyword, const QString& photoPath);
    Q_INVOKABLE int exportTo(const QString& file) { return exportKeywordsTo(file); }
    Q_INVOKABLE void importFrom(const QString& file) { importKeywordsFrom(file); }
    Q_INVOKABLE bool grab(const QString& file);
    Q_INVOKABLE bool statsIdle() const;

signals:
    void searchForKeywords(const QStringList& paths);
    void updateKeywordSearch(const QString& oldPath, const QString& newPath);

public slots:
    void updatePhotoStats();
    void updateKeywordModel();
    void addKeyword(const QString& path);
    void onStatsRefresh();
    void onTableRightClick(QTreeWidgetItem* item, const QPoint& pos);
    void onModelRefresh();
    void onSearch(const QString& text);
    void onSearchTimer();
    void onItemDoubleClick(QTreeWidgetItem* item, int column);
    void onKeywordStatsReady(const BRKeywordsStats& stats);
    void onSettingsClicked();
    void onExportKeywords();
    void onImportKeywords();
    void onItemChanged(QTreeWidgetItem* item, int column);
    void onDropKeyword(QDropEvent* event, int position);
    void onAddKeywords();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuildKeywordTree(bool fit, const QString& filter);
    void addHierarchicalKeyword(const QString& path);
    QTreeWidgetItem* makeKeywordItem(const QString& text, const QString& path) const;
    void removeKeywordItems(const QStringList& paths);
    void stopStatsTask();
    void updateColumnWidths();
    int contentHeight() const;
    QMenu* buildContextMenu(QTreeWidgetItem* item);
    QMenu* buildSettingsMenu();

    BRController* mController = nullptr;
    QLineEdit* mFilter = nullptr;
    BRKeywordsTableWidget* mTree = nullptr;
    QTimer mSearchTimer;
    QTimer mModelRefreshTimer;
    QTimer mStatsRefreshTimer;
    QMap<QString, QTreeWidgetItem*> mTopLevel;
    // The catalog's keyword list as the last rebuild read it.
    QStringList mBuiltList;
    QList<VXExploreKey> mViewKeys;
    QList<VXExploreKey> mSelectionKeys;
    bool mFilterActive = false;
    QPointer<BRKeywordsStatsTask> mStatsTask;
    int mLargestCount = 0;
};

// Creates a keyword (nested or at the top) and gives it to photos; undo
// takes it out of the list and off the photos.
class BRUndoCmdCreateKeyword : public QUndoCommand {
public:
    BRUndoCmdCreateKeyword(BRKeywordsPane* pane, BRController* controller, const QString& parentPath,
                           const QString& text, const QList<VXExploreKey>& keys);
    ~BRUndoCmdCreateKeyword() override;
    QString fullPath() const;
    void redo() override;
    void undo() override;

private:
    QPointer<BRKeywordsPane> mPane;
    BRController* mController;
    QString mParent;
    QString mText;
    QString mAdded;
    QList<VXExploreKey> mKeys;
    std::unique_ptr<BRUndoCmdEditMetaData> mEdit;
};

// Moves keywords with their sub-keywords, on the photos and in the list.
class BRUndoCmdMoveKeyword : public QUndoCommand {
public:
    BRUndoCmdMoveKeyword(BRKeywordsPane* pane, const QString& target, const QStringList& moved);
    ~BRUndoCmdMoveKeyword() override;
    void redo() override;
    void undo() override;

private:
    QPointer<BRKeywordsPane> mPane;
    std::unique_ptr<BRKeywordMoveCmd> mMove;
};

// Imports a keyword list: adds what the catalog lacks and respells what it
// holds in another form; undo takes out exactly what it added.
class BRUndoCmdImportKeywords : public QUndoCommand {
public:
    BRUndoCmdImportKeywords(BRKeywordsPane* pane, const QStringList& paths);
    void redo() override;
    void undo() override;
    QStringList added() const { return mAdded; }

private:
    QPointer<BRKeywordsPane> mPane;
    QStringList mPaths;
    QStringList mAdded;
};
