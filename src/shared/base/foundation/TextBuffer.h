// TextBuffer: the growable zero-terminated buffer that CAsciiString and CUnicodeString share.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

// A null buffer is a valid empty text. The capacity counts characters, terminator included,
// and never exceeds what was really allocated (it may be less: see adopt()). Every operation
// copies from its argument before it lets go of the old buffer, so an argument that points
// into this same text is safe.
template <typename CharT>
class TextBuffer {
public:
    explicit TextBuffer(std::int32_t growthStep) : m_growthStep(growthStep) {}

    const CharT* data() const { return m_buffer.get(); }
    CharT* data() { return m_buffer.get(); }
    std::int32_t length() const { return m_length; }
    std::int32_t capacity() const { return m_capacity; }
    std::int32_t growthStep() const { return m_growthStep; }

    static std::int32_t Count(const CharT* text) {
        if (text == nullptr) return 0;
        std::size_t n = 0;
        while (text[n] != 0) ++n;
        return Checked(static_cast<std::int64_t>(n));
    }

    // Appends `text`; a full buffer grows to hold it plus the growth step.
    CharT* append(const CharT* text) {
        const std::int32_t added = Count(text);
        if (added == 0) return data();
        const std::int64_t needed = std::int64_t{m_length} + added + 1;
        if (m_capacity < needed) {
            const std::int32_t capacity = Checked(std::int64_t{added} + m_growthStep + m_length);
            auto fresh = Allocate(capacity);
            Copy(fresh.get(), data(), m_length);
            Copy(fresh.get() + m_length, text, added);
            m_buffer = std::move(fresh);
            m_capacity = capacity;
        } else {
            Copy(data() + m_length, text, added);
        }
        m_length += added;
        m_buffer[m_length] = 0;
        return data();
    }

    // Replaces the text; a null text empties it and keeps the buffer.
    void assign(const CharT* text) {
        if (text == nullptr) {
            if (m_buffer) m_buffer[0] = 0;
            m_length = 0;
            return;
        }
        const std::int32_t count = Count(text);
        if (m_capacity < std::int64_t{count} + 1) {
            const std::int32_t capacity = Checked(std::int64_t{count} + m_growthStep);
            auto fresh = Allocate(capacity);
            Copy(fresh.get(), text, count);
            m_buffer = std::move(fresh);
            m_capacity = capacity;
        } else {
            std::memmove(data(), text, sizeof(CharT) * static_cast<std::size_t>(count));
        }
        m_length = count;
        m_buffer[m_length] = 0;
    }

    // Appends one character; the buffer grows to exactly one more character when full.
    void appendChar(CharT c) {
        if (m_capacity < std::int64_t{m_length} + 2) {
            const std::int32_t capacity = Checked(std::int64_t{m_length} + 2);
            auto fresh = Allocate(capacity);
            Copy(fresh.get(), data(), m_length);
            m_buffer = std::move(fresh);
            m_capacity = capacity;
        }
        m_buffer[m_length] = c;
        m_buffer[m_length + 1] = 0;
        if (c != 0) ++m_length;
    }

    // Puts `text` in front. The buffer grows by the larger of the growth step and the text's
    // length, and always to at least the joined length plus the terminator: a buffer whose
    // recorded capacity is below its length (see adopt()) would otherwise be overrun.
    void prepend(const CharT* text) {
        const std::int32_t added = Count(text);
        const std::int64_t step = std::max(m_growthStep, added);
        std::int64_t capacity = m_length + step < m_capacity ? m_capacity : m_capacity + step;
        capacity = std::max(capacity, std::int64_t{m_length} + added + 1);
        auto fresh = Allocate(Checked(capacity));
        Copy(fresh.get(), text, added);
        Copy(fresh.get() + added, data(), m_length);
        m_length += added;
        fresh[m_length] = 0;
        m_buffer = std::move(fresh);
        m_capacity = static_cast<std::int32_t>(capacity);
    }

    // Cuts the text to `count` characters (count <= length).
    void truncate(std::int32_t count) {
        if (!m_buffer || count >= m_length || count < 0) return;
        m_length = count;
        m_buffer[m_length] = 0;
    }

    // Takes over a buffer of length + 1 characters while recording `capacity`, which may be
    // smaller: the next growth then reallocates.
    void adopt(std::unique_ptr<CharT[]> buffer, std::int32_t length, std::int32_t capacity) {
        m_buffer = std::move(buffer);
        m_length = length;
        m_capacity = capacity;
    }

    static std::unique_ptr<CharT[]> Allocate(std::int32_t count) {
        return std::make_unique_for_overwrite<CharT[]>(static_cast<std::size_t>(count));
    }

private:
    static void Copy(CharT* to, const CharT* from, std::int32_t count) {
        if (count > 0) std::memcpy(to, from, sizeof(CharT) * static_cast<std::size_t>(count));
    }
    // Sizes live in signed 32-bit fields; a text that cannot fit takes the out-of-memory path.
    static std::int32_t Checked(std::int64_t value) {
        if (value > std::numeric_limits<std::int32_t>::max()) throw std::bad_alloc();
        return static_cast<std::int32_t>(value);
    }

    std::unique_ptr<CharT[]> m_buffer;
    std::int32_t m_length = 0;
    std::int32_t m_growthStep;
    std::int32_t m_capacity = 0;
};
