/// @file
/// Pick lists and data-entry forms bound to the program's own variables.
#pragma once
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <limits>
#include <memory>
#include <optional>
#include <ranges>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "casement/forms.h"
#include "casement/modern/result.h"
#include "casement/modern/session.h"
#include "casement/types.h"

namespace casement::modern {

namespace detail {
struct FormCore;
struct BoundField;
struct PickLink;
}  // namespace detail

/// A range whose elements are texts: each is both what a pick list shows and what
/// choosing it gives.
template <class R>
concept TextRange = std::ranges::input_range<R> &&
                    std::convertible_to<std::ranges::range_reference_t<R>, std::string_view>;

/// A range of (text, value) pairs: the text is shown, the value is what choosing it
/// gives (std::pair, std::tuple, or a map's entries).
template <class R>
concept PairRange = std::ranges::input_range<R> && requires(std::ranges::range_reference_t<R> e) {
  { std::get<0>(e) } -> std::convertible_to<std::string_view>;
  { std::get<1>(e) } -> std::convertible_to<std::string_view>;
};

/// Where a pick list opens and what it starts on.
struct PickOptions {
  int top = -1;    ///< the outer top row on the screen; -1: centred (next to its field in a form)
  int left = -1;   ///< the outer left column; -1: centred (next to its field in a form)
  int rows = 0;    ///< choices in view at once; 0: as many as fit; 1: a one-row list that goes round
  std::size_t start = 0;  ///< the choice highlighted first, from 0 (in a form: the field's value when it is a choice)
  std::string title = {};  ///< shown in the top border from its first letter on; empty for none
};

/// What the user chose from a pick list.
struct Choice {
  std::size_t index = 0;  ///< the choice's place in the list, from 0
  std::string text;       ///< what the list showed
  std::string value;      ///< what the choice gives
  bool accepted = false;  ///< chosen with the accept key (Ctrl+Enter), not Enter
};

/// A pick list that owns its texts, built from a range. It can run on its own or be
/// offered by a form field. Copyable and movable; it holds no layer resources
/// between runs.
class PickList {
 public:
  /// An empty list; add() fills it.
  explicit PickList(PickOptions options = {}) : options_(std::move(options)) {}
  /// A list of texts, each its own value.
  PickList(std::initializer_list<std::string_view> texts, PickOptions options = {})
      : options_(std::move(options)) {
    for (std::string_view t : texts) add(t);
  }
  /// A list of the range's texts, each its own value.
  // A PickList is no range: the concepts keep copies and moves on their own constructors.
  template <TextRange R>
  explicit PickList(R&& texts, PickOptions options = {})  // NOLINT(bugprone-forwarding-reference-overload)
      : options_(std::move(options)) {
    for (auto&& t : texts) add(std::string_view(t));
  }
  /// A list of the range's (text, value) pairs.
  template <PairRange R>
    requires(!TextRange<R>)
  explicit PickList(R&& pairs, PickOptions options = {})  // NOLINT(bugprone-forwarding-reference-overload)
      : options_(std::move(options)) {
    for (auto&& e : pairs) add(std::string_view(std::get<0>(e)), std::string_view(std::get<1>(e)));
  }

  /// Adds a choice at the end, showing text and giving value.
  PickList& add(std::string_view text, std::string_view value) {
    texts_.emplace_back(text);
    values_.emplace_back(value);
    return *this;
  }
  /// Adds a choice at the end that gives its own text.
  PickList& add(std::string_view text) { return add(text, text); }

  /// The number of choices.
  std::size_t size() const noexcept { return texts_.size(); }
  /// The text and the value of choice i (from 0).
  std::pair<std::string_view, std::string_view> operator[](std::size_t i) const {
    return {texts_[i], values_[i]};
  }
  /// The layout and start of the list, to read or change.
  PickOptions& options() noexcept { return options_; }
  /// The layout and start of the list.
  const PickOptions& options() const noexcept { return options_; }

