// The Kiv scripting object, driven as the status page drives it: every
// method by name through IDispatch, over a real page store, term store and
// registry in temporary folders.
#include "scripting/kiv.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/com/class_factory.h"
#include "platform/com/interface_ptr.h"
#include "platform/registry.h"
#include "script_caller.h"
#include "scripting/status_report.h"
#include "scripting_support.h"
#include "services/error_log.h"
#include "services/identifiers.h"
#include "services/module_lock.h"
#include "services/settings.h"
#include "services/statistics.h"
#include "support/com_test_util.h"
#include "support/page_store_fixture.h"

namespace {

// A new Kiv object, asked for iid.
template <class I>
CInterfacePtr<I> NewKiv(REFIID iid) {
    // A failed creation fails the test but still returns, so the pointer may be empty.
    CInterfacePtr<I> kiv;
    EXPECT_TRUE(kiv.Obtained(CreateKivInstance(iid, kiv.ReceiveVoid())));
    return kiv;
}

// Holds one reference to a new Kiv object, as IDispatch.
class KivRef {
  public:
    // Each KivRef is a separate object with its own list of search terms.
    KivRef() : m_dispatch(NewKiv<IDispatch>(IID_IDispatch)) {}

    IDispatch* operator->() const { return m_dispatch.Get(); }
    ScriptCaller Script() const { return ScriptCaller(m_dispatch.Get()); }
    template <class I>
    CInterfacePtr<I> As(REFIID iid) const {
        // Asks the same object for another of its interfaces; an unanswered one fails the test.
        CInterfacePtr<I> asked = QueryFor<I>(m_dispatch.Get(), iid);
        EXPECT_TRUE(asked);
        return asked;
    }

