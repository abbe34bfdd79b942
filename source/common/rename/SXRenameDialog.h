#pragma once
// The rename dialog of the file operations: asks for one new name (of a
// file, a folder, a file with its companions, or a new subfolder into which
// items are moved or copied), checks it against what is in the folder and
// returns the new path; the caller renames or creates.
//
// A name is refused, always with a message, when it is empty, too long for
// the file system (255 bytes of UTF-8 with its extension), or names an item
// that exists: existence is tested by the exact name, hidden items
// included, and a name differing only in letter case from an item the
// catalog holds in that folder is refused too.

#include <QDialog>
#include <QList>
#include <QStringList>

#include "vx/framework/VXQtPath.h"

class QCheckBox;
class QDialogButtonBox;
class QLineEdit;
class QWidget;

class SXRenameDialog : public QDialog {
    Q_OBJECT
public:
    // `addSubfolder`: name a new folder for the selected items, with the
    // move and copy choice (started from the stored preference).
    explicit SXRenameDialog(QWidget* parent, bool addSubfolder = false);
    ~SXRenameDialog() override;

    // The folder with the entered name (and the kept extension), or an
    // empty path when cancelled.
    VXQtPath getNewPath(const VXQtPath& folder, const QString& currentName);
    // For an existing item: its name without the extension is offered (a
    // folder's whole name); the extension is kept.
    VXQtPath getNewPathForItem(const VXQtPath& path);
    VXQtPath getNewPathForPath(const VXQtPath& path) { return getNewPathForItem(path); }
    // One item, or an item with companions of the same base name (letter
    // case aside): the new path of each, or an empty list when cancelled
    // or when the base names differ.
    QList<VXQtPath> getNewPaths(const QList<VXQtPath>& paths);
    void setCurrentName(const QString& name);

    // The add-subfolder choice, read after the dialog ran; the second names
    // are those the file operations call them by.
    bool moveSelected() const { return mMoveSelected; }
    bool copySelected() const { return mCopySelected; }
    bool moveChosen() const { return moveSelected(); }
    bool copyChosen() const { return copySelected(); }

    QLineEdit* nameEdit() const { return mNameLE; }

public slots:
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private slots:
    void onMoveCheckBoxStateChanged(int state);
    void onCopyCheckBoxStateChanged(int state);

private:
    QString fullName() const;
    bool isNameAcceptable(const QString& candidate);
    bool catalogHoldsName(const QString& name) const;
    void warn(const QString& text);

    QLineEdit* mNameLE = nullptr;
    QWidget* mAddSubfolderWidgets = nullptr;
    QCheckBox* mMoveCheckBox = nullptr;
    QCheckBox* mCopyCheckBox = nullptr;
    QDialogButtonBox* mButtonBox = nullptr;
    VXQtPath mFolder;
    QString mExtension;
    QString mCurrentName;
    QStringList mCompanionExtensions;
    bool mAddSubfolder = false;
    bool mMoveSelected = false;
    bool mCopySelected = false;
};
