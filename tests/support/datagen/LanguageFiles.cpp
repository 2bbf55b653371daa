// The language files for tests: IFF framing, the CODE table and section chunks.
#include "LanguageFiles.h"

#include <stdexcept>

#include "core/ByteReader.h"

namespace datagen {

namespace {

// Builds language files in two layers: IffWriter frames bytes as nested FORMs and chunks, and the
// Encode functions fill the chunk payloads with velmor::ByteWriter. Lengths in the framing are
// big-endian, while numbers inside the payloads are little-endian. A FORM's length is unknown
// until its content is there, so each beginForm needs its endForm before take(). The Write
// functions encode a description and pass the bytes to Install::writeFile, and WriteSampleLanguage
// does so for the whole sample set.
void PutTag(std::vector<std::uint8_t>& bytes, std::string_view tag) {
    if (tag.size() != 4) throw std::runtime_error("IFF tag must have four letters: " + std::string(tag));
    bytes.insert(bytes.end(), tag.begin(), tag.end());
}

void PutU32BE(std::vector<std::uint8_t>& bytes, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<std::uint8_t>(value >> shift));
}

}  // namespace

IffWriter& IffWriter::beginForm(std::string_view type) {
    PutTag(m_bytes, "FORM");
    // Remembers where the length field starts, as an index because m_bytes may reallocate while it
    // grows. The zero written next holds the place until endForm fills it in.
    m_open.push_back(m_bytes.size());
    PutU32BE(m_bytes, 0);
    PutTag(m_bytes, type);
    return *this;
}

IffWriter& IffWriter::endForm() {
    if (m_open.empty()) throw std::runtime_error("IffWriter: endForm without beginForm");
    const std::size_t at = m_open.back();
    m_open.pop_back();
    // The length leaves out the FORM tag and the length field itself but counts the type. A lone
    // FORM with one 3-byte chunk has its field at 4 and ends at 24: 24 - 4 - 4 = 16, which is type
    // 4, chunk header 8, data 3 and pad 1.
    const auto length = static_cast<std::uint32_t>(m_bytes.size() - at - 4);
    for (int i = 0; i < 4; ++i) m_bytes[at + i] = static_cast<std::uint8_t>(length >> (24 - 8 * i));
    return *this;
}

IffWriter& IffWriter::chunk(std::string_view tag, std::span<const std::uint8_t> data) {
    PutTag(m_bytes, tag);
    PutU32BE(m_bytes, static_cast<std::uint32_t>(data.size()));
    m_bytes.insert(m_bytes.end(), data.begin(), data.end());
    // The stored length stays the real size, and the pad keeps the next chunk on an even offset: 3
    // bytes of data store length 3 and take up 4.
    if (data.size() % 2 != 0) m_bytes.push_back(0);
    return *this;
}

IffWriter& IffWriter::chunk(std::string_view tag, std::string_view data) {
    return chunk(tag, std::span(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()));
}

// Refuses while a FORM is open because its length field would still be 0. The buffer is moved out,
// so the writer is finished after this call.
std::vector<std::uint8_t> IffWriter::take() {
    if (!m_open.empty()) throw std::runtime_error("IffWriter: a FORM is still open");
    return std::move(m_bytes);
}

// A zero byte ends each text in the payload, so a reader can find the field after it. The three
// endForm calls close WIN3, LANG and DATA in that order, since m_open works as a stack.
std::vector<std::uint8_t> EncodeLanguageCodes(std::span<const LanguageCodeEntry> entries) {
    IffWriter iff;
    iff.beginForm("DATA").beginForm("LANG").beginForm("WIN3");
    for (const LanguageCodeEntry& entry : entries) {
        velmor::ByteWriter code;
        code.text(entry.code);
        code.u8(0);
        code.u32le(static_cast<std::uint32_t>(entry.number));
        code.text(entry.name);
        code.u8(0);
        code.text(entry.country);
        code.u8(0);
        iff.chunk("CODE", code.span());
    }
    iff.endForm().endForm().endForm();
    return iff.take();
}

std::vector<LanguageCodeEntry> SampleLanguageCodes() {
    return {{"enu", 101, "English", "United States"}, {"deu", 102, "German", "Germany"},
            {"fra", 103, "French", "France"},         {"jpn", 104, "Japanese", "Japan"},
            {"kor", 105, "Korean", "Korea"},          {"chs", 106, "Chinese", "China"},
            {"cht", 107, "Chinese", "Taiwan"}};
}

