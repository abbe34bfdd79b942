#pragma once
// The one table of result codes shared by the application, the engine, the
// filter plug-in and the stub. 0 is success; layers add their codes here.
//
// A few values carry a different meaning in different parts of the system;
// the part that returns the code says which one it means:
//   -1    kVXErrModule (module plug-ins), kVXLinkFailed (a reply of the local
//         link), kVXErrSocket (sockets), kVXErrNoSuchItem (documents, their
//         layers, masks and data sources), kVXErrBadHostConfig (the host
//         configuration resource), kVXErrBadFileList (a stored file list)
//   1003  kVXErrNoWorker (engine and task queues), kVXErrUnreadable (resize
//         model and presets), kVXErrNoCurrentModule (module switches)
//   1005  kVXErrInternal (every layer: an impossible state or a malformed
//         call), kVXErrBadArgument (resize model, presets, documents' I/O)
//   1016  kVXErrBadLayerID (documents and layers), kVXErrNotFound (lookups
//         of records, products, ports and parameters)
//
// The engine's own codes (-18000 and below) and its internal status numbers
// (small positives that never leave it; status 1 is "no memory", not
// kVXErrSystemObject) are named in source/common/stng/stng_core/platformtypes.h.

#include <cstdint>

using VXResult = int32_t;

enum : VXResult {
    kVXNoErr = 0,
    kVXErrSystemObject = 1,     // a system object (semaphore, thread) could not be made
    kVXErrNoMemory = 1002,      // memory for an image, tile or buffer could not be had
    kVXErrNoWorker = 1003,      // no worker could be assigned
    kVXErrInternal = 1005,      // an impossible internal state
    kVXErrCancelled = 1007,     // the user cancelled; never logged
    kVXErrNotSupported = 1025,  // the operation is not built on this platform
    kVXErrBadLayerID = 1016,    // a layer or mask id that the document does not hold
    kVXErrNoTargetLayer = 1006, // no target layer (or no pixels in it) to work on
    kVXErrNoSuchItem = -1,      // no layer, mask, mip level or byte range of the id or number given
    kVXErrImageMode = 1020,     // an image mode the operation does not take
    kVXErrNullObject = 1026,    // a required object is missing
    // Image files (imaging, document and image-format layers).
    kVXErrFileOpen = 1201,          // a file could not be opened or read
    kVXErrFileWrite = 1202,         // a file could not be written or put in place
    kVXErrFormatUnknown = 1203,     // not a file type this build reads or writes
    kVXErrFormatCorrupt = 1204,     // truncated or corrupt image data
    kVXErrImageTooLarge = 1205,     // dimensions or size beyond what the format or memory allows
    kVXErrUnsupportedDepth = 1206,  // a bit depth the format or operation does not take
    kVXErrUnsupportedMode = 1207,   // a colour mode the format or operation does not take
    kVXErrColorProfile = 1208,      // a colour profile that cannot be read or used
    kVXErrMetadata = 1209,          // metadata that cannot be read or written
    kVXErrWouldLoseElements = 1210, // writing over a layered file would drop what was not read from it
    // Lookups and the local link (core, ipc and the local server).
    kVXErrNotFound = 1016,           // no such record, product, port or parameter
    kVXErrUnknownPreference = 1009,  // a preference key the settings do not answer
    kVXErrBadFileList = -1,          // a stored file list that is not a property-list array
    kVXErrTestRequestMissing = 1029, // a test-route request or response is missing
    kVXErrBadMessage = 1040,         // a link message that is malformed or too large
    kVXLinkFailed = -1,              // a link reply that reports failure or lacks its body
    kVXErrSocket = -1,               // a socket failure without a code of its own (address in use, ...)
    kVXErrNotAuthorized = 10013,     // the peer did not send the launch token
    kVXErrConnReset = 10054,         // the peer reset or closed the connection (ECONNRESET, EPIPE)
    kVXErrTimedOut = 10060,          // the peer did not answer in time
    kVXErrConnRefused = 10061,       // nothing listens on the port
    // The resize model, its settings and presets.
    kVXErrUnknown = 1001,        // an unexpected failure inside an operation
    kVXErrUnreadable = 1003,     // no composite image, or a preset file that cannot be read
    kVXErrBadArgument = 1005,    // a malformed argument or record (size preset, preset or folder name)
    kVXErrBadUnit = 4045,        // an unknown unit code, or a percent reference of 0
    kVXErrSizeRefused = 4065,    // a size or resolution outside the resize model's limits
    kVXErrTileRefused = 4066,    // a tile count outside 1 ... 12 or a tile side under 2 inches
    kVXErrOverlapRefused = 4067, // a tile overlap above half the smaller tile side
    kVXErrWrapRaised = 4070,     // a gallery-wrap border raised to 64 pixels
    kVXErrWrapLowered = 4071,    // a gallery-wrap border lowered to the shorter target side
    // Module plug-ins and module switches.
    kVXErrModule = -1,               // an unknown or unable module, a refused plug-in library
    kVXErrBadHostConfig = -1,        // a host configuration resource that is not five valid fields
    kVXErrNoCurrentModule = 1003,    // no module is current
    kVXErrNoCatalogService = 1036,   // the catalog service is not there
    kVXErrDocAlreadyClosed = 1059,   // a module's document close found nothing to close (counts as success)
    kVXErrNoWorkingFolder = 1059,    // an import has no working folder to put a file in
    kVXErrCatalogUnavailable = 1063, // the catalog service is missing or shut down
    // Cloud sync.
    kVXErrNameInUse = 1057, // another computer of the account already has the name
    // Remote services (photo sharing) and the network they are reached over.
    kVXErrNetworkUnreachable = 1080,  // the network is not reachable
    kVXErrRemoteNameInUse = 1057,     // the service already has a gallery of that name
    kVXErrInsecureConnection = 1087,  // plain HTTP to another host, or a certificate that cannot be trusted
    kVXErrRemoteUnauthorized = 1091,  // the service refused the authorisation (a bad or revoked sign-in)
    kVXErrRemoteServerError = 1092,   // the service answered with an error status of its own
    kVXErrRemoteBadAnswer = 1093,     // an answer that is not what the service's interface says (malformed,
                                      // fields missing, too large, a redirect)
    kVXErrRemoteNotConfigured = 1094, // no service address or application key configured for this deployment
    kVXErrRemoteRequestFailed = 1073, // one request of a longer load was refused (its item is left out)
    kVXErrRemoteUnreachable = 1098,   // the service could not be reached (a broken or refused connection)
    kVXErrRemoteTooLarge = 1099,      // the service refused a file as too large (413)
    kVXErrRemoteUnavailable = 1101,   // the photo is not available from the cloud-sync service here
    // Photo versions handed over by the catalog-application link.
    kVXErrNoOriginal = 1076,  // a version without its original
    kVXErrVersionName = 1078, // not a version name of the photo
    // The catalog and settings-service databases.
    kVXErrCatalogConversion = 1069, // an older catalog cannot be converted to the current schema
    kVXErrNoSpaceToRestore = 1079,  // not enough free space to restore a backup
    kVXErrOutOfSpace = 1079,        // an import's destination or backup drive is full
    // Photo import.
    kVXErrPermissionDenied = 1003, // the file system refused an import's copy (recorded where it arose)
    kVXErrVolumeOffline = 1050,    // the volume a file was read from went offline
    kVXErrSourceOffline = 1080,    // the import source (card, drive, device) went offline
    kVXErrSourceTimedOut = 1081,   // an import source did not answer a file request in time
    kVXErrDatabaseCorrupt = 1070,  // a database file that is damaged or not a database at all
    kVXErrDatabaseTooNew = 1071,   // a database written by a newer version than this one

