/*
 * Lets the user build a file name pattern from a column of rows, each holding one
 * reference-counted rule. A row's type box decides whether the text field, the date box or neither
 * is shown, and edits go straight into the row's rule. Each edit is signaled to the container,
 * which applies the rules in row order to a sample name, shows the result in a label and announces
 * the change. Widgets are looked up by object name, so the names given in the two forms, and the
 * frame and label names the container uses, must match the lookups.
 */
#include "sxbatchnameeditor.h"

#include <QComboBox>
#include <QDir>
#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QToolButton>
#include <QVBoxLayout>

#include "sxbatchcf.h"
#include "vx/corefoundation/CFArray.h"
#include "vx/framework/VXQtPathUtils.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolFilePathValidator.h"
#include "vx/widgets/TessolToolButton.h"

namespace {

// The add and remove icons of form B, drawn at the button's size.
QIcon signIcon(bool plus) {
    // Twice the size at a pixel ratio of 2: drawing happens in 19 by 19 logical units and stays
    // sharp on dense screens. The circle runs from 1.5 to 17.5, so its center is 9.5, where both
    // strokes cross.
    QPixmap pixmap(19 * 2, 19 * 2);
    pixmap.setDevicePixelRatio(2.0);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0xb0, 0xb0, 0xb0), 1.6, Qt::SolidLine, Qt::RoundCap));
    p.drawEllipse(QRectF(1.5, 1.5, 16, 16));
    p.drawLine(QPointF(5.5, 9.5), QPointF(13.5, 9.5));
    if (plus) p.drawLine(QPointF(9.5, 5.5), QPointF(9.5, 13.5));
    p.end();
    QIcon icon;
    icon.addPixmap(pixmap, QIcon::Normal, QIcon::Off);
    return icon;
}

} // namespace

// --- SXBatchNameEditor -------------------------------------------------------------------

SXBatchNameEditor::SXBatchNameEditor(QWidget* parent, int style) : QWidget(parent), mStyle(style ? 1 : 0) {
    // The form comes first, since the lookups below need its widgets to exist and to carry their
    // names.
    if (mStyle == 0)
        setupFormA();
    else
        setupFormB();
    // Has to exist before the first entry is added: that already runs the type change, which
    // writes into the rule.
    mRule = new SXBatchNameRule;
    mRule->type = SXBatchNameRule::kText;
    mDateBox = findChild<QComboBox*>(QStringLiteral("dateCombobox"));
    mText = findChild<QLineEdit*>(QStringLiteral("lineEditText"));
    mTypeBox = findChild<QComboBox*>(QStringLiteral("comboBoxType"));
    // Ties the on_<object>_<signal> slots to the children by their names. A renamed widget or slot
    // compiles but is no longer connected.
    QMetaObject::connectSlotsByName(this);
    // The first entry becomes current, which runs the type change: a new row
    // is a "Current Name" row.
    mTypeBox->addItem(tr("Current Name"), int(SXBatchNameRule::kCurrentName));
    // Entry order matters: setRule selects entry type - 1, so the entries must follow the numeric
    // order of the rule types, beginning with 1.
    mTypeBox->addItem(tr("Text"), int(SXBatchNameRule::kText));
    mTypeBox->addItem(tr("Serial Number"), int(SXBatchNameRule::kSerialNumber));
    mTypeBox->addItem(tr("Date"), int(SXBatchNameRule::kDate));
    mDateBox->addItems(SXBatchNameRule::dateFormats());
    // Connected only after the formats are in, so that filling the box does not signal a rule
    // change.
    connect(mDateBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this](int index) { onCurrentIndexChanged(mDateBox->itemText(index)); });
}

SXBatchNameEditor::~SXBatchNameEditor() {
    // Gives back the row's own reference; a rule obtained through the container's rules() lives on
    // with its holder.
    if (mRule) mRule->Release();
}

