#pragma once
// Browse's master-opacity command: the opacity of a photo's whole edit over
// the unedited photo (the blending options of its overall-settings bundle)
// changed from one value to another, as one step of browse's undo stack.
// The change was made where the photo is shown (the view's stack, when
// there is one); the first redo, which runs when the command is pushed,
// stores the photo's settings with the new opacity. Undo gives the photo the
// settings it had (none again when it had none); a later redo stores the new
// opacity again. A photo without settings starts from its own size and
// orientation. The run, its progress and its rollback are those of the
// photo-settings commands.
//
// GUI thread, except the run (see PCUndoCmdPhotoSettings).

#include <QString>

#include "pcundocmdsettings.h"

class VXCoreStackCtrlr;

class BRUndoCmdMasterOpacity : public PCUndoCmdPhotoSettings {
    Q_OBJECT
public:
    // `stack`: the stack the view shows the photo with (may be null; not
    // kept): its master opacity is set to `after` on redo and back to
    // `before` on undo, so the view follows the step.
    BRUndoCmdMasterOpacity(const QString& photoGuid, float before, float after,
                           VXCoreStackCtrlr* stack = nullptr, Completion completion = {});
    ~BRUndoCmdMasterOpacity() override;

    void redo() override;
    void undo() override;
    float oldOpacity() const { return mOldOpacity; }
    float newOpacity() const { return mNewOpacity; }
    QString photoGuid() const { return mPhotoGuid; }
    // Whether the first redo has run.
    bool firstRedoDone() const { return !mFirstRedo; }

    // The master opacity stored in a photo's settings archive (1 for none).
    static float opacityOfArchive(const QByteArray& archive);

protected:
    VXResult buildSettings(const QString& guid, const PCUndoCmdResetPhotoSettingsItem& before,
                           QByteArray* after, bool* remove) override;

private:
    void setStackOpacity(float opacity);

    QString mPhotoGuid;
    float mOldOpacity = 1.0f;
    float mNewOpacity = 1.0f;
    VXCoreStackCtrlr* mStack = nullptr; // one reference
    bool mFirstRedo = true;
};
