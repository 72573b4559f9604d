// Pictures and number texts, and pick lists run from heads of any text. Texts keep
// their length; a picture's output has one character for each mask position, each
// written whatever the buffer held before; an integer or a whole real fitted into a
// wide enough text scans back to itself; a pick list gives one of its results, a
// choice of its own list, and leaves the screen and the allocator as it found them.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "harness.h"

using namespace casement;

namespace {

// A text of exactly n characters and a NUL in a block of exactly that size, so that
// the sanitizer sees a write past it.
struct Text {
  std::unique_ptr<char[]> p;
  std::size_t n;
  Text(const std::string& s) : p(new char[s.size() + 1]), n(s.size()) { std::memcpy(p.get(), s.c_str(), n + 1); }
  char* get() { return p.get(); }
  bool intact() const { return std::strlen(p.get()) == n; }
};

std::string spaces(fuzz::Input& in) { return std::string(static_cast<std::size_t>(in.in(0, 70)), ' '); }

void numbers(fuzz::Input& in) {
  {  // integers
    Text t(spaces(in));
    const auto v = static_cast<std::int16_t>(in.bits16());
    fmtint(t.get(), v);
    FUZZ_CHECK(t.intact());
    std::int16_t back = static_cast<std::int16_t>(v + 1);
    fldstorenum(t.get(), &back, FLD_INT);
    if (t.n >= 6) FUZZ_CHECK(back == v, std::to_string(v) + " came back as " + std::to_string(back));
    if (t.n < std::to_string(v).size()) FUZZ_CHECK(std::strspn(t.get(), "*") == t.n);
  }
  {  // reals
    Text t(spaces(in));
    const double v = in.flag() ? in.real() : static_cast<double>(in.in(-99999, 99999));
    const int decimals = in.in(-3, 12);
    fmtdouble(t.get(), v, decimals);
    FUZZ_CHECK(t.intact());
    double back = 0.5;
    fldstorenum(t.get(), &back, FLD_DOUBLE);
    if (std::isfinite(v) && v == std::trunc(v) && std::fabs(v) < 1e12 && t.n >= 16)
      FUZZ_CHECK(back == v, std::to_string(v) + " came back as " + std::to_string(back));
  }
  {  // any number text fitted, aligned and scanned
    Text t(spaces(in));
    const std::string number = in.text(80);
    const int decimals = in.in(-3, 80);
    numfit(t.get(), number.c_str(), decimals);
    FUZZ_CHECK(t.intact());
    // The number cut after the given decimals (at its point for none), right-aligned
    // after blanks; or, when that is longer than the text, stars all through.
    std::size_t keep = number.size();
    const std::size_t point = number.find(static_cast<char>(keytable_state.decimal_point));
    if (point != std::string::npos)
      keep = decimals <= 0 ? point : std::min(keep, point + 1 + static_cast<std::size_t>(decimals));
    if (keep > t.n) {
      FUZZ_CHECK(std::strspn(t.get(), "*") == t.n, "a number that does not fit is not all stars");
    } else {
      const std::string want = std::string(t.n - keep, ' ') + number.substr(0, keep);
      FUZZ_CHECK(want == t.get(), "numfit gave '" + std::string(t.get()) + "' for '" + number + "'");
    }
    Text field(in.text(40));
    numalign(field.get(), number.c_str());
    FUZZ_CHECK(field.intact());
    std::int16_t i16 = 0;
    double real = 0;
    fldstorenum(number.c_str(), &i16, FLD_INT);
    fldstorenum(number.c_str(), &real, FLD_DOUBLE);
  }
}

void pictures(fuzz::Input& in) {
  const std::string mask = in.text(60);
  Text text(in.text(60));
  // Two output buffers of exactly the mask's size, filled differently beforehand: the
  // results must agree, so every position is written.
  const std::size_t m = mask.size();
  std::unique_ptr<char[]> a(new char[m + 1]), b(new char[m + 1]);
  std::memset(a.get(), 0x55, m + 1);
  std::memset(b.get(), 0x2A, m + 1);
  const int ra = picformat(a.get(), text.get(), mask.c_str());
  const int rb = picformat(b.get(), text.get(), mask.c_str());
  FUZZ_CHECK(ra == rb && (ra == 0 || ra == 1));
  FUZZ_CHECK(std::memcmp(a.get(), b.get(), m + 1) == 0, "picformat left positions unwritten");
  FUZZ_CHECK(std::strlen(a.get()) == m, "picformat's output is not as long as the mask");
  int tp = -1, mp = -1, sign = -1;
  const int split = picsplit(text.get(), mask.c_str(), &tp, &mp, &sign);
  FUZZ_CHECK(text.intact());
  FUZZ_CHECK(tp >= 0 && static_cast<std::size_t>(tp) <= text.n && mp >= 0 && static_cast<std::size_t>(mp) <= m);
  FUZZ_CHECK(split == (mask.find(static_cast<char>(keytable_state.decimal_point)) != std::string::npos ? 1 : 0));
  FUZZ_CHECK(sign == (mask.find('-') != std::string::npos ? 1 : 0));
  if (sign == 0) FUZZ_CHECK(std::strchr(text.get(), '-') == nullptr || std::strchr(text.get(), '-') > text.get());
}

void pick_list(fuzz::Input& in) {
  static constexpr int kRows[] = {1, 2, 3, 25, 50};
  static constexpr int kCols[] = {1, 5, 40, 80};
  fuzz::Layer layer;
  layer.start(in.of(kRows), in.of(kCols));
  const std::string head_text = in.text(40);
  std::vector<std::string> texts;
  for (int i = in.flag() ? in.in(0, 6) : in.in(0, 60); i > 0; --i) texts.push_back(in.text(in.in(0, 90)));
  PickItem* head = pickadd(nullptr, head_text.c_str(), nullptr);
  std::vector<PickItem*> items{head};
  for (const std::string& t : texts) items.push_back(pickadd(head, in.flag() ? nullptr : t.c_str(), t.c_str()));
  for (int i = in.in(0, 40); i > 0; --i) layer.host.press(static_cast<KeyCode>(in.in(1, 0x1FF)));
  const std::vector<Cell> before(pc::machine().cells(),
                                 pc::machine().cells() + screen_state.rows * screen_state.columns);
  const int live = core_state.alloc_count;

  PickItem* chosen = nullptr;
  const int n = static_cast<int>(texts.size());
  const int r = pickrun(head, &chosen);
  FUZZ_CHECK((r >= -4 && r <= n) || (r > PICK_ACCEPTED && r <= PICK_ACCEPTED + n), "result " + std::to_string(r));
  if (r != PICK_CANNOT_RUN) {
    bool found = false;
    for (std::size_t i = 1; i < items.size(); ++i) found |= items[i] == chosen;
    FUZZ_CHECK(found, "the chosen item is not a choice of the list");
    if (r > PICK_ACCEPTED) FUZZ_CHECK(items[static_cast<std::size_t>(r - PICK_ACCEPTED)] == chosen);
    else if (r > 0) FUZZ_CHECK(items[static_cast<std::size_t>(r)] == chosen);
  }
  FUZZ_CHECK(window_state.open_count == 0);
  FUZZ_CHECK(core_state.alloc_count == live);
  const std::vector<Cell> after(pc::machine().cells(),
                                pc::machine().cells() + screen_state.rows * screen_state.columns);
  FUZZ_CHECK(after == before, "the list left the screen changed");
  for (PickItem* item : items) memfree(item);
  fuzz::close_all(layer);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  switch (in.in(0, 2)) {
    case 0: numbers(in); break;
    case 1: pictures(in); break;
    default: pick_list(in); break;
  }
  return 0;
}
