#include "ipc_private.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <strings.h>

#include "vx/core/VXLog.h"

namespace {

constexpr size_t kMaxHeaders = 64;
// Bodies are taken in pieces of at most this size, so a length that a peer
// announces and never sends costs at most one piece.
constexpr size_t kBodyChunk = 8 * 1024 * 1024;

const char* kTypePlist = "application/x-plist";
const char* kTypeBinary = "application/octet-stream";
const char* kTypeJson = "application/json";

std::string percentEncode(const std::string& text) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool percentDecode(const std::string& text, std::string* out) {
    out->clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%') {
            if (i + 2 >= text.size()) return false;
            int hi = hexValue(text[i + 1]), lo = hexValue(text[i + 2]);
            if (hi < 0 || lo < 0) return false;
            *out += static_cast<char>(hi * 16 + lo);
            i += 2;
        } else if (text[i] == '+') {
            *out += ' ';
        } else {
            *out += text[i];
        }
    }
    return true;
}

// A CF string from outside bytes, or null when they are not UTF-8.
CFStringRef makeString(const std::string& text) {
    return CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(text.data()),
                                   static_cast<CFIndex>(text.size()), kCFStringEncodingUTF8, false);
}

std::string scalarText(CFTypeRef value) {
    if (CFGetTypeID(value) == CFStringGetTypeID()) return VXCFStringToStd(static_cast<CFStringRef>(value));
    if (CFGetTypeID(value) == CFBooleanGetTypeID())
        return CFBooleanGetValue(static_cast<CFBooleanRef>(value)) ? "1" : "0";
    if (CFGetTypeID(value) == CFNumberGetTypeID()) {
        CFRef<CFStringRef> d(CFCopyDescription(value));
        return VXCFStringToStd(d);
    }
    return std::string();
}

bool isScalar(CFTypeRef v) {
    CFTypeID t = CFGetTypeID(v);
    return t == CFStringGetTypeID() || t == CFNumberGetTypeID() || t == CFBooleanGetTypeID();
}

VXHttpMessage::Param* findParam(VXHttpMessage* m, const char* key) {
    if (!m || !key) return nullptr;
    for (auto& p : m->params)
        if (p.key == key) return &p;
    return nullptr;
}

void setParam(VXHttpMessage* m, const std::string& key, CFTypeRef value) {
    for (auto& p : m->params)
        if (p.key == key) {
            p.value = CFRef<CFTypeRef>::retain(value);
            return;
        }
    m->params.push_back({key, CFRef<CFTypeRef>::retain(value)});
}

std::string query(const VXHttpMessage* m, bool* ok) {
    std::string q;
    // Markers stay unencoded after the encoded key: "key[]" an array item,
    // "key@" a property list. An encoded key never holds '[' or '@' itself.
    auto add = [&](const std::string& k, const std::string& v, bool withValue = true,
                   const char* marker = "") {
        if (!q.empty()) q += '&';
        q += percentEncode(k);
        q += marker;
        if (!withValue) return;
        q += '=';
        q += percentEncode(v);
    };
    for (const auto& p : m->params) {
        CFTypeRef v = p.value.get();
        if (isScalar(v)) {
            add(p.key, scalarText(v));
        } else if (CFGetTypeID(v) == CFArrayGetTypeID()) {
            auto a = static_cast<CFArrayRef>(v);
            bool scalars = true;
            for (CFIndex i = 0; i < CFArrayGetCount(a); ++i)
                scalars = scalars && isScalar(CFArrayGetValueAtIndex(a, i));
            if (scalars) {
                if (CFArrayGetCount(a) == 0)
                    add(p.key, "", false, "[]"); // an empty array still arrives as one
                for (CFIndex i = 0; i < CFArrayGetCount(a); ++i)
                    add(p.key, scalarText(CFArrayGetValueAtIndex(a, i)), true, "[]");
                continue;
            }
            CFRef<CFDataRef> xml(CFPropertyListCreateXMLData(nullptr, v));
            if (!xml) {
                *ok = false;
                return q;
            }
            add(p.key,
                std::string(reinterpret_cast<const char*>(CFDataGetBytePtr(xml)),
                            static_cast<size_t>(CFDataGetLength(xml))),
                true, "@");
        } else {
            CFRef<CFDataRef> xml(CFPropertyListCreateXMLData(nullptr, v));
            if (!xml) {
                *ok = false;
                return q;
            }
            add(p.key,
                std::string(reinterpret_cast<const char*>(CFDataGetBytePtr(xml)),
                            static_cast<size_t>(CFDataGetLength(xml))),
                true, "@");
        }
    }
    return q;
}

