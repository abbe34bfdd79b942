#include "sxmainwindowvolumechangelistener.h"

#include <QCoreApplication>

#include "sxapplication.h"
#include "vx/os/VXUsbMonitor.h"

SXMainWindowVolumeChangeListener::SXMainWindowVolumeChangeListener(VXExploreService* catalog)
    : mCatalog(catalog), mUsb(new VXUsbMonitor(this)) {
    if (mCatalog) {
        mCatalog->AddRef();
        mCatalog->addDataSourceStateListener(this);
    }
    connect(this, &SXMainWindowVolumeChangeListener::backToMainThreadSignal, this,
            &SXMainWindowVolumeChangeListener::onBackToMainThreadSlot, Qt::QueuedConnection);
    // Already on the GUI thread.
    connect(mUsb, &VXUsbMonitor::usbDevicesChanged, this,
            &SXMainWindowVolumeChangeListener::onBackToMainThreadSlot);
}

SXMainWindowVolumeChangeListener::~SXMainWindowVolumeChangeListener() {
    // Once removed (which waits for a notification in progress) the catalog
    // no longer calls this object from its threads.
    if (mCatalog) mCatalog->removeDataSourceStateListener(this);
    disconnect(this, &SXMainWindowVolumeChangeListener::backToMainThreadSignal, this,
               &SXMainWindowVolumeChangeListener::onBackToMainThreadSlot);
    if (mCatalog) mCatalog->Release();
}

void SXMainWindowVolumeChangeListener::dataSourceOnline(const VXQtPath&) {
    emit backToMainThreadSignal();
}

void SXMainWindowVolumeChangeListener::dataSourceOffline(const VXQtPath&) {
    emit backToMainThreadSignal();
}

void SXMainWindowVolumeChangeListener::onBackToMainThreadSlot() {
    if (auto* app = qobject_cast<SXApplication*>(QCoreApplication::instance()))
        emit app->deviceConfigChanged();
}

#include "moc_sxmainwindowvolumechangelistener.cpp"
