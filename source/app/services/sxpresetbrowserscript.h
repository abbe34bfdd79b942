#pragma once
// The test route's PresetBrowser object: the left panel's preset browser
// (the facade modules use) as a script drives it. It lists what the browser
// shows, enters categories, selects, applies (as a double click does), and
// lists and triggers the context menu's entries. Reached only through the
// test route, which runs nothing without its token. GUI thread only.

#include <QObject>
#include <QStringList>

#include <functional>

class TessolPresetBrowserFacade;

class SXPresetBrowserScript : public QObject {
    Q_OBJECT
public:
    // The facade is borrowed; null answers empty values and false.
    // showTab brings the browser's tab forward (true when it did).
    SXPresetBrowserScript(TessolPresetBrowserFacade* facade, std::function<bool()> showTab, QObject* parent);

    // Brings the left panel's "Presets" tab forward.
    Q_INVOKABLE bool showTab();

    // The names of the categories / presets the browser lists now, in order.
    Q_INVOKABLE QStringList categories() const;
    Q_INVOKABLE QStringList presets() const;
    // The identifier of a listed row of that name (empty: none).
    Q_INVOKABLE QString idOf(const QString& name) const;
    // The shown category's path ("Web/Small"; empty at the top level).
    Q_INVOKABLE QString currentCategory() const;
    // Enters a listed category, by name or identifier.
    Q_INVOKABLE bool enterCategory(const QString& nameOrId);
    Q_INVOKABLE void showTopLevel();
    Q_INVOKABLE bool goUp();
    // Selects a listed row, by name or identifier.
    Q_INVOKABLE bool select(const QString& nameOrId);
    Q_INVOKABLE QString selectedId() const;
    // Applies the selected preset (or the one named) as a double click
    // does; the result code.
    Q_INVOKABLE int apply(const QString& nameOrId = QString());
    // A user's click (or, with `twice`, double click) on a listed row, by
    // name or identifier: the mouse's press and release delivered to its
    // cell in the view shown (thumbnails or list). False when the row is
    // not shown.
    Q_INVOKABLE bool click(const QString& nameOrId, bool twice = false);
    // The context menu for the selection: entry ids, and "id|text|0 or 1".
    Q_INVOKABLE QStringList menuEntries() const;
    Q_INVOKABLE QStringList menuEntryDetails() const;
    Q_INVOKABLE int triggerMenuEntry(const QString& id);
    Q_INVOKABLE QStringList pluginFilter() const;
    Q_INVOKABLE void setPluginFilter(const QStringList& ids);
    Q_INVOKABLE int viewMode() const;
    // The kind of the registered menu client context (1 browse, 2 resize);
    // 0 when none is registered.
    Q_INVOKABLE int menuContextKind() const;
    Q_INVOKABLE bool supportsThumbnails() const;
    // The photo the presets' pictures show (its GUID; empty: none), how
    // many previews were made for it, and one preset's preview written to
    // a file (false while it is not made yet).
    Q_INVOKABLE QString targetPhotoGuid() const;
    Q_INVOKABLE int previewCount() const;
    Q_INVOKABLE bool savePreview(const QString& nameOrId, const QString& path) const;
    // The Opacity control: its value in percent (-1 while hidden), and a
    // value set as the user's drag released there (false while hidden).
    Q_INVOKABLE int masterOpacity() const;
    Q_INVOKABLE bool setMasterOpacity(int percent);

private:
    QString resolve(const QString& nameOrId) const;

    TessolPresetBrowserFacade* mFacade;
    std::function<bool()> mShowTab;
};
