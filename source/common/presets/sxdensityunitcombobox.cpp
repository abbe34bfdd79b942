#include "sxdensityunitcombobox.h"

SXDensityUnitComboBox::SXDensityUnitComboBox(QWidget* parent) : TessolComboBoxBase(parent) {
    addItem(tr("pixels/inch"), 1);
    addItem(tr("pixels/cm"), 2);
    connect(this, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &SXDensityUnitComboBox::onDensityUnitIndexChanged);
}

int SXDensityUnitComboBox::unitForRow(int row) const {
    return itemData(row).toInt();
}

void SXDensityUnitComboBox::setDensityUnit(int unit) {
    const int row = findData(unit);
    if (row >= 0) setCurrentIndex(row);
}

void SXDensityUnitComboBox::onDensityUnitIndexChanged(int row) {
    if (row >= 0) emit densityUnitChanged(char(unitForRow(row)));
}
