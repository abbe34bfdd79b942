#pragma once
// Plain file and folder functions shared by the engine, the resize presets
// and the filter plug-in. Paths are UTF-8 byte strings with "/" separators.

#include <cstdint>
#include <cstdio>
#include <list>
#include <string>

using char16 = char16_t;

// UTF-8 to UTF-16 into a buffer of at least kTessolPathUnits units: returns
// the units written (the terminating zero always written, not counted).
// Characters outside the 16-bit range become surrogate pairs (a pair that
// does not fit is left out whole); overlong forms and encoded surrogates
// become U+FFFD; stray continuation bytes are dropped.
inline constexpr size_t kTessolPathUnits = 260;
size_t UTF8ToUTF16(char16 out[], const std::string& text, size_t capacity = kTessolPathUnits);
// Appends the units (up to count, or the first zero when count is -1) as
// UTF-8: a surrogate pair becomes one four-byte character, a lone surrogate
// half U+FFFD.
void AppendUTF16(std::string& out, const char16* text, size_t count);

namespace TessolFileUtils {

// What ReadFile reads at most unless told otherwise: the files it serves
// (presets, run descriptions, settings) are far smaller.
inline constexpr uint64_t kTessolReadFileMaxBytes = uint64_t(8) << 20;

enum : int {
    kFileStatusMissing = 0,
    kFileStatusWritable = 2,
    kFileStatusVisible = 4,
    kFileStatusFile = 8,
    kFileStatusFolder = 16,
};

enum SpecialFolder : int {
    kDesktop = 1,
    kUserAppData = 2,
    kCommonAppData = 3,
    kUserAppData2 = 4,
    kSystem = 5,
    kProfile = 6,
    kTemp = 7,
    kProgramFiles = 8,
    kProgramFilesX86 = 9,
};

std::string& AppendPathComponent(std::string& path, const std::string& component);
void CreateFolder(const std::string& path);
int FileStatus(const std::string& path);
bool SpecialFolderPath(std::string& out, int kind, bool withSeparator);
FILE* OpenFile(const std::string& path, const char* mode);
// The whole file into a new buffer (delete[]); false and cleared outputs on
// any failure. Only a regular file of at most maxBytes is read (see
// VXFileMgr::readSmallFile); a refused one is logged with its reason.
bool ReadFile(const std::string& path, char** data, size_t* length,
              uint64_t maxBytes = kTessolReadFileMaxBytes);
// Writes the bytes to a temporary file beside the target and renames it into
// place, so a failure never leaves a cut-off file where a good one was.
bool WriteFile(const std::string& path, const char* data, size_t length);
int CopyFile(const std::string& from, const std::string& to); // 0 or -1
int MoveFile(const std::string& from, const std::string& to); // 0 or 1
int DeleteFile(const std::string& path);                      // 0 or 1
uint32_t ModificationTime(const std::string& path);
uint32_t NewestModificationTime(const std::string& folder);
bool ScanFolder(const std::string& folder, const char* extension, std::list<std::string>& files,
                std::list<std::string>* folders);
bool ScanFolderTree(const std::string& folder, bool recurse, const char* extension,
                    std::list<std::string>& files);
void CreateMakerFolder(std::string& path);
bool FileExtension(const std::string& path, std::string& extension);
void StripExtension(std::string& path);
void TextAfterLast(const std::string& text, char c, std::string& out);
size_t ParentFolder(std::string& path);

} // namespace TessolFileUtils

// A printf-style line in the application log (at most 2047 bytes). The
// format is always a literal of ours: outside text (paths, names, a peer's
// words) goes in as an argument, logMessage("%s", text), never as the
// format; the attribute lets the compiler check the arguments.
void logMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
// "===== <label> (Linux64 <os version>, <configuration>) Built <date> <time>, Launched <now>"
void logBanner(const char* label);
