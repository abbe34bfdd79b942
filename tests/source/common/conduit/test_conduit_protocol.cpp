// Every command of the conduit table, one row each (and the refusals that
// protect the session), through the manager's dispatcher.
#include "conduitfixture.h"

namespace {

// One row of the table. The session is rebuilt before each row, so no row may count on what
// another one did.
struct Case {
    const char* name;
    QString command;
    // A function and not a ready value, because paths and fake settings need the fresh fixture. It
    // runs after SetUp and just before the command is sent, so a row may also use it to put the
    // host into a certain state.
    std::function<Params(ConduitTest&)> params;
    VXResult result;
    // May be null when the result code already says everything; the loop tests for that.
    std::function<void(ConduitTest&)> check;
};

// Makes the fixture's members public, since the lambdas in the table are not members of the
// fixture. They receive a ConduitTest and cast it down, which holds because the loop passes the
// running ConduitProtocolTest itself.
class ConduitProtocolTest : public ConduitTest {
public:
    using ConduitTest::catalog;
    using ConduitTest::conduit;
    using ConduitTest::host;
    using ConduitTest::photo;
    using ConduitTest::replyInt;
    using ConduitTest::replyString;
    using ConduitTest::tmp;
    // Lends the reply without a new reference, so the rows must not release it. It is null when a
    // command produced no reply.
    CFDictionaryRef currentReply() const { return reply; }
};

QString growix() {
    return qsID(kVXKMFPluginIDGrowix);
}

} // namespace

