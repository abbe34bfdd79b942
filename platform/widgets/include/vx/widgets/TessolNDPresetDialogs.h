#pragma once
// The preset dialogs of the widget library: choosing a preset category,
// saving the current settings as a preset (name and category, a new
// category made on the spot, a same-named preset of that category replaced
// after a question) and confirming that a preset is updated with the
// current settings.
//
// The category tree comes from the caller as an IVXNDServiceQItemModel (the
// preset store's category model of the application): the dialogs read the
// identifiers of its rows through the model's roles and make categories
// through it, so they never know the concrete model.
//
// Each dialog asks the dialog seam first (TessolDialogSeam::askValue), so a
// headless run is answered there:
//   "preset-category-select"  initial: the preselected category id (text);
//                             choices/choiceTexts: the listed categories'
//                             ids and names ("Parent/Child"); answer: an id.
//   "preset-save"             initial: a map {"name", "categoryId"};
//                             choices/choiceTexts: the categories; answer: a
//                             map {"name", "categoryId"} or {"name",
//                             "newCategory"} (a new top-level category of
//                             that name, or the listed one of that name).
//   "preset-update"           initial and text: the preset's name; answer:
//                             accepted or not (the value is not read).
//   "paste-settings"          initial: a map {"groups": the setting groups
//                             offered, "replace": false}; answer: a map
//                             {"groups": the chosen ones, "replace": bool}
//                             (a missing key keeps the initial value).
// A refused answer is asked again with attempt raised and error holding the
// message the dialog would have shown.
//
// GUI thread only.

#include <QByteArray>
#include <QDialog>
#include <QModelIndex>
#include <QString>
#include <QStringList>

#include <functional>

class IVXNDServiceQItemModel;
class QAbstractItemModel;
class QCheckBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QTreeView;

// The checks of a preset name the dialogs and the preset browser share.
namespace TessolNDPresetNames {
// The longest name a preset or category may have.
constexpr int kMaxNameLength = 255;
// Whether a name, trimmed, has 1 to kMaxNameLength characters; message
// (when given) says why not.
bool isValidName(const QString& name, QString* message = nullptr);
} // namespace TessolNDPresetNames

// One category row of a category model, as the dialogs list it.
struct TessolNDCategoryRow {
    QString id;
    QString name;
    QString path; // "Parent/Child"
    QModelIndex index;
};

// The category rows of a model, depth first in the model's order (the
// branches a model has not loaded are not listed).
QList<TessolNDCategoryRow> TessolNDCategoryRows(const QAbstractItemModel* model);

class TessolNDCategorySelectDialog : public QDialog {
    Q_OBJECT
public:
    explicit TessolNDCategorySelectDialog(QWidget* parent = nullptr);

    // The model is borrowed; it must outlive the dialog's use.
    void setCategoryModel(IVXNDServiceQItemModel* model);
    IVXNDServiceQItemModel* categoryModel() const { return mModel; }
    // Preselects a category (no effect for an id the model does not list).
    void setSelectedCategory(const QString& categoryId);
    // The chosen category; empty when none is chosen.
    QString selectedCategoryUUID() const { return mChosenId; }
    QString selectedCategoryName() const { return mChosenName; }

    // On screen, New Category... makes a top-level category (or finds the
    // one of that name) and selects it. Through the value seam the answer
    // is a listed category's id, or a map whose "newCategory" names the
    // category to make or find.
    int exec() override;

protected:
    void accept() override;

private:
    void updateButtons();
    void chooseCurrent();
    void makeNewCategory();

    IVXNDServiceQItemModel* mModel = nullptr;
    QTreeView* mTree = nullptr;
    QPushButton* mNewCategory = nullptr;
    QDialogButtonBox* mButtons = nullptr;
    QString mChosenId;
    QString mChosenName;
};

