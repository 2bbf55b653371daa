// LanguageSection: finding a section file, reading its chunks, and string look-ups.
#include "LanguageSection.h"

#include <array>

#include "Iff.h"
#include "core/ByteReader.h"
#include "shared/base/foundation/QZReport.h"

namespace {

constexpr IffTag kData = MakeIffTag("DATA");
constexpr IffTag kLang = MakeIffTag("LANG");
constexpr IffTag kInfo = MakeIffTag("INFO");
constexpr IffTag kText = MakeIffTag("TEXT");
constexpr IffTag kColr = MakeIffTag("COLR");
constexpr IffTag kFont = MakeIffTag("FONT");
constexpr IffTag kPosn = MakeIffTag("POSN");
constexpr IffTag kTime = MakeIffTag("TIME");
constexpr IffTag kTkey = MakeIffTag("TKEY");

constexpr const char* kLoad = "LanguageSection::load:";
constexpr const char* kLoadText = "LanguageSection::loadText:";
// Counts the bytes before the terminator, so an INFO string may take 512 bytes in the file with
// its zero.
constexpr std::size_t kMaxInfoString = 511;
constexpr std::int32_t kMaxKeys = 1000;
constexpr const char* kSourceFile = "LanguageSection.cpp";

// Reads `count` records of `fields` int32 each, after checking that the chunk holds them all,
// so that a hostile count never reaches the allocator.
velmor::Result<std::vector<std::int32_t>> ReadRecords(Iff& iff, std::size_t count, std::size_t fields) {
    // Dividing rather than multiplying keeps a large count from overflowing the test. With 26
    // bytes left and 3 fields, 26 / 4 / 3 gives 2, so two records pass and three are refused.
    // Leftover bytes pass here; callers that must have none leave the chunk with `exact`.
    if (iff.charsLeft() / 4 / fields < count) {
        return iff.reportError(kLoad, "Not enough data for " + std::to_string(count) + " records.", true);
    }
    std::vector<std::int32_t> values;
    values.reserve(count * fields);
    for (std::size_t i = 0; i < count * fields; ++i) values.push_back(TRY(iff.readInt32()));
    return values;
}

}  // namespace

// Assigning a fresh object resets every member to its initializer, so a field added later is
// covered as long as it has one.
void LanguageSection::clear() {
    *this = LanguageSection();
}

bool LanguageSection::load(std::string_view file, std::string_view code, std::string_view section,
                           std::string_view userCode, const LanguageFileLoader& loader) {
    (void)section;  // the INFO section name, read from the file, is what a section is found by
    clear();
    const std::string name(file);
    // Order of preference. A code that appears twice only repeats the same look-ups.
    const std::array<std::string_view, 3> codes{code, userCode, kDefaultLanguageCode};
    for (std::string_view candidateCode : codes) {
        // For "intro" with code "deu" and user code "fra" the names tried are intro.deu,
        // language/intro.deu, intro.fra, language/intro.fra, intro.enu, language/intro.enu.
        for (const char* folder : {"", "language/"}) {
            const std::string candidate = folder + name + "." + std::string(candidateCode);
            auto bytes = loader ? loader(candidate) : std::nullopt;
            if (!bytes || bytes->empty()) continue;
            // A file that is found but malformed ends the search: later candidates are not tried,
            // and parse has already emptied the section.
            if (!parse(*bytes, candidate)) return false;
            // parse stored the full candidate name, such as "language/intro.enu"; after load the
            // section goes by the bare name it was asked for.
            m_fileName = name;
            return true;
        }
    }
    QZReport::warning("LanguageSection::load: cannot load from file '%s'.\n", name.c_str());
    return false;
}

// parseInto fills the members as it reads, so a failure midway leaves some of them set. Clearing
// on error keeps the rule that a section is either wholly loaded or empty, and m_loaded is set
// only once everything has been accepted.
velmor::Status LanguageSection::parse(std::span<const std::uint8_t> data, std::string_view fileName) {
    clear();
    velmor::Status status = parseInto(data, fileName);
    if (!status) {
        clear();
        return status;
    }
    m_fileName = fileName;
    m_loaded = true;
    return {};
}

