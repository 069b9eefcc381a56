// Loading the module and resolving its exports (see module.h).
#include "apps/common/module.h"

#include <cstdio>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/com/class_factory.h"
#include "platform/com/interface_ptr.h"
#include "platform/module_path.h"

namespace {

// The file name ChooseModulePath and ModuleBesideProgram append to a folder.
constexpr const char* kModuleFileName = "libpathmere.so";

// "/usr/bin/pathmere" gives "/usr/bin", "/pathmere" gives "/", and a bare "pathmere" gives ".".
std::string FolderOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool EndsWith(const std::string& text, const std::string& tail) {
    // The size test comes first, so compare never starts before the text's beginning.
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

std::string ModuleBesideProgram() { return FolderOf(HostExecutablePath()) + "/" + kModuleFileName; }

// An empty given path falls back to PATHMERE_MODULE, then to the file beside the program.
std::string ChooseModulePath(const std::string& given) {
    std::string path = given;
    if (path.empty()) path = EnvironmentValue("PATHMERE_MODULE");
    if (path.empty()) return ModuleBesideProgram();
    // "/opt/pm/" gives "/opt/pm/libpathmere.so".
    if (EndsWith(path, "/")) return path + kModuleFileName;
    // Any path not ending in ".so" is taken as a folder: "/opt/pm" gives "/opt/pm/libpathmere.so",
    // while "/opt/pm/other.so" is used as it stands.
    if (!EndsWith(path, ".so")) return path + "/" + kModuleFileName;
    return path;
}

// The module's objects run code from this library, so all of them must be released before this
// point.
CModule::~CModule() { m_library.Close(); }

template <class F>
bool CModule::Resolve(const char* name, F* slot, std::string* error) {
    *slot = reinterpret_cast<F>(m_library.Symbol(name));
    if (*slot) return true;
    *error = "the module " + m_path + " has no export " + name;
    return false;
}

bool CModule::Load(const std::string& modulePath, std::string* error) {
    // Set before opening, so messages from Resolve and the refusal below name the file.
    m_path = modulePath;
    if (!m_library.Open(modulePath)) {
        *error = "cannot load the module " + modulePath + ": " + m_library.Error();
        return false;
    }
    PathmereExports& e = m_exports;
    // The && chain stops at the first missing export, whose name is then in *error.
    bool ok = Resolve("DllGetClassObject", &e.getClassObject, error) &&
              Resolve("DllRegisterServer", &e.registerServer, error) &&
              Resolve("DllUnregisterServer", &e.unregisterServer, error) &&
              Resolve("PathmereModuleAccepted", &e.moduleAccepted, error) &&
              Resolve("PathmereDataFolder", &e.dataFolder, error) &&
              Resolve("PathmereCreateHostWindow", &e.createHostWindow, error) &&
              Resolve("PathmereDestroyWindow", &e.destroyWindow, error) &&
              Resolve("PathmereFindWindowEx", &e.findWindowEx, error) &&
              Resolve("PathmereSendMessage", &e.sendMessage, error) &&
              Resolve("PathmerePostMessage", &e.postMessage, error) &&
              Resolve("PathmerePumpMessages", &e.pumpMessages, error) &&
              Resolve("PathmereMillisecondsUntilNextTimer", &e.millisecondsUntilNextTimer, error) &&
              Resolve("PathmereClickToolbarButton", &e.clickToolbarButton, error) &&
              Resolve("PathmereSetWindowText", &e.setWindowText, error) &&
              Resolve("PathmereGetWindowText", &e.getWindowText, error) &&
              Resolve("PathmereGetWindowTextLength", &e.getWindowTextLength, error) &&
              Resolve("PathmereWaitForIndexing", &e.waitForIndexing, error) &&
              Resolve("PathmereGatherIndexing", &e.gatherIndexing, error) &&
              Resolve("PathmereCompactStore", &e.compactStore, error) &&
              Resolve("PathmereGetSearchState", &e.getSearchState, error) &&
              Resolve("PathmereSetSearchState", &e.setSearchState, error) &&
              Resolve("PathmereSetStatusReport", &e.setStatusReport, error) &&
              Resolve("PathmereCopyErrorLog", &e.copyErrorLog, error) &&
              Resolve("PathmereListDamagedRecords", &e.listDamagedRecords, error) &&
              Resolve("PathmereDropDamagedRecords", &e.dropDamagedRecords, error) &&
              Resolve("PathmereSearchBoxText", &e.searchBoxText, error) &&
              Resolve("PathmereCheckStore", &e.checkStore, error) &&
              Resolve("PathmereFindEveryPage", &e.findEveryPage, error) &&
              Resolve("PathmereFindRanked", &e.findRanked, error) &&
              Resolve("PathmereStoreFootprint", &e.storeFootprint, error);
    if (!ok) {
        // Closed again so a failed Load leaves the library unloaded.
        m_library.Close();
        return false;
    }
    // Only exactly 1 counts as accepted.
    if (e.moduleAccepted() != 1) {
        // Start-up logs why it could not build the module's context.
        std::string log = ErrorLog();
        // Doubled breaks become "; " before single breaks are dropped, so "a<br><br>b<br>" gives
        // "a; b"; reversing the two loops would run the messages together.
        for (size_t at = log.find("<br><br>"); at != std::string::npos; at = log.find("<br><br>"))
            log.replace(at, 8, "; ");
        for (size_t at = log.find("<br>"); at != std::string::npos; at = log.find("<br>"))
            log.erase(at, 4);
        *error = "the module " + modulePath + " did not start in this process" +
                 (log.empty() ? std::string() : ": " + log);
        m_library.Close();
        return false;
    }
    return true;
}

int32_t CModule::CheckStore(std::vector<std::string>* problems, int32_t* files, int32_t* pages,
                            int32_t* unreadable) {
    // A lambda without captures converts to the plain function pointer the C export needs, and
    // problems comes back as its context.
    auto collect = [](void* context, const char* line) {
        static_cast<std::vector<std::string>*>(context)->push_back(line);
    };
    return m_exports.checkStore(collect, problems, files, pages, unreadable);
}

std::string CModule::DataFolder() const {
    // A null export or a null result both give an empty string.
    const char* folder = m_exports.dataFolder ? m_exports.dataFolder() : nullptr;
    return folder ? folder : "";
}

HRESULT CModule::CreateObject(REFCLSID clsid, REFIID iid, void** object) {
    *object = nullptr;
    CInterfacePtr<IClassFactory> factory;
    HRESULT hr = m_exports.getClassObject(clsid, IID_IClassFactory, factory.ReceiveVoid());
    // A failing code is passed on; a success that yields no factory becomes E_POINTER.
    if (!factory.Obtained(hr)) return FAILED(hr) ? hr : E_POINTER;
    // The null outer object asks for an object that is not aggregated.
    return factory->CreateInstance(nullptr, iid, object);
}

std::string CModule::GetWindowText(HWND window) {
    int length = m_exports.getWindowTextLength(window);
    // Zero or a negative length gives an empty string without calling getWindowText.
    if (length <= 0) return {};
    std::vector<char> buffer(static_cast<size_t>(length) + 1);
    // The buffer has room for the terminator: length 5 gives 6 chars, and only the count actually
    // copied is kept.
    int copied = m_exports.getWindowText(window, buffer.data(), length + 1);
    return std::string(buffer.data(), copied > 0 ? static_cast<size_t>(copied) : 0);
}

namespace {

// The text of an export that copies into a buffer and gives the whole length:
// asked once for the length, then into a buffer of that size.
template <class CopyFn>
std::string CopiedText(CopyFn&& copy) {
    // The first call with no buffer only reports the full length, without its terminator.
    const size_t length = copy(nullptr, 0);
    std::string text(length + 1, '\0');
    const size_t again = copy(text.data(), text.size());
    // Keeps the smaller of the two counts, which drops the terminator: a first length of 12
    // allocates 13; if the text grew to 20 meanwhile, 12 are kept; if it shrank to 8, 8 are kept.
    text.resize(again < length ? again : length);
    return text;
}

// The line callback shared by the exports that report lines; context is the vector to append to.
void AppendLine(void* context, const char* line) {
    static_cast<std::vector<std::string>*>(context)->emplace_back(line);
}

}  // namespace

std::string CModule::ErrorLog() {
    return CopiedText(
        [this](char* buffer, size_t capacity) { return m_exports.copyErrorLog(buffer, capacity); });
}

std::string CModule::SearchBoxText(const std::string& utf8) {
    return CopiedText([this, &utf8](char* buffer, size_t capacity) {
        // The text goes with an explicit size, so it needs no terminator.
        return m_exports.searchBoxText(utf8.data(), utf8.size(), buffer, capacity);
    });
}

int32_t CModule::FindEveryPage(const std::string& searchText, std::vector<std::string>* addresses) {
    return m_exports.findEveryPage(searchText.c_str(), &AppendLine, addresses);
}

int32_t CModule::FindRanked(const RankedQuery& query, std::vector<RankedResult>* results) {
    // The strings are borrowed through c_str and stay valid only for the call; remember crosses as
    // 0 or 1.
    const PathmereRankedQuery stretch{query.offset, query.limit, query.site.c_str(),
                                      query.since,  query.until, query.remember ? 1 : 0};
    return m_exports.findRanked(
        query.text.c_str(), &stretch,
        [](void* context, const PathmereRankedPage* page) {
            // Each page the module reports becomes one RankedResult, appended in the order the
            // module calls back.
            static_cast<std::vector<RankedResult>*>(context)->push_back(
                {page->address, page->title, page->captured, page->score});
        },
        results);
}

std::vector<std::string> CModule::DamagedRecords() {
    std::vector<std::string> lines;
    // The export's return value is not used; the lines are the whole result.
    m_exports.listDamagedRecords(&AppendLine, &lines);
    return lines;
}

std::vector<std::string> CModule::DropDamagedRecords(const std::string& identities) {
    std::vector<std::string> lines;
    m_exports.dropDamagedRecords(identities.c_str(), &AppendLine, &lines);
    return lines;
}

std::string ResultCodeText(HRESULT hr) {
    char text[16];
    // The cast makes a negative HRESULT print as eight hex digits; "0x" plus 8 digits plus the
    // terminator fits the 16 bytes.
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
    return text;
}
