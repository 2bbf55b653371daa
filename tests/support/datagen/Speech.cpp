// Test-data writer for the speech files.
#include "Speech.h"

namespace datagen {

namespace {
// Encodes the keyword, word-list and ignore-list files and writes a sample of each. The byte order
// differs between them: keyword ids and lengths are stored high byte first, while word units and
// serials go low byte first. Keep PutU16LE out of the keyword encoder for that reason.
void PutU16LE(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
}  // namespace

std::vector<std::uint8_t> EncodeSpeechKeywords(std::span<const SpeechKeywordSpec> keywords) {
    std::vector<std::uint8_t> out;
    for (const SpeechKeywordSpec& k : keywords) {
        // The length keeps only 16 bits, and the same value limits the copy below, so the header
        // and text agree even for oversized text: 65537 characters are stored as length 1 and one
        // character.
        const auto length = static_cast<std::uint16_t>(k.text.size());
        // The record for "hello*" starts 00 10 00 06 and takes 10 bytes with its text.
        out.push_back(static_cast<std::uint8_t>(k.id >> 8));
        out.push_back(static_cast<std::uint8_t>(k.id & 0xFF));
        out.push_back(static_cast<std::uint8_t>(length >> 8));
        out.push_back(static_cast<std::uint8_t>(length & 0xFF));
        out.insert(out.end(), k.text.begin(), k.text.begin() + length);
    }
    return out;
}

std::vector<std::uint8_t> EncodeWordList(std::span<const std::u16string> words) {
    std::vector<std::uint8_t> out;
    for (const std::u16string& word : words) {
        // The sum wraps at 16 bits. The letter d, 0x0064, becomes 0x1F9F and is stored as 9F 1F.
        for (char16_t unit : word) PutU16LE(out, static_cast<std::uint16_t>(unit + kWordListShift));
        // The line feed is shifted like the letters, to 0x1F45, so a reader must undo the shift
        // before it can split lines.
        PutU16LE(out, static_cast<std::uint16_t>(u'\n' + kWordListShift));
    }
    return out;
}

std::vector<std::uint8_t> EncodeIgnoreList(std::span<const IgnoreSpec> entries) {
    std::vector<std::uint8_t> out;
    for (const IgnoreSpec& e : entries) {
        // Cutting and then resizing makes the name field exactly 30 bytes, which keeps each record
        // at 34.
        std::string slot = e.name.substr(0, 30);
        slot.resize(30, '\0');
        out.insert(out.end(), slot.begin(), slot.end());
        // Serial 0x3FFFFF01 is stored as 01 FF FF 3F.
        for (int b = 0; b < 4; ++b) out.push_back(static_cast<std::uint8_t>((e.serial >> (8 * b)) & 0xFF));
    }
    return out;
}

std::vector<SpeechKeywordSpec> SampleSpeechKeywords() {
    return {{0x010, "hello*"}, {0x02A, "*bank*"}, {0x02B, "*bank"},  {0x02C, "bank*"},
            {0x123, "guards"}, {0x200, "*a*b*"},  {0x300, "*waves*"}};
}

std::vector<std::u16string> SampleObsceneWords() {
    return {u"darn", u"heck"};
}

std::vector<IgnoreSpec> SampleIgnoreList() {
    return {{"Mallory", 0x3FFFFF01}};
}

void WriteSampleSpeech(const Install& install) {
    const auto keywords = SampleSpeechKeywords();
    const auto words = SampleObsceneWords();
    const auto ignored = SampleIgnoreList();
    install.writeFile("speech.mul", EncodeSpeechKeywords(keywords));
    install.writeFile("qzbscene.lst", EncodeWordList(words));
    install.writeFile("ignore.lst", EncodeIgnoreList(ignored));
}

}  // namespace datagen
