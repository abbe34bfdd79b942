#pragma once
// A module button of the main window's module tool bar: it names the module
// (and, for a personality button, the personality) it switches to. Its
// shortcut clicks it, unless shortcut activation is turned on: then the
// shortcut is reported through shortcutActivated (or, when another widget
// holds the same shortcut, shortuctActivatedAmbiguously) and the receiver
// decides what to do.

#include <QKeySequence>
#include <QString>

#include "vx/widgets/TessolToolButton.h"

class TessolModuleButton : public TessolToolButton {
    Q_OBJECT
public:
    TessolModuleButton(const QString& pluginID, const QString& personalityID, QWidget* parent = nullptr);

    QString pluginID() const { return mPluginID; }
    QString personalityID() const { return mPersonalityID; }

    void setShortcutActivatedEnabled(bool enabled) { mShortcutActivated = enabled; }
    bool isShortcutActivatedEnabled() const { return mShortcutActivated; }

signals:
    void shortcutActivated(TessolToolButton* button);
    // (The name keeps the framework's spelling, which receivers connect to.)
    void shortuctActivatedAmbiguously(TessolToolButton* button);

protected:
    bool event(QEvent* event) override;

private:
    QString mPluginID;
    QString mPersonalityID;
    bool mShortcutActivated = false;
};
