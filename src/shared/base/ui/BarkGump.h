// BarkGumpBase: what the gump manager needs of every bark (speech over a head, item-property
// text): its timing, its chain, its speaker and the gump it hangs on. The bark classes of the
// game windows derive from it, so the manager reaches these fields through IsBarkGump.
#pragma once

#include <cstdint>

#include "shared/base/ui/CGump.h"

class CDrawItem;

class BarkGumpBase : public CGump {
public:
    using CGump::CGump;
    ~BarkGumpBase() override;

    bool IsBarkGump() const override { return true; }
    bool IsClosable() const override { return false; }
    bool IsInGameView() const override { return true; }

    // Re-place over the speaker; render the text; re-stack the chain over the speaker.
    virtual void Replace() {}
    virtual void RenderBark() {}
    virtual void ArrangeStack() {}

    // Expires when duration < now - start on the 32-bit millisecond tick.
    std::uint32_t m_startTick = 0;
    std::uint32_t m_duration = 0;
    // Item-property barks expire only while this is set.
    bool m_timed = true;
    BarkGumpBase* m_earlierBark = nullptr;
    BarkGumpBase* m_laterBark = nullptr;
    CDrawItem* m_speaker = nullptr;  // not owned
    CGump* m_attachedTo = nullptr;   // the gump the bark hangs on, not owned
};

// The bark view of a gump that answers IsBarkGump, else null.
BarkGumpBase* AsBark(CGump* gump);