// The sample "intro" section with its four strings gives, in order: "enu", 0, 1, 0, "intro", 0, 0,
// 4. The zeros after the two texts are single bytes; the other numbers take four bytes each.
std::vector<std::uint8_t> EncodeLanguageInfo(std::string_view code, std::int32_t charSize,
                                             std::string_view name, std::int32_t stringCount) {
    velmor::ByteWriter info;
    info.text(code);
    info.u8(0);
    info.u32le(static_cast<std::uint32_t>(charSize));
    info.u32le(0);
    info.text(name);
    info.u8(0);
    info.u32le(0);
    info.u32le(static_cast<std::uint32_t>(stringCount));
    return info.take();
}

// Strings follow each other with only a zero unit between them, so an empty string still takes one
// unit. "ab" and "" take 4 bytes with charSize 1 and 8 bytes otherwise.
std::vector<std::uint8_t> EncodeLanguageText(std::span<const std::u16string> strings, std::int32_t charSize) {
    velmor::ByteWriter text;
    for (const std::u16string& s : strings) {
        for (char16_t c : s) {
            if (charSize == 1) {
                // Throws because the cast below would silently keep only the low byte.
                if (c > 0xFF) throw std::runtime_error("8-bit language section with a character above 255");
                text.u8(static_cast<std::uint8_t>(c));
            } else {
                text.u16le(c);
            }
        }
        if (charSize == 1) {
            text.u8(0);
        } else {
            text.u16le(0);
        }
    }
    return text.take();
}

std::vector<std::uint8_t> EncodeLanguageSection(const LanguageSectionDescription& section) {
    // The count in INFO comes from the same list that TEXT is built from, so the two agree.
    const auto count = static_cast<std::int32_t>(section.strings.size());
    IffWriter iff;
    iff.beginForm("DATA").beginForm("LANG");
    iff.chunk("INFO", EncodeLanguageInfo(section.code, section.charSize, section.name, count));
    iff.chunk("TEXT", EncodeLanguageText(section.strings, section.charSize));
    if (!section.keys.empty()) {
        velmor::ByteWriter tkey;
        // Each record is the string's index, its key count, then the keys. Keys {{7}, {}} give 0,
        // 1, 7, 1, 0: a string without keys still gets a record.
        for (std::size_t i = 0; i < section.keys.size(); ++i) {
            tkey.u32le(static_cast<std::uint32_t>(i));
            tkey.u32le(static_cast<std::uint32_t>(section.keys[i].size()));
            for (std::int32_t key : section.keys[i]) tkey.u32le(static_cast<std::uint32_t>(key));
        }
        iff.chunk("TKEY", tkey.span());
    }
    if (!section.frames.empty()) {
        velmor::ByteWriter time;
        for (auto [first, last] : section.frames) {
            time.u32le(static_cast<std::uint32_t>(first));
            time.u32le(static_cast<std::uint32_t>(last));
        }
        iff.chunk("TIME", time.span());
    }
    if (!section.fonts.empty()) {
        velmor::ByteWriter font;
        for (std::int32_t f : section.fonts) font.u32le(static_cast<std::uint32_t>(f));
        iff.chunk("FONT", font.span());
    }
    iff.endForm().endForm();
    return iff.take();
}

void WriteLanguageCodes(const Install& install, std::span<const LanguageCodeEntry> entries) {
    install.writeFile("language/langcode.iff", EncodeLanguageCodes(entries));
}

void WriteLanguageSection(const Install& install, const LanguageSectionDescription& section) {
    install.writeFile("language/" + LanguageSectionFileName(section), EncodeLanguageSection(section));
}