TEST_F(ConduitProtocolTest, EveryCommandOfTheTable) {
    // A row gives the command, its parameters, the expected result and a look at the state
    // afterwards. A command may have several rows, and the check at the end needs at least one for
    // every command the manager knows.
    const QList<Case> cases = {
        {"start with a module that exists: layer operation and the eight edit options", "open_layers_start",
         [](ConduitTest&) {
             return Params{{"kmf_plugin_ID", growix()}, {"host", "Lightroom"}};
         },
         0,
         [](ConduitTest& t) {
             auto& c = static_cast<ConduitProtocolTest&>(t);
             EXPECT_EQ(c.replyInt("layer_operation"), 1);
             // Only the presence of the options is tested, so their defaults may change without
             // breaking this row.
             for (const char* key :
                  {"color_space", "file_type", "bit_depth", "resolution", "resolution_units",
                   "stack_with_original", "use_original_for_single_PSD", "ask_edit_options_every_time"}) {
                 CFStringRef k = CFStringCreateWithCString(nullptr, key, kCFStringEncodingUTF8);
                 EXPECT_TRUE(CFDictionaryContainsKey(c.currentReply(), k)) << key;
                 CFRelease(k);
             }
             EXPECT_TRUE(c.conduit->autoQuit());
         }},
        {"start with an unknown module: no layer operation and a warning", "open_layers_start",
         [](ConduitTest&) {
             // The unknown module is not an error of the request: the result stays 0, and the
             // refusal shows in "layer_operation" and in the host's warning.
             return Params{{"kmf_plugin_ID", QStringLiteral("com.example.none")}};
         },
         0,
         [](ConduitTest& t) {
             auto& c = static_cast<ConduitProtocolTest&>(t);
             EXPECT_EQ(c.replyInt("layer_operation"), 0);
             ASSERT_EQ(c.host.warnings.size(), 1);
             EXPECT_TRUE(c.host.warnings[0].startsWith(QLatin1String("Can not run plugin")));
         }},
        {"browse with a migration: the photo-id map is dropped", "open_layers_as_browse",
         [](ConduitTest&) {
             return Params{{"lrMigration", 1}};
         },
         0,
         [](ConduitTest& t) {
             auto& c = static_cast<ConduitProtocolTest&>(t);
             EXPECT_EQ(c.replyInt("layer_operation"), 0);
             EXPECT_TRUE(c.conduit->migrationInvoked());
             EXPECT_EQ(c.host.migrations, 1);
         }},
        {"open_browse with existing folders hands them to the browse module", "open_browse",
         [](ConduitTest& t) {
             return Params{{"folder", QStringList{static_cast<ConduitProtocolTest&>(t).tmp.path()}},
                           {"host", "lightroom"}};
         },
         0,
         [](ConduitTest& t) {
             auto& c = static_cast<ConduitProtocolTest&>(t);
             // The fake host notes the folders it is given, so one entry means that the single
             // folder was passed on once.
             EXPECT_EQ(c.host.added.size(), 1);
             EXPECT_TRUE(c.conduit->isHostLightroom());
         }},
        {"open_browse refuses a relative folder", "open_browse",
         [](ConduitTest&) {
             // The empty list checked afterwards shows that the refusal comes before the host
             // hears of the folder.
             return Params{{"folder", QStringList{QStringLiteral("photos/2024")}}};
         },
         kVXErrBadArgument,
         [](ConduitTest& t) { EXPECT_TRUE(static_cast<ConduitProtocolTest&>(t).host.added.isEmpty()); }},
        {"load status", "check_load_status", [](ConduitTest&) { return Params{}; }, 0,
         [](ConduitTest& t) {
             // The colon is part of the reply's key.
             EXPECT_EQ(static_cast<ConduitProtocolTest&>(t).replyString("LoadStatus:"),
                       QStringLiteral("Not loading"));
         }},
        {"start while a command of the application's own runs: asked again, nobody warned",
         "open_layers_start",
         [](ConduitTest& t) {
             // Set here because the host is replaced by a fresh one before each row; this is the
             // last moment before the command is sent.
             static_cast<ConduitProtocolTest&>(t).host.busy = true;
             return Params{{"kmf_plugin_ID", growix()}};
         },
         0,
         [](ConduitTest& t) {
             auto& c = static_cast<ConduitProtocolTest&>(t);
             EXPECT_EQ(c.replyInt("layer_operation"), 0);
             // "app_busy" is what tells the peer to ask again. It sets this answer apart from a
             // real refusal, which also has a "layer_operation" of 0 but warns the user.
             EXPECT_EQ(c.replyInt("app_busy"), 1);
             EXPECT_TRUE(c.host.warnings.isEmpty());
         }},
        {"a module in use or a dialog open: refused with the warning", "open_layers_start",
         [](ConduitTest& t) {
             static_cast<ConduitProtocolTest&>(t).host.modal = true;
             return Params{{"kmf_plugin_ID", growix()}};
         },
         0,
         [](ConduitTest& t) {
             auto& c = static_cast<ConduitProtocolTest&>(t);
             EXPECT_EQ(c.replyInt("layer_operation"), 0);
             // -999 is what the fixture's helper gives for a key that is not in the reply, so this
             // tests for absence and not for a value.
             EXPECT_EQ(c.replyInt("app_busy"), -999) << "no busy mark";
             ASSERT_EQ(c.host.warnings.size(), 1);
             EXPECT_TRUE(c.host.warnings[0].startsWith(QLatin1String("Plugin in use")));
         }},
        {"conduit status while busy: not ready to run", "check_conduit_status",
         [](ConduitTest& t) {
             static_cast<ConduitProtocolTest&>(t).host.busy = true;
             return Params{};
         },
         0,
         [](ConduitTest& t) {
             // The command itself succeeds even when the application is busy; only the reply says
             // that it cannot run yet.
             EXPECT_EQ(static_cast<ConduitProtocolTest&>(t).replyInt("app_ready_to_run"), 0);
         }},
        {"conduit status while idle", "check_conduit_status", [](ConduitTest&) { return Params{}; }, 0,
         [](ConduitTest& t) {
             auto& c = static_cast<ConduitProtocolTest&>(t);
             EXPECT_EQ(c.replyInt("conduit_status"), 0);
             EXPECT_EQ(c.replyInt("app_ready_to_run"), 1);
         }},
        {"send_meta without a body does nothing and succeeds", "send_meta",
         [](ConduitTest& t) {
             return Params{{"path", static_cast<ConduitProtocolTest&>(t).photo(QStringLiteral("m.png"))}};
         },
         0,
         [](ConduitTest& t) {
             // The photo exists, so the missing body is the only reason that nothing reached the
             // catalog.
             EXPECT_TRUE(static_cast<ConduitProtocolTest&>(t).catalog.metafiles.isEmpty());
         }},
        {"send_collection without a body is refused", "send_collection",
         [](ConduitTest&) {
             // Unlike "send_meta", a collection has its photos in the body and means nothing
             // without one, so this is an error and not a quiet success.
             return Params{{"collectionName", "Trip"}};
         },
         kVXErrBadMessage, nullptr},
        {"cancel outside an export run ends the module session and marks quit-pending", "cancel",
         [](ConduitTest&) { return Params{}; }, 0,
         [](ConduitTest& t) { EXPECT_TRUE(static_cast<ConduitProtocolTest&>(t).conduit->quitPending()); }},
        {"file save info: the edit options' file type", "file_save_info",
         [](ConduitTest&) { return Params{}; }, 0,
         [](ConduitTest& t) { EXPECT_EQ(static_cast<ConduitProtocolTest&>(t).replyInt("file_type"), 4); }},
        {"open_as_layers refuses a photo that does not exist", "open_as_layers",
         [](ConduitTest& t) {
             // The status stays 0 after the refusal, so the missing photo is found before a run
             // begins.
             return Params{
                 {"path", QStringList{static_cast<ConduitProtocolTest&>(t).tmp.filePath("none.png")}}};
         },
         kVXErrBadArgument,
         [](ConduitTest& t) { EXPECT_EQ(static_cast<ConduitProtocolTest&>(t).conduit->status(), 0); }},
        {"edit_single_image refuses a relative output path", "edit_single_image",
         [](ConduitTest& t) {
             // The photo is a real one, so the refusal can only come from the relative output
             // path.
             return Params{
                 {"path", QStringList{static_cast<ConduitProtocolTest&>(t).photo(QStringLiteral("e.png"))}},
                 {"writePath", QStringList{QStringLiteral("out/e.tif")}}};
         },
         kVXErrBadArgument,
         [](ConduitTest& t) { EXPECT_FALSE(static_cast<ConduitProtocolTest&>(t).conduit->isProcessing()); }},
        {"edit_single_image refuses an output folder that does not exist", "edit_single_image",
         [](ConduitTest& t) {
             auto& c = static_cast<ConduitProtocolTest&>(t);
             // The folder "missing" is never created. The path is absolute, which separates this
             // row from the one before it.
             return Params{{"path", QStringList{c.photo(QStringLiteral("f.png"))}},
                           {"writePath", QStringList{c.tmp.filePath("missing/f.tif")}}};
         },
         kVXErrBadArgument, nullptr},
        {"edit_single_image refuses a save path that is not absolute", "edit_single_image",
         [](ConduitTest& t) {
             // "savePath" is a single string, while "path" and "writePath" are lists with an entry
             // for each photo.
             return Params{
                 {"path", QStringList{static_cast<ConduitProtocolTest&>(t).photo(QStringLiteral("g.png"))}},
                 {"savePath", QStringLiteral("../elsewhere")}};
         },
         kVXErrBadArgument, nullptr},
        {"pause on the first photo starts a run", "run_batch_pause_on_first_photo",
         [](ConduitTest& t) {
             return Params{
                 {"path", QStringList{static_cast<ConduitProtocolTest&>(t).photo(QStringLiteral("p.png"))}},
                 {"kmf_plugin_ID", growix()}};
         },
         0,
         [](ConduitTest& t) {
             auto& c = static_cast<ConduitProtocolTest&>(t);
             // Status 3 is the state of a run in progress; it is already set when the command
             // returns, before any event loop has turned.
             EXPECT_EQ(c.conduit->status(), 3);
             EXPECT_TRUE(c.conduit->isProcessing());
             EXPECT_EQ(c.conduit->personality(), growix());
         }},
        {"pause on every photo starts a run", "run_batch_pause_on_every_photo",
         [](ConduitTest& t) {
             return Params{
                 {"path", QStringList{static_cast<ConduitProtocolTest&>(t).photo(QStringLiteral("q.png"))}},
                 {"kmf_plugin_ID", growix()}};
         },
         0, [](ConduitTest& t) { EXPECT_EQ(static_cast<ConduitProtocolTest&>(t).conduit->status(), 3); }},
        {"automatic face settings start a run", "run_batch_use_aiauto_for_all_found_faces",
         [](ConduitTest& t) {
             // No module id is given here, in contrast to the two pause commands, and the run
             // starts all the same.
             return Params{
                 {"path", QStringList{static_cast<ConduitProtocolTest&>(t).photo(QStringLiteral("r.png"))}}};
         },
         0, [](ConduitTest& t) { EXPECT_EQ(static_cast<ConduitProtocolTest&>(t).conduit->status(), 3); }},
        {"result paths of no run: an empty array", "get_result_paths", [](ConduitTest&) { return Params{}; },
         0,
         [](ConduitTest& t) {
             CFArrayRef paths =
                 VXLinkDictGetArray(static_cast<ConduitProtocolTest&>(t).currentReply(), "result_paths");
             // An empty result is still an array in the reply. The assertion has to stop the check
             // here, because CFArrayGetCount must not be called with null.
             ASSERT_NE(paths, nullptr);
             EXPECT_EQ(CFArrayGetCount(paths), 0);
         }},
        {"auto-quit state 2 turns auto-quit off", "set_auto_quit",
         [](ConduitTest&) {
             // The flag goes from on to off: the first row shows that "open_layers_start" leaves
             // auto-quit on, and state 2 clears it.
             return Params{{"auto_quit_state", 2}};
         },
         0, [](ConduitTest& t) { EXPECT_FALSE(static_cast<ConduitProtocolTest&>(t).conduit->autoQuit()); }},
        {"quit", "quit", [](ConduitTest&) { return Params{}; }, 0,
         [](ConduitTest& t) { EXPECT_EQ(static_cast<ConduitProtocolTest&>(t).host.quits, 1); }},
        {"an unknown command: 1005 logged, an empty reply", "bogus", [](ConduitTest&) { return Params{}; },
         kVXErrBadArgument,
         [](ConduitTest& t) { EXPECT_EQ(static_cast<ConduitProtocolTest&>(t).currentReply(), nullptr); }},
    };

    // Collects the commands that were really sent, for the comparison with the manager's own list
    // after the loop.
    QSet<QString> covered;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row starts from a fresh session.
        TearDown();
        // The fakes are replaced between TearDown and SetUp, when no session uses them. They are
        // assigned in place, so their addresses stay the same, and counts and flags from the last
        // row are gone.
        host = FakeConduitHost();
        catalog = FakeConduitCatalog();
        SetUp();
        EXPECT_EQ(send(c.command, c.params(*this)), c.result);
        // A refused command still answers, with its error under "result". The unknown command is
        // left out because it has no reply to look into.
        if (c.result && c.command != QLatin1String("bogus")) {
            EXPECT_EQ(replyInt("result"), c.result);
        }
        if (c.check) c.check(*this);
        covered.insert(c.command);
    }
    // A command added to the manager's table fails here until it gets a row. The comparison goes
    // one way only, so the extra name "bogus" does no harm.
    for (const QString& command : SXConduitMgr::commandNames())
        EXPECT_TRUE(covered.contains(command)) << command.toStdString();
}

