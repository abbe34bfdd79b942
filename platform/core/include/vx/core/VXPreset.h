#pragma once
// Presets: a named bag of settings that a module keeps as a property-list
// dictionary, and the factories that make empty ones for whoever loads them.
//
// A preset kind derives VXPreset and keeps its settings either in the
// preset data (VXPresetData, the base's dictionary) or in members of its
// own. Loading goes through initWithPresetData (a dictionary) or
// initWithPresetRawData (XML property-list bytes, parsed here and then
// handed to initWithPresetData); saving through presetData, which answers a
// new dictionary holding the preset data and the base's own keys
// (addModuleData), so a saved preset reads back with its name and author.
//
// A kind that overrides initWithPresetData calls the base's first: the base
// starts the preset data afresh and takes its own keys, and the kind then
// reads what it needs. Nothing here is locked; a preset belongs to one
// thread at a time.

#include <cstdint>
#include <memory>
#include <string>

#include "vx/core/VXResult.h"
#include "vx/corefoundation/CFBase.h"
#include "vx/corefoundation/CFRef.h"

struct VXImage;

// Typed access to a preset's dictionary. Readers answer the given default
// for a key that is missing or of a type that cannot be read as asked, so a
// preset written by an older or newer version never stops a load.
class VXPresetData {
public:
    // An empty dictionary.
    VXPresetData();
    // A copy of source (an empty dictionary for null); the values
    // themselves are shared, not copied. An immutable source (a parsed
    // file's) is shared until the first change, so reading one makes no copy.
    explicit VXPresetData(CFDictionaryRef source);
    VXPresetData(const VXPresetData& other);
    VXPresetData& operator=(const VXPresetData& other);
    // A moved-from object reads as empty and may be written again.
    VXPresetData(VXPresetData&& other) noexcept;
    VXPresetData& operator=(VXPresetData&& other) noexcept;
    ~VXPresetData();

    bool hasKey(const char* key) const;
    // The stored value, borrowed; null when missing.
    CFTypeRef value(const char* key) const;

    // Numbers (integer or real) and booleans (0 or 1). A real is cut to
    // its integer part and clamped to the 32-bit range.
    int32_t intValue(const char* key, int32_t fallback = 0) const;
    double doubleValue(const char* key, double fallback = 0.0) const;
    float floatValue(const char* key, float fallback = 0.0f) const;
    // A boolean, or a number that is not 0.
    bool boolValue(const char* key, bool fallback = false) const;
    // A string as UTF-8.
    std::string stringValue(const char* key, const std::string& fallback = std::string()) const;
    // A dictionary, borrowed; null when missing or not a dictionary.
    CFDictionaryRef dictionaryValue(const char* key) const;

    void setInt(const char* key, int32_t value);
    void setDouble(const char* key, double value);
    void setFloat(const char* key, float value);
    void setBool(const char* key, bool value);
    void setString(const char* key, const std::string& value);
    // Retains value; null removes the key.
    void setValue(const char* key, CFTypeRef value);
    void remove(const char* key);
    void clear();

    // The dictionary itself, borrowed (valid while this object lives and
    // is not changed or assigned to: the first change of a shared source
    // makes the object's own copy).
    CFDictionaryRef dictionary() const;
    CFMutableDictionaryRef mutableDictionary();

private:
    // Makes a shared source the object's own mutable copy.
    void own();

    CFMutableDictionaryRef mDict = nullptr;
    bool mShared = false; // mDict is an immutable source, only retained
};

// The part of a preset that holds its data dictionary.
class VXPresetModule {
public:
    VXPresetModule() = default;
    virtual ~VXPresetModule();
    VXPresetModule(const VXPresetModule&) = delete;
    VXPresetModule& operator=(const VXPresetModule&) = delete;

    // Starts the preset data afresh: an empty dictionary.
    virtual void initializePresetData();

    VXPresetData& data() { return mPresetData; }
    const VXPresetData& data() const { return mPresetData; }

protected:
    VXPresetData mPresetData;
};

