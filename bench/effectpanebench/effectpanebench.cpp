// The effect panes on an edit stack:
//  - set-up (construction, binding, first refresh) of every effect pane,
//    and of the film-grain pane as the reference: the "ratio" counter of
//    each is its time over the film-grain pane's;
//  - Black & White's refresh (it runs on every drag step);
//  - a 1,000-step drag of the vignette's centre: time per step, one entry;
//  - filling the toner list (30 entries with swatches) and the antique list;
//  - an antique hover (write the entry, render the fitted view) on a
//    24-megapixel photo, against a render of the same view: "ratio";
//  - a 200-step drag of a mixer slider: time per step, one undo entry;
//  - a blur type switch up to the redrawn fitted preview;
//  - the tone enhancer's Auto press and a step of a curve drag, each up to
//    the redrawn fitted view of a 24-megapixel photo, against a render of
//    the same view: "ratio";
//  - a texture list of 2,000 textures filled by a category choice, and
//    changed extras reaching ten open texture panes;
//  - a 500-event target-brightness drag of Black & White: time per step,
//    one entry;
//  - the curves pane's styles menu filled with 200 user styles;
//  - one step of a curve drag of the curves pane up to the redrawn fitted
//    view of a 24-megapixel photo, against a render of the same view;
//  - a border list of 2,000 borders filled by a category choice, and
//    changed extras reaching ten open border panes;
//  - set-up of the skin-retouching, sky and portrait panes (the sky pane
//    with a sky list, the portrait pane on a placed face), the portrait
//    pane's refresh (it runs on every face feature added);
//  - a sky previewed from the open list once its wait is over, up to the
//    redrawn fitted view of a 24-megapixel landscape, against the bare
//    redraw of the same view with its sky: "ratio".
// Runs with the offscreen platform.
#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QUuid>
#include <QImage>
#include <QTemporaryDir>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>

#include "vx/framework/PCModel.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/framework/VXNDService.h"
#include "vx/framework/VXCoreImage.h"
#include "vx/framework/VXCoreStackParams.h"
#include "vx/imaging/VXImage.h"
#include "vx/imaging/VXImagingTypes.h"
#include "vx/moduleframework/KMFAssetMgr.h"
#include "vx/moduleframework/KMFUndoStack.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolCurvesWidget.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vx/widgets/TessolMenus.h"
#include "vx/widgets/TessolSliders.h"
#include "vxcorestackpaneantique.h"
#include "vxcorestackpanebleachbypass.h"
#include "vxcorestackpaneblackandwhite.h"
#include "vxcorestackpaneblur.h"
#include "vxcorestackpanechannelmixer.h"
#include "vxcorestackpanecolorbalance.h"
#include "vxcorestackpanefilmgrain.h"
#include "vxcorestackpanelensblur.h"
#include "vxcorestackpanelensflare.h"
#include "vxcorestackpanenoisereduction.h"
#include "vxcorestackpanephotofilter.h"
#include "vxcorestackpanereplacecolor.h"
#include "vxcorestackpanesplittone.h"
#include "vxcorestackpaneglow.h"
#include "vxcorestackpanegrunge.h"
#include "vxcorestackpanedynamiccontrast.h"
#include "vxcorestackpaneeffectsblackandwhite.h"
#include "vxcorestackpaneborders.h"
#include "vxcorestackpanecolortable.h"
#include "vxcorestackpanecoloradjustment.h"
#include "vxcorestackpanecolorenhancer.h"
#include "vxcorestackpanecrossprocess.h"
#include "vxcorestackpanecurves.h"
#include "vxcorestackpanevignette.h"
#include "vxcorestackpanetoneenhancer.h"
#include "vxcorestackpanevintage.h"
#include "vxcorestackpaneweather.h"
#include "vxcorestackpanetextures.h"
#include "vxcorestackpanesunflare.h"
#include "vxcorestackpanesunshine.h"
#include "vxcorestackpanestack.h"
#include "vxcorestackpaneskinretouching.h"
#include "vxcorestackpanesky.h"
#include "vxcorestackpaneportrait.h"
#include "vx/framework/VXCoreFilterCreative.h"
#include "vx/framework/VXCoreFilterSky.h"
#include "vx/framework/VXCoreStackPortrait.h"
#include "vx/core/VXProduct.h"
#include "module_ctrlr_stub.h"

