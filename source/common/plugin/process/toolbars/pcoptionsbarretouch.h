#pragma once
// The option bars of the retouching brushes: the retouch brush and the
// clone stamp (one PCOptionsBarRetouch each, tool indices 16 and 25), the
// Erasko eraser (size only, index 17) and the healing brush (its own
// controls, index 26, which also drive the selected heal of the tool).
// Sizes, feathers and opacities are the palette's per-tool parameters; a
// value shown from outside is shown only while the bar's tool is current.
//
// GUI thread only.

#include <QList>
#include <QMetaObject>

#include "SXToolCtrlr2.h"
#include "pctooloptionsbar.h"
#include "vx/widgets/TessolToolOptionsBars.h"

class QShortcut;
class TessolComboBox;

class PCOptionsBarRetouch : public TessolRetouchBrushOptionsBar, public SXToolOptionsBarHooks {
    Q_OBJECT
public:
    PCOptionsBarRetouch(IVXModuleCtrlr* moduleCtrlr, QWidget* parent = nullptr);
    ~PCOptionsBarRetouch() override;
    void setToolIndex(int32_t index) { mToolIndex = index; }
    int32_t toolIndex() const { return mToolIndex; }
    void configureBrushSizes(int minimum, int maximum, int size, int feather, int opacity);
    void orderIn() override;
    void orderOut() override { mLinks.cutEmitter(this); }
    void leaveModule() override { mLinks.leaveModule(this); }

public slots:
    void updateToolSizeSlider(int value);
    void updateToolFeatherSlider(int value);
    void updateToolOpacitySlider(int value);
    void updateBrushSize();
    void updateBrushFeather();
    void updateBrushOpacity();
    void onBrushSizeChanged(int value);
    void onBrushSizeWacomStateChanged(int state);
    void onBrushFeatherChanged(int value);
    void onBrushOpacityChanged(int value);

protected:
    void showEvent(QShowEvent* event) override;

private:
    PCBarLinks mLinks;
    int32_t mToolIndex = 16;
};

class PCOptionsBarErasko : public TessolRetouchBrushOptionsBar, public SXToolOptionsBarHooks {
    Q_OBJECT
public:
    PCOptionsBarErasko(IVXModuleCtrlr* moduleCtrlr, QWidget* parent = nullptr);
    ~PCOptionsBarErasko() override;
    int32_t toolIndex() const { return 17; }
    void configureBrushSizes(int size);
    void orderIn() override;
    void orderOut() override { mLinks.cutEmitter(this); }
    void leaveModule() override { mLinks.leaveModule(this); }

public slots:
    void updateToolSizeSlider(int value);
    void updateBrushSize();
    void onBrushSizeChanged(int value);
    void onBrushSizeWacomStateChanged(int state);

protected:
    void showEvent(QShowEvent* event) override;

private:
    PCBarLinks mLinks;
};

class PCOptionsBarRetouchHeal : public TessolToolOptionsBar, public SXToolOptionsBarHooks {
    Q_OBJECT
public:
    PCOptionsBarRetouchHeal(IVXModuleCtrlr* moduleCtrlr, QWidget* parent = nullptr);
    ~PCOptionsBarRetouchHeal() override;
    int32_t toolIndex() const { return 26; }
    void configureBrushSizes(int minimum, int maximum, int size, int feather, int opacity);
    void setToolCtrlr(KMFToolCtrlrBase* tool) { mTool = tool; }
    KMFToolCtrlrBase* toolCtrlr() const { return mTool; }
    void setHealModeIndex(int index);
    int healModeIndex() const;
    void setFeatherValue(int value);
    void setOpacityValue(int value);
    void updateFeatherIfCurrent(int value);
    void updateOpacityIfCurrent(int value);
    void setDeleteEnabled(bool enabled);
    void updateControls() override;
    void orderIn() override;
    void orderOut() override;
    void leaveModule() override {
        orderOut();
        mLinks.leaveModule(this);
        mTool = nullptr;
    }
    // The overlay shortcut exists only between orderIn and orderOut.
    QShortcut* overlayShortcut() const { return mShortcuts.isEmpty() ? nullptr : mShortcuts.first(); }

public slots:
    void updateToolSizeSlider(int value);

protected:
    void showEvent(QShowEvent* event) override;

private slots:
    void refreshFromTool() { updateControls(); }

private:
    PCBarLinks mLinks;
    KMFToolCtrlrBase* mTool = nullptr;
    QList<QMetaObject::Connection> mConnections;
    QList<QShortcut*> mShortcuts;
    TessolBrushSizePopupSliderEditWidget* mSize;
    TessolCheckBox* mSizeWacom;
    TessolPopupSliderEditWidget* mFeather;
    TessolPopupSliderEditWidget* mOpacity;
    TessolComboBox* mHealMode;
    TessolComboBox* mOverlay;
    TessolButton* mDelete;
    TessolButton* mDone;
};
