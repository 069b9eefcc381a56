// The PATHMERELib table and the type information served from it.
#include "services/type_library.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/com/interface_ptr.h"
#include "services/identifiers.h"
#include "support/com_test_util.h"

namespace {

// Each byte becomes one UTF-16 unit, which spells the name correctly for the ASCII names these
// tests pass.
std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// GetIDsOfNames on IKiv for the given names (method first, then parameters).
HRESULT Lookup(const std::vector<std::string>& names, std::vector<DISPID>* ids,
               REFIID iface = IID_IKiv, REFIID riid = IID_NULL) {
    // wide owns the text that pointers point into and must outlive the call; the pointers are
    // taken only after wide is full, because growing the vector can move short strings and change
    // their data().
    std::vector<std::u16string> wide;
    for (const std::string& name : names) wide.push_back(Wide(name));
    std::vector<OLECHAR*> pointers;
    for (std::u16string& name : wide) pointers.push_back(name.data());
    // Prefilling with 12345 shows which slots the lookup overwrote; an unknown name's slot gets
    // DISPID_UNKNOWN.
    ids->assign(names.size(), 12345);
    return TypeLibGetIDsOfNames(iface, riid, pointers.data(), static_cast<uint32_t>(names.size()),
                                ids->data());
}

// The dispatch identifiers are what a compiled caller of Kiv keeps; a script
// names the methods in any case.
TEST(TypeLibrary, KivMethodNamesGiveTheirDispatchIdentifiersInAnyCase) {
    // The identifiers run 1 and 5 to 15 with no 2 to 4; each name must give its identifier as
    // written, all upper case and all lower case.
    struct Case {
        const char* name;
        DISPID id;
    };
    const Case cases[] = {
        {"get_version", 1},
        {"clear_page_cache", 5},
        {"get_page_cache_count", 6},
        {"get_average_search_time", 7},
        {"get_cache_terms", 8},
        {"get_cache_days", 9},
        {"set_cache_terms", 10},
        {"set_cache_days", 11},
        {"get_search_cache_count", 12},
        {"get_search_cache_term", 13},
        {"delete_search_term", 14},
        {"GetStatus", 15},
    };
    for (const Case& c : cases) {
        std::string upper = c.name, lower = c.name;
        // The cast to unsigned char keeps toupper and tolower defined for bytes that plain char
        // would hold as negative.
        for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        for (const std::string& spelling : {std::string(c.name), upper, lower}) {
            std::vector<DISPID> ids;
            EXPECT_EQ(Lookup({spelling}, &ids), S_OK) << spelling;
            EXPECT_EQ(ids[0], c.id) << spelling;
        }
    }
}

// A misspelled name is refused, Kiv's names are unknown on ITrove and ISearchResult, and any riid
// other than IID_NULL gives DISP_E_UNKNOWNINTERFACE.
TEST(TypeLibrary, UnknownNamesAndInterfacesAreRefused) {
    std::vector<DISPID> ids;
    EXPECT_EQ(Lookup({"get_versions"}, &ids), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(ids[0], DISPID_UNKNOWN);
    EXPECT_EQ(Lookup({"get_version"}, &ids, IID_ITrove), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(Lookup({"get_version"}, &ids, IID_ISearchResult), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(Lookup({"get_version"}, &ids, IID_IKiv, IID_IKiv), DISP_E_UNKNOWNINTERFACE);
    // Non-ASCII look-alikes never match.
    std::u16string dotted = u"get_vers\u0130on";
    OLECHAR* name = dotted.data();
    DISPID id = 0;
    EXPECT_EQ(TypeLibGetIDsOfNames(IID_IKiv, IID_NULL, &name, 1, &id), DISP_E_UNKNOWNNAME);
}

// Names after the method are matched case-insensitively against that method's parameters and give
// their positions, 0 and 1; an unknown parameter still gets the method's 11 filled in, while its
// own slot becomes DISPID_UNKNOWN.
TEST(TypeLibrary, ParameterNamesGiveTheirPositions) {
    std::vector<DISPID> ids;
    EXPECT_EQ(Lookup({"GET_SEARCH_CACHE_TERM", "Term", "pterm"}, &ids), S_OK);
    EXPECT_EQ(ids, (std::vector<DISPID>{13, 0, 1}));
    EXPECT_EQ(Lookup({"set_cache_days", "weeks"}, &ids), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(ids, (std::vector<DISPID>{11, DISPID_UNKNOWN}));
}

// Only index 0 holds type information; index 1 gives DISP_E_BADINDEX and yields no object.
TEST(TypeLibrary, TypeInfoDescribesNamesAndIdentifiers) {
    uint32_t count = 0;
    EXPECT_EQ(TypeLibGetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 1u);
    CInterfacePtr<ITypeInfo> info;
    const HRESULT refused = TypeLibGetTypeInfo(IID_IKiv, 1, info.Receive());
    EXPECT_EQ(refused, DISP_E_BADINDEX);
    EXPECT_FALSE(info.Obtained(refused));
    ASSERT_TRUE(info.Obtained(TypeLibGetTypeInfo(IID_IKiv, 0, info.Receive())));

    GUID guid;
    EXPECT_EQ(info->GetGuid(&guid), S_OK);
    EXPECT_EQ(guid, IID_IKiv);
    BSTR name = nullptr, help = nullptr;
    // MEMBERID_NIL asks for the interface's own name and help text rather than a member's.
    ASSERT_EQ(info->GetDocumentation(MEMBERID_NIL, &name, &help), S_OK);
    EXPECT_EQ(Narrow(name), "IKiv");
    EXPECT_EQ(Narrow(help), "IKiv Interface");
    SysFreeString(name);
    SysFreeString(help);

    uint32_t functions = 0;
    ASSERT_EQ(info->GetFuncCount(&functions), S_OK);
    std::set<DISPID> seen;
    // Function indexes 0 to count-1 cover exactly the twelve identifiers; the index equal to the
    // count is refused.
    for (uint32_t i = 0; i < functions; ++i) {
        DISPID id;
        ASSERT_EQ(info->GetFuncMemberId(i, &id), S_OK);
        seen.insert(id);
    }
    EXPECT_EQ(seen, (std::set<DISPID>{1, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}));
    DISPID id;
    EXPECT_EQ(info->GetFuncMemberId(functions, &id), TYPE_E_ELEMENTNOTFOUND);

    BSTR names[3] = {};
    uint32_t got = 0;
    // The method name comes first, then the parameters in their stored case; with room for only
    // one name, just the method is returned, and identifier 2, which belongs to no member, is
    // refused.
    ASSERT_EQ(info->GetNames(13, names, 3, &got), S_OK);
    ASSERT_EQ(got, 3u);
    EXPECT_EQ(Narrow(names[0]), "get_search_cache_term");
    EXPECT_EQ(Narrow(names[1]), "term");
    EXPECT_EQ(Narrow(names[2]), "pTerm");
    // The returned BSTRs belong to the caller, who frees each one.
    for (BSTR n : names) SysFreeString(n);
    ASSERT_EQ(info->GetNames(13, names, 1, &got), S_OK);
    EXPECT_EQ(got, 1u);
    SysFreeString(names[0]);
    EXPECT_EQ(info->GetNames(2, names, 3, &got), TYPE_E_ELEMENTNOTFOUND);
    EXPECT_EQ(info->GetDocumentation(2, &name, nullptr), TYPE_E_ELEMENTNOTFOUND);
}

// Releasing first makes the eight threads race to build the type information; all of them must
// receive the same object, while ITrove receives a different one.
TEST(TypeLibrary, TypeInfoIsMadeOnceForAllCallers) {
    ReleaseTypeLibrary();
    std::vector<ITypeInfo*> infos(8, nullptr);
    std::vector<std::thread> threads;
    for (ITypeInfo*& info : infos)
        threads.emplace_back([&info] { GetPathmereTypeInfo(IID_IKiv, &info); });
    for (std::thread& t : threads) t.join();
    for (ITypeInfo* info : infos) {
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info, infos[0]);
    }
    CInterfacePtr<ITypeInfo> trove;
    ASSERT_TRUE(trove.Obtained(GetPathmereTypeInfo(IID_ITrove, trove.Receive())));
    EXPECT_NE(trove.Get(), infos[0]);
    // Each thread received its own reference, which is released here.
    for (ITypeInfo* info : infos) info->Release();
    // IID_IDispatch is not one of the library's interfaces: the call gives E_INVALIDARG and sets
    // the out pointer to null.
    const HRESULT refused = GetPathmereTypeInfo(IID_IDispatch, trove.Receive());
    EXPECT_EQ(refused, E_INVALIDARG);
    EXPECT_FALSE(trove) << "the out pointer is set to null";
    trove.Obtained(refused);
}

}  // namespace