TEST_F(ConduitTest, StatusNeedsTheCatalogAndReportsADoneRunOnce) {
    catalog.present = false;
    // The missing catalog is an error for this command, while "send_meta" succeeds without one.
    EXPECT_EQ(send(QStringLiteral("check_conduit_status")), kVXErrCatalogUnavailable);
    catalog.present = true;
    // A run whose wizard fails to start still completes: status 4 once,
    // then 0.
    ASSERT_EQ(
        send(QStringLiteral("edit_single_image"),
             {{"path", QStringList{photo(QStringLiteral("a.png"))}}, {"kmf_plugin_ID", "com.example.none"}}),
        0);
    // The run ends from the event loop and not inside the send, so the test has to let events
    // pass. Reading status() directly does not use up the 4; the command below does.
    ASSERT_TRUE(spinUntil([&] { return conduit->status() == 4; }));
    EXPECT_FALSE(wizard->active());
    ASSERT_EQ(send(QStringLiteral("check_conduit_status")), 0);
    EXPECT_EQ(replyInt("conduit_status"), 4);
    // The first answer reported the finished run and put the status back, so a peer that keeps
    // asking sees the end of a run exactly once.
    ASSERT_EQ(send(QStringLiteral("check_conduit_status")), 0);
    EXPECT_EQ(replyInt("conduit_status"), 0);
}

