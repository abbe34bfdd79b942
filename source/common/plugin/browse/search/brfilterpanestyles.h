#pragma once
// The filter pane's saved styles: the pane's state as a stored search kept
// as a preset of the category "browse_search" (usage 4, plug-in
// "browse.filter.pane"). The factory styles ("Liked", "Five Stars",
// "Recent", "Cataloged") ship as factory presets and stand behind the
// pane's style buttons; the "More" button lists every style and saves,
// updates and deletes user styles. A child of the pane (object name
// "BRFilterPaneStyles"), made once the pane is initialised. GUI thread only.

#include <QObject>
#include <QString>
#include <QStringList>

#include <vector>

#include "vx/core/VXResult.h"
#include "vx/framework/VXNDService.h"
#include "vx/widgets/TessolToolButtonGroup.h"

class BRFilterPane;
class QAction;

class BRFilterPaneStyles : public QObject {
    Q_OBJECT
public:
    static constexpr int32_t kUsage = 4;
    static constexpr const char* kCategoryType = "browse_search";
    static constexpr const char* kPluginID = "browse.filter.pane";

    // Ensures the category (with the given store, or the shared one when
    // null) and binds row 0's buttons; without a store the buttons are off.
    explicit BRFilterPaneStyles(BRFilterPane* pane, VXNDService* service = nullptr);
    ~BRFilterPaneStyles() override;

    TessolToolButtonGroup* group() const { return mGroup; }
    // The "More" menu's entries as the button shows them.
    TessolToolButtonMenu styleMenu();
    // Sets the pane from a style; the store's (or the search's) code.
    VXResult applyStyle(const QString& styleID);
    // The pane's state as a new user style; null when it cannot be stored.
    VXNDPresetWrapper* createStylePreset(const QString& name);
    void saveNewStyle();
    void updateStyle();
    void deleteStyle();
    // True when no style of the category has exactly that name.
    bool isStyleNameFree(const QString& name);

    // --- Test route: the buttons ("Liked|on", "Recent|off"), the menu's
    // entries ("text|enabled|checked", "" for a separator), an entry chosen
    // by its text (false when none is enabled), a style button clicked.
    Q_INVOKABLE QStringList styleButtons() const;
    Q_INVOKABLE QStringList styleMenuEntries();
    Q_INVOKABLE bool chooseStyleMenuEntry(const QString& text);
    Q_INVOKABLE bool clickStyleButton(const QString& text);

public slots:
    void groupButtonCreateMenu(TessolToolButtonMenu* entries);
    void onStyleChanged(const QString& styleID);
    void onStyleMenuTriggered(QAction* action);

private:
    void ensureStyleCategory();
    void bindStyleButtons();
    bool listStyles(std::vector<VXNDPresetOwner>* styles, QString* categoryID = nullptr);
    void markGroup();

    BRFilterPane* mPane;
    VXNDService* mService = nullptr;
    TessolToolButtonGroup* mGroup = nullptr;
};
