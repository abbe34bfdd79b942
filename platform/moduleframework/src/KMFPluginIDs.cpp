/*
 * Defines the module identifiers as constant strings that last as long as the process, so users do
 * not release them. Compare them with CFEqual, as an equal text from elsewhere may have another
 * address.
 */
#include "vx/moduleframework/KMFPluginIDs.h"

#include "vx/corefoundation/CFString.h"

// The same texts as the product registry's module identifiers.
const CFStringRef kVXKMFPluginIDBrowse = CFSTR("com.tessolsoftware.kmf.browse");
const CFStringRef kVXKMFPluginIDBrowseLight = CFSTR("com.tessolsoftware.kmf.browselight");
const CFStringRef kVXKMFPluginIDStratix = CFSTR("com.tessolsoftware.kmf.stratix");
// The text does not always follow the constant's name: this one ends in "growixplugin", and others
// below differ more. Look the text up here rather than composing it.
const CFStringRef kVXKMFPluginIDGrowix = CFSTR("com.tessolsoftware.kmf.growixplugin");
const CFStringRef kVXKMFPluginIDDevelop = CFSTR("com.tessolsoftware.kmf.develop");
const CFStringRef kVXKMFPluginIDChromix = CFSTR("com.tessolsoftware.kmf.chromix");
const CFStringRef kVXKMFPluginIDProcess = CFSTR("com.tessolsoftware.kmf.processplugin5");
const CFStringRef kVXKMFPluginIDTovani = CFSTR("com.tessolsoftware.kmf.portraitstandalone1");
const CFStringRef kVXKMFPluginIDHDR = CFSTR("com.tessolsoftware.kmf.hdrstandalone1");
const CFStringRef kVXKMFPluginIDLocalAdjustments = CFSTR("com.tessolsoftware.kmf.localadjustments");
const CFStringRef kVXKMFPluginIDReplaceSky = CFSTR("com.tessolsoftware.kmf.replacesky");
const CFStringRef kVXKMFPluginIDHushel = CFSTR("com.tessolsoftware.kmf.hushel");
const CFStringRef kVXKMFPluginIDFilterTest = CFSTR("com.tessolsoftware.kmf.filtertest");
const CFStringRef kVXKMFPluginIDMarkelle = CFSTR("com.tessolsoftware.kmf.watermark");
