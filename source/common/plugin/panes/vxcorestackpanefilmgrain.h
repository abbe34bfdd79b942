#pragma once
// The film-grain pane: the film whose grain is used, the grain amount and
// size, three factory styles and the style menu, bound to the bundle's
// film-grain stack item. The resize module derives its own film-grain pane
// from it and hides what it does not offer, so the form stays reachable
// under the widgets' object names.

#include "vxcorestackpane.h"

class QFrame;
class QHBoxLayout;
class QVBoxLayout;
class TessolComboBox;
class TessolHSliderEditWidget;
class TessolLabel;
class TessolToolButtonItem;

class VXCoreStackPaneFilmGrain : public VXCoreStackPane {
    Q_OBJECT
public:
    // The form: one pointer per widget and layout, named as the objects.
    struct Form {
        QVBoxLayout* verticalLayout = nullptr;
        TessolToolButtonGroup* styleGroupWidget = nullptr;
        QHBoxLayout* horizontalLayout_2 = nullptr;
        TessolToolButtonItem* subtleButton = nullptr;
        TessolToolButtonItem* moderateButton = nullptr;
        TessolToolButtonItem* strongButton = nullptr;
        TessolToolButtonItem* moreButton = nullptr;
        QFrame* line = nullptr;
        QWidget* widget = nullptr;
        QHBoxLayout* horizontalLayout = nullptr;
        TessolLabel* filmLabel = nullptr;
        TessolComboBox* filmGrainComboBox = nullptr;
        TessolHSliderEditWidget* amountSlider = nullptr;
        TessolHSliderEditWidget* sizeSlider = nullptr;
        void setupUi(VXCoreStackPane* pane);
        void retranslateUi(VXCoreStackPane* pane);
    };

    explicit VXCoreStackPaneFilmGrain(QWidget* parent = nullptr);

    VXResult setup(const VXCoreStackPaneBindInfo& info) override;
    VXResult rebind(const VXCoreStackPaneBindInfo& info) override;

    // The binding table (JSON).
    static QByteArray bindingTable();
    const Form& form() const { return *mForm; }

protected:
    ~VXCoreStackPaneFilmGrain() override;
    // Set-up with another table (tests show a faulty one is refused).
    VXResult setupWithTable(const VXCoreStackPaneBindInfo& info, const QByteArray& table);

    Form* mForm = nullptr;
};
