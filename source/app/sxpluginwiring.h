#pragma once
// Starts the module plug-in manager from the main window's start-up chain and
// ties the two together: the manager reaches the window through its
// SXPluginWindow face, the window reaches the manager through its
// SXFrameModules face.

#include "vx/core/VXResult.h"

class SXMainWindow;

namespace SXPluginWiring {
// Installs both faces, runs initializeServices, initializePlugins and
// startupPlugins (with the window as module host and its module well) and
// connects pluginSwitched to the window. The first non-zero result is
// returned (and logged by the manager).
VXResult startPlugins(SXMainWindow* window);
// At quit: leaves the current module and shuts down the modules that ask.
void shutdownPlugins();
}  // namespace SXPluginWiring
