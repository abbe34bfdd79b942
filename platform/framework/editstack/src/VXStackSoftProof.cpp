/*
 * Holds the soft-proof settings exactly as the constructor receives them; nothing is checked here,
 * neither the names nor the rendering intent.
 */
#include "vx/framework/VXStackSoftProof.h"

VXStackSoftProof::VXStackSoftProof(const QString& profileName, const QString& deviceName, int renderIntent,
                                   bool simulatePaperAndInk, bool gamutCheck, const QColor& paperColor)
    : mProfileName(profileName), mDeviceName(deviceName), mRenderIntent(renderIntent),
      mSimulatePaperAndInk(simulatePaperAndInk), mGamutCheck(gamutCheck), mPaperColor(paperColor) {}
