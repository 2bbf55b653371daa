/*
 * Shows a list of texts as a modal menu and sends one reply for it. The constructor measures the
 * title and entries first, since the frame needs its final height before anything is drawn, then
 * paints the texts once and adds a toggle per entry. Toggle changes come back through
 * HandleChildChange, which keeps the choice exclusive. OK, cancel and a right click all end in
 * Answer, which sends the reply and deletes the gump; OK with nothing chosen shows a message
 * instead.
 */
#include "shared/base/gumps/StringPickerGump.h"

#include <algorithm>
#include <memory>

#include "platform/Clock.h"
#include "shared/base/foundation/QZReport.h"
#include "shared/base/net/ShardConnection.h"
#include "shared/base/net/WindowReplyPackets.h"
#include "shared/base/net/socklib.h"
#include "shared/base/render/FontManager.h"
#include "shared/base/ui/CButtonGump.h"
#include "shared/base/ui/CGumpManager.h"
#include "shared/base/ui/GumpArt.h"
#include "shared/base/ui/ToggleControl.h"

namespace {
constexpr std::int32_t kFont = 1;
constexpr std::uint16_t kHue = 902;
constexpr std::int32_t kFrameArt = 5100;
constexpr std::int32_t kToggleOff = 5002, kToggleOn = 5003;
constexpr std::int32_t kCancelUp = 5200, kCancelDown = 5201, kOkUp = 5042, kOkDown = 5043;
constexpr std::int32_t kTitleWidth = 360, kEntryWidth = 330;

// Gives 0 when the text can't be measured, so such an entry takes up just the 6 pixel gap added by
// the caller.
std::int32_t WrappedHeight(const std::string& text) {
    std::int32_t widest = 0, height = 0, baseline = 0;
    if (!FontManager::CalcInfoWrap(kFont, text.c_str(), kEntryWidth, widest, height, baseline, 0)) return 0;
    return height;
}
}  // namespace

CStringPickerGump::CStringPickerGump(std::string_view title, std::uint32_t serial, std::uint16_t menuId,
                                     const std::vector<PickerEntry>& entries)
    : CGump(0, 0, nullptr, nullptr, 1, kStringPickerWidth, 1), m_serial(serial), m_menuId(menuId) {
    m_debugName = "stringpicker gump";
    // Cuts at the first NUL, so the length checked below is that of the text drawn through
    // c_str(). Without a NUL, find gives npos and the whole title is kept.
    std::string heading(title.substr(0, title.find('\0')));
    if (heading.size() > kPickerTitleLimit) {
        QZReport::warning("CStringPickerGump: title of %zu characters cut to %zu.\n", heading.size(),
                          kPickerTitleLimit);
        heading.resize(kPickerTitleLimit);
    }
    std::int32_t widest = 0, titleHeight = 0, baseline = 0;
    FontManager::CalcInfoWrap(kFont, heading.c_str(), kTitleWidth, widest, titleHeight, baseline, 0);
    // An entry without text takes one empty line.
    const std::int32_t emptyLine = std::max(WrappedHeight(" "), 1);
    std::vector<std::string> texts;
    std::vector<std::int32_t> heights;
    // Summed in 64 bits and clamped before narrowing, so a long list can't overflow. With a title
    // 20 high and two entries of 18, it is 20 + 106 + 2 * 24 = 174: the rows start at 56 and end
    // at 104, the buttons sit at 130.
    std::int64_t height = std::int64_t{titleHeight} + 106;
    for (const PickerEntry& e : entries) {
        texts.push_back(e.text.value_or(""));
        heights.push_back(texts.back().empty() ? emptyLine : WrappedHeight(texts.back()));
        height += heights.back() + 6;
        // Filled in entry order like m_toggles, because OnOK uses one index for both.
        m_ids.push_back(e.graphic);
    }
    m_height = static_cast<std::int32_t>(std::clamp<std::int64_t>(height, 1, 4096));
    m_width = kStringPickerWidth;
    m_pitch = m_width;
    m_x = (CGumpManager::WindowWidth() - m_width) / 2;
    m_y = (CGumpManager::WindowHeight() - m_height) / 2;
    m_frames[0] = std::make_unique<PixelBlock>(static_cast<std::uint16_t>(m_width),
                                               static_cast<std::uint16_t>(m_height));
    PixelBlock& frame = *m_frames[0];
    DrawGumpArtFrame(kFrameArt, frame, false);
    const SpanTarget target(plat::Surface16{frame.width, frame.height, frame.width, frame.Pixels()});
    FontManager::DrawstringBuf(20, 16, kFont, kHue, heading.c_str(), kTitleWidth, target, target.Bounds(), 0,
                               0, false);
    // This start and the step of height + 6 must match the sum above, or the rows run into the
    // buttons.
    std::int32_t y = titleHeight + 36;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        m_toggles.push_back(CreateGump<CToggleControlGump>(this, 20, y, 0, kToggleOff, kToggleOn, kFont, kHue,
                                                           "", false, 0, 0));
        FontManager::DrawstringBuf(50, y + 2, kFont, kHue, texts[i].c_str(), kEntryWidth, target,
                                   target.Bounds(), 0, 0, false);
        y += heights[i] + 6;
    }
    CreateGump<CButtonGump>(
        this, 40, m_height - 44, 0, ButtonKind::Push, 0, [this](CButtonGump&) { OnCancel(); }, kCancelUp,
        kCancelDown);
    CreateGump<CButtonGump>(
        this, 160, m_height - 44, 0, ButtonKind::Push, 0, [this](CButtonGump&) { OnOK(); }, kOkUp, kOkDown);
    CGumpManager::modalGump = this;
}

