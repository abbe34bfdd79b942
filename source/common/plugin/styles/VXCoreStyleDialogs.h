#pragma once
// The save-style and delete-style dialogs. Callers make them on the stack,
// adjust their texts, run them with exec and read the result. Both go
// through TessolDialogSeam when a run must not show them: the save dialog
// asks for a "style-save" value (the name; asked again, with the refusal in
// the request, while the name is refused), the delete dialog for a
// "style-delete" value (the identifier of one of the offered styles).
// GUI thread only.

#include <QDialog>
#include <QMap>
#include <QMetaObject>
#include <QString>

#include <functional>
#include <vector>

class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class QWidget;
class VXNDPresetWrapper;

// What the dialogs ask of a settings pane about its styles. The pane base
// answers it from its style category; the dialogs keep a pointer to it (or
// none) and use nothing else of the pane.
class VXCoreStyleSource {
public:
    virtual ~VXCoreStyleSource() = default;
    // The first style whose name equals the given one without regard to
    // case and whose factory mark equals the flag, with one reference for
    // the caller; null when there is none.
    virtual VXNDPresetWrapper* findStylePreset(const QString& name, bool factory) = 0;
    // Name -> identifier of the user styles and of the factory styles.
    virtual void collectStyleNames(QMap<QString, QString>& userStyles,
                                   QMap<QString, QString>& factoryStyles) = 0;
};

// Asks for a new style name. The name field refuses what cannot stand in a
// file name and "*" (the mark of a modified style); Save is enabled while the
// field holds more than blanks. On Save the trimmed name is refused when the
// pane (or else the name check) knows it: "%1 '%2' already exists. Please
// enter another name." is shown, the text is selected again and the dialog
// stays open.
class VXCoreSaveStyleDialog : public QDialog {
    Q_OBJECT
public:
    // Answers true when no entry of that (trimmed) name exists.
    using NameCheck = std::function<bool(const QString& name)>;

    explicit VXCoreSaveStyleDialog(QWidget* parent = nullptr, VXCoreStyleSource* pane = nullptr);
    ~VXCoreSaveStyleDialog() override;

    // Kind word ("Style", "Preset"), window title and placeholder.
    void setLabels(const QString& kind, const QString& title, const QString& placeholder);
    void setNameCheck(NameCheck check) { mNameIsFree = std::move(check); }
    // The field's text trimmed at both ends.
    QString styleName() const;
    // Sets the field's text and selects all of it.
    void setStyleName(const QString& name);
    QString kind() const { return mKind; }
    QLineEdit* nameEdit() const { return mStyleEditField; }
    QPushButton* saveButton() const;

    // Whether the name may be saved: not empty after trimming, nothing the
    // field refuses, not taken; otherwise the message to show (empty for an
    // empty name).
    bool acceptsName(const QString& name, QString* message) const;
    int exec() override;

    // Callers may also assign the check here directly.
    NameCheck mNameIsFree;

public slots:
    void onTextChanged(const QString& inText);
    void onAccepted();
    void onRejected();

private:
    bool isTaken(const QString& trimmed) const;

    VXCoreStyleSource* mPane;
    QString mKind;
    QVBoxLayout* mVerticalLayout = nullptr;
    QLineEdit* mStyleEditField = nullptr;
    QDialogButtonBox* mButtonBox = nullptr;
    QMetaObject::Connection mAcceptedConnection;
    QMetaObject::Connection mRejectedConnection;
    QMetaObject::Connection mTextConnection;
};

// Lets the user choose one style to delete: a first, disabled entry
// " - Select %1 to Delete - ", then one entry per style (name shown,
// identifier as data). OK reads "Delete" and is enabled only past the first
// entry.
class VXCoreDeleteStyleDialog : public QDialog {
    Q_OBJECT
public:
    // From a preset list (the list stays the caller's; none gives an empty
    // list): the presets in list order, factory presets left out when asked.
    VXCoreDeleteStyleDialog(QWidget* parent, const std::vector<VXNDPresetWrapper*>* presets,
                            const QString& kind, bool leaveOutFactory);
    // For a pane: its user styles in ascending name order.
    VXCoreDeleteStyleDialog(QWidget* parent, VXCoreStyleSource* pane);
    ~VXCoreDeleteStyleDialog() override;

    // Runs the dialog over the list: the identifier chosen, empty when
    // cancelled.
    static QString chooseStyle(QWidget* parent, const std::vector<VXNDPresetWrapper*>& presets,
                               const QString& kind, bool leaveOutFactory);

    // The identifier chosen when the dialog was accepted; empty otherwise.
    QString selectedStyle() const { return mSelectedStyle; }
    QComboBox* styleCombo() const { return mStylesComboBox; }
    QLabel* label() const { return mLabel; }
    QPushButton* deleteButton() const;
    int exec() override;

public slots:
    void onIndexChanged(int inIndex);
    void onAccepted();
    void onRejected();

private:
    void setupForm();
    void finishSetup();

    VXCoreStyleSource* mPane = nullptr;
    QString mKind;
    QString mSelectedStyle;
    QComboBox* mStylesComboBox = nullptr;
    QLabel* mLabel = nullptr;
    QDialogButtonBox* mButtonBox = nullptr;
    QMetaObject::Connection mAcceptedConnection;
    QMetaObject::Connection mRejectedConnection;
    QMetaObject::Connection mIndexConnection;
};
