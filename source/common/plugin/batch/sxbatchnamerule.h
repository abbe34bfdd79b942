#pragma once
// One part of a file-name rule. A rule is an ordered list of parts; applying
// the list to an item gives the item's new base name (no extension). The
// parts are shared objects: applying a list advances the serial number
// inside the very parts it was given, so consecutive items get consecutive
// numbers. One list is applied by one thread at a time (no lock).
//
// Stored form (dictionary and JSON): "type" (integer), "text" (string),
// "serial_number" (integer).

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

#include "vx/core/CBaseCore.h"
#include "vx/corefoundation/CFBase.h"
#include "vx/framework/VXExploreKey.h"

class SXBatchNameRule : public CBaseCore {
public:
    enum Type : int32_t { kCurrentName = 1, kText = 2, kSerialNumber = 3, kDate = 4 };

    SXBatchNameRule() = default;

    int32_t type = kCurrentName;
    // Text: the literal. Serial: the digits, whose length is the minimum
    // number of digits. Date: one of dateFormats().
    QString text;
    int32_t serialNumber = 0;

    // For a serial part the text becomes n, filled with "0" on the left up to
    // the length the text had (never cut).
    void setSerialNumber(int32_t n);
    // A new part with one reference for the caller; a serial clone takes its
    // number from its digits.
    SXBatchNameRule* clone() const;
    bool operator==(const SXBatchNameRule& other) const;

    // A new mutable dictionary owned by the caller.
    CFMutableDictionaryRef toDictionary() const;
    void fromDictionary(CFDictionaryRef dict);
    QJsonObject toJson() const;
    void fromJson(const QJsonObject& json);

    static QStringList dateFormats();
    static QString formatDate(const QDateTime& dateTime, const QString& format);
    // The item's capture date, else its creation date, else its file's
    // creation time; the current time for a key without catalog item; the
    // format text itself when the item has no valid date.
    static QString formatItemDate(const VXExploreKey& key, const QString& format);

    // The parts (borrowed) applied in order. Preview: a date part gives its
    // format text and no serial advances.
    static QString applyRules(const QString& currentName, const VXExploreKey& key,
                              const QList<SXBatchNameRule*>& rules, bool preview, bool advance);
    static QString applyRules(const QString& currentName, const QDateTime& dateTime,
                              const QList<SXBatchNameRule*>& rules, bool preview);

protected:
    ~SXBatchNameRule() override = default;
};

// Releases every part of the list and empties it.
void SXBatchReleaseRules(QList<SXBatchNameRule*>& rules);
