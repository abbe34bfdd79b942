#pragma once
// The edit module's stack controller: the stack of one layer of an edit
// document. Its groups, in processing order: develop, adjustment (local
// adjustments), portrait, effects, sky, layer and overall settings; each is
// made on demand (make...Group) at its sort weight, so a stack holds only
// the groups its settings use. The effects group offers the effect bundles
// whose filters this build has (film grain and sharpening, the same bundle
// classes and filters the resize stack renders with, so a grain of the same
// settings gives the same pixels in both); the adjustment group offers the
// local adjustments (VXCoreStackBundlesLocal.h).
//
// The controller renders in the working profile (ProPhoto, gamma 2.2,
// 16 bits): configureImage converts the base image once.
//
// Threads: as VXCoreStackCtrlr (GUI thread for edits, one render thread);
// with background heals, a heal worker of its own (setBackgroundHeals).

#include <QObject>
#include <QPointer>
#include <QString>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "vx/framework/PCModel.h"
#include "vx/effects/VXEffectsDenoise.h"
#include "vx/effects/VXEffectsFaces.h"
#include "vx/framework/VXCoreStackCtrlr.h"
#include "vx/framework/VXCoreStackHealing.h"
#include "vx/framework/VXCoreStackPortrait.h"
#include "vx/imaging/VXColorProfile.h"
#include "vx/imaging/VXImage.h"
#include "vx/rawprocessing/VXLumoraLens.h"

// The document library's photo-raw record (vx/document/VXDoc.h).
typedef struct VXDocRawData* VXDocRawDataRef;

class VXCoreStackBundleDenoiseAI;
class VXCoreStackBundleText;
struct VXLinearImageInfo;

class VXCoreStackBundleOverallSettings;
class VXCoreStackConfig;
class PCStackCtrlr : public VXCoreStackCtrlr {
public:
    // The name of the change messages a snapshot's application sends.
    static constexpr const char* kApplySnapShotMsg = "PCStackCtrlr::applySnapShot";

    PCStackCtrlr();

    // Registers the groups' node factories and bundle infos once per
    // process (any thread). configureModel calls it.
    static VXResult registerModel();
    VXResult configureModel() override;
    // The base image in the working profile at 16 bits (1005 without one);
    // with the working space off (stacks made for a view that shows the
    // photo in its own profile), only at 16 bits.
    VXResult configureImage(IVXCoreStackProgress* progress) override;
    bool rendersInWorkingSpace() const { return mWorkingSpace; }
    void setRendersInWorkingSpace(bool on) { mWorkingSpace = on; }