bool parseQuery(VXHttpMessage* m, const std::string& q) {
    size_t pos = 0;
    std::vector<std::pair<std::string, CFRef<CFMutableArrayRef>>> arrays;
    while (pos < q.size()) {
        size_t amp = q.find('&', pos);
        std::string pair = q.substr(pos, amp == std::string::npos ? std::string::npos : amp - pos);
        pos = amp == std::string::npos ? q.size() : amp + 1;
        if (pair.empty()) continue;
        size_t eq = pair.find('=');
        std::string rawKey = pair.substr(0, eq),
                    rawValue = eq == std::string::npos ? "" : pair.substr(eq + 1);
        enum { kScalar, kArrayItem, kPlist } kind = kScalar;
        if (rawKey.size() > 2 && rawKey.compare(rawKey.size() - 2, 2, "[]") == 0) {
            kind = kArrayItem;
            rawKey.resize(rawKey.size() - 2);
        } else if (rawKey.size() > 1 && rawKey.back() == '@') {
            kind = kPlist;
            rawKey.pop_back();
        }
        std::string key, value;
        if (!percentDecode(rawKey, &key) || !percentDecode(rawValue, &value) || key.empty()) return false;
        if (kind == kArrayItem) {
            CFMutableArrayRef array = nullptr;
            for (auto& [k, a] : arrays)
                if (k == key) array = a.get();
            if (!array) {
                arrays.emplace_back(
                    key, CFRef<CFMutableArrayRef>(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks)));
                array = arrays.back().second.get();
                setParam(m, key, array);
            }
            if (eq == std::string::npos) continue; // "key[]" alone: an empty array
            CFRef<CFStringRef> s(makeString(value));
            if (!s) return false;
            CFArrayAppendValue(array, s);
        } else if (kind == kPlist) {
            CFRef<CFDataRef> xml(CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(value.data()),
                                              static_cast<CFIndex>(value.size())));
            CFRef<CFPropertyListRef> obj(
                CFPropertyListCreateFromXMLData(nullptr, xml, kCFPropertyListImmutable, nullptr));
            if (!obj) return false;
            setParam(m, key, obj);
        } else {
            CFRef<CFStringRef> s(makeString(value));
            if (!s) return false;
            setParam(m, key, s);
        }
    }
    return true;
}

bool parseSize(const std::string& text, size_t* out) {
    if (text.empty() || text.size() > 19) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    unsigned long long v = std::strtoull(text.c_str(), nullptr, 10);
    *out = static_cast<size_t>(v);
    return true;
}

// Data values of a dictionary body from this size on travel as raw
// attachments after the XML instead of as base64 inside it.
constexpr CFIndex kAttachmentMinimum = 16 * 1024;
constexpr size_t kMaxAttachments = 64;

// "key:length,key:length" with percent-encoded keys.
std::string attachmentManifest(const std::vector<std::pair<std::string, CFDataRef>>& items) {
    std::string m;
    for (const auto& [key, data] : items) {
        if (!m.empty()) m += ',';
        m += percentEncode(key) + ':' + std::to_string(CFDataGetLength(data));
    }
    return m;
}

bool parseAttachmentManifest(const std::string& text, std::vector<std::pair<std::string, size_t>>* out) {
    out->clear();
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t comma = text.find(',', pos);
        std::string item = text.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
        size_t colon = item.rfind(':');
        std::string key;
        size_t length = 0;
        if (colon == std::string::npos || !percentDecode(item.substr(0, colon), &key) || key.empty() ||
            !parseSize(item.substr(colon + 1), &length) || out->size() >= kMaxAttachments)
            return false;
        for (const auto& a : *out)
            if (a.first == key) return false;
        out->emplace_back(key, length);
        if (comma == std::string::npos) break;
        pos = comma + 1;
    }
    return !out->empty();
}

