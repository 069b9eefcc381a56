// Component categories as registry entries.
#include "host/cathelp.h"

#include <cstdio>
#include <string>

#include "host/registry_script.h"
#include "platform/com/guid_text.h"
#include "platform/registry.h"

namespace {

// The name of the HKEY_CLASSES_ROOT key under which each category gets a subkey named by its GUID
// text.
constexpr char kComponentCategories[] = "Component Categories";
constexpr char kImplementedCategories[] = "Implemented Categories";

// Builds the class's "Implemented Categories" key path under CLSID, relative to HKEY_CLASSES_ROOT;
// both the register and unregister paths use it, so the two always address the same key.
std::string ImplementedCategoriesPath(REFCLSID clsid) {
    return "CLSID\\" + GuidToRegistryText(clsid) + "\\" + kImplementedCategories;
}

}  // namespace

HRESULT CreateComponentCategory(REFGUID catid, const char* description) {
    RegKey key;
    const std::string path = std::string(kComponentCategories) + "\\" + GuidToRegistryText(catid);
    RegStatus status = RegCreateKey(HKEY_CLASSES_ROOT, path.c_str(), &key);
    if (status != kRegSuccess) return HresultFromRegStatus(status);
    char locale[16];
    // The value name is the locale written in lower-case hexadecimal: 1033 prints as "409".
    std::snprintf(locale, sizeof locale, "%x", kCategoryLocale);
    // A null description is stored as an empty value rather than failing.
    const std::string text(description ? description : "");
    // Keeps at most the first kMaxCategoryDescription characters: a 200-character description is
    // stored as its first 127.
    status = RegSetString(key, locale, text.substr(0, kMaxCategoryDescription).c_str());
    return HresultFromRegStatus(status);
}

HRESULT RegisterCLSIDInCategory(REFCLSID clsid, REFGUID catid) {
    RegKey key;
    const std::string path = ImplementedCategoriesPath(clsid) + "\\" + GuidToRegistryText(catid);
    // The mark is the key itself; it carries no values.
    return HresultFromRegStatus(RegCreateKey(HKEY_CLASSES_ROOT, path.c_str(), &key));
}

HRESULT UnRegisterCLSIDInCategory(REFCLSID clsid, REFGUID catid) {
    RegKey categories;
    RegStatus status =
        RegOpenKey(HKEY_CLASSES_ROOT, ImplementedCategoriesPath(clsid).c_str(), &categories);
    // Without an "Implemented Categories" key the class marks nothing, so there is nothing to
    // remove.
    if (status == kRegNotFound) return S_OK;
    if (status != kRegSuccess) return HresultFromRegStatus(status);
    // Removes the category key with anything beneath it; a category that was never marked is not
    // an error.
    status = RegDeleteTree(categories, GuidToRegistryText(catid).c_str());
    if (status != kRegSuccess && status != kRegNotFound) return HresultFromRegStatus(status);
    const std::string classPath = "CLSID\\" + GuidToRegistryText(clsid);
    RegKey classKey;
    // Failing to open the class key, or to delete the emptied key, leaves the result S_OK: the
    // mark itself is already gone.
    if (RegOpenKey(HKEY_CLASSES_ROOT, classPath.c_str(), &classKey) == kRegSuccess) {
        RegDeleteKey(classKey, kImplementedCategories);  // only when empty
    }
    return S_OK;
}
