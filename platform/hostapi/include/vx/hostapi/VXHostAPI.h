#pragma once
// The image-editor filter-plug-in interface as the plug-in and our test host
// see it: entry points, message and filter records, pixel memory and the
// host suites the plug-in asks for. These are our own declarations of what
// the plug-in reads and writes; both ends are built from this one header, so
// the layout is ours (no maker's header is used). Plain C so that either end
// could be written in C.

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Basic types ---------------------------------------------------------------------------- */

typedef int16_t PIErr16; /* host routines answer 16-bit errors */
typedef int32_t PIErr32; /* automation entries and SP calls answer 32-bit errors */
typedef uint32_t PICode; /* a four-character code: 'ABCD' with 'A' in the high byte */
typedef int32_t PIFixed; /* 16.16 fixed point */
typedef uint8_t PIBoolean;

typedef struct PIVRect {
    int32_t top, left, bottom, right; /* bottom and right exclusive */
} PIVRect;

typedef struct PIVPoint {
    int32_t v, h;
} PIVPoint;

/* Opaque host objects. */
typedef struct PIActionDescriptorOpaque* PIActionDescriptor;
typedef struct PIActionReferenceOpaque* PIActionReference;
typedef struct PIDescriptorHandleOpaque* PIDescriptorHandle; /* a descriptor flattened into host memory */
typedef struct PIZStringOpaque* PIZString;
typedef struct PIPluginRefOpaque* PIPluginRef;
typedef struct PIChannelReadPortOpaque* PIChannelReadPort;
typedef struct PIChannelWritePortOpaque* PIChannelWritePort;
typedef struct PIBufferOpaque* PIBufferID;
typedef void* PIWindow;
typedef struct PIHandleOpaque* PIHandle; /* a block of host memory */

/* Host error codes the plug-in acts on. */
enum {
    kPIErrNone = 0,
    kPIErrUserCanceled = -128,
    kPIErrNoMemory = -108,
    kPIErrParam = -50,
    kPIErrBadParameters = -30100,
};

/* ---- The basic suite and messages --------------------------------------------------------- */

typedef struct PIBasicSuite {
    PIErr32 (*AcquireSuite)(const char* name, int32_t version, const void** suite);
    PIErr32 (*ReleaseSuite)(const char* name, int32_t version);
    PIBoolean (*IsEqual)(const char* a, const char* b);
} PIBasicSuite;

/* The message every automation call receives. */
typedef struct PIMessageData {
    int32_t check;             /* kPIMessageCheck */
    PIPluginRef self;          /* the plug-in reference */
    void* globals;             /* the plug-in's slot, kept by the host between calls */
    const PIBasicSuite* basic; /* the basic suite of this call */
} PIMessageData;

enum { kPIMessageCheck = 0x53504350 /* 'SPCP' */ };

/* Dialog (play) options. */
enum {
    kPIDialogDontDisplay = 0,
    kPIDialogDisplay = 1,
    kPIDialogSilent = 2,
};

typedef struct PIActionParameters {
    int32_t playInfo; /* dialog option the host plays the event with */
    int32_t recordInfo;
    PIActionDescriptor descriptor; /* the event's parameters; the plug-in may replace it */
} PIActionParameters;

/* "PS Photoshop"/"Do It" carries the action parameters behind the message. */
typedef struct PIActionsMessage {
    PIMessageData d;
    PIActionParameters* actionParameters;
} PIActionsMessage;

/* Caller and selector texts. */
#define kPICallerAccess "SP Access"
#define kPICallerInterface "SP Interface"
#define kPICallerActions "PS Photoshop"
#define kPISelectorReload "Reload"
#define kPISelectorUnload "Unload"
#define kPISelectorAbout "About"
#define kPISelectorStartup "Startup"
#define kPISelectorShutdown "Shutdown"
#define kPISelectorDoIt "Do It"

/* ---- Pixel memory and channel ports ----------------------------------------------------- */

typedef struct PIPixelMemoryDesc {
    void* data;
    int32_t rowBits;
    int32_t colBits;
    int32_t bitOffset;
    int32_t depth;
} PIPixelMemoryDesc;

typedef struct PIScaling {
    PIVRect sourceRect;
    PIVRect destinationRect;
} PIScaling;

