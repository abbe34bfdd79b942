/*
 * Offers the two density units as rows whose item data is the unit code, so lookups and signals
 * work with codes and not with row numbers.
 */
#include "SXDensityUnitComboBox.h"

SXDensityUnitComboBox::SXDensityUnitComboBox(QWidget* parent) : TessolComboBoxBase(parent) {
    addItem(tr("pixels/inch"), int(kPerInch));
    addItem(tr("pixels/cm"), int(kPerCentimeter));
    // Connected after the rows are added: the first row becoming current is not reported as a
    // change.
    connect(this, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &SXDensityUnitComboBox::onDensityUnitIndexChanged);
}

char SXDensityUnitComboBox::unit() const {
    return char(currentData(Qt::UserRole).toInt());
}

char SXDensityUnitComboBox::unitForRow(int row) const {
    return row >= 0 && row < count() ? char(itemData(row, Qt::UserRole).toInt()) : char(0);
}

void SXDensityUnitComboBox::setDensityUnit(char unit) {
    const int index = findData(int(unit), Qt::UserRole);
    if (index >= 0) setCurrentIndex(index);
}

void SXDensityUnitComboBox::onDensityUnitIndexChanged(int index) {
    // Qt reports -1 when no row is current.
    if (index >= 0) emit densityUnitChanged(unitForRow(index));
}

#include "moc_SXDensityUnitComboBox.cpp"
