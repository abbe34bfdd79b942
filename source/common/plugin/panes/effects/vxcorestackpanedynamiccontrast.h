/*
 * Declares a pane that adds a form, a binding table and a setup override to its base class, with
 * no slots of its own. The constructor fills the form, and setup binds it through the table.
 */
#pragma once
// The "Dynamic Contrast" pane: small, medium and large contrast, the tone
// (highlights, shadows, whites, blacks) and vibrance, with the "Natural",
// "Surreal" and "Soft" styles and the style menu; all bound through the
// binding table.

#include "vxcorestackpane.h"

// Forward declarations are enough here, since the form holds nothing but pointers.
class QFormLayout;
class QFrame;
class QHBoxLayout;
class TessolGradientHSliderEditWidget;
class TessolGradientSteppedHSliderEditWidget;
class TessolHSliderEditWidget;
class TessolLabel;
class TessolToolButtonItem;

class VXCoreStackPaneDynamicContrast : public VXCoreStackPane {
    Q_OBJECT
public:
    // The pointers are null until setupUi has run. They do not own the widgets, which belong to
    // the pane through Qt's parent chain.
    struct Form {
        QFormLayout* formLayout = nullptr;
        TessolToolButtonGroup* styleGroupWidget = nullptr;
        QHBoxLayout* horizontalLayout = nullptr;
        TessolToolButtonItem* naturalButton = nullptr;
        TessolToolButtonItem* surrealButton = nullptr;
        TessolToolButtonItem* grungeButton = nullptr; // applies "Soft"
        TessolToolButtonItem* moreButton = nullptr;
        QFrame* line1 = nullptr;
        QFrame* line2 = nullptr;
        QFrame* line3 = nullptr;
        TessolLabel* dynamicContrastLabel = nullptr;
        TessolLabel* toneLabel = nullptr;
        TessolHSliderEditWidget* mediumSlider = nullptr;
        TessolHSliderEditWidget* smallSlider = nullptr;
        TessolHSliderEditWidget* largeSlider = nullptr;
        TessolGradientHSliderEditWidget* highlightsSlider = nullptr;
        TessolGradientSteppedHSliderEditWidget* whitesSlider = nullptr;
        TessolGradientHSliderEditWidget* shadowsSlider = nullptr;
        TessolGradientSteppedHSliderEditWidget* blacksSlider = nullptr;
        TessolGradientHSliderEditWidget* vibranceSlider = nullptr;
        void setupUi(VXCoreStackPane* pane);
        void retranslateUi(VXCoreStackPane* pane);
    };

    explicit VXCoreStackPaneDynamicContrast(QWidget* parent = nullptr);
    VXResult setup(const VXCoreStackPaneBindInfo& info) override;
    // Static, so the table can be read without creating a pane.
    static QByteArray bindingTable();
    const Form& form() const { return *mForm; }

protected:
    ~VXCoreStackPaneDynamicContrast() override;

    // Owned by the pane: created in the constructor, deleted in the destructor and valid for
    // form() in between.
    Form* mForm = nullptr;
};