typedef struct PIChannelPortProcs {
    int16_t version;
    /* Reads the source rectangle of the port scaled to the destination
       rectangle into memory; writeRect is the area written. */
    PIErr16 (*readPixels)(PIChannelReadPort port, const PIScaling* scaling, const PIVRect* writeRect,
                          const PIPixelMemoryDesc* destination, PIVRect* wroteRect);
    /* Writes memory into the port's base level at writeRect. */
    PIErr16 (*writeBasePixels)(PIChannelWritePort port, const PIVRect* writeRect,
                               const PIPixelMemoryDesc* source);
} PIChannelPortProcs;

typedef struct PIReadChannelDesc {
    int32_t minVersion, maxVersion;
    struct PIReadChannelDesc* next;
    PIChannelReadPort port;
    PIVRect bounds;
    int32_t depth; /* 8 or 16 */
    PIVPoint tileSize;
    PIVPoint tileOrigin;
    PIBoolean target;
    PIBoolean shown;
    int16_t channelType;
    void* contextInfo;
    const char* name;
    PIChannelWritePort writePort;
} PIReadChannelDesc;

typedef struct PIReadLayerDesc {
    int32_t minVersion, maxVersion;
    struct PIReadLayerDesc* next;
    PIReadChannelDesc* compositeChannelsList;
    PIReadChannelDesc* transparency;
    PIReadChannelDesc* layerMask;
    const char* name;
    int32_t layerID;
} PIReadLayerDesc;

typedef struct PIReadImageDocumentDesc {
    int32_t minVersion, maxVersion;
    int32_t imageMode;
    int32_t depth;
    PIVRect bounds;
    PIFixed hResolution;
    PIFixed vResolution;
    PIReadChannelDesc* mergedCompositeChannels;
    PIReadChannelDesc* mergedTransparency;
    PIReadChannelDesc* targetCompositeChannels;
    PIReadChannelDesc* targetTransparency;
    PIReadChannelDesc* targetLayerMask;
    PIReadChannelDesc* alphaChannels;
    PIReadChannelDesc* selection;
    PIReadLayerDesc* layersDescriptor;
    /* The document's ICC profile (null and 0 when it has none); valid for
       the length of the call. */
    const uint8_t* iCCprofileData;
    int32_t iCCprofileSize;
} PIReadImageDocumentDesc;

/* Image modes of the filter record. */
enum {
    kPIModeBitmap = 0,
    kPIModeGrayScale = 1,
    kPIModeIndexed = 2,
    kPIModeRGB = 3,
    kPIModeCMYK = 4,
    kPIModeHSL = 5,
    kPIModeHSB = 6,
    kPIModeMultichannel = 7,
    kPIModeDuotone = 8,
    kPIModeLab = 9,
    kPIModeGray16 = 10,
    kPIModeRGB48 = 11,
    kPIModeLab48 = 12,
    kPIModeCMYK64 = 13,
};

/* ---- Handles ---------------------------------------------------------------------------------- */

typedef struct PIHandleProcs {
    int16_t version;
    PIHandle (*newProc)(int32_t size);
    void (*disposeProc)(PIHandle handle);
    int32_t (*getSizeProc)(PIHandle handle);
    PIErr16 (*setSizeProc)(PIHandle handle, int32_t size);
    /* The handle's bytes while locked; null when it cannot be locked. */
    void* (*lockProc)(PIHandle handle, PIBoolean moveHigh);
    void (*unlockProc)(PIHandle handle);
} PIHandleProcs;

/* ---- Buffer procs ---------------------------------------------------------------------------- */

typedef struct PIBufferProcs {
    int16_t version;
    PIErr16 (*allocateProc)(int32_t size, PIBufferID* buffer);
    void* (*lockProc)(PIBufferID buffer, PIBoolean moveHigh);
    void (*unlockProc)(PIBufferID buffer);
    void (*freeProc)(PIBufferID buffer);
    int32_t (*spaceProc)(void);
} PIBufferProcs;

/* ---- Filter records ---------------------------------------------------------------------------- */

typedef struct PIDescriptorParameters {
    int16_t version;
    int16_t playInfo;
    int16_t recordInfo;
    PIDescriptorHandle descriptor; /* in: the event's parameters; out: the answer */
} PIDescriptorParameters;

typedef struct PIBigDocumentData {
    int32_t version;
    PIVPoint imageSize32;
    PIVRect filterRect32;
    PIVRect inRect32;
    PIVRect outRect32;
    PIVRect maskRect32;
    PIBoolean wantsCoordinates32;
} PIBigDocumentData;

