/*
 * Keeps one criterion row in step: the chosen field decides which of three value editors shows,
 * and changes in that editor end in criteriaChanged. Fields count from 1, so the chooser's index
 * is field - 1. Typed texts and numbers pass through single-shot timers, with mLastText and
 * mLastNumber holding the value seen last, while options are reported at once. Both setCriteria
 * overloads raise mSettingUp so that a row filled by code does not report itself. Widget changes
 * by updateValueWidgets wait until the row is visible and are caught up in showEvent.
 */
#include "brfiltersearchcriteriaeditor.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QPointer>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QListView>
#include <QLocale>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QStringListModel>
#include <QTimer>

#include <cmath>

#include "brkeywordvalidator.h"
#include "vx/framework/VXExploreMetadataModel.h"
#include "vx/framework/VXExploreSearch.h"
#include "vx/framework/VXExploreService.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolIcons.h"
#include "vx/widgets/TessolToolButton.h"

BRFilterSearchCriteriaEditor::BRFilterSearchCriteriaEditor(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("BRFilterSearchCriteriaEditor"));
    setWindowTitle(QStringLiteral("Form"));
    resize(330, 22);
    auto* layout = new QHBoxLayout(this);
    layout->setObjectName(QStringLiteral("horizontalLayout"));
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);

    mField = new TessolComboBox(this);
    mField->setObjectName(QStringLiteral("fieldTypeComboBox"));
    mField->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    mField->setMinimumHeight(22);
    mField->setComboStyle(0);
    layout->addWidget(mField, 1);

    mValues = new QWidget(this);
    mValues->setObjectName(QStringLiteral("widget_4"));
    auto* values = new QHBoxLayout(mValues);
    values->setObjectName(QStringLiteral("horizontalLayout_3"));
    values->setSpacing(0);
    values->setContentsMargins(0, 0, 0, 0);
    mOptions = new TessolComboBox(mValues);
    mOptions->setObjectName(QStringLiteral("optionsValueComboBox"));
    mOptions->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    mOptions->setMinimumHeight(22);
    mOptions->setComboStyle(0);
    values->addWidget(mOptions);
    mNumber = new TessolDoubleLineEdit(mValues);
    mNumber->setObjectName(QStringLiteral("optionsValueIntLineEdit"));
    mNumber->setMinimumSize(32, 22);
    mNumber->setDecimals(0);
    mNumber->setFrame(true);
    values->addWidget(mNumber);
    mText = new TessolLineEdit(mValues);
    mText->setObjectName(QStringLiteral("optionsValueLineEdit"));
    mText->setMinimumSize(92, 22);
    mText->setBorderStyle(1);
    values->addWidget(mText);
    mRemove = new TessolToolButton(mValues);
    mRemove->setObjectName(QStringLiteral("removeSearchItemButton"));
    mRemove->setText(QStringLiteral("-"));
    mRemove->setMinimumSize(21, 21);
    mRemove->setCheckable(false);
    values->addWidget(mRemove);
    layout->addWidget(mValues, 1);

    // 1. Look and ranges.
    mRemove->setIcon(
        QIcon(QPixmap::fromImage(TessolIcons::loadImage(QStringLiteral(":/VXWidgets/Buttons/Delete.png")))));
    widenPopupToEntries(mField);
    widenPopupToEntries(mOptions);
    mNumber->setRange(0, kNumberMaximum);

    // 2. The fields.
    fillFieldComboBox();

    mTextTimer = new QTimer(this);
    mTextTimer->setObjectName(QStringLiteral("mTextCriteriaChangedTimer"));
    mTextTimer->setSingleShot(true);
    mIntTimer = new QTimer(this);
    mIntTimer->setObjectName(QStringLiteral("mIntCriteriaChangedTimer"));
    mIntTimer->setSingleShot(true);

    // 3. Wiring.
    connect(mRemove, &QToolButton::clicked, this, &BRFilterSearchCriteriaEditor::onRemoveButtonclicked);
    // Connected after fillFieldComboBox and after both timers are made: the slot stops the timers,
    // so an index change reaching it any earlier would meet null pointers.
    connect(mField, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &BRFilterSearchCriteriaEditor::onFieldTypeComboBoxIndexChanged);
    connect(mOptions, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &BRFilterSearchCriteriaEditor::onOptionValueComboBoxIndexChanged);
    connect(mText, &QLineEdit::textChanged, this, [this] { mTextTimer->start(kQuietMs); });
    connect(mTextTimer, &QTimer::timeout, this, &BRFilterSearchCriteriaEditor::onTextTimer);
    connect(mNumber, &TessolDoubleLineEdit::valueChanging, this,
            &BRFilterSearchCriteriaEditor::onNumberChanging);
    connect(mNumber, &TessolDoubleLineEdit::valueChanged, this,
            [this](double v) { onIntCriteriaChanged(static_cast<int>(v)); });
    connect(mIntTimer, &QTimer::timeout, this, &BRFilterSearchCriteriaEditor::onNumberTimer);

    showEditor(kTextEditor);
}

