#pragma once
// The light front end's page in the main window's central area: the
// product's call to action (open photos, open the sample photo, run a
// batch), a drop target for files and folders, and below it a strip of the
// recent photos with a menu ("Show in File Manager", "Delete Photo"). One
// page per kind of product (portrait, HDR, effects, resize, noise
// reduction); the view keeps the one of the product the controller serves.
// All work goes through BLCtrlr. GUI thread only.

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "vx/framework/VXExploreKey.h"

class BLCtrlr;
class QAction;
class QFileSystemWatcher;
class QLabel;
class QMenu;
class QPushButton;
class QStackedWidget;
class TessolGraphicsView;
class VXRecentFilmstrip;
class VXRecentFilmstripLeader;
class VXRecentItemControler;

class BLView : public QWidget {
    Q_OBJECT
public:
    // The controller is borrowed (the shared one when null).
    explicit BLView(QWidget* parent, BLCtrlr* controller = nullptr);
    ~BLView() override;

    // What the test route and tests read: the page shown ("hdr", "effects",
    // "portrait", "resize", "hushel"; empty when none), its buttons'
    // texts in order, the recent area, the recent keys shown.
    QString page() const;
    QStringList buttons() const;
    QPushButton* button(const QString& text) const;
    bool hasRecentArea() const;
    bool recentAreaVisible() const;
    QList<VXExploreKey> recentKeys() const;
    QMenu* recentMenu() const { return mContextMenu; }
    QList<QAction*> recentActions() const { return mContextActions; }
    void setContextKey(const VXExploreKey& key) { mContextKey = key; }
    // The drop as a user's would land (paths, or URLs with a scheme): true
    // when it was taken.
    Q_INVOKABLE bool dropUrls(const QStringList& paths);

    // The test route's view of the page.
    Q_INVOKABLE QString pageName() const { return page(); }
    Q_INVOKABLE QStringList buttonTexts() const { return buttons(); }
    // The headers' and descriptions' texts of the page shown, in order.
    Q_INVOKABLE QStringList pageTexts() const;
    Q_INVOKABLE bool pressButton(const QString& text);
    Q_INVOKABLE QStringList recentKeyTexts() const;
    Q_INVOKABLE bool recentAreaShown() const { return recentAreaVisible(); }
    // The recent menu's entries over a photo ("text|e" or "text|d", and
    // "-" for a separator), and one of them triggered over that photo.
    Q_INVOKABLE QStringList recentMenuEntries(const QString& key);
    Q_INVOKABLE bool triggerRecentAction(int index, const QString& key);
    Q_INVOKABLE bool grab(const QString& path);

public slots:
    void updateRecentFileSlot(const VXExploreKey& key);
    void openPhotos();
    void openSamplePhoto();
    void runHdrBatch();
    void runPortraitBatch();
    void runNoiseBatch();
    void onAboutToShowRecentContextMenu();
    void showPhotoLocation(const VXExploreKey& key);
    void deleteRecentPhoto(const VXExploreKey& key);
    void onDoubleClickRecentPhoto(const VXExploreKey& key);
    void refreshRecentStrip();
    void updateRecentStripVisibility();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void createRecentStrip();
    void createRecentContextMenu();
    VXExploreKey recentKeyFor(const QString& text) const;

    BLCtrlr* mCtrlr;
    bool mFirstShow = true;
    QString mPage;
    QStackedWidget* mStack = nullptr;
    QWidget* mBottom = nullptr;
    TessolGraphicsView* mGraphicsView = nullptr;
    VXRecentItemControler* mRecentItems = nullptr;
    QFileSystemWatcher* mWatcher = nullptr;
    VXRecentFilmstrip* mRecentStrip = nullptr;
    VXRecentFilmstripLeader* mRecentLeader = nullptr;
    QMenu* mContextMenu = nullptr;
    QList<QAction*> mContextActions;
    VXExploreKey mContextKey;
};
