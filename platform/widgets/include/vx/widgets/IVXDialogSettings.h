#pragma once
// Where dialogs keep their geometry and the states of their splitters. The
// widget library's dialogs (the keyboard-shortcuts dialog among them) are
// handed the application's settings through it. The order of the operations
// is part of the contract.

class QWidget;

class IVXDialogSettings {
public:
    virtual ~IVXDialogSettings() = default;
    virtual void restoreDialogGeometry(QWidget* dialog) = 0;
    virtual void saveDialogGeometry(QWidget* dialog) = 0;
};
