// The engine road against bad input and interruption: documents the filter
// refuses, descriptors a host script could forge, stale plug-in data, a
// failing descriptor fill, a host without a resolution, and an abort in the
// middle of the run.

#include "EngineRoadFixture.h"

using namespace enginetest;

namespace {

// Adds two tools to the fixture: playing the filter alone, without the automation in front of it,
// and asking which commands were played. Every test gets a new host, so settings changed on it do
// not reach the next test, but within a loop they must be reset by hand.
class EngineFaults : public EngineRoad {
protected:
    // Plays the engine filter the way a host script could, with a
    // descriptor of its own making.
    PIErr32 playFilter(const Descriptor& d) {
        PIActionDescriptor result = nullptr;
        PIErr32 err = host.runFilter(*host.plugin(16006), d, &result);
        // The filter may hand back a descriptor, which is then ours to free; it stays null when
        // there is none.
        if (result) host.freeDescriptor(result);
        return err;
    }
    // Builds a filter command: 'Cmd ' holds the command's code as an enum, and one more key holds
    // the number that names a record.
    static Descriptor command(const char* cmd, const char* key, int64_t handle) {
        Descriptor d;
        d.set(PIFourCC("Cmd "), EnumValue(PIFourCC("TCmd"), PICodeOf(cmd)));
        Value v = IntegerValue(handle);
        // The handle is 64 bits wide, so the value is marked as a large integer after being made
        // as a plain one.
        v.type = VType::LargeInteger;
        d.set(PICodeOf(key), v);
        return d;
    }
    // Searches everything in host.played, so a test that plays more than once clears the list in
    // between. Events without 'Cmd ' are passed over.
    bool playedCommand(const char* cmd) const {
        for (const PlayedEvent& e : host.played) {
            const Value* c = e.descriptor->find(PIFourCC("Cmd "));
            if (c && c->enumValue == PICodeOf(cmd)) return true;
        }
        return false;
    }
};

} // namespace

