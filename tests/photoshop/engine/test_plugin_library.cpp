// The plug-in library as a host finds it: its four plug-ins and their
// resources, the exported entries, the visible command's About, Unload and
// Do It, and the proxy road's entries that are not built yet.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "PSTestHost.h"
#include "vx/proxysupport/VXProxySupport.h"

using namespace pshost;

namespace {

// seen keeps the prompt structures as they came, pointers included, while texts and versions hold
// copies of the strings. The tests compare the copies and use seen for the count, the kind and the
// parent. The three vectors grow together, so one index names the same prompt in each.
struct Prompts {
    std::vector<VXProxyPrompt> seen;
    std::vector<std::string> texts, versions;
};

// The context must be the Prompts object given to VXProxySetPromptSink, because the cast is
// unchecked. A null text or version is stored as an empty string, since building a std::string
// from a null pointer is undefined.
int32_t answer(const VXProxyPrompt& prompt, void* context) {
    auto* p = static_cast<Prompts*>(context);
    p->seen.push_back(prompt);
    p->texts.push_back(prompt.text ? prompt.text : "");
    p->versions.push_back(prompt.version ? prompt.version : "");
    return 0;
}

class PluginLibrary : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here makes gtest skip the test body, so no test runs against a library
        // that did not load.
        ASSERT_TRUE(host.load(PSTestHost::DefaultLibraryPath())) << PSTestHost::DefaultLibraryPath();
        // The sink holds the address of a fixture member. TearDown has to remove it, or a later
        // prompt would write into a destroyed fixture.
        VXProxySetPromptSink(answer, &prompts);
    }
    void TearDown() override {
        // The library stays loaded for the process: leave no suite cached.
        host.sendAutomation(16004, kPICallerAccess, kPISelectorUnload);
        VXProxySetPromptSink(nullptr, nullptr);
    }

    // Keeps the stored order, so comparing the result also checks the order. The id must name an
    // installed plug-in, because the pointer is used unchecked; the caller below asserts that
    // first.
    std::vector<PICode> keys(int32_t id) {
        std::vector<PICode> out;
        for (const PluginProperty& p : host.plugin(id)->properties)
            out.push_back(p.key);
        return out;
    }

    PSTestHost host;
    Prompts prompts;
};

// Turns four-character literals into codes in the order given, so the result compares element by
// element with what keys() or a terminology delivers.
std::vector<PICode> codes(std::initializer_list<const char*> list) {
    std::vector<PICode> out;
    for (const char* c : list)
        out.push_back(PICodeOf(c));
    return out;
}

} // namespace

TEST_F(PluginLibrary, FindsTheFourPluginsWithTheirPropertiesInStoredOrder) {
    struct Row {
        int32_t id;
        const char* kind;
        const char* name;
        const char* category;
        const char* entry;
        std::vector<PICode> keys;
    } rows[] = {
        {16000, "8BFM", "Scalora 2022 Filter...", "**Hidden**", "PluginMainFilter",
         codes({"kind", "name", "catg", "vers", "cmpt", "8664", "adll", "hstm", "enbl", "ms32", "fici"})},
        {16004, "8LIZ", "Scalora 2022...", "Varnel", "GrowixMainAutomation",
         codes({"kind", "name", "catg", "vers", "cmpt", "prst", "8664", "adll", "hstm"})},
        {16005, "8LIZ", "Scalora 2022 Engine Automation", "**Hidden**", "GrowixMainEngineAutomation",
         codes({"kind", "name", "catg", "vers", "cmpt", "prst", "8664", "adll", "ms32", "mode", "enbl",
                "hstm"})},
        {16006, "8BFM", "Scalora 2022 Engine Filter", "**Hidden**", "GrowixMainEngineFilter",
         codes({"kind", "name", "catg", "vers", "cmpt", "8664", "adll", "ms32", "mode", "enbl", "hstm",
                "fici"})},
    };
    // The four property lists, and the hidden selection plug-in the host
    // installs for the fifth export (it has no property list of its own).
    ASSERT_EQ(host.plugins().size(), 5u);
    // The selection plug-in is expected last in the list, behind the four that have property
    // lists.
    EXPECT_EQ(host.plugins().back().kind, PIFourCC("8BSM"));
    EXPECT_EQ(host.plugins().back().properties.size(), 0u);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        PluginResource* p = host.plugin(row.id);
        // Fatal on purpose: the lines below dereference p, and keys() looks the same id up again
        // without a check.
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->kind, PICodeOf(row.kind));
        EXPECT_EQ(p->name, row.name);
        EXPECT_EQ(p->category, row.category);
        EXPECT_EQ(p->entryName, row.entry);
        EXPECT_NE(p->entry, nullptr) << "export bound";
        // The terminology has the plug-in's own id, which is why the terminology test can ask for
        // 'AETE' resources by plug-in id.
        EXPECT_EQ(p->terminologyID, row.id);
        EXPECT_EQ(keys(row.id), row.keys);
    }
    // Only the engine plug-ins take Lab documents.
    EXPECT_TRUE(host.plugin(16005)->acceptsMode(Mode::Lab, 8));
    EXPECT_TRUE(host.plugin(16006)->acceptsMode(Mode::Lab, 16));
    // Index 8 is 'enbl' in the key list of 16000 above, counting 'kind' as 0. Inserting a property
    // before it would move the index. The text is read up to its first zero byte.
    const std::string enable(reinterpret_cast<const char*>(host.plugin(16000)->properties[8].data.data()));
    EXPECT_EQ(enable.find("Lab"), std::string::npos);
}

