#include "sxautomarkrulespane.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

const char* const SXAutoMarkRulesPane::kColumnNames[4] = {
    QT_TRANSLATE_NOOP("QObject", "Priority"), QT_TRANSLATE_NOOP("QObject", "Use"),
    QT_TRANSLATE_NOOP("QObject", "Name"), QT_TRANSLATE_NOOP("QObject", "Rule")};

namespace {
QString formText(const char* text) {
    return QCoreApplication::translate("SXAutoMarkRulesPane", text);
}
} // namespace

SXAutoMarkRulesPane::SXAutoMarkRulesPane(QWidget* parent) : QWidget(parent) {
    if (objectName().isEmpty()) setObjectName(QStringLiteral("SXAutoMarkRulesPane"));
    resize(537, 569);
    setMinimumSize(0, 400);
    setWindowTitle(formText("Form"));
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    auto* label =
        new QLabel(formText("These rules are used to select which photos to prefer when you have Auto "
                            "Mark enabled in the Sortelle Dialog in Browse."),
                   this);
    label->setObjectName(QStringLiteral("label_4"));
    label->setMinimumHeight(40);
    label->setWordWrap(true);
    label->setMargin(0);
    layout->addWidget(label);
    mTable = new QTableWidget(this);
    mTable->setObjectName(QStringLiteral("autoMarkTable"));
    layout->addWidget(mTable);
    auto* buttons = new QWidget(this);
    buttons->setObjectName(QStringLiteral("widget_7"));
    buttons->setMinimumHeight(30);
    auto* row = new QHBoxLayout(buttons);
    row->setObjectName(QStringLiteral("horizontalLayout_10"));
    row->setContentsMargins(0, 2, 0, 2);
    mMoveUp = new QPushButton(formText("Move Up"), buttons);
    mMoveUp->setObjectName(QStringLiteral("autoMarkMoveUp"));
    mMoveDown = new QPushButton(formText("Move Down"), buttons);
    mMoveDown->setObjectName(QStringLiteral("autoMarkMoveDown"));
    row->addWidget(mMoveUp);
    row->addWidget(mMoveDown);
    row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    layout->addWidget(buttons);
    connect(mMoveUp, &QPushButton::clicked, this, &SXAutoMarkRulesPane::onMoveUp);
    connect(mMoveDown, &QPushButton::clicked, this, &SXAutoMarkRulesPane::onMoveDown);
    setupTable();
}

SXAutoMarkRulesPane::~SXAutoMarkRulesPane() = default;

void SXAutoMarkRulesPane::setupTable() {
    mTable->setColumnCount(4);
    QStringList titles;
    for (const char* name : kColumnNames)
        titles << QCoreApplication::translate("QObject", name);
    mTable->setHorizontalHeaderLabels(titles);
    mTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    mTable->setSelectionMode(QAbstractItemView::SingleSelection);
    mTable->verticalHeader()->hide();
}

void SXAutoMarkRulesPane::setRules(const SXAutoMarkRuleList& rules) {
    SXAutoMarkRuleList sorted = rules;
    std::stable_sort(sorted.begin(), sorted.end(), [](const SXAutoMarkRule& a, const SXAutoMarkRule& b) {
        return a.priority < b.priority;
    });
    // Rebuilt from nothing: every item and chooser of the last fill goes.
    mTable->setRowCount(0);
    mTable->setRowCount(int(sorted.size()));
    int row = 0;
    for (const SXAutoMarkRule& rule : sorted) {
        // A criterion that offers no preference cannot be edited here: the
        // creation date (type 3) on purpose, and codes this version does not
        // know (a newer version's, or a hand-edited file's).
        const QList<int32_t> offered = SXAutoMarkRules::actionsForType(rule.type);
        if (offered.isEmpty()) continue;
        // The position, which is what the list is stored with, rather than a
        // stored number that may be stale or missing (0) in an edited file.
        auto* priority = new QTableWidgetItem(QString::number(row + 1));
        priority->setTextAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        mTable->setItem(row, 0, priority);
        auto* use = new QTableWidgetItem();
        use->setTextAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        use->setCheckState(rule.enabled ? Qt::Checked : Qt::Unchecked);
        use->setData(mCellKindRole, mUseCellKind);
        mTable->setItem(row, 1, use);
        auto* name = new QTableWidgetItem(SXAutoMarkRules::typeName(rule.type));
        name->setData(Qt::UserRole, rule.type);
        name->setData(mCellKindRole, mNameCellKind);
        name->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        mTable->setItem(row, 2, name);
        auto* choice = new QComboBox();
        choice->setObjectName(QStringLiteral("autoMarkRuleChoice"));
        choice->setFocusPolicy(Qt::StrongFocus);
        for (int32_t action : offered)
            choice->addItem(SXAutoMarkRules::actionName(action), action);
        // An action the criterion does not offer shows (and is read back as)
        // its first preference.
        choice->setCurrentIndex(std::max(0, choice->findData(rule.action)));
        mTable->setCellWidget(row, 3, choice);
        ++row;
    }
    // No empty rows for the rules that were not shown.
    mTable->setRowCount(row);
    mTable->resizeColumnsToContents();
    mTable->horizontalHeader()->setSectionResizeMode(3, QHeaderView::Stretch);
}

bool SXAutoMarkRulesPane::rules(SXAutoMarkRuleList* out) const {
    if (!out) return true;
    for (int i = 0; i < mTable->rowCount(); ++i) {
        const QTableWidgetItem* use = mTable->item(i, 1);
        if (!use) continue;
        SXAutoMarkRule rule;
        rule.priority = i + 1;
        rule.enabled = use->checkState() == Qt::Checked;
        const QTableWidgetItem* name = mTable->item(i, 2);
        rule.type = name ? name->data(Qt::UserRole).toInt() : 0;
        const auto* choice = qobject_cast<const QComboBox*>(mTable->cellWidget(i, 3));
        rule.action = choice && choice->count() > 0 ? choice->currentData().toInt() : 0;
        out->append(rule);
    }
    return true;
}

void SXAutoMarkRulesPane::onMoveUp() {
    move(-1);
}

void SXAutoMarkRulesPane::onMoveDown() {
    move(+1);
}

void SXAutoMarkRulesPane::move(int delta) {
    // The selected rule is the one of the selected name cell's row: an edited
    // file may hold two rules of one criterion, and the first of that type
    // need not be the one the user picked.
    const QTableWidgetItem* selected = nullptr;
    for (const QTableWidgetItem* item : mTable->selectedItems()) {
        if (item->data(mCellKindRole).toInt() == mNameCellKind) {
            selected = item;
            break;
        }
    }
    if (!selected || selected->data(Qt::UserRole).toInt() == 0) return;
    // Read back first, so boxes and choices changed since the last fill stay.
    SXAutoMarkRuleList list;
    rules(&list);
    const int i = selected->row();
    const int target = i + delta;
    if (i >= list.size() || target < 0 || target >= list.size()) return; // first up, last down: nothing
    list[target].priority = i + 1;
    list[i].priority = target + 1;
    setRules(list);
    mTable->clearSelection();
    mTable->setCurrentCell(target, 0);
    mTable->selectRow(target);
}

#include "moc_sxautomarkrulespane.cpp"
