#pragma once
// Makes the built-in browser themes and keeps the user's themes, one file per
// name in the themes folder (below the settings folder). A theme's name is
// checked before it becomes a file name: letters, digits, spaces, '-' and
// '_' only, so no name can reach outside the folder or hide a file. A theme
// file is written aside and put in place whole, so a failed save keeps the
// previous one.
//
// A stored theme that cannot be used (unknown name, unreadable, malformed,
// newer) is reported once per name; asking again answers the same code
// silently until the name is saved anew. Any thread.

#include <QString>

#include <cstdint>

#include "vx/core/VXResult.h"

class TessolBrowserTheme;

class TessolBrowserThemeFactory {
public:
    // The name of the built-in dark theme.
    static constexpr const char* kDefaultTheme = "Dark";
    static constexpr const char* kLightTheme = "Light";
    // The version of the theme files saveTheme writes; newer ones are
    // refused.
    static constexpr int32_t kFileVersion = 1;

    // A new theme of a built-in look: "Light", or the dark default for any
    // other name (one reference for the caller).
    static TessolBrowserTheme* createTheme(const QString& name);
    // A copy of the theme stored under the name (one reference for the
    // caller). 0 with a null theme when no theme has the name; 1005 for a
    // name that cannot be a file name; 1201 for a file that cannot be read;
    // 1204 for a file that is not a theme or holds a value out of range;
    // 1071 for a file of a newer version.
    static VXResult getThemeCopy(const QString& name, TessolBrowserTheme** theme);
    // Stores the theme under its name ("Custom" when it has none) and tells
    // that name. 1005 for a name that cannot be a file name, 1202 when the
    // file cannot be written (logged).
    static VXResult saveTheme(TessolBrowserTheme* theme, QString* name);
    // Whether a theme may be stored under the name.
    static bool isValidThemeName(const QString& name);

    // The folder of the stored themes: "BrowserThemes" in the application's
    // settings folder unless set (tests).
    static QString themesFolder();
    static void setThemesFolder(const QString& folder);
};
