#include "GXTileImage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "GXModel.h"
#include "MXProgress.h"
#include "vx/core/VXLog.h"
#include "vx/document/VXDoc.h"
#include "vx/imageformats/VXImageFormat.h"

GXTileImage::~GXTileImage() {
    if (mModel) mModel->Release();
}

VXResult GXTileImage::setup(GXModel* model, const MXRunRecord& record, int32_t densityUnit,
                            MXProgress* progress, const QString& folder) {
    if (model) model->AddRef();
    if (mModel) mModel->Release();
    mModel = model;
    mProgress = progress;
    mTileWidth = record.tileWidth;
    mTileHeight = record.tileHeight;
    mOverlap = record.tileOverlap;
    mResolution = record.resolution;
    mColumns = record.tileColumns;
    mRows = record.tileRows;
    mDensityUnit = densityUnit;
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
    if (record.tilingFileType < 0 || record.tilingFileType > 4) return VX_LOG_EVENT(kVXErrBadArgument);
    mFormat = kTypes[record.tilingFileType].format;
    mExtension = QString::fromLatin1(kTypes[record.tilingFileType].extension);
    return kVXNoErr;
}

VXResult GXTileImage::writeTiles(VXImageRef image, const QString& baseName) {
    if (!image) return VX_LOG_EVENT(kVXErrNullObject);
    if (!(mTileWidth > 0) || !(mTileHeight > 0) || mOverlap > mTileWidth || mOverlap > mTileHeight ||
        mOverlap < 0)
        return VX_LOG_EVENT(kVXErrBadArgument);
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
    if (!mModel) return VX_LOG_EVENT(kVXErrNullObject);
    const int32_t index = row * mColumns + column;
    if (mProgress) {
        mProgress->beginStage(
            QCoreApplication::translate("GXTileImage", "%1 of %2").arg(index + 1).arg(mRows * mColumns),
            mRows * mColumns);
        if (!mProgress->updateStage(index)) return kVXErrCancelled;
    }
    // The name: the base name without its extension, the row and column
    // counted from 0, the file type's extension; never an existing file.
    const QString stem =
        QFileInfo(baseName).completeBaseName().isEmpty() ? baseName : QFileInfo(baseName).completeBaseName();
    const QString name = QStringLiteral("%1 R%2C%3").arg(stem).arg(row).arg(column);
    QDir dir(mFolder);
    QString path = dir.filePath(name + mExtension);
    for (int n = 1; QFileInfo::exists(path); ++n)
        path = dir.filePath(QStringLiteral("%1 %2").arg(name).arg(n) + mExtension);

    VXImageOwner crop;
    const VXRect b = VXImageGetBounds(image);
    if (VXResult err = VXImageCreateCrop(
            image, VXRect{b.x + tileRect.x, b.y + tileRect.y, tileRect.width, tileRect.height}, crop.out()))
        return err;
    VXImageAdjustBounds(crop.get(), VXRect{0, 0, tileRect.width, tileRect.height});
    VXDocOwner doc(
        VXDocCreateWithParams(VXRect{0, 0, tileRect.width, tileRect.height}, VXImageGetColorSpaceType(image),
                              VXImageGetDepth(image), VXImageGetNumPlanes(image), mDensityUnit,
                              mDensityUnit == kVXDensityUnitCentimeter ? mResolution / 2.54 : mResolution,
                              mDensityUnit == kVXDensityUnitCentimeter ? mResolution / 2.54 : mResolution));
    if (!doc.get()) return VX_LOG_EVENT(kVXErrNoMemory);
    VXLayerRef layer =
        VXDocAddLayerParams(doc.get(), "Tile Layer", VXRect{0, 0, tileRect.width, tileRect.height}, 1,
                            VXImageGetTransparency(image), 0, 0);
    if (layer) VXLayerSetImage(layer, crop.get());
    VXDocSetCompositeImage(doc.get(), crop.get());
    return VXImageFormatSaveDoc(path.toUtf8().constData(), mFormat, nullptr, doc.get(), nullptr);
}
