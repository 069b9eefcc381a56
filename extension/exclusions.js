// The list of addresses and sites that Pathmere never captures, kept by the
// extension (api.storage.local, key "excluded") and edited on the status
// page. An entry with "://" excludes every address that begins with it; any
// other entry is a site name that excludes that host and its subdomains.
'use strict';

const kExcludedKey = 'excluded';

async function loadExclusions() {
  const stored = await api.storage.local.get(kExcludedKey);
  return Array.isArray(stored[kExcludedKey]) ? stored[kExcludedKey] : [];
}

// Keeps the non-empty, trimmed lines of text, lower case for site names.
async function saveExclusions(text) {
  const entries = String(text).split('\n').map((line) => line.trim()).filter(Boolean)
    .map((entry) => (entry.includes('://') ? entry : entry.toLowerCase()));
  await api.storage.local.set({ [kExcludedKey]: entries });
  return entries;
}

function isExcludedBy(entries, address) {
  let host = '';
  try {
    host = new URL(address).hostname.toLowerCase();
  } catch (_) {
    return false;
  }
  return entries.some((entry) => entry.includes('://')
    ? address.startsWith(entry)
    : host === entry || host.endsWith('.' + entry));
}

async function isExcluded(address) {
  return isExcludedBy(await loadExclusions(), address);
}
