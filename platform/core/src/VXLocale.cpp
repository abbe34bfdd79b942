#include "vx/core/VXLocale.h"

#include <atomic>
#include <mutex>
#include <unordered_map>

#include "vx/corefoundation/CoreFoundation.h"

const CFStringRef kVXProductTessolExtras = CFSTR("Varnel Extras");
const CFStringRef kVXProductUserExtras = CFSTR("My Extras");

namespace {

std::atomic<int32_t> gLanguage{kVXLocaleLanguageCodeEN};

struct Table {
    std::mutex lock;
    // Keys and translations are kept for the whole process: callers hold the
    // returned translation without a reference.
    std::unordered_map<std::string, CFStringRef> strings;
};

Table& table() {
    static Table* t = new Table;
    return *t;
}

} // namespace

void VXLocaleSetDefaultLanguageCode(VXLocaleLanguageCode code) {
    gLanguage.store(code);
}
VXLocaleLanguageCode VXLocaleGetDefaultLanguageCode() {
    return static_cast<VXLocaleLanguageCode>(gLanguage.load());
}

void VXLocaleSetString(CFStringRef key, CFStringRef translation) {
    if (!key || !translation) return;
    Table& t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    CFRetain(translation);
    auto [it, added] = t.strings.emplace(VXCFStringToStd(key), translation);
    if (!added) it->second = translation; // the old one stays alive: someone may still hold it
}

CFStringRef VXLocaleGetString(CFStringRef key) {
    if (!key) return nullptr;
    Table& t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.strings.find(VXCFStringToStd(key));
    return it == t.strings.end() ? key : it->second;
}
