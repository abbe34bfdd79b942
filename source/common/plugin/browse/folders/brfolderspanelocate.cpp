// A missing cataloged folder or favourite, located again or removed.
#include <QCoreApplication>
#include <QDir>
#include <QLabel>

#include "brfoldersdialogs.h"
#include "brfolderspane.h"
#include "brfolderspanelog.h"
#include "brfolderspanemodel.h"

BRFoldersPane::LocateOutcome
BRFoldersPane::askLocateMissingRoot(BRFoldersPaneModel* model, const VXQtPath& missing, const QString& title,
                                    const QString& displayName, QWidget* parent, VXQtPath* located) {
    if (located) *located = VXQtPath();
    if (!model || missing.isEmpty()) return kLocateCancelled;
    BRFavoriteSourceDialog dialog(parent, missing);
    dialog.setWindowTitle(title);
    QLabel* label = dialog.messageLabel();
    label->setText(label->text().replace(QStringLiteral("FAVORITE_SOURCE_NAME"), displayName));
    if (dialog.run() != 1) {
        BRFP_TRACE(1, QStringLiteral("User clicked cancel."));
        return kLocateCancelled;
    }
    if (dialog.deleteChosen()) {
        BRFP_TRACE(1, QStringLiteral("User clicked remove."));
        return kLocateDeleted;
    }
    BRFP_TRACE(1, QStringLiteral("User clicked locate."));
    // Volumes need no resolving on this platform: the path is the folder.
    const VXQtPath chosen = dialog.locatedFolder();
    const VXQtPath folder =
        chosen.isEmpty() ? VXQtPath() : VXQtPath(QDir::cleanPath(chosen.toString()), true);
    // The located folder may not be the missing one itself, nor one the
    // pane refuses as a source (a duplicate, a system location declined);
    // the check tells the user why.
    if (folder.isEmpty() ||
        folder.toString() == VXQtPath(QDir::cleanPath(missing.toString()), true).toString() ||
        !isValidFavoritePath(parent, folder, model, false, true))
        return kLocateRefused;
    if (located) *located = folder;
    return kLocateMoved;
}

BRFoldersPane::LocateOutcome BRFoldersPane::locateMissingRoot(BRFoldersPaneModel* model,
                                                              const VXQtPath& missing,
                                                              const QString& displayName, QWidget* parent) {
    VXQtPath located;
    const LocateOutcome outcome = askLocateMissingRoot(
        model, missing, QCoreApplication::translate("BRFoldersPane", "Locate %1").arg(displayName),
        displayName, parent, &located);
    if (outcome == kLocateDeleted) emit model->deleteCatalogSignal(missing);
    if (outcome == kLocateMoved) emit model->renameCatalogSignal(missing, located);
    return outcome;
}
