// Server sequences: recording, the records and their replay pass by pass.
#include "shared/base/world/Sequence.h"

#include <algorithm>

#include "shared/base/foundation/QZReport.h"
#include "shared/base/world/CObjectManager.h"
#include "shared/base/world/MobileActions.h"
#include "shared/base/world/objects.h"

namespace {

// Owns the sequences. Other pointers to them, such as g_recording.sequence and a mobile's
// m_actionSequence, are borrowed and end with the entry here.
std::vector<std::unique_ptr<CSequence>> g_sequences;
SequenceRecording g_recording;
SequenceHooks g_hooks;

// Reads little-endian: bytes 78 56 34 12 give 0x12345678. A read past the end gives 0 instead of a
// partial value, so short records need no check for each field.
std::uint32_t U32At(std::span<const std::uint8_t> d, std::size_t at) {
    if (at + 4 > d.size()) return 0;
    return std::uint32_t{d[at]} | std::uint32_t{d[at + 1]} << 8 | std::uint32_t{d[at + 2]} << 16 |
           std::uint32_t{d[at + 3]} << 24;
}

std::uint16_t U16At(std::span<const std::uint8_t> d, std::size_t at) {
    if (at + 2 > d.size()) return 0;
    return static_cast<std::uint16_t>(d[at] | d[at + 1] << 8);
}

// Frees the object. When Run calls this on itself, no member may be touched afterwards.
void DestroySequence(CSequence* sequence) {
    if (g_recording.sequence == sequence) g_recording.sequence = nullptr;
    std::erase_if(g_sequences, [&](const std::unique_ptr<CSequence>& s) { return s.get() == sequence; });
}

bool IsEffectRecord(std::int32_t type) {
    return (type >= 0 && type <= 6) || (type >= 9 && type <= 15);
}

}  // namespace

CSequence::CSequence() {
    QZReport::message("CSequence::CSequence(): begin.\n");
}

CSequence::~CSequence() = default;

// Copies the bytes, so the caller's buffer may be reused at once. Past the limit records are
// dropped, with one warning per sequence.
void CSequence::AddRecord(std::int32_t type, std::span<const std::uint8_t> data) {
    if (m_records.size() >= kMaxSequenceRecords) {
        if (!m_capLogged)
            QZReport::warning(
                "CSequence::AddRecord: the sequence holds %zu records; later records are dropped.\n",
                kMaxSequenceRecords);
        m_capLogged = true;
        return;
    }
    m_records.push_back({type, std::vector<std::uint8_t>(data.begin(), data.end())});
}

// Returns true when the record takes time and the sequence must wait for PlayNext, and false when
// it is finished or skipped, in which case Run goes straight on.
bool CSequence::PlayOne(const Record& record) {
    const std::span<const std::uint8_t> d = record.data;
    if (record.type == SequenceRecordType::Sound) {
        PlayWorldSoundAt(U16At(d, 0), U16At(d, 2), U16At(d, 4), static_cast<std::int16_t>(U16At(d, 6)), 0,
                         false);
        return false;
    }
    if (record.type == SequenceRecordType::MobileAction) {
        if (d.size() < 16) return false;
        CMobile* mobile = AsMobile(CObjectManager::FindObj(U32At(d, 0)));
        if (mobile == nullptr) return false;
        StartMobileAction(*mobile,
                          {U16At(d, 4), U16At(d, 6), U16At(d, 8), U16At(d, 10), U16At(d, 12), U16At(d, 14)});
        // ClearSequences resets this pointer before it frees the sequences.
        mobile->m_actionSequence = this;
        return true;
    }
    if (!IsEffectRecord(record.type)) return false;
    // An effect is skipped when any object it names is gone. Types that name none pass straight to
    // the hook, and without a hook the record counts as finished.
    for (const std::uint32_t serial : SequenceRecordObjects(record.type, d))
        if (CObjectManager::FindObj(serial) == nullptr) return false;
    return g_hooks.playEffect && g_hooks.playEffect(*this, record.type, d);
}

void CSequence::PlayRecord(std::size_t index) {
    if (index >= m_records.size()) return;
    m_current = static_cast<std::int32_t>(index);
    if (m_running) {
        m_advance = false;
        return;
    }
    Run();
}

