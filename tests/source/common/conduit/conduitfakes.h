/*
 * Implements the interfaces that the conduit manager and the wizard call, answering from public
 * fields that a test sets beforehand and reads afterwards. Actions are mostly reduced to counters
 * and text lists, so a test can check what was asked for and in which order. The catalog does keep
 * state: a photo must be discovered before it has a key or can be read, and an updated version can
 * then be found by id, by key or through its photo. The batch and the photo helper write real
 * image files, while the wizard's saver only notes its targets.
 */
#pragma once
// Stand-ins for the conduit tests: a catalog over plain files that keeps
// versions in memory, an albums pane, a migration cache, the main window's
// conduit side, a recording saver, and small image fixtures written through
// the image-format layer. The module plug-in manager's own fakes (test
// modules, documents, run state) come from the plug-in tests.

#include <QDir>
#include <QFile>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include "pluginfakes.h"
#include "sxconduitimagewriter.h"
#include "sxconduitneighbours.h"
#include "sxpluginwizard.h"
#include "vx/document/VXDoc.h"
#include "vx/document/VXLayer.h"
#include "vx/imageformats/VXImageFormat.h"
#include "vx/imaging/VXImage.h"

// Questions are answered from the fields below, and actions leave a count or an entry. Quitting,
// for instance, raises quits and the test process runs on.
class FakeConduitHost : public SXConduitHost {
public:
    bool hasFinishedLaunching() const override { return launched; }
    bool isModalWindowOpen() const override { return modal; }
    bool isBusy() const override { return busy; }
    void bringToFront() override { ++fronts; }
    void bringHostToFront(int32_t kind) override { hostFronts << kind; }
    // Title and text are joined into one entry, so a test compares a single string such as "Title:
    // text".
    void warning(const QString& title, const QString& text) override {
        warnings << title + QStringLiteral(": ") + text;
    }
    int32_t launchHostKind() const override { return launchHost; }
    int openDocumentCount() const override { return openDocs; }
    void quitApplication() override { ++quits; }
    void trackMigrationInvoked() override { ++migrations; }
    // Folders from several calls pile up in one list, duplicates included.
    VXResult addCatalogFolders(const QList<VXQtPath>& folders) override {
        added += folders;
        return kVXNoErr;
    }

    bool launched = true;
    bool modal = false;
    bool busy = false;
    int fronts = 0;
    QList<int32_t> hostFronts;
    QStringList warnings;
    int32_t launchHost = 0;
    int openDocs = 0;
    int quits = 0;
    int migrations = 0;
    QList<VXQtPath> added;
};

