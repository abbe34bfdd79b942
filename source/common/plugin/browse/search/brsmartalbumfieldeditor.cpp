/*
 * One rule row: a field list, three value editors of which one shows at a time, and the plus and
 * minus buttons. Every change of field ends in setFieldType, which swaps the visible editor, drops
 * or builds keyword completion and refills the values. A user's choice gets there through the
 * list's signal and also announces searchFieldChanged, while setFieldTypeSilently blocks that
 * signal and calls it directly. The row never adds or removes rows itself; it emits a signal
 * carrying its own pointer and leaves that to the listener.
 */
#include "brsmartalbumfieldeditor.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QPointer>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListView>
#include <QSignalBlocker>
#include <QStringListModel>

#include "brkeywordvalidator.h"
#include "vx/framework/VXExploreMetadataModel.h"
#include "vx/framework/VXExploreService.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolIcons.h"
#include "vx/widgets/TessolToolButton.h"
#include "vx/widgets/VXTheme.h"

namespace {

// The field list: the panel's callback runs just before it opens.
class FieldList : public TessolComboBoxBase {
public:
    FieldList(QWidget* parent, BRSmartAlbumFieldEditor::PopupFunc func)
        : TessolComboBoxBase(parent), mFunc(std::move(func)) {}
    void showPopup() override {
        // The callback gets the list before the base class opens it, so changes it makes to the
        // entries are already in the popup.
        if (mFunc) mFunc(this);
        TessolComboBoxBase::showPopup();
    }

private:
    BRSmartAlbumFieldEditor::PopupFunc mFunc;
};

// The row buttons' plus and minus in the theme's ink, lit when hovered and
// dimmed when disabled.
QIcon themedButtonIcon(const char* resource) {
    return TessolIcons::icon(TessolIcons::glyphForResource(QLatin1String(resource)), 19);
}

TessolToolButton* rowButton(QWidget* parent, const char* name, const char* text, const char* image) {
    auto* b = new TessolToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setMinimumSize(21, 21);
    b->setCheckable(false);
    b->setText(QLatin1String(text));
    b->setIcon(themedButtonIcon(image));
    b->setIconSize(QSize(19, 19));
    return b;
}

} // namespace

// The editors are created before the field list is filled, because the filling can reach
// setFieldType through the connected signal, and that touches all three of them.
BRSmartAlbumFieldEditor::BRSmartAlbumFieldEditor(QWidget* parent, PopupFunc aboutToShowPopup)
    : QWidget(parent) {
    setObjectName(QStringLiteral("BRSmartAlbumFieldEditor"));
    resize(564, 34);
    setWindowTitle(QString());
    setFont(TessolFont::mainFont());
    auto* layout = new QHBoxLayout(this);
    layout->setObjectName(QStringLiteral("horizontalLayout_3"));
    layout->setSpacing(2);
    layout->setContentsMargins(0, 0, 0, 0);

    mField = new FieldList(this, std::move(aboutToShowPopup));
    mField->setObjectName(QStringLiteral("comboBoxType"));
    mField->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    mField->setMinimumSize(130, 22);
    mField->setMaximumWidth(130);
    layout->addWidget(mField);

    auto* buttons = new QWidget(this);
    buttons->setObjectName(QStringLiteral("widgetButtons"));
    auto* inner = new QHBoxLayout(buttons);
    inner->setObjectName(QStringLiteral("horizontalLayout_2"));
    inner->setSpacing(0);
    inner->setContentsMargins(0, 0, 0, 0);
    mOptions = new TessolComboBoxBase(buttons);
    mOptions->setObjectName(QStringLiteral("mComboBox"));
    mOptions->setMinimumSize(136, 22);
    mOptions->setMaximumWidth(136);
    inner->addWidget(mOptions);
    mText = new QLineEdit(buttons);
    mText->setObjectName(QStringLiteral("mLineEdit"));
    mText->setMinimumSize(130, 22);
    mText->setMaximumWidth(130);
    inner->addWidget(mText);
    mNumber = new TessolDoubleLineEdit(buttons);
    mNumber->setObjectName(QStringLiteral("mIntLineEdit"));
    mNumber->setMinimumSize(130, 22);
    mNumber->setMaximumWidth(130);
    mNumber->setDecimals(0);
    // With no decimals, the editor takes whole numbers from 0 to 300000.
    mNumber->setRange(0, kNumberMaximum);
    inner->addWidget(mNumber);
    mAdd = rowButton(buttons, "btnAdd", "+", ":/VXWidgets/Browse/BrowseAdd.png");
    inner->addWidget(mAdd);
    mRemove = rowButton(buttons, "btnRemove", "-", ":/VXWidgets/Browse/BrowseDelete.png");
    inner->addWidget(mRemove);
    layout->addWidget(buttons);

    widenPopupToEntries(mField);
    widenPopupToEntries(mOptions);

    connect(mAdd, &QToolButton::clicked, this, &BRSmartAlbumFieldEditor::on_btnAdd_clicked);
    connect(mRemove, &QToolButton::clicked, this, &BRSmartAlbumFieldEditor::on_btnRemove_clicked);
    connect(mField, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &BRSmartAlbumFieldEditor::on_comboBoxType_currentIndexChanged);
    // Filling the list makes its first entry current: the row starts on
    // Aperture with its values offered.
    fillFieldComboBox();
    // Called directly so that the starting state does not depend on the list having sent its
    // signal while it was filled.
    if (mField->currentIndex() >= 0) setFieldType(currentFieldId());
}

