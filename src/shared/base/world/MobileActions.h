// Mobile actions: the list of mobiles whose one-shot action runs, the stepping of an action
// frame by frame, its end (which hands a dying mobile on to its corpse), the links between a
// dying mobile and its corpse, and the sounds the world plays for mobiles.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

class CMobile;
class CCorpse;

// The six values an action starts from, as a server request or a sequence record gives them.
struct ActionStart {
    std::uint16_t action = 0, frameCount = 0, delay = 0, repeatCount = 0, backward = 0, backAndForth = 0;
};

// Sets the action fields of `mobile` (taking it out of the draw list and filing it again when
// it is linked) and puts it on the action list. The recording of sequences is not consulted.
void StartMobileAction(CMobile& mobile, const ActionStart& start);

// Puts the mobile on the action list unless it is there; clears the animations-idle flag.
void AddToActionList(CMobile& mobile);
bool IsOnActionList(const CMobile& mobile);
std::size_t ActionListSize();
// One step of the mobile's running action.
void AdvanceAction(CMobile& mobile);
// True when a dying mobile was handed on to its corpse (and released unless `keep`).
bool EndAction(CMobile& mobile, bool keep);
// Once per presented frame (the gump manager's animation step): every listed mobile counts a
// tick and steps past its delay.
void UpdateAnimations();
// Set when an action ended normally, cleared when the list is visited or grows.
bool AnimationsIdle();
// A mobile that goes takes itself off the list; the world's end empties it.
void ForgetActionListEntry(const CMobile& mobile);
void ClearActionList();

// Corpse links: a corpse not drawn and a mobile not deleted until the death action ends.
struct CorpseLink {
    std::uint32_t corpse = 0;
    std::uint32_t mobile = 0;
    std::int32_t direction = 0;
    std::int32_t flag = 0;
};
// The index of the entry that names the corpse already, else the new count.
std::int32_t AddCorpseLink(std::uint32_t corpse, std::uint32_t mobile, std::int32_t direction,
                           std::int32_t flag);
bool IsPendingCorpseLink(std::uint32_t corpse, std::uint32_t mobile);
CCorpse* FindCorpseOfMobile(std::uint32_t mobile);
// Removes every entry naming either serial; the corpse takes the death's facing and the mobile
// is released unless `keepMobile`.
void ResolveCorpseLink(std::uint32_t corpse, std::uint32_t mobile, bool keepMobile);
const std::vector<CorpseLink>& CorpseLinks();
void ClearCorpseLinks();

// The sound calls of the world's mobiles and sequences; empty members play through the sound
// manager (tests listen here).
struct WorldSoundHooks {
    std::function<void(std::int32_t id, std::int32_t pan, std::int32_t level, std::int32_t pitch,
                       bool repeat)>
        play;
    std::function<void(std::int32_t id, std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t pitch,
                       bool repeat)>
        playAt;
};
WorldSoundHooks& TheWorldSoundHooks();
void PlayWorldSound(std::int32_t id, std::int32_t pan, std::int32_t level, std::int32_t pitch, bool repeat);
void PlayWorldSoundAt(std::int32_t id, std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t pitch,
                      bool repeat);

// The action and frame a mobile shows now: its running action, else the walking action of its
// body with the frame counter.
struct ShownAction {
    std::int32_t action = 0;
    std::int32_t frame = 0;
};
ShownAction CurrentShownAction(const CMobile& mobile);