bool isDictionaryType(const std::string& type) {
    return strncasecmp(type.c_str(), kTypePlist, std::strlen(kTypePlist)) == 0 ||
           strncasecmp(type.c_str(), "text/xml", 8) == 0;
}

std::string trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t");
    size_t e = s.find_last_not_of(" \t");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

const char* reason(int32_t status) {
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 403:
        return "Forbidden";
    case 413:
        return "Payload Too Large";
    default:
        return "Error";
    }
}

} // namespace

VXHttpMessage::~VXHttpMessage() {
    if (source) VXStreamRelease(source);
}

VXHttpMessageRef VXHttpMessageCreateRequest(CFStringRef uri, CFStringRef command) {
    auto* m = new VXHttpMessage;
    m->request = true;
    m->uri = CFRef<CFStringRef>::retain(uri ? uri : CFSTR(""));
    if (command) setParam(m, "cmd", command);
    return m;
}

VXHttpMessageRef VXHttpMessageCreateResponse() {
    auto* m = new VXHttpMessage;
    m->request = false;
    m->uri = CFRef<CFStringRef>::retain(CFSTR(""));
    return m;
}

void VXHttpMessageRetain(VXHttpMessageRef message) {
    if (message) message->AddRef();
}
void VXHttpMessageRelease(VXHttpMessageRef message) {
    if (message) message->Release();
}

bool VXHttpMessageIsRequest(VXHttpMessageRef message) {
    return message && message->request;
}
CFStringRef VXHttpMessageGetUri(VXHttpMessageRef message) {
    return message ? message->uri.get() : nullptr;
}
int32_t VXHttpMessageGetStatus(VXHttpMessageRef message) {
    return message ? message->status : 0;
}
void VXHttpMessageSetStatus(VXHttpMessageRef message, int32_t status) {
    if (message) message->status = status;
}

VXResult VXHttpMessageAddParamString(VXHttpMessageRef message, const char* key, CFStringRef value) {
    if (!message || !key || !key[0] || !value) return kVXErrNullObject;
    setParam(message, key, value);
    return kVXNoErr;
}

VXResult VXHttpMessageAddParamString(VXHttpMessageRef message, const char* key, const char* value) {
    if (!value) return kVXErrNullObject;
    CFRef<CFStringRef> s(VXCFStringCreateFromStd(value));
    return VXHttpMessageAddParamString(message, key, s);
}

VXResult VXHttpMessageAddParamInt(VXHttpMessageRef message, const char* key, int64_t value) {
    CFRef<CFStringRef> s(VXCFStringCreateFromStd(std::to_string(value)));
    return VXHttpMessageAddParamString(message, key, s);
}

VXResult VXHttpMessageAddParams(VXHttpMessageRef message, const char* key, CFTypeRef value) {
    if (!message || !key || !key[0] || !value) return kVXErrNullObject;
    if (!isScalar(value) && !CFPropertyListIsValid(value, kCFPropertyListXMLFormat_v1_0))
        return kVXErrBadMessage;
    if (isScalar(value) && CFGetTypeID(value) != CFStringGetTypeID()) {
        CFRef<CFStringRef> s(VXCFStringCreateFromStd(scalarText(value)));
        setParam(message, key, s);
    } else {
        setParam(message, key, value);
    }
    return kVXNoErr;
}

CFStringRef VXHttpMessageGetParamCmd(VXHttpMessageRef message) {
    return VXHttpMessageGetParamString(message, "cmd");
}

CFStringRef VXHttpMessageGetParamString(VXHttpMessageRef message, const char* key) {
    auto* p = findParam(message, key);
    if (!p) return nullptr;
    CFTypeRef v = p->value.get();
    return CFGetTypeID(v) == CFStringGetTypeID() ? static_cast<CFStringRef>(v) : nullptr;
}

