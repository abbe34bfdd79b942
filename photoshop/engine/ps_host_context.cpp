/*
 * Talks to the host through suites that are acquired on first use and kept in one table until
 * ReleaseAllSuites. The accessors go through acquire, which throws when a suite cannot be had; the
 * host queries run inside guarded, which turns a throw into a result code. A query builds a
 * reference to a property and its target, asks the control suite for it and reads the answer
 * descriptor, while holders free the handles they own. An entry point must set HostContext().basic
 * first. The name, kind and command-line helpers work on plain strings and need no suite.
 */
#include "ps_host_context.h"

#include <cstdio>
#include <cstring>
#include <strings.h>
#include <fstream>
#include <iterator>
#include <vector>

#include "vx/core/TessolFileUtils.h"
#include "vx/core/VXLog.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/corefoundation/CFURL.h"

namespace mxps {

namespace {

// One suite at one version. A null pointer means not acquired, and a set one stands for a single
// acquisition that ReleaseAllSuites must pay back.
struct CachedSuite {
    const char* name;
    int32_t version;
    const void* pointer = nullptr;
};

// In the order they are released: every suite the plug-in may ask for, one
// entry per version asked for.
CachedSuite gSuites[] = {
    {kPIActionDescriptorSuite, 3}, {kPIActionControlSuite, 3}, {kPIActionReferenceSuite, 3},
    {kPIUIHooksSuite, 1},          {kPIZStringSuite, 1},       {kPIAccessSuite, 3},
    {kPIChannelPortsSuite, 3},     {kPIPropertySuite, 1},      {kPIColorSpaceSuite, 1},
    {kPIHandleSuite, 2},
};

// Returns the cached pointer or acquires the suite once. A name and version pair with no row in
// gSuites throws, so a new accessor needs a row there too, or its suite would never be released.
const void* acquire(const char* name, int32_t version) {
    for (CachedSuite& s : gSuites) {
        if (std::strcmp(s.name, name) != 0 || s.version != version) continue;
        if (s.pointer) return s.pointer;
        const PIBasicSuite* basic = HostContext().basic;
        if (!basic || !basic->AcquireSuite) throw uint32_t(kVXErrPSBadParameter);
        const void* suite = nullptr;
        PIErr32 err = basic->AcquireSuite(name, version, &suite);
        // Thrown as uint32_t on purpose of type: guarded catches int32_t as a host code, so a
        // missing suite falls to its catch-all and gives -1. A failed acquisition leaves the row
        // null, and the next call tries again.
        if (err != 0 || !suite) throw uint32_t(err != 0 ? err : kVXErrPSBadParameter);
        s.pointer = suite;
        return suite;
    }
    throw uint32_t(kVXErrPSBadParameter);
}

// Runs a routine body: a host error ends it with its code, anything that is
// not a host code (a suite the host does not give) with -1.
template <typename F> VXResult guarded(F&& body) {
    try {
        return body();
    } catch (int32_t err) {
        return err;
    } catch (...) {
        return -1;
    }
}

// Stops a chain of host calls at the first error. The cast to int32_t matters, because a handler
// matches the thrown type exactly and guarded passes on the code of that type only.
void check(PIErr32 err) {
    if (err != 0) throw int32_t(PSWiden(err));
}

} // namespace

PSHostContext& HostContext() {
    static PSHostContext context;
    return context;
}

const PIActionDescriptorProcs* PSActionDescriptorSuite() {
    return static_cast<const PIActionDescriptorProcs*>(acquire(kPIActionDescriptorSuite, 3));
}
const PIActionReferenceProcs* PSActionReferenceSuite() {
    return static_cast<const PIActionReferenceProcs*>(acquire(kPIActionReferenceSuite, 3));
}
const PIActionControlProcs* PSActionControlSuite() {
    return static_cast<const PIActionControlProcs*>(acquire(kPIActionControlSuite, 3));
}
const PIZStringProcs* PSZStringSuite() {
    return static_cast<const PIZStringProcs*>(acquire(kPIZStringSuite, 1));
}
const PIUIHooksProcs* PSUIHooksSuite() {
    return static_cast<const PIUIHooksProcs*>(acquire(kPIUIHooksSuite, 1));
}
const PIPropertyProcs* PSPropertySuite() {
    return static_cast<const PIPropertyProcs*>(acquire(kPIPropertySuite, 1));
}
const PIAccessProcs* PSAccessSuite() {
    return static_cast<const PIAccessProcs*>(acquire(kPIAccessSuite, 3));
}
const PIColorSpaceProcs* PSColorSpaceSuite() {
    return static_cast<const PIColorSpaceProcs*>(acquire(kPIColorSpaceSuite, 1));
}

const PIHandleProcs* PSHandleSuite() {
    return static_cast<const PIHandleProcs*>(acquire(kPIHandleSuite, 2));
}

const PIChannelPortProcs* PSChannelPortsSuite() {
    return static_cast<const PIChannelPortProcs*>(acquire(kPIChannelPortsSuite, 3));
}

// Gives back each acquired suite once. It must run while the basic suite that supplied them is
// still in HostContext; pointers taken from the accessors earlier must not be used afterwards.
void ReleaseAllSuites() {
    const PIBasicSuite* basic = HostContext().basic;
    for (CachedSuite& s : gSuites) {
        if (!s.pointer) continue;
        if (basic && basic->ReleaseSuite) basic->ReleaseSuite(s.name, s.version);
        // Cleared even when there is no basic suite to release through, so the next acquire asks
        // the host again rather than returning an old pointer.
        s.pointer = nullptr;
    }
}

PSDescriptorHolder::~PSDescriptorHolder() {
    if (!mHandle || !owned) return;
    // The accessor can throw, and a destructor that lets an exception out ends the program, so the
    // failure is swallowed.
    try {
        PSActionDescriptorSuite()->Free(mHandle);
    } catch (...) {
    }
}

PSReferenceHolder::~PSReferenceHolder() {
    if (!mHandle || !owned) return;
    try {
        PSActionReferenceSuite()->Free(mHandle);
    } catch (...) {
    }
}

// Asks for the "smartObject" property of the target layer and looks for that key in the answer.
// `flag` is written only when every call succeeds, so the caller must set its own default.
VXResult PSIsTargetSmartObject(bool& flag) {
    return guarded([&]() -> VXResult {
        auto* ref = PSActionReferenceSuite();
        auto* desc = PSActionDescriptorSuite();
        auto* control = PSActionControlSuite();
        PICode smartObject = 0;
        check(control->StringIDToTypeID("smartObject", &smartObject));
        PSReferenceHolder reference;
        check(ref->Make(reference.out()));
        check(ref->PutProperty(reference.get(), PIFourCC("Prpr"), smartObject));
        // The property is put first and its container after it: a reference runs from the
        // innermost item outwards.
        check(ref->PutEnumerated(reference.get(), PIFourCC("Lyr "), PIFourCC("Ordn"), PIFourCC("Trgt")));
        PSDescriptorHolder answer;
        check(control->Get(answer.out(), reference.get()));
        uint32_t count = 0;
        check(desc->GetCount(answer.get(), &count));
        bool found = false;
        for (uint32_t i = 0; i < count; ++i) {
            PICode key = 0, type = 0;
            check(desc->GetKey(answer.get(), i, &key));
            check(desc->GetType(answer.get(), key, &type));
            // The key alone is not enough; its value must also be an object.
            if (key == smartObject && type == PIFourCC("Objc")) found = true;
        }
        flag = found;
        return 0;
    });
}

// Appends the host's name as UTF-8 to `name`, so the caller passes an empty string to get the name
// alone. On an error `name` is left as it was.
VXResult PSGetHostName(std::string& name) {
    return guarded([&]() -> VXResult {
        auto* ref = PSActionReferenceSuite();
        auto* desc = PSActionDescriptorSuite();
        auto* control = PSActionControlSuite();
        auto* zs = PSZStringSuite();
        PSReferenceHolder reference;
        check(ref->Make(reference.out()));
        check(ref->PutProperty(reference.get(), PIFourCC("Prpr"), PIFourCC("HstN")));
        check(ref->PutEnumerated(reference.get(), PIFourCC("capp"), PIFourCC("Ordn"), PIFourCC("Trgt")));
        PSDescriptorHolder answer;
        check(control->Get(answer.out(), reference.get()));
        PIZString text = nullptr;
        check(desc->GetZString(answer.get(), PIFourCC("HstN"), &text));
        size_t units = zs->LengthAsUnicodeCString(text);
        // At least one zeroed unit, so that even an empty text has a valid buffer to be converted
        // into.
        std::vector<uint16_t> buffer(units ? units : 1, 0);
        PIErr32 err = zs->AsUnicodeCString(text, buffer.data(), buffer.size(), false);
        // Released before the error is checked, because check throws and no holder owns this
        // string.
        zs->Release(text);
        check(err);
        std::string utf8;
        AppendUTF16(utf8, reinterpret_cast<const char16*>(buffer.data()), size_t(-1));
        name += utf8;
        return 0;
    });
}

// Keeps none of the numbers: each read overwrites the last. What the caller learns is whether the
// host can answer with a version object that holds all three fields.
VXResult PSReadHostVersion() {
    return guarded([&]() -> VXResult {
        auto* ref = PSActionReferenceSuite();
        auto* desc = PSActionDescriptorSuite();
        auto* control = PSActionControlSuite();
        PICode hostVersion = 0;
        check(control->StringIDToTypeID("hostVersion", &hostVersion));
        PSReferenceHolder reference;
        check(ref->Make(reference.out()));
        check(ref->PutProperty(reference.get(), PIFourCC("Prpr"), hostVersion));
        check(ref->PutEnumerated(reference.get(), PIFourCC("capp"), PIFourCC("Ordn"), PIFourCC("Trgt")));
        PSDescriptorHolder answer;
        check(control->Get(answer.out(), reference.get()));
        PICode cls = 0;
        PSDescriptorHolder version;
        check(desc->GetObject(answer.get(), hostVersion, &cls, version.out()));
        int32_t value = 0;
        check(desc->GetInteger(version.get(), PIFourCC("VrsM"), &value));
        check(desc->GetInteger(version.get(), PIFourCC("VrsN"), &value));
        check(desc->GetInteger(version.get(), PIFourCC("VrsF"), &value));
        return 0;
    });
}

// Plays a make event without dialogs: the "null" key refers to the layer class as the target, and
// "Usng" carries a layer descriptor with the name.
VXResult PSMakeGalleryWrapLayer() {
    return guarded([&]() -> VXResult {
        auto* ref = PSActionReferenceSuite();
        auto* desc = PSActionDescriptorSuite();
        auto* control = PSActionControlSuite();
        auto* zs = PSZStringSuite();
        PSReferenceHolder reference;
        check(ref->Make(reference.out()));
        check(ref->PutClass(reference.get(), PIFourCC("Lyr ")));
        PSDescriptorHolder event, layer;
        check(desc->Make(event.out()));
        check(desc->PutReference(event.get(), PIFourCC("null"), reference.get()));
        check(desc->Make(layer.out()));
        PIZString name = nullptr;
        static const char kName[] = "Gallery Wrap";
        // The length leaves out the terminator: 12 for "Gallery Wrap".
        check(zs->MakeFromCString(kName, sizeof kName - 1, &name));
        PIErr32 err = desc->PutZString(layer.get(), PIFourCC("Nm  "), name);
        // PutZString has had its turn, so our reference goes before check can throw.
        zs->Release(name);
        check(err);
        check(desc->PutObject(event.get(), PIFourCC("Usng"), PIFourCC("Lyr "), layer.get()));
        PSDescriptorHolder result;
        check(control->Play(result.out(), PIFourCC("Mk  "), event.get(), kPIDialogSilent));
        return 0;
    });
}

// Whole names are compared, with case, so "KMFLayers" is not taken for "KMF". Any other name, the
// empty one included, gives '8BIM'.
PICode HostSignatureForName(const std::string& name) {
    if (name == "KMF") return PIFourCC("KMF ");
    if (name == "KMFLayers") return PIFourCC("KMFL");
    if (name == "Aperture") return PIFourCC("APET");
    if (name == "Lightroom") return PIFourCC("LTRM");
    if (name == "PSEmulator") return PIFourCC("vxUn");
    return PIFourCC("8BIM");
}

// Stores the name and signature only after both queries succeed, so a failure leaves the earlier
// values of the context in place.
VXResult DetectHostSignature() {
    std::string name;
    if (VXResult err = PSGetHostName(name)) return err;
    if (VXResult err = PSReadHostVersion()) return err;
    HostContext().hostName = name;
    HostContext().hostSignature = HostSignatureForName(name);
    return 0;
}

// Reads a file URL from the "Path" key, appends its file system path to `path` and gives the
// optional "Type" number. False means no usable path, and `path` is then unchanged. A missing or
// unreadable type does not fail the call; it stays 0.
bool ReadDescriptorPath(PIActionDescriptor descriptor, std::string& path, int32_t& type) {
    type = 0;
    if (!descriptor) return false;
    try {
        auto* desc = PSActionDescriptorSuite();
        PIBoolean has = 0;
        if (desc->HasKey(descriptor, PIFourCC("Path"), &has) != 0 || !has) return false;
        // The field holds 1024 bytes; a longer text is refused rather than
        // cut, since a cut path would name another file.
        uint32_t length = 0;
        if (desc->GetStringLength(descriptor, PIFourCC("Path"), &length) != 0) return false;
        // A length of 1023 still leaves one byte of the 1024 for the terminator, while 1024 does
        // not.
        if (length >= 1024) {
            VXLogError("VXImaging", kVXErrPSParam, "photoshop/engine/ps_host_context", __LINE__);
            return false;
        }
        char url[1024] = {};
        if (desc->GetString(descriptor, PIFourCC("Path"), url, sizeof url) != 0) return false;
        CFRef<CFURLRef> ref(CFURLCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(url),
                                                 CFIndex(std::strlen(url)), kCFStringEncodingUTF8, nullptr));
        if (!ref) return false;
        UInt8 fsPath[1024] = {};
        // The conversion also undoes the URL's percent escapes, so "%20" becomes a space. It fails
        // rather than cuts when the result does not fit.
        if (!CFURLGetFileSystemRepresentation(ref, true, fsPath, sizeof fsPath)) return false;
        path += reinterpret_cast<const char*>(fsPath);
        if (desc->HasKey(descriptor, PIFourCC("Type"), &has) == 0 && has) {
            int32_t t = 0;
            if (desc->GetInteger(descriptor, PIFourCC("Type"), &t) == 0) type = t;
        }
        return true;
    } catch (...) {
        return false;
    }
}