// The plain form, with the buttons at the right. The names of the type box, date box, text field
// and two buttons are the ones the constructor, the slots and setAddEnabled rely on.
void SXBatchNameEditor::setupFormA() {
    setObjectName(QStringLiteral("SXBatchNameEditor"));
    setWindowTitle(QCoreApplication::translate("SXBatchNameEditor", "Form"));
    resize(533, 39);
    auto* row = new QHBoxLayout(this);
    row->setObjectName(QStringLiteral("horizontalLayout_3"));
    row->setContentsMargins(4, 4, 4, 4);
    auto* type = new QComboBox(this);
    type->setObjectName(QStringLiteral("comboBoxType"));
    auto* middle = new QWidget(this);
    middle->setObjectName(QStringLiteral("widgetLineEdit"));
    auto* middleRow = new QHBoxLayout(middle);
    middleRow->setObjectName(QStringLiteral("horizontalLayout"));
    middleRow->setContentsMargins(0, 0, 0, 0);
    auto* date = new QComboBox(middle);
    date->setObjectName(QStringLiteral("dateCombobox"));
    auto* text = new QLineEdit(middle);
    text->setObjectName(QStringLiteral("lineEditText"));
    middleRow->addWidget(date);
    middleRow->addWidget(text);
    auto* buttons = new QWidget(this);
    buttons->setObjectName(QStringLiteral("widgetButtons"));
    buttons->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* buttonRow = new QHBoxLayout(buttons);
    buttonRow->setObjectName(QStringLiteral("horizontalLayout_2"));
    buttonRow->setSpacing(0);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    auto* add = new QToolButton(buttons);
    add->setObjectName(QStringLiteral("btnAdd"));
    add->setText(QStringLiteral("+"));
    add->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto* remove = new QToolButton(buttons);
    remove->setObjectName(QStringLiteral("btnRemove"));
    remove->setText(QStringLiteral("-"));
    remove->setToolButtonStyle(Qt::ToolButtonTextOnly);
    buttonRow->addWidget(add);
    buttonRow->addWidget(remove);
    row->addWidget(type);
    // Nearly all spare width goes to the field, while the fixed-size buttons keep theirs.
    row->addWidget(middle, 100);
    row->addWidget(buttons);
}

// The second form puts drawn buttons at the left. It has to use the same names as the first form
// for the five working widgets; those of the enclosing widgets and layouts may differ.
void SXBatchNameEditor::setupFormB() {
    setObjectName(QStringLiteral("SXBatchNameEditor2"));
    setWindowTitle(QCoreApplication::translate("SXBatchNameEditor2", "Form"));
    resize(519, 32);
    auto* row = new QHBoxLayout(this);
    row->setObjectName(QStringLiteral("horizontalLayout"));
    row->setSpacing(4);
    row->setContentsMargins(2, 4, 4, 2);
    auto* buttons = new QWidget(this);
    buttons->setObjectName(QStringLiteral("widget"));
    auto* buttonRow = new QHBoxLayout(buttons);
    buttonRow->setObjectName(QStringLiteral("horizontalLayout_2"));
    buttonRow->setSpacing(0);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    for (bool plus : {true, false}) {
        auto* button = new TessolToolButton(buttons);
        button->setObjectName(plus ? QStringLiteral("btnAdd") : QStringLiteral("btnRemove"));
        button->setText(plus ? QStringLiteral("+") : QStringLiteral("-"));
        // Button and icon size equal the 19 logical units that signIcon draws, so the icon is not
        // scaled.
        button->setMaximumWidth(19);
        button->setIconSize(QSize(19, 19));
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        button->setAutoRaise(false);
        button->setCheckable(false);
        button->setIcon(signIcon(plus));
        button->setButtonStyle(TessolToolButton::kStyleFlat);
        buttonRow->addWidget(button);
    }
    auto* type = new TessolComboBox(this);
    type->setObjectName(QStringLiteral("comboBoxType"));
    // At least 110 wide, and wide enough for the longest entry in the
    // user's font: a cut "Serial Numbe" helps nobody.
    type->setMinimumWidth(110);
    type->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    type->setSizeAdjustPolicy(QComboBox::AdjustToContentsOnFirstShow);
    type->setComboStyle(0);
    auto* middle = new QWidget(this);
    middle->setObjectName(QStringLiteral("widget_2"));
    auto* middleRow = new QHBoxLayout(middle);
    middleRow->setObjectName(QStringLiteral("horizontalLayout_3"));
    middleRow->setSpacing(0);
    middleRow->setContentsMargins(0, 0, 0, 0);
    auto* date = new TessolComboBox(middle);
    date->setObjectName(QStringLiteral("dateCombobox"));
    date->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    date->setSizeAdjustPolicy(QComboBox::AdjustToContentsOnFirstShow);
    date->setMinimumContentsLength(10);
    date->setComboStyle(0);
    auto* text = new QLineEdit(middle);
    text->setObjectName(QStringLiteral("lineEditText"));
    // The field takes the focus by a click only; the Tab key passes it by.
    text->setFocusPolicy(Qt::ClickFocus);
    text->setFrame(true);
    middleRow->addWidget(date);
    middleRow->addWidget(text);
    buttons->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    row->addWidget(buttons);
    row->addWidget(type);
    row->addWidget(middle, 1);
}

