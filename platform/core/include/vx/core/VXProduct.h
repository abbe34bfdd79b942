#pragma once
// The product registry: the products of the maker's family with their ids,
// names, versions, editions, folders and the local ports their programs
// listen on.
//
// Ports: a program that serves a channel publishes its port, its process id
// and a per-launch token in a user-only runtime file
// ($XDG_RUNTIME_DIR/<product>-<version>/ipc.plist, mode 0600 in a 0700
// folder). Our own peers read the port and the token from there; a file
// whose owner process is gone, that another user owns or that others can
// read is ignored.

#include <cstdint>
#include <string>

#include "vx/corefoundation/CFBase.h"
#include "vx/core/VXResult.h"

using VXProductRef = const struct VXProductRecord*;
using VXProductEditionRef = const struct VXProductEditionRecord*;

// Product names (the registry's string constants; never released).
extern const CFStringRef kVXProductPhotavia;         // the suite (ids 1 and 2)
extern const CFStringRef kVXProductSuiteDisplayName; // the suite's name as shown: "Varnel Lumora"
extern const CFStringRef kVXProductGrowix;           // this product, the resize product (id 7)
extern const CFStringRef kVXProductChromix;          // effects (id 3)
extern const CFStringRef kVXProductChromixFree;      // free effects edition
extern const CFStringRef kVXProductTovani;           // portrait (id 4)
extern const CFStringRef kVXProductHDR;              // HDR (id 16)
extern const CFStringRef kVXProductHushel;           // noise reduction (id 18)
extern const CFStringRef kVXProductBrowse;
extern const CFStringRef kVXProductStratix; // layers
extern const CFStringRef kVXProductMaskiv;
extern const CFStringRef kVXProductMonovel;
extern const CFStringRef kVXProductCentrix;
extern const CFStringRef kVXProductDevelop;
extern const CFStringRef kVXProductCapture;  // the tethered-capture program
extern const CFStringRef kVXProductMarkelle; // the watermark module's name (no product of its own)

// Inter-process channels: 1 the filter plug-in's link, 2 the second
// instance's hand-off.
enum : int32_t {
    kVXIPCChannelPlugin = 1,
    kVXIPCChannelInstance = 2,
};

// The product generation of this build and the one before it. The previous
// generation's products keep their settings and user data apart (their
// preference name and data folder carry the generation), which is where the
// migration of user data reads them.
extern const CFStringRef kVXProductVersionNumber;
extern const CFStringRef kVXPreviousProductVersionNumber;

// By name (and optionally a version text: null, this build's version or
// kVXProductVersionNumber for this generation, kVXPreviousProductVersionNumber
// for the previous one). Null when the registry does not hold it.
VXProductRef VXProductGetProduct(CFStringRef name, CFStringRef version);
VXProductRef VXProductGetProductByID(int32_t id);
int32_t VXProductGetID(VXProductRef product);
CFStringRef VXProductGetName(VXProductRef product);        // not retained
CFStringRef VXProductGetDisplayName(VXProductRef product); // not retained
CFStringRef VXProductGetVersion(VXProductRef product);     // "major.minor.patch", not retained
CFStringRef VXProductGetKMFPluginID(VXProductRef product); // the product's own module identifier
CFStringRef VXProductGetPrefFolder(VXProductRef product);  // organisation name of the settings store
CFStringRef VXProductGetPrefName(VXProductRef product);    // application name of the settings store

// The edition of a product from its number and the build's type value
// (0 normal, 1 store, 2 beta). Null when the product has no such edition.
VXProductEditionRef VXProductGetEdition(VXProductRef product, int32_t number, int32_t typeValue);
// Edition types: 0 full, 1 store-distributed, 4 free.
int32_t VXProductEditionGetType(VXProductEditionRef edition);
int32_t VXProductEditionGetNumber(VXProductEditionRef edition);

// The log file ($XDG_STATE_HOME/<name>/<name>.log); its folder is created
// user-only. The caller releases the URL.
VXResult VXProductGetLogFilePathCopy(VXProductRef product, CFURLRef* url);
// The per-user data folder ($XDG_DATA_HOME/Varnel/<name>), not created.
VXResult VXProductGetUserDataFolderCopy(VXProductRef product, CFURLRef* url);
// The user's private runtime folder that every product's runtime folder and
// the single-instance marker live in: $XDG_RUNTIME_DIR when it is a folder
// of this user that nobody else may enter, else "scalora-runtime-<uid>" in
// $TMPDIR (or /tmp) when it is one, else a private "scalora-runtime-<uid>-
// XXXXXX" of this user beside it (the first by name; made when create is
// set and there is none). 1016 without create when there is none.
VXResult VXRuntimeBaseFolder(std::string* path, bool create = true);
// The runtime folder of the product and version (created user-only).
VXResult VXProductGetRuntimeFolder(VXProductRef product, std::string* path);

// The port of a channel of a running program of the product: 0 and the
// port, or 1016 when no live program publishes one. The second form also
// gives the owner's process id.
VXResult VXProductGetIPCPort2(VXProductRef product, int32_t channel, uint16_t* port);
VXResult VXProductGetIPCPort2(VXProductRef product, int32_t channel, int32_t* processID, uint16_t* port);
// The token that the program serving the product's ports expects.
VXResult VXProductCopyIPCToken(VXProductRef product, std::string* token);
// The token for a local port, looked up in the runtime files of every
// product; empty when none publishes the port. Our link layer calls it when
// it connects, so that every peer of ours sends the token.
std::string VXProductFindIPCTokenForPort(uint16_t port);
// Publishes (adds or replaces) a channel's port with this process's id and
// the token; the file is written atomically and stays user-only.
VXResult VXProductPublishIPCPort(VXProductRef product, int32_t channel, uint16_t port,
                                 const std::string& token);
