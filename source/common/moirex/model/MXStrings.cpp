/*
 * Turns numbers into text along two separate paths: translated wording for the user, looked up by
 * result or label code, and fixed English names for pane messages, looked up by message id. The
 * first path fills a hash once, on the first lookup, and serves later calls from it. The second
 * scans a constant table on each call and keeps no other state. Both answer an unknown number with
 * a text that contains it, so a caller needs no check for a miss.
 */
#include "MXStrings.h"

#include <cstdio>

#include "PublishSubscribe.h"

// The texts are translated here and not on lookup, so translators have to be installed before the
// first call of messageForCode. One added later leaves the stored texts as they are.
MXStrings::MXStrings() {
    // Labels and error messages share one code space, so a new row needs an unused code: insert
    // replaces an earlier entry with the same key, and the last row would win. Row order has no
    // other effect. Two codes may carry the same text, as 1301 and 1302 do; they stay separate
    // entries.
    const struct {
        int32_t code;
        // The English text doubles as the key into the translation files. QT_TR_NOOP leaves it
        // unchanged at run time and marks it for extraction, which has to happen at the literal
        // because the extraction tool cannot follow t.text in the loop below. Rewording a row
        // detaches it from its existing translations until those files are updated too.
        const char* text;
    } texts[] = {
        {1280, QT_TR_NOOP("Calculating time remaining...")},
        {1281, QT_TR_NOOP("Time remaining:")},
        {1285, QT_TR_NOOP("days")},
        {1284, QT_TR_NOOP("hours")},
        {1283, QT_TR_NOOP("minutes")},
        {1282, QT_TR_NOOP("seconds")},
        {1243, QT_TR_NOOP("Manage Custom Sizes...")},
        {1213, QT_TR_NOOP("Custom")},
        {1212, QT_TR_NOOP("None")},
        {1151, QT_TR_NOOP("pixels")},
        {1246, QT_TR_NOOP("percent")},
        {1155, QT_TR_NOOP("inches")},
        {1153, QT_TR_NOOP("mm")},
        {1154, QT_TR_NOOP("cm")},
        {1248, QT_TR_NOOP("points")},
        {1247, QT_TR_NOOP("picas")},
        {1301, QT_TR_NOOP("Recently Used")},
        {1302, QT_TR_NOOP("Recently Used")},
        {1179, QT_TR_NOOP("Sorry, this version of Scalora does not support CMYK or indexed color photos.")},
        {1199, QT_TR_NOOP("This photo has several layers. Please flatten it before saving it in the fractal "
                          "file format.")},
        {1001,
         QT_TR_NOOP("Unknown error. To help make Scalora a better product please report this error to the "
                    "Varnel Software Technical Support Team.")},
        {4020, QT_TR_NOOP("An invalid magnifcation was supplied.")},
        {1009, QT_TR_NOOP("Key not found")},
        {4024, QT_TR_NOOP("The file is in an unsupported format.")},
        {4025, QT_TR_NOOP("The file is empty.")},
        {4026, QT_TR_NOOP("An error occurred when reading the file.")},
        {4028, QT_TR_NOOP("The file cannot be opened for reading.")},
        {4029, QT_TR_NOOP("The file format is too new.")},
        {4030, QT_TR_NOOP("The file is damaged.")},
        {4031, QT_TR_NOOP("An unmatched data type has been encountered.")},
        {4074, QT_TR_NOOP("The specified directory already exists.")},
        {4059, QT_TR_NOOP("One or more intermediate directories do not exist.")},
        {4060, QT_TR_NOOP("The specified directory could not be created.")},
        {4061, QT_TR_NOOP("The specified directory could not be removed.")},
        {1011, QT_TR_NOOP("An error occurred while saving preferences.")},
        {1010, QT_TR_NOOP("An error occurred while loading preferences.")},
        {1008, QT_TR_NOOP("An error occurred while initializing or cleaning up preferences.")},
        {4032, QT_TR_NOOP("The Preferences folder cannot be found.")},
        {4033, QT_TR_NOOP("The database is already open.")},
        {4034, QT_TR_NOOP("The database is already closed.")},
        {4035, QT_TR_NOOP("The database is not open.")},
        {4036, QT_TR_NOOP("There was an error when reading from the database.")},
        {4037, QT_TR_NOOP("The buffer is too small.")},
        {4038, QT_TR_NOOP("The key already exists.")},
        {4039, QT_TR_NOOP("The key cannot be removed from the database.")},
        {4040, QT_TR_NOOP("The key cannot be added to the database.")},
        {4041, QT_TR_NOOP("An error has occurred while attempting to allocate memory.")},
        {4042, QT_TR_NOOP("The fractal file compressor failed.")},
        {4043, QT_TR_NOOP("A thumbnail could not be created.")},
        {4044, QT_TR_NOOP("The window's data could not be found.")},
        {4045, QT_TR_NOOP("Invalid data has been passed to the Scalora plug-in.")},
        {4046, QT_TR_NOOP("Could not open the photo store scratch file.")},
        {4047, QT_TR_NOOP("Could not write to the photo store scratch file.")},
        {1020, QT_TR_NOOP("The photo is in a mode not supported by Moirex.")},
        {4055, QT_TR_NOOP("Unable to locate the Moirex Help File.")},
        {4057, QT_TR_NOOP("MX requires the photo to be smaller than 300,000 pixels on each side.")},
        {4058, QT_TR_NOOP("MX requires the photo to be smaller than 30,000 pixels on each side.")},
        {4056, QT_TR_NOOP("MX requires the photo to be at least four pixels on each side.")},
        {4065, QT_TR_NOOP("The maximum scaling amount has been exceeded.")},
        {4066,
         QT_TR_NOOP(
             "Less than the minimum tiling size or greater than maximum rows/columns has been used. The "
             "minimum tile size is 2 inches or 5.08 centimeters. The maximum number of rows/columns is 12.")},
        {4067, QT_TR_NOOP("The maximum tiling overlap amount has been exceeded.")},
        {4068,
         QT_TR_NOOP(
             "Tiling and Gallery Wrap functionality are mutual exclusive. Gallery Wrap cannot be enabled "
             "while using Tiling Functionality.")},
        {4069,
         QT_TR_NOOP(
             "Tiling and Gallery Wrap functionality are mutual exclusive. Tiling cannot be enabled while "
             "using Gallery Wrap Functionality.")},
        {4070,
         QT_TR_NOOP("Gallery Wrap thickness must be at least 64 pixels. This value will be used instead.")},
        {4071,
         QT_TR_NOOP("The maximum thickness amount has been exceeded. The largest available size will be used "
                    "instead.")},
        {4072,
         QT_TR_NOOP("The maximum thickness amount has been exceeded. The largest available size will be used "
                    "instead.")},
    };
    for (const auto& t : texts)
        mTexts.insert(t.code, tr(t.text));
}

