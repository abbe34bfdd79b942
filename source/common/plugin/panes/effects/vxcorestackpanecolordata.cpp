#include "vxcorestackpanecolordata.h"

#include "VXCurvePresets.h"

#include <QComboBox>
#include <QPainter>
#include <QPixmap>
#include <QSignalBlocker>

#include <cmath>
#include <iterator>

#include "vx/framework/VXCoreStackNode.h"

const VXColorPreset kAntiqueColorPresets[13] = {
#define VX_COLOR_PRESET(table, ...) VX_COLOR_PRESET_##table(__VA_ARGS__)
#define VX_COLOR_PRESET_ANTIQUE(name, b, ha, hr, hg, hb, sa, sr, sg, sb)                                     \
    {name, b, ha, {hr, hg, hb}, sa, {sr, sg, sb}},
#define VX_COLOR_PRESET_TONER(...)
#define VX_CURVE_PRESET(...)
#define VX_POSITION_PRESET(...)
#include "VXEffectPresets.inc"
#undef VX_COLOR_PRESET
#undef VX_COLOR_PRESET_ANTIQUE
#undef VX_COLOR_PRESET_TONER
#undef VX_CURVE_PRESET
#undef VX_POSITION_PRESET
};

const VXColorPreset kTonerColorPresets[30] = {
#define VX_COLOR_PRESET(table, ...) VX_COLOR_PRESET_##table(__VA_ARGS__)
#define VX_COLOR_PRESET_TONER(name, b, ha, hr, hg, hb, sa, sr, sg, sb)                                       \
    {name, b, ha, {hr, hg, hb}, sa, {sr, sg, sb}},
#define VX_COLOR_PRESET_ANTIQUE(...)
#define VX_CURVE_PRESET(...)
#define VX_POSITION_PRESET(...)
#include "VXEffectPresets.inc"
#undef VX_COLOR_PRESET
#undef VX_COLOR_PRESET_TONER
#undef VX_COLOR_PRESET_ANTIQUE
#undef VX_CURVE_PRESET
#undef VX_POSITION_PRESET
};

namespace {

QColor fromVec(const VXVec3F& v) {
    auto c = [](float x) {
        const float f = std::isfinite(x) ? std::clamp(x, 0.0f, 1.0f) : 0.0f;
        return int(f * 255.0f + 0.5f);
    };
    return QColor(c(v.x), c(v.y), c(v.z), 255);
}

VXVec3F toVec(const QColor& c) {
    return VXVec3F{float(c.redF()), float(c.greenF()), float(c.blueF())};
}

} // namespace

VXCoreStackPaneColorData::VXCoreStackPaneColorData() {
    static const int registered =
        qRegisterMetaType<VXCoreStackPaneColorData::ColorData>("VXCoreStackPaneColorData::ColorData");
    (void)registered;
}

const VXColorPreset* VXCoreStackPaneColorData::presetTable(int* count) const {
    if (count) *count = int(std::size(kAntiqueColorPresets));
    return kAntiqueColorPresets;
}

QStringList VXCoreStackPaneColorData::presetList() const {
    int n = 0;
    const VXColorPreset* table = presetTable(&n);
    QStringList names;
    for (int i = 0; table && i < n; ++i)
        names << QString::fromUtf8(table[i].name);
    return names;
}

VXCoreStackPaneColorData::ColorData VXCoreStackPaneColorData::colorDataOf(const VXColorPreset& p) {
    ColorData d;
    d.balance = float(p.balance) / 100.0f;
    d.highlightAmount = float(p.highlightAmount) / 100.0f;
    d.highlightColor = QColor(p.highlightColor[0], p.highlightColor[1], p.highlightColor[2]);
    d.shadowAmount = float(p.shadowAmount) / 100.0f;
    d.shadowColor = QColor(p.shadowColor[0], p.shadowColor[1], p.shadowColor[2]);
    return d;
}