typedef PIBoolean (*PIAbortProc)(void);
/* Hands the plug-in the rectangles it asked for in the filter record:
   inData over inRect and planes inLoPlane ... inHiPlane (maskData over
   maskRect), and takes outData back over outRect. */
typedef PIErr16 (*PIAdvanceStateProc)(void);
typedef void (*PIProgressProc)(int32_t done, int32_t total);

/* Filter selectors. */
enum {
    kPIFilterAbout = 0,
    kPIFilterParameters = 1,
    kPIFilterPrepare = 2,
    kPIFilterStart = 3,
    kPIFilterContinue = 4,
    kPIFilterFinish = 5,
};

typedef struct PIFilterRecord {
    int32_t serialNumber;
    PIAbortProc abortProc;
    PIProgressProc progressProc;
    void* parameters;
    PIVPoint imageSize;
    int16_t planes;
    PIVRect filterRect;
    int16_t imageMode;
    PIFixed imageHRes;
    PIFixed imageVRes;
    PICode hostSig;
    const PIBufferProcs* bufferProcs;
    const PIChannelPortProcs* channelPortProcs;
    PIReadImageDocumentDesc* documentInfo;
    PIDescriptorParameters* descriptorParameters;
    const PIBasicSuite* sSPBasic;
    int16_t depth;
    PIBigDocumentData* bigDocumentData;

    /* The host's memory and its profile (a handle of iCCprofileSize bytes;
       null when the document has none). */
    const PIHandleProcs* handleProcs;
    PIHandle iCCprofileData;
    int32_t iCCprofileSize;

    /* Pixels through the record, for hosts without channel ports. */
    PIAdvanceStateProc advanceState;
    PIVPoint wholeSize;
    int16_t filterCase; /* 2, 5 and 7 carry a selection */
    int16_t inTransparencyMask;
    int16_t inLayerMasks;
    PIBoolean haveMask;
    int32_t inTileHeight, inTileWidth;
    PIVRect inRect;
    int16_t inLoPlane, inHiPlane;
    PIVRect outRect;
    int16_t outLoPlane, outHiPlane;
    PIVRect maskRect;
    void* inData;
    int32_t inRowBytes;
    void* outData;
    int32_t outRowBytes;
    void* maskData;
    int32_t maskRowBytes;
} PIFilterRecord;

/* Selector 0 of a filter entry receives this record instead. */
typedef struct PIAboutRecord {
    void* platformData;
    const PIBasicSuite* sSPBasic;
    void* plugInRef;
} PIAboutRecord;

/* Selection entry. */
typedef struct PISelectionParams {
    int32_t serialNumber;
    PIAbortProc abortProc;
    PIProgressProc progressProc;
    PIDescriptorParameters* descriptorParameters;
    const PIBasicSuite* sSPBasic;
    PIReadImageDocumentDesc* documentInfo;
    /* What the plug-in hands back: the new selection's channels (written
       through their ports), a new path (a handle the host takes over) and
       how the path is treated. */
    PIReadChannelDesc* newSelection;
    PIHandle newPath;
    int16_t treatment;
} PISelectionParams;

/* ---- Action suites --------------------------------------------------------------------------- */

#define kPIActionDescriptorSuite "df135115-c769-11d0-8079-00c04fd7ec47"
#define kPIActionReferenceSuite "df135117-c769-11d0-8079-00c04fd7ec47"
#define kPIActionControlSuite "bc1e4d70-f953-11d0-8d9f-00c04fd5f7ee"
#define kPIZStringSuite "AS ZString Suite"
#define kPIHandleSuite "Photoshop Handle Suite for Plug-ins"
#define kPIUIHooksSuite "Photoshop UIHooks Suite for Plug-ins"
#define kPIPropertySuite "Photoshop Property Suite for Plug-ins"
#define kPIChannelPortsSuite "Photoshop ChannelPorts Suite for Plug-ins"
#define kPIColorSpaceSuite "Photoshop ColorSpace Suite for Plug-ins"
#define kPIAccessSuite "SP Access Suite"

