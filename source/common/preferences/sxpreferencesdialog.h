#pragma once
// The Preferences dialog: up to seven tabs over the shared settings. The
// host configuration decides which tabs and groups exist; OK first runs
// every check (the cloud-sync computer name, the edit resolution) and only
// then stores the values in a fixed order, so a refused OK changes nothing.
// Choices that act at once (moving or emptying caches) stay when the
// dialog is cancelled.
//
// Widgets carry the object names of the form, so tests and test scripts
// reach them by name.

#include <QColor>
#include <QDialog>
#include <QList>
#include <QLocale>
#include <QMap>
#include <QPair>
#include <QPointer>

#include "sxautomarkrules.h"
#include "vx/framework/VXQtPath.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QTabWidget;
class QVBoxLayout;
class SXAutoMarkRulesPane;
class SXHostConfig;
class SXSettings;
class TessolDoubleLineEdit;
class TessolHSliderEditWidget;

class SXPreferencesDialog : public QDialog {
    Q_OBJECT
public:
    explicit SXPreferencesDialog(QWidget* parent);
    ~SXPreferencesDialog() override;

    // The opener's runner: one dialog over parent, page 5 on the cloud-sync
    // tab and page 6 on "Auto Mark" when they exist. Answers 0.
    static int run(QWidget* parent, int page);

    void accept() override;
    // Swallows wheel events of the watched choices so the wheel never
    // changes a tab or a choice by accident.
    bool eventFilter(QObject* watched, QEvent* event) override;

    // Make the tab current; nothing when the tab was removed.
    void selectCloudSyncTab();
    void selectAutoMarkTab();
    // Accept's first check: true when the dialog may go on storing.
    bool validateComputerName();

    // The accent swatches (16 theme colours and "Custom", last).
    static QList<QPair<QString, QColor>> accentColorEntries();
    // Whether a folder lies inside the browse cache folder (or is it),
    // compared by whole path components.
    static bool isInsideFolder(const QString& path, const QString& folder);

public slots:
    void onCurrentTabChanged(int index);
    void onPreviewBackgroundColorActivated(int index);
    void onLanguageIndexChanged(int index);
    void onAccentColorChanged();
    void onChooseMemoryCacheLocation();
    void onResetMemoryCacheLocation();
    void onChooseBrowseCacheLocation();
    void onResetBrowseCacheLocation();
    void onClearBrowseCache();
    void onClearMigrationCache();

private:
    void buildForm();
    QWidget* buildGeneralTab();
    QWidget* buildFilesTab();
    QWidget* buildPluginsTab();
    QWidget* buildSystemTab();
    QWidget* buildServicesTab();
    QWidget* buildCloudSyncTab();
    QWidget* buildAutoMarkTab();
    void applyHostVisibility();
    void removeWidget(const char* name);
    void removeTab(const char* name);
    void fillGeneral();
    void buildAccentSwatches();
    void fillLanguages();
    void fillFiles();
    void fillPlugins();
    void fillSystem();
    void fillServices();
    void fillCloudSync();
    void refreshCloudSync(bool canReset);
    void fillAutoMark();
    bool resolutionAcceptable(int* resolution, int* unit);
    void warn(const QString& text);
    void selectTabWithText(const QString& text);
    template <typename T> T* child(const char* name) const {
        return findChild<T*>(QString::fromLatin1(name));
    }

    SXSettings* mSettings;
    SXHostConfig* mHost;
    QTabWidget* mTabWidget = nullptr;
    QList<QPair<QString, QColor>> mAccentColors;
    QMap<QString, QString> mNamedCustomColors;
    QButtonGroup* mAccentGroup = nullptr;
    QList<QColor> mPreviewBackgroundColors;
    QColor mCustomMarker; // always invalid
    QColor mCustomColor;
    QLocale::Language mPendingLanguage = QLocale::AnyLanguage;
    QMap<int, int> mFileFormatMap;
    VXQtPath mSecondaryPluginFolder;
    // The auto-mark rules as read from the settings when the pane was filled:
    // OK stores the pane's rules only when they differ, so a stored value the
    // user did not edit here (even a malformed one) is left as it was.
    SXAutoMarkRuleList mAutoMarkRulesRead;
};
