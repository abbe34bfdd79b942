#pragma once
// The description a module gives of itself (KMFPluginInfo) and the
// sub-modes it offers (KMFPluginPersonality). A module fills the description
// once, in KMFPluginInterface::pluginInfo; the plug-in manager reads it to
// build buttons, decide switches and fill run descriptions.
//
// Header only: a module built as a plug-in library fills the host's
// description through these inline members without linking the framework.

#include <QKeySequence>
#include <QList>
#include <QString>

#include <algorithm>

// Whether a module shows its target document in the main window's preview.
enum KMFPreviewer : int32_t {
    kKMFPreviewerNone = 0,
    kKMFPreviewerMain = 1,
};

// The main window's environment a module runs in, unless it names another.
inline const QString kKMFPluginEnvironmentLayers = QStringLiteral("KMFPluginEnvironmentLayers");
// The light front end's own page (the start page of the single-purpose products).
inline const QString kKMFPluginEnvironmentBrowseLight = QStringLiteral("KMFPluginEnvironmentBrowseLight");

class KMFPluginPersonality {
public:
    KMFPluginPersonality() = default;
    KMFPluginPersonality(const QString& pluginID, const QString& personalityID)
        : mPluginID(pluginID), mPersonalityID(personalityID) {}

    QString pluginID() const { return mPluginID; }
    void setPluginID(const QString& v) { mPluginID = v; }
    QString personalityID() const { return mPersonalityID; }
    void setPersonalityID(const QString& v) { mPersonalityID = v; }
    QString displayName() const { return mDisplayName; }
    void setDisplayName(const QString& v) { mDisplayName = v; }
    QString moduleButtonName() const { return mModuleButtonName; }
    void setModuleButtonName(const QString& v) { mModuleButtonName = v; }
    QString moduleButtonToolTip() const { return mModuleButtonToolTip; }
    void setModuleButtonToolTip(const QString& v) { mModuleButtonToolTip = v; }
    QKeySequence shortcut() const { return mShortcut; }
    void setShortcut(const QKeySequence& v) { mShortcut = v; }
    QString presetExtension() const { return mPresetExtension; }
    void setPresetExtension(const QString& v) { mPresetExtension = v; }
    // Personality buttons are made in ascending order of this value.
    float sortOrder() const { return mSortOrder; }
    void setSortOrder(float v) { mSortOrder = v; }

private:
    QString mPluginID;
    QString mPersonalityID;
    QString mDisplayName;
    QString mModuleButtonName;
    QString mModuleButtonToolTip;
    QKeySequence mShortcut;
    QString mPresetExtension;
    float mSortOrder = 0.0f;
};

class KMFPluginInfo {
public:
    QString pluginID() const { return mPluginID; }
    void setPluginID(const QString& v) { mPluginID = v; }
    QString displayName() const { return mDisplayName; }
    void setDisplayName(const QString& v) { mDisplayName = v; }
    // Text of the module's own button; the module has no button when empty.
    QString moduleButtonName() const { return mModuleButtonName; }
    void setModuleButtonName(const QString& v) { mModuleButtonName = v; }
    QKeySequence shortcut() const { return mShortcut; }
    void setShortcut(const QKeySequence& v) { mShortcut = v; }

    QList<KMFPluginPersonality> personalities() const { return mPersonalities; }
    void addPersonality(const KMFPluginPersonality& p) { mPersonalities.append(p); }
    int personalityCount() const { return mPersonalities.size(); }
    // The personality with an id, or null.
    const KMFPluginPersonality* personality(const QString& personalityID) const {
        auto it =
            std::find_if(mPersonalities.cbegin(), mPersonalities.cend(),
                         [&](const KMFPluginPersonality& p) { return p.personalityID() == personalityID; });
        return it == mPersonalities.cend() ? nullptr : &*it;
    }

    KMFPreviewer previewerType() const { return mPreviewerType; }
    void setPreviewerType(KMFPreviewer v) { mPreviewerType = v; }
    // Replace the main window's apply and cancel texts when not empty.
    QString applyText() const { return mApplyText; }
    void setApplyText(const QString& v) { mApplyText = v; }
    QString cancelText() const { return mCancelText; }
    void setCancelText(const QString& v) { mCancelText = v; }
    QString applyTooltip() const { return mApplyTooltip; }
    void setApplyTooltip(const QString& v) { mApplyTooltip = v; }
    QString cancelTooltip() const { return mCancelTooltip; }
    void setCancelTooltip(const QString& v) { mCancelTooltip = v; }
    QString pluginEnvironmentType() const { return mEnvironmentType; }
    void setPluginEnvironmentType(const QString& v) { mEnvironmentType = v; }
    QString presetExtension() const { return mPresetExtension; }
    void setPresetExtension(const QString& v) { mPresetExtension = v; }

