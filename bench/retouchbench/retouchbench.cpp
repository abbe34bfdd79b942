// The text, quick-mask and retouching tools' pixel work on a 24-megapixel
// (6000 x 4000) photo:
//   retouchbench [--runs N] [--threads N] [--only text|quickmask|retouch|clone|heal|transform]
// 1. 50 text boxes rendered by the stack's text filter onto a 16-bit image
//    against QPainter drawing the same 50 documents onto a QImage directly
//    (goal: at most 1.2x);
// 2. the quick mask's build at its reduced scale against cv::grabCut alone
//    on the same image and mask (goal: at most 1.2x), and its refine at
//    100 % against the same guided filter written from cv::boxFilter calls
//    (goal: at most 1.0x);
// 3. a 200-pixel clone stroke's commit (whether it changes the pixels, the
//    bundle, the render's pixels with it and what its undo keeps), its undo
//    untimed between the runs, its coverage worked out beforehand as the
//    brush does while the stroke is painted (its cost given beside), in
//    turns with cv::Mat::copyTo with the stroke's mask made beforehand
//    (goal: at most 2x) and against copyTo timed alone; the commit and its
//    undo together beside; and a blemish stroke beside cv::inpaint (Telea)
//    on the same region and against cv::seamlessClone of the same spot
//    (goal: at most 1.2x);
// 4. a transformed layer's render (bicubic) against cv::warpAffine with
//    INTER_CUBIC (goal: at most 1.5x);
// 5. the heal itself at 150, 300, 550 and 900 pixels' radius (a size-150
//    blemish on a 24 MP photo is 550 to 900, by the window's size): the
//    source search and the heal apart, the heal's distance from a
//    converged full-resolution solve (up to 550), beside cv::inpaint
//    (Telea) of the same spot and cv::seamlessClone of the same source
//    into it (goal: the search and heal together well under 0.6 s at 550).

#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTextDocument>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/photo.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "StackTestSupport.h"
#include "benchstats.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/effects/VXEffectsQuickMask.h"
#include "vx/effects/VXEffectsRender.h"
#include "vx/effects/VXEffectsRetouch.h"
#include "vx/effects/VXEffectsWarp.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/framework/VXCoreStackConfig.h"
#include "vx/framework/VXCoreStackHealing.h"
#include "vx/framework/VXCoreImage.h"
#include "vx/framework/VXCoreStackRetouch.h"
#include "vx/framework/VXCoreStackText.h"
#include "vx/imaging/VXColorProfile.h"

