// The edit module's guide and mask tools at full size:
//   QT_QPA_PLATFORM=offscreen edittoolsbench [--runs N]
// prints
// - a 50-corner line mask, every segment curved, with a feather of 50
//   pixels, rendered at 24 megapixels (6000 x 4000: the curves flattened
//   and the coverage written) against cv::fillPoly of the same flattened
//   outline plus two cv::distanceTransform calls for the soft edge
//   (goal: at most 1.5x);
// - the eye dropper's 3 x 3 mean under the pointer on a 16-bit
//   24-megapixel photo, per pointer move (goal: under 1 ms);
// - the Transform pane's grid over a 3840 x 2160 frame at a spacing of 2 %
//   against QPainter drawing the same lines with the same pens
//   (goal: at most 1.5x);
// - the healing brush's hit test under the pointer with 200 strokes of 40
//   dabs each on the photo, per pointer move (goal: under 1 ms).

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "SXEyeDropperToolCtrlr2.h"
#include "SXHealingBrushToolCtrlr.h"
#include "benchstats.h"
#include "vx/effects/VXEffectsMaskLine.h"
#include "vx/framework/VXCoreHierarchicalBorder.h"
#include "vx/framework/VXCoreView.h"
#include "vx/framework/VXCoreViewController.h"
#include "vx/framework/VXCoreViewOverlayTool.h"
#include "vx/framework/VXLineMaskShape.h"