typedef struct PIActionDescriptorProcs {
    PIErr32 (*Make)(PIActionDescriptor* descriptor);
    PIErr32 (*Free)(PIActionDescriptor descriptor);
    PIErr32 (*HandleToDescriptor)(PIDescriptorHandle handle, PIActionDescriptor* descriptor);
    PIErr32 (*AsHandle)(PIActionDescriptor descriptor, PIDescriptorHandle* handle);
    PIErr32 (*HasKey)(PIActionDescriptor descriptor, PICode key, PIBoolean* has);
    PIErr32 (*GetCount)(PIActionDescriptor descriptor, uint32_t* count);
    PIErr32 (*GetKey)(PIActionDescriptor descriptor, uint32_t index, PICode* key);
    PIErr32 (*GetType)(PIActionDescriptor descriptor, PICode key, PICode* type);
    PIErr32 (*PutInteger)(PIActionDescriptor descriptor, PICode key, int32_t value);
    PIErr32 (*GetInteger)(PIActionDescriptor descriptor, PICode key, int32_t* value);
    PIErr32 (*PutLargeInteger)(PIActionDescriptor descriptor, PICode key, int64_t value);
    PIErr32 (*GetLargeInteger)(PIActionDescriptor descriptor, PICode key, int64_t* value);
    PIErr32 (*PutFloat)(PIActionDescriptor descriptor, PICode key, double value);
    PIErr32 (*GetFloat)(PIActionDescriptor descriptor, PICode key, double* value);
    PIErr32 (*PutUnitFloat)(PIActionDescriptor descriptor, PICode key, PICode unit, double value);
    PIErr32 (*GetUnitFloat)(PIActionDescriptor descriptor, PICode key, PICode* unit, double* value);
    PIErr32 (*PutBoolean)(PIActionDescriptor descriptor, PICode key, PIBoolean value);
    PIErr32 (*GetBoolean)(PIActionDescriptor descriptor, PICode key, PIBoolean* value);
    PIErr32 (*PutEnumerated)(PIActionDescriptor descriptor, PICode key, PICode type, PICode value);
    PIErr32 (*GetEnumerated)(PIActionDescriptor descriptor, PICode key, PICode* type, PICode* value);
    PIErr32 (*PutObject)(PIActionDescriptor descriptor, PICode key, PICode classID, PIActionDescriptor value);
    PIErr32 (*GetObject)(PIActionDescriptor descriptor, PICode key, PICode* classID,
                         PIActionDescriptor* value);
    PIErr32 (*PutReference)(PIActionDescriptor descriptor, PICode key, PIActionReference value);
    PIErr32 (*PutZString)(PIActionDescriptor descriptor, PICode key, PIZString value);
    PIErr32 (*GetZString)(PIActionDescriptor descriptor, PICode key, PIZString* value);
    PIErr32 (*GetStringLength)(PIActionDescriptor descriptor, PICode key, uint32_t* length);
    /* UTF-8 text, at most maxLength bytes with the terminating zero. */
    PIErr32 (*GetString)(PIActionDescriptor descriptor, PICode key, char* text, uint32_t maxLength);
    /* Raw data (the recorded settings of an action). */
    PIErr32 (*PutData)(PIActionDescriptor descriptor, PICode key, int32_t length, const void* data);
    PIErr32 (*GetDataLength)(PIActionDescriptor descriptor, PICode key, int32_t* length);
    PIErr32 (*GetData)(PIActionDescriptor descriptor, PICode key, void* data);
    /* Removes a key (and its value). */
    PIErr32 (*Erase)(PIActionDescriptor descriptor, PICode key);
} PIActionDescriptorProcs;

/* Reference forms. */
enum {
    kPIFormClass = 0x436C7373,      /* 'Clss' */
    kPIFormEnumerated = 0x456E6D72, /* 'Enmr' */
    kPIFormIdentifier = 0x49646E74, /* 'Idnt' */
    kPIFormIndex = 0x696E6478,      /* 'indx' */
    kPIFormProperty = 0x70726F70,   /* 'prop' */
    kPIFormName = 0x6E616D65,       /* 'name' */
};

typedef struct PIActionReferenceProcs {
    PIErr32 (*Make)(PIActionReference* reference);
    PIErr32 (*Free)(PIActionReference reference);
    PIErr32 (*PutClass)(PIActionReference reference, PICode classID);
    PIErr32 (*PutEnumerated)(PIActionReference reference, PICode classID, PICode type, PICode value);
    PIErr32 (*PutIdentifier)(PIActionReference reference, PICode classID, int32_t identifier);
    PIErr32 (*PutIndex)(PIActionReference reference, PICode classID, int32_t index);
    PIErr32 (*PutProperty)(PIActionReference reference, PICode classID, PICode key);
    /* An object by its name (UTF-8), e.g. a history state. */
    PIErr32 (*PutName)(PIActionReference reference, PICode classID, const char* name);
} PIActionReferenceProcs;

