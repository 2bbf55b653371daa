// The word filter's and the ignore list's files.
#include "shared/base/chat/SpeechLists.h"

#include <algorithm>

#include "core/ByteReader.h"
#include "shared/base/foundation/QZReport.h"
#include "shared/base/resources/FileManager.h"
#include "shared/base/resources/SettingsFile.h"

namespace {
// Loads and saves the obscene-word list and the ignore list. Words are stored as little-endian
// 16-bit units, each raised by a fixed shift, with one word to a line; ignore entries are
// fixed-size records of a zero-padded name and a serial. Each reader has an encoder that must keep
// to the same layout, or saved lists won't load again. Both directions apply the limits on entries
// and name or word length.
constexpr const char* kWordFile = "qzbscene.lst";
constexpr const char* kIgnoreFile = "ignore.lst";
constexpr char16_t kLineFeed = 0x0A, kReturn = 0x0D;
constexpr std::size_t kMaxWordUnits = SpeechProfanityListType::kSlotUnits - 1;

std::vector<std::uint8_t> LoadFile(const char* name) {
    std::vector<std::uint8_t> bytes;
    // A failed load may leave bytes behind, so they are cleared and the readers see an empty file.
    if (FileManager::load(name, bytes) <= 0) bytes.clear();
    return bytes;
}

// The file found through the search paths, else the same name in the install folder.
std::string SavePath(const char* name) {
    for (const std::string& folder : FileManager::searchPaths()) {
        std::string found = FileManager::findInFolder(folder, name);
        if (!found.empty()) return found;
    }
    // The name is appended without a separator, so the install path has to end in one.
    return FileManager::getHDPath() + name;
}

void PutU16LE(std::string& out, std::uint16_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}
}  // namespace

std::u16string ReadFilterWordLine(std::span<const std::uint8_t> bytes, std::size_t& offset) {
    std::u16string line;
    while (offset + 2 <= bytes.size()) {
        const auto stored = static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
        offset += 2;
        // The subtraction wraps within 16 bits, mirroring the addition in EncodeObsceneWordFile.
        // Line ends are shifted too, so they can be tested only after this step.
        const auto unit = static_cast<char16_t>(static_cast<std::uint16_t>(stored - kWordFileShift));
        if (unit == kLineFeed || unit == kReturn) break;
        // Units past the limit are still consumed, so the rest of an over-long line isn't taken
        // for another word.
        if (line.size() < kMaxWordLineUnits) line.push_back(unit);
    }
    // Without this, a single leftover byte would never be consumed and ReadObsceneWordFile would
    // loop forever. With 5 bytes and no line end, the loop stops at offset 4 and this moves it to
    // 5.
    if (offset + 2 > bytes.size()) offset = bytes.size();  // an odd last byte ends the file
    return line;
}

bool AddObsceneWord(SpeechProfanityListType& list, std::u16string_view word) {
    // When there is no zero, find() gives npos and min() keeps the whole word.
    word = word.substr(0, std::min(word.size(), word.find(u'\0')));
    if (word.empty() || list.count >= SpeechProfanityListType::kMaxWords) return false;
    auto& slot = list.words[static_cast<std::size_t>(list.count++)];
    slot.fill(0);
    // At most 29 units go into the 30-unit slot just zeroed, so a terminator always remains.
    std::copy_n(word.begin(), std::min(word.size(), kMaxWordUnits), slot.begin());
    return true;
}

velmor::Result<SpeechProfanityListType> ReadObsceneWordFile(std::span<const std::uint8_t> bytes) {
    SpeechProfanityListType list;
    for (std::size_t offset = 0; offset < bytes.size();) {
        std::u16string line = ReadFilterWordLine(bytes, offset);
        line.resize(std::min(line.size(), line.find(u'\0')));  // the slots are zero-terminated
        // Skips blank lines, including the one between a return and a line feed. It also means
        // that a false from AddObsceneWord below can only mean a full list.
        if (line.empty()) continue;
        if (!AddObsceneWord(list, line)) {
            QZReport::warning("%s: more than %d words, the rest ignored", kWordFile,
                              static_cast<int>(SpeechProfanityListType::kMaxWords));
            break;
        }
    }
    return list;
}

