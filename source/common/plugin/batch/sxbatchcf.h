#pragma once
// Typed access to the dictionaries the batch descriptions are stored in.
// Readers are forgiving: a missing key or a value of another type reads as
// the fallback, so a description written by another version (or damaged)
// never stops a load. Private to the batch library.

#include <QByteArray>
#include <QString>

#include <cstdint>

#include "vx/corefoundation/CFBase.h"

namespace SXBatchCF {

CFMutableDictionaryRef createDictionary();
CFMutableArrayRef createArray();

void setInt(CFMutableDictionaryRef dict, const char* key, int32_t value);
void setString(CFMutableDictionaryRef dict, const char* key, const QString& value);
void setData(CFMutableDictionaryRef dict, const char* key, const QByteArray& value);
void setValue(CFMutableDictionaryRef dict, const char* key, CFTypeRef value);

bool hasKey(CFDictionaryRef dict, const char* key);
CFTypeRef value(CFDictionaryRef dict, const char* key);
// An integer, a real cut to its integer part (clamped), or a boolean.
int32_t intValue(CFDictionaryRef dict, const char* key, int32_t fallback = 0);
QString stringValue(CFDictionaryRef dict, const char* key, const QString& fallback = QString());
bool isString(CFTypeRef value);
QByteArray dataValue(CFDictionaryRef dict, const char* key);
CFDictionaryRef dictionaryValue(CFDictionaryRef dict, const char* key);
CFArrayRef arrayValue(CFDictionaryRef dict, const char* key);
bool isDictionary(CFTypeRef value);

// XML property-list bytes of a value; empty on failure.
QByteArray xmlData(CFTypeRef plist);
// The dictionary in XML property-list bytes (one reference for the caller);
// null when the bytes are no property list or hold no dictionary.
CFDictionaryRef dictionaryFromXML(const QByteArray& bytes);

} // namespace SXBatchCF
