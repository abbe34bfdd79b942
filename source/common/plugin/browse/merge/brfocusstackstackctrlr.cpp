/*
 * Provides the edit stack that renders a focus stack: one group holding one focus-stack bundle,
 * which reads its photos through the items interface. registerFocusStackBundle makes the node
 * classes and the bundle's description known, and configureModel then builds the group and bundle
 * from them. The items pointer is kept in the controller and copied into the bundle, so the two
 * are updated together. createImage sends segment-image requests down a path of its own and leaves
 * other image types to the base class.
 */
#include "brfocusstackstackctrlr.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "vx/core/VXLog.h"
#include "vx/framework/VXCoreStackParams.h"

// Only the group id, bundle id and bundle name are read in this file. The ids must agree with the
// class ID constants, since configureModel looks the bundle's description up by those.
const char* BRFocusStackStackCtrlr::bundleInfoJson() {
    return "[\n"
           "\t{\n"
           "\t\t\"filters\": [],\n"
           "\t\t\"bundle_name\": \"FocusStack\",\n"
           "\t\t\"bundle_class_id\": \"bundle_focus_stack\",\n"
           "\t\t\"group_class_id\": \"group_focus_stack\",\n"
           "\t\t\"category_type\": \"focus_stack\",\n"
           "\t\t\"category_name\": \"FocusStack\",\n"
           "\t\t\"render_weight\": 0,\n"
           "\t\t\"display_weight\": 13000,\n"
           "\t\t\"single_use\": true\n"
           "\t}\n"
           "]\n";
}

// Called by the manager before a run and again by configureModel, so a controller built by another
// route finds its classes too.
VXResult BRFocusStackStackCtrlr::registerFocusStackBundle() {
    return VXCoreStackNode::registerOnce(QStringLiteral("BRFocusStackStackCtrlr"), [] {
        const QString bundleID = QString::fromLatin1(kVXCoreStackBundleFocusStackClassID);
        const QString groupID = QString::fromLatin1(kVXCoreStackGroupFocusStackClassID);
        if (VXResult err = VXCoreStackNode::registerNode(
                bundleID, [] { return static_cast<VXCoreStackNode*>(new VXCoreStackBundleFocusStack()); }))
            return VX_LOG_EVENT(err);
        if (VXResult err = VXCoreStackNode::registerNode(
                groupID, [] { return static_cast<VXCoreStackNode*>(new VXCoreStackGroup()); }))
            return VX_LOG_EVENT(err);
        const QJsonArray infos = QJsonDocument::fromJson(QByteArray(bundleInfoJson())).array();
        VXCoreStackBundleInfoMgrOwner mgr(new VXCoreStackBundleInfoMgr());
        for (const QJsonValue& v : infos) {
            const QJsonObject o = v.toObject();
            VXCoreStackBundleInfo info;
            info.groupClassID = o.value("group_class_id").toString();
            info.classID = o.value("bundle_class_id").toString();
            info.displayName = o.value("bundle_name").toString();
            // Set in code for each entry; it does not come from the JSON.
            info.flags = kVXCoreStackFlagFixed;
            mgr.get()->addInfo(info);
        }
        // Malformed JSON yields an empty array rather than an error, so it would surface here.
        if (mgr.get()->infos().empty()) return VX_LOG_EVENT(kVXErrInternal);
        const VXResult err = VXCoreStackCtrlr::registerBundleInfoMgr(groupID, mgr.get());
        // A cancelled code is passed on to the caller but not logged.
        if (err && err != kVXErrCancelled) VX_LOG_EVENT(err);
        return err;
    });
}

BRFocusStackStackCtrlr::BRFocusStackStackCtrlr() = default;

BRFocusStackStackCtrlr::~BRFocusStackStackCtrlr() {
    // Clears the bundle's pointer so that a bundle still held elsewhere cannot reach the items
    // through it.
    if (VXCoreStackBundleFocusStack* bundle = focusBundle()) bundle->setItems(nullptr);
}

// Works before or after configureModel: with no bundle yet, the pointer is only remembered and
// configureModel hands it over later. Passing null detaches the items, after which createImage
// fails with kVXErrNotFound.
void BRFocusStackStackCtrlr::setItems(IVXCoreStackFocusItems* items) {
    mItems = items;
    if (VXCoreStackBundleFocusStack* bundle = focusBundle()) bundle->setItems(items);
}