TEST_F(PluginLibrary, PropertyListBytesFollowTheEditorsLayout) {
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(host.resource(PIFourCC("PIPL"), 16004, bytes));
    // Header, then 'kind' '8LIZ' and 'name' "Scalora 2022..." (length byte,
    // text, zero, padding to 4; the length counts the padding).
    const uint8_t expected[] = {
        0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x09, 0x00, 0x00, 0x00,      // version 1, 0, 9
                                                                         // properties
        'M', 'I', 'B', '8', 'd', 'n', 'i', 'k', 0, 0, 0, 0, 4, 0, 0, 0,  // '8BIM' 'kind' id 0 length 4
        'Z', 'I', 'L', '8',                                              // '8LIZ'
        'M', 'I', 'B', '8', 'e', 'm', 'a', 'n', 0, 0, 0, 0, 20, 0, 0, 0, // 'name', 20 bytes
        15, 'S', 'c', 'a', 'l', 'o', 'r', 'a', ' ', '2', '0', '2', '2', '.', '.', '.', 0, 0, 0, 0};
    // The size is asserted first because the comparison forms bytes.begin() + sizeof expected,
    // which is only valid when that many bytes exist.
    ASSERT_GE(bytes.size(), sizeof expected);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + sizeof expected),
              std::vector<uint8_t>(expected, expected + sizeof expected));
    // The last property, 'hstm': version 0, 'zSCL' twice, terminology 16004,
    // the scope as a C string padded to 4.
    const std::string scope = "com.tessolsoftware.kmf.growixstandalone.16.plugin";
    const PluginProperty& hstm = host.plugin(16004)->properties.back();
    // The 14 bytes before the scope are the version (4), two codes (4 each) and the terminology id
    // (2). The scope has 49 characters, so 14 + 49 + 1 gives 64. Adding 3 and dividing by 4 rounds
    // up to a multiple of 4; here the size stays 64 and no padding follows.
    ASSERT_EQ(hstm.data.size(), (14 + scope.size() + 1 + 3) / 4 * 4);
    // Codes are stored low byte first, so 'zSCL' appears as LCSz in the raw bytes. The offset of 4
    // steps over the version.
    EXPECT_EQ(std::memcmp(hstm.data.data() + 4, "LCSzLCSz", 8), 0);
    // The id is two bytes, low byte first: 16004 is 0x3E84, stored as 0x84 and then 0x3E.
    EXPECT_EQ(hstm.data[12] | (hstm.data[13] << 8), 16004);
    // The string constructor stops at the first zero byte, so equality also shows that the scope
    // is terminated right after its text.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(hstm.data.data() + 14)), scope);
    // 'mode' of the engine plug-ins: grayscale, RGB, CMYK; Lab.
    for (const PluginProperty& p : host.plugin(16006)->properties) {
        // Looked up by key because its position differs between lists; the first test establishes
        // that 16006 has one. In the expected bytes 0x58 has three bits set for the first three
        // modes, and 0x40 has one for Lab.
        if (p.key == PIFourCC("mode")) {
            EXPECT_EQ(p.data, (std::vector<uint8_t>{0x58, 0x40, 0, 0}));
        }
    }
}

