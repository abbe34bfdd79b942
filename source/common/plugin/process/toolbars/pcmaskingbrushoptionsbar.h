#pragma once
// The option bar shared by the adjustment, masking and portrait brushes
// (palette indices 1, 3 and 34). Whatever it shows or sets belongs to the
// palette's current tool: size, feather, opacity, flow, angle, spacing,
// pen pressure, mode and custom tip per tool, and the palette-wide smart
// brush. It also offers invert and reset of the mask, the custom tips of
// the brush collection and a menu of saved brush styles.
//
// A saved style is one JSON object (keys "mode", "size", "feather",
// "opacity", "flow", "angle", "brush_user", "brush_category",
// "brush_name", "spacing_enabled", "spacing", "pressure_size",
// "pressure_opacity", "smart_enablerd", "smart_transition",
// "smart_threshold"; all optional). Styles come from the preset store and
// from preset packages, so they are outside input: a custom tip is looked
// up only among the collection's items by category and name, values go
// through the palette's clamps, values of the wrong type or not finite are
// ignored, and text that is no JSON object changes nothing.
//
// GUI thread only.

#include <QByteArray>
#include <QIcon>
#include <QString>
#include <QVariant>

#include "SXToolCtrlr2.h"
#include "VXStylesMgr.h"
#include "pctooloptionsbar.h"
#include "vx/widgets/TessolToolOptionsBars.h"

class QAction;
class QWidgetAction;
class TessolMenu;
class VXAssetTreeView;
class VXAssetTreeViewModel;

// What a brush bar answers besides its controls.
class IVXBrushToolOptionsBar {
public:
    virtual ~IVXBrushToolOptionsBar() = default;
    virtual void setBrushModeAndBlockSignals(TessolBrushMode mode) = 0;
};

class PCMaskingBrushOptionsBar : public TessolMaskingBrushOptionsBar,
                                 public IVXBrushToolOptionsBar,
                                 public IVXStyleMgrDelegate,
                                 public SXToolOptionsBarHooks {
    Q_OBJECT
public:
    static constexpr const char* kDefaultStyleId = "fb82ada5-573c-4655-aac7-5a5eed7489ef";

    PCMaskingBrushOptionsBar(IVXModuleCtrlr* moduleCtrlr, QWidget* parent = nullptr);
    ~PCMaskingBrushOptionsBar() override;

    void updateControls() override;
    void setupBrushSizes() override;
    // 0, or 1005 (logged) when the data is no JSON object; nothing changes then.
    VXResult applyBrushStyle(const QByteArray& data);
    void setBrushModeAndBlockSignals(TessolBrushMode mode) override {
        TessolMaskingBrushOptionsBar::setBrushModeAndBlockSignals(mode);
    }

    // IVXStyleMgrDelegate
    QString currentStyleID() override { return mStyleId; }
    void setCurrentStyleID(const QString& id) override { mStyleId = id; }
    VXResult currentSettingsData(QByteArray* data) override;
    bool matchesSettings(const QByteArray& data) override;
    bool supportsStyles() override { return true; }
    void setStyleState(const QString& id, const QString& name, bool modified) override;
    QString defaultStyleID() override { return QString::fromLatin1(kDefaultStyleId); }

    VXStylesMgr* stylesMgr() const { return mStyles; }
    TessolMenu* stylesMenu() const { return mStylesMenu; }
    QMenu* customBrushMenu() const { return mCustomMenu; }
    // The drop-down's picker of custom tips (its first row the round brush).
    VXAssetTreeView* customBrushView() const { return mCustomView; }

signals:
    void brushStyleChanged();

public slots:
    void onBrushModeChanged(TessolBrushMode mode);
    void onCustomBrushAssetsChanged();
    void onBrushSizeChanged(int value);
    void onBrushFeatherChanged(int value);
    void onBrushOpacityChanged(int value);
    void onBrushFlowChanged(int value);
    void onBrushAngleChanged(int value);
    void onBrushSpacingEnabledChanged(int state);
    void onBrushSpacingChanged(int value);
    void onBrushSizeWacomStateChanged(int state);
    void onSmartBrushStateChanged(int state);
    void onSmartBrushTransitionChanged(int value);
    void onSmartBrushThresholdChanged(int value);
    void onEraseModeStateChanged(int state);
    void onBrushOpacityWacomStateChanged(int state);
    void onInvertClicked();
    void onRevertClicked();
    void onCustomBrushIsUserChanged(bool user);
    void onCustomBrushCategoryChanged(const QString& category);
    void onCustomBrushNameChanged(const QString& name);
    void onCustomBrushChanged(const QString& category, bool user, const QString& name, const QIcon& icon,
                              const QVariant& data);
    void updateBrushSize();
    void updateBrushFeather();
    void updateBrushOpacity();
    void updateBrushFlow();
    void updateBrushAngle();
    void updateBrushSpacing();
    void updateBrushMode();
    void updateSmartBrushState();
    void updateSmartBrushTransition();
    void updateSmartBrushThreshold();
    void updateWacomStates();
    void onAboutToShowStylesMenu();
    void onAboutToHideStylesMenu() {}
    void onHoveredStylesMenu(QAction*) {}
    void onStyleMenuTriggered(QAction* action);
    void orderIn() override;
    void orderOut() override;
    void leaveModule() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    int32_t current() const;

    PCBarLinks mLinks;
    QIcon mDefaultIcon;
    VXStylesMgr* mStyles = nullptr;
    TessolMenu* mStylesMenu = nullptr;
    QMenu* mCustomMenu = nullptr;
    QWidgetAction* mCustomAction = nullptr;
    QWidget* mCustomContainer = nullptr;
    VXAssetTreeView* mCustomView = nullptr;
    VXAssetTreeViewModel* mCustomModel = nullptr;
    QString mStyleId;
};
