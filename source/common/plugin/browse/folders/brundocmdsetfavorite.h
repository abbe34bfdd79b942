#pragma once
// Marks folders as favourites or clears the mark; undo gives each folder
// back its own earlier mark.

#include <QString>
#include <QUndoCommand>

#include <map>
#include <vector>

class BRController;
class BRFoldersPane;
class QWidget;

class BRUndoCmdSetFavorite : public QUndoCommand {
public:
    // value: 1 to mark, 0 to clear; identifiers: the folders' catalog GUIDs.
    BRUndoCmdSetFavorite(BRController* controller, BRFoldersPane* pane, int value,
                         const std::vector<QString>& identifiers);
    // False (with the "Favorites Error" warning) when a folder is a
    // favourite already.
    bool prepare(QWidget* parent);
    void redo() override;
    void undo() override;

private:
    BRFoldersPane* mPane;
    [[maybe_unused]] BRController* mController;
    std::vector<QString> mIdentifiers;
    int mValue;
    std::map<QString, int> mPrevious;
};