TEST_F(PluginLibrary, TerminologiesNameTheEngineParametersAndCommands) {
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(host.resource(PIFourCC("AETE"), 16005, bytes));
    Terminology t;
    ASSERT_TRUE(ReadTerminology(bytes.data(), bytes.size(), t));
    EXPECT_EQ(t.suiteName, "Varnel");
    EXPECT_EQ(t.eventName, "Scalora 2022 Engine Automation");
    const std::vector<PICode> expected =
        codes({"mxBP", "mxHM", "mxVM", "mxPW", "mxPH", "mxCP", "mxRN", "mxGE", "mxGS", "mxSE", "mxSM", "mxSR",
               "mxSA", "mxST", "mxSS", "mxBS", "mxTD", "mxTS"});
    std::vector<PICode> got;
    for (const auto& p : t.parameters)
        got.push_back(p.key);
    EXPECT_EQ(got, expected);
    // Indexes follow the expected key order: 1 is mxHM and 14 is mxSS. The three leading spaces
    // belong to the stored text and must match.
    EXPECT_EQ(t.parameters[1].name, "   horiz mag");
    EXPECT_EQ(t.parameters[14].description, "   shadow, threshold");
    EXPECT_EQ(t.enumCode, PIFourCC("tyBP"));
    EXPECT_EQ(t.enumerators.size(), 3u);

    // A fresh object, so nothing read from the engine automation's terminology can show up in the
    // filter's results.
    Terminology filter;
    ASSERT_TRUE(host.resource(PIFourCC("AETE"), 16006, bytes));
    ASSERT_TRUE(ReadTerminology(bytes.data(), bytes.size(), filter));
    EXPECT_EQ(filter.enumCode, PIFourCC("TCmd"));
    std::vector<PICode> commands;
    // An enumerator is a pair whose second half is the code; the codes are compared in stored
    // order.
    for (const auto& e : filter.enumerators)
        commands.push_back(e.second);
    EXPECT_EQ(commands, codes({"GtIm", "SvLy", "SvAl", "WrLy", "Wgwd", "WrAl"}));
    // The two visible plug-ins have readable terminologies without parameters, and an enumeration
    // code of 0 means that there is none.
    for (int32_t id : {16000, 16004}) {
        Terminology plain;
        ASSERT_TRUE(host.resource(PIFourCC("AETE"), id, bytes));
        ASSERT_TRUE(ReadTerminology(bytes.data(), bytes.size(), plain));
        EXPECT_TRUE(plain.parameters.empty());
        EXPECT_EQ(plain.enumCode, 0u);
    }
}

TEST_F(PluginLibrary, ExportsOnlyItsEntriesAndTheResourceLookup) {
    for (const char* name : {"PluginMainFilter", "PluginMainSelection", "GrowixMainAutomation",
                             "GrowixMainEngineAutomation", "GrowixMainEngineFilter", "ScaloraPluginResource"})
        EXPECT_NE(host.symbol(name), nullptr) << name;
    // The engine and the layers it carries stay inside (the prompt sink is
    // a library of its own, shared with the host process).
    for (const char* name : {"ScaleCreate", "ScaleGetGlobalOptions", "VXLogEvent", "CFRelease"})
        EXPECT_EQ(host.symbol(name), nullptr) << name;
}

TEST_F(PluginLibrary, AboutReachesTheSinkWithDescriptionAndVersion) {
    EXPECT_EQ(host.sendAutomation(16004, kPICallerInterface, kPISelectorAbout), 0);
    // Fatal, because the lines below index element 0 of all three vectors.
    ASSERT_EQ(prompts.seen.size(), 1u);
    EXPECT_EQ(prompts.seen[0].kind, kVXProxyPromptAbout);
    EXPECT_EQ(prompts.texts[0], "Scalora 2022");
    EXPECT_EQ(prompts.versions[0], "16.0.1.11291");
    EXPECT_NE(prompts.seen[0].parent, nullptr) << "the host's main window";

    std::vector<uint8_t> bytes;
    ASSERT_TRUE(host.resource(PIFourCC("VERS"), 1, bytes));
    std::map<std::string, std::string> strings;
    ASSERT_TRUE(ReadVersionStrings(bytes.data(), bytes.size(), strings));
    // A missing key would yield an empty string here and fail the comparison.
    EXPECT_EQ(strings["OriginalFilename"], "Scalora 2022.8li");
    ASSERT_TRUE(host.resource(PIFourCC("STR "), 16000, bytes));
    const std::string about(reinterpret_cast<const char*>(bytes.data()));
    EXPECT_NE(about.find("Scalora 2022"), std::string::npos) << "our own about text";
}

