#include "vxcorestackpanecolordata.h"

#include <QComboBox>
#include <QPainter>
#include <QPixmap>
#include <QSignalBlocker>

#include <cmath>
#include <iterator>

#include "vx/framework/VXCoreStackNode.h"

const VXColorPreset kAntiqueColorPresets[13] = {
    {"Athens", 16, 35, {254, 247, 188}, 45, {10, 47, 50}},
    {"Berlin", 39, 52, {255, 245, 187}, 60, {21, 32, 58}},
    {"Cairo", 60, 75, {217, 201, 178}, 30, {44, 11, 3}},
    {"Delhi", 50, 80, {220, 199, 185}, 80, {54, 61, 54}},
    {"Istanbul", 60, 50, {255, 242, 224}, 20, {59, 24, 1}},
    {"Kiev", 80, 60, {209, 223, 231}, 60, {55, 42, 55}},
    {"London", 80, 68, {252, 246, 230}, 60, {26, 29, 29}},
    {"Marseille", 50, 80, {219, 205, 174}, 80, {71, 52, 13}},
    {"Moscow", 80, 68, {227, 221, 186}, 60, {12, 18, 43}},
    {"New York", 60, 60, {228, 213, 189}, 90, {39, 26, 33}},
    {"Paris", 50, 70, {249, 240, 203}, 90, {34, 27, 6}},
    {"Stockholm", 50, 8, {255, 255, 255}, 15, {0, 99, 189}},
    {"Yalta", 50, 30, {253, 253, 253}, 50, {55, 23, 13}},
};

const VXColorPreset kTonerColorPresets[30] = {
    {"None", 50, 0, {146, 148, 134}, 0, {39, 48, 51}},
    {"Antique Ambrotype", 39, 52, {255, 245, 187}, 60, {21, 32, 58}},
    {"Antique Grayed", 50, 46, {146, 148, 134}, 70, {39, 48, 51}},
    {"Antique Lavender Cream", 16, 35, {254, 202, 184}, 45, {72, 62, 78}},
    {"Antique Yellow", 60, 30, {255, 239, 46}, 15, {42, 23, 1}},
    {"Black Tea 1", 60, 25, {255, 242, 224}, 10, {59, 24, 1}},
    {"Black Tea 2", 60, 50, {255, 242, 224}, 20, {59, 24, 1}},
    {"Black Tea 3", 60, 100, {255, 242, 224}, 35, {59, 24, 1}},
    {"Coffee 1", 56, 50, {217, 201, 178}, 15, {44, 11, 3}},
    {"Coffee 2", 60, 75, {217, 201, 178}, 30, {44, 11, 3}},
    {"Coffee 3", 60, 100, {217, 201, 178}, 47, {44, 11, 3}},
    {"Copper 1", 60, 10, {255, 236, 224}, 15, {107, 0, 3}},
    {"Copper 2", 50, 20, {255, 236, 224}, 25, {107, 0, 3}},
    {"Copper 3", 50, 25, {255, 236, 224}, 40, {107, 0, 3}},
    {"Cyanotype 1", 50, 0, {255, 255, 255}, 50, {6, 23, 68}},
    {"Cyanotype 2", 50, 10, {209, 232, 255}, 100, {6, 23, 68}},
    {"Cyanotype 3", 40, 40, {209, 232, 255}, 100, {6, 23, 68}},
    {"Gold & Iron Blue", 50, 35, {202, 213, 201}, 45, {57, 56, 54}},
    {"Gold & Selenium", 45, 35, {213, 200, 184}, 45, {33, 24, 21}},
    {"Gold", 50, 35, {229, 228, 223}, 45, {44, 23, 28}},
    {"Iron Blue 1", 50, 8, {255, 255, 255}, 15, {0, 99, 189}},
    {"Iron Blue 2", 50, 6, {136, 194, 255}, 27, {0, 99, 189}},
    {"Iron Blue 3", 41, 12, {136, 194, 255}, 41, {0, 99, 189}},
    {"Iron Blue 4", 16, 35, {254, 247, 188}, 45, {10, 47, 50}},
    {"Selenium 1", 25, 0, {255, 255, 255}, 15, {38, 18, 38}},
    {"Selenium 2", 25, 0, {255, 255, 255}, 30, {38, 18, 38}},
    {"Selenium 3", 40, 0, {255, 255, 255}, 50, {38, 18, 38}},
    {"Sepia 1", 60, 5, {255, 244, 208}, 5, {182, 78, 5}},
    {"Sepia 2", 65, 10, {255, 244, 208}, 10, {182, 78, 5}},
    {"Sepia 3", 50, 10, {255, 244, 208}, 15, {182, 78, 5}},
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
    for (int i = 0; table && i < n; ++i) {
        const ColorData d = colorDataOf(table[i]);
        combo->addItem(swatchIcon(d), QString::fromUtf8(table[i].name), QVariant::fromValue(d));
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
