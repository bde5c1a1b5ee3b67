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

namespace acdbimpl {
// How often close() met an object that was not open (answered
// eNotOpenForRead): the host reports that as an error of the caller; the
// tests read the count to find such double closes.
long strayCloseCount();
} // namespace acdbimpl
