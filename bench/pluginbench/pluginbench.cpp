// Module switches: the latency of switching between two modules (browse and
// resize stand-ins that do no work of their own), without photos, with one
// photo handed over (opened by a document manager stand-in that decodes
// nothing), and from a module button's key. What is measured is the
// manager's own path: the checks, leaving and entering, the run
// description (with the resize module's settings store) and the button
// updates. Runs in a temporary HOME with the offscreen platform.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>
#include <vector>

#include "SXDocEditOptions.h"
#include "sxpluginmgr.h"
#include "vx/corefoundation/CoreFoundation.h"
#include "vx/framework/VXPhotoLocation.h"
#include "vx/moduleframework/KMFPluginIDs.h"
#include "vx/moduleframework/KMFPluginInterface.h"
#include "vx/moduleframework/KMFSettings.h"
#include "vx/widgets/TessolToolbar.h"

namespace {

QString id(CFStringRef text) {
    return VXQtStringFromCF(text);
}

class IdleModule : public KMFPluginInterface {
public:
    explicit IdleModule(const KMFPluginInfo& info) : mInfo(info) {}
    int pluginInfo(KMFPluginInfo& info) override {
        info = mInfo;
        return 0;
    }
    int startup(KMFHost*, KMFSettings* settings) override {
        delete settings;
        return 0;
    }

private:
    KMFPluginInfo mInfo;
};

class PlainDoc : public SXPluginDoc {
public:
    explicit PlainDoc(const VXQtPath& p) : mPath(p) {}
    QString returnPluginID() const override { return id(kVXKMFPluginIDBrowse); }
    bool closeOnLeave() const override { return false; }
    void setCloseOnLeave(bool) override {}
    VXQtPath path() const override { return mPath; }
    VXQtPath openedPath() const override { return mPath; }
    void setOpenedPath(const VXQtPath&) override {}

private:
    VXQtPath mPath;
};

// Opens a photo as a document without reading it.
class PlainDocs : public SXPluginDocs {
public:
    SXPluginDoc* targetDocument() override { return mDoc.get(); }
    int loadDocs(SXOpenInfo& request) override {
        mDoc = std::make_unique<PlainDoc>(request.photos.first().location->path());
        return 1;
    }
    bool saveTargetDocIfNeeded(int) override {
        mDoc.reset();
        return true;
    }

private:
    std::unique_ptr<PlainDoc> mDoc;
};

struct Bench {
    Bench() {
        KMFPluginInfo b;
        b.setPluginID(id(kVXKMFPluginIDBrowse));
        b.setDisplayName(QStringLiteral("Browse"));
        b.setModuleButtonName(QStringLiteral("Browse"));
        b.setHome(true);
        KMFPluginInfo r;
        r.setPluginID(id(kVXKMFPluginIDGrowix));
        r.setDisplayName(QStringLiteral("Resize"));
        r.setModuleButtonName(QStringLiteral("Resize"));
        r.setRequiresPhoto(true);
        r.addPersonality(KMFPluginPersonality(r.pluginID(), r.pluginID() + QStringLiteral(".resize")));
        browse = std::make_unique<IdleModule>(b);
        resize = std::make_unique<IdleModule>(r);
        SXPluginMgr::registerBuiltInModule(b.pluginID(), [this] { return browse.get(); });
        SXPluginMgr::registerBuiltInModule(r.pluginID(), [this] { return resize.get(); });
        mgr = std::make_unique<SXPluginMgr>();
        mgr->setDocs(&docs);
        mgr->initializeServices();
        mgr->initializePlugins();
        mgr->startupPlugins(nullptr, &toolbar);
        SXPluginSwitchInfo home(b.pluginID());
        mgr->switchToPlugin(home);
    }
    ~Bench() {
        mgr.reset();
        SXPluginMgr::registerBuiltInModule(id(kVXKMFPluginIDBrowse), {});
        SXPluginMgr::registerBuiltInModule(id(kVXKMFPluginIDGrowix), {});
    }

    std::unique_ptr<IdleModule> browse, resize;
    PlainDocs docs;
    TessolVToolbar toolbar;
    std::unique_ptr<SXPluginMgr> mgr;
};

void BM_SwitchWithoutPhotos(benchmark::State& state) {
    Bench b;
    SXPluginSwitchInfo toResize(id(kVXKMFPluginIDGrowix)), toBrowse(id(kVXKMFPluginIDBrowse));
    for (auto _ : state) {
        b.mgr->switchToPlugin(toResize);
        b.mgr->switchToPlugin(toBrowse);
    }
    state.counters["switches"] = benchmark::Counter(2.0 * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SwitchWithoutPhotos)->Unit(benchmark::kMicrosecond);

void BM_SwitchWithOnePhoto(benchmark::State& state) {
    Bench b;
    VXPhotoLocation* photo =
        VXPhotoLocation::createWithPath(VXQtPath(QStringLiteral("/photos/IMG_0001.CR2")));
    for (auto _ : state) {
        SXPluginSwitchInfo toResize(id(kVXKMFPluginIDGrowix));
        toResize.addPhotoLocation(photo, false, false);
        b.mgr->switchToPlugin(toResize);
        b.mgr->endEditSession(kKMFExitCancel, false); // back to browse, the document closed
    }
    photo->Release();
    state.counters["switches"] = benchmark::Counter(2.0 * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SwitchWithOnePhoto)->Unit(benchmark::kMicrosecond);

// The button path: the key a module button maps to, through the slot its
// click reaches (the resize button itself stays disabled without a photo).
void BM_SwitchFromButtonKeys(benchmark::State& state) {
    Bench b;
    const QString resizeKey = id(kVXKMFPluginIDGrowix), browseKey = id(kVXKMFPluginIDBrowse);
    for (auto _ : state) {
        b.mgr->switchToPluginSlot(resizeKey);
        b.mgr->switchToPluginSlot(browseKey);
    }
    state.counters["switches"] = benchmark::Counter(2.0 * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SwitchFromButtonKeys)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    QTemporaryDir home;
    for (const char* var : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
        const QByteArray dir = (home.path() + QLatin1Char('/') + QString::fromLatin1(var)).toUtf8();
        QDir().mkpath(QString::fromUtf8(dir));
        ::setenv(var, dir.constData(), 1);
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
