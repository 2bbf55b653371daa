// WideEditList: what the options window needs of an editable list of wide lines. The list
// itself is a game window made through the factory table, so that ui/ names only this face.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "shared/base/ui/CGump.h"

class WideEditList : public CGump {
public:
    using CGump::CGump;

    virtual void AddLine(std::u16string_view text, std::int32_t value) = 0;
    // Every row's text from the first, the empty ones included.
    virtual std::vector<std::u16string> LineTexts() const = 0;
    // Leaves one empty row.
    virtual void ClearLines() = 0;
};