class VXPreset : public VXPresetModule {
public:
    // The base's own keys in a saved preset.
    static constexpr const char* kNameKey = "presetName";
    static constexpr const char* kIdentifierKey = "presetIdentifier";
    static constexpr const char* kAuthorKey = "presetAuthor";
    static constexpr const char* kDescriptionKey = "presetDescription";
    static constexpr const char* kSortOrderKey = "presetSortOrder";
    static constexpr const char* kFactoryKey = "presetFactory";

    VXPreset() = default;
    ~VXPreset() override;

    // Starts the preset data afresh and takes the base's keys from data
    // (missing ones read as empty, 0 or false). 1026 (logged) for null data,
    // 1005 (logged) for a value that is not a dictionary; the preset is then
    // left as it was.
    virtual VXResult initWithPresetData(CFDictionaryRef data);
    // A new dictionary (never null): a copy of the preset data with the
    // base's keys added.
    virtual CFRef<CFDictionaryRef> presetData() const;
    // A preset kind that changes pixels does it here; the base changes
    // nothing and answers 0.
    virtual VXResult applyToImage(VXImage* image);
    // Called when the preset itself is being deleted from its store, so a
    // kind can let go of what it keeps outside the object. The base does
    // nothing; the owner still destroys the object.
    virtual void deletePreset();
    virtual bool isFactoryPreset() const { return mFactory; }
    // Adds the base's keys to data (nothing for null).
    virtual void addModuleData(CFMutableDictionaryRef data) const;
    // Parses XML property-list bytes and hands the dictionary to
    // initWithPresetData. 1026 (logged) for null bytes; 1005 (logged) for
    // bytes that are not a property list or not a dictionary, the preset
    // left as it was; otherwise initWithPresetData's answer.
    virtual VXResult initWithPresetRawData(CFDataRef raw);

    const std::string& name() const { return mName; }
    void setName(const std::string& name) { mName = name; }
    const std::string& identifier() const { return mIdentifier; }
    void setIdentifier(const std::string& identifier) { mIdentifier = identifier; }
    const std::string& author() const { return mAuthor; }
    void setAuthor(const std::string& author) { mAuthor = author; }
    const std::string& description() const { return mDescription; }
    void setDescription(const std::string& description) { mDescription = description; }
    // Lists of built-in presets are shown in this order, not by name.
    int32_t customSortOrder() const { return mSortOrder; }
    void setCustomSortOrder(int32_t order) { mSortOrder = order; }
    void setFactoryPreset(bool factory) { mFactory = factory; }

private:
    std::string mName;
    std::string mIdentifier;
    std::string mAuthor;
    std::string mDescription;
    int32_t mSortOrder = 0;
    bool mFactory = false;
};

// Makes empty presets of one kind for a preset store, which then loads
// them with initWithPresetData.
class VXPresetFactory {
public:
    VXPresetFactory() = default;
    virtual ~VXPresetFactory();
    VXPresetFactory(const VXPresetFactory&) = delete;
    VXPresetFactory& operator=(const VXPresetFactory&) = delete;

    // A new empty preset, owned by the caller; null only when the kind
    // cannot be made.
    virtual std::unique_ptr<VXPreset> createPreset() const = 0;
};

// The store of presets on disk: one folder per category under a root, one
// XML property-list file per preset named after it (plus the store's
// extension). Names and categories are single path components; anything
// else ("", ".", "..", a separator) names no preset.
class VXPresetManager {
public:
    VXPresetManager(std::string rootFolder, std::string extension);

    const std::string& rootFolder() const { return mRoot; }
    const std::string& extension() const { return mExtension; }
    // The file of a preset; empty for a name or category that is no single
    // path component.
    std::string presetPath(const std::string& category, const std::string& name) const;
    // The preset made by the factory and loaded from its file; null when the
    // file is missing or cannot be read (logged).
    std::unique_ptr<VXPreset> loadPreset(const std::string& category, const VXPresetFactory& factory,
                                         const std::string& name) const;
    // Writes the preset's data to its file (the category folder is made,
    // with the root when it is missing).
    VXResult savePreset(const std::string& category, const VXPreset& preset, const std::string& name) const;

private:
    std::string mRoot;
    std::string mExtension;
};
