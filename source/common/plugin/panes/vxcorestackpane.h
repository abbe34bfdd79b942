#pragma once
// The base of every settings pane: a collapsible pane body bound to one
// bundle of a module's edit stack. It binds the body's controls to the
// bundle's parameters through a declarative JSON table (one item descriptor
// per control), writes every movement into the bundle at once inside a live
// update and turns each finished change into exactly one undo command on the
// module's undo stack, offers the bundle class's styles, and builds the
// masking and blending options area and the header accessories.
//
// A pane is reference counted (the pane controller holds one reference) and
// is a widget: whoever releases the last reference deletes it, so a holder
// takes it out of any wrapper first. GUI thread only; no locks.

#include <QMap>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "vx/core/CBaseCore.h"
#include "vx/core/VXResult.h"
#include "vx/corefoundation/CFBase.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/widgets/TessolPanes.h"
#include "VXCoreStyleDialogs.h"
#include "vx/widgets/TessolToolButtonGroup.h"
#include "vxcorestackpanebindinfo.h"
#include "vxcorestackpaneitemdesc.h"

class IVXModuleCtrlr;
class IVXModuleToolCtrlr;
class KMFAssetCollection;
class KMFAssetMgr;
class KMFUndoStack;
class QAction;
class QComboBox;
class QJsonObject;
class QLabel;
class QMenu;
class QPixmap;
class QShowEvent;
class QWidget;
class TessolToolButton;
class TessolToolButtonGroup;
class VXCoreStackBundle;
class VXCoreStackCmdBundleChange;
class VXCoreStackCtrlr;
class VXCoreStackGroup;
class VXCoreStackItem;
class VXCoreStackMaskGroup;
class VXCoreStackOptionsWidget;
class VXNDPresetWrapper;
class VXNDService;

// Identifiers of the style menu's three commands.
inline constexpr const char* kVXStyleMenuUpdateCommand = "update_style_menu_command";
inline constexpr const char* kVXStyleMenuSaveCommand = "save_style_menu_command";
inline constexpr const char* kVXStyleMenuDeleteCommand = "delete_style_menu_command";

class VXCoreStackPane : public TessolPaneControlsWidget, public CBaseCore, public VXCoreStyleSource {
    Q_OBJECT
public:
    explicit VXCoreStackPane(QWidget* parent = nullptr);

    // --- Binding and life cycle ---
    virtual VXResult setup(const VXCoreStackPaneBindInfo& info);
    virtual VXResult rebind(const VXCoreStackPaneBindInfo& info);
    virtual VXResult updateFromBundle();
    virtual void unbind();
    virtual QWidget* createMaskHeaderWidget();
    virtual QWidget* createBlendHeaderWidget();
    virtual bool isBoundTo(const VXCoreStackBundle* bundle) const { return bundle && bundle == mBundle; }
    virtual void updateHeaderThumbnail();

    // Binds the controls a JSON table names to the stack items of `provider`
    // (the pane's bundle). 1005 for text that is not a JSON array, 1016 for
    // an entry that names an unknown item type, stack item, key, widget,
    // label or range, or a control of the wrong class; the entries before a
    // failing one stay bound.
    VXResult parseBindingJson(VXCoreStackBundle* provider, const QByteArray& json);
    VXCoreStackPaneItemDesc* itemDescForWidget(const QObject* widget) const;
    // The descriptor whose widget has that object name (case-sensitive).
    VXCoreStackPaneItemDesc* itemDescNamed(const QString& name) const;
    VXCoreStackPaneItemDesc* itemDescForKey(const VXCoreStackItem* item, CFStringRef key) const;
    int itemDescCount() const { return mItems.size(); }
    // Points every descriptor at the stack item of the same name in `provider`.
    void rebindItems(VXCoreStackBundle* provider);

    void notifyStackChanged(bool markAllDirty);
    void setSelected(bool selected);
    bool isSelected() const { return mSelected; }
    QSize headerThumbnailSize() const;
    virtual QSize optionsWidgetSize() const;
    void zoomPreviewToFit();
    QWidget* optionsBlendModeComboBox() const;
    QWidget* optionsOpacitySlider() const;
    VXCoreStackOptionsWidget* optionsWidget() const { return mOptionsWidget; }

