/*
 * Finds the desktop's photo and video programs, offers them in a "Send to" menu and starts the
 * picked one with the photos' files. Desktop entries and the paths kept in the settings become
 * editor records, held in one list sorted by name and another sorted for the menu. A menu action
 * carries only a display name and an item provider, so a click looks the record up again and asks
 * the provider for locations. sendToEditor then has prepareFiles copy or render what is needed,
 * and the resulting paths go to the launcher.
 */
#include "SXExternalEditor.h"

#include <QAction>
#include <QApplication>
#include <QCollator>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTextStream>

#include <algorithm>

#include "SXDoc.h"
#include "SXDocMgr.h"
#include "SXFileOpCopy.h"
#include "SXQuickExport.h"
#include "sxfileutils.h"
#include "sxsettings.h"
#include "sxutils.h"
#include "vx/core/VXLog.h"
#include "vx/core/VXProcess.h"
#include "vx/corefoundation/CFArray.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/corefoundation/CFString.h"
#include "vx/corefoundation/CFURL.h"
#include "vx/framework/VXPhotoLocation.h"
#include "vx/widgets/TessolApplication.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vx/widgets/TessolMessageBox.h"

namespace {

// Video files by extension: they are handed over as they are, never opened
// as documents.
bool isVideoPath(const VXQtPath& path) {
    static const QStringList kVideo = {QStringLiteral("mp4"),  QStringLiteral("mov"), QStringLiteral("m4v"),
                                       QStringLiteral("avi"),  QStringLiteral("mkv"), QStringLiteral("mts"),
                                       QStringLiteral("webm"), QStringLiteral("mpg"), QStringLiteral("mpeg")};
    // The list is in lower case and the extension is lowered first, so CLIP.MP4 counts as a video
    // too.
    return kVideo.contains(path.extension().toLower());
}

bool isVideo(const VXPhotoLocation* location) {
    return location && isVideoPath(location->path());
}

// A folder this process can create files in.
bool canWriteTo(const VXQtPath& folder) {
    const QFileInfo info(folder.toString());
    return info.isDir() && info.isWritable();
}

// Orders the scanned records. Names that differ only in case count as the same program.
bool lessByName(const SXExternalEditor* a, const SXExternalEditor* b) {
    return a->name.compare(b->name, Qt::CaseInsensitive) < 0;
}

// The version parts are compared as numbers from major down, so 2.10 comes after 2.9, which a text
// comparison would turn round.
int compareByNameAndVersion(const SXExternalEditor* a, const SXExternalEditor* b) {
    if (int c = a->name.compare(b->name, Qt::CaseInsensitive)) return c;
    const uint32_t av[3] = {a->version.major, a->version.minor, a->version.third};
    const uint32_t bv[3] = {b->version.major, b->version.minor, b->version.third};
    for (int i = 0; i < 3; ++i)
        if (av[i] != bv[i]) return av[i] < bv[i] ? -1 : 1;
    return 0;
}

// Numeric mode puts "Editor 9" before "Editor 10" in the menu. The collator is set up once, on
// first use.
const QCollator& naturalCollator() {
    static const QCollator collator = [] {
        QCollator c;
        c.setNumericMode(true);
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    return collator;
}

// Gives back one reference for each entry and empties the list, so a second call on the same list
// does nothing.
void releaseAll(QList<VXPhotoLocation*>& list) {
    for (VXPhotoLocation* l : list)
        if (l) l->Release();
    list.clear();
}

QString absolutePath(const VXQtPath& path) {
    // The started program may have another working directory, so it is never given a relative
    // path.
    return QFileInfo(path.toString()).absoluteFilePath();
}

// A desktop entry's [Desktop Entry] group as key/value pairs; localised
// keys ("Name[de]") are left out.
QMap<QString, QString> readDesktopEntry(const QString& file) {
    QMap<QString, QString> values;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return values;
    QTextStream in(&f);
    in.setCodec("UTF-8");
    bool inGroup = false;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith('#')) continue;
        if (line.startsWith('[')) {
            // Any other group header, such as an action's, turns reading off, so that its own Name
            // and Exec do not mix with the program's.
            inGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inGroup) continue;
        const int eq = line.indexOf('=');
        // Drops lines without an equals sign and lines with nothing before it.
        if (eq <= 0) continue;
        const QString key = line.left(eq).trimmed();
        if (key.contains('[')) continue;
        // The first value of a repeated key stays. Only the first equals sign splits the line, so
        // "Exec=env A=b" gives the value "env A=b".
        if (!values.contains(key)) values.insert(key, line.mid(eq + 1).trimmed());
    }
    return values;
}

