#pragma once
// One criteria row of the browse filter pane: a field chooser, the value
// editor the field uses (an option list, a text field or a number field)
// and a remove button. Typing does not search at every key: a text or a
// number is reported only once it has stayed the same for 800 ms (and not
// while the keyword completion list is open), and a text of one character
// never counts as a criterion.
//
// GUI thread only.

#include <QCompleter>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>

#include "brsearchcriteriadata.h"

class QStringListModel;
class QTimer;
class TessolComboBox;
class TessolDoubleLineEdit;
class TessolLineEdit;
class TessolToolButton;
struct VXExploreSearchParams;

class BRFilterSearchCriteriaEditor : public QWidget, public BRSearchCriteriaData {
    Q_OBJECT
public:
    // How long a typed value must stay the same before it is reported.
    static constexpr int kQuietMs = 800;

    explicit BRFilterSearchCriteriaEditor(QWidget* parent = nullptr);
    ~BRFilterSearchCriteriaEditor() override;

    QComboBox* fieldComboBox() const override;
    QComboBox* valueComboBox() const override;
    QLineEdit* valueLineEdit() const override;
    TessolDoubleLineEdit* valueNumberEdit() const override;

    // The field shown (the chooser's index + 1) and the field at an index.
    int32_t currentField() const;
    int32_t fieldAtIndex(int index) const;
    // Shows a field and a value: a text for any field, a whole number for
    // the option and number fields. An option text the list lacks is added.
    void setCriteria(int32_t field, const QString& text);
    void setCriteria(int32_t field, int32_t value);
    // Back to "Everything" with no value.
    void resetToEverything();
    void setValueText(const QString& text, bool blockSignals);
    QString valueText() const;
    // Selects a field as the user would.
    void selectField(int32_t field);

    // The row's criterion as the search takes it: nothing (false) for a
    // text of one character, otherwise applyToSearchParams.
    bool criterionForSearch(VXExploreSearchParams& params) const;

    // The timers (tests wait on them) and the completer (null unless the
    // row shows a keyword).
    QTimer* textTimer() const { return mTextTimer; }
    QTimer* numberTimer() const { return mIntTimer; }
    QCompleter* completer() const { return mCompleter; }
    TessolToolButton* removeButton() const { return mRemove; }

signals:
    void removeCriteriaEditor(BRFilterSearchCriteriaEditor* editor);
    void criteriaChanged(BRFilterSearchCriteriaEditor* editor);

public slots:
    void onRemoveButtonclicked();
    void onFieldTypeComboBoxIndexChanged(int index);
    void onOptionValueComboBoxIndexChanged(int index);
    void onOptionValueTextEdited(const QString& text);
    void onIntCriteriaChanged(int value);
    void onAutocompleteActivate(const QString& text);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void updateValueWidgets(int32_t field);
    void showEditor(EditorKind kind);
    void removeCompleter();
    void onTextTimer();
    void onNumberChanging(double value);
    void onNumberTimer();
    // Reports a settled text by the rule above.
    void reportText(const QString& text);
    bool completerPopupVisible() const;
    int32_t typedNumber() const;

    TessolComboBox* mField = nullptr;
    QWidget* mValues = nullptr;
    TessolComboBox* mOptions = nullptr;
    TessolDoubleLineEdit* mNumber = nullptr;
    TessolLineEdit* mText = nullptr;
    TessolToolButton* mRemove = nullptr;
    QTimer* mTextTimer = nullptr;
    QTimer* mIntTimer = nullptr;
    QString mLastText;
    int32_t mLastNumber = 0;
    bool mTextReported = false;
    QString mReportedText;                     // the trimmed text last reported
    bool mSettingUp = false;                   // inside setCriteria: no report
    QStringListModel* mKeywordModel = nullptr; // made on first use
    QPointer<QCompleter> mCompleter;
};