namespace {

constexpr int32_t kW = 6000, kH = 4000;

// 50 corners round the photo's middle at radii that wander, each segment
// curved through a point pushed outwards from its middle.
VXLineMaskShape curvedOutline() {
    VXLineMaskShape shape;
    constexpr int kCorners = 50;
    auto at = [](double turn, double radius) {
        return QPointF(kW / 2 + std::cos(turn) * radius * kW * 0.4,
                       kH / 2 + std::sin(turn) * radius * kH * 0.4);
    };
    for (int i = 0; i < kCorners; ++i) {
        const double turn = 2 * M_PI * i / kCorners;
        VXLineMaskShape::Element e;
        e.op = i == 0 ? VXLineMaskShape::kMove : VXLineMaskShape::kCurve;
        e.point = at(turn, 0.8 + 0.2 * std::sin(i * 1.7));
        e.curve = at(turn - M_PI / kCorners, 1.05);
        shape.addElement(e);
    }
    shape.close();
    return shape;
}

double lineMaskCase(int runs) {
    const VXLineMaskShape shape = curvedOutline();
    const VXRect all{0, 0, kW, kH};
    std::vector<float> coverage;
    std::vector<QPointF> corners;
    const double ours = benchstats::medianTime(runs, [&] {
        corners = shape.flattened();
        VXEffectsMaskLine line;
        line.feather = 50;
        line.points.reserve(corners.size() * 2);
        for (const QPointF& p : corners) {
            line.points.push_back(p.x());
            line.points.push_back(p.y());
        }
        VXEffectsRenderLineMask(line, 1.0, all, &coverage);
    });
    std::vector<cv::Point> poly;
    for (const QPointF& p : corners)
        poly.emplace_back(int(std::lround(p.x())), int(std::lround(p.y())));
    cv::Mat inside(kH, kW, CV_8U), outside, dIn, dOut, soft;
    const double floor = benchstats::medianTime(runs, [&] {
        inside.setTo(0);
        cv::fillPoly(inside, std::vector<std::vector<cv::Point>>{poly}, cv::Scalar(255));
        cv::bitwise_not(inside, outside);
        cv::distanceTransform(inside, dIn, cv::DIST_L2, cv::DIST_MASK_PRECISE);
        cv::distanceTransform(outside, dOut, cv::DIST_L2, cv::DIST_MASK_PRECISE);
        // 0.5 on the outline, 1 a half feather inside, 0 a half outside.
        soft = (dIn - dOut) * (1.0 / 50) + 0.5;
        cv::min(cv::max(soft, 0.0), 1.0, soft);
    });
    std::printf(
        "line mask, 50 curved corners, feather 50, 24 MP: ours %7.1f ms, fillPoly + distanceTransform "
        "%7.1f ms, %.2fx (goal <= 1.5x; %zu flattened corners)\n",
        ours * 1000, floor * 1000, ours / floor, corners.size());
    return ours / floor;
}

void dropperCase() {
    QImage photo(kW, kH, QImage::Format_RGBA64);
    for (int y = 0; y < kH; ++y) {
        auto* row = reinterpret_cast<QRgba64*>(photo.scanLine(y));
        for (int x = 0; x < kW; ++x)
            row[x] = QRgba64::fromRgba64(quint16(x * 10), quint16(y * 15), quint16((x + y) * 7), 65535);
    }
    // A drag across the photo: one sample a move.
    constexpr int kMoves = 2000;
    std::vector<double> each;
    each.reserve(kMoves);
    QColor colour;
    int got = 0;
    for (int i = 0; i < kMoves; ++i) {
        const QPoint at(int(i * 2.9) % kW, int(i * 1.9) % kH);
        const auto start = benchstats::Clock::now();
        got += SXEyeDropperToolCtrlr2::averageColor(photo, at, &colour) ? 1 : 0;
        each.push_back(benchstats::ms(start));
    }
    std::printf("eye dropper, 16-bit 24 MP, per move:             median %.4f ms, 99th percentile %.4f ms "
                "(goal < 1 ms; %d of %d sampled)\n",
                benchstats::median(each), benchstats::percentile(each, 0.99), got, kMoves);
}

void gridCase(int runs) {
    const QRectF frame(0, 0, 3840, 2160);
    QImage ours(3840, 2160, QImage::Format_ARGB32_Premultiplied), theirs(ours.size(), ours.format());
    VXCoreFilterGridOverlay grid;
    grid.setGridRect(frame);
    grid.setGridSpacing(0.02f);
    grid.setGridColor(VXCoreFilterGridOverlay::gridColorForRatio(1));
    grid.setShadowColor(VXCoreFilterGridOverlay::shadowColorForRatio(1));
    const int frames = 20;
    const double mine = benchstats::medianTime(runs, [&] {
        for (int i = 0; i < frames; ++i) {
            QPainter p(&ours);
            grid.draw(p);
        }
    });
    const std::vector<double> xs = grid.columns(), ys = grid.rows();
    const QColor line = VXCoreFilterGridOverlay::gridColorForRatio(1);
    const QColor shadow = VXCoreFilterGridOverlay::shadowColorForRatio(1);
    const double floor = benchstats::medianTime(runs, [&] {
        for (int i = 0; i < frames; ++i) {
            QPainter p(&theirs);
            for (const QColor& c : {shadow, line}) {
                p.setPen(QPen(c, c == shadow ? 3.0 : 1.0));
                for (double x : xs)
                    p.drawLine(QLineF(x, 0, x, frame.height()));
                for (double y : ys)
                    p.drawLine(QLineF(0, y, frame.width(), y));
            }
        }
    });
    std::printf("grid overlay, 3840 x 2160, spacing 2 %%, a frame: ours %7.3f ms, QPainter lines %7.3f ms, "
                "%.2fx (goal <= 1.5x; %zu + %zu lines)\n",
                mine * 1000 / frames, floor * 1000 / frames, mine / floor, xs.size(), ys.size());
}

void healHitCase() {
    // 200 strokes of a 60-pixel brush scattered over the photo, each with a
    // source beside it.
    std::vector<SXHealStroke> strokes(200);
    for (size_t i = 0; i < strokes.size(); ++i) {
        SXHealStroke& s = strokes[i];
        s.id = int32_t(i + 1);
        s.dx = 150;
        s.dy = -90;
        const double x0 = double((i * 733) % 5400) + 200, y0 = double((i * 419) % 3600) + 200;
        std::vector<VXEffectsBrushDab> dabs;
        for (int d = 0; d < 40; ++d) {
            VXEffectsBrushDab dab;
            dab.x = x0 + d * 6;
            dab.y = y0 + 40 * std::sin(d * 0.2);
            dab.radius = 30;
            dabs.push_back(dab);
        }
        s.border = VXCoreHierarchicalBorder(std::move(dabs));
    }
    constexpr int kMoves = 2000;
    std::vector<double> each;
    each.reserve(kMoves);
    int hits = 0;
    for (int i = 0; i < kMoves; ++i) {
        const QPointF at((i * 2.9) * 1.03, std::fmod(i * 1.9, double(kH)));
        const auto start = benchstats::Clock::now();
        hits += SXHealingBrushToolCtrlr::hitTestStrokes(strokes, at).index >= 0 ? 1 : 0;
        each.push_back(benchstats::ms(start));
    }
    std::printf("heal hit test, 200 strokes of 40 dabs, per move:  median %.4f ms, 99th percentile %.4f ms "
                "(goal < 1 ms; %d of %d moves hit)\n",
                benchstats::median(each), benchstats::percentile(each, 0.99), hits, kMoves);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int runs = benchstats::argValue(argc, argv, "--runs", 3);
    lineMaskCase(runs);
    dropperCase();
    gridCase(runs);
    healHitCase();
    return 0;
}
