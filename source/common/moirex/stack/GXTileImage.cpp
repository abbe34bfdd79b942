#include "GXTileImage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "GXModel.h"
#include "MXAction.h"
#include "MXCustomDataSource.h"
#include "MXProgress.h"
#include "vx/core/VXLog.h"
#include "vx/document/VXDoc.h"
#include "vx/imageformats/VXImageFormat.h"
#include "vx/imaging/VXColorProfile.h"
#include "vx/moduleframework/KMFDoc.h"
#include "vx/moduleframework/KMFHost.h"

namespace {

// A document the host made, given back to the host on every path.
struct HostDocument {
    KMFHost* host = nullptr;
    KMFDoc* doc = nullptr;
    ~HostDocument() {
        if (host && doc) host->releaseDocument(doc);
    }
};

// Names the tile whose writing failed; the failing call logged the code
// where it arose, this entry tells which file it was.
VXResult tileFailed(VXResult err, const QString& path) {
    if (err && err != kVXErrCancelled)
        VXLogWithParams(kVXLogInfo, "GXTileImage", err, "The tile %s was not written",
                        path.toUtf8().constData());
    return err;
}

} // namespace

GXTileImage::~GXTileImage() {
    if (mModel) mModel->Release();
}

VXResult GXTileImage::setup(KMFHost* host, GXModel* model, const MXRunRecord& record, int32_t densityUnit,
                            MXProgress* progress, const QString& folder) {
    if (model) model->AddRef();
    if (mModel) mModel->Release();
    mModel = model;
    mHost = host;
    mRecord = record;
    mProgress = progress;
    mTileWidth = record.tileWidth;
    mTileHeight = record.tileHeight;
    mOverlap = record.tileOverlap;
    mResolution = record.resolution;
    mColumns = record.tileColumns;
    mRows = record.tileRows;
    mDensityUnit = densityUnit;
    mGalleryWrap = record.params.galleryWrapEnabled;
    mWrapThickness = record.params.galleryWrapThickness;
    mFolder = folder;
    struct Type {
        int32_t format;
        const char* extension;
    };
    static const Type kTypes[] = {{kVXImageFormatTIFF, ".tiff"},
                                  {kVXImageFormatJPEG, ".jpg"},
                                  {kVXImageFormatPSD, ".psd"},
                                  {kVXImageFormatPSB, ".psb"},
                                  {kVXImageFormatPNG, ".png"}};
    mFormat = -1;
    mExtension.clear();
    if (record.tilingFileType < 0 || record.tilingFileType > 4) return VX_LOG_EVENT(kVXErrBadArgument);
    mFormat = kTypes[record.tilingFileType].format;
    mExtension = QString::fromLatin1(kTypes[record.tilingFileType].extension);
    return kVXNoErr;
}

QString GXTileImage::tileFileName(const QString& baseName, int32_t row, int32_t column,
                                  const QString& extension) {
    // Only the last path component counts, and a separator that is left
    // (a trailing one, or a backslash) becomes "_": a name from a preset or
    // a document can never steer the tile out of the chosen folder.
    QString stem = baseName;
    stem.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (stem.endsWith(QLatin1Char('/')))
        stem.chop(1);
    stem = stem.section(QLatin1Char('/'), -1);
    const int dot = stem.lastIndexOf(QLatin1Char('.'));
    if (dot > 0) stem.truncate(dot);
    if (stem.isEmpty() || stem == QLatin1String(".") || stem == QLatin1String(".."))
        stem = QStringLiteral("Tile");
    return QStringLiteral("%1 R%2C%3").arg(stem).arg(row).arg(column) + extension;
}

VXResult GXTileImage::writeTiles(VXImageRef image, const QString& baseName) {
    if (!image) return VX_LOG_EVENT(kVXErrNullObject);
    // Refused before anything is written: a file type outside the table
    // (setup failed or was not called) or impossible tile sizes.
    if (mFormat < 0) return VX_LOG_EVENT(kVXErrBadArgument);
    if (!(mTileWidth > 0) || !(mTileHeight > 0) || mOverlap > mTileWidth || mOverlap > mTileHeight ||
        mOverlap < 0)
        return VX_LOG_EVENT(kVXErrBadArgument);
    if (mGalleryWrap && mWrapThickness < 1) return VX_LOG_EVENT(kVXErrBadArgument);
    const VXRect bounds = VXImageGetBounds(image);
    if (mRows == 0 || mColumns == 0) {
        mColumns = GXModel::tileCount(bounds.width, mTileWidth, mOverlap);
        mRows = GXModel::tileCount(bounds.height, mTileHeight, mOverlap);
    }
    if (mProgress && !mProgress->beginStage(QString(), mColumns * mRows)) return kVXErrCancelled;
    VXResult err = kVXNoErr;
    for (int32_t row = 0; row < mRows && !err; ++row)
        for (int32_t column = 0; column < mColumns && !err; ++column) {
            const MXRect t = GXModel::tileRectFor(column, row, mTileWidth, mTileHeight, mOverlap);
            VXRect rect{t.left, t.top, t.right - t.left, t.bottom - t.top}, inside;
            if (!VXRectIntersect(rect, VXRect{0, 0, bounds.width, bounds.height}, &inside)) continue;
            err = saveTile(image, inside, baseName, row, column);
        }
    if (mProgress) mProgress->endStage();
    return err;
}

