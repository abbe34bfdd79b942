#include "GXUndoCmdResetSettings.h"
