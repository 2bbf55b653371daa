// TextManager: the journal, its log file and its windows; system messages.
#include "shared/base/ui/TextManager.h"

#include <algorithm>
#include <vector>

#include "shared/base/foundation/QZReport.h"
#include "shared/base/render/FontManager.h"
#include "shared/base/render/UnicodeFont.h"
#include "shared/base/resources/ConfigSettings.h"
#include "shared/base/resources/FileManager.h"
#include "shared/base/ui/CGump.h"
#include "shared/base/ui/CGumpManager.h"
#include "shared/base/ui/GumpFactory.h"

namespace {

// Keeps the journal as a bounded list in g_text and copies its text to an optional log file.
// AddText and AddTextUnicode store the line, log it and then refresh the journal windows through
// the hooks in g_windows. Windows may keep pointers to stored lines, which std::list leaves valid
// until that line is removed, so DropOldest moves windows off a line before freeing it.
// ShowSystemMessage stores nothing itself: it sets the bark kind and calls the factory's system
// bark maker.
struct TextState {
    std::list<JournalLine> lines;
    FileStream log;
    bool suppress = false;
    BarkKind barkKind = BarkKind::System;
    std::string speakerName;
};

TextState g_text;
JournalWindowHooks g_windows;

// Before the oldest line goes, the windows that start at it start at the next one.
void DropOldest() {
    // The list must not be empty here, as front() is read untested; Append calls this only when
    // the list is full.
    const JournalLine* oldest = &g_text.lines.front();
    const JournalLine* next = g_text.lines.size() > 1 ? &*std::next(g_text.lines.begin()) : nullptr;
    if (g_windows.firstShownLine && g_windows.setFirstShownLine) {
        for (CGump* g = CGumpManager::firstGump; g != nullptr; g = g->m_next) {
            // An invalid gump ends the walk, because its m_next cannot be followed.
            if (!VELMOR_GUMP_VALID(g)) break;
            if (g->IsTextGump() && g_windows.firstShownLine(*g) == oldest)
                g_windows.setFirstShownLine(*g, next);
        }
    }
    // The line is freed only after the windows have moved on; popping it earlier would leave them
    // with a dangling pointer.
    g_text.lines.pop_front();
}

// Drops before it adds, so the list stays within its limit: with 100 lines stored, the oldest goes
// and the new one is again the 100th.
void Append(JournalLine line) {
    if (g_text.lines.size() >= kJournalLines) DropOldest();
    g_text.lines.push_back(std::move(line));
}

// Scrolling comes before the thumb and the redraw, so both work from the new position. Without a
// scrollLocked hook a window counts as unlocked.
void RefreshWindows() {
    for (CGump* g = CGumpManager::firstGump; g != nullptr; g = g->m_next) {
        if (!VELMOR_GUMP_VALID(g)) break;
        if (!g->IsTextGump()) continue;
        if (!(g_windows.scrollLocked && g_windows.scrollLocked(*g)) && g_windows.scrollToNewest)
            g_windows.scrollToNewest(*g);
        if (g_windows.syncThumb) g_windows.syncThumb(*g);
        if (g_windows.redraw) g_windows.redraw(*g);
    }
}

// The log is open once saving is on and a name is set; an open that fails is tried again on
// the next line.
bool LogOpen() {
    // The settings are read for each line, so switching saving off stops the writing at once,
    // while an open log stays open until CloseJournalLog.
    if (!Config().saveJournal || Config().journalSaveFile.empty()) return false;
    if (!g_text.log) g_text.log = FileManager::openAbsolute(Config().journalSaveFile, "a+b");
    return static_cast<bool>(g_text.log);
}

// Writes the low byte first whatever the machine's byte order: 0x0416 becomes 16 04. Call it only
// after LogOpen returned true.
void WriteUnits(const std::u16string& units) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(units.size() * 2);
    for (char16_t u : units) {
        bytes.push_back(static_cast<std::uint8_t>(u & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(u >> 8));
    }
    FileManager::write(bytes.data(), 1, bytes.size(), g_text.log);
    FileManager::flush(g_text.log);
}

}  // namespace

void TextManager::startup() {
    QZReport::message("TextManager::startup: begin.\n");
    g_text.lines.clear();
    g_text.barkKind = BarkKind::System;
    g_text.speakerName.clear();
    g_text.suppress = false;
}

void TextManager::shutdown() {
    // Must come first: the next statement overwrites the stream handle.
    CloseJournalLog();
    g_text = TextState{};
    g_windows = JournalWindowHooks{};
}

void TextManager::CloseJournalLog() {
    if (g_text.log) FileManager::close(g_text.log);
    // With an empty handle, LogOpen opens the file again if another line is logged.
    g_text.log = FileStream{};
}

