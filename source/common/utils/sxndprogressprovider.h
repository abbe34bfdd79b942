#pragma once
// The shared modal progress (TessolProgressMgr) lent to the long photo
// commands of a module (pasting or resetting settings on many photos,
// creating versions): shown over the window the module names, after a
// second so short runs flash nothing, with Cancel shown and enabled only
// when the command can stop. Each module's provider says which window.
//
// Reference counted. Begin and run on the GUI thread; end and the cancel
// question from any thread.

#include <QString>

#include <cstdint>

#include "vx/framework/IVXNDProgressProvider.h"

class QWidget;

class SXNDProgressProvider : public IVXNDProgressProvider {
public:
    // False without a progress manager (the command then runs without a
    // wait).
    bool beginProgress(const QString& title, bool cancelEnabled) override;
    int32_t runProgress() override;
    void endProgress() override;
    bool progressCancelled() const override;

protected:
    ~SXNDProgressProvider() override = default;
    // The window the progress is shown over (null: the active window).
    virtual QWidget* progressParent() const = 0;

private:
    QString mTitle; // of the progress begun, shown while it runs
};