    bool requiresPhoto() const { return mRequiresPhoto; }
    void setRequiresPhoto(bool v) { mRequiresPhoto = v; }
    // A home module gets no settings store in its run description.
    bool home() const { return mHome; }
    void setHome(bool v) { mHome = v; }
    bool supportHandleFiles() const { return mSupportHandleFiles; }
    void setSupportHandleFiles(bool v) { mSupportHandleFiles = v; }
    bool wantShutdown() const { return mWantShutdown; }
    void setWantShutdown(bool v) { mWantShutdown = v; }
    bool supportApply() const { return mSupportApply; }
    void setSupportApply(bool v) { mSupportApply = v; }
    bool supportInPlugin() const { return mSupportInPlugin; }
    void setSupportInPlugin(bool v) { mSupportInPlugin = v; }
    bool supportNonDestructiveEditing() const { return mSupportNDE; }
    void setSupportNonDestructiveEditing(bool v) { mSupportNDE = v; }
    bool supportsFastSwitch() const { return mFastSwitch; }
    void setSupportFastSwitch(bool v) { mFastSwitch = v; }
    bool confirmCancel() const { return mConfirmCancel; }
    void setConfirmCancel(bool v) { mConfirmCancel = v; }
    bool supportResetAllButton() const { return mResetAllButton; }
    void setSupportResetAllButton(bool v) { mResetAllButton = v; }
    bool supportResetButton() const { return mResetButton; }
    void setSupportResetButton(bool v) { mResetButton = v; }
    bool supportSyncButton() const { return mSyncButton; }
    void setSupportSyncButton(bool v) { mSyncButton = v; }
    bool supportSaveAndCloseButtons() const { return mSaveAndCloseButtons; }
    void setSupportSaveAndCloseButtons(bool v) { mSaveAndCloseButtons = v; }
    bool supportSmartObject() const { return mSmartObject; }
    void setSupportSmartObject(bool v) { mSmartObject = v; }
    bool professionalMode() const { return mProfessionalMode; }

    // Layout wishes kept for the framework.
    void setSupportBrowseTab(bool v) { mBrowseTab = v; }
    void setSupportPresetsTab(bool v) { mPresetsTab = v; }
    void setSupportViewStateButton(bool v) { mViewStateButton = v; }
    void setSupportMetadataControls(bool v) { mMetadataControls = v; }
    void setSupportFilmstrip(bool v) { mFilmstrip = v; }
    void setSupportLocalAdjustmentsTab(bool v) { mLocalAdjustmentsTab = v; }
    void setSupportOverallSettingsTab(bool v) { mOverallSettingsTab = v; }
    void setWantStandardBrush(bool v) { mStandardBrush = v; }
    void setWantBlemishBrush(bool v) { mBlemishBrush = v; }

private:
    QString mPluginID;
    QString mDisplayName;
    QString mModuleButtonName;
    QKeySequence mShortcut;
    QList<KMFPluginPersonality> mPersonalities;
    KMFPreviewer mPreviewerType = kKMFPreviewerNone;
    QString mApplyText, mCancelText, mApplyTooltip, mCancelTooltip;
    QString mEnvironmentType = kKMFPluginEnvironmentLayers;
    QString mPresetExtension;
    bool mRequiresPhoto = false;
    bool mHome = false;
    bool mSupportHandleFiles = false;
    bool mWantShutdown = false;
    bool mSupportApply = false;
    bool mSupportInPlugin = false;
    bool mSupportNDE = false;
    bool mFastSwitch = false;
    bool mConfirmCancel = false;
    bool mResetAllButton = false;
    bool mResetButton = false;
    bool mSyncButton = false;
    bool mSaveAndCloseButtons = false;
    bool mSmartObject = false;
    bool mProfessionalMode = false;
    bool mBrowseTab = false, mPresetsTab = false, mViewStateButton = false, mMetadataControls = false;
    bool mFilmstrip = false, mLocalAdjustmentsTab = false, mOverallSettingsTab = false;
    bool mStandardBrush = false, mBlemishBrush = false;
};
