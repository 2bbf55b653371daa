// Iff: walks an IFF file (nested FORMs and chunks) that has been loaded whole into memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/ByteReader.h"
#include "core/Result.h"

// A four-letter tag as a number whose most significant byte is the first letter
// ("DATA" is 0x44415441). 0 stands for "any" where a form type is asked for.
using IffTag = std::uint32_t;

constexpr IffTag MakeIffTag(const char (&letters)[5]) {
    return (static_cast<IffTag>(static_cast<std::uint8_t>(letters[0])) << 24) |
           (static_cast<IffTag>(static_cast<std::uint8_t>(letters[1])) << 16) |
           (static_cast<IffTag>(static_cast<std::uint8_t>(letters[2])) << 8) |
           static_cast<IffTag>(static_cast<std::uint8_t>(letters[3]));
}

constexpr IffTag kIffTagForm = MakeIffTag("FORM");

// Block layout, lengths big-endian:
//   FORM:  "FORM" u32 length, 4-byte form type, nested blocks   (length counts type + nested blocks)
//   chunk: tag    u32 length, length data bytes, a pad byte when the length is odd
//
// The walk keeps a stack of the entered blocks, each with its own bounded reader over the
// block's contents. Every block is checked when it is entered: its header and its whole length
// must lie inside the enclosing block's reader (or the data at the top), so nothing below can
// read past the block whatever the file says, and the parent moves past the block whatever the
// child reads. Structural errors are logged with the file name, the tag path and the tag at the
// current position, and come back as errors; the caller decides what a broken file means for it.
class Iff {
public:
    // Longest string readString accepts unless told otherwise.
    static constexpr std::size_t kMaxString = 1024;

    explicit Iff(std::span<const std::uint8_t> data);

    void setFileName(std::string_view name);
    const std::string& getFileName() const { return m_fileName; }

    // The four bytes at the position; 0 when fewer than four are left in the innermost block.
    IffTag getCurrentTag() const;
    // A FORM at the position whose form type is `tag` (any type for 0).
    bool isForm(IffTag tag) const;
    // A non-zero `tag` at the position.
    bool isChunk(IffTag tag) const;

    // Enters the FORM at the position (type `tag`, any for 0) and moves to its first block.
    velmor::Status enterForm(IffTag tag);
    // Enters the chunk `tag` at the position and moves to its data.
    velmor::Status enterChunk(IffTag tag);
    // Leaves the innermost block and moves past it (and its pad byte). With `exact`, unread
    // data in the chunk is an error (the block is still left).
    velmor::Status exitChunk(IffTag tag, bool exact = false);
    velmor::Status exitForm(IffTag tag);

    // Logs `message` as a warning from `function` and moves past the FORM or chunk at the
    // position, for blocks a user does not know.
    velmor::Status skipBlock(std::string_view function, std::string_view message);

    // True at (or, defensively, past) the end of the innermost block.
    bool atEndOfChunk() const;
    // Bytes from the position to the end of the innermost block; 0 (with a report) at depth 0.
    std::uint32_t charsLeft() const;

    // A zero-terminated 8-bit string inside the block, at most `maxLength` bytes before the
    // terminator. The reader insists on four bytes left before it starts, as the files expect.
    velmor::Result<std::string> readString(std::size_t maxLength = kMaxString);
    // A 32-bit integer, little-endian unless `bigEndian`.
    velmor::Result<std::int32_t> readInt32(bool bigEndian = false);

    // The rest of the innermost block from the position, for users that parse it themselves.
    std::span<const std::uint8_t> getCurrentData() const;

    std::size_t getDepth() const { return m_stack.size(); }
    // Logs "File:<name>, Path:/A/B: <message> Tag at current position = 'XXXX'." after
    // `function`, as an error when `fatal`, else as a warning, and returns it as an error value.
    velmor::Error reportError(std::string_view function, std::string_view message, bool fatal) const;

private:
    struct Entry {
        velmor::ByteReader reader;     // the block's contents after its header; its cursor is the walk's
        std::size_t contentStart = 0;  // offset of the contents in the whole file, for messages
        std::uint32_t length = 0;
        IffTag tag = 0;  // for a FORM, its form type
    };

    // The reader of the innermost block, or of the whole data at depth 0.
    velmor::ByteReader& current() { return m_stack.empty() ? m_top : m_stack.back().reader; }
    const velmor::ByteReader& current() const { return m_stack.empty() ? m_top : m_stack.back().reader; }
    // The walk's position in the whole file.
    std::size_t position() const;
    velmor::Status enterBlock(std::string_view function, const std::string& failure, bool form);

    std::span<const std::uint8_t> m_data;
    velmor::ByteReader m_top;
    std::string m_fileName;
    std::vector<Entry> m_stack;
};

// The four letters of a tag for messages; bytes that are not printable show as '?'.
std::string IffTagText(IffTag tag);