    // --- Capabilities ---
    virtual bool supportsMasking() const { return false; }
    // Blending, blend mode and opacity: the header has its blending
    // accessory when any answers true (the blend button itself needs
    // supportsBlending and a bundle with blending options); a pane that
    // answers false to supportsOpacity offers no opacity row.
    virtual bool supportsBlending() const { return true; }
    virtual bool supportsBlendMode() const { return true; }
    virtual bool supportsOpacity() const { return true; }
    virtual bool hasResetButton() const { return true; }
    virtual bool hasRemoveButton() const { return true; }

    // --- Accessors ---
    virtual KMFUndoStack* undoStack() const { return mUndoStack; }
    VXCoreStackBundle* bundle() const { return mBundle; }
    VXCoreStackGroup* group() const { return mGroup; }
    VXCoreStackCtrlr* stackCtrlr() const { return mStackCtrlr; }
    IVXModuleCtrlr* host() const { return mHost; }
    const QString& bundleClassID() const { return mBundleClassID; }
    bool bundleFixed() const { return mFixed; }
    int32_t sortOrder() const { return mSortOrder; }
    bool isMoveable() const { return mMoveable; }
    bool liveUpdateActive() const { return mLiveUpdateActive; }
    bool styleModified() const { return mStyleModified; }
    const QString& categoryType() const { return mCategoryType; }
    const QString& pluginID() const { return mPluginID; }
    TessolToolButton* resetButton() const { return mResetButton.data(); }
    TessolToolButton* removeButton() const { return mRemoveButton.data(); }
    TessolToolButton* blendButton() const { return mBlendButton.data(); }
    TessolToolButton* maskButton() const { return mMaskButton.data(); }
    QLabel* headerThumbnail() const { return mHeaderThumbnail.data(); }
    TessolToolButtonGroup* styleButtonGroup() const { return mStyleButtonGroup; }
    bool onOffRecordsUndo() const { return mOnOffRecordsUndo; }
    void setOnOffRecordsUndo(bool on) { mOnOffRecordsUndo = on; }

    // --- Change flow building blocks ---
    virtual void beginLiveUpdate();
    virtual bool endLiveUpdate();
    virtual void beginChange(VXCoreStackPaneItemDesc* desc);
    virtual void commitChange(VXCoreStackPaneItemDesc* desc);
    // The commit of a change (the item holds its settings from before) as
    // `cmd` (taken; the bundle it names holds the settings now) pushed on
    // `stack` (null: the change stays made, unrecorded).
    void commitChangeWith(VXCoreStackPaneItemDesc* desc, VXCoreStackCmdBundleChange* cmd,
                          KMFUndoStack* stack);
    virtual void createInfoUndo(CFMutableDictionaryRef* outInfo);
    virtual void setParamString(VXCoreStackPaneItemDesc* desc, const QString& value);
    virtual void setParamInt(VXCoreStackPaneItemDesc* desc, int value);
    virtual void applyComboIndex(QComboBox* combo, int index);
    virtual void commitComboChange(QComboBox* combo);
    virtual void updateBlendingWidget(VXCoreStackPaneItemDesc* desc);

    // --- Styles ---
    virtual TessolToolButtonMenu styleList();
    void populateStyleMenu(QMenu* menu);
    // Shows the bundle's current style: the base selects its button in the
    // style group, marked when the bundle no longer matches it; a pane that
    // shows its style otherwise overrides it (and may make it a slot).
    virtual void onUpdateSelectedStyle(const QString& styleID, const QString& styleName, bool modified);
    void selectStyleButton(const QString& styleID, const QString& styleName, bool modified) {
        onUpdateSelectedStyle(styleID, styleName, modified);
    }
    // The style's settings (the caller releases them), or null.
    virtual CFMutableDictionaryRef applyPreset(VXNDPresetWrapper* style);
    // The bundle's current settings as style data (the caller releases it).
    QByteArray styleSettingsData();
    VXNDPresetWrapper* styleWithID(const QString& styleID);
    // The first style of the pane's category with that name (case ignored)
    // and factory mark, one reference for the caller; null when none.
    VXNDPresetWrapper* findStylePreset(const QString& name, bool factory) override;
    VXNDPresetWrapper* styleWithName(const QString& name, bool factory) {
        return findStylePreset(name, factory);
    }
    void collectStyleNames(QMap<QString, QString>& userStyles,
                           QMap<QString, QString>& factoryStyles) override;
    // Saves a new user style of the bundle's settings; null (logged) when it
    // could not be saved. The caller releases it.
    VXNDPresetWrapper* createUserStyle(const QString& name, const QByteArray& data);

