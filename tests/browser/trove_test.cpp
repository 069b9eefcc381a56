// Trove: its interfaces and aggregation, SetSite in the toolbar and helper
// roles, the band and input-object methods, and the event handler.
#include "browser/trove.h"

#include <gtest/gtest.h>

#include "browser/band_test_support.h"
#include "platform/com/class_factory.h"
#include "platform/com/interface_ptr.h"
#include "platform/com/object_safety.h"
#include "services/identifiers.h"
#include "services/module_lock.h"
#include "services/statistics.h"
#include "support/fake_band_site.h"

namespace {

// Creates a plain Trove and hands out its interfaces.
CInterfacePtr<IUnknown> NewTrove() {
    // The out pointer starts as null, so a creation that fails without writing it leaves the
    // wrapper holding null rather than an indeterminate value.
    void* object = nullptr;
    EXPECT_EQ(Trove::CreateInstance(nullptr, IID_IUnknown, &object), S_OK);
    return CInterfacePtr<IUnknown>(static_cast<IUnknown*>(object));
}

// Asks for the interface through QueryFor and records a non-fatal failure when it is refused. The
// test then goes on with an empty pointer instead of stopping.
template <class T>
CInterfacePtr<T> As(IUnknown* object, REFIID iid) {
    CInterfacePtr<T> p = QueryFor<T>(object, iid);
    EXPECT_TRUE(p) << "interface not offered";
    return p;
}

// The Trove behind a plain object (for its state).
Trove* TroveOf(IUnknown* object) {
    // Reaches the Trove through its IDeskBand base, and static_cast adjusts the pointer to the
    // whole object. The local reference ends at return, so the raw pointer is only good while the
    // caller keeps the object alive through another reference.
    CInterfacePtr<IDeskBand> band = QueryFor<IDeskBand>(object, IID_IDeskBand);
    return static_cast<Trove*>(band.Get());
}

// FindWindowEx with a parent walks that parent's direct children only, each call starting after
// the previous child. A null class name matches children of any class, so it counts them all.
int CountChildren(HWND parent, const char* className) {
    int count = 0;
    for (HWND child = FindWindowEx(parent, nullptr, className, nullptr); child != nullptr;
         child = FindWindowEx(parent, child, className, nullptr)) {
        ++count;
    }
    return count;
}

class TroveTest : public BandTest {};

TEST_F(TroveTest, OffersItsInterfacesWithOneIdentity) {
    // The test compares against a snapshot rather than zero, so objects made elsewhere in the
    // process do not change the result.
    const int32_t locks = ModuleLockCount();
    CInterfacePtr<IUnknown> trove = NewTrove();
    EXPECT_EQ(ModuleLockCount(), locks + 1) << "a live object counts in the module lock";

    CInterfacePtr<IDeskBand> band = As<IDeskBand>(trove.Get(), IID_IDeskBand);
    // IDeskBand derives from IDockingWindow, which derives from IOleWindow, so asking for either
    // base must give the very pointer of the IDeskBand interface.
    for (const IID* iid : {&IID_IOleWindow, &IID_IDockingWindow}) {
        CInterfacePtr<IUnknown> same = As<IUnknown>(trove.Get(), *iid);
        EXPECT_EQ(same.Get(), static_cast<IUnknown*>(band.Get()))
            << "one pointer for the band bases";
    }
    CInterfacePtr<ITrove> dual = As<ITrove>(trove.Get(), IID_ITrove);
    CInterfacePtr<IDispatch> dispatch = As<IDispatch>(trove.Get(), IID_IDispatch);
    // ITrove is a dual interface derived from IDispatch, so its pointer and the IDispatch pointer
    // are expected to be the same.
    EXPECT_EQ(static_cast<IDispatch*>(dual.Get()), dispatch.Get());
    CInterfacePtr<IObjectWithSite> withSite = As<IObjectWithSite>(trove.Get(), IID_IObjectWithSite);
    CInterfacePtr<IInputObject> input = As<IInputObject>(trove.Get(), IID_IInputObject);

    // COM's identity rule: IUnknown asked for from any of the object's interfaces must return one
    // and the same pointer, the one creation handed out.
    for (IUnknown* from :
         {static_cast<IUnknown*>(band.Get()), static_cast<IUnknown*>(dispatch.Get()),
          static_cast<IUnknown*>(withSite.Get()), static_cast<IUnknown*>(input.Get())}) {
        EXPECT_EQ(As<IUnknown>(from, IID_IUnknown).Get(), trove.Get()) << "identity";
    }
    // Nothing else: not the interfaces of the browser, its documents and the
    // band site (each with an identifier of its own, so a Trove is never
    // taken for its own site), nor Kiv's.
    const IID* refused[] = {&IID_IClassFactory,       &IID_IWebBrowser2,
                            &IID_IHTMLDocument2,      &IID_IHTMLElement,
                            &IID_IInputObjectSite,    &IID_IOleCommandTarget,
                            &IID_IServiceProvider,    &IID_IBrowserEventConnection,
                            &DIID_DWebBrowserEvents2, &IID_IKiv,
                            &IID_IObjectSafety,       &IID_ISearchResult};
    for (const IID* iid : refused) {
        // The out pointer is preset to a non-null value so the test can see that a refusal writes
        // null into it.
        void* none = reinterpret_cast<void*>(1);
        EXPECT_EQ(trove->QueryInterface(*iid, &none), E_NOINTERFACE);
        EXPECT_EQ(none, nullptr);
    }
    // A null out pointer is rejected with E_POINTER rather than written through.
    EXPECT_EQ(trove->QueryInterface(IID_IUnknown, nullptr), E_POINTER);

    // Every reference is given back, the creating one last; only then may the object go.
    band.Reset();
    dual.Reset();
    dispatch.Reset();
    withSite.Reset();
    input.Reset();
    trove.Reset();
    // The lock count falling back to the snapshot shows the object was destroyed, not merely left
    // unreferenced.
    EXPECT_EQ(ModuleLockCount(), locks) << "the last release destroys the object";
}

TEST_F(TroveTest, AggregatedTroveDelegatesToItsOuterObject) {
    const int32_t locks = ModuleLockCount();
    CFakeOuter outer;
    // The out pointer is preset to a non-null value to show that the refused creation clears it.
    void* object = reinterpret_cast<void*>(1);
    // Under aggregation the outer object may only ask for IUnknown. Any other interface is refused
    // with CLASS_E_NOAGGREGATION, and no object is left behind, so the lock count is unchanged.
    EXPECT_EQ(Trove::CreateInstance(&outer, IID_IDeskBand, &object), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(ModuleLockCount(), locks);

    ASSERT_EQ(Trove::CreateInstance(&outer, IID_IUnknown, &object), S_OK);
    // The fake outer object keeps the inner unknown so that its own QueryInterface can forward
    // requests for the Trove's interfaces to it.
    outer.m_inner = static_cast<IUnknown*>(object);
    EXPECT_EQ(ModuleLockCount(), locks + 1);
    {
        CInterfacePtr<IDeskBand> band = QueryFor<IDeskBand>(&outer, IID_IDeskBand);
        ASSERT_TRUE(band);
        // The IDeskBand reached through the outer object counts its reference on the outer object,
        // so holding it shows as one reference held there.
        EXPECT_EQ(outer.Held(), 1)
            << "references on the inner interfaces count on the outer object";
        CInterfacePtr<IUnknown> identity = As<IUnknown>(band.Get(), IID_IUnknown);
        EXPECT_EQ(identity.Get(), static_cast<IUnknown*>(&outer))
            << "IUnknown is the outer object's";
        CInterfacePtr<IInputObject> input = As<IInputObject>(band.Get(), IID_IInputObject);
        EXPECT_TRUE(input);
    }
    // Once the scope ends, the band, identity and input references have all been returned to the
    // outer object's count.
    EXPECT_EQ(outer.Held(), 0);
    // Only the inner unknown's own reference is left, so releasing it destroys the Trove and the
    // lock count returns to the snapshot.
    outer.m_inner->Release();
    EXPECT_EQ(ModuleLockCount(), locks) << "releasing the inner unknown destroys the object";
}

TEST_F(TroveTest, BandInformationFillsWhatTheHostAsksFor) {
    CInterfacePtr<IUnknown> trove = NewTrove();
    CInterfacePtr<IDeskBand> band = As<IDeskBand>(trove.Get(), IID_IDeskBand);

    DESKBANDINFO info{};
    // 127 sets the seven low mask bits; the reply of 63 is 127 with bit 64 cleared, the bit the
    // message calls background.
    info.dwMask = 127;
    // A background colour is planted so the test can see it was not overwritten.
    info.crBkgnd = 0x123456;
    // A band identifier of 7 and a view mode of 0 are passed; the fields read back below are what
    // GetBandInfo wrote for them.
    ASSERT_EQ(band->GetBandInfo(7, 0, &info), S_OK);
    EXPECT_EQ(info.dwMask, 63u) << "the background bit is removed";
    EXPECT_EQ(info.ptMinSize.x, 250);
    EXPECT_EQ(info.ptMinSize.y, 20);
    EXPECT_EQ(info.ptMaxSize.x, 0);
    EXPECT_EQ(info.ptMaxSize.y, -1);
    EXPECT_EQ(info.ptIntegral.x, 1);
    EXPECT_EQ(info.ptIntegral.y, 1);
    EXPECT_EQ(info.ptActual.x, 250);
    EXPECT_EQ(info.ptActual.y, 20);
    EXPECT_EQ(std::u16string(info.wszTitle), u"Pathmere?");
    EXPECT_EQ(info.dwModeFlags, DBIMF_VARIABLEHEIGHT);
    EXPECT_EQ(info.crBkgnd, 0x123456u) << "the host keeps its own background";

    DESKBANDINFO untouched{};
    // Only the title bit is set, so the minimum size keeps its planted -5 and the mode flags stay
    // zero.
    untouched.dwMask = DBIM_TITLE;
    untouched.ptMinSize = {-5, -5};
    ASSERT_EQ(band->GetBandInfo(0, 0, &untouched), S_OK);
    EXPECT_EQ(untouched.ptMinSize.x, -5) << "only the fields asked for are filled";
    EXPECT_EQ(untouched.dwModeFlags, 0u);
    // A null info pointer is accepted and still answered with S_OK.
    EXPECT_EQ(band->GetBandInfo(0, 0, nullptr), S_OK);
}

TEST_F(TroveTest, ToolbarRoleCreatesTheWindowsAndGivesTheToolbarItsBrowser) {
    CFakeBrowser browser;
    // The fake band site is built over the fixture's host window and can hand out the fake
    // browser.
    CFakeBandSite site(m_host, &browser);
    CInterfacePtr<IUnknown> trove = NewTrove();
    CInterfacePtr<IObjectWithSite> withSite = As<IObjectWithSite>(trove.Get(), IID_IObjectWithSite);
    ASSERT_EQ(withSite->SetSite(static_cast<IOleWindow*>(&site)), S_OK);

    Trove* t = TroveOf(trove.Get());
    // The band takes the site's window as its host, and its own band window is created as a child
    // of that host.
    EXPECT_EQ(t->HostWindow(), m_host);
    EXPECT_EQ(GetParent(t->Band().Window()), m_host);
    HWND toolbar = nullptr;
    CInterfacePtr<IOleWindow> window = As<IOleWindow>(trove.Get(), IID_IOleWindow);
    // A null out pointer gives E_INVALIDARG before any window is looked up.
    EXPECT_EQ(window->GetWindow(nullptr), E_INVALIDARG);
    ASSERT_EQ(window->GetWindow(&toolbar), S_OK);
    EXPECT_EQ(toolbar, t->Band().Toolbar().Window()) << "the toolbar window, not the band window";
    EXPECT_EQ(t->Band().Toolbar().Browser(), static_cast<IWebBrowser2*>(&browser));
    // Here the browser is only reachable through the band site, and the site itself is no browser,
    // so no event connection is made and the cookie stays 0.
    EXPECT_EQ(t->AdviseCookie(), 0u) << "a band site that is no browser gets no event connection";
    // Of the site, the Trove keeps exactly one reference, the one on its focus site.
    EXPECT_EQ(site.Held(), 1) << "the focus site is held";

    // GetSite asks the focus site.
    void* answer = nullptr;
    // GetSite forwards the request to the held focus site. The answer carries a reference, which
    // the test gives back.
    EXPECT_EQ(withSite->GetSite(IID_IOleWindow, &answer), S_OK);
    EXPECT_EQ(answer, static_cast<IOleWindow*>(&site));
    static_cast<IUnknown*>(answer)->Release();

    // Leaving the site: focus site and browser go, the windows stay.
    ASSERT_EQ(withSite->SetSite(nullptr), S_OK);
    // Leaving the site gives back the focus site and the browser and clears the toolbar's browser,
    // but the windows stay.
    EXPECT_EQ(site.Held(), 0);
    EXPECT_EQ(browser.Held(), 0);
    EXPECT_EQ(t->Band().Toolbar().Browser(), nullptr);
    EXPECT_TRUE(IsWindow(toolbar));
    answer = reinterpret_cast<void*>(1);
    // With no site held, GetSite fails and writes null into the preset out pointer.
    EXPECT_EQ(withSite->GetSite(IID_IOleWindow, &answer), E_FAIL);
    EXPECT_EQ(answer, nullptr);

    withSite.Reset();
    window.Reset();
    trove.Reset();
    // Only the last release of the object destroys its windows.
    EXPECT_FALSE(IsWindow(toolbar)) << "the last release destroys the windows";
}

TEST_F(TroveTest, SiteFailuresAreReportedAfterTheStepsBeforeThem) {
    // Each case turns off one of the interfaces the site offers, then records the result of
    // SetSite and which steps had already happened. In "no focus site" the windows exist but the
    // result is E_FAIL, which shows window creation runs first. The last two cases still succeed,
    // only without a toolbar browser.
    struct Case {
        const char* name;
        bool offersWindow;
        bool offersFocusSite;
        bool offersCommandTarget;
        bool offersServices;
        HRESULT result;
        bool windows;
        bool toolbarBrowser;
    } cases[] = {
        {"no host window", false, true, true, true, E_FAIL, false, false},
        {"no focus site", true, false, true, true, E_FAIL, true, false},
        {"no command target", true, true, false, true, S_OK, true, false},
        {"no service provider", true, true, true, false, S_OK, true, false},
    };
    for (const Case& c : cases) {
        CFakeBrowser browser;
        CFakeBandSite site(m_host, &browser);
        site.m_offersWindow = c.offersWindow;
        site.m_offersFocusSite = c.offersFocusSite;
        site.m_offersCommandTarget = c.offersCommandTarget;
        site.m_offersServices = c.offersServices;
        CInterfacePtr<IUnknown> trove = NewTrove();
        CInterfacePtr<IObjectWithSite> withSite =
            As<IObjectWithSite>(trove.Get(), IID_IObjectWithSite);
        EXPECT_EQ(withSite->SetSite(static_cast<IOleWindow*>(&site)), c.result) << c.name;
        Trove* t = TroveOf(trove.Get());
        EXPECT_EQ(t->Band().Toolbar().HasWindow(), c.windows) << c.name;
        EXPECT_EQ(t->Band().Toolbar().Browser() != nullptr, c.toolbarBrowser) << c.name;
        withSite.Reset();
        trove.Reset();
        // Even on the failing paths, every reference taken on the site and the browser is given
        // back once the object is gone.
        EXPECT_EQ(site.Held(), 0) << c.name << ": every reference taken is given back";
        EXPECT_EQ(browser.Held(), 0) << c.name;
    }
    // With every Trove of the loop destroyed, no child window is left under the host.
    EXPECT_EQ(CountChildren(m_host, nullptr), 0);
}

// Sited again while its windows exist, the band keeps its one set of windows
// and moves it to the new host.
TEST_F(TroveTest, SecondSiteReusesTheWindows) {
    CFakeBrowser first, second;
    // The second host is 600 by 30, so the resize and layout checks below have known numbers.
    const HWND otherHost = MakeHostWindow(600, 30);
    CFakeBandSite siteA(m_host, &first);
    CFakeBandSite siteB(otherHost, &second);
    CInterfacePtr<IUnknown> trove = NewTrove();
    CInterfacePtr<IObjectWithSite> withSite = As<IObjectWithSite>(trove.Get(), IID_IObjectWithSite);
    Trove* t = TroveOf(trove.Get());

    ASSERT_EQ(withSite->SetSite(static_cast<IOleWindow*>(&siteA)), S_OK);
    const HWND band = t->Band().Window();
    const HWND toolbar = t->Band().Toolbar().Window();
    const HWND edit = t->Band().Toolbar().Edit().Window();
    // The planted text shows later that the same edit control, with its content, survives the
    // move.
    SetWindowText(edit, "kept");

    // The same site again, and then another site with another host window.
    ASSERT_EQ(withSite->SetSite(static_cast<IOleWindow*>(&siteA)), S_OK);
    // Siting again on the same site leaves a single band window under the host, not a second one.
    EXPECT_EQ(CountChildren(m_host, CBandWindow::ClassName()), 1);
    ASSERT_EQ(withSite->SetSite(static_cast<IOleWindow*>(&siteB)), S_OK);
    // After moving to the other site, all three handles are the same as before, reparented rather
    // than created again.
    EXPECT_EQ(t->Band().Window(), band);
    EXPECT_EQ(t->Band().Toolbar().Window(), toolbar);
    EXPECT_EQ(t->Band().Toolbar().Edit().Window(), edit);
    EXPECT_EQ(CountChildren(m_host, nullptr), 0) << "nothing is left under the old host";
    EXPECT_EQ(CountChildren(otherHost, nullptr), 1);
    EXPECT_EQ(GetParent(band), otherHost);
    RECT rect{};
    GetClientRect(toolbar, &rect);
    // The toolbar's client area takes the new host's 600 by 30.
    EXPECT_EQ(rect.right, 600) << "resized to the new host";
    EXPECT_EQ(rect.bottom, 30);
    RECT item{};
    SendMessage(toolbar, TB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&item));
    // The first button now starts at 600 - 72 = 528, 72 pixels from the right edge, which holds
    // only if the layout was redone for the new width.
    EXPECT_EQ(item.left, 600 - 3 * 24) << "laid out again";
    char text[16] = {};
    GetWindowText(edit, text, sizeof text);
    EXPECT_STREQ(text, "kept");

    // Moving to the second site gave back the first site's focus site and the first browser, and
    // the toolbar now uses the second browser.
    EXPECT_EQ(siteA.Held(), 0) << "the first site's focus site was given back";
    EXPECT_EQ(first.Held(), 0);
    EXPECT_EQ(t->Band().Toolbar().Browser(), static_cast<IWebBrowser2*>(&second));

    // A host window that went away took the windows with it: the next site
    // gets a fresh set.
    ASSERT_EQ(withSite->SetSite(nullptr), S_OK);
    // Destroying a window destroys its children, so the band, toolbar and edit handles die with
    // the host they were moved to.
    DestroyWindow(otherHost);
    EXPECT_FALSE(IsWindow(toolbar));
    // Sited again after its windows were lost, the band builds a fresh set under the first host.
    ASSERT_EQ(withSite->SetSite(static_cast<IOleWindow*>(&siteA)), S_OK);
    EXPECT_TRUE(t->Band().Toolbar().HasWindow());
    EXPECT_EQ(CountChildren(m_host, CBandWindow::ClassName()), 1);
    withSite->SetSite(nullptr);
}

TEST_F(TroveTest, ShowCloseAndResize) {
    // This site offers no browser, so only the window steps matter here.
    CFakeBandSite site(m_host, nullptr);
    CInterfacePtr<IUnknown> trove = NewTrove();
    CInterfacePtr<IDeskBand> band = As<IDeskBand>(trove.Get(), IID_IDeskBand);
    // Before any site there are no windows; showing is harmless.
    EXPECT_EQ(band->ShowDW(1), S_OK);
    // ShowDW before any site, with no windows yet, returned S_OK without effect.
    CInterfacePtr<IObjectWithSite> withSite = As<IObjectWithSite>(trove.Get(), IID_IObjectWithSite);
    ASSERT_EQ(withSite->SetSite(static_cast<IOleWindow*>(&site)), S_OK);
    const HWND toolbar = TroveOf(trove.Get())->Band().Toolbar().Window();

    // CloseDW only hides the toolbar, and ShowDW toggles visibility both ways.
    EXPECT_EQ(band->CloseDW(0), S_OK);
    EXPECT_FALSE(IsWindowVisible(toolbar));
    EXPECT_TRUE(IsWindow(toolbar)) << "closing destroys nothing";
    EXPECT_EQ(band->ShowDW(1), S_OK);
    EXPECT_TRUE(IsWindowVisible(toolbar));
    EXPECT_EQ(band->ShowDW(0), S_OK);
    EXPECT_FALSE(IsWindowVisible(toolbar));
    // ResizeBorderDW is not implemented, while ContextSensitiveHelp simply succeeds.
    EXPECT_EQ(band->ResizeBorderDW(nullptr, nullptr, 0), E_NOTIMPL);
    EXPECT_EQ(band->ContextSensitiveHelp(1), S_OK);
    withSite->SetSite(nullptr);
}

TEST_F(TroveTest, FocusIsTakenReportedAndGivenUpByTab) {
    CFakeBandSite site(m_host, nullptr);
    CInterfacePtr<IUnknown> trove = NewTrove();
    CInterfacePtr<IObjectWithSite> withSite = As<IObjectWithSite>(trove.Get(), IID_IObjectWithSite);
    ASSERT_EQ(withSite->SetSite(static_cast<IOleWindow*>(&site)), S_OK);
    CInterfacePtr<IInputObject> input = As<IInputObject>(trove.Get(), IID_IInputObject);
    const HWND edit = TroveOf(trove.Get())->Band().Toolbar().Edit().Window();

    // Before activation the edit does not have focus, so HasFocusIO answers S_FALSE.
    EXPECT_EQ(input->HasFocusIO(), S_FALSE);
    // Deactivating when not active moves no focus and sends no report to the site.
    EXPECT_EQ(input->UIActivateIO(0, nullptr), S_OK);
    EXPECT_EQ(GetFocus(), nullptr) << "deactivating takes nothing";
    // Activating focuses the edit and reports the gain once to the site's focus list.
    EXPECT_EQ(input->UIActivateIO(1, nullptr), S_OK);
    EXPECT_EQ(GetFocus(), edit);
    EXPECT_EQ(input->HasFocusIO(), S_OK);
    EXPECT_EQ(site.m_focusReports, std::vector<bool>{true});
    // The report names the object by its identity IUnknown, the same pointer creation handed out.
    EXPECT_EQ(site.m_focusObject, trove.Get()) << "the object reports with its IUnknown";

    // A Tab key-down on the edit is not consumed, so the answer is S_FALSE. Focus is given up, and
    // the site hears a loss after the gain.
    MSG tab = KeyDown(edit, VK_TAB);
    EXPECT_EQ(input->TranslateAcceleratorIO(&tab), S_FALSE);
    EXPECT_EQ(site.m_focusReports, (std::vector<bool>{true, false}));

    // HasFocusIO reflects where focus really is, so moving it to the host turns the answer to
    // S_FALSE.
    SetFocus(m_host);
    EXPECT_EQ(input->HasFocusIO(), S_FALSE);
    withSite->SetSite(nullptr);
}

TEST_F(TroveTest, HelperRoleConnectsToTheBrowsersEventsEvenWhenTheWindowStepFails) {
    CFakeBrowser browser;
    CInterfacePtr<IUnknown> trove = NewTrove();
    CInterfacePtr<IObjectWithSite> withSite = As<IObjectWithSite>(trove.Get(), IID_IObjectWithSite);
    // The browser as site offers no window: SetSite fails after connecting.
    EXPECT_EQ(withSite->SetSite(static_cast<IWebBrowser2*>(&browser)), E_FAIL);
    // A browser given as the site gets the event connection first; SetSite then fails at the
    // window step because the browser offers no window.
    Trove* t = TroveOf(trove.Get());
    EXPECT_EQ(browser.m_advises, 1);
    EXPECT_NE(t->AdviseCookie(), 0u);
    EXPECT_FALSE(t->Band().HasWindow());

    // The browser is taken once only.
    EXPECT_EQ(withSite->SetSite(static_cast<IWebBrowser2*>(&browser)), E_FAIL);
    // Siting again on the same browser makes no second connection.
    EXPECT_EQ(browser.m_advises, 1);
    EXPECT_EQ(withSite->SetSite(nullptr), S_OK);
    // Leaving the site does not unadvise; the sink stays with the browser.
    EXPECT_EQ(browser.m_sinks.size(), 1u) << "leaving the site keeps the connection";

    CInterfacePtr<IDispatch> sink = As<IDispatch>(trove.Get(), IID_IDispatch);
    const int32_t captures = g_captureCount;
    // DocumentComplete without parameters is rejected with E_INVALIDARG before anything is
    // captured.
    EXPECT_EQ(sink->Invoke(DISPID_DOCUMENTCOMPLETE, IID_NULL, 0, DISPATCH_METHOD, nullptr, nullptr,
                           nullptr, nullptr),
              E_INVALIDARG);
    EXPECT_EQ(g_captureCount, captures) << "no parameters: nothing captured";
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    // An unhandled dispatch identifier with empty parameters is ignored and answered with S_OK.
    EXPECT_EQ(sink->Invoke(1234, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr),
              S_OK);
    EXPECT_EQ(g_captureCount, captures);

    // Quit fires OnQuit through the sink, which disconnects once and clears the cookie.
    browser.Quit();
    EXPECT_EQ(browser.m_unadvises, 1);
    EXPECT_EQ(t->AdviseCookie(), 0u);
    // A second OnQuit finds the cookie already 0 and does not unadvise again.
    EXPECT_EQ(
        sink->Invoke(DISPID_ONQUIT, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr),
        S_OK);
    EXPECT_EQ(browser.m_unadvises, 1) << "a second OnQuit does nothing";

    sink.Reset();
    withSite.Reset();
    trove.Reset();
    // The browser reference taken at siting is held until the object itself is destroyed.
    EXPECT_EQ(browser.Held(), 0) << "the browser is released with the object";
}

TEST_F(TroveTest, BrowserThatRefusesTheEventConnectionFailsTheSite) {
    CFakeBrowser browser;
    browser.m_offersEvents = false;
    CInterfacePtr<IUnknown> trove = NewTrove();
    CInterfacePtr<IObjectWithSite> withSite = As<IObjectWithSite>(trove.Get(), IID_IObjectWithSite);
    // When the browser refuses the event connection, SetSite fails, no cookie is kept, and the
    // browser is still given back with the object.
    EXPECT_EQ(withSite->SetSite(static_cast<IWebBrowser2*>(&browser)), E_FAIL);
    EXPECT_EQ(TroveOf(trove.Get())->AdviseCookie(), 0u);
    withSite.Reset();
    trove.Reset();
    EXPECT_EQ(browser.Held(), 0);
}

TEST_F(TroveTest, DispatchSideIsServedFromTheTypeLibrary) {
    CInterfacePtr<IUnknown> trove = NewTrove();
    CInterfacePtr<IDispatch> dispatch = As<IDispatch>(trove.Get(), IID_IDispatch);
    uint32_t count = 0;
    // IDispatch is served from a type library describing ITrove. The locale 1033 is passed
    // through, and since ITrove adds no methods of its own, a name lookup finds nothing.
    ASSERT_EQ(dispatch->GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 1u);
    ITypeInfo* info = nullptr;
    ASSERT_EQ(dispatch->GetTypeInfo(0, 1033, &info), S_OK);
    GUID described{};
    EXPECT_EQ(info->GetGuid(&described), S_OK);
    EXPECT_EQ(described, IID_ITrove);
    info->Release();
    OLECHAR name[] = u"Navigate";
    OLECHAR* names[] = {name};
    DISPID id = 0;
    EXPECT_EQ(dispatch->GetIDsOfNames(IID_NULL, names, 1, 1033, &id), DISP_E_UNKNOWNNAME)
        << "ITrove has no methods of its own";
}

}  // namespace
