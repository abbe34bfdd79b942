#pragma once
// Quick export: one photo's current state written to a file the user names,
// without the export presets. A catalog photo is first loaded on a
// background thread under the shared progress into the edit document the
// edit module would open for it (its saved edit settings in its stack), so
// browse's export and the module's are one road that renders the settings
// once (settings this build cannot render refuse the export: nothing is
// written); a module hands in the document it works on. The save dialog offers PSD, PSB, TIFF, JPEG,
// PNG and DNG; documents over 2 GiB or with a side over 30000 pixels are
// steered to PSB; the last file type and folder are remembered.
//
// GUI thread.

#include <QMap>
#include <QObject>
#include <QString>

#include <cstdint>

#include "vx/core/VXResult.h"
#include "vx/framework/VXExploreKey.h"

class PCStackDocCtrlr;
class QWidget;
class VXCoreStackDocCtrlr;
class VXPhotoLocation;

class SXQuickExport : public QObject {
    Q_OBJECT
public:
    SXQuickExport() = default;

    // The location's catalog key through exportPhoto; a failure other than
    // a cancel is logged.
    VXResult exportCurrentPhoto(QWidget* window, VXPhotoLocation* location);
    // Loads the photo with its saved edit settings into an edit document
    // (shared progress, background thread) and exports it.
    VXResult exportPhoto(QWidget* window, const VXExploreKey& key);
    // That edit document of a catalog photo (any thread): its pixels as
    // read, its saved edit settings loaded (not rendered), turned as the
    // catalog shows it. `outDoc` receives one reference.
    static VXResult buildEditDocument(const VXExploreKey& key, PCStackDocCtrlr** outDoc);
    // Asks for a name and type and writes the document. 0 also when the user
    // cancels the save dialog or the quality dialog (nothing written).
    VXResult exportDocument(QWidget* window, VXCoreStackDocCtrlr* doc);
    // Whether the last exportDocument wrote the file (a 0 after a cancelled
    // dialog wrote nothing: a caller that must not go on without the file
    // asks here).
    bool wrote() const { return mWrote; }
    // The file the last exportDocument wrote (empty when it wrote none): the
    // name asked for, or beside it when that name was the exported photo.
    QString writtenPath() const { return mWrittenPath; }
    // `target` numbered past existing files ("name 1.jpg", "name 2.jpg"...).
    static QString keptName(const QString& target);
    // Whether writing `target` would write over the photo at `source`: the
    // same file (by device and inode, so another spelling of the path or a
    // link to it counts too) or the link the photo was opened as.
    static bool isSourcePhoto(const QString& source, const QString& target);

    // The dialog filter of a format code (PSD's for codes not offered).
    QString fileFilter(int32_t code);
    // `name` with the code's extension when it has no suffix (a trailing "."
    // dropped first); otherwise unchanged.
    // The usual extension of a file type with its dot (".jpg"); a type
    // without one is saved as Photoshop (".psd").
    static QString extensionForType(int32_t code);
    static QString fileNameWithExtension(const QString& name, int32_t code);
    // The format by the name's suffix; without one, the format whose filter
    // is the selected one; otherwise PSD.
    int32_t formatForFileName(const QString& name, const QString& selectedFilter);
    // Over 2 GiB uncompressed (with room for the file's own structures) or a
    // side over 30000 pixels.
    static bool isLargeDocument(VXCoreStackDocCtrlr* doc);
    // The save-error warning (nothing for 0).
    static void showSaveError(QWidget* parent, const QString& path, VXResult code);
    // The warning that the photo could not be loaded or rendered for the
    // export (its own words for edit settings this build cannot render).
    static void showLoadError(QWidget* parent, VXResult code);

private:
    void fillFilters();
    QMap<int32_t, QString> mFilters;
    bool mWrote = false;
    QString mWrittenPath;
};
