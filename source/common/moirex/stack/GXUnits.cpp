#include "GXUnits.h"

const std::map<int32_t, QString>& GXUnitsTable() {
    // A function-local constant is built once even when two threads ask
    // first at the same time.
    static const std::map<int32_t, QString> table{
        {-1, QString()},
        {100, QStringLiteral("pixels")},
        {200, QStringLiteral("inches")},
        {300, QStringLiteral("cm")},
        {350, QStringLiteral("mm")},
        {400, QStringLiteral("percent")},
    };
    return table;
}

QString GXUnitName(int32_t code) {
    const auto& table = GXUnitsTable();
    auto it = table.find(code);
    return it == table.end() ? QString() : it->second;
}
