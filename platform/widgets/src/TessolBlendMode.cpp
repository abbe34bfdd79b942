/*
 * Holds the one list of blend modes and the combo box and menu built from it. A negative mode in
 * the list marks a separator, and both widgets attach the mode number to their entries, so lookups
 * go by that data and not by position. Hovering is reported as blendModeChanging and a choice as
 * blendModeChanged, while setBlendMode() on either widget changes the selection without sending
 * those signals.
 */
#include "vx/widgets/TessolBlendMode.h"

#include <QAbstractItemView>
#include <QActionGroup>
#include <QCoreApplication>
#include <QStandardItemModel>

#include "vx/document/VXLayer.h"

// The order here is the order on screen. QT_TRANSLATE_NOOP only marks the names for extraction;
// the translation happens on each call, in the language then installed. The widgets call this
// once, in their constructors, and keep the texts they got.
QList<QPair<int, QString>> VXWidgetsBlendModes() {
    static const struct {
        // The number stored as the entry's data, or -1 with a null name for a separator.
        int mode;
        const char* name;
    } kModes[] = {
        {kVXBlendNormal, QT_TRANSLATE_NOOP("TessolBlendMode", "Normal")},
        {-1, nullptr},
        {kVXBlendDarken, QT_TRANSLATE_NOOP("TessolBlendMode", "Darken")},
        {kVXBlendMultiply, QT_TRANSLATE_NOOP("TessolBlendMode", "Multiply")},
        {kVXBlendColorBurn, QT_TRANSLATE_NOOP("TessolBlendMode", "Color Burn")},
        {kVXBlendLinearBurn, QT_TRANSLATE_NOOP("TessolBlendMode", "Linear Burn")},
        {-1, nullptr},
        {kVXBlendLighten, QT_TRANSLATE_NOOP("TessolBlendMode", "Lighten")},
        {kVXBlendScreen, QT_TRANSLATE_NOOP("TessolBlendMode", "Screen")},
        {kVXBlendColorDodge, QT_TRANSLATE_NOOP("TessolBlendMode", "Color Dodge")},
        {kVXBlendLinearDodge, QT_TRANSLATE_NOOP("TessolBlendMode", "Linear Dodge")},
        {-1, nullptr},
        {kVXBlendOverlay, QT_TRANSLATE_NOOP("TessolBlendMode", "Overlay")},
        {kVXBlendSoftLight, QT_TRANSLATE_NOOP("TessolBlendMode", "Soft Light")},
        {kVXBlendHardLight, QT_TRANSLATE_NOOP("TessolBlendMode", "Hard Light")},
        {kVXBlendVividLight, QT_TRANSLATE_NOOP("TessolBlendMode", "Vivid Light")},
        {kVXBlendLinearLight, QT_TRANSLATE_NOOP("TessolBlendMode", "Linear Light")},
        {kVXBlendPinLight, QT_TRANSLATE_NOOP("TessolBlendMode", "Pin Light")},
        {-1, nullptr},
        {kVXBlendDifference, QT_TRANSLATE_NOOP("TessolBlendMode", "Difference")},
        {kVXBlendExclusion, QT_TRANSLATE_NOOP("TessolBlendMode", "Exclusion")},
        {-1, nullptr},
        {kVXBlendHue, QT_TRANSLATE_NOOP("TessolBlendMode", "Hue")},
        {kVXBlendSaturation, QT_TRANSLATE_NOOP("TessolBlendMode", "Saturation")},
        {kVXBlendColor, QT_TRANSLATE_NOOP("TessolBlendMode", "Color")},
        {kVXBlendLuminosity, QT_TRANSLATE_NOOP("TessolBlendMode", "Luminosity")},
    };
    QList<QPair<int, QString>> out;
    for (const auto& m : kModes)
        out.append({m.mode, m.name ? QCoreApplication::translate("TessolBlendMode", m.name) : QString()});
    return out;
}

// Gives an empty string for a negative mode, such as a separator's -1, and for a mode the list
// does not have.
QString VXWidgetsBlendModeName(int mode) {
    if (mode < 0) return QString();
    for (const auto& m : VXWidgetsBlendModes())
        if (m.first == mode) return m.second;
    return QString();
}

TessolBlendModeComboBox::TessolBlendModeComboBox(QWidget* parent) : TessolComboBoxBase(parent) {
    for (const auto& m : VXWidgetsBlendModes()) {
        // A separator takes up an index of its own: Normal is 0, the first separator 1 and Darken
        // 2. Hence the use of findData() and itemData() in place of list positions.
        if (m.first < 0)
            insertSeparator(count());
        else
            addItem(m.second, m.first);
    }
    setCurrentIndexAndBlockSignals(findData(kVXBlendNormal));
    connect(this, &TessolComboBoxBase::valueChanging, this, [this](int index) {
        // Separator rows and index -1 have no data, which gives an invalid QVariant and no signal.
        const QVariant mode = itemData(index);
        if (mode.isValid()) emit blendModeChanging(mode.toInt());
    });
    connect(this, &TessolComboBoxBase::valueChanged, this, [this](int index) {
        const QVariant mode = itemData(index);
        if (mode.isValid()) emit blendModeChanged(mode.toInt());
    });
}

// With no current entry the answer is Normal, not an error value.
int TessolBlendModeComboBox::blendMode() const {
    const QVariant mode = currentData();
    return mode.isValid() ? mode.toInt() : kVXBlendNormal;
}

// A mode that is negative or not in the list returns false and leaves the selection as it was.
bool TessolBlendModeComboBox::setBlendMode(int mode) {
    const int index = mode < 0 ? -1 : findData(mode);
    if (index < 0) return false;
    setCurrentIndexAndBlockSignals(index);
    return true;
}

TessolBlendModeMenu::TessolBlendModeMenu(QWidget* parent) : TessolMenu(parent) {
    // An action group is exclusive by default, so checking one mode unchecks the one before.
    // setBlendMode() relies on this.
    auto* group = new QActionGroup(this);
    for (const auto& m : VXWidgetsBlendModes()) {
        if (m.first < 0) {
            addSeparator();
            continue;
        }
        QAction* a = addAction(m.second);
        a->setData(m.first);
        a->setCheckable(true);
        a->setChecked(m.first == mMode);
        group->addAction(a);
    }
    connect(this, &QMenu::hovered, this, [this](QAction* a) {
        if (a && a->data().isValid()) emit blendModeChanging(a->data().toInt());
    });
    connect(this, &QMenu::triggered, this, [this](QAction* a) {
        if (!a || !a->data().isValid()) return;
        // Stored before the signal goes out, so a slot that looks at the menu already finds the
        // new mode.
        mMode = a->data().toInt();
        emit blendModeChanged(mMode);
    });
    connect(this, &TessolMenu::menuDismissed, this, &TessolBlendModeMenu::blendModeMenuDismissed);
}

// setChecked() does not fire triggered, so blendModeChanged stays quiet here. For an unknown mode
// the check mark and mMode are left alone and false is returned.
bool TessolBlendModeMenu::setBlendMode(int mode) {
    for (QAction* a : actions())
        if (a->data().isValid() && a->data().toInt() == mode) {
            a->setChecked(true);
            mMode = mode;
            return true;
        }
    return false;
}

#include "vx/widgets/moc_TessolBlendMode.cpp"