TEST_F(EngineFaults, RefusedDocumentsShowTheirCodeAndStayAsTheyWere) {
    struct Row {
        const char* name;
        int32_t width, height, hostMajor, imageMode;
        PIErr32 code;
        const char* text;
    } rows[] = {
        {"too narrow", 3, 500, 23, -1, 4056, "Error 4056"},
        {"too large for an old host", 40000, 4, 9, -1, 4058, "Error 4058"},
        {"bitmap mode", 40, 30, 23, kPIModeBitmap, 4054, "Error 4054"},
        {"indexed mode", 40, 30, 23, kPIModeIndexed, 4054, "Error 4054"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // collectPrompt appends, so without this the second row would also see the first row's
        // text.
        prompts.texts.clear();
        host.doc = MakeDocument(Mode::Gray, 8, row.width, row.height, 1);
        host.hostMajorVersion = row.hostMajor;
        // The document is made as Gray in every row; the mode rows differ just in this override,
        // and the size rows pass -1 to leave it off.
        host.overrideImageMode = row.imageMode;
        const Document before = host.doc;
        EXPECT_EQ(host.playAutomation(kEngineAutomation, Parameters(Recorded()), kPIDialogSilent), row.code);
        EXPECT_EQ(prompts.texts, std::vector<std::string>{row.text});
        // The default parameters double the size, so an unchanged width shows that the refusal
        // came before the resampling.
        EXPECT_EQ(host.doc.width, before.width);
        EXPECT_EQ(host.doc.layers[0].channels, before.layers[0].channels);
        EXPECT_EQ(leftovers(), 0u);
    }
}

TEST_F(EngineFaults, ForgedDescriptorsReachNoMemory) {
    host.doc = MakeDocument(Mode::RGB, 8, 40, 30, 1);
    // A command without 'Cmd ', and commands naming records by numbers the
    // run never handed out (an address, say): refused, shown, nothing read.
    EXPECT_EQ(playFilter(Descriptor()), int16_t(0x6172));
    // The address of a living object could be read without a crash, so the refusal has to come
    // from the number being unknown, not from a failed read.
    EXPECT_EQ(playFilter(command("SvAl", "msad", int64_t(reinterpret_cast<intptr_t>(&host)))),
              int16_t(0x524D));
    EXPECT_EQ(playFilter(command("WrLy", "mwld", 0x1234567812345678)), int16_t(0x524D));
    EXPECT_EQ(playFilter(command("GtIm", "mgsd", 0)), int16_t(0x524D));
    // The prompt shows the full code and the filter returns its low 16 bits: 1717723506 is
    // 0x66626172, whose low half is the 0x6172 expected above.
    EXPECT_EQ(prompts.texts, (std::vector<std::string>{"Error 1717723506", "Bad Param Error",
                                                       "Bad Param Error", "Bad Param Error"}));
    // A command this filter does not know changes nothing and succeeds.
    EXPECT_EQ(playFilter(command("Zzzz", "mgsd", 1)), 0);
}

TEST_F(EngineFaults, StalePluginDataIsRefusedUntouched) {
    host.doc = MakeDocument(Mode::RGB, 8, 40, 30, 1);
    ASSERT_EQ(host.sendAutomation(kEngineAutomation, kPICallerAccess, kPISelectorUnload), 0);
    EXPECT_EQ(host.plugin(kEngineAutomation)->globals, nullptr);
    // The slot comes back holding what the library already deleted.
    host.plugin(kEngineAutomation)->globals = reinterpret_cast<void*>(0x10);
    // Nothing is mapped at 0x10, so following the pointer would crash the test. Getting an error
    // code back shows that the slot's value was not used as an object.
    EXPECT_EQ(host.playAutomation(kEngineAutomation, Parameters(Recorded()), kPIDialogSilent),
              int32_t(0x5041524D));
    EXPECT_EQ(prompts.texts, std::vector<std::string>{"Bad Param Error"});
    // Emptied by hand, both for the play below and for TearDown, which sends one more unload to
    // this plug-in.
    host.plugin(kEngineAutomation)->globals = nullptr;
    // An empty slot starts a new object.
    EXPECT_EQ(host.playAutomation(kEngineAutomation, Parameters(Recorded()), kPIDialogSilent), 0);
}

TEST_F(EngineFaults, MessagesItDoesNotAnswerKeepTheAction) {
    // First a caller with a selector that is unknown, then an unknown caller with a selector that
    // exists; both must get the same answer.
    EXPECT_EQ(host.sendAutomation(kEngineAutomation, kPICallerInterface, "Unknown"), int32_t(0x214D5347));
    EXPECT_EQ(host.sendAutomation(kEngineAutomation, "Another Caller", kPISelectorDoIt), int32_t(0x214D5347));
    // An unanswered message must not drop the object in the slot, and the play below shows that it
    // still works.
    EXPECT_NE(host.plugin(kEngineAutomation)->globals, nullptr);
    host.doc = MakeDocument(Mode::Gray, 8, 20, 20, 1);
    EXPECT_EQ(host.playAutomation(kEngineAutomation, Parameters(Recorded()), kPIDialogSilent), 0);
}

TEST_F(EngineFaults, FailedDescriptorFillIsCaughtBeforeThePlay) {
    for (const char* key : {"mgsd", "msad", "mwld"}) {
        SCOPED_TRACE(key);
        // This document has alphas and pixel layers, so the run has a reason to issue all three
        // commands; without alphas, SvAl would not be played at all.
        host.doc = RichDocument(Mode::RGB, 8, 30, 20);
        const Document before = host.doc;
        // Events of the round before would otherwise be counted by playedCommand.
        host.played.clear();
        host.failPutKey = PICodeOf(key);
        EXPECT_EQ(host.playAutomation(kEngineAutomation, Parameters(Recorded()), kPIDialogSilent),
                  kPIErrNoMemory);
        host.failPutKey = 0;
        // The command whose record could not be named never reached the filter.
        const char* cmd = std::string(key) == "mgsd" ? "GtIm" : std::string(key) == "msad" ? "SvAl" : "WrLy";
        EXPECT_FALSE(playedCommand(cmd));
        // One alpha is visible and the other hidden, so a run that left both shown or both hidden
        // would be caught.
        for (size_t a = 0; a < before.alphas.size(); ++a)
            EXPECT_EQ(host.doc.alphas[a].visible, before.alphas[a].visible);
        EXPECT_EQ(leftovers(), 0u);
        EXPECT_EQ(host.liveBuffers, 0);
    }
}

TEST_F(EngineFaults, HostWithoutResolutionIsTakenAt72) {
    host.doc = RichDocument(Mode::RGB, 8, 30, 20);
    // Zero plays the part of a host that gives no resolution.
    host.doc.resolution = 0;
    ASSERT_EQ(host.playAutomation(kEngineAutomation, Parameters(Recorded()), kPIDialogSilent), 0);
    EXPECT_EQ(host.doc.width, 60);
    EXPECT_EQ(host.doc.height, 40);
    // The assumed value is also written to the document, not just used for the run.
    EXPECT_EQ(host.doc.resolution, 72);
}

TEST_F(EngineFaults, AbortMidRunEndsAsACancel) {
    // Three different counts, so that the run is stopped at more than one stage and has different
    // things to clean up.
    for (int32_t after : {0, 2, 5}) {
        SCOPED_TRACE(after);
        host.doc = RichDocument(Mode::RGB, 16, 60, 45);
        const Document before = host.doc;
        host.progress.clear();
        // The count of abort questions runs on across plays, so it starts again from 0 for every
        // round.
        host.abortCalls = 0;
        host.abortAfter = after;
        EXPECT_EQ(host.playAutomation(kEngineAutomation, Parameters(Recorded()), kPIDialogSilent), -128);
        host.abortAfter = -1;
        // prompts is not cleared between rounds, so this covers all rounds so far.
        EXPECT_TRUE(prompts.texts.empty()) << "a cancel shows nothing";
        for (size_t a = 0; a < before.alphas.size(); ++a)
            EXPECT_EQ(host.doc.alphas[a].visible, before.alphas[a].visible);
        EXPECT_EQ(leftovers(), 0u) << "no scratch left";
        EXPECT_EQ(host.liveBuffers, 0);
        ASSERT_FALSE(host.progress.empty());
        // Even a cancelled run must end its progress at 100.
        EXPECT_EQ(host.progress.back(), 100);
        EXPECT_EQ(host.doc.historyStates, before.historyStates) << "no history state for a cancelled run";
    }
}

TEST_F(EngineFaults, ProgressRisesToOneHundred) {
    host.doc = MakeDocument(Mode::RGB, 8, 300, 200, 1);
    ASSERT_EQ(host.playAutomation(kEngineAutomation, Parameters(Recorded()), kPIDialogSilent), 0);
    ASSERT_GE(host.progress.size(), 3u);
    // Three channels of one layer: 0 ... about 33 ... about 67 ... 100.
    EXPECT_EQ(host.progress.front(), 0);
    EXPECT_EQ(host.progress.back(), 100);
    bool third = false, twoThirds = false;
    for (int32_t p : host.progress) {
        // One channel of three done is about 33 and two are about 67. The windows of 30 to 36 and
        // 63 to 70 leave room for reports that fall slightly beside these.
        third |= p >= 30 && p <= 36;
        twoThirds |= p >= 63 && p <= 70;
    }
    EXPECT_TRUE(third);
    EXPECT_TRUE(twoThirds);
}

TEST_F(EngineFaults, LongPreferencePathIsRefusedNotCut) {
    host.doc = MakeDocument(Mode::RGB, 8, 30, 20, 1);
    Recorded r;
    r.path = "/" + std::string(1100, 'p');
    EXPECT_EQ(host.playAutomation(kEngineAutomation, Parameters(r), kPIDialogSilent), int32_t(0x524D));
    EXPECT_EQ(prompts.texts, std::vector<std::string>{"Bad Param Error"});
    // A width of 60 would mean that the document was resampled before the path was refused.
    EXPECT_EQ(host.doc.width, 30);
}

TEST_F(EngineFaults, DocumentsWithoutAlphasOrPixelLayersSkipThoseCommands) {
    // One pixel layer and no alphas: the layer is saved, while neither alpha command may be
    // played.
    host.doc = MakeDocument(Mode::RGB, 8, 30, 20, 1);
    host.played.clear();
    ASSERT_EQ(host.playAutomation(kEngineAutomation, Parameters(Recorded()), kPIDialogSilent), 0);
    EXPECT_FALSE(playedCommand("SvAl"));
    EXPECT_FALSE(playedCommand("WrAl"));
    EXPECT_TRUE(playedCommand("SvLy"));

    Document d = MakeDocument(Mode::RGB, 8, 30, 20, 1);
    // The reverse case: the sole layer becomes text and one alpha is added, so the alpha is
    // written and no layer is saved.
    d.layers[0] = MakeLayer(d, "Title", LayerKind::Text, 3, false);
    d.layers[0].id = 5;
    d.alphas.push_back(AlphaChannel{"Alpha 1", true, MakePlane(d, 4)});
    host.doc = d;
    // The first half played SvLy, which would make the check below fail.
    host.played.clear();
    ASSERT_EQ(host.playAutomation(kEngineAutomation, Parameters(Recorded()), kPIDialogSilent), 0);
    EXPECT_FALSE(playedCommand("SvLy"));
    EXPECT_TRUE(playedCommand("WrAl"));
    EXPECT_EQ(host.doc.width, 60) << "the host still resamples the document";
}