VXCoreStackPaneColorData::ColorData VXCoreStackPaneColorData::colorDataForName(const QString& name) const {
    int n = 0;
    const VXColorPreset* table = presetTable(&n);
    for (int i = 0; table && i < n; ++i)
        if (name == QString::fromUtf8(table[i].name)) return colorDataOf(table[i]);
    return ColorData();
}

QIcon VXCoreStackPaneColorData::swatchIcon(const ColorData& data) {
    QPixmap pixmap(14, 12);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.fillRect(0, 0, 14, 6, data.highlightColor);
    p.fillRect(0, 6, 14, 6, data.shadowColor);
    p.setPen(QColor(70, 70, 70));
    p.drawRect(0, 0, 13, 11);
    return QIcon(pixmap);
}

VXCoreStackPaneColorData::ColorData VXCoreStackPaneColorData::readColorData(const VXCoreStackItem* item,
                                                                            const Keys& keys) {
    ColorData d;
    if (!item) return d;
    d.balance = item->paramFloat(keys.balance, d.balance);
    d.highlightAmount = item->paramFloat(keys.highlightAmount);
    d.highlightColor = fromVec(item->paramVXVec3F(keys.highlightColor));
    d.shadowAmount = item->paramFloat(keys.shadowAmount);
    d.shadowColor = fromVec(item->paramVXVec3F(keys.shadowColor));
    return d;
}

void VXCoreStackPaneColorData::writeColorData(VXCoreStackItem* item, const Keys& keys, const ColorData& d) {
    if (!item) return;
    item->setParamFloat(keys.balance, d.balance);
    item->setParamFloat(keys.highlightAmount, d.highlightAmount);
    item->setParamVXVec3F(keys.highlightColor, toVec(d.highlightColor));
    item->setParamFloat(keys.shadowAmount, d.shadowAmount);
    item->setParamVXVec3F(keys.shadowColor, toVec(d.shadowColor));
}

void VXCoreStackPaneColorData::fillColorComboBox() {
    QComboBox* combo = colorComboBox();
    if (!combo) return;
    const QSignalBlocker blocker(combo);
    combo->clear();
    combo->setIconSize(QSize(14, 12));
    int n = 0;
    const VXColorPreset* table = presetTable(&n);
    const QString folder = presetFolder();
    VXEffectPresetResourcesInit();
    for (int i = 0; table && i < n; ++i) {
        const ColorData d = colorDataOf(table[i]);
        const QString name = QString::fromUtf8(table[i].name);
        // The preset's swatch of the program's resources; drawn when the
        // resource is missing or unreadable.
        QPixmap swatch;
        const QIcon icon =
            swatch.load(QStringLiteral(":/%1/%2.png").arg(folder, name)) ? QIcon(swatch) : swatchIcon(d);
        combo->addItem(icon, name, QVariant::fromValue(d));
    }
    combo->setCurrentIndex(combo->count() > 0 ? 0 : -1);
}

int VXCoreStackPaneColorData::findColorIndex(const ColorData& data) const {
    QComboBox* combo = colorComboBox();
    for (int i = 0; combo && i < combo->count(); ++i) {
        const QVariant v = combo->itemData(i);
        if (v.canConvert<ColorData>() && v.value<ColorData>() == data) return i;
    }
    return -1;
}

VXCoreStackPaneColorData::ColorData VXCoreStackPaneColorData::colorDataAt(int index) const {
    QComboBox* combo = colorComboBox();
    if (!combo || index < 0 || index >= combo->count()) return ColorData();
    const QVariant v = combo->itemData(index);
    return v.canConvert<ColorData>() ? v.value<ColorData>() : ColorData();
}

void VXCoreStackPaneColorData::clearColorData() {
    QComboBox* combo = colorComboBox();
    for (int i = 0; combo && i < combo->count(); ++i)
        combo->setItemData(i, QVariant());
}