BRFilterSearchCriteriaEditor::~BRFilterSearchCriteriaEditor() {
    mTextTimer->stop();
    mIntTimer->stop();
}

QComboBox* BRFilterSearchCriteriaEditor::fieldComboBox() const {
    return mField;
}
QComboBox* BRFilterSearchCriteriaEditor::valueComboBox() const {
    return mOptions;
}
QLineEdit* BRFilterSearchCriteriaEditor::valueLineEdit() const {
    return mText;
}
TessolDoubleLineEdit* BRFilterSearchCriteriaEditor::valueNumberEdit() const {
    return mNumber;
}

int32_t BRFilterSearchCriteriaEditor::currentField() const {
    return mField->currentIndex() + 1;
}

int32_t BRFilterSearchCriteriaEditor::fieldAtIndex(int index) const {
    const QVariant d = mField->itemData(index);
    return d.isValid() ? d.toInt() : 0;
}

void BRFilterSearchCriteriaEditor::showEditor(EditorKind kind) {
    mOptions->setVisible(kind == kOptionList);
    mText->setVisible(kind == kTextEditor);
    mNumber->setVisible(kind == kNumberEditor);
}

void BRFilterSearchCriteriaEditor::removeCompleter() {
    // The completer's parent is this row, so taking it off the line edit does not delete it.
    // Deleting it here clears mCompleter, a QPointer, and that makes updateValueWidgets build a
    // new one when the keyword field returns.
    if (mCompleter) {
        disconnect(mCompleter, nullptr, this, nullptr);
        mText->setCompleter(nullptr);
        delete mCompleter;
    }
    // setValidator does not delete the old validator; without the delete it would stay a child of
    // mText, one more for each visit to the keyword field.
    if (const QValidator* v = mText->validator()) {
        mText->setValidator(nullptr);
        delete v;
    }
}

void BRFilterSearchCriteriaEditor::updateValueWidgets(int32_t field) {
    // A hidden row is left as it is; showEvent calls again with the field current by then.
    if (!isVisible()) return;
    const EditorKind kind = editorKind(field);
    if (field == kKeyword) {
        if (!mKeywordModel) {
            const VXExploreMetadataModel model(VXExploreService::sharedInstance());
            mKeywordModel = model.makeShownKeywordsModel(this);
        }
        if (!mCompleter) {
            auto* completer = new QCompleter(mKeywordModel, this);
            completer->setCaseSensitivity(Qt::CaseInsensitive);
            completer->setFilterMode(Qt::MatchContains);
            auto* popup = new QListView();
            popup->setObjectName(QStringLiteral("keywordCompleterPopup"));
            completer->setPopup(popup);
            // The list is as wide as its longest keyword, beyond the field
            // when need be.
            int longest = 0;
            const QFontMetrics metrics(popup->font());
            for (const QString& k : mKeywordModel->stringList())
                longest = qMax(longest, metrics.horizontalAdvance(k));
            // Everything around the viewport, plus the longest keyword and 30 spare pixels. With a
            // popup 100 wide, a frame of 1, a viewport of 98 and a keyword of 200 the sum is 100 +
            // 2 + 200 - 98 + 30 = 234.
            const int wanted =
                popup->width() + 2 * popup->frameWidth() + longest - popup->viewport()->width() + 30;
            if (mText->width() < wanted) popup->setFixedWidth(wanted);
            connect(completer, QOverload<const QString&>::of(&QCompleter::activated), this,
                    &BRFilterSearchCriteriaEditor::onAutocompleteActivate);
            mText->setCompleter(completer);
            mCompleter = completer;
            // The list is read again whenever the field takes the focus.
            QPointer<QStringListModel> keywords(mKeywordModel);
            mText->setValidator(new BRKeywordValidator(mKeywordModel, mText, [keywords] {
                if (keywords)
                    keywords->setStringList(
                        VXExploreMetadataModel(VXExploreService::sharedInstance()).shownKeywords());
            }));
        }
    } else {
        removeCompleter();
    }
    showEditor(kind);
}

