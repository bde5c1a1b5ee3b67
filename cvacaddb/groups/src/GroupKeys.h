// The key a group gets when it moves under another parent: its name without
// the old prefix through the key rules (a fresh prefix, unless the name
// itself begins with one, which it then keeps).
#pragma once

#include <algorithm>
#include <string>

#include "cvacaddb/GroupManager.h"
#include "db/AcDbDictionary.h"
#include "ed/aced.h"

// Said on the command line wherever a group name given by the user is cut to
// what a key takes.
inline void ReportGroupNameCut() {
    acutPrintf(L"\nDer Name wurde auf %d Zeichen gekürzt.", GroupManager::kMaxDisplayName);
}

// The key without its prefix (a key without one whole).
inline std::wstring GroupKeyName(const std::wstring& key) {
    const bool prefixed = key.size() >= static_cast<size_t>(GroupManager::kPrefixLength) &&
                          key.starts_with(GroupManager::kKeyMarker);
    return prefixed ? key.substr(GroupManager::kPrefixLength) : key;
}

// True when the moved key keeps what the name brings instead of a fresh prefix.
inline bool MovedKeyIsKept(const std::wstring& key) {
    return GroupKeyName(key).starts_with(GroupManager::kKeyMarker);
}

inline std::wstring MovedGroupKey(GroupManager& groups, AcDbDictionary* parent, const std::wstring& key) {
    const std::wstring name = GroupKeyName(key);
    ACHAR buffer[GroupManager::kKeyBufferLength] = {};
    name.copy(buffer, std::min(name.size(), static_cast<size_t>(GroupManager::kKeyBufferLength - 1)));
    groups.GetValidGroupDictName(parent, buffer, true);
    return buffer;
}
