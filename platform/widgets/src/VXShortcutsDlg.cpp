/*
 * Lists the commands of the shortcut manager in a grouped, searchable tree and lets the user
 * change their keys. Every change goes straight to the manager, then reload rebuilds the tree from
 * what the manager holds, so the dialog keeps no pending edits. The command key stored on each row
 * links tree and manager: it finds rows, restores the selection after a rebuild and names the
 * command to change. run either shows the dialog or lets a responder answer for it.
 */
#include "vx/widgets/VXShortcutsDlg.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "vx/core/VXLog.h"
#include "vx/framework/VXShortcutManager.h"
#include "vx/widgets/IVXDialogSettings.h"
#include "vx/widgets/TessolDialogSeam.h"

namespace {

enum ShortcutColumn { kCommand = 0, kKeys = 1, kDefault = 2, kAlso = 3 };
// One role with two uses: in the kCommand column it holds the command key as a string, in the
// kAlso column a bool that marks a row whose keys are shared.
constexpr int kKeyRole = Qt::UserRole + 1;

QString shown(const QKeySequence& keys) {
    return keys.toString(QKeySequence::NativeText);
}

} // namespace

VXShortcutsDlg::VXShortcutsDlg(IVXDialogSettings* settings, QWidget* parent)
    : QDialog(parent), mSettings(settings) {
    setObjectName(QStringLiteral("VXShortcutsDlg"));
    setWindowTitle(tr("Keyboard Shortcuts"));
    auto* layout = new QVBoxLayout(this);

    mFilter = new QLineEdit(this);
    mFilter->setObjectName(QStringLiteral("mFilterLE"));
    mFilter->setPlaceholderText(tr("Search commands or keys"));
    mFilter->setClearButtonEnabled(true);
    layout->addWidget(mFilter);

    mTree = new QTreeWidget(this);
    mTree->setObjectName(QStringLiteral("mCommandsTree"));
    mTree->setColumnCount(4);
    mTree->setHeaderLabels({tr("Command"), tr("Shortcut"), tr("Default"), tr("Also used by")});
    mTree->setSelectionMode(QAbstractItemView::SingleSelection);
    mTree->setUniformRowHeights(true);
    mTree->header()->setSectionResizeMode(kCommand, QHeaderView::Stretch);
    mTree->setMinimumSize(640, 420);
    layout->addWidget(mTree, 1);

    auto* editRow = new QHBoxLayout();
    editRow->addWidget(new QLabel(tr("Shortcut:"), this));
    mKeyEdit = new QKeySequenceEdit(this);
    mKeyEdit->setObjectName(QStringLiteral("mKeySequenceEdit"));
    editRow->addWidget(mKeyEdit, 1);
    mAssign = new QPushButton(tr("Assign"), this);
    mRemove = new QPushButton(tr("Remove"), this);
    mReset = new QPushButton(tr("Reset"), this);
    mResetAll = new QPushButton(tr("Reset All"), this);
    for (QPushButton* b : {mAssign, mRemove, mReset, mResetAll}) {
        // Otherwise Return typed in the search field could press one of these buttons and change a
        // shortcut.
        b->setAutoDefault(false);
        editRow->addWidget(b);
    }
    layout->addLayout(editRow);

    mConflict = new QLabel(this);
    mConflict->setObjectName(QStringLiteral("mConflictLabel"));
    mConflict->setWordWrap(true);
    mConflict->setStyleSheet(QStringLiteral("color: #d04030;"));
    layout->addWidget(mConflict);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // Every change is saved when it is made: closing only closes.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    connect(mFilter, &QLineEdit::textChanged, this, [this](const QString& text) { setFilterText(text); });
    connect(mTree, &QTreeWidget::itemSelectionChanged, this, [this] { onSelectionChanged(); });
    connect(mAssign, &QPushButton::clicked, this, [this] { assignEditedKeys(); });
    connect(mRemove, &QPushButton::clicked, this, [this] { removeKeys(); });
    connect(mReset, &QPushButton::clicked, this, [this] { resetSelected(); });
    connect(mResetAll, &QPushButton::clicked, this, [this] { resetAll(); });

    // Runs after the connections and after all widgets exist, because it fills the tree, applies
    // the filter and sets the state of the buttons, editor and conflict label.
    reload();
    if (mSettings) mSettings->restoreDialogGeometry(this);
}

VXShortcutsDlg::~VXShortcutsDlg() = default;

