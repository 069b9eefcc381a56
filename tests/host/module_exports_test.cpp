// The module's exported entry points, used as a host uses them: the built
// libpathmere.so copied to a module folder of its own and loaded with dlopen
// in a child process. Class objects, aggregation, the unload test, and the
// functions host programs drive the toolbar with.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <memory>
#include <string>

#include "browser/band_interfaces.h"
#include "host/module_test_support.h"
#include "host/runtime_context.h"
#include "platform/com/class_factory.h"
#include "platform/com/dispatch.h"
#include "platform/com/interface_ptr.h"
#include "platform/com/object_with_site.h"
#include "platform/window/edit_control.h"
#include "services/identifiers.h"
#include "store/named_mutex.h"
#include "support/fake_band_site.h"

namespace {

// Drives the module's exported entry points from a forked child that has loaded a private copy of
// the built module, as a host program would. Each scenario gets class factories through the
// ClassObject helper, creates objects from them, and reports its first failed CHILD_CHECK through
// the child's exit status. The tests cover which classes are served and how they are cached,
// aggregation, which references and locks keep canUnloadNow at S_FALSE, toolbar control through
// the window exports, and the search-box text conversion. The last pair re-runs this test program
// under a refused host name and reads the probe's exit code.
CInterfacePtr<IClassFactory> ClassObject(ModuleExports& m, REFCLSID clsid) {
    void* object = nullptr;
    // A failed lookup yields an empty pointer, so a CHILD_CHECK on the result fails the scenario
    // instead of crashing on a null factory.
    if (FAILED(m.getClassObject(clsid, IID_IClassFactory, &object))) return {};
    return CInterfacePtr<IClassFactory>(static_cast<IClassFactory*>(object));
}

using ModuleExportsTest = LoadedModuleTest;

TEST_F(ModuleExportsTest, ClassObjectsAreServedCachedAndCreateTheirObjects) {
    ExpectScenarioPasses([](ModuleExports& m) {
        CHILD_CHECK(m.moduleAccepted() == 1);
        CInterfacePtr<IClassFactory> trove = ClassObject(m, CLSID_Trove);
        CHILD_CHECK(trove);
        CInterfacePtr<IClassFactory> again = ClassObject(m, CLSID_Trove);
        // Equal raw pointers show that the second lookup returned the same factory object instead
        // of building a new one.
        CHILD_CHECK(again.Get() == trove.Get());  // made once, cached
        CInterfacePtr<IClassFactory> kiv = ClassObject(m, CLSID_Kiv);
        CHILD_CHECK(kiv && kiv.Get() != trove.Get());

        // Classes the module does not serve.
        for (const CLSID* other : {&CLSID_SearchResult, &IID_ITrove}) {
            // The non-null sentinel shows that a refusal actively writes nullptr to the out
            // pointer; a failure that left it untouched would keep the value 1.
            void* object = reinterpret_cast<void*>(1);
            CHILD_CHECK(m.getClassObject(*other, IID_IClassFactory, &object) ==
                        CLASS_E_CLASSNOTAVAILABLE);
            CHILD_CHECK(object == nullptr);
        }
        void* object = reinterpret_cast<void*>(1);
        // A served class asked for an interface other than IClassFactory gives E_NOINTERFACE and
        // also clears the out pointer.
        CHILD_CHECK(m.getClassObject(CLSID_Trove, IID_IDispatch, &object) == E_NOINTERFACE);
        CHILD_CHECK(object == nullptr);

        // CreateInstance.
        CHILD_CHECK(trove->CreateInstance(nullptr, IID_IUnknown, nullptr) == E_POINTER);
        object = reinterpret_cast<void*>(1);
        CHILD_CHECK(trove->CreateInstance(nullptr, IID_IDeskBand, &object) == S_OK);
        CInterfacePtr<IDeskBand> band(static_cast<IDeskBand*>(object));
        CHILD_CHECK(band);
        object = reinterpret_cast<void*>(1);
        // The object's interfaces do not include IClassFactory, so a valid class still yields
        // E_NOINTERFACE and a nulled pointer.
        CHILD_CHECK(trove->CreateInstance(nullptr, IID_IClassFactory, &object) == E_NOINTERFACE);
        CHILD_CHECK(object == nullptr);
        CHILD_CHECK(kiv->CreateInstance(nullptr, IID_IDispatch, &object) == S_OK);
        CInterfacePtr<IDispatch> script(static_cast<IDispatch*>(object));
        CHILD_CHECK(script);
        return 0;
    });
}

TEST_F(ModuleExportsTest, TroveCanBeAggregatedAndKivCannot) {
    ExpectScenarioPasses([](ModuleExports& m) {
        CFakeOuter outer;
        void* object = reinterpret_cast<void*>(1);
        CInterfacePtr<IClassFactory> trove = ClassObject(m, CLSID_Trove);
        CInterfacePtr<IClassFactory> kiv = ClassObject(m, CLSID_Kiv);
        // With an outer object, COM allows only IID_IUnknown to be requested, so asking for
        // IDeskBand is refused even though Trove supports aggregation.
        CHILD_CHECK(trove->CreateInstance(&outer, IID_IDeskBand, &object) == CLASS_E_NOAGGREGATION);
        CHILD_CHECK(object == nullptr);
        object = reinterpret_cast<void*>(1);
        // Kiv refuses an outer object even for IID_IUnknown, which shows that it does not
        // aggregate at all.
        CHILD_CHECK(kiv->CreateInstance(&outer, IID_IUnknown, &object) == CLASS_E_NOAGGREGATION);
        CHILD_CHECK(object == nullptr);

        // The returned inner IUnknown is stored in the fake outer object, so queries on the outer
        // can reach Trove's interfaces.
        CHILD_CHECK(trove->CreateInstance(&outer, IID_IUnknown, &object) == S_OK);
        outer.m_inner = static_cast<IUnknown*>(object);
        {
            CInterfacePtr<IInputObject> input = QueryFor<IInputObject>(&outer, IID_IInputObject);
            CHILD_CHECK(input);
            // The one reference taken for IInputObject shows up on the outer object, which shows
            // that the inner object forwards AddRef to its controlling unknown.
            CHILD_CHECK(outer.Held() == 1);  // the inner interfaces count on the outer object
            CInterfacePtr<IUnknown> identity = QueryFor<IUnknown>(input.Get(), IID_IUnknown);
            // Querying IUnknown from an inner interface must give the outer object, so the
            // aggregate has a single identity.
            CHILD_CHECK(identity.Get() == &outer);
        }
        CHILD_CHECK(outer.Held() == 0);
        trove.Reset();
        kiv.Reset();
        // Both factories are released here, yet the aggregated inner object alone still keeps the
        // module loaded.
        CHILD_CHECK(m.canUnloadNow() == S_FALSE);  // the aggregated object lives
        // The inner object's own reference is released directly, because the fake outer only
        // forwards to it and does not own it.
        outer.m_inner->Release();
        CHILD_CHECK(m.canUnloadNow() == S_OK);
        return 0;
    });
}

TEST_F(ModuleExportsTest, ModuleStaysLoadedWhileAnythingItMadeIsInUse) {
    ExpectScenarioPasses([](ModuleExports& m) {
        // The child process is fresh, so nothing the module made is alive yet.
        CHILD_CHECK(m.canUnloadNow() == S_OK);
        CInterfacePtr<IClassFactory> trove = ClassObject(m, CLSID_Trove);
        // In this module an outstanding class factory reference counts as use, unlike a bare
        // server lock, which is tested below.
        CHILD_CHECK(m.canUnloadNow() == S_FALSE);  // a client holds the class object

        // A live toolbar object.
        const HWND host = m.createHostWindow(400, 22);
        CHILD_CHECK(host != nullptr);
        CFakeBrowser browser;
        CFakeBandSite site(host, &browser);
        void* object = nullptr;
        CHILD_CHECK(trove->CreateInstance(nullptr, IID_IObjectWithSite, &object) == S_OK);
        CInterfacePtr<IObjectWithSite> toolbar(static_cast<IObjectWithSite*>(object));
        // The band-site fake is passed as IOleWindow, the site kind a toolbar gets, rather than as
        // the browser.
        CHILD_CHECK(toolbar->SetSite(static_cast<IOleWindow*>(&site)) == S_OK);
        trove.Reset();
        // With the factory gone, the sited toolbar object alone must keep the module loaded.
        CHILD_CHECK(m.canUnloadNow() == S_FALSE);
        // Clearing the site before the last release lets the toolbar drop its references to the
        // site and the browser, which the Held checks below confirm.
        CHILD_CHECK(toolbar->SetSite(nullptr) == S_OK);
        toolbar.Reset();
        CHILD_CHECK(m.canUnloadNow() == S_OK);
        CHILD_CHECK(browser.Held() == 0 && site.Held() == 0);

        // Server locks.
        trove = ClassObject(m, CLSID_Trove);
        // A server lock keeps the module loaded after every factory reference is released.
        CHILD_CHECK(trove->LockServer(1) == S_OK);
        trove.Reset();
        CHILD_CHECK(m.canUnloadNow() == S_FALSE);
        trove = ClassObject(m, CLSID_Trove);
        CHILD_CHECK(trove->LockServer(0) == S_OK);
        // Locks are counted, so a second unlock after the only lock was returned is refused rather
        // than driving the count below zero.
        CHILD_CHECK(trove->LockServer(0) == E_UNEXPECTED);  // no lock left to give back
        trove.Reset();
        CHILD_CHECK(m.canUnloadNow() == S_OK);
        m.destroyWindow(host);
        return 0;
    });
}

// Indexing workers run module code on their own threads: while one runs, the
// module must not be unloaded, even when no object is left.
TEST_F(ModuleExportsTest, ModuleStaysLoadedWhileAnIndexingWorkerRuns) {
    ExpectScenarioPasses([](ModuleExports& m) {
        CFakeBrowser browser;
        browser.AddPage("http://held.example/", "Held", "<body>waiting for the store</body>");
        {
            // This program's own handle on the store mutex (the same named
            // mutex the module opens) keeps the worker waiting.
            std::unique_ptr<CMclAutoLock> store = std::make_unique<CMclAutoLock>(g_storeMutex);
            CHILD_CHECK(store->Held());
            CInterfacePtr<IClassFactory> trove = ClassObject(m, CLSID_Trove);
            void* object = nullptr;
            CHILD_CHECK(trove->CreateInstance(nullptr, IID_IObjectWithSite, &object) == S_OK);
            CInterfacePtr<IObjectWithSite> helper(static_cast<IObjectWithSite*>(object));
            // The site is given as IWebBrowser2, the form the module treats as the browser helper
            // role that watches page loads.
            helper->SetSite(static_cast<IWebBrowser2*>(&browser));  // the helper role
            CBstr url(BstrFromUtf8("http://held.example/"));
            browser.Navigate(url.Get(), 0, nullptr, nullptr, nullptr);  // DocumentComplete
            browser.Quit();
            helper.Reset();
            trove.Reset();
            CHILD_CHECK(browser.Held() == 0);
            // The helper, the factory and every browser reference are gone, so only the indexing
            // worker that is blocked on the store mutex can be holding the module.
            CHILD_CHECK(m.canUnloadNow() == S_FALSE);
        }
        // The mutex was released when the block ended, so the worker can finish and this wait
        // returns.
        m.waitForIndexing();
        CHILD_CHECK(m.canUnloadNow() == S_OK);
        return 0;
    });
}

// A host program drives the toolbar through the exported window functions:
// it types into the edit box, runs a command and reads the search state.
TEST_F(ModuleExportsTest, HostProgramsDriveTheToolbarThroughTheExports) {
    // This is the data folder name that the module is expected to create inside its own module
    // folder.
    const std::string dataFolder = m_moduleFolder + "/data_256_17";
    ExpectScenarioPasses([&dataFolder](ModuleExports& m) {
        // The data folder export reports the folder built beside the copied module and not the
        // build directory.
        CHILD_CHECK(std::string(m.dataFolder()) == dataFolder);
        const HWND host = m.createHostWindow(400, 22);
        CFakeBrowser browser;
        browser.m_location = "http://start.example/";
        CFakeBandSite site(host, &browser);
        CInterfacePtr<IClassFactory> trove = ClassObject(m, CLSID_Trove);
        void* object = nullptr;
        CHILD_CHECK(trove->CreateInstance(nullptr, IID_IDeskBand, &object) == S_OK);
        CInterfacePtr<IDeskBand> band(static_cast<IDeskBand*>(object));
        CInterfacePtr<IObjectWithSite> withSite =
            QueryFor<IObjectWithSite>(band.Get(), IID_IObjectWithSite);
        CHILD_CHECK(withSite->SetSite(static_cast<IOleWindow*>(&site)) == S_OK);
        HWND toolbar = nullptr;
        CHILD_CHECK(band->GetWindow(&toolbar) == S_OK);
        // The edit box is found as a child of the toolbar window by its window class name.
        const HWND edit = m.findWindowEx(toolbar, nullptr, "EDITTROVE", nullptr);
        CHILD_CHECK(edit != nullptr);

        CHILD_CHECK(m.setWindowText(edit, "cat food"));
        // The text "cat food" has 8 characters, and the length and the copy both report 8 and
        // leave the terminator out of the count.
        CHILD_CHECK(m.getWindowTextLength(edit) == 8);
        char text[32] = {};
        CHILD_CHECK(m.getWindowText(edit, text, sizeof text) == 8);
        CHILD_CHECK(std::string(text) == "cat food");

        // A posted message is only queued, so the browser's stop count stays 0 until messages are
        // pumped. A null window makes posting fail with 0.
        CHILD_CHECK(m.postMessage(toolbar, 0x800, 0, 0));
        CHILD_CHECK(m.postMessage(nullptr, 0x800, 0, 0) == 0);
        CHILD_CHECK(browser.m_stops == 0);
        // Pumping handles at least the queued message, after which exactly one stop has reached
        // the fake browser.
        CHILD_CHECK(m.pumpMessages() >= 1);
        CHILD_CHECK(browser.m_stops == 1);
        // The test expects that clicking button 105 leads to exactly one navigation on the fake
        // browser.
        CHILD_CHECK(m.clickToolbarButton(toolbar, 105));
        CHILD_CHECK(browser.m_navigations.size() == 1);
        // The test expects that a WM_COMMAND with id 999 gets the answer -1.
        CHILD_CHECK(m.sendMessage(toolbar, WM_COMMAND, MAKEWPARAM(999, 0), 0) == -1);

        PathmereSearchState state{};
        // Before any state is set, the toolbar reports the text typed into its box and the
        // browser's current location.
        CHILD_CHECK(m.getSearchState(toolbar, &state) == 1);
        CHILD_CHECK(std::string(state.searchText) == "cat food");
        CHILD_CHECK(std::string(state.currentAddress) == "http://start.example/");
        CHILD_CHECK(state.phase == 2);
        // The fields are bucket 3, ordinal 4, mask 5, phase 1, the two texts, and a null current
        // address that reads back empty below.
        const PathmereSearchState saved{3, 4, 5, 1, "dog", "http://found.example/", nullptr};
        CHILD_CHECK(m.setSearchState(toolbar, &saved) == 1);
        CHILD_CHECK(m.getSearchState(toolbar, &state) == 1);
        CHILD_CHECK(state.bucketNumber == 3 && state.ordinal == 4 && state.maskNumber == 5 &&
                    state.phase == 1);
        CHILD_CHECK(std::string(state.searchText) == "dog");
        CHILD_CHECK(std::string(state.foundAddress) == "http://found.example/");
        CHILD_CHECK(std::string(state.currentAddress).empty());
        // Only toolbar windows have a search state.
        CHILD_CHECK(m.getSearchState(edit, &state) == 0);
        CHILD_CHECK(m.getSearchState(host, &state) == 0);
        // A null state pointer makes the setter return 0.
        CHILD_CHECK(m.setSearchState(toolbar, nullptr) == 0);

        // An 8-byte buffer is deliberately small. Whatever length the copy reports, the byte at
        // the smaller of that length and 7 must be the terminator, so a 40-byte log is cut at
        // index 7.
        char log[8];
        const size_t length = m.copyErrorLog(log, sizeof log);
        CHILD_CHECK(log[std::min<size_t>(length, sizeof log - 1)] == '\0');
        // Indexing workers are awaited before the objects and windows are torn down.
        m.waitForIndexing();

        withSite->SetSite(nullptr);
        withSite.Reset();
        band.Reset();
        // The toolbar window was destroyed together with its object, so a second destroy fails,
        // while the host window is still there to destroy.
        CHILD_CHECK(!m.destroyWindow(toolbar));  // went with the object
        CHILD_CHECK(m.destroyWindow(host));
        return 0;
    });
}

// Typed UTF-8 as the search box keeps it, in a buffer the caller sizes from
// the whole length: a transliteration longer than the typed text is whole.
TEST_F(ModuleExportsTest, TypedTextAsTheSearchBoxKeepsIt) {
    ExpectScenarioPasses([](ModuleExports& m) {
        const std::string typed =
            "Gr\xC3\xB6\xC3\x9F"
            "e \xE5\x8C\x97\xE4\xBA\xAC";  // Größe 北京
        const std::string box =
            "Gr\xF6\xDF"
            "e  bei  jing ";
        // A null buffer of size 0 asks only for the needed length, which counts the whole
        // converted text.
        CHILD_CHECK(m.searchBoxText(typed.data(), typed.size(), nullptr, 0) == box.size());
        char small[4] = {'x', 'x', 'x', 'x'};
        // A 4-byte buffer still reports the full length but receives only 3 bytes plus a
        // terminator.
        CHILD_CHECK(m.searchBoxText(typed.data(), typed.size(), small, sizeof small) == box.size());
        CHILD_CHECK(std::string(small) == box.substr(0, 3));
        // One byte more than the reported length holds the whole text and its terminator, which
        // shows the caller sizes the buffer from that length.
        std::string whole(box.size() + 1, 'x');
        CHILD_CHECK(m.searchBoxText(typed.data(), typed.size(), whole.data(), whole.size()) ==
                    box.size());
        CHILD_CHECK(whole == box + '\0');
        // Null input text gives length 0 and still writes an empty string into the buffer.
        CHILD_CHECK(m.searchBoxText(nullptr, 5, small, sizeof small) == 0 && small[0] == '\0');
        return 0;
    });
}

// Not a test of its own: the probe that the refused-host test runs under
// another executable name. Exits 0 when the module serves no class.
TEST(ModuleProbe, RefusedHostServesNoClass) {
    // The variable is set only by the command that the refused-host test builds, so a normal run
    // skips this probe.
    const char* path = std::getenv("PATHMERE_PROBE_MODULE");
    if (path == nullptr) GTEST_SKIP() << "only run as a probe";
    ModuleExports m;
    // _Exit leaves at once without running destructors or the test framework's own exit handling,
    // so the parent sees exactly this code.
    if (!m.Load(path)) std::_Exit(2);
    void* object = reinterpret_cast<void*>(1);
    const HRESULT hr = m.getClassObject(CLSID_Trove, IID_IClassFactory, &object);
    // Exit code 0 means three things together: the load handler refused the process, no class
    // object was served, and the out pointer was cleared.
    std::_Exit(m.moduleAccepted() == 0 && hr == CLASS_E_CLASSNOTAVAILABLE && object == nullptr ? 0
                                                                                               : 1);
}

TEST_F(ModuleExportsTest, ARefusedHostGetsNoClassObjects) {
    // The test executable is copied under the refused name, because the module judges its host by
    // the running program's path.
    const std::string host = m_root / "explorer.exe";
    std::filesystem::copy_file("/proc/self/exe", host);
    std::filesystem::permissions(host, std::filesystem::perms::owner_all);
    // The paths are single-quoted for the shell, because the module folder's name holds a space
    // and double quotes.
    const std::string command = "PATHMERE_PROBE_MODULE='" + m_modulePath + "' '" + host +
                                "' --gtest_filter=ModuleProbe.* >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    // std::system returns a wait status, so a normal exit is checked before its code is read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
