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

#include <vector>

#include <QString>

#include "vx/core/CBaseCore.h"
#include "vx/core/VXProgress.h"
#include "vx/core/VXResult.h"

class PCStackCtrlr;
class VXCoreStackBundle;
class VXCoreStackCtrlr;
class VXCoreStackGroup;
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

    // The progress handle the operations report to (retained; may be null).
    void setProgress(VXProgress* progress);
    VXProgress* progress() const { return mProgress; }

protected:
    std::vector<VXCoreStackConfigOp*> mOps;
    VXProgress* mProgress = nullptr;
    VXResult mResult = kVXNoErr;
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

// The work this build's stacks do not have: mask groups rebuilt from their
// strokes, retouch strokes replayed onto the base image, a learned noise
// reduction. Each answers 1025 (logged once) and changes nothing.
class PCStackConfigOpMask : public VXCoreStackConfigOp {
public:
    void init(VXCoreStackCtrlr* stack, VXCoreStackGroup* maskGroup);
    VXResult run(VXCoreStackConfig* config) override;
    QString title() const override;
};

class PCStackConfigOpRetouch : public VXCoreStackConfigOp {
public:
    void initSingle(VXCoreStackBundle* retouch, const QString& name, VXImageRef image);
    VXResult run(VXCoreStackConfig* config) override;
    QString title() const override;
};

class PCStackConfigOpDenoiseAI : public VXCoreStackConfigOp {
public:
    void setStackCtrlr(PCStackCtrlr* stack);
    void setBundle(VXCoreStackBundle* bundle);
    VXResult run(VXCoreStackConfig* config) override;
    QString title() const override;
};