// A document opened as the photo itself although a copy was asked for (the
// main window names copies as it opens them; without one nobody has): it gets
// the copy's name by the manager's rule, so the original is never written.
bool nameCopy(SXDocMgr* docs, SXDoc* doc, const SXDocEditOptions& options) {
    // False tells renderCopies that the document still bears the photo's own path and must not be
    // saved.
    if (options.action != SXDocEditOptions::kActionEditCopy || !doc->document()) return false;
    const VXQtPath source = doc->path();
    // The first character of the extension is cut off because the pattern below puts in its own
    // dot. For /p/a.jpg and the extension tif the wanted path is /p/a.tif, from which
    // uniqueCopyPath makes the final one.
    const QString ext = SXQuickExport::extensionForType(options.fileFormat).mid(1);
    const VXQtPath wanted(
        QStringLiteral("%1/%2.%3").arg(source.pathOnly().toString(), source.baseName(), ext));
    const VXQtPath copy = docs->uniqueCopyPath(wanted, options.isSmartCopy(), options.copyFolder);
    VXDocSetPath(doc->document(), copy.toString().toUtf8().constData());
    return true;
}

} // namespace

// Looks at the disk on each call, so a program removed while the application runs is noticed at
// the next use.
bool SXExternalEditor::exists() const {
    return !path.isEmpty() && QFileInfo::exists(path);
}

// The first call also scans the application folders and reads the stored paths, so it costs more
// than later ones. A manager made directly through the constructor starts with empty lists until
// loadEditors is called.
SXExternalEditorMgr* SXExternalEditorMgr::instance() {
    static SXExternalEditorMgr* shared = [] {
        auto* mgr = new SXExternalEditorMgr();
        mgr->loadEditors();
        return mgr;
    }();
    return shared;
}

SXExternalEditorMgr::SXExternalEditorMgr(QObject* parent) : QObject(parent) {
    // Registered because the menu actions carry this struct in a QVariant.
    qRegisterMetaType<SXExternalEditorData>("SXExternalEditorData");
    // The programs of this desktop that edit photos, and two video players.
    mKnown = {
        {QStringLiteral("gimp"), QStringLiteral("GIMP"), 1, SXExternalEditor::kPhotoEditor},
        {QStringLiteral("krita"), QStringLiteral("Krita"), 2, SXExternalEditor::kPhotoEditor},
        {QStringLiteral("darktable"), QStringLiteral("darktable"), 3, SXExternalEditor::kPhotoEditor},
        {QStringLiteral("rawtherapee"), QStringLiteral("RawTherapee"), 4, SXExternalEditor::kPhotoEditor},
        {QStringLiteral("vlc"), QStringLiteral("VLC"), 13, SXExternalEditor::kVideoPlayer},
        {QStringLiteral("mpv"), QStringLiteral("mpv"), 14, SXExternalEditor::kVideoPlayer},
    };
    mLauncher = &SXExternalEditorMgr::launchDetached;
}

SXExternalEditorMgr::~SXExternalEditorMgr() {
    // A record in both lists holds one reference for each, so both lists are released.
    for (SXExternalEditor* e : mMenuEditors)
        e->Release();
    for (SXExternalEditor* e : mEditors)
        e->Release();
}

QStringList SXExternalEditorMgr::applicationFolders() const {
    // Folders set in mFolders replace the desktop's standard ones entirely; they are not added to
    // them.
    if (!mFolders.isEmpty()) return mFolders;
    return QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
}