// Removes the runtime file when this process published it.
VXResult VXProductUnpublishIPCPorts(VXProductRef product);
// A new random token (32 hexadecimal characters) from the system's random
// source; empty when the source fails.
std::string VXProductGenerateIPCToken();
// Compares two tokens in constant time for equal lengths.
bool VXProductTokensEqual(const std::string& a, const std::string& b);

// Starts the product's program as a tracked child (VXProcessKill can end
// it) with the arguments: the installed program, or the one that
// $SCALORA_PRODUCT_PROGRAM names (a development build, the tests). 0 and its
// process id; 1016 when the program is not there; the launch's own code
// otherwise. `flags` are the launch flags of the caller (not used here).
VXResult VXProductLaunch(VXProductRef product, const char* const* arguments, int32_t count, uint32_t flags,
                         int32_t* processID);

// Kinds of extras a product works with (its panes use them; the Extras
// Manager shows a tab for each): the suite every kind, the resize product
// watermark logos only, the others none. The kinds' names, as the Extras
// Manager titles their tabs (never released).
extern const CFStringRef kVXProductBackgrounds;
extern const CFStringRef kVXProductBorders;
extern const CFStringRef kVXProductTextures;
extern const CFStringRef kVXProductColorTables;
extern const CFStringRef kVXProductCustomBrushes;
extern const CFStringRef kVXProductSunFlare;
extern const CFStringRef kVXProductSky;
extern const CFStringRef kVXProductWatermarks;
bool VXProductGetBackgrounds(VXProductRef product);
bool VXProductGetBorders(VXProductRef product);
bool VXProductGetTextures(VXProductRef product);
bool VXProductGetColorTables(VXProductRef product);
bool VXProductGetCustomBrushes(VXProductRef product);
bool VXProductGetSunFlares(VXProductRef product);
bool VXProductGetSkies(VXProductRef product);
bool VXProductGetWatermarks(VXProductRef product);
// The preset files a module or one of its personalities names, by their
// extension (without the dot), as a module's description gives them: a
// file the user opens or drops with a module's extension goes to that
// module's preset import. The effects product's are its older presets,
// which the legacy preset converter turns into edit presets; the resize
// product's are its size presets. The others name the presets of the
// develop, noise-reduction and portrait products. Never released.
extern const CFStringRef kVXPresetExtChromix; // "VXEffects"
extern const CFStringRef kVXPresetExtEnhance; // "VXDevelop"
extern const CFStringRef kVXPresetExtHushel;  // "VXNoise"
extern const CFStringRef kVXPresetExtTovani;  // "VXPortrait"
extern const CFStringRef kVXPresetExtGrowix;  // "VXResize"
// The extension (with its dot) of the product's own preset files; null
// without a product. Not retained.
CFStringRef VXProductGetPresetExt(VXProductRef product);

// Support folders by kind. A product keeps its support files under the
// maker's data folder: the user's ($XDG_DATA_HOME/Varnel) when user is set,
// otherwise the installation's (the first of $XDG_DATA_DIRS, /usr/share by
// default, + "/Varnel"). Kinds:
//   1 the product's own support folder ("<base>/<preference name>")
//   2 extras ("<base>/My Extras" for the user, "<base>/Varnel Extras")
//   18 common assets shared by every product ("<base>/Common Assets")
//   and, inside the product's folder: 3 "Presets", 4 "Film Grains",
//   5/6 "Borders/Small" and "Borders/Large", 7/8 "Textures/Small" and
//   "Textures/Large", 9 "Backgrounds", 10 "Factory Presets", 11 "Toner
//   Presets", 12 "Tutorial", 13 "Duotone Presets", 14 "Photo Filter Presets",
//   15 "Favorites", 16 "Lens Presets", 17 "Lens Blur Presets", 19 "Raw
//   Presets", 20 "Color Tables", 21 "Custom Brushes", 22 "Watermarks",
//   23/24 "Sun Flares/Small" and "Sun Flares/Large", 25/26 "Skies/Small" and
//   "Skies/Large".
// The folder URL of a kind (not created); 1005 for a kind not listed, 1026
// without a product. The caller releases the URL.
VXResult VXProductGetSupportURLCopy(VXProductRef product, int32_t user, int32_t kind, CFURLRef* url);
// The same folder as a path ("" on failure).
std::string VXProductGetSupportPath(VXProductRef product, int32_t user, int32_t kind);
// The URL of a file of a kind: the kind's folder, the category folder when
// one is given, then the file name. With create set the folders up to the
// file's are made. Names that would climb out of the folder ("..", "/")
// are refused with 1005. With a category, the small kinds (5, 7, 23, 25)
// answer the small copy beside the standard files: "<standard kind's
// folder>/<category>/Small/<file>" (the standard kind is the one after the
// small one); without create, a copy found only at the earlier place
// "<small kind's folder>/<category>/<file>" is answered from there.
VXResult VXProductGetSupportFileUrlCopy(VXProductRef product, bool user, int32_t kind, CFStringRef category,
                                        CFStringRef fileName, bool create, CFURLRef* url);