velmor::Result<SpeechIgnoreListType> ReadIgnoreFile(std::span<const std::uint8_t> bytes) {
    SpeechIgnoreListType list;
    velmor::ByteReader reader(bytes);
    while (reader.remaining() >= kIgnoreRecordBytes) {
        // Tested only when another whole record is waiting, so a file of exactly 20 entries loads
        // without this warning.
        if (list.entries.size() >= SpeechIgnoreListType::kMaxEntries) {
            QZReport::warning("%s: more than %d entries, the rest ignored", kIgnoreFile,
                              static_cast<int>(SpeechIgnoreListType::kMaxEntries));
            break;
        }
        const auto name = TRY(reader.readBytes(kIgnoreNameField));
        // The name ends at its first zero; if the field has none, its last byte is dropped.
        const std::size_t length = std::min<std::size_t>(
            std::find(name.begin(), name.end(), 0) - name.begin(), kIgnoreNameField - 1);
        SpeechIgnoreEntry entry;
        entry.name.assign(name.begin(), name.begin() + static_cast<std::ptrdiff_t>(length));
        entry.serial = TRY(reader.readU32LE());
        list.entries.push_back(std::move(entry));
    }
    if (reader.remaining() > 0)
        QZReport::warning("%s: a short last record of %d bytes ignored", kIgnoreFile,
                          static_cast<int>(reader.remaining()));
    return list;
}

std::string EncodeObsceneWordFile(const SpeechProfanityListType& list) {
    std::string out;
    // Keeps a negative or too large count from running outside the word array.
    const std::int32_t count = std::clamp(list.count, 0, SpeechProfanityListType::kMaxWords);
    for (std::int32_t w = 0; w < count; ++w) {
        const auto& slot = list.words[static_cast<std::size_t>(w)];
        for (std::size_t i = 0; i < kMaxWordUnits && slot[i] != 0; ++i)
            PutU16LE(out, static_cast<std::uint16_t>(slot[i] + kWordFileShift));
        PutU16LE(out, static_cast<std::uint16_t>(kLineFeed + kWordFileShift));
    }
    return out;
}

std::string EncodeIgnoreFile(const SpeechIgnoreListType& list) {
    std::string out;
    const std::size_t count = std::min(list.entries.size(), SpeechIgnoreListType::kMaxEntries);
    for (std::size_t e = 0; e < count; ++e) {
        const SpeechIgnoreEntry& entry = list.entries[e];
        // Cut one byte short of the field and then padded, so the stored name always ends in a
        // zero.
        std::string slot = entry.name.substr(0, kIgnoreNameField - 1);
        slot.resize(kIgnoreNameField, '\0');
        out += slot;
        // Lowest byte first, as readU32LE expects: 0x12345678 is written as 78 56 34 12.
        for (int b = 0; b < 4; ++b) out.push_back(static_cast<char>((entry.serial >> (8 * b)) & 0xFF));
    }
    return out;
}

void LoadSpeechFilterLists() {
    // Both lists are emptied first, so a reader that fails leaves its list empty and not holding
    // old entries.
    ObsceneWordList = {};
    IgnoreList = {};
    if (auto words = ReadObsceneWordFile(LoadFile(kWordFile))) ObsceneWordList = *words;
    if (auto ignored = ReadIgnoreFile(LoadFile(kIgnoreFile))) IgnoreList = std::move(*ignored);
}

// Takes 0 for the word list and 1 for the ignore list. Any other value writes nothing and returns
// false, as does any write outcome other than Replaced.
bool SaveSpeechFilterList(std::int32_t which) {
    if (which != 0 && which != 1) return false;
    const char* name = which == 0 ? kWordFile : kIgnoreFile;
    const std::string bytes =
        which == 0 ? EncodeObsceneWordFile(ObsceneWordList) : EncodeIgnoreFile(IgnoreList);
    return WriteSettingsFile(SavePath(name), bytes) == WriteOutcome::Replaced;
}
