#include "GXUndoCmdCropAndPreset.h"
