// The automatic login of `velmor --auto-login[=ACCOUNT]`: the login screens driven by their own
// actions, one step a pass of the main loop. The account is typed into the account login, the
// password comes from the secret store (none is taken from the command line), the default shard
// is picked on the shard map and the default character played.
#pragma once

#include <string>

// Turns the automatic login on; an empty account takes the remembered one.
void EnableAutoLogin(std::string account);
void DisableAutoLogin();
// Whether the automatic login still has a screen to pass.
bool AutoLoginActive();
// Acts on the screen that is up, if it is the one the login waits for.
void StepAutoLogin();
