// Iff: the IFF walk with its block stack, bounded strings and integers, and its error lines.
#include "Iff.h"

#include <algorithm>
#include <cstring>

#include "shared/base/foundation/QZReport.h"

namespace {

constexpr const char* kEnterForm = "bool Iff::enterForm (IffTag tag)";
constexpr const char* kEnterChunk = "bool Iff::enterChunk (IffTag tag)";
constexpr const char* kExitChunk = "bool Iff::exitChunk (IffTag tag)";
constexpr const char* kExitForm = "bool Iff::exitForm (IffTag tag)";
constexpr const char* kCharsLeft = "unsigned int Iff::charsLeft (void)";
constexpr const char* kReadString = "void Iff::readString";
constexpr const char* kReadInt32 = "int Iff::readInt32";
constexpr const char* kNotEnoughData = "At end of CHUNK. Not enough data ?";

// Real files nest three or four levels; 64 entries are kept ready so that a walk never
// reallocates, and the vector doubles beyond that.
constexpr std::size_t kInitialStack = 64;

IffTag TagAt(std::span<const std::uint8_t> data, std::size_t at, std::size_t limit) {
    if (at > limit || limit - at < 4) return 0;
    return (static_cast<IffTag>(data[at]) << 24) | (static_cast<IffTag>(data[at + 1]) << 16) |
           (static_cast<IffTag>(data[at + 2]) << 8) | static_cast<IffTag>(data[at + 3]);
}

std::uint32_t BigEndian32(std::span<const std::uint8_t> data, std::size_t at) {
    return (static_cast<std::uint32_t>(data[at]) << 24) | (static_cast<std::uint32_t>(data[at + 1]) << 16) |
           (static_cast<std::uint32_t>(data[at + 2]) << 8) | static_cast<std::uint32_t>(data[at + 3]);
}

}  // namespace

std::string IffTagText(IffTag tag) {
    std::string text(4, '?');
    for (int i = 0; i < 4; ++i) {
        const char letter = static_cast<char>((tag >> (24 - 8 * i)) & 0xFF);
        if (letter >= 0x20 && letter < 0x7F) text[i] = letter;
    }
    return text;
}

Iff::Iff(std::span<const std::uint8_t> data) : m_data(data) {
    m_stack.reserve(kInitialStack);
}

void Iff::setFileName(std::string_view name) {
    m_fileName = name;
}

std::size_t Iff::limit() const {
    return m_stack.empty() ? m_data.size() : blockEnd(m_stack.back());
}

IffTag Iff::getCurrentTag() const {
    return TagAt(m_data, m_position, limit());
}

bool Iff::isForm(IffTag tag) const {
    if (m_data.empty()) {
        QZReport::error("FILE:%s, Function:Iff::isForm: no current data!\n", __FILE__);
        return false;
    }
    if (getCurrentTag() != kIffTagForm) return false;
    return tag == 0 || TagAt(m_data, m_position + 8, limit()) == tag;
}

bool Iff::isChunk(IffTag tag) const {
    return tag != 0 && getCurrentTag() == tag;
}

velmor::Status Iff::enterBlock(std::string_view function, const std::string& failure, bool form) {
    const std::size_t end = limit();
    const std::size_t header = form ? 12 : 8;
    if (m_position > end || end - m_position < header) return reportError(function, failure, true);
    const std::uint32_t length = BigEndian32(m_data, m_position + 4);
    // The length decides where the next block starts; one that runs past its parent would
    // send every later read outside the block, so it is refused here, once, for the walk.
    if (length > end - m_position - 8 || (form && length < 4)) {
        return reportError(function,
                           failure + ". Its length " + std::to_string(length) +
                               " does not fit the enclosing block (" + std::to_string(end - m_position - 8) +
                               " bytes left)",
                           true);
    }
    const IffTag tag = TagAt(m_data, m_position + (form ? 8 : 0), end);
    m_stack.push_back(Entry{m_position, length, tag});
    m_position += header;
    return {};
}

velmor::Status Iff::enterForm(IffTag tag) {
    const std::string failure = "Cannot enter FORM '" + IffTagText(tag) + "'";
    if (!isForm(tag)) return reportError(kEnterForm, failure, true);
    return enterBlock(kEnterForm, failure, true);
}

