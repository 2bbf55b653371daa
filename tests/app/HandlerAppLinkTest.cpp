// The application's side of the handlers: the web page the server asks for reaches the
// browser with "http://" before a bare address, and a scheme other than http(s) opens nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Process.h"
#include "shared/base/app/HandlerAppLink.h"
#include "support/ClientFixture.h"

namespace {
class HandlerAppLinkTest : public ClientFixture {};
}  // namespace

TEST_F(HandlerAppLinkTest, WebPagesOpenOnlyOverHttp) {
    HandlerAppLink link;
    link.OpenWebPage("www.velmor.test/news");
    link.OpenWebPage("https://velmor.test/a b");
    link.OpenWebPage("file:///etc/passwd");
    link.OpenWebPage("javascript:alert(1)");
    const std::vector<std::string> urls = plat::recordedUrls();
    ASSERT_EQ(urls.size(), 2u);
    EXPECT_EQ(urls[0], "http://www.velmor.test/news");
    EXPECT_EQ(urls[1].rfind("https://velmor.test/a", 0), 0u);
}

TEST_F(HandlerAppLinkTest, ACharactersHuesComeIntoForceOnlyForASlotThatExists) {
    HandlerAppLink link;
    CAppState& app = CApp::state();
    app.charSpeechHues[4] = 0x0011;
    app.charEmoteHues[4] = 0x0022;
    link.UseCharacterHues(4);
    link.UseCharacterHues(5);
    link.UseCharacterHues(-1);
    EXPECT_EQ(app.speechHue, 0x0011);
    EXPECT_EQ(app.emoteHue, 0x0022);
}
