#pragma once
// Identifiers of the module plug-ins (reverse-domain texts). They name the
// home module of a product and the module whose settings a run uses. Never
// released.

#include "vx/corefoundation/CFBase.h"

extern const CFStringRef kVXKMFPluginIDBrowse;      // the browse module
extern const CFStringRef kVXKMFPluginIDBrowseLight; // the light browse module of the single-purpose products
extern const CFStringRef kVXKMFPluginIDStratix;     // the layered-editing module
extern const CFStringRef kVXKMFPluginIDGrowix;      // the resize module (this product's own)
extern const CFStringRef kVXKMFPluginIDDevelop;     // the edit module's develop personality
extern const CFStringRef kVXKMFPluginIDChromix;     // the edit module's effects personality
extern const CFStringRef kVXKMFPluginIDProcess;     // the edit module
extern const CFStringRef kVXKMFPluginIDTovani;      // the edit module's portrait personality
extern const CFStringRef kVXKMFPluginIDHDR;         // the HDR module
extern const CFStringRef kVXKMFPluginIDLocalAdjustments; // the edit module's local-adjustment personality
extern const CFStringRef kVXKMFPluginIDReplaceSky;       // the edit module's sky personality
extern const CFStringRef kVXKMFPluginIDHushel;           // the edit module's noise-reduction personality
extern const CFStringRef kVXKMFPluginIDFilterTest;       // the filter-test module of development builds
extern const CFStringRef kVXKMFPluginIDMarkelle;         // the watermark module (batch runs only)
