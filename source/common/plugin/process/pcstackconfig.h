#pragma once
// The edit module's stack configuration: the operations run on a worker
// thread while the shared modal progress shows (titled by the first
// operation, with the stages the operations report; without a Cancel
// button unless the configuration is cancellable: only work that leaves
// nothing half done behind may stop early). apply() returns once the worker has finished, with its
// result; a configuration without operations returns its stored result at
// once and shows nothing.
//
// Used as a local object of the function that needs it, or on the heap
// released with deleteLater after use. GUI thread for apply().

#include <QThread>

#include "vx/framework/VXCoreStackConfig.h"

class PCStackConfig : public QThread, public VXCoreStackConfig {
    Q_OBJECT
public:
    PCStackConfig();
    ~PCStackConfig() override;

    VXResult apply() override;

    // Whether the last apply showed the progress (it does not for a
    // configuration without operations).
    bool showedProgress() const { return mShowedProgress; }

protected:
    void run() override;

private:
    bool mShowedProgress = false;
};
