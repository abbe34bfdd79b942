#pragma once
// The page on which the user edits the duplicate finder's auto-mark rules:
// one table row per rule in priority order (its number, a "Use" box, the
// criterion and a chooser of the criterion's preferences) and buttons that
// move the selected rule up or down. The pane never touches the settings:
// the preferences dialog hands it a list and asks for the edited one.

#include <QWidget>

#include "sxautomarkrules.h"

class QTableWidget;
class QPushButton;

class SXAutoMarkRulesPane : public QWidget {
    Q_OBJECT
public:
    // The item-data role under which a cell records its kind, and the kinds.
    static constexpr int mCellKindRole = 796;
    static constexpr int mUseCellKind = 1;
    static constexpr int mNameCellKind = 2;
    // The column titles, untranslated.
    static const char* const kColumnNames[4];

    explicit SXAutoMarkRulesPane(QWidget* parent = nullptr);
    ~SXAutoMarkRulesPane() override;

    // Shows the rules sorted by priority, numbered by position. A rule whose
    // criterion offers no preference (type 3, unknown codes) is not shown and
    // so is not read back.
    void setRules(const SXAutoMarkRuleList& rules);
    // Appends the table's rows as rules, numbered 1, 2, 3 ... from the top.
    bool rules(SXAutoMarkRuleList* rules) const;

    QTableWidget* table() const { return mTable; }

public slots:
    void onMoveUp();
    void onMoveDown();

private:
    void setupTable();
    void move(int delta);

    QTableWidget* mTable = nullptr;
    QPushButton* mMoveUp = nullptr;
    QPushButton* mMoveDown = nullptr;
};
