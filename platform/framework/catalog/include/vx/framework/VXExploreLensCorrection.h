#pragma once
// Lens-correction data of a catalogued photo: what a raw renderer needs to
// look the photo's lens profile up — the camera's make and model and the
// lens's make and model as the catalog keeps them. The data travel as bytes
// (a small versioned record) from the catalog to the preview service and the
// raw renderer, which may run in other threads.

#include <QByteArray>
#include <QString>

#include "vx/core/VXResult.h"

struct VXExploreMetadataProperties;
using VXExploreMetadata = VXExploreMetadataProperties;

struct VXExploreLensCorrectionData {
    QString cameraMake;
    QString cameraModel;
    QString lensMake;
    QString lensModel;
    bool operator==(const VXExploreLensCorrectionData& o) const {
        return cameraMake == o.cameraMake && cameraModel == o.cameraModel && lensMake == o.lensMake &&
               lensModel == o.lensModel;
    }
};

// The data for a photo's metadata. Without a camera or a lens model there is
// no profile to look up: 0 with empty data.
VXResult VXExploreMetadataCreateLensCorrectionData(const VXExploreMetadata& metadata, QByteArray* data);
// Reads data made above. Empty data give empty fields; anything else that is
// not such a record (or a newer one) is refused with 1005 and clears the fields.
VXResult VXExploreLensCorrectionDataRead(const QByteArray& data, VXExploreLensCorrectionData* out);
