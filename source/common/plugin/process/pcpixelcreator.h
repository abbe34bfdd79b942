#pragma once
// The program's pixel creator: the process-wide VXCorePixelCreator every
// subsystem renders edit stacks through, and renders of job lists on a
// worker thread while the GUI thread shows the shared modal progress.
//
// pixelCreator() and renderJob(s) are called on the GUI thread.

#include <QImage>
#include <QList>
#include <QString>
#include <QThread>

#include "vx/core/VXResult.h"
#include "vx/framework/VXCorePixelCreator.h"
#include "vx/imaging/VXImage.h"

class QWidget;

class VXCoreStackSoftProof;

class PCPixelCreator : public VXCorePixelCreator {
    Q_OBJECT
public:
    explicit PCPixelCreator(QObject* parent = nullptr);
    ~PCPixelCreator() override;

    // The process-wide creator: the library's shared instance, made a
    // PCPixelCreator when nothing had set one. Never freed before
    // shutdownPixelCreator.
    static VXCorePixelCreator* instance();
    // Start-up: makes the shared creator and starts its thread. Quit: stops
    // the thread (the object itself lives to the end of the process, as
    // every shared singleton does).
    static VXResult startupPixelCreator();
    static void shutdownPixelCreator();
    // A render as the screen shows it: 8 or 16 bits, grey or RGB in the
    // stacks' working space (ProPhoto 2.2), converted to the display's
    // profile (a name or path; empty, unreadable or not RGB: sRGB), or,
    // with a soft proof that has its cube, through the cube to the proofed
    // display colours. Null for anything else.
    static QImage displayImage(VXImageRef image, VXCoreStackSoftProof* proof = nullptr,
                               const QString& displayProfile = QString());
};

// One render of a list of jobs: the worker's side.
class PCPixelCreatorThread : public QThread {
    Q_OBJECT
public:
    PCPixelCreatorThread(VXCorePixelCreator* creator, const QList<VXCorePixelJob*>& jobs);

    int mProgressToken = 0;
    QList<VXCorePixelJob*> mJobs; // not owned
    VXCorePixelCreator* mCreator = nullptr;
    IVXCoreStackProgress* mProgress = nullptr;

protected:
    void run() override;
};

VXCorePixelCreator* pixelCreator();
// Renders one job (a list of jobs, in order) on a worker thread under the
// shared modal progress titled `title` ("Rendering" when empty); the
// progress cannot be cancelled, and its dialog shows only once the render
// has run for half a second. Answers the first job error, 0 when all
// rendered; a failing job stops the ones after it. A null job is 1026.
VXResult renderJob(VXCorePixelCreator* creator, VXCorePixelJob* job, QWidget* parent, const QString& title);
VXResult renderJobs(VXCorePixelCreator* creator, const QList<VXCorePixelJob*>& jobs, QWidget* parent,
                    const QString& title);
// The title a render shows (tests).
QString pixelCreatorRenderTitle(const QString& title);
