#pragma once
// What the document dialogs need from subsystems built elsewhere (the browse
// module, the extras folders), as replaceable functions. The defaults never
// pretend work was done: there is no current folder, so nothing is saved
// there, and nothing is selected or shown.

#include <QString>
#include <QStringList>

#include <functional>

struct SXDocumentUINeighbours {
    // The browse module's current folder; empty when there is none.
    std::function<QString()> currentFolder;
    // Selects catalog keys (given as their text) in the browse module.
    std::function<void(const QStringList& keys)> selectKeys;
    // Shows a catalog key in the main window's filmstrip.
    std::function<void(const QString& key)> showInFilmstrip;
    // Whether a folder lies inside the application's extras folders, where
    // the user must not write.
    std::function<bool(const QString& folder)> isExtrasPath;

    static SXDocumentUINeighbours& instance();
};