// Runs while the text editor is still alive; the completer and validator are taken off it before
// either is deleted.
BRSmartAlbumFieldEditor::~BRSmartAlbumFieldEditor() {
    removeCompletion();
}

QComboBox* BRSmartAlbumFieldEditor::fieldComboBox() const {
    return mField;
}
QComboBox* BRSmartAlbumFieldEditor::valueComboBox() const {
    return mOptions;
}
QLineEdit* BRSmartAlbumFieldEditor::valueLineEdit() const {
    return mText;
}
TessolDoubleLineEdit* BRSmartAlbumFieldEditor::valueNumberEdit() const {
    return mNumber;
}

// Null unless the current field is Keyword, the only one that gets a completer.
QCompleter* BRSmartAlbumFieldEditor::completer() const {
    return mText->completer();
}

// Without a current entry the answer is 0, which isField rejects.
int32_t BRSmartAlbumFieldEditor::currentFieldId() const {
    const QVariant d = mField->currentData();
    return d.isValid() ? d.toInt() : 0;
}

void BRSmartAlbumFieldEditor::showEditor(EditorKind kind) {
    mOptions->setVisible(kind == kOptionList);
    mText->setVisible(kind == kTextEditor);
    mNumber->setVisible(kind == kNumberEditor);
}

// Each object is detached from the editor before it is deleted, so the editor never holds a
// dangling pointer. The completer belongs to the row, so taking it off the editor does not delete
// it. The keyword model is kept for the next use.
void BRSmartAlbumFieldEditor::removeCompletion() {
    if (QCompleter* c = mText->completer()) {
        disconnect(c, nullptr, this, nullptr);
        mText->setCompleter(nullptr);
        delete c;
    }
    if (const QValidator* v = mText->validator()) {
        mText->setValidator(nullptr);
        delete v;
    }
}

// Text fields share one line edit, so completion is removed on each change; otherwise going from
// Keyword to Author would still offer keywords. Filling the value widgets comes last and leaves
// them empty for the new field.
void BRSmartAlbumFieldEditor::setFieldType(int32_t field) {
    showEditor(editorKind(field));
    removeCompletion();
    if (field == kKeyword) {
        // Made on the first switch to Keyword and then reused for as long as the row lives.
        if (!mAutocompleteModel) {
            const VXExploreMetadataModel model(VXExploreService::sharedInstance());
            mAutocompleteModel = model.makeShownKeywordsModel(this);
        }
        // Without a catalog there is nothing to complete from.
        if (!mAutocompleteModel) mAutocompleteModel = new QStringListModel(this);
        // Parented to the row: a line edit deletes a completer of its own
        // when it is replaced.
        auto* completer = new QCompleter(mAutocompleteModel, this);
        completer->setCaseSensitivity(Qt::CaseInsensitive);
        // Matches anywhere in the keyword, in either case: typing "dog" finds "Animals > Dogs".
        completer->setFilterMode(Qt::MatchContains);
        // The completer takes ownership of the popup, so it goes when the completer is deleted.
        completer->setPopup(new QListView());
        connect(completer, QOverload<const QString&>::of(&QCompleter::activated), this,
                &BRSmartAlbumFieldEditor::onAutocompleteActivate);
        mText->setCompleter(completer);
        // The list is read again whenever the field takes the focus.
        QPointer<QStringListModel> keywords(mAutocompleteModel);
        // The callback holds a guarded pointer and does nothing once the model is gone.
        mText->setValidator(new BRKeywordValidator(mAutocompleteModel, mText, [keywords] {
            if (keywords)
                keywords->setStringList(
                    VXExploreMetadataModel(VXExploreService::sharedInstance()).shownKeywords());
        }));
    }
    setupValueWidgets(field);
}

