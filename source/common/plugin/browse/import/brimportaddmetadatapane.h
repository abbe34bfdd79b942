#pragma once
// The import dialog's "Add Metadata" pane: the author (mirrored as the
// IPTC creator), copyright, keywords ("Add Keyword" adds one at a time),
// description and rating every imported photo receives, switched on and
// off in its header. Its state is kept in the prefs group "metadata".

#include <QStringList>

#include <optional>

#include "vx/framework/VXExploreItem.h"
#include "vx/widgets/TessolPanes.h"

class BRImportParams;
class IAddPhotosPrefs;
class QPlainTextEdit;
class TessolLineEdit;

class BRImportAddMetaDataPane : public TessolPaneControlsWidget {
    Q_OBJECT
public:
    explicit BRImportAddMetaDataPane(QWidget* parent = nullptr);

    // The record the fields make (none while switched off).
    std::optional<VXExploreMetadataProperties> currentMetadata() const;
    bool updateParams(BRImportParams* params);
    void setParams(const BRImportParams* params, bool switchOn);
    void loadPrefs(IAddPhotosPrefs* prefs);
    void savePrefs(IAddPhotosPrefs* prefs);

    // A list field's entries: split at commas and semicolons, trimmed, empty
    // ones and repeats (letter case counts) left out. Any letters, accented
    // or not, stay as typed.
    static QStringList parseList(const QString& text);

    // For the test route and the tests.
    void setField(const QString& name, const QString& value);
    TessolLineEdit* authorEdit() const { return mAuthorEdit; }
    TessolLineEdit* copyrightEdit() const { return mCopyrightEdit; }
    TessolLineEdit* addKeywordEdit() const { return mAddKeywordEdit; }
    QPlainTextEdit* keywordsText() const { return mKeywordsText; }

signals:
    void paramsChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void onEditingFinished();
    void onAddKeyword();
    void onReset();

private:
    void showMetadata(const VXExploreMetadataProperties& metadata);

    QWidget* mBody = nullptr;
    TessolLineEdit* mAuthorEdit = nullptr;
    TessolLineEdit* mCopyrightEdit = nullptr;
    TessolLineEdit* mAddKeywordEdit = nullptr;
    QPlainTextEdit* mKeywordsText = nullptr;
    QPlainTextEdit* mDescriptionText = nullptr;
};
