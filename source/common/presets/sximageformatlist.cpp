#include "sximageformatlist.h"

#include "sxhostconfig.h"

namespace {

// The format type the effects product does not open.
constexpr int32_t kEffectsExcludedType = 10;

} // namespace

SXImageFormatList::SXImageFormatList(const std::vector<VXImageFormatDesc>& descs, bool effectsProduct) {
    mOpenFilter = QStringLiteral("Images (");
    for (const VXImageFormatDesc& desc : descs) {
        // Only formats the library reads belong in an open dialog.
        if (!desc.canRead) continue;
        for (const std::string& ext : desc.extensions)
            mAllExtensions << QString::fromStdString(ext);
        if (effectsProduct && VXImageFormatDescGetType(desc) == kEffectsExcludedType) continue;
        for (const std::string& ext : desc.extensions) {
            const QString extension = QString::fromStdString(ext);
            const QString pattern = QStringLiteral("*.%1").arg(extension);
            mExtensions << extension;
            mOpenFilter += QStringLiteral("%1 ").arg(pattern);
            if (desc.transparency) mTransparency += QStringLiteral("%1 ").arg(pattern);
            mPatterns << pattern;
        }
    }
    mOpenFilter += QLatin1Char(')');
}

bool SXImageFormatList::supports(const QString& extension) const {
    return mExtensions.contains(extension, Qt::CaseInsensitive);
}

SXImageFormatList* SXImageFormatList::instance() {
    // Never freed: open dialogs may ask until the process ends.
    static SXImageFormatList* shared = [] {
        SXHostConfig* config = SXHostConfig::sharedInstance();
        return new SXImageFormatList(VXImageFormatGetImageFormatDescs(),
                                     config && config->isEffectsProduct());
    }();
    return shared;
}

QString SXImageFormatList::openFileFilter() {
    return instance()->openFilter();
}

QString SXImageFormatList::transparentFileFilter() {
    return instance()->transparencyPatterns();
}

QStringList SXImageFormatList::filePatterns() {
    return instance()->patterns();
}

QStringList SXImageFormatList::extensions() {
    return instance()->extensionList();
}

bool SXImageFormatList::isSupportedExtension(const QString& extension) {
    return instance()->supports(extension);
}

QStringList SXImageFormatList::pathFilterExtensions() {
    return instance()->allExtensions();
}
