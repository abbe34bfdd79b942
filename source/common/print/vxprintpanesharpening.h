#pragma once
// The print dialog's sharpening pane: output sharpening on or off and its
// type, one of the factory styles of the effects module's "sharpening"
// category. The pane hands on only the chosen style's identifier; the
// print controller applies the style while it renders the pages.

#include <QString>

#include "vx/core/VXResult.h"
#include "vxprintpane.h"

class QFormLayout;
class TessolComboBox;
class TessolLabel;

class VXPrintPaneSharpening : public VXPrintPane {
    Q_OBJECT
public:
    // The default type.
    static constexpr const char* kDefaultStyleID = "f0bf4aff-ac75-4e5f-ba5c-ab3b4b6ea537";

    VXPrintPaneSharpening(QWidget* parent, VXPrintDialog* dialog);
    ~VXPrintPaneSharpening() override;

    // Fills the list with the factory styles and selects selectedID (the
    // default style when it is not listed); emits nothing.
    VXResult loadSharpeningStyles(const QString& selectedID);
    QString currentSharpeningID() const;
    QWidget* createHeader() override;
    TessolComboBox* typeComboBox() const { return mSharpeningTypeComboBox; }
    int defaultIndex() const { return mDefaultIndex; }

signals:
    void sharpeningChanged();

public slots:
    void onResetClicked();
    void onOffChangedSlot(bool on) override;

private:
    QFormLayout* mFormLayout = nullptr;
    TessolLabel* mSharpeningLabel = nullptr;
    TessolComboBox* mSharpeningTypeComboBox = nullptr;
    int mDefaultIndex = 0;
};
