// Extents of a reference to blocks nested N levels deep, two references of
// the level below in each: 2^N paths through N + 1 definitions. Measured
// right after a change (nothing cached) and again (cached).

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "db/AcDbBlockReference.h"
#include "db/AcDbDatabase.h"
#include "db/AcDbExtents.h"
#include "db/AcDbLine.h"
#include "db/AcDbSymbolTable.h"

namespace {

// Builds a chain of block definitions in a database of its own and times getGeomExtents on the one
// model space reference at its top. makeNested returns the database with two ids: top, which
// extentsOf measures, and leaf, the line at the bottom. One benchmark edits leaf before each
// measurement, the other leaves the drawing alone. Both build the drawing before their timed loop.
struct Nested {
    // The ids below point into this database, so it must live as long as they are used.
    std::unique_ptr<AcDbDatabase> db;
    AcDbObjectId top, leaf;
};

// Opens the owner for write itself, so the caller must have closed it. The database owns the
// entity afterwards.
AcDbObjectId append(AcDbObjectId owner, AcDbEntity* e) {
    AcDbBlockTableRecord* rec = nullptr;
    acdbOpenObject(rec, owner, AcDb::kForWrite);
    AcDbObjectId id;
    rec->appendAcDbEntity(id, e);
    e->close();
    rec->close();
    return id;
}

Nested makeNested(int levels, double rotation) {
    Nested n;
    n.db = std::make_unique<AcDbDatabase>(true);
    // Recording stays off, so the edits in the timed loop leave no undo data either.
    n.db->disableUndoRecording(true);
    AcDbBlockTable* table = nullptr;
    n.db->getBlockTable(table, AcDb::kForWrite);
    AcDbObjectId inner;
    for (int level = 0; level <= levels; ++level) {
        auto* rec = new AcDbBlockTableRecord;
        rec->setName((L"L" + std::to_wstring(level)).c_str());
        AcDbObjectId id;
        table->add(id, rec);
        rec->close();
        if (level == 0) {
            n.leaf = append(id, new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 1, 0)));
        } else {
            for (double x : {0.0, 1.0}) {
                auto* ref = new AcDbBlockReference(AcGePoint3d(x, 0, 0), inner);
                // Turns add up along a path: with 2 levels and 0.3, the line ends up turned by
                // 0.9, the top reference included.
                ref->setRotation(rotation);
                append(id, ref);
            }
        }
        // Moves on only after both references are made, so they point to the level below and not
        // to their own block.
        inner = id;
    }
    table->close();
    auto* ref = new AcDbBlockReference(AcGePoint3d(0, 0, 0), inner);
    ref->setRotation(rotation);
    n.top = append(n.db->modelSpaceId(), ref);
    return n;
}

AcDbExtents extentsOf(AcDbObjectId id) {
    AcDbEntity* e = nullptr;
    acdbOpenObject(e, id, AcDb::kForRead);
    AcDbExtents ext;
    e->getGeomExtents(ext);
    e->close();
    return ext;
}

// state.range(0): levels; state.range(1): 1 when every reference is turned.
void BM_NestedExtentsAfterChange(benchmark::State& state) {
    Nested n = makeNested(static_cast<int>(state.range(0)), state.range(1) ? 0.3 : 0.0);
    double x = 1;
    for (auto _ : state) {
        AcDbLine* line = nullptr;
        acdbOpenObject(line, n.leaf, AcDb::kForWrite);
        line->setEndPoint(AcGePoint3d(x, 1, 0));
        line->close();
        // Alternates the end point between x = 1 and x = 2, so from the second round on the
        // geometry really changes. With 10 unturned levels the extents reach x = 11, then x = 12.
        x = x == 1 ? 2 : 1;
        benchmark::DoNotOptimize(extentsOf(n.top));
    }
}

void BM_NestedExtentsCached(benchmark::State& state) {
    Nested n = makeNested(static_cast<int>(state.range(0)), state.range(1) ? 0.3 : 0.0);
    // The first round may still have to compute the extents; later rounds find the drawing
    // unchanged.
    for (auto _ : state)
        benchmark::DoNotOptimize(extentsOf(n.top));
}

} // namespace

// Paths grow from 1024 to about a million and a billion, definitions only from 11 to 21 and 31.
BENCHMARK(BM_NestedExtentsAfterChange)
    ->Args({10, 0})
    ->Args({20, 0})
    ->Args({30, 0})
    ->Args({30, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NestedExtentsCached)->Args({30, 0})->Args({30, 1})->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