CStringPickerGump::~CStringPickerGump() {
    // Clears the modal slot only while it still points here, so a box that took it over later
    // keeps it.
    if (CGumpManager::modalGump == this) CGumpManager::modalGump = nullptr;
}

// Without a connection nothing is sent, but the window still goes. The deletion comes last because
// the packet is built from members; callers must not touch the gump afterwards.
void CStringPickerGump::Answer(std::uint16_t index, std::uint16_t graphic) {
    if (const std::shared_ptr<CClientSock>& main = Connections::CurrentConnection())
        main->Send(BuildPickerMenuResponsePacket(m_serial, m_menuId, index, graphic, 0));
    DeleteGump(this);
}

void CStringPickerGump::OnCancel() {
    Answer(0, 0);
}

void CStringPickerGump::OnOK() {
    // The reply counts entries from 1, leaving 0 for cancel: if the third toggle is on, i is 2 and
    // the reply carries index 3 with m_ids[2].
    for (std::size_t i = 0; i < m_toggles.size(); ++i)
        if (m_toggles[i]->m_isOn) return Answer(static_cast<std::uint16_t>(i + 1), m_ids[i]);
    CGumpManager::ShowModalMessage("Must choose one to continue.", this, false, false, false);
}

void CStringPickerGump::HandleLButtonDown(std::int32_t, std::int32_t) {
    const std::uint32_t now = plat::tickMs();
    // Presses alternate between 1 and 2, starting from 0: 1, 2, 1 and so on. The time is taken
    // only on entering state 1, so it stays that of the first press of a pair.
    m_clickState = m_clickState == 1 ? 2 : 1;
    if (m_clickState == 1) m_clickTime = now;
}

void CStringPickerGump::HandleRButtonUp(std::int32_t, std::int32_t) {
    OnCancel();
}

void CStringPickerGump::HandleChildChange(CGump* child) {
    // Other children, such as the buttons, fail the cast and are ignored.
    auto* changed = dynamic_cast<CToggleControlGump*>(child);
    if (changed == nullptr) return;
    // The toggle has already flipped by now, so off means the user clicked the chosen one; it is
    // switched back on and redrawn.
    if (!changed->m_isOn) {
        changed->m_isOn = true;  // one of the group stays on
        changed->Redraw();
        return;
    }
    for (CToggleControlGump* t : m_toggles)
        if (t != changed && t->m_isOn) {
            t->m_isOn = false;
            t->Redraw();
        }
}
