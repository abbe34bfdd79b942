#pragma once
// The module-view interface of the modules that edit an image in the core
// view (the edit module's view and the resize module's view). The tool
// palette, the option bars and the module controllers reach the view only
// through it. Every operation is a Qt slot. GUI thread only.

#include <QObject>

#include "SXEmitter.h"
#include "vx/core/CBaseCore.h"

class QWidget;

class IVXModuleView : public QObject, public CBaseCore {
    Q_OBJECT
public:
    IVXModuleView() : QObject(nullptr) {}

public slots:
    // The view's widget (parent of the palette's message boxes).
    virtual QWidget* widget() = 0;
    virtual void zoomFitSlot() = 0;
    virtual void setPreviewZoomSlot(VXPreviewZoomStop stop) = 0;
    virtual void applySlot() = 0;
    virtual void cancelSlot() = 0;
    virtual void zoomInSlot() = 0;
    virtual void zoomOutSlot() = 0;
    virtual void zoomActualSizeSlot() = 0;
    virtual void onPreviewToggle() = 0;
    virtual void onTogglePreviewCompareMode() = 0;
    virtual void onTogglePreviewMapMode() = 0;
    virtual void onBlackBackgroundSlot() = 0;
    virtual void onDarkGrayBackgroundSlot() = 0;
    virtual void onLightGrayBackgroundSlot() = 0;
    virtual void onWhiteBackgroundSlot() = 0;
    virtual void debugCreateUndoDockWidget() = 0;
    virtual void selectLocalAdjustmentsTab() = 0;
    virtual void selectPortraitTab() = 0;
    virtual void setPreviewEnabled(bool enabled, bool flag) = 0;
    virtual void onDocLoaded() = 0;

protected:
    ~IVXModuleView() override = default;
};
