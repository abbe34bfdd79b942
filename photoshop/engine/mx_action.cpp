/*
 * Runs an image scaling job as a Photoshop automation plug-in, leaving the pixel work to an engine
 * filter that it plays through the host. EngineAutomationEntry keeps one MXAction in the host's
 * globals slot and passes messages to it; doIt reads the document's layout and calls run inside a
 * suspended history state. run lets the filter fill a scene request, crops, has the pixels saved
 * to scratch files, resizes the document and has the pixels written back. Requests reach the
 * filter as registered handles inside descriptors. The steps share counts, sizes and file tables
 * held in the action, so their order matters.
 */
#include "mx_action.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "CRunInfo.h"
#include "mx_psfilter_data_source.h"
#include "mx_request_registry.h"
#include "resources/ps_resource_table.h"
#include "vx/core/TessolFileUtils.h"
#include "vx/core/VXLog.h"
#include "vx/corefoundation/CFRef.h"

namespace mxps {

namespace {

constexpr const char* kActionSource = "photoshop/engine/mx_action";

// Returns the code it was given, so a caller can log and return in one statement.
VXResult logFail(VXResult code, int line) {
    // A cancel is the user's choice, not a failure.
    if (code != kVXErrCancelled && code != kVXErrPSCancelled)
        VXLogError("VXImaging", code, kActionSource, line);
    return code;
}

// Evaluates the host call once and, on a nonzero code, logs it with the line of use and returns
// from the enclosing function. It therefore fits functions that return VXResult, and anything
// acquired before it must be held by an object that cleans up on return.
#define HOST(call)                                                                                           \
    do {                                                                                                     \
        if (PIErr32 e_ = (call)) return logFail(PSWiden(e_), __LINE__);                                      \
    } while (false)
// Passes a failure up without logging it here; the steps built on HOST have already logged it
// where it arose.
#define CHECK(call)                                                                                          \
    do {                                                                                                     \
        if (VXResult e_ = (call)) return e_;                                                                 \
    } while (false)

const PIActionDescriptorProcs* D() {
    return PSActionDescriptorSuite();
}
const PIActionReferenceProcs* R() {
    return PSActionReferenceSuite();
}
const PIActionControlProcs* C() {
    return PSActionControlSuite();
}

// True from the moment EngineAutomationEntry deletes the action until it creates the next one. A
// nonnull globals slot while this is set cannot point to a live object.
bool gDestroyed = false;

void writeLogBanner(const char* text) {
    VXLogWithParams(kVXLogInfo, "VXImaging", 0, "%s", text);
}

} // namespace

// ---- AutomationPlugin ---------------------------------------------------------------------------------

AutomationPlugin::~AutomationPlugin() {
    // On an unload this runs after unload has released the suites already, so the release has to
    // tolerate being repeated.
    ReleaseAllSuites();
}

VXResult AutomationPlugin::unload(PIMessageData*) {
    ReleaseAllSuites();
    return 0;
}

// Picks the handler by comparing caller first and selector second. EngineAutomationEntry stores
// the basic suite before it calls this; without that suite no comparison succeeds and the message
// ends in kVXErrPSMessage.
VXResult AutomationPlugin::message(const char* caller, const char* selector, void* msg) {
    const PIBasicSuite* basic = HostContext().basic;
    auto equal = [&](const char* a, const char* b) { return basic && basic->IsEqual(a, b); };
    auto* data = static_cast<PIMessageData*>(msg);
    if (equal(caller, kPICallerAccess)) {
        if (equal(selector, kPISelectorUnload)) return unload(data);
        if (equal(selector, kPISelectorReload)) return reload(data);
        return kVXErrPSMessage;
    }
    if (equal(caller, kPICallerInterface)) {
        if (equal(selector, kPISelectorAbout)) return about(data);
        if (equal(selector, kPISelectorStartup)) return startup(data);
        if (equal(selector, kPISelectorShutdown)) return shutdown(data);
        return kVXErrPSMessage;
    }
    // The message is treated as a PIActionsMessage in this branch alone, since the other callers
    // send the plain message data.
    if (equal(caller, kPICallerActions) && equal(selector, kPISelectorDoIt))
        return doIt(static_cast<PIActionsMessage*>(msg));
    return kVXErrPSMessage;
}

// ---- MXAction -------------------------------------------------------------------------------------------

MXAction::~MXAction() {
    freeLayerTable();
    alphaFiles.clear();
    alphaVisibility.clear();
}

// Releases the suites but leaves the object alive; EngineAutomationEntry deletes it once this has
// returned.
VXResult MXAction::unload(PIMessageData*) {
    writeLogBanner("Scalora 2020 Automation [Unload]");
    ReleaseAllSuites();
    return 0;
}

VXResult MXAction::reload(PIMessageData*) {
    writeLogBanner("Scalora 2020 Automation [Reload]");
    return 0;
}

namespace {

// The callback that SuspendHistory runs for doIt, with the action as its data. Exceptions are
// turned into codes here because they must not unwind through the host's frames. The outcome is
// kept in lastResult as well as returned.
PIErr32 historyStep(void* data) {
    auto* action = static_cast<MXAction*>(data);
    if (!action) return kVXErrPSBadParameter;
    try {
        action->lastResult = action->run();
    } catch (const MXException& e) {
        action->lastResult = e.code;
    } catch (int32_t code) {
        action->lastResult = code;
    } catch (...) {
        action->lastResult = kVXErrPSNoCommand;
    }
    return action->lastResult;
}

} // namespace

// Reads the document before the history is suspended, because run relies on the channel and layer
// counts found there. The work itself happens in historyStep, during the SuspendHistory call.
VXResult MXAction::doIt(PIActionsMessage* msg) {
    writeLogBanner("Scalora 2020 Automation [DoIt]");
    DetectHostSignature();
    message = msg;
    // Clears the member on every way out, exceptions included, so that no later call reaches the
    // host's message through it. readParameters and writeParameters test it for null.
    struct Forget {
        PIActionsMessage*& m;
        ~Forget() { m = nullptr; }
    } forget{message};
    // Without action parameters the filter is played with its dialog.
    playOption = msg && msg->actionParameters ? msg->actionParameters->playInfo : kPIDialogDisplay;
    CHECK(readDocumentInfo());
    PSReferenceHolder reference;
    HOST(R()->Make(reference.out()));
    PIZString name = nullptr;
    HOST(PSUIHooksSuite()->GetPluginName(pluginRef, &name));
    // The name has to live until SuspendHistory returns, since it labels the history state. The
    // guard then gives it back to the string suite, also when a HOST call in between returns
    // early.
    struct ReleaseName {
        PIZString n;
        ~ReleaseName() {
            // A destructor that lets an exception out ends the process, so a failing release is
            // swallowed.
            try {
                PSZStringSuite()->Release(n);
            } catch (...) {
            }
        }
    } releaseName{name};
    HOST(R()->PutEnumerated(reference.get(), PIFourCC("Dcmn"), PIFourCC("Ordn"), PIFourCC("Trgt")));
    PIErr32 err = C()->SuspendHistory(reference.get(), historyStep, this, name);
    return PSWiden(err);
}

// For commands whose answer does not matter: the result descriptor goes to a holder and is
// dropped, and success means that the host accepted the event.
VXResult MXAction::playEvent(PICode event, PIActionDescriptor descriptor, int32_t option) {
    PSDescriptorHolder result;
    HOST(C()->Play(result.out(), event, descriptor, option));
    return 0;
}

// Plays the engine filter with the given descriptor and reduces the outcome to one code. A failure
// can arrive in two ways, as the error of the play itself or as an integer in the answer, and both
// are mapped so that a cancel ends as kVXErrPSCancelled.
VXResult MXAction::playEngineFilter(PIActionDescriptor descriptor, int32_t option) {
    CRunInfo* info = new CRunInfo();
    info->mProductType = 8;
    info->mProduct = CRunInfo::productForType(8);
    CFRef<CFStringRef> builtIn(
        CFStringCreateWithCString(nullptr, psres::kScopeEngineFilter, kCFStringEncodingUTF8));
    info->setEngineFilterID(builtIn);
    info->loadProxyInfo();
    // Copied into a std::string before the run info is released, so the id does not depend on that
    // object afterwards.
    std::string id = VXCFStringToStd(info->engineFilterID());
    info->Release();
    if (id.size() > 256) id.resize(256);
    PICode event = 0;
    HOST(C()->StringIDToTypeID(id.c_str(), &event));

    PIActionDescriptor own =
        message && message->actionParameters ? message->actionParameters->descriptor : nullptr;
    PIBoolean has = 0;
    // A path recorded with the action is handed on to the filter. A missing key, or a failing
    // lookup, just leaves the descriptor without one.
    if (own && D()->HasKey(own, PIFourCC("Path"), &has) == 0 && has) {
        PIZString path = nullptr;
        HOST(D()->GetZString(own, PIFourCC("Path"), &path));
        // The error is held back until the path string is released; checking it at once would leak
        // the string on failure.
        PIErr32 err = D()->PutZString(descriptor, PIFourCC("Path"), path);
        PSZStringSuite()->Release(path);
        HOST(err);
    }
    PSDescriptorHolder result;
    PIErr32 err = C()->Play(result.out(), event, descriptor, option);
    if (err != 0) {
        VXResult code = PSWiden(err);
        // The filter answers a cancel with 1007 (already not shown); the run
        // ends as a cancel.
        if (code == kVXErrCancelled || code == kVXErrPSCancelled || code == kVXErrPSDialogCancelled)
            return kVXErrPSCancelled;
        return logFail(code, __LINE__);
    }
    // A play that succeeds but gives no answer counts as a cancel, whereas an answer without a
    // result code is an error.
    if (!result.get()) return kVXErrPSCancelled;
    HOST(D()->HasKey(result.get(), PIFourCC("Rslt"), &has));
    if (!has) return logFail(kVXErrPSParam, __LINE__);
    int32_t code = 0;
    // In the filter's answer "Rslt" is its status code. The same key read from the document, as in
    // documentSize, is the resolution.
    HOST(D()->GetInteger(result.get(), PIFourCC("Rslt"), &code));
    if (code == 0) return 0;
    if (code == kVXErrPSDialogCancelled || code == kVXErrCancelled) return kVXErrPSCancelled;
    return logFail(code, __LINE__);
}

// Fills the request from the descriptor of a recorded action. With no descriptor, or one lacking
// "mxBP", it succeeds and leaves the request as it was, with valid not set here. Once "mxBP" is
// present, the values that belong to the chosen mode are required.
VXResult MXAction::readParameters(MXSceneRequest& request) {
    if (!message) return logFail(kVXErrPSParam, __LINE__);
    PIActionDescriptor d = message->actionParameters ? message->actionParameters->descriptor : nullptr;
    if (!d) return 0;
    MXEngineParameters& p = request.parameters;
    PIBoolean has = 0;
    HOST(D()->HasKey(d, PIFourCC("mxBP"), &has));
    if (!has) return 0;
    PICode type = 0, value = 0;
    HOST(D()->GetEnumerated(d, PIFourCC("mxBP"), &type, &value));
    // The codes stand for scaleBy 2, 3 and 4, and writeParameters maps them back, so both places
    // must change together. An unknown code leaves scaleBy alone.
    if (value == PIFourCC("bpMN")) {
        p.scaleBy = 2;
        double h = 0, v = 0;
        HOST(D()->GetFloat(d, PIFourCC("mxHM"), &h));
        HOST(D()->GetFloat(d, PIFourCC("mxVM"), &v));
        p.horizMag = float(h);
        p.vertMag = float(v);
    } else if (value == PIFourCC("bpPD")) {
        p.scaleBy = 3;
        PIBoolean c = 0;
        HOST(D()->GetInteger(d, PIFourCC("mxPW"), &p.widthPixels));
        HOST(D()->GetInteger(d, PIFourCC("mxPH"), &p.heightPixels));
        HOST(D()->GetBoolean(d, PIFourCC("mxCP"), &c));
        p.constrain = c != 0;
    } else if (value == PIFourCC("bpRN")) {
        p.scaleBy = 4;
        HOST(D()->GetInteger(d, PIFourCC("mxRN"), &p.resolution));
    }
    HOST(D()->HasKey(d, PIFourCC("mxGE"), &has));
    // The group is optional, and its strength is required only when the switch is on. This matches
    // writeParameters, which leaves the whole group out when grain is off.
    if (has) {
        PIBoolean on = 0;
        HOST(D()->GetBoolean(d, PIFourCC("mxGE"), &on));
        p.grainEnabled = on != 0;
        if (on) HOST(D()->GetInteger(d, PIFourCC("mxGS"), &p.grainStrength));
    }
    HOST(D()->HasKey(d, PIFourCC("mxSE"), &has));
    if (has) {
        PIBoolean on = 0;
        HOST(D()->GetBoolean(d, PIFourCC("mxSE"), &on));
        p.sharpeningEnabled = on != 0;
        if (on) {
            HOST(D()->GetInteger(d, PIFourCC("mxSM"), &p.sharpenMethod));
            HOST(D()->GetInteger(d, PIFourCC("mxSR"), &p.sharpenRadius));
            HOST(D()->GetInteger(d, PIFourCC("mxSA"), &p.sharpenAmount));
            HOST(D()->GetInteger(d, PIFourCC("mxST"), &p.sharpenThreshold));
            HOST(D()->GetInteger(d, PIFourCC("mxSS"), &p.sharpenShadowThreshold));
        }
    }
    // These three have no presence test: a descriptor that has "mxBP" but lacks one of them fails
    // here, before valid is set.
    HOST(D()->GetInteger(d, PIFourCC("mxBS"), &p.textureAmount));
    HOST(D()->GetInteger(d, PIFourCC("mxTD"), &p.textureThreshold));
    HOST(D()->GetInteger(d, PIFourCC("mxTS"), &p.textureSmoothness));
    p.valid = true;
    return 0;
}

// Builds a fresh descriptor from the request and hands it to the host as the action's parameters.
// The message is changed last, so a failure on the way leaves the old descriptor in place and the
// holder still owns the new one.
VXResult MXAction::writeParameters(const MXSceneRequest& request) {
    if (!message || !message->actionParameters) return logFail(kVXErrPSParam, __LINE__);
    const MXEngineParameters& p = request.parameters;
    PSDescriptorHolder d;
    HOST(D()->Make(d.out()));
    PIActionDescriptor x = d.get();
    // Any other scaleBy writes no "mxBP", and readParameters then takes nothing from the
    // descriptor on playback.
    if (p.scaleBy == 2) {
        HOST(D()->PutEnumerated(x, PIFourCC("mxBP"), PIFourCC("tyBP"), PIFourCC("bpMN")));
        HOST(D()->PutFloat(x, PIFourCC("mxHM"), p.horizMag));
        HOST(D()->PutFloat(x, PIFourCC("mxVM"), p.vertMag));
    } else if (p.scaleBy == 3) {
        HOST(D()->PutEnumerated(x, PIFourCC("mxBP"), PIFourCC("tyBP"), PIFourCC("bpPD")));
        HOST(D()->PutInteger(x, PIFourCC("mxPW"), p.widthPixels));
        HOST(D()->PutInteger(x, PIFourCC("mxPH"), p.heightPixels));
        HOST(D()->PutBoolean(x, PIFourCC("mxCP"), p.constrain));
    } else if (p.scaleBy == 4) {
        HOST(D()->PutEnumerated(x, PIFourCC("mxBP"), PIFourCC("tyBP"), PIFourCC("bpRN")));
        HOST(D()->PutInteger(x, PIFourCC("mxRN"), p.resolution));
    }
    if (p.grainEnabled) {
        HOST(D()->PutBoolean(x, PIFourCC("mxGE"), 1));
        HOST(D()->PutInteger(x, PIFourCC("mxGS"), p.grainStrength));
    }
    if (p.sharpeningEnabled) {
        HOST(D()->PutBoolean(x, PIFourCC("mxSE"), 1));
        HOST(D()->PutInteger(x, PIFourCC("mxSM"), p.sharpenMethod));
        HOST(D()->PutInteger(x, PIFourCC("mxSR"), p.sharpenRadius));
        HOST(D()->PutInteger(x, PIFourCC("mxSA"), p.sharpenAmount));
        HOST(D()->PutInteger(x, PIFourCC("mxST"), p.sharpenThreshold));
        HOST(D()->PutInteger(x, PIFourCC("mxSS"), p.sharpenShadowThreshold));
    }
    HOST(D()->PutInteger(x, PIFourCC("mxBS"), p.textureAmount));
    HOST(D()->PutInteger(x, PIFourCC("mxTD"), p.textureThreshold));
    HOST(D()->PutInteger(x, PIFourCC("mxTS"), p.textureSmoothness));
    // The host owns the descriptor it handed in; it records this one as the
    // action's parameters.
    message->actionParameters->descriptor = d.release();
    return 0;
}

// Sends the filter one command with a registered request. The command and key are four-character
// codes, and the handle travels as a 64-bit integer. The callers keep the request and its
// registration in locals, so both are there for the whole play.
VXResult MXAction::playCommand(const char* command, const char* key, uint64_t handle) {
    PSDescriptorHolder d;
    HOST(D()->Make(d.out()));
    // Every value is checked before the play: a half-filled descriptor would
    // send the filter a command without its record.
    HOST(D()->PutEnumerated(d.get(), PIFourCC("Cmd "), PIFourCC("TCmd"), PICodeOf(command)));
    HOST(D()->PutLargeInteger(d.get(), PICodeOf(key), int64_t(handle)));
    return playEngineFilter(d.get(), kPIDialogSilent);
}

// Carries out the job within the history state that doIt opened. Everything that can be read or
// refused is handled first; from cropToScene on the document changes, and each step counts on the
// sizes the one before it left.
VXResult MXAction::run() {
    lastResult = 0;
    MXScene s0;
    // Whatever way the run ends, the alpha channels are shown as they were,
    // the tables are freed and the scratch folder is gone.
    struct Cleanup {
        MXAction& a;
        bool done = false;
        ~Cleanup() {
            // The normal end does this work itself, because there an error from restoring the
            // visibility has to be returned. A destructor could not report it.
            if (done) return;
            a.mScratch.remove();
            try {
                a.restoreAlphaVisibility();
            } catch (...) {
            }
            a.freeLayerTable();
        }
    } cleanup{*this};

    const int32_t c = colorChannelCount();
    // Clamped at zero because it becomes a vector size below.
    alphaCount = std::max(0, channelCount - c);
    try {
        alphaVisibility.assign(size_t(alphaCount), 0);
    } catch (const std::bad_alloc&) {
        return logFail(kVXErrPSMemory, __LINE__);
    }
    for (int32_t i = 0; i < alphaCount; ++i) {
        bool v = false;
        CHECK(alphaVisible(i, v));
        alphaVisibility[size_t(i)] = v;
    }
    // Recorded before any layer is selected, because selectLayer makes its layer visible and would
    // spoil the stored state.
    CHECK(buildLayerTable());
    for (int32_t i = 0; i < layerCount; ++i) {
        int32_t kind = 0;
        CHECK(layerKind(i, kind));
        // The filter needs pixels to run on, so the first ordinary or background layer is made the
        // target. Text, adjustment, smart object and section layers are passed over.
        if (kind == 1 || kind == 2) {
            selectLayer(i);
            break;
        }
    }

    auto request = std::make_unique<MXSceneRequest>();
    CHECK(readParameters(*request));
    {
        // The registration is limited to this block. When it ends the filter has filled the
        // request, which run goes on using directly.
        MXRegisteredRequest<MXSceneRequest> registered(request.get());
        PSDescriptorHolder d;
        HOST(D()->Make(d.out()));
        HOST(D()->PutEnumerated(d.get(), PIFourCC("Cmd "), PIFourCC("TCmd"), PIFourCC("GtIm")));
        HOST(D()->PutLargeInteger(d.get(), PIFourCC("mgsd"), int64_t(registered.handle)));
        // The one play that follows the host's dialog option; the later commands go through
        // playCommand and are silent.
        CHECK(playEngineFilter(d.get(), playOption));
    }
    // Stores what the filter left in the request, so a recorded action holds the values in effect
    // and not those it started with.
    CHECK(writeParameters(*request));
    request->engineOptions.multiThreaded = 1;
    const MXEngineParameters& p = request->parameters;
    // A wrap whose method builds no strip is refused before the document is
    // touched.
    if (p.galleryWrapEnabled) {
        int32_t depth = 0;
        bool blur = false;
        if (p.galleryWrapThickness <= 0 ||
            !MXWrapMethodStrip(p.galleryWrapMethod, p.galleryWrapThickness, depth, blur))
            return logFail(kVXErrBadArgument, __LINE__);
    }
    // s0 keeps the scene as it was before the crop. The second crop after a rotation needs that
    // size, which request->scene no longer holds by then.
    CHECK(cropToScene(*request, s0));
    // Must come before the file steps, which create their files in this folder.
    CHECK(emptyScratchFolder());
    CHECK(createLayerFiles());
    // The pixels are saved after the crop and before the resize, so the scratch files hold the
    // source at its own size.
    CHECK(saveAlphaData());
    if (pixelLayerCount != 0) CHECK(saveLayerData());
    CHECK(setResolution(request->resolution));
    // A reference, not a copy: after the rotation branch changes the scene, the wrap below sees
    // the new width and height.
    const MXScene& sc = request->scene;
    CHECK(imageSize(sc.pixelWidth(), sc.pixelHeight(), request->resolution));
    CHECK(writeAlphaData(*request));
    CHECK(writeLayerData(*request));
    // cropToScene kept a bounding box larger than the wanted picture. After turning it upright,
    // the picture is cut from the middle. With a document of 800 by 700 and a picture of 600 by
    // 400, left is 400 - 300 = 100 and top is 350 - 200 = 150, giving columns 100 to 700 and rows
    // 150 to 550.
    if (std::fabs(request->cropAngle) > 0.0001) {
        CHECK(rotate(request->cropAngle));
        int32_t W = 0, H = 0;
        CHECK(documentSize(W, H));
        const int32_t w = s0.pixelWidth(), h = s0.pixelHeight();
        const int32_t left = W / 2 - w / 2, top = H / 2 - h / 2;
        CHECK(cropToRect(top, left, top + h, left + w, request->resolution));
        // The width and height set below are already final pixels, so the scale has to become 1 or
        // it would be applied twice.
        request->scene.scaleX = 1;
        request->scene.scaleY = 1;
        request->scene.width = float(w);
        request->scene.height = float(h);
    }
    if (p.galleryWrapEnabled) {
        const int32_t T = p.galleryWrapThickness;
        // The border is added on both sides: 1000 by 800 with a thickness of 50 becomes 1100 by
        // 900.
        CHECK(canvasSize(sc.pixelWidth() + 2 * T, sc.pixelHeight() + 2 * T, request->resolution));
        if (p.galleryWrapNewLayer)
            if (VXResult err = PSMakeGalleryWrapLayer()) return logFail(err, __LINE__);
        CHECK(writeGalleryWrap(*request));
    }
    mScratch.remove();
    freeLayerTable();
    // Set before the last step, so the guard does not repeat the cleanup if that step fails.
    cleanup.done = true;
    return restoreAlphaVisibility();
}

// ---- Engine commands
// ---------------------------------------------------------------------------------------

VXResult MXAction::saveAlphaData() {
    // Without alpha channels the filter is not called at all, and the loop in writeAlphaData has
    // nothing to do either.
    alphaCount = channelCount - colorChannelCount();
    if (alphaCount <= 0) return 0;
    CHECK(createAlphaFiles());
    // The request points into alphaFiles, so that vector must not be resized while the filter is
    // writing through it.
    MXSaveRequest r{alphaCount, alphaFiles.data()};
    MXRegisteredRequest<MXSaveRequest> registered(&r);
    return playCommand("SvAl", "msad", registered.handle);
}

// pixelLayerCount has to equal the length of layerTable. Both count the layers of kind 1 and 2,
// one in readDocumentInfo and the other in buildLayerTable. The file paths must already be in the
// table.
VXResult MXAction::saveLayerData() {
    MXSaveRequest r{pixelLayerCount, layerTable.data()};
    MXRegisteredRequest<MXSaveRequest> registered(&r);
    return playCommand("SvLy", "msld", registered.handle);
}

// The filter is played once per channel, after that channel has been made the selected one. index
// is the alpha's position from zero, while the host's channel number also counts the colour
// channels.
VXResult MXAction::writeAlphaData(const MXSceneRequest& request) {
    for (int32_t i = 0; i < alphaCount; ++i) {
        CHECK(selectChannel(i + firstAlphaChannel()));
        MXWriteRequest w;
        w.index = i;
        w.files = &alphaFiles[size_t(i)];
        w.scene = request.scene;
        w.docWidth = docWidth;
        w.docHeight = docHeight;
        w.engineOptions = request.engineOptions;
        MXRegisteredRequest<MXWriteRequest> registered(&w);
        CHECK(playCommand("WrAl", "mwad", registered.handle));
    }
    return 0;
}

VXResult MXAction::writeLayerData(const MXSceneRequest& request) {
    for (MXLayerEntry& entry : layerTable) {
        selectLayer(entry.layerIndex);
        MXWriteRequest w;
        // For a layer, index carries the number of channel files and not a position.
        w.index = entry.channelCount;
        w.files = entry.files;
        w.scene = request.scene;
        w.docWidth = docWidth;
        w.docHeight = docHeight;
        w.engineOptions = request.engineOptions;
        MXRegisteredRequest<MXWriteRequest> registered(&w);
        CHECK(playCommand("WrLy", "mwld", registered.handle));
        // selectLayer made the layer visible; this puts back the state noted in the table before
        // moving on.
        CHECK(setLayerVisible(entry.layerIndex, entry.visible));
    }
    return 0;
}

// Takes its size from the scene and not from the enlarged canvas, so width and height describe the
// picture inside the border.
VXResult MXAction::writeGalleryWrap(const MXSceneRequest& request) {
    const MXEngineParameters& p = request.parameters;
    MXWrapRequest w;
    w.scene = request.scene;
    w.width = request.scene.pixelWidth();
    w.height = request.scene.pixelHeight();
    w.thickness = p.galleryWrapThickness;
    w.method = p.galleryWrapMethod;
    w.overlayRed = p.overlayRed;
    w.overlayGreen = p.overlayGreen;
    w.overlayBlue = p.overlayBlue;
    w.overlayAlpha = p.overlayAlpha;
    MXRegisteredRequest<MXWrapRequest> registered(&w);
    return playCommand("Wgwd", "mwwd", registered.handle);
}

// ---- Document steps
// ------------------------------------------------------------------------------------------

VXResult MXAction::documentSize(int32_t& width, int32_t& height) {
    PSReferenceHolder ref;
    HOST(R()->Make(ref.out()));
    HOST(R()->PutEnumerated(ref.get(), PIFourCC("Dcmn"), PIFourCC("Ordn"), PIFourCC("Trgt")));
    PSDescriptorHolder doc;
    HOST(C()->Get(doc.out(), ref.get()));
    PICode unit = 0;
    double w = 0, h = 0, r = 0;
    HOST(D()->GetUnitFloat(doc.get(), PIFourCC("Wdth"), &unit, &w));
    HOST(D()->GetUnitFloat(doc.get(), PIFourCC("Hght"), &unit, &h));
    // Not checked at once: the sizes are still worked out with the fallback, and the error is
    // returned at the end.
    PIErr32 err = D()->GetUnitFloat(doc.get(), PIFourCC("Rslt"), &unit, &r);
    // A host that reports no resolution is taken at 72 pixels per inch:
    // the sizes in points then are the sizes in pixels.
    if (!(r > 0)) r = 72.0;
    // Besides giving back the size, the call updates the action's resolution.
    resolution = r;
    // Sizes come in points, 72 to the inch: 240 points at 300 pixels per inch give 300 * 240 / 72
    // = 1000 pixels. Adding 0.5 before the cut rounds to the nearest pixel, and going through
    // float drops tiny double errors.
    width = int32_t(double(float(r * w / 72.0)) + 0.5);
    height = int32_t(double(float(r * h / 72.0)) + 0.5);
    return PSWiden(err);
}

// Fills the members that the later steps depend on: colour mode, size, resolution and the channel
// and layer counts. It has to run before run and before any call that takes a layer index.
VXResult MXAction::readDocumentInfo() {
    PSReferenceHolder ref;
    HOST(R()->Make(ref.out()));
    HOST(R()->PutEnumerated(ref.get(), PIFourCC("Dcmn"), PIFourCC("Ordn"), PIFourCC("Trgt")));
    PSDescriptorHolder doc;
    HOST(C()->Get(doc.out(), ref.get()));
    PICode type = 0;
    HOST(D()->GetEnumerated(doc.get(), PIFourCC("Md  "), &type, &colorMode));
    PICode unit = 0;
    double w = 0, h = 0, r = 0;
    HOST(D()->GetUnitFloat(doc.get(), PIFourCC("Wdth"), &unit, &w));
    HOST(D()->GetUnitFloat(doc.get(), PIFourCC("Hght"), &unit, &h));
    // Unlike documentSize, this ignores a failing read and goes on with 72.
    D()->GetUnitFloat(doc.get(), PIFourCC("Rslt"), &unit, &r);
    if (!(r > 0)) r = 72.0;
    resolution = r;
    docWidth = int32_t(double(float(r * w / 72.0)) + 0.5);
    docHeight = int32_t(double(float(r * h / 72.0)) + 0.5);
    HOST(D()->GetInteger(doc.get(), PIFourCC("NmbO"), &channelCount));
    HOST(D()->GetInteger(doc.get(), PIFourCC("NmbL"), &layerCount));
    // The host's layer count leaves the background out. A document with a background and two more
    // layers reports 2 and gets 3 here, with the background at index 0. layerKind checks indexes
    // against this number, so it must be final before the loop below.
    if (hasBackgroundLayer()) ++layerCount;
    pixelLayerCount = 0;
    for (int32_t i = 0; i < layerCount; ++i) {
        int32_t kind = 0;
        if (VXResult err = layerKind(i, kind)) return logFail(err, __LINE__);
        if (kind == 1 || kind == 2) ++pixelLayerCount;
    }
    return 0;
}

// Asks for a property of the background layer and takes the failure of that query as the answer
// no. An error is expected here, so nothing is logged.
bool MXAction::hasBackgroundLayer() {
    PSReferenceHolder ref;
    if (R()->Make(ref.out()) != 0) return false;
    if (R()->PutProperty(ref.get(), PIFourCC("BckL"), PIFourCC("Bckg")) != 0) return false;
    PSDescriptorHolder answer;
    return C()->Get(answer.out(), ref.get()) == 0;
}

// Turns the action's index, which counts from 0 at the bottom, into the host's. The host gives 0
// to a background and starts other layers at 1: index 2 stays 2 with a background and becomes 3
// without one. A background that is the sole layer is addressed as the current layer instead.
VXResult MXAction::makeLayerReference(int32_t index, PIActionReference reference) {
    const bool background = hasBackgroundLayer();
    if (background && layerCount == 1) {
        HOST(R()->PutEnumerated(reference, PIFourCC("Lyr "), PIFourCC("Ordn"), PIFourCC("Trgt")));
        return 0;
    }
    HOST(R()->PutIndex(reference, PIFourCC("Lyr "), background ? index : index + 1));
    return 0;
}

// Classifies a layer by the first test that matches: 2 background, 7 text, 5 adjustment, 6 smart
// object, 3 and 4 the start and end of a section, and 1 when nothing else applies. Callers treat 1
// and 2 as layers with pixels of their own.
VXResult MXAction::layerKind(int32_t index, int32_t& kind) {
    if (index >= layerCount || index < 0) return logFail(kVXErrPSParam, __LINE__);
    PSReferenceHolder ref;
    HOST(R()->Make(ref.out()));
    CHECK(makeLayerReference(index, ref.get()));
    PSDescriptorHolder layer;
    HOST(C()->Get(layer.out(), ref.get()));
    PIBoolean flag = 0, has = 0;
    if (D()->GetBoolean(layer.get(), PIFourCC("Bckg"), &flag) == 0 && flag) {
        kind = 2;
        return 0;
    }
    HOST(D()->HasKey(layer.get(), PIFourCC("Txt "), &has));
    if (has) {
        kind = 7;
        return 0;
    }
    HOST(D()->HasKey(layer.get(), PIFourCC("Adjs"), &has));
    if (has) {
        kind = 5;
        return 0;
    }
    PICode smart = 0, section = 0;
    HOST(C()->StringIDToTypeID("smartObject", &smart));
    {
        PICode cls = 0;
        PSDescriptorHolder object;
        // A failure here means the layer is no smart object, so it is not treated as an error.
        if (D()->GetObject(layer.get(), smart, &cls, object.out()) == 0) {
            kind = 6;
            return 0;
        }
    }
    HOST(C()->StringIDToTypeID("layerSection", &section));
    PICode type = 0, value = 0;
    if (D()->GetEnumerated(layer.get(), section, &type, &value) == 0) {
        char text[101] = {};
        // One byte less than the buffer is offered, so the zeroed last byte keeps the text
        // terminated for strcmp. A section value other than the two below falls through to kind 1.
        if (C()->TypeIDToStringID(value, text, sizeof text - 1) == 0) {
            if (std::strcmp(text, "layerSectionStart") == 0) {
                kind = 3;
                return 0;
            }
            if (std::strcmp(text, "layerSectionEnd") == 0) {
                kind = 4;
                return 0;
            }
        }
    }
    kind = 1;
    return 0;
}

VXResult MXAction::layerVisible(int32_t index, bool& visible) {
    PSReferenceHolder ref;
    HOST(R()->Make(ref.out()));
    CHECK(makeLayerReference(index, ref.get()));
    PSDescriptorHolder layer;
    HOST(C()->Get(layer.out(), ref.get()));
    PIBoolean v = 0;
    HOST(D()->GetBoolean(layer.get(), PIFourCC("Vsbl"), &v));
    visible = v != 0;
    return 0;
}

// Compares with the current state first, so the host gets a command only when something changes.
VXResult MXAction::setLayerVisible(int32_t index, bool visible) {
    bool now = false;
    CHECK(layerVisible(index, now));
    if (now == visible) return 0;
    PSReferenceHolder ref;
    HOST(R()->Make(ref.out()));
    CHECK(makeLayerReference(index, ref.get()));
    PSDescriptorHolder d;
    HOST(D()->Make(d.out()));
    HOST(D()->PutReference(d.get(), PIFourCC("null"), ref.get()));
    return playEvent(visible ? PIFourCC("Shw ") : PIFourCC("Hd  "), d.get(), kPIDialogSilent);
}

// Makes the layer current, and "MkVs" also makes it visible. A caller that needs the old state has
// to restore it, as writeLayerData does. The channels are selected afresh because selectChannel
// may have left a single alpha channel active.
VXResult MXAction::selectLayer(int32_t index) {
    PSReferenceHolder ref;
    HOST(R()->Make(ref.out()));
    CHECK(makeLayerReference(index, ref.get()));
    PSDescriptorHolder d;
    HOST(D()->Make(d.out()));
    HOST(D()->PutReference(d.get(), PIFourCC("null"), ref.get()));
    HOST(D()->PutBoolean(d.get(), PIFourCC("MkVs"), 1));
    CHECK(playEvent(PIFourCC("slct"), d.get(), kPIDialogSilent));
    return selectAllChannels();
}

// Selects from the last channel down to the first. The first command replaces the selection and
// the others extend it: with 4 channels, 4 is selected plainly and 3, 2 and 1 are added.
// channelCount includes the alpha channels, so they are selected too.
VXResult MXAction::selectAllChannels() {
    for (int32_t i = channelCount; i >= 1; --i) {
        PSReferenceHolder ref;
        HOST(R()->Make(ref.out()));
        HOST(R()->PutIndex(ref.get(), PIFourCC("Chnl"), i));
        PSDescriptorHolder d;
        HOST(D()->Make(d.out()));
        HOST(D()->PutReference(d.get(), PIFourCC("null"), ref.get()));
        if (i != channelCount) HOST(D()->PutBoolean(d.get(), PIFourCC("Extd"), 1));
        CHECK(playEvent(PIFourCC("slct"), d.get(), kPIDialogSilent));
    }
    return 0;
}

// Replaces the selection, as no "Extd" is given. The channel is the host's number, counted from 1
// with the colour channels first.
VXResult MXAction::selectChannel(int32_t channel) {
    PSReferenceHolder ref;
    HOST(R()->Make(ref.out()));
    HOST(R()->PutIndex(ref.get(), PIFourCC("Chnl"), channel));
    PSDescriptorHolder d;
    HOST(D()->Make(d.out()));
    HOST(D()->PutReference(d.get(), PIFourCC("null"), ref.get()));
    return playEvent(PIFourCC("slct"), d.get(), kPIDialogSilent);
}

// Modes not listed give 0, and then every channel counts as alpha. An RGB document with 5 channels
// has 5 - 3 = 2 alphas, which firstAlphaChannel places at host channels 4 and 5.
int32_t MXAction::colorChannelCount() const {
    if (colorMode == PIFourCC("CMYC") || colorMode == PIFourCC("ECMY")) return 4;
    if (colorMode == PIFourCC("Grsc") || colorMode == PIFourCC("Gryc")) return 1;
    if (colorMode == PIFourCC("LbCl") || colorMode == PIFourCC("RGBC")) return 3;
    return 0;
}

int32_t MXAction::firstAlphaChannel() const {
    return colorChannelCount() + 1;
}

VXResult MXAction::alphaVisible(int32_t alpha, bool& visible) {
    PSReferenceHolder ref;
    HOST(R()->Make(ref.out()));
    HOST(R()->PutIndex(ref.get(), PIFourCC("Chnl"), alpha + firstAlphaChannel()));
    PSDescriptorHolder channel;
    HOST(C()->Get(channel.out(), ref.get()));
    PIBoolean v = 0;
    HOST(D()->GetBoolean(channel.get(), PIFourCC("Vsbl"), &v));
    visible = v != 0;
    return 0;
}

// alpha counts from 0, as in alphaVisible. A channel already in the wanted state is left alone.
VXResult MXAction::setAlphaVisible(int32_t alpha, bool visible) {
    bool now = false;
    CHECK(alphaVisible(alpha, now));
    if (now == visible) return 0;
    PSReferenceHolder ref;
    HOST(R()->Make(ref.out()));
    HOST(R()->PutIndex(ref.get(), PIFourCC("Chnl"), alpha + firstAlphaChannel()));
    PSDescriptorHolder d;
    HOST(D()->Make(d.out()));
    HOST(D()->PutReference(d.get(), PIFourCC("null"), ref.get()));
    return playEvent(visible ? PIFourCC("Shw ") : PIFourCC("Hd  "), d.get(), kPIDialogSilent);
}

VXResult MXAction::restoreAlphaVisibility() {
    // Goes by the length of the stored list and not by alphaCount, which saveAlphaData works out
    // again.
    for (size_t i = 0; i < alphaVisibility.size(); ++i)
        if (VXResult err = setAlphaVisible(int32_t(i), alphaVisibility[i] != 0))
            return logFail(err, __LINE__);
    // Cleared once every channel is back, so a further call finds nothing to do. A failure above
    // returns first and keeps both lists.
    alphaFiles.clear();
    alphaVisibility.clear();
    return 0;
}

// The edges are document pixels with right and bottom exclusive, so the result is right - left
// wide. The crop angle is fixed at 0 because turning is a separate step, done by rotate.
VXResult MXAction::cropToRect(int32_t top, int32_t left, int32_t bottom, int32_t right, int32_t res) {
    PSDescriptorHolder d, rect;
    HOST(D()->Make(d.out()));
    HOST(D()->Make(rect.out()));
    HOST(D()->PutUnitFloat(rect.get(), PIFourCC("Top "), PIFourCC("#Pxl"), top));
    HOST(D()->PutUnitFloat(rect.get(), PIFourCC("Btom"), PIFourCC("#Pxl"), bottom));
    HOST(D()->PutUnitFloat(rect.get(), PIFourCC("Left"), PIFourCC("#Pxl"), left));
    HOST(D()->PutUnitFloat(rect.get(), PIFourCC("Rght"), PIFourCC("#Pxl"), right));
    HOST(D()->PutObject(d.get(), PIFourCC("T   "), PIFourCC("Rctn"), rect.get()));
    HOST(D()->PutUnitFloat(d.get(), PIFourCC("Angl"), PIFourCC("#Ang"), 0));
    HOST(D()->PutUnitFloat(d.get(), PIFourCC("Rslt"), PIFourCC("#Rsl"), res));
    return playEvent(PIFourCC("Crop"), d.get(), kPIDialogDontDisplay);
}

// Crops the document to the scene and rewrites the request to match. The edges are rounded and the
// size is taken from their difference, so it agrees with the crop: left 10.4 and width 100.3 give
// edges 10 and 111, and a width of 101.
VXResult MXAction::cropToScene(MXSceneRequest& request, MXScene& s0) {
    s0 = request.scene;
    const MXScene& s = request.scene;
    const int32_t top = RoundHalf(s.top), left = RoundHalf(s.left);
    const int32_t bottom = RoundHalf(double(s.top) + s.height), right = RoundHalf(double(s.left) + s.width);
    int32_t w = right - left, h = bottom - top;
    // run uses the same threshold to decide on the rotation. The two must agree, or a bounding box
    // would be left untrimmed.
    if (std::fabs(request.cropAngle) <= 0.0001) {
        CHECK(cropToRect(top, left, bottom, right, request.resolution));
    } else {
        // The rectangle turned about its centre; the crop takes its bounding
        // box in whole pixels.
        const double a = request.cropAngle * M_PI / 180.0, ca = std::cos(a), sa = std::sin(a);
        // Whole-number halves: for left 10 and width 101 the centre is 60, not 60.5.
        const double cx = left + w / 2, cy = top + h / 2;
        double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
        const double xs[2] = {double(left), double(left + w)}, ys[2] = {double(top), double(top + h)};
        for (double x : xs)
            for (double y : ys) {
                // Turns each corner about the centre. A rectangle of 200 by 100 turned by 90
                // degrees spans 100 by 200.
                const double rx = cx + (x - cx) * ca - (y - cy) * sa, ry = cy + (x - cx) * sa + (y - cy) * ca;
                minX = std::min(minX, rx);
                maxX = std::max(maxX, rx);
                minY = std::min(minY, ry);
                maxY = std::max(maxY, ry);
            }
        // The small tolerance absorbs rounding noise from sine and cosine. A right edge of
        // 200.0000000001 would otherwise round up to 201 and add an empty column.
        const int32_t x0 = int32_t(std::floor(minX + 1e-6)), y0 = int32_t(std::floor(minY + 1e-6));
        const int32_t x1 = int32_t(std::ceil(maxX - 1e-6)), y1 = int32_t(std::ceil(maxY - 1e-6));
        w = x1 - x0;
        h = y1 - y0;
        CHECK(cropToRect(y0, x0, y0 + h, x0 + w, request.resolution));
    }
    // The document is now just the cropped area, so the scene starts at its origin. The scale
    // factors stay as they are, because run still needs them for the target size. docWidth and
    // docHeight are sent to the filter with every later write request.
    request.scene.left = 0;
    request.scene.top = 0;
    request.scene.width = float(w);
    request.scene.height = float(h);
    docWidth = w;
    docHeight = h;
    return 0;
}

VXResult MXAction::setResolution(int32_t res) {
    PSDescriptorHolder d;
    HOST(D()->Make(d.out()));
    HOST(D()->PutUnitFloat(d.get(), PIFourCC("Rslt"), PIFourCC("#Rsl"), res));
    return playEvent(PIFourCC("ImgS"), d.get(), kPIDialogSilent);
}

// The size is sent in points: 3000 pixels at 300 pixels per inch are 3000 * 72 / 300 = 720. A
// resolution of zero or less is refused first, as it would break the division.
VXResult MXAction::imageSize(int32_t w, int32_t h, int32_t res) {
    if (res <= 0) return logFail(kVXErrPSParam, __LINE__);
    PSDescriptorHolder d;
    HOST(D()->Make(d.out()));
    HOST(D()->PutUnitFloat(d.get(), PIFourCC("Wdth"), PIFourCC("#Rlt"), w * 72.0 / res));
    HOST(D()->PutUnitFloat(d.get(), PIFourCC("Hght"), PIFourCC("#Rlt"), h * 72.0 / res));
    HOST(D()->PutUnitFloat(d.get(), PIFourCC("Rslt"), PIFourCC("#Rsl"), res));
    // Nearest neighbour is enough, as the filter then rewrites the alpha channels and pixel layers
    // from the scratch files.
    HOST(D()->PutEnumerated(d.get(), PIFourCC("Intr"), PIFourCC("Intp"), PIFourCC("Nrst")));
    return playEvent(PIFourCC("ImgS"), d.get(), kPIDialogDontDisplay);
}

VXResult MXAction::canvasSize(int32_t w, int32_t h, int32_t res) {
    if (res <= 0) return logFail(kVXErrPSParam, __LINE__);
    PSDescriptorHolder d;
    HOST(D()->Make(d.out()));
    HOST(D()->PutUnitFloat(d.get(), PIFourCC("Wdth"), PIFourCC("#Rlt"), w * 72.0 / res));
    HOST(D()->PutUnitFloat(d.get(), PIFourCC("Hght"), PIFourCC("#Rlt"), h * 72.0 / res));
    // Anchored at the centre both ways, so added space is shared evenly between opposite sides.
    // The gallery wrap relies on this for equal borders.
    HOST(D()->PutEnumerated(d.get(), PIFourCC("Hrzn"), PIFourCC("HrzL"), PIFourCC("Cntr")));
    HOST(D()->PutEnumerated(d.get(), PIFourCC("Vrtc"), PIFourCC("VrtL"), PIFourCC("Cntr")));
    return playEvent(PIFourCC("CnvS"), d.get(), kPIDialogDontDisplay);
}

// Turns the whole document by an angle in degrees. The host enlarges the canvas to hold the turned
// picture, which is why run asks for the document size again afterwards.
VXResult MXAction::rotate(double angle) {
    PSReferenceHolder ref;
    HOST(R()->Make(ref.out()));
    HOST(R()->PutEnumerated(ref.get(), PIFourCC("Dcmn"), PIFourCC("Ordn"), PIFourCC("Frst")));
    PSDescriptorHolder d;
    HOST(D()->Make(d.out()));
    HOST(D()->PutReference(d.get(), PIFourCC("null"), ref.get()));
    HOST(D()->PutUnitFloat(d.get(), PIFourCC("Angl"), PIFourCC("#Ang"), angle));
    return playEvent(PIFourCC("Rtte"), d.get(), kPIDialogSilent);
}

VXResult MXAction::emptyScratchFolder() {
    return mScratch.recreate();
}

// Lists the layers that have pixels, bottom first, with their visibility and one file record per
// colour channel. The paths stay unset until createLayerFiles.
VXResult MXAction::buildLayerTable() {
    freeLayerTable();
    if (pixelLayerCount == 0) return 0;
    try {
        layerTable.reserve(size_t(pixelLayerCount));
    } catch (const std::bad_alloc&) {
        return logFail(kVXErrPSMemory, __LINE__);
    }
    const int32_t channels = colorChannelCount();
    for (int32_t j = 0; j < layerCount; ++j) {
        int32_t kind = 0;
        if (VXResult err = layerKind(j, kind)) return logFail(err, __LINE__);
        if (kind != 1 && kind != 2) continue;
        bool visible = false;
        if (VXResult err = layerVisible(j, visible)) return logFail(err, __LINE__);
        std::unique_ptr<MXTileFileRecord[]> files(new (std::nothrow)
                                                      MXTileFileRecord[size_t(std::max(1, channels))]);
        if (!files) return logFail(kVXErrPSMemory, __LINE__);
        MXLayerEntry entry;
        entry.layerIndex = j;
        entry.visible = visible;
        entry.channelCount = channels;
        // The entry borrows the array and mLayerFiles owns it. Moving the owner, or growing either
        // vector, does not move the array, so the pointer stays good until freeLayerTable.
        entry.files = files.get();
        mLayerFiles.push_back(std::move(files));
        layerTable.push_back(entry);
    }
    return 0;
}

void MXAction::freeLayerTable() {
    // The entries go first, since they point into the arrays freed by the next line.
    layerTable.clear();
    mLayerFiles.clear();
}

// Names are built from the position in the table and the channel, such as "MXScratchLayer0-2" for
// the third channel of the first entry. The position is used rather than layerIndex.
VXResult MXAction::createLayerFiles() {
    for (size_t e = 0; e < layerTable.size(); ++e) {
        MXLayerEntry& entry = layerTable[e];
        if (!entry.files) return logFail(kVXErrPSParam, __LINE__);
        for (int32_t c = 0; c < entry.channelCount; ++c) {
            char name[64];
            std::snprintf(name, sizeof name, "MXScratchLayer%zu-%d", e, c);
            CHECK(mScratch.createFile(name, entry.files[c].path, sizeof entry.files[c].path));
        }
    }
    return 0;
}

VXResult MXAction::createAlphaFiles() {
    try {
        // Replaces any earlier records. From here on the vector keeps its size while requests
        // point into it, until restoreAlphaVisibility clears it.
        alphaFiles.assign(size_t(alphaCount), MXTileFileRecord());
    } catch (const std::bad_alloc&) {
        return logFail(kVXErrPSMemory, __LINE__);
    }
    for (int32_t i = 0; i < alphaCount; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "MXScratchAlpha%d", i);
        CHECK(mScratch.createFile(name, alphaFiles[size_t(i)].path, sizeof alphaFiles[size_t(i)].path));
    }
    return 0;
}

} // namespace mxps

