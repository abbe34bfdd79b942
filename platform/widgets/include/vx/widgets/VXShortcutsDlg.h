#pragma once
// The keyboard-shortcuts editor: every command the shortcut manager knows,
// grouped by the menu it sits in, with its own keys and the keys that apply
// (the user's where chosen). Keys shared by two commands are marked on both
// rows and named under the editor. A change goes to the shortcut manager at
// once, which saves it into the user's set and gives it to every menu item
// of the command in every module.
//
// run() shows it modally; a headless run (or a test's responder) is asked
// through the dialog seam as a "dialog" of this title, whose accepted
// answer assigns what the key editor holds to the selected command (the
// filter field picks the command). GUI thread.

#include <QDialog>
#include <QKeySequence>
#include <QString>

class IVXDialogSettings;
class QLabel;
class QLineEdit;
class QKeySequenceEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class VXShortcutsDlg : public QDialog {
    Q_OBJECT
public:
    // The settings (may be null) keep the dialog's geometry.
    explicit VXShortcutsDlg(IVXDialogSettings* settings, QWidget* parent = nullptr);
    ~VXShortcutsDlg() override;

    int run();

    // The rows again from the shortcut manager, keeping the selection.
    void reload();
    // Shows only the commands whose text or keys contain the text, and
    // selects the first of them.
    void setFilterText(const QString& text);
    // Selects a command by its manager key; false when it is not listed.
    bool selectCommand(const QString& commandKey);
    QString selectedCommand() const;
    // The key editor's sequence goes to the selected command.
    void assignKeys(const QKeySequence& keys);
    void assignEditedKeys();
    void removeKeys();
    void resetSelected();
    void resetAll();

    // What the rows show, for tests and the log: the message under the
    // editor, and whether a listed command is marked as in conflict.
    QString conflictText() const { return mConflictText; }
    bool isMarkedConflicting(const QString& commandKey) const;
    int commandRowCount() const;

private:
    QTreeWidgetItem* itemFor(const QString& commandKey) const;
    void onSelectionChanged();
    void applyFilter();

    IVXDialogSettings* mSettings;
    QLineEdit* mFilter;
    QTreeWidget* mTree;
    QKeySequenceEdit* mKeyEdit;
    QPushButton* mAssign;
    QPushButton* mRemove;
    QPushButton* mReset;
    QPushButton* mResetAll;
    QLabel* mConflict;
    QString mConflictText;
};