// Expects a cleared object, since a chunk absent from the file leaves its member untouched. The
// string count from INFO sizes every per-string array, which is why INFO has to come first.
velmor::Status LanguageSection::parseInto(std::span<const std::uint8_t> data, std::string_view fileName) {
    Iff iff(data);
    iff.setFileName(fileName);
    TRY(iff.enterForm(kData));
    TRY(iff.enterForm(kLang));

    TRY(iff.enterChunk(kInfo));
    m_languageCode = TRY(iff.readString(kMaxInfoString));
    m_charSize = TRY(iff.readInt32());
    m_unused1 = TRY(iff.readInt32());
    m_sectionName = TRY(iff.readString(kMaxInfoString));
    m_unused2 = TRY(iff.readInt32());
    const std::int32_t count = TRY(iff.readInt32());
    // Has to be asked before exitChunk, because charsLeft describes the innermost block.
    if (iff.charsLeft() != 0) return iff.reportError(kLoad, "Extra data in CHUNK INFO.", true);
    TRY(iff.exitChunk(kInfo));
    // These two checks come before the size comparison: the character size is its divisor, and a
    // negative count would turn into a huge one when cast to size_t.
    if (m_charSize != 1 && m_charSize != 2) return iff.reportError(kLoad, "Illegal character size.", true);
    if (count <= 0) return iff.reportError(kLoad, "stringCount <= 0.", true);
    // Every string takes at least its terminator, so no honest file claims more strings
    // than it has bytes; the array is made here, before any TEXT chunk is seen.
    if (static_cast<std::size_t>(count) > data.size() / static_cast<std::size_t>(m_charSize)) {
        return iff.reportError(kLoad, "stringCount larger than the file.", true);
    }
    const std::size_t strings = static_cast<std::size_t>(count);
    // Slots start as null, which differs from an empty string: a file without TEXT still reports
    // its count, but getStr finds nothing in it.
    m_strings.assign(strings, std::nullopt);

    while (!iff.atEndOfChunk()) {
        const IffTag tag = iff.getCurrentTag();
        // Fewer than four bytes left also reads as tag 0. This is only a warning: the loop stops,
        // and what has been read so far is kept.
        if (tag == 0) {
            iff.reportError(kLoad, "Very Strange Error. Maybe Premature EOF?", false);
            break;
        }
        if (tag == kText) {
            TRY(iff.enterChunk(kText));
            // A separate reader walks the text, so the position in `iff` stays at the start of the
            // chunk. That is why the end is tested on `text` below and exitChunk is called without
            // `exact`.
            velmor::ByteReader text(iff.getCurrentData());
            const std::size_t unit = static_cast<std::size_t>(m_charSize);
            for (std::size_t i = 0; i < strings; ++i) {
                std::u16string value;
                for (;;) {
                    if (text.remaining() < unit) {
                        return iff.reportError(kLoadText, "NOT ENOUGH DATA! Check string count.", true);
                    }
                    // The check on remaining() makes both dereferences valid. An 8-bit character
                    // is widened unchanged, so 0xE9 becomes U+00E9; in the 16-bit form the bytes
                    // 41 00 00 00 give "A" and its terminator.
                    const char16_t c = unit == 1 ? *text.readU8() : *text.readU16LE();
                    if (c == 0) break;
                    value.push_back(c);
                }
                m_strings[i] = std::move(value);
            }
            if (!text.atEnd()) return iff.reportError(kLoadText, "TOO MUCH DATA! Check string count.", true);
            TRY(iff.exitChunk(kText));
        } else if (tag == kColr || tag == kFont || tag == kPosn || tag == kTime) {
            TRY(iff.enterChunk(tag));
            const std::size_t fields = tag == kColr ? 3 : tag == kFont ? 1 : 2;
            const std::vector<std::int32_t> values = TRY(ReadRecords(iff, strings, fields));
            if (tag == kColr) {
                // A repeated chunk replaces the earlier one instead of adding to it, which keeps
                // one entry per string.
                m_colors.clear();
                for (std::size_t i = 0; i < strings; ++i) {
                    // Wrapping unsigned arithmetic: out-of-range components from a file stay harmless.
                    const std::uint32_t colour = static_cast<std::uint32_t>(values[3 * i]) * 65536u +
                                                 static_cast<std::uint32_t>(values[3 * i + 1]) * 256u +
                                                 static_cast<std::uint32_t>(values[3 * i + 2]);
                    // Red 1, green 2, blue 3 gives 65536 + 512 + 3 = 66051.
                    m_colors.push_back(static_cast<std::int32_t>(colour));
                }
            } else if (tag == kFont) {
                m_fonts = values;
            } else if (tag == kPosn) {
                m_positions.clear();
                for (std::size_t i = 0; i < strings; ++i)
                    m_positions.push_back({values[2 * i], values[2 * i + 1]});
            } else {
                m_frames.clear();
                for (std::size_t i = 0; i < strings; ++i)
                    m_frames.push_back({values[2 * i], values[2 * i + 1]});
            }
            TRY(iff.exitChunk(tag, true));
        } else if (tag == kTkey) {
            TRY(iff.enterChunk(kTkey));
            m_keyLists.clear();
            for (std::size_t i = 0; i < strings; ++i) {
                KeyList list;
                // Stored as read, without a range check; getStr does that on look-up.
                list.stringIndex = TRY(iff.readInt32());
                const std::int32_t keys = TRY(iff.readInt32());
                // The lower bound matters for the cast to size_t below. Zero keys is accepted and
                // gives an empty list.
                if (keys < 0 || keys > kMaxKeys) {
                    return iff.reportError(kLoad, "Key count " + std::to_string(keys) + " outside 0..1000.",
                                           true);
                }
                list.keys = TRY(ReadRecords(iff, static_cast<std::size_t>(keys), 1));
                m_keyLists.push_back(std::move(list));
            }
            TRY(iff.exitChunk(kTkey, true));
        } else {
            TRY(iff.skipBlock(kLoad, "Ignoring Unexpected FORM or CHUNK."));
        }
    }

    TRY(iff.exitForm(kLang));
    TRY(iff.exitForm(kData));
    return {};
}

