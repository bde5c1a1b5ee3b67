// What the group manager knows of the variant-parts plug-in: the extended
// data applications with which it tags a placed part's block reference and a
// placed bolted joint (only their prefixes are compared), and the prefix of
// the names of the blocks it makes for placed parts.
#pragma once

constexpr const wchar_t* kKelmondaElemApp = L"KelmondaElem07329581736402";
constexpr const wchar_t* kKelmondaJointApp = L"KelmondaJoint07329581736402";
constexpr const wchar_t* kKelmondaElemPrefix = L"KelmondaElem";
constexpr const wchar_t* kKelmondaJointPrefix = L"KelmondaJoint";
// Blocks of placed parts: "$KELMON" and more.
constexpr const wchar_t* kKelmondaBlockPrefix = L"$KELMON";
constexpr int kKelmondaBlockPrefixLength = 7;
