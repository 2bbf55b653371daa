// Result<T>: a value or an error message, the return type of every reader and parser.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <variant>

namespace velmor {

struct Error {
    std::string message;
};

inline Error MakeError(std::string message) { return Error{std::move(message)}; }

template <typename T>
class [[nodiscard]] Result {
public:
    Result(T value) : m_state(std::in_place_index<0>, std::move(value)) {}
    Result(Error error) : m_state(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return m_state.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { return std::get<0>(m_state); }
    const T& value() const& { return std::get<0>(m_state); }
    T&& value() && { return std::get<0>(std::move(m_state)); }
    T valueOr(T fallback) const { return ok() ? std::get<0>(m_state) : std::move(fallback); }

    const Error& error() const& { return std::get<1>(m_state); }
    Error&& error() && { return std::get<1>(std::move(m_state)); }

    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

private:
    std::variant<T, Error> m_state;
};

// Success is one null pointer: a function that succeeds (every packet handler, for each
// packet) writes eight bytes, not a whole empty message, and its caller tests one word.
template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Error error) : m_error(std::make_unique<Error>(std::move(error))) {}
    Result(const Result& other) : m_error(other.m_error ? std::make_unique<Error>(*other.m_error) : nullptr) {}
    Result(Result&&) noexcept = default;
    Result& operator=(const Result& other) {
        if (this != &other) m_error = other.m_error ? std::make_unique<Error>(*other.m_error) : nullptr;
        return *this;
    }
    Result& operator=(Result&&) noexcept = default;

    bool ok() const { return m_error == nullptr; }
    explicit operator bool() const { return ok(); }
    void value() const {}
    // A success has no error: asked for one, it gives an empty message.
    const Error& error() const& { return m_error ? *m_error : NoError(); }
    Error&& error() && {
        if (!m_error) m_error = std::make_unique<Error>();
        return std::move(*m_error);
    }

private:
    static const Error& NoError() {
        static const Error none;
        return none;
    }
    std::unique_ptr<Error> m_error;
};

using Status = Result<void>;

}  // namespace velmor

// TRY(expr): evaluates a Result; on error returns the error from the enclosing function,
// otherwise yields the value. Uses a statement expression (GCC and clang).
#define VELMOR_TRY_CONCAT_(a, b) a##b
#define VELMOR_TRY_NAME_(line) VELMOR_TRY_CONCAT_(velmorTry_, line)
#define TRY(expr)                                              \
    ({                                                         \
        auto&& VELMOR_TRY_NAME_(__LINE__) = (expr);            \
        if (!VELMOR_TRY_NAME_(__LINE__).ok())                  \
            return std::move(VELMOR_TRY_NAME_(__LINE__)).error(); \
        std::move(VELMOR_TRY_NAME_(__LINE__)).value();         \
    })