void SXExternalEditorMgr::loadEditors() {
    // The scan runs before the stored paths are read, because addApplication looks for an equal
    // record among the scanned ones before it adds another.
    scanInstalledEditors();
    SXSettings* settings = SXSettings::sharedInstance();
    if (!settings) return;
    bool changed = false;
    // A copy of the list, so that removing a missing path from the settings does not disturb the
    // loop.
    const QStringList stored = settings->externalEditorPaths();
    for (const QString& path : stored) {
        const QFileInfo info(path);
        if (info.exists()) {
            // A stored file that exists but cannot be run gives no record, yet its path stays in
            // the settings.
            addApplication(info);
        } else {
            settings->removeExternalEditor(path);
            changed = true;
            VXLogWithParams(kVXLogInfo, nullptr, kVXNoErr, "Removing missing editor %s.",
                            info.fileName().toUtf8().constData());
        }
    }
    if (changed) settings->save();
}

// The menu list is filled only after every folder has been read. Until then addScannedEditor may
// still replace a record by a newer version, and the menu would keep the old one.
void SXExternalEditorMgr::scanInstalledEditors() {
    for (const QString& folder : applicationFolders())
        if (QFileInfo(folder).isDir()) scanFolder(folder, 0);
    for (SXExternalEditor* e : mEditors)
        insertIntoMenu(e);
}

void SXExternalEditorMgr::scanFolder(const QString& folder, int depth) {
    // Applications folders keep entries in vendor sub-folders at most two
    // levels down; deeper trees are not desktop entries.
    if (depth > 2) return;
    // Sorting by name fixes the order of the scan, which matters because the first of two equal
    // versions is kept.
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& entry : entries) {
        if (entry.isDir())
            scanFolder(entry.absoluteFilePath(), depth + 1);
        else if (entry.suffix() == QLatin1String("desktop"))
            scanEntry(entry.absoluteFilePath());
    }
}

// Takes the program from an Exec line and drops its arguments: "gimp-2.10 %U" gives gimp-2.10,
// which is searched for on the PATH, while a quoted "/opt/my app/run" keeps its space. An empty
// result means that no program was found.
QString SXExternalEditorMgr::programOfExec(const QString& exec) {
    QString word;
    const QString text = exec.trimmed();
    if (text.startsWith('"')) {
        const int end = text.indexOf('"', 1);
        // An opening quote that is never closed makes the line unusable.
        if (end < 0) return QString();
        word = text.mid(1, end - 1);
    } else {
        word = text.section(' ', 0, 0);
    }
    if (word.isEmpty() || word.contains('=')) return QString(); // "env VAR=..." forms are not followed
    if (QFileInfo(word).isAbsolute()) return QFileInfo(word).isFile() ? word : QString();
    return QStandardPaths::findExecutable(word);
}

// Reads a version from a program's file name: gimp-2.10 against gimp leaves "-2.10", which gives
// 2, 10 and 0, since a missing part converts to 0. The pattern must match the whole rest, so
// gimp-console-2.10 is refused. On false, out is left untouched.
bool SXExternalEditorMgr::versionFromName(const QString& name, const QString& executableName,
                                          VXVersionInfo* out) {
    static const QRegularExpression kVersion(QStringLiteral("^-(\\d+)(?:\\.(\\d+))?(?:\\.(\\d+))?$"));
    if (!name.startsWith(executableName, Qt::CaseInsensitive)) return false;
    const QRegularExpressionMatch m = kVersion.match(name.mid(executableName.size()));
    if (!m.hasMatch()) return false;
    out->major = m.captured(1).toUInt();
    out->minor = m.captured(2).toUInt();
    out->third = m.captured(3).toUInt();
    return true;
}

