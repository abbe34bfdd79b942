#pragma once
// The import dialog's rename pane: the new names of the copies, through the
// shared rename widget, switched on and off in its header. Its state is
// kept in the prefs group "rename".

#include "vx/widgets/TessolPanes.h"

class BRImportParams;
class IAddPhotosPrefs;
class SXRenameWidget;
class VXExploreBaseItem;

class BRImportRenamePane : public TessolPaneControlsWidget {
    Q_OBJECT
public:
    explicit BRImportRenamePane(QWidget* parent = nullptr);

    // switchOn: the record's on/off state is taken as well.
    void setParams(BRImportParams* params, bool switchOn);
    // forPreset false: an empty pattern with the pane on is refused with
    // its message.
    bool updateParams(BRImportParams* params, bool forPreset);
    void loadPrefs(IAddPhotosPrefs* prefs);
    void savePrefs(IAddPhotosPrefs* prefs);
    void setItemCount(int32_t count);
    // The photo the live example is made from (not retained past the next).
    void setSampleItem(VXExploreBaseItem* item);
    SXRenameWidget* renameWidget() const { return mRenameWidget; }

signals:
    void paramsChanged();

private:
    SXRenameWidget* mRenameWidget;
    int32_t mItemCount = 0;
    QString mSampleExtension; // the sample file's, lower case: the example ends in it
    void applyRenameContext();
};