// Photos are existing files (keyed by path); versions live in memory with
// ids "v1", "v2", ... and keys of item type 6.
class FakeConduitCatalog : public SXConduitCatalog {
public:
    bool available() const override { return present; }
    bool isReady() const override { return ready; }
    // A missing file is no error: the call succeeds and found is false. Calling again for the same
    // photo raises the counter but leaves one entry in known.
    VXResult discoverPhoto(const VXQtPath& path, bool* found) override {
        ++discoveries;
        *found = QFileInfo(path.toString()).isFile();
        if (*found) known.insert(path.toString());
        return kVXNoErr;
    }
    // A path is known only after discoverPhoto has accepted it, even if the file exists. The key's
    // value is the path text itself.
    VXResult keyFromPath(const VXQtPath& path, VXExploreKey* key) override {
        if (!known.contains(path.toString())) return kVXErrNotFound;
        *key = VXExploreKey(path.toString(), VXExploreKey::kOriginClient, 2);
        return kVXNoErr;
    }
    // Versions are tried first, then discovered photos. A version is copied whole; for a photo the
    // fields set here are filled in and the rest of the caller's item stays as it was. When
    // neither matches, the item is left untouched.
    VXResult readItem(const VXExploreKey& key, SXConduitCatalogItem* item) override {
        if (versions.contains(key.value())) {
            *item = versions.value(key.value());
            return kVXNoErr;
        }
        if (!known.contains(key.value())) return kVXErrNotFound;
        item->key = key;
        item->id = QStringLiteral("photo:") + key.value();
        item->type = SXConduitCatalogItem::kPhoto;
        item->path = VXQtPath(key.value());
        item->name = item->path.filename();
        return kVXNoErr;
    }
    VXResult readItemByID(const QString& id, SXConduitCatalogItem* item) override {
        // The prefix "photo:" has 6 characters, so mid(6) leaves the path: "photo:/t/a.png"
        // becomes the key "/t/a.png". Any other id is taken for a version's.
        if (id.startsWith(QLatin1String("photo:")))
            return readItem(VXExploreKey(id.mid(6), VXExploreKey::kOriginClient, 2), item);
        return readItem(VXExploreKey(id, VXExploreKey::kOriginClient, 6), item);
    }
    // Answers for versions alone; the id of a photo gives kVXErrNotFound unless something was
    // stored under it.
    VXResult keyFromID(const QString& id, VXExploreKey* key) override {
        if (!versions.contains(id)) return kVXErrNotFound;
        *key = versions.value(id).key;
        return kVXNoErr;
    }
    VXResult versionKeys(const VXExploreKey& photo, QList<VXExploreKey>* keys) override {
        keys->clear();
        // The map is walked in string order of the ids, not in order of creation, so "v10" comes
        // before "v2".
        for (const SXConduitCatalogItem& v : versions)
            if (v.originalID == QStringLiteral("photo:") + photo.value()) keys->append(v.key);
        return kVXNoErr;
    }
    VXResult update(SXConduitCatalogItem* item, uint32_t flags) override {
        // An empty id marks a new version. The id and key are written back into the caller's item,
        // so the caller can go on using it; the first one becomes "v1". An item that has an id
        // replaces what is stored under it.
        if (item->id.isEmpty()) {
            item->id = QStringLiteral("v%1").arg(++nextVersion);
            item->key = VXExploreKey(item->id, VXExploreKey::kOriginClient, 6);
        }
        versions.insert(item->id, *item);
        updateFlags << flags;
        return kVXNoErr;
    }
    VXResult copyMetadata(const VXExploreKey& photo, const SXConduitCatalogItem& version, uint32_t) override {
        metadataCopies << photo.value() + QStringLiteral(" -> ") + version.id;
        return kVXNoErr;
    }
    VXResult fastForwardMetafiles(const VXQtPath& sidecar, const QDateTime&) override {
        metafiles << sidecar.toString();
        return kVXNoErr;
    }
    // The key is ignored: any item is given the sidecars noted by fastForwardMetafiles. They are
    // appended, so entries already in the caller's list remain.
    VXResult metadataFiles(const VXExploreKey&, QList<VXQtPath>* files) override {
        for (const QString& f : metafiles)
            files->append(VXQtPath(f));
        return kVXNoErr;
    }
    VXResult updateFromSidecar(const VXExploreKey& photo, const QString& extension) override {
        sidecarUpdates << photo.value() + QLatin1Char('|') + extension;
        return kVXNoErr;
    }
    // Keeps the sidecar's text at the time of the call, so the test can check it even if the file
    // changes later. A second merge for the same item replaces the first.
    VXResult mergeSidecarMetadata(const VXExploreKey& item, const VXQtPath& sidecar) override {
        QFile f(sidecar.toString());
        f.open(QIODevice::ReadOnly);
        merged.insert(item.value(), QString::fromUtf8(f.readAll()));
        return kVXNoErr;
    }

    bool present = true;
    bool ready = true;
    int discoveries = 0;
    QSet<QString> known;
    // Stored under the id, which is also the value of the version's key; readItem relies on the
    // two being equal.
    QMap<QString, SXConduitCatalogItem> versions;
    int nextVersion = 0;
    QList<uint32_t> updateFlags;
    QStringList metadataCopies;
    QStringList metafiles;
    QStringList sidecarUpdates;
    QMap<QString, QString> merged; // item key -> sidecar text
};

// A test can fill albums beforehand to make a name count as taken. Creating an album twice
// replaces its photos but leaves two entries in created.
class FakeAlbums : public SXConduitAlbums {
public:
    bool available() const override { return present; }
    bool albumExists(const QString& name) const override { return albums.contains(name); }
    VXResult createMigrationAlbum(const QString& name, const QList<VXExploreKey>& photos) override {
        albums.insert(name, photos);
        created << name;
        return kVXNoErr;
    }
    VXResult moveMigrationAlbumToParent(const QString& name, const QString& parent) override {
        // Only the request is noted; the album stays in the map under its own name.
        moves << name + QStringLiteral(" -> ") + parent;
        return kVXNoErr;
    }
    bool present = true;
    QMap<QString, QList<VXExploreKey>> albums;
    QStringList created;
    QStringList moves;
};

