#pragma once
// All CoreFoundation-style values.
#include "vx/corefoundation/CFBase.h"
#include "vx/corefoundation/CFString.h"
#include "vx/corefoundation/CFNumber.h"
#include "vx/corefoundation/CFData.h"
#include "vx/corefoundation/CFURL.h"
#include "vx/corefoundation/CFArray.h"
#include "vx/corefoundation/CFDictionary.h"
#include "vx/corefoundation/CFPropertyList.h"
#include "vx/corefoundation/CFRef.h"