void BRFilterSearchCriteriaEditor::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    updateValueWidgets(currentField());
}

void BRFilterSearchCriteriaEditor::onFieldTypeComboBoxIndexChanged(int index) {
    const int32_t field = fieldAtIndex(index);
    {
        // After a signal the chooser already stands here; after a direct call it may not, and the
        // block keeps setCurrentIndex from running this slot again inside itself.
        const QSignalBlocker block(mField);
        mField->setCurrentIndex(field - 1);
    }
    updateValueWidgets(field);
    setupValueWidgets(field);
    mLastText.clear();
    mLastNumber = 0;
    // A value typed for the old field may still be waiting; stopping both timers keeps it from
    // being reported under the new one. mReportedText can stay as it is, since it is read only
    // while mTextReported is true.
    mTextTimer->stop();
    mIntTimer->stop();
    mTextReported = false;
    // The user's change of field drops the old criterion from the search;
    // a row being set up reports nothing.
    if (!mSettingUp) emit criteriaChanged(this);
}

void BRFilterSearchCriteriaEditor::selectField(int32_t field) {
    if (!isField(field)) return;
    // The combo box emits nothing when the index stays the same, so choosing the current field
    // again calls the slot directly and still resets and reports the row.
    if (mField->currentIndex() == field - 1)
        onFieldTypeComboBoxIndexChanged(field - 1);
    else
        mField->setCurrentIndex(field - 1);
}

void BRFilterSearchCriteriaEditor::onOptionValueComboBoxIndexChanged(int index) {
    Q_UNUSED(index);
    if (!mSettingUp) emit criteriaChanged(this);
}

bool BRFilterSearchCriteriaEditor::completerPopupVisible() const {
    return mCompleter && mCompleter->popup() && mCompleter->popup()->isVisible();
}

void BRFilterSearchCriteriaEditor::onTextTimer() {
    const QString text = mText->text();
    // A text new to this check is stored and has to survive one more wait. If "sea" was typed last
    // at 0 ms, it is stored at 800 ms and reported at 1600 ms. While the completion popup is open
    // the wait repeats, as the user may still pick another entry.
    if (completerPopupVisible() || text != mLastText) {
        mLastText = text;
        mTextTimer->start(kQuietMs);
        return;
    }
    reportText(text);
}

void BRFilterSearchCriteriaEditor::reportText(const QString& text) {
    // For example "cat" is reported, "cat " after it is not, cutting it to "c" reports once that
    // the criterion is gone, and emptying the field after that stays silent.
    const QString criterion = text.trimmed();
    if (criterion.size() > 1) {
        // Blanks around the text do not change what it searches for.
        if (mTextReported && criterion == mReportedText) return;
        mTextReported = true;
        mReportedText = criterion;
        emit criteriaChanged(this);
    } else if (mTextReported) {
        // The criterion that searched is gone (emptied, or cut to one
        // character, which never searches): the search runs without it.
        mTextReported = false;
        mReportedText.clear();
        emit criteriaChanged(this);
    }
}

void BRFilterSearchCriteriaEditor::onOptionValueTextEdited(const QString& text) {
    reportText(text);
}

int32_t BRFilterSearchCriteriaEditor::typedNumber() const {
    // Text the locale cannot read as a finite number falls back on the editor's value. The bound
    // is applied before the cast, since casting a double outside the int32 range is undefined; the
    // cast itself drops decimals, so 12.7 gives 12.
    bool ok = false;
    const double v = QLocale().toDouble(mNumber->text().trimmed(), &ok);
    if (!ok || !std::isfinite(v)) return static_cast<int32_t>(mNumber->value());
    return static_cast<int32_t>(qBound(0.0, v, kNumberMaximum));
}

void BRFilterSearchCriteriaEditor::onNumberChanging(double value) {
    const auto n = static_cast<int32_t>(value);
    if (n == mLastNumber) return;
    mLastNumber = n;
    mIntTimer->start(kQuietMs);
}

void BRFilterSearchCriteriaEditor::onNumberTimer() {
    const int32_t n = typedNumber();
    if (n != mLastNumber) {
        mLastNumber = n;
        mIntTimer->start(kQuietMs);
        return;
    }
    mIntTimer->stop();
    // The settled number becomes the editor's value (it searches with it).
    if (static_cast<int32_t>(mNumber->value()) != n) {
        // Signals are blocked because valueChanged would lead to onIntCriteriaChanged and report
        // the same number twice. The cursor is put back so that setting the value does not move it
        // under a user who is still typing.
        const int cursor = mNumber->cursorPosition();
        mNumber->setValueAndBlockSignals(n);
        mNumber->setCursorPosition(cursor);
    }
    emit criteriaChanged(this);
}