VXResult GXTileImage::saveTile(VXImageRef image, const VXRect& tileRect, const QString& baseName, int32_t row,
                               int32_t column) {
    if (!mModel || !image) return VX_LOG_EVENT(kVXErrNullObject);
    if (mFormat < 0) return VX_LOG_EVENT(kVXErrBadArgument);
    mTileIndex = row * mColumns + column;
    if (mProgress) {
        mProgress->beginStage(
            QCoreApplication::translate("GXTileImage", "%1 of %2").arg(mTileIndex + 1).arg(mRows * mColumns),
            mRows * mColumns);
        if (!mProgress->updateStage(mTileIndex)) return kVXErrCancelled;
    }
    const QString name = tileFileName(baseName, row, column, QString());
    QDir dir(mFolder);
    QString path = dir.filePath(name + mExtension);
    for (int n = 1; QFileInfo::exists(path); ++n)
        path = dir.filePath(QStringLiteral("%1 %2").arg(name).arg(n) + mExtension);
    mLastTilePath = path;
    if (QDir::cleanPath(QFileInfo(path).absolutePath()) != QDir::cleanPath(dir.absolutePath()))
        return tileFailed(VX_LOG_EVENT(kVXErrBadArgument), path); // cannot happen after tileFileName

    // The tile's own pixels at (0, 0).
    VXImageOwner crop;
    const VXRect b = VXImageGetBounds(image);
    if (VXResult err = VXImageCreateCrop(
            image, VXRect{b.x + tileRect.x, b.y + tileRect.y, tileRect.width, tileRect.height}, crop.out()))
        return tileFailed(err, path);
    VXImageAdjustBounds(crop.get(), VXRect{0, 0, tileRect.width, tileRect.height});
    VXImageSetName(crop.get(), "GXTileImage::saveTile_srcImage");
    return tileFailed(saveTileDocument(crop.get(), tileRect, path), path);
}

VXResult GXTileImage::saveTileDocument(VXImageRef tile, const VXRect& tileRect, const QString& path) {
    if (!mHost) return VX_LOG_EVENT(kVXErrNullObject);
    const int32_t wing = mGalleryWrap ? mWrapThickness : 0;
    const VXRect docRect{0, 0, tileRect.width + 2 * wing, tileRect.height + 2 * wing};
    const bool rgb = VXImageGetColorSpaceType(tile) == kVXColorSpaceRGB;

    // The output profile: the model's, or ProPhoto 2.2 when it names none.
    // The working pixels are ProPhoto 2.2; a grey tile has no such profile
    // and keeps its samples.
    VXColorProfileOwner working, output;
    if (rgb) {
        if (VXResult err = VXColorProfileCreateStandard(kVXColorProfileProPhoto22, working.out())) return err;
        const QString profileName = mModel->colourProfileName;
        if (VXResult err =
                VXColorProfileCreateWithName(profileName.isEmpty() ? kVXColorProfileDisplayNameProPhoto22
                                                                   : profileName.toUtf8().constData(),
                                             output.out()))
            return VX_LOG_EVENT(err);
    }
    const double density = mDensityUnit == kVXDensityUnitCentimeter ? mResolution / 2.54 : mResolution;
    HostDocument doc{mHost, nullptr};
    if (VXResult err = mHost->createDocument(docRect, VXImageGetColorSpaceType(tile), output.get(),
                                             VXImageGetDepth(tile), VXImageGetNumPlanes(tile), mDensityUnit,
                                             density, density, &doc.doc))
        return err;
    if (!doc.doc || !doc.doc->document()) return VX_LOG_EVENT(kVXErrNullObject);

    int32_t layerId = 0;
    const int32_t flags = VXImageGetTransparency(tile) > 0 ? kKMFNewLayerTransparent : 0;
    if (VXResult err =
            doc.doc->createNewLayer(std::string("Tile Layer"), 0, flags, nullptr, &docRect, &layerId))
        return err;
    VXImageOwner pixels;
    if (VXResult err = doc.doc->layerPixels(layerId, 0, kKMFPixelsWrite, pixels.out())) return err;
    if (!pixels.get()) return VX_LOG_EVENT(kVXErrNullObject);
    const VXRect place{wing, wing, tileRect.width, tileRect.height};
    if (VXResult err = VXImageBlit(tile, VXImageGetBounds(tile), pixels.get(), place, kVXBlitCopy))
        return err;

    if (mGalleryWrap) {
        // The border of this tile alone, painted into the tile layer itself:
        // an action and a data source of its own, so the run's own objects
        // (and their caches at other sizes) stay untouched.
        MXCustomDataSource* ds = new MXCustomDataSource();
        MXAction* action = new MXAction();
        VXResult err = ds->setImages(tileRect.width, tileRect.height, doc.doc, tile, pixels.get());
        // Without the run's progress: the stage keeps naming the tile.
        if (!err) err = action->prepare(doc.doc, mHost, mModel, ds, nullptr);
        if (!err) {
            MXRunRecord record = mRecord;
            record.params.galleryWrapNewLayer = false; // the wings go into the tile layer
            err = action->wrapScene(MXScene(1, 1, 0, 0, tileRect.width, tileRect.height), &record);
        }
        action->Release();
        ds->Release();
        if (err) return err;
        if (!doc.doc->isLayerVisible(layerId)) doc.doc->setLayerVisible(layerId, true, -1);
    }
    // The same profile needs no conversion (and gets no rounding).
    if (rgb && !VXColorProfileEqual(working.get(), output.get())) {
        if (VXResult err = VXColorProfileConvertProfile(working.get(), output.get(), pixels.get(),
                                                        pixels.get(), VXImageGetBounds(pixels.get()), 0))
            return err;
    }
    pixels.reset();
    return VXImageFormatSaveDoc(path.toUtf8().constData(), mFormat, nullptr, doc.doc->document(), nullptr);
}
