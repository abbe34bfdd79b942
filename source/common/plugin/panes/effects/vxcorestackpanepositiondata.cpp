/*
 * Fills a combo box with stock placements, each item carrying its record as item data, and moves
 * records between that list and a pane's bundle. Highlighting, choosing and closing the list drive
 * the edit object as begin, apply and live, then begin, apply and commit, or cancel. syncPosition
 * works the other way, from the bundle's placement to the current item. The class holds no fields
 * here: it asks positionComboBox for the list on each call, and the pane's callback does the
 * writing.
 */
#include "vxcorestackpanepositiondata.h"

#include "VXCurvePresets.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QImage>
#include <QPixmap>
#include <QSignalBlocker>

#include <algorithm>
#include <cmath>
#include <iterator>

#include "vx/widgets/TessolControls.h"
#include "vxeffectspaneedit.h"

// The included list is expanded with the colour and curve macros empty, so only position rows
// reach this array. The size is fixed at 25: a further row would not compile, and a missing one
// would leave an entry with a null name. The size in the header has to change with it.
const VXPositionPreset kPositionPresetTable[25] = {
#define VX_COLOR_PRESET(...)
#define VX_CURVE_PRESET(...)
#define VX_POSITION_PRESET(name, angle, distance, transition) {name, angle, distance, transition},
#include "VXEffectPresets.inc"
#undef VX_COLOR_PRESET
#undef VX_CURVE_PRESET
#undef VX_POSITION_PRESET
};

namespace {

// The texts the translators see; the list itself shows the names as stored.
[[maybe_unused]] const char* const kPositionPresetTexts[] = {
    QT_TRANSLATE_NOOP("VXCoreStackPanePositionData", "All"),
    QT_TRANSLATE_NOOP("VXCoreStackPanePositionData", "Bottom Half Fast"),
    QT_TRANSLATE_NOOP("VXCoreStackPanePositionData", "Bottom Half Slow"),
    QT_TRANSLATE_NOOP("VXCoreStackPanePositionData", "Bottom Third Fast"),
    QT_TRANSLATE_NOOP("VXCoreStackPanePositionData", "Bottom Third Slow"),
    QT_TRANSLATE_NOOP("VXCoreStackPanePositionData", "Bottom Two Thirds Fast"),
    QT_TRANSLATE_NOOP("VXCoreStackPanePositionData", "Bottom Two Thirds Slow"),
    QT_TRANSLATE_NOOP("VXCoreStackPanePositionData", "Left Half Fast"),
    QT_TRANSLATE_NOOP("VXCoreStackPanePositionData", "Left Half Slow"),
    QT_TRANSLATE_NOOP("VXCoreStackPanePositionData", "Left Third Fast"),
    QT_TRANSLATE_NOOP("VXCoreStackPanePositionData", "Left Third Slow"),
    QT_TRANSLATE_NOOP("VXCoreStackPanePositionData", "Left Two Thirds Fast"),
    QT_TRANSLATE_NOOP("VXCoreStackPanePositionData", "Left Two Thirds Slow"),
    QT_TRANSLATE_NOOP("VXCoreStackPanePositionData", "Right Half Fast"),
    QT_TRANSLATE_NOOP("VXCoreStackPanePositionData", "Right Half Slow"),
    QT_TRANSLATE_NOOP("VXCoreStackPanePositionData", "Right Third Fast"),
    QT_TRANSLATE_NOOP("VXCoreStackPanePositionData", "Right Third Slow"),
    QT_TRANSLATE_NOOP("VXCoreStackPanePositionData", "Right Two Thirds Fast"),
    QT_TRANSLATE_NOOP("VXCoreStackPanePositionData", "Right Two Thirds Slow"),
    QT_TRANSLATE_NOOP("VXCoreStackPanePositionData", "Top Half Fast"),
    QT_TRANSLATE_NOOP("VXCoreStackPanePositionData", "Top Half Slow"),
    QT_TRANSLATE_NOOP("VXCoreStackPanePositionData", "Top Third Fast"),
    QT_TRANSLATE_NOOP("VXCoreStackPanePositionData", "Top Third Slow"),
    QT_TRANSLATE_NOOP("VXCoreStackPanePositionData", "Top Two Thirds Fast"),
    QT_TRANSLATE_NOOP("VXCoreStackPanePositionData", "Top Two Thirds Slow"),
};

// This untranslated text is also the key that customIndex searches for, so no preset may bear the
// same name.
const QString& customText() {
    static const QString text = QStringLiteral("Custom");
    return text;
}

// Gives -1 for a null list as well as for one without the entry.
int customIndex(const QComboBox* combo) {
    for (int i = 0; combo && i < combo->count(); ++i)
        if (combo->itemText(i) == customText()) return i;
    return -1;
}

} // namespace

