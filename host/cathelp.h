// Cathelp: component categories in Pathmere's registry. A category is
// registered under HKEY_CLASSES_ROOT "Component Categories\{catid}" with its
// description as the value named by the locale in hexadecimal ("409" for
// 1033); a class is marked as implementing a category by the key
// "CLSID\{clsid}\Implemented Categories\{catid}". Each operation is one
// self-contained registry change; safe for concurrent use.
#pragma once

#include "platform/com/com_base.h"

// The two categories the scripting class Kiv implements.
constexpr GUID CATID_SafeForScripting = {
    0x1F3B0F39, 0xB778, 0x45C3, {0xBC, 0xE4, 0x9D, 0xF0, 0xEA, 0x1D, 0x2F, 0x6C}};
constexpr GUID CATID_SafeForInitializing = {
    0xA05E4DA2, 0x04B2, 0x4FE7, {0xBC, 0x63, 0xCF, 0xC6, 0x83, 0x2D, 0xE7, 0x36}};

constexpr uint32_t kCategoryLocale = 1033;
// At most this many characters of a description are kept.
constexpr size_t kMaxCategoryDescription = 127;

// Registers the category with its description for locale 1033.
HRESULT CreateComponentCategory(REFGUID catid, const char* description);
// Marks clsid as implementing catid.
HRESULT RegisterCLSIDInCategory(REFCLSID clsid, REFGUID catid);
// Removes the mark; the "Implemented Categories" key goes when it is left
// empty. A mark that is not there is no failure.
HRESULT UnRegisterCLSIDInCategory(REFCLSID clsid, REFGUID catid);