// Field words and errors come out of the same lookup: 1151 gives "pixels" and 4025 gives "The file
// is empty." in their translated form. Code 0 has no row and no special treatment, so it yields
// "Unknown error occurred '0'.".
QString MXStrings::messageForCode(int32_t code) {
    // Made on first use and kept: the texts are translated once.
    static MXStrings* shared = new MXStrings();
    // Unlike operator[], constFind adds no empty entry for a missing code, so the hash stays as
    // the constructor filled it.
    auto it = shared->mTexts.constFind(code);
    if (it != shared->mTexts.constEnd()) return it.value();
    // This text is translated on every miss, so unlike the stored ones it follows a translator
    // installed later. A translation has to keep the %1 marker, which arg replaces with the code.
    return tr("Unknown error occurred '%1'.").arg(code);
}

// Finds the name by a linear scan and builds a new string for each call, which is fine for
// diagnostics but not for a hot path. The names are identifiers and are not translated.
std::string messageName(int32_t message) {
    // The rows repeat the message ids as plain numbers, and the compiler does not compare them
    // with the DM_ constants, so a message added or renumbered in the header has to be changed
    // here by hand. Some rows, such as 16 to 24, have no constant there. The brackets 35 to 40
    // have no row and take the fallback below.
    static const struct {
        int32_t id;
        const char* name;
    } names[] = {
        {0, "DM_ENABLE_MESSAGES"},
        {1, "DM_WIDTH_TEXT_CHANGED"},
        {2, "DM_WIDTH_TEXT_CHANGING"},
        {3, "DM_HEIGHT_TEXT_CHANGED"},
        {4, "DM_HEIGHT_TEXT_CHANGING"},
        {5, "DM_RES_TEXT_CHANGED"},
        {6, "DM_RES_TEXT_CHANGING"},
        {7, "DM_DOC_UNITS_POPUP_CHANGED"},
        {8, "DM_DOC_RES_UNITS_POPUP_CHANGED"},
        {9, "DM_DOC_RES_PRESETS_POPUP_CHANGED"},
        {10, "DM_SCALING_POPUP_CHANGED"},
        {11, "DM_DOCUMENT_SIZE_POPUP_CHANGED"},
        {12, "DM_RESET_BUTTON_PRESSED"},
        {13, "DM_CONSTRAIN_PROPORTIONS_CHANGED"},
        {14, "DM_OK_BUTTON"},
        {15, "DM_CANCEL_BUTTON"},
        {16, "DM_ZOOM_OUT_BUTTON_PRESSED"},
        {17, "DM_ZOOM_IN_BUTTON_PRESSED"},
        {18, "DM_PAN_BUTTON_PRESSED"},
        {19, "DM_PAN_BUTTON_DOUBLE_CLICK"},
        {20, "DM_ZOOM_BUTTON_PRESSED"},
        {21, "DM_ZOOM_BUTTON_DOUBLE_CLICK"},
        {22, "DM_CROP_BUTTON_PRESSED"},
        {23, "DM_NAVIGATOR_BUTTON_PRESSED"},
        {24, "DM_LOUPE_BUTTON_PRESSED"},
        {25, "DM_LOUPE_ZOOM_SLIDER_CHANGED"},
        {26, "DM_FIT_BUTTON_PRESSED"},
        {27, "DM_ACTUAL_SIZE_BUTTON_PRESSED"},
        {28, "DM_TWO_TO_ONE_BUTTON_PRESSED"},
        {29, "DM_FOUR_TO_ONE_BUTTON_PRESSED"},
        {30, "DM_HELP_BUTTON_PRESSED"},
        {31, "DM_SHOW_ME_BUTTON_PRESSED"},
        {32, "DM_PREFS_BUTTON_PRESSED"},
        {33, "DM_DIALOG_SIZE_CHANGED"},
        {41, "DM_PREVIEW_RESIZE_START"},
        {42, "DM_PREVIEW_RESIZE_STOP"},
        {43, "DM_PREVIEW_SIZE_CHANGED"},
        {44, "DM_ZOOM_POPUP_CHANGED"},
        {45, "DM_BIAS_Y_SLIDER_CHANGED"},
        {46, "DM_THRESHOLD_SLIDER_CHANGED"},
        {47, "DM_SMOOTHNESS_SLIDER_CHANGED"},
        {48, "DM_AGORITHM_POPUP_CHANGED"},
        {49, "DM_IMAGETYPE_POPUP_CHANGED"},
        {51, "DM_PIXEL_WIDTH_TEXT_CHANGED"},
        {52, "DM_PIXEL_WIDTH_TEXT_CHANGING"},
        {53, "DM_PIXEL_HEIGHT_TEXT_CHANGED"},
        {54, "DM_PIXEL_HEIGHT_TEXT_CHANGING"},
        {55, "DM_PIXEL_UNITS_POPUP_CHANGED"},
        {57, "DM_VIDEO_TUTORIALS_BUTTON_PRESSED"},
        {58, "DM_INSPIRATION_BUTTON_PRESSED"},
        {59, "DM_MARKETPLACE_BUTTON_PRESSED"},
        {60, "DM_MX_IN_WORKFLOW_MENU_ITEM_SELECTED"},
        {61, "DM_GETTING_STARTED_MENU_ITEM_SELECTED"},
        {62, "DM_LAUNCHING_MX_MENU_ITEM_SELECTED"},
        {63, "DM_UNDERSTANDING_UI_MENU_ITEM_SELECTED"},
        {64, "DM_CHANGING_IMAGE_SIZE_MENU_ITEM_SELECTED"},
        {65, "DM_USING_DOCUMENT_SIZE_PRESETS_MENU_ITEM_SELECTED"},
        {66, "DM_TEXTURE_CONTROL_MENU_ITEM_SELECTED"},
        {67, "DM_TILING_MENU_ITEM_SELECTED"},
        {68, "DM_GALLERY_WRAP_MENU_ITEM_SELECTED"},
        {69, "DM_PRESETS_MENU_ITEM_SELECTED"},
        {70, "DM_BATCH_PROCESSING_MENU_ITEM_SELECTED"},
        {71, "DM_MOIREX_EXPRESS_MENU_ITEM_SELECTED"},
        {72, "DM_FRACTAL_FILES_MENU_ITEM_SELECTED"},
        {73, "DM_MX_FOR_LIGHTROOM_MENU_ITEM_SELECTED"},
        {74, "DM_MX_FOR_APERTURE_MENU_ITEM_SELECTED"},
        {75, "DM_ALGORITHM_VARS_RESET_BUTTON_PRESSED"},
        {76, "DM_LOGO_BUTTON_PRESSED"},
        {79, "DM_RESET_ALL"},
        {80, "DM_LOCK_CROP_CHANGED"},
        {83, "DM_TILING_ENABLED_CHANGED"},
        {84, "DM_TILE_WIDTH_TEXT_CHANGED"},
        {85, "DM_TILE_WIDTH_TEXT_CHANGING"},
        {86, "DM_TILE_HEIGHT_TEXT_CHANGED"},
        {87, "DM_TILE_HEIGHT_TEXT_CHANGING"},
        {88, "DM_TILE_OVERLAP_TEXT_CHANGED"},
        {89, "DM_TILE_UNITS_POPUP_CHANGED"},
        {90, "DM_TILE_OVERLAP_UNITS_POPUP_CHANGED"},
        {91, "DM_TILING_RESET_BUTTON_PRESSED"},
        {92, "DM_TILING_FILE_TYPE_SELECTED"},
        {93, "DM_TILING_FOLDER_PATH_SET"},
        {94, "DM_TILING_CHOOSE_FOLDER"},
        {96, "DM_GALLERYWRAP_ENABLED_CHANGED"},
        {97, "DM_GALLERYWRAP_THICKNESS_TEXT_CHANGED"},
        {98, "DM_GALLERYWRAP_THICKNESS_POPUP_CHANGED"},
        {99, "DM_GALLERYWRAP_METHOD_POPUP_CHANGED"},
        {100, "DM_GALLERYWRAP_RESET_BUTTON_PRESSED"},
        {101, "DM_GALLERYWRAP_OVERLAY_COLOR_BUTTON_PRESSED"},
        {102, "DM_GALLERYWRAP_OVERLAY_OPACITY_SLIDER_CHANGED"},
        {103, "DM_GALLERYWRAP_APPLY_TO_NEW_LAYER_CHECKBOX_CHANGED"},
        {104, "DM_TEXTURE_IMAGETYPE_POPUP_CHANGED"},
        {105, "DM_FIND_MORE_ONLINE_BUTTON_PRESSED"},
        {106, "DM_UPDATE_DIALOG_TITLE"},
        {107, "DM_VX_ABOUT"},
        {108, "DM_ADD_PRESET"},
        {109, "DM_DEL_PRESET"},
        {110, "DM_LOAD_PRESET"},
        {111, "DM_EDIT_PRESET"},
        {112, "DM_RENAME_PRESET"},
        {113, "DM_IMPORT_PRESET"},
        {114, "DM_SHOW_PRESETS_FOLDER"},
        {115, "DM_SELECT_PRESET"},
    };
    // The first match wins, so ids must stay unique in the table; a second row with the same id
    // would never be reached.
    for (const auto& n : names)
        if (n.id == message) return n.name;
    // The longest result is "UNKNOWN MSG (-2147483648)", 25 characters and the terminator, so it
    // fits. Check a longer wording against this size, as snprintf cuts off what does not fit.
    char text[40];
    std::snprintf(text, sizeof text, "UNKNOWN MSG (%d)", static_cast<int>(message));
    // The return builds a std::string from the array, so the caller gets a copy and not a pointer
    // into this stack frame.
    return text;
}

#include "moc_MXStrings.cpp"