// May play the last record of the last pass and so free the sequence; a caller outside Run must
// not use the pointer afterwards without IsLiveSequence.
void CSequence::PlayNext() {
    if (m_running) {
        // Called from inside a record that is playing (an effect that ended at once): the loop
        // below moves on.
        m_advance = true;
        return;
    }
    m_advance = true;
    Run();
}

// Take a sound, an action and a sound with two passes. The first sound finishes at once and the
// action waits, so Run returns. PlayNext plays the last sound, the passes drop to 1, and the loop
// restarts at record 0 until the action waits again. The next PlayNext plays the last sound, the
// passes reach 0 and the sequence is freed.
void CSequence::Run() {
    // Records that finish at once (sounds, skipped records) are followed here in a loop, so
    // that a long sequence replayed many times never deepens the stack.
    m_running = true;
    for (;;) {
        if (m_advance) {
            m_advance = false;
            if (m_current + 1 < static_cast<std::int32_t>(m_records.size())) {
                ++m_current;
            } else {
                m_passesLeft = static_cast<std::uint8_t>(m_passesLeft - 1);
                if (m_passesLeft == 0 || m_records.empty()) {
                    m_running = false;
                    DestroySequence(this);
                    return;
                }
                m_current = 0;
            }
        }
        // No valid position: stop but stay alive, so PlayRecord can still start it.
        if (m_current < 0 || m_current >= static_cast<std::int32_t>(m_records.size())) {
            m_running = false;
            return;
        }
        const bool waits = PlayOne(m_records[static_cast<std::size_t>(m_current)]);
        // When m_advance is already set, the record ended while it was being started and PlayNext
        // was called from within, so waiting would stall the sequence.
        if (waits && !m_advance) {
            m_running = false;
            return;
        }
        m_advance = true;
    }
}

SequenceRecording& TheSequenceRecording() {
    return g_recording;
}

CSequence* NewSequence() {
    g_sequences.push_back(std::make_unique<CSequence>());
    return g_sequences.back().get();
}

bool BeginSequenceRecording() {
    if (g_recording.recording) return false;
    g_recording.recording = true;
    g_recording.sequence = NewSequence();
    return true;
}

// The flag is cleared before playback, so a new recording can begin while this sequence still
// plays.
bool EndSequenceRecording(std::uint8_t passes) {
    if (!g_recording.recording) return false;
    g_recording.recording = false;
    StartSequencePasses(g_recording.sequence, passes);
    return true;
}

// If no record has to wait, all passes run inside this call and the sequence is gone on return. An
// empty sequence or zero passes frees it without playing.
void StartSequencePasses(CSequence* sequence, std::uint8_t passes) {
    if (sequence == nullptr || !IsLiveSequence(sequence)) return;
    sequence->m_passesLeft = passes;
    if (sequence->m_records.empty() || passes == 0) {
        DestroySequence(sequence);
        return;
    }
    sequence->m_advance = false;
    sequence->PlayRecord(0);
}

// Compares addresses only, so it may be asked about a pointer whose sequence has been freed.
bool IsLiveSequence(const CSequence* sequence) {
    return std::any_of(g_sequences.begin(), g_sequences.end(),
                       [&](const std::unique_ptr<CSequence>& s) { return s.get() == sequence; });
}

std::size_t LiveSequenceCount() {
    return g_sequences.size();
}

void ClearSequences() {
    // Clear the mobiles' pointers first, or they would outlive the sequences they name.
    for (CMobile* m = WorldLists().mobiles.Front(); m != nullptr; m = m->m_mobileLinks.next)
        m->m_actionSequence = nullptr;
    g_sequences.clear();
    g_recording = {};
}

SequenceHooks& TheSequenceHooks() {
    return g_hooks;
}

// Gives the serials stored in a record, at byte offsets fixed by its type. Types nine apart share
// a layout: 6 and 15 both hold serials at 2 and 6. Types not listed give an empty list.
std::vector<std::uint32_t> SequenceRecordObjects(std::int32_t type, std::span<const std::uint8_t> data) {
    std::vector<std::size_t> at;
    switch (type) {
        case 1:
        case 10:
        case 2:
        case 11:
            at = {0};
            break;
        case 4:
        case 13:
            at = {8};
            break;
        case 5:
        case 14:
            at = {2};
            break;
        case 6:
        case 15:
            at = {2, 6};
            break;
        default:
            break;
    }
    std::vector<std::uint32_t> serials;
    for (const std::size_t offset : at)
        serials.push_back(offset + 4 <= data.size() ? U32At(data, offset) : 0);
    return serials;
}
