#pragma once
// The print module's two records that the settings fill from and write to a
// named print group: the print area and the printer. The watermark preset
// is held in the byte form its own writer makes.

#include <QByteArray>
#include <QSizeF>
#include <QString>

#include <cstdint>

struct VXPrintAreaSettings {
    QString mStyleID;
    int32_t mMode = 0;              // VXPrintAreaMode
    int32_t mSizeType = 0;          // VXPrintAreaSizeType
    bool mUsePrintableArea = false; // the area is the whole printable area; never stored
    QSizeF mSize;
    int32_t mSizeUnit = 0; // VXPrintAreaUnit
    bool mRotateToFit = false;
    bool mPhotoPerPage = false;
    int32_t mFittingType = 0; // VXPrintAreaFittingType
    int32_t mColumns = 0;
    uint32_t mCaptionFlags = 0;
};

struct VXPrinterSettings {
    QString mGroupName;
    QString mPrinterName;
    int32_t mCopyCount = 0;
    QString mPageSizeName;
    QSizeF mPageSize;
    int32_t mPageSizeUnit = 0; // VXPrintPageSizeUnit
    bool mPortraitOrientation = false;
    int32_t mResolution = 0;
    QString mColorProfile;
    int32_t mIntent = 0; // VXPrintIntent
    bool mWatermarkEnabled = false;
    QByteArray mWatermarkPreset; // the watermark preset's stored form; empty for none
    bool mSharpeningEnabled = false;
    QString mSharpeningPreset;
    QByteArray mPlatformData;
};