// Both paths end by saving the geometry, if there are settings, and return the dialog code. On the
// responder path an empty key editor assigns nothing, so accepting without keys does not remove a
// shortcut; removal goes through removeKeys.
int VXShortcutsDlg::run() {
    int code = QDialog::Rejected;
    if (TessolDialogSeam::hasResponder() || TessolDialogSeam::answersWithoutShowing()) {
        // The answer fills the filter and the key editor; accepting assigns.
        TessolDialogRequest request;
        request.kind = QStringLiteral("dialog");
        request.title = windowTitle();
        request.text = tr("%1 commands").arg(commandRowCount());
        code = TessolDialogSeam::answer(request);
        if (code == QDialog::Accepted && !mKeyEdit->keySequence().isEmpty()) assignEditedKeys();
        setResult(code);
    } else {
        code = exec();
    }
    if (mSettings) mSettings->saveDialogGeometry(this);
    return code;
}

void VXShortcutsDlg::reload() {
    // Clearing the tree deletes its items, so the selection is remembered by command key and not
    // by pointer.
    const QString selected = selectedCommand();
    VXShortcutManager* manager = VXShortcutManager::instance();
    const QList<VXShortcutManager::Command> commands = manager->commands();
    // Which commands share their keys, and with whom.
    QMultiMap<QString, int> byKeys;
    // Commands without keys are left out, or all of them would count as sharing one shortcut. The
    // portable text serves as the lookup key; the native text is only for display.
    for (int i = 0; i < commands.size(); ++i)
        if (!commands[i].keys.isEmpty())
            byKeys.insert(commands[i].keys.toString(QKeySequence::PortableText), i);

    mTree->clear();
    QMap<QString, QTreeWidgetItem*> groups;
    for (int i = 0; i < commands.size(); ++i) {
        const VXShortcutManager::Command& c = commands[i];
        const QString groupName = c.group.isEmpty() ? tr("Other") : c.group;
        // A reference into the map: a group met for the first time arrives as null, and the item
        // created below is stored through it. Groups thus appear in the order of their first
        // command.
        QTreeWidgetItem*& group = groups[groupName];
        if (!group) {
            group = new QTreeWidgetItem(mTree, QStringList{groupName});
            // Enabled but not selectable, so a click on a heading does not select it. Headings
            // carry no command key either.
            group->setFlags(Qt::ItemIsEnabled);
            QFont bold = group->font(kCommand);
            bold.setBold(true);
            group->setFont(kCommand, bold);
        }
        auto* row = new QTreeWidgetItem(group);
        row->setText(kCommand, c.text);
        row->setText(kKeys, shown(c.keys));
        row->setText(kDefault, shown(c.defaultKeys));
        row->setData(kCommand, kKeyRole, c.key);
        if (c.userChosen) {
            QFont italic = row->font(kKeys);
            italic.setItalic(true);
            row->setFont(kKeys, italic);
            row->setToolTip(kKeys, tr("Your choice"));
        }
        QStringList also;
        // If commands 2 and 5 both use Ctrl+K, the lookup gives 2 and 5 for each of them; leaving
        // out its own index, row 2 names command 5 and row 5 names command 2.
        if (!c.keys.isEmpty())
            for (int other : byKeys.values(c.keys.toString(QKeySequence::PortableText)))
                if (other != i)
                    also.append(commands[other].group.isEmpty()
                                    ? commands[other].text
                                    : commands[other].group + QStringLiteral(" > ") + commands[other].text);
        if (!also.isEmpty()) {
            row->setText(kAlso, also.join(QStringLiteral(", ")));
            for (int col = 0; col < 4; ++col)
                row->setForeground(col, QColor(0xd0, 0x40, 0x30));
            row->setData(kAlso, kKeyRole, true);
        }
    }
    mTree->expandAll();
    for (int col = kKeys; col <= kAlso; ++col)
        mTree->resizeColumnToContents(col);
    // The order matters: the filter may move the current row to its best match, and selectCommand
    // then brings back the earlier choice. The last call is explicit because the selection signal
    // may not fire, as when nothing was or becomes selected, and the buttons must still be set.
    applyFilter();
    if (!selected.isEmpty()) selectCommand(selected);
    onSelectionChanged();
}

int VXShortcutsDlg::commandRowCount() const {
    int n = 0;
    for (int g = 0; g < mTree->topLevelItemCount(); ++g)
        n += mTree->topLevelItem(g)->childCount();
    return n;
}

// Looks two levels deep, groups and their rows, and gives null for an unknown key. The pointer
// lasts only until the next reload.
QTreeWidgetItem* VXShortcutsDlg::itemFor(const QString& commandKey) const {
    for (int g = 0; g < mTree->topLevelItemCount(); ++g) {
        QTreeWidgetItem* group = mTree->topLevelItem(g);
        for (int r = 0; r < group->childCount(); ++r)
            if (group->child(r)->data(kCommand, kKeyRole).toString() == commandKey) return group->child(r);
    }
    return nullptr;
}

bool VXShortcutsDlg::isMarkedConflicting(const QString& commandKey) const {
    QTreeWidgetItem* item = itemFor(commandKey);
    return item && item->data(kAlso, kKeyRole).toBool();
}