// Turns a desktop entry into a record only if its program matches a row of mKnown; other programs
// are passed over and can be added by hand through addApplication. The first matching row decides.
void SXExternalEditorMgr::scanEntry(const QString& file) {
    const QMap<QString, QString> entry = readDesktopEntry(file);
    if (entry.value(QStringLiteral("Type")) != QLatin1String("Application")) return;
    if (entry.value(QStringLiteral("Hidden")) == QLatin1String("true")) return;
    const QString program = programOfExec(entry.value(QStringLiteral("Exec")));
    if (program.isEmpty()) return;
    const QString base = QFileInfo(program).fileName();
    for (const SXKnownEditor& row : mKnown) {
        VXVersionInfo version;
        const bool exact = base.compare(row.executableName, Qt::CaseInsensitive) == 0;
        if (!exact && !versionFromName(base, row.executableName, &version)) continue;
        QString name = entry.value(QStringLiteral("Name"));
        if (name.isEmpty()) name = row.key;
        if (SXExternalEditor* editor = createEditor(program, name, row.type, row.kind)) {
            editor->version = version;
            // Only the shown name gets the major version, as in "Krita 5". The name stays the
            // table's key, by which versions of one program are compared.
            if (version.major != 0)
                editor->displayName = QStringLiteral("%1 %2").arg(name).arg(version.major);
            addScannedEditor(editor);
        }
        return;
    }
}

// The caller gets the record with one reference, or null. A known type takes its name from the
// table, so type 1 is always named GIMP whatever its desktop entry says; type 0 is named by what
// is shown.
SXExternalEditor* SXExternalEditorMgr::createEditor(const QString& path, const QString& entryName,
                                                    int32_t type, int32_t kind) {
    // Only a file this process may run is a program; anything else gives no
    // record (and a menu entry that could never start would mislead).
    const QFileInfo info(path);
    if (!info.isFile() || !info.isExecutable()) return nullptr;
    auto* editor = new SXExternalEditor();
    QString keyName;
    if (type != 0)
        for (const SXKnownEditor& row : mKnown)
            if (row.type == type) {
                keyName = row.key;
                break;
            }
    // Only the last suffix is cut from a file name: tool.x86.AppImage is shown as tool.x86.
    const QString shown = entryName.isEmpty() ? info.completeBaseName() : entryName;
    editor->name = type != 0 ? keyName : shown;
    editor->path = info.absoluteFilePath();
    editor->displayName = shown;
    editor->type = type;
    editor->kind = kind;
    return editor;
}

// Takes over the caller's reference, whether the record is kept or released, so the caller must
// not use the pointer afterwards. The search needs mEditors sorted by name, and a replacement
// keeps that order because the names are equal.
void SXExternalEditorMgr::addScannedEditor(SXExternalEditor* editor) {
    auto it = std::lower_bound(mEditors.begin(), mEditors.end(), editor, lessByName);
    if (it != mEditors.end() && (*it)->name.compare(editor->name, Qt::CaseInsensitive) == 0) {
        // The newest installed version of a known program wins.
        if (compareByNameAndVersion(editor, *it) > 0) {
            (*it)->Release();
            *it = editor;
        } else {
            editor->Release();
        }
        return;
    }
    mEditors.insert(it, editor);
}

void SXExternalEditorMgr::insertIntoMenu(SXExternalEditor* editor) {
    const QCollator& c = naturalCollator();
    // Equal display names keep the order in which they were inserted, because the upper bound lies
    // after them.
    auto it = std::upper_bound(mMenuEditors.begin(), mMenuEditors.end(), editor,
                               [&c](const SXExternalEditor* a, const SXExternalEditor* b) {
                                   return c.compare(a->displayName, b->displayName) < 0;
                               });
    // This is the menu list's own reference, apart from the one mEditors holds.
    editor->AddRef();
    mMenuEditors.insert(it, editor);
}