namespace {

struct Stack {
    PCStackCtrlr* ctrlr = new PCStackCtrlr();
    VXImageOwner photo;
    explicit Stack(int32_t w = 256, int32_t h = 192) {
        VXImageCreateWithParams2(VXRect{0, 0, w, h}, 16, 3, kVXColorSpaceRGB, 0, kVXImageInterleaved,
                                 photo.out());
        VXCoreStackImageParams params;
        params.setBaseImage(photo.get());
        ctrlr->loadImage(&params);
        ctrlr->configure();
        ctrlr->makeEffectsGroup();
    }
    ~Stack() { ctrlr->Release(); }
    VXCoreStackBundle* bundle(const char* classID) {
        if (VXCoreStackBundle* found = ctrlr->findBundle(QString::fromLatin1(classID))) return found;
        VXCoreStackBundle* made = nullptr;
        if (ctrlr->insertBundle(QString::fromLatin1(PCModel::kGroupEffects), QString::fromLatin1(classID), -1,
                                &made) == kVXNoErr)
            return made;
        // A bundle no group offers (the plain black and white): made from
        // its class and put into the effects group.
        VXCoreStackNode* node = nullptr;
        if (VXCoreStackNode::createNodeOfType(kVXCoreStackNodeBundle, QString::fromLatin1(classID), &node))
            return nullptr;
        made = static_cast<VXCoreStackBundle*>(node);
        if (VXCoreStackGroup* effects = ctrlr->effectsGroup()) effects->insertNodeAtIndex(made, -1);
        node->Release();
        return ctrlr->findBundle(QString::fromLatin1(classID));
    }
    VXCoreStackPaneBindInfo bind(const char* classID, KMFUndoStack* undo) {
        VXCoreStackPaneBindInfo info;
        info.bundle = bundle(classID);
        info.stackCtrlr = ctrlr;
        info.undoStack = undo;
        return info;
    }
    // The view fitted to 1000 pixels across.
    void renderFitted() {
        VXCoreImage* out = nullptr;
        const float scale = 1000.0f / float(VXImageGetWidth(photo.get()));
        ctrlr->createImage(VXCoreStackCreateImageParams(scale, "bench"), &out);
        VXCoreImageOwner held(out);
        benchmark::DoNotOptimize(out);
    }
};

double gReference = 0;

void runSetUp(benchmark::State& state, const char* classID, const std::function<VXCoreStackPane*()>& make,
              bool reference) {
    Stack stack;
    KMFUndoStack undo;
    double total = 0;
    for (auto _ : state) {
        const VXCoreStackPaneBindInfo info = stack.bind(classID, &undo);
        const auto start = std::chrono::steady_clock::now();
        VXCoreStackPane* pane = make();
        pane->setup(info);
        const auto end = std::chrono::steady_clock::now();
        pane->Release();
        const double s = std::chrono::duration<double>(end - start).count();
        state.SetIterationTime(s);
        total += s;
    }
    const double each = total / double(state.iterations());
    if (reference) gReference = each;
    if (gReference > 0) state.counters["ratio"] = each / gReference;
}

template <class Pane> std::function<VXCoreStackPane*()> maker() {
    return [] { return new Pane(); };
}

void BM_SetUpFilmGrain(benchmark::State& s) {
    runSetUp(s, PCModel::kBundleFilmGrain, maker<VXCoreStackPaneFilmGrain>(), true);
}
void BM_SetUpChannelMixer(benchmark::State& s) {
    runSetUp(s, PCModel::kBundleChannelMixer, maker<VXCoreStackPaneChannelMixer>(), false);
}
void BM_SetUpColorBalance(benchmark::State& s) {
    runSetUp(s, PCModel::kBundleColorBalance, maker<VXCoreStackPaneColorBalance>(), false);
}
void BM_SetUpAntique(benchmark::State& s) {
    runSetUp(s, PCModel::kBundleAntique, maker<VXCoreStackPaneAntique>(), false);
}
void BM_SetUpBleachBypass(benchmark::State& s) {
    runSetUp(s, PCModel::kBundleBleachBypass, maker<VXCoreStackPaneBleachBypass>(), false);
}
void BM_SetUpBlur(benchmark::State& s) {
    runSetUp(s, PCModel::kBundleBlur, maker<VXCoreStackPaneBlur>(), false);
}
void BM_SetUpBlackAndWhite(benchmark::State& s) {
    runSetUp(s, PCModel::kBundleBlackAndWhite, maker<VXCoreStackPaneBlackAndWhite>(), false);
}

void BM_SetUpLensBlur(benchmark::State& s) {
    runSetUp(s, PCModel::kBundleLensBlur, maker<VXCoreStackPaneLensBlur>(), false);
}
void BM_SetUpSplitTone(benchmark::State& s) {
    runSetUp(s, PCModel::kBundleSplitTone, maker<VXCoreStackPaneSplitTone>(), false);
}
void BM_SetUpNoiseReduction(benchmark::State& s) {
    runSetUp(s, PCModel::kBundleNoiseReduction, maker<VXCoreStackPaneNoiseReduction>(), false);
}
void BM_SetUpReplaceColor(benchmark::State& s) {
    runSetUp(s, PCModel::kBundleReplaceColor, maker<VXCoreStackPaneReplaceColor>(), false);
}
void BM_SetUpLensFlare(benchmark::State& s) {
    runSetUp(s, PCModel::kBundleLensFlare, maker<VXCoreStackPaneLensFlare>(), false);
}
void BM_SetUpPhotoFilter(benchmark::State& s) {
    runSetUp(s, PCModel::kBundlePhotoFilter, maker<VXCoreStackPanePhotoFilter>(), false);
}

void BM_SetUpGlow(benchmark::State& s) {
    runSetUp(s, PCModel::kBundleGlow, maker<VXCoreStackPaneGlow>(), false);
}
void BM_SetUpGrunge(benchmark::State& s) {
    runSetUp(s, PCModel::kBundleGrunge, maker<VXCoreStackPaneGrunge>(), false);
}
void BM_SetUpDynamicContrast(benchmark::State& s) {
    runSetUp(s, PCModel::kBundleDynamicContrast, maker<VXCoreStackPaneDynamicContrast>(), false);
}
void BM_SetUpEffectsBlackAndWhite(benchmark::State& s) {
    runSetUp(s, PCModel::kBundleEffectsBlackAndWhite, maker<VXCoreStackPaneEffectsBlackAndWhite>(), false);
}
void BM_SetUpBorders(benchmark::State& s) {
    runSetUp(s, PCModel::kBundleBorders, maker<VXCoreStackPaneBorders>(), false);
}
void BM_SetUpColorTable(benchmark::State& s) {
    runSetUp(s, PCModel::kBundleColorTable, maker<VXCoreStackPaneColorTable>(), false);
}
void BM_SetUpColorAdjustment(benchmark::State& s) {
    runSetUp(s, PCModel::kBundleColorAdjustment, maker<VXCoreStackPaneColorAdjustment>(), false);
}
void BM_SetUpColorEnhancer(benchmark::State& s) {
    runSetUp(s, PCModel::kBundleColorEnhancer, maker<VXCoreStackPaneColorEnhancer>(), false);
}
void BM_SetUpCrossProcess(benchmark::State& s) {
    runSetUp(s, PCModel::kBundleCrossProcess, maker<VXCoreStackPaneCrossProcess>(), false);
}
void BM_SetUpCurves(benchmark::State& s) {
    runSetUp(s, PCModel::kBundleCurves, maker<VXCoreStackPaneCurves>(), false);
}
void BM_SetUpVignette(benchmark::State& s) {
    runSetUp(s, PCModel::kBundleVignette, maker<VXCoreStackPaneVignette>(), false);
}
void BM_SetUpToneEnhancer(benchmark::State& s) {
    runSetUp(s, PCModel::kBundleToneEnhancer, maker<VXCoreStackPaneToneEnhancer>(), false);
}
void BM_SetUpVintage(benchmark::State& s) {
    runSetUp(s, PCModel::kBundleVintage, maker<VXCoreStackPaneVintage>(), false);
}
void BM_SetUpWeather(benchmark::State& s) {
    runSetUp(s, PCModel::kBundleWeather, maker<VXCoreStackPaneWeather>(), false);
}
void BM_SetUpTextures(benchmark::State& s) {
    runSetUp(s, PCModel::kBundleTextures, maker<VXCoreStackPaneTextures>(), false);
}
void BM_SetUpSunFlare(benchmark::State& s) {
    runSetUp(s, PCModel::kBundleSunFlare, maker<VXCoreStackPaneSunFlare>(), false);
}
void BM_SetUpSunshine(benchmark::State& s) {
    runSetUp(s, PCModel::kBundleSunshine, maker<VXCoreStackPaneSunshine>(), false);
}

void BM_SetUpSkinRetouching(benchmark::State& s) {
    runSetUp(s, PCModel::kBundleSkinRetouching, maker<VXCoreStackPaneSkinRetouching>(), false);
}

// The user's skies of the sky benches: photo-like gradients with some
// cloud, 1,600 x 1,000 pixels with 400 x 250 small copies, in the extras of
// a temporary home.
struct UserSkies {
    QTemporaryDir home;
    QStringList names{QStringLiteral("Morning"), QStringLiteral("Noon"), QStringLiteral("Evening")};
    UserSkies() {
        qputenv("XDG_DATA_HOME", home.path().toUtf8());
        VXCoreFilterCreative::setAssetProduct(VXProductGetProduct(kVXProductPhotavia, nullptr));
        const QString folder = home.path() + "/Varnel/Photavia/Skies/Large/Mine";
        const QString small = home.path() + "/Varnel/Photavia/Skies/Small/Mine";
        QDir().mkpath(folder);
        QDir().mkpath(small);
        for (int n = 0; n < names.size(); ++n) {
            QImage sky(1600, 1000, QImage::Format_RGB32);
            for (int y = 0; y < sky.height(); ++y)
                for (int x = 0; x < sky.width(); ++x) {
                    const double t = double(y) / sky.height();
                    const double cloud = 0.5 + 0.5 * std::sin(x * 0.013 + n) * std::cos(y * 0.021 - n);
                    const int white = int(90 * cloud * cloud);
                    sky.setPixel(x, y,
                                 qRgb(std::min(255, int(60 + 120 * t) + white),
                                      std::min(255, int(110 + 90 * t) + white),
                                      std::min(255, int(220 + 30 * t) + white / 4)));
                }
            sky.save(folder + "/" + names[n] + ".png");
            // The small copy a fitted view takes, as the stock skies have.
            sky.scaled(400, 250, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                .save(small + "/" + names[n] + ".png");
        }
    }
    ~UserSkies() { VXCoreFilterCreative::setAssetProduct(nullptr); }
};

class UserSkyAssets : public KMFAssetMgr {
public:
    QString folder;
    QStringList names;

protected:
    void loadCollection(KMFAssetKind, KMFAssetCollection* collection) override {
        for (const QString& name : names)
            collection->addAsset(QStringLiteral("Mine"), name, VXQtPath(folder + "/" + name + ".png"), true);
    }
};

class SkyHost : public StubModuleCtrlr {
public:
    UserSkyAssets assets;
    KMFAssetMgr* assetMgr() override { return &assets; }
};

// A blue sky over textured hills, the sky replaced by the first user sky.
struct SkyStack {
    UserSkies skies;
    PCStackCtrlr* ctrlr = new PCStackCtrlr();
    VXImageOwner photo;
    VXCoreStackBundle* sky = nullptr;
    SkyHost host;
    SkyStack(int32_t w, int32_t h) {
        VXImageCreateWithParams2(VXRect{0, 0, w, h}, 16, 3, kVXColorSpaceRGB, 0, kVXImageInterleaved,
                                 photo.out());
        std::vector<uint16_t> row(size_t(w) * 3);
        for (int32_t y = 0; y < h; ++y) {
            for (int32_t x = 0; x < w; ++x) {
                uint16_t* p = &row[size_t(x) * 3];
                const double hz = h * (0.4 + 0.05 * std::sin(x * 0.05 * 160.0 / w));
                if (y + 0.5 < hz) {
                    const double t = y / hz;
                    p[0] = uint16_t((0.2 + 0.45 * t) * 65535), p[1] = uint16_t((0.4 + 0.4 * t) * 65535),
                    p[2] = uint16_t((0.85 + 0.1 * t) * 65535);
                } else {
                    const double v =
                        0.25 + 0.15 * std::sin(x * 0.9) * std::cos(y * 0.7) + ((x * 7 + y * 13) % 5) * 0.02;
                    p[0] = uint16_t(v * 0.6 * 65535), p[1] = uint16_t(v * 65535),
                    p[2] = uint16_t(v * 0.4 * 65535);
                }
            }
            VXImageWrite2(photo.get(), VXRect{0, y, w, 1}, 0, -1, row.data(), 0, 0);
        }
        VXCoreStackImageParams params;
        params.setBaseImage(photo.get());
        ctrlr->loadImage(&params);
        ctrlr->configure();
        VXCoreFilterSky::clearMaskCache();
        VXCoreStackGroup* group = nullptr;
        ctrlr->makeSkyGroup(&group);
        if (auto* skyGroup = dynamic_cast<VXCoreStackGroupSky*>(group)) {
            VXCoreStackBundle* made = nullptr;
            skyGroup->replaceSky(ctrlr, &made, [](int32_t) { return false; });
            if (made) {
                group->insertNodeAtIndex(made, -1);
                VXCoreStackItem* item = made->stackItemAtIndex(0);
                item->setParamBool("SkyUserTexture", true);
                item->setParamCFString("SkyCategoryName", CFSTR("Mine"));
                item->setParamCFString("SkyTextureName", CFSTR("Morning.png"));
                made->invalidate(0, 0);
                sky = made;
                made->Release();
            }
        }
        host.assets.folder = skies.home.path() + "/Varnel/Photavia/Skies/Large/Mine";
        host.assets.names = skies.names;
    }
    ~SkyStack() { ctrlr->Release(); }
    VXCoreStackPaneBindInfo bind(KMFUndoStack* undo) {
        VXCoreStackPaneBindInfo info;
        info.bundle = sky;
        info.stackCtrlr = ctrlr;
        info.undoStack = undo;
        info.host = &host;
        return info;
    }
    void renderFitted() {
        VXCoreImage* out = nullptr;
        ctrlr->createImage(
            VXCoreStackCreateImageParams(1000.0f / float(VXImageGetWidth(photo.get())), "bench"), &out);
        VXCoreImageOwner held(out);
        benchmark::DoNotOptimize(out);
    }
};

void BM_SetUpSky(benchmark::State& state) {
    SkyStack stack(256, 192);
    KMFUndoStack undo;
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto* pane = new VXCoreStackPaneSky();
        pane->setup(stack.bind(&undo));
        const auto end = std::chrono::steady_clock::now();
        pane->Release();
        const double t = std::chrono::duration<double>(end - start).count();
        state.SetIterationTime(t);
        total += t;
    }
    if (gReference > 0) state.counters["ratio"] = total / double(state.iterations()) / gReference;
}

// A face placed on the stack (its box, eyes and mouth) and the portrait
// pane's bind info.
struct FaceStack : Stack {
    VXCoreStackBundle* face = nullptr;
    FaceStack() {
        PCStackCtrlr::FacePlace place;
        place.x = 60, place.y = 40, place.width = 100, place.height = 120;
        place.leftEye[0] = 90, place.leftEye[1] = 85, place.rightEye[0] = 130, place.rightEye[1] = 85;
        place.mouthLeft[0] = 95, place.mouthLeft[1] = 135, place.mouthRight[0] = 125,
        place.mouthRight[1] = 135;
        place.hasFeatures = true;
        const float skin[3] = {0.8f, 0.6f, 0.5f};
        ctrlr->addFaceRetouch(place, skin, &face);
    }
    VXCoreStackPaneBindInfo bindFace(KMFUndoStack* undo) {
        VXCoreStackPaneBindInfo info;
        info.bundle = face;
        info.stackCtrlr = ctrlr;
        info.undoStack = undo;
        return info;
    }
};

void BM_SetUpPortrait(benchmark::State& state) {
    FaceStack stack;
    KMFUndoStack undo;
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto* pane = new VXCoreStackPanePortrait();
        pane->setup(stack.bindFace(&undo));
        const auto end = std::chrono::steady_clock::now();
        pane->Release();
        const double t = std::chrono::duration<double>(end - start).count();
        state.SetIterationTime(t);
        total += t;
    }
    if (gReference > 0) state.counters["ratio"] = total / double(state.iterations()) / gReference;
}

