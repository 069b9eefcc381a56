// CTableTypeInfo: ITypeInfo served from a compiled-in InterfaceDesc. The
// object's lifetime belongs to whoever made it (a module keeps one per
// interface until it is unloaded); its reference count is kept for the
// interface's sake but never frees it. Safe for concurrent use: it only
// reads constant tables.
#pragma once

#include <atomic>

#include "platform/com/dispatch.h"
#include "platform/com/type_description.h"

class CTableTypeInfo : public ITypeInfo {
  public:
    explicit CTableTypeInfo(const InterfaceDesc& description) : m_description(description) {}
    virtual ~CTableTypeInfo() = default;
    CTableTypeInfo(const CTableTypeInfo&) = delete;
    CTableTypeInfo& operator=(const CTableTypeInfo&) = delete;

    const InterfaceDesc& Description() const { return m_description; }

    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;

    HRESULT GetGuid(GUID* guid) override;
    HRESULT GetFuncCount(uint32_t* count) override;
    HRESULT GetFuncMemberId(uint32_t index, DISPID* id) override;
    HRESULT GetNames(DISPID id, BSTR* names, uint32_t maxNames, uint32_t* count) override;
    HRESULT GetIDsOfNames(OLECHAR** names, uint32_t count, DISPID* ids) override;
    HRESULT GetDocumentation(DISPID id, BSTR* name, BSTR* helpString) override;

  private:
    const InterfaceDesc& m_description;
    std::atomic<ULONG> m_references{1};
};
