// The native-messaging host manifests: how the browsers on Linux find
// pathmere-host. Registering writes one manifest "com.pathmere.host.json" per
// browser into the user's own manifest folders:
//
//   Chromium  $XDG_CONFIG_HOME/chromium/NativeMessagingHosts/
//   Chrome    $XDG_CONFIG_HOME/google-chrome/NativeMessagingHosts/
//   Firefox   $HOME/.mozilla/native-messaging-hosts/
//
// ($XDG_CONFIG_HOME when set to an absolute path, else $HOME/.config.) Each
// names the program pathmere-host beside the module and allows only
// Pathmere's own extension (host/extension_identity.h). Unregistering removes
// the manifests and leaves the folders. The places are worked out from the
// environment at every call. Safe for concurrent use.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/com/com_base.h"

enum class ManifestKind { kChromium, kFirefox };

struct ManifestPlace {
    const char* browser;  // "chromium", "google-chrome", "firefox"
    ManifestKind kind;
    std::string folder;  // without a trailing "/"
    std::string file;    // folder + "/com.pathmere.host.json"
};

// The three places; empty when no home folder is known.
std::vector<ManifestPlace> NativeHostManifestPlaces();

// The manifest text for a host program at hostPath.
std::string NativeHostManifestJson(const std::string& hostPath, ManifestKind kind);

// text as the inside of a JSON string: quote, backslash and control
// characters escaped; other bytes (UTF-8) kept.
std::string JsonEscape(std::string_view text);

// Writes the manifests (creating missing folders, mode 0700) naming
// moduleFolder + "/pathmere-host". S_OK, or the failure of the first
// manifest that could not be written (the others are still written).
HRESULT WriteNativeHostManifests(const std::string& moduleFolder);
// Removes the manifests; one that is not there is no failure.
HRESULT RemoveNativeHostManifests();
