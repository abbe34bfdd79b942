#pragma once
// The print dialog's printer pane: print to the printer or to a PDF file,
// the printer set-up, the printer, page size, orientation, copies,
// resolution, colour profile and rendering intent. It keeps no settings of
// its own: every change goes to the print controller at once, and
// restoreSettings brings every control back in line with the controller.

#include <QMap>
#include <QPageSize>
#include <QPrinterInfo>
#include <QString>

#include "vx/widgets/TessolPanes.h"

class QAbstractButton;
class QButtonGroup;
class QPrinter;
class TessolButton;
class TessolComboBox;
class TessolToolButton;
class VXPrintController;

class VXPrintPanePrinter : public TessolPaneControlsWidget {
    Q_OBJECT
public:
    static constexpr int kMinResolution = 72;
    static constexpr int kMaxResolution = 1440;

    VXPrintPanePrinter(VXPrintController* controller, QWidget* parent);
    ~VXPrintPanePrinter() override;

    void restoreSettings();
    // The printer list again after the print system's printers changed
    // (kept on the controller's printer); without any printer only the PDF
    // file mode is offered.
    void refreshPrinters();
    void updatePageSizeComboBox(const QPrinterInfo& info);
    void updateResolutionComboBox();
    // The resolution list's entries as numbers, in list order.
    QList<int> listedResolutions() const;
    QWidget* widget(const char* objectName) const;

signals:
    // The page turned between portrait and landscape.
    void orientationChanged(bool portrait);
    // Another printer profile (or none) was chosen.
    void colorProfileChanged();

public slots:
    void onPrinterChanged(int index);
    void onPageSizeChanged(int index);
    void onResolutionChanged(int index);
    void onResolutionEditTextChanged(const QString& text);
    void onPrintOrPrintFileButtonClicked(QAbstractButton* button);
    void onOrientationButtonClicked(QAbstractButton* button);
    void onSetupButtonClicked();
    void onColorProfileChanged(int index);
    void onPrintIntentChanged(int index);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildForm();
    void fillPrinterComboBox();
    void updatePrintModeButtons();
    void fillCopiesComboBox();
    void fillProfileComboBox();
    void applyCopiesText(const QString& text);
    void logSupportedResolutions(const QList<int>& resolutions);

    bool mFirstShow = true;
    VXPrintController* mController = nullptr;
    QPrinter* mPrinter = nullptr;
    QPrinterInfo mPrinterInfo;
    QMap<QString, QPrinterInfo> mPrinterInfos;
    QMap<QString, QPageSize> mPageSizes;
    QMap<QString, QPageSize> mCustomPageSizes;

    TessolToolButton* mPrintButton = nullptr;
    TessolToolButton* mPrintFileButton = nullptr;
    QButtonGroup* mPrintModeButtonGroup = nullptr;
    TessolButton* mSetupButton = nullptr;
    TessolComboBox* mPrinterComboBox = nullptr;
    TessolComboBox* mPageSizeComboBox = nullptr;
    TessolToolButton* mPortraitButton = nullptr;
    TessolToolButton* mLandscapeButton = nullptr;
    QButtonGroup* mOrientationButtonGroup = nullptr;
    TessolComboBox* mCopiesComboBox = nullptr;
    TessolComboBox* mResolutionComboBox = nullptr;
    TessolComboBox* mProfileComboBox = nullptr;
    TessolComboBox* mIntentComboBox = nullptr;
};