// Adds a program chosen by the user or read from the settings. The returned pointer is borrowed
// from the lists and must not be released; null means that the file cannot be run.
SXExternalEditor* SXExternalEditorMgr::addApplication(const QFileInfo& file) {
    SXExternalEditor* editor = createEditor(file.absoluteFilePath(), QString(), 0, SXExternalEditor::kChosen);
    if (!editor) return nullptr;
    SXSettings* settings = SXSettings::sharedInstance();
    auto it = std::lower_bound(mEditors.begin(), mEditors.end(), editor,
                               [](const SXExternalEditor* a, const SXExternalEditor* b) {
                                   return compareByNameAndVersion(a, b) < 0;
                               });
    // Name and version decide whether a record is already there, not the path. The new record is
    // then released and the existing one returned.
    if (it != mEditors.end() && compareByNameAndVersion(*it, editor) == 0) {
        SXExternalEditor* existing = *it;
        editor->Release();
        if (!existing->recordOnNextAdd) return existing;
        // The flag is cleared so that the existing record's path is written to the settings only
        // once.
        existing->recordOnNextAdd = false;
        if (settings) {
            settings->addExternalEditor(existing->path);
            settings->save();
        }
        return existing;
    }
    // mEditors takes the reference that createEditor gave, and insertIntoMenu adds one for the
    // menu.
    mEditors.insert(it, editor);
    insertIntoMenu(editor);
    if (settings) {
        settings->addExternalEditor(editor->path);
        settings->save();
    }
    return editor;
}

// The index counts all menu records, including programs that have gone, for which the answer is
// false. The record handed out is borrowed.
bool SXExternalEditorMgr::editorAt(int index, SXExternalEditor** outEditor) const {
    if (outEditor) *outEditor = nullptr;
    if (index < 0 || index >= mMenuEditors.size() || !mMenuEditors[index]->exists()) return false;
    if (outEditor) *outEditor = mMenuEditors[index];
    return true;
}

// The comparison is exact, including case, because display names are what the menu actions carry.
// The result is borrowed.
SXExternalEditor* SXExternalEditorMgr::editorWithDisplayName(const QString& displayName) const {
    for (SXExternalEditor* e : mEditors)
        if (e->displayName == displayName) return e;
    return nullptr;
}

QString SXExternalEditorMgr::videoPlayerName() const {
    QString name;
    // There is no early exit, so the last player in menu order wins: with players shown as mpv and
    // VLC the answer is VLC.
    for (SXExternalEditor* e : mMenuEditors)
        if (e->kind == SXExternalEditor::kVideoPlayer && e->exists()) name = e->name;
    return name;
}

QString SXExternalEditorMgr::menuText(const QString& displayName) {
    QString shown = displayName;
    // Qt reads a single ampersand in a menu text as a shortcut mark, so "A&B" is written as "A&&B"
    // to appear as it is.
    shown.replace('&', QLatin1String("&&"));
    return tr("Send to %1").arg(shown);
}

QList<QAction*> SXExternalEditorMgr::addSendToActions(QMenu* menu, SXExternalEditorItemProvider* provider,
                                                      bool enabled, int photoCount, int videoCount) {
    QList<QAction*> added;
    for (SXExternalEditor* e : mMenuEditors) {
        if (!e->exists()) continue;
        // A selection of photos alone hides the video players, and one of videos alone hides the
        // photo editors. A mixed selection, or counts that are both zero, shows everything, and
        // programs the user chose are always shown.
        if (photoCount > 0 && videoCount == 0 && e->kind == SXExternalEditor::kVideoPlayer) continue;
        if (photoCount == 0 && videoCount > 0 && e->kind == SXExternalEditor::kPhotoEditor) continue;
        QAction* action = menu->addAction(menuText(e->displayName));
        action->setShortcut(QKeySequence());
        // The record is named, not pointed to, so the action needs no reference to it. The
        // provider is a plain pointer that is used on the click, so it has to live as long as the
        // action can be triggered.
        action->setData(QVariant::fromValue(SXExternalEditorData{e->displayName, provider}));
        action->setEnabled(enabled);
        connect(action, &QAction::triggered, this, &SXExternalEditorMgr::onExternalEditorClicked);
        added.append(action);
    }
    QAction* other = menu->addAction(tr("Send to Other Application..."));
    other->setData(QVariant::fromValue(SXExternalEditorData{QString(), provider}));
    other->setEnabled(enabled);
    connect(other, &QAction::triggered, this, &SXExternalEditorMgr::onExternalEditorOtherClicked);
    added.append(other);
    menu->addSeparator();
    return added;
}

