#pragma once
// Import presets: a whole import set-up (the parameters and the dialog's
// pane settings) kept in the user's preset database under a name, and the
// dialog's last settings of each of its two modes (import, tethered
// download). Named presets live in the hidden category "Import Presets";
// the last settings are hidden presets named "Default" under fixed
// identifiers, in no category, so they are never listed.
//
// Stored data: an indented UTF-8 JSON object, "params" (the parameters'
// stored form, when there are parameters) and "gui" (one object per
// settings group). GUI thread.

#include <QByteArray>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QVariant>

#include <vector>

#include "vx/core/CBaseCore.h"
#include "vx/core/VXResult.h"

class BRImportParams;
class VXNDPresetWrapper;
class VXNDService;

// The dialog's and the panes' store of window and pane settings.
class IAddPhotosPrefs {
public:
    virtual ~IAddPhotosPrefs() = default;
    virtual bool getValue(const QString& group, const QString& key, QVariant* value) = 0;
    virtual void setValue(const QString& group, const QString& key, const QVariant& value) = 0;
};

class BRImportPreset : public CBaseCore {
public:
    static constexpr const char* kParamsKey = "params";
    static constexpr const char* kGuiKey = "gui";

    BRImportPreset() = default;
    // The parameters with a reference for the caller, or null.
    BRImportParams* params() const;
    void setParams(BRImportParams* params);
    bool getValue(const QString& group, const QString& key, QVariant* value) const;
    void setValue(const QString& group, const QString& key, const QVariant& value);

    bool fromPresetWrapper(VXNDPresetWrapper* wrapper);
    bool fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    QByteArray toData() const;

    QByteArray id;
    QString name;
    QMap<QString, QVariantMap> settings;

protected:
    ~BRImportPreset() override;

private:
    BRImportParams* mParams = nullptr; // one reference
};

// The settings store over a preset (not retained; may be null: nothing is
// read or kept).
class BRImportPrefs : public IAddPhotosPrefs {
public:
    static constexpr const char* kGroupDialog = "dialog";
    static constexpr const char* kGroupDestination = "destination";
    static constexpr const char* kGroupMetadata = "metadata";
    static constexpr const char* kGroupCaptureDate = "capture_date";
    static constexpr const char* kGroupPreset = "nde_preset";
    static constexpr const char* kGroupRename = "rename";
    // The keys the panes keep in their groups.
    static constexpr const char* kPaneExpanded = "PaneExpanded";
    static constexpr const char* kPaneEnabled = "PaneEnabled";
    static constexpr const char* kMetadataPreset = "MetadataPreset";
    static constexpr const char* kShowMore = "ShowMore";

    explicit BRImportPrefs(BRImportPreset* preset) : mPreset(preset) {}
    bool getValue(const QString& group, const QString& key, QVariant* value) override;
    void setValue(const QString& group, const QString& key, const QVariant& value) override;

private:
    BRImportPreset* mPreset;
};

class BRImportPresetMgr {
public:
    static constexpr int32_t kUsage = 3;
    static constexpr const char* kCategoryType = "calvenor";
    static constexpr const char* kPluginID = "calvenor.styles";
    static constexpr const char* kCategoryName = "Import Presets";
    static constexpr const char* kImportLastSettings = "import_dialog_last_settings";
    static constexpr const char* kTetheredLastSettings = "tethered_download_last_settings";
    static constexpr const char* kLastSettingsName = "Default";
    enum Mode : int32_t { kImportMode = 0, kTetheredMode = 1 };

    // A list of presets holding one reference each.
    class PresetList {
    public:
        PresetList() = default;
        PresetList(const PresetList&) = delete;
        PresetList& operator=(const PresetList&) = delete;
        ~PresetList();
        std::vector<BRImportPreset*> items;
    };

    BRImportPresetMgr();
    ~BRImportPresetMgr();
    BRImportPresetMgr(const BRImportPresetMgr&) = delete;
    BRImportPresetMgr& operator=(const BRImportPresetMgr&) = delete;

    // The named presets (those whose data does not parse are left out).
    VXResult presets(PresetList* list);
    // One stored preset, or the last settings of a mode; null (and 0) when
    // there is none. One reference for the caller.
    VXResult preset(const QByteArray& id, BRImportPreset** out);
    VXResult lastSettings(BRImportPreset** out, int32_t mode);
    // The tethered pane's name for the same.
    VXResult lastUsedPreset(BRImportPreset** out, int32_t mode) { return lastSettings(out, mode); }
    // No named preset has exactly this name (letter case counts).
    bool isNameAvailable(const QString& name);
    VXResult saveNewPreset(const QString& name, BRImportPreset* preset, QByteArray* id);
    VXResult updatePreset(const QByteArray& id, BRImportPreset* preset);
    VXResult saveLastSettings(BRImportPreset* preset, int32_t mode);
    VXResult deletePreset(const QByteArray& id);

private:
    VXResult load(const QString& id, BRImportPreset** out);
    VXNDService* mService = nullptr; // one reference
};
