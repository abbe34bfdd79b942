#pragma once
// The host's preset browser as modules use it (IVXPresetBrowser): over the
// browser widget of the left panel and the application's settings. The
// active module sets the plug-in filter (which categories are listed), its
// listener (a double click applies a preset with mode 0) and its menu
// client context (what the context menu offers); the facade renames and
// deletes the selected preset itself.
//
// Renaming asks for the new name (through the dialog seam: kind
// "preset-rename", the current name as initial value and text, the new
// name as answer). The name is trimmed; the same name changes nothing;
// 1 to 255 characters and no other preset of the same category with
// exactly that name (a case variant is another name), else the user is
// told "Could not rename preset. The preset name '%1' is not valid." or
// "... already exists." and asked again. Deleting asks first ("Delete
// Preset").
//
// Reference counted (retainBrowser/releaseBrowser); GUI thread only.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include "vx/core/CBaseCore.h"
#include "vx/widgets/TessolPresetBrowserInterfaces.h"
#include "vx/widgets/browser/TessolQuickViewBrowser.h"

class IVXPreferences;
class QMenu;
class TessolPresetBrowser;

class TessolPresetBrowserFacade : public QObject, public IVXPresetBrowser, public CBaseCore {
    Q_OBJECT
public:
    // One entry of the context menu.
    struct MenuEntry {
        QString id;
        QString text;
        bool enabled = true;
    };
    // The entries' identifiers, and the action numbers a menu client
    // context is asked about (allowsAction).
    static constexpr const char* kMenuApply = "applyPreset";
    static constexpr const char* kMenuUpdate = "updatePreset";
    static constexpr const char* kMenuRename = "renamePreset";
    static constexpr const char* kMenuDelete = "deletePreset";
    static constexpr const char* kMenuImport = "importPresets";
    static constexpr const char* kMenuExportCategory = "exportCategory";
    enum MenuAction : int32_t {
        kActionApply = 1,
        kActionUpdate = 2,
        kActionRename = 3,
        kActionDelete = 4,
        kActionImport = 5,
        kActionExportCategory = 6,
    };

    // The browser and settings are borrowed; they outlive the facade.
    TessolPresetBrowserFacade(TessolPresetBrowser* browser, IVXPreferences* settings);

    TessolPresetBrowser* browser() const { return mBrowser; }
    IVXPreferences* settingsStore() const { return mSettings; }
    void setDisplayProfile(const QString& profile);
    QString displayProfile() const { return mDisplayProfile; }

    // IVXPresetBrowser.
    void retainBrowser() override { AddRef(); }
    void releaseBrowser() override { Release(); }
    void setMenuClientContext(IVXPresetBrowserMenuContext* context) override { mMenuContext = context; }
    IVXPresetBrowserMenuContext* menuClientContext() const override { return mMenuContext; }
    void addListener(IVXPresetBrowserListener* listener) override;
    void removeListener(IVXPresetBrowserListener* listener) override;
    void setModuleWidget(QWidget* widget) override;
    QString selectedPresetId() const override;
    int32_t viewMode() const override;
    // 0 thumbnails, 1 list (other values change nothing); the choice is
    // announced as the user's (the host remembers it).
    void setViewMode(int32_t mode) override;
    int32_t columnMode() const override;
    void setColumnMode(int32_t mode) override;
    // The quick view browser over the browser, made on first use; nothing
    // while the quick view is not available (a module turned it off).
    void launchQuickView() override;
    int32_t presetBrowserDisplayState() const override;
    void setQuickViewState(int32_t state) override { mQuickViewState = state; }
    QStringList getPluginFilter() const override;
    void setPluginFilter(const QStringList& ids) override;
    void setModuleHasSelectionFn(std::function<bool()> fn) override { mModuleHasSelection = std::move(fn); }
    void setPlaceholderImage(const QImage& image) override;
    void showMessage(const QString& text) override;
    void setTargetPhoto(const QString& guid, const QByteArray& settings) override;
    void showMasterOpacity(float opacity) override;
    void clearBrowser() override;
    void showTopLevelCategories() override;
    bool showCategoryNamed(const QString& name) override;
    void showCategories() override;
    bool doesBrowserSupportThumbs() const override;
    void setDoesBrowserSupportThumbs(bool supported) override;
    bool isQvbAvailable() const override { return mQvbAvailable; }
    // Turned off, an open quick view closes.
    void setIsQvbAvailable(bool available) override;
    VXResult deleteCurrentPreset() override;
    VXResult renameCurrentPreset() override;

    int32_t quickViewState() const { return mQuickViewState; }
    // The quick view browser (null before the first launch).
    TessolQuickViewBrowser* quickView() const { return mQuickView; }
    void closeQuickView();
    const QList<IVXPresetBrowserListener*>& listeners() const { return mListeners; }
    // Tells the listeners to apply a preset (mode 0), when the module has
    // something to apply it to. 1016 for an empty id, 1026 without a
    // listener or when the module has no selection (logged); otherwise the
    // first listener's failure (logged) or 0.
    VXResult applyPreset(const QString& presetId);
    // Selects a listed preset or category by identifier.
    bool selectItem(const QString& id);

    // The context menu for the selection: the module's entries (through its
    // menu client context) and the facade's own.
    QList<MenuEntry> menuEntries() const;
    // Runs an entry as the menu would; 1016 for an entry not offered now,
    // 1026 for a disabled one.
    VXResult triggerMenuEntry(const QString& id);
    // The entries as a menu (the caller owns it).
    QMenu* createContextMenu(QWidget* parent);

protected:
    ~TessolPresetBrowserFacade() override;

private:
    VXResult renameSelected(const QString& presetId, const QString& name, QString* error);
    // The new name the user gives (through the seam when it answers);
    // false when cancelled.
    bool askName(const QString& current, int attempt, const QString& error, QString* name);
    QWidget* dialogParent() const;
    QString categoryNameOf(const QString& categoryId) const;

    QPointer<TessolPresetBrowser> mBrowser;
    IVXPreferences* mSettings;
    IVXPresetBrowserMenuContext* mMenuContext = nullptr;
    QList<IVXPresetBrowserListener*> mListeners;
    std::function<bool()> mModuleHasSelection;
    QString mDisplayProfile;
    int32_t mQuickViewState = 0;
    bool mQvbAvailable = true;
    QPointer<TessolQuickViewBrowser> mQuickView;
};
