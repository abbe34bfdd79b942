#pragma once
// What the shortcut manager and the shortcut editor ask of the application's
// settings: the chosen shortcut set and whether the editor shows every group
// expanded. The order of the operations is part of the contract.

#include <QString>

class IVXShortcutSettings {
public:
    virtual ~IVXShortcutSettings() = default;
    virtual QString shortcutStyleID() const = 0;
    virtual void setShortcutStyleID(const QString& styleID) = 0;
    virtual bool shortcutExpandAll() const = 0;
    virtual void setShortcutExpandAll(bool expandAll) = 0;
};