    // The group of the class, made (at its sort weight) when the stack has
    // none. `outGroup` (optional) borrows it. 1016 for a class that is not
    // one of the edit stack's groups.
    VXResult makeGroup(const QString& classID, VXCoreStackGroup** outGroup = nullptr);
    VXResult makeDevelopGroup(VXCoreStackGroup** outGroup = nullptr);
    VXResult makeEffectsGroup(VXCoreStackGroup** outGroup = nullptr);
    VXResult makeAdjustmentGroup(VXCoreStackGroup** outGroup = nullptr);
    VXResult makePortraitGroup(VXCoreStackGroup** outGroup = nullptr);
    VXResult makeSkyGroup(VXCoreStackGroup** outGroup = nullptr);
    VXResult makeOverallSettingsGroup(VXCoreStackGroup** outGroup = nullptr);
    // The overall-settings bundle (the master opacity), made with its group
    // when the stack has none; `outBundle` borrows it.
    VXResult makeOverallSettingsBundle(VXCoreStackBundleOverallSettings** outBundle = nullptr);
    // The stack's overall-settings bundle, or null.
    VXCoreStackBundleOverallSettings* overallSettingsBundle() const;
    VXResult makeLayerGroup(VXCoreStackGroup** outGroup = nullptr);
    // The text bundle (VXCoreStackText.h), made with its group when the
    // stack has none; it does not become the target bundle. `outBundle`
    // borrows it.
    VXResult makeTextBundle(VXCoreStackBundleText** outBundle);
    VXCoreStackBundleText* textBundle() const;
    // The healing group (VXCoreStackHealing.h), made when the stack has
    // none; `outGroup` borrows it. healingBrushGroup is null without one.
    VXResult makeHealingBrushGroup(VXCoreStackGroup** outGroup);
    VXCoreStackGroup* healingBrushGroup() const {
        return groupWithClassID(QString::fromLatin1(PCModel::kGroupHealingBrush));
    }
    // The retouch group (blemish, clone and erase strokes), made when the
    // stack has none; `outGroup` borrows it. retouchGroup is null without one.
    VXResult makeRetouchGroup(VXCoreStackGroup** outGroup);
    VXCoreStackGroup* retouchGroup() const {
        return groupWithClassID(QString::fromLatin1(PCModel::kGroupRetouch));
    }
    // The quick-mask group (the quick mask tool's overlay while it is
    // current), made when the stack has none; `outGroup` borrows it. It is
    // never written to the stack's settings; removeGroup takes it away.
    VXResult makeQuickMaskGroup(VXCoreStackGroup** outGroup);
    VXCoreStackGroup* quickMaskGroup() const {
        return groupWithClassID(QString::fromLatin1(PCModel::kGroupQuickMask));
    }
    // The enabled strokes of the healing and retouch groups in the order
    // they apply: by their order, a group's oldest first.
    std::vector<VXCoreStackHealStrokeData> retouchStrokes() const;
    // The order the next stroke made gets: after every stroke there is.
    int64_t nextRetouchOrder() const;
    // The pixels with the enabled heal and retouch strokes worked in (see
    // retouchStrokes); kept until a stroke or the pixels change.
    VXResult createRenderPixels(VXImageRef* outPixels) override;
    // Heals worked out off the GUI thread, for the renders named `renderID`
    // (the edit module's view): such a render never waits for a heal. When
    // the strokes as they are now are not healed yet, it starts from the
    // pixels of the last heal that finished (the photo as it was before the
    // newest stroke changes), and the stack's heal worker heals them; once
    // the newest strokes are healed, `healed` runs on the thread that made
    // this call (while `context` lives), which renders again. One heal runs
    // at a time: changes made meanwhile are healed after it, the newest
    // only. Every other render (saves, exports, the tools' source search)
    // waits for the heal as before and gets the same pixels. An empty
    // `renderID` ends it; a stack being destroyed waits for the heal that
    // runs and drops the ones waiting.
    void setBackgroundHeals(const QString& renderID, QObject* context, std::function<void()> healed);
    QString backgroundHealRender() const { return mBackgroundHealRender; }
    // Hands the strokes as they are now to the heal worker unless they are
    // healed already (with background heals on; the module's heal-map
    // job). True while a heal runs or waits.
    bool updateHealMaps();
    bool healsPending() const;
    // The thread of the last heal the worker finished (tests).
    std::thread::id lastHealThread() const;
    VXResult createRenderPixelsFor(const QString& renderID, VXImageRef* outPixels) override;
    // The group when the stack has it (borrowed), else null.
    VXCoreStackGroup* developGroup() const {
        return groupWithClassID(QString::fromLatin1(PCModel::kGroupDevelop));
    }
    VXCoreStackGroup* effectsGroup() const {
        return groupWithClassID(QString::fromLatin1(PCModel::kGroupEffects));
    }
    VXCoreStackGroup* adjustmentGroup() const {
        return groupWithClassID(QString::fromLatin1(PCModel::kGroupAdjustment));
    }
    // The portrait group holds the photo's faces (VXCoreStackPortrait.h).
    VXCoreStackGroupPortrait* portraitGroup() const;
    VXCoreStackGroup* skyGroup() const { return groupWithClassID(QString::fromLatin1(PCModel::kGroupSky)); }
    VXCoreStackGroup* overallSettingsGroup() const {
        return groupWithClassID(QString::fromLatin1(PCModel::kGroupOverallSettings));
    }
    VXCoreStackGroup* layerGroup() const {
        return groupWithClassID(QString::fromLatin1(PCModel::kGroupLayer));
    }

