#pragma once
// Serial numbers per photo. Every photo (by its GUID text) has a serial that
// starts at 0 and is raised when its previews must be made again; a cached
// or rendered image carries the serial it was made for, and an image whose
// serial is below the photo's current serial is out of date. Safe to use from
// any thread.

#include <QHash>
#include <QMutex>
#include <QString>

#include <cstdint>

class TessolBrowserSerialModel {
public:
    TessolBrowserSerialModel() = default;
    TessolBrowserSerialModel(const TessolBrowserSerialModel&) = delete;
    TessolBrowserSerialModel& operator=(const TessolBrowserSerialModel&) = delete;

    // Raises the photo's serial by one and answers the new serial. An empty
    // GUID names no photo: 0, nothing stored.
    int32_t makeSerial(const QString& guid);
    // The photo's current serial (0 for a photo never raised).
    int32_t serial(const QString& guid) const;
    // Whether an image made for `imageSerial` is older than the photo's
    // current serial.
    bool isOutOfDate(const QString& guid, int32_t imageSerial) const { return imageSerial < serial(guid); }
    // Forgets every serial.
    void clear();
    int32_t count() const;

private:
    mutable QMutex mLock;
    QHash<QString, int32_t> mSerials;
};
