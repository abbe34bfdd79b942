#pragma once
// The print area: the part of each page that holds photos. The enumerations
// of its settings record, the named-style value that carries one record
// (VXPrintAreaPreset), the print module's small fixed tables and its log
// channel.

#include <QByteArray>
#include <QMap>
#include <QMetaType>
#include <QPageSize>
#include <QSizeF>
#include <QString>

#include <cstdint>

#include "sxprintsettings.h"
#include "vx/core/CBaseCore.h"
#include "vx/core/VXResult.h"
#include "vx/corefoundation/CFBase.h"
#include "vx/framework/VXQtLog.h"

enum VXPrintAreaMode : int32_t { kVXPrintAreaModeSingle = 0, kVXPrintAreaModeContact = 1 };
enum VXPrintAreaSizeType : int32_t {
    kVXPrintAreaSize8x10 = 0,
    kVXPrintAreaSize5x7 = 1,
    kVXPrintAreaSize4x5 = 2,
    kVXPrintAreaSize3_5x5 = 3,
    kVXPrintAreaSize2_5x3_5 = 4,
    kVXPrintAreaSizeCustom = 5,
};
enum VXPrintAreaUnit : int32_t {
    kVXPrintAreaUnitInch = 0,
    kVXPrintAreaUnitCentimeter = 1,
    kVXPrintAreaUnitMillimeter = 2,
    kVXPrintAreaUnitPoint = 3,
};
enum VXPrintAreaFittingType : int32_t { kVXPrintAreaFit = 0, kVXPrintAreaFill = 1 };
Q_DECLARE_METATYPE(VXPrintAreaMode)
Q_DECLARE_METATYPE(VXPrintAreaSizeType)
Q_DECLARE_METATYPE(VXPrintAreaUnit)
Q_DECLARE_METATYPE(VXPrintAreaFittingType)

// Caption bit of a contact sheet: the file name under each cell.
constexpr uint32_t kVXPrintCaptionFilename = 1u;

// The print-size table: the size in inches of each standard size type
// (Custom is 5 x 5), in ascending order of the type.
const QMap<int32_t, QSizeF>& VXPrintAreaSizeTable();
// The size type whose table size equals a size in inches (fuzzy compare),
// or kVXPrintAreaSizeCustom when none does.
int32_t VXPrintAreaSizeTypeForSize(const QSizeF& inches);
// The Qt page-size unit that reads a size given in a print-area unit, and
// the factor to apply afterwards (centimetres are read as millimetres / 10).
QPageSize::Unit VXPrintAreaUnitToPageSizeUnit(int32_t unit, double* divisor = nullptr);
// The page-size unit table of the printer settings: each QPageSize::Unit
// number to the code stored under "PrintPageSizeUnit" (identity on 0 to 5).
int32_t VXPrintPageSizeUnitCode(QPageSize::Unit unit);
// The unit whose stored code is `code`; QPageSize::Millimeter (0) when none.
QPageSize::Unit VXPrintPageSizeUnitFromCode(int32_t code);

// The print module's log channel: level 0 and the application log at start.
VXQtLog::LogParams& printLogParams();

class VXPrintAreaPreset : public CBaseCore {
public:
    VXPrintAreaPreset();
    VXPrintAreaPreset(const VXPrintAreaPreset& other);
    VXPrintAreaPreset& operator=(const VXPrintAreaPreset& other);
    ~VXPrintAreaPreset() override = default;

    // The preset's own defaults: a 5 x 7 inch single area, filled.
    static VXPrintAreaSettings defaultSettings();

    void reset();
    VXPrintAreaSettings toSettings() const;
    void fromSettings(const VXPrintAreaSettings& settings);
    bool isEqualTo(const VXPrintAreaPreset& other) const;
    bool operator==(const VXPrintAreaPreset& other) const;
    bool operator!=(const VXPrintAreaPreset& other) const { return !(*this == other); }

    // The style data: an indented JSON object. The caller releases *out.
    VXResult createData(bool includeStyleID, CFDataRef* out) const;
    QByteArray createJson(bool includeStyleID) const;
    // reset, then read: 1005 for bytes that are not JSON, 1016 at the first
    // missing key (the keys read before it keep their values).
    VXResult setData(CFDataRef data);
    VXResult setJson(const QByteArray& json);

    QString styleID;
    QString name;
    bool isFactory = false;
    VXPrintAreaSettings settings;
};
