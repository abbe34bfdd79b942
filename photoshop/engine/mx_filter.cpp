/*
 * Serves the engine automation from inside the host: a descriptor names a command and a registered
 * request, and the filter fills that request, saves channels to tile files or writes pixels back.
 * EngineFilterEntry keeps one MXFilter between host calls and hands each selector to main, which
 * dispatches it; commands run in the start selector. Failures become a plain code in dispatch and
 * reach the host as a 16-bit result, while a recognised command's outcome also goes into a result
 * descriptor. The scene request and the write commands share mDataSource; the save commands use a
 * store of their own.
 */
#include "mx_filter.h"

#include <algorithm>
#include <cstdlib>

#include "mx_request_registry.h"
#include "ps_host_context.h"
#include "vx/core/VXLog.h"

namespace mxps {

namespace {

constexpr const char* kFilterSource = "photoshop/engine/mx_filter";

// Hands the code back so it can wrap a value in a return or throw; kVXErrCancelled passes through
// without a log entry.
VXResult logged(VXResult code, int line) {
    if (code != kVXErrCancelled) VXLogError("VXImaging", code, kFilterSource, line);
    return code;
}

#define MX_THROW(code) throw MXException((code), kFilterSource, __LINE__)

void checkHost(PIErr32 err, int line) {
    if (err != 0) {
        VXResult code = PSWiden(err);
        VXLogError("VXImaging", code, kFilterSource, line);
        throw MXException(code, kFilterSource, line);
    }
}

} // namespace

MXFilter::MXFilter() {
    mModel.galleryWrapUnits = 2;
    mModel.galleryWrapThicknessInches = 2.0;
    const PICode sig = HostContext().hostSignature;
    mModel.galleryWrapOnNewLayer = sig == PIFourCC("8BIM") || sig == PIFourCC("KMFL");
}

MXFilter::~MXFilter() = default;

void MXFilter::main(int16_t selector, void* record) {
    // The about record is a different structure and must not be read as a filter record, so
    // mRecord is null for that selector.
    mRecord = selector == kPIFilterAbout ? nullptr : static_cast<PIFilterRecord*>(record);
    if (mRecord) CurrentBufferProcs() = mRecord->bufferProcs;
    VXResult c = dispatch(selector);
    if (c != 0) {
        // The sign is dropped and the low 16 bits are kept, so -30100 becomes 30100. Widening to
        // 64 bits first keeps std::abs defined for the lowest 32-bit value.
        errorCode = int16_t(std::abs(int64_t(c)) & 0xFFFF);
        if (c != kVXErrPSCancelled && c != kVXErrCancelled) showEngineError(c);
        // Throws its own address rather than the code. EngineFilterEntry catches the pointer,
        // reads errorCode and deletes the filter.
        throw static_cast<Plugin*>(this);
    }
}

// Exceptions stop here, so main deals with return codes alone. An MXException keeps its code, and
// anything else becomes kVXErrPSUnexpected.
VXResult MXFilter::dispatch(int16_t selector) {
    try {
        switch (selector) {
        case kPIFilterStart:
            return start();
        case kPIFilterContinue:
            VXLogWithParams(kVXLogInfo, "VXImaging", 0, "Scalora 2020 Filter [Continue]");
            if (mRecord && mRecord->bigDocumentData) {
                // Empty rectangles tell the host that the filter wants no more pixels, which ends
                // the series of continue calls.
                mRecord->bigDocumentData->inRect32 = PIVRect{0, 0, 0, 0};
                mRecord->bigDocumentData->outRect32 = PIVRect{0, 0, 0, 0};
                mRecord->bigDocumentData->maskRect32 = PIVRect{0, 0, 0, 0};
                mRecord->bigDocumentData->wantsCoordinates32 = 1;
            }
            return 0;
        case kPIFilterFinish:
            VXLogWithParams(kVXLogInfo, "VXImaging", 0, "Scalora 2020 Filter [Finish]");
            return 0;
        default:
            return 0;
        }
    } catch (const MXException& e) {
        return e.code;
    } catch (...) {
        return logged(kVXErrPSUnexpected, __LINE__);
    }
}

VXResult MXFilter::start() {
    VXLogWithParams(kVXLogInfo, "VXImaging", 0, "Scalora 2020 Filter [Start]");
    if (!mRecord) MX_THROW(logged(kVXErrPSParam, __LINE__));
    int32_t version = 0;
    const bool haveVersion = PSHostVersionProperty(version) == 0;
    if (haveVersion) HostContext().hostSignature = mRecord->hostSig;

    switch (mRecord->imageMode) {
    case kPIModeGrayScale:
    case kPIModeRGB:
    case kPIModeCMYK:
    case kPIModeLab:
    case kPIModeGray16:
    case kPIModeRGB48:
    case kPIModeLab48:
    case kPIModeCMYK64:
        break;
    default:
        MX_THROW(logged(kVXErrPSMode, __LINE__));
    }
    const PIVPoint size =
        mRecord->bigDocumentData ? mRecord->bigDocumentData->imageSize32 : mRecord->imageSize;
    // The major version sits above the low 16 bits, so 10 * 65536 is the first value counted as
    // modern. A side of 40000 pixels passes there; on an older host, or one whose version cannot
    // be read, it exceeds the 30000 limit.
    const bool modern = haveVersion && version / 65536 >= 10;
    const int32_t limit = modern ? 300000 : 30000;
    for (int32_t side : {size.h, size.v}) {
        if (side < 4) MX_THROW(logged(kVXErrPSTooSmall, __LINE__));
        if (side > limit) MX_THROW(logged(modern ? kVXErrPSTooLarge : kVXErrPSTooLargeOldHost, __LINE__));
    }

    const PIActionDescriptorProcs* desc = PSActionDescriptorSuite();
    if (!mRecord->descriptorParameters || !mRecord->descriptorParameters->descriptor)
        MX_THROW(logged(kVXErrPSNoCommand, __LINE__));
    PSDescriptorHolder params;
    checkHost(desc->HandleToDescriptor(mRecord->descriptorParameters->descriptor, params.out()), __LINE__);
    mDescriptor = params.get();
    // Declared after params, so it is destroyed first, on exceptions too: mDescriptor is null
    // again before the holder goes away and cannot dangle.
    struct Clear {
        PIActionDescriptor& d;
        ~Clear() { d = nullptr; }
    } clear{mDescriptor};
    PIBoolean has = 0;
    checkHost(desc->HasKey(params.get(), PIFourCC("Cmd "), &has), __LINE__);
    if (!has) MX_THROW(logged(kVXErrPSNoCommand, __LINE__));
    PICode type = 0;
    checkHost(desc->GetEnumerated(params.get(), PIFourCC("Cmd "), &type, &mCommand), __LINE__);

    struct Command {
        const char* code;
        const char* key;
    };
    // Pairs each command with the key its request handle is stored under. A handle stored under
    // another command's key is not seen and counts as missing.
    static const Command kCommands[] = {{"GtIm", "mgsd"}, {"SvLy", "msld"}, {"SvAl", "msad"},
                                        {"WrLy", "mwld"}, {"Wgwd", "mwwd"}, {"WrAl", "mwad"}};
    const Command* command = nullptr;
    for (const Command& c : kCommands)
        if (PICodeOf(c.code) == mCommand) command = &c;
    if (!command) return 0; // a command this filter does not know changes nothing

    const PICode key = PICodeOf(command->key);
    checkHost(desc->HasKey(params.get(), key, &has), __LINE__);
    int64_t handle = 0;
    if (has) checkHost(desc->GetLargeInteger(params.get(), key, &handle), __LINE__);
    // A missing key leaves the handle at 0, so an absent handle and a zero one are refused alike.
    if (handle == 0) MX_THROW(logged(kVXErrPSParam, __LINE__));
    if (mCommand == PIFourCC("GtIm")) {
        PIBoolean mode = 0;
        if (desc->HasKey(params.get(), PIFourCC("mode"), &has) == 0 && has &&
            desc->GetBoolean(params.get(), PIFourCC("mode"), &mode) == 0)
            mModeFlag = mode != 0;
    }

    PSDescriptorHolder result;
    // Made before the command runs, so if no result descriptor can be had, the command stops
    // before doing any work.
    checkHost(desc->Make(result.out()), __LINE__);
    VXResult code = 0;
    const uint64_t h = uint64_t(handle);
    // A handle that the current run did not register, or one registered for
    // another record type, is refused: the descriptor is outside input.
    if (mCommand == PIFourCC("GtIm")) {
        auto* r = MXRequestRegistry::find<MXSceneRequest>(h);
        code = r ? getSceneRequest(*r) : logged(kVXErrPSParam, __LINE__);
    } else if (mCommand == PIFourCC("SvAl")) {
        auto* r = MXRequestRegistry::find<MXSaveRequest>(h);
        code = r ? saveAlphaData(*r) : logged(kVXErrPSParam, __LINE__);
    } else if (mCommand == PIFourCC("SvLy")) {
        auto* r = MXRequestRegistry::find<MXSaveRequest>(h);
        code = r ? saveLayerData(*r) : logged(kVXErrPSParam, __LINE__);
    } else if (mCommand == PIFourCC("WrLy") || mCommand == PIFourCC("WrAl")) {
        auto* r = MXRequestRegistry::find<MXWriteRequest>(h);
        if (!r) {
            code = logged(kVXErrPSParam, __LINE__);
        } else if ((code = mDataSource.attach(mRecord, r->docWidth, r->docHeight)) == 0) {
            code = mCommand == PIFourCC("WrLy") ? mDataSource.writeLayerData(*r)
                                                : mDataSource.writeAlphaData(*r);
        }
    } else if (mCommand == PIFourCC("Wgwd")) {
        auto* r = MXRequestRegistry::find<MXWrapRequest>(h);
        code = r ? writeGalleryWrapData(*r) : logged(kVXErrPSParam, __LINE__);
    }
    // The result goes out even when the command failed, so the caller can read the code under
    // Rslt. If storing it fails as well, that error is returned in place of the command's.
    if (VXResult err = putResult(result.get(), code)) return err;
    if (code != 0) throw MXException(code, kFilterSource, __LINE__);
    return 0;
}

VXResult MXFilter::putResult(PIActionDescriptor result, VXResult code) {
    const PIActionDescriptorProcs* desc = PSActionDescriptorSuite();
    if (PIErr32 err = desc->PutInteger(result, PIFourCC("Rslt"), code)) return logged(PSWiden(err), __LINE__);
    PIDescriptorHandle handle = nullptr;
    if (PIErr32 err = desc->AsHandle(result, &handle)) return logged(PSWiden(err), __LINE__);
    mRecord->descriptorParameters->descriptor = handle;
    return 0;
}

// Rebuilds the model from the open document, lays the request's parameters and then an optional
// preference file over it, and writes the outcome into the same request. The order matters:
// fillSceneAnswer resets request.parameters, so they must be applied before it runs.
VXResult MXFilter::getSceneRequest(MXSceneRequest& request) {
    int32_t version = 0;
    const bool modern = PSHostVersionProperty(version) == 0 && version / 65536 >= 10;
    const int32_t limit = modern ? 300000 : 30000;
    const PIReadImageDocumentDesc* doc = mRecord->documentInfo;
    if (!doc) return logged(kVXErrPSParam, __LINE__);
    const int32_t w = doc->bounds.right - doc->bounds.left, h = doc->bounds.bottom - doc->bounds.top;
    if (VXResult err = mDataSource.attach(mRecord, w, h)) return err;

    mModel.dataSource = &mDataSource;
    mModel.imageScene = MXScene();
    mModel.imageScene.width = float(w);
    mModel.imageScene.height = float(h);
    // A host that reports no resolution would make every inch size a
    // division by zero; such a document is taken at 72 pixels per inch.
    mModel.resolution = mRecord->imageHRes / 65536.0;
    if (!(mModel.resolution > 0)) mModel.resolution = 72.0;
    // Depth counts bits per channel: 16 bits with three merged channels gives 2 * 3 = 6 bytes. The
    // byte total below is multiplied as doubles, since 300000 by 300000 pixels would not fit in 32
    // bits.
    mModel.bytesPerPixel = (doc->depth / 8) * int32_t(mDataSource.access.merged.size());
    mModel.targetBytes = double(w) * double(h) * mModel.bytesPerPixel;
    mModel.widthInches = w / mModel.resolution;
    mModel.heightInches = h / mModel.resolution;
    mModel.maxDimension = limit;
    // The earlier copy is released first. The new one is taken before this request's parameters
    // and preferences are applied, so copySettings sees the model without them. If memory runs
    // out, the pointer stays null and the request goes on.
    delete mModel.documentModel;
    mModel.documentModel = new (std::nothrow) ScaleDialogModel;
    if (mModel.documentModel)
        mModel.documentModel->copySettings(&mModel);
    else
        logged(kVXErrNoMemory, __LINE__);
    mModel.galleryWrapUnits = 2;
    mModel.galleryWrapThicknessInches = 2.0;

    mDataSource.wrapEnabled = false;
    if (mDataSource.wrapMethod != 0) {
        mDataSource.wrapMethod = 0;
        mDataSource.invalidateWings();
    }
    // Adding 0.5 rounds to the nearest pixel, so 143.6 gives 144. The wings are invalidated only
    // when the rounded value differs from the stored one.
    const int32_t thickness = int32_t(mModel.galleryWrapThicknessPixels() + 0.5);
    if (thickness != mDataSource.wrapThickness) {
        mDataSource.wrapThickness = thickness;
        mDataSource.invalidateWings();
    }

    mModel.applyParameters(request.parameters);
    // A preference path longer than its field is refused, not cut: a cut
    // path would name another file.
    PIBoolean hasPath = 0;
    uint32_t pathLength = 0;
    const PIActionDescriptorProcs* desc = PSActionDescriptorSuite();
    if (mDescriptor && desc->HasKey(mDescriptor, PIFourCC("Path"), &hasPath) == 0 && hasPath &&
        desc->GetStringLength(mDescriptor, PIFourCC("Path"), &pathLength) == 0 && pathLength >= 1024)
        return logged(kVXErrPSParam, __LINE__);
    std::string path;
    int32_t type = 0;
    if (ReadDescriptorPath(mDescriptor, path, type))
        if (VXResult err = mModel.loadPreferencesFile(path)) return err;
    return fillSceneAnswer(request);
}

// A crop scene takes precedence over the image scene. The crop angle is written only in that case;
// without a crop the request keeps the angle it came with.
VXResult MXFilter::fillSceneAnswer(MXSceneRequest& request) {
    MXScene scene = mModel.imageScene;
    if (!mModel.cropScene.isEmpty()) {
        scene = mModel.cropScene;
        request.cropAngle = mModel.cropAngle;
    }
    request.scene = scene;
    const int32_t res = int32_t(mModel.resolution + 0.5);
    request.resolution = res;
    const MXResizeSettings& s = mDataSource.settings;
    MXEngineParameters& p = request.parameters;
    p = MXEngineParameters();
    p.valid = true;
    p.scaleBy = mModel.scaleMode;
    p.horizMag = scene.scaleX;
    p.vertMag = scene.scaleY;
    p.widthPixels = scene.pixelWidth();
    p.heightPixels = scene.pixelHeight();
    p.resolution = res;
    p.constrain = mModel.constrainProportions;
    p.grainEnabled = s.grainEnabled;
    p.grainStrength = s.grainStrength;
    p.sharpeningEnabled = s.sharpeningEnabled;
    p.sharpenMethod = s.sharpenMethod;
    p.sharpenRadius = s.sharpenRadius;
    p.sharpenAmount = s.sharpenAmount;
    // This sharpenThreshold carries the highlight threshold, whereas in the options built by
    // MXEngineOptions the field of the same name holds the shadow one.
    p.sharpenThreshold = s.sharpenHighlightThreshold;
    p.sharpenShadowThreshold = s.sharpenShadowThreshold;
    p.textureAmount = s.textureBias;
    p.textureThreshold = s.textureThreshold;
    p.textureSmoothness = s.textureSmoothness;
    p.galleryWrapEnabled = mDataSource.wrapEnabled;
    p.galleryWrapThickness = mDataSource.wrapThickness;
    p.galleryWrapMethod = mDataSource.wrapMethod;
    p.galleryWrapNewLayer = mModel.galleryWrapOnNewLayer;
    p.overlayRed = mDataSource.overlayRed;
    p.overlayGreen = mDataSource.overlayGreen;
    p.overlayBlue = mDataSource.overlayBlue;
    p.overlayAlpha = mDataSource.overlayAlpha;
    request.engineOptions = MXEngineOptions(s);
    return 0;
}

// Entry i receives alpha channel i. Asking for more entries than there are alpha channels ends in
// kVXErrPSParam, with the files before that point already written; a count of zero succeeds once
// the store is set up.
VXResult MXFilter::saveAlphaData(const MXSaveRequest& request) {
    if (!mRecord || !mRecord->documentInfo) return logged(kVXErrPSParam, __LINE__);
    const PIVRect& b = mRecord->documentInfo->bounds;
    MXImageStore store;
    VXResult result = store.init(mRecord, b.right - b.left, b.bottom - b.top);
    auto* files = static_cast<MXTileFileRecord*>(request.entries);
    for (int32_t i = 0; result == 0 && i < request.count; ++i) {
        if (!files || i >= int32_t(store.access.alpha.size())) {
            result = logged(kVXErrPSParam, __LINE__);
            break;
        }
        if ((result = OpenTileFile(&files[i])) != 0) break;
        result = store.writeChannel(&store.access.alpha[size_t(i)], &files[i]);
        // Closed before the result is tested, so a failed write does not leave the file open.
        CloseTileFile(&files[i]);
    }
    store.clear();
    return result;
}

// Unlike the alpha save, an empty request is refused, because the channel count is read from the
// first entry and used for all of them. Each entry's files array must hold at least that many
// records.
VXResult MXFilter::saveLayerData(const MXSaveRequest& request) {
    if (!mRecord || !mRecord->documentInfo || request.count <= 0 || !request.entries)
        return logged(kVXErrPSParam, __LINE__);
    const PIVRect& b = mRecord->documentInfo->bounds;
    MXImageStore store;
    VXResult result = store.init(mRecord, b.right - b.left, b.bottom - b.top);
    auto* entries = static_cast<MXLayerEntry*>(request.entries);
    const int32_t channels = entries[0].channelCount;
    for (int32_t e = 0; result == 0 && e < request.count; ++e) {
        const MXLayerEntry& entry = entries[e];
        for (int32_t j = 0; result == 0 && j < channels; ++j) {
            if (!entry.files || entry.layerIndex < 0 ||
                entry.layerIndex >= int32_t(store.access.layers.size()) ||
                j >= int32_t(store.access.layers[size_t(entry.layerIndex)].size())) {
                result = logged(kVXErrPSParam, __LINE__);
                break;
            }
            if ((result = OpenTileFile(&entry.files[j])) != 0) break;
            result = store.writeChannel(&store.access.layers[size_t(entry.layerIndex)][size_t(j)],
                                        &entry.files[j]);
            CloseTileFile(&entry.files[j]);
        }
    }
    store.clear();
    return result;
}

VXResult MXFilter::writeGalleryWrapData(const MXWrapRequest& request) {
    if (!mRecord) return logged(kVXErrPSParam, __LINE__);
    if (VXResult err = mDataSource.attach(mRecord, request.scene.pixelWidth(), request.scene.pixelHeight()))
        return err;
    MXPSFilterRecordDataSource& ds = mDataSource;
    // Invalidates only on a real change, so a value equal to the stored one does not discard the
    // wings. The alpha is clamped before it is compared, so a request for 1.4 is treated as 1.0.
    auto set = [&](auto& field, auto v) {
        if (!(field == v)) {
            field = v;
            ds.invalidateWings();
        }
    };
    set(ds.wrapThickness, request.thickness);
    set(ds.wrapMethod, request.method);
    set(ds.overlayRed, request.overlayRed);
    set(ds.overlayGreen, request.overlayGreen);
    set(ds.overlayBlue, request.overlayBlue);
    set(ds.overlayAlpha, std::clamp(request.overlayAlpha, 0.0f, 1.0f));
    set(ds.wingScaleX, 1.0f);
    set(ds.wingScaleY, 1.0f);
    return ds.writeWings();
}

} // namespace mxps

