// The name of the store mutex, shared by every process of the user.
#include "store/process_stores.h"

#include <cstdio>

#include "services/identifiers.h"

std::string StoreMutexName() {
    const CLSID& id = CLSID_Kiv;
    char name[96];
    std::snprintf(name, sizeof name,
                  "0x%08X,0x%04X,0x%04X,{0x%02X,0x%02X,0x%02X,0x%02X,0x%02X,0x%02X,0x%02X,0x%02X",
                  id.Data1, id.Data2, id.Data3, id.Data4[0], id.Data4[1], id.Data4[2], id.Data4[3],
                  id.Data4[4], id.Data4[5], id.Data4[6], id.Data4[7]);
    return name;
}
