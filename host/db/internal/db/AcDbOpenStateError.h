#pragma once

#include <exception>

// Thrown by assertReadEnabled/assertWriteEnabled when an object is used in a
// state its open mode does not allow. The host ends the running command; the
// editor catches it at the command boundary.
class AcDbOpenStateError : public std::exception {
public:
    explicit AcDbOpenStateError(const char* what) : m_what(what) {}
    const char* what() const noexcept override { return m_what; }

private:
    const char* m_what;
};