VXCoreStackPanePositionData::VXCoreStackPanePositionData() = default;
VXCoreStackPanePositionData::~VXCoreStackPanePositionData() = default;

// The static makes the registration happen once; later calls return the same identifier.
int VXCoreStackPanePositionData::positionDataTypeId() {
    static const int id = qRegisterMetaType<VXCoreStackPanePositionData::PositionData>(
        "VXCoreStackPanePositionData::PositionData");
    return id;
}

// The first string of a pair is the key for table and picture lookups and the text shown in the
// list; the second is only the translation.
QList<QPair<QString, QString>> VXCoreStackPanePositionData::presetList() const {
    QList<QPair<QString, QString>> list;
    for (const VXPositionPreset& p : kPositionPresetTable)
        list.append({QString::fromLatin1(p.name),
                     QCoreApplication::translate("VXCoreStackPanePositionData", p.name)});
    return list;
}

QStringList VXCoreStackPanePositionData::presetNames() const {
    QStringList names;
    for (const auto& pair : presetList())
        names << pair.first;
    return names;
}

// Hundredths become fractions, so a distance of 50 gives 0.5f. Equality is exact, so a bundle
// matches a preset only when it holds the very floats this conversion yields.
VXCoreStackPanePositionData::PositionData
VXCoreStackPanePositionData::positionDataOf(const VXPositionPreset& p) {
    return PositionData{p.angle, float(p.distance / 100.0), float(p.transition / 100.0)};
}

QIcon VXCoreStackPanePositionData::positionIcon(const PositionData& d) {
    // Each pixel's place along the direction the angle points to, -1 at the
    // far side to 1 at the near edge; the effect covers what lies beyond
    // the distance, blended over the transition's width.
    constexpr int kSize = 16;
    QImage image(kSize, kSize, QImage::Format_ARGB32);
    const double a = d.angle * M_PI / 180.0;
    const double cx = std::cos(a), cy = std::sin(a);
    // The floor keeps the division below from being by zero when the transition is 0.
    const double half = std::max(0.01, double(d.transition));
    const QColor on(52, 84, 122), off(214, 214, 210);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            // Pixel centres are mapped to -1..1 with y growing downwards, which is why 90 degrees
            // points to the bottom.
            const double px = (x + 0.5) / kSize * 2.0 - 1.0, py = (y + 0.5) / kSize * 2.0 - 1.0;
            const double s = px * cx + py * cy;
            // The ramp is centred on the distance and reaches the transition's width to either
            // side. With angle 0, distance 0 and transition 0.5, column 8 has s = 0.0625 and t =
            // 0.5625, while column 15 has s = 0.9375 and is cut to 1.
            const double t = std::clamp((s - d.distance + half) / (2.0 * half), 0.0, 1.0);
            // At a distance of -1 or less the whole picture counts as covered; the ramp alone
            // would leave the far edge partly light.
            const double w = (d.distance <= -1.0f) ? 1.0 : t;
            image.setPixelColor(x, y,
                                QColor(int(off.red() + (on.red() - off.red()) * w),
                                       int(off.green() + (on.green() - off.green()) * w),
                                       int(off.blue() + (on.blue() - off.blue()) * w)));
        }
    // The frame is drawn last, over the outermost pixels of the ramp.
    for (int i = 0; i < kSize; ++i) {
        const QColor frame(70, 70, 70);
        image.setPixelColor(i, 0, frame);
        image.setPixelColor(i, kSize - 1, frame);
        image.setPixelColor(0, i, frame);
        image.setPixelColor(kSize - 1, i, frame);
    }
    return QIcon(QPixmap::fromImage(image));
}

void VXCoreStackPanePositionData::fillPositionComboBox() {
    QComboBox* combo = positionComboBox();
    if (!combo) return;
    positionDataTypeId();
    // Clearing and adding items change the current index, which would otherwise be signalled as if
    // the user had chosen.
    const QSignalBlocker blocker(combo);
    combo->clear();
    const QList<QPair<QString, QString>> names = presetList();
    combo->setMaxVisibleItems(int(names.size()));
    combo->setIconSize(QSize(16, 16));
    const QString folder = presetFolder();
    VXEffectPresetResourcesInit();
    for (const auto& pair : names) {
        // presetList is virtual, so the record is looked up by name and not by position; a name
        // that the table lacks keeps a record of zeros.
        PositionData d;
        for (const VXPositionPreset& p : kPositionPresetTable)
            if (pair.first == QLatin1String(p.name)) d = positionDataOf(p);
        // The preset's picture of the program's resources; drawn when the
        // resource is missing or unreadable.
        const QPixmap picture = VXEffectPresetSwatch(folder, pair.first);
        const QIcon icon = picture.isNull() ? positionIcon(d) : QIcon(picture);
        combo->addItem(icon, pair.first, QVariant::fromValue(d));
    }
    // The popup is made wide enough for the longest item plus 24 pixels, even when the combo box
    // itself is narrower.
    if (QAbstractItemView* view = combo->view()) view->setMinimumWidth(view->sizeHintForColumn(0) + 24);
    combo->setCurrentIndex(combo->count() > 0 ? 0 : -1);
}

