#pragma once
// "Embed Metadata": the catalog's metadata of chosen photos goes into the
// files themselves. JPEG files take it in place (their XMP is merged on a
// copy beside the file, which then replaces it; nothing is re-encoded);
// TIFF, PSD and PSB files are loaded and saved again with the metadata
// merged (a TIFF turned upright, so that it and its catalog entry say
// orientation 1); DNG files get the XMP merged into them; videos get an XMP
// sidecar. RAW, PNG and the layered photo format are passed over.
//
// Every rewritten file is first written whole to a temporary file in its
// own folder and only then put in place. A file saved again or merged
// holds what its XMP sidecar held, so the sidecar goes, but only after the
// file is in place; a JPEG keeps its sidecar.
//
// The command is made on the GUI thread; execute runs the work on the
// command's own thread while the GUI thread shows the shared modal
// progress, then reports what failed. The caller deletes it (deleteLater).

#include <QList>
#include <QString>
#include <QThread>

#include <functional>

#include "vx/core/VXResult.h"
#include "vx/framework/VXExploreKey.h"

class VXExploreBaseItem;
struct VXExploreMetadataProperties;
struct VXProgress;

class BREmbedMetaData : public QThread {
    Q_OBJECT
public:
    // A document holds elements that saving it again would lose (layer
    // groups, smart objects, text layers, ...): it is left as it is.
    static constexpr VXResult kUnsupportedElements = 1086;

    explicit BREmbedMetaData(const QList<VXExploreKey>& keys, QObject* parent = nullptr);
    ~BREmbedMetaData() override;

    // Whether the command may run: every key has a path, every photo's
    // folder can be written (else the "Permission Denied" message and
    // false, before anything is written), no photo is marked corrupt; then,
    // when askUser, the user's confirmation.
    bool checkTargets(bool askUser);
    // "Embed Metadata in %1 Photo(s)?": true only for OK.
    static bool confirm(int count);
    // Runs the thread to its end under the shared progress and reports a
    // failure: the "Embed Metadata Error" box for 1086, the photo-error box
    // for any other code. The run's code.
    VXResult execute();
    VXResult result() const { return mResult; }

    // One catalog photo's metadata into its file (any thread). 0 also when
    // the photo has no metadata or its type keeps its metadata elsewhere;
    // 1086 for a document that cannot be saved again whole.
    static VXResult embedInPhoto(VXExploreBaseItem* item, VXProgress* progress);
    // The same for a file and a metadata record, without the catalog: what
    // an export of unchanged source files calls for its copies. When the
    // file was turned upright (a TIFF with an orientation), *turned is set
    // and *width, *height give its new pixel size.
    static VXResult embedInFile(const QString& path, const VXExploreMetadataProperties& record,
                                VXProgress* progress, bool* turned = nullptr, int32_t* width = nullptr,
                                int32_t* height = nullptr);

    // Whether a file's folder lets the command write (the copy is made
    // there and renamed over the file).
    static bool canWriteBeside(const QString& path);

    // The photo-error box after a failed run: title, code. Tests replace it;
    // an empty function restores the message box.
    using ErrorReporter = std::function<void(const QString& title, VXResult code)>;
    static void setErrorReporterForTesting(ErrorReporter reporter);

protected:
    void run() override;

private:
    QList<VXExploreKey> mKeys;
    VXResult mResult = kVXNoErr;
};