namespace mxps {

// The host's way in. The first message creates the action and stores it in globals, and later
// messages find it there. A null message is accepted and does nothing.
PIErr32 EngineAutomationEntry(const char* caller, const char* selector, void* message) {
    if (!message) return 0;
    auto* data = static_cast<PIMessageData*>(message);
    // Set on each call and before any other work, because message reads the basic suite from the
    // host context.
    HostContext().basic = data->basic;
    try {
        if (!data->globals) {
            data->globals = new MXAction(data->self);
            gDestroyed = false;
        } else if (gDestroyed) {
            // The slot still holds an object this library already deleted:
            // the host kept stale data. It is never touched.
            VXLogError("VXImaging", kVXErrPSParam, kActionSource, __LINE__);
            showEngineError(kVXErrPSParam);
            return kVXErrPSParam;
        }
    } catch (...) {
        return kVXErrPSParam;
    }
    auto* action = static_cast<MXAction*>(data->globals);
    const PIBasicSuite* basic = data->basic;
    const bool access = basic && basic->IsEqual(caller, kPICallerAccess);
    // Worked out before the dispatch, because the object's fate below depends on which message
    // this was.
    const bool unload = access && basic->IsEqual(selector, kPISelectorUnload);
    const bool reload = access && basic->IsEqual(selector, kPISelectorReload);
    VXResult result = 0;
    // As in historyStep, exceptions become codes so that none crosses into the host.
    try {
        result = static_cast<AutomationPlugin*>(action)->message(caller, selector, message);
    } catch (const MXException& e) {
        result = e.code;
    } catch (int32_t code) {
        result = code;
    } catch (...) {
        result = kVXErrPSParam;
    }
    // An unload ends the object whatever its result, and a reload does so when it fails. Emptying
    // the slot makes the next message start with a new action.
    if (unload || (result != 0 && reload)) {
        delete action;
        data->globals = nullptr;
        gDestroyed = true;
    }
    return result;
}

} // namespace mxps