// Both lists grow together, so entry i of stored and entry i of bodies belong to the same call.
// File names without folders keep the expected text independent of the temporary folder.
class FakeMigrationCache : public SXConduitMigrationCache {
public:
    VXResult store(const VXQtPath& photo, const QString& versionID, const QByteArray& body) override {
        stored << photo.filename() + QLatin1Char('|') + versionID;
        bodies << body;
        return kVXNoErr;
    }
    QStringList stored;
    QList<QByteArray> bodies;
};

// Records where the wizard saves and with which options; writes nothing.
class RecordingSaver : public SXPluginWizardSaver {
public:
    VXResult save(const VXQtPath& documentPath, const VXQtPath& target, const SXConduitFileOptions& options,
                  bool useOptions, VXQtPath* written) override {
        // The mark " [options]" tells whether the options were to be used; their content is not
        // kept. The target is then reported as written although no file exists there.
        saves << documentPath.filename() + QStringLiteral(" -> ") + target.toString() +
                     (useOptions ? QStringLiteral(" [options]") : QString());
        *written = target;
        return kVXNoErr;
    }
    QStringList saves;
};

// The batch of a module whose settings change nothing: each file written
// with the file options (beside its source when it has no output path);
// the settings it was handed are kept.
class FileOptionsBatch : public SXConduitBatch {
public:
    VXResult run(const QList<File>& files, const QString&, const QByteArray& settingsData,
                 const SXConduitFileOptions& options, QList<VXQtPath>* written) override {
        // Noted once per run, not per file, so the list's length is the number of runs.
        settingsSeen << settingsData;
        for (const File& file : files) {
            VXQtPath target = file.output;
            if (target.isEmpty()) {
                // A file type of 0 falls back to TIFF. The name is the source's base name,
                // "-batch." and the first extension listed for the type, so the type must have at
                // least one.
                const int32_t type = options.mFileType ? options.mFileType : kVXImageFormatTIFF;
                const std::vector<std::string> ext = VXImageFormatDescGetExtensionsByType(type);
                target = file.source.pathOnly().append(file.source.baseName() + QStringLiteral("-batch.") +
                                                       QString::fromStdString(ext.front()));
            }
            VXQtPath out;
            // The first failure ends the run: paths of earlier files stay in the list and later
            // files are not tried. The path that the writer reports is the one appended, not the
            // target asked for.
            if (VXResult err = SXConduitWriteImage(file.source, target, options, true, &out)) return err;
            if (written) written->append(out);
        }
        return kVXNoErr;
    }
    void cancel() override { mCancelled = true; }
    QList<QByteArray> settingsSeen;
};

// A small RGB photo written through the image-format layer.
inline bool writeTestPhoto(const QString& path, int32_t type, int width = 7, int height = 5) {
    const VXRect bounds{0, 0, width, height};
    // Depth, channels, colour space and bounds are the same for document, image and layer.
    VXDocRef doc = VXDocCreateWithParams(bounds, kVXColorSpaceRGB, 8, 3, kVXDensityUnitInch, 72.0, 72.0);
    if (!doc) return false;
    VXImageRef image = nullptr;
    // No pixel is set here, so tests can rely on size, depth and format but not on colours.
    VXImageCreateWithParams2(bounds, 8, 3, kVXColorSpaceRGB, 0, kVXImageInterleaved, &image);
    VXLayerRef layer = VXLayerCreateWithParams("Background", kVXColorSpaceRGB, 8, bounds, 0, 0);
    // The chain stops at the first step that fails. The image has to be in the layer and the layer
    // in the document before the document is saved.
    bool ok = image && layer && VXLayerSetImage(layer, image) == kVXNoErr &&
              VXDocAddLayer(doc, layer, -1, 0) == kVXNoErr &&
              VXImageFormatSaveDoc(path.toUtf8().constData(), type, nullptr, doc, nullptr) == kVXNoErr;
    // Reached after success and failure alike; the checks cover an image or layer that could not
    // be made.
    if (layer) VXLayerRelease(layer);
    if (image) VXImageRelease(image);
    VXDocRelease(doc);
    return ok;
}