// Reads the type stored with the entry, not its position. With no current entry the answer is 0.
int SXBatchNameEditor::currentType() const {
    return mTypeBox->currentData().toInt();
}

int SXBatchNameEditor::typeAt(int index) const {
    return mTypeBox->itemData(index).toInt();
}

// A combo box has no call for disabling one entry, so its item model is used; with a different
// kind of model nothing happens. The entry is found by its translated text, which must be the
// string it was added with.
void SXBatchNameEditor::setDateEntryEnabled(bool enabled) {
    auto* model = qobject_cast<QStandardItemModel*>(mTypeBox->model());
    if (!model) return;
    const int index = mTypeBox->findText(tr("Date"));
    if (QStandardItem* item = index >= 0 ? model->item(index) : nullptr) item->setEnabled(enabled);
}

void SXBatchNameEditor::setAddEnabled(bool enabled) {
    if (auto* add = findChild<QWidget*>(QStringLiteral("btnAdd"))) add->setEnabled(enabled);
}

// Copies the values into the row's own rule and does not keep the one passed in, so the caller may
// release it afterwards.
void SXBatchNameEditor::setRule(SXBatchNameRule* rule) {
    if (!rule) return;
    // Must come first: a changed index runs the type change, which resets the text and number that
    // the next lines fill in.
    mTypeBox->setCurrentIndex(rule->type - 1);
    mRule->text = rule->text;
    mRule->setSerialNumber(rule->serialNumber);
    mRule->type = rule->type;
    if (rule->type == SXBatchNameRule::kText || rule->type == SXBatchNameRule::kSerialNumber) {
        // setText does not emit textEdited, so the slot for typed text stays out of this and the
        // values just copied remain.
        mText->setText(mRule->text);
    } else if (rule->type == SXBatchNameRule::kDate) {
        mDateBox->setCurrentText(mRule->text);
    }
}

// The row cannot insert or remove rows itself; it only names itself, and the container decides.
void SXBatchNameEditor::on_btnAdd_clicked() {
    emit insertAfterNameEditor(this);
}

void SXBatchNameEditor::on_btnRemove_clicked() {
    emit removeNameEditor(this);
}

// Brings field, validator and rule in line with the chosen type, then signals once. Clearing the
// field does not reach the rule by itself, because only typing emits textEdited.
void SXBatchNameEditor::on_comboBoxType_currentIndexChanged(int index) {
    mText->clear();
    mRule->type = mTypeBox->itemData(index).toInt();
    switch (mRule->type) {
    case SXBatchNameRule::kCurrentName:
        mText->hide();
        mText->setEnabled(false);
        mText->setValidator(nullptr);
        mDateBox->hide();
        mDateBox->setEnabled(false);
        break;
    case SXBatchNameRule::kText:
        // The part loses what an earlier type left in it with the field: a
        // name must never carry text the user cannot see.
        mRule->text.clear();
        mText->show();
        mText->setEnabled(true);
        // Owned by the field, which is passed as its parent.
        mText->setValidator(new TessolFilePathValidator(mText));
        mDateBox->hide();
        mDateBox->setEnabled(false);
        break;
    case SXBatchNameRule::kSerialNumber:
        // Likewise: the digits start as "0", shown in the field.
        mRule->text.clear();
        mRule->setSerialNumber(0);
        mText->show();
        mText->setEnabled(true);
        // The upper limit keeps an accepted number well within the range of an int.
        mText->setValidator(new QIntValidator(0, 99999999, mText));
        mText->setText(mRule->text);
        mDateBox->hide();
        mDateBox->setEnabled(false);
        break;
    case SXBatchNameRule::kDate:
        mText->hide();
        mText->setEnabled(false);
        mDateBox->show();
        mDateBox->setEnabled(true);
        {
            // Unblocked, a changed format would signal the rule change from here, before the
            // common signal at the end. With the signals blocked, the rule's text has to be set by
            // hand below.
            const QSignalBlocker block(mDateBox);
            mDateBox->setCurrentText(QStringLiteral("MMDDYYYY"));
        }
        mRule->text = QStringLiteral("MMDDYYYY");
        break;
    default:
        mText->setValidator(nullptr);
        break;
    }
    emit ruleChanged();
}