  /// Lets the user choose. The choice, or nothing when the user left the list
  /// (Esc, the field keys, or typing a character, which stays queued for the next
  /// read). Fails with ERR_PICK_EMPTY for a list without choices, ERR_TOO_LARGE for
  /// one too long or wider than the screen, errc::bad_argument for a start past the
  /// end, errc::no_session.
  Result<std::optional<Choice>> run() const;

 private:
  friend struct detail::PickLink;
  // The layer's linked items of the list, laid out at (top, left) of the screen, in
  // items; the head first. Valid while neither the list nor items changes.
  void link(std::vector<PickItem>& items, std::string& layout, int top, int left, std::size_t start) const;

  PickOptions options_;
  std::vector<std::string> texts_;
  std::vector<std::string> values_;
};

/// What a field's validation decides about the text the user left it with.
class Verdict {
 public:
  /// The text is taken.
  static Verdict accept() { return Verdict(0); }
  /// The user goes back into the field, the cursor on its first input position.
  static Verdict refuse() { return Verdict(-1); }
  /// The user goes back into the field with the cursor at index (from 0) when that
  /// is an input position of a text field.
  static Verdict move_to(int index) { return Verdict(index < 0 ? -1 : index + 1); }
  /// True for accept().
  bool accepted() const noexcept { return code_ == 0; }
  /// The layer's value of the verdict: 0 accepts, -1 refuses, index + 1 moves.
  int code() const noexcept { return code_; }

 private:
  explicit Verdict(int code) : code_(code) {}
  int code_;
};

/// A field of a form, for Form::on_end and Form::start_at.
struct FieldId {
  std::size_t index = 0;  ///< the field's place in the form, from 0, in the order fields were added
  /// Ids compare by index.
  friend bool operator==(const FieldId&, const FieldId&) = default;
};

/// How a form's run ended.
struct FormEnd {
  KeyCode key = 0;       ///< the key that ended it
  bool escaped = false;  ///< left with the escape key: no variable was changed
};

/// The validation of a field: the text the user typed, without padding (a number's
/// text without its leading blanks either).
using Validation = std::function<Verdict(std::string_view text)>;

/// Sets up one field of a form; every call gives the builder back for the next.
class FieldBuilder {
 public:
  /// Checks the text when the user leaves the field (not with Esc).
  FieldBuilder& validate(Validation check);
  /// Shown on the form's message line while the field is read.
  FieldBuilder& message(std::string_view text);
  /// The help topic while the field is read: what Session::on_help's hook gets.
  FieldBuilder& help(std::string_view topic);
  /// Offers a pick list of texts when the user reaches the field, placed just below
  /// the field unless its options place it.
  FieldBuilder& pick(PickList list);
  /// Offers a pick list of texts, each its own value.
  FieldBuilder& pick(std::initializer_list<std::string_view> texts) { return pick(PickList(texts)); }
  /// Offers a pick list of a range's texts or (text, value) pairs.
  template <class R>
    requires TextRange<R> || PairRange<R>
  FieldBuilder& pick(R&& range) {
    return pick(PickList(std::forward<R>(range)));
  }
  /// Called when the user reaches the field, before it is drawn for editing.
  FieldBuilder& on_enter(std::function<void()> hook);
  /// Called when the user leaves the field, after its validation.
  FieldBuilder& on_leave(std::function<void()> hook);
  /// The first character typed blanks a field that holds data.
  FieldBuilder& clear_first();
  /// Typing into the last position leaves the field as Enter does.
  FieldBuilder& leave_at_end();
  /// With a pick list: only a choice from the list, no typing.
  FieldBuilder& pick_only();
  /// Shows at most width characters of the field.
  FieldBuilder& max_width(int width);
  /// The field's id, for Form::on_end and Form::start_at.
  FieldId id() const noexcept { return id_; }

