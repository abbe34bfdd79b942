#pragma once
// The application's one keeper of the extras collections (textures,
// borders, colour tables, brush shapes, sun flares, skies, backgrounds,
// watermark logos). Each kind's collection is read from the product's and
// the user's support folders on the first request and forgotten when the
// last user gives it back; loadAssets re-reads the live ones and announces
// it with assetsChanged(). Modules reach it through their host as the
// module framework's asset manager; the rest of the application asks
// instance().
//
// Collections are handed out and taken back under the manager's lock, from
// any thread. Asset messages (an extra or a category added or removed) go
// to the registered listeners through the message bus, in batches on the
// bus's own thread.

#include <QString>

#include <functional>

#include "vx/framework/VXMessageBus.h"
#include "vx/moduleframework/KMFAssetMgr.h"

class QWidget;

class SXAssetMgr : public KMFAssetMgr {
    Q_OBJECT
public:
    // Made on the first call (from the GUI thread at start-up); never
    // destroyed.
    static SXAssetMgr* instance();

    // Re-reads the live collections and emits assetsChanged().
    void loadAssets();

    // Runs the Extras Manager at a page code (the runner the application
    // installs); afterwards the live collections are read again and
    // assetsChanged() is emitted when extras changed on disk, else
    // assetsDlgClosed(). Without a runner it says the dialog is not
    // available (logged once) and emits assetsDlgClosed().
    void showAssetManager(QWidget* parent, int page);
    // The dialog's runner: runs it and answers whether extras changed.
    using DialogRunner = std::function<bool(QWidget* parent, int page)>;
    void setDialogRunner(DialogRunner runner) { mRunner = std::move(runner); }
    // Posts a message of what changed on disk to the bus's listeners.
    void postMessage(const KMFAssetMessage& message) { mBus.post(message); }
    void runAssetDialog(QWidget* parent, int request) override { showAssetManager(parent, request); }

    // The extras support folder of the user or of the product; empty when
    // the product registry gives none.
    VXQtPath extrasFolderPath(bool user);
    VXQtPath extrasFolder(bool user) override { return extrasFolderPath(user); }
    // The breadcrumbs' name of the same folders.
    VXQtPath supportFolderPath(bool user) { return extrasFolderPath(user); }
    // "My Extras" or the product's extras, translated.
    QString extrasDisplayName(bool user) const;
    // True when the path is one of the extras folders or lies inside one
    // (the support folders every collection reads, both the user's and the
    // product's).
    bool isExtrasPath(const QString& path);
    // The same for the user's extras (user true) or the product's alone.
    bool isExtrasPath(const QString& path, bool user);
    // The shown name of a folder of the extras: the two extras folders by
    // extrasDisplayName, a folder inside by its category's translation of
    // its name; empty for any other folder and for an empty path.
    QString displayNameForExtrasPath(const QString& path);
    // The Extras Manager on its first page.
    void showExtrasManager(QWidget* parent) { showAssetManager(parent, 0); }

    // Acquire and release, one pair per kind; every acquire is matched by
    // the release of the same kind.
    KMFAssetCollection* textureCollection() { return copyCollection(KMFAssetKind::kTextures); }
    void releaseTextureCollection(KMFAssetCollection* c) { releaseCollection(KMFAssetKind::kTextures, c); }
    KMFAssetCollection* lutCollection() { return copyCollection(KMFAssetKind::kLuts); }
    void releaseLutCollection(KMFAssetCollection* c) { releaseCollection(KMFAssetKind::kLuts, c); }
    KMFAssetCollection* brushCollection() { return copyCollection(KMFAssetKind::kBrushShapes); }
    void releaseBrushCollection(KMFAssetCollection* c) { releaseCollection(KMFAssetKind::kBrushShapes, c); }
    KMFAssetCollection* sunFlareCollection() { return copyCollection(KMFAssetKind::kSunFlares); }
    void releaseSunFlareCollection(KMFAssetCollection* c) { releaseCollection(KMFAssetKind::kSunFlares, c); }
    KMFAssetCollection* backgroundCollection() { return copyCollection(KMFAssetKind::kBackgrounds); }
    void releaseBackgroundCollection(KMFAssetCollection* c) {
        releaseCollection(KMFAssetKind::kBackgrounds, c);
    }
    KMFAssetCollection* watermarkCollection() { return copyCollection(KMFAssetKind::kWatermarks); }
    void releaseWatermarkCollection(KMFAssetCollection* c) {
        releaseCollection(KMFAssetKind::kWatermarks, c);
    }
    // Icons are not cached by this build's collections: nothing to drop
    // (for every kind).
    void clearIcons() {}

    VXMessageBus<KMFAssetMessage>* messageBus() { return &mBus; }

    // The standard and small support types of a kind (0: none).
    static int standardType(KMFAssetKind kind);
    static int smallType(KMFAssetKind kind);

protected:
    SXAssetMgr();
    void loadCollection(KMFAssetKind kind, KMFAssetCollection* collection) override;

private:
    // Batched: listeners take the messages on the bus's own thread.
    VXMessageBus<KMFAssetMessage> mBus{VXMessageBus<KMFAssetMessage>::Delivery::kBatched};
    DialogRunner mRunner;
};
