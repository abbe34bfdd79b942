#pragma once
// The "Details" pane of the Develop persona: two methods of noise reduction
// and sharpening. "Classic" edits the raw item of the colour-tone bundle
// (luminance and colour noise with their detail, the method's version, hot
// pixels, sharpening amount and threshold); the AI method edits the AI
// noise-reduction bundle of the stack (VXCoreStackBundleDenoiseAI).
//
// Choosing the AI method analyses the photo (under the shared progress, which
// may cancel it: the photo then stays as it was) and starts an adjust
// session: document actions are off (module mode 3), the pane's changes go
// on an undo stack of their own (the module's undo-stack override), and
// "Apply" turns the whole session into one PCUndoCmdDenoiseAI on the
// module's stack, with the details bundle as its second bundle. Going back
// to "Classic" records one entry that removes the AI result. Picking
// "Classic" while its luminance and colour amounts are both 0 gives them
// the amounts the photo's measured noise asks for, as one entry of its own
// (none for a clean photo); amounts already set stay. Reset puts
// back both bundles' settings as one undo entry. GUI thread only.

#include <functional>

#include "vxcorestackpane.h"

class PCUndoCmdDenoiseAI;
class QButtonGroup;
class QStackedWidget;
class VXCoreStackBundleColorTone;
class VXCoreStackBundleDenoiseAI;
class QFormLayout;
class QHBoxLayout;
class QVBoxLayout;
class TessolButton;
class TessolCheckBox;
class TessolComboBox;
class TessolHSliderEditWidget;
class TessolLabel;

class VXCoreStackPaneDetails : public VXCoreStackPane {
    Q_OBJECT
public:
    struct Form {
        QVBoxLayout* detailsPaneLayout = nullptr;
        QWidget* noiseMethodWidget = nullptr;
        TessolButton* lowNoiseButton = nullptr;
        TessolButton* highNoiseButton = nullptr;
        QButtonGroup* noiseMethodButtonGroup = nullptr;
        QWidget* lowNoiseWidget = nullptr;
        QFormLayout* formLayout = nullptr;
        TessolLabel* mLabelNoise = nullptr;
        TessolLabel* versionLabel = nullptr;
        TessolComboBox* versionComboBox = nullptr;
        TessolHSliderEditWidget* lumaNoiseSlider = nullptr;
        TessolHSliderEditWidget* lumaNoiseRadiusSlider = nullptr;
        TessolHSliderEditWidget* chromaNoiseSlider = nullptr;
        TessolHSliderEditWidget* chromaNoiseRadiusSlider = nullptr;
        TessolCheckBox* cbRemoveHotPixels = nullptr;
        TessolLabel* mLabel = nullptr;
        TessolHSliderEditWidget* sharpnessSlider = nullptr;
        TessolHSliderEditWidget* thresholdSlider = nullptr;
        QStackedWidget* noiseMethodStackedWidget = nullptr;
        QWidget* highNoiseWidget = nullptr;
        TessolButton* aiDenoiseAdjust = nullptr;
        QWidget* aiDenoiseControls = nullptr;
        TessolLabel* mLabelNoise_2 = nullptr;
        TessolButton* aiDenoiseAuto = nullptr;
        TessolHSliderEditWidget* aiDenoiseLumaSlider = nullptr;
        TessolHSliderEditWidget* aiDenoiseDetailSlider = nullptr;
        TessolHSliderEditWidget* aiDenoiseColorSlider = nullptr;
        QWidget* aiDenoiseWarning = nullptr;
        TessolLabel* aiDenoiseWarningIcon = nullptr;
        TessolLabel* mLabel_6 = nullptr;
        TessolLabel* mLabel_2 = nullptr;
        TessolHSliderEditWidget* pgAmountSlider = nullptr;
        TessolHSliderEditWidget* pgDetailSlider = nullptr;
        TessolHSliderEditWidget* pgThresholdSlider = nullptr;
        void setupUi(VXCoreStackPane* pane);
        void retranslateUi(VXCoreStackPane* pane);
    };

    explicit VXCoreStackPaneDetails(QWidget* parent = nullptr);