// Null when the group is missing, when it has no such node, or when the node is of another class;
// callers must test the result.
VXCoreStackBundleFocusStack* BRFocusStackStackCtrlr::focusBundle() const {
    VXCoreStackGroup* group = groupWithClassID(QString::fromLatin1(kVXCoreStackGroupFocusStackClassID));
    if (!group) return nullptr;
    return dynamic_cast<VXCoreStackBundleFocusStack*>(
        group->nodeWithClassID(QString::fromLatin1(kVXCoreStackBundleFocusStackClassID)));
}

// May be called repeatedly: an existing group is reused, and an existing bundle is just given the
// current items, so no second one is inserted.
VXResult BRFocusStackStackCtrlr::configureModel() {
    if (VXResult err = registerFocusStackBundle()) return err;
    const QString groupID = QString::fromLatin1(kVXCoreStackGroupFocusStackClassID);
    VXCoreStackGroup* group = groupWithClassID(groupID);
    if (!group) {
        VXCoreStackNode* node = nullptr;
        if (VXResult err = VXCoreStackNode::createNodeOfType(kVXCoreStackNodeGroup, groupID, &node))
            return VX_LOG_EVENT(err);
        // Releases the creation reference on each way out, including a failed insert. The group
        // pointer is used after this owner is gone, so it relies on the stack holding its own
        // reference.
        VXCoreStackNodeOwner made(node);
        node->setClassID(groupID);
        node->setUniqueID(newNodeID());
        if (VXResult err = insertGroupAtIndex(static_cast<VXCoreStackGroup*>(node), -1))
            return VX_LOG_EVENT(err);
        group = static_cast<VXCoreStackGroup*>(node);
    }
    if (VXCoreStackBundleFocusStack* bundle = focusBundle()) {
        bundle->setItems(mItems);
        return kVXNoErr;
    }
    const VXCoreStackBundleInfo* info =
        bundleInfoWithClassID(group, QString::fromLatin1(kVXCoreStackBundleFocusStackClassID));
    if (!info) return VX_LOG_EVENT(kVXErrNotFound);
    VXCoreStackBundle* made = nullptr;
    if (VXResult err = createBundleInstance(info, made)) return VX_LOG_EVENT(err);
    // Owns the new bundle from here, so the failed cast and failed insert below do not leak it.
    VXCoreStackNodeOwner held(made);
    auto* bundle = dynamic_cast<VXCoreStackBundleFocusStack*>(made);
    if (!bundle) return VX_LOG_EVENT(kVXErrInternal);
    bundle->setUniqueID(newNodeID());
    if (VXResult err = group->insertNodeAtIndex(bundle, -1)) return VX_LOG_EVENT(err);
    bundle->setItems(mItems);
    setTargetBundle(bundle);
    return kVXNoErr;
}

VXResult BRFocusStackStackCtrlr::createImage(const VXCoreStackCreateImageParams& params,
                                             VXCoreImage** outImage) {
    if (!outImage) return VX_LOG_EVENT(kVXErrInternal);
    *outImage = nullptr;
    if (!mItems) return VX_LOG_EVENT(kVXErrNotFound);
    // For example, the normal preview takes the base class route, while a request for the segment
    // image continues below.
    if (params.imageType() != QLatin1String(kVXCoreStackFocusMaskImageType))
        return VXCoreStackCtrlr::createImage(params, outImage);
    // The segment image: the stack alone, no colour conversion (its values
    // are indices, not colours).
    VXCoreImage* base = nullptr;
    if (VXResult err = baseImageForMag(params.renderID(), params.completeScaleFactor(), &base)) return err;
    // Keeps the base image alive until renderStack returns, and releases it whether or not the
    // render succeeds.
    VXCoreImageOwner baseOwner(base);
    return renderStack(params, base, outImage);
}

VXResult BRFocusStackStackCtrlr::createNamedImage(const QString& name,
                                                  const VXCoreStackCreateImageParams& params,
                                                  VXCoreImage** outImage) {
    (void)name;
    (void)params;
    (void)outImage;
    // The output pointer is left untouched, so callers must go by the returned code.
    return VX_LOG_EVENT(kVXErrNotSupported);
}