// Gives 1 unless a name says more. The product name is tested last and wins: "PhotoPnt" with a
// product name containing "Photoshop Elements" gives 3, not 2. The internal name ignores case; the
// product name does not.
int32_t HostKindForNames(const std::string& internalName, const std::string& productName) {
    if (internalName.empty() && productName.empty()) return 1;
    int32_t kind = 1;
    if (strcasecmp(internalName.c_str(), "PhotoPnt") == 0) kind = 2;
    if (productName.find("Photoshop Elements") != std::string::npos) kind = 3;
    return kind;
}

// Takes the program out of a command line. A space ends it only outside quotes, that is, after no
// quote or after two: "/a b/c" -x in quotes as shown gives /a b/c, while an unquoted /a/b c gives
// /a/b. A line of spaces or quotes alone gives an empty string.
std::string ProgramPathOfCommandLine(const std::string& commandLine) {
    size_t i = commandLine.find_first_not_of(' ');
    if (i == std::string::npos) return {};
    std::string rest = commandLine.substr(i);
    int quotes = 0;
    size_t end = rest.size();
    for (size_t k = 0; k < rest.size(); ++k) {
        if (rest[k] == '"')
            ++quotes;
        else if (rest[k] == ' ' && (quotes == 0 || quotes == 2)) {
            end = k;
            break;
        }
    }
    rest.resize(end);
    // The quotes were kept during the scan for counting; they are stripped here, together with
    // spaces, from both ends.
    size_t start = rest.find_first_not_of(" \"");
    if (start == std::string::npos) return {};
    rest = rest.substr(start);
    while (!rest.empty() && (rest.back() == ' ' || rest.back() == '"'))
        rest.pop_back();
    // The path buffer holds 255 characters; a longer path names no program
    // we could look up, so it is refused rather than cut.
    if (rest.size() > 255) return {};
    return rest;
}

uint32_t ReadHostVersionInfo(std::string* internalName, std::string* productName) {
    if (internalName) internalName->clear();
    if (productName) productName->clear();
    // Programs on this platform carry no version block: the names stay
    // empty and the version is 0, whatever program loaded the library.
    return 0;
}

int32_t GetHostKind() {
    // Zero means not yet worked out. HostKindForNames returns 1 to 3, so the work is done once;
    // with the names empty the answer is 1.
    static int32_t kind = 0;
    if (kind != 0) return kind;
    std::string internalName, productName;
    ReadHostVersionInfo(&internalName, &productName);
    kind = HostKindForNames(internalName, productName);
    return kind;
}

// Asks the property suite instead of a descriptor. The number comes back in the simple value, so
// no handle is requested, and `version` is written only on success.
VXResult PSHostVersionProperty(int32_t& version) {
    return guarded([&]() -> VXResult {
        intptr_t simple = 0;
        check(PSPropertySuite()->GetPropertyProc(PIFourCC("8BIM"), kPIPropertyVersion, 0, &simple, nullptr));
        version = int32_t(simple);
        return 0;
    });
}

} // namespace mxps
