// What the connection code reads and calls of the login flow.
#include "shared/base/net/LoginLink.h"

#include <algorithm>

LoginLink& GetLoginLink() {
    static LoginLink link;
    return link;
}

void ResetLoginLink() {
    LoginLink& link = GetLoginLink();
    // Overwritten before it is released, so the password does not linger in freed memory.
    std::fill(link.accountPassword.begin(), link.accountPassword.end(), '\0');
    link = LoginLink{};
}