    // --- Masking ---
    // Gives the bundle a mask when it takes one and has none; while the pane
    // is visible, selects the tool of its group through the module's emitter
    // (the adjustment tool for local adjustments, else the mask brush).
    void ensureMaskAndSelectTool(VXCoreStackBundle* bundle);
    virtual void updatePasteMaskEnabled();
    virtual void setPreviewPixmap(const QPixmap& pixmap);
    virtual void buildMaskingAndBlendingOptions();

    // --- Asset lists ---
    // The film list: "None", then the films, in a combo holding at most one
    // entry; a combo with more stays unchanged.
    void fillAssetComboBox(QComboBox* combo);
    // Asset collections of the module's asset manager: 1026 (logged) and
    // nothing changed without a manager or a collection.
    VXResult loadBorderCategoryCombo(QComboBox* combo);
    VXResult loadLutCategoryCombo(QComboBox* combo);
    VXResult loadSkyCategoryCombo(QComboBox* combo);
    VXResult loadSunFlareCategoryCombo(QComboBox* combo);
    VXResult loadTextureCategoryCombo(QComboBox* combo);
    VXResult loadBorderItemCombo(const QString& category, bool user, QComboBox* combo);
    VXResult loadLutItemCombo(const QString& category, bool user, QComboBox* combo);
    VXResult loadSkyItemCombo(const QString& category, bool user, QComboBox* combo);
    VXResult loadSunFlareItemCombo(const QString& category, bool user, QComboBox* combo);
    VXResult loadTextureItemCombo(const QString& category, bool user, QComboBox* combo);
    VXResult reloadBorderAssets(QString& category, QString& item, bool& user);
    VXResult reloadLutAssets(QString& category, QString& item, bool& user);
    VXResult reloadSkyAssets(QString& category, QString& item, bool& user);
    VXResult reloadSunFlareAssets(QString& category, QString& item, bool& user);
    VXResult reloadTextureAssets(QString& category, QString& item, bool& user);
    // The same under the names the effect panes use.
    VXResult loadAssetCombo(const QString& category, bool user, QComboBox* combo) {
        return loadTextureItemCombo(category, user, combo);
    }
    VXResult loadSunFlareCombo(const QString& category, bool user, QComboBox* combo) {
        return loadSunFlareItemCombo(category, user, combo);
    }
    VXResult resolveTextureAsset(QString& category, QString& item, bool& user) {
        return reloadTextureAssets(category, item, user);
    }
    VXResult loadSkyCombo(const QString& category, bool user, QComboBox* combo) {
        return loadSkyItemCombo(category, user, combo);
    }
    VXResult resolveSkyAsset(QString& category, QString& item, bool& user) {
        return reloadSkyAssets(category, item, user);
    }

    // --- Stepped slider values ---
    // Positions min, min + step ... max; 1005 (slider unchanged) for a step
    // that is not above zero or a max not above min.
    VXResult buildSteppedValues(QWidget* slider, float min, float max, double step);
    // `steps` positions between each pair of breakpoints, then the last; 1005
    // (slider unchanged) for fewer than two breakpoints or no steps.
    VXResult buildSteppedValuesFromBreakpoints(QWidget* slider, const QList<int>& breakpoints, int steps);

signals:
    void modelChanged(VXCoreStackPaneItemDesc* desc);

public slots:
    virtual void onLabelHoldReleased();
    virtual void slider_valueChanged(int value);
    virtual void slider_valueChanging(int value);
    virtual void checkbox_StateChanged(int state);
    virtual void onDeleteClicked();
    virtual void onResetClicked();
    virtual void onLabelDoubleClicked();
    virtual void onBlendingOptionsResetButtonClicked();
    virtual void onBlendingOptionsRangeDropperClicked(bool checked);
    virtual void onBlendingOptionsRangeDropperChanging(const QColor& color);
    virtual void onBlendingOptionsRangeDropperChanged(const QColor& color);
    virtual void onBlendingOptionsRangeDropperClear();
    virtual void onMaskingOptionsRangeDropperClicked(bool checked);
    virtual void onMaskingOptionsRangeDropperChanging(const QColor& color);
    virtual void onMaskingOptionsRangeDropperChanged(const QColor& color);
    virtual void onMaskingOptionsRangeDropperClear();
    virtual void onStyleUpdateButtonTextIfModified(VXCoreStackPaneItemDesc* desc = nullptr);