  private:
    CInterfacePtr<IDispatch> m_dispatch;
};

class KivTest : public ::testing::Test {
  protected:
    CountersGuard counters;
    RuntimeSandbox sandbox;
    AddressWordsCheckOff exactWords;
};

// The registry value name of the settings key, or -1 when it is absent.
int64_t RegistryNumber(const char* valueName) {
    // Reads the settings key the Kiv setters write, in the current user's registry.
    RegKey key;
    if (RegOpenKey(HKEY_CURRENT_USER, kSettingsKeyPath, &key) != kRegSuccess) return -1;
    uint8_t bytes[4];
    uint32_t size = sizeof bytes;
    // Only a value of exactly four bytes counts, so a missing or wrongly sized value both give -1.
    if (RegQueryValue(key, valueName, nullptr, bytes, &size) != kRegSuccess || size != 4) return -1;
    // The bytes are little-endian and read as signed: 00 8D 27 00 gives 2592000, and FF FF FF FF
    // gives -1, the same as absent. The top byte is widened to unsigned before its shift of 24, so
    // a byte of 0x80 or more does not overflow an int.
    return static_cast<int32_t>(bytes[0] | bytes[1] << 8 | bytes[2] << 16 |
                                static_cast<uint32_t>(bytes[3]) << 24);
}

void SetRegistryNumber(const char* valueName, uint32_t number) {
    RegKey key;
    // An ASSERT here returns only from this helper; the calling test carries on after a failure.
    ASSERT_EQ(RegCreateKey(HKEY_CURRENT_USER, kSettingsKeyPath, &key), kRegSuccess);
    ASSERT_EQ(RegSetDword(key, valueName, number), kRegSuccess);
}

TEST_F(KivTest, VersionIsOnePointZeroZero) {
    KivRef kiv;
    EXPECT_EQ(kiv.Script().Text("get_version"), "1.00");
}

TEST_F(KivTest, CacheSettingsRoundTripThroughTheRegistry) {
    KivRef kiv;
    ScriptCaller script = kiv.Script();
    // 180 days and 100 terms are what the getters give while no settings key exists.
    EXPECT_EQ(script.Long("get_cache_days"), 180) << "no settings key: the default";
    EXPECT_EQ(script.Long("get_cache_terms"), 100);
    EXPECT_EQ(RegistryNumber("PageExpirySeconds"), -1) << "reading creates nothing";

    script.Run("set_cache_days", {LongArg(30)});
    // Days are saved as seconds: 30 × 86400 = 2592000.
    EXPECT_EQ(g_settings.PageExpirySeconds, 2592000);
    EXPECT_EQ(RegistryNumber("PageExpirySeconds"), 2592000);
    EXPECT_EQ(RegistryNumber("SearchTerms"), -1) << "only the value that changed is written";
    EXPECT_EQ(RegistryNumber("StatusReport"), -1) << "never written";
    EXPECT_EQ(script.Long("get_cache_days"), 30);

    script.Run("set_cache_terms", {LongArg(7)});
    EXPECT_EQ(RegistryNumber("SearchTerms"), 7);
    EXPECT_EQ(script.Long("get_cache_terms"), 7);

    // Another process changes the registry: the getters reload first.
    SetRegistryNumber("PageExpirySeconds", 86399);
    SetRegistryNumber("SearchTerms", 12);
    // Seconds are divided down to whole days, so 86399 truncates to 0 instead of rounding up to 1.
    EXPECT_EQ(script.Long("get_cache_days"), 0) << "86399 seconds are less than a day";
    EXPECT_EQ(script.Long("get_cache_terms"), 12);
    // 15552000 = 180 × 86400.
    SetRegistryNumber("PageExpirySeconds", 15552000);
    EXPECT_EQ(script.Long("get_cache_days"), 180);
    // Numbers given as text, as a script may pass them, are taken too.
    script.Run("set_cache_days", {TextArg("2")});
    // The text "2" is taken as 2 days, 2 × 86400 = 172800 seconds.
    EXPECT_EQ(RegistryNumber("PageExpirySeconds"), 172800);
}

// Numbers the command line refuses are refused here too, with the same
// message, and nothing is saved: a negative expiry would drop every page at
// the next capture, and days past 24855 would wrap in the 32-bit seconds.
TEST_F(KivTest, CacheSettingsOutsideTheirRangeAreRefusedAndNotSaved) {
    KivRef kiv;
    ScriptCaller script = kiv.Script();
    script.Run("set_cache_days", {LongArg(30)});
    script.Run("set_cache_terms", {LongArg(7)});
    struct Case {
        const char* method;
        int32_t number;
        const char* message;
    };
    // 24855 × 86400 = 2147472000 still fits below INT32_MAX, while 24856 × 86400 = 2147558400 does
    // not, hence the upper edge; INT32_MIN checks that a negative number is refused before any
    // multiplication.
    const Case cases[] = {
        {"set_cache_days", -1, "cache days must be a whole number from 0 to 24855 (got -1)"},
        {"set_cache_days", 24856, "cache days must be a whole number from 0 to 24855 (got 24856)"},
        {"set_cache_days", INT32_MIN,
         "cache days must be a whole number from 0 to 24855 (got -2147483648)"},
        {"set_cache_terms", -1, "cache terms must be a whole number from 0 to 2147483647 (got -1)"},
    };
    for (const Case& c : cases) {
        // After each refusal, both the registry and the process's settings must still hold the 30
        // days and 7 terms set above.
        EXPECT_EQ(script.Refusal(c.method, {LongArg(c.number)}), c.message);
        EXPECT_EQ(RegistryNumber("PageExpirySeconds"), 30 * 86400) << c.method << c.number;
        EXPECT_EQ(RegistryNumber("SearchTerms"), 7) << c.method << c.number;
        EXPECT_EQ(g_settings.PageExpirySeconds, 30 * 86400);
        EXPECT_EQ(g_settings.SearchTerms, 7);
    }
    // The edges of each range are taken.
    for (int32_t days : {0, 24855}) {
        script.Run("set_cache_days", {LongArg(days)});
        EXPECT_EQ(script.Long("get_cache_days"), days);
    }
    for (int32_t terms : {0, INT32_MAX}) {
        script.Run("set_cache_terms", {LongArg(terms)});
        EXPECT_EQ(script.Long("get_cache_terms"), terms);
    }
}

// Another process (the command line, or a second status page) changed the
// other setting after this one last read them: a setter keeps that change.
TEST_F(KivTest, ASetterKeepsTheOtherSettingAnotherProcessChanged) {
    KivRef kiv;
    ScriptCaller script = kiv.Script();
    // After this read the process holds the default 100 terms; the registry then gets 12 from
    // outside, and the setter below must leave that 12 in place.
    EXPECT_EQ(script.Long("get_cache_days"), 180);  // this process has read the defaults
    SetRegistryNumber("SearchTerms", 12);
    script.Run("set_cache_days", {LongArg(30)});
    EXPECT_EQ(RegistryNumber("SearchTerms"), 12);

    SetRegistryNumber("PageExpirySeconds", 5 * 86400);
    script.Run("set_cache_terms", {LongArg(3)});
    EXPECT_EQ(RegistryNumber("PageExpirySeconds"), 5 * 86400);
    // The getter rereads the registry, so the 5 days written from outside show here.
    EXPECT_EQ(script.Long("get_cache_days"), 5);
    EXPECT_EQ(script.Long("get_cache_terms"), 3);
}

TEST_F(KivTest, LoweringTheTermLimitTrimsTheStoredListAtOnce) {
    // oldest is touched over a second before the others, so it is the term that gets dropped when
    // the limit becomes 2.
    g_termCache.Touch("oldest");
    // A term used in the current second is never trimmed.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    g_termCache.Touch("middle");
    g_termCache.Touch("newest");
    KivRef kiv;
    ScriptCaller script = kiv.Script();
    script.Run("set_cache_terms", {LongArg(2)});
    // A new object reads the stored list, which shows the trim reached the record and not just the
    // first object's list.
    KivRef fresh;
    ScriptCaller freshScript = fresh.Script();
    EXPECT_EQ(freshScript.Long("get_search_cache_count"), 2);
    EXPECT_EQ(freshScript.Text("get_search_cache_term", {LongArg(0)}), "middle");
    EXPECT_EQ(freshScript.Text("get_search_cache_term", {LongArg(1)}), "newest");
}

TEST_F(KivTest, SearchTermsAreListedFromTheObjectsOwnList) {
    g_termCache.Touch("cats");
    g_termCache.Touch("big dogs");
    KivRef kiv;
    ScriptCaller script = kiv.Script();
    EXPECT_EQ(script.Text("get_search_cache_term", {LongArg(0)}), "outofrange")
        << "the list is empty before the first count";
    EXPECT_EQ(script.Long("get_search_cache_count"), 2);
    EXPECT_EQ(script.Text("get_search_cache_term", {LongArg(0)}), "cats");
    EXPECT_EQ(script.Text("get_search_cache_term", {LongArg(1)}), "big dogs");
    for (int32_t index : {-1, 2, INT32_MIN, INT32_MAX})
        EXPECT_EQ(script.Text("get_search_cache_term", {LongArg(index)}), "outofrange") << index;

    // A term another window adds since shows at the next count, appended.
    g_termCache.Touch("mice");
    // Index 2 stays out of range until the next count merges the new term in at the end.
    EXPECT_EQ(script.Text("get_search_cache_term", {LongArg(2)}), "outofrange");
    EXPECT_EQ(script.Long("get_search_cache_count"), 3);
    EXPECT_EQ(script.Text("get_search_cache_term", {LongArg(2)}), "mice");
}

TEST_F(KivTest, DeletedTermLeavesTheRecordButStaysInTheSameObjectsList) {
    g_termCache.Touch("cats");
    g_termCache.Touch("big dogs");
    KivRef kiv;
    ScriptCaller script = kiv.Script();
    EXPECT_EQ(script.Long("get_search_cache_count"), 2);

    // Deleting takes cats out of the record and empties the process's list, while this object's
    // own list keeps it, since a count only merges terms in.
    script.Run("delete_search_term", {TextArg("cats")});
    EXPECT_EQ(g_termCache.Count(), 0) << "the process's list is emptied and refills later";
    EXPECT_EQ(script.Long("get_search_cache_count"), 2) << "merging never removes";
    EXPECT_EQ(script.Text("get_search_cache_term", {LongArg(0)}), "cats");

    // A new object builds its list from the record, which no longer has cats.
    KivRef fresh;
    ScriptCaller freshScript = fresh.Script();
    EXPECT_EQ(freshScript.Long("get_search_cache_count"), 1);
    EXPECT_EQ(freshScript.Text("get_search_cache_term", {LongArg(0)}), "big dogs");

    // The process's list refills from the record, which no longer has it.
    g_termCache.LoadIfEmpty();
    EXPECT_FALSE(g_termCache.FindTerm("cats"));
    EXPECT_TRUE(g_termCache.FindTerm("big dogs"));
}

TEST_F(KivTest, DeletingIsExactAndAMissingStringRemovesNothing) {
    g_termCache.Touch("cats");
    KivRef kiv;
    ScriptCaller script = kiv.Script();
    // Matching is exact: a different case or a trailing space removes nothing.
    script.Run("delete_search_term", {TextArg("Cats")});
    script.Run("delete_search_term", {TextArg("cats ")});
    VARIANT missing;
    VariantInit(&missing);
    // A VT_BSTR whose pointer is null, as a script may pass for a missing string; it and the empty
    // string below both remove nothing.
    missing.vt = VT_BSTR;
    missing.bstrVal = nullptr;
    script.Run("delete_search_term", {missing});
    script.Run("delete_search_term", {TextArg("")});
    EXPECT_EQ(kiv.Script().Long("get_search_cache_count"), 1);
    EXPECT_EQ(script.Text("get_search_cache_term", {LongArg(0)}), "cats");
}

TEST_F(KivTest, PageCacheCountAndClear) {
    // Buckets 3 and 8 hold three pages in all, which the count walks.
    PutDictionary(3, 0, {{"http://a/", {"w"}}, {"http://b/", {"w"}}});
    PutDictionary(8, 0, {{"http://c/", {"w"}}});
    KivRef kiv;
    ScriptCaller script = kiv.Script();
    EXPECT_EQ(script.Long("get_page_cache_count"), 3);
    const std::string bucket3 = g_pageStore->BucketPath(3);
    // The bucket is checked to exist first, so its absence after clearing shows the clear removed
    // it.
    ASSERT_TRUE(std::filesystem::exists(bucket3));

    script.Run("clear_page_cache");
    EXPECT_FALSE(std::filesystem::exists(bucket3));
    EXPECT_FALSE(std::filesystem::exists(g_pageStore->BucketPath(8)));
    EXPECT_EQ(script.Long("get_page_cache_count"), 0);

    // Without bit 1 the count repeats the last total.
    g_storedPages = 41;
    g_settings.StatusReport = 0;
    // The store now holds nothing, yet with StatusReport 0 the count gives g_storedPages as set,
    // without walking the store.
    EXPECT_EQ(script.Long("get_page_cache_count"), 41);
}

TEST_F(KivTest, AverageSearchTimeIsTheTimingText) {
    KivRef kiv;
    ScriptCaller script = kiv.Script();
    // With no searches the text is a fixed sentence instead of a division by zero.
    EXPECT_EQ(script.Text("get_average_search_time"), "No Searches carried out");
    g_searchCount = 2;
    g_searchTimeMs = 250 + 750;
    g_pagesChecked = 512;
    // Two searches taking 1000 ms in all average 0.50 seconds each; under the fixture's report
    // bits the text ends in a break.
    EXPECT_EQ(script.Text("get_average_search_time"), "0.50 seconds<br>");
    g_settings.StatusReport = 0;
    // With StatusReport 0 the rate is added: 512 pages over the 1000 ms total give 512 per second.
    EXPECT_EQ(script.Text("get_average_search_time"), "0.50 seconds, 512 pages checked/second");
}

TEST_F(KivTest, GetStatusIsTheReportAndEveryCallRebuildsIt) {
    PutDictionary(3, 0, {{"http://a/", {"w"}}, {"http://b/", {"w"}}});
    KivRef kiv;
    ScriptCaller script = kiv.Script();
    // Bit 2 asks for the table of the store.
    g_settings.StatusReport = 2;
    // The table of the store: one row, bucket 3 holding 2 pages in 1 dictionary.
    const std::string report = script.Text("GetStatus");
    EXPECT_EQ(report.rfind(kTableHead, 0), 0u) << report;
    EXPECT_NE(report.find("<tr><td>2</td><td>1</td>"), std::string::npos) << report;

    script.Run("clear_page_cache");
    // After clearing, the table has its head and closing but no rows, so GetStatus builds the
    // report anew on each call.
    EXPECT_EQ(script.Text("GetStatus"), std::string(kTableHead) + "</tr></table>");

    // With bit 1 alone, the report is the error log under its heading; comparing with
    // g_errorLog.Text() leaves the log's own formatting out of the test.
    g_settings.StatusReport = 1;
    LogError("<b>as logged</b> %d", 1);
    EXPECT_EQ(script.Text("GetStatus"), "<h3>Errors Logged</h3>" + g_errorLog.Text());
}

TEST_F(KivTest, TextsCrossAsWindows1252) {
    g_termCache.Touch("caf\xE9");  // é in the 8-bit code page
    KivRef kiv;
    VARIANT result;
    VariantInit(&result);
    ScriptCaller script = kiv.Script();
    EXPECT_EQ(script.Long("get_search_cache_count"), 1);
    ASSERT_EQ(script.Call("get_search_cache_term", {LongArg(0)}, &result), S_OK);
    ASSERT_EQ(result.vt, VT_BSTR);
    // The stored byte 0xE9 comes back as U+00E9 in the BSTR.
    EXPECT_EQ(std::u16string(result.bstrVal, SysStringLen(result.bstrVal)), u"caf\u00E9");
    VariantClear(&result);

    VARIANT arg;
    VariantInit(&arg);
    arg.vt = VT_BSTR;
    // Deleting with the UTF-16 é must match the stored byte 0xE9; a new object counting zero shows
    // the record lost the term.
    arg.bstrVal = SysAllocString(u"caf\u00E9");
    script.Run("delete_search_term", {arg});
    KivRef fresh;
    EXPECT_EQ(fresh.Script().Long("get_search_cache_count"), 0);
}

// A term to delete is taken as the search box keeps typed text: Москва was
// remembered as "Moskva", and the script may name it either way.
TEST_F(KivTest, ATermToDeleteIsTakenAsTheSearchBoxKeepsIt) {
    g_termCache.Touch("Moskva");
    g_termCache.Touch(
        "gr\xF6\xDF"
        "e");
    // Saving puts both terms in the record, so the new object at the end reads whether the deletes
    // reached it.
    g_termCache.Save(false);
    KivRef kiv;
    ScriptCaller script = kiv.Script();
    // Москва folds to Moskva as the search box keeps it, and größe becomes its code page bytes, so
    // each matches a stored term.
    for (const char16_t* term : {u"\u041C\u043E\u0441\u043A\u0432\u0430", u"gr\u00F6\u00DFe"}) {
        VARIANT arg;
        VariantInit(&arg);
        arg.vt = VT_BSTR;
        arg.bstrVal = SysAllocString(term);
        script.Run("delete_search_term", {arg});
    }
    KivRef fresh;
    EXPECT_EQ(fresh.Script().Long("get_search_cache_count"), 0);
}

TEST_F(KivTest, DispatchRefusesWhatIsNotAMethodCallOfIKiv) {
    KivRef kiv;
    ScriptCaller script = kiv.Script();
    // Names, argument counts and argument types are each checked: an unknown name, set_cache_days
    // without its number, and text where a number is wanted.
    EXPECT_EQ(script.Call("get_versions"), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(script.Call("set_cache_days"), DISP_E_BADPARAMCOUNT);
    EXPECT_EQ(script.Call("get_search_cache_term", {TextArg("first")}), DISP_E_TYPEMISMATCH);
    VARIANT result;
    VariantInit(&result);
    // 99 is a member number that no name maps to, so Invoke refuses it though the call is
    // otherwise well formed.
    EXPECT_EQ(kiv->Invoke(99, IID_NULL, 1033, DISPATCH_METHOD, nullptr, &result, nullptr, nullptr),
              DISP_E_MEMBERNOTFOUND);
}

TEST_F(KivTest, DirectCallsRefuseMissingOutPointers) {
    KivRef kiv;
    const CInterfacePtr<IKiv> direct = kiv.As<IKiv>(IID_IKiv);
    // Each getter refuses a null out pointer; delete_search_term instead takes a null string as
    // nothing to delete and succeeds.
    EXPECT_EQ(direct->get_version(nullptr), E_POINTER);
    EXPECT_EQ(direct->get_page_cache_count(nullptr), E_POINTER);
    EXPECT_EQ(direct->get_average_search_time(nullptr), E_POINTER);
    EXPECT_EQ(direct->get_cache_terms(nullptr), E_POINTER);
    EXPECT_EQ(direct->get_cache_days(nullptr), E_POINTER);
    EXPECT_EQ(direct->get_search_cache_count(nullptr), E_POINTER);
    EXPECT_EQ(direct->get_search_cache_term(0, nullptr), E_POINTER);
    EXPECT_EQ(direct->GetStatus(nullptr), E_POINTER);
    EXPECT_EQ(direct->delete_search_term(nullptr), S_OK);
}

// --- IUnknown, creation and the module lock count ---

TEST(KivObject, AnswersItsInterfacesWithOneIdentity) {
    const int32_t locks = ModuleLockCount();
    CInterfacePtr<IUnknown> unknown = NewKiv<IUnknown>(IID_IUnknown);
    ASSERT_TRUE(unknown);
    const IID answered[] = {IID_IUnknown, IID_IKiv, IID_IDispatch, IID_IObjectWithSite,
                            IID_IObjectSafety};
    for (const IID& iid : answered) {
        const CInterfacePtr<IUnknown> again = QueryFor<IUnknown>(unknown.Get(), iid);
        ASSERT_TRUE(again);
        // Each answered interface, asked back for IUnknown, gives the same pointer, so callers can
        // compare objects by it.
        EXPECT_EQ(QueryFor<IUnknown>(again.Get(), IID_IUnknown).Get(), unknown.Get());
    }
    EXPECT_EQ(QueryFor<IUnknown>(unknown.Get(), IID_IKiv).Get(),
              QueryFor<IUnknown>(unknown.Get(), IID_IDispatch).Get())
        << "IDispatch is IKiv's dispatch side";

    const IID refused[] = {IID_ITrove,          IID_IClassFactory,       IID_IPersistStreamInit,
                           IID_IPersistStorage, IID_IPersistPropertyBag, IID_NULL};
    for (const IID& iid : refused) {
        // asked starts non-null so the test sees the refusal clear it.
        void* asked = reinterpret_cast<void*>(1);
        EXPECT_EQ(unknown->QueryInterface(iid, &asked), E_NOINTERFACE);
        EXPECT_EQ(asked, nullptr);
    }
    // A null out pointer is refused before the interface is looked up.
    EXPECT_EQ(unknown->QueryInterface(IID_IKiv, nullptr), E_POINTER);
    unknown.Reset();
    // With the only reference released the object is freed, and the lock count is back where it
    // started.
    EXPECT_EQ(ModuleLockCount(), locks) << "the last reference destroys the object";
}

TEST(KivObject, LiveObjectsHoldTheModuleLock) {
    const int32_t before = ModuleLockCount();
    CInterfacePtr<IKiv> first = NewKiv<IKiv>(IID_IKiv);
    CInterfacePtr<IObjectSafety> second = NewKiv<IObjectSafety>(IID_IObjectSafety);
    // Each live object adds one to the module lock, whatever interface it was asked for.
    EXPECT_EQ(ModuleLockCount(), before + 2);
    {
        const CInterfacePtr<IKiv> another = first;  // one more reference, the same object
        // A second reference to the same object does not add a lock.
        EXPECT_EQ(ModuleLockCount(), before + 2);
    }
    first.Reset();
    EXPECT_EQ(ModuleLockCount(), before + 1);
    second.Reset();
    EXPECT_EQ(ModuleLockCount(), before);
}

TEST(KivObject, CreationRefusalsLeaveNothingBehind) {
    const int32_t before = ModuleLockCount();
    EXPECT_EQ(CreateKivInstance(IID_IKiv, nullptr), E_POINTER);
    // object starts non-null so the test sees the refusal clear it.
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(CreateKivInstance(IID_ITrove, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(ModuleLockCount(), before) << "the refused object is freed";
}

// --- IObjectWithSite ---

TEST(KivObject, KeepsOneReferenceToItsSite) {
    void* object = nullptr;
    ASSERT_EQ(CreateKivInstance(IID_IObjectWithSite, &object), S_OK);
    auto* withSite = static_cast<IObjectWithSite*>(object);
    void* got = reinterpret_cast<void*>(1);
    EXPECT_EQ(withSite->GetSite(IID_IUnknown, nullptr), E_POINTER);
    // With no site set, GetSite fails and clears its out pointer.
    EXPECT_EQ(withSite->GetSite(IID_IUnknown, &got), E_FAIL);
    EXPECT_EQ(got, nullptr);

    CCountedUnknown first, second;
    EXPECT_EQ(withSite->SetSite(&first), S_OK);
    // SetSite adds one reference to the one first starts with.
    EXPECT_EQ(first.References(), 2u);
    ASSERT_EQ(withSite->GetSite(IID_IUnknown, &got), S_OK);
    EXPECT_EQ(got, &first);
    // GetSite adds a reference for the caller, released just below.
    EXPECT_EQ(first.References(), 3u);
    first.Release();
    // The query goes to the site itself, which does not answer IKiv.
    EXPECT_EQ(withSite->GetSite(IID_IKiv, &got), E_NOINTERFACE) << "asks the site";

    EXPECT_EQ(withSite->SetSite(&second), S_OK);
    EXPECT_EQ(first.References(), 1u) << "the previous site is released";
    EXPECT_EQ(second.References(), 2u);
    EXPECT_EQ(withSite->SetSite(&second), S_OK);
    EXPECT_EQ(second.References(), 2u) << "the same site again keeps one reference";
    // This is the only reference to the object, so releasing it frees the object, which releases
    // its site.
    withSite->Release();
    EXPECT_EQ(second.References(), 1u) << "the object releases its site when freed";

    ASSERT_EQ(CreateKivInstance(IID_IObjectWithSite, &object), S_OK);
    withSite = static_cast<IObjectWithSite*>(object);
    withSite->SetSite(&first);
    // Setting a null site releases the old one and leaves GetSite with nothing to give.
    EXPECT_EQ(withSite->SetSite(nullptr), S_OK);
    EXPECT_EQ(first.References(), 1u);
    EXPECT_EQ(withSite->GetSite(IID_IUnknown, &got), E_FAIL);
    withSite->Release();
}

// --- IObjectSafety ---

class KivSafety : public ::testing::Test {
  protected:
    struct Options {
        HRESULT hr;
        uint32_t supported;
        uint32_t enabled;
    };
    Options Get(REFIID iid) {
        // 0xEEEE is left in both outs so a test can tell whether a call wrote them.
        Options o{0, 0xEEEE, 0xEEEE};
        o.hr = safety->GetInterfaceSafetyOptions(iid, &o.supported, &o.enabled);
        return o;
    }

    const CInterfacePtr<IObjectSafety> safety = NewKiv<IObjectSafety>(IID_IObjectSafety);
};

TEST_F(KivSafety, OptionsPerInterface) {
    struct Case {
        const char* what;
        const IID* iid;
        HRESULT hr;
        uint32_t supported, enabled;
    };
    // Only IDispatch supports option 1, safe for untrusted callers. The other interfaces the
    // object answers fail with E_FAIL and zero both outs, while interfaces it does not answer fail
    // with E_NOINTERFACE and leave the outs untouched.
    const Case fresh[] = {
        {"IDispatch", &IID_IDispatch, S_OK, 1, 0},
        {"IKiv", &IID_IKiv, E_FAIL, 0, 0},
        {"IUnknown", &IID_IUnknown, E_FAIL, 0, 0},
        {"IObjectSafety", &IID_IObjectSafety, E_FAIL, 0, 0},
        {"IPersistStreamInit (not answered)", &IID_IPersistStreamInit, E_NOINTERFACE, 0xEEEE,
         0xEEEE},
        {"IPersistStorage (not answered)", &IID_IPersistStorage, E_NOINTERFACE, 0xEEEE, 0xEEEE},
        {"IPersistPropertyBag (not answered)", &IID_IPersistPropertyBag, E_NOINTERFACE, 0xEEEE,
         0xEEEE},
        {"ITrove (not answered)", &IID_ITrove, E_NOINTERFACE, 0xEEEE, 0xEEEE},
    };
    for (const Case& c : fresh) {
        const Options o = Get(*c.iid);
        EXPECT_EQ(o.hr, c.hr) << c.what;
        EXPECT_EQ(o.supported, c.supported) << c.what;
        EXPECT_EQ(o.enabled, c.enabled) << c.what;
    }
    uint32_t enabled = 0xEEEE;
    EXPECT_EQ(safety->GetInterfaceSafetyOptions(IID_IDispatch, nullptr, &enabled), S_OK);
    // A null out pointer still gives S_OK, but then neither out is written.
    EXPECT_EQ(enabled, 0xEEEEu) << "nothing is set without both out pointers";
    EXPECT_EQ(safety->GetInterfaceSafetyOptions(IID_IKiv, &enabled, nullptr), S_OK);
    EXPECT_EQ(safety->GetInterfaceSafetyOptions(IID_IPersistStorage, nullptr, nullptr),
              E_NOINTERFACE);
}

TEST_F(KivSafety, SettingOptionsOnlyEverAddsBits) {
    struct Step {
        const char* what;
        const IID* iid;
        uint32_t mask, enabled;
        HRESULT hr;
        uint32_t dispatchEnabledAfter;  // GetInterfaceSafetyOptions(IDispatch).enabled
    };
    // The steps run in order on one object, and the last column is what IDispatch reports as
    // enabled afterwards. mask and enabled are ANDed, so 2 with 1 asks for nothing. Once 1 with 1
    // has succeeded, 3 with 2 still succeeds and the reported bit stays 1, since no step clears a
    // bit.
    const Step steps[] = {
        {"mask 0 changes nothing", &IID_IDispatch, 0, 1, E_FAIL, 0},
        {"enabled 0 changes nothing", &IID_IDispatch, 1, 0, E_FAIL, 0},
        {"not answered: refused before any change", &IID_IPersistStreamInit, 3, 3, E_NOINTERFACE,
         0},
        {"IDispatch with data safety only", &IID_IDispatch, 2, 2, E_FAIL, 0},
        {"mask and enabled are ANDed", &IID_IDispatch, 2, 1, E_FAIL, 0},
        {"IDispatch safe for untrusted callers", &IID_IDispatch, 1, 1, S_OK, 1},
        {"asking again still succeeds", &IID_IDispatch, 3, 2, S_OK, 1},
        {"IKiv never passes the option test", &IID_IKiv, 1, 1, E_FAIL, 1},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(safety->SetInterfaceSafetyOptions(*s.iid, s.mask, s.enabled), s.hr) << s.what;
        const Options o = Get(IID_IDispatch);
        EXPECT_EQ(o.hr, S_OK) << s.what;
        EXPECT_EQ(o.supported, 1u) << s.what;
        EXPECT_EQ(o.enabled, s.dispatchEnabledAfter) << s.what;
    }
}

TEST_F(KivSafety, BitsSetThroughIKivStillCountForIDispatch) {
    // The call fails for IKiv, yet the bit it asks for is kept on the object, so IDispatch now
    // reports it as enabled.
    EXPECT_EQ(safety->SetInterfaceSafetyOptions(IID_IKiv, 1, 1), E_FAIL);
    const Options o = Get(IID_IDispatch);
    EXPECT_EQ(o.enabled, 1u) << "the options are the object's, not the interface's";
    // Asking for every bit on IDispatch succeeds once bit 1 is set.
    EXPECT_EQ(safety->SetInterfaceSafetyOptions(IID_IDispatch, 0xFF, 0xFF), S_OK);
}

}  // namespace
