// Forms bound to the program's variables: the layer's fields are made from them for
// one run, over buffers the form prepares, and the values stored back afterwards.
#include <algorithm>
#include <cstring>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "casement/core.h"
#include "casement/display.h"
#include "casement/forms.h"
#include "casement/keytable.h"
#include "casement/modern/form.h"
#include "casement/windows.h"
#include "modern/internal.h"

namespace casement::modern {

namespace detail {

// A form field's pick list, linked for the layer.
struct PickLink {
  static void link(const PickList& list, std::vector<PickItem>& items, std::string& layout, int top, int left,
                   std::size_t start) {
    list.link(items, layout, top, left, start);
  }
};

struct BoundField {
  bool is_text = true;
  int row = 0, col = 0;
  std::string picture;
  std::string* target = nullptr;  // a text field's variable
  NumberBinding number;           // a number field's variable
  Validation validate;
  std::optional<std::string> message, help;
  std::optional<PickList> pick;
  std::function<void()> enter, leave;
  unsigned options = 0;  // FLD_CLEAR_FIRST, FLD_LEAVE_END, FLD_PICK_ONLY
  int max_width = -1;

  // For the length of a run: what the layer's field reads and writes.
  std::vector<char> text;
  std::int16_t int_value = 0;
  double real_value = 0;
  std::vector<PickItem> items;
  std::string layout;
  casement::Field* field = nullptr;
};

// The layer's form record with the modern form it belongs to, so that a hook the
// layer calls with the record finds its form without a table of forms.
struct Bound {
  casement::Form form;
  FormCore* owner;
};
static_assert(std::is_standard_layout_v<Bound>);

struct FormCore {
  Bound record{};
  bool in_window = false;
  WindowToken window;
  bool has_messages = false;
  WindowToken messages;
  int message_row = 0, message_col = 0;
  std::vector<std::unique_ptr<BoundField>> fields;
  std::function<std::optional<FieldId>(KeyCode)> end_hook;
  std::optional<FieldId> start;
  bool running = false;

  static FormCore* of(casement::Form* form) {
    return form != nullptr ? reinterpret_cast<Bound*>(form)->owner : nullptr;
  }
  BoundField* reading() const {
    for (const auto& f : fields)
      if (f->field != nullptr && f->field == record.form.current) return f.get();
    return nullptr;
  }
};

}  // namespace detail

using detail::BoundField;
using detail::FormCore;

namespace {

std::string_view trimmed(const char* text, bool both_ends) {
  std::string_view s(text != nullptr ? text : "");
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  while (both_ends && !s.empty() && s.front() == ' ') s.remove_prefix(1);
  return s;
}

// The layer's hooks of the form's fields, bridged to the BoundField of the field being read.
std::int16_t validate_bridge(char* text, casement::Form* form) {
  FormCore* core = FormCore::of(form);
  BoundField* bound = core != nullptr ? core->reading() : nullptr;
  if (bound == nullptr || !bound->validate) return 0;
  Verdict verdict = Verdict::accept();
  // A validation that throws lets the text go: the session's key bridge now gives
  // Esc for every key, which ends the form, and run() throws the exception again.
  detail::guarded([&] { verdict = bound->validate(trimmed(text, !bound->is_text)); });
  return static_cast<std::int16_t>(verdict.code());
}

// Lays a field's pick list out just below the field on the screen (unless the list
// has a place of its own), starting on the choice the field holds.
void place_pick(BoundField& bound) {
  const casement::Field& f = *bound.field;
  const PickList& list = *bound.pick;
  int top = f.row + 1, left = f.col;
  if (f.window > 0 && f.window <= MAX_WINDOWS && (window_state.table[f.window].flags & WIN_OPEN)) {
    const casement::Window& w = window_state.table[f.window];
    const int b = (w.flags & WIN_BORDER) ? 1 : 0;
    top = w.top + b + f.row - w.view_row + 1;
    left = w.left + b + f.col - w.view_col;
  }
  if (list.options().top >= 0) top = list.options().top;
  if (list.options().left >= 0) left = list.options().left;
  std::size_t start = list.options().start < list.size() ? list.options().start : 0;
  const std::string_view now = trimmed(f.text, !bound.is_text);
  for (std::size_t i = 0; i < list.size(); ++i)
    if (!now.empty() && list[i].second == now) start = i;
  detail::PickLink::link(list, bound.items, bound.layout, top, left, start);
  bound.field->pick = &bound.items[0];
}

std::int16_t enter_bridge(casement::Form* form) {
  FormCore* core = FormCore::of(form);
  BoundField* bound = core != nullptr ? core->reading() : nullptr;
  if (bound == nullptr) return 0;
  if (bound->pick && bound->pick->size() > 0) place_pick(*bound);
  if (bound->enter) detail::guarded([&] { bound->enter(); });
  return 0;
}

std::int16_t leave_bridge(casement::Form* form) {
  FormCore* core = FormCore::of(form);
  BoundField* bound = core != nullptr ? core->reading() : nullptr;
  if (bound != nullptr && bound->leave) detail::guarded([&] { bound->leave(); });
  return 0;
}

// The form's end hook: a field to go on at becomes the current field again.
std::int16_t end_bridge(casement::Form* form) {
  FormCore* core = FormCore::of(form);
  if (core == nullptr || !core->end_hook) return 0;
  std::optional<FieldId> next;
  if (!detail::guarded([&] { next = core->end_hook(form->last_key); })) return 0;
  if (!next || next->index >= core->fields.size()) return 0;
  form->current = core->fields[next->index]->field;
  return 1;
}

// What a run changes in the layer, put back when it ends however it ends.
class RunScope {
 public:
  explicit RunScope(FormCore& core)
      : core_(core), end_hook_(forms_state.form_end_hook), msg_window_(forms_state.msg_window),
        msg_row_(forms_state.msg_row), msg_col_(forms_state.msg_col), msg_length_(forms_state.msg_length) {
    core_.running = true;
  }
  RunScope(const RunScope&) = delete;
  RunScope& operator=(const RunScope&) = delete;
  ~RunScope() {
    if (core_.record.form.first != nullptr) formclear(&core_.record.form);
    for (auto& f : core_.fields) f->field = nullptr;
    forms_state.form_end_hook = end_hook_;
    forms_state.msg_window = msg_window_;
    forms_state.msg_row = msg_row_;
    forms_state.msg_col = msg_col_;
    forms_state.msg_length = msg_length_;
    core_.running = false;
  }