    void slider_valueChangedDouble(double value);
    void slider_valueChangingDouble(double value);
    void comboBoxCurrentIndexChanged(int index);
    void comboBoxHighlighted(int index);
    void comboBoxHidePopup();
    void blendModeChanging(int mode);
    void blendModeChanged(int mode);
    void onOffChangedSlot(bool on);
    void onLabelHoldPressed();
    // The user edited the header name.
    void onHeaderNameChanged(const QString& name);

    // Styles.
    void onStyleChanging(const QString& styleID);
    void onStyleChanged(const QString& styleID);
    void onStyleChangedWithLabel(const QString& styleID, const QString& label);
    bool onStyleMenuTriggeredWithName(QAction* action, const QString& name);
    void onStyleMenuTriggered(QAction* action);
    void onStyleMenuDismissed(const QString& styleID = QString());
    // Answers a style menu button's request for its entries.
    void groupButtonCreateMenu(TessolToolButtonMenu* entries);

    // Masking.
    void onMaskingOptionsDensitySliderChanging(int value);
    void onMaskingOptionsDensitySliderChanged(int value);
    void onMaskingOptionsFeatherSliderChanging(int value);
    void onMaskingOptionsFeatherSliderChanged(int value);
    void onMaskingOptionsLevelsSliderChanging(int value);
    void onMaskingOptionsLevelsSliderChanged(int value);
    void onMaskingOptionsLevelsLowerValueChanging(int value);
    void onMaskingOptionsLevelsLowerValueChanged(int value);
    void onMaskingOptionsLevelsUpperValueChanging(int value);
    void onMaskingOptionsLevelsUpperValueChanged(int value);
    void onMaskingOptionsWindowLowerValueChanging(int value);
    void onMaskingOptionsWindowLowerValueChanged(int value);
    void onMaskingOptionsWindowUpperValueChanging(int value);
    void onMaskingOptionsWindowUpperValueChanged(int value);
    void onMaskingOptionsColorRangeSliderChanging(int value);
    void onMaskingOptionsColorRangeSliderChanged(int value);
    void onMaskingOptionsDensityLabelDoubleClicked();
    void onMaskingOptionsFeatherLabelDoubleClicked();
    void onMaskingOptionsLevelsLabelDoubleClicked();
    void onMaskingOptionsWindowLabelDoubleClicked();
    void onMaskingOptionsColorRangeLabelDoubleClicked();
    void onMaskingOptionsDensityLabelHoldPressed();
    void onMaskingOptionsFeatherLabelHoldPressed();
    void onMaskingOptionsLevelsLabelHoldPressed();
    void onMaskingOptionsWindowLabelHoldPressed();
    void onMaskingOptionsColorRangeLabelHoldPressed();
    void onMaskingOptionsColorRangeCheckBoxChanged(int state);
    void onMaskingOptionsColorRangePickerChanging(const QColor& color);
    void onMaskingOptionsColorRangePickerChanged(const QColor& color);
    void onMaskingOptionsColorRangeChanging(const QColor& color);
    void onMaskingOptionsColorRangeChanged(const QColor& color);
    void onMaskingOptionsInvertButtonClicked();
    void onMaskingOptionsLumenButtonClicked();
    void onMaskingOptionsResetButtonClicked();
    void onMaskingOptionsViewButtonClicked();
    void onMaskingOptionsCopyButtonClicked();
    void onMaskingOptionsPasteButtonClicked();
    void onMaskingContextMenu(const QPoint& globalPos);
    void onMaskingOrBlendingOptionsClicked();

public:
    // The menu a right click on the masking options opens (the module's
    // Mask menu; null when it offers none): this pane's filter is made the
    // target first, so its entries act on this filter. Borrowed.
    QMenu* maskingMenu();

protected:
    ~VXCoreStackPane() override;
    void showEvent(QShowEvent* event) override;

    // Hooks, empty in the base.
    virtual void itemValueChanging(VXCoreStackPaneItemDesc* desc) { (void)desc; }
    void sliderValueChanging(VXCoreStackPaneItemDesc* desc) { itemValueChanging(desc); }
    virtual void didChangeItem(VXCoreStackPaneItemDesc* desc) { (void)desc; }
    virtual void comboPopupHidden() {}
    virtual void checkboxChanged(VXCoreStackPaneItemDesc* desc, bool checked) {
        (void)desc;
        (void)checked;
    }
    virtual void bundleDidChange(VXCoreStackBundle* bundle) { (void)bundle; }

