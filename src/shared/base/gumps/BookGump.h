// CBookGump: a book shown as an open double page. A writable book holds every page, is edited
// in place with BookText and sends its title, author and changed pages back when a spread turns
// or the book closes; a read-only book asks the server for the two pages on view. The spellbook
// is a kind of book: it keeps the frame, the page turning and the mouse timing, and draws and
// turns its own pages.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "shared/base/gumps/BookText.h"
#include "shared/base/ui/CGump.h"

class CInputControlGump;
class CObj;

class CBookGump : public CGump {
public:
    static constexpr std::int32_t kBookArt = 510;

    CBookGump(std::int32_t x, std::int32_t y, std::int32_t art, CObj* book, std::string_view title,
              std::string_view author, std::uint16_t pageCount, bool writable, bool editable);
    ~CBookGump() override;

    // The open book of that item, or null.
    static CBookGump* Find(std::uint32_t serial);

    virtual void Redraw();
    virtual void NextSpread();
    virtual void PreviousSpread();
    virtual void DoClick(std::int32_t x, std::int32_t y);
    virtual void DoDoubleClick(std::int32_t x, std::int32_t y);
    // Sends the header when an entry changed and every dirty page, while the item exists.
    void Flush();
    // A new title and author from the server.
    void SetHeader(std::string_view title, std::string_view author);
    // A page from the server: stored when the book keeps it, redrawn when on view.
    void ReceivePage(std::uint16_t page, const std::vector<std::string>& lines);

    void HandleLButtonDown(std::int32_t x, std::int32_t y) override;
    void HandleLButtonUp(std::int32_t x, std::int32_t y) override;
    void HandleRButtonUp(std::int32_t x, std::int32_t y) override;
    void HandleMouseDrag(std::int32_t x, std::int32_t y) override;
    void HandleMouseTick() override;
    void HandleKey(std::int32_t key) override;
    void HandleChildChange(CGump* child) override;
    bool IsTransparent() const override { return true; }
    bool IsClosable() const override { return true; }
    bool IsBookGump() const override { return true; }

    std::uint32_t Serial() const { return m_serial; }
    std::uint16_t Spread() const { return m_spread; }
    virtual std::uint16_t PageCount() const { return m_text.PageCount(); }
    bool Writable() const { return m_writable; }
    bool Editing() const { return m_writable && m_editable; }
    const std::string& Title() const { return m_title; }
    const std::string& Author() const { return m_author; }
    BookText& Text() { return m_text; }
    bool headerChanged = false;
    CInputControlGump* titleEntry = nullptr;
    CInputControlGump* authorEntry = nullptr;

protected:
    // A book without text pages, title, author or entries, for the kinds of book that draw
    // their own pages.
    CBookGump(std::int32_t x, std::int32_t y, std::int32_t frameCount, std::int32_t width,
              std::int32_t height, std::int32_t art, CObj* item);

    std::uint32_t m_serial = 0;
    std::uint16_t m_spread = 0;
    bool m_buttonDown = false, m_held = false;
    std::int32_t m_clickState = 0;
    std::uint32_t m_pressTick = 0;
    std::int32_t m_pressX = 0, m_pressY = 0;

private:
    void TurnTo(std::uint16_t spread);
    void RequestSpread();
    void ShowEntries(bool shown);
    std::int32_t CornerWidth(std::int32_t which) const;
    std::int32_t CornerHeight(std::int32_t which) const;

    std::int32_t m_art = kBookArt;
    bool m_writable = false, m_editable = false;
    std::string m_title, m_author;
    BookText m_text;
};

// The editor's measures in the book font.
BookMetrics BookFontMetrics();
