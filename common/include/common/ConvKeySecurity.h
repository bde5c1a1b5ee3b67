// Security attributes for the keys of the conversion settings tree.
//
// The tree lives under HKEY_LOCAL_MACHINE and must stay writable by the users
// who run the configurator, but a key without an access list would let any
// user take it over (change its owner or its rights) while other programs read
// it. Keys are therefore created with an explicit access list:
//   BUILTIN\Users           read, set values, create subkeys
//   BUILTIN\Administrators  full control
//   SYSTEM                  full control
// each entry inherited by subkeys. The list is laid out as the platform lays
// out an ACL: the header followed by ACCESS_ALLOWED_ACEs with their SIDs.
#pragma once

#include <array>
#include <cstddef>
#include <span>

#include "win/WinTypes.h"

namespace convtree {

class ConvKeySecurity {
public:
    // Rights of each trustee.
    static constexpr DWORD kUsersMask = KEY_READ | KEY_SET_VALUE | KEY_CREATE_SUB_KEY;
    static constexpr DWORD kAdminsMask = KEY_ALL_ACCESS;
    static constexpr DWORD kSystemMask = KEY_ALL_ACCESS;

    static constexpr BYTE kAclRevision = 2;
    static constexpr BYTE kAccessAllowedAceType = 0;
    static constexpr BYTE kContainerInheritAce = 0x02;
    static constexpr std::size_t kAceCount = 3;
    // Header 8 + Users (8 + 16) + Administrators (8 + 16) + SYSTEM (8 + 12).
    static constexpr std::size_t kAclSize = 76;
    static_assert(sizeof(ACL) == 8, "the platform's ACL header is 8 bytes");

    ConvKeySecurity();
    // The attributes point into this object.
    ConvKeySecurity(const ConvKeySecurity&) = delete;
    ConvKeySecurity& operator=(const ConvKeySecurity&) = delete;

    // Non-volatile keys with an inheritable handle, as the writers create them.
    const SECURITY_ATTRIBUTES* Attributes() const { return &m_attributes; }

    // The access list as bytes (header and entries), for inspection.
    std::span<const BYTE> AclBytes() const;

private:
    // The platform reads an ACL as its header followed by AclSize - 8 bytes of
    // entries; the entries follow the header member directly.
    struct AclBlock {
        ACL header;
        std::array<BYTE, kAclSize - sizeof(ACL)> entries;
    };

    std::array<BYTE, kAclSize> m_bytes{};
    AclBlock m_acl{};
    SECURITY_DESCRIPTOR m_descriptor{};
    SECURITY_ATTRIBUTES m_attributes{};
};

} // namespace convtree
