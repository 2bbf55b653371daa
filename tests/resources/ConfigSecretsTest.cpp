// Where remembered passwords go: the in-memory store headless, never the desktop's there.
#include <gtest/gtest.h>

#include "platform/Platform.h"
#include "platform/Secrets.h"
#include "shared/base/resources/SecretStore.h"

// Checks that secrets stay in memory when the platform runs headless. The platform is started
// first, then the shared store must complete a store, lookup and remove cycle while each desktop
// call reports failure. A second test covers a store built as unavailable.
TEST(ConfigSecrets, HeadlessUsesTheMemoryStoreAndLeavesTheDesktopAlone) {
    ASSERT_TRUE(plat::startup(true, nullptr));
    SecretStore& store = Secrets();
    ASSERT_TRUE(store.available());
    EXPECT_TRUE(store.store("AcctPassword@acct", "pw"));
    EXPECT_EQ(store.lookup("AcctPassword@acct"), "pw");
    store.remove("AcctPassword@acct");
    EXPECT_FALSE(store.lookup("AcctPassword@acct"));
    EXPECT_FALSE(plat::desktopSecretsAvailable());
    EXPECT_FALSE(plat::storeDesktopSecret("k", "v"));
    EXPECT_FALSE(plat::lookupDesktopSecret("k"));
    plat::shutdown();
}

TEST(ConfigSecrets, AStoreThatDoesNotAnswerRemembersNothing) {
    // Built with false, the store refuses the write and keeps no entry.
    MemorySecretStore none(false);
    EXPECT_FALSE(none.store("k", "v"));
    EXPECT_FALSE(none.lookup("k"));
    EXPECT_EQ(none.size(), 0u);
}
