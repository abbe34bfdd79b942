/*
 * Loads four-curve presets into combo box entries and moves such records between entries and curve
 * sets. Filling the combo reads one preset per key, draws its swatch and stores the four pointers
 * as the entry's user data; lookups read the record back and compare curve contents. The
 * references obtained on loading stay with the entries, so the records have to be cleared before
 * the combo goes. Applying a record works on fresh copies, so a curve set never shares curves with
 * an entry.
 */
#include "vxcorestackpanecurvesdata.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <cmath>

#include "VXCurvePresets.h"
#include "vx/framework/VXCoreStackBundleCurvesData.h"
#include "vx/widgets/TessolControls.h"

namespace {

// The key doubles as the source text for the translation. QMap sorts by key, so the list order
// follows the untranslated names and stays the same in any language.
QMap<QString, QString> curvePresetMap(std::initializer_list<const char*> keys) {
    QMap<QString, QString> map;
    for (const char* key : keys)
        map.insert(QString::fromLatin1(key), QCoreApplication::translate("VXCoreStackPaneCurvesData", key));
    return map;
}

// A small picture of the look: a light-to-dark ramp through warm and cool
// tones, drawn through the four curves, in a one-pixel dark grey frame.
QIcon curveSwatch(const VXCoreStackPaneCurvesData::CurvesData& data) {
    QImage image(14, 12, QImage::Format_RGB32);
    image.fill(QColor(64, 64, 64));
    // A missing curve passes the level through unchanged.
    auto level = [](const VXBezierCurve* c, double v) { return c ? c->evaluate(v) : v; };
    for (int y = 1; y < 11; ++y)
        for (int x = 1; x < 13; ++x) {
            // The frame takes the outermost pixels, so t runs 0 to 1 over columns 1 to 12 and u
            // over rows 1 to 10. At x = 12, t is 11 / 11 = 1 and the brightness 0.95.
            const double t = (x - 1) / 11.0, u = (y - 1) / 9.0;
            const QColor base = QColor::fromHsvF(0.08 + 0.5 * u, 0.35, 0.15 + 0.8 * t);
            const double in[3] = {base.redF(), base.greenF(), base.blueF()};
            const VXBezierCurve* channel[3] = {data.red, data.green, data.blue};
            int out[3];
            for (int c = 0; c < 3; ++c) {
                // The channel's own curve comes first and the composite curve acts on its result;
                // swapped, the two would in general give another colour.
                const double v = level(data.composite, level(channel[c], in[c]));
                // Clamped before scaling, because a curve may leave 0 to 1 and qRgb keeps just the
                // low eight bits of a channel. 0.5 gives 127.5, rounded to 128.
                out[c] = int(std::lround(std::clamp(v, 0.0, 1.0) * 255));
            }
            image.setPixel(x, y, qRgb(out[0], out[1], out[2]));
        }
    return QIcon(QPixmap::fromImage(image));
}

// The caller owns the one reference of the result. The type is set after the assignment, so it
// holds whatever the source curve was.
VXBezierCurve* curveCopy(const VXBezierCurve* from, int type) {
    auto* made =
        new VXBezierCurve(0, VXCoreStackBundleCurvesData::kGridSize, VXCoreStackBundleCurvesData::kSlotCount);
    if (from) *made = *from;
    made->setType(type);
    return made;
}

} // namespace

const QMap<QString, QString>& VXDefaultCurvePresets() {
    // The include expands to an initializer list: the pasted table name picks a macro that yields
    // either the name and a comma or nothing. The general macros stay defined for the next
    // function.
    static const QMap<QString, QString> map = curvePresetMap({
#define VX_COLOR_PRESET(...)
#define VX_CURVE_PRESET(table, name, ...) VX_CURVE_PRESET_##table(name)
#define VX_CURVE_PRESET_CURVES(name) name,
#define VX_CURVE_PRESET_CROSSPROCESS(name)
#define VX_POSITION_PRESET(...)
#include "VXEffectPresets.inc"
#undef VX_CURVE_PRESET_CURVES
#undef VX_CURVE_PRESET_CROSSPROCESS
    });
    return map;
}

const QMap<QString, QString>& VXCrossProcessCurvePresets() {
    // The same include with the two table macros swapped. It relies on the macros defined in the
    // function above and removes them all afterwards, so the two functions must keep their order.
    static const QMap<QString, QString> map = curvePresetMap({
#define VX_CURVE_PRESET_CURVES(name)
#define VX_CURVE_PRESET_CROSSPROCESS(name) name,
#include "VXEffectPresets.inc"
#undef VX_COLOR_PRESET
#undef VX_CURVE_PRESET
#undef VX_CURVE_PRESET_CURVES
#undef VX_CURVE_PRESET_CROSSPROCESS
#undef VX_POSITION_PRESET
    });
    return map;
}

