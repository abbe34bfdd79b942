#pragma once
// The editor of one rename pattern: a token box with the token menu, named
// presets of patterns (one preset category per flavour: file names or
// folder paths), the extension case, the start number of sequence tokens
// and a live example made by the rename engine. GUI thread only.

#include <QByteArray>
#include <QWidget>

#include <functional>

#include "SXRenameEngine.h"
#include "SXRenameSettings.h"

class QAction;
class QLabel;
class QMenu;
class QLineEdit;
class QPushButton;
class SXRenameRules;
class TessolComboBox;
class TessolTokenBox;
class TessolTokenBoxUserData;
class VXExploreBaseItem;

class SXRenameWidget : public QWidget {
    Q_OBJECT
public:
    // `category`: "rename.rules.category" (file names) or
    // "folder.rules.category" (folder paths).
    explicit SXRenameWidget(const QByteArray& category, QWidget* parent = nullptr);
    ~SXRenameWidget() override;

    void setRenameRules(SXRenameRules* rules);
    void getRenameRules(SXRenameRules* rules) const;
    QString getPattern() const;
    QByteArray getStyleGuid() const;
    void setRenameContext(const SXRenameSettings& settings);
    void setSampleItem(VXExploreBaseItem* item);
    void setFolderMode(bool folderMode);
    void setPlaceholderText(const QString& text);
    void setExtensionControlsVisible(bool visible);
    void updatePreview();
    int getStartNumber() const;
    void renameCurrentPreset();
    void updateCurrentPreset();

    // The controls, for the owner's layout and for tests.
    TessolTokenBox* tokenBox() const { return mNameEdit; }
    TessolComboBox* presetsComboBox() const { return mPresetsComboBox; }
    TessolComboBox* extensionBox() const { return mExtensionBox; }
    QLineEdit* startNumberEdit() const { return mStartNumberEdit; }
    QLabel* exampleLabel() const { return mExampleLabel; }

    // Runs the token menu and gives the chosen action (null: none). Tests
    // answer here; by default the menu runs at the point.
    using MenuRunner = std::function<QAction*(QMenu* menu, const QPoint& at)>;
    static MenuRunner& menuRunner();

signals:
    void paramsChanged();

private slots:
    void onTextChanged();
    void onExtensionChanged(int index);
    void onStartSeqChanged(const QString& text);
    void onAddToken();
    void onTokenMenuClicked(QPoint point, TessolTokenBoxUserData* data);
    void onStylesChanged(int index);

private:
    void setPattern(const QString& text);
    void showExample(const QString& pattern);
    void updateStartNumberVisibility();
    void refreshModifiedMark();
    void selectPreset(const QByteArray& id, bool modified);
    int presetIndex(const QByteArray& id) const;
    void setCommandEnabled(const QString& text, bool enabled);
    void fillPresets();
    void setCurrentPreset(SXRenameRules* rules); // retains
    void deletePresetFlow();
    QString categoryID() const { return QString::fromUtf8(mCategory); }
    QWidget* dialogParent();

    TessolComboBox* mPresetsComboBox = nullptr;
    QLabel* mExampleLabel = nullptr;
    TessolTokenBox* mNameEdit = nullptr;
    QLabel* mExtensionLabel = nullptr;
    TessolComboBox* mExtensionBox = nullptr;
    QLabel* mStartLabel = nullptr;
    QLineEdit* mStartNumberEdit = nullptr;
    QPushButton* mButton = nullptr;

    SXRenameRules* mCurrentPreset = nullptr;
    SXRenameSettings mSettings;
    bool mFolderMode = false;
    QByteArray mCategory;
    VXExploreBaseItem* mSampleItem = nullptr;
};
