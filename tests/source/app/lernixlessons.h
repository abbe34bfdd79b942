#pragma once
// The learning window's lessons against the running configuration: every
// menu path a lesson names ("<b>File &gt; Print...</b>") is an item of the
// browse menus the user starts in, and every key ("<kbd>Ctrl</kbd>+<kbd>Z</kbd>")
// is the shortcut of one of their items. The page is the one the running
// application opens (SXMainWindow.lernixPage()), read from the source tree.

#include "apphost.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>

namespace lernix {

struct Lessons {
    QString page;
    QString html;
    QStringList menuPaths; // "File > Print..."
    QStringList keys;      // "Ctrl+Z"
};

inline Lessons readLessons() {
    Lessons lessons;
    lessons.page = apptest::ask("SXMainWindow.lernixPage()");
    QFile file(qEnvironmentVariable("SCALORA_SOURCE_DIR") + "/source/common/resources/WebContent/" +
               lessons.page);
    if (lessons.page.isEmpty() || !file.open(QIODevice::ReadOnly)) return lessons;
    lessons.html = QString::fromUtf8(file.readAll());
    const QRegularExpression bold("<b>([^<]*&gt;[^<]*)</b>");
    for (auto it = bold.globalMatch(lessons.html); it.hasNext();) {
        QString path = it.next().captured(1);
        path.replace("&gt;", ">");
        lessons.menuPaths << path.simplified();
    }
    const QRegularExpression key("<kbd>[^<]+</kbd>(?:\\+<kbd>[^<]+</kbd>)*");
    for (auto it = key.globalMatch(lessons.html); it.hasNext();) {
        QString combo = it.next().captured(0);
        combo.remove("<kbd>").remove("</kbd>");
        lessons.keys << combo;
    }
    return lessons;
}

// What the browse menus offer: "Title > Item" paths and every item's keys.
struct Offered {
    QSet<QString> paths;
    QSet<QString> keys;
};

inline Offered browseMenus() {
    Offered offered;
    // Only the menus the bar shows in this configuration count.
    const QStringList shown = apptest::ask("BRMenus.menuBarTitles().join('|')").split('|');
    for (int m = 0; m < 12; ++m) {
        apptest::ask("BRMenus.refreshMenu(" + QString::number(m) + ")");
        const QString table = apptest::ask("BRMenus.menuTable(" + QString::number(m) + ")");
        if (table.isEmpty()) continue;
        const QString title = apptest::ask("BRMenus.menuTitle(" + QString::number(m) + ")");
        if (!shown.contains(title)) continue;
        for (const QString& row : table.split('\n', Qt::SkipEmptyParts)) {
            const QStringList f = row.split('|');
            if (f.size() < 5) continue;
            offered.paths.insert(title + " > " + f[1]);
            if (f[2].isEmpty()) continue;
            // "Ctrl++,Ctrl+=": a list of sequences; "+" alone is one.
            for (const QString& k : f[2].split(QRegularExpression(",(?=.)")))
                if (!k.isEmpty()) offered.keys.insert(k);
        }
    }
    return offered;
}

// The lessons' paths and keys the menus do not offer (empty: all there).
inline QStringList missing(const Lessons& lessons, const Offered& offered) {
    QStringList out;
    for (const QString& path : lessons.menuPaths)
        if (!offered.paths.contains(path)) out << "menu: " + path;
    for (const QString& key : lessons.keys)
        if (!offered.keys.contains(key)) out << "key: " + key;
    return out;
}

} // namespace lernix
