/*
 * Fills the combo box with three units, each item's data being its unit code, so selecting and
 * reading go by code and not by row or translated text.
 */
#include "SXSizeUnitComboBox.h"

SXSizeUnitComboBox::SXSizeUnitComboBox(QWidget* parent) : TessolComboBoxBase(parent) {
    addItem(tr("inches"), int(kInches));
    addItem(tr("cm"), int(kCentimeters));
    addItem(tr("pixels"), int(kPixels));
    // Connected after the items are in: the first addItem moves the current index from -1 to 0,
    // which would otherwise reach the slot.
    connect(this, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &SXSizeUnitComboBox::onSizeUnitIndexChanged);
}

char SXSizeUnitComboBox::sizeUnit() const {
    return char(currentData(Qt::UserRole).toInt());
}

VXLengthUnit SXSizeUnitComboBox::lengthUnit(char unit) {
    switch (unit) {
    case kInches:
        return VXLengthUnit::kInches;
    case kCentimeters:
        return VXLengthUnit::kCentimeters;
    default:
        return VXLengthUnit::kPixels;
    }
}

void SXSizeUnitComboBox::setSizeUnit(char unit) {
    const int index = findData(int(unit), Qt::UserRole);
    if (index >= 0) setCurrentIndex(index);
}

void SXSizeUnitComboBox::onSizeUnitIndexChanged(int index) {
    if (index >= 0) emit sizeUnitChanged(char(itemData(index, Qt::UserRole).toInt()));
}

#include "moc_SXSizeUnitComboBox.cpp"