 private:
  FormCore& core_;
  FormHook end_hook_;
  std::int16_t msg_window_, msg_row_, msg_col_, msg_length_;
};

// Defines the layer's field for a bound field in the form record: 0, or the layer's result.
int define(FormCore& core, BoundField& bound, int window) {
  void* buffer = nullptr;
  unsigned options = bound.options;
  if (bound.is_text) {
    const std::size_t length = bound.picture.size();
    bound.text.assign(length + 1, ' ');
    std::copy_n(bound.target->data(), std::min(length, bound.target->size()), bound.text.data());
    bound.text[length] = '\0';
    buffer = bound.text.data();
    options |= FLD_STRING;
  } else if (bound.number.narrow) {
    bound.int_value = static_cast<std::int16_t>(bound.number.load());
    buffer = &bound.int_value;
    options |= FLD_INT;
  } else {
    bound.real_value = bound.number.load();
    buffer = &bound.real_value;
    options |= FLD_DOUBLE;
  }
  const bool enters = bound.enter || (bound.pick && bound.pick->size() > 0);
  const int r = flddef(&core.record.form, window, bound.row, bound.col, buffer,
                       bound.picture.empty() ? nullptr : bound.picture.c_str(),
                       bound.validate ? &validate_bridge : nullptr, bound.message ? bound.message->c_str() : nullptr,
                       bound.help ? bound.help->c_str() : nullptr, -1, -1, bound.max_width, options, nullptr,
                       enters ? &enter_bridge : nullptr, bound.leave ? &leave_bridge : nullptr);
  if (r != 0) return r;
  bound.field = core.record.form.last;
  // The list is linked (and placed) when the field is reached; the layer needs a
  // list on the field already to offer it.
  if (bound.pick && bound.pick->size() > 0) {
    detail::PickLink::link(*bound.pick, bound.items, bound.layout, 0, 0, 0);
    bound.field->pick = &bound.items[0];
  }
  return 0;
}

}  // namespace

// ---- FieldBuilder ----

FieldBuilder& FieldBuilder::validate(Validation check) {
  bound_->validate = std::move(check);
  return *this;
}
FieldBuilder& FieldBuilder::message(std::string_view text) {
  bound_->message = std::string(text);
  return *this;
}
FieldBuilder& FieldBuilder::help(std::string_view topic) {
  bound_->help = std::string(topic);
  return *this;
}
FieldBuilder& FieldBuilder::pick(PickList list) {
  bound_->pick = std::move(list);
  return *this;
}
FieldBuilder& FieldBuilder::on_enter(std::function<void()> hook) {
  bound_->enter = std::move(hook);
  return *this;
}
FieldBuilder& FieldBuilder::on_leave(std::function<void()> hook) {
  bound_->leave = std::move(hook);
  return *this;
}
FieldBuilder& FieldBuilder::clear_first() {
  bound_->options |= FLD_CLEAR_FIRST;
  return *this;
}
FieldBuilder& FieldBuilder::leave_at_end() {
  bound_->options |= FLD_LEAVE_END;
  return *this;
}
FieldBuilder& FieldBuilder::pick_only() {
  bound_->options |= FLD_PICK_ONLY;
  return *this;
}
FieldBuilder& FieldBuilder::max_width(int width) {
  bound_->max_width = width < 0 ? -1 : width;
  return *this;
}

// ---- Form ----

Form::Form() : core_(std::make_unique<FormCore>()) { core_->record.owner = core_.get(); }

Form::Form(const Window& window) : Form() {
  core_->in_window = true;
  core_->window = window.token();
}

Form::Form(Form&& other) noexcept = default;
Form& Form::operator=(Form&& other) noexcept = default;
Form::~Form() = default;

std::size_t Form::size() const noexcept { return core_ ? core_->fields.size() : 0; }

FieldBuilder Form::text(int row, int col, std::string& target, std::string_view picture) {
  if (!core_) {
    core_ = std::make_unique<FormCore>();
    core_->record.owner = core_.get();
  }
  auto bound = std::make_unique<BoundField>();
  bound->row = row;
  bound->col = col;
  bound->picture = std::string(picture);
  bound->target = &target;
  core_->fields.push_back(std::move(bound));
  return FieldBuilder(core_->fields.back().get(), FieldId{core_->fields.size() - 1});
}

FieldBuilder Form::add_number(int row, int col, detail::NumberBinding binding, std::string_view picture) {
  if (!core_) {
    core_ = std::make_unique<FormCore>();
    core_->record.owner = core_.get();
  }
  auto bound = std::make_unique<BoundField>();
  bound->is_text = false;
  bound->row = row;
  bound->col = col;
  bound->picture = std::string(picture);
  bound->number = std::move(binding);
  core_->fields.push_back(std::move(bound));
  return FieldBuilder(core_->fields.back().get(), FieldId{core_->fields.size() - 1});
}

Form& Form::messages_at(const Window& window, int row, int col) {
  if (core_) {
    core_->has_messages = true;
    core_->messages = window.token();
    core_->message_row = row;
    core_->message_col = col;
  }
  return *this;
}

Form& Form::on_end(std::function<std::optional<FieldId>(KeyCode key)> hook) {
  if (core_) core_->end_hook = std::move(hook);
  return *this;
}

Form& Form::start_at(FieldId field) {
  if (core_) core_->start = field;
  return *this;
}

Result<FormEnd> Form::run() {
  if (!core_) return make_error(ERR_BAD_FORM);
  FormCore& core = *core_;
  if (detail::running() == nullptr) return make_error(errc::no_session);
  if (core.running) return make_error(errc::busy);
  if (core.fields.empty()) return make_error(ERR_NO_FIELDS);
  int window = -1;
  if (core.in_window && (window = core.window.live()) == 0) return make_error(errc::window_gone);
  int message_window = 0;
  if (core.has_messages && (message_window = core.messages.live()) == 0) return make_error(errc::window_gone);
  for (const auto& f : core.fields)
    if (f->is_text && f->picture.empty()) return make_error(errc::bad_argument);
  if (core.start && core.start->index >= core.fields.size()) return make_error(errc::bad_argument);

  RunScope scope(core);
  core.record.form = casement::Form{};
  core.record.form.magic = FORM_MAGIC;
  for (const auto& f : core.fields) {
    core_state.last_error = 0;
    if (define(core, *f, window) != 0) return detail::layer_error(errc::refused);
  }
  if (core.start) core.record.form.start = core.fields[core.start->index]->field;
  if (core.end_hook) forms_state.form_end_hook = &end_bridge;
  if (core.has_messages) {
    forms_state.msg_window = static_cast<std::int16_t>(message_window);
    forms_state.msg_row = static_cast<std::int16_t>(core.message_row);
    forms_state.msg_col = static_cast<std::int16_t>(core.message_col);
    forms_state.msg_length = -1;
  }

  core_state.last_error = 0;
  const int r = formrun(&core.record.form);
  detail::SessionCore* session = detail::running();
  if (session != nullptr && session->pending) detail::rethrow_pending();  // nothing stored
  if (r < 0) return detail::layer_error(errc::refused);

  const KeyCode key = static_cast<KeyCode>(r);
  const bool escaped = key == keytable_state.key_escape;
  if (!escaped) {
    for (const auto& f : core.fields) {
      if (f->is_text) {
        *f->target = std::string(trimmed(f->text.data(), false));
      } else {
        f->number.store(f->number.narrow ? f->int_value : f->real_value);
      }
    }
  }
  return FormEnd{key, escaped};
}

}  // namespace casement::modern
