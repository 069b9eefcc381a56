// Trove: the COM class through which the browser uses Pathmere, in two roles
// decided by what its site offers. As browser helper object (site: the
// browser) it connects to the browser's events and captures every completed
// page (DocumentComplete, dispatch identifier 259). As toolbar band (site:
// the band site) it creates the band window with the toolbar and the search
// edit box, reports focus changes to the site, and gives the toolbar the
// browser to navigate.
//
// Interfaces, in the order of its interface map: ITrove (dual, no methods of
// its own; its IDispatch side serves the browser's events), IOleWindow,
// IInputObject, IDockingWindow, IObjectWithSite, IDeskBand, IDispatch.
// IOleWindow, IDockingWindow and IDeskBand are one interface pointer, as are
// ITrove and IDispatch. A Trove can be aggregated: created with an outer
// object, its interfaces delegate IUnknown to the outer one and the creator
// receives the inner, non-delegating IUnknown.
//
// Every live Trove counts in the module lock count. All methods run on the
// browser's user-interface thread of the window the object belongs to.
#pragma once

#include <atomic>
#include <cstdint>

#include "browser/band_interfaces.h"
#include "browser/band_window.h"
#include "browser/page_capture.h"
#include "platform/com/dispatch.h"
#include "platform/com/interface_ptr.h"
#include "platform/com/object_with_site.h"

class ITrove : public IDispatch {
  protected:
    ~ITrove() = default;
};

// The band's title and sizes (GetBandInfo).
constexpr char16_t kBandTitle[] = u"Pathmere?";
constexpr LONG kBandMinWidth = 250;
constexpr LONG kBandMinHeight = 20;

class Trove final : public ITrove,
                    public IDeskBand,
                    public IObjectWithSite,
                    public IInputObject,
                    private ISearchFocusOwner {
  public:
    // Creates a Trove and asks it for riid. With outer, the object is
    // aggregated and riid must be IID_IUnknown (CLASS_E_NOAGGREGATION
    // otherwise); *object then receives the inner IUnknown. E_POINTER for a
    // null object, E_OUTOFMEMORY when it cannot be made.
    static HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object);

    // IUnknown, delegating to the controlling unknown.
    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;

    // IOleWindow: the toolbar window.
    HRESULT GetWindow(HWND* window) override;
    HRESULT ContextSensitiveHelp(BOOL enterMode) override;
    // IDockingWindow.
    HRESULT ShowDW(BOOL show) override;
    HRESULT CloseDW(DWORD reserved) override;
    HRESULT ResizeBorderDW(const RECT* border, IUnknown* site, BOOL reserved) override;
    // IDeskBand.
    HRESULT GetBandInfo(DWORD bandId, DWORD viewMode, DESKBANDINFO* info) override;

    // IObjectWithSite.
    HRESULT SetSite(IUnknown* site) override;
    HRESULT GetSite(REFIID riid, void** site) override;

    // IInputObject.
    HRESULT UIActivateIO(BOOL activate, MSG* message) override;
    HRESULT HasFocusIO() override;
    HRESULT TranslateAcceleratorIO(MSG* message) override;

    // IDispatch (ITrove): type information from the type library; Invoke is
    // the browser's event handler.
    HRESULT GetTypeInfoCount(uint32_t* count) override;
    HRESULT GetTypeInfo(uint32_t index, LCID lcid, ITypeInfo** info) override;
    HRESULT GetIDsOfNames(REFIID riid, OLECHAR** names, uint32_t count, LCID lcid,
                          DISPID* ids) override;
    HRESULT Invoke(DISPID id, REFIID riid, LCID lcid, uint16_t flags, DISPPARAMS* params,
                   VARIANT* result, EXCEPINFO* exception, uint32_t* argError) override;

    // Tells the focus site that the band gained or gave up the keyboard focus.
    void NotifyFocus(bool hasFocus) override;

    // State, for hosts and tests.
    CBandWindow& Band() { return m_band; }
    HWND HostWindow() const { return m_hostWindow; }
    uint32_t AdviseCookie() const { return m_adviseCookie; }
    bool HasFocusSite() const { return static_cast<bool>(m_focusSite); }

  private:
    // The non-delegating IUnknown: the object's identity and lifetime.
    class CInnerUnknown : public IUnknown {
      public:
        explicit CInnerUnknown(Trove& owner) : m_owner(owner) {}
        HRESULT QueryInterface(REFIID riid, void** object) override;
        ULONG AddRef() override;
        ULONG Release() override;

      private:
        Trove& m_owner;
    };

    explicit Trove(IUnknown* outer);
    ~Trove();
    Trove(const Trove&) = delete;
    Trove& operator=(const Trove&) = delete;

    // Connects the object's IDispatch to the browser's events; false when
    // the browser offers no event connection or refuses the sink.
    bool ConnectEvents();
    // Disconnects with the cookie; nothing without a browser or a cookie.
    void DisconnectEvents();

    CInnerUnknown m_inner;
    IUnknown* m_outer;  // the controlling unknown: the outer object, or m_inner
    std::atomic<ULONG> m_references{0};

    CPageCapture m_capture;  // the all-ones mask and the current job
    HWND m_hostWindow = nullptr;
    CBandWindow m_band;
    CInterfacePtr<IInputObjectSite> m_focusSite;
    CInterfacePtr<IWebBrowser2> m_browser;  // set at most once
    uint32_t m_adviseCookie = 0;
};
