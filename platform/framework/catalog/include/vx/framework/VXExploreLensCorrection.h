#pragma once
// Lens-correction data of a catalogued photo: what a renderer needs to look
// the photo's lens profile up and apply it — the camera's make and model, the
// lens's make and model as the catalog keeps them, and the focal length and
// f-number the photo was taken at (a zoom lens bends differently at each
// focal length; 0 when the photo does not say). The data travel as bytes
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
    double focalLength = 0; // mm
    double fNumber = 0;
    bool operator==(const VXExploreLensCorrectionData& o) const {
        return cameraMake == o.cameraMake && cameraModel == o.cameraModel && lensMake == o.lensMake &&
               lensModel == o.lensModel && focalLength == o.focalLength && fNumber == o.fNumber;
    }
};

// The data for a photo's metadata (the numbers read from its focal-length
// and aperture texts, "10 mm" and "f/8"). Without a camera or a lens model
// there is no profile to look up: 0 with empty data.
VXResult VXExploreMetadataCreateLensCorrectionData(const VXExploreMetadata& metadata, QByteArray* data);
// Reads data made above. Empty data give empty fields; anything else that is
// not such a record (or a newer one) is refused with 1005 and clears the fields.
VXResult VXExploreLensCorrectionDataRead(const QByteArray& data, VXExploreLensCorrectionData* out);
