#pragma once
// The share services a user can hand rendered photos to. This desktop has
// no system share sheet, so the framework offers two services of its own:
// "Save to Folder" (copies the files into a folder the user chooses, under
// names no file there has yet) and "Open" (the desktop's default program
// for each file). GUI thread.

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

#include "vx/core/CBaseCore.h"

class QWidget;

class KMFShareService : public CBaseCore {
public:
    virtual QString name() const = 0;
    // Whether the files must outlive the share (a program opens them later);
    // otherwise they may go as soon as `finished` was called.
    virtual bool keepsFiles() const { return false; }
    // Hands the files (absolute paths) over and calls `finished` once, on
    // the GUI thread, with true when they were all handed over. An empty
    // list finishes at once with false.
    virtual void share(const QStringList& files, QWidget* parent, std::function<void(bool)> finished) = 0;
};

class KMFShareManager {
public:
    static KMFShareManager* sharedInstance();
    // The services in menu order (not retained for the caller).
    QList<KMFShareService*> services() const { return mServices; }
    KMFShareService* serviceNamed(const QString& name) const;
    // Tells the user what could not be shared ("Unable to share ..."); GUI
    // thread or any thread (handed to the GUI thread).
    void reportFailure(const QString& text);

    // "Save to Folder": exposed for tests of the naming.
    static QString uniqueFileName(const QString& folder, const QString& fileName, const QStringList& taken);

private:
    KMFShareManager();
    QList<KMFShareService*> mServices; // one reference each, never freed
};
