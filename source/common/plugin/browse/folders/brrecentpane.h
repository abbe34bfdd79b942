#pragma once
// The "Recent" pane of the browse module's left column: the catalog items
// the user used last (folders browsed into, photos opened as documents or
// handed to an external editor), newest first, with a header button that
// empties the list. The list lives in the shared settings ("RecentList2",
// at most 9 keys); the pane only shows it, leaving out items whose file or
// folder is gone, and shows "No Recent Files or Folders" when nothing is
// left. The browse controller creates the pane and opens what a press on a
// row names (BRController::onRecentItemClicked through itemPressed).
//
// GUI thread only.

#include <QIcon>
#include <QMap>
#include <QPointer>
#include <QTimer>

#include "vx/framework/VXExploreKey.h"
#include "vx/widgets/TessolPanes.h"
#include "vx/widgets/TessolToolButton.h"

class QListWidget;
class QListWidgetItem;
class QShowEvent;
class QVBoxLayout;
class VXExploreService;

class BRRecentPane : public TessolPaneControlsWidget {
    Q_OBJECT
public:
    // The most rows shown, whatever the stored list holds.
    static constexpr int kMaxRows = 10;
    static constexpr int kRowCountDelayMs = 150;

    // parent: none from the browse controller (the column takes the pane).
    // catalog: null for the shared catalog service, asked at each rebuild.
    explicit BRRecentPane(QWidget* parent = nullptr, VXExploreService* catalog = nullptr);
    ~BRRecentPane() override;

    // The rows anew from the recent list.
    void rebuildList();
    // Fits the pane's height to its rows (one row to spare).
    void resizeToRows();
    // Empties the recent list in the settings, rebuilds and fits.
    void clearRecent();
    // The key a row shows; empty for a row that is none of the pane's (the
    // placeholder, a row of another list).
    VXExploreKey keyForItem(QListWidgetItem* item) const;
    QListWidget* listWidget() const { return mBrowseRecentFilesListWidget; }
    // Connects the pane's expandedChanged to the receiver's
    // setRecentPaneExpanded(bool) slot.
    void connectExpandedState(QObject* receiver);
    // The header: the "Clear Recent List" button. The list is rebuilt here
    // so that the button starts enabled or not as the list says.
    QWidget* createHeader();
    TessolToolButton* clearButton() const { return mClearButton; }

    bool hasItems() const { return mHasItems; }
    int rowCount() const { return mRowCount; }

public slots:
    // Adds the key to the recent list and rebuilds.
    void onFolderBrowsed(const VXExploreKey& key);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void setupUi();

    QTimer mRowCountTimer;
    QVBoxLayout* mLayout = nullptr;
    QListWidget* mBrowseRecentFilesListWidget = nullptr;
    QPointer<QObject> mExpandedStateReceiver;
    QMap<VXExploreKey, QListWidgetItem*> mRowMap;
    int mRowCount = -1;
    bool mHasItems = false;
    QIcon mFolderIcon;
    QIcon mPhotoIcon;
    QPointer<TessolToolButton> mClearButton;
    VXExploreService* mCatalog = nullptr;
};