int VXCoreStackPaneCurvesData::curvesDataTypeId() {
    static const int id = qRegisterMetaType<CurvesData>("VXCoreStackPaneCurvesData::CurvesData");
    return id;
}

VXCoreStackPaneCurvesData::CurvesData VXCoreStackPaneCurvesData::loadPreset(const QString& folder,
                                                                            const QString& key) {
    VXBezierCurve* curves[4] = {};
    VXCurvePresetLoad(folder, key, curves);
    return CurvesData{curves[0], curves[1], curves[2], curves[3]};
}

// Expects a combo without records: clear() drops stored pointers without releasing their curves.
void VXCoreStackPaneCurvesData::fillColorComboBox() {
    TessolComboBox* combo = colorComboBox();
    if (!combo) return;
    curvesDataTypeId();
    // Blocked so that filling does not look like a choice by the user; the earlier blocking state
    // is put back at the end.
    const bool blocked = combo->blockSignals(true);
    combo->clear();
    const QMap<QString, QString> list = presetList();
    const QString folder = presetFolder();
    combo->setMaxVisibleItems(int(list.size()));
    combo->setIconSize(QSize(16, 16));
    for (auto it = list.constBegin(); it != list.constEnd(); ++it) {
        // The references from loadPreset pass to the entry here; nothing is released in this loop.
        const CurvesData data = loadPreset(folder, it.key());
        combo->addItem(curveSwatch(data), it.value(), QVariant::fromValue(data));
    }
    combo->adjustMinimumViewWidth();
    combo->setCurrentIndex(combo->count() > 0 ? 0 : -1);
    combo->blockSignals(blocked);
}

VXCoreStackPaneCurvesData::CurvesData VXCoreStackPaneCurvesData::curvesDataAt(const QComboBox* combo,
                                                                              int index) {
    if (!combo || index < 0 || index >= combo->count()) return {};
    const QVariant value = combo->itemData(index, Qt::UserRole);
    const int type = curvesDataTypeId();
    if (value.userType() == type) return value.value<CurvesData>();
    if (value.canConvert(type)) return value.value<CurvesData>();
    return {};
}

int VXCoreStackPaneCurvesData::findCurvesIndex(const QComboBox* combo, const CurvesData& data) {
    // An incomplete record matches no entry, which also makes the dereferences below valid.
    if (!combo || !data.complete()) return -1;
    for (int i = 0; i < combo->count(); ++i) {
        const CurvesData item = curvesDataAt(combo, i);
        if (!item.complete()) continue;
        if (*item.composite == *data.composite && *item.red == *data.red && *item.green == *data.green &&
            *item.blue == *data.blue)
            return i;
    }
    return -1;
}

int VXCoreStackPaneCurvesData::findCurvesIndex(const CurvesData& data) const {
    return findCurvesIndex(colorComboBox(), data);
}

int VXCoreStackPaneCurvesData::clearCurvesData(QComboBox* combo) {
    if (!combo) return 0;
    for (int i = 0; i < combo->count(); ++i) {
        const CurvesData data = curvesDataAt(combo, i);
        for (VXBezierCurve* c : {data.composite, data.red, data.green, data.blue})
            if (c) c->Release();
        // Blanking the record makes a second call harmless: it finds null curves and releases
        // nothing.
        combo->setItemData(i, QVariant(), Qt::UserRole);
    }
    return combo->count();
}

void VXCoreStackPaneCurvesData::clearCurvesData() {
    clearCurvesData(colorComboBox());
}

VXCoreStackPaneCurvesData::CurvesData
VXCoreStackPaneCurvesData::curvesDataOf(const VXCoreStackBundleCurvesData* set) {
    if (!set) return {};
    return CurvesData{set->curve(0), set->curve(1), set->curve(2), set->curve(3)};
}

void VXCoreStackPaneCurvesData::applyCurvesData(const CurvesData& data, VXCoreStackBundleCurvesData* set,
                                                const std::function<void(const CurvesData&)>& toFilter) {
    if (!set) return;
    const CurvesData made{curveCopy(data.composite, 0), curveCopy(data.red, 1), curveCopy(data.green, 2),
                          curveCopy(data.blue, 3)};
    for (int t = 0; t < 4; ++t)
        set->setCurve(t, made.at(t));
    // The receiver gets the same four curves as the set. The local references end right after, so
    // a receiver that keeps a curve needs its own.
    if (toFilter) toFilter(made);
    for (int t = 0; t < 4; ++t)
        made.at(t)->Release();
}
