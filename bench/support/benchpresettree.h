#pragma once
// The preset store the reload figures read: 200 top-level user categories
// with 9 sub-categories each (2,000 in all), 10 presets of a 1 KB archive in
// each category (20,000), every tenth preset also in a second category; and
// the same rows read back with plain SQL through sqlite3, the floor the
// store's and the models' reloads are set against.
//
// Header-only; drivers link the settings framework, Qt Core and SQLite.

#include <QStringList>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdint>

#include "vx/framework/VXNDService.h"
#include "vx/framework/VXQtPath.h"

namespace benchpresettree {

struct Tree {
    QTemporaryDir dir;
    VXNDService* service = nullptr;
    QString file;

    // Every category gets the plug-in ids (a module's own categories, or
    // none for the user's).
    explicit Tree(const QStringList& plugins) {
        service = new VXNDService;
        auto* params = new VXNDServiceParams();
        params->setDatabaseLocation(VXQtPath(dir.filePath("NDService"), true));
        service->open(params);
        params->Release();
        file = dir.filePath("NDService/") + VXNDService::kDatabaseFileName;
        QStringList all;
        auto make = [&](const QString& name, const QString& parent) {
            VXNDCategoryOwner c(new VXNDPresetCategory);
            c.get()->setName(name);
            c.get()->setUsage(kVXNDUsageMerge);
            c.get()->setType(VXNDPresetCategory::kUserCategoryType);
            c.get()->setParentUUID(parent);
            c.get()->setPluginIDs(plugins);
            service->saveCategory(c.get(), QString());
            all << c.get()->uuid();
            return c.get()->uuid();
        };
        for (int top = 0; top < 200; ++top) {
            const QString parent = make(QStringLiteral("Category %1").arg(top), QString());
            for (int sub = 0; sub < 9; ++sub)
                make(QStringLiteral("Sub %1").arg(sub), parent);
        }
        for (int i = 0; i < 20000; ++i) {
            VXNDPresetOwner p(new VXNDPresetWrapper(QByteArray(1024, char('a' + i % 26)), kVXNDUsageMerge));
            p.get()->setName(QStringLiteral("Preset %1").arg(i));
            p.get()->addCategoryMembership(all[i % all.size()]);
            if (i % 10 == 0) p.get()->addCategoryMembership(all[(i / 10) % all.size()]);
            service->savePreset(p.get(), false, QString());
        }
    }
    ~Tree() {
        service->shutdown();
        service->Release();
    }
};

// Every category, then (with presets) every membership's preset record
// with its archive, each column copied out; the rows read.
inline int64_t readWithSqlite(const QString& file, bool presets) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    int64_t rows = 0;
    auto run = [&](const char* sql, int columns) {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
        while (sqlite3_step(s) == SQLITE_ROW) {
            for (int i = 0; i < columns; ++i) {
                const void* bytes = sqlite3_column_blob(s, i);
                benchmark::DoNotOptimize(bytes);
                benchmark::DoNotOptimize(sqlite3_column_bytes(s, i));
            }
            ++rows;
        }
        sqlite3_finalize(s);
    };
    run("SELECT id, usage, name, type, visible, plugins, default_preset, parent, user_hidden FROM "
        "preset_categories ORDER BY parent, name, id",
        9);
    if (presets)
        run("SELECT p.id, p.name, p.archive, p.factory, p.usage, p.visible, p.plugins, m.category_id FROM "
            "preset_category_members m JOIN presets p ON p.id = m.preset_id ORDER BY m.category_id, p.name",
            8);
    sqlite3_close(db);
    return rows;
}

} // namespace benchpresettree
