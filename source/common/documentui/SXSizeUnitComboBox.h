#pragma once
// The size-unit combo box of the document size dialogs: inches (1),
// centimetres (2) and pixels (3), the codes carried as item data.

#include "vx/core/VXLength.h"
#include "vx/widgets/TessolControls.h"

class SXSizeUnitComboBox : public TessolComboBoxBase {
    Q_OBJECT
public:
    enum : char { kInches = 1, kCentimeters = 2, kPixels = 3 };

    explicit SXSizeUnitComboBox(QWidget* parent = nullptr);
    // The unit of the current item.
    char sizeUnit() const;
    // The core library's length unit of a size-unit code; another code
    // counts as pixels.
    static VXLengthUnit lengthUnit(char unit);

signals:
    void sizeUnitChanged(char unit);

public slots:
    // Selects the unit's item; a code no item has changes nothing.
    void setSizeUnit(char unit);

private slots:
    void onSizeUnitIndexChanged(int index);
};