void SXBatchNameEditor::on_lineEditText_textEdited(const QString& text) {
    if (mRule->type == SXBatchNameRule::kText) {
        mRule->text = text;
    } else if (mRule->type == SXBatchNameRule::kSerialNumber) {
        // Setting the number also rewrites the rule's text, so the typed text is stored after it.
        // "007" then gives the number 7 but keeps its leading zeros; an empty field counts as 0.
        mRule->setSerialNumber(text.toInt());
        mRule->text = text;
    }
    emit ruleChanged();
}

void SXBatchNameEditor::onCurrentIndexChanged(const QString& text) {
    // The text is taken only while the row is a date row, so a change in the hidden box cannot
    // overwrite another type's text.
    if (mRule->type == SXBatchNameRule::kDate) mRule->text = text;
    emit ruleChanged();
}

// --- SXRenameFileRuleContainer -----------------------------------------------------------

SXRenameFileRuleContainer::SXRenameFileRuleContainer(QWidget* parent) : QWidget(parent) {}

SXRenameFileRuleContainer::~SXRenameFileRuleContainer() = default;

// Looked up on each call, so the frame may be created after the container. Until it exists the
// answer is null and no row can be added.
QFrame* SXRenameFileRuleContainer::frame() const {
    return findChild<QFrame*>(mFrameName);
}

// Inserts a row at the index, or at the end for -1 or an index past the end, and returns null
// without a frame. The preview is not refreshed here; callers do that once they have added all
// their rows.
SXBatchNameEditor* SXRenameFileRuleContainer::addEditor(int index) {
    auto* editor = new SXBatchNameEditor(nullptr, mStyle);
    QFrame* rows = frame();
    if (!rows) {
        delete editor;
        return nullptr;
    }
    connect(editor, &SXBatchNameEditor::insertAfterNameEditor, this,
            &SXRenameFileRuleContainer::insertAfterNameEditor);
    connect(editor, &SXBatchNameEditor::removeNameEditor, this, &SXRenameFileRuleContainer::removeNameEditor);
    connect(editor, &SXBatchNameEditor::ruleChanged, this, &SXRenameFileRuleContainer::ruleChanged);
    auto* layout = qobject_cast<QBoxLayout*>(rows->layout());
    if (!layout) {
        layout = new QVBoxLayout(rows);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
    }
    // Measured before the row goes in, because the frame is resized by hand below: a frame 78 high
    // that takes a row 39 high becomes 117.
    const int before = rows->frameGeometry().height();
    editor->setParent(rows);
    if (index < 0 || index > mEditors.size()) {
        layout->addWidget(editor);
        mEditors.append(editor);
    } else {
        // Layout and list take the row at the same index; the list's order is the order of the
        // name parts, so the two must not drift apart.
        layout->insertWidget(index, editor);
        mEditors.insert(index, editor);
    }
    editor->show();
    rows->resize(rows->width(), before + editor->height());
    emit ruleCountChanged(int(mEditors.size()));
    return editor;
}

void SXRenameFileRuleContainer::removeEditorAt(int index, bool emitChanged) {
    QFrame* rows = frame();
    if (index < 0 || index >= mEditors.size() || !rows) return;
    SXBatchNameEditor* editor = mEditors.takeAt(index);
    if (rows->layout()) rows->layout()->removeWidget(editor);
    // Hidden but not deleted, as the row may be the sender of the click being handled right now.
    // It remains a child of the frame, which destroys it in the end.
    editor->hide();
    rows->resize(rows->width(), std::max(0, rows->height() - editor->height()));
    if (emitChanged) emit changed();
}

void SXRenameFileRuleContainer::clearEditors() {
    while (!mEditors.isEmpty())
        removeEditorAt(int(mEditors.size()) - 1, false);
    // Refreshes the preview once for the whole clearing; the removals above were told to stay
    // silent.
    ruleChanged();
    emit ruleCountChanged(0);
}

// Appends to the rows already present, so a caller who wants to replace them clears first. An
// empty list gives one new row, leaving the user something to edit.
void SXRenameFileRuleContainer::setRules(const QList<SXBatchNameRule*>& rules) {
    if (rules.isEmpty()) {
        addEditor(-1);
    } else {
        for (SXBatchNameRule* rule : rules)
            if (SXBatchNameEditor* editor = addEditor(-1)) editor->setRule(rule);
    }
    ruleChanged();
}