// The portrait pane's refresh of its 28 bound rows and their enable rules.
void BM_PortraitRefresh(benchmark::State& state) {
    FaceStack stack;
    KMFUndoStack undo;
    auto* pane = new VXCoreStackPanePortrait();
    pane->setup(stack.bindFace(&undo));
    state.counters["rows"] = pane->itemDescCount();
    for (auto _ : state)
        benchmark::DoNotOptimize(pane->updateFromBundle());
    pane->Release();
}

// A sky the pointer rested on in the open list, from the end of its wait to
// the redrawn fitted view of a 24-megapixel landscape, against the bare
// redraw of the same view with its sky (the goal: at most 1.2 times).
// Three skies in turn: the first visit of each reads its picture.
double gBareSky = 0;
void BM_BareSkyRender24MP(benchmark::State& state) {
    SkyStack stack(6000, 4000);
    stack.renderFitted();
    double total = 0;
    for (auto _ : state) {
        stack.ctrlr->stackChanged(true);
        const auto start = std::chrono::steady_clock::now();
        stack.renderFitted();
        const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(t);
        total += t;
    }
    gBareSky = total / double(state.iterations());
}
void BM_SkyPreview24MP(benchmark::State& state) {
    SkyStack stack(6000, 4000);
    KMFUndoStack undo;
    auto* pane = new VXCoreStackPaneSky();
    pane->setup(stack.bind(&undo));
    QComboBox* skies = pane->form().textureComboBox;
    stack.renderFitted();
    skies->showPopup();
    double total = 0, write = 0;
    int next = 0;
    for (auto _ : state) {
        next = (next + 1) % skies->count();
        emit skies->highlighted(next);
        const auto start = std::chrono::steady_clock::now();
        pane->applyWaitingPreview();
        const auto applied = std::chrono::steady_clock::now();
        stack.renderFitted();
        const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        write += std::chrono::duration<double>(applied - start).count();
        state.SetIterationTime(t);
        total += t;
    }
    skies->hidePopup();
    QApplication::processEvents();
    state.counters["entries"] = undo.count();
    state.counters["write_ms"] = 1000 * write / double(state.iterations());
    if (gBareSky > 0) state.counters["ratio"] = total / double(state.iterations()) / gBareSky;
    pane->Release();
}

