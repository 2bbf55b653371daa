// Mobile actions: the action list and its stepping, the mobile's own actions (server requests,
// death, idle gestures), ticks per step, footsteps and the corpse links of dying mobiles.
#include "shared/base/world/MobileActions.h"

#include <algorithm>
#include <array>

#include "platform/Clock.h"
#include "shared/base/foundation/Random.h"
#include "shared/base/media/SoundManager.h"
#include "shared/base/render/GraphicManager.h"
#include "shared/base/resources/ConfigSettings.h"
#include "shared/base/resources/DefManager.h"
#include "shared/base/world/BodyTable.h"
#include "shared/base/world/CObjectManager.h"
#include "shared/base/world/Sequence.h"
#include "shared/base/world/TileData.h"
#include "shared/base/world/objects.h"

namespace {

// Runs the one-shot actions of mobiles. Starting one fills the mobile's action fields and lists
// it; UpdateAnimations then counts ticks and steps frames, and the end of an action takes the
// mobile off the list, resumes the sequence waiting on it and settles the corpse link of a dying
// one. The list holds plain pointers, so a mobile must leave it before it is destroyed, while
// corpse links go by serial and are looked up anew. Shown frames and footsteps are read from the
// same action fields.
std::vector<CMobile*> g_actionList;
// Not a test for an empty list: one ending action sets it while others still play, and
// UpdateAnimations clears it even when nothing is listed.
bool g_animationsIdle = true;
std::vector<CorpseLink> g_corpseLinks;
WorldSoundHooks g_soundHooks;

// Set in the serial of a dying mobile. Its corpse link is stored with this bit, so a lookup by
// mobile must use the changed serial.
constexpr std::uint32_t kDyingSerialBit = 0x80000000;

// Takes the mobile out of its cell, lets `change` alter it and files it again, when linked.
template <class Fn>
void Refiled(CDrawItem& item, Fn&& change) {
    // Remembered before the removal, so that an item which was not in the draw list stays out of
    // it afterwards.
    const bool linked = item.m_linked != 0;
    if (linked) item.RemoveFromDrawList();
    change();
    if (linked) item.AddToDrawList();
}

std::int32_t RemappedBody(std::int32_t body) {
    // Only a body with an entry in the table is remapped, and the low 16 bits of the result are
    // the new body; without a table or an entry the body comes back as it was.
    if (const CDefTable* table = DefManager::GetTable(DefManager::kBodyDef); table && table->Find(body))
        return static_cast<std::int32_t>(table->Remap(static_cast<std::uint32_t>(body), 0) & 0xFFFF);
    return body;
}

bool HoldsLightSource(const CMobile& mobile) {
    const CObj* held = mobile.m_layers[1];
    return held != nullptr && (held->GetTileFlags() & StaticFlag::LightSource);
}

}  // namespace

// ---- the action list ---------------------------------------------------------------------

void StartMobileAction(CMobile& mobile, const ActionStart& s) {
    Refiled(mobile, [&] {
        MobileAction& a = mobile.m_action;
        a.action = static_cast<std::int16_t>(s.action);
        a.frameCount = static_cast<std::int16_t>(s.frameCount);
        a.delay = static_cast<std::int16_t>(s.delay);
        a.repeatCount = static_cast<std::int16_t>(s.repeatCount);
        a.backward = static_cast<std::int16_t>(s.backward);
        a.backAndForth = static_cast<std::int16_t>(s.backAndForth);
        // A backward action starts at its far end and counts down: 5 frames with 2 repeats begin
        // at frame 4 and counter 1.
        a.currentFrame = s.backward ? static_cast<std::int16_t>(s.frameCount - 1) : std::int16_t{0};
        a.repeatCounter = s.backward ? static_cast<std::int16_t>(s.repeatCount - 1) : std::int16_t{0};
        a.tickCounter = 0;
        a.playing = 1;
        // A mobile that is listed already keeps its one place and starts over with the new values.
        AddToActionList(mobile);
    });
}

void AddToActionList(CMobile& mobile) {
    // Cleared before the duplicate test, because restarting the action of a listed mobile ends the
    // idle state too.
    g_animationsIdle = false;
    if (IsOnActionList(mobile)) return;
    g_actionList.push_back(&mobile);
    mobile.m_actionListMark = 1;
}

