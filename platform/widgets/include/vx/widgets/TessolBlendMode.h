#pragma once
// Choosing a blend mode: the combo box of the options areas and the menu of
// the layer button strip. Modes are the document's blend codes
// (kVXBlendNormal ...), listed in the usual groups.

#include <QList>
#include <QPair>
#include <QString>

#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolMenus.h"

// The modes offered, in menu order, with their names; a code of -1 stands
// for a separator between groups.
QList<QPair<int, QString>> VXWidgetsBlendModes();
// The name of a code (empty for an unknown one).
QString VXWidgetsBlendModeName(int mode);

// blendModeChanging(mode) while the user highlights modes of the open list,
// blendModeChanged(mode) once when he picks one; hidingPopup() when the list
// closes. setBlendMode writes without emitting.
class TessolBlendModeComboBox : public TessolComboBoxBase {
    Q_OBJECT
public:
    explicit TessolBlendModeComboBox(QWidget* parent = nullptr);
    int blendMode() const;
    // False (nothing changes) for a code the list does not hold.
    bool setBlendMode(int mode);

signals:
    void blendModeChanging(int mode);
    void blendModeChanged(int mode);
};

// The same choice as a menu: hovering emits blendModeChanging, choosing
// blendModeChanged, closing without a choice blendModeMenuDismissed.
class TessolBlendModeMenu : public TessolMenu {
    Q_OBJECT
public:
    explicit TessolBlendModeMenu(QWidget* parent = nullptr);
    int blendMode() const { return mMode; }
    // Checks the mode's entry; emits nothing.
    bool setBlendMode(int mode);

signals:
    void blendModeChanging(int mode);
    void blendModeChanged(int mode);
    void blendModeMenuDismissed();

private:
    int mMode = 0;
};
