#include "GXUndoCmdState.h"