    VXResult setup(const VXCoreStackPaneBindInfo& info) override;
    VXResult rebind(const VXCoreStackPaneBindInfo& info) override;
    VXResult updateFromBundle() override;
    void unbind() override;
    bool isBoundTo(const VXCoreStackBundle* bundle) const override;
    bool supportsBlending() const override { return false; }
    bool supportsOpacity() const override { return false; }
    // The adjust session's own stack while it runs, else the module's.
    KMFUndoStack* undoStack() const override;
    // The settings from before a change; a bundle waiting switched off is
    // switched on by the change.
    void createInfoUndo(CFMutableDictionaryRef* outInfo) override;
    static QByteArray bindingTable();
    // The AI noise-reduction bundle's table.
    static QByteArray denoiseBindingTable();
    // The raw item's keys the pane edits.
    static QList<QByteArray> ownKeys();
    const Form& form() const { return *mForm; }
    VXCoreStackBundleDenoiseAI* denoiseBundle() const { return mDenoise; }
    // Whether an adjust session runs.
    bool adjusting() const { return mAdjustMode; }
    // Where the pane reads the keyboard's modifiers (tests give their own;
    // empty: the keyboard's).
    using ModifierSource = std::function<Qt::KeyboardModifiers()>;
    static void setModifierSource(ModifierSource source);

public slots:
    // "Adjust" starts the AI method; while adjusting the button says "Apply".
    void onDenoiseAdjustClicked();
    // Automatic luminance on or off (one undo entry).
    void onDenoiseAutoClicked();
    // 0 the classic method, 1 the AI method.
    void onDenoiseMethodClicked(int id);
    void onResetClicked() override;
    // While a slider moves: Alt held shows the view of what the slider
    // acts on (the luminance, the colour or the edges) instead of the photo.
    void sliderValueChanging(VXCoreStackPaneItemDesc* desc);
    // The slider let go: the view ends and the photo is shown again.
    void onSliderReleased();

protected:
    ~VXCoreStackPaneDetails() override;
    void itemValueChanging(VXCoreStackPaneItemDesc* desc) override;
    void beginChange(VXCoreStackPaneItemDesc* desc) override;
    void commitChange(VXCoreStackPaneItemDesc* desc) override;
    void didChangeItem(VXCoreStackPaneItemDesc* desc) override;

private:
    // The bundle whose stack item the control edits.
    VXCoreStackBundle* bundleOf(const VXCoreStackPaneItemDesc* desc) const;
    void findDenoiseBundle();
    // Binds the AI table to the AI bundle (once; later to the bundle found anew).
    VXResult bindDenoise();
    void startAIDenoise();
    void finishAIDenoiseAdjust();
    void switchToClassicDenoise();
    // The classic method picked with no amounts of its own: the amounts the
    // photo's measured noise asks for, as one undoable step (none for a
    // clean photo).
    void applyClassicNoiseDefault();
    void setDenoiseAdjustMode(bool on);
    void ensureDenoiseUndo();
    void commitDenoiseUndo();
    // Ends the adjust session without a record (its stack and override go).
    void dropAdjustStack();
    void showMethodPage(int page);
    // The noise-reduction product: a photo never noise-reduced is reduced
    // as it opens (the analysis's automatic amounts), and the controls of
    // a reduction that is on stay editable without an adjust session.
    void reduceNoiseOnOpenLater();
    void reduceNoiseOnOpen();
    bool editableWithoutSession() const;

    Form* mForm = nullptr;
    VXCoreStackBundleColorTone* mToneBundle = nullptr;
    VXCoreStackBundleDenoiseAI* mDenoise = nullptr;
    PCUndoCmdDenoiseAI* mPendingDenoiseUndo = nullptr; // owned until pushed
    KMFUndoStack* mAdjustUndo = nullptr;               // owned
    bool mAdjustMode = false;
    bool mSavedLumaValid = false;
    bool mOpenReductionPending = false;
    // The stack the waiting reduction is for, held until it runs: a photo
    // changed in the strip closes its stack before the queued reduction
    // comes, and the pane may still point at it then.
    VXCoreStackCtrlr* mOpenReductionStack = nullptr; // one reference
    float mSavedLuma = 1.0f;
};
