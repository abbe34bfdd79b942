/*
 * Reads a photo's creation and capture dates from the catalog and turns them into a new capture
 * date by the chosen adjustment. newDateFor() picks the rule through the virtual getters and
 * leaves the hour arithmetic to shiftHours(). An invalid result means there is no date to set.
 */
#include "brcapturedatebase.h"

#include <QFileInfo>

#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXPhotoLocation.h"

int32_t BRCaptureDateBase::readPhotoDates(VXPhotoLocation* location, QDateTime* creation,
                                          QDateTime* capture) {
    VXExploreService* catalog = VXExploreService::sharedInstance();
    if (!catalog || !location) return -1;
    VXExplorePhoto* photo = nullptr;
    // The outputs are first written after the metadata check below, so a failing call leaves the
    // caller's dates as they were.
    if (VXResult err = catalog->readPhotoCopy(location->key(), &photo)) return err;
    if (!photo) return -1;
    VXExploreBaseItemOwner owner(photo);
    if (!photo->hasMetadata()) return -1;
    const QDateTime stored = photo->metadata().captureDate;
    if (stored.isValid()) *capture = stored;
    *creation = photo->dateCreated();
    if (creation->isNull()) {
        VXQtPath path;
        // If no path is found, the creation date stays null and the result is still 0.
        if (catalog->pathFromKey(location->key(), &path) == kVXNoErr && !path.isEmpty()) {
            const QFileInfo info(path.toString());
            // The birth time where the file system keeps one, else the
            // last status change (what Linux file systems can tell).
            QDateTime born = info.birthTime();
            if (!born.isValid()) born = info.metadataChangeTime();
            if (!born.isValid()) born = info.lastModified();
            *creation = born;
        }
    }
    return 0;
}

QDateTime BRCaptureDateBase::shiftHours(int32_t hours, const QDateTime& dateTime) {
    if (!dateTime.isValid()) return dateTime;
    int32_t h = hours + dateTime.time().hour();
    int32_t days = 0;
    // 22:00 plus 5 gives 27, so 3:00 on the next day; 2:00 minus 5 gives -3, so 21:00 the day
    // before.
    if (h > 24) {
        h -= 24;
        days = 1;
    } else if (h < 0) {
        h += 24;
        days = -1;
    } else if (h == 24) {
        h = 0;
        days = 1;
    }
    // A shift beyond a day is clamped to the day's hours.
    h = qBound(0, h, 23);
    QDateTime out = dateTime;
    out.setTime(QTime(h, dateTime.time().minute(), dateTime.time().second(), 0));
    return out.addDays(days);
}

QDateTime BRCaptureDateBase::newDateFor(const QDateTime& creation, const QDateTime& capture) const {
    switch (adjustmentType()) {
    case kSpecificDate:
        return correctedDateTime();
    case kTimeZoneShift:
        return shiftHours(timeZoneOffset(), capture);
    case kCreationDate:
        return creation;
    default:
        return QDateTime();
    }
}