    bool firstShow() const { return mFirstShow; }
    VXCoreStackCmdBundleChange* newChangeCommand() const;
    // Shows one parameter in its control, signals blocked.
    void showItemValue(VXCoreStackPaneItemDesc* desc);
    void writeComboValue(VXCoreStackPaneItemDesc* desc, QComboBox* combo, int index);
    // The descriptor of the sending control, or null (an unbound sender).
    VXCoreStackPaneItemDesc* senderDesc() const;
    VXCoreStackPaneItemDesc* descForLabel(const QObject* label) const;
    VXResult bindEntry(VXCoreStackBundle* provider, const QJsonObject& entry, QList<QWidget*>& tabOrder);

private:
    friend class VXCoreStackPaneMaskOps;
    void setBundle(VXCoreStackBundle* bundle);
    VXResult ensureStyleCategory(const QString& categoryName, const QString& categoryType);
    void bindStyleButtons();
    void releaseAssetCollections();
    void releaseStyleService();
    void makeHeaderButtons();
    VXResult loadCategoryCombo(int kind, QComboBox* combo);
    VXResult loadItemCombo(int kind, const QString& category, bool user, QComboBox* combo);
    VXResult reloadAssets(int kind, QString& category, QString& item, bool& user);
    void applyStyleDictionary(CFDictionaryRef dict);
    void runSaveStyle();
    void runUpdateStyle();
    void runDeleteStyle();
    void connectDropper(bool blending);
    void disconnectDropper(bool blending);
    void applyBlendingColor(const QColor& color);

    // Masking internals.
    VXCoreStackMaskGroup* maskGroupForEdit();
    void openPendingMaskChange(VXCoreStackMaskGroup* group);
    void pushPendingMaskChange(VXCoreStackMaskGroup* group, const QString& text);
    void finishMaskChange();
    void maskLive(const std::function<void(struct VXCoreStackPaneMaskValues&)>& write);
    void maskFinal(bool handle, const std::function<void(struct VXCoreStackPaneMaskValues&)>& write,
                   const std::function<QString(const struct VXCoreStackPaneMaskValues&)>& text);
    void maskLabelReset(bool hold, const std::function<void(struct VXCoreStackPaneMaskValues&)>& write,
                        const QString& text);
    void maskCommand(void (IVXModuleCtrlr::*op)());

    bool mFirstShow = true;
    QMap<QObject*, VXCoreStackPaneItemDesc*> mItems;
    KMFAssetCollection* mAssets[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};
    KMFUndoStack* mUndoStack = nullptr;
    VXCoreStackCmdBundleChange* mPendingChange = nullptr;
    // The mask the last style laid, as it was laid: a style without a mask
    // takes it away while nobody changed it since.
    CFRef<CFMutableDictionaryRef> mStyleMask;
    VXCoreStackCtrlr* mStackCtrlr = nullptr;
    VXCoreStackBundle* mBundle = nullptr; // one reference
    VXCoreStackGroup* mGroup = nullptr;
    // The header accessories live in the wrapper's header once shown, and
    // go with it.
    QPointer<QLabel> mHeaderThumbnail;
    QPointer<TessolToolButton> mMaskButton;
    QPointer<TessolToolButton> mBlendButton;
    VXCoreStackOptionsWidget* mOptionsWidget = nullptr;
    QPointer<TessolToolButton> mResetButton;
    bool mResetConnected = false;
    QPointer<TessolToolButton> mRemoveButton;
    TessolToolButtonGroup* mStyleButtonGroup = nullptr;
    VXNDService* mStyleService = nullptr; // one reference
    bool mMarkAllDirty = false;
    int32_t mSortOrder = 0;
    QString mCategoryType;
    QString mCategoryName;
    bool mMoveable = false;
    bool mStyleModified = false;
    bool mLiveUpdateActive = false;
    QString mPluginID;
    KMFAssetMgr* mAssetMgr = nullptr;
    IVXModuleCtrlr* mHost = nullptr;
    IVXModuleToolCtrlr* mToolCtrlr = nullptr;
    QPointer<QObject> mEmitter;
    QString mBundleClassID;
    bool mFixed = false;
    bool mSelected = false;
    bool mOnOffRecordsUndo = true;
    VXCoreStackCmdBundleChange* mPendingMaskChange = nullptr;
    VXCoreStackCmdBundleChange* mLabelHoldCommand = nullptr;
    VXCoreStackCmdBundleChange* mPendingRangeChange = nullptr;
    QList<QMetaObject::Connection> mDropperConnections[2];
};
