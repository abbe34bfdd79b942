#pragma once
// The user's special folders (XDG user directories).

#include <QString>

class VXSystemFolders {
public:
    enum class Kind {
        Desktop,
        Pictures,
        Documents,
        Downloads,
        Home,
        Temp,
        UserConfig,
        UserData,
        UserCache,
        UserState,
        Runtime
    };
    // The folder, or an empty string when the system has none.
    static QString path(Kind kind);
};
