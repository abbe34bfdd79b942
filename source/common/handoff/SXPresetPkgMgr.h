#pragma once
// Installs preset packages: zip archives ("*.vxpreset") carrying presets,
// borders, textures, skies, raw presets and other extras for the products
// of the family. Every file goes to the support folder the product registry
// names for its product and kind; the user is asked first and told what was
// installed, what no product here takes and what failed.
//
// Entry names come from a file someone else made: a name is used as a path
// component only when it is a plain name, every destination is checked to
// lie inside its folder, and entries are unpacked into a private temporary
// folder, never into a shared one.

#include <QList>
#include <QMutex>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>

#include "vx/core/VXProduct.h"
#include "vx/core/VXResult.h"
#include "vx/framework/VXQtPath.h"

class QTimer;

// What one package did.
struct SXPresetPkgReport {
    QString packageName;
    VXResult result = kVXNoErr; // the archive's own failure (open, damaged)
    bool confirmed = false;     // the user answered Yes (or was not asked)
    int installedCount = 0;     // files written (raw presets: taken by the preset service)
    int skippedCount = 0;       // files no product here takes, or placed where no file belongs
    int legacyCount = 0;        // legacy effects presets converted into edit presets (also installed)
    int errorCount = 0;         // files refused or that could not be written
    QString text;               // the report shown to the user
    // The extras written (support type and file), for the asset manager.
    QList<QPair<int, QString>> extras;
};

class SXPresetPkgMgr : public QObject {
    Q_OBJECT
public:
    // Where the registry alone does not decide. Empty members keep the
    // application's own behaviour.
    struct Hooks {
        // (lower-case preset extension, product) for every loaded module
        // whose product keeps preset files.
        std::function<QList<QPair<QString, VXProductRef>>()> presetProducts;
        // Products that keep borders and textures flat take no small ones.
        std::function<bool(VXProductRef)> bordersTexturesFlat;
        // Hands a folder of raw presets to the preset service.
        std::function<VXResult(const VXQtPath& folder)> ingestRawPresets;
        // Converts a legacy effects preset (category, preset name, file);
        // empty: the legacy preset converter, replacing a same-named preset.
        std::function<VXResult(const QString& category, const QString& name, const QString& path)>
            convertLegacyPreset;
        // Opens the log (the report's "Show Log" button).
        std::function<void()> showLog;
    };

    static SXPresetPkgMgr* instance();

    void setHooks(const Hooks& hooks);
    // How long a drop waits for another one (250 ms).
    void setQueueInterval(int ms);

    // Dropped packages: a second drop before the interval ends replaces the
    // first list.
    void queueInstall(const QList<VXQtPath>& paths);
    // Installs the packages one after another. A request that comes while
    // an install runs is dropped (and logged).
    void installPackages(const QList<VXQtPath>& paths, bool ask);
    // One package; the archive's failure (already logged and shown).
    VXResult installPackage(const VXQtPath& path, bool ask);

    // The reports of the last run, one per package, in order.
    QList<SXPresetPkgReport> lastReports() const { return mReports; }

public slots:
    void installTimerSlot();

private:
    SXPresetPkgMgr();

    Hooks mHooks;
    QList<VXQtPath> mPendingPackages;
    QTimer* mTimer = nullptr;
    QMutex mMutex;
    QList<SXPresetPkgReport> mReports;
};
