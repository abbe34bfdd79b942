#pragma once
// The test route's "BRHDR" object: the HDR merge and the batch driven as a
// user would, without a screen to click on.
//   createHdr(paths, actionsJson): the merge of the photos at these paths
//     (the chooser and the dialog take the steps, BRHDRMgr::setScript) ->
//     {"result", "path", "key", "chooserShown", "states", "knownSteps",
//     "saveResult"}; an accepted merge is selected and opened as the
//     browse module's is.
//   runBatch(folderPaths): one HDR photo per folder -> {"result",
//     "created": paths, "log": lines, "found", "succeeded", "failed"}.
// GUI thread.

#include <QObject>
#include <QString>
#include <QStringList>

class BRController;

class BRHDRScript : public QObject {
    Q_OBJECT
public:
    BRHDRScript(BRController* controller, QObject* parent) : QObject(parent), mController(controller) {}

    Q_INVOKABLE QString createHdr(const QStringList& paths, const QString& actionsJson);
    Q_INVOKABLE QString runBatch(const QStringList& folderPaths);

private:
    BRController* mController;
};