namespace {

constexpr int32_t kW = 6000, kH = 4000;

uint16_t textureAt(int32_t x, int32_t y, int32_t p) {
    return uint16_t(30000 + 8000 * std::sin(x * 0.013 + p) * std::cos(y * 0.011) +
                    97 * ((x * 31 + y * 17) % 13));
}

QString boxHtml(int i) {
    return QStringLiteral(
               "<p align=center style=\"font-family:'Liberation Sans'; font-size:%1pt; color:#%2\">"
               "Headline %3 <b>bold</b> <i>italic</i></p>")
        .arg(60 + (i % 5) * 20)
        .arg(QString::number(0x203040 + i * 0x050301, 16).right(6))
        .arg(i);
}

void text(int runs) {
    VXCoreTextSettingsCollection c;
    for (int i = 0; i < 50; ++i) {
        VXCoreStackSettingsForTextElement e;
        e.id = QString::number(i);
        e.html = boxHtml(i);
        e.relativeRect = QRectF((i % 10) * 0.1, (i / 10) * 0.2, 0.1, 0.18);
        e.zOrder = i;
        e.backgroundFill = i % 3 == 0;
        c.elements.push_back(e);
    }
    VXImageOwner image(stacktest::makeImage(kW, kH, 3, 0, textureAt));
    VXCoreImageOwner input(VXCoreImage::imageAdoptingVXImage(VXImageRetain(image.get())));
    VXCoreFilterTextRegister();
    QImage canvas(kW, kH, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::gray);
    QImage device(1, 1, QImage::Format_ARGB32_Premultiplied);
    device.setDotsPerMeterX(2835);
    device.setDotsPerMeterY(2835);
    // The two sides in turns, so both see the same load.
    const benchstats::PairedTimes t = benchstats::pairedMedianTimes(
        runs, [] {},
        [&] {
            VXCoreFilter* made = nullptr;
            VXCoreFilter::createFilterWithClassName("VXCoreFilterText", &made);
            VXCoreFilterOwner filter(made);
            filter.get()->setParamCFString(
                "TextElements",
                CFRef<CFStringRef>(VXCFStringCreateFromStd(c.toString().toStdString())).get());
            filter.get()->setInputImageAtIndex(input.get(), 0);
            VXCoreImage* out = nullptr;
            filter.get()->outputImage(&out);
            VXCoreRelease(out);
        },
        [&] {
            QPainter p(&canvas);
            p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
            for (const VXCoreStackSettingsForTextElement& e : c.elements) {
                QTextDocument doc;
                doc.documentLayout()->setPaintDevice(&device);
                doc.setDocumentMargin(0);
                doc.setHtml(e.html);
                const QRectF f = e.frameIn(QSizeF(kW, kH));
                doc.setTextWidth(f.width());
                p.save();
                p.translate(f.topLeft());
                if (e.backgroundFill) p.fillRect(QRectF(QPointF(0, 0), f.size()), e.backgroundColor);
                doc.drawContents(&p, QRectF(QPointF(0, 0), f.size()));
                p.restore();
            }
        });
    const double ours = t.first, direct = t.second;
    std::printf("50 text boxes on 24 MP:        ours %7.1f ms, QPainter %7.1f ms, %.2fx (goal <= 1.2x)\n",
                ours * 1e3, direct * 1e3, ours / direct);
}

void quickMask(int runs) {
    const float scale = VXEffectsQuickMaskCalcScale(kW, kH, 0.5f);
    const int w = int(std::lround(kW * scale)), h = int(std::lround(kH * scale));
    std::vector<uint16_t> px(size_t(w) * h * 3);
    std::vector<uint8_t> keep(size_t(w) * h, 0), drop(size_t(w) * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool disc = std::hypot(x - w / 2.0, y - h / 2.0) < h / 3.0;
            for (int c = 0; c < 3; ++c)
                px[(size_t(y) * w + x) * 3 + c] =
                    uint16_t((disc ? 40000 + c * 5000 : 15000 + c * 9000) + textureAt(x, y, c) / 8);
            if (std::hypot(x - w / 2.0, y - h / 2.0) < h / 20.0) keep[size_t(y) * w + x] = 255;
            if (x < w / 20) drop[size_t(y) * w + x] = 255;
        }
    VXEffectsQuickMaskInput in;
    in.pixels = px.data();
    in.width = w;
    in.height = h;
    in.keep = &keep;
    in.drop = &drop;
    std::vector<uint8_t> mask;
    const double ours = benchstats::medianTime(runs, [&] { VXEffectsQuickMaskBuild(in, &mask); });
    cv::Mat image(h, w, CV_8UC3);
    for (size_t i = 0; i < size_t(w) * h * 3; ++i)
        image.data[i] = uint8_t(px[i] >> 8);
    const double alone = benchstats::medianTime(runs, [&] {
        cv::Mat labels(h, w, CV_8UC1);
        for (size_t i = 0; i < size_t(w) * h; ++i)
            labels.data[i] = keep[i] ? cv::GC_FGD : drop[i] ? cv::GC_BGD : cv::GC_PR_BGD;
        cv::Mat bg, fg;
        cv::grabCut(image, labels, cv::Rect(), bg, fg, 5, cv::GC_INIT_WITH_MASK);
    });
    std::printf("quick mask build %dx%d:      ours %7.1f ms, grabCut %7.1f ms, %.2fx (goal <= 1.2x)\n", w, h,
                ours * 1e3, alone * 1e3, ours / alone);

    // The refine at 100 %.
    const std::vector<uint8_t> full = VXEffectsQuickMaskResize(mask, w, h, kW, kH);
    std::vector<float> guide(size_t(kW) * kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            guide[size_t(y) * kW + x] = textureAt(x, y, 0) / 65535.0f;
    const int radius = VXEffectsQuickMaskRefineRadius(kW, kH);
    std::vector<uint8_t> refined;
    const double refine = benchstats::medianTime(
        runs, [&] { VXEffectsGuidedFilterMask(full, guide, kW, kH, radius, 1e-3, &refined); });
    const double boxes = benchstats::medianTime(runs, [&] {
        cv::Mat I(kH, kW, CV_32F, guide.data()), p;
        cv::Mat(kH, kW, CV_8U, const_cast<uint8_t*>(full.data())).convertTo(p, CV_32F, 1.0 / 255);
        const cv::Size k(2 * radius + 1, 2 * radius + 1);
        cv::Mat mI, mP, mII, mIP;
        cv::boxFilter(I, mI, CV_32F, k);
        cv::boxFilter(p, mP, CV_32F, k);
        cv::boxFilter(I.mul(I), mII, CV_32F, k);
        cv::boxFilter(I.mul(p), mIP, CV_32F, k);
        cv::Mat a = (mIP - mI.mul(mP)) / (mII - mI.mul(mI) + 1e-3), b = mP - a.mul(mI), ma, mb;
        cv::boxFilter(a, ma, CV_32F, k);
        cv::boxFilter(b, mb, CV_32F, k);
        cv::Mat q = ma.mul(I) + mb, out;
        q.convertTo(out, CV_8U, 255);
    });
    std::printf("refine 24 MP, radius %2d:       ours %7.1f ms, boxFilter %7.1f ms, %.2fx (goal <= 1.0x)\n",
                radius, refine * 1e3, boxes * 1e3, refine / boxes);
}

void retouch(int runs, bool cloneOnly) {
    VXImageOwner image(stacktest::makeImage(kW, kH, 3, 0, textureAt));
    PCStackCtrlrOwner stack(new PCStackCtrlr());
    VXCoreStackImageParams params;
    params.setBaseImage(image.get());
    stack.get()->loadImage(&params);
    stack.get()->configure();
    // A 200-pixel brush along a 1,000-pixel line.
    VXCoreStackRetouchStroke stroke;
    for (int i = 0; i <= 40; ++i) {
        VXEffectsBrushDab d;
        d.x = 2500 + i * 25;
        d.y = 2000;
        d.radius = 100;
        d.feather = 0.5;
        stroke.dabs.push_back(d);
    }
    // The clone brush's commit as the tool makes it: the pixels as the
    // strokes before it left them, whether the stroke changes them (a stroke
    // that changes nothing makes no step), the bundle inserted into the
    // retouch group and the render's pixels with it, which keep what the
    // undo puts back. Its undo: the bundle out and the render that puts the
    // pixels back.
    VXCoreStackGroup* retouchGroup = nullptr;
    stack.get()->makeRetouchGroup(&retouchGroup);
    VXCoreStackBundle* cloneMade = nullptr;
    VXCoreStackCtrlr::createBundleInstance(
        stack.get()->bundleInfoWithClassID(retouchGroup, QString::fromLatin1(PCModel::kBundleRetouchClone)),
        cloneMade);
    VXCoreStackBundleOwner cloneOwner(cloneMade);
    auto* cloneBundle = dynamic_cast<VXCoreStackBundleRetouchClone*>(cloneMade);
    if (!cloneBundle) return;
    cloneBundle->setStrokeFilter(stroke.dabs, QSize(kW, kH));
    cloneBundle->setFeather(0.5);
    cloneBundle->setOffset(QPointF(-400, 0));
    // Two strokes a pixel apart in turns: each commit works its own stroke's
    // pixels out (nothing carries over from the commit before).
    VXCoreStackRetouchStroke shifted = stroke;
    for (VXEffectsBrushDab& d : shifted.dabs)
        d.y += 1;
    int turn = 0;
    bool committed = false;
    const auto commit = [&] {
        cloneBundle->setStrokeFilter((turn++ % 2 ? shifted : stroke).dabs, QSize(kW, kH));
        VXImageOwner before;
        stack.get()->createRenderPixels(before.out());
        VXCoreStackHealStrokeMayChange(before.get(), stack.get()->base100Image(), cloneBundle->strokeData());
        before = VXImageOwner();
        retouchGroup->insertNodeAtIndex(cloneBundle, 0);
        VXImageOwner after;
        stack.get()->createRenderPixels(after.out());
        committed = true;
    };
    const auto undo = [&] {
        if (!committed) return;
        retouchGroup->removeNode(cloneBundle);
        VXImageOwner back;
        stack.get()->createRenderPixels(back.out());
        committed = false;
    };
    const auto commitAndUndo = [&] {
        commit();
        undo();
    };
    // The brush works the stroke's coverage out dab by dab while it is
    // painted (untimed here, as copyTo's mask is made beforehand; its cost
    // is given beside) and hands it over for the commit.
    std::vector<double> paintTimes;
    const auto paint = [&] {
        const double start = benchstats::now();
        auto canvas = std::make_shared<VXEffectsRetouchCoverageCanvas>();
        for (const VXEffectsBrushDab& d : (turn % 2 ? shifted : stroke).dabs)
            canvas->addDab(d);
        paintTimes.push_back(benchstats::now() - start);
        VXCoreStackHealKeepPaintedCoverage(std::move(canvas));
    };
    // Before a commit timed alone: the undo of the one before it, untimed.
    const auto undoThenPaint = [&] {
        undo();
        paint();
    };
    const auto unpainted = [&] {
        undo();
        VXCoreStackHealKeepPaintedCoverage(nullptr);
    };
    cv::Mat src(kH, kW, CV_16UC3), dst(kH, kW, CV_16UC3), mask(kH, kW, CV_8U, cv::Scalar(0));
    cv::randu(src, 0, 65535);
    for (const VXEffectsBrushDab& d : stroke.dabs)
        cv::circle(mask, cv::Point(int(d.x), int(d.y)), int(d.radius), cv::Scalar(255), -1);
    const cv::Rect roi(2400, 1900, 1200, 200);
    const auto copyTo = [&] { src(roi - cv::Point(400, 0)).copyTo(dst(roi), mask(roi)); };
    // The photo's first stroke: its pixels are copied once (the photo's own
    // stay as they are).
    const double firstClone = benchstats::pairedMedianTimes(runs, undoThenPaint, commit, copyTo).first;
    undo();
    // A stroke after others (one elsewhere on the photo here): the kept
    // pixels take it in place.
    VXCoreStackBundle* earlierMade = nullptr;
    VXCoreStackCtrlr::createBundleInstance(
        stack.get()->bundleInfoWithClassID(retouchGroup, QString::fromLatin1(PCModel::kBundleRetouchClone)),
        earlierMade);
    VXCoreStackBundleOwner earlierOwner(earlierMade);
    auto* earlier = dynamic_cast<VXCoreStackBundleRetouchClone*>(earlierMade);
    if (!earlier) return;
    earlier->setStrokeFilter({VXEffectsBrushDab{1000, 1000, 50, 0.5, 1}}, QSize(kW, kH));
    earlier->setOffset(QPointF(300, 0));
    retouchGroup->insertNodeAtIndex(earlier, 0);
    paintTimes.clear();
    // The commit alone, its undo untimed between the runs; then the commit
    // and its undo together.
    const benchstats::PairedTimes c = benchstats::pairedMedianTimes(runs, undoThenPaint, commit, copyTo);
    undo();
    const benchstats::PairedTimes t = benchstats::pairedMedianTimes(runs, paint, commitAndUndo, copyTo);
    const double painting = benchstats::median(paintTimes);
    // The commit with the coverage worked out at the commit.
    const benchstats::PairedTimes u = benchstats::pairedMedianTimes(runs, unpainted, commit, copyTo);
    undo();
    retouchGroup->removeNode(earlier);
    // copyTo over and over on its own, its few megabytes staying in the
    // caches (in turns with the commit they are not).
    const double warm = benchstats::medianTime(runs, copyTo);
    std::printf(
        "clone stroke commit:            ours %7.2f ms, copyTo %7.2f ms in turns, %.2fx (goal <= 2x); "
        "copyTo alone, in the caches, %7.2f ms: %.2fx\n",
        c.first * 1e3, c.second * 1e3, c.first / c.second, warm * 1e3, c.first / warm);
    std::printf("  commit and undo together:     ours %7.2f ms, copyTo %7.2f ms in turns, %.2fx; against "
                "copyTo alone %.2fx\n",
                t.first * 1e3, t.second * 1e3, t.first / t.second, t.first / warm);
    std::printf("  its coverage while painted:   %7.2f ms for %zu dabs (%.3f ms a dab); without it the "
                "commit %7.2f ms, copyTo %7.2f ms, %.2fx; the photo's first stroke's commit %7.2f ms\n",
                painting * 1e3, stroke.dabs.size(), painting * 1e3 / double(stroke.dabs.size()),
                u.first * 1e3, u.second * 1e3, u.first / u.second, firstClone * 1e3);
    if (cloneOnly) return;

    // One blemish dab of 200 pixels, committed as the blemish brush does:
    // the source searched within the brush's texture size and the tiles
    // worked out (the retouch operation), the bundle inserted and the
    // render's pixels with it; then its undo.
    VXCoreStackRetouchStroke heal;
    VXEffectsBrushDab d;
    d.x = 3000;
    d.y = 2000;
    d.radius = 100;
    d.feather = 0.5;
    heal.dabs.push_back(d);
    VXCoreStackBundle* blemishMade = nullptr;
    VXCoreStackCtrlr::createBundleInstance(
        stack.get()->bundleInfoWithClassID(retouchGroup, QString::fromLatin1(PCModel::kBundleRetouchBlemish)),
        blemishMade);
    VXCoreStackBundleOwner blemishOwner(blemishMade);
    auto* blemishBundle = dynamic_cast<VXCoreStackBundleRetouchBlemish*>(blemishMade);
    if (!blemishBundle) return;
    blemishBundle->setStrokeFilter(heal.dabs, QSize(kW, kH));
    blemishBundle->setFeather(0.5);
    blemishBundle->setTextureSize(400);
    const double blemish = benchstats::medianTime(runs, [&] {
        blemishBundle->setSourceOffset100(QPointF());
        VXImageOwner before;
        stack.get()->createRenderPixels(before.out());
        auto* op = new PCStackConfigOpRetouch();
        op->initSingle(blemishBundle, stack.get()->modelID(), before.get());
        VXCoreStackConfig config;
        config.addOp(op);
        op->Release();
        config.apply();
        before = VXImageOwner();
        retouchGroup->insertNodeAtIndex(blemishBundle, 0);
        VXImageOwner after;
        stack.get()->createRenderPixels(after.out());
        after = VXImageOwner();
        retouchGroup->removeNode(blemishBundle);
    });
    cv::Mat region(600, 600, CV_8UC3), spot(600, 600, CV_8U, cv::Scalar(0)), healed;
    cv::randu(region, 0, 255);
    cv::circle(spot, cv::Point(300, 300), 100, cv::Scalar(255), -1);
    const double telea =
        benchstats::medianTime(runs, [&] { cv::inpaint(region, spot, healed, 3, cv::INPAINT_TELEA); });
    std::printf("blemish, 200 px spot:           ours %7.1f ms, inpaint (Telea) %7.1f ms (side by side)\n",
                blemish * 1e3, telea * 1e3);
    // The same heal (source search and gradient-domain blend) against
    // cv::seamlessClone of a source patch into the photo under the spot's
    // mask (8-bit: what it takes), the source given.
    cv::Mat photo8(kH, kW, CV_8UC3), cloned;
    cv::randu(photo8, 0, 255);
    const cv::Mat patch = photo8(cv::Rect(3000 - 400 - 110, 2000 - 110, 220, 220)).clone();
    cv::Mat patchMask(220, 220, CV_8U, cv::Scalar(0));
    cv::circle(patchMask, cv::Point(110, 110), 100, cv::Scalar(255), -1);
    const double seamless = benchstats::medianTime(runs, [&] {
        cv::seamlessClone(patch, photo8, patchMask, cv::Point(3000, 2000), cloned, cv::NORMAL_CLONE);
    });
    std::printf(
        "heal, 200 px spot, 24 MP:       ours %7.1f ms, seamlessClone %7.1f ms, %.2fx (goal <= 1.2x)\n",
        blemish * 1e3, seamless * 1e3, blemish / seamless);

    // The healing brush's stroke as the photo keeps it: its source found by
    // the retouch operation, then healed into the pixels every render
    // starts from.
    VXCoreStackGroup* group = nullptr;
    stack.get()->makeHealingBrushGroup(&group);
    VXCoreStackBundle* made = nullptr;
    VXCoreStackCtrlr::createBundleInstance(
        stack.get()->bundleInfoWithClassID(group, QString::fromLatin1(PCModel::kBundleHealingStroke)), made);
    VXCoreStackBundleOwner owner(made);
    auto* bundle = dynamic_cast<VXCoreStackBundleHealingStroke*>(made);
    if (!bundle) return;
    bundle->setStrokeFilter(heal.dabs, QSize(kW, kH));
    VXImageOwner pixels;
    stack.get()->createRenderPixels(pixels.out());
    const double search = benchstats::medianTime(runs, [&] {
        bundle->setSourceOffset100(QPointF());
        auto* op = new PCStackConfigOpRetouch();
        op->initSingle(bundle, stack.get()->modelID(), pixels.get());
        op->setSearchRadius(400);
        op->setSourceOnly(true); // as the healing brush asks for it
        VXCoreStackConfig config;
        config.addOp(op);
        op->Release();
        config.apply();
    });
    group->insertNodeAtIndex(bundle, 0);
    const double render = benchstats::medianTime(runs, [&] {
        // A change of the stroke: the healed pixels are made again.
        bundle->setOpacity(bundle->opacity() > 0.99f ? 0.98f : 1.0f);
        VXImageOwner healedPixels;
        stack.get()->createRenderPixels(healedPixels.out());
    });
    std::printf(
        "heal stroke, 200 px, 24 MP:     search %7.1f ms + render %7.1f ms, seamlessClone %7.1f ms, %.2fx "
        "(goal <= 1.2x)\n",
        search * 1e3, render * 1e3, seamless * 1e3, (search + render) / seamless);
}

// A grainy photo with soft light and a dark spot at its middle, healed at
// three sizes straight through the effects' functions.
void healSizes(int runs) {
    constexpr int32_t planes = 3, cx = kW / 2, cy = kH / 2;
    std::vector<uint16_t> photo(size_t(kW) * kH * planes);
    std::mt19937 random(5);
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x)
            for (int32_t p = 0; p < planes; ++p)
                photo[(size_t(y) * kW + size_t(x)) * planes + size_t(p)] =
                    uint16_t(std::clamp(double(textureAt(x, y, p)) + double(random() % 1500), 0.0, 65535.0));
    for (int32_t radius : {150, 300, 550, 900}) {
        std::vector<uint16_t> image = photo;
        const int32_t spot = radius * 7 / 10;
        for (int32_t y = cy - spot; y < cy + spot; ++y)
            for (int32_t x = cx - spot; x < cx + spot; ++x)
                if (std::hypot(x + 0.5 - cx, y + 0.5 - cy) < spot)
                    for (int32_t p = 0; p < planes; ++p)
                        image[(size_t(y) * kW + size_t(x)) * planes + size_t(p)] = uint16_t(9000 + 1000 * p);
        std::vector<VXEffectsBrushDab> dabs(1);
        dabs[0].x = cx;
        dabs[0].y = cy;
        dabs[0].radius = radius;
        dabs[0].feather = 0.5;
        const VXEffectsRetouchRect rect = VXEffectsRetouchBounds(dabs, kW, kH);
        std::vector<float> coverage;
        VXEffectsRetouchCoverage(dabs, rect, &coverage);
        int32_t dx = 0, dy = 0;
        const double search = benchstats::medianTime(runs, [&] {
            VXEffectsHealFindSource(image.data(), kW, kH, planes, planes, rect, coverage.data(), 4 * radius,
                                    &dx, &dy);
        });
        std::vector<uint16_t> fast;
        const double heal = benchstats::medianTime(runs, [&] {
            fast = image;
            VXEffectsHealRegion(fast.data(), kW, kH, planes, planes, rect, coverage.data(), dx, dy, 1.0);
        });
        std::vector<uint16_t> exact = image;
        const double t0 = benchstats::now();
        // (The converged solve takes a minute and more beyond 550 pixels.)
        if (radius <= 550)
            VXEffectsHealRegion(exact.data(), kW, kH, planes, planes, rect, coverage.data(), dx, dy, 1.0,
                                true);
        else
            exact = fast;
        const double converged = benchstats::now() - t0;
        double worst = 0, sum = 0;
        size_t count = 0;
        for (int32_t y = rect.y; y < rect.y + rect.height; ++y)
            for (int32_t x = rect.x; x < rect.x + rect.width; ++x)
                for (int32_t p = 0; p < planes; ++p, ++count) {
                    const size_t i = (size_t(y) * kW + size_t(x)) * planes + size_t(p);
                    const double d = std::abs(double(fast[i]) - double(exact[i])) / 257.0;
                    worst = std::max(worst, d);
                    sum += d;
                }
        // OpenCV on the same spot, 8-bit (what both take): inpaint over the
        // region's rectangle and its ring, seamlessClone of the found
        // source into the photo under the brush's disc.
        cv::Mat photo8(kH, kW, CV_8UC3), healed8, cloned;
        for (int32_t y = 0; y < kH; ++y)
            for (int32_t x = 0; x < kW; ++x)
                for (int32_t p = 0; p < planes; ++p)
                    photo8.ptr<uint8_t>(y)[x * planes + p] =
                        uint8_t(image[(size_t(y) * kW + size_t(x)) * planes + size_t(p)] >> 8);
        const cv::Rect roi(rect.x - 4, rect.y - 4, rect.width + 8, rect.height + 8);
        cv::Mat mask(roi.size(), CV_8U, cv::Scalar(0));
        cv::circle(mask, cv::Point(cx - roi.x, cy - roi.y), radius, cv::Scalar(255), -1);
        const cv::Mat region = photo8(roi).clone();
        const double telea =
            benchstats::medianTime(runs, [&] { cv::inpaint(region, mask, healed8, 3, cv::INPAINT_TELEA); });
        const cv::Mat patch = photo8(roi + cv::Point(dx, dy)).clone();
        const double seamless = benchstats::medianTime(runs, [&] {
            cv::seamlessClone(patch, photo8, mask, cv::Point(cx, cy), cloned, cv::NORMAL_CLONE);
        });
        std::printf("heal, %3d px radius, 24 MP:     search %7.1f ms + heal %7.1f ms = %7.1f ms; ", radius,
                    search * 1e3, heal * 1e3, (search + heal) * 1e3);
        if (radius <= 550)
            std::printf("converged solve %7.1f ms, from it at most %.2f levels, %.3f on average; ",
                        converged * 1e3, worst, sum / double(count));
        std::printf("inpaint (Telea) %7.1f ms, seamlessClone %7.1f ms\n", telea * 1e3, seamless * 1e3);
    }
}

void transform(int runs) {
    VXImageOwner image(stacktest::makeImage(kW, kH, 3, 0, textureAt));
    VXImageOwner out;
    VXImageCreateWithParams2(VXRect{0, 0, kW, kH}, 16, 3, kVXColorSpaceRGB, 0, kVXImageInterleaved,
                             out.out());
    const VXEffectsHomography forward =
        VXEffectsHomography::translation(kW / 2.0, kH / 2.0) * VXEffectsHomography::rotation(12) *
        VXEffectsHomography::scaling(0.9, 0.9) * VXEffectsHomography::translation(-kW / 2.0, -kH / 2.0);
    VXEffectsHomography back;
    forward.inverse(&back);
    std::vector<uint16_t> px = stacktest::samples(image.get());
    cv::Mat src(kH, kW, CV_16UC3, px.data()), dst;
    cv::Mat m = (cv::Mat_<double>(2, 3) << forward.m[0], forward.m[1], forward.m[2], forward.m[3],
                 forward.m[4], forward.m[5]);
    // The two sides in turns, so both see the same load.
    const benchstats::PairedTimes t = benchstats::pairedMedianTimes(
        runs, [] {}, [&] { VXEffectsWarpPerspective(image.get(), out.get(), back); },
        [&] { cv::warpAffine(src, dst, m, src.size(), cv::INTER_CUBIC); });
    const double ours = t.first, cvTime = t.second;
    std::printf("transformed layer, 24 MP:       ours %7.1f ms, warpAffine %7.1f ms, %.2fx (goal <= 1.5x)\n",
                ours * 1e3, cvTime * 1e3, ours / cvTime);
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    VXTextFontHelper::prime();
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // each line as it is measured
    const int runs = benchstats::argValue(argc, argv, "--runs", 3);
    // "--threads N": the effects' workers used (the text boxes are drawn on
    // them side by side); 0, the default, uses them all.
    VXEffectsRenderOptions options = VXEffectsGetDefaultRenderOptions();
    options.threads = benchstats::argValue(argc, argv, "--threads", 0);
    VXEffectsSetDefaultRenderOptions(options);
    // "--retouch": the retouch lines alone (clone, blemish, heal); "--only
    // text|quickmask|retouch|clone|transform": that part alone (clone: the
    // clone line of the retouch part).
    const auto flag = [&](const char* name) {
        return std::find_if(argv + 1, argv + argc,
                            [&](const char* a) { return std::strcmp(a, name) == 0; }) != argv + argc;
    };
    const char* only = nullptr;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--only") == 0) only = argv[i + 1];
    if (flag("--retouch")) only = "retouch";
    const auto part = [&](const char* name) { return !only || std::strcmp(only, name) == 0; };
    if (part("text")) text(runs);
    if (part("quickmask")) quickMask(runs);
    if (part("retouch") || part("clone")) retouch(runs, only && std::strcmp(only, "clone") == 0);
    if (part("heal")) healSizes(runs);
    if (part("transform")) transform(runs);
    return 0;
}
