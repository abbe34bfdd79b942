#pragma once
// The import dialog's "Add Metadata" pane: the metadata every imported
// photo receives. A presets combo (the stored metadata presets, applied,
// saved, updated and deleted through the logic it shares with the browse
// metadata pane), author (mirrored as the IPTC creator), copyright and
// keywords ("Add Keyword" adds one at a time); under "More" the
// description, rating, colour label, the editable EXIF fields (user
// comment, GPS) and the IPTC contact, content, image, status and copyright
// fields. Switched on and off in its header; its state is kept in the
// prefs group "metadata". A preset choice is one step on the undo stack the
// dialog hands over (its own stack without one).
//
// GUI thread only.

#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "brmetadatapanebase.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/widgets/TessolPanes.h"

class BRImportParams;
class IAddPhotosPrefs;
class QCompleter;
class QToolButton;
class QUndoStack;
class TessolAdvancedWidget;
class TessolComboBox;
class TessolGPSValidator;
class TessolLineEdit;
class TessolRatingWidget;
class TessolTextEdit;
class VXExploreKeywordsModelAdapter;

class BRImportAddMetaDataPane : public TessolPaneControlsWidget, public BRMetaDataPaneBase {
    Q_OBJECT
public:
    // The colour labels as the record stores them (untranslated), in
    // button order.
    static const QStringList& colorLabels();

    // undoStack: where a preset choice goes (not owned; none: the pane's
    // own). presetsChanged: run after the pane saved, updated or deleted a
    // preset (the browse metadata pane refills its combo).
    explicit BRImportAddMetaDataPane(QWidget* parent = nullptr, QUndoStack* undoStack = nullptr,
                                     std::function<void()> presetsChanged = {});
    ~BRImportAddMetaDataPane() override;

    // The record the fields make (none while switched off, or while every
    // field is empty and no preset is applied).
    std::optional<VXExploreMetadataProperties> currentMetadata() override;
    // The record the fields make, whatever the switch.
    VXExploreMetadataProperties buildProperties() const;
    bool updateParams(BRImportParams* params);
    void setParams(const BRImportParams* params, bool switchOn);
    void loadPrefs(IAddPhotosPrefs* prefs);
    void savePrefs(IAddPhotosPrefs* prefs);

    // A list field's entries: split at commas, semicolons and line breaks,
    // trimmed, empty ones and repeats (letter case counts) left out. Any
    // letters, accented or not, and punctuation stay as typed.
    static QStringList parseList(const QString& text);

    // ---- BRMetaDataPaneBase
    void showMetadata(const VXExploreMetadataProperties& metadata, bool overwrite) override;
    // The fields and the preset the record names (an undone preset choice
    // shows the preset before it again, "None" when there was none).
    void setMetadataProperties(const VXExploreMetadataProperties& metadata, bool allFields) override;
    std::string appliedPresetId() override { return mTemplateGUID; }
    VXResult applyPreset(const std::string& identifier, VXExploreMetadataProperties& preset) override;
    void presetSaved(const std::string& identifier) override;
    void presetUpdated(const std::string& identifier) override;
    void presetDeleted(const std::string& identifier) override;
    QWidget* presetDialogParent() const override;

    // For the test route and the tests: a field by its name in the record
    // ("author", "copyright", "keywords", "addKeyword", "description",
    // "gps", "userComments", "headline", … every line field's record
    // name), committed as the user leaving it would.
    void setField(const QString& name, const QString& value);
    QString fieldText(const QString& name) const;
    // Chooses the preset with this name (or an action row by its text).
    bool choosePreset(const QString& name);
    QUndoStack* undoStack() const { return mUndoStack; }
    TessolComboBox* presetsCombo() const { return mPresetsComboBox; }
    TessolLineEdit* authorEdit() const { return mAuthorEdit; }
    TessolLineEdit* creatorEdit() const { return mCreatorEdit; }
    TessolLineEdit* copyrightEdit() const { return mCopyrightEdit; }
    TessolLineEdit* addKeywordEdit() const { return mAddKeywordEdit; }
    // Completion of "Add Keyword" over the catalog's keywords.
    QCompleter* keywordCompleter() const { return mCompleter; }
    TessolLineEdit* gpsEdit() const { return mGpsEdit; }
    TessolTextEdit* keywordsText() const { return mKeywordsText; }
    TessolRatingWidget* ratingWidget() const { return mRatingsWidget; }
    TessolAdvancedWidget* moreWidget() const { return mMoreShowHideWidget; }
    QToolButton* colorButton(int index) const;

signals:
    void paramsChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void onMetadataPresetChanged(int index);
    void onEditingFinished();
    void onReset();
    void onGPSTextEdited(const QString& text);
    void onMoreWidget(bool expanded);
    void onColorToggled(int index, bool checked);
    // A keyword picked from the completion list is added like a typed one.
    void onAutocompleteActivate(const QString& keyword);

private:
    struct LineField {
        TessolLineEdit* edit;
        QString VXExploreMetadataProperties::*member;
    };

    void commitField(QWidget* sender);
    void addKeyword();
    // After a change: the applied preset's "*", the save and update rows.
    void afterChange(bool changed);
    static void writeValue(QWidget* field, const QString& value);

    QUndoStack* mUndoStack = nullptr;
    std::unique_ptr<QUndoStack> mOwnUndoStack;
    std::function<void()> mPresetsChanged;
    std::string mTemplateGUID;
    QWidget* mBody = nullptr;
    TessolComboBox* mPresetsComboBox = nullptr;
    TessolLineEdit* mAuthorEdit = nullptr;
    TessolLineEdit* mCreatorEdit = nullptr;
    TessolLineEdit* mCopyrightEdit = nullptr;
    TessolLineEdit* mAddKeywordEdit = nullptr;
    TessolLineEdit* mGpsEdit = nullptr;
    TessolLineEdit* mUserCommentEdit = nullptr;
    TessolTextEdit* mKeywordsText = nullptr;
    TessolTextEdit* mDescriptionText = nullptr;
    TessolAdvancedWidget* mMoreShowHideWidget = nullptr;
    QWidget* mDescriptionWidget = nullptr;
    QWidget* mExifWidget = nullptr;
    QWidget* mIptcWidget = nullptr;
    TessolRatingWidget* mRatingsWidget = nullptr;
    std::vector<QToolButton*> mColorButtons;
    TessolGPSValidator* mGpsValidator = nullptr;
    QCompleter* mCompleter = nullptr;
    VXExploreKeywordsModelAdapter* mAutocompleteModel = nullptr;
    // Every single-line field that maps onto one text of the record (the
    // GPS, user comment, copyright and IPTC fields), in record order.
    std::vector<LineField> mLineFields;
    // While a field's commit runs (a modal warning may be open): a second
    // editingFinished only announces the change.
    int mCommitDepth = 0;
};
