// System variables: one table with type, default, range and storage (the
// drawing or the session) of every variable the modules read or write.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "db/resbuf.h"
#include "ge/AcGePoint3d.h"

class AcDbDatabase;

namespace ed {

enum class VarType { Short, Real, Str, Point2d, Point3d };
enum class VarStore { Session, Drawing };

struct SysValue {
    long i = 0;
    double r = 0;
    std::wstring s;
    AcGePoint3d p;
};

struct SysVarDef {
    std::wstring name; // upper case
    VarType type;
    VarStore store;
    bool readOnly;   // set only by the host itself (commands, computed values)
    double min, max; // range of numbers (inclusive)
    SysValue def;
};

class SysVars {
public:
    static SysVars& instance();

    const SysVarDef* find(const std::wstring& name) const;
    // acedGetVar / acedSetVar semantics: RTNORM, RTERROR for unknown names,
    // wrong types, values out of range and read-only variables. Setting
    // fires sysVarWillChange / sysVarChanged.
    int get(const std::wstring& name, resbuf* out) const;
    int set(const std::wstring& name, const resbuf* in);

    // Typed access for the host's own code; setInternal ignores read-only.
    SysValue value(const std::wstring& name) const;
    double real(const std::wstring& name) const { return value(name).r; }
    long integer(const std::wstring& name) const { return value(name).i; }
    std::wstring text(const std::wstring& name) const { return value(name).s; }
    AcGePoint3d point(const std::wstring& name) const { return value(name).p; }
    void setInternal(const std::wstring& name, const SysValue& v, bool notify = true);
    void setReal(const std::wstring& name, double v) {
        SysValue s;
        s.r = v;
        setInternal(name, s);
    }
    void setInt(const std::wstring& name, long v) {
        SysValue s;
        s.i = v;
        setInternal(name, s);
    }
    void setText(const std::wstring& name, std::wstring v) {
        SysValue s;
        s.s = std::move(v);
        setInternal(name, s);
    }
    void setPoint(const std::wstring& name, const AcGePoint3d& p) {
        SysValue s;
        s.p = p;
        setInternal(name, s);
    }

    // Drops the values kept for a database that is going away.
    void forgetDatabase(const AcDbDatabase* db);
    // Every variable name (for completion and tests).
    std::vector<std::wstring> names() const;

private:
    SysVars();
    std::map<std::wstring, SysValue>& storeFor(const SysVarDef& d) const;
    bool computed(const std::wstring& name, SysValue& v) const;

    std::map<std::wstring, SysVarDef> m_defs;
    mutable std::map<std::wstring, SysValue> m_session;
    mutable std::map<const AcDbDatabase*, std::map<std::wstring, SysValue>> m_drawing;
};

} // namespace ed