    // File operations: the file-system codes the browse side tests, with the
    // values the catalog's callers expect (one errno table maps onto them, in
    // platform/os VXFileSys).
    kVXErrFileNotFound = 2,      // no such file or folder (ENOENT, ENOTDIR)
    kVXErrAccessDenied = 5,      // permission denied or a read-only file system
    kVXErrNotSameDevice = 17,    // a rename across file systems (EXDEV)
    kVXErrSharingViolation = 32, // the item is busy (EBUSY, ETXTBSY)
    kVXErrLockViolation = 33,    // the item is locked by another process
    kVXErrFileExists = 80,       // something already stands at the target
    kVXErrInvalidParameter = 87, // an argument the file system refuses (EINVAL)
    kVXErrDiskFull = 112,        // no space left on the device (ENOSPC, EDQUOT)
    kVXErrInvalidName = 123,     // a name with "/", NUL, "." or ".." or an empty name
    kVXErrFolderNotEmpty = 145,  // a folder that still holds entries
    kVXErrNameTooLong = 206,     // a name component over 255 bytes or a path too long
    kVXErrIODevice = 1117,       // an input/output error of the device (EIO)
    kVXErrFileOverFolder = 1001, // a move would put a file over a folder
    kVXErrCannotRecycle = 1084,  // no trash on the item's volume
    kVXErrMountPoint = 1085,     // the item is a mounted volume
    kVXErrMovedLeftFiles = 1086, // a folder moved across file systems whole, some source files stayed

    // The filter plug-in (its host's codes and its own; four-character codes
    // are 'ABCD' as a 32-bit number).
    kVXErrPSCancelled = -128,          // the user cancelled, or the document was refused
    kVXErrPSNoDescriptor = -50,        // a command descriptor is missing; an unexpected exception
    kVXErrPSNoTextMemory = -148,       // no memory for a text or buffer
    kVXErrPSUnexpected = 4019,         // an unexpected exception inside a filter selector
    kVXErrPSTileFile = 4046,           // a scratch tile file cannot be opened, read or written
    kVXErrPSDialogCancelled = 4051,    // the engine filter's dialog was cancelled
    kVXErrPSScratch = 4052,            // no private scratch folder, or a scratch file cannot be made
    kVXErrPSMode = 4054,               // an image mode the engine road does not take
    kVXErrPSTooSmall = 4056,           // a document side under 4 pixels
    kVXErrPSTooLarge = 4057,           // a document side over 300000 pixels
    kVXErrPSTooLargeOldHost = 4058,    // a document side over 30000 pixels (hosts before version 10)
    kVXErrPSScratchParent = 4059,      // the scratch folder's parent does not exist
    kVXErrPSParam = 0x5041524D,        // 'PARM': a missing or unknown request, record or argument
    kVXErrPSMemory = 0x214D454D,       // '!MEM': a table or host buffer cannot be had
    kVXErrPSMessage = 0x214D5347,      // '!MSG': a message the plug-in does not answer
    kVXErrPSNoCommand = 0x66626172,    // 'fbar': no 'Cmd ' in the filter's descriptor; a failed run step
    kVXErrPSBadParameter = 0x5061726D, // 'Parm': the host's bad-parameter code
};