VXResult VXHttpMessageGetParamInt(VXHttpMessageRef message, const char* key, int32_t* value) {
    CFStringRef s = VXHttpMessageGetParamString(message, key);
    if (!s || !value) return kVXErrNotFound;
    std::string t = VXCFStringToStd(s);
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(t.c_str(), &end, 10);
    if (t.empty() || *end || errno || v < std::numeric_limits<int32_t>::min() ||
        v > std::numeric_limits<int32_t>::max())
        return kVXErrNotFound;
    *value = static_cast<int32_t>(v);
    return kVXNoErr;
}

CFArrayRef VXHttpMessageGetParamAsArrayCopy(VXHttpMessageRef message, const char* key) {
    auto* p = findParam(message, key);
    if (!p) return nullptr;
    CFTypeRef v = p->value.get();
    if (CFGetTypeID(v) == CFArrayGetTypeID()) {
        auto a = static_cast<CFArrayRef>(v);
        for (CFIndex i = 0; i < CFArrayGetCount(a); ++i)
            if (CFGetTypeID(CFArrayGetValueAtIndex(a, i)) != CFStringGetTypeID()) return nullptr;
        return CFArrayCreateCopy(nullptr, a);
    }
    if (CFGetTypeID(v) == CFStringGetTypeID()) return CFArrayCreate(nullptr, &v, 1, &kCFTypeArrayCallBacks);
    return nullptr;
}

CFTypeRef VXHttpMessageGetParamObj(VXHttpMessageRef message, const char* key) {
    auto* p = findParam(message, key);
    return p ? p->value.get() : nullptr;
}

void VXHttpMessageSetContent(VXHttpMessageRef message, CFDictionaryRef content) {
    if (!message) return;
    message->raw.reset();
    message->rawType.reset();
    message->content.reset(content ? CFDictionaryCreateMutableCopy(nullptr, 0, content) : nullptr);
}

CFDictionaryRef VXHttpMessageGetContent(VXHttpMessageRef message) {
    return message ? message->content.get() : nullptr;
}

VXResult VXHttpMessageSetContentString(VXHttpMessageRef message, CFStringRef key, CFStringRef value) {
    if (!message || !key || !value) return kVXErrNullObject;
    if (!message->content) {
        message->raw.reset();
        message->rawType.reset();
        message->content.reset(CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                         &kCFTypeDictionaryValueCallBacks));
    }
    CFDictionarySetValue(message->content, key, value);
    return kVXNoErr;
}

VXResult VXHttpMessageSetContentBinary(VXHttpMessageRef message, CFDataRef data) {
    if (!message || !data) return kVXErrNullObject;
    message->content.reset();
    message->raw = CFRef<CFDataRef>::retain(data);
    message->rawType = CFRef<CFStringRef>::retain(CFSTR("application/octet-stream"));
    return kVXNoErr;
}

VXResult VXHttpMessageSetContentJson(VXHttpMessageRef message, CFDataRef json) {
    if (!message || !json) return kVXErrNullObject;
    message->content.reset();
    message->raw = CFRef<CFDataRef>::retain(json);
    message->rawType = CFRef<CFStringRef>::retain(CFSTR("application/json"));
    return kVXNoErr;
}

CFDataRef VXHttpMessageGetRawContent(VXHttpMessageRef message) {
    return message ? message->raw.get() : nullptr;
}
CFStringRef VXHttpMessageGetRawContentType(VXHttpMessageRef message) {
    return message ? message->rawType.get() : nullptr;
}

std::string VXHttpMessageGetReceivedContentType(VXHttpMessageRef message) {
    return message ? message->bodyType : std::string();
}

void VXHttpMessageSetAuthToken(VXHttpMessageRef message, const std::string& token) {
    if (message) message->token = token;
}

const std::string& VXHttpMessageGetAuthToken(VXHttpMessageRef message) {
    static const std::string empty;
    return message ? message->token : empty;
}

VXStreamRef VXHttpMessageGetSourceStream(VXHttpMessageRef message) {
    return message ? message->source : nullptr;
}

