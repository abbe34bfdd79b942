#pragma once
// The print dialog's logo watermark pane: the logo file (from the watermark
// folders, or imported), its size, inset and opacity in percent and its
// place on a 3 x 3 grid, shown at once on a thumbnail of the current photo.
// A slider being dragged redraws the thumbnail only; the change is
// announced (watermarkChanged) when it is released. Saved watermark styles
// come from a style menu; the pane is its styles manager's delegate.

#include <QSize>
#include <QString>

#include "VXStylesMgr.h"
#include "sxwatermarkpreset2.h"
#include "vx/core/VXResult.h"
#include "vx/imaging/VXImage.h"
#include "vxprintpane.h"

class QAction;
class QButtonGroup;
class QLabel;
class QToolButton;
class TessolButton;
class TessolComboBox;
class TessolHSliderEditWidget;
class TessolMenu;
class TessolPopupMenuButton;

class VXPrintPaneWatermark : public VXPrintPane, public IVXStyleMgrDelegate {
    Q_OBJECT
public:
    VXPrintPaneWatermark(QWidget* parent, VXPrintDialog* dialog);
    ~VXPrintPaneWatermark() override;

    VXResult initialize(const SXWatermarkPreset2& watermark);
    // The current photo's picture and its full pixel size; a photo with a
    // zero side gets no preview (1005) and changes nothing.
    VXResult setBaseImage(VXImageRef image, const QSize& photoSize);
    const SXWatermarkPreset2& watermark() const { return *mWatermark; }
    QWidget* createHeader() override;

    // IVXStyleMgrDelegate
    QString currentStyleID() override { return mWatermark->styleID(); }
    void setCurrentStyleID(const QString& id) override { mWatermark->setStyleID(id); }
    VXResult currentSettingsData(QByteArray* data) override;
    bool matchesSettings(const QByteArray& data) override;
    bool supportsStyles() override { return true; }
    void setStyleState(const QString& id, const QString& name, bool modified) override;
    QString defaultStyleID() override;

    // Tests reach the form here.
    QLabel* previewLabel() const { return mLabelPreview; }
    TessolComboBox* logoComboBox() const { return mLogoFileComboBox; }
    TessolHSliderEditWidget* sizeSlider() const { return mSizeSlider; }
    TessolHSliderEditWidget* insetSlider() const { return mInsetSlider; }
    TessolHSliderEditWidget* opacitySlider() const { return mOpacitySlider; }
    QToolButton* locationButton(int index) const;
    TessolPopupMenuButton* styleButton() const { return mStyleMenuPopup; }
    TessolMenu* stylesMenu() const { return mStylesMenu; }
    VXStylesMgr* stylesMgr() { return &mStylesMgr; }
    // How many times the thumbnail was recomposed.
    int previewCount() const { return mPreviewCount; }

signals:
    void watermarkChanged();

public slots:
    void onResetClicked();
    void onFileChooseButtonClicked();
    void onSizeChanged(int value);
    void onSizeChangining(int value);
    void onInsetChanged(int value);
    void onInsetChanging(int value);
    void onOpacityChanged(int value);
    void onOpacityChanging(int value);
    void onCurImageChanged(int index);
    void onButtonGroupLocationClicked(int id);
    void onAboutToShowStylesMenu();
    void onAboutToHideStylesMenu();
    void onHoveredStylesMenu(QAction* action);
    void onStyleMenuTriggered(QAction* action);
    void onOffChangedSlot(bool on) override;

private:
    void buildForm();
    VXResult fillLogoFileComboBox();
    bool loadStyle(const QString& id, SXWatermarkPreset2* target);
    void applyWatermarkToControls();
    VXResult loadWatermarkImage();
    VXResult refreshPreview();
    void dropWatermarkImage();
    void takeStyleSettings(const SXWatermarkPreset2& style);

    QSize mPreviewLabelSize;
    SXWatermarkPreset2* mWatermark = nullptr; // owned (reference-counted)
    VXImageRef mBaseImage = nullptr;
    QSize mPhotoSize;
    double mScaleX = 0;
    double mScaleY = 0;
    VXImageRef mWatermarkImage = nullptr;
    QSize mWatermarkImageSize;
    VXStylesMgr mStylesMgr;
    TessolMenu* mStylesMenu = nullptr;
    int mPreviewCount = 0;

    TessolPopupMenuButton* mStyleMenuPopup = nullptr;
    QWidget* mWidgetPreview = nullptr;
    QLabel* mLabelPreview = nullptr;
    TessolComboBox* mLogoFileComboBox = nullptr;
    TessolButton* mChooseLogoFileButton = nullptr;
    TessolHSliderEditWidget* mSizeSlider = nullptr;
    TessolHSliderEditWidget* mInsetSlider = nullptr;
    TessolHSliderEditWidget* mOpacitySlider = nullptr;
    QButtonGroup* mLocationGroup = nullptr;
    QWidget* mGroupLocation = nullptr;
};