TEST_F(ConduitTest, OptionsOfARunRequest) {
    // A bit depth no file can have is refused before the session changes.
    EXPECT_EQ(send(QStringLiteral("run_batch_pause_on_every_photo"),
                   {{"path", QStringList{photo(QStringLiteral("b.png"))}},
                    {"host", "lightroom"},
                    {"format", "TIFF"},
                    {"bit_depth", 12}}),
              kVXErrBadArgument);
    // The host and a valid format came with the same request, yet no run has started: the options
    // are checked first.
    EXPECT_FALSE(conduit->isProcessing());
    // The catalog application's request replaces its settings; "ORIGINAL"
    // is not a name the options know and gives PSD.
    ASSERT_EQ(send(QStringLiteral("run_batch_pause_on_every_photo"),
                   {{"path", QStringList{photo(QStringLiteral("a.png"))}},
                    {"host", "lightroom"},
                    {"format", "ORIGINAL"},
                    {"color_space", "ProPhotoRGB"},
                    {"bit_depth", 8},
                    {"resolution_units", "cm"},
                    {"resolution", "118.5"}}),
              0);
    // A reference to the manager's own options, so the later look at the file type after the
    // second request sees the present state and not a copy.
    const SXConduitFileOptions& o = conduit->fileOptions();
    // The same number that "file_save_info" reports for the default options; here it is the PSD
    // that an unknown format name falls back to.
    EXPECT_EQ(o.mFileType, 4);
    EXPECT_EQ(o.mBitDepth, 8);
    EXPECT_EQ(o.mResolutionUnits, 2);
    // The resolution was sent as text, so this also covers its conversion to a number with a
    // fraction.
    EXPECT_DOUBLE_EQ(o.mResolution, 118.5);
    EXPECT_EQ(VXColorProfileGetStandard(o.colorProfile()), kVXColorProfileProPhoto);
    // The wizard got the options of this request as well, not only the manager.
    EXPECT_EQ(wizard->fileOptions.mBitDepth, 8);
    EXPECT_EQ(wizard->hostKind, 2u);
    // The plug-in manager sees a catalog application's run.
    EXPECT_TRUE(runState->conduitRunActive());
    EXPECT_EQ(runState->conduitHost(), kKMFConduitHostLightroom);

    // A second run while this one holds the module is refused and leaves
    // the first one as it was.
    ASSERT_TRUE(spinUntil([&] { return wizard->active(); }));
    EXPECT_EQ(
        send(QStringLiteral("edit_single_image"), {{"path", QStringList{photo(QStringLiteral("c.png"))}},
                                                   {"host", "lightroom"},
                                                   {"format", "JPEG"}}),
        kVXErrBadArgument);
    // The refused request asked for JPEG; the file type of the running one must not have changed
    // to it.
    EXPECT_EQ(conduit->fileOptions().mFileType, 4);
    EXPECT_EQ(wizard->mode(), 5u);
    EXPECT_EQ(conduit->status(), 3);
}

