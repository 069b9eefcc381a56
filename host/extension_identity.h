// Who Pathmere's browser extension is: the only extension that the
// native-messaging host manifests allow to start pathmere-host, and so the
// only caller that reaches the toolbar commands and Kiv. One place for the
// identities; the extension's manifest must match them.
#pragma once

// The name under which the browsers find the host manifest
// ("<name>.json" in their NativeMessagingHosts folders).
constexpr char kNativeHostName[] = "com.pathmere.host";
// The program the manifests name; it lies beside the module.
constexpr char kNativeHostProgram[] = "pathmere-host";
constexpr char kNativeHostDescription[] = "Pathmere browsing-history search";

// Chromium and Chrome: the extension id, fixed by the public key that the
// extension's manifest.json carries as "key" (the id is the first 32
// hexadecimal digits of the key's SHA-256, written with the letters a..p).
constexpr char kChromiumExtensionId[] = "jjcnjllcpfldmhjboiiccloldkbnfjea";
constexpr char kChromiumExtensionPublicKey[] =
    "MIIBIjANBgkqhkiG9w0BAQEFAAOCAQ8AMIIBCgKCAQEA1UdUoCuOKQS1xtj00A136IKkIGaNAroVq6dosoFHBjlM"
    "XywlMES573HRnZqIAR8+B9e0UXIFkOK2CUgIVLm0aDEW/zFvGGkMFot4t1WodTG+a4eiWIaWKGHOkC+0T1ZgQEiR"
    "NxUJEgG1qFpiU7iFJwin3J1b02tfirEQJ00+rRuHQNg8PDmAtQsx+PJFMaVyljuTryH2r3wjZwPWavFWzOnkS32g"
    "xF+IDmrkM7Uef3UklyiMPKyrh/ML+u9mmMCq10iCrrDl365FjwaNTXcgYV+EYhAPasdItXbserTOaacGhdoxg0sG"
    "4Gh4Kt9QsU7kaBQIxj9P6pY6A4tZf3GfeQIDAQAB";

// Firefox: the id from browser_specific_settings.gecko.id.
constexpr char kFirefoxExtensionId[] = "pathmere@veltrane";