// Black & White's refresh, which runs on every drag step of its sliders.
void BM_BlackAndWhiteUpdateFromBundle(benchmark::State& state) {
    Stack stack;
    KMFUndoStack undo;
    auto* pane = new VXCoreStackPaneEffectsBlackAndWhite();
    pane->setup(stack.bind(PCModel::kBundleEffectsBlackAndWhite, &undo));
    for (auto _ : state)
        benchmark::DoNotOptimize(pane->updateFromBundle());
    pane->Release();
}

// A 1,000-step drag of the vignette's centre: time per step, one entry.
void BM_VignetteCentreDrag1000(benchmark::State& state) {
    Stack stack;
    KMFUndoStack undo;
    auto* pane = new VXCoreStackPaneVignette();
    pane->setup(stack.bind(PCModel::kBundleVignette, &undo));
    float y = 0.3f;
    for (auto _ : state) {
        y = y == 0.3f ? 0.6f : 0.3f; // each drag ends somewhere new
        for (int i = 0; i < 1000; ++i)
            pane->onCenteringPointChanging(float(i) / 1000.0f, y);
        pane->onCenteringPointChanged(1.0f, y);
    }
    state.counters["step"] = benchmark::Counter(double(state.iterations()) * 1000,
                                                benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["entries_per_drag"] = double(undo.count()) / double(state.iterations());
    pane->Release();
}

// Highlighting each of the 25 position presets in the open list, then
// choosing the last: one entry per browse.
void BM_BrowsePositionPresets(benchmark::State& state) {
    Stack stack;
    KMFUndoStack undo;
    auto* pane = new VXCoreStackPanePhotoFilter();
    pane->setup(stack.bind(PCModel::kBundlePhotoFilter, &undo));
    TessolComboBox* combo = pane->form().positionCombo;
    int round = 0;
    for (auto _ : state) {
        for (int i = 0; i < 25; ++i)
            emit combo->highlighted(i);
        combo->setCurrentIndex((++round % 2) ? 24 : 1);
    }
    state.counters["entries_per_browse"] = double(undo.count()) / double(state.iterations());
    pane->Release();
}

// A 1,000-step drag of the light source: time per step, one entry.
void BM_LightSourceDrag1000(benchmark::State& state) {
    Stack stack;
    KMFUndoStack undo;
    auto* pane = new VXCoreStackPaneLensFlare();
    pane->setup(stack.bind(PCModel::kBundleLensFlare, &undo));
    float y = 0.3f;
    for (auto _ : state) {
        y = y == 0.3f ? 0.6f : 0.3f; // each drag ends somewhere new
        for (int i = 0; i < 1000; ++i)
            pane->onLightSrcCenteringPointChanging(float(i) / 1000.0f, y);
        pane->onLightSrcCenteringPointChanged(1.0f, y);
    }
    state.counters["step"] = benchmark::Counter(double(state.iterations()) * 1000,
                                                benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["entries_per_drag"] = double(undo.count()) / double(state.iterations());
    pane->Release();
}

// A step of an Alt-drag of Luminance on a 24-megapixel photo, the fitted
// view redrawn, against the bare redraw (the goal: at most 1.2 times).
double gBareRender = 0;
void BM_BareRender24MP(benchmark::State& state) {
    Stack stack(6000, 4000);
    stack.bundle(PCModel::kBundleNoiseReduction);
    double total = 0;
    for (auto _ : state) {
        stack.ctrlr->stackChanged(true);
        const auto start = std::chrono::steady_clock::now();
        stack.renderFitted();
        const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(t);
        total += t;
    }
    gBareRender = total / double(state.iterations());
}
void BM_NoiseAltDragStep24MP(benchmark::State& state) {
    Stack stack(6000, 4000);
    KMFUndoStack undo;
    auto* pane = new VXCoreStackPaneNoiseReduction();
    pane->setup(stack.bind(PCModel::kBundleNoiseReduction, &undo));
    VXCoreStackPaneNoiseReduction::setModifierSource([] { return Qt::KeyboardModifiers(Qt::AltModifier); });
    TessolHSliderEditWidgetBase* luminance = pane->form().luminanceSlider;
    double total = 0;
    int v = 20;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        v = v == 20 ? 40 : 20;
        emit luminance->valueChanging(v);
        stack.renderFitted();
        const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(t);
        total += t;
    }
    emit luminance->valueChanged(v);
    VXCoreStackPaneNoiseReduction::setModifierSource({});
    if (gBareRender > 0) state.counters["ratio"] = total / double(state.iterations()) / gBareRender;
    pane->Release();
}

struct TonerList : VXCoreStackPaneColorData {
    QComboBox combo;
    QComboBox* colorComboBox() const override { return const_cast<QComboBox*>(&combo); }
    QString presetFolder() const override { return QString::fromLatin1(kTonerColorPresetFolder); }
    const VXColorPreset* presetTable(int* count) const override {
        *count = 30;
        return kTonerColorPresets;
    }
};
struct AntiqueList : VXCoreStackPaneColorData {
    QComboBox combo;
    QComboBox* colorComboBox() const override { return const_cast<QComboBox*>(&combo); }
};

void BM_FillTonerList(benchmark::State& state) {
    TonerList list;
    for (auto _ : state)
        list.fillColorComboBox();
    state.counters["entries"] = double(list.combo.count());
}
void BM_FillAntiqueList(benchmark::State& state) {
    AntiqueList list;
    for (auto _ : state)
        list.fillColorComboBox();
    state.counters["entries"] = double(list.combo.count());
}

// 6000 x 4000: a hover writes the entry and renders the fitted view whole,
// against the same view rendered whole before it (a render of an unchanged
// view would come from the cache).
void BM_AntiqueHover24MP(benchmark::State& state) {
    Stack stack(6000, 4000);
    KMFUndoStack undo;
    auto* pane = new VXCoreStackPaneAntique();
    pane->setup(stack.bind(PCModel::kBundleAntique, &undo));
    QComboBox* list = pane->form().colorComboBox;
    double bare = 0, hover = 0;
    int entry = 0;
    for (auto _ : state) {
        stack.ctrlr->stackChanged(true);
        auto t0 = std::chrono::steady_clock::now();
        stack.renderFitted();
        auto t1 = std::chrono::steady_clock::now();
        emit list->highlighted(entry);
        entry = (entry + 1) % list->count();
        stack.ctrlr->stackChanged(true);
        stack.renderFitted();
        auto t2 = std::chrono::steady_clock::now();
        bare += std::chrono::duration<double>(t1 - t0).count();
        hover += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(std::chrono::duration<double>(t2 - t1).count());
    }
    state.counters["ratio"] = bare > 0 ? hover / bare : 0;
    pane->Release();
}

void BM_MixerDrag200Steps(benchmark::State& state) {
    Stack stack;
    KMFUndoStack undo;
    auto* pane = new VXCoreStackPaneChannelMixer();
    pane->setup(stack.bind(PCModel::kBundleChannelMixer, &undo));
    TessolHSliderEditWidget* slider = pane->form().greenSlider;
    bool up = true;
    for (auto _ : state) {
        // Up, then back down: each drag ends elsewhere, so each is an entry.
        for (int i = 0; i < 200; ++i) {
            const int v = up ? i - 100 : 99 - i;
            slider->setValueAndBlockSignals(v);
            emit slider->valueChanging(v);
        }
        emit slider->valueChanged(slider->value());
        up = !up;
    }
    state.counters["per_step_us"] = benchmark::Counter(
        double(state.iterations()) * 200, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["entries_per_drag"] = double(undo.count()) / double(state.iterations());
    pane->Release();
}

void BM_BlurTypeSwitch(benchmark::State& state) {
    Stack stack(3000, 2000);
    KMFUndoStack undo;
    auto* pane = new VXCoreStackPaneBlur();
    pane->setup(stack.bind(PCModel::kBundleBlur, &undo));
    int type = 0;
    for (auto _ : state) {
        type = (type + 1) % 5;
        pane->form().typeComboBox->setCurrentIndex(type);
        stack.renderFitted();
    }
    pane->Release();
}

// 6000 x 4000: the Auto button pressed (on, then off) up to the fitted
// view redrawn whole, against the same view redrawn before it.
void BM_ToneEnhancerAuto24MP(benchmark::State& state) {
    Stack stack(6000, 4000);
    KMFUndoStack undo;
    auto* pane = new VXCoreStackPaneToneEnhancer();
    pane->setup(stack.bind(PCModel::kBundleToneEnhancer, &undo));
    double bare = 0, pressed = 0;
    for (auto _ : state) {
        stack.ctrlr->stackChanged(true);
        auto t0 = std::chrono::steady_clock::now();
        stack.renderFitted();
        auto t1 = std::chrono::steady_clock::now();
        pane->form().autoButton->click();
        QApplication::processEvents();
        stack.ctrlr->stackChanged(true); // the whole view redrawn, as the bare one
        stack.renderFitted();
        auto t2 = std::chrono::steady_clock::now();
        bare += std::chrono::duration<double>(t1 - t0).count();
        pressed += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(std::chrono::duration<double>(t2 - t1).count());
    }
    state.counters["ratio"] = bare > 0 ? pressed / bare : 0;
    state.counters["entries_per_press"] = double(undo.count()) / double(state.iterations());
    pane->Release();
}

// 6000 x 4000: one live step of a curve drag up to the redrawn fitted view,
// against a render of the same view; the release at the end is the one
// entry.
template <class Pane>
void curveDragStep24MP(benchmark::State& state, const char* classID, VXBezierCurveType type) {
    Stack stack(6000, 4000);
    KMFUndoStack undo;
    auto* pane = new Pane();
    pane->setup(stack.bind(classID, &undo));
    TessolCurvesWidget* curves = pane->form().curvesWidget;
    VXBezierCurve* curve = curves->curve(type);
    double bare = 0, step = 0;
    int y = 60;
    for (auto _ : state) {
        stack.ctrlr->stackChanged(true);
        auto t0 = std::chrono::steady_clock::now();
        stack.renderFitted();
        auto t1 = std::chrono::steady_clock::now();
        y = y == 60 ? 140 : 60;
        curve->setControlPoints({{0, 209}, {100, float(y)}, {209, 0}});
        emit curves->curveChanging(type, curve);
        QApplication::processEvents();
        stack.ctrlr->stackChanged(true);
        stack.renderFitted();
        auto t2 = std::chrono::steady_clock::now();
        bare += std::chrono::duration<double>(t1 - t0).count();
        step += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(std::chrono::duration<double>(t2 - t1).count());
    }
    emit curves->curveChanged(type, curve);
    state.counters["ratio"] = bare > 0 ? step / bare : 0;
    state.counters["entries"] = double(undo.count());
    pane->Release();
}

// The tone enhancer's red curve.
void BM_ToneEnhancerCurveStep24MP(benchmark::State& state) {
    curveDragStep24MP<VXCoreStackPaneToneEnhancer>(state, PCModel::kBundleToneEnhancer, kVXBezierCurveRed);
}

// Texture or border extras: "Paper" with two assets and "Many" with 2,000.
class ManyAssets : public KMFAssetMgr {
public:
    explicit ManyAssets(KMFAssetKind kind) : mKind(kind) {}
    void changed() {
        reloadLiveCollections({mKind});
        emit assetsChanged();
    }

protected:
    void loadCollection(KMFAssetKind kind, KMFAssetCollection* c) override {
        if (kind != mKind) return;
        for (const char* name : {"Paper Cream", "Paper Grey"})
            c->addAsset(QStringLiteral("Paper"), QString::fromLatin1(name),
                        VXQtPath(QStringLiteral("/x/Paper/%1.jpg").arg(QString::fromLatin1(name))), false);
        for (int i = 0; i < 2000; ++i)
            c->addAsset(QStringLiteral("Many"), QStringLiteral("Asset %1").arg(i, 4, 10, QChar('0')),
                        VXQtPath(QStringLiteral("/x/Many/Asset %1.jpg").arg(i, 4, 10, QChar('0'))), false);
    }

private:
    KMFAssetKind mKind;
};
class AssetHost : public StubModuleCtrlr {
public:
    explicit AssetHost(KMFAssetKind kind = KMFAssetKind::kTextures) : assets(kind) {}
    ManyAssets assets;
    KMFAssetMgr* assetMgr() override { return &assets; }
};
// A category choice between "Paper" and the 2,000 of "Many": the list
// (the pane's combo of that object name) refilled and one entry each.
template <class Pane>
void assetList2000(benchmark::State& state, const char* classID, KMFAssetKind kind, const char* list) {
    // Refreshes timed before (their pending timers) do not weigh on this one.
    QApplication::processEvents();
    Stack stack;
    KMFUndoStack undo;
    AssetHost host(kind);
    VXCoreStackPaneBindInfo info = stack.bind(classID, &undo);
    info.host = &host;
    auto* pane = new Pane();
    pane->setup(info);
    QComboBox* categories = pane->form().categoryComboBox;
    QComboBox* items = pane->template findChild<QComboBox*>(QString::fromLatin1(list));
    const int many = categories->findData(QStringLiteral("Many"));
    const int paper = categories->findData(QStringLiteral("Paper"));
    for (auto _ : state) {
        categories->setCurrentIndex(categories->currentIndex() == many ? paper : many);
        benchmark::DoNotOptimize(items->count());
    }
    categories->setCurrentIndex(many);
    state.counters["assets"] = double(items->count());
    state.counters["entries_per_choice"] = double(undo.count()) / double(state.iterations() + 1);
    pane->Release();
}

void BM_TextureList2000(benchmark::State& state) {
    assetList2000<VXCoreStackPaneTextures>(state, PCModel::kBundleTextures, KMFAssetKind::kTextures,
                                           "textureComboBox");
}

// Changed extras with ten panes of a class open, each on its own bundle.
template <class Pane>
void assetsChangedTenPanes(benchmark::State& state, const char* classID, KMFAssetKind kind) {
    // Refreshes timed before (their pending timers) do not weigh on this one.
    QApplication::processEvents();
    Stack stack;
    KMFUndoStack undo;
    AssetHost host(kind);
    std::vector<VXCoreStackPane*> panes;
    for (int i = 0; i < 10; ++i) {
        VXCoreStackBundle* made = nullptr;
        stack.ctrlr->insertBundle(QString::fromLatin1(PCModel::kGroupEffects), QString::fromLatin1(classID),
                                  -1, &made);
        VXCoreStackPaneBindInfo info;
        info.bundle = made;
        info.stackCtrlr = stack.ctrlr;
        info.undoStack = &undo;
        info.host = &host;
        auto* pane = new Pane();
        pane->setup(info);
        panes.push_back(pane);
    }
    for (auto _ : state)
        host.assets.changed();
    state.counters["panes"] = double(panes.size());
    state.counters["entries"] = double(undo.count());
    for (VXCoreStackPane* pane : panes)
        pane->Release();
}

void BM_AssetsChangedTenTexturePanes(benchmark::State& state) {
    assetsChangedTenPanes<VXCoreStackPaneTextures>(state, PCModel::kBundleTextures, KMFAssetKind::kTextures);
}

// A 500-event target-brightness drag on the photo (the dropper's steps,
// each beside the last; drags go right and left in turn, so each changes
// the response): time per step, one entry per drag.
void BM_TargetBrightnessDrag500(benchmark::State& state) {
    Stack stack;
    KMFUndoStack undo;
    auto* pane = new VXCoreStackPaneEffectsBlackAndWhite();
    pane->setup(stack.bind(PCModel::kBundleEffectsBlackAndWhite, &undo));
    const int range = 1;
    double way = -1;
    for (auto _ : state) {
        way = -way;
        for (int i = 1; i <= 500; ++i)
            pane->targetBrightnessChangingSlot(QPointF(way * i, 10), range, QPointF(way * (i - 1), 10));
        pane->targetBrightnessChangedSlot(range);
    }
    state.counters["step"] = benchmark::Counter(double(state.iterations()) * 500,
                                                benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["entries_per_drag"] = double(undo.count()) / double(state.iterations());
    pane->Release();
}

// A preset store of its own under the temporary folder, shared while alive.
struct OwnStyleStore {
    VXNDService* service = new VXNDService();
    OwnStyleStore() {
        const QString dir = QDir::tempPath() + "/effectpanebench-styles-" +
                            QUuid::createUuid().toString(QUuid::WithoutBraces);
        auto* params = new VXNDServiceParams();
        params->setDatabaseLocation(VXQtPath(dir + "/NDService", true));
        service->open(params);
        params->Release();
        VXNDService::setSharedInstance(service);
        mDir = dir;
    }
    ~OwnStyleStore() {
        VXNDService::setSharedInstance(nullptr);
        service->shutdown();
        service->Release();
        QDir(mDir).removeRecursively();
    }
    QString mDir;
};

// The curves pane's styles menu opened with 200 user styles besides the
// factory ones (the menu filled, its checked entry found).
void BM_CurvesStylesMenu200(benchmark::State& state) {
    OwnStyleStore store;
    Stack stack;
    KMFUndoStack undo;
    VXCoreStackPaneBindInfo info = stack.bind(PCModel::kBundleCurves, &undo);
    const VXCoreStackPaneBundleTraits traits = VXCoreStackPaneBundleTraitsFor(
        QString::fromLatin1(PCModel::kGroupEffects), QString::fromLatin1(PCModel::kBundleCurves));
    info.categoryType = traits.categoryType;
    info.categoryName = traits.categoryName;
    info.pluginID = QStringLiteral("com.bench.effects");
    auto* pane = new VXCoreStackPaneCurves();
    pane->setup(info);
    for (int i = 0; i < 200; ++i) {
        const QString name = QStringLiteral("Mine %1").arg(i, 3, 10, QChar('0'));
        TessolDialogSeam::setValueResponder([name](const TessolValueDialogRequest& r, QVariant* v) {
            if (r.kind != QLatin1String("style-save") || r.attempt > 0) return false;
            *v = name;
            return true;
        });
        QAction save;
        save.setData(QString::fromLatin1(kVXStyleMenuSaveCommand));
        pane->onStyleMenuTriggeredWithName(&save, QString());
    }
    TessolDialogSeam::setValueResponder({});
    for (auto _ : state) {
        pane->onAboutToShowStylesMenu();
        benchmark::DoNotOptimize(pane->menu()->actions().size());
    }
    state.counters["entries"] = double(pane->menu()->actions().size());
    pane->Release();
}

// The curves pane's composite curve.
void BM_CurvesDragStep24MP(benchmark::State& state) {
    curveDragStep24MP<VXCoreStackPaneCurves>(state, PCModel::kBundleCurves, kVXBezierCurveComposite);
}

void BM_BorderList2000(benchmark::State& state) {
    assetList2000<VXCoreStackPaneBorders>(state, PCModel::kBundleBorders, KMFAssetKind::kBorders,
                                          "borderComboBox");
}

void BM_AssetsChangedTenBorderPanes(benchmark::State& state) {
    assetsChangedTenPanes<VXCoreStackPaneBorders>(state, PCModel::kBundleBorders, KMFAssetKind::kBorders);
}

} // namespace

BENCHMARK(BM_SetUpFilmGrain)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SetUpChannelMixer)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SetUpColorBalance)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SetUpAntique)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SetUpBleachBypass)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SetUpBlur)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SetUpBlackAndWhite)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SetUpLensBlur)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SetUpSplitTone)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SetUpNoiseReduction)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SetUpReplaceColor)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SetUpLensFlare)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SetUpPhotoFilter)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SetUpGlow)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SetUpGrunge)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SetUpDynamicContrast)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SetUpEffectsBlackAndWhite)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SetUpBorders)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SetUpColorTable)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SetUpColorAdjustment)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SetUpColorEnhancer)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SetUpCrossProcess)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SetUpCurves)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SetUpVignette)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SetUpToneEnhancer)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SetUpVintage)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SetUpWeather)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SetUpTextures)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SetUpSunFlare)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SetUpSunshine)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SetUpSkinRetouching)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SetUpSky)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SetUpPortrait)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PortraitRefresh)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareSkyRender24MP)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(6);
BENCHMARK(BM_SkyPreview24MP)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(6);
BENCHMARK(BM_BlackAndWhiteUpdateFromBundle)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VignetteCentreDrag1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BrowsePositionPresets)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LightSourceDrag1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareRender24MP)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_NoiseAltDragStep24MP)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FillTonerList)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FillAntiqueList)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AntiqueHover24MP)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_MixerDrag200Steps)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlurTypeSwitch)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_ToneEnhancerAuto24MP)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_ToneEnhancerCurveStep24MP)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_TextureList2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AssetsChangedTenTexturePanes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TargetBrightnessDrag500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CurvesStylesMenu200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CurvesDragStep24MP)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_BorderList2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AssetsChangedTenBorderPanes)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
