// The generic side of IDispatch::Invoke for a dual interface described by a
// compiled-in InterfaceDesc: checks the call against the method's
// description, takes out the [in] arguments (as 32-bit integers or BSTRs,
// converting between the two where the value allows), lets the object run
// the method, and hands the [out, retval] value to the caller's VARIANT.
// The object supplies only a switch over its dispatch identifiers:
//
//   return DispatchInvoke(desc, id, riid, flags, params, result, argError,
//       [&](DISPID id, CDispatchArgs& args) -> HRESULT {
//           switch (id) {
//               case 13: return get_search_cache_term(args.InLong(0), args.RetvalBstr());
//               ...
//           }
//           return DISP_E_MEMBERNOTFOUND;
//       });
//
// Called on the thread that calls Invoke; keeps no state between calls.
#pragma once

#include <functional>

#include "platform/com/dispatch.h"
#include "platform/com/type_description.h"

// The arguments of one call, by parameter position, and the slot for its
// [out, retval] value. Strings here are owned by the call: an [in] BSTR is
// borrowed from the caller or converted for the call, and freed with it.
class CDispatchArgs {
  public:
    CDispatchArgs() = default;
    ~CDispatchArgs();
    CDispatchArgs(const CDispatchArgs&) = delete;
    CDispatchArgs& operator=(const CDispatchArgs&) = delete;

    // The [in] long at parameter position index (0 if it is not one).
    int32_t InLong(uint32_t index) const;
    // The [in] BSTR at parameter position index; valid during the call only.
    // May be null, which stands for the empty string.
    BSTR InBstr(uint32_t index) const;
    // Where the method stores its [out, retval] value. A BSTR stored here is
    // owned by the call from then on and passes to the caller's VARIANT.
    int32_t* RetvalLong() { return &m_retvalLong; }
    BSTR* RetvalBstr() { return &m_retvalBstr; }

  private:
    friend class CDispatchCall;
    int32_t m_longs[kMaxMethodParams] = {};
    BSTR m_bstrs[kMaxMethodParams] = {};
    bool m_ownsBstr[kMaxMethodParams] = {};
    int32_t m_retvalLong = 0;
    BSTR m_retvalBstr = nullptr;
};

using DispatchMethodCall = std::function<HRESULT(DISPID id, CDispatchArgs& args)>;

// Calls method id of iface. Results:
//   DISP_E_UNKNOWNINTERFACE  riid is not IID_NULL
//   DISP_E_MEMBERNOTFOUND    no such method, or not called as a method
//                            (DISPATCH_METHOD, possibly with PROPERTYGET)
//   DISP_E_NONAMEDARGS       named arguments given
//   DISP_E_BADPARAMCOUNT     not exactly one argument per [in] parameter
//   DISP_E_TYPEMISMATCH      an argument that is no integer / no string, or
//                            text that is no integer for a long parameter
//   DISP_E_OVERFLOW          a number out of the 32-bit range
//   DISP_E_PARAMNOTOPTIONAL  an argument marked missing
//   otherwise what call returns.
// For a refused argument, *argError (if given) is its index in rgvarg. On
// success result (if given) is initialised and receives the [out, retval]
// value (VT_I4 or VT_BSTR; VT_EMPTY for a method without one); on failure it
// is left untouched.
HRESULT DispatchInvoke(const InterfaceDesc& iface, DISPID id, REFIID riid, uint16_t flags,
                       const DISPPARAMS* params, VARIANT* result, uint32_t* argError,
                       const DispatchMethodCall& call);

// IDispatch::GetIDsOfNames from a type description: riid must be IID_NULL.
HRESULT DispatchGetIDsOfNames(ITypeInfo& typeInfo, REFIID riid, OLECHAR** names, uint32_t count,
                              DISPID* ids);
