#pragma once
// The styles of one settings panel: named copies of the panel's settings,
// kept as style presets (usage 3) of one category of the preset store. The
// manager fills the style menu (user styles, factory styles, then the
// update, save and delete commands), runs the save, update and delete
// dialogs, tells its owner whether the current settings still match the
// current style, and binds a row of style buttons to the stored styles.
// It knows nothing of the settings: the owner's delegate hands them out as
// data and compares data with them.
//
// GUI thread only.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include "vx/core/VXResult.h"
#include "vx/corefoundation/CFBase.h"
#include "vx/framework/VXNDService.h"
#include "vx/framework/VXStyleMgrSetupInfo.h"

class QMenu;
class QWidget;
class TessolToolButtonGroup;

// What the owner of a styles manager answers.
class IVXStyleMgrDelegate {
public:
    virtual ~IVXStyleMgrDelegate() = default;
    virtual QString currentStyleID() = 0;
    virtual void setCurrentStyleID(const QString& id) = 0;
    // The owner's current settings as style data.
    virtual VXResult currentSettingsData(QByteArray* data) = 0;
    // Whether the owner's current settings equal the settings in the data.
    virtual bool matchesSettings(const QByteArray& data) = 0;
    virtual bool supportsStyles() { return true; }
    // Show the style's name, marked as modified when the flag is set.
    virtual void setStyleState(const QString& id, const QString& name, bool modified) = 0;
    virtual QString defaultStyleID() = 0;
};

class IVXStylesMgr {
public:
    virtual ~IVXStylesMgr() = default;
    virtual VXResult initialize(IVXStyleMgrDelegate* delegate, const VXStyleMgrSetupInfo& setup) = 0;
    virtual VXResult addStyleMenuItems(QMenu* menu) = 0;
    virtual void setParentWidget(QWidget* widget) = 0;
    virtual bool isSaveStyleCommand(const QString& text) const = 0;
    virtual bool isDeleteStyleCommand(const QString& text) const = 0;
    virtual bool isUpdateStyleCommand(const QString& text) const = 0;
    virtual VXResult saveNewStyle() = 0;
    virtual VXResult deleteStyle() = 0;
    virtual VXResult updateStyle() = 0;
    virtual VXResult savePreset(VXNDPresetWrapper* style, bool mustExist) = 0;
    virtual void refreshStyleState() = 0;
    // The stored style (one reference for the caller), or null.
    virtual VXNDPresetWrapper* getStyle(const QString& id) = 0;
    // A new user style, saved (one reference for the caller), or null.
    virtual VXNDPresetWrapper* createStyle(const QString& name, const QByteArray& data) = 0;
    virtual bool styleNameExists(const QString& name) = 0;
};

// One style of the menu list.
struct VXStyleRecord {
    QString name;
    QString id;
    bool user = false;
    bool isDefault = false;
};

class VXStylesMgr : public QObject, public IVXStylesMgr {
    Q_OBJECT
public:
    static constexpr const char* kUpdateStyleCommand = "update_style_menu_command";
    static constexpr const char* kSaveStyleCommand = "save_style_menu_command";
    static constexpr const char* kDeleteStyleCommand = "delete_style_menu_command";
    static constexpr const char* kModifiedMark = "*";

    // service: the preset store (a reference is taken); null: the shared one.
    explicit VXStylesMgr(QObject* parent = nullptr, VXNDService* service = nullptr);
    ~VXStylesMgr() override;

    // 1005 for an empty name or type; 1026 without a preset store.
    VXResult initialize(IVXStyleMgrDelegate* delegate, const VXStyleMgrSetupInfo& setup) override;
    VXResult addStyleMenuItems(QMenu* menu) override;
    void setParentWidget(QWidget* widget) override { mParentWidget = widget; }
    bool isSaveStyleCommand(const QString& text) const override;
    bool isDeleteStyleCommand(const QString& text) const override;
    bool isUpdateStyleCommand(const QString& text) const override;
    VXResult saveNewStyle() override;
    VXResult deleteStyle() override;
    VXResult updateStyle() override;
    VXResult savePreset(VXNDPresetWrapper* style, bool mustExist) override;
    void refreshStyleState() override;
    VXNDPresetWrapper* getStyle(const QString& id) override;
    VXNDPresetWrapper* createStyle(const QString& name, const QByteArray& data) override;
    bool styleNameExists(const QString& name) override;

    // Gives each button of the group the factory style named by its text
    // (case ignored) and forwards its valueChanging and valueChanged; a
    // button without a style gets the style menu when it has a menu and is
    // disabled otherwise.
    void bindToolButtonGroup(TessolToolButtonGroup* group);

    // The category's styles in menu order: factory styles first, then by
    // name read naturally (case and accents ignored, numbers by value).
    VXResult styleList(QList<VXStyleRecord>* styles);
    // The first style of the category with that name (case ignored) and
    // factory mark; null when none. One reference for the caller.
    VXNDPresetWrapper* findStylePreset(const QString& name, bool factory);
    VXNDPresetWrapper* styleWithName(const QString& name, bool factory) {
        return findStylePreset(name, factory);
    }

    bool isModified() const { return mModified; }
    QString categoryID() const { return mCategoryID; }
    QString type() const { return mType; }
    QString name() const { return mName; }
    QString pluginID() const { return mPluginID; }

signals:
    void valueChanging(const QString& id);
    void valueChanged(const QString& id);

private:
    QWidget* dialogParent() const;
    VXResult ensureCategory();
    VXResult createStyleChecked(const QString& name, const QByteArray& data, VXNDPresetWrapper** style);

    QPointer<QWidget> mParentWidget;
    QString mType, mName, mPluginID;
    bool mShowUpdate = true;
    bool mShowSave = true;
    bool mShowDelete = true;
    VXNDService* mService = nullptr;
    QString mCategoryID;
    QString mDefaultStyleID;
    bool mModified = false;
    IVXStyleMgrDelegate* mDelegate = nullptr;
};

// A style's settings read as an XML property list (the caller releases
// it); 1006 without a preset store, 1016 for an unknown style, 1005 when
// the data is not a property list.
VXResult styleSettingsCopy(const QString& id, CFPropertyListRef* settings);