void SXRenameFileRuleContainer::setRulesFromDictionaries(CFArrayRef dictionaries) {
    QList<SXBatchNameRule*> parts;
    for (CFIndex i = 0, n = dictionaries ? CFArrayGetCount(dictionaries) : 0; i < n; ++i) {
        CFTypeRef value = CFArrayGetValueAtIndex(dictionaries, i);
        // Entries of another type are skipped. If none is left, or the array is null, setRules
        // receives an empty list and adds its single default row.
        if (!SXBatchCF::isDictionary(value)) continue;
        auto* rule = new SXBatchNameRule;
        rule->fromDictionary(static_cast<CFDictionaryRef>(value));
        // Stored text reaches names: characters no file name may hold are
        // refused here as the field refuses them when typed.
        QString clean;
        for (QChar c : rule->text)
            if (!TessolFilePathValidator::isInvalidCharacter(c)) clean += c;
        rule->text = clean;
        parts << rule;
    }
    setRules(parts);
    // The rows have copied the values, so the temporary rules can go.
    SXBatchReleaseRules(parts);
}

// Hands out the rows' live rules with one extra reference each, which the caller must release.
// They go on changing as the user edits; ruleCopies gives detached ones.
QList<SXBatchNameRule*> SXRenameFileRuleContainer::rules() const {
    QList<SXBatchNameRule*> out;
    for (SXBatchNameEditor* editor : mEditors) {
        editor->rule()->AddRef();
        out << editor->rule();
    }
    return out;
}

QList<SXBatchNameRule*> SXRenameFileRuleContainer::ruleCopies() const {
    QList<SXBatchNameRule*> out;
    for (SXBatchNameEditor* editor : mEditors)
        out << editor->rule()->clone();
    return out;
}

bool SXRenameFileRuleContainer::hasCurrentNameRule(const QList<SXBatchNameRule*>& rules) {
    for (SXBatchNameRule* rule : rules)
        if (rule && rule->type == SXBatchNameRule::kCurrentName) return true;
    return false;
}

int SXRenameFileRuleContainer::indexOfEditor(SXBatchNameEditor* editor) const {
    return editor ? int(mEditors.indexOf(editor)) : -1;
}

// Path and preview share one label: the path stays visible until the next rule change replaces it.
void SXRenameFileRuleContainer::setPath(const QString& path) {
    mPath = path;
    showLabelText(path);
}

void SXRenameFileRuleContainer::insertAfterNameEditor(SXBatchNameEditor* editor) {
    const int index = indexOfEditor(editor);
    // Without this check an unknown row would give -1, and the new row would land at index 0. A
    // click in the last of three rows gives index 3, which addEditor accepts as the end.
    if (index < 0) return;
    addEditor(index + 1);
    ruleChanged();
}

void SXRenameFileRuleContainer::removeNameEditor(SXBatchNameEditor* editor) {
    // The last row cannot be removed, since a name needs at least one part.
    if (!editor || mEditors.size() < 2) return;
    removeEditorAt(indexOfEditor(editor), true);
    // Rebuilds the preview without the removed part; the count is announced after it, so listeners
    // find the new preview.
    ruleChanged();
    emit ruleCountChanged(int(mEditors.size()));
}

void SXRenameFileRuleContainer::ruleChanged() {
    QList<SXBatchNameRule*> parts;
    for (SXBatchNameEditor* editor : mEditors)
        parts << editor->rule();
    mPreview = SXBatchNameRule::applyRules(tr("MyFile"), VXExploreKey(), parts, true, true);
    showLabelText(mPreview);
    emit changed();
}

// Shows the desktop and pictures folders under the names the system displays for them, and other
// text as it is. Without a label nothing happens.
void SXRenameFileRuleContainer::showLabelText(const QString& text) {
    auto* label = findChild<QLabel*>(mLabelName);
    if (!label) return;
    QString shown = text;
    // Cleaned on both sides of the comparison, so that a trailing or doubled slash does not hide a
    // match. Empty text is left out because it would match a folder path that is itself empty.
    const QString clean = QDir::cleanPath(text);
    if (!text.isEmpty() && clean == QDir::cleanPath(VXQtPathUtils::desktopPath().toString()))
        shown = QStandardPaths::displayName(QStandardPaths::DesktopLocation);
    else if (!text.isEmpty() && clean == QDir::cleanPath(VXQtPathUtils::picturesPath().toString()))
        shown = QStandardPaths::displayName(QStandardPaths::PicturesLocation);
    // A label that has not been laid out yet can be very narrow; with at least 40 pixels something
    // readable is left. Cutting in the middle keeps both ends, and the tooltip has the full text.
    const int width = std::max(label->width(), 40);
    label->setText(label->fontMetrics().elidedText(shown, Qt::ElideMiddle, width));
    label->setToolTip(shown);
}

#include "moc_sxbatchnameeditor.cpp"