VXResult VXHttpMessageWrite(VXHttpMessageRef message, VXStreamRef stream) {
    if (!message || !stream) return kVXErrNullObject;
    CFRef<CFDataRef> body;
    const char* type = nullptr;
    // Large data values of a dictionary (tile pixels, files) go after the
    // XML as they are: no base64, no XML parser over megabytes.
    std::vector<std::pair<std::string, CFDataRef>> attachments; // borrowed from the content
    size_t attachedBytes = 0;
    if (message->content) {
        CFDictionaryRef dict = message->content;
        const CFIndex count = CFDictionaryGetCount(dict);
        std::vector<const void*> keys(static_cast<size_t>(count)), values(static_cast<size_t>(count));
        CFDictionaryGetKeysAndValues(dict, keys.data(), values.data());
        CFRef<CFMutableDictionaryRef> slim;
        for (CFIndex i = 0; i < count; ++i) {
            const void* v = values[size_t(i)];
            const void* k = keys[size_t(i)];
            if (attachments.size() >= kMaxAttachments || !k || CFGetTypeID(k) != CFStringGetTypeID() ||
                CFGetTypeID(v) != CFDataGetTypeID() ||
                CFDataGetLength(static_cast<CFDataRef>(v)) < kAttachmentMinimum)
                continue;
            if (!slim) slim.reset(CFDictionaryCreateMutableCopy(nullptr, 0, dict));
            attachments.emplace_back(VXCFStringToStd(static_cast<CFStringRef>(k)), static_cast<CFDataRef>(v));
            attachedBytes += size_t(CFDataGetLength(static_cast<CFDataRef>(v)));
            CFDictionaryRemoveValue(slim, k);
        }
        body.reset(CFPropertyListCreateXMLData(nullptr, slim ? slim.get() : dict));
        if (!body) return VXLogEvent(kVXErrBadMessage, __FILE__, __LINE__);
        type = kTypePlist;
    } else if (message->raw) {
        body = message->raw;
        type = CFEqual(message->rawType, CFSTR("application/json")) ? kTypeJson : kTypeBinary;
    }
    std::string head;
    if (message->request) {
        bool ok = true;
        std::string q = query(message, &ok);
        if (!ok) return VXLogEvent(kVXErrBadMessage, __FILE__, __LINE__);
        head = message->method + " /" + percentEncode(VXCFStringToStd(message->uri)) +
               (q.empty() ? "" : "?" + q) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
        std::string token = message->token.empty() ? VXStreamGetAuthToken(stream) : message->token;
        if (!token.empty()) head += "X-VX-Token: " + token + "\r\n";
    } else {
        head = "HTTP/1.1 " + std::to_string(message->status) + " " + reason(message->status) + "\r\n";
    }
    const size_t length = body ? static_cast<size_t>(CFDataGetLength(body)) : 0;
    head += "Content-Length: " + std::to_string(length + attachedBytes) + "\r\n";
    if (type) head += std::string("Content-Type: ") + type + "\r\n";
    if (!attachments.empty())
        head += "X-VX-Attachments: " + attachmentManifest(attachments) +
                "\r\nX-VX-Plist-Length: " + std::to_string(length) + "\r\n";
    head += "\r\n";
    if (head.size() > kVXHttpMaxHead || length + attachedBytes > kVXHttpMaxBody ||
        (type == kTypePlist && length > size_t(kVXPropertyListMaxBytes)))
        return VXLogEvent(kVXErrBadMessage, __FILE__, __LINE__);
    // One write for small messages keeps a request in one segment.
    if (length + attachedBytes <= 64 * 1024) {
        if (length) head.append(reinterpret_cast<const char*>(CFDataGetBytePtr(body)), length);
        for (const auto& a : attachments)
            head.append(reinterpret_cast<const char*>(CFDataGetBytePtr(a.second)),
                        size_t(CFDataGetLength(a.second)));
        return VXStreamWrite(stream, head.data(), head.size());
    }
    if (length) head.append(reinterpret_cast<const char*>(CFDataGetBytePtr(body)), length);
    if (VXResult err = VXStreamWrite(stream, head.data(), head.size())) return err;
    for (const auto& a : attachments)
        if (VXResult err =
                VXStreamWrite(stream, CFDataGetBytePtr(a.second), size_t(CFDataGetLength(a.second))))
            return err;
    return kVXNoErr;
}

