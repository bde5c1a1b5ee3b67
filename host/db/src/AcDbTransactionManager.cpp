/*
 * Runs nested transactions as a stack, with requests going to the innermost one. Each transaction
 * lists the objects it touched, with a snapshot taken before its first write to each. finish
 * closes the top transaction in one of three ways: an abort restores or erases, a nested end hands
 * its entries to the parent, and the outermost end closes the objects and reports changes. The
 * open mode lives on the object as m_transMode and is shared by all levels of the stack.
 */
#include "db/AcDbTransactionManager.h"

#include "DbImpl.h"
#include "db/AcDbEntity.h"

AcTransaction::Entry* AcTransaction::find(AcDbObject* obj) {
    auto it = m_index.find(obj);
    return it == m_index.end() ? nullptr : &m_objects[it->second];
}

// Keeps one entry per object, returning the existing one on repeat. The index stores positions
// instead of pointers, so it stays right as m_objects grows.
AcTransaction::Entry& AcTransaction::add(AcDbObject* obj) {
    if (Entry* e = find(obj)) return *e;
    m_index.emplace(obj, m_objects.size());
    m_objects.push_back(Entry{obj, {}, false, false, false});
    return m_objects.back();
}

// Opens an object for the transaction or raises its mode from read to write; asking for read on an
// object already open for write leaves it in write mode. Refusals come before m_transMode changes,
// so they leave the object's mode as it was.
Acad::ErrorStatus AcTransaction::getObject(AcDbObject*& obj, AcDbObjectId id, AcDb::OpenMode mode,
                                           bool openErased) {
    obj = nullptr;
    if (id.isNull()) return Acad::eNullObjectId;
    AcDbObject* o = id.stub()->obj;
    if (!o) return Acad::ePermanentlyErased;
    if (o->isErased() && !openErased) return Acad::eWasErased;
    const bool write = mode == AcDb::kForWrite;
    // Taken before m_transMode is changed below, to tell a fresh write from a repeated one.
    const bool wasWrite = o->m_transMode == AcDb::kForWrite;
    if (o->m_transMode == AcDb::kNotOpen) {
        if (Acad::ErrorStatus es =
                AcDbImpl::openCheck(o, write ? AcDb::kForWrite : AcDb::kForRead, openErased, nullptr);
            es != Acad::eOk)
            return es;
        o->m_transMode = write ? AcDb::kForWrite : AcDb::kForRead;
    } else if (write && o->m_transMode != AcDb::kForWrite) {
        // Raising read to write does not pass through openCheck, so conflicting opens and locked
        // layers are tested here.
        if (o->m_writer) return Acad::eWasOpenedForWrite;
        if (o->m_readers > 0) return Acad::eWasOpenedForRead;
        if (auto* ent = AcDbEntity::cast(o); ent && AcDbImpl::layerLocked(ent)) return Acad::eOnLockedLayer;
        o->m_transMode = AcDb::kForWrite;
    }
    Entry& e = add(o);
    if (write) {
        // Flags are reset only on entering write mode. A nested transaction reopening an object
        // already in write mode must not lose m_modified, or the outermost end would not report
        // the change.
        if (!wasWrite) {
            o->m_undoTaken = false;
            o->m_modified = false;
        }
        e.write = true;
        // Only the first write takes a snapshot, so a second request cannot overwrite the starting
        // state. A created object needs none, because abort erases it.
        if (!e.hasSnapshot && !e.created) {
            e.snapshot = AcDbImpl::snapshot(o, AcDb::kUndoFiler);
            e.hasSnapshot = true;
        }
    }
    obj = o;
    return Acad::eOk;
}

// With addIt set, registers an object already in a database, so that abort will erase it.
// Otherwise it withdraws the object from this transaction.
Acad::ErrorStatus AcTransaction::addNewlyCreatedDBRObject(AcDbObject* obj, bool addIt) {
    if (!obj || !obj->database()) return Acad::eNotInDatabase;
    if (!addIt) {
        auto it = m_index.find(obj);
        if (it == m_index.end()) return Acad::eKeyNotFound;
        // The slot is emptied, not removed, because removal would shift the positions held in
        // m_index. Loops over m_objects therefore skip null objects.
        m_objects[it->second].obj = nullptr;
        m_index.erase(it);
        return Acad::eOk;
    }
    Entry& e = add(obj);
    e.created = true;
    e.write = true;
    return Acad::eOk;
}

