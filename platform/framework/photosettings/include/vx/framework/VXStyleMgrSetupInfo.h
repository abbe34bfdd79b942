#pragma once
// What a styles manager is set up with: its style category's type, display
// name and plug-in identifier, and which of its three menu commands show.

#include <QString>

class VXStyleMgrSetupInfo {
public:
    VXStyleMgrSetupInfo() = default;
    VXStyleMgrSetupInfo(const QString& type, const QString& name, const QString& pluginID,
                        bool showUpdate = true, bool showSave = true, bool showDelete = true)
        : mType(type), mName(name), mPluginID(pluginID), mShowUpdate(showUpdate), mShowSave(showSave),
          mShowDelete(showDelete) {}
    QString type() const { return mType; }
    QString name() const { return mName; }
    QString pluginID() const { return mPluginID; }
    bool showUpdate() const { return mShowUpdate; }
    bool showSave() const { return mShowSave; }
    bool showDelete() const { return mShowDelete; }

private:
    QString mType;
    QString mName;
    QString mPluginID;
    bool mShowUpdate = true;
    bool mShowSave = true;
    bool mShowDelete = true;
};
