#pragma once
// Turns a photo or a layered document into a resize document: a
// GXStackDocCtrlr whose layer carries a resize stack loaded with the
// photo's pixels and, when the photo has saved resize settings, with those
// settings applied.
//
// Two roads: a batch job makes a builder, gives it a progress, loads the
// photo (loadPhoto: the application's photo builder reads the file, its
// metadata and its saved settings) and asks for the document controller
// (makeDocCtrlr); the resize module builds the controller for a document it
// already holds with one call (buildForDocument).
//
// Which road a document takes: a Photoshop file with one layer and no saved
// settings becomes one resize layer per document layer; with saved settings
// (or without layers) its composite becomes one layer with the settings
// applied; a layered photo (".vxphoto") keeps its layer and takes the saved
// settings into the target layer's stack; every other photo takes the
// composite road. A document of two or more layers is refused with 1003:
// the resize module merges layers before it asks.
//
// Saved settings that cannot be read do not stop the photo from opening:
// the builder logs the fallback, opens the photo with the default settings
// and says so (settingsFallback, settingsResult).
//
// One builder builds one document on the caller's thread (the GUI thread or
// a loading job); it is not shared. Cancellation comes from the progress:
// 1007, passed up without a log.

#include <QByteArray>
#include <QString>

#include "vx/core/CBaseCore.h"
#include "vx/core/VXHandle.h"
#include "vx/core/VXProgress.h"
#include "vx/document/VXDoc.h"
#include "vx/document/VXMetaData.h"
#include "vx/framework/VXCoreStackTypes.h"
#include "vx/framework/VXExploreKey.h"
#include "vx/framework/VXQtPath.h"
#include "vx/imaging/VXColorProfile.h"
#include "vx/imaging/VXImage.h"

class GXStackCtrlr;
class GXStackDocCtrlr;
class GXStackLayer;
class KMFDoc;
class KMFHost;
class SXDoc;
class VXCoreStackImageParams;
class VXNDPresetWrapper;
class VXPhotoLocation;

class GXStackDocBuilder : public CBaseCore {
public:
    // A builder with its own progress (cancel it with cancel()).
    GXStackDocBuilder();
    // A builder whose stacks are named `name`, without a progress.
    explicit GXStackDocBuilder(const QString& name);

    // ---- set-up (each object retained) ----
    void setProgress(VXProgress* progress);
    VXProgress* progress() const { return mProgress; }
    void setDocument(VXDocRef document);
    VXDocRef document() const { return mDocument; }
    void setImage(VXImageRef image);
    void setColorProfile(VXColorProfileRef profile);
    void setMetadata(VXMetaDataRef metadata);
    // The photo's saved resize settings (an archive of its resize stack);
    // null or empty: none.
    void setPhotoSettings(const QByteArray& settings) { mPhotoSettings = settings; }
    const QByteArray& photoSettings() const { return mPhotoSettings; }
    // A settings wrapper's data goes to the photo settings (usage 1) or is
    // kept as the preset of usage 2 or 3.
    void setPresetData(VXNDPresetWrapper* wrapper);
    void setLoadComposite(bool on) { mLoadComposite = on; }
    void setThreads(int32_t threads) { mThreads = threads; }
    void setCanvasRect(const VXRectF& rect) { mCanvasRect = rect; }
    // The size at 100 % of a document without metadata.
    void setDefaultSize(int32_t width, int32_t height) {
        mDefaultWidth = width;
        mDefaultHeight = height;
    }
    // The module host the composite layer's stack reports to (null in
    // batch jobs and tests); its edited-documents folder is the stacks'
    // output folder.
    void setHost(KMFHost* host) { mHost = host; }
    void cancel() { VXProgressCancel(mProgress); }

    // ---- loading ----
    // Loads the photo through the application's photo builder: 16 bits,
    // transparency added, composite when asked, a thread per processor. 0;
    // 1007 when cancelled (no settings and no metadata are read); the
    // photo builder's failure otherwise.
    VXResult loadPhoto(VXPhotoLocation* location);
    // The photo of a catalog key (its location first).
    VXResult loadPhotoForKey(const VXExploreKey& key);
    bool isLoaded() const;
    // Depth 8 to 16 and RGB.
    bool isRGBOf8To16Bits() const;
    const VXQtPath& path() const { return mPath; }
    const VXExploreKey& key() const { return mKey; }
    VXMetaDataRef metadata() const { return mMetadata; }
    KMFDoc* moduleDoc() const { return mModuleDoc; }
    // The decoder the photo builder used (its number).
    int32_t decoder() const { return mDecoder; }

