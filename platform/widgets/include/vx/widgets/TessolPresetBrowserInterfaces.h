#pragma once
// The host's preset browser as modules reach it (KMFHost::presetBrowser):
// the browser itself (IVXPresetBrowser, which TessolPresetBrowserFacade
// implements), what it tells the active module (IVXPresetBrowserListener),
// and what the active module supplies to its context menus
// (IVXPresetBrowserMenuContext).
//
// The browser builds its context menus itself and asks the active module's
// context for the module's parts: the parent of its dialogs, how an
// undoable command is pushed, the settings, and the functions behind its
// preset and category commands.
//
// GUI thread only.

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

#include "vx/core/VXResult.h"
#include "vx/framework/VXQtPath.h"

class IVXPreferences;
class QUndoCommand;
class QWidget;

// What the browser tells its listeners (the active module).
class IVXPresetBrowserListener {
public:
    virtual ~IVXPresetBrowserListener() = default;
    // Apply the preset (mode 0: a double click, with undo).
    virtual VXResult applyPresetById(const QString& presetId, int32_t mode) = 0;
    virtual void forwardPresetBrowserEvent(int32_t) {}
    virtual void presetBrowserSelectionChanged() {}
    // The user set the master opacity (0 ... 1) of the shown photo from
    // `before` to `after` with the browser's Opacity control.
    virtual void setMasterOpacity(float before, float after) {
        (void)before;
        (void)after;
    }
};

class IVXPresetBrowserMenuContext;

// The host's preset browser. The operations with a body are those a
// browser may leave out; the defaults change nothing, and the two that
// would change the store answer 1025.
class IVXPresetBrowser {
public:
    virtual ~IVXPresetBrowser() = default;
    virtual void retainBrowser() = 0;
    virtual void releaseBrowser() = 0;
    // The module's menu client context (borrowed; null: none).
    virtual void setMenuClientContext(IVXPresetBrowserMenuContext* context) = 0;
    virtual IVXPresetBrowserMenuContext* menuClientContext() const { return nullptr; }
    virtual void addListener(IVXPresetBrowserListener* listener) = 0;
    virtual void removeListener(IVXPresetBrowserListener* listener) = 0;
    // The browser's module widget (null clears it).
    virtual void setModuleWidget(QWidget*) {}
    // The preset selected in the browser (empty: none).
    virtual QString selectedPresetId() const { return QString(); }
    QString selectedPreset() const { return selectedPresetId(); }
    // 0 thumbnails, 1 list.
    virtual int32_t viewMode() const { return 0; }
    virtual void setViewMode(int32_t) {}
    // The grid's columns: 1, 2 or 3 (0: as many as fit).
    virtual int32_t columnMode() const { return 0; }
    virtual void setColumnMode(int32_t) {}
    // Opens the quick view browser (the shown category in large cells in
    // a window of its own) when the browser offers it now.
    virtual void launchQuickView() {}
    virtual void setQuickViewState(int32_t) {}
    // Whether Open Quick View Browser may run: 1 when the quick view can
    // open, 2 while it is open, 0 when it is not offered.
    enum DisplayState : int32_t { kQuickViewNotOffered = 0, kQuickViewReady = 1, kQuickViewOpen = 2 };
    virtual int32_t presetBrowserDisplayState() const { return kQuickViewNotOffered; }

    // The plug-in identifiers whose categories the browser lists (empty:
    // the categories of no module, the user's own).
    virtual QStringList getPluginFilter() const { return {}; }
    virtual void setPluginFilter(const QStringList&) {}
    // Asked before a preset is applied: whether the module has something
    // to apply it to (no function: yes).
    virtual void setModuleHasSelectionFn(std::function<bool()>) {}
    // The picture of a preset without a thumbnail of its own (a null image:
    // the browser's own).
    virtual void setPlaceholderImage(const QImage&) {}
    // A line the browser shows above its presets (empty: none).
    virtual void showMessage(const QString&) {}
    // The photo the presets' pictures show, with the preset over its own
    // settings: its catalog GUID and its stored settings (an empty GUID:
    // none, the placeholder shows).
    virtual void setTargetPhoto(const QString&, const QByteArray&) {}
    // Shows the Opacity control at the target photo's master opacity
    // (0 ... 1; negative hides it). A new target photo hides it; the module
    // that offers the control shows it again.
    virtual void showMasterOpacity(float) {}
    // Empties the shown list (the categories stay in the store).
    virtual void clearBrowser() {}
    // Lists the top-level categories the filter lets through.
    virtual void showTopLevelCategories() {}
    // Enters the top-level category of that name (a filter's style
    // category in the filters browser); false, and nothing changes, when
    // none is listed.
    virtual bool showCategoryNamed(const QString&) { return false; }
    // Lists the current category again (the top level when there is none).
    virtual void showCategories() {}
    virtual bool doesBrowserSupportThumbs() const { return false; }
    virtual void setDoesBrowserSupportThumbs(bool) {}
    virtual bool isQvbAvailable() const { return false; }
    virtual void setIsQvbAvailable(bool) {}
    // The selected preset, after the user agreed: deleted from the store.
    virtual VXResult deleteCurrentPreset() { return kVXErrNotSupported; }
    // The selected preset renamed to a name the user types.
    virtual VXResult renameCurrentPreset() { return kVXErrNotSupported; }
};

// What a module supplies to the browser's context menus. The function
// queries answer an empty function for a command the module does not offer.
class IVXPresetBrowserMenuContext {
public:
    virtual ~IVXPresetBrowserMenuContext() = default;
    virtual QWidget* parentWidget() = 0;
    virtual void pushUndoCommand(QUndoCommand* command) = 0;
    // 1 browse, 2 resize (and the edit module's).
    virtual int32_t contextKind() = 0;
    virtual int32_t reservedQuery() { return 0; }
    virtual IVXPreferences* settings() = 0;
    virtual bool allowsAction(int32_t) { return true; }
    virtual std::function<void(const QString&)> updatePresetFunction() { return {}; }
    virtual std::function<void(const QString&)> applyPresetFunction() { return {}; }
    virtual std::function<void()> importPresetsFunction() { return {}; }
    virtual std::function<void(const QString&, const VXQtPath&)> exportCategoryFunction() { return {}; }
};
