// Renders the sharpening and film-grain panes in a pane column, the film
// grain's options area open, to a PNG (default /work/shots/panes.png).
// Meant for a display server (xvfb-run); falls back to offscreen.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QScrollArea>
#include <QTemporaryDir>
#include <cstdio>

#include "panebench_stack.h"
#include "vx/framework/PCModel.h"
#include "vx/moduleframework/KMFUndoStack.h"
#include "vx/widgets/TessolPanes.h"
#include "vx/widgets/TessolToolButton.h"
#include "vx/widgets/VXTheme.h"
#include "vxcorestackoptionswidget.h"
#include "vxcorestackpanectrlr.h"
#include "vxcorestackpanefilmgrain.h"
#include "vxcorestackpanesharpening.h"
#include "vxcorestackpanestack.h"

int main(int argc, char** argv) {
    QTemporaryDir home;
    // The home variables are redirected before QApplication and the theme, so neither starts out
    // from the user's own configuration.
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toLocal8Bit());
    QApplication app(argc, argv);
    VXWidgetsApplyTheme(&app);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/work/shots/panes.png");

    panebench::StyleStore store(home.path());
    panebench::ResizeStack stack;
    KMFUndoStack undo;
    stack.ctrlr->sharpeningBundle()->setEnabled(true);
    stack.ctrlr->filmGrainBundle()->setEnabled(true);
    // Done before the panes are made, so the film-grain pane is bound to a bundle that already has
    // its blending options.
    VXCoreStackPaneAddBlendingOptions(stack.ctrlr->filmGrainBundle());

    TessolPanes list;
    list.resize(300, 1000);
    auto* ctrlr = new VXCoreStackPaneCtrlr();
    ctrlr->stackCtrlr = stack.ctrlr;
    ctrlr->undoStack = &undo;
    ctrlr->groupID = QString::fromLatin1(PCModel::kGroupResize);
    ctrlr->ordered = true;
    ctrlr->paneList = &list;
    ctrlr->pluginID = QStringLiteral("com.tessolsoftware.kmf.resize");
    ctrlr->registerPane(
        QString::fromLatin1(PCModel::kBundleSharpening), [] { return new VXCoreStackPaneSharpening(); },
        false, false);
    ctrlr->registerPane(
        QString::fromLatin1(PCModel::kBundleFilmGrain), [] { return new VXCoreStackPaneFilmGrain(); }, false,
        false);
    // createPaneForBundle returns 0 on success, so each other result adds one; two failed panes
    // give 2 and an exit code of 1.
    int failures = 0;
    // The casts give the list one element type, as the two getters return different bundle
    // classes.
    for (VXCoreStackBundle* b : {static_cast<VXCoreStackBundle*>(stack.ctrlr->sharpeningBundle()),
                                 static_cast<VXCoreStackBundle*>(stack.ctrlr->filmGrainBundle())})
        failures += ctrlr->createPaneForBundle(b, -1, false) != 0;
    ctrlr->attachPanes();
    list.show();
    QApplication::processEvents();
    // Both panes open, the film grain's blending options showing.
    for (int i = 0; i < ctrlr->paneCount(); ++i) {
        VXCoreStackPane* pane = ctrlr->paneAtIndex(i);
        // The lookup relies on attachPanes having put the pane into its wrapper; a pane with
        // another parent is left as it is.
        if (auto* wrapper = qobject_cast<TessolPane*>(pane->parentWidget())) wrapper->setExpanded(true);
        // Opens the options through the button, as a user would; a pane without one is skipped.
        if (pane->blendButton()) pane->blendButton()->click();
    }
    // Expanding can cause layout work that posts further events, so several passes let the column
    // settle before it is grabbed.
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    // Saving an image doesn't create folders; for the default path this makes /work/shots.
    QDir().mkpath(QFileInfo(out).absolutePath());
    const bool saved = list.grab().save(out);
    std::printf("%s %s (%d panes, %d failures)\n", saved ? "saved" : "could not save", qPrintable(out),
                ctrlr->paneCount(), failures);
    ctrlr->clearPanes();
    // Lets go of the local column before the controller is released.
    ctrlr->paneList = nullptr;
    ctrlr->Release();
    return saved && failures == 0 ? 0 : 1;
}
