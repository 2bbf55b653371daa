// Result<T>: a value or an error message, the return type of every reader and parser.
#pragma once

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

template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Error error) : m_error(std::move(error)), m_failed(true) {}

    bool ok() const { return !m_failed; }
    explicit operator bool() const { return ok(); }
    void value() const {}
    const Error& error() const& { return m_error; }
    Error&& error() && { return std::move(m_error); }

private:
    Error m_error;
    bool m_failed = false;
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