QWidget* SXExternalEditorMgr::activeWindow() const {
    return TessolApplication::dialogParent();
}

QString SXExternalEditorMgr::pickProgram() {
    // Programs here carry no suffix: every file may be chosen, and
    // addApplication refuses one that cannot run.
    const QString caption = tr("Choose the application");
    if (TessolDialogSeam::hasResponder() || TessolDialogSeam::answersWithoutShowing())
        // The seam answers open dialogs the way it answers save dialogs.
        return TessolDialogSeam::getSaveFileName(activeWindow(), caption, QString(), QString(), nullptr);
    return QFileDialog::getOpenFileName(activeWindow(), caption, QString(), QString());
}

// False covers both a cancelled dialog and a file that cannot be run. The record handed out is
// borrowed from the manager.
bool SXExternalEditorMgr::chooseApplication(SXExternalEditor** outEditor) {
    if (outEditor) *outEditor = nullptr;
    const QString chosen = pickProgram();
    if (chosen.isEmpty()) return false;
    SXExternalEditor* editor = addApplication(QFileInfo(chosen));
    if (!editor) return false;
    if (outEditor) *outEditor = editor;
    return true;
}

void SXExternalEditorMgr::onExternalEditorClicked() {
    auto* action = qobject_cast<QAction*>(sender());
    if (!action) return;
    const auto data = action->data().value<SXExternalEditorData>();
    if (!data.itemProvider) return;
    // The references in this list belong to the slot. They are released after sendToEditor
    // returns, which takes its own where it keeps a location.
    QList<VXPhotoLocation*> locations = data.itemProvider->sendToLocations();
    sendToEditor(locations, data.displayName);
    releaseAll(locations);
}

void SXExternalEditorMgr::onExternalEditorOtherClicked() {
    auto* action = qobject_cast<QAction*>(sender());
    SXExternalEditor* editor = nullptr;
    // The chosen program is added to the lists and the settings before the provider is looked at,
    // so it stays there even if nothing is sent.
    if (!chooseApplication(&editor) || !action) return;
    const auto data = action->data().value<SXExternalEditorData>();
    if (!data.itemProvider) return;
    QList<VXPhotoLocation*> locations = data.itemProvider->sendToLocations();
    sendToEditor(locations, editor->displayName);
    releaseAll(locations);
}

