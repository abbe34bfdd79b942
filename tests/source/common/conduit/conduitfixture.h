/*
 * Builds the whole conduit stack afresh for each test and takes it down again. SetUp starts the
 * module manager on its home module, then creates the wizard, the conduit manager and the run
 * state, since the later ones are given pointers to the earlier. A test makes photos, passes a
 * command to send, which calls the conduit manager directly without a server, and reads the kept
 * reply by key. Dialogs are answered automatically and their titles noted.
 */
#pragma once
// A conduit manager, a plug-in wizard and a module plug-in manager with
// browse (home) and resize test modules, wired to the fakes; photos are
// real PNG files in a temporary folder.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMap>
#include <QTemporaryDir>
#include <QVariant>

#include <functional>
#include <memory>

#include "conduitfakes.h"
#include "sxconduitmgr.h"
#include "sxconduitrunstate.h"
#include "sxpluginwizard.h"
#include "vx/corefoundation/CoreFoundation.h"
#include "vx/ipc/VXLink.h"
#include "vx/moduleframework/KMFPreset.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vx/widgets/TessolToolbar.h"

#include "qt_pump.h"

// A module that hands back a preset with settings and extended settings
// when it is left, as an edited module does.
class PresetModule : public TestModule {
public:
    using TestModule::TestModule;
    // The preset is put into the run before the base class activates. The counter is raised first,
    // so the settings read "resize-settings-1", then "resize-settings-2", and a test can tell
    // which run they came from.
    int activate(KMFRunInfo& run) override {
        // Each run of the module hands back settings of its own.
        auto* preset = new KMFPreset(QByteArray("resize-settings-") + QByteArray::number(++activations));
        preset->setExtendedData(QByteArray("<plist/>"));
        run.setPreset(preset);
        // Drops the reference held since the creation; the pointer is not used after this.
        preset->Release();
        return TestModule::activate(run);
    }
    int activations = 0;
};

using Params = QMap<QString, QVariant>; // QString, QStringList or int values

class ConduitTest : public ::testing::Test {
protected:
    // A failed ASSERT leaves SetUp at once, and GoogleTest then skips the test body but still
    // calls TearDown, which must cope with members that are still null.
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        KMFPluginInfo b =
            moduleInfo(qsID(kVXKMFPluginIDBrowse), QStringLiteral("Browse"), QStringLiteral("Browse"));
        // Marks the module that switchToHomePlugin below is to open.
        b.setHome(true);
        browse = std::make_unique<TestModule>(b);
        KMFPluginInfo r =
            moduleInfo(qsID(kVXKMFPluginIDGrowix), QStringLiteral("Resize"), QStringLiteral("Resize"));
        r.setRequiresPhoto(true);
        r.setSupportApply(true);
        resize = std::make_unique<PresetModule>(r);
        // The factories return pointers to modules that the fixture owns, and they capture this.
        // They are registered before the manager starts its plug-ins and have to be cleared before
        // the fixture goes away.
        SXPluginMgr::registerBuiltInModule(qsID(kVXKMFPluginIDBrowse), [this] { return browse.get(); });
        SXPluginMgr::registerBuiltInModule(qsID(kVXKMFPluginIDGrowix), [this] { return resize.get(); });

        toolbar = std::make_unique<TessolVToolbar>();
        mgr = std::make_unique<SXPluginMgr>();
        mgr->setWindow(&window);
        mgr->setDocs(&docs);
        docs.returnID = qsID(kVXKMFPluginIDBrowse);
        mgr->initializeServices();
        mgr->initializePlugins();
        ASSERT_EQ(mgr->startupPlugins(&kmfHost, toolbar.get()), kVXNoErr);
        ASSERT_EQ(mgr->switchToHomePlugin(), kVXNoErr);