    // A new bundle of `classID` from the group's bundle infos, inserted at
    // `index` (-1 appends) of the group `groupClassID` (made when missing);
    // becomes the target bundle. `outBundle` (optional) borrows it. 1016 for
    // a class the group does not offer.
    VXResult insertBundle(const QString& groupClassID, const QString& classID, int32_t index,
                          VXCoreStackBundle** outBundle = nullptr);
    // The photo's crop bundle, made at the end of the develop group when the
    // stack has none (turning the photo as the stack shows it).
    VXResult makeCropBundle(VXCoreStackBundleCrop** outBundle) override;
    // Where a found face is, in the pixels the stack's settings were made on
    // (its image at 100 % but when settingsScale() is not 1).
    using FacePlace = VXCoreStackFacePlace;
    // One found face's retouch: a portrait bundle (VXCoreStackPortrait.h:
    // the automatic look over the face's skin colour, `skin` encoded
    // 0 ... 1) put first in the portrait group (made when missing), masked
    // by a soft ellipse over the face; it holds the face's places, leaves
    // the eyes and the mouth out of the skin retouch (when the place has
    // them, so they stay sharp) and retouches them with its eye and mouth
    // settings (none at first). Named "Face <n>" by the faces the group
    // then holds. `outBundle` (optional) borrows it. 1005 for an empty
    // rectangle.
    VXResult addFaceRetouch(const FacePlace& place, const float skin[3],
                            VXCoreStackBundle** outBundle = nullptr);
    // The face-retouch bundles of the portrait group, in stack order.
    int32_t faceRetouchCount() const;
    // One retouch per found face (faces in the pixels of an image whose
    // top-left corner is at `originX`, `originY` of the stack's image, as
    // loaded), added in the order found, so the last found runs first. Their
    // places are kept in the settings' pixels (divided by settingsScale()),
    // as every other place the stack holds.
    VXResult addFaceRetouches(const std::vector<VXEffectsFace>& faces, float originX = 0, float originY = 0);
    // The faces of the photo as this stack shows it: searched on its base
    // image at 100 % turned as the stack renders its orientation (a sideways
    // photo is searched upright; the face finder knows upright faces only),
    // in the coordinates the stack's filters see. `shown` (optional)
    // receives the searched image's bounds. 1026 without a base image; the
    // face finder's codes otherwise.
    VXResult findShownFaces(std::vector<VXEffectsFace>* faces,
                            const std::function<bool(float)>& progress = {}, VXRect* shown = nullptr) const;
    // Leaves out of `faces` (placed as for addFaceRetouches) those a face
    // retouch of the portrait group covers already (the found face's centre
    // inside its box): a photo retouched before gets retouches only for the
    // faces it has not got one for.
    void dropRetouchedFaces(std::vector<VXEffectsFace>* faces, float originX = 0, float originY = 0) const;
    // The retouches of the faces this stack's photo shows: the face
    // retouches it holds are dropped and the faces are found again in its
    // base image (at 100 %), one retouch each. Settings made on one photo
    // thus retouch another photo's own faces, never the place where the
    // first photo had one. `found` (optional) receives the number of faces.
    // 1026 without a base image; the face finder's codes (1016 missing
    // cascades, 1007 cancelled through `progress`).
    VXResult retouchFacesOfPhoto(int32_t* found = nullptr, const std::function<bool(float)>& progress = {});

    // The bundle's mask from the photo's sky (Create Sky Mask): the sky
    // found in the stack's image, as the mask's painted bitmap (so brush
    // strokes add to it and take from it), replacing its other sources.
    // `found` (optional) tells whether there was a sky; without one the
    // mask covers nothing (the photo's look is kept) and one log line says
    // so. 1005 without an image or a bundle; 1025 for a bundle without
    // masks. The sky is looked for as VXCoreStackGroupSky::findSky does,
    // with its `progress` (1007 when it cancels: the mask is left as it
    // was).
    // The photo's sky looked for in the stack's image as makeSkyMask does,
    // changing nothing (the mask is cached for makeSkyMask and the
    // renders): `found` tells whether there is one. 1007 when `progress`
    // cancels, 1005 without an image.
    VXResult findSky(const std::function<bool(int32_t kind)>& progress, bool* found);
    VXResult makeSkyMask(VXCoreStackBundle* bundle, bool* found = nullptr,
                         const std::function<bool(int32_t kind)>& progress = {});

