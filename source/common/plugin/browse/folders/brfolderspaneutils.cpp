/*
 * Decides whether a folder may join the cataloged folders, and hands out the product's data
 * folders. The checks run from cheap to costly: arguments first, then the disk, then the model's
 * own list of cataloged folders. The data folders sit in a list shared by the whole process with a
 * flag beside it; the first request fills the list and later ones return it as it stands. While
 * the flag is false the list is empty, which the filling code relies on because it only appends.
 */
#include "brfolderspaneutils.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "brfolderspanemodel.h"
#include "sxhostconfig.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXQtPathUtils.h"
#include "vx/widgets/TessolMessageBox.h"

namespace {
QString trFoldersPane(const char* text) {
    return QCoreApplication::translate("BRFoldersPaneUtils", text);
}
} // namespace

// A null model is refused even when duplicates are ignored and the model would never be asked.
// That refusal and the one for an empty path go to the log whatever showMessages says; only the
// later two can open a box.
bool BRFoldersPaneUtils::isValidFavoritePath(QWidget* parent, const VXQtPath& path, BRFoldersPaneModel* model,
                                             bool ignoreDuplicates, bool showMessages) {
    // Every refusal says why: in a message box (over the parent when there
    // is one) or, with messages off, in the log with its code.
    if (!model) {
        VXLogWithParams(kVXLogError, "BRFoldersPaneUtils", kVXErrNullObject,
                        "%s cannot become a source: no folders tree to check it against.",
                        qPrintable(path.toString()));
        return false;
    }
    if (path.isEmpty()) {
        VXLogWithParams(kVXLogError, "BRFoldersPaneUtils", kVXErrBadArgument,
                        "An empty path cannot become a source.");
        return false;
    }
    if (!QFileInfo(path.toString()).isDir()) {
        if (showMessages)
            TessolMessageBox::critical(
                parent, trFoldersPane("Cannot Index Folder"),
                trFoldersPane("%1 cannot be added because it is not a folder.").arg(path.filename()),
                QMessageBox::Ok);
        else
            VXLogWithParams(kVXLogError, "BRFoldersPaneUtils", kVXErrNotFound,
                            "%s cannot become a source: it is not a folder.", qPrintable(path.toString()));
        return false;
    }
    if (ignoreDuplicates || !isCatalogedPath(path, model)) return true;
    if (showMessages)
        TessolMessageBox::warning(
            parent, trFoldersPane("Cannot add new Cataloged Folder"),
            trFoldersPane("The Cataloged Folder could not be added because it already exists."),
            QMessageBox::Ok);
    else
        VXLogWithParams(kVXLogError, "BRFoldersPaneUtils", kVXErrBadArgument,
                        "%s cannot become a source: it is a cataloged folder already.",
                        qPrintable(path.toString()));
    return false;
}

bool BRFoldersPaneUtils::isCatalogedPath(const VXQtPath& path, BRFoldersPaneModel* model) {
    if (!model || path.isEmpty()) return false;
    // Cleaning comes first so that spellings of one folder compare alike: "/a/b/../c/" is looked
    // up as "/a/c".
    return model->isCatalogFolderPath(VXQtPath(QDir::cleanPath(path.toString()), true));
}

bool BRFoldersPaneUtils::isDisplayableFolder(const QString& path) {
    // The slash is part of the test, so "/a/.hidden" and "/a/b." are displayable while "/a/.." is
    // not.
    return !path.endsWith(QLatin1String("/.")) && !path.endsWith(QLatin1String("/.."));
}

namespace {
QList<VXQtPath> gDataFolders;
bool gDataFoldersBuilt = false;

VXQtPath cutAfterProductFolder(const VXQtPath& folder) {
    QString text = QDir::fromNativeSeparators(folder.toString());
    const int at = text.indexOf(QLatin1String("Varnel/"), 1, Qt::CaseInsensitive);
    // Seven is the length of "Varnel/", so the slash stays: "C:/Users/x/Varnel/Foo" matches at 11
    // and is cut to its first 18 characters, "C:/Users/x/Varnel/". Without a match the whole path
    // is kept, with forward slashes.
    if (at > 0) text = text.left(at + 7);
    return VXQtPath(text, true);
}
} // namespace

const QList<VXQtPath>& BRFoldersPaneUtils::productDataFolders() {
    if (!gDataFoldersBuilt) {
        // Set before the work, so a missing configuration or product name leaves an empty list
        // that later calls return without trying again.
        gDataFoldersBuilt = true;
        SXHostConfig* config = SXHostConfig::sharedInstance();
        const QString product = config ? VXQtStringFromCF(config->productName()) : QString();
        if (!product.isEmpty()) {
            for (const VXQtPath& p : {VXQtPathUtils::getUserAppDataPathForProduct(product, QString(), true),
                                      VXQtPathUtils::getSystemDataPathForProduct(product)})
                if (!p.isEmpty()) gDataFolders << cutAfterProductFolder(p);
        }
    }
    return gDataFolders;
}

void BRFoldersPaneUtils::setProductDataFolders(const QList<VXQtPath>& folders) {
    gDataFolders = folders;
    gDataFoldersBuilt = !folders.isEmpty();
}
