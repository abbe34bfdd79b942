#pragma once
// What the export dialog's tests share: the export engine's temporary
// catalog and preset store, stored presets made in code, photos written as
// real files, and answers for every message box and name dialog (recorded,
// so a test can say which boxes were shown).

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QMap>
#include <QVariant>

#include <deque>

#include "export_fixture.h"
#include "qt_pump.h"
#include "sxexportdlg2.h"
#include "sxexportmgr.h"
#include "sxexportpresetlistwidget.h"
#include "vx/widgets/TessolDialogSeam.h"

Q_DECLARE_METATYPE(SXExportParams2*)

namespace exportdlg_test {

using export_test::Owner;

class DlgFixture : public export_test::ExportFixture {
protected:
    void SetUp() override {
        ExportFixture::SetUp();
        qRegisterMetaType<SXExportParams2*>("SXExportParams2*");
        TessolDialogSeam::setResponder([this](const TessolDialogRequest& request) {
            boxes.push_back(request);
            if (answers.contains(request.title)) return answers.value(request.title);
            if (request.defaultButton != QMessageBox::NoButton) return int(request.defaultButton);
            return int(QMessageBox::Ok);
        });
        TessolDialogSeam::setValueResponder([this](const TessolValueDialogRequest& request, QVariant* value) {
            valueRequests.push_back(request);
            if (names.empty()) return false;
            *value = names.front();
            names.pop_front();
            return true;
        });
        SXExportMgr::setFreeSpaceProbe([this](const QString&) { return freeBytes; });
    }
    void TearDown() override {
        TessolDialogSeam::setResponder({});
        TessolDialogSeam::setValueResponder({});
        SXExportMgr::setFreeSpaceProbe({});
        SXExportMgr::setExportDialog({});
        ExportFixture::TearDown();
    }

    // A stored preset (its identifier filled in); the caller owns one
    // reference.
    SXExportParams2* stored(const QString& name, int32_t fileType = SXExportMgr::kFileTypeJPEG) {
        SXExportParams2* p = preset(fileType);
        p->mName = name;
        std::string id;
        EXPECT_EQ(SXExportMgr::instance()->saveExportPreset(p, &id), kVXNoErr);
        p->setChanged(false);
        return p;
    }

    // A list of n photos of w x h pixels.
    Owner<SXExportPhotoList> photos(int n, int w = 32, int h = 24) {
        Owner<SXExportPhotoList> list(new SXExportPhotoList());
        for (int i = 0; i < n; ++i) {
            const QString path = dir + QStringLiteral("/photos/p%1_%2x%3.png").arg(i).arg(w).arg(h);
            if (!QFileInfo::exists(path)) export_test::writePhoto(path, w, h);
            Owner<SXExportPhoto> photo(photoAt(path));
            photo.get()->mCroppedSize = VXRect{0, 0, w, h};
            list.get()->append(photo.get());
        }
        return list;
    }

    SXExportContext context(SXExportPhotoList* list, const QStringList& enabled = {},
                            const QString& last = {}) {
        SXExportContext c;
        c.photoCount = list ? list->size() : 0;
        c.volumeCount = 1;
        c.photoList = Owner<SXExportPhotoList>(SXExportRetain(list));
        c.enabledPresetIds = enabled;
        c.lastPresetId = last;
        return c;
    }

    int boxCount(const QString& title) const {
        int n = 0;
        for (const auto& b : boxes)
            if (b.title == title) ++n;
        return n;
    }

    std::vector<TessolDialogRequest> boxes;
    std::vector<TessolValueDialogRequest> valueRequests;
    QMap<QString, int> answers;
    std::deque<QString> names;
    int64_t freeBytes = int64_t(500) * 1000 * 1000 * 1000;
};

} // namespace exportdlg_test
