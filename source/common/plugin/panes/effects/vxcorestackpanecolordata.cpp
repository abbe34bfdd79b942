/*
 * Fills a combo box with named two-colour presets and carries their five values (a balance, two
 * amounts, two colours) between preset tables, property list resources and the parameters of a
 * stack item. ColorData is the common form: fillColorComboBox stores one in each row,
 * findColorIndex looks for an equal one, and colorDataAt hands one back. Amounts and balance are
 * percentages in the tables and resources but fractions in ColorData and in the item. The combo
 * has to be filled before the lookups can find anything.
 */
#include "vxcorestackpanecolordata.h"

#include "VXCurvePresets.h"

#include <QComboBox>
#include <QFile>
#include <QHash>
#include <QPainter>
#include <QPixmap>
#include <QSignalBlocker>

#include <cmath>
#include <iterator>
#include <optional>

#include "vx/corefoundation/CFData.h"
#include "vx/corefoundation/CFDictionary.h"
#include "vx/corefoundation/CFPropertyList.h"
#include "vx/corefoundation/CFRef.h"
#include "vxpanecf.h"

#include "vx/framework/VXCoreStackNode.h"

// The included list holds rows of several kinds, and the macros defined here turn just the ANTIQUE
// colour rows into initialisers while the rest expand to nothing. The size must match the list: a
// fourteenth row would not compile, and a missing one would leave a zeroed entry that presetTable
// still counts.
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

// The same list read again with the two roles swapped, so that only the TONER rows remain. This
// works because the first pass undefines its macros; the size of 30 has to follow the list too.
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
        // A NaN would pass through clamp, and converting it to int is undefined, so values that
        // are not finite become 0 first. Adding 0.5 rounds to the nearest step: 0.5 gives 128.
        const float f = std::isfinite(x) ? std::clamp(x, 0.0f, 1.0f) : 0.0f;
        return int(f * 255.0f + 0.5f);
    };
    return QColor(c(v.x), c(v.y), c(v.z), 255);
}

// Drops the alpha. A component of 128 becomes about 0.502, which fromVec rounds back to 128, so
// 8-bit colours survive being written and read.
VXVec3F toVec(const QColor& c) {
    return VXVec3F{float(c.redF()), float(c.greenF()), float(c.blueF())};
}

} // namespace

VXCoreStackPaneColorData::VXCoreStackPaneColorData() {
    // A static initialiser runs once, so the type is registered with the first object made and not
    // again for later ones.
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

// Table percentages become fractions, so an amount of 40 is 0.4, while the colour components are
// used directly as 0 to 255.
VXCoreStackPaneColorData::ColorData VXCoreStackPaneColorData::colorDataOf(const VXColorPreset& p) {
    ColorData d;
    d.balance = float(p.balance) / 100.0f;
    d.highlightAmount = float(p.highlightAmount) / 100.0f;
    d.highlightColor = QColor(p.highlightColor[0], p.highlightColor[1], p.highlightColor[2]);
    d.shadowAmount = float(p.shadowAmount) / 100.0f;
    d.shadowColor = QColor(p.shadowColor[0], p.shadowColor[1], p.shadowColor[2]);
    return d;
}

// The match is exact and case-sensitive, and the first one wins. An unknown name gives a default
// ColorData, with nothing to tell the caller that it was not found.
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
    // The outline extends one pixel beyond the given width and height, so 13 by 11 frames the full
    // 14 by 12 pixmap.
    p.drawRect(0, 0, 13, 11);
    return QIcon(pixmap);
}

VXCoreStackPaneColorData::ColorData VXCoreStackPaneColorData::readColorData(const VXCoreStackItem* item,
                                                                            const Keys& keys) {
    ColorData d;
    if (!item) return d;
    // The default balance of ColorData serves as the fallback here, so an item without that
    // parameter reads as the default and not as some other number.
    d.balance = item->paramFloat(keys.balance, d.balance);
    d.highlightAmount = item->paramFloat(keys.highlightAmount);
    d.highlightColor = fromVec(item->paramVXVec3F(keys.highlightColor));
    d.shadowAmount = item->paramFloat(keys.shadowAmount);
    d.shadowColor = fromVec(item->paramVXVec3F(keys.shadowColor));
    return d;
}

// Sets the parameters only; any history entry or redraw is up to the caller.
void VXCoreStackPaneColorData::writeColorData(VXCoreStackItem* item, const Keys& keys, const ColorData& d) {
    if (!item) return;
    item->setParamFloat(keys.balance, d.balance);
    item->setParamFloat(keys.highlightAmount, d.highlightAmount);
    item->setParamVXVec3F(keys.highlightColor, toVec(d.highlightColor));
    item->setParamFloat(keys.shadowAmount, d.shadowAmount);
    item->setParamVXVec3F(keys.shadowColor, toVec(d.shadowColor));
}

