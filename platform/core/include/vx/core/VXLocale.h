#pragma once
// Texts that the core libraries show themselves (progress stages, metadata
// values) are looked up by their English text in a table that the
// application fills with translations at start-up.

#include "vx/corefoundation/CFBase.h"

enum VXLocaleLanguageCode : int32_t {
    kVXLocaleLanguageCodeEN = 0,
    kVXLocaleLanguageCodeDE,
    kVXLocaleLanguageCodeES,
    kVXLocaleLanguageCodeFR,
    kVXLocaleLanguageCodeIT,
    kVXLocaleLanguageCodeJP,
    kVXLocaleLanguageCodeKO,
    kVXLocaleLanguageCodeNL,
    kVXLocaleLanguageCodeRU,
    kVXLocaleLanguageCodePT,
    kVXLocaleLanguageCodeZH,
};

void VXLocaleSetDefaultLanguageCode(VXLocaleLanguageCode code);
VXLocaleLanguageCode VXLocaleGetDefaultLanguageCode();
// Registers the translation of a text (both retained by the table).
void VXLocaleSetString(CFStringRef key, CFStringRef translation);
// The translation, or the key itself when none is registered. Not retained.
CFStringRef VXLocaleGetString(CFStringRef key);

// Keys of the core library that stand for product texts.
extern const CFStringRef kVXProductTessolExtras; // "Varnel Extras"
extern const CFStringRef kVXProductUserExtras;   // "My Extras"