bool IsOnActionList(const CMobile& mobile) {
    return std::find(g_actionList.begin(), g_actionList.end(), &mobile) != g_actionList.end();
}

std::size_t ActionListSize() {
    return g_actionList.size();
}

void ForgetActionListEntry(const CMobile& mobile) {
    // Compares addresses and does nothing when the mobile is not listed. The mark on the mobile is
    // left alone, so EndAction resets it separately.
    std::erase(g_actionList, &mobile);
}

void ClearActionList() {
    // Writes through every pointer, so all listed mobiles must still exist here. Their playing
    // flags and waiting sequences stay as they are.
    for (CMobile* mobile : g_actionList) mobile->m_actionListMark = -1;
    g_actionList.clear();
    g_animationsIdle = true;
}

bool AnimationsIdle() {
    return g_animationsIdle;
}

// Moves one frame, or else one repeat, or else turns round, or else ends. With 3 frames, 2 repeats
// and backAndForth the frames are 0 1 2 0 1 2, then 1 0 2 1 0, and the next step ends the action.
void AdvanceAction(CMobile& mobile) {
    MobileAction& a = mobile.m_action;
    // The repeat count and counter are 16-bit unsigned: a count of 0 wraps through 65535 repeats.
    const auto counter = static_cast<std::uint16_t>(a.repeatCounter);
    const auto lastRepeat = static_cast<std::uint16_t>(a.repeatCount - 1);
    bool end = false;
    Refiled(mobile, [&] {
        if (!a.backward) {
            // The count may no longer be the one the action started with: MobileBox replaces it by
            // the frame count of the animation group when bounds are stored.
            if (a.currentFrame < a.frameCount - 1) {
                ++a.currentFrame;
            } else if (counter != lastRepeat) {
                a.repeatCounter = static_cast<std::int16_t>(static_cast<std::uint16_t>(counter + 1));
                a.currentFrame = 0;
            } else if (a.backAndForth) {
                // Clearing this flag allows only one turn. The counter stays on the last repeat,
                // so the way back counts the same repeats down, and stepping off the end frame at
                // once avoids showing it twice.
                a.backAndForth = 0;
                a.backward = 1;
                --a.currentFrame;
            } else {
                end = true;
            }
        } else {
            // A frame above the count, possible when the count has shrunk since the start, goes on
            // to the repeat test and is not counted down.
            if (a.currentFrame != 0 && a.currentFrame <= a.frameCount) {
                --a.currentFrame;
            } else if (counter > 0) {
                a.repeatCounter = static_cast<std::int16_t>(static_cast<std::uint16_t>(counter - 1));
                a.currentFrame = static_cast<std::int16_t>(a.frameCount - 1);
            } else if (a.backAndForth) {
                a.backAndForth = 0;
                a.backward = 0;
                ++a.currentFrame;
            } else {
                end = true;
            }
        }
        a.tickCounter = 0;
    });
    // Done only after the mobile is filed again, because EndAction files it once more and may
    // release it. Neither the mobile nor its action may be touched after this call.
    if (end) EndAction(mobile, false);
}

bool EndAction(CMobile& mobile, bool keep) {
    if (IsOnActionList(mobile)) {
        Refiled(mobile, [&] { mobile.m_action.playing = 0; });
        // Off the list before the sequence goes on, so that a next record starting an action
        // on this same mobile keeps its place on the list.
        CSequence* sequence = std::exchange(mobile.m_actionSequence, nullptr);
        ForgetActionListEntry(mobile);
        mobile.m_actionListMark = -1;
        // The mobile held only a plain pointer while the action ran, so the sequence is checked to
        // be live before it goes on. The exchange above lets it be resumed only once for this
        // action.
        if (sequence != nullptr && IsLiveSequence(sequence)) sequence->PlayNext();
    }
    // Reached for unlisted mobiles too. A dying player is not handed on; it only loses the dying
    // flag below.
    if (mobile.m_dying && !mobile.IsPlayer()) {
        // Cleared before the link is resolved, since the mobile may be released in that call.
        mobile.m_dying = 0;
        ResolveCorpseLink(0, mobile.m_serial, keep);
        return true;
    }
    g_animationsIdle = true;
    mobile.m_dying = 0;
    return false;
}