    // ---- building ----
    // A new document controller filled from the loaded document; `outCtrlr`
    // receives it (one reference) even when filling it failed.
    VXResult makeDocCtrlr(GXStackDocCtrlr** outCtrlr);
    // Fills `docCtrlr` from the document: 1026 without a document or a
    // module document, 1003 for a document of two or more layers (the
    // controller is left unchanged), 1007 when cancelled.
    VXResult buildDocCtrlr(GXStackDocCtrlr* docCtrlr);
    // The resize module's one call: a controller for a document it holds,
    // with its settings; `outCtrlr` receives one reference on success.
    static VXResult buildForDocument(KMFDoc* moduleDoc, VXDocRef document, const QByteArray& settings,
                                     const VXExploreKey& key, int32_t threads, VXProgress* progress,
                                     const QString& name, GXStackDocCtrlr** outCtrlr);
    // A layer whose stack is loaded with `image` in `profile` (ProPhoto
    // when null) over the module document whose size its model takes (1026
    // for a null image or document); `outLayer` receives one reference.
    static VXResult makeLayerFromImage(KMFDoc* moduleDoc, VXImageRef image, VXColorProfileRef profile,
                                       VXProgress* progress, const QString& name, GXStackLayer** outLayer);

    // A developer's leak check of the resize stack (the stack tester runs
    // it): the photo at `path` as a layered document under a resize stack,
    // the resize bundles switched off and on again, the engine's options
    // changed and "Test Resize Leaks" rendered. `before` and `after` (each
    // optional) get the core images alive before the document is made and
    // once all of it is gone. The reader's code for a photo that cannot be
    // read; the builder's or the render's otherwise.
    static VXResult resizeLeakTest(const QString& path, int64_t* before, int64_t* after);

    // The saved settings could not be applied and the document was built
    // with the default settings; settingsResult says why (0 otherwise).
    bool settingsFallback() const { return mSettingsFallback; }
    VXResult settingsResult() const { return mSettingsResult; }

    // 1007 once the progress is cancelled, else 0.
    VXResult checkCancel() const;
    // The load line of the log, with the decoder's name.
    static void logDecoder(int32_t decoder, const QString& fileName, VXResult error);

protected:
    ~GXStackDocBuilder() override;

private:
    VXResult buildComposite(GXStackDocCtrlr* docCtrlr);
    VXResult addLayer(GXStackDocCtrlr* docCtrlr, int32_t index);
    VXResult makeImageParams(bool composite, VXCoreStackImageParams* params) const;
    // Loads, configures and sets up a new stack over `params`.
    VXResult loadStack(GXStackCtrlr* ctrlr, VXCoreStackImageParams* params) const;
    QString outputFolder() const;
    void reportFallback(VXResult err);

    VXProgress* mProgress = nullptr;
    VXDocRef mDocument = nullptr;
    SXDoc* mSXDoc = nullptr;      // the module document of a loaded photo (one reference)
    KMFDoc* mModuleDoc = nullptr; // borrowed: mSXDoc's, or the caller's
    VXImageRef mImage = nullptr;
    VXColorProfileRef mColorProfile = nullptr;
    bool mLoadComposite = false;
    QByteArray mPhotoSettings;
    QByteArray mPresetData2;
    QByteArray mPresetData3;
    VXMetaDataRef mMetadata = nullptr;
    VXQtPath mPath;
    VXExploreKey mKey;
    VXRectF mCanvasRect;
    int32_t mDefaultWidth = 0;
    int32_t mDefaultHeight = 0;
    int32_t mThreads = 1;
    QString mName;
    KMFHost* mHost = nullptr;
    int32_t mDecoder = 0;
    bool mSettingsFallback = false;
    VXResult mSettingsResult = kVXNoErr;
};
using GXStackDocBuilderOwner = VXHandle<GXStackDocBuilder*, VXCoreRelease<GXStackDocBuilder>>;
