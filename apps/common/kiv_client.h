// CKivClient: calls the module's scripting object Kiv by method name through
// IDispatch (GetIDsOfNames, then Invoke), as the status page's script does.
// Texts cross as UTF-16 strings; the programs give and take UTF-8.
// Used on the thread that created it.
#pragma once

#include <cstdint>
#include <string>

#include "apps/common/module.h"
#include "platform/com/dispatch.h"
#include "platform/com/interface_ptr.h"

class CKivClient {
  public:
    // Creates a Kiv object of the module. False with a one-line reason.
    bool Create(CModule& module, std::string* error);

    // Each returns false with a one-line reason when the call fails.
    bool CallLong(const char* method, int32_t* result, std::string* error);
    bool CallText(const char* method, std::string* result, std::string* error);
    bool CallTextOfLong(const char* method, int32_t argument, std::string* result,
                        std::string* error);
    bool CallWithLong(const char* method, int32_t argument, std::string* error);
    bool CallWithText(const char* method, const std::string& argument, std::string* error);
    bool Call(const char* method, std::string* error);

    // Calls method with the arguments (given in call order) and leaves its
    // return value in *result (may be null; the caller clears it).
    bool Invoke(const char* method, VARIANT* arguments, uint32_t count, VARIANT* result,
                std::string* error);

  private:
    CInterfacePtr<IDispatch> m_kiv;
};
