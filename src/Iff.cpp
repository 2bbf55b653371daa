// Iff: the IFF walk with its block stack, bounded strings and integers, and its error lines.
#include "Iff.h"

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

// The tag at the reader's cursor without moving it; 0 when fewer than four bytes are left.
IffTag PeekTag(velmor::ByteReader reader, std::size_t skip = 0) {
    if (reader.remaining() < skip + 4) return 0;
    (void)reader.skip(skip);
    return reader.readU32BE().valueOr(0);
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

Iff::Iff(std::span<const std::uint8_t> data) : m_data(data), m_top(data) {
    m_stack.reserve(kInitialStack);
}

void Iff::setFileName(std::string_view name) {
    m_fileName = name;
}

std::size_t Iff::position() const {
    return m_stack.empty() ? m_top.offset() : m_stack.back().contentStart + m_stack.back().reader.offset();
}

IffTag Iff::getCurrentTag() const {
    return PeekTag(current());
}

bool Iff::isForm(IffTag tag) const {
    if (m_data.empty()) {
        QZReport::error("FILE:%s, Function:Iff::isForm: no current data!\n", __FILE__);
        return false;
    }
    if (getCurrentTag() != kIffTagForm) return false;
    return tag == 0 || PeekTag(current(), 8) == tag;
}

bool Iff::isChunk(IffTag tag) const {
    return tag != 0 && getCurrentTag() == tag;
}

velmor::Status Iff::enterBlock(std::string_view function, const std::string& failure, bool form) {
    velmor::ByteReader& parent = current();
    const std::size_t header = form ? 12 : 8;
    if (parent.remaining() < header) return reportError(function, failure, true);
    velmor::ByteReader peek = parent;
    const IffTag blockTag = *peek.readU32BE();
    const std::uint32_t length = *peek.readU32BE();
    const std::size_t left = parent.remaining() - 8;
    // The length decides where the next block starts; one that runs past its parent would
    // send every later read outside the block, so it is refused here, once, for the walk.
    if (length > left || (form && length < 4)) {
        return reportError(function,
                           failure + ". Its length " + std::to_string(length) +
                               " does not fit the enclosing block (" + std::to_string(left) + " bytes left)",
                           true);
    }
    const std::size_t contentStart = position() + 8;
    (void)parent.skip(8);
    velmor::ByteReader contents = *parent.sub(length);  // the parent is now past the block
    const IffTag tag = form ? *contents.readU32BE() : blockTag;
    m_stack.push_back(Entry{contents, contentStart, length, tag});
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
    if (exact && !current().atEnd()) status = reportError(kExitChunk, "extra data in CHUNK", true);
    const std::uint32_t length = m_stack.back().length;
    m_stack.pop_back();
    // An odd chunk is followed by its pad byte. A parent whose length forgot to count the
    // pad of its last chunk still ends the walk at its own end, never past it.
    if ((length & 1u) != 0 && !current().atEnd()) (void)current().skip(1);
    return status;
}

velmor::Status Iff::exitForm(IffTag tag) {
    if (m_stack.empty()) {
        return reportError(kExitForm,
                           tag == 0 ? "depth <= 0. Cannot exit FORM"
                                    : "depth <= 0. Cannot exit FORM '" + IffTagText(tag) + "'",
                           true);
    }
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
    return !m_stack.empty() && current().atEnd();
}

std::uint32_t Iff::charsLeft() const {
    if (m_stack.empty()) {
        reportError(kCharsLeft, "depth <= 0", true);
        return 0;
    }
    // A block's length is a u32, so what is left of it fits one.
    return static_cast<std::uint32_t>(current().remaining());
}

velmor::Result<std::string> Iff::readString(std::size_t maxLength) {
    if (charsLeft() < 4) return reportError(kReadString, kNotEnoughData, true);
    velmor::ByteReader peek = current();
    auto text = peek.readCString();
    if (!text) return reportError(kReadString, "String without terminator in CHUNK", true);
    if (text->size() > maxLength) {
        return reportError(kReadString,
                           "String of " + std::to_string(text->size()) + " bytes is longer than " +
                               std::to_string(maxLength),
                           true);
    }
    current() = peek;
    return std::move(text).value();
}

velmor::Result<std::int32_t> Iff::readInt32(bool bigEndian) {
    if (charsLeft() < 4) return reportError(kReadInt32, kNotEnoughData, true);
    return bigEndian ? *current().readI32BE() : *current().readI32LE();
}

std::span<const std::uint8_t> Iff::getCurrentData() const {
    return current().rest();
}

velmor::Error Iff::reportError(std::string_view function, std::string_view message, bool fatal) const {
    std::string line = "File:" + m_fileName + ", Path:";
    for (const Entry& entry : m_stack) line += "/" + IffTagText(entry.tag);
    line += ": ";
    line += message;
    velmor::ByteReader atPosition(m_data);
    (void)atPosition.seek(position());
    line += " Tag at current position = '" + IffTagText(PeekTag(atPosition)) + "'.";
    const std::string functionText(function);
    if (fatal) {
        QZReport::error("%s %s\n", functionText.c_str(), line.c_str());
    } else {
        QZReport::warning("%s %s\n", functionText.c_str(), line.c_str());
    }
    return velmor::MakeError(std::move(line));
}