VXResult SXExternalEditorMgr::launchDetached(const QString& program, const QStringList& files) {
    CFRef<CFURLRef> url(VXQtPath(program).createCFURL());
    CFRef<CFMutableArrayRef> args(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
    for (const QString& f : files) {
        CFRef<CFStringRef> s(VXQtCreateCFString(f));
        // The array retains each string through its callbacks, so the local reference may end with
        // the loop pass.
        CFArrayAppendValue(args, s);
    }
    int32_t pid = 0;
    return VXProcessLaunchApplication2(url, args, 1, &pid);
}

// Starts the program with the files as they are: no copies are made, and a missing program is only
// logged. Invalid locations are left out.
void SXExternalEditorMgr::launchEditor(const QList<VXPhotoLocation*>& locations, const QString& displayName) {
    SXExternalEditor* editor = editorWithDisplayName(displayName);
    if (!editor) return;
    QStringList files;
    for (VXPhotoLocation* l : locations)
        if (l && l->isValid()) files << absolutePath(l->path());
    if (!editor->exists()) {
        VXLogWithParams(kVXLogError, nullptr, kVXErrFileOpen, "The program %s is gone.",
                        editor->path.toUtf8().constData());
        return;
    }
    mLauncher(editor->path, files);
}

void SXExternalEditorMgr::sendToEditor(const QList<VXPhotoLocation*>& locations, const QString& displayName) {
    // The name is looked up afresh, and an unknown one ends the call without a message.
    SXExternalEditor* editor = editorWithDisplayName(displayName);
    if (!editor) return;
    if (!editor->exists()) {
        // A program removed after the menu was built: say so instead of
        // doing nothing.
        TessolMessageBox::warning(activeWindow(), tr("Send to %1").arg(displayName),
                                  tr("The program \"%1\" cannot be found.").arg(editor->path));
        VXLogWithParams(kVXLogError, nullptr, kVXErrFileOpen, "The program %s is gone.",
                        editor->path.toUtf8().constData());
        return;
    }
    QList<VXPhotoLocation*> prepared;
    if (!prepareFiles(displayName, locations, prepared)) {
        releaseAll(prepared);
        return;
    }
    QStringList files;
    for (VXPhotoLocation* l : prepared) {
        if (!l || !l->isValid()) continue;
        // Announced for the files handed over, so for a rendered photo the key is that of the
        // copy's location, not the photo's.
        emit favoriteAdded(l->key());
        // The paths are copied to strings here, since the locations are released before the
        // launch.
        files << absolutePath(l->path());
    }
    releaseAll(prepared);
    mLauncher(editor->path, files);
}

// Decides which files the program gets. On true each entry of out carries a reference that the
// caller must release; on false out has been emptied and nothing is to be started. Photos in
// read-only folders lead to plain copies in a folder the user picks, otherwise documents are
// opened and rendered by renderCopies.
bool SXExternalEditorMgr::prepareFiles(const QString& displayName, const QList<VXPhotoLocation*>& locations,
                                       QList<VXPhotoLocation*>& out) {
    QList<VXPhotoLocation*> readOnly;
    int videos = 0;
    for (VXPhotoLocation* l : locations) {
        if (!l || !l->isValid()) continue;
        if (isVideo(l)) ++videos;
        // The folder is tested, not the photo file, because a copy is made next to the photo.
        if (!canWriteTo(l->path().pathOnly())) {
            readOnly.append(l);
        } else {
            l->AddRef();
            out.append(l);
        }
    }
    if (videos == locations.size()) return true;
    SXDocMgr* docs = SXDocMgr::instance();
    // Noted before anything is opened, so that renderCopies can tell its own documents from those
    // the user already had open.
    QList<QString> openBefore;
    for (const VXQtPath& p : docs->openDocPaths())
        openBefore << p.toString();

    if (!readOnly.isEmpty()) {
        if (!SXUtils::askDuplicateReadOnlyItems(activeWindow())) {
            // Nothing was made: the program is not started with half of the
            // photos.
            releaseAll(out);
            return false;
        }
        QList<VXPhotoLocation*> copies;
        const VXResult err = duplicateToFolder(readOnly, copies);
        if (err) {
            // Cancelling is the user's choice and is not logged, though it ends the hand-off like
            // an error.
            if (err != kVXErrCancelled) VX_LOG_EVENT(err);
            releaseAll(copies);
            releaseAll(out);
            return false;
        }
        if (copies.isEmpty()) {
            // No folder was chosen: nothing to hand over.
            releaseAll(out);
            return false;
        }
        // The references move into out together with the pointers, so copies is not released here.
        out.append(copies);
        return true;
    }
    QList<VXPhotoLocation*> copies;
    if (!renderCopies(displayName, openBefore, locations, copies)) {
        releaseAll(copies);
        releaseAll(out);
        return false;
    }
    if (!copies.isEmpty()) {
        // The rendered list replaces the originals as a whole, as renderCopies has already put in
        // whatever is to go over unchanged. Its references pass to out.
        releaseAll(out);
        out = copies;
    }
    return true;
}

VXResult SXExternalEditorMgr::duplicateToFolder(const QList<VXPhotoLocation*>& locations,
                                                QList<VXPhotoLocation*>& out) {
    const QString folder =
        TessolDialogSeam::getExistingDirectory(activeWindow(), tr("Choose a directory"), QString());
    // A cancelled dialog and a folder that cannot be written to both return no error with an empty
    // list, which prepareFiles takes as the sign to stop.
    if (folder.isEmpty() || !canWriteTo(VXQtPath(folder, true))) return kVXNoErr;
    const VXQtPath destination(folder, true);
    QList<SXFileOpLocation> items;
    for (VXPhotoLocation* l : locations) {
        SXFileOpLocation item = SXFileOpLocation::forPath(l->path());
        item.key = l->key();
        item.isVideo = isVideo(l);
        items.append(item);
    }
    SXFileOpCopy copy(SXFileUtils::createFileOpItemGroups(items, destination, nullptr));
    if (VXResult err = copy.runWithProgress(activeWindow())) return err;
    VXResult last = kVXNoErr;
    for (const SXFileOpItem& item : copy.resultItemGroups().allItems(SXFileOpItem::kChosen)) {
        // An item without a destination path has no copy to hand over.
        if (item.destinationPath.isEmpty()) continue;
        VXPhotoLocation* location = VXPhotoLocation::createWithPath(item.destinationPath);
        if (location) out.append(location);
    }
    return last;
}

// Opens the photos as documents, saves each as a copy and closes them again. Each location put in
// out carries a reference. False means that there was nothing to open or that no document was
// opened.
bool SXExternalEditorMgr::renderCopies(const QString& displayName, const QList<QString>& openBefore,
                                       const QList<VXPhotoLocation*>& locations,
                                       QList<VXPhotoLocation*>& out) {
    if (locations.isEmpty()) return false;
    SXOpenInfo request(locations);
    request.mode = 1;
    request.makeTarget = false;
    request.applySettings = true;
    request.setPluginID(displayName);
    request.loadComposite = true;
    SXDocMgr* docs = SXDocMgr::instance();
    if (docs->openDocs(request) == 0) return false;
    SXSettings* settings = SXSettings::sharedInstance();
    const SXDocEditOptions options = docs->keptEditOptions();
    if (options.action == SXDocEditOptions::kActionEditOriginal) {
        // "Edit Original": nothing was loaded; the program gets the photos.
        for (VXPhotoLocation* l : locations) {
            l->AddRef();
            out.append(l);
        }
        return true;
    }
    // A format of 0 is not remembered, so the last used export type stays.
    if (settings && options.fileFormat != 0) settings->setLastQuickExportFileType(options.fileFormat);
    for (VXPhotoLocation* l : locations)
        if (isVideo(l)) {
            l->AddRef();
            out.append(l);
        }
    // The loop below makes each document the target in turn, so the present one is remembered and
    // put back at the end.
    SXDoc* target = docs->targetDocument();
    QList<SXDoc*> opened;
    for (int32_t i = 0; i < docs->docCount(); ++i) {
        SXDoc* doc = docs->docAtIndex(i);
        doc->setKeepOwnProfile(true);
        const QString path = doc->path().toString();
        if (openBefore.contains(path)) continue;
        // Listed before the save is tried, so that a document whose save fails is closed too.
        // Closing waits until after the loop, because removing a document here would shift the
        // indexes it runs over.
        opened.append(doc);
        bool original = false;
        for (VXPhotoLocation* l : locations)
            original = original || l->path().toString().compare(path, Qt::CaseInsensitive) == 0;
        // A document that still has the path of one of the photos is saved only after nameCopy has
        // given it another; if that fails it is skipped and the photo is not overwritten.
        if (original && !nameCopy(docs, doc, options)) continue;
        docs->setTargetDocument(doc, false);
        // A copy whose save failed is not handed over: the program would get
        // a file that does not exist (or an older one under that name).
        // The copy's name is the one nameCopy gave it, not the photo's.
        if (docs->saveDocument(doc) != kVXNoErr || !QFileInfo::exists(doc->path().toString())) continue;
        if (VXPhotoLocation* location = VXPhotoLocation::createWithPath(doc->path())) out.append(location);
    }
    // Only the documents this hand-off opened are removed; those open before
    // stay as they were.
    for (SXDoc* doc : opened)
        docs->removeDoc(doc, false);
    // The earlier target is looked up first, and is set again only if it is still among the open
    // documents.
    if (target && docs->indexOfDoc(target) >= 0) docs->setTargetDocument(target, false);
    return true;
}

#include "moc_SXExternalEditor.cpp"
