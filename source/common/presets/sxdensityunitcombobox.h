#pragma once
// The unit of a resolution in the new-document and canvas-size dialogs:
// pixels per inch (code 1) or pixels per centimetre (code 2).

#include "vx/widgets/TessolControls.h"

class SXDensityUnitComboBox : public TessolComboBoxBase {
    Q_OBJECT
public:
    explicit SXDensityUnitComboBox(QWidget* parent = nullptr);

    int unit() const { return unitForRow(currentIndex()); }
    // 1 for row 0, 2 for row 1 (the rows' item data).
    int unitForRow(int row) const;

signals:
    void densityUnitChanged(char unit);

public slots:
    // Selects the row of the code; any other code changes nothing.
    void setDensityUnit(int unit);
    void onDensityUnitIndexChanged(int row);
};
