#pragma once
// Turns the catalog's news of volumes coming and going, which arrives on the
// catalog's own threads, and udev's news of USB devices (cameras, phones)
// plugged in or pulled out into the application object's
// deviceConfigChanged() on the GUI thread. Made by the services step; the window deletes it when
// the application is about to quit.

#include <QObject>

#include "vx/framework/VXExploreService.h"

class VXUsbMonitor;

class SXMainWindowVolumeChangeListener : public QObject, public IVXExploreDataSourceOnlineListener {
    Q_OBJECT
public:
    // Joins the catalog's data-source listeners (the catalog is retained).
    explicit SXMainWindowVolumeChangeListener(VXExploreService* catalog);
    // Leaves them and releases the catalog; a notification on its way to the
    // GUI thread is dropped.
    ~SXMainWindowVolumeChangeListener() override;

    void dataSourceOnline(const VXQtPath& root) override;
    void dataSourceOffline(const VXQtPath& root) override;

signals:
    void backToMainThreadSignal();

private slots:
    void onBackToMainThreadSlot();

private:
    VXExploreService* mCatalog;
    VXUsbMonitor* mUsb;
};
