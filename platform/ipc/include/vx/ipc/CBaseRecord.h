#pragma once
// Records of the two-stream links: a property-list dictionary of named
// fields behind a reference count (CBaseRecord), and a record that is one
// message of a link, with its name and optional raw bytes (CBaseMsg). The
// camera client's camera and message records are built on these.
//
// A record is used by one thread at a time (its dictionary is not locked);
// handing it to another thread hands it over.

#include <cstdint>

#include "vx/core/CBaseCore.h"
#include "vx/corefoundation/CoreFoundation.h"

// The integer under which a reply reports its outcome (0 success); the same
// key as VXLink's "result".
inline constexpr const char* kBaseResponseResult = "result";
// The name of a message pushed over a message stream.
inline constexpr const char* kParamMsgName = "msg_name";
// The same key under the name the message records' setters use.
inline constexpr const char* kParamName = kParamMsgName;
// Where a message keeps its raw bytes inside its dictionary (the link sends
// large data values as attachments, not base64).
inline constexpr const char* kParamRawContent = "raw_data";

class CBaseRecord : public CBaseCore {
public:
    // An empty record.
    CBaseRecord();
    // A record over a copy of the dictionary's fields (null: empty). The
    // copy is the record's own, so the sender's dictionary never changes.
    explicit CBaseRecord(CFDictionaryRef fields);

    // The stored value (not retained), or null.
    CFTypeRef GetField(const char* key) const;
    // A whole 32-bit number (booleans read as 0/1); the fallback when the
    // field is absent or of another type.
    int32_t GetFieldInt(const char* key, int32_t fallback = 0) const;
    CFStringRef GetFieldString(const char* key) const; // not retained; null unless a string
    CFArrayRef GetFieldArray(const char* key) const;   // not retained; null unless an array
    void SetField(const char* key, int32_t value);
    void SetField(const char* key, uint32_t value);
    void SetField(const char* key, CFTypeRef value); // retained; null removes the field
    void RemoveField(const char* key);
    bool HasField(const char* key) const { return GetField(key) != nullptr; }

    // The whole dictionary (not retained).
    CFDictionaryRef GetInfo() const { return mFields; }

protected:
    ~CBaseRecord() override;
    CFMutableDictionaryRef mutableFields() { return mFields; }

private:
    CFMutableDictionaryRef mFields;
};

class CBaseMsg : public CBaseRecord {
public:
    // A new message of a name.
    explicit CBaseMsg(const char* name);
    // A received message: its dictionary as the fields.
    explicit CBaseMsg(CFDictionaryRef fields);

    CFStringRef GetMsgName() const { return GetFieldString(kParamMsgName); }
    void SetMsgName(CFStringRef name) { SetField(kParamMsgName, name); }
    CFDataRef GetRawContent() const; // not retained; null when there is none
    void SetRawContent(CFDataRef data) { SetField(kParamRawContent, data); }

protected:
    ~CBaseMsg() override = default;
};