// The save-preset, update-preset and paste-settings dialogs keep their
// place and size where their owner says (each module passes its settings'
// key for the dialog): rememberGeometry restores the geometry read at once,
// and a dialog that was shown writes its geometry back when it closes,
// accepted or not (one only answered through the dialog seam was never
// placed, and writes nothing).
class TessolNDRememberingDialog : public QDialog {
    Q_OBJECT
public:
    using QDialog::QDialog;
    using GeometryRead = std::function<QByteArray()>;
    using GeometryWrite = std::function<void(const QByteArray&)>;
    void rememberGeometry(GeometryRead read, GeometryWrite write);
    void done(int result) override;

private:
    GeometryWrite mWrite;
};

class TessolNDSavePresetDialog : public TessolNDRememberingDialog {
    Q_OBJECT
public:
    explicit TessolNDSavePresetDialog(QWidget* parent = nullptr);

    // The model is borrowed; it must outlive the dialog's use.
    void setCategoryModel(IVXNDServiceQItemModel* model);
    IVXNDServiceQItemModel* categoryModel() const { return mModel; }
    void setPresetName(const QString& name);
    // Preselects a category (the one last saved into).
    void setSelectedCategory(const QString& categoryId);

    // Runs the dialog; with a settings model (checkable rows of setting
    // groups) it is shown below the name so the user picks what the preset
    // keeps. Answers the QDialog code.
    int run(QAbstractItemModel* settingsModel = nullptr);
    int exec() override;

    // The answers of an accepted dialog.
    QString presetName() const { return mName; }
    QString categoryUUID() const { return mCategoryId; }
    QString categoryName() const { return mCategoryName; }
    // The preset of the same name in the chosen category that the new one
    // replaces (the user agreed); empty for a new preset.
    QString presetUUID() const { return mReplacedId; }

protected:
    void accept() override;

private:
    // Checks the name and the chosen (or new) category; on success sets the
    // category answers and existingId to the same-named preset of that
    // category (empty: none). message says why not.
    bool resolve(const QString& name, const QString& categoryId, const QString& newCategory, QString* message,
                 QString* existingId);
    bool askReplace(const QString& name, const QString& category);
    void makeNewCategory();
    // The listed top-level category of that name, else a new one made
    // through the model; empty (message says why) when neither.
    QString newCategoryId(const QString& name, QString* categoryName, QString* message);
    void updateButtons();
    QString currentCategoryId() const;

    IVXNDServiceQItemModel* mModel = nullptr;
    QLineEdit* mNameEdit = nullptr;
    QTreeView* mTree = nullptr;
    QPushButton* mNewCategory = nullptr;
    QListView* mSettings = nullptr;
    QLabel* mSettingsLabel = nullptr;
    QDialogButtonBox* mButtons = nullptr;
    QString mPreselect;
    QString mName;
    QString mCategoryId;
    QString mCategoryName;
    QString mReplacedId;
};

class TessolNDUpdatePresetDialog : public TessolNDRememberingDialog {
    Q_OBJECT
public:
    explicit TessolNDUpdatePresetDialog(QWidget* parent = nullptr);

    void setPresetName(const QString& name);
    QString presetName() const { return mName; }
    QString text() const;

    // As TessolNDSavePresetDialog::run.
    int run(QAbstractItemModel* settingsModel = nullptr);
    int exec() override;

private:
    QString mName;
    QLabel* mText = nullptr;
    QListView* mSettings = nullptr;
};

// Paste Settings: which of the copied setting groups go onto the photos
// (one checkable row each, all checked at first), and whether they are
// added to the photos' own settings or replace them.
class TessolNDPasteSettingsDialog : public TessolNDRememberingDialog {
    Q_OBJECT
public:
    // onePhoto: the settings go onto the one photo being edited, not onto
    // a selection of photos; the texts say so.
    explicit TessolNDPasteSettingsDialog(QWidget* parent = nullptr, bool onePhoto = false);

    // The rows of a settings model (checkable groups, as the save-preset
    // dialog shows); the model is borrowed and gets the answer's checks.
    int run(QAbstractItemModel* settingsModel);
    int exec() override;
    bool replaceSettings() const;

private:
    QAbstractItemModel* mModel = nullptr;
    QListView* mSettings = nullptr;
    QCheckBox* mReplace = nullptr;
    QPushButton* mPaste = nullptr;
};
