#pragma once
// The print dialog's "Print Area" pane: quick style buttons (Fit, Fill,
// 8 x 10, Contact, 5 x 7, 4 x 5, Custom) and a "More" style menu, and under
// the "Custom" expander the mode, the size (type, width, height, unit),
// rotate-to-fit, one photo per page and fitting of a single photo, or the
// columns and caption of a contact sheet. Every change goes into the print
// controller's print-area settings at once. The pane is the delegate of its
// own styles manager ("printarea"): a quick button shows "*" while the
// settings differ from its stored style.

#include <QMap>
#include <QSizeF>
#include <QString>

#include "VXStylesMgr.h"
#include "vx/widgets/TessolPanes.h"
#include "vxprintareapreset.h"

class QAbstractButton;
class QAction;
class QButtonGroup;
class QFrame;
class QPrinter;
class QWidget;
class TessolCheckBox;
class TessolComboBox;
class TessolDisclosureButton;
class TessolDoubleLineEdit;
class TessolHSliderEditWidget;
class TessolLabel;
class TessolToolButton;
class TessolToolButtonGroup;
class TessolToolButtonItem;
class VXPrintController;

class VXPrintPanePrintArea : public TessolPaneControlsWidget, public IVXStyleMgrDelegate {
    Q_OBJECT
public:
    VXPrintPanePrintArea(VXPrintController* controller, QWidget* parent);
    ~VXPrintPanePrintArea() override;

    void swapWidthAndHeight();
    void refresh();
    void applyPreset(const VXPrintAreaPreset& preset);
    QSizeF pageSizeInUnit(int unit) const;
    QSizeF typedSizeInInches() const;
    QSizeF printableSize(int unit) const;

    // IVXStyleMgrDelegate
    QString currentStyleID() override { return mPreset.styleID; }
    void setCurrentStyleID(const QString& id) override { mPreset.styleID = id; }
    VXResult currentSettingsData(QByteArray* data) override;
    bool matchesSettings(const QByteArray& data) override;
    bool supportsStyles() override { return true; }
    void setStyleState(const QString& id, const QString& name, bool modified) override;
    QString defaultStyleID() override;

    // The form's widgets, by object name.
    QWidget* widget(const char* objectName) const;
    TessolToolButtonItem* styleButton(const QString& text) const;
    VXStylesMgr* stylesMgr() { return &mStylesMgr; }
    const VXPrintAreaPreset& preset() const { return mPreset; }
    bool isCustomExpanded() const { return mCustomExpanded; }
    void setCustomExpanded(bool expanded);

signals:
    void stylePresetChanged();

public slots:
    void onCustomAdvWidgetExpanded(bool expanded);
    void onModeButtonClicked(QAbstractButton* button);
    void onSizeChanged(int index);
    void onSwapWidthAndHeightButtonClicked(bool checked);
    void onWidthOrHeightTextChanged(const QString& text);
    void onSizeUnitsChanged(int index);
    void onFittingChanged(int index);
    void onCheckBoxChanged(bool checked);
    void onAboutToShowStylesMenu();
    void onStyleMenuTriggered(QAction* action);
    void onStyleChanged(const QString& id);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildForm();
    void setupStyles();
    void updateFromController();
    void applyToController();
    void updatePresetFromController();
    void updateSizeTypeFromFields();
    void updateSizeFields(bool fromSizeType);
    void updateSizeLabels();
    void updateSectionVisibility(bool singleChecked);
    // A field's number; false for letters or an empty field.
    static bool fieldValue(const TessolDoubleLineEdit* edit, double* value);
    static void setFieldValue(TessolDoubleLineEdit* edit, double value, double maximum);

    bool mFirstShow = true;
    VXPrintController* mController = nullptr;
    QPrinter* mPrinter = nullptr;
    VXStylesMgr mStylesMgr;
    QMap<QString, TessolToolButtonItem*> mStyleButtons;
    VXPrintAreaPreset mPreset;
    int mCurrentUnit = 0;
    bool mCustomExpanded = false;

    TessolToolButtonGroup* mStyleGroup = nullptr;
    TessolToolButtonItem* mFitButton = nullptr;
    TessolToolButtonItem* mFillButton = nullptr;
    TessolToolButtonItem* mEightByTenButton = nullptr;
    TessolToolButtonItem* mContactButton = nullptr;
    TessolToolButtonItem* mFiveBySevenButton = nullptr;
    TessolToolButtonItem* mFourByFiveButton = nullptr;
    TessolToolButtonItem* mCustomButton = nullptr;
    TessolToolButtonItem* mMoreButton = nullptr;
    TessolDisclosureButton* mCustomAdvanced = nullptr;
    QWidget* mCustomButtonsWidget = nullptr;
    QWidget* mCustomSingleWidget = nullptr;
    QWidget* mCustomContactWidget = nullptr;
    TessolToolButton* mSingleModeButton = nullptr;
    TessolToolButton* mContactModeButton = nullptr;
    QButtonGroup* mModeButtonGroup = nullptr;
    TessolComboBox* mSizeComboBox = nullptr;
    TessolDoubleLineEdit* mWidthLineEdit = nullptr;
    TessolDoubleLineEdit* mHeightLineEdit = nullptr;
    TessolToolButton* mSwapButton = nullptr;
    TessolComboBox* mUnitsComboBox = nullptr;
    TessolCheckBox* mRotateToFitCheckBox = nullptr;
    TessolCheckBox* mPhotoPerPageCheckBox = nullptr;
    TessolComboBox* mFittingComboBox = nullptr;
    TessolHSliderEditWidget* mColumnsSlider = nullptr;
    TessolCheckBox* mFilenameCheckBox = nullptr;
};
