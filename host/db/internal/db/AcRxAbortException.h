#pragma once

#include <exception>
#include <string>

// What acrx_abort throws instead of ending the process once trapping is
// switched on (tests check fatal stops this way).
class AcRxAbortException : public std::exception {
public:
    explicit AcRxAbortException(std::wstring text) : m_text(std::move(text)) {}
    const char* what() const noexcept override { return "acrx_abort"; }
    const std::wstring& text() const { return m_text; }

private:
    std::wstring m_text;
};

// Switches trapping on or off for the process.
void acrxSetAbortTrap(bool throwInsteadOfExit);
