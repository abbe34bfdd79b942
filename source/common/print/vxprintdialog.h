#pragma once
// The print dialog: a modal window in which the user checks and prints the
// photos of a print run. A page preview of the print controller's printer
// with page-view modes, page arrows, the page counter and a soft-proof
// switch; a column of four panes (printer, print area, watermark,
// sharpening); a filmstrip of the photos with check marks when there are
// several; Cancel, Print One and Print All. The controller does the work:
// it renders the preview pages, reacts to the panes and prints.

#include <QDateTime>
#include <QDialog>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include <functional>

#include "vx/imaging/VXImage.h"
#include "vxprintfilmstrip.h"

class QButtonGroup;
class QGraphicsView;
class QLabel;
class QPrintPreviewWidget;
class QPrinter;
class QScreen;
class QVBoxLayout;
class TessolButton;
class TessolModalBackground;
class TessolPane;
class TessolPanes;
class TessolToolButton;
class VXPrintController;
class VXPrintPanePrintArea;
class VXPrintPanePrinter;
class VXPrintPaneSharpening;
class VXPrintPaneWatermark;

class VXPrintDialog : public QDialog {
    Q_OBJECT
public:
    VXPrintDialog(VXPrintController* controller, QWidget* parent);
    ~VXPrintDialog() override;

    // Makes print runs open this dialog (VXPrintController's factory).
    static void installFactory();

    void updateForPrinterSetup();
    void updatePrintAreaForOrientation();
    void setWatermarkBaseImage(VXImageRef image, const QSize& size);
    void updateSoftProofButton();

    // Without a screen to show it on, the dialog seam is asked (kind
    // "dialog", title "Print") while the dialog is shown: a responder may
    // drive it and answers the result when it did not close it.
    int exec() override;
    void done(int result) override;
    void accept() override;

    // Parts, for the application's tests.
    QPrintPreviewWidget* preview() const { return mPreview; }
    VXPrintPanePrinter* printerPane() const { return mPrinterPane; }
    VXPrintPanePrintArea* printAreaPane() const { return mPrintAreaPane; }
    VXPrintPaneWatermark* watermarkPane() const { return mWatermarkPane; }
    VXPrintPaneSharpening* sharpeningPane() const { return mSharpeningPane; }
    VXPrintFilmstrip* filmstrip() const { return mFilmstrip; }
    VXPrintController* controller() const { return mController; }
    VXPrintFilmstripLeader* leader() const { return mLeader.get(); }
    QList<TessolPane*> paneWrappers() const { return mPaneWrappers; }
    bool isSoftProofing() const { return mSoftProof; }
    // The visible-page sets handed to the controller, in order.
    QList<QSet<int>> visiblePageReports() const { return mVisiblePageReports; }
    // The page range of the last print (0, 0: every page).
    QPair<int, int> lastPrintRange() const { return mLastPrintRange; }
    // Which button started the print.
    void setPrintOneRequested(bool one) { mPrintOne = one; }

public slots:
    void onScreenChanged(QScreen* screen);
    void onPaintRequested(QPrinter* printer);
    void onPreviewChanged();
    void onWatermarkChanged();
    void onSharpeningChanged();
    void onVisiblePagesTimeout();
    void onPrinterWatchTimeout();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void buildForm();
    void buildPanes();
    void updatePrintOneButton();
    QSet<int> visiblePages() const;

    TessolModalBackground* mModalBackground = nullptr;
    VXPrintController* mController = nullptr;
    VXPrintPanePrinter* mPrinterPane = nullptr;
    VXPrintPanePrintArea* mPrintAreaPane = nullptr;
    VXPrintPaneWatermark* mWatermarkPane = nullptr;
    VXPrintPaneSharpening* mSharpeningPane = nullptr;
    VXPrintFilmstrip* mFilmstrip = nullptr;
    std::unique_ptr<VXPrintFilmstripLeader> mLeader;
    QVBoxLayout* mPreviewLayout = nullptr;
    QPrintPreviewWidget* mPreview = nullptr;
    QPrinter* mPrinter = nullptr;
    QTimer mVisiblePagesTimer;
    // Asks the print system for its printers every few seconds while the
    // dialog is open: a printer added or removed shows without a restart.
    QTimer mPrinterWatch;
    QDateTime mLastPreviewChange;
    VXPrintMarkFunctions mMarkFunctions;
    QList<TessolPane*> mPaneWrappers;
    QList<QSet<int>> mVisiblePageReports;
    QPair<int, int> mLastPrintRange{0, 0};
    bool mPrintOne = false;
    bool mSoftProof = false;

    // The form.
    QWidget* mCoreViewWidget = nullptr;
    TessolToolButton* mPagesViewSingleButton = nullptr;
    TessolToolButton* mPagesViewFacingButton = nullptr;
    TessolToolButton* mPagesViewAllButton = nullptr;
    QButtonGroup* mPagesViewButtonGroup = nullptr;
    TessolToolButton* mSoftProofButton = nullptr;
    QLabel* mPagesLabel = nullptr;
    TessolToolButton* mPageLeftButton = nullptr;
    TessolToolButton* mPageRightButton = nullptr;
    TessolPanes* mPanes = nullptr;
    TessolButton* mCancelButton = nullptr;
    TessolButton* mPrintOneButton = nullptr;
    TessolButton* mPrintAllButton = nullptr;
    QWidget* mBottomWidget = nullptr;
    QGraphicsView* mFilmstripView = nullptr;
};