TEST_F(PluginLibrary, UnloadReleasesEveryAcquiredSuite) {
    // About acquires the access and UI suites, Do It the action suites.
    host.sendAutomation(16004, kPICallerInterface, kPISelectorAbout);
    // The result is ignored: this run only has to make the plug-in acquire suites, whether or not
    // the command succeeds.
    host.playAutomation(16004, nullptr, kPIDialogSilent);
    EXPECT_GT(host.outstandingSuites(), 0);
    EXPECT_EQ(host.sendAutomation(16004, kPICallerAccess, kPISelectorReload), 0);
    EXPECT_GT(host.outstandingSuites(), 0) << "Reload changes nothing";
    EXPECT_EQ(host.sendAutomation(16004, kPICallerAccess, kPISelectorUnload), 0);
    EXPECT_EQ(host.outstandingSuites(), 0);
    // Compared suite by suite, because a total of zero could also come from one suite released
    // twice and another not at all.
    for (const auto& a : host.acquires)
        EXPECT_EQ(a.second, host.releases[a.first]) << a.first;
}

TEST_F(PluginLibrary, MessagesItDoesNotHandleAnswerZero) {
    // Three ways to miss: a known caller with an unhandled selector, the actions caller with an
    // unknown selector, and an unknown caller with a valid selector. The last shows that Do It
    // alone is not enough to start the command.
    EXPECT_EQ(host.sendAutomation(16004, kPICallerInterface, kPISelectorStartup), 0);
    EXPECT_EQ(host.sendAutomation(16004, kPICallerActions, "Unknown"), 0);
    EXPECT_EQ(host.sendAutomation(16004, "Another Caller", kPISelectorDoIt), 0);
    EXPECT_TRUE(prompts.seen.empty());
}

TEST_F(PluginLibrary, ProxyFilterEntryWithoutACommandAndTheSelectionEntryAnswerWithoutTouchingAnything) {
    auto filter = reinterpret_cast<PIFilterEntry>(host.symbol("PluginMainFilter"));
    ASSERT_NE(filter, nullptr);
    // Zeroing the record leaves its pointers null, so the entry has no descriptor and no host
    // callback to work with.
    PIFilterRecord record;
    std::memset(&record, 0, sizeof record);
    intptr_t data = 0;
    int16_t result = 0;
    // A start without a command descriptor: -50; other selectors do nothing.
    filter(kPIFilterStart, &record, &data, &result);
    EXPECT_EQ(result, -50);
    // result still holds -50 from the start call, so the first 0 shows that the entry writes its
    // result instead of leaving the old one.
    for (int16_t selector : {kPIFilterParameters, kPIFilterPrepare, kPIFilterContinue}) {
        filter(selector, &record, &data, &result);
        EXPECT_EQ(result, 0) << selector;
    }
    // Finish frees the entry's data.
    filter(kPIFilterFinish, &record, &data, &result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(data, 0);
    // The selection entry: execute without a command descriptor is -50,
    // other selectors do nothing; its slot stays empty.
    auto selection = reinterpret_cast<PISelectionEntry>(host.symbol("PluginMainSelection"));
    ASSERT_NE(selection, nullptr);
    PISelectionParams params;
    std::memset(&params, 0, sizeof params);
    // The data slot is 0 again after Finish and is reused here, so the check at the end shows that
    // the selection entry stored nothing in it.
    selection(1, &params, &data, &result);
    EXPECT_EQ(result, -50);
    selection(2, &params, &data, &result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(data, 0);
    EXPECT_TRUE(prompts.seen.empty());
}