namespace mxps {

// The filter object lives in *data between calls. It is made when that slot is zero and deleted
// after about, after finish or on failure; the slot is then zeroed so that the next call starts
// with a new object.
void EngineFilterEntry(int16_t selector, void* record, intptr_t* data, int16_t* result) {
    if (!result) return;
    *result = 0;
    if (!record || !data) {
        *result = int16_t(kVXErrPSNoDescriptor);
        return;
    }
    // The selector decides which structure the record is, so sSPBasic must be read through the
    // matching type. It is stored before the filter is built or run.
    HostContext().basic = selector == kPIFilterAbout ? static_cast<PIAboutRecord*>(record)->sSPBasic
                                                     : static_cast<PIFilterRecord*>(record)->sSPBasic;
    MXFilter* filter = reinterpret_cast<MXFilter*>(*data);
    try {
        if (!filter) {
            filter = new MXFilter;
            *data = reinterpret_cast<intptr_t>(filter);
        }
        *result = filter->errorCode;
        filter->main(selector, record);
        if (selector == kPIFilterAbout || selector == kPIFilterFinish) {
            delete filter;
            *data = 0;
        }
    } catch (Plugin* failed) {
        *result = static_cast<MXFilter*>(failed)->errorCode;
        // The thrown pointer and filter are the same object, so errorCode has to be read before
        // this delete.
        delete filter;
        *data = 0;
    } catch (int32_t code) {
        *result = int16_t(code);
        delete filter;
        *data = 0;
    } catch (...) {
        *result = int16_t(kVXErrPSNoDescriptor);
        delete filter;
        *data = 0;
    }
}

} // namespace mxps
