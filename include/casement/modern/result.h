/// @file
/// Results of the modern calls: the value, or the error that stopped the call.
#pragma once
#include <exception>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace casement::modern {

/// Codes of the failures that only the modern calls report. The layer's own codes
/// (ERR_NO_MEMORY and the others in casement/core.h) keep their values; these start
/// above them.
namespace errc {
/// Another session is running: the layer has one screen and one keyboard.
inline constexpr int session_running = 100;
/// The call needs a running session and there is none (never started, or ended).
inline constexpr int no_session = 101;
/// The handle names no window: it was closed, moved from, or its session ended.
inline constexpr int window_gone = 102;
/// A position or size that does not fit on the screen or in the window.
inline constexpr int bad_place = 103;
/// The window is hidden and the call needs it shown.
inline constexpr int not_shown = 104;
/// No terminal to draw on; the error's text says what is missing.
inline constexpr int no_terminal = 105;
/// An argument the call cannot use (an empty picture, a scheme outside 0..9...).
inline constexpr int bad_argument = 106;
/// A form's or pick list's run was asked for while one of its own runs was going on.
inline constexpr int busy = 107;
/// The layer refused the call without saying why.
inline constexpr int refused = 108;
}  // namespace errc

/// A short English text for an error code: the layer's errortext for its own codes,
/// the modern layer's text for the codes of errc. Never null.
const char* errortext(int code);

/// Why a call failed: the code and its text.
struct Error {
  int code = 0;      ///< a code of casement/core.h or of errc
  std::string text;  ///< errortext(code), or a more particular description
};

/// The error with its code's text.
inline Error make_error(int code) { return Error{code, errortext(code)}; }

/// What Result::value() throws when the result holds an error: the caller asked for
/// the value and there is none.
class Failure : public std::exception {
 public:
  /// A failure that carries error.
  explicit Failure(Error error) : error_(std::move(error)) {}
  /// The error's text.
  const char* what() const noexcept override { return error_.text.c_str(); }
  /// The error itself.
  const Error& error() const noexcept { return error_; }

 private:
  Error error_;
};

/// Either the value of a call that worked or the error of one that did not. Nothing
/// throws unless the caller asks: value() throws Failure on an error; operator* and
/// operator-> must only be used on a result that holds a value.
template <class T>
class [[nodiscard]] Result {
 public:
  /// A result holding value.
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  /// A result holding error.
  Result(Error error) : state_(std::in_place_index<1>, std::move(error)) {}

  /// True when the call worked.
  bool has_value() const noexcept { return state_.index() == 0; }
  /// True when the call worked.
  explicit operator bool() const noexcept { return has_value(); }

  /// The value; throws Failure when the result holds an error.
  T& value() & {
    if (!has_value()) throw Failure(std::get<1>(state_));
    return std::get<0>(state_);
  }
  /// The value; throws Failure when the result holds an error.
  const T& value() const& {
    if (!has_value()) throw Failure(std::get<1>(state_));
    return std::get<0>(state_);
  }
  /// The value, moved out; throws Failure when the result holds an error.
  T&& value() && {
    if (!has_value()) throw Failure(std::get<1>(state_));
    return std::get<0>(std::move(state_));
  }
  /// The value, or fallback when the call failed.
  T value_or(T fallback) const& { return has_value() ? std::get<0>(state_) : std::move(fallback); }

  /// The value of a result known to hold one.
  T& operator*() & noexcept { return *std::get_if<0>(&state_); }
  /// The value of a result known to hold one.
  const T& operator*() const& noexcept { return *std::get_if<0>(&state_); }
  /// The value of a result known to hold one, moved out.
  T&& operator*() && noexcept { return std::move(*std::get_if<0>(&state_)); }
  /// A member of the value of a result known to hold one.
  T* operator->() noexcept { return std::get_if<0>(&state_); }
  /// A member of the value of a result known to hold one.
  const T* operator->() const noexcept { return std::get_if<0>(&state_); }

  /// The error of a failed call; an empty error (code 0) when the call worked.
  Error error() const { return has_value() ? Error{0, errortext(0)} : std::get<1>(state_); }

 private:
  std::variant<T, Error> state_;
};

/// The result of a call that gives nothing back but can fail. Unlike a result with a
/// value it may be left unread, for calls such as a write whose failure the program
/// chooses not to handle.
template <>
class Result<void> {
 public:
  /// A result of a call that worked.
  Result() = default;
  /// A result holding error.
  Result(Error error) : failed_(true), error_(std::move(error)) {}

  /// True when the call worked.
  bool has_value() const noexcept { return !failed_; }
  /// True when the call worked.
  explicit operator bool() const noexcept { return has_value(); }
  /// Throws Failure when the call failed.
  void value() const {
    if (failed_) throw Failure(error_);
  }
  /// The error of a failed call; an empty error (code 0) when the call worked.
  Error error() const { return failed_ ? error_ : Error{0, errortext(0)}; }

 private:
  bool failed_ = false;
  Error error_;
};

}  // namespace casement::modern
