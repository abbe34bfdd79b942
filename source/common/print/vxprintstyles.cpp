/*
 * Turns two constant tables into default-style records and puts them into the preset store. Each
 * row is loaded into a preset object, which writes the JSON that the record carries, so the tables
 * hold plain values and no JSON text. VXPrintShippedStyles fills two parallel lists, records and
 * identifiers, and VXPrintInstallShippedStyles walks them by index before it adds the effects
 * module's styles. The first error ends either function.
 */
#include "vxprintstyles.h"

#include "VXShippedStyles.h"
#include "sxwatermarkpreset2.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXQtPath.h"
#include "vx/moduleframework/KMFPluginIDs.h"
#include "vxprintareapreset.h"

namespace {

// Fit and Fill share every setting but fitting, 0 against 1. Size types 0, 1 and 2 go with the
// fixed 8 x 10, 5 x 7 and 4 x 5 sizes, while 5 goes with the printable area or with a free size
// such as Custom's 5 x 5.
struct AreaStyle {
    const char* id;
    const char* name;
    int32_t mode;
    int32_t sizeType;
    double width, height; // inches; -1: the printable area
    bool photoPerPage;
    int32_t fitting;
};

// Identifiers of the quick styles; the default's is fixed by the settings.
const AreaStyle kAreaStyles[] = {
    {kVXPrintAreaDefaultStyleID, "Fit", 0, 5, -1, -1, true, 0},
    {"8c3f5e2a-7d41-4b9e-a1c6-2f0d9b7e4a13", "Fill", 0, 5, -1, -1, true, 1},
    {"1b7e9d64-3a2f-4c58-9e0b-6d4a8f2c7e91", "8 x 10", 0, 0, 8, 10, false, 1},
    {"e4a2c7f9-5b13-4d6e-8a70-3c9f1e6b2d58", "5 x 7", 0, 1, 5, 7, false, 1},
    {"7f6d1a3e-9c24-4b85-b2e7-8a5c0d4f9e36", "4 x 5", 0, 2, 4, 5, false, 1},
    {"3d9b5e71-2c8a-4f06-9d4b-7e1a6c3f8b20", "Custom", 0, 5, 5, 5, false, 0},
    {"a5c8e2d7-6f19-4a3b-8c5e-1d7b9f2a4e63", "Contact", 1, 5, -1, -1, false, 0},
};

// Size, inset and opacity are percentages. Location is a cell of the 3 x 3 grid, counted from 0: 0
// is the top left, 4 the centre and 8 the bottom right.
struct WatermarkStyle {
    const char* id;
    const char* name;
    int32_t size, inset, opacity, location;
};

const WatermarkStyle kWatermarkStyles[] = {
    {kVXWatermarkDefaultStyleID, "Bottom Right", 20, 3, 100, 8},
    {"c2e7a9f4-1d6b-4e3a-9f58-0b4d7c2e6a91", "Centered", 50, 0, 40, 4},
    {"6e1b4d8a-3f7c-4a25-b9e0-2d5c8a1f7b34", "Top Left", 20, 3, 100, 0},
};

} // namespace

VXResult VXPrintShippedStyles(QList<VXNDDefaultStyle>* styles, QStringList* ids) {
    if (!styles || !ids) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    // Both lists start empty and grow together, so ids[i] belongs to styles[i]. The seven area
    // rows take indexes 0 to 6, which puts Bottom Right at 7.
    styles->clear();
    ids->clear();
    for (const AreaStyle& a : kAreaStyles) {
        VXPrintAreaPreset preset;
        VXPrintAreaSettings s = VXPrintAreaPreset::defaultSettings();
        s.mStyleID = QString::fromLatin1(a.id);
        s.mMode = a.mode;
        s.mSizeType = a.sizeType;
        s.mSize = QSizeF(a.width, a.height);
        s.mSizeUnit = kVXPrintAreaUnitInch;
        s.mRotateToFit = true;
        s.mPhotoPerPage = a.photoPerPage;
        s.mFittingType = a.fitting;
        s.mColumns = 5;
        s.mCaptionFlags = a.mode == kVXPrintAreaModeContact ? kVXPrintCaptionFilename : 0;
        preset.fromSettings(s);
        VXNDDefaultStyle style;
        style.categoryType = QString::fromLatin1(kVXPrintAreaStyleCategory);
        style.categoryName = QStringLiteral("Print Area");
        style.pluginID = QString::fromLatin1(kVXPrintAreaStylePluginID);
        style.name = QString::fromLatin1(a.name);
        style.isDefault = a.id == QLatin1String(kVXPrintAreaDefaultStyleID);
        ids->append(QString::fromLatin1(a.id));
        style.data = preset.createJson(false);
        styles->append(style);
    }
    for (const WatermarkStyle& w : kWatermarkStyles) {
        SXWatermarkPreset2* preset = new SXWatermarkPreset2();
        preset->setSize(w.size);
        preset->setInset(w.inset);
        preset->setOpacity(w.opacity);
        preset->setLocation(w.location);
        QByteArray json;
        const VXResult err = preset->toJson(false, &json);
        // The preset is reference-counted and given back before the error check, so a failed
        // toJson does not leak it.
        preset->Release();
        if (err) return err;
        VXNDDefaultStyle style;
        style.categoryType = QString::fromLatin1(kVXWatermarkStyleCategory);
        style.categoryName = QStringLiteral("Watermark");
        style.pluginID = QString::fromLatin1(kVXWatermarkStylePluginID);
        style.name = QString::fromLatin1(w.name);
        style.isDefault = w.id == QLatin1String(kVXWatermarkDefaultStyleID);
        ids->append(QString::fromLatin1(w.id));
        style.data = json;
        styles->append(style);
    }
    return kVXNoErr;
}

VXResult VXPrintInstallShippedStyles(VXNDService* service) {
    // Installing again changes nothing (the identifiers are fixed), so each
    // dialog installs them: a store opened later gets them as well.
    if (!service) service = VXNDService::sharedInstance();
    if (!service) return kVXErrNullObject;
    QList<VXNDDefaultStyle> styles;
    QStringList ids;
    if (VXResult err = VXPrintShippedStyles(&styles, &ids)) return err;
    // A failure part way leaves the earlier styles installed. The next call starts again from
    // index 0 with the same identifiers.
    for (int i = 0; i < styles.size(); ++i)
        if (VXResult err = service->installDefaultStyle(styles.at(i), ids.at(i))) return err;
    if (VXResult err = VXInstallShippedStyles(service, VXQtStringFromCF(kVXKMFPluginIDChromix))) return err;
    return kVXNoErr;
}