velmor::Status Iff::enterChunk(IffTag tag) {
    const std::string failure = "Cannot enter CHUNK '" + IffTagText(tag) + "'";
    if (!isChunk(tag)) return reportError(kEnterChunk, failure, true);
    return enterBlock(kEnterChunk, failure, false);
}

velmor::Status Iff::exitChunk(IffTag tag, bool exact) {
    if (m_stack.empty()) {
        return reportError(kExitChunk,
                           tag == 0 ? "depth <= 0. Cannot exit CHUNK"
                                    : "depth <= 0. Cannot exit CHUNK '" + IffTagText(tag) + "'",
                           true);
    }
    velmor::Status status;
    if (exact && m_position != limit()) status = reportError(kExitChunk, "extra data in CHUNK", true);
    const Entry entry = m_stack.back();
    m_stack.pop_back();
    // An odd chunk is followed by its pad byte. A parent whose length forgot to count the
    // pad of its last chunk still ends the walk at its own end, never past it.
    m_position = std::min(blockEnd(entry) + (entry.length & 1u), limit());
    return status;
}

velmor::Status Iff::exitForm(IffTag tag) {
    if (m_stack.empty()) {
        return reportError(kExitForm,
                           tag == 0 ? "depth <= 0. Cannot exit FORM"
                                    : "depth <= 0. Cannot exit FORM '" + IffTagText(tag) + "'",
                           true);
    }
    m_position = blockEnd(m_stack.back());
    m_stack.pop_back();
    return {};
}

velmor::Status Iff::skipBlock(std::string_view function, std::string_view message) {
    reportError(function, message, false);
    if (isForm(0)) {
        TRY(enterForm(0));
        return exitForm(0);
    }
    const IffTag tag = getCurrentTag();
    TRY(enterChunk(tag));
    return exitChunk(tag);
}

bool Iff::atEndOfChunk() const {
    return !m_stack.empty() && m_position >= limit();
}

std::uint32_t Iff::charsLeft() const {
    if (m_stack.empty()) {
        reportError(kCharsLeft, "depth <= 0", true);
        return 0;
    }
    const std::size_t end = limit();
    return m_position < end ? static_cast<std::uint32_t>(end - m_position) : 0;
}

velmor::Result<std::string> Iff::readString(std::size_t maxLength) {
    const std::uint32_t left = charsLeft();
    if (left < 4) return reportError(kReadString, kNotEnoughData, true);
    const std::uint8_t* begin = m_data.data() + m_position;
    const void* zero = std::memchr(begin, 0, left);
    if (zero == nullptr) return reportError(kReadString, "String without terminator in CHUNK", true);
    const std::size_t length = static_cast<const std::uint8_t*>(zero) - begin;
    if (length > maxLength) {
        return reportError(
            kReadString,
            "String of " + std::to_string(length) + " bytes is longer than " + std::to_string(maxLength),
            true);
    }
    std::string text(reinterpret_cast<const char*>(begin), length);
    m_position += length + 1;
    return text;
}

velmor::Result<std::int32_t> Iff::readInt32(bool bigEndian) {
    if (charsLeft() < 4) return reportError(kReadInt32, kNotEnoughData, true);
    std::uint32_t value = BigEndian32(m_data, m_position);
    if (!bigEndian) value = __builtin_bswap32(value);
    m_position += 4;
    return static_cast<std::int32_t>(value);
}

std::span<const std::uint8_t> Iff::getCurrentData() const {
    const std::size_t end = limit();
    if (m_position >= end) return {};
    return m_data.subspan(m_position, end - m_position);
}

velmor::Error Iff::reportError(std::string_view function, std::string_view message, bool fatal) const {
    std::string line = "File:" + m_fileName + ", Path:";
    for (const Entry& entry : m_stack) line += "/" + IffTagText(entry.tag);
    line += ": ";
    line += message;
    line += " Tag at current position = '" + IffTagText(TagAt(m_data, m_position, m_data.size())) + "'.";
    const std::string functionText(function);
    if (fatal) {
        QZReport::error("%s %s\n", functionText.c_str(), line.c_str());
    } else {
        QZReport::warning("%s %s\n", functionText.c_str(), line.c_str());
    }
    return velmor::MakeError(std::move(line));
}