 private:
  friend class Form;
  FieldBuilder(detail::BoundField* bound, FieldId id) : bound_(bound), id_(id) {}
  detail::BoundField* bound_;
  FieldId id_;
};

namespace detail {
/// A numeric variable as the form reads and stores it: through a 16-bit integer when
/// every value of the variable's type fits in one, else through a double.
struct NumberBinding {
  bool integer = false;                ///< the variable is integral
  bool narrow = false;                 ///< and its every value fits in 16 bits
  std::function<double()> load;        ///< the variable's value
  std::function<void(double)> store;   ///< stores a value, held to the variable's range
};
}  // namespace detail

/// A data-entry form: fields bound to the program's variables, read together by
/// run(). The variables must outlive the form. Each run fills every field from its
/// variable (a string blank-filled to its picture) and, unless the user left with
/// Esc, stores every field back (a string without the padding). Move-only.
class Form {
 public:
  /// A form whose fields lie in the window current when it runs.
  Form();
  /// A form whose fields lie in window.
  explicit Form(const Window& window);
  Form(Form&& other) noexcept;             ///< takes the fields over
  Form& operator=(Form&& other) noexcept;  ///< takes the fields over
  Form(const Form&) = delete;              ///< the fields have one owner
  Form& operator=(const Form&) = delete;   ///< the fields have one owner
  ~Form();                                 ///< the fields go; the variables stay

  /// A text field at (row, col) of the window's buffer, as long as picture (X or x
  /// any character, A or a a letter, 9 or # a digit, anything else shown as it is).
  FieldBuilder text(int row, int col, std::string& target, std::string_view picture);

  /// A number field for an integral variable; the picture's # are digits (empty: the
  /// layer's default width). A value past the type's range is held to it.
  template <std::integral T>
    requires(!std::same_as<T, bool>)
  FieldBuilder number(int row, int col, T& target, std::string_view picture = {}) {
    using limits = std::numeric_limits<T>;
    detail::NumberBinding b;
    b.integer = true;
    b.narrow = limits::digits <= 15;  // every value fits in a signed 16-bit integer
    b.load = [&target] { return static_cast<double>(target); };
    b.store = [&target](double v) {
      if (!(v == v)) return;  // not a number: the variable stays
      if (v <= static_cast<double>(limits::min())) {
        target = limits::min();
      } else if (v >= static_cast<double>(limits::max())) {
        target = limits::max();
      } else {
        target = static_cast<T>(v < 0 ? v - 0.5 : v + 0.5);
      }
    };
    return add_number(row, col, std::move(b), picture);
  }

  /// A number field for a floating-point variable; the picture's # are digits and
  /// its point the decimal point (empty: the layer's default width).
  template <std::floating_point T>
  FieldBuilder number(int row, int col, T& target, std::string_view picture = {}) {
    detail::NumberBinding b;
    b.load = [&target] { return static_cast<double>(target); };
    b.store = [&target](double v) { target = static_cast<T>(v); };
    return add_number(row, col, std::move(b), picture);
  }

  /// Where the fields' messages are shown: (row, col) of window's buffer.
  Form& messages_at(const Window& window, int row, int col);
  /// Called when the form would end, with the key that ends it: a field to go on
  /// reading at, or nothing to end.
  Form& on_end(std::function<std::optional<FieldId>(KeyCode key)> hook);
  /// The field the next run begins at (the first one unless set).
  Form& start_at(FieldId field);

  /// The number of fields.
  std::size_t size() const noexcept;

  /// Reads the form. How it ended: the key and whether it was left with Esc. Fails
  /// with ERR_NO_FIELDS for a form without fields, errc::bad_argument for a text
  /// field without a picture, errc::window_gone when its window is closed,
  /// errc::busy inside its own run, errc::no_session, or the layer's code when a
  /// field cannot be set up. An exception thrown by one of the form's or the
  /// session's hooks ends the form as Esc does and is thrown again from run().
  Result<FormEnd> run();

 private:
  FieldBuilder add_number(int row, int col, detail::NumberBinding binding, std::string_view picture);
  std::unique_ptr<detail::FormCore> core_;
};

}  // namespace casement::modern
