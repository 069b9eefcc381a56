// Writing and removing the native-messaging host manifests.
#include "host/native_messaging_manifest.h"

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "host/extension_identity.h"
#include "platform/atomic_file.h"
#include "platform/child_process.h"
#include "platform/file_seam.h"

namespace {

HRESULT HresultFromErrno(int error) {
    if (error == 0) return S_OK;
    return static_cast<HRESULT>(0x80070000u | (static_cast<uint32_t>(error) & 0xFFFFu));
}

std::string ConfigFolder(const std::string& home) {
    const std::string xdg = EnvironmentValue("XDG_CONFIG_HOME");
    if (!xdg.empty() && xdg.front() == '/') return xdg;
    return home + "/.config";
}

}  // namespace

std::vector<ManifestPlace> NativeHostManifestPlaces() {
    const std::string home = HomeFolder();
    if (home.empty()) return {};
    const std::string config = ConfigFolder(home);
    const std::string file = std::string("/") + kNativeHostName + ".json";
    std::vector<ManifestPlace> places = {
        {"chromium", ManifestKind::kChromium, config + "/chromium/NativeMessagingHosts", ""},
        {"google-chrome", ManifestKind::kChromium, config + "/google-chrome/NativeMessagingHosts",
         ""},
        {"firefox", ManifestKind::kFirefox, home + "/.mozilla/native-messaging-hosts", ""},
    };
    for (ManifestPlace& place : places) place.file = place.folder + file;
    return places;
}

std::string JsonEscape(std::string_view text) {
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (byte < 0x20 || byte == 0x7F) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
                    out += escaped;
                } else {
                    out.push_back(c);
                }
        }
    }
    return out;
}

std::string NativeHostManifestJson(const std::string& hostPath, ManifestKind kind) {
    std::string json = "{\n";
    json += "  \"name\": \"" + JsonEscape(kNativeHostName) + "\",\n";
    json += "  \"description\": \"" + JsonEscape(kNativeHostDescription) + "\",\n";
    json += "  \"path\": \"" + JsonEscape(hostPath) + "\",\n";
    json += "  \"type\": \"stdio\",\n";
    if (kind == ManifestKind::kFirefox) {
        json += "  \"allowed_extensions\": [\"" + JsonEscape(kFirefoxExtensionId) + "\"]\n";
    } else {
        json += "  \"allowed_origins\": [\"chrome-extension://" + JsonEscape(kChromiumExtensionId) +
                "/\"]\n";
    }
    json += "}\n";
    return json;
}

HRESULT WriteNativeHostManifests(const std::string& moduleFolder) {
    const std::vector<ManifestPlace> places = NativeHostManifestPlaces();
    if (places.empty()) return HresultFromErrno(ENOENT);
    const std::string hostPath = moduleFolder + "/" + kNativeHostProgram;
    HRESULT first = S_OK;
    for (const ManifestPlace& place : places) {
        int error = MakeFolders(place.folder, 0700);
        if (error == 0) {
            // A temporary name of this process's own, so writers never share one.
            const std::string temp =
                place.file + ".tmp-" + std::to_string(platform::CurrentProcessId());
            error =
                ReplaceFileContents(place.file, temp, NativeHostManifestJson(hostPath, place.kind));
        }
        if (error != 0 && first == S_OK) first = HresultFromErrno(error);
    }
    return first;
}

HRESULT RemoveNativeHostManifests() {
    HRESULT first = S_OK;
    for (const ManifestPlace& place : NativeHostManifestPlaces()) {
        const int error = platform::FileSystem().Remove(place.file);
        if (error != 0 && error != ENOENT && first == S_OK) first = HresultFromErrno(error);
    }
    return first;
}