QColor VXCoreStackPaneColorData::colorOfPresetDictionary(CFDictionaryRef dict) {
    if (!dict) return QColor();
    int c[4] = {};
    const char* keys[] = {"red", "green", "blue", "alpha"};
    for (int i = 0; i < 4; ++i) {
        const double v = vxpanecf::toDouble(vxpanecf::get(dict, keys[i]), -1);
        // Written as a negated range test so that a NaN is refused too. A missing component
        // arrives as -1 and makes the whole colour invalid, alpha included; fractions are cut off,
        // so 127.9 counts as 127.
        if (!(v >= 0 && v <= 255)) return QColor();
        c[i] = int(v);
    }
    return QColor(c[0], c[1], c[2], c[3]);
}

bool VXCoreStackPaneColorData::loadPresetRecord(const QString& folder, const QString& name, ColorData* out) {
    // Failures are remembered as well, as an empty optional, so a missing or unreadable file is
    // tried once per path and not on every call. The map has no lock, hence the limit to one
    // thread.
    static QHash<QString, std::optional<ColorData>> read; // GUI thread
    const QString path = QStringLiteral(":/%1/%2.VXEffects").arg(folder, name);
    auto found = read.constFind(path);
    if (found == read.constEnd()) {
        // The path lies in Qt's resource system, so the resources are set up before the file is
        // opened.
        VXEffectPresetResourcesInit();
        std::optional<ColorData> record;
        QFile file(path);
        const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        CFRef<CFDataRef> data(
            CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(bytes.constData()), CFIndex(bytes.size())));
        CFRef<CFPropertyListRef> plist(
            data && !bytes.isEmpty()
                ? CFPropertyListCreateFromXMLData(nullptr, data.get(), kCFPropertyListImmutable, nullptr)
                : nullptr);
        // The root of a property list may be another type, such as an array, so the type is
        // checked before the cast.
        if (plist && CFGetTypeID(plist.get()) == CFDictionaryGetTypeID()) {
            const auto dict = static_cast<CFDictionaryRef>(plist.get());
            auto percent = [dict](const char* key) {
                // A missing key yields NaN, which stays NaN after the division and is caught by
                // the isfinite tests below.
                return float(vxpanecf::toDouble(vxpanecf::get(dict, key), qQNaN()) / 100.0);
            };
            auto colour = [dict](const char* key) {
                CFTypeRef v = vxpanecf::get(dict, key);
                return colorOfPresetDictionary(v && CFGetTypeID(v) == CFDictionaryGetTypeID()
                                                   ? static_cast<CFDictionaryRef>(v)
                                                   : nullptr);
            };
            ColorData d;
            d.balance = percent("balance");
            d.highlightAmount = percent("highlightAmount");
            d.highlightColor = colour("highlightColor");
            d.shadowAmount = percent("shadowAmount");
            d.shadowColor = colour("shadowColor");
            // A record counts only when all five values are usable; one bad value rejects the
            // whole of it, so no half-read preset is cached.
            if (std::isfinite(d.balance) && std::isfinite(d.highlightAmount) &&
                std::isfinite(d.shadowAmount) && d.highlightColor.isValid() && d.shadowColor.isValid())
                record = d;
        }
        found = read.insert(path, record);
    }
    *out = found->value_or(ColorData());
    return found->has_value();
}

// Signals stay blocked to the end, so neither the clearing nor the final selection of the first
// row reaches listeners as a user's choice. A caller that needs the selected preset applied has to
// do so itself.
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
        const QString name = QString::fromUtf8(table[i].name);
        ColorData d;
        // The row is added whatever this returns. A preset without a readable record carries a
        // default ColorData, which keeps row numbers equal to table indexes.
        loadPresetRecord(folder, name, &d);
        // The preset's swatch of the program's resources; drawn when the
        // resource is missing or unreadable.
        const QPixmap swatch = VXEffectPresetSwatch(folder, name);
        const QIcon icon = swatch.isNull() ? swatchIcon(d) : QIcon(swatch);
        combo->addItem(icon, name, QVariant::fromValue(d));
    }
    combo->setCurrentIndex(combo->count() > 0 ? 0 : -1);
}

// Returns the first row whose data equals the given values, or -1 when there is no combo, no
// match, or the data has been cleared.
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
    // An index of -1, which a combo box reports when nothing is selected, ends here and gives a
    // default ColorData.
    if (!combo || index < 0 || index >= combo->count()) return ColorData();
    const QVariant v = combo->itemData(index);
    return v.canConvert<ColorData>() ? v.value<ColorData>() : ColorData();
}

// Keeps the rows with their names and icons but empties their data. Afterwards findColorIndex
// returns -1 and colorDataAt gives defaults until the combo is filled again.
void VXCoreStackPaneColorData::clearColorData() {
    QComboBox* combo = colorComboBox();
    for (int i = 0; combo && i < combo->count(); ++i)
        combo->setItemData(i, QVariant());
}
