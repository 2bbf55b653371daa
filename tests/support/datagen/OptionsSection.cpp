// The test-data writer's options section.
#include "OptionsSection.h"

namespace datagen {

// Returns the options section as one flat list whose order carries the structure. A "##" entry
// opens a page, followed by its tab number and two captions; then each item is a label followed by
// its class, with any range or choices in brackets and the key after "%".
std::vector<std::u16string> SampleOptionsSection() {
    return {u"Some changes take effect after a restart.",
            u"##",
            u"#TAB0",
            u"General",
            u"General settings",
            u"Use tooltips",
            u"#CHECKBOX%UseToolTips",
            u"Sound volume",
            u"#SLIDER[0-255]%SoundVol",
            u"Resolution",
            u"#RADIO[640x480|800x600]%FullScreenRes",
            u"Chat font",
            u"#UNIFONT%ChatFontNumber",
            u"Tool tip colour",
            u"#COLOR%ToolTipTextColor",
            u"Friend highlight",
            u"#HUE%HighlightColorFriend",
            u"A label",
            u"#DUMMY",
            u"##",
            u"#TAB4",
            u"Macros",
            u"Macro options",
            u"Key",
            u"#DUMMY",
            u"#END"};
}

}  // namespace datagen