void UpdateAnimations() {
    g_animationsIdle = false;
    // Stepping can end actions, release dying mobiles and start actions from sequences: walk a
    // copy and step only mobiles still listed.
    const std::vector<CMobile*> visit = g_actionList;
    for (CMobile* mobile : visit) {
        // Looks for the address only and reads nothing from the mobile, so an entry that left the
        // list during this walk is skipped.
        if (!IsOnActionList(*mobile)) continue;
        const std::int16_t k = mobile->m_action.tickCounter;
        mobile->m_action.tickCounter = static_cast<std::int16_t>(k + 1);
        // The old count is compared, so a step comes every delay + 2 calls: with delay 0 the first
        // call sees 0 and waits, the second sees 1 and steps.
        if (k > mobile->m_action.delay) AdvanceAction(*mobile);
    }
}

// ---- the mobile's actions ----------------------------------------------------------------

void CMobile::PlayAction(std::uint16_t action, std::uint16_t frameCount, std::uint16_t delay,
                         std::uint16_t repeatCount, std::uint16_t backward, std::uint16_t backAndForth) {
    // While a sequence is being recorded the action is not played: it becomes a 16-byte record,
    // and the mobile's own fields stay unchanged.
    SequenceRecording& recording = TheSequenceRecording();
    if (recording.recording && recording.sequence != nullptr) {
        std::array<std::uint8_t, 16> record{};
        const std::uint32_t serial = m_serial;
        // The serial takes bytes 0 to 3, low byte first: 0x12345678 is stored as 78 56 34 12.
        for (int i = 0; i < 4; ++i)
            record[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(serial >> (8 * i));
        const std::array<std::uint16_t, 6> values{action,      frameCount, delay,
                                                  repeatCount, backward,   backAndForth};
        // The six values follow as 16-bit pairs, low byte first, from offset 4; the last one fills
        // bytes 14 and 15.
        for (std::size_t i = 0; i < values.size(); ++i) {
            record[4 + 2 * i] = static_cast<std::uint8_t>(values[i]);
            record[5 + 2 * i] = static_cast<std::uint8_t>(values[i] >> 8);
        }
        recording.sequence->AddRecord(SequenceRecordType::MobileAction, record);
        return;
    }
    // Any played action counts as movement, so PlayIdleAction waits its full time again.
    m_lastMovement = plat::tickMs();
    StartMobileAction(*this, {action, frameCount, delay, repeatCount, backward, backAndForth});
}

bool CMobile::StopAction() {
    if (!m_action.playing) return false;
    m_action.playing = 0;
    // With keep false a dying mobile other than the player may be released here; after a result of
    // true the caller must not use it.
    return EndAction(*this, false);
}

void CMobile::PlayDeathAnim(std::uint32_t corpse, std::uint32_t flag) {
    // Must come before the link is made, so that the link carries the serial by which EndAction
    // and FindCorpseOfMobile will search.
    m_serial |= kDyingSerialBit;
    if (corpse != 0) AddCorpseLink(corpse, m_serial, m_direction, static_cast<std::int32_t>(flag));
    std::uint16_t action = 0, frames = 5;
    // The flag chooses between two death actions, except for kind 1, which has a single one of 15
    // frames. Kind 0 with flag 0, for instance, plays action 3 with 5 frames.
    switch (GetBodyKind(m_graphic)) {
        case 0:
            action = flag ? 2 : 3;
            break;
        case 1:
            action = 8, frames = 15;
            break;
        case 2:
            action = flag ? 8 : 12;
            break;
        default:
            action = flag ? 21 : 22;
            break;
    }
    PlayAction(action, frames, 0, 1, 0, 0);
    // Makes EndAction resolve the corpse link once the death action has run out.
    m_dying = 1;
}

void CMobile::PlayIdleAction() {
    if (m_layers[25] != nullptr || IsMounted() || LiveMobileCount() > 20) return;
    if (plat::tickMs() - m_lastMovement <= 15000) return;
    // The range grows with the number of mobiles, 124 for one and 200 for twenty, so each gestures
    // less often in a crowd. Only 0 and 1 go on, and they also choose between the two gestures.
    const std::int32_t r = RandomInt(4 * LiveMobileCount() + 120);
    if (r >= 2) return;
    // The remapped body only selects the gesture; the mobile's graphic is not changed.
    const std::int32_t body = RemappedBody(m_graphic);
    std::uint16_t action = 0, frames = 5, backAndForth = 0;
    switch (GetBodyKind(body)) {
        case 0:
            action = r == 0 ? 18 : 17;
            backAndForth = body == 21 ? 1 : 0;
            break;
        case 1:
            action = r == 0 ? 4 : 3;
            frames = r == 0 ? 20 : 15;
            break;
        case 2:
            if (r == 0 && body != 5)
                action = 10, frames = 3;
            else
                action = 9;
            break;
        default:
            action = r == 0 ? 6 : 5;
            backAndForth = r == 0 ? 0 : 1;
            break;
    }
    PlayAction(action, frames, 0, 1, 0, backAndForth);
}

std::int32_t CMobile::GetStepTicks() {
    // A hook answers in place of everything below, including the replacement of high graphics.
    if (TheObjectHooks().stepTicks) return TheObjectHooks().stepTicks(*this);
    // This changes the mobile itself and lasts beyond the call.
    if (m_graphic >= 1000) m_graphic = 50;
    const std::array<std::uint8_t, 2> counts = GraphicManager::AnimInfo(m_graphic);
    // Whole steps of 11 in fall height add two ticks each: a height of 25 adds 4.
    if (m_falling) return counts[0] + (m_fallHeight / 11) * 2;
    return m_running ? counts[1] : counts[0];
}

ShownAction CurrentShownAction(const CMobile& mobile) {
    if (mobile.m_action.playing)
        return {mobile.m_action.action + mobile.m_action.repeatCounter, mobile.m_action.currentFrame};
    const std::int32_t body = mobile.m_graphic;
    const std::int32_t kind = GetBodyKind(body);
    const bool running = mobile.m_running != 0;
    std::int32_t action = 0, frames = 10;
    if (kind == 0 || kind == 1 || (kind == 2 && IsBodyInSetA(body))) {
        if (IsBodyInSetB(body))
            action = running ? 1 : 0, frames = 5;
        else
            action = running && IsBodyInSetC(body) ? 19 : 0;
    } else if (kind == 2) {
        action = running ? 1 : 0, frames = 5;
    } else if (body >= 400 && mobile.m_layers[25] != nullptr) {
        action = running ? 24 : 23, frames = 5;
    } else {
        const bool light = mobile.IsPlayer() && HoldsLightSource(mobile);
        action = running ? (light ? 6 : 4) : (light ? 2 : 0);
    }
    // The frame runs from 0 to frames - 2, and the second modulo keeps a negative counter in
    // range: with 10 frames, counter 12 gives 3 and counter -1 gives 8. One frame is answered
    // apart, as it would divide by zero.
    const std::int32_t frame =
        frames == 1 ? 0 : ((mobile.m_frameCounter % (frames - 1)) + (frames - 1)) % (frames - 1);
    return {action, frame};
}

void CMobile::PlayFootsteps() {
    // Together with the next line this leaves visible, moving bodies from 400 to 999 that are not
    // ghosts.
    if (m_graphic >= 1000 || IsGhost() || m_atRest || (m_statusFlags & StatusFlag::Hidden)) return;
    if (m_graphic < 400 || !Config().footsteps) return;
    const ShownAction shown = CurrentShownAction(*this);
    std::int32_t sound = -1;
    if ((shown.action >= 0 && shown.action <= 7) || shown.action == 23) {
        // Steps sound on two frames of the walk. The test is on the frame alone, so a second call
        // on the same frame plays the sound again.
        if (shown.frame == 1) sound = 299;
        if (shown.frame == 6) sound = 300;
    } else if (shown.action == 24) {
        if (shown.frame == 1) sound = 297;
        if (shown.frame == 3) sound = 298;
    }
    if (sound < 0) return;
    if (IsPlayer())
        PlayWorldSound(sound, 0, -1000, 14, true);
    else
        PlayWorldSoundAt(sound, m_x, m_y, m_z, 14, true);
}

// ---- corpse links ------------------------------------------------------------------------

std::int32_t AddCorpseLink(std::uint32_t corpse, std::uint32_t mobile, std::int32_t direction,
                           std::int32_t flag) {
    // A corpse keeps its first link, whose direction and flag are not updated. On an empty list a
    // new link returns 1, and asking again for the same corpse returns 0.
    for (std::size_t i = 0; i < g_corpseLinks.size(); ++i)
        if (g_corpseLinks[i].corpse == corpse) return static_cast<std::int32_t>(i);
    g_corpseLinks.push_back({corpse, mobile, direction, flag});
    return static_cast<std::int32_t>(g_corpseLinks.size());
}

bool IsPendingCorpseLink(std::uint32_t corpse, std::uint32_t mobile) {
    // Either serial is enough. A caller that knows only one passes 0 for the other, as
    // CCorpse::DrawClip does.
    return std::any_of(g_corpseLinks.begin(), g_corpseLinks.end(),
                       [&](const CorpseLink& l) { return l.corpse == corpse || l.mobile == mobile; });
}

CCorpse* FindCorpseOfMobile(std::uint32_t mobile) {
    for (const CorpseLink& link : g_corpseLinks) {
        if (link.mobile != mobile) continue;
        // The first link of the mobile decides; the answer is null while its corpse is not among
        // the objects.
        CObj* object = CObjectManager::FindObj(link.corpse);
        return object != nullptr && object->IsCorpse() ? static_cast<CCorpse*>(object) : nullptr;
    }
    return nullptr;
}

void ResolveCorpseLink(std::uint32_t corpse, std::uint32_t mobile, bool keepMobile) {
    // The links are taken out of the list before anything is filed or released, so code reached
    // from there no longer finds them pending and cannot disturb the list during a walk.
    std::vector<CorpseLink> resolved;
    std::erase_if(g_corpseLinks, [&](const CorpseLink& l) {
        if (l.corpse != corpse && l.mobile != mobile) return false;
        resolved.push_back(l);
        return true;
    });
    for (const CorpseLink& link : resolved) {
        CObj* object = CObjectManager::FindObj(link.corpse);
        if (object == nullptr || !object->IsCorpse()) continue;
        // The low three bits hold the direction, and the top bit is set when the flag is 0:
        // direction 3 gives 0x83 with flag 0 and 3 otherwise.
        const auto facing = static_cast<std::uint8_t>((link.flag ? 0 : 0x80) | (link.direction & 7));
        Refiled(*object, [&] { object->m_direction = facing; });
    }
    // The corpses have been turned by now even when the mobile stays.
    if (keepMobile) return;
    if (CMobile* gone = AsMobile(CObjectManager::FindObj(mobile)); gone != nullptr && !gone->IsPlayer())
        gone->Release();
}

const std::vector<CorpseLink>& CorpseLinks() {
    return g_corpseLinks;
}

void ClearCorpseLinks() {
    g_corpseLinks.clear();
}

// ---- sounds ------------------------------------------------------------------------------

WorldSoundHooks& TheWorldSoundHooks() {
    return g_soundHooks;
}

void PlayWorldSound(std::int32_t id, std::int32_t pan, std::int32_t level, std::int32_t pitch, bool repeat) {
    // A set hook replaces the sound manager; the sound is not played a second time.
    if (g_soundHooks.play) {
        g_soundHooks.play(id, pan, level, pitch, repeat);
        return;
    }
    SoundManager::PlaySound(id, pan, level, false, pitch, repeat);
}

void PlayWorldSoundAt(std::int32_t id, std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t pitch,
                      bool repeat) {
    if (g_soundHooks.playAt) {
        g_soundHooks.playAt(id, x, y, z, pitch, repeat);
        return;
    }
    SoundManager::PlaySoundAt(id, x, y, z, 1.0f, false, pitch, repeat);
}
