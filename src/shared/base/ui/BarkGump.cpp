// BarkGumpBase: a bark leaves its chain when it goes.
#include "shared/base/ui/BarkGump.h"

BarkGumpBase::~BarkGumpBase() {
    if (m_earlierBark != nullptr) m_earlierBark->m_laterBark = m_laterBark;
    if (m_laterBark != nullptr) m_laterBark->m_earlierBark = m_earlierBark;
    m_earlierBark = m_laterBark = nullptr;
}

BarkGumpBase* AsBark(CGump* gump) {
    // Every class answering IsBarkGump derives from BarkGumpBase.
    if (gump == nullptr || !gump->IsBarkGump()) return nullptr;
    return static_cast<BarkGumpBase*>(gump);
}
