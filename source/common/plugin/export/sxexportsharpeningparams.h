#pragma once
// The output sharpening of an export preset (unsharp-mask amount, radius
// and threshold), which can also be kept as named styles in the hidden
// category "export.sharpen.category".

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <cstdint>
#include <vector>

#include "sxexportref.h"
#include "vx/core/CBaseCore.h"
#include "vx/core/VXResult.h"
#include "vx/corefoundation/CFData.h"

class QComboBox;
class QWidget;
class VXNDPresetCategory;

class SXExportSharpeningParams : public CBaseCore {
public:
    SXExportSharpeningParams() = default;

    // A new object (one reference for the caller) with the settings; no
    // style, not changed.
    SXExportSharpeningParams* copy() const;
    bool isChanged() const { return mChanged; }
    void setChanged(bool changed) { mChanged = changed; }
    // Amount, radius (exactly) and threshold.
    bool operator==(const SXExportSharpeningParams& other) const;
    bool operator!=(const SXExportSharpeningParams& other) const { return !(*this == other); }

    VXResult fromJson(const QJsonObject& json); // always 0
    QJsonObject toJson() const;
    VXResult fromData(CFDataRef data); // 1001 when not JSON
    CFDataRef toData() const;          // the caller releases it

    // Styles, sorted by name as a person reads it.
    static VXResult styleCategory(VXNDPresetCategory** category);
    static VXResult loadStyles(std::vector<SXExportOwner<SXExportSharpeningParams>>* styles);
    static VXResult loadStyle(const QByteArray& styleID, SXExportSharpeningParams** params);
    static bool styleNameExists(const QString& name);
    static VXResult fillStyleMenu(QComboBox* menu, bool withCommands);
    static VXResult saveStyle(SXExportSharpeningParams* params, bool factory);
    static VXResult saveNewStyle(SXExportSharpeningParams* params, QWidget* parent, bool* saved,
                                 bool factory);
    static VXResult renameStyle(SXExportSharpeningParams* params, QWidget* parent, bool* saved);
    static VXResult deleteStyleDialog(QWidget* parent, bool* deleted, QByteArray* styleID);

    QString mStyleName;
    QByteArray mStyleUuid;
    bool mChanged = false;
    bool mEnabled = false;
    bool mExpanded = false;
    bool mManualPaneOpen = false;
    int32_t mAmount = 100;
    double mRadius = 1.0;
    int32_t mThreshold = 4;

protected:
    ~SXExportSharpeningParams() override = default;
};