void VXShortcutsDlg::setFilterText(const QString& text) {
    // Setting the text triggers textChanged, which calls this again with the text now equal, so
    // the filter is applied once and the recursion ends. Trimming happens later, so the field
    // keeps the blanks the user types.
    if (mFilter->text() != text) {
        mFilter->setText(text); // comes back here through textChanged
        return;
    }
    applyFilter();
}

void VXShortcutsDlg::applyFilter() {
    const QString needle = mFilter->text().trimmed();
    QTreeWidgetItem* first = nullptr;
    // An exact match of a command's text comes before one that contains it.
    QTreeWidgetItem* exact = nullptr;
    for (int g = 0; g < mTree->topLevelItemCount(); ++g) {
        QTreeWidgetItem* group = mTree->topLevelItem(g);
        int visible = 0;
        for (int r = 0; r < group->childCount(); ++r) {
            QTreeWidgetItem* row = group->child(r);
            // The search covers the command's text and its current keys as displayed, but not the
            // default keys or the group name. An empty needle matches every row.
            const bool match = needle.isEmpty() ||
                               row->text(kCommand).contains(needle, Qt::CaseInsensitive) ||
                               row->text(kKeys).contains(needle, Qt::CaseInsensitive);
            row->setHidden(!match);
            if (!match) continue;
            ++visible;
            if (!first) first = row;
            if (!exact && row->text(kCommand).compare(needle, Qt::CaseInsensitive) == 0) exact = row;
        }
        // A group with no matching row disappears with its heading, and comes back once one
        // matches.
        group->setHidden(visible == 0);
    }
    // Searching for "open" picks the command "Open" even if "Open Recent" stands above it; without
    // an exact match the first visible row is taken. An empty needle leaves the current row alone.
    if (!needle.isEmpty() && (exact || first)) mTree->setCurrentItem(exact ? exact : first);
}

bool VXShortcutsDlg::selectCommand(const QString& commandKey) {
    QTreeWidgetItem* item = itemFor(commandKey);
    if (!item) return false;
    // The row is shown even if the filter hid it. For example, after a search by keys and then
    // Remove, the row no longer matches but stays in view and selected. An unknown key changes
    // nothing and gives false.
    item->setHidden(false);
    if (item->parent()) item->parent()->setHidden(false);
    mTree->setCurrentItem(item);
    return true;
}

// Empty when there is no current item or it is a group heading, which callers treat as nothing
// selected.
QString VXShortcutsDlg::selectedCommand() const {
    QTreeWidgetItem* item = mTree->currentItem();
    return item ? item->data(kCommand, kKeyRole).toString() : QString();
}

void VXShortcutsDlg::onSelectionChanged() {
    const QString key = selectedCommand();
    const bool any = !key.isEmpty();
    for (QPushButton* b : {mAssign, mRemove, mReset})
        b->setEnabled(any);
    mKeyEdit->setEnabled(any);
    mConflictText.clear();
    if (QTreeWidgetItem* item = any ? mTree->currentItem() : nullptr) {
        // The editor takes the keys from the manager, so keys typed but not assigned are dropped
        // when the selection changes.
        mKeyEdit->setKeySequence(VXShortcutManager::instance()->commandKeys(key));
        if (!item->text(kAlso).isEmpty())
            mConflictText = tr("%1 is also the shortcut of: %2").arg(item->text(kKeys), item->text(kAlso));
    }
    mConflict->setText(mConflictText);
}

// Does not check whether another command has the same keys; shared ones are marked by the reload
// that follows. A nonzero result is logged, and the reload runs then too, so the tree shows what
// the manager really holds.
void VXShortcutsDlg::assignKeys(const QKeySequence& keys) {
    const QString key = selectedCommand();
    if (key.isEmpty()) return;
    if (VXResult err = VXShortcutManager::instance()->setCommandKeys(key, keys))
        VXLogWithParams(kVXLogError, "VXShortcutsDlg", err, "The shortcut of %s was not saved.",
                        qPrintable(key));
    reload();
}

void VXShortcutsDlg::assignEditedKeys() {
    assignKeys(mKeyEdit->keySequence());
}

void VXShortcutsDlg::removeKeys() {
    // An empty sequence stands for no shortcut, so removing shares the path of assigning, with its
    // error log and reload.
    assignKeys(QKeySequence());
}

void VXShortcutsDlg::resetSelected() {
    const QString key = selectedCommand();
    if (key.isEmpty()) return;
    VXShortcutManager::instance()->resetCommandKeys(key);
    reload();
}

void VXShortcutsDlg::resetAll() {
    VXShortcutManager::instance()->resetAllKeys();
    reload();
}

#include "vx/widgets/moc_VXShortcutsDlg.cpp"
