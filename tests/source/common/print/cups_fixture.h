#pragma once
#include <QString>

namespace printtest {
// The private scheduler's folder (empty when none runs) and why none runs.
extern QString gCupsRoot;
extern QString gCupsSkipReason;
} // namespace printtest
