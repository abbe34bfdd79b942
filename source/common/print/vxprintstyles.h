#pragma once
// The styles the product ships for the print dialog: the print-area quick
// styles ("printarea": Fit, Fill, 8 x 10, Contact, 5 x 7, 4 x 5, Custom; Fit
// the default) and the logo watermark styles ("watermark"), installed into
// the preset store under fixed identifiers, and the sharpening styles of
// the effects module that the sharpening pane lists.

#include <QList>
#include <QString>
#include <QStringList>

#include "vx/core/VXResult.h"
#include "vx/framework/VXNDService.h"

inline constexpr const char* kVXPrintAreaStyleCategory = "printarea";
inline constexpr const char* kVXPrintAreaStylePluginID = "com.tessolsoftware.kmf.printarea";
inline constexpr const char* kVXPrintAreaDefaultStyleID = "67380925-abfb-4833-81cd-3fd5585dff24";
inline constexpr const char* kVXWatermarkStyleCategory = "watermark";
inline constexpr const char* kVXWatermarkStylePluginID = "com.tessolsoftware.kmf.watermark";
inline constexpr const char* kVXWatermarkDefaultStyleID = "5a57ee86-fe83-4000-9e08-f989a6c970ca";

// The shipped print-area and watermark styles and their identifiers.
VXResult VXPrintShippedStyles(QList<VXNDDefaultStyle>* styles, QStringList* ids);
// Installs them (and the effects module's sharpening styles) into the
// shared preset store, once per process; 1026 without a store.
VXResult VXPrintInstallShippedStyles(VXNDService* service = nullptr);
