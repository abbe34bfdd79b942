#include "cf_private.h"

#include <cctype>
#include <cstring>
#include <limits.h>
#include <unistd.h>

namespace {

const __CFURL* asURL(CFURLRef u, const char* fn) {
    if (!u) return nullptr;
    if (!cfIs(u, kCFURLTypeID)) {
        cfMisuse(fn, "not a URL");
        return nullptr;
    }
    return reinterpret_cast<const __CFURL*>(u);
}

bool unreserved(unsigned char c) {
    return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

// Characters a path keeps as they are in a URL.
bool pathSafe(unsigned char c) {
    return unreserved(c) || std::strchr("/!$&'()*+,;=:@", c) != nullptr;
}

std::string encodePath(const std::string& path) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path) {
        if (c && pathSafe(c)) {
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

std::string decode(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
            hexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

size_t schemeLength(const std::string& text) {
    if (text.empty() || !std::isalpha(static_cast<unsigned char>(text[0]))) return 0;
    for (size_t i = 1; i < text.size(); ++i) {
        char c = text[i];
        if (c == ':') return i;
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return 0;
    }
    return 0;
}

bool isFile(const std::string& text) {
    return text.size() >= 5 && strncasecmp(text.c_str(), "file:", 5) == 0;
}

// The encoded path part of a URL (after scheme and authority, before query).
std::string pathPart(const std::string& text) {
    size_t s = schemeLength(text);
    size_t p = s ? s + 1 : 0;
    if (text.compare(p, 2, "//") == 0) {
        size_t slash = text.find('/', p + 2);
        p = slash == std::string::npos ? text.size() : slash;
    }
    size_t end = text.find_first_of("?#", p);
    return text.substr(p, end == std::string::npos ? std::string::npos : end - p);
}

// Decoded file-system path of a file URL; false when it is not one or holds
// a NUL byte (which would cut the path short when handed to the system).
bool filePath(const __CFURL* u, std::string& out) {
    if (!isFile(u->text)) return false;
    std::string host;
    size_t p = 5;
    if (u->text.compare(p, 2, "//") == 0) {
        size_t slash = u->text.find('/', p + 2);
        host = u->text.substr(p + 2, slash == std::string::npos ? std::string::npos : slash - p - 2);
        if (!host.empty() && strcasecmp(host.c_str(), "localhost") != 0) return false;
    }
    out = decode(pathPart(u->text));
    if (out.find('\0') != std::string::npos) return false;
    if (out.size() > 1 && out.back() == '/') out.pop_back();
    return true;
}

CFURLRef makeFileURL(std::string path, bool isDirectory) {
    if (path.find('\0') != std::string::npos) return nullptr;
    if (path.empty() || path[0] != '/') {
        char cwd[PATH_MAX];
        if (!getcwd(cwd, sizeof cwd)) return nullptr;
        std::string base(cwd);
        if (path.empty())
            path = base;
        else
            path = base + (base.back() == '/' ? "" : "/") + path;
    }
    if (isDirectory && path.back() != '/') path += '/';
    if (!isDirectory && path.size() > 1 && path.back() == '/') path.pop_back();
    return new __CFURL("file://" + encodePath(path));
}

} // namespace

__CFURL::~__CFURL() {
    if (string) CFRelease(string);
}

bool __CFURL::equals(const CFObject& other) const {
    return text == static_cast<const __CFURL&>(other).text;
}
CFHashCode __CFURL::hash() const {
    return cfHashBytes(text.data(), text.size());
}

CFTypeID CFURLGetTypeID() {
    return kCFURLTypeID;
}

CFURLRef CFURLCreateWithFileSystemPath(CFAllocatorRef, CFStringRef path, CFURLPathStyle,
                                       Boolean isDirectory) {
    if (!cfIs(path, kCFStringTypeID)) return nullptr;
    return makeFileURL(reinterpret_cast<const __CFString*>(path)->utf8, isDirectory);
}

CFURLRef CFURLCreateFromFileSystemRepresentation(CFAllocatorRef, const UInt8* path, CFIndex length,
                                                 Boolean isDirectory) {
    if (!path || length < 0) return nullptr;
    return makeFileURL(std::string(reinterpret_cast<const char*>(path), static_cast<size_t>(length)),
                       isDirectory);
}

CFURLRef CFURLCreateWithString(CFAllocatorRef, CFStringRef text, CFURLRef base) {
    if (!cfIs(text, kCFStringTypeID)) return nullptr;
    std::string t = reinterpret_cast<const __CFString*>(text)->utf8;
    for (unsigned char c : t)
        if (c <= 0x20 || c >= 0x7F) return nullptr; // a URL string holds no spaces or raw non-ASCII bytes
    if (schemeLength(t)) return new __CFURL(t);
    const __CFURL* b = asURL(base, "CFURLCreateWithString");
    if (!b) return nullptr;
    const std::string& bt = b->text;
    if (!t.empty() && t[0] == '/') {
        size_t s = schemeLength(bt) + 1;
        size_t pathStart = bt.compare(s, 2, "//") == 0 ? bt.find('/', s + 2) : s;
        return new __CFURL(bt.substr(0, pathStart == std::string::npos ? bt.size() : pathStart) + t);
    }
    size_t cut = bt.find_first_of("?#");
    std::string prefix = bt.substr(0, cut);
    prefix = prefix.substr(0, prefix.rfind('/') + 1);
    return new __CFURL(prefix + t);
}

CFURLRef CFURLCreateWithBytes(CFAllocatorRef, const UInt8* bytes, CFIndex length, uint32_t encoding,
                              CFURLRef base) {
    CFStringRef s = CFStringCreateWithBytes(nullptr, bytes, length, encoding, false);
    if (!s) return nullptr;
    CFURLRef u = CFURLCreateWithString(nullptr, s, base);
    CFRelease(s);
    return u;
}

CFStringRef CFURLGetString(CFURLRef url) {
    const __CFURL* u = asURL(url, "CFURLGetString");
    if (!u) return nullptr;
    return u->string;
}

CFStringRef CFURLCopyScheme(CFURLRef url) {
    const __CFURL* u = asURL(url, "CFURLCopyScheme");
    if (!u) return nullptr;
    size_t n = schemeLength(u->text);
    return n ? VXCFStringCreateFromStd(u->text.substr(0, n)) : nullptr;
}

Boolean CFURLIsFileURL(CFURLRef url) {
    const __CFURL* u = asURL(url, "CFURLIsFileURL");
    return u && isFile(u->text);
}

Boolean CFURLGetFileSystemRepresentation(CFURLRef url, Boolean, UInt8* buffer, CFIndex maxLength) {
    const __CFURL* u = asURL(url, "CFURLGetFileSystemRepresentation");
    std::string path;
    if (!u || !buffer || maxLength <= 0 || !filePath(u, path)) return false;
    if (static_cast<CFIndex>(path.size()) + 1 > maxLength) return false;
    std::memcpy(buffer, path.c_str(), path.size() + 1);
    return true;
}

CFStringRef CFURLCopyFileSystemPath(CFURLRef url, CFURLPathStyle) {
    const __CFURL* u = asURL(url, "CFURLCopyFileSystemPath");
    std::string path;
    if (!u || !filePath(u, path)) return nullptr;
    return VXCFStringCreateFromStd(path);
}

CFStringRef CFURLCopyLastPathComponent(CFURLRef url) {
    const __CFURL* u = asURL(url, "CFURLCopyLastPathComponent");
    if (!u) return nullptr;
    std::string path = decode(pathPart(u->text));
    if (path.size() > 1 && path.back() == '/') path.pop_back();
    size_t slash = path.rfind('/');
    if (path == "/") return VXCFStringCreateFromStd("/");
    return VXCFStringCreateFromStd(slash == std::string::npos ? path : path.substr(slash + 1));
}

CFStringRef CFURLCopyPathExtension(CFURLRef url) {
    CFStringRef last = CFURLCopyLastPathComponent(url);
    if (!last) return nullptr;
    std::string name = VXCFStringToStd(last);
    CFRelease(last);
    size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == name.size()) return nullptr;
    return VXCFStringCreateFromStd(name.substr(dot + 1));
}

Boolean CFURLHasDirectoryPath(CFURLRef url) {
    const __CFURL* u = asURL(url, "CFURLHasDirectoryPath");
    if (!u) return false;
    std::string p = pathPart(u->text);
    return !p.empty() && p.back() == '/';
}

CFURLRef CFURLCreateCopyAppendingPathComponent(CFAllocatorRef, CFURLRef url, CFStringRef component,
                                               Boolean isDirectory) {
    const __CFURL* u = asURL(url, "CFURLCreateCopyAppendingPathComponent");
    if (!u || !cfIs(component, kCFStringTypeID)) return nullptr;
    std::string c = reinterpret_cast<const __CFString*>(component)->utf8;
    if (c.find('\0') != std::string::npos) return nullptr;
    std::string t = u->text;
    size_t cut = t.find_first_of("?#");
    std::string tail = cut == std::string::npos ? std::string() : t.substr(cut);
    t = t.substr(0, cut);
    if (t.empty() || t.back() != '/') t += '/';
    while (!c.empty() && c.front() == '/')
        c.erase(0, 1);
    t += encodePath(c);
    if (isDirectory && t.back() != '/') t += '/';
    return new __CFURL(t + tail);
}

CFURLRef CFURLCreateCopyDeletingLastPathComponent(CFAllocatorRef, CFURLRef url) {
    const __CFURL* u = asURL(url, "CFURLCreateCopyDeletingLastPathComponent");
    if (!u) return nullptr;
    std::string t = u->text.substr(0, u->text.find_first_of("?#"));
    size_t pathStart = t.size() - pathPart(t).size();
    if (t.size() > pathStart + 1 && t.back() == '/') t.pop_back();
    size_t slash = t.rfind('/');
    if (slash == std::string::npos || slash < pathStart) return static_cast<CFURLRef>(CFRetain(url));
    return new __CFURL(t.substr(0, slash + 1));
}

CFStringRef CFURLCreateStringByAddingPercentEscapes(CFAllocatorRef, CFStringRef text, CFStringRef leave,
                                                    CFStringRef escape, uint32_t) {
    if (!cfIs(text, kCFStringTypeID)) return nullptr;
    static const char hex[] = "0123456789ABCDEF";
    std::string keep = VXCFStringToStd(leave), force = VXCFStringToStd(escape), out;
    for (unsigned char c : reinterpret_cast<const __CFString*>(text)->utf8) {
        bool plain = (unreserved(c) || (c < 0x80 && std::strchr("!$&'()*+,;=:@/?#[]", c) && c)) ||
                     (c && keep.find(static_cast<char>(c)) != std::string::npos);
        if (c && force.find(static_cast<char>(c)) != std::string::npos) plain = false;
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return VXCFStringCreateFromStd(out);
}

CFStringRef CFURLCreateStringByReplacingPercentEscapes(CFAllocatorRef, CFStringRef text, CFStringRef) {
    if (!cfIs(text, kCFStringTypeID)) return nullptr;
    std::string out = decode(reinterpret_cast<const __CFString*>(text)->utf8);
    if (!cfValidUtf8(out)) return nullptr;
    return VXCFStringCreateFromStd(out);
}
