#pragma once
// One rule of a smart album: a field of the criteria table, the value
// editor that fits it and "+" / "-" buttons that ask the panel holding the
// row to add a rule below it or take it away. The row knows nothing of its
// neighbours: the panel hands it a callback that runs just before the field
// list opens (to disable the fields other rows show) and listens to its
// signals.
//
// GUI thread only.

#include <QWidget>

#include <cstdint>
#include <functional>

#include "brsearchcriteriadata.h"

class QCompleter;
class QStringListModel;
class TessolComboBoxBase;
class TessolDoubleLineEdit;
class TessolToolButton;

class BRSmartAlbumFieldEditor : public QWidget, public BRSearchCriteriaData {
    Q_OBJECT
public:
    using PopupFunc = std::function<void(TessolComboBoxBase* fieldList)>;

    explicit BRSmartAlbumFieldEditor(QWidget* parent = nullptr, PopupFunc aboutToShowPopup = {});
    ~BRSmartAlbumFieldEditor() override;

    QComboBox* fieldComboBox() const override;
    QComboBox* valueComboBox() const override;
    QLineEdit* valueLineEdit() const override;
    TessolDoubleLineEdit* valueNumberEdit() const override;

    // The field shown (the item data of the field list's current entry).
    int32_t currentFieldId() const;
    // Shows the editor of a field and offers its values (the field list is
    // left as it is).
    void setFieldType(int32_t field);
    // The field list on the field without a signal, then setFieldType.
    void setFieldTypeSilently(int32_t field);
    // Back to the first field of the table (Aperture) with no value.
    void resetToFirstField();
    // Loading stored criteria: the field (its change runs as a user's
    // would) and its value; a value the list lacks leaves the entry.
    void setFieldAndValue(int32_t field, int32_t value);
    // The field and a text (text fields) or an option text (which is added
    // when the list lacks it).
    void setFieldAndText(int32_t field, const QString& text);
    void selectValueText(const QString& text);

    TessolToolButton* addButton() const { return mAdd; }
    TessolToolButton* removeButton() const { return mRemove; }
    // The keyword completion (null unless the row shows Keyword).
    QCompleter* completer() const;

signals:
    void insertAfterNameEditor(BRSmartAlbumFieldEditor* row);
    void removeNameEditor(BRSmartAlbumFieldEditor* row);
    void searchFieldChanged();

public slots:
    void on_btnAdd_clicked();
    void on_btnRemove_clicked();
    void on_comboBoxType_currentIndexChanged(int index);
    void onTextEdited(const QString& text);
    void onAutocompleteActivate(const QString& text);

private:
    void showEditor(EditorKind kind);
    void removeCompletion();

    TessolComboBoxBase* mField = nullptr;
    TessolComboBoxBase* mOptions = nullptr;
    QLineEdit* mText = nullptr;
    TessolDoubleLineEdit* mNumber = nullptr;
    TessolToolButton* mAdd = nullptr;
    TessolToolButton* mRemove = nullptr;
    QStringListModel* mAutocompleteModel = nullptr; // made on first need
};
