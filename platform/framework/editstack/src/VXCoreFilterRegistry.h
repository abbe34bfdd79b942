#pragma once
// Private: the parameter specifications filter classes register with, and
// the framework's own filter classes.

#include <QString>
#include <vector>

#include "vx/framework/VXCoreFilter.h"

struct VXCoreFilterParamSpec {
    const char* name;
    const char* type; // "float", "int", "bool", "string", "vec3", "vec4", "rect", "matrix", "floats"
    std::vector<double> defaults;
    bool hasRange = false;
    double minimum = 0;
    double maximum = 0;
    const char* text = nullptr; // default of a string parameter
    // A float kept once for each value 0 ... indexCount - 1 of the int
    // parameter `indexedBy`: the key itself shows the selected index's value,
    // and all of them are stored under the key followed by "ByIndex".
    const char* indexedBy = nullptr;
    int32_t indexCount = 0;
};

struct VXCoreFilterBuiltin {
    QString className;
    VXCoreFilter::Factory factory;
    std::vector<VXCoreFilterParamSpec> params;
};

// The framework's filters with their parameters.
const std::vector<VXCoreFilterBuiltin>& vxCoreFilterBuiltins();
// The develop filters (tone, white balance, colour) with theirs.
const std::vector<VXCoreFilterBuiltin>& vxCoreFilterDevelopBuiltins();
// The creative effect filters (looks, blurs, glow) with theirs.
const std::vector<VXCoreFilterBuiltin>& vxCoreFilterCreativeBuiltins();
// The finishing looks (vignette, split tone, photo filter, vintage, noise
// reduction, lens blur) with theirs.
const std::vector<VXCoreFilterBuiltin>& vxCoreFilterLooksBuiltins();
// The picture filters (texture, weather, sun flare) with theirs.
const std::vector<VXCoreFilterBuiltin>& vxCoreFilterTexturesBuiltins();
// The sky replacement with its.
const std::vector<VXCoreFilterBuiltin>& vxCoreFilterSkyBuiltins();
// Registers a class with its parameter specifications.
void vxCoreFilterRegisterWithParams(const QString& className, VXCoreFilter::Factory factory,
                                    const std::vector<VXCoreFilterParamSpec>& params);