VXCoreStackPanePositionData::PositionData VXCoreStackPanePositionData::positionDataAt(const QComboBox* combo,
                                                                                      int index) {
    // A null list or an index out of range gives zeros, the same answer as an entry whose record
    // was dropped.
    if (!combo || index < 0 || index >= combo->count()) return PositionData();
    const QVariant v = combo->itemData(index);
    if (v.userType() == positionDataTypeId()) return v.value<PositionData>();
    return v.canConvert<PositionData>() ? v.value<PositionData>() : PositionData();
}

// The first match wins. Entries without a record read as zeros, so an all-zero placement matches
// the first such entry.
int VXCoreStackPanePositionData::findPositionIndex(const QComboBox* combo, const PositionData& data) {
    for (int i = 0; combo && i < combo->count(); ++i)
        if (positionDataAt(combo, i) == data) return i;
    return -1;
}

int VXCoreStackPanePositionData::findPositionIndex(const PositionData& data) const {
    return findPositionIndex(positionComboBox(), data);
}

// Only the records go; the entries, their texts and their pictures stay.
void VXCoreStackPanePositionData::clearPositionData(QComboBox* combo) {
    for (int i = 0; combo && i < combo->count(); ++i)
        combo->setItemData(i, QVariant());
}

void VXCoreStackPanePositionData::clearPositionData() {
    clearPositionData(positionComboBox());
}

// Does nothing without a list, an edit or a valid index. The callback is called unchecked, so it
// must hold a function.
void VXCoreStackPanePositionData::positionChanging(VXEffectsPaneEdit* edit, int index, const Apply& apply) {
    QComboBox* combo = positionComboBox();
    if (!combo || !edit || index < 0 || index >= combo->count()) return;
    edit->begin(); // the first highlight keeps the placement from before the list opened
    apply(positionDataAt(combo, index));
    edit->live();
}

void VXCoreStackPanePositionData::positionChanged(VXEffectsPaneEdit* edit, int index, const QString& label,
                                                  const Apply& apply) {
    QComboBox* combo = positionComboBox();
    if (!combo || !edit || index < 0 || index >= combo->count()) return;
    edit->begin(); // a keyboard choice has no highlight before it
    // The record is written before the commit, so that the entry includes it; the item's text
    // completes the entry's name.
    apply(positionDataAt(combo, index));
    edit->commit(label, combo->itemText(index));
}

void VXCoreStackPanePositionData::positionPopupHidden(VXEffectsPaneEdit* edit) {
    // Closed without a choice (a choice has already committed): the
    // previews were never a change.
    if (edit) edit->cancel();
}

// Runs outside any edit gesture, so the record written back makes no undo entry. If the placement
// equals the preset at index 3, that item becomes current and "Custom" is removed. If nothing
// matches, i is -1 and "Custom" is added or updated; a placement with a NaN always ends there.
void VXCoreStackPanePositionData::syncPosition(const PositionData& bundlePosition, const Apply& apply) {
    QComboBox* combo = positionComboBox();
    if (!combo) return;
    const QSignalBlocker blocker(combo);
    const int i = findPositionIndex(combo, bundlePosition);
    if (i != -1) {
        combo->setCurrentIndex(i);
        apply(positionDataAt(combo, i));
    }
    // The match may be the "Custom" entry itself, which then has to stay. The test for -1 comes
    // first, so itemText is asked only for a found index.
    markCustom(i == -1 || combo->itemText(i) == customText(), bundlePosition);
}

void VXCoreStackPanePositionData::markCustom(bool wanted, const PositionData& current) {
    QComboBox* combo = positionComboBox();
    if (!combo) return;
    // syncPosition already blocks the list; the inner blocker restores that state when it goes, so
    // the two can be nested.
    const QSignalBlocker blocker(combo);
    const int custom = customIndex(combo);
    if (!wanted) {
        // syncPosition has made the preset current before this point, so the removed entry is not
        // the selected one.
        if (custom != -1) combo->removeItem(custom);
        return;
    }
    if (custom == -1)
        combo->addItem(customText(), QVariant::fromValue(current));
    else
        combo->setItemData(custom, QVariant::fromValue(current));
    // The index is searched for again because the one found above is still -1 when the entry was
    // just added.
    if (combo->currentText() != customText()) combo->setCurrentIndex(customIndex(combo));
}
