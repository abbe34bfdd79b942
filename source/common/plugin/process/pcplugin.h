#pragma once
// The edit module's plug-in object, as far as the window that hosts it needs
// it today: its description, with one personality per persona the host
// configuration asks for (Develop, Local, Visara, Effects, Sky...), which
// gives the full suite its Edit button, its developer switches and its
// document manager. The edit module's controller and view are not built
// yet: entering the module answers "not supported" (1025), logged once, and
// the window stays where it was.
//
// GUI thread only.

#include <QCoreApplication>
#include <QKeySequence>
#include <QList>
#include <QString>

#include "ivxplugin.h"

class PCDocMgr;
class SXHostConfig;

class PCPlugin : public IVXPlugin {
    Q_OBJECT

public:
    explicit PCPlugin(QObject* parent = nullptr);
    ~PCPlugin() override;

    // One persona of the edit module as its module button shows it.
    struct PersonaDescription {
        QString personaId;   // a plug-in id constant of the module framework
        QString displayName; // the product name the persona stands for
        QString buttonName;  // the module button's text
        float sortOrder = 0; // buttons are made in ascending order
        QKeySequence shortcut;
    };

    // The personas of the edit module under a host configuration, in the
    // order the module creates them.
    static QList<PersonaDescription> personas(const SXHostConfig& config);

    // Made once and kept for the life of the process, as the plug-in manager
    // expects of built-in modules.
    static KMFPluginInterface* builtInModule();

    int pluginInfo(KMFPluginInfo& info) override;
    bool isAvailable() const override { return false; }
    int activate(KMFRunInfo& runInfo) override;

    // The module's open photos (owned for the plug-in's life).
    PCDocMgr* docMgr() const { return mDocMgr; }

private:
    PCDocMgr* mDocMgr = nullptr;
};
