// The toolbar commands' view of the browser (see browser_navigation.h).
#include "browser/browser_navigation.h"

#include "browser/browser_interfaces.h"
#include "platform/bstr_text.h"

std::string CBrowserNavigation::LocationAddress() {
    BSTR location = nullptr;
    // On failure location is reset to null, so nothing a failed call may have left is converted or
    // freed.
    if (FAILED(m_browser->get_LocationURL(&location))) location = nullptr;
    std::string address = BstrToAnsi(location);
    SysFreeString(location);
    return address;
}

void CBrowserNavigation::Stop() { m_browser->Stop(); }

void CBrowserNavigation::Navigate(const std::string& address) {
    CBstr url(BstrFromAnsi(address));
    // Three empty strings stand for the target frame, the post data and the headers, with flags 0.
    CBstr empty1(BstrFromAnsi("")), empty2(BstrFromAnsi("")), empty3(BstrFromAnsi(""));
    m_browser->Navigate(url.Get(), 0, empty1.Get(), empty2.Get(), empty3.Get());
}
