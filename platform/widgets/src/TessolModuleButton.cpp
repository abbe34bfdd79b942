/*
 * A checkable button, icon above text, that with mShortcutActivated set answers its own key
 * sequence with a signal instead of the usual click, using a separate signal when the sequence is
 * ambiguous; other events go on to TessolToolButton.
 */
#include "vx/widgets/TessolModuleButton.h"

#include <QShortcutEvent>

TessolModuleButton::TessolModuleButton(const QString& pluginID, const QString& personalityID, QWidget* parent)
    : TessolToolButton(parent), mPluginID(pluginID), mPersonalityID(personalityID) {
    setCheckable(true);
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
}

bool TessolModuleButton::event(QEvent* event) {
    if (mShortcutActivated && event->type() == QEvent::Shortcut) {
        auto* se = static_cast<QShortcutEvent*>(event);
        if (se->key() == shortcut()) {
            if (se->isAmbiguous())
                emit shortuctActivatedAmbiguously(this);
            else
                emit shortcutActivated(this);
            return true;
        }
    }
    return TessolToolButton::event(event);
}

#include "vx/widgets/moc_TessolModuleButton.cpp"
