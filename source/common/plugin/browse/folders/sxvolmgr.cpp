/*
 * Keeps the volume list in one process-wide instance, created on first use and never deleted; load
 * clears the list before parsing, so null settings leave it empty, while save with null settings
 * does nothing.
 */
#include "sxvolmgr.h"

#include <QStandardPaths>

#include "sxsettings.h"

SXVolMgr::SXVolMgr() : mPictures(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation), true) {}

SXVolMgr* SXVolMgr::instance() {
    static SXVolMgr* manager = new SXVolMgr();
    return manager;
}

VXResult SXVolMgr::load(const SXSettings* settings) {
    clear();
    if (!settings) return kVXNoErr;
    return loadFromData(settings->volumesData());
}

void SXVolMgr::save(SXSettings* settings) const {
    if (!settings) return;
    QByteArray data;
    saveToData(data);
    settings->setVolumesData(data);
}

VXResult SXVolMgr::checkOutVolume(const VXQtPath&, bool* checkedOut) {
    if (checkedOut) *checkedOut = false;
    return kVXNoErr;
}
