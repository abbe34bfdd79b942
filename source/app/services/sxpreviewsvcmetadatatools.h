#pragma once
// What the preview service asks of the application while it renders a
// catalog photo: the photo's orientation, make, model, size and blurhash
// from the catalog, whether it has settings, and the folding of the
// metadata it read from the image back into the catalog item.
//
// Called from the preview service's worker threads; it keeps no state.

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include "sxphotoservices.h"
#include "vx/core/VXResult.h"

struct SXPreviewInfo {
    int32_t orientation = 0;
    int32_t cameraOrientation = 0;
    QString make;
    QString model;
    QByteArray lensCorrection; // the lens-correction data (empty: none)
    int32_t width = 0;
    int32_t height = 0;
    QString blurhash;
};

class SXPreviewSvcMetadataTools {
public:
    // Source kinds the preview service reads metadata from.
    enum Kind { kKindPixels = 1, kKindRaw = 5 };
    // Catalog write masks.
    static constexpr uint32_t kMaskCloud = 128;
    static constexpr uint32_t kMaskLensOrSize = 16640;
    static constexpr uint32_t kMaskMetadata = 256;

    // applyLensCorrection: the setting ApplyLensCorrectionToRaw.
    VXResult previewInfo(const QString& key, bool applyLensCorrection, SXPreviewInfo* info);
    VXResult pixelSize(const QString& key, int32_t* width, int32_t* height);
    bool hasPhotoSettings(const QString& guid);
    // orientation: in, the expected orientation (0: the image's); out, the
    // catalog's when the two differ (orientationChanged is then set).
    // iccProfileName: the name of the image's own ICC profile when it has
    // one that is none of the built-in standard profiles (ownProfile true);
    // a photo keeps that name as its colour profile. Standard profiles reach
    // the catalog as the metadata's colour-profile code instead.
    VXResult updateMetadataFromImage(const QString& key, int kind, const SXPhotoMetadata& image,
                                     const QString& iccProfileName, bool ownProfile, const QString& blurhash,
                                     bool* orientationChanged, int32_t* orientation,
                                     const QDateTime& now = QDateTime::currentDateTime());

    // The merge rule: whether the image's metadata wins over the catalog's.
    static bool imageWins(bool catalogMetadataNew, const QDateTime& catalogChanged,
                          const QDateTime& imageChanged, const QDateTime& imageCaptured,
                          const QDateTime& now);
};