void WriteSampleLanguage(const Install& install) {
    WriteLanguageCodes(install, SampleLanguageCodes());
    for (const char* name : {"intro", "gt_0000", "gt_1010", "gt_2000", "gt_2310", "gt_2400", "gt_5000",
                             "gt_5400", "skilname", "options", "tooltips"}) {
        LanguageSectionDescription section;
        section.name = name;
        // The strings name their section and index, so a screenshot shows where a text came from.
        for (int i = 0; i < 4; ++i) {
            std::u16string text;
            for (char c : std::string(name) + " " + std::to_string(i))
                text.push_back(static_cast<char16_t>(c));
            section.strings.push_back(text);
        }
        WriteLanguageSection(install, section);
    }
    LanguageSectionDescription chat;
    chat.name = "chat";
    chat.strings = SampleChatTexts();
    WriteLanguageSection(install, chat);
    LanguageSectionDescription low;
    low.name = "textloc-1";
    low.strings = {u"Welcome to Velmor.", u"You see: ~1_NAME~", u"~1_AMOUNT~ gold coins"};
    WriteLanguageSection(install, low);
    LanguageSectionDescription high;
    high.name = "textloc00";
    high.strings = {u"You cannot do that.", u"~1_ITEM~ has been placed in ~2_CONTAINER~."};
    WriteLanguageSection(install, high);
    // Item properties: the custom-text lead 1037009, the hidden list 1038000, titles from
    // 1050000 and properties from 1061000.
    LanguageSectionDescription lead;
    lead.name = "textloc37";
    // Ten entries make index 9 exist, so "Crafted by" lands on 1037000 + 9 = 1037009; the "-"
    // entries only fill the places before it.
    lead.strings.assign(10, u"-");
    lead.strings[9] = u"Crafted by";
    WriteLanguageSection(install, lead);
    LanguageSectionDescription hidden;
    hidden.name = "textloc38";
    hidden.strings = {u"Contents hidden"};
    WriteLanguageSection(install, hidden);
    LanguageSectionDescription titles;
    titles.name = "textloc50";
    titles.strings = {u"a ruby", u"a wooden chest", u"a longsword"};
    WriteLanguageSection(install, titles);
    LanguageSectionDescription properties;
    properties.name = "textloc61";
    properties.strings = {u"Weight", u"Durability", u"Blessed", u"Charges"};
    WriteLanguageSection(install, properties);
}

// Fills all 100 entries first, so the later assignments overwrite existing elements by number.
// Texts 3 to 15, 62 to 64 and 91 keep their "chat n" form.
std::vector<std::u16string> SampleChatTexts() {
    std::vector<std::u16string> texts;
    // Copies char by char without decoding, which is right for ASCII text only.
    auto wide = [](std::string_view text) { return std::u16string(text.begin(), text.end()); };
    // Every number names itself, so a screenshot or a failure shows which text it was.
    for (int i = 0; i < 100; ++i) texts.push_back(wide("chat " + std::to_string(i)));
    texts[0] = u"New conference";
    texts[1] = u"Conferences";
    texts[2] = u"Commands";
    texts[16] = u"Your chat name?";
    texts[17] = u"Type a name";
    texts[18] = u"New conference";
    texts[19] = u"Name";
    texts[20] = u"Password";
    for (int n = 21; n <= 61; ++n)
        texts[static_cast<std::size_t>(n)] = wide("[" + std::to_string(n) + "] %1 %2");
    // Texts 57 to 59 were just filled by the loop above, so these lines must stay after it.
    texts[57] = u"%1: %2";
    texts[58] = u"%1 (emote) %2";
    texts[59] = u"%1 (private) %2";
    texts[94] = u"Welcome to the chat";
    texts[95] = u"You are in %1.";
    // Command words: "$" marks a word that needs no argument. "/w " (73) comes before
    // "/who " (82), so it shadows it.
    const char* words[] = {"/join ",    "/conf ",  "/mem$",    "/msg ",   "/nick ",  "/pw ",   "/m ",
                           "/ignore ",  "/w ",     "/kick ",   "/ban ",   "/op ",    "/deop ", "/voice ",
                           "/unvoice ", "/quiet$", "/loud$",   "/who ",   "/whois ", "/list$", "/leave$",
                           "/rename ",  "/priv$",  "/public$", "/emote ", "/e "};
    // The position in `words` decides the number: index 8, "/w ", becomes text 73. The 26 words
    // fill 65 to 90 exactly, so a word added or removed shifts those after it and needs a new loop
    // bound.
    for (int n = 65; n <= 90; ++n) texts[static_cast<std::size_t>(n)] = wide(words[n - 65]);
    texts[92] = u"/action ";
    texts[93] = u"/me ";
    for (int n = 96; n < 100; ++n)
        texts[static_cast<std::size_t>(n)] = wide("Argument " + std::to_string(n) + "?");
    return texts;
}

std::string LanguageSectionFileName(const LanguageSectionDescription& section) {
    return section.name + "." + section.code;
}

}  // namespace datagen
