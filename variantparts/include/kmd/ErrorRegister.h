// An error register of the variant engine: holds one code, 0 for none.
// The first error posted wins until the register is cleared.
#pragma once

namespace kmd {

class ErrorRegister {
public:
    void post(int code) {
        if (m_code == 0) m_code = code;
    }
    void clear() { m_code = 0; }
    int code() const { return m_code; }

private:
    int m_code = 0;
};

} // namespace kmd
