#pragma once
// The "LUTs" pane: a colour lookup table of the colour-table extras (the
// stock categories and the user's own), chosen by category and table, more
// imported through the extras manager, and the look's contrast and
// saturation; the "Blues", "Aachen", "Campari", "Timeless" and "Branagh"
// styles and the style menu.

#include "vxcorestackpane.h"
#include "vxeffectspaneassets.h"
#include "vxeffectspaneedit.h"

class QFormLayout;
class QFrame;
class QHBoxLayout;
class TessolButton;
class TessolComboBox;
class TessolGradientSteppedHSliderEditWidget;
class TessolLabel;
class TessolToolButtonItem;

class VXCoreStackPaneColorTable : public VXCoreStackPane {
    Q_OBJECT
public:
    struct Form {
        QFormLayout* formLayout = nullptr;
        TessolToolButtonGroup* styleGroupWidget = nullptr;
        QHBoxLayout* horizontalLayout = nullptr;
        TessolToolButtonItem* bluesButton = nullptr;
        TessolToolButtonItem* aachenButton = nullptr;
        TessolToolButtonItem* compariButton = nullptr;
        TessolToolButtonItem* timelessButton = nullptr;
        TessolToolButtonItem* branaghButton = nullptr;
        TessolToolButtonItem* moreButton = nullptr;
        QFrame* line1 = nullptr;
        QWidget* lutRow = nullptr;
        QHBoxLayout* lutLayout = nullptr;
        TessolLabel* mLabel_2 = nullptr;
        TessolButton* btnImport = nullptr;
        TessolLabel* categoryLabel = nullptr;
        TessolComboBox* categoryComboBox = nullptr;
        TessolLabel* tableLabel = nullptr;
        TessolComboBox* tableComboBox = nullptr;
        QFrame* line2 = nullptr;
        TessolGradientSteppedHSliderEditWidget* contrastSlider = nullptr;
        TessolGradientSteppedHSliderEditWidget* saturationSlider = nullptr;
        void setupUi(VXCoreStackPane* pane);
        void retranslateUi(VXCoreStackPane* pane);
    };

    explicit VXCoreStackPaneColorTable(QWidget* parent = nullptr);
    VXResult setup(const VXCoreStackPaneBindInfo& info) override;
    VXResult rebind(const VXCoreStackPaneBindInfo& info) override;
    VXResult updateFromBundle() override;
    static QByteArray bindingTable();
    const Form& form() const { return *mForm; }
    VXEffectsPaneAssets& assets() { return mAssets; }

protected:
    ~VXCoreStackPaneColorTable() override;
    void setParamString(VXCoreStackPaneItemDesc* desc, const QString& value) override;

    Form* mForm = nullptr;
    VXEffectsPaneEdit mEdit{this};
    VXEffectsPaneAssets mAssets;
};