VXResult VXHttpMessageReadHead(VXHttpMessageRef message, VXStreamRef stream) {
    if (!message || !stream) return kVXErrNullObject;
    std::string line;
    size_t budget = kVXHttpMaxHead;
    VXResult err = VXStreamReadLine(stream, &line, budget);
    if (err) return err;
    budget -= std::min(budget, line.size());
    if (message->request) {
        // METHOD SP /target SP HTTP/1.x
        size_t s1 = line.find(' '), s2 = line.rfind(' ');
        if (s1 == std::string::npos || s2 == s1 || line.compare(s2 + 1, 5, "HTTP/") != 0)
            return kVXErrBadMessage;
        message->method = line.substr(0, s1);
        std::string target = line.substr(s1 + 1, s2 - s1 - 1);
        if (target.empty() || target[0] != '/') return kVXErrBadMessage;
        size_t qm = target.find('?');
        std::string path, decoded;
        if (!percentDecode(target.substr(1, qm == std::string::npos ? std::string::npos : qm - 1), &decoded))
            return kVXErrBadMessage;
        CFRef<CFStringRef> uri(makeString(decoded));
        if (!uri) return kVXErrBadMessage;
        message->uri = uri;
        message->params.clear();
        if (qm != std::string::npos && !parseQuery(message, target.substr(qm + 1))) return kVXErrBadMessage;
    } else {
        // HTTP/1.x SP status SP reason
        if (line.compare(0, 5, "HTTP/") != 0) return kVXErrBadMessage;
        size_t s1 = line.find(' ');
        if (s1 == std::string::npos) return kVXErrBadMessage;
        message->status = std::atoi(line.c_str() + s1 + 1);
        if (message->status < 100 || message->status > 599) return kVXErrBadMessage;
    }
    message->bodyLength = 0;
    message->bodyType.clear();
    message->token.clear();
    message->attachments.clear();
    message->plistLength = 0;
    bool haveLength = false;
    for (size_t count = 0;; ++count) {
        if (count > kMaxHeaders) return kVXErrBadMessage;
        if ((err = VXStreamReadLine(stream, &line, budget))) return err;
        budget -= std::min(budget, line.size() + 2);
        if (line.empty()) break;
        size_t colon = line.find(':');
        if (colon == std::string::npos) return kVXErrBadMessage;
        std::string name = line.substr(0, colon), value = trim(line.substr(colon + 1));
        if (strcasecmp(name.c_str(), "Content-Length") == 0) {
            if (haveLength || !parseSize(value, &message->bodyLength)) return kVXErrBadMessage;
            haveLength = true;
        } else if (strcasecmp(name.c_str(), "Content-Type") == 0) {
            message->bodyType = value;
        } else if (strcasecmp(name.c_str(), "X-VX-Token") == 0) {
            message->token = value;
        } else if (strcasecmp(name.c_str(), "X-VX-Attachments") == 0) {
            if (!message->attachments.empty() || !parseAttachmentManifest(value, &message->attachments))
                return kVXErrBadMessage;
        } else if (strcasecmp(name.c_str(), "X-VX-Plist-Length") == 0) {
            if (!parseSize(value, &message->plistLength)) return kVXErrBadMessage;
        } else if (strcasecmp(name.c_str(), "Transfer-Encoding") == 0) {
            return kVXErrBadMessage; // bodies always come with their length
        }
    }
    if (message->bodyLength > kVXHttpMaxBody) return kVXErrBadMessage;
    size_t dictionaryBytes = message->bodyLength;
    if (!message->attachments.empty()) {
        // The XML and the attachments must add up to the body exactly.
        if (!isDictionaryType(message->bodyType) || message->plistLength > message->bodyLength)
            return kVXErrBadMessage;
        size_t left = message->bodyLength - message->plistLength;
        for (const auto& a : message->attachments) {
            if (a.second > left) return kVXErrBadMessage;
            left -= a.second;
        }
        if (left != 0) return kVXErrBadMessage;
        dictionaryBytes = message->plistLength;
    }
    // A dictionary body is parsed whole: refuse one the parser would refuse
    // anyway before taking its bytes.
    if (isDictionaryType(message->bodyType) && dictionaryBytes > size_t(kVXPropertyListMaxBytes))
        return kVXErrBadMessage;
    message->headRead = true;
    if (message->source != stream) {
        VXStreamRetain(stream);
        if (message->source) VXStreamRelease(message->source);
        message->source = stream;
    }
    return kVXNoErr;
}

