#pragma once
// Long re-configuration work of an edit stack, as a list of operations run in
// order: rebuilding a stack's chroma pixels, a mask group's masks, a retouch
// stroke, a noise-reduction model. Whoever needs the work adds the
// operations and applies the configuration; the application's own
// configuration (PCStackConfig) runs them on a worker thread under the
// shared modal progress, this one on the calling thread.
//
// An operation is a counted object: the configuration holds a reference to
// each operation it was given (the creator releases its own after adding).
// The operations report to the configuration's progress handle, which
// tells them whether the user cancelled.

#include <functional>
#include <memory>
#include <vector>

#include <QString>

#include "vx/core/CBaseCore.h"
#include "vx/core/VXProgress.h"
#include "vx/core/VXResult.h"
#include "vx/imaging/VXImage.h"

class PCStackCtrlr;
class VXCoreStackBundle;
class VXCoreStackCtrlr;
class VXCoreStackGroup;
class VXCoreStackMaskGroup;
class VXCoreStackConfig;
struct VXImage;
using VXImageRef = VXImage*;

class VXCoreStackConfigOp : public CBaseCore {
public:
    // The work; its result code. The configuration passes itself (its
    // progress handle).
    virtual VXResult run(VXCoreStackConfig* config) = 0;
    // What the progress shows while the operation runs.
    virtual QString title() const = 0;

protected:
    ~VXCoreStackConfigOp() override = default;
};

class VXCoreStackConfig {
public:
    // A new configuration of the application's kind (set once at start-up:
    // the edit module's runs its operations on a worker under the shared
    // progress); without one set, of this class.
    using Maker = std::function<std::unique_ptr<VXCoreStackConfig>()>;
    static void setMaker(Maker maker);
    static std::unique_ptr<VXCoreStackConfig> create();

    VXCoreStackConfig() = default;
    VXCoreStackConfig(const VXCoreStackConfig&) = delete;
    VXCoreStackConfig& operator=(const VXCoreStackConfig&) = delete;
    virtual ~VXCoreStackConfig();

    // Retains the operation; 1005 for null.
    VXResult addOp(VXCoreStackConfigOp* op);
    int32_t opCount() const { return int32_t(mOps.size()); }
    VXCoreStackConfigOp* opAtIndex(int32_t index) const;
    void clearOps();
    // Runs the operations in order and stores the result: the first
    // failure stops the run (the later ones do not run); 1007 once the
    // progress is cancelled.
    VXResult applyOps();
    // Applies the configuration; here on the calling thread.
    virtual VXResult apply() { return applyOps(); }
    // The result of the last application (0 before any).
    VXResult result() const { return mResult; }
    // Whether whoever shows the progress offers Cancel (off at first): only
    // work that leaves nothing half done behind may stop early.
    void setCancellable(bool on) { mCancellable = on; }
    bool cancellable() const { return mCancellable; }

    // The progress handle the operations report to (retained; may be null).
    void setProgress(VXProgress* progress);
    VXProgress* progress() const { return mProgress; }

protected:
    std::vector<VXCoreStackConfigOp*> mOps;
    VXProgress* mProgress = nullptr;
    VXResult mResult = kVXNoErr;
    bool mCancellable = false;
};

// The stack's chroma pixels made again from its base image, so every render
// starts over from the photo's own pixels (after a noise-reduction change).
class PCStackConfigOpRebuildChroma : public VXCoreStackConfigOp {
public:
    void setStackCtrlr(PCStackCtrlr* stack); // retained
    VXResult run(VXCoreStackConfig* config) override;
    QString title() const override;

protected:
    ~PCStackConfigOpRebuildChroma() override;

private:
    PCStackCtrlr* mStack = nullptr;
};

// A mask group made again from its settings (its painted bitmap, gradients
// and restrictions): the coverage is read anew and the bundle that owns
// the mask renders again. 1005 (logged) without a stack or mask group;
// 1016 when the mask belongs to no bundle of the stack.
class PCStackConfigOpMask : public VXCoreStackConfigOp {
public:
    void init(VXCoreStackCtrlr* stack, VXCoreStackMaskGroup* maskGroup); // both retained
    VXResult run(VXCoreStackConfig* config) override;
    QString title() const override;

protected:
    ~PCStackConfigOpMask() override;

private:
    VXCoreStackCtrlr* mStack = nullptr;
    VXCoreStackMaskGroup* mMask = nullptr;
};

// One heal or retouch stroke bundle worked out on an image at 100 % (the
// pixels renders start from, as the strokes before it left them): a heal or
// blemish stroke without a source gets the source whose surroundings match
// its own best (searched within searchRadius pixels, else within a blemish
// stroke's texture size), then the rectangle the stroke changes is worked
// out with its pixels before and after (the before and after tiles). 1005
// (logged) without a bundle or image, or for a bundle that is not a stroke;
// 1016 for a stroke that misses the image.
class PCStackConfigOpRetouch : public VXCoreStackConfigOp {
public:
    void initSingle(VXCoreStackBundle* retouch, const QString& name, VXImageRef image); // retained
    void setSearchRadius(int32_t pixels) { mSearchRadius = pixels; }
    // The source alone: no tiles are worked out (a caller whose render
    // heals the stroke itself); result() is then the image unchanged.
    void setSourceOnly(bool only) { mSourceOnly = only; }
    // The pixels from before every stroke, which an erase puts back
    // (retained; without one, the image).
    void setOriginal(VXImageRef original);
    VXResult run(VXCoreStackConfig* config) override;
    QString title() const override;
    // The image with the stroke worked in (borrowed, made at the first
    // call), null before a run.
    VXImageRef result() const;
    // What the stroke changes (image coordinates; empty when it changes
    // nothing) and the interleaved 16-bit samples there before and after.
    VXRect tileRect() const { return mTileRect; }
    const std::vector<uint16_t>& beforeTile() const { return mBefore; }
    const std::vector<uint16_t>& afterTile() const { return mAfter; }
    // Whether the run found the source (false: the stroke had one, or none
    // fitted and it is filled from its edge).
    bool foundSource() const { return mFoundSource; }

protected:
    ~PCStackConfigOpRetouch() override;

private:
    VXCoreStackBundle* mBundle = nullptr;
    QString mName;
    VXImageRef mImage = nullptr;
    VXImageRef mOriginal = nullptr;
    mutable VXImageRef mResult = nullptr;
    bool mRan = false;
    VXRect mTileRect{};
    std::vector<uint16_t> mBefore, mAfter;
    int32_t mSearchRadius = 0;
    bool mSourceOnly = false;
    bool mFoundSource = false;
};

// The AI noise reduction's analysis of the stack's pixels (the photo's own,
// at 100 %), reported to the configuration's progress, which may cancel it
// (1007, nothing changed); kept for those pixels, so a render or another
// run finds it made. With automatic luminance the bundle's luminance amount
// becomes the analysis's. A bundle that is off is left alone unless the
// operation switches it on (once the analysis is made). 1026 without a
// stack or a noise-reduction bundle.
class PCStackConfigOpDenoiseAI : public VXCoreStackConfigOp {
public:
    void setStackCtrlr(PCStackCtrlr* stack);   // retained
    void setBundle(VXCoreStackBundle* bundle); // retained
    void setSwitchesOn(bool on) { mSwitchesOn = on; }
    VXResult run(VXCoreStackConfig* config) override;
    QString title() const override;

protected:
    ~PCStackConfigOpDenoiseAI() override;

private:
    PCStackCtrlr* mStack = nullptr;
    VXCoreStackBundle* mBundle = nullptr;
    bool mSwitchesOn = false;
};
