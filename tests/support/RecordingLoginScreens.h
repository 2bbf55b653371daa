// The login screens as a log of what the login steps and handlers asked of them, with just
// enough state (the selection, the account login window, the boxes) to answer their questions.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shared/base/foundation/Services.h"
#include "shared/base/login/LoginWindowService.h"

namespace testsupport {

// While an instance lives it stands in the hub as the login window service, so code that goes
// through the hub lands here. Calls that change the screens append a line of text to the log in
// call order, and queries answer from a few public fields that a test may preset. The close calls
// only log: they leave the selection, the status text and the account login flags as they were.
class RecordingLoginScreens final : public LoginWindowService {
public:
    RecordingLoginScreens() { ServiceHub().loginWindows = this; }
    // The hub is cleared only if it still points here, so a recorder registered later stays in
    // place when this one dies.
    ~RecordingLoginScreens() override {
        if (ServiceHub().loginWindows == this) ServiceHub().loginWindows = nullptr;
    }
    // The hub holds this object's address, which a copy would not share.
    RecordingLoginScreens(const RecordingLoginScreens&) = delete;
    RecordingLoginScreens& operator=(const RecordingLoginScreens&) = delete;

    void CloseLoginScreens() override { Note("close login screens"); }
    void CloseModalAndTransientWindows() override { Note("close login boxes"); }
    void CloseCharacterWaitingBox(bool) override { Note("close character waiting box"); }
    bool HasCharacterSelection() override { return selection; }
    void RemoveCharacter(std::int32_t slot) override {
        // The slot goes into the log only; the count drops by one whichever slot it is, and stops
        // at zero.
        Note("remove character " + std::to_string(slot));
        if (characters > 0) --characters;
    }
    std::int32_t SelectedSlot() override { return 0; }
    void SetSelectedSlot(std::int32_t) override {}
    void ShowLoginMessage(const std::string& text, BoxOwner owner, bool backToMainMenu) override {
        messages.push_back(text);
        Note("message '" + text + "' owner " + OwnerName(owner) + (backToMainMenu ? " back to menu" : ""));
    }
    bool HasModalBox() override { return false; }
    bool SetModalBoxAction(std::function<void()>) override { return false; }
    void SwitchShard(std::int32_t handle) override {
        Note("switch shard " + std::to_string(handle));
        // The base class's own handling still runs, after the entry, so anything it logs through
        // this object follows the "switch shard" line.
        LoginWindowService::SwitchShard(handle);
    }

    void ShowStatusBox(const std::string& text, BoxOwner owner, bool alternate, bool buttonVisible) override {
        statusBox = text;
        Note("status '" + text + "' owner " + OwnerName(owner) + (alternate ? " alternate" : "") +
             (buttonVisible ? "" : " no button"));
    }
    void DeleteStatusBox() override {
        // The text doubles as the sign of an open box, so a box shown with empty text is deleted
        // without an entry.
        if (!statusBox.empty()) Note("delete status");
        statusBox.clear();
    }
    bool HasAccountLogin() override { return accountLogin; }
    void ShowAccountLogin(bool shown) override {
        // Only a change of an existing window is logged. From the initial shown state, calls with
        // true, false, false log one "hide account login"; the flag is stored even without a
        // window.
        if (accountLogin && shown != accountLoginShown)
            Note(shown ? "show account login" : "hide account login");
        accountLoginShown = shown;
    }
    void ShowShardMap(const std::vector<ServerRow>& shown) override {
        rows = shown;
        Note("shard map " + std::to_string(shown.size()));
    }
    void DeleteShardMapQuietly() override { Note("delete shard map quietly"); }
    void ShowLegacyServerList(const std::vector<ServerRow>& shown, const std::string& title) override {
        // Shares the rows with the shard map, so they hold whichever list was shown last.
        rows = shown;
        Note("legacy list " + std::to_string(shown.size()) + " '" + title + "'");
    }
    void CreateCharacterSelection() override {
        // Registered at once, attached or not, so that later packets find it.
        selection = true;
        characters = 0;
        Note("create selection");
    }
    void AddCharacter(const std::string& name, bool hasPassword, std::int32_t slot) override {
        ++characters;
        Note("add character " + std::to_string(slot) + " '" + name + "'" + (hasPassword ? " password" : ""));
    }
    std::int32_t CharacterCount() override { return characters; }
    void ShowCharacterSelection() override { Note("show selection"); }
    void DeleteCharacterSelection() override {
        // A repeated delete leaves no second entry.
        if (selection) Note("delete selection");
        selection = false;
        characters = 0;
    }
    void StartNewCharacter() override { Note("new character"); }
    void PlaySelectedCharacter() override { Note("play selected"); }
    void SetTitle(const std::string& text) override {
        title = text;
        Note("title '" + text + "'");
    }
    // Kept out of the log, so Saw() cannot find these texts.
    void ShowSmallMessage(const std::string& text) override { smallMessages.push_back(text); }
    void SystemMessage(std::int32_t hue, const std::string& text) override {
        systemLines.push_back(text);
        Note("system " + std::to_string(hue) + " '" + text + "'");
    }

    // Matches a whole entry, prefix and quotes included, and says nothing of order or repeats.
    bool Saw(const std::string& entry) const {
        for (const std::string& line : log)
            if (line == entry) return true;
        return false;
    }

    std::vector<std::string> log, messages, systemLines, smallMessages;
    std::vector<ServerRow> rows;
    std::string statusBox, title;
    bool selection = false, accountLogin = true, accountLoginShown = true;
    std::int32_t characters = 0;

private:
    static std::string OwnerName(BoxOwner owner) {
        // Indexed by the enum's integer value, so the names must follow the order of BoxOwner and
        // cover each value passed: 1 gives "selection".
        static constexpr const char* kNames[] = {"none", "selection", "main menu", "account login",
                                                 "creation"};
        return kNames[static_cast<int>(owner)];
    }
    void Note(std::string line) { log.push_back(std::move(line)); }
};

}  // namespace testsupport
