#pragma once
// The unit codes of the resize module's size messages and crop tool and
// their names: -1 none, 100 pixels, 200 inches, 300 cm, 350 mm, 400 percent.
// The table is built once, before first use, and only read afterwards.

#include <QString>
#include <cstdint>
#include <map>

const std::map<int32_t, QString>& GXUnitsTable();
// The name of a unit code; empty for -1 and for a code the table lacks.
QString GXUnitName(int32_t code);
