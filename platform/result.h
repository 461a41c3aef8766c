#pragma once
// How an operation tells its caller in another module that it failed: it returns a Result
// (a value or a failure) or a Status (nothing or a failure). A failure carries the message
// the user or the log will see and, where the system gave one, the system's error code.
// Exceptions stay inside the module that throws them (see docs/ARCHITECTURE.md).
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace folio {

struct Failure {
    std::string message;
    std::uint32_t code = 0;  // the system's error code, 0 when there is none
};

// Nothing on success, a Failure otherwise.
class [[nodiscard]] Status {
public:
    Status() = default;  // success
    Status(Failure failure) : failure_(std::move(failure)) {}

    static Status failed(std::string message, std::uint32_t code = 0) { return Failure{std::move(message), code}; }

    bool ok() const { return !failure_; }
    explicit operator bool() const { return ok(); }
    // "" when ok().
    const std::string& message() const { return failure_ ? failure_->message : noMessage(); }
    std::uint32_t code() const { return failure_ ? failure_->code : 0; }
    const Failure& failure() const { return *failure_; }

private:
    static const std::string& noMessage() {
        static const std::string none;
        return none;
    }
    std::optional<Failure> failure_;
};

// A value on success, a Failure otherwise.
template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    Result(Failure failure) : state_(std::in_place_index<1>, std::move(failure)) {}

    static Result failed(std::string message, std::uint32_t code = 0) { return Failure{std::move(message), code}; }

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    // Only meaningful when ok().
    T& value() & { return std::get<0>(state_); }
    const T& value() const& { return std::get<0>(state_); }
    T&& value() && { return std::get<0>(std::move(state_)); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    // Only meaningful when !ok().
    const std::string& message() const { return std::get<1>(state_).message; }
    std::uint32_t code() const { return ok() ? 0 : std::get<1>(state_).code; }
    const Failure& failure() const { return std::get<1>(state_); }

private:
    std::variant<T, Failure> state_;
};

}  // namespace folio
