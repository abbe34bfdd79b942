/*
 * Turns udev's USB hotplug events into usbDevicesChanged(): the constructor opens a netlink
 * monitor and watches its descriptor with a socket notifier, whose activation makes readEvents()
 * drain the queue.
 */
#include "vx/os/VXUsbMonitor.h"

#include <QSocketNotifier>

#include <libudev.h>

#include <cstring>

VXUsbMonitor::VXUsbMonitor(QObject* parent) : QObject(parent) {
    mUdev = udev_new();
    if (!mUdev) return;
    mMonitor = udev_monitor_new_from_netlink(mUdev, "udev");
    // The filter is set before receiving starts, so only whole USB devices, not their interfaces,
    // wake the notifier.
    if (!mMonitor || udev_monitor_filter_add_match_subsystem_devtype(mMonitor, "usb", "usb_device") < 0 ||
        udev_monitor_enable_receiving(mMonitor) < 0)
        return;
    const int fd = udev_monitor_get_fd(mMonitor);
    if (fd < 0) return;
    mNotifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(mNotifier, &QSocketNotifier::activated, this, [this] { readEvents(); });
}

VXUsbMonitor::~VXUsbMonitor() {
    // The notifier goes first because releasing the monitor closes the descriptor it watches.
    delete mNotifier;
    if (mMonitor) udev_monitor_unref(mMonitor);
    if (mUdev) udev_unref(mUdev);
}

void VXUsbMonitor::readEvents() {
    bool changed = false;
    // Every event waiting on the socket; one signal for the lot.
    while (udev_device* device = udev_monitor_receive_device(mMonitor)) {
        const char* action = udev_device_get_action(device);
        if (action && (std::strcmp(action, "add") == 0 || std::strcmp(action, "remove") == 0)) changed = true;
        udev_device_unref(device);
    }
    if (changed) emit usbDevicesChanged();
}