void TextManager::AddJournalLine(const char* text, std::int32_t hue, std::int32_t extra) {
    JournalLine line;
    line.text = text != nullptr ? text : "";
    line.hue = hue;
    line.extra = extra;
    // Measured from 0: without font 9 the line keeps a height and baseline of 0.
    std::int32_t width = 0;
    FontManager::CalcInfo(kJournalFont, line.text.c_str(), width, line.height, line.baseline);
    Append(std::move(line));
}

void TextManager::AddJournalLineUnicode(const char16_t* text, std::int32_t hue, std::int32_t extra) {
    JournalLine line;
    line.wide = text != nullptr ? text : u"";
    line.isWide = true;
    line.hue = hue;
    line.extra = extra;
    // Wide lines are not measured here but get a fixed height; JournalLineHeight measures them
    // when they are wrapped.
    line.height = kWideJournalLineHeight;
    line.baseline = 0;
    Append(std::move(line));
}

void TextManager::LogJournalLine(const char* text) {
    if (text == nullptr || !LogOpen()) return;
    if (Config().journalSaveUnicode) {
        std::u16string units;
        // The step through unsigned char matters where char is signed: byte E9 must become 00E9,
        // not FFE9.
        for (const char* p = text; *p != 0; ++p)
            units.push_back(static_cast<char16_t>(static_cast<unsigned char>(*p)));
        units += u"\x000A\x000D";
        WriteUnits(units);
        return;
    }
    // A text line of the original's text mode: CR LF.
    std::string out = text;
    out += "\r\n";
    FileManager::write(out.data(), 1, out.size(), g_text.log);
    // Each line reaches the file at once: a crash keeps the journal up to it.
    FileManager::flush(g_text.log);
}

void TextManager::LogJournalLineUnicode(const char16_t* text) {
    if (text == nullptr || !LogOpen()) return;
    if (Config().journalSaveUnicode) {
        std::u16string units = text;
        units += u"\x000A\x000D";
        WriteUnits(units);
        return;
    }
    // The 8-bit log keeps only the characters below 128.
    std::string out;
    // Other characters are left out without a replacement: "café" is logged as "caf".
    for (const char16_t* p = text; *p != 0; ++p)
        if (*p < 128) out.push_back(static_cast<char>(*p));
    out += "\r\n";
    FileManager::write(out.data(), 1, out.size(), g_text.log);
    // Each line reaches the file at once: a crash keeps the journal up to it.
    FileManager::flush(g_text.log);
}

// Suppression is tested only here and in AddTextUnicode; direct calls to the journal and log
// methods ignore it.
void TextManager::AddText(const char* text, std::int32_t hue) {
    if (g_text.suppress) return;
    AddJournalLine(text, hue, 0);
    LogJournalLine(text);
    RefreshWindows();
}

void TextManager::AddTextUnicode(const char16_t* text, std::int32_t hue) {
    if (g_text.suppress) return;
    AddJournalLineUnicode(text, hue, 0);
    LogJournalLineUnicode(text);
    RefreshWindows();
}

const std::list<JournalLine>& TextManager::Lines() {
    return g_text.lines;
}

bool& TextManager::Suppress() {
    return g_text.suppress;
}

// Returns the stored value itself, so callers set the next bark's kind by assignment.
BarkKind& TextManager::NextBarkKind() {
    return g_text.barkKind;
}

std::string& TextManager::SpeakerName() {
    return g_text.speakerName;
}

JournalWindowHooks& TextManager::WindowHooks() {
    return g_windows;
}

CGump* ShowSystemMessage(std::int32_t hue, std::int32_t font, const char* text) {
    if (!FontManager::IsValidFont(font) || !GumpFactoryTable().systemBark) return nullptr;
    // A kind left over from an earlier request would otherwise add its prefix to this message.
    TextManager::NextBarkKind() = BarkKind::System;
    std::unique_ptr<CGump> bark = GumpFactoryTable().systemBark(text != nullptr ? text : "", hue, font);
    if (!bark) return nullptr;
    // The unique_ptr lets go here, or the gump would be destroyed on return while still in use.
    CGump* raw = bark.release();
    raw->AddTo(nullptr);
    return raw;
}

std::int32_t JournalLineHeight(const JournalLine& line, std::int32_t width) {
    width = std::max(width, 1);
    std::int32_t w = 0, h = 0, third = 0;
    if (line.isWide) {
        UnicodeCalcInfoWrap(line.wide.c_str(), width, w, h, third);
    } else if (!FontManager::CalcInfoWrap(kJournalFont, line.text.c_str(), width, w, h, third, 2)) {
        // A failed measurement counts as 0, which the last line raises to 1, so a layout moves on
        // with each line.
        h = 0;
    }
    return std::max(h, 1);
}
