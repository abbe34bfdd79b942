#pragma once
// The "Lens Correction" pane of the Develop persona: the lens the photo was
// taken with, a lens profile picked by maker and lens from the lens
// database (or "Auto": the photo's own lens again), and manual corrections
// (distortion, colour fringe, vignette amount and midpoint) on the
// lens-correction bundle. The bundle every photo has waits switched off
// until the pane's first change. Each pick is one undo entry (a maker, then
// a lens: two). GUI thread only.

#include <QString>
#include <QStringList>

#include "vxcorestackpane.h"

class QAction;
class QFormLayout;
class QFrame;
class QHBoxLayout;
class TessolAdvancedWidget;
class TessolButton;
class TessolComboBox;
class TessolLabel;
class TessolMenu;
class TessolPopupMenuButton;
class TessolSteppedHSliderEditWidget;
class VXCoreStackBundleChildLensCorrection;
struct VXLumoraLensQuery;

class VXCoreStackPaneLensCorrection : public VXCoreStackPane {
    Q_OBJECT
public:
    struct Form {
        QFormLayout* formLayout = nullptr;
        QWidget* widget_4 = nullptr;
        TessolLabel* lensInfoLabel = nullptr;
        TessolLabel* lensInfoLineEdit = nullptr;
        QWidget* widget_3 = nullptr;
        TessolLabel* styleLabel = nullptr;
        TessolPopupMenuButton* styleMenuPopup = nullptr;
        QFrame* line1 = nullptr;
        QWidget* lensProfileWidget = nullptr;
        TessolLabel* lensProfileGroupLabel = nullptr;
        TessolButton* autoButton = nullptr;
        QWidget* widget = nullptr;
        TessolLabel* makeLabel = nullptr;
        TessolComboBox* makeComboBox = nullptr;
        QWidget* widget_2 = nullptr;
        TessolLabel* lensLabel = nullptr;
        TessolComboBox* lensComboBox = nullptr;
        TessolAdvancedWidget* manualAdvWidget = nullptr;
        QWidget* manualWidget = nullptr;
        TessolSteppedHSliderEditWidget* distortionSlider = nullptr;
        QFrame* line2 = nullptr;
        TessolLabel* colorFringeGroupLabel = nullptr;
        TessolSteppedHSliderEditWidget* purpleSlider = nullptr;
        TessolSteppedHSliderEditWidget* greenSlider = nullptr;
        QFrame* line3 = nullptr;
        TessolLabel* fallOffGroupLabel = nullptr;
        TessolSteppedHSliderEditWidget* amountSlider = nullptr;
        TessolSteppedHSliderEditWidget* midpointSlider = nullptr;
        void setupUi(VXCoreStackPane* pane);
        void retranslateUi(VXCoreStackPane* pane);
    };

    explicit VXCoreStackPaneLensCorrection(QWidget* parent = nullptr);

    VXResult setup(const VXCoreStackPaneBindInfo& info) override;
    VXResult rebind(const VXCoreStackPaneBindInfo& info) override;
    VXResult updateFromBundle() override;
    bool supportsBlending() const override { return false; }
    bool supportsOpacity() const override { return false; }
    // The settings from before a change; a bundle waiting switched off is
    // switched on by the change.
    void createInfoUndo(CFMutableDictionaryRef* outInfo) override;
    void onUpdateSelectedStyle(const QString& styleID, const QString& styleName, bool modified) override;

    static QByteArray bindingTable();
    // "No Info" for an empty result; the model alone when it starts with
    // the maker (same case), else maker, a space and model.
    static QString lensInfoText(const QString& maker, const QString& model);
    // The models in the order the combo lists them, a repeat of the one
    // before left out.
    static QStringList sortedModels(const QStringList& models);
    const Form& form() const { return *mForm; }
    VXCoreStackBundleChildLensCorrection* lensBundle() const;
    // The bundle's lens maker, or the camera make when the bundle names a
    // lens model without a maker.
    QString effectiveLensMaker() const;

public slots:
    void onResetClicked() override;
    void onLensMakerChanged(const QString& maker);
    void onLensModelChanged(const QString& maker, const QString& model);
    void onManualAdvWidgetExpanded(bool expanded);
    void onAboutToShowStylesMenu();
    void onAboutToHideStylesMenu();
    void onTriggeredStylesMenu(QAction* action);

protected:
    ~VXCoreStackPaneLensCorrection() override;
    void showEvent(QShowEvent* event) override;
    // The lens text follows the width of its label (elided at the right).
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showLensInfo();
    void fillMakers();
    void fillLensModels(const QString& maker);
    void syncLensCombos();
    void updateManualExpansion();
    void refreshLensInfo();
    void setStyleButtonText(const QString& name);
    // The photo's lens as the stack read it from the metadata; false
    // without one.
    bool readLensData(VXLumoraLensQuery* lens) const;

    Form* mForm = nullptr;
    TessolMenu* mStyleMenu = nullptr;
    bool mFirstShow = true;
    QString mStyleName;
    QString mLensInfo;
};
