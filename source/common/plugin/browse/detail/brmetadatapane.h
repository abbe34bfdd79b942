#pragma once
// The browse module's metadata pane: shows the metadata of the photos the
// browse controller targets and lets the user edit it field by field.
// Author, description and keywords at the top, then one of three
// switchable sections (EXIF, IPTC, Location), and the metadata-preset combo
// box above everything.
//
// The pane never writes metadata itself: every edit is one call into the
// browse controller, which turns it into an undoable edit on the browse
// undo stack (after a confirmation when several photos change) and then
// has the pane refill itself from its merged record (updateUI). Where the
// photos disagree the record holds "<Mixed>", which a field shows as
// greyed placeholder text over an empty text; leaving such a field empty
// changes nothing.
//
// Every field remembers the text it was last filled with in the property
// "original_text"; an edit is committed only when the text differs from it.
// GUI thread only.

#include <QAtomicInt>
#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

#include "brmetadatapanebase.h"
#include "vx/widgets/TessolPanes.h"

class BRController;
class QAbstractButton;
class QAbstractItemModel;
class QCompleter;
class QLineEdit;
class TessolGPSValidator;
class VXExploreKeywordsModelAdapter;
namespace Ui {
class BRMetaDataPane;
}

// The keyword a user typed, as it is added (the shared rule).
inline QString cleanKeywordEntry(const QString& text) {
    return BRMetaDataPaneBase::cleanKeywordEntry(text);
}

class BRMetaDataPane : public TessolPaneControlsWidget, public BRMetaDataPaneBase {
    Q_OBJECT
public:
    explicit BRMetaDataPane(BRController* controller, QWidget* parent = nullptr);
    ~BRMetaDataPane() override;

    // Binds the pane to the controller: the section buttons from the
    // settings, the controller's updateMetaDataPane() to updateUI() and the
    // pane's expandedChanged() to the controller's setting.
    void setController(BRController* controller);
    void refreshPresetsCombo();

    // One field shown with a value ("<Mixed>" as placeholder), its
    // "original_text" reset; line edits and text edits alike.
    void setFieldText(QWidget* field, const QString& value);
    void restoreFieldText(QLineEdit* field);
    bool isFieldTextChanged(QLineEdit* field, const QString& text) const;

    // The form, for the browse controller's layout and for tests.
    Ui::BRMetaDataPane* form() const { return mUi.get(); }
    // The edit type a field's edits carry (-1 for a field that commits none).
    int fieldType(QWidget* field) const { return mFieldTypes.value(field, -1); }
    QCompleter* keywordCompleter() const { return mCompleter; }

    // ---- BRMetaDataPaneBase
    void showMetadata(const VXExploreMetadataProperties& metadata, bool flag) override;
    std::string appliedPresetId() override;
    std::optional<VXExploreMetadataProperties> currentMetadata() override;
    VXResult applyPreset(const std::string& identifier, VXExploreMetadataProperties& preset) override;
    void presetDeleted(const std::string& identifier) override;
    QWidget* presetDialogParent() const override;

signals:
    void refreshPresets();

public slots:
    void updateUI();
    void onShowMetaButtonClicked(QAbstractButton* button);
    void onAutocompleteActivate(const QString& text);
    void onEditingFinished();
    void onGPSTextEdited(const QString& text);
    void onMetadataPresetChanged(int index);
    void onRefreshPresets();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void updateSectionVisibility();
    void commitField(QWidget* field);
    // Step after a pushed edit: the applied preset's row gets its "*" when
    // the photos no longer match it.
    void markPresetIfModified();
    // The keyword text edited over several photos: what the user took out
    // of the shared keywords leaves every photo, what he added joins every
    // photo, as one undo step; keywords only some photos have stay.
    bool commitKeywordChanges(const QString& before, const QString& after);
    QWidget* parentForMessages() const;
    void showEditMessage(const QString& text);

    // One field of the form: its edit type (-1: none), whether its edits
    // are committed, and the controller's text it shows (none: not filled).
    struct FieldRow {
        QWidget* widget;
        int type;
        bool commits;
        std::function<QString(BRController*)> text;
    };

    BRController* mController = nullptr; // not owned
    std::unique_ptr<Ui::BRMetaDataPane> mUi;
    std::vector<FieldRow> mRows; // in tab order
    QHash<QWidget*, int> mFieldTypes;
    TessolGPSValidator* mGpsValidator = nullptr;
    VXExploreKeywordsModelAdapter* mAutocompleteModel = nullptr;
    QCompleter* mCompleter = nullptr;
    QAtomicInt mBusy = 0;
    // Between a completer choice and the moment its text has left the
    // field: Return in the popup also ends the field's edit, which must not
    // add the keyword a second time.
    bool mKeywordChosen = false;
};