Acad::ErrorStatus AcTransaction::getAllObjects(std::vector<AcDbObject*>& objs) const {
    objs.clear();
    for (const Entry& e : m_objects)
        if (e.obj) objs.push_back(e.obj);
    return Acad::eOk;
}

AcDbTransactionManager::~AcDbTransactionManager() = default;

// The stack owns the transaction; the returned pointer is good until that transaction is ended or
// aborted.
AcTransaction* AcDbTransactionManager::startTransaction() {
    m_stack.push_back(std::unique_ptr<AcTransaction>(new AcTransaction()));
    return m_stack.back().get();
}

Acad::ErrorStatus AcDbTransactionManager::getObject(AcDbObject*& obj, AcDbObjectId id, AcDb::OpenMode mode,
                                                    bool openErased) {
    obj = nullptr;
    if (m_stack.empty()) return Acad::eNoActiveTransactions;
    return m_stack.back()->getObject(obj, id, mode, openErased);
}

Acad::ErrorStatus AcDbTransactionManager::addNewlyCreatedDBRObject(AcDbObject* obj, bool add) {
    if (m_stack.empty()) return Acad::eNoActiveTransactions;
    return m_stack.back()->addNewlyCreatedDBRObject(obj, add);
}

Acad::ErrorStatus AcDbTransactionManager::endTransaction() {
    return finish(true);
}
Acad::ErrorStatus AcDbTransactionManager::abortTransaction() {
    return finish(false);
}

Acad::ErrorStatus AcDbTransactionManager::finish(bool commit) {
    if (m_stack.empty()) return Acad::eNoActiveTransactions;
    // Popped before any work, so the searches of m_stack below see only the enclosing
    // transactions.
    std::unique_ptr<AcTransaction> t = std::move(m_stack.back());
    m_stack.pop_back();
    AcTransaction* parent = m_stack.empty() ? nullptr : m_stack.back().get();
    AcDbImpl* impl = AcDbImpl::of(m_db);

    if (!commit) {
        // Back to the state before this transaction, newest change first.
        for (auto it = t->m_objects.rbegin(); it != t->m_objects.rend(); ++it) {
            AcDbObject* o = it->obj;
            if (!o) continue;
            if (it->created) {
                DbInternalAccess access;
                if (!o->isErased()) o->erase(true);
                AcDbImpl::markClosed(o);
            } else if (it->hasSnapshot) {
                AcDbImpl::restore(o, it->snapshot, AcDb::kUndoFiler);
            }
            // Finds the mode the object falls back to. A write entry at any outer level beats a
            // read entry: read in the first and write in the second gives write, in either order.
            AcTransaction::Entry* outer = nullptr;
            for (auto& up : m_stack)
                if (AcTransaction::Entry* e = up->find(o)) outer = e->write || !outer ? e : outer;
            if (outer) {
                o->m_transMode = outer->write ? AcDb::kForWrite : AcDb::kForRead;
            } else {
                o->m_transMode = AcDb::kNotOpen;
                o->m_modified = false;
                o->m_undoTaken = false;
            }
        }
        return Acad::eOk;
    }

    if (parent) {
        // The outer transaction takes over; its abort must undo this one's changes too.
        for (AcTransaction::Entry& e : t->m_objects) {
            if (!e.obj) continue;
            AcTransaction::Entry& pe = parent->add(e.obj);
            // The parent's own snapshot is older and wins. The inner one is taken over only if the
            // parent has none.
            if (!pe.hasSnapshot && e.hasSnapshot) {
                pe.snapshot = std::move(e.snapshot);
                pe.hasSnapshot = true;
            }
            pe.created = pe.created || e.created;
            pe.write = pe.write || e.write;
        }
        return Acad::eOk;
    }

    // Outermost end: every object is closed, changes reported as at close().
    for (AcTransaction::Entry& e : t->m_objects) {
        AcDbObject* o = e.obj;
        if (!o) continue;
        // Read before the mode is reset on the next line.
        const bool wasWrite = o->m_transMode == AcDb::kForWrite || e.created;
        o->m_transMode = AcDb::kNotOpen;
        if (e.created) {
            if (o->m_writer) o->close();
            continue;
        }
        if (wasWrite) {
            // Evaluated before the flags are cleared, and sent after, so the object is no longer
            // in transaction write mode when fireModified runs. Objects with m_new set are not
            // reported as modified.
            const bool notify = o->m_modified && !o->m_new;
            o->m_modified = false;
            o->m_undoTaken = false;
            if (notify && impl) impl->fireModified(o);
        }
    }
    return Acad::eOk;
}