void BRFilterSearchCriteriaEditor::onIntCriteriaChanged(int value) {
    mLastNumber = value;
    // A final value is reported right away, so the pending wait is dropped; left running, it would
    // report the number again.
    mIntTimer->stop();
    if (!mSettingUp) emit criteriaChanged(this);
}

void BRFilterSearchCriteriaEditor::onAutocompleteActivate(const QString& text) {
    Q_UNUSED(text);
    mText->clearFocus();
}

void BRFilterSearchCriteriaEditor::onRemoveButtonclicked() {
    emit removeCriteriaEditor(this);
}

void BRFilterSearchCriteriaEditor::setCriteria(int32_t field, const QString& text) {
    const QScopedValueRollback<bool> settingUp(mSettingUp, true);
    if (mField->currentIndex() != field - 1) mField->setCurrentIndex(field - 1);
    updateValueWidgets(field);
    if (!isField(field)) return;
    switch (editorKind(field)) {
    case kTextEditor:
        mText->setText(text);
        // setText may just have started the timer through textChanged. Stopping it and storing the
        // text as already reported keeps a loaded criterion from searching by itself, while
        // emptying the field later still reports the loss.
        mTextTimer->stop();
        mLastText = text;
        mTextReported = text.trimmed().size() > 1;
        mReportedText = mTextReported ? text.trimmed() : QString();
        break;
    case kNumberEditor: {
        bool ok = false;
        const int n = text.toInt(&ok, 10);
        // A text that is no whole number, such as "12px", gives 0. The value is read back into
        // mLastNumber because the editor may have bounded it to its range.
        mNumber->setValueAndBlockSignals(ok ? n : 0);
        mLastNumber = static_cast<int32_t>(mNumber->value());
        break;
    }
    case kOptionList: {
        // findText compares exactly and with case, so "jpeg" is added as a new entry, without item
        // data, next to a listed "JPEG".
        int index = mOptions->findText(text);
        if (index < 0) {
            mOptions->addItem(text, QVariant());
            index = mOptions->count() - 1;
        }
        mOptions->setCurrentIndex(index);
        break;
    }
    }
}

void BRFilterSearchCriteriaEditor::setCriteria(int32_t field, int32_t value) {
    const QScopedValueRollback<bool> settingUp(mSettingUp, true);
    if (mField->currentIndex() != field - 1) mField->setCurrentIndex(field - 1);
    switch (field) {
    case kHeight:
    case kWidth:
        showEditor(kNumberEditor);
        mNumber->setValue(value);
        mLastNumber = static_cast<int32_t>(mNumber->value());
        break;
    case kFileType:
    case kOrientation:
    case kTimeOfDay:
    case kObjectType:
    case kSettings:
    case kPublished: {
        showEditor(kOptionList);
        const int index = indexOfValue(value);
        if (index >= 0) mOptions->setCurrentIndex(index);
        break;
    }
    default:
        break;
    }
}

void BRFilterSearchCriteriaEditor::resetToEverything() {
    {
        // With the signal blocked, the field-change slot and its report do not run; the rest of
        // this method does the same resetting by itself.
        const QSignalBlocker block(mField);
        mField->setCurrentIndex(kEverything - 1);
    }
    if (isVisible()) {
        removeCompleter();
        showEditor(kTextEditor);
    }
    setupValueWidgets(kEverything);
    mLastText.clear();
    mLastNumber = 0;
    mTextReported = false;
    mTextTimer->stop();
    mIntTimer->stop();
}

void BRFilterSearchCriteriaEditor::setValueText(const QString& text, bool blockSignals) {
    // Blocked, the text reaches the field without starting the text timer and is not reported;
    // unblocked, it is treated as typed.
    if (blockSignals) {
        const QSignalBlocker block(mText);
        mText->setText(text);
    } else {
        mText->setText(text);
    }
}

QString BRFilterSearchCriteriaEditor::valueText() const {
    return mText->text();
}

bool BRFilterSearchCriteriaEditor::criterionForSearch(VXExploreSearchParams& params) const {
    const int32_t field = currentField();
    // The text is read as it stands now, reported or still waiting. The limit of two characters
    // matches reportText, so "a" or " a " adds nothing to the search.
    if (editorKind(field) == kTextEditor && mText->text().trimmed().size() < 2) return false;
    return applyToSearchParams(params);
}

#include "moc_brfiltersearchcriteriaeditor.cpp"