    // The class of the local adjustment the Local persona's add button
    // makes (the current one).
    static QString newAdjustmentBundleID() { return QString::fromLatin1(PCModel::kBundleAdjustmentNew); }
    // The first bundle of the class anywhere in the stack (borrowed), or null.
    VXCoreStackBundle* findBundle(const QString& classID) const;
    // The group class whose bundle infos offer `classID` (the develop
    // group's bundles, the adjustment group's, else the effects group).
    static QString groupClassForBundle(const QString& classID);

    // AI noise reduction (VXCoreStackBundleDenoiseAI, made off at the end of
    // the develop group when the stack has none): switched on, adjustable
    // as asked, and the photo's pixels analysed through `config` (may be
    // null: a configuration of this call) with a PCStackConfigOpDenoiseAI;
    // `progress` true applies the configuration (an application's shows
    // its progress and lets the user cancel), false runs its operations
    // here. A cancel (1007) or failure leaves the bundle as it was.
    VXResult configureDenoiseAI(VXCoreStackConfig* config, bool adjustable, bool progress);
    VXCoreStackBundleDenoiseAI* denoiseBundle() const;
    // The stack's AI noise-reduction bundle, made (off, at the end of the
    // develop group, not the target) when it has none; borrowed.
    VXResult makeDenoiseBundle(VXCoreStackBundleDenoiseAI** outBundle);
    // The analysis of `pixels` for the AI noise reduction: the one kept for
    // them, else made now (`progress` as VXEffectsDenoiseAnalyse's) and kept.
    static VXResult denoiseAnalysis(VXImageRef pixels, VXEffectsDenoiseAnalysisRef* out,
                                    const std::function<bool(float)>& progress = {});
    // A photo opening with the AI noise reduction on: its analysis made now
    // (none kept for the stack's pixels), so that the first render does not
    // make it. 0 when the noise reduction is off; `progress` as
    // VXEffectsDenoiseAnalyse's (false: 1007).
    VXResult prepareDenoise(const std::function<bool(float)>& progress = {});
    // The classic noise reduction's luminance and colour amounts for the
    // photo's own noise (measured on the pixels renders start from, in the
    // working space's tones) and the noise reduction's `version` (0 2017,
    // 1 2020); a clean photo gets 0 and 0. 1004 without pixels.
    VXResult classicNoiseAmounts(int32_t version, float* outLuma, float* outChroma) const;
    // The pixels renders start from again the photo's own, in the working
    // space (after a noise-reduction change): every cache is dropped.
    VXResult rebuildChromaPixels();
    // The stack made ready for editing again after a change of its
    // noise reduction: the configuration's operations run (a chroma
    // rebuild, say; `config` may be null or empty), then every cache is
    // dropped and the stack renders anew. `scale` is the magnification
    // the operations work for (1 at 100 %). The configuration's code is
    // passed up; the stack renders anew either way.
    // The noise reduction's adjust session ends here.
    VXResult configureForEditing(VXCoreStackConfig* config, float scale);

    // White balance from a grey point: the 5 x 5 mean around `x`, `y` (at
    // 100 %) of the image the stack starts from is made grey by the
    // colour-tone bundle's custom gains (the bundle is made when missing).
    // 1005 without an image, outside it or for a black point.
    VXResult setCustomWB(float x, float y);

    // Lens correction: whether the develop stage corrects the photo's lens
    // from the lens database (the builder's "ApplyLensCorrectionToRaw"; off
    // as well when the photo's pixels have the correction burned in).
    bool lensCorrectionEnabled() const { return mLensCorrection; }
    void setLensCorrectionEnabled(bool on) { mLensCorrection = on; }
    // The camera and lens the photo's metadata names, with its focal
    // length, f-number and crop factor (the document builder sets them).
    void setLensData(const VXLumoraLensQuery& lens) { mLens = lens; }
    // 1016 when the photo names neither a camera nor a lens (the metadata
    // or, without a name there, the photo-raw record).
    VXResult originalLensData(VXLumoraLensQuery* lens) const;
    // A raw photo's photo-raw record (the document builder sets the
    // document's; retained, null for none). Copies of the stack share it.
    VXDocRawDataRef rawData() const { return mRawData; }
    void setRawData(VXDocRawDataRef raw);
    // Whether the photo-raw record lets a lens profile be applied: always
    // without a record; with one, when the file corrects its lens itself,
    // has it applied already, or the lens database knows its lens.
    bool rawDataAllowsLensProfile() const;

