#pragma once
// The HDR merge of the single-purpose HDR product (the light front end):
// the dialog with its adjustment panes but without "Open in"; the new photo is
// told by successSelectKey instead of being selected in a grid, and an
// accepted merge opens in the edit module's Effects. Also the two rules the
// main window follows when the product works for the catalog application:
// which original the opened photo stands for, and where and as what its
// result is saved.
//
// GUI thread; one merge on the light controller's stack.

#include "brhdrmgr.h"
#include "vx/framework/VXQtPath.h"

class BLHDRMgr : public BRHDRMgr {
    Q_OBJECT
public:
    explicit BLHDRMgr(QObject* parent = nullptr);

    // The first photo of the HDR module's current run (empty without the
    // module or a photo).
    static VXQtPath getOriginalHdrStandalonePath();
    // The catalog application's save place and format for the document at
    // `documentPath`: 1005 without a usable document path or when the
    // peer's path is not one to write (standaloneSavePathIsUsable), 1003
    // without a save path (not the HDR product, or no catalog-application
    // session).
    // `formatCode`: 2 JPEG, 3 TIFF, 4 PSD, by "LightroomFileType".
    static VXResult getStandaloneSaveInfo(const VXQtPath& documentPath, VXQtPath* savePath,
                                          int32_t* formatCode);
    // The name the main window's save asks for.
    static VXResult savePathForHost(const VXQtPath& documentPath, VXQtPath* savePath, int32_t* formatCode) {
        return getStandaloneSaveInfo(documentPath, savePath, formatCode);
    }
    // The format rule alone (tests): the setting's value and the document.
    static int32_t standaloneFormatFor(int32_t lightroomFileType, const QString& documentPath);
    // Whether the peer's save path may be written as `formatCode`: an
    // absolute path of a plain (or new) file with the format's extension
    // in an existing, writable folder (else the save answers 1005).
    static bool standaloneSavePathIsUsable(const QString& path, int32_t formatCode);

signals:
    void successSelectKey(const VXExploreKey& key);

protected:
    VXResult openResult(const QString& openInPluginId) override;
    VXResult selectResult(const VXExploreKey& key) override;
};
