#pragma once
// A photo's preview as a document, synchronously: one high-quality job of
// the preview service for the photo file, and the calling thread waits
// until the job hands back its document or fails, or the time runs out
// (two waits of four minutes each). A raw photo's job keeps the document
// it decoded; other photos come back as the service rendered their
// preview. Callers use the document's composite (or first layer).
//
// Any thread but the preview service's own; one load per object.

#include <QSize>

#include <memory>

#include "vx/core/VXResult.h"
#include "vx/document/VXDoc.h"
#include "vx/framework/VXQtPath.h"

class VXExploreBaseItem;
class VXPreviewSvcParams;
struct VXPreviewSvcJobResult;

class PCPreviewImageLoader {
public:
    PCPreviewImageLoader();
    ~PCPreviewImageLoader();
    PCPreviewImageLoader(const PCPreviewImageLoader&) = delete;
    PCPreviewImageLoader& operator=(const PCPreviewImageLoader&) = delete;

    // Queues the job for the photo at `path` (fitted into `*size`, 800 by
    // 800 without one; `item`, when given, names its GUID and orientations)
    // and waits. -1 for a path with no file (nothing queued); the
    // parameters' or the queue's code when the job could not be queued; 0
    // otherwise, also when the wait ended without a document: doc() is then
    // null and error() tells why (0 when the service never answered).
    VXResult load(const VXQtPath& path, VXExploreBaseItem* item, const QSize* size);

    // The document the job handed back (borrowed; null before or without).
    VXDocRef doc() const;
    // The job's failure, -1 for a job that finished without a document.
    int error() const;

    // The parameters load queues (a new object for the caller): the photo's
    // URL, job flags 516 for a raw photo (whose document is kept) and 4
    // otherwise, the user request "PCPreviewImageLoader", priority 120, the
    // size, no display transform, every processor.
    static VXResult makeJobParams(const VXQtPath& path, VXExploreBaseItem* item, const QSize& size,
                                  VXPreviewSvcParams** outParams);

    // The service's two reports (on its threads; a report after the wait
    // ran out changes nothing).
    void jobFinished(const VXPreviewSvcJobResult& result);
    void jobFailed(VXResult code);

    // Tests: the length of each of the two waits (0 restores four minutes).
    static void setWaitMsForTesting(unsigned long ms);

private:
    struct State;
    // Shared with the job's callback, which may come after the wait.
    std::shared_ptr<State> mState;
};
