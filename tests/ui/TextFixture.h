// The gump fixture with the sample bitmap fonts and the Unicode font loaded, the journal
// started and the stand-ins' system bark and journal window.
#pragma once

#include "GumpFixture.h"
#include "shared/base/render/FontManager.h"
#include "shared/base/render/UnicodeFont.h"
#include "shared/base/ui/TextManager.h"
#include "support/datagen/Fonts.h"
#include "support/datagen/FontsUnicode.h"

class TextFixture : public GumpFixture {
protected:
    void SetUp() override {
        GumpFixture::SetUp();
        FontManager::LoadFontsFrom(datagen::SampleFontsFile());
        for (std::int32_t font = 0; font < 3; ++font)
            UnicodeUseFontData(font, datagen::SampleUnicodeFontFile());
        TextManager::startup();
        RegisterStandInGumps();
    }
    void TearDown() override {
        TextManager::shutdown();
        UnloadUnicodeFont();
        FontManager::shutdown();
        GumpFixture::TearDown();
    }
};
