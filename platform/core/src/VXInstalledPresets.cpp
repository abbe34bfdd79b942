#include "vx/core/VXInstalledPresets.h"

#include <algorithm>
#include <filesystem>

#include "vx/corefoundation/CFRef.h"
#include "vx/corefoundation/CoreFoundation.h"

namespace fs = std::filesystem;

namespace {

std::string userDataFolder(VXProductRef product) {
    CFURLRef url = nullptr;
    if (!product || VXProductGetUserDataFolderCopy(product, &url) != kVXNoErr || !url) return {};
    CFRef<CFURLRef> owned(url);
    CFRef<CFStringRef> path(CFURLCopyFileSystemPath(url, kCFURLPOSIXPathStyle));
    return VXCFStringToStd(path.get());
}

bool plainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos && name[0] != '.';
}

} // namespace

VXInstalledPresets::VXInstalledPresets(VXProductRef product, int32_t kind) : mProduct(product), mKind(kind) {}

std::string VXInstalledPresets::getFileExtension() const {
    return mProduct && mProduct == VXProductGetProduct(kVXProductGrowix, nullptr) ? ".VXResize" : ".VXPreset";
}

std::string VXInstalledPresets::getModuleDataPath() const {
    switch (mKind) {
    case 0:
    case 3:
        return userDataFolder(mProduct);
    case 1:
        return VXProductGetSupportPath(mProduct, 0, 1);
    case 2:
        return VXProductGetSupportPath(mProduct, 1, 1);
    default:
        return {};
    }
}

std::string VXInstalledPresets::getPresetFolderName() const {
    switch (mKind) {
    case 0:
        return "Presets";
    case 1:
        return "Factory Presets";
    case 2:
        return "Favorites";
    case 3:
        return "Filters";
    default:
        return {};
    }
}

std::string VXInstalledPresets::folder() const {
    const std::string base = getModuleDataPath();
    const std::string name = getPresetFolderName();
    if (base.empty() || name.empty()) return {};
    return base + "/" + name;
}

std::vector<std::string> VXInstalledPresets::getCategories() const {
    std::vector<std::string> out;
    const std::string root = folder();
    if (root.empty()) return out;
    std::error_code ec;
    for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeEc;
        const std::string name = it->path().filename().string();
        if (plainName(name) && it->is_directory(typeEc)) out.push_back(name);
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::string> VXInstalledPresets::getPresets(const std::string& category) const {
    std::vector<std::string> out;
    const std::string root = folder();
    if (root.empty() || !plainName(category)) return out;
    const std::string extension = getFileExtension();
    std::error_code ec;
    for (fs::directory_iterator it(root + "/" + category, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeEc;
        const std::string name = it->path().filename().string();
        if (name.size() <= extension.size() || !it->is_regular_file(typeEc) ||
            name.compare(name.size() - extension.size(), extension.size(), extension) != 0)
            continue;
        out.push_back(name.substr(0, name.size() - extension.size()));
    }
    std::sort(out.begin(), out.end());
    return out;
}
