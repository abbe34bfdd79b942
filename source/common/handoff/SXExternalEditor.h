#pragma once
// The programs photos can be handed to: photo editors and a video player
// found among the desktop's application entries, and any program the user
// picked before (kept in the settings under "ExternalEditorsBM").
//
// On this platform the well-known programs are found through the XDG
// application folders: every desktop entry of type Application whose Exec
// names a known program file. Programs always start detached with an
// argument vector (one absolute path per photo), never through a shell, so
// no file name can be read as an option or a shell word.
//
// GUI thread only; the shared manager lives until the process ends.

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

#include "vx/core/CBaseCore.h"
#include "vx/core/VXResult.h"
#include "vx/framework/VXExploreKey.h"

class QAction;
class QFileInfo;
class QMenu;
class QWidget;
class VXPhotoLocation;

struct VXVersionInfo {
    uint32_t major = 0;
    uint32_t minor = 0;
    uint32_t third = 0;
};

class SXExternalEditor : public CBaseCore {
public:
    enum Kind : int32_t { kChosen = 0, kPhotoEditor = 1, kVideoPlayer = 2 };

    bool exists() const;

    QString name;
    QString path;
    VXVersionInfo version;
    QString displayName;
    bool recordOnNextAdd = true;
    int32_t type = 0;
    int32_t kind = kChosen;
};

// One row of the table of programs the scan knows by their program file.
struct SXKnownEditor {
    QString executableName; // base name of the program file, any case
    QString key;            // the record's name
    int32_t type = 0;
    int32_t kind = SXExternalEditor::kPhotoEditor;
};

// Gives the photos of the caller's current selection to a menu action.
class SXExternalEditorItemProvider {
public:
    virtual ~SXExternalEditorItemProvider() = default;
    // The caller's photos; the list takes one reference on each.
    virtual QList<VXPhotoLocation*> sendToLocations() = 0;
};

// What a send-to menu action carries.
struct SXExternalEditorData {
    QString displayName; // empty for "Send to Other Application..."
    SXExternalEditorItemProvider* itemProvider = nullptr;
};
Q_DECLARE_METATYPE(SXExternalEditorData)

class SXExternalEditorMgr : public QObject {
    Q_OBJECT
public:
    // The shared manager: built and loaded on first use.
    static SXExternalEditorMgr* instance();

    // A manager of its own (tests); call loadEditors to fill it.
    explicit SXExternalEditorMgr(QObject* parent = nullptr);
    ~SXExternalEditorMgr() override;

    // The folders whose desktop entries the scan reads; by default the XDG
    // application folders (XDG_DATA_HOME first, then XDG_DATA_DIRS).
    void setApplicationFolders(const QStringList& folders) { mFolders = folders; }
    QStringList applicationFolders() const;

    // Scans the application folders, then adds the stored chosen programs;
    // a stored program whose file has gone is dropped from the settings
    // with the line "Removing missing editor <name>.".
    void loadEditors();
    void scanInstalledEditors();

    QList<QAction*> addSendToActions(QMenu* menu, SXExternalEditorItemProvider* provider, bool enabled,
                                     int photoCount, int videoCount);
    // The program chooser; true with the record of the chosen program.
    bool chooseApplication(SXExternalEditor** outEditor);
    // Adds a program file the user chose (and stores its path); the record
    // (not retained for the caller) or null when the file is no program.
    SXExternalEditor* addApplication(const QFileInfo& file);

    int editorCount() const { return mMenuEditors.size(); }
    bool editorAt(int index, SXExternalEditor** outEditor) const;
    SXExternalEditor* editorWithDisplayName(const QString& displayName) const;
    QString videoPlayerName() const;
    const QList<SXKnownEditor>& knownEditors() const { return mKnown; }

    // --- Handing photos over ----------------------------------------------
    void sendToEditor(const QList<VXPhotoLocation*>& locations, const QString& displayName);
    // The export engine's plain form: the program gets exactly these files.
    void launchEditor(const QList<VXPhotoLocation*>& locations, const QString& displayName);
    // True when the program is to start with `out` (one reference each).
    bool prepareFiles(const QString& displayName, const QList<VXPhotoLocation*>& locations,
                      QList<VXPhotoLocation*>& out);
    VXResult duplicateToFolder(const QList<VXPhotoLocation*>& locations, QList<VXPhotoLocation*>& out);
    bool renderCopies(const QString& displayName, const QList<QString>& openBefore,
                      const QList<VXPhotoLocation*>& locations, QList<VXPhotoLocation*>& out);

    // Starts a program with files (absolute paths, one argument each). The
    // default spawns it detached; tests may record instead.
    using Launcher = std::function<VXResult(const QString& program, const QStringList& files)>;
    void setLauncher(Launcher launcher) { mLauncher = std::move(launcher); }
    static VXResult launchDetached(const QString& program, const QStringList& files);

    // "<major>.<minor>.<third>" read from a program name such as "gimp-2.10";
    // false when the name carries none.
    static bool versionFromName(const QString& name, const QString& executableName, VXVersionInfo* out);
    // The program of a desktop entry's Exec value: its first word without
    // quotes, found on PATH when it is not absolute; empty when none.
    static QString programOfExec(const QString& exec);
    static QString menuText(const QString& displayName);

public slots:
    void onExternalEditorClicked();
    void onExternalEditorOtherClicked();

signals:
    void favoriteAdded(const VXExploreKey& key);

private:
    SXExternalEditor* createEditor(const QString& path, const QString& entryName, int32_t type, int32_t kind);
    void addScannedEditor(SXExternalEditor* editor);
    void insertIntoMenu(SXExternalEditor* editor);
    void scanFolder(const QString& folder, int depth);
    void scanEntry(const QString& file);
    QString pickProgram();
    QWidget* activeWindow() const;

    QList<SXExternalEditor*> mEditors;     // one reference each, by name and version
    QList<SXExternalEditor*> mMenuEditors; // the same, by display name
    QList<SXKnownEditor> mKnown;
    QStringList mFolders;
    Launcher mLauncher;
};
