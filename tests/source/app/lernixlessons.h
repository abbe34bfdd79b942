#pragma once
// The learning window's lessons against the running configuration: every
// menu path a lesson names ("<b>File &gt; Print...</b>") is an item of the
// browse menus the user starts in, and every key ("<kbd>Ctrl</kbd>+<kbd>Z</kbd>")
// is the shortcut of one of their items. The page is the one the running
// application opens (SXMainWindow.lernixPage()), read from the source tree.

#include "apphost.h"
#include "apptestfiles.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>

namespace lernix {

struct Lessons {
    QString page;
    QString html;
    QString language;      // the page's lang attribute
    QStringList sections;  // the lessons' ids, in order
    QStringList menuPaths; // "File > Print..."
    QStringList keys;      // "Ctrl+Z"
};

// The lessons of the page at `page` below the pages folder of the sources.
inline Lessons readLessonsOf(const QString& page) {
    Lessons lessons;
    lessons.page = page;
    QFile file(qEnvironmentVariable("SCALORA_SOURCE_DIR") + "/source/common/resources/WebContent/" +
               lessons.page);
    if (lessons.page.isEmpty() || !file.open(QIODevice::ReadOnly)) return lessons;
    lessons.html = QString::fromUtf8(file.readAll());
    lessons.language = QRegularExpression("<html lang=\"([^\"]+)\"").match(lessons.html).captured(1);
    const QRegularExpression section("<section id=\"([^\"]+)\"");
    for (auto it = section.globalMatch(lessons.html); it.hasNext();)
        lessons.sections << it.next().captured(1);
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

// The lessons of the page the running application opens.
inline Lessons readLessons() {
    return readLessonsOf(apptest::ask("SXMainWindow.lernixPage()"));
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
            // "Ctrl++,Ctrl+=": a list of sequences; "+" alone is one. Each
            // as the menus show it in the start's language too ("Strg+Z").
            for (const QString& k : f[2].split(QRegularExpression(",(?=.)"))) {
                if (k.isEmpty()) continue;
                offered.keys.insert(k);
                offered.keys.insert(apptest::ask("nativeKeys(" + apptest::quoted(k) + ")"));
            }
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

// The lessons in each of the ten languages, for the configuration the test
// program runs (`englishPage` "Pages/lernix.html" or "Pages/lernix-suite.html"):
// the page the application opens is the language's own, says so in its lang
// attribute, has every lesson of the English page and no other, names each
// menu item and key as that language's menus show them, and quotes the
// window's Show at Launch box in that language.
inline void expectEveryLanguagesLessons(const QString& englishPage) {
    const Lessons english = readLessonsOf(englishPage);
    ASSERT_FALSE(english.sections.isEmpty()) << englishPage.toStdString();
    const struct {
        const char* option;
        const char* code;
    } languages[] = {{"--german", "de"},   {"--spanish", "es"},   {"--french", "fr"}, {"--italian", "it"},
                     {"--japanese", "ja"}, {"--korean", "ko"},    {"--dutch", "nl"},  {"--portuguese", "pt"},
                     {"--russian", "ru"},  {"--chinese", "zh-CN"}};
    for (const auto& language : languages) {
        SCOPED_TRACE(language.option);
        apptest::freshProfile();
        AppHost app({QString::fromLatin1(language.option)});
        ASSERT_TRUE(app.waitForPong() && apptest::waitFor("BRController.isControllerActive()", "true") &&
                    apptest::waitFor("typeof BRMenus", "object"))
            << AppHost::logText().toStdString();
        const Lessons lessons = readLessons();
        QString expected = englishPage;
        expected.replace(".html", QStringLiteral(".%1.html").arg(QLatin1String(language.code)));
        EXPECT_EQ(lessons.page, expected);
        ASSERT_FALSE(lessons.html.isEmpty()) << lessons.page.toStdString();
        EXPECT_EQ(lessons.language, QLatin1String(language.code));
        EXPECT_EQ(lessons.sections, english.sections) << "every lesson, in the English page's order";
        EXPECT_EQ(lessons.menuPaths.size(), english.menuPaths.size()) << "every menu item the lessons name";
        EXPECT_EQ(lessons.keys.size(), english.keys.size()) << "every key the lessons name";
        const Offered offered = browseMenus();
        EXPECT_TRUE(missing(lessons, offered).isEmpty())
            << missing(lessons, offered).join("\n").toStdString() << "\n"
            << QStringList(offered.paths.values()).join("\n").toStdString();
        const QString box = apptest::ask("translate('SXLernixDialog', 'Show at Launch')");
        EXPECT_NE(box, "Show at Launch");
        EXPECT_TRUE(lessons.html.contains(box)) << box.toStdString();
        apptest::quit(app);
    }
    // The next test meets an English new user.
    apptest::freshProfile();
}

} // namespace lernix
