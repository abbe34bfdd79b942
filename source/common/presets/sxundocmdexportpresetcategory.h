#pragma once
// Packs one preset category into a preset package, "<N>.VXPreset": a ZIP of
// the category and all its sub-categories, every preset in them (written in
// the preset store's own file format, carrying its category chain so that
// the package installer recreates the tree), the categories' preview
// pictures and the user's own textures, borders and colour tables that
// those presets use. Every category and preset in the package carries a
// new identifier; nothing in the store changes.
//
// N is the base name of the chosen path with every character beyond ASCII
// made "A" ("Café" gives "CafA"); the package folder R is N beside the
// chosen path, and the package's tree is laid out in the working folder
// W = R/N, which goes when the export ends (presets are packed from memory
// and extras from their own files, never copied into W first). After a complete export R holds
// the ZIP file only. R must not exist yet.
//
//   R/N.VXPreset:
//     N/Raw Presets/<preset name>.vxpreset      (same names: "<name> 2", ...)
//     N/Raw Presets/<new category id>.png       (a category's preview)
//     N/Textures/<category>/Small|Large/<file>  (user textures)
//     N/Borders/<category>/Small|Large/<file>   (user borders)
//     N/LUTs/<category>/<file>                  (user colour tables)
//   and an empty entry "<folder>/" for each folder, once.
//
// Names that come from presets and extras become one safe path component
// each, and every file written is checked to lie inside W. The user's
// cancel stops the export between presets (1007): W and R go, nothing is
// written. Failures: "Could not create folder <path>" (1002), "Could not
// create ZIP file" (1002), "Failed to zip file : <path>"; any other failure
// shows "Failed to export the Preset Category". redo runs the export on the
// command's own thread under the shared progress and tells the user the
// outcome; it is never pushed onto an undo stack.

#include <QMap>
#include <QSet>
#include <QString>
#include <QThread>
#include <QUndoCommand>

#include <atomic>
#include <cstdint>

#include "vx/core/VXResult.h"

class QWidget;
class VXNDPresetCategory;
class VXNDPresetWrapper;
class VXNDService;

class SXUndoCmdExportPresetCategory : public QThread, public QUndoCommand {
public:
    // The folder of the package that holds the preset files (the package
    // installer hands it to the preset store).
    static constexpr const char* kRawPresetsFolder = "Raw Presets";
    static constexpr const char* kPackageExtension = ".VXPreset";

    SXUndoCmdExportPresetCategory(QWidget* parent, const QString& categoryUUID, const QString& path);
    ~SXUndoCmdExportPresetCategory() override;

    void redo() override;
    void undo() override {}

    VXResult result() const { return mResult; }
    QString failureMessage() const { return mMessage; }
    QString categoryUUID() const { return mCategoryUUID; }
    QString path() const { return mPath; }
    // The ZIP file a complete export wrote.
    QString zipPath() const { return mZipPath; }
    // Whether redo shows its outcome in a box (tests and scripted callers
    // read result() instead).
    void setShowsOutcome(bool on) { mShowsOutcome = on; }
    // Asks the export to stop before its next preset (any thread).
    void cancel() { mCancelled.store(true); }

    // The package name N of a chosen path.
    static QString packageName(const QString& path);

protected:
    void run() override;

private:
    struct Kind;
    VXResult exportTop();
    VXResult exportCategory(const QString& id, VXNDPresetCategory* parentCopy, bool top);
    VXResult exportPreset(VXNDPresetWrapper* preset, VXNDPresetCategory* categoryCopy);
    VXResult exportPresetAssets(VXNDPresetWrapper* preset);
    VXResult createZipFile(const QString& packageFolder, const QString& zipPath);
    VXResult recordFailure(VXResult code, const QString& message = QString());
    bool cancelled() const;

    QWidget* mParent = nullptr;
    VXResult mResult = kVXNoErr;
    QString mMessage;
    QString mCategoryUUID;
    QString mPath;
    VXNDService* mService = nullptr;
    QMap<QString, VXNDPresetCategory*> mExported;
    QString mWork;    // W
    QString mPackage; // R
    QString mZipPath; // after a complete export
    QSet<QString> mUsedPresetFiles;
    // Package files that are never written into W: a preset's bytes, or the
    // extra file it is packed from, by its path under W.
    struct PackedFile {
        QByteArray bytes;
        QString source;
    };
    QMap<QString, PackedFile> mPacked;
    bool mShowsOutcome = true;
    std::atomic<bool> mCancelled{false};
};
