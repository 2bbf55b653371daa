// The messenger's web page window: the pages the messenger service sends ("/h"), the links
// followed in them asked for again ("/g"), and the history of the addresses visited.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "shared/base/chat/HTMLGump.h"

// The addresses visited in the browser: entry n lies in slot n mod 500, so the 501st replaces
// the first. The index is -1 while there is none.
class BrowserHistory {
public:
    static constexpr std::size_t kCapacity = 500;

    bool Empty() const { return m_count == 0; }
    std::int32_t Index() const { return m_index; }
    std::int32_t Count() const { return m_count; }
    // The entry at slot `entry` mod 500; empty for a negative entry.
    const std::u16string& Entry(std::int32_t entry) const;
    // The address at slot count mod 500; the index becomes count - 1, the count grows by one.
    void Store(std::u16string_view address);
    // The start page as entry 0, index 0, count 1.
    void Start(std::u16string_view address);
    // Button 5: from the newest entry one back, from any other one forward.
    void Step();
    void Clear();

private:
    std::array<std::u16string, kCapacity> m_entries;
    std::int32_t m_index = -1;
    std::int32_t m_count = 0;
};
BrowserHistory& MessengerHistory();
// Frees the addresses, the index -1 and the count 0 (shutdown).
void ResetMessengerHistory();

// The start page: "default.htm" under the "MessengerWebServer" setting; empty without one.
std::u16string MessengerStartPage();

class MessengerBrowserGump final : public HTMLGump {
public:
    static constexpr std::int32_t kHistoryButton = 5;

    MessengerBrowserGump(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
    // Leaving the page while in the game is told to the service.
    ~MessengerBrowserGump() override;

    // A new document: its title becomes the window's.
    void ShowPage(std::u16string_view html);
    // A link followed in the page: stored in the history and asked for ("/g").
    void FollowLink(std::u16string_view address);
    void HandleButtonPress(std::int32_t id) override;
    void UpdateButtonStates() override;
};
MessengerBrowserGump* CurrentMessengerBrowser();

// Raises the open browser; otherwise makes it at its saved desktop place (minimised when saved
// so), else at 0, 0 with 640 x 480, and asks for the start page.
MessengerBrowserGump* OpenMessengerBrowser();

// The staff chat's "/h" and "/f" lines to the browser, the internal links of other boxes to
// the service, and the browser's desktop record; made at start-up.
void InstallMessengerBrowser();
