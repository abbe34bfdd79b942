// A missing cataloged folder or favourite, located again or removed.
#include <QCoreApplication>
#include <QLabel>

#include "brfoldersdialogs.h"
#include "brfolderspane.h"
#include "brfolderspanelog.h"
#include "brfolderspanemodel.h"

BRFoldersPane::LocateOutcome BRFoldersPane::locateMissingRoot(BRFoldersPaneModel* model,
                                                              const VXQtPath& missing,
                                                              const QString& displayName, QWidget* parent) {
    if (!model || missing.isEmpty()) return kLocateCancelled;
    BRFavoriteSourceDialog dialog(parent, missing);
    dialog.setWindowTitle(QCoreApplication::translate("BRFoldersPane", "Locate %1").arg(displayName));
    QLabel* label = dialog.messageLabel();
    label->setText(label->text().replace(QStringLiteral("FAVORITE_SOURCE_NAME"), displayName));
    if (dialog.run() != 1) {
        BRFP_TRACE(1, QStringLiteral("User clicked cancel."));
        return kLocateCancelled;
    }
    if (dialog.deleteChosen()) {
        BRFP_TRACE(1, QStringLiteral("User clicked remove."));
        emit model->deleteCatalogSignal(missing);
        return kLocateDeleted;
    }
    BRFP_TRACE(1, QStringLiteral("User clicked locate."));
    // Volumes need no resolving on this platform: the path is the folder.
    const VXQtPath located = dialog.locatedFolder();
    // The located folder may not be the missing one itself, nor one the
    // pane refuses as a source (a duplicate, a system location declined).
    if (located.isEmpty() || located.toString() == missing.toString() ||
        !isValidFavoritePath(parent, located, model, false, true))
        return kLocateRefused;
    emit model->renameCatalogSignal(missing, located);
    return kLocateMoved;
}