// With the list's signal blocked, the slot does not run and searchFieldChanged is not emitted, so
// the editors have to be set up by hand. Field numbers start at 1 and list positions at 0:
// Keyword, 12, sits at position 11.
void BRSmartAlbumFieldEditor::setFieldTypeSilently(int32_t field) {
    if (!isField(field)) return;
    {
        const QSignalBlocker block(mField);
        mField->setCurrentIndex(field - 1);
    }
    setFieldType(field);
}

void BRSmartAlbumFieldEditor::resetToFirstField() {
    const QList<QPair<int32_t, QString>> fields = fieldList();
    setFieldTypeSilently(fields.isEmpty() ? kAperture : fields.first().first);
}

// Choosing the position that is already current sends no signal, so that case sets the field up
// directly. Otherwise the change of index does it through the slot, which also emits
// searchFieldChanged.
void BRSmartAlbumFieldEditor::setFieldAndValue(int32_t field, int32_t value) {
    if (!isField(field)) return;
    if (mField->currentIndex() == field - 1)
        setFieldType(field);
    else
        mField->setCurrentIndex(field - 1);
    if (editorKind(field) == kNumberEditor) {
        mNumber->setValueAndBlockSignals(value);
        return;
    }
    // A number the list does not hold leaves the current entry as it is, the empty one after
    // setup.
    const int index = indexOfValue(value);
    if (index >= 0) mOptions->setCurrentIndex(index);
}

// Text for a number field is not written: the field is selected but its editor stays cleared.
void BRSmartAlbumFieldEditor::setFieldAndText(int32_t field, const QString& text) {
    if (!isField(field)) return;
    if (mField->currentIndex() == field - 1)
        setFieldType(field);
    else
        mField->setCurrentIndex(field - 1);
    if (editorKind(field) == kTextEditor)
        mText->setText(text);
    else if (editorKind(field) == kOptionList)
        selectValueText(text);
    adjustSize();
}

void BRSmartAlbumFieldEditor::selectValueText(const QString& text) {
    // A text the list does not offer is appended so that it can still be selected. Such an entry
    // carries no item data, so it can be found by its text but not by a number.
    if (mOptions->findText(text, Qt::MatchExactly) < 0) mOptions->addItem(text);
    mOptions->setCurrentText(text);
}

void BRSmartAlbumFieldEditor::on_btnAdd_clicked() {
    emit insertAfterNameEditor(this);
}

void BRSmartAlbumFieldEditor::on_btnRemove_clicked() {
    emit removeNameEditor(this);
}

// The field number comes from the item data, not from the index. An index of -1, as when the list
// is emptied, yields no data and so 0, and the method stops there.
void BRSmartAlbumFieldEditor::on_comboBoxType_currentIndexChanged(int index) {
    const QVariant d = mField->itemData(index);
    const int32_t field = d.isValid() ? d.toInt() : 0;
    if (!isField(field)) return;
    {
        // Blocked so that setting the index cannot call this slot again.
        const QSignalBlocker block(mField);
        mField->setCurrentIndex(field - 1);
    }
    setFieldType(field);
    // Sent last, so listeners find the editor and its values already changed to the new field.
    emit searchFieldChanged();
}

void BRSmartAlbumFieldEditor::onTextEdited(const QString&) {
    emit searchFieldChanged();
}

void BRSmartAlbumFieldEditor::onAutocompleteActivate(const QString&) {
    // A completion chosen from the list is final.
    mText->clearFocus();
}
