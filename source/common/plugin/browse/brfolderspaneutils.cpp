/*
 * Checks whether a folder may join the cataloged folders of the pane. The arguments are tested
 * first, then the disk, and last the model is asked about duplicates; with messages on, a failed
 * disk or duplicate test tells the user why.
 */
#include "brfolderspaneutils.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "brfolderspanemodel.h"
#include "vx/widgets/TessolMessageBox.h"

namespace {
QString tr(const char* text) {
    return QCoreApplication::translate("BRFoldersPaneUtils", text);
}
} // namespace

bool BRFoldersPaneUtils::isValidFavoritePath(QWidget* parent, const VXQtPath& path, BRFoldersPaneModel* model,
                                             bool ignoreDuplicates, bool showMessages) {
    // A missing argument is refused without a message, even when messages are on.
    if (!parent || path.isEmpty() || !model) return false;
    if (!QFileInfo(path.toString()).isDir()) {
        if (showMessages)
            TessolMessageBox::critical(
                parent, tr("Cannot Index Folder"),
                tr("%1 cannot be added because it is not a folder.").arg(path.filename()), QMessageBox::Ok);
        return false;
    }
    if (ignoreDuplicates || !isCatalogedPath(path, model)) return true;
    if (showMessages)
        TessolMessageBox::warning(parent, tr("Cannot add new Cataloged Folder"),
                                  tr("The Cataloged Folder could not be added because it already exists."),
                                  QMessageBox::Ok);
    return false;
}

bool BRFoldersPaneUtils::isCatalogedPath(const VXQtPath& path, BRFoldersPaneModel* model) {
    if (!model || path.isEmpty()) return false;
    // Cleaning resolves "." and ".." and drops doubled separators, so "/a/b/../c" is looked up as
    // "/a/c".
    return model->isCatalogFolderPath(VXQtPath(QDir::cleanPath(path.toString()), true));
}
