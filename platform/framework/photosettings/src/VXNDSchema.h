#pragma once
// The settings service's schema: the numbered migrations, in one place.

#include <vector>

#include "vx/framework/VXSQLiteDatabase.h"

const std::vector<VXSQLiteMigration>& VXNDSchemaMigrations();
