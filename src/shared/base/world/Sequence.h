// Server sequences: while recording is on, effects, mobile actions and sounds are stored as
// records of one sequence instead of happening; the sequence then plays its records a number
// of passes, each step waiting for the effect or action before it to finish.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace SequenceRecordType {
constexpr std::int32_t MobileAction = 7;
constexpr std::int32_t Sound = 8;
}  // namespace SequenceRecordType

// More records than this in one sequence are dropped: a server that never stops recording
// must not grow the client without bound.
constexpr std::size_t kMaxSequenceRecords = 4096;

class CSequence {
public:
    struct Record {
        std::int32_t type = 0;
        // The values of the record packed back to back; objects are stored by serial and
        // looked up when the record plays, so a reused object never stands in for a gone one.
        std::vector<std::uint8_t> data;
    };

    CSequence();
    virtual ~CSequence();
    CSequence(const CSequence&) = delete;
    CSequence& operator=(const CSequence&) = delete;

    void AddRecord(std::int32_t type, std::span<const std::uint8_t> data);
    // Plays record `index` and whatever finishes at once after it.
    void PlayRecord(std::size_t index);
    // Goes on after the current record; may delete the sequence.
    void PlayNext();

    const std::vector<Record>& Records() const { return m_records; }
    std::uint8_t PassesLeft() const { return m_passesLeft; }
    // Index of the record being played, or -1.
    std::int32_t CurrentRecord() const { return m_current; }

private:
    friend void StartSequencePasses(CSequence* sequence, std::uint8_t passes);
    // True when the record started something the sequence now waits for.
    bool PlayOne(const Record& record);
    // Plays from record m_current on, following records that finish at once.
    void Run();

    std::vector<Record> m_records;
    std::int32_t m_current = -1;
    std::uint8_t m_passesLeft = 0;
    bool m_capLogged = false;
    bool m_running = false;  // inside Run: a nested PlayNext only moves the position
    bool m_advance = false;  // a nested PlayNext asked for the next record
};

// The recording state the recorders read.
struct SequenceRecording {
    bool recording = false;
    CSequence* sequence = nullptr;  // kept after recording stops; read only while recording
};
SequenceRecording& TheSequenceRecording();

// Recording on: a new sequence becomes the recording sequence. False (nothing changes) when a
// sequence is being recorded already.
bool BeginSequenceRecording();
// Recording off: the recorded sequence plays `passes` passes (1..255); an empty one, or a
// count of 0, deletes it at once. False when nothing was being recorded.
bool EndSequenceRecording(std::uint8_t passes);
// Starts the passes of a sequence made by NewSequence.
void StartSequencePasses(CSequence* sequence, std::uint8_t passes);
// A sequence the world keeps until its last pass ends.
CSequence* NewSequence();
bool IsLiveSequence(const CSequence* sequence);
std::size_t LiveSequenceCount();
// Deletes every sequence (the world's end, tests); mobiles forget theirs.
void ClearSequences();

// Effect records (0..6, 9..15) play through the effect code, which installs this at start-up:
// it builds the effect from the record, sets the effect's sequence reference and returns true,
// or returns false when it made nothing (the record is then skipped). Without it every effect
// record is skipped.
struct SequenceHooks {
    std::function<bool(CSequence& sequence, std::int32_t type, std::span<const std::uint8_t> data)>
        playEffect;
};
SequenceHooks& TheSequenceHooks();

// The serials an effect record names (its source and target objects).
std::vector<std::uint32_t> SequenceRecordObjects(std::int32_t type, std::span<const std::uint8_t> data);
