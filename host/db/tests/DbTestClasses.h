#pragma once

// Classes and helpers the database tests share: a custom object that files
// every kind of field, a custom entity with one point, and a fixture that
// makes a fresh working database.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/AcDbDatabase.h"
#include "db/AcDbDictionary.h"
#include "db/AcDbEntity.h"
#include "db/AcDbHostApplicationServices.h"
#include "db/AcDbSymbolTable.h"
#include "ge/AcGePoint3d.h"
#include "testsupport/TempRoot.h"

class DbTestCustom : public AcDbObject {
public:
    ACRX_DECLARE_MEMBERS(DbTestCustom);
    DbTestCustom() = default;

    Adesk::Int16 small() const {
        assertReadEnabled();
        return m_small;
    }
    void setSmall(Adesk::Int16 v) {
        assertWriteEnabled();
        m_small = v;
    }
    const std::wstring& text() const {
        assertReadEnabled();
        return m_text;
    }
    void setText(const std::wstring& t) {
        assertWriteEnabled();
        m_text = t;
    }
    AcDbObjectId link() const {
        assertReadEnabled();
        return m_link;
    }
    void setLink(AcDbObjectId id) {
        assertWriteEnabled();
        m_link = id;
    }
    void setValues(std::vector<double> v) {
        assertWriteEnabled();
        m_values = std::move(v);
    }
    const std::vector<double>& values() const { return m_values; }
    // The next dwgOutFields fails (interrupted save).
    static bool s_failNextWrite;
    // Notifications received as a persistent reactor.
    std::vector<std::wstring> log;

    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
    void modified(const AcDbObject* obj) override;
    void erased(const AcDbObject* obj, Adesk::Boolean erasing) override;

private:
    Adesk::Int16 m_small = 0;
    std::wstring m_text;
    AcDbObjectId m_link;
    std::vector<double> m_values;
};

class DbTestEntity : public AcDbEntity {
public:
    ACRX_DECLARE_MEMBERS(DbTestEntity);
    DbTestEntity() = default;
    explicit DbTestEntity(const AcGePoint3d& p) : m_point(p) {}

    AcGePoint3d point() const {
        assertReadEnabled();
        return m_point;
    }
    void setPoint(const AcGePoint3d& p) {
        assertWriteEnabled();
        m_point = p;
    }

    Acad::ErrorStatus transformBy(const AcGeMatrix3d& xform) override;
    Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
    Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;
    Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;

private:
    AcGePoint3d m_point;
};

// A fresh default database as the working database; deleted afterwards.
class DbTest : public cvtest::RootTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // Appends to model space and closes; returns the id.
    AcDbObjectId addEntity(AcDbEntity* ent, AcDbDatabase* db = nullptr);
    AcDbObjectId addPoint(double x, double y, AcDbDatabase* db = nullptr);
    // Adds a custom object under key in the named-objects dictionary (closed).
    AcDbObjectId addCustom(const ACHAR* key, Adesk::Int16 small = 0, AcDbDatabase* db = nullptr);
    // An empty folder for the test's files, inside its temporary root.
    std::string tempDir() const;
    AcDbDatabase* db = nullptr;
};

// The x of a test entity's point, or -1 when it cannot be opened for read
// (erased ones only when openErased).
inline double xOf(AcDbObjectId id, bool openErased = false) {
    DbTestEntity* e = nullptr;
    if (acdbOpenObject(e, id, AcDb::kForRead, openErased) != Acad::eOk) return -1;
    double x = e->point().x;
    e->close();
    return x;
}
