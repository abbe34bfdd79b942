/*
 * Describes the library's resources as constant arrays that ps_resgen walks at build time. Lists
 * and terminologies point at the arrays declared above them and take their counts from sizeof, so
 * a new row in an array needs no other edit. The id joins the two halves: list 16005 carries an
 * 'hstm' property that names terminology 16005, and both use the same suite code. Rows are written
 * in table order, and a code that is not exactly four characters long stops the generator.
 */
#pragma once
// The one table of the plug-in library's resources: its four plug-in
// property lists, their scripting terminologies, the about string and the
// version data. The build turns it into bytes (ps_resgen) in the layout an
// editor reads them in; nothing else spells these values.

#include <cstdint>

namespace psres {

// The kind decides which fields of a Property propertyData() writes. The string kinds end in a
// zero and are padded to a multiple of four: the PString "Varnel" becomes a length byte of 6, six
// characters and a zero, eight bytes in all. Modes writes just the top two bytes of c and then two
// zeros, so kEngineModes gives 58 40 00 00. A new kind needs its own case in that switch, or its
// data comes out empty.
enum class PropKind { Code, PString, Int, Component, CString, HostTerminology, IntPair, Modes, FilterCases };

// Fields that a kind does not use are ignored, so a row may leave out the trailing ones. The text
// may be null for Int, IntPair, Modes and FilterCases; the other kinds need it, because the
// generator reads its characters.
struct Property {
    const char* key;
    PropKind kind;
    const char* text = nullptr; // Code: the code; strings: the text; HostTerminology: the scope
    int64_t a = 0;              // Int, Component, IntPair first, FilterCases input handling
    int64_t b = 0;              // IntPair second, FilterCases output handling
    // A terminology id is written as 16 bits, so it must stay below 65536. FilterCases keeps the
    // low byte of each of its four fields.
    int64_t c = 0;              // HostTerminology: terminology id; FilterCases: flags 1; Modes: bytes
    int64_t d = 0;              // FilterCases: flags 2
};

struct PropertyList {
    int32_t id;
    const Property* properties;
    int count;
};

// Leaves out the Lab modes that both engine expressions below accept. The generator copies these
// expressions as plain text, so a misspelt mode name does not stop the build.
inline constexpr const char* kFilterEnable =
    "in (PSHOP_ImageMode, RGBMode, RGB48Mode,GrayScaleMode, Gray16Mode,CMYKMode, CMYK64Mode)";
// Covers the same colour modes that kEngineModes marks as bits. The engine lists carry both forms,
// so a mode added to one has to be added to the other.
inline constexpr const char* kEngineAutomationEnable =
    "in (PSHOP_ImageMode, GrayScaleMode, Gray16Mode, RGBMode, "
    "RGB48Mode, LabMode, Lab48Mode, CMYKMode, CMYK64Mode)";
inline constexpr const char* kEngineFilterEnable = "in (PSHOP_ImageMode, GrayScaleMode, Gray16Mode, RGBMode, "
                                                   "RGB48Mode,LabMode, Lab48Mode, CMYKMode, CMYK64Mode)";

// The scope follows the terminology id inside 'hstm', and each of the four lists has a scope of
// its own.
inline constexpr const char* kScopeFilter = "com.tessolsoftware.kmf.growixstandalone.16.plugin.filter";
inline constexpr const char* kScopeAutomation = "com.tessolsoftware.kmf.growixstandalone.16.plugin";
inline constexpr const char* kScopeEngineAutomation =
    "com.tessolsoftware.kmf.growixstandalone.16.engine.automation";
inline constexpr const char* kScopeEngineFilter = "com.tessolsoftware.kmf.growixstandalone.16.engine.filter";

// Grayscale, RGB, CMYK in the first byte; Lab in the second.
inline constexpr int64_t kEngineModes = 0x58400000;

// The '8664' text is the name of the function the host looks up in the library, so it must match
// the exported symbol letter for letter. The 'fici' row becomes the bytes 01 01 06 00 seven times
// over, 28 bytes, so all seven cases share one setting.
inline constexpr Property kFilterProps[] = {
    {"kind", PropKind::Code, "8BFM"},
    {"name", PropKind::PString, "Scalora 2022 Filter..."},
    {"catg", PropKind::PString, "**Hidden**"},
    {"vers", PropKind::Int, nullptr, 0x00040000},
    {"cmpt", PropKind::Component, "Scalora 2022 Filter", 0x00100001},
    {"8664", PropKind::CString, "PluginMainFilter"},
    {"adll", PropKind::Int, nullptr, 1},
    {"hstm", PropKind::HostTerminology, kScopeFilter, 0, 0, 16000},
    {"enbl", PropKind::CString, kFilterEnable},
    {"ms32", PropKind::IntPair, nullptr, 2000000, 2000000},
    {"fici", PropKind::FilterCases, nullptr, 1, 1, 6, 0},
};

// The one list whose category is not "**Hidden**", and the one without an 'enbl' expression, so it
// states no condition on the image mode.
inline constexpr Property kAutomationProps[] = {
    {"kind", PropKind::Code, "8LIZ"},
    {"name", PropKind::PString, "Scalora 2022..."},
    {"catg", PropKind::PString, "Varnel"},
    {"vers", PropKind::Int, nullptr, 0x00010000},
    {"cmpt", PropKind::Component, "Scalora 2022Automation", 0x00100001},
    {"prst", PropKind::Int, nullptr, 1},
    {"8664", PropKind::CString, "GrowixMainAutomation"},
    {"adll", PropKind::Int, nullptr, 1},
    {"hstm", PropKind::HostTerminology, kScopeAutomation, 0, 0, 16004},
};

// Here 'ms32' holds the largest signed 32-bit value twice, where kFilterProps gives 2000000.
inline constexpr Property kEngineAutomationProps[] = {
    {"kind", PropKind::Code, "8LIZ"},
    {"name", PropKind::PString, "Scalora 2022 Engine Automation"},
    {"catg", PropKind::PString, "**Hidden**"},
    {"vers", PropKind::Int, nullptr, 0x00010000},
    {"cmpt", PropKind::Component, "Scalora 2022 Engine Automation", 0x00100001},
    {"prst", PropKind::Int, nullptr, 1},
    {"8664", PropKind::CString, "GrowixMainEngineAutomation"},
    {"adll", PropKind::Int, nullptr, 1},
    {"ms32", PropKind::IntPair, nullptr, 0x7FFFFFFF, 0x7FFFFFFF},
    {"mode", PropKind::Modes, nullptr, 0, 0, kEngineModes},
    {"enbl", PropKind::CString, kEngineAutomationEnable},
    {"hstm", PropKind::HostTerminology, kScopeEngineAutomation, 0, 0, 16005},
};

// The 'fici' row differs from the one in kFilterProps in its third byte alone, 7 against 6.
inline constexpr Property kEngineFilterProps[] = {
    {"kind", PropKind::Code, "8BFM"},
    {"name", PropKind::PString, "Scalora 2022 Engine Filter"},
    {"catg", PropKind::PString, "**Hidden**"},
    {"vers", PropKind::Int, nullptr, 0x00040000},
    {"cmpt", PropKind::Component, "Scalora 2022 Engine Filter", 0x00100001},
    {"8664", PropKind::CString, "GrowixMainEngineFilter"},
    {"adll", PropKind::Int, nullptr, 1},
    {"ms32", PropKind::IntPair, nullptr, 0x7FFFFFFF, 0x7FFFFFFF},
    {"mode", PropKind::Modes, nullptr, 0, 0, kEngineModes},
    {"enbl", PropKind::CString, kEngineFilterEnable},
    {"hstm", PropKind::HostTerminology, kScopeEngineFilter, 0, 0, 16006},
    {"fici", PropKind::FilterCases, nullptr, 1, 1, 7, 0},
};

// Each row becomes one 'PIPL' resource under its id. That id has to equal the number in the list's
// own 'hstm' row and the id of a row in kTerminologies; the generator does not compare them.
inline constexpr PropertyList kPropertyLists[] = {
    {16000, kFilterProps, int(sizeof kFilterProps / sizeof kFilterProps[0])},
    {16004, kAutomationProps, int(sizeof kAutomationProps / sizeof kAutomationProps[0])},
    {16005, kEngineAutomationProps, int(sizeof kEngineAutomationProps / sizeof kEngineAutomationProps[0])},
    {16006, kEngineFilterProps, int(sizeof kEngineFilterProps / sizeof kEngineFilterProps[0])},
};

// Scripting terminology.
struct TermParameter {
    const char* name;
    const char* key;
    const char* type;
    const char* description; // null: the name
};

struct TermEnumerator {
    const char* name;
    const char* code;
    const char* description;
};

// With a null enumCode the generator writes an enumeration count of zero and does not read the two
// fields after it. In the same way parameters may be null when parameterCount is 0, because the
// loop over them never runs.
struct Terminology {
    int32_t id;
    const char* eventName;
    const TermParameter* parameters;
    int parameterCount;
    const char* enumCode; // null: no enumeration
    const TermEnumerator* enumerators;
    int enumeratorCount;
};

// The leading spaces are written out as part of the names, so trimming them changes the
// terminology. The type 'tyBP' of the first row must equal the enumCode of terminology 16005,
// which is what links it to kScaleByEnumerators.
inline constexpr TermParameter kEngineParameters[] = {
    {"Scale by", "mxBP", "tyBP", nullptr},
    {"   horiz mag", "mxHM", "doub", nullptr},
    {"   vert mag", "mxVM", "doub", nullptr},
    {"   width in pixels", "mxPW", "long", nullptr},
    {"   height in pixels", "mxPH", "long", nullptr},
    {"   constrain proportions", "mxCP", "bool", nullptr},
    {"   res", "mxRN", "long", nullptr},
    {"grain enabled", "mxGE", "bool", nullptr},
    {"   strength", "mxGS", "long", nullptr},
    {"sharpening enabled", "mxSE", "bool", nullptr},
    {"   method", "mxSM", "long", nullptr},
    {"   radius", "mxSR", "long", nullptr},
    {"   amount", "mxSA", "long", nullptr},
    {"   threshold", "mxST", "long", nullptr},
    {"   shadow threshold", "mxSS", "long", "   shadow, threshold"},
    {"texture amount", "mxBS", "long", nullptr},
    {"texture threshold", "mxTD", "long", nullptr},
    {"texture smoothness", "mxTS", "long", nullptr},
};

inline constexpr TermEnumerator kScaleByEnumerators[] = {
    {"magnification", "bpMN", " "},
    {"pixel dimensions", "bpPD", " "},
    {"resolution", "bpRN", " "},
};

// An empty description is written as a lone zero length byte, while the single space used in
// kScaleByEnumerators gives the two bytes 01 20.
inline constexpr TermEnumerator kCommandEnumerators[] = {
    {"Get scene request", "GtIm", ""},       {"Save layer data", "SvLy", ""},
    {"Save alpha data", "SvAl", ""},         {"Write layer data", "WrLy", ""},
    {"Write gallery wrap data", "Wgwd", ""}, {"Write alpha data", "WrAl", ""},
};

inline constexpr Terminology kTerminologies[] = {
    {16000, "Scalora 2022 Filter", nullptr, 0, nullptr, nullptr, 0},
    {16004, "Scalora 2022", nullptr, 0, nullptr, nullptr, 0},
    {16005, "Scalora 2022 Engine Automation", kEngineParameters,
     int(sizeof kEngineParameters / sizeof kEngineParameters[0]), "tyBP", kScaleByEnumerators,
     int(sizeof kScaleByEnumerators / sizeof kScaleByEnumerators[0])},
    {16006, "Scalora 2022 Engine Filter", nullptr, 0, "TCmd", kCommandEnumerators,
     int(sizeof kCommandEnumerators / sizeof kCommandEnumerators[0])},
};

inline constexpr const char* kSuiteName = "Varnel";
// Serves as the suite's code, is written twice more in each event and twice in each 'hstm'
// property, so one edit here keeps lists and terminologies in step.
inline constexpr const char* kSuiteCode = "zSCL";
inline constexpr const char* kEventDescription = "RemotePluginServer";

// String 16000: the about text of this library.
inline constexpr int32_t kAboutStringID = 16000;
// The version in this text is typed by hand, apart from the fixed numbers and the strings below,
// so a new version means changing all three.
inline constexpr const char* kAboutText =
    "Scalora 2022\n"
    "Resizes the open document inside the editor with the Scalora engine.\n"
    "Version 16.0.1.11291\n"
    "Copyright Tessol Software. All rights reserved.";

// Version data (id 1): the fixed numbers, then name/value string pairs.
inline constexpr int32_t kVersionID = 1;
// Each value packs two 16-bit numbers: 0x00100000 is 16 and 0, and 0x00012C1B is 1 and 0x2C1B, or
// 11291, which together read 16.0.1.11291. versionData() writes the pair twice, for the file
// version and the product version.
inline constexpr uint32_t kFileVersionMS = 0x00100000;
inline constexpr uint32_t kFileVersionLS = 0x00012C1B;
inline constexpr uint32_t kFlagsMask = 0x3F;
inline constexpr uint32_t kFlags = 0;
inline constexpr uint32_t kFileOS = 0x00040004;
inline constexpr uint32_t kFileType = 1;
inline constexpr uint32_t kFileSubtype = 0;
// Written as the number of pairs and then every string with its closing zero, without padding. The
// count comes from the array's size, so rows can be added freely.
inline constexpr const char* kVersionStrings[][2] = {
    {"CompanyName", "Tessol Software"},
    {"FileDescription", "Scalora 2022"},
    {"FileVersion", "16.0.1.11291"},
    {"InternalName", "Scalora 2022"},
    {"LegalCopyright", "Copyright Tessol Software. All rights reserved."},
    {"OriginalFilename", "Scalora 2022.8li"},
    {"ProductName", "Scalora 2022"},
    {"ProductVersion", "16.0.1.11291"},
};

} // namespace psres
