// Pick lists run on their own: the layer's linked items built over the list's texts
// for the length of one run.
#include <string>
#include <vector>

#include "casement/core.h"
#include "casement/display.h"
#include "casement/forms.h"
#include "casement/modern/form.h"
#include "modern/internal.h"

namespace casement::modern {

namespace {
constexpr int ALL_ROWS = 999;  // what the layer shows as many rows of as fit
}

void PickList::link(std::vector<PickItem>& items, std::string& layout, int top, int left, std::size_t start) const {
  layout = std::to_string(top) + ' ' + std::to_string(left) + ' ' +
           std::to_string(options_.rows > 0 ? options_.rows : ALL_ROWS) + ' ' + std::to_string(start + 1) + ' ' +
           options_.title;
  items.assign(texts_.size() + 1, PickItem{});
  for (std::size_t i = 0; i < items.size(); ++i) {
    PickItem& item = items[i];
    item.magic = PICK_MAGIC;
    item.prev = i > 0 ? &items[i - 1] : nullptr;
    item.next = i + 1 < items.size() ? &items[i + 1] : nullptr;
    item.text = i == 0 ? layout.c_str() : texts_[i - 1].c_str();
    item.value = i == 0 ? nullptr : values_[i - 1].c_str();
  }
}

Result<std::optional<Choice>> PickList::run() const {
  if (detail::running() == nullptr) return make_error(errc::no_session);
  if (texts_.empty()) return make_error(ERR_PICK_EMPTY);
  if (texts_.size() > static_cast<std::size_t>(PICK_MAX_CHOICES)) return make_error(ERR_TOO_LARGE);
  if (options_.start >= texts_.size()) return make_error(errc::bad_argument);

  // Centred where the options leave the place open: the list's outer size is its
  // widest text (the title's included) and its rows, each with the border.
  std::size_t width = options_.title.size();
  for (const std::string& t : texts_) width = std::max(width, t.size());
  const int shown = static_cast<int>(std::min<std::size_t>(
      texts_.size(), options_.rows > 0 ? static_cast<std::size_t>(options_.rows) : texts_.size()));
  const int border = options_.rows == 1 ? 0 : 2;
  const int top = options_.top >= 0 ? options_.top : std::max(0, (screen_state.rows - shown - border) / 2);
  const int left = options_.left >= 0 ? options_.left
                                      : std::max(0, (screen_state.columns - static_cast<int>(width) - border) / 2);

  std::vector<PickItem> items;
  std::string layout;
  link(items, layout, top, left, options_.start);
  core_state.last_error = 0;
  PickItem* chosen = nullptr;
  const int r = pickrun(&items[0], &chosen);
  detail::rethrow_pending();
  if (r == PICK_CANNOT_RUN) return detail::layer_error(errc::refused);
  if (r <= 0) return std::optional<Choice>();
  const bool accepted = r > PICK_ACCEPTED;
  const std::size_t index = static_cast<std::size_t>(accepted ? r - PICK_ACCEPTED : r) - 1;
  return std::optional<Choice>(Choice{index, texts_[index], values_[index], accepted});
}

}  // namespace casement::modern