    // A raw photo's as-shot light (Kelvin and tint), which its decoder
    // balanced the pixels for; the develop stage's white balance adapts
    // from a preset's or the sliders' light to it. False for a photo
    // without one (not raw, or its camera gave none): daylight then.
    void setAsShotWhite(float kelvin, float tint);
    void clearAsShotWhite() { mHasAsShot = false; }
    bool asShotWhite(float* kelvin, float* tint) const;

    // The picture a raw file embeds (the camera's own rendering, with the
    // profile it is in: null for sRGB), which automatic tone's matched mode
    // fits the tone to; null for none.
    void setMatchPreview(VXImageRef preview, VXColorProfileRef profile = nullptr);
    VXImageRef matchPreview() const { return mMatchPreview.get(); }
    VXColorProfileRef matchPreviewProfile() const { return mMatchPreviewProfile.get(); }

    // A layer of scene light (a merged HDR) keeps its linear image info
    // with its stack: a layered save writes it on the layer again, and
    // opening such a layer gives it back (null for display pixels). Copies
    // of the stack share it.
    VXLinearImageInfo* linearImageInfo() const { return mLinearInfo; }
    void setLinearImageInfo(VXLinearImageInfo* info);

    // The sort weight of each of the edit stack's group classes (0 for any
    // other class).
    static float groupWeight(const QString& classID);

protected:
    ~PCStackCtrlr() override;
    VXCoreStackCtrlr* makeNewInstance() const override;

private:
    bool mLensCorrection = true;
    bool mWorkingSpace = true;
    VXLumoraLensQuery mLens;
    bool mHasAsShot = false;
    float mAsShotKelvin = 0, mAsShotTint = 0;
    VXImageOwner mMatchPreview;
    VXColorProfileOwner mMatchPreviewProfile;
    VXLinearImageInfo* mLinearInfo = nullptr; // one reference
    VXDocRawDataRef mRawData = nullptr;       // one reference
    // The pixels renders start from: the chroma pixels with the AI noise
    // reduction worked in when it is on (kept for its settings).
    VXResult startPixels(VXImageOwner* out);
    // Whether renders show heals and retouching (not while the noise
    // reduction is adjusted).
    bool showsRetouch() const;
    std::mutex mDenoiseMutex;
    VXImageOwner mDenoised;
    QString mDenoisedKey;
    int64_t mOwnPixelsID = -1; // the working pixels configureImage made
    // The enabled strokes as the render pixels lie (turned for pixels shown
    // upright).
    std::vector<VXCoreStackHealStrokeData> strokesFor(VXImageRef pixels) const;
    // The worker's loop.
    void healLoop();
    // Tells mHealNotice's owner, on the GUI thread, that a heal is done
    // (mHealJobMutex held).
    void postHealed();

    // The healed render pixels and what they were made from.
    std::mutex mHealMutex;
    VXCoreStackHealCache mHealCache;
    // Background heals (mHealJobMutex guards what the worker shares).
    struct HealJob {
        VXImageOwner pixels;
        std::vector<VXCoreStackHealStrokeData> strokes;
        QString key;
    };
    QString mBackgroundHealRender; // GUI thread
    // Whom a finished heal tells (read on the GUI thread only).
    struct HealNotice {
        QPointer<QObject> context;
        std::function<void()> healed;
    };
    std::shared_ptr<HealNotice> mHealNotice;
    std::unique_ptr<QObject> mHealNotifier; // receives the worker's posts on the GUI thread
    mutable std::mutex mHealJobMutex;
    std::condition_variable mHealJobCv;
    std::thread mHealWorker;
    bool mHealQuit = false;
    std::optional<HealJob> mHealNext; // waiting
    QString mHealRunningKey;          // empty: none runs
    VXImageOwner mHealShown;          // the last heal finished
    QString mHealShownKey;
    std::thread::id mLastHealThread;
};
using PCStackCtrlrOwner = VXHandle<PCStackCtrlr*, VXCoreRelease<PCStackCtrlr>>;
