#pragma once
// The rules of a capture-date correction and its catalog reads, shared by
// the browse dialog and the import's capture-date pane: a specific date and
// time, a shift by whole hours (a time-zone correction), or the file's
// creation date.

#include <QDateTime>

#include <cstdint>

class VXPhotoLocation;

class BRCaptureDateBase {
public:
    enum AdjustmentType : int32_t {
        kSpecificDate = 1,
        kTimeZoneShift = 2,
        kCreationDate = 3,
    };

    virtual ~BRCaptureDateBase() = default;

    virtual int32_t adjustmentType() const { return mAdjustmentType; }
    // The date a specific-date correction sets.
    virtual QDateTime correctedDateTime() const = 0;
    // The hours a time-zone correction shifts by.
    virtual int32_t timeZoneOffset() const = 0;

    // The photo's creation date (the catalog's, else the file's creation
    // time) and its capture date (left as it was when the catalog has
    // none). 0; -1 without a catalog, location, photo or metadata; else the
    // catalog's read code.
    static int32_t readPhotoDates(VXPhotoLocation* location, QDateTime* creation, QDateTime* capture);
    // The date-time moved by whole hours; at most one day is crossed (a
    // shift of 24 or more hours is taken as the day boundary), and the
    // milliseconds are dropped. An invalid date-time comes back unchanged.
    static QDateTime shiftHours(int32_t hours, const QDateTime& dateTime);
    // The new capture date of one photo by the adjustment, from its own
    // dates; an invalid date when there is none to set.
    QDateTime newDateFor(const QDateTime& creation, const QDateTime& capture) const;

protected:
    int32_t mImportFlags = 0;
    QDateTime mCaptureDate;
    QDateTime mCreationDate;
    QDateTime mImportDate; // the import pane's; unused by the dialog
    int32_t mAdjustmentType = kSpecificDate;
};
