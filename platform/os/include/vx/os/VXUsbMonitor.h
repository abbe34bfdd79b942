#pragma once
// News of USB devices plugged in or pulled out, from udev's monitor of the
// usb subsystem, on the thread that made the monitor (a socket notifier
// reads udev's socket there). Where udev sends nothing (a container without
// its daemon) the monitor is inactive and never signals; callers then look
// again when they need to (the import's source list when it is shown).

#include <QObject>

struct udev;
struct udev_monitor;
class QSocketNotifier;

class VXUsbMonitor : public QObject {
    Q_OBJECT
public:
    explicit VXUsbMonitor(QObject* parent = nullptr);
    ~VXUsbMonitor() override;
    bool isActive() const { return mNotifier != nullptr; }

signals:
    // A USB device was added or removed.
    void usbDevicesChanged();

private:
    void readEvents();

    udev* mUdev = nullptr;
    udev_monitor* mMonitor = nullptr;
    QSocketNotifier* mNotifier = nullptr;
};
