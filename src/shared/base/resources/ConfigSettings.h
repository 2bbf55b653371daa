// The live settings that "qz.cfg" and its per-character copies set, with their start values:
// one plain structure that the directive table fills and every owner reads.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

constexpr std::int32_t kNotorietyCount = 7;
constexpr std::array<std::int32_t, kNotorietyCount> kNotorietyHueDefaults = {0, 89, 63, 946, 946, 144, 34};

struct ConfigSettings {
    // Flags.
    bool sound = true, music = true, obscenityFilter = true, gdiFullScreen = false, frameCounter = false,
         fullScreen = false, showIntroAnim = false, enableMessenger = true, qzMessengerPing = true,
         autoLogIn = false, orderCacheOnStartup = false, rememberAcctPW = false, useVerData = true,
         journalSaveUnicode = false, notorietyQuery = true, useCircleTrans = false, filterPWOn = false,
         footsteps = true, showTips = true, scaleBarkTimes = true, frameSkipping = false,
         allowPathfind = true, holdTabForCombat = true, offsetGumps = true, autoArrangeMinimized = true,
         unicodeSpeech = false, sound8Bit = false, reverseSpeakers = false, chatAntiAlias = false,
         assumePlayAsGhost = true, useToolTips = true, censorFlesh = false, censorBlood = false,
         coloredLighting = true, shadedFonts = false, clientFirstLaunch = true, showIncomingNames = true,
         statReport = true, darkNights = false, alwaysRun = false, newbieDesktop = false,
         filterWeather = false, treeCanopies = false, desolation = true, combatMusic = true;
    bool pageFlip = true, use565 = false, globalQueue = false, mouseThread = true;
    bool popupHelpEnabled = true, popupHelpSticky = false, popupHelpPersistant = true;
    bool translationServer = true, translationServerAutomatic = true, allowWindowResize = true;
    bool saveJournal = false;  // switched on by "JournalSaveFile"
    bool hdUsage = true;       // "HdUsage": the whole data set is on the hard disk

    // Numbers.
    std::int32_t cacheSize = 0, soundVol = 255, musicVol = 255, nextLoginKey = 0, circleTransRadius = 64,
                 lastTip = -1, currentVer = -1, barkTimeModifier = 100, altKeyModNum = -1, chatFontNumber = 2,
                 chatSpaceWidth = 6, barkFontNumber = 0, skillReportDiff = 1, clientLogin = 0,
                 toolTipFont = 1, popupHelpTextFont = 1, toolTipPreDelay = 1000, popupHelpPreDelay = 1000,
                 partyMessageColor = 368, spamLimit = 30, lastServerID = 0;
    std::int32_t circleTransX = 0, circleTransY = 0;

    // Colours (15-bit 5-5-5, or a negative hue).
    std::int32_t combatHueColor = 0, chatColorSelfText = 32767, chatColorSelfName = 15855,
                 chatColorOpsText = 31775, chatColorOpsName = 15375, chatColorMutedText = 31,
                 chatColorMutedName = 15, chatColorText = 32736, chatColorName = 15840,
                 chatColorMenuOption = 32736, chatColorInput = 31710, chatColorSystemMessage = 992,
                 chatColorConferenceMenuBackground = 3171, chatColorCommandMenuBackground = 3171,
                 chatColorUserListBackground = 0, chatColorTextBackground = 0, chatColorInputBackground = 0,
                 chatColorDialogBackground = 0, profileColor1 = 2144, profileColor2 = 2144,
                 toolTipTextColor = 32767, popupHelpTextColor = 32767, censoredBloodColor = 992;
    // Notoriety 0..6 to hue number; the highlight directives overwrite entries 1..6 and leave
    // their colour in the pending entry, which the hue manager turns into a hue.
    std::array<std::int32_t, kNotorietyCount> notorietyHues = kNotorietyHueDefaults;
    std::array<std::int32_t, kNotorietyCount> pendingHighlightColors{};

    // Texts.
    std::string fullScreenRes = "640x480", gamePlayWindowSize = "640x480", language = "English";
    std::string journalSaveFile, userCentral;
    // "ShardListAddress": where the shard list is fetched when there is no "servers.txt",
    // "host[:port]/path" (an "http://" before it is allowed); empty: never fetched.
    std::string shardListAddress;
    std::string translatorName, translationNfwMarker, translationGlossaries, translationDocumentType;

    // The player and the account: the per-character copies are found by these names.
    std::string playerName = "QZ Player";
    std::string accountName, accountLastName;
    // Held for the session only: a remembered password lives in the secret store.
    std::string password, filterPassword, accountPassword;
    std::string cdromDataPath;
    std::string loginServerFile;  // "LoginServerFile"; empty means "login.cfg"
    // "StaffChatServer=HOST,PORT" (port 5300 when left out): empty opens no staff chat;
    // "MessengerId": the player's messenger id, -1 for none.
    std::string staffChatServer;
    std::int32_t messengerId = -1;
    // "MessengerWebServer": the address the messenger's pages are under ("default.htm" is its
    // start page); "MessengerMailDomain": the host of the players' messenger addresses. Both
    // belong to the service a shard runs: empty, the browser has no start page and mail goes
    // out with no domain.
    std::string messengerWebServer, messengerMailDomain;

    // Addresses.
    std::uint32_t editServerAddress = 0;
    std::uint16_t editServerPort = 0;
    std::uint32_t translationServerAddress = 0x7F000001;
    std::uint16_t translationServerPort = 28888;
    bool editServerSet = false;
};

ConfigSettings& Config();
// Back to the start values (tests start a fresh client in one process).
void ResetConfig();
// The names, passwords and paths of the player back at their start values: the application
// object's start and shutdown.
void ResetPlayerSettings();
// True when the per-character copies are in use: account and player name set, and with the
// shard name each can be a folder of its own (PerCharacterFolder).
bool HaveCharacterNames();