typedef PIErr32 (*PIHistoryStepProc)(void* data);

typedef struct PIActionControlProcs {
    PIErr32 (*Play)(PIActionDescriptor* result, PICode event, PIActionDescriptor descriptor, int32_t option);
    PIErr32 (*Get)(PIActionDescriptor* result, PIActionReference reference);
    PIErr32 (*StringIDToTypeID)(const char* stringID, PICode* typeID);
    PIErr32 (*TypeIDToStringID)(PICode typeID, char* stringID, uint32_t length);
    /* Runs the callback; everything it changes becomes one history state
       named `name` on the document that `reference` names. */
    PIErr32 (*SuspendHistory)(PIActionReference reference, PIHistoryStepProc callback, void* data,
                              PIZString name);
} PIActionControlProcs;

typedef struct PIZStringProcs {
    PIErr32 (*MakeFromUnicode)(const uint16_t* units, size_t count, PIZString* string);
    PIErr32 (*MakeFromCString)(const char* text, size_t count, PIZString* string);
    PIErr32 (*AddRef)(PIZString string);
    PIErr32 (*Release)(PIZString string);
    /* units with the terminating zero */
    size_t (*LengthAsUnicodeCString)(PIZString string);
    PIErr32 (*AsUnicodeCString)(PIZString string, uint16_t* units, size_t size, PIBoolean checkSize);
} PIZStringProcs;

typedef struct PIUIHooksProcs {
    PIWindow (*MainAppWindow)(void);
    PIErr32 (*GetPluginName)(PIPluginRef plugin, PIZString* name);
} PIUIHooksProcs;

/* Properties of the host ('vers': major version << 16 | minor). */
typedef struct PIPropertyProcs {
    PIErr16 (*GetPropertyProc)(PICode signature, PICode key, int32_t index, intptr_t* simple, void** complex);
} PIPropertyProcs;

enum { kPIPropertyVersion = 0x76657273 /* 'vers' */ };

/* Colour spaces of the colour-space suite. */
enum {
    kPISpaceRGB = 0,
    kPISpaceHSB = 1,
    kPISpaceCMYK = 2,
    kPISpaceLab = 3,
    kPISpaceGray = 4,
};

typedef struct PIColorSpaceProcs {
    /* `colors` holds count colours of four components each, converted in place. */
    PIErr32 (*Convert8)(int32_t inSpace, int32_t outSpace, uint8_t* colors, int16_t count);
    PIErr32 (*Convert16)(int32_t inSpace, int32_t outSpace, uint16_t* colors, int16_t count);
} PIColorSpaceProcs;

typedef struct PIAccessProcs {
    PIErr32 (*GetPluginAccess)(PIPluginRef plugin, void** access);
    PIErr32 (*GetAccessInfo)(void* access, void** resourceAccess, void** defaultAccess);
} PIAccessProcs;

/* ---- Entry points --------------------------------------------------------------------------- */

typedef PIErr32 (*PIAutomationEntry)(const char* caller, const char* selector, void* message);
typedef void (*PIFilterEntry)(int16_t selector, void* record, intptr_t* data, int16_t* result);
typedef void (*PISelectionEntry)(int16_t selector, PISelectionParams* params, intptr_t* data,
                                 int16_t* result);

/* The plug-in library's resources: the host looks them up by type ('PiPL',
   'aete', 'STR#' string table, 'vers' version data) and id. */
typedef PIErr32 (*PIResourceLookup)(PICode type, int32_t id, const uint8_t** data, uint32_t* size);

#define kPIResourceLookupName "ScaloraPluginResource"

#ifdef __cplusplus
} /* extern "C" */

/* 'ABCD' as the 32-bit code the interface uses. */
constexpr PICode PIFourCC(const char (&text)[5]) {
    return (PICode(uint8_t(text[0])) << 24) | (PICode(uint8_t(text[1])) << 16) |
           (PICode(uint8_t(text[2])) << 8) | PICode(uint8_t(text[3]));
}
/* The same for a text known only at run time (four characters). */
inline PICode PICodeOf(const char* text) {
    return (PICode(uint8_t(text[0])) << 24) | (PICode(uint8_t(text[1])) << 16) |
           (PICode(uint8_t(text[2])) << 8) | PICode(uint8_t(text[3]));
}
#endif