TEST_F(ConduitTest, WritePathsAreUsedOnlyWhenTheyMatchThePhotos) {
    const QString a = photo(QStringLiteral("a.png")), b = photo(QStringLiteral("b.png"));
    // Stands in for the real saving and notes each save as "photo -> target", so the test can see
    // the chosen paths without files being written.
    RecordingSaver saver;
    wizard->setSaver(&saver);
    ASSERT_EQ(send(QStringLiteral("run_batch_pause_on_every_photo"),
                   {{"path", QStringList{a, b}},
                    {"writePath", QStringList{tmp.filePath("a-out.tif")}},
                    {"kmf_plugin_ID", qsID(kVXKMFPluginIDGrowix)}}),
              0);
    // Each photo gets a module session of its own. The first must be open before it can be ended,
    // and ending it with Apply is what leads to the save and to the next photo.
    ASSERT_TRUE(spinUntil([&] { return mgr->currentPluginID() == qsID(kVXKMFPluginIDGrowix); }));
    mgr->endEditSession(kKMFExitApply, false);
    // The module has the same id for both photos, so the id alone says little; the open document
    // is asked for too before the second session is ended.
    ASSERT_TRUE(spinUntil(
        [&] { return mgr->currentPluginID() == qsID(kVXKMFPluginIDGrowix) && docs.docCount() > 0; }));
    mgr->endEditSession(kKMFExitApply, false);
    ASSERT_TRUE(spinUntil([&] { return conduit->status() == 4; }));
    // One write path for two photos: neither gets an output path, so both
    // are saved with their own properties beside their photos under names
    // of their own, never over the photos.
    ASSERT_EQ(saver.saves.size(), 2);
    // Neither "a-out.tif" nor "a.png" is used: the single write path is dropped even for the first
    // photo, and the "-1" keeps the result apart from the original.
    EXPECT_EQ(saver.saves[0], QStringLiteral("a.png -> ") + tmp.filePath("a-1.png"));
    EXPECT_EQ(saver.saves[1], QStringLiteral("b.png -> ") + tmp.filePath("b-1.png"));
}