        wizard = std::make_unique<SXPluginWizard>();
        wizard->setPluginMgr(mgr.get());
        wizard->setCatalog(&catalog);
        wizard->setBatch(&batch);
        conduit = std::make_unique<SXConduitMgr>();
        conduit->setPluginMgr(mgr.get());
        conduit->setWizard(wizard.get());
        conduit->setHost(&host);
        conduit->setCatalog(&catalog);
        conduit->setAlbums(&albums);
        conduit->setMigrationCache(&cache);
        // The plug-in manager asks the conduit's run state, chained to the
        // plug-in tests' one for the other questions.
        runState = std::make_unique<SXConduitRunState>(&testRunState, conduit.get());
        mgr->setRunState(runState.get());
        // Answers dialogs raised through the seam with Ok, so that no test waits for a user. The
        // lambda writes into this fixture and is therefore removed in TearDown.
        TessolDialogSeam::setResponder([this](const TessolDialogRequest& r) {
            dialogs << r.title;
            return int(QMessageBox::Ok);
        });
    }

    void TearDown() override {
        // The manager holds a plain pointer to the run state, which in turn points at the conduit
        // manager. It is unhooked first, and the objects then go in reverse order of creation.
        if (mgr) mgr->setRunState(nullptr);
        runState.reset();
        conduit.reset();
        wizard.reset();
        mgr.reset();
        TessolDialogSeam::setResponder({});
        // Registration is static and outlasts the fixture; an empty function replaces the one that
        // captured it.
        for (const QString& id : {qsID(kVXKMFPluginIDBrowse), qsID(kVXKMFPluginIDGrowix)})
            SXPluginMgr::registerBuiltInModule(id, {});
    }

    // The type decides the format, not the name: "a.png" with a TIFF type holds TIFF data. The
    // path is returned even if writing failed, with the failure already reported.
    QString photo(const QString& name, int32_t type = kVXImageFormatPNG) {
        const QString path = tmp.filePath(name);
        EXPECT_TRUE(writeTestPhoto(path, type)) << path.toStdString();
        return path;
    }

    // The caller owns the request returned. The value's QVariant type decides how it is sent: a
    // string list becomes an array, 8 an integer, and "200" a string. Being static, it uses no
    // fixture state and can be called from a client thread.
    static VXHttpMessageRef makeRequest(const QString& command, const Params& params) {
        CFStringRef cmd = VXQtCreateCFString(command);
        VXHttpMessageRef request = VXHttpMessageCreateRequest(CFSTR("layers"), cmd);
        CFRelease(cmd);
        for (auto it = params.begin(); it != params.end(); ++it) {
            const QByteArray key = it.key().toUtf8();
            if (it.value().type() == QVariant::StringList) {
                CFMutableArrayRef array = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
                for (const QString& s : it.value().toStringList()) {
                    CFStringRef item = VXQtCreateCFString(s);
                    CFArrayAppendValue(array, item);
                    // The array has retained the string, so the local reference can go.
                    CFRelease(item);
                }
                VXHttpMessageAddParams(request, key.constData(), array);
                CFRelease(array);
            } else if (it.value().type() == QVariant::Int) {
                VXHttpMessageAddParamInt(request, key.constData(), it.value().toInt());
            } else {
                CFStringRef value = VXQtCreateCFString(it.value().toString());
                VXHttpMessageAddParamString(request, key.constData(), value);
                CFRelease(value);
            }
        }
        return request;
    }

    // Runs one command; the reply dictionary is kept in `reply` (null when
    // the reply had none).
    VXResult send(const QString& command, const Params& params = {}, CFDictionaryRef body = nullptr) {
        VXHttpMessageRef request = makeRequest(command, params);
        if (body) VXHttpMessageSetContent(request, body);
        VXHttpMessageRef response = VXHttpMessageCreateResponse();
        const VXResult err = conduit->handleRequest(request, response);
        // The previous reply is dropped whether or not this request succeeded, so reply does not
        // show an older answer.
        if (reply) CFRelease(reply);
        reply = VXHttpMessageGetContent(response);
        // The content belongs to the response, which is released just below; without this retain,
        // reply would be left dangling.
        if (reply) CFRetain(reply);
        VXHttpMessageRelease(request);
        VXHttpMessageRelease(response);
        return err;
    }
    // The fallback covers both a missing reply and a missing key, so -999 in a failed check points
    // to an absent value.
    int32_t replyInt(const char* key, int32_t fallback = -999) const {
        return reply ? VXLinkDictGetInt(reply, key, fallback) : fallback;
    }
    QString replyString(const char* key) const {
        CFStringRef s = reply ? VXLinkDictGetString(reply, key) : nullptr;
        return s ? VXQtStringFromCF(s) : QString();
    }

    // Turns the event loop until the condition holds (or 10 s pass).
    static bool spinUntil(const std::function<bool()>& done, int ms = 10000) {
        return scalora_test::pumpUntil(done, ms);
    }

    ~ConduitTest() override {
        if (reply) CFRelease(reply);
    }

    QTemporaryDir tmp;
    // Members are destroyed in reverse order of declaration, so the modules outlive the manager
    // that was handed plain pointers to them.
    std::unique_ptr<TestModule> browse, resize;
    TestHost kmfHost;
    TestWindow window;
    TestDocs docs;
    TestRunState testRunState;
    std::unique_ptr<SXConduitRunState> runState;
    std::unique_ptr<TessolToolbar> toolbar;
    std::unique_ptr<SXPluginMgr> mgr;
    std::unique_ptr<SXPluginWizard> wizard;
    std::unique_ptr<SXConduitMgr> conduit;
    FakeConduitHost host;
    FakeConduitCatalog catalog;
    FileOptionsBatch batch;
    FakeAlbums albums;
    FakeMigrationCache cache;
    QStringList dialogs;
    // Holds a reference of its own, replaced by the next send and released in the destructor.
    CFDictionaryRef reply = nullptr;
};
