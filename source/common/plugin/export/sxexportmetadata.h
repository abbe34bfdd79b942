#pragma once
// The metadata part of an export preset: which groups of a photo's
// metadata the exported file keeps, a stored metadata preset to apply, and
// whether XMP the catalog does not manage is dropped. It has no styles.

#include <QByteArray>
#include <QJsonObject>

#include "vx/core/CBaseCore.h"
#include "vx/core/VXResult.h"

class SXExportMetadata : public CBaseCore {
public:
    SXExportMetadata() = default;

    SXExportMetadata* copy() const; // one reference for the caller; not changed
    bool isChanged() const { return mChanged; }
    void setChanged(bool changed) { mChanged = changed; }

    VXResult fromJson(const QJsonObject& json); // always 0
    QJsonObject toJson() const;

    bool mChanged = false;
    bool mEnabled = false;
    bool mExpanded = false;
    bool mRemoveUnmanagedXMP = false;
    QByteArray mPresetGuid;
    // The keep flags ("filter").
    bool mKeywords = true;
    bool mDescriptions = true;
    bool mRatingsLabels = true;
    bool mExifUserComments = true;
    bool mExifGps = true;
    bool mIptcContact = true;
    bool mIptcContent = true;
    bool mIptcImage = true;
    bool mIptcStatus = true;
    bool mIptcCopyright = true;
    bool mCameraInfo = true;

protected:
    ~SXExportMetadata() override = default;
};