VXResult VXHttpMessageReadBody(VXHttpMessageRef message, VXStreamRef stream) {
    if (!message || !stream) return kVXErrNullObject;
    if (!message->headRead) return kVXErrBadMessage;
    message->headRead = false;
    message->content.reset();
    message->raw.reset();
    message->rawType.reset();
    if (message->bodyLength == 0) return kVXNoErr;
    // Grows as bytes arrive, so a length that the peer never sends costs no
    // memory up front.
    auto readInto = [&](CFMutableDataRef data, size_t left) -> VXResult {
        while (left > 0) {
            size_t n = std::min(left, kBodyChunk);
            CFIndex at = CFDataGetLength(data);
            CFDataIncreaseLength(data, static_cast<CFIndex>(n));
            if (VXResult err = VXStreamRead(stream, CFDataGetMutableBytePtr(data) + at, n)) return err;
            left -= n;
        }
        return kVXNoErr;
    };
    CFRef<CFMutableDataRef> body(CFDataCreateMutable(nullptr, 0));
    if (!message->attachments.empty()) {
        if (VXResult err = readInto(body, message->plistLength)) return err;
        CFRef<CFPropertyListRef> plist(
            CFPropertyListCreateFromXMLData(nullptr, body, kCFPropertyListMutableContainers, nullptr));
        if (!plist || CFGetTypeID(plist) != CFDictionaryGetTypeID()) return kVXErrBadMessage;
        auto dict = static_cast<CFMutableDictionaryRef>(const_cast<void*>(plist.get()));
        for (const auto& [key, length] : message->attachments) {
            CFRef<CFStringRef> k(makeString(key));
            if (!k || CFDictionaryContainsKey(dict, k.get())) return kVXErrBadMessage;
            CFRef<CFMutableDataRef> data(CFDataCreateMutable(nullptr, 0));
            if (VXResult err = readInto(data, length)) return err;
            CFDictionarySetValue(dict, k.get(), data.get());
        }
        message->content.reset(static_cast<CFMutableDictionaryRef>(const_cast<void*>(plist.release())));
        return kVXNoErr;
    }
    if (VXResult err = readInto(body, message->bodyLength)) return err;
    const std::string& type = message->bodyType;
    if (isDictionaryType(type)) {
        CFRef<CFPropertyListRef> plist(
            CFPropertyListCreateFromXMLData(nullptr, body, kCFPropertyListMutableContainers, nullptr));
        if (CFGetTypeID(plist) != CFDictionaryGetTypeID()) return kVXErrBadMessage;
        message->content.reset(static_cast<CFMutableDictionaryRef>(const_cast<void*>(plist.release())));
        return kVXNoErr;
    }
    message->raw.reset(CFDataCreateCopy(nullptr, body));
    bool json = strncasecmp(type.c_str(), kTypeJson, std::strlen(kTypeJson)) == 0;
    message->rawType =
        CFRef<CFStringRef>::retain(json ? CFSTR("application/json") : CFSTR("application/octet-stream"));
    return kVXNoErr;
}

VXResult VXHttpMessageRead(VXHttpMessageRef message, VXStreamRef stream) {
    if (VXResult err = VXHttpMessageReadHead(message, stream)) return err;
    if (VXResult err = VXHttpMessageReadBody(message, stream)) return err;
    if (!message->request && message->status == 403) return kVXErrNotAuthorized;
    if (!message->request && message->status != 200) return kVXErrBadMessage;
    return kVXNoErr;
}
