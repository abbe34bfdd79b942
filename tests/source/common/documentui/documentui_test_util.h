#pragma once
// Shared set-up of the document UI tests: a scratch folder, photos written
// as real files, resize documents built from them, and the dialog seam
// answered by scripted responders that record what was asked.

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "vx/document/VXDoc.h"
#include "vx/document/VXLayer.h"
#include "vx/imageformats/VXImageFormat.h"
#include "vx/imaging/VXImage.h"
#include "vx/widgets/TessolDialogSeam.h"

namespace docuitest {

inline QString freshFolder(const QString& name) {
    const QString path = QDir(QDir::tempPath()).filePath(QStringLiteral("documentui-") + name);
    QDir(path).removeRecursively();
    QDir().mkpath(path);
    return path;
}

// A w x h RGB image with a gradient, so scaled and encoded pixels differ.
inline VXImageRef gradientImage(int w, int h, int depth) {
    VXImageRef image = nullptr;
    VXImageCreateWithParams2(VXRect{0, 0, w, h}, depth, 3, kVXColorSpaceRGB, 0, kVXImageInterleaved, &image);
    const int bytes = depth / 8;
    const int top = bytes == 1 ? 255 : 65535;
    std::vector<uint8_t> row(size_t(w) * 3 * bytes);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            for (int p = 0; p < 3; ++p) {
                const int v = p == 0 ? x * top / w : p == 1 ? y * top / h : (x + y) * top / (w + h);
                uint8_t* d = row.data() + (size_t(x) * 3 + p) * bytes;
                if (bytes == 1) {
                    *d = uint8_t(v);
                } else {
                    const uint16_t s = uint16_t(v);
                    std::memcpy(d, &s, 2);
                }
            }
        }
        VXImageWrite2(image, VXRect{0, y, w, 1}, 0, 2, row.data(), 0, 0);
    }
    return image;
}

// Writes a one-layer photo of `format` at 240 ppi.
inline QString writePhoto(const QString& folder, const char* name, int32_t format, int depth, int w = 96,
                          int h = 64) {
    const QString path = QDir(folder).filePath(QString::fromLatin1(name));
    VXDocOwner doc(
        VXDocCreateWithParams(VXRect{0, 0, w, h}, kVXColorSpaceRGB, depth, 3, kVXDensityUnitInch, 240, 240));
    VXDocSetImageMode(doc.get(), kVXImageModeRGB);
    VXImageOwner image(gradientImage(w, h, depth));
    VXLayerOwner layer(VXLayerCreateWithParams("Layer 0", kVXColorSpaceRGB, depth, VXRect{0, 0, w, h}, 0, 0));
    VXLayerSetImage(layer.get(), image.get());
    VXDocAddLayer(doc.get(), layer.get(), -1, 0);
    VXImageFormatSaveDoc(path.toUtf8().constData(), format, nullptr, doc.get(), nullptr);
    return path;
}

// The mean absolute difference of two images' first three planes, in
// 8-bit steps.
inline double meanStepDifference(VXImageRef a, VXImageRef b) {
    VXImageOwner a8, b8;
    VXImageConvertToDepth(a, 8, a8.out());
    VXImageConvertToDepth(b, 8, b8.out());
    const VXRect ra = VXImageGetBounds(a8.get());
    std::vector<uint8_t> pa(size_t(ra.width) * ra.height * 4), pb(pa.size());
    VXImageRead2(a8.get(), ra, 0, 2, pa.data(), 0, 0);
    VXImageRead2(b8.get(), VXImageGetBounds(b8.get()), 0, 2, pb.data(), 0, 0);
    double sum = 0;
    const size_t n = size_t(ra.width) * ra.height * 3;
    for (size_t i = 0; i < n; ++i)
        sum += std::abs(int(pa[i]) - int(pb[i]));
    return sum / double(n);
}

// Answers every dialog of the seam from a script and records the requests.
struct Seam {
    std::vector<TessolDialogRequest> messages;
    std::vector<TessolFileDialogRequest> files;
    std::vector<TessolValueDialogRequest> values;
    std::function<int(const TessolDialogRequest&)> message = [](const TessolDialogRequest& r) {
        return int(r.defaultButton != QMessageBox::NoButton ? r.defaultButton : QMessageBox::Ok);
    };
    // The name typed and the filter left selected; empty name: cancelled.
    QString fileAnswer;
    QString filterAnswer;
    // The value dialogs' answer; invalid: dismissed.
    QVariant valueAnswer;

    Seam() {
        TessolDialogSeam::setResponder([this](const TessolDialogRequest& r) {
            messages.push_back(r);
            return message(r);
        });
        TessolDialogSeam::setFileResponder([this](const TessolFileDialogRequest& r, QString* selected) {
            files.push_back(r);
            if (selected && !filterAnswer.isEmpty()) *selected = filterAnswer;
            return fileAnswer;
        });
        TessolDialogSeam::setValueResponder([this](const TessolValueDialogRequest& r, QVariant* value) {
            values.push_back(r);
            if (!valueAnswer.isValid()) return false;
            *value = valueAnswer;
            return true;
        });
    }
    ~Seam() {
        TessolDialogSeam::setResponder({});
        TessolDialogSeam::setFileResponder({});
        TessolDialogSeam::setValueResponder({});
    }
    int countMessages(const QString& part) const {
        int n = 0;
        for (const auto& m : messages)
            n += m.text.contains(part);
        return n;
    }
};

} // namespace docuitest
