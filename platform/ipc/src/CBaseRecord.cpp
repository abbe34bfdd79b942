#include "vx/ipc/CBaseRecord.h"

#include "vx/corefoundation/CFRef.h"
#include "vx/ipc/VXLink.h"

namespace {

CFStringRef keyString(const char* key) {
    return CFStringCreateWithCString(nullptr, key, kCFStringEncodingUTF8);
}

} // namespace

CBaseRecord::CBaseRecord()
    : mFields(CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                        &kCFTypeDictionaryValueCallBacks)) {}

CBaseRecord::CBaseRecord(CFDictionaryRef fields)
    : mFields(fields && CFGetTypeID(fields) == CFDictionaryGetTypeID()
                  ? CFDictionaryCreateMutableCopy(nullptr, 0, fields)
                  : CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                              &kCFTypeDictionaryValueCallBacks)) {}

CBaseRecord::~CBaseRecord() {
    CFRelease(mFields);
}

CFTypeRef CBaseRecord::GetField(const char* key) const {
    if (!key) return nullptr;
    CFRef<CFStringRef> k(keyString(key));
    return CFDictionaryGetValue(mFields, k.get());
}

int32_t CBaseRecord::GetFieldInt(const char* key, int32_t fallback) const {
    return VXLinkDictGetInt(mFields, key, fallback);
}

CFStringRef CBaseRecord::GetFieldString(const char* key) const {
    return VXLinkDictGetString(mFields, key);
}

CFArrayRef CBaseRecord::GetFieldArray(const char* key) const {
    return VXLinkDictGetArray(mFields, key);
}

void CBaseRecord::SetField(const char* key, int32_t value) {
    CFRef<CFNumberRef> n(CFNumberCreate(nullptr, kCFNumberSInt32Type, &value));
    SetField(key, static_cast<CFTypeRef>(n.get()));
}

void CBaseRecord::SetField(const char* key, uint32_t value) {
    int64_t wide = value;
    CFRef<CFNumberRef> n(CFNumberCreate(nullptr, kCFNumberSInt64Type, &wide));
    SetField(key, static_cast<CFTypeRef>(n.get()));
}

void CBaseRecord::SetField(const char* key, CFTypeRef value) {
    if (!key) return;
    CFRef<CFStringRef> k(keyString(key));
    if (value)
        CFDictionarySetValue(mFields, k.get(), value);
    else
        CFDictionaryRemoveValue(mFields, k.get());
}

void CBaseRecord::RemoveField(const char* key) {
    SetField(key, static_cast<CFTypeRef>(nullptr));
}

CBaseMsg::CBaseMsg(const char* name) {
    CFRef<CFStringRef> n(keyString(name ? name : ""));
    SetField(kParamMsgName, static_cast<CFTypeRef>(n.get()));
}

CBaseMsg::CBaseMsg(CFDictionaryRef fields) : CBaseRecord(fields) {}

CFDataRef CBaseMsg::GetRawContent() const {
    return VXLinkDictGetData(GetInfo(), kParamRawContent);
}
