/*
 * Builds the access list that lets users write the conversion keys, with entries for Users,
 * Administrators and SYSTEM. The constructor lays the list out byte by byte, keeps one flat copy
 * for AclBytes and a second behind a real ACL header, and links that one into a security
 * descriptor and its attributes.
 */
#include "common/ConvKeySecurity.h"

#include <algorithm>
#include <vector>

namespace convtree {

namespace {

// Low byte first, the order in which Windows keeps these fields in memory.
void PutWord(std::vector<BYTE>& out, WORD v) {
    out.push_back(static_cast<BYTE>(v & 0xFF));
    out.push_back(static_cast<BYTE>(v >> 8));
}

void PutDword(std::vector<BYTE>& out, DWORD v) {
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<BYTE>((v >> shift) & 0xFF));
}

// One ACCESS_ALLOWED_ACE for a well-known SID of the NT authority (S-1-5-...).
void PutAce(std::vector<BYTE>& out, DWORD mask, std::initializer_list<DWORD> subAuthorities) {
    // A SID takes 8 fixed bytes plus 4 per subauthority, and the entry adds 8 for its header and
    // mask. BUILTIN\Users with two subauthorities thus has a 16-byte SID in a 24-byte entry;
    // SYSTEM with one has 12 in 20.
    const WORD sidSize = static_cast<WORD>(8 + 4 * subAuthorities.size());
    out.push_back(ConvKeySecurity::kAccessAllowedAceType);
    out.push_back(ConvKeySecurity::kContainerInheritAce);
    PutWord(out, static_cast<WORD>(8 + sidSize));
    PutDword(out, mask);
    out.push_back(1); // SID revision
    out.push_back(static_cast<BYTE>(subAuthorities.size()));
    for (BYTE b : {0, 0, 0, 0, 0, 5})
        out.push_back(b); // SECURITY_NT_AUTHORITY, big-endian
    for (DWORD sub : subAuthorities)
        PutDword(out, sub);
}

} // namespace

ConvKeySecurity::ConvKeySecurity() {
    std::vector<BYTE> bytes;
    bytes.reserve(kAclSize);
    bytes.push_back(kAclRevision);
    bytes.push_back(0);
    PutWord(bytes, static_cast<WORD>(kAclSize));
    PutWord(bytes, static_cast<WORD>(kAceCount));
    PutWord(bytes, 0);
    PutAce(bytes, kUsersMask, {32, 545});  // BUILTIN\Users
    PutAce(bytes, kAdminsMask, {32, 544}); // BUILTIN\Administrators
    PutAce(bytes, kSystemMask, {18});      // SYSTEM
    std::copy(bytes.begin(), bytes.end(), m_bytes.begin());

    m_acl.header.AclRevision = kAclRevision;
    m_acl.header.Sbz1 = 0;
    m_acl.header.AclSize = static_cast<WORD>(kAclSize);
    m_acl.header.AceCount = static_cast<WORD>(kAceCount);
    m_acl.header.Sbz2 = 0;
    // The header was filled field by field above, so only the bytes after it are copied.
    std::copy(bytes.begin() + sizeof(ACL), bytes.end(), m_acl.entries.begin());

    InitializeSecurityDescriptor(&m_descriptor, SECURITY_DESCRIPTOR_REVISION);
    // The descriptor stores just the address of the list, as the attributes store that of the
    // descriptor, so both pointers hold only while this object stays in place.
    SetSecurityDescriptorDacl(&m_descriptor, TRUE, &m_acl.header, FALSE);
    m_attributes.nLength = sizeof(SECURITY_ATTRIBUTES);
    m_attributes.lpSecurityDescriptor = &m_descriptor;
    m_attributes.bInheritHandle = TRUE;
}

// A view into this object, valid as long as it lives.
std::span<const BYTE> ConvKeySecurity::AclBytes() const {
    return m_bytes;
}

} // namespace convtree
