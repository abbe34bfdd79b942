#pragma once
// The resolution-unit combo box of the document size dialogs: pixels per
// inch (1) and pixels per centimetre (2), the document library's density
// unit codes carried as item data.

#include "vx/widgets/TessolControls.h"

class SXDensityUnitComboBox : public TessolComboBoxBase {
    Q_OBJECT
public:
    enum : char { kPerInch = 1, kPerCentimeter = 2 };

    explicit SXDensityUnitComboBox(QWidget* parent = nullptr);
    // The unit of the current row.
    char unit() const;
    // The unit of a row (0 for a row that does not exist).
    char unitForRow(int row) const;

signals:
    void densityUnitChanged(char unit);

public slots:
    // Selects the unit's row; a code no row has changes nothing.
    void setDensityUnit(char unit);

private slots:
    void onDensityUnitIndexChanged(int index);
};
