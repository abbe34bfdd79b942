#include "sxautomarkrulespane.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {
const char* const kColumnNames[] = {QT_TRANSLATE_NOOP("QObject", "Priority"),
                                    QT_TRANSLATE_NOOP("QObject", "Use"), QT_TRANSLATE_NOOP("QObject", "Name"),
                                    QT_TRANSLATE_NOOP("QObject", "Rule")};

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
    mTable->clearContents();
    mTable->setRowCount(int(sorted.size()));
    int row = 0;
    for (const SXAutoMarkRule& rule : sorted) {
        // The creation-date criterion has no name and no preference to offer.
        if (rule.type == 3) continue;
        auto* priority = new QTableWidgetItem(QString::number(rule.priority));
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
        choice->setFocusPolicy(Qt::StrongFocus);
        for (int32_t action : SXAutoMarkRules::actionsForType(rule.type))
            choice->addItem(SXAutoMarkRules::actionName(action), action);
        const int current = choice->findData(rule.action);
        if (current >= 0) choice->setCurrentIndex(current);
        mTable->setCellWidget(row, 3, choice);
        ++row;
    }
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
    int32_t type = 0;
    for (const QTableWidgetItem* item : mTable->selectedItems()) {
        if (item->data(mCellKindRole).toInt() == mNameCellKind) {
            type = item->data(Qt::UserRole).toInt();
            break;
        }
    }
    if (type == 0) return;
    SXAutoMarkRuleList list;
    rules(&list);
    int i = -1;
    for (int k = 0; k < list.size(); ++k)
        if (list[k].type == type) {
            i = k;
            break;
        }
    if (i < 0) return;
    const int target = i + delta;
    if (target < 0 || target >= list.size()) return; // first up or last down: nothing
    list[target].priority = i + 1;
    list[i].priority = target + 1;
    setRules(list);
    mTable->clearSelection();
    mTable->setCurrentCell(target, 0);
    mTable->selectRow(target);
}
