// The layers panel's panes over a document of 50 layers (the edit module's
// list, with its pane list shown):
//  - the first show: the controller bound and its 50 panes made and put in
//    the list;
//  - one layer added: the panes follow (one pane made and put in place);
//  - every pane made again, as a panel that rebuilds its list on each
//    change would (all released, all made and put in the list);
// "follow / rebuild" is the second over the third (each change of a layer
// costs that much of a full rebuild). Medians of --runs runs (default 15),
// the load average beside them. Runs with the offscreen platform.
#include <QApplication>
#include <QFile>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

#include "benchstats.h"
#include "vx/framework/VXCoreStackDocCtrlr.h"
#include "vx/framework/VXCoreStackLayerCmd.h"
#include "vx/widgets/TessolPanes.h"
#include "vxcorestackpanelayerctrlr.h"

namespace {

constexpr int kLayers = 50;

// Module commands that only answer.
class Commands : public IVXCoreStackLayerCommands {
public:
    VXCoreStackDocCtrlr* doc = nullptr;
    VXCoreStackDocCtrlr* layersDocCtrlr() override { return doc; }
    bool canAddLayer() override { return true; }
    bool canDuplicateLayer() override { return true; }
    bool canDeleteLayer() override { return true; }
    bool canMergeLayer() override { return true; }
    bool canAddColorFillLayer() override { return true; }
    VXResult duplicateLayer() override { return kVXNoErr; }
    VXResult deleteLayer(VXCoreStackLayer*) override { return kVXNoErr; }
    VXResult addColorFillLayer() override { return kVXNoErr; }
    VXResult mergeLayer() override { return kVXNoErr; }
    VXResult setLayerProperties(VXCoreStackLayer* layer, const VXCoreStackLayerProperties& p, bool) override {
        p.applyTo(layer);
        return kVXNoErr;
    }
    VXResult selectLayer(VXCoreStackLayer* layer) override {
        doc->setTargetLayer(layer);
        return kVXNoErr;
    }
};

QString loadAverage() {
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("?");
    return QString::fromLatin1(f.readAll()).section(QLatin1Char(' '), 0, 0);
}

} // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = benchstats::argValue(argc, argv, "--runs", 15);

    auto* doc = new VXCoreStackDocCtrlr;
    for (int i = 0; i < kLayers; ++i) {
        auto* layer = new VXCoreStackLayer;
        layer->setName(QStringLiteral("Layer %1").arg(i));
        doc->insertLayerAtIndex(layer, -1);
        layer->Release();
    }
    doc->setTargetLayer(doc->layerAtIndex(kLayers - 1));
    Commands commands;
    commands.doc = doc;
    QWidget host;
    host.resize(260, 800);
    auto* list = new TessolPanes(&host);
    list->setPanesSelectable(true);
    host.show();

    // The first show, a fresh controller each run.
    const double first = benchstats::medianTime(runs, [&] {
        VXCoreStackPaneLayerCtrlr ctrlr;
        ctrlr.setPanes(list);
        ctrlr.setActive(true);
        ctrlr.bind(&commands);
        ctrlr.attachLayerPanes();
        QCoreApplication::processEvents();
    });
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    VXCoreStackPaneLayerCtrlr ctrlr;
    ctrlr.setPanes(list);
    ctrlr.setActive(true);
    ctrlr.bind(&commands);
    ctrlr.attachLayerPanes();
    // One layer added in the middle, taken out again untimed.
    std::vector<double> follow;
    for (int i = 0; i < runs; ++i) {
        auto* layer = new VXCoreStackLayer;
        layer->setName(QStringLiteral("Added"));
        doc->insertLayerAtIndex(layer, kLayers / 2);
        const double start = benchstats::now();
        ctrlr.refreshLayers();
        QCoreApplication::processEvents();
        follow.push_back(benchstats::now() - start);
        doc->removeLayer(layer);
        layer->Release();
        ctrlr.refreshLayers();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Every pane made again.
    const double rebuild = benchstats::medianTime(runs, [&] {
        ctrlr.releaseLayerPanes();
        ctrlr.refreshLayers();
        ctrlr.attachLayerPanes();
        QCoreApplication::processEvents();
    });
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const double followMedian = benchstats::median(follow);
    std::printf("layer panes, %d layers, medians of %d runs, load %s\n", kLayers, runs,
                qPrintable(loadAverage()));
    std::printf("  first show          %8.2f ms\n", first * 1e3);
    std::printf("  one layer added     %8.2f ms\n", followMedian * 1e3);
    std::printf("  all panes again     %8.2f ms\n", rebuild * 1e3);
    std::printf("  follow / rebuild    %8.3f\n", rebuild > 0 ? followMedian / rebuild : 0.0);
    ctrlr.releaseLayerPanes();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    doc->Release();
    return 0;
}
