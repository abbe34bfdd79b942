#pragma once
// The size-unit combo box of the document size dialogs: inches (1),
// centimetres (2) and pixels (3), the codes carried as item data.

#include "vx/widgets/TessolControls.h"

class SXSizeUnitComboBox : public TessolComboBoxBase {
    Q_OBJECT
public:
    enum : char { kInches = 1, kCentimeters = 2, kPixels = 3 };

    explicit SXSizeUnitComboBox(QWidget* parent = nullptr);
    // The unit of the current item.
    char sizeUnit() const;

signals:
    void sizeUnitChanged(char unit);

public slots:
    // Selects the unit's item; a code no item has changes nothing.
    void setSizeUnit(char unit);

private slots:
    void onSizeUnitIndexChanged(int index);
};
