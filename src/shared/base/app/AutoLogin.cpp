// The automatic login.
#include "shared/base/app/AutoLogin.h"

#include "shared/base/foundation/QZReport.h"
#include "shared/base/gumps/LoginScreens.h"
#include "shared/base/net/LoginLink.h"
#include "shared/base/resources/ConfigSettings.h"
#include "shared/base/resources/SecretStore.h"
#include "shared/base/ui/CGumpManager.h"
#include "shared/base/ui/InputControl.h"

namespace {
// Logs the player in by working the login screens as a small state machine. EnableAutoLogin arms
// it, and each StepAutoLogin call acts on at most one screen, the one the phase waits for, or
// returns to try again on the next call. The phase runs Account, Shard, Character, Off and is kept
// in g_auto with the requested account name.
enum class Phase { Off, Account, Shard, Character };

struct AutoLoginState {
    Phase phase = Phase::Off;
    std::string account;
};
AutoLoginState g_auto;

// An account without a remembered or given name.
constexpr const char kDefaultAccount[] = "guest";

// Feeds the entry's own key handler byte by byte; the cast keeps bytes above 127 from going
// negative where char is signed.
void Type(CGump& entry, const std::string& text) {
    for (const char c : text) entry.HandleKey(static_cast<unsigned char>(c));
}

void Clear(CFramedInputControlGump& entry) {
    entry.m_text.clear();
    entry.m_caret = 0;
}

void LogInToAccount(CAcctLoginGump& login) {
    // The first non-empty name wins: with "ann" requested and "bob" in the entry, "ann" is typed.
    // It is a copy, so clearing the entry below cannot lose it.
    std::string account = g_auto.account;
    if (account.empty()) account = login.m_account->m_text;
    if (account.empty()) account = Config().accountName;
    if (account.empty()) account = kDefaultAccount;
    Clear(*login.m_account);
    Type(*login.m_account, account);
    if (login.m_password->m_text.empty()) {
        // A remembered password is in the secret store under the account's name only.
        if (auto secret = Secrets().lookup("AcctPassword@" + account)) Type(*login.m_password, *secret);
    }
    QZReport::message("AutoLogin: logging in as %s.\n", account.c_str());
    // Set before Enter is handled, so a phase change made during that call is not overwritten.
    g_auto.phase = Phase::Shard;
    login.HandleEnter();
}
}  // namespace

void EnableAutoLogin(std::string account) {
    g_auto.phase = Phase::Account;
    g_auto.account = std::move(account);
}

void DisableAutoLogin() {
    g_auto = AutoLoginState{};
}

bool AutoLoginActive() {
    return g_auto.phase != Phase::Off;
}

void StepAutoLogin() {
    // An open modal gump holds the login without losing its phase.
    if (g_auto.phase == Phase::Off || CGumpManager::modalGump != nullptr) return;
    LoginScreenState& screens = LoginScreens();
    switch (g_auto.phase) {
        case Phase::Account:
            if (screens.accountLogin && screens.accountLogin->m_visible)
                LogInToAccount(*screens.accountLogin);
            return;
        case Phase::Shard:
            // The map is tested first, so it wins if both screens are visible.
            if (screens.shardMap && screens.shardMap->m_visible) {
                QZReport::message("AutoLogin: picking the default shard.\n");
                g_auto.phase = Phase::Character;
                PickDefaultServer();
            } else if (screens.accountLogin && screens.accountLogin->m_visible) {
                // Back at the account login (refused, or no server answered): the screens are
                // the player's again, rather than trying the same account for ever.
                QZReport::message("AutoLogin: the login did not go through; stopped.\n");
                g_auto.phase = Phase::Off;
            }
            return;
        case Phase::Character:
            // An empty character list keeps the phase waiting.
            if (screens.selection && screens.selection->m_visible && screens.selection->m_count > 0) {
                QZReport::message("AutoLogin: playing the default character.\n");
                g_auto.phase = Phase::Off;
                PlaySelectedCharacter();
            }
            return;
        case Phase::Off:
            return;
    }
}