// As soon as one key list exists, `number` is purely a key and never a direct index. If a list has
// string index 4 and keys 10 and 11, getStr(11) gives string 4 and getStr(4) finds nothing.
const std::u16string* LanguageSection::getStr(std::int32_t number, bool quiet) const {
    std::int64_t index = number;
    if (!m_keyLists.empty()) {
        index = -1;
        for (const KeyList& list : m_keyLists) {
            for (std::int32_t key : list.keys) {
                if (key == number) {
                    index = list.stringIndex;
                    break;
                }
            }
            // Lists are searched in file order and the first match wins, except that a match with
            // a negative string index does not end the search.
            if (index >= 0) break;
        }
        if (index < 0) {
            if (!quiet) QZReport::error("LanguageSection::getStr:string number (%d) is NULL !\n", number);
            return nullptr;
        }
    }
    // A key list's string index comes from the file and is checked here like any number.
    if (index < 0 || index >= static_cast<std::int64_t>(m_strings.size())) {
        if (!quiet) {
            QZReport::error(
                "FILE:%s, Function:LanguageSection::getStr: given string number (%d) out of range (0-%d)\n",
                kSourceFile, number, getStringCount() - 1);
        }
    } else if (m_strings[static_cast<std::size_t>(index)]) {
        // Points into m_strings, so it is valid only until the section is loaded or parsed again
        // or destroyed.
        return &*m_strings[static_cast<std::size_t>(index)];
    }
    if (!quiet) {
        QZReport::error("FILE:%s, Function:LanguageSection::getStr: string number (%d) is NULL !\n",
                        kSourceFile, number);
        QZReport::error("LanguageSection::getStr:string number (%d) is NULL !\n", number);
    }
    return nullptr;
}

const std::u16string* LanguageSection::getStrForFrame(std::int32_t frame, std::int32_t* index) const {
    if (index != nullptr) *index = -1;
    if (m_frames.empty()) {
        QZReport::error("FILE:%s, Function:LanguageSection::getStrForFrame: no frame timing information\n",
                        kSourceFile);
        return nullptr;
    }
    for (std::size_t i = 0; i < m_frames.size(); ++i) {
        // Both ends are inclusive and the first match wins: with ranges 10-20 and 20-30, frame 20
        // gives index 0.
        if (m_frames[i].first <= frame && frame <= m_frames[i].last) {
            if (index != nullptr) *index = static_cast<std::int32_t>(i);
            // m_frames has one entry per string, so `i` is valid here. The index is set even when
            // that string is null, so a null result can come with an index other than -1.
            return m_strings[i] ? &*m_strings[i] : nullptr;
        }
    }
    // A frame outside every range is not logged, unlike missing timing information.
    return nullptr;
}
