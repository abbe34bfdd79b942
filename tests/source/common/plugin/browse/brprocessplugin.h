#pragma once
// The browse module's plug-in a fixture makes for its test, the process's
// one as in the application (which has exactly one): a plug-in an earlier
// test left behind (the grid makes one on demand for its undo steps) goes
// first, so the commands of this test land on this plug-in's undo stack.

#include <memory>

#include "brplugin.h"

namespace brtest {

inline std::unique_ptr<BRPlugin> makeProcessPlugin() {
    delete BRPlugin::existingInstance();
    return std::make_unique<BRPlugin>();
}

} // namespace brtest
