// Writing and reading session recordings (asciicast v2 with the layer's events as
// markers).
#include "terminal/record.h"

#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>

namespace casement::term {

// Writes a session as lines of text, a JSON header and then one JSON array per event, and reads
// such recordings back. Output, input, resizes and markers all go through event(), which stamps
// the time, escapes the data and writes the line at once. Polls that found nothing are only
// counted, and flush_idle() has to write that count before the next event so that the order holds.
// A negative fd_ means that nothing is being recorded. signal() builds its lines by itself on the
// stack, while read_recording() and write_recording() turn a file into a Recording and back into
// text.
Recorder recorder;

namespace {

std::int64_t clock_ns() noexcept {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Writes all of s, going on after a signal; a recording that cannot be written is given
// up rather than cut in the middle of later lines.
bool write_all(int fd, const char* s, std::size_t n) noexcept {
  // A short write goes on from where it stopped. A write that returns 0 counts as failed, since
  // trying it again might never end.
  while (n > 0) {
    ssize_t w = ::write(fd, s, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    s += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

// Length of the valid UTF-8 sequence at s[i], 0 when the bytes there are not one.
std::size_t utf8_length(std::string_view s, std::size_t i) {
  const auto b = static_cast<unsigned char>(s[i]);
  // The lead byte's high bits give the length: 0xC3 >> 5 is 6, so two bytes. A continuation byte
  // or 0xF8 and up gives 0.
  std::size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
  if (n == 0 || i + n > s.size()) return 0;
  for (std::size_t k = 1; k < n; ++k)
    if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 0;
  if (n == 2 && b < 0xC2) return 0;  // overlong
  if (n == 3) {
    const auto c = static_cast<unsigned char>(s[i + 1]);
    if ((b == 0xE0 && c < 0xA0) || (b == 0xED && c >= 0xA0)) return 0;  // overlong, surrogate
  }
  if (n == 4) {
    const auto c = static_cast<unsigned char>(s[i + 1]);
    // After 0xF0 a second byte below 0x90 is overlong; above 0xF4 0x8F the value would pass
    // U+10FFFF, the end of Unicode.
    if ((b == 0xF0 && c < 0x90) || b > 0xF4 || (b == 0xF4 && c >= 0x90)) return 0;
  }
  return n;
}

// Writes exactly the given number of digits, high one first, with leading zeros; higher bits are
// dropped. 0x1B with two digits gives 1b.
void append_hex(std::string& out, unsigned value, int digits) {
  static const char hex[] = "0123456789abcdef";
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += hex[(value >> shift) & 0xF];
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void append_utf8(std::string& out, unsigned cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Appends the decimal digits of v, async-signal-safe.
char* put_unsigned(char* p, unsigned long long v) noexcept {
  char digits[24];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  while (n > 0) *p++ = digits[--n];
  return p;
}

}  // namespace

const char* signal_name(int sig) noexcept {
  switch (sig) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    case SIGQUIT: return "SIGQUIT";
    case SIGPIPE: return "SIGPIPE";
    case SIGXFSZ: return "SIGXFSZ";
    case SIGTSTP: return "SIGTSTP";
    case SIGCONT: return "SIGCONT";
    case SIGWINCH: return "SIGWINCH";
    case SIGSEGV: return "SIGSEGV";
    case SIGABRT: return "SIGABRT";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    default: return "SIG?";
  }
}

const char* build_id() {
  // Two builds may count video changes differently (a change of the echo, say): a
  // replay checks the frames made in the middle of the program's work only under the
  // build that recorded them.
  return "casement 1 " __DATE__ " " __TIME__;
}

int signal_number(const std::string& name) {
  // Without this check "SIG?" would match the first number that signal_name() has no case for, and
  // be taken for that signal.
  const std::string unknown = signal_name(0);  // the name of every signal without one
  if (name == unknown) return 0;
  for (int sig = 1; sig < 32; ++sig)
    if (name == signal_name(sig)) return sig;
  return 0;
}

std::uint64_t screen_hash(const pc::Machine& m) {
  // FNV-1a over the size, the cursor and every Cell.
  std::uint64_t h = 0xcbf29ce484222325ULL;
  // Each number goes in as four bytes, low byte first, so the hash does not depend on the byte
  // order of the machine.
  auto mix = [&h](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
      h ^= (v >> (8 * i)) & 0xFF;
      h *= 0x100000001b3ULL;
    }
  };
  // The size is part of the hash because 25 by 80 and 50 by 40 both have 2000 cells and could
  // otherwise hash alike.
  mix(static_cast<std::uint32_t>(m.rows()));
  mix(static_cast<std::uint32_t>(m.columns()));
  const pc::CursorState& c = m.cursor();
  mix(static_cast<std::uint32_t>(c.row));
  mix(static_cast<std::uint32_t>(c.col));
  mix(static_cast<std::uint32_t>(c.start << 8 | c.end));
  const std::size_t cells = static_cast<std::size_t>(m.rows()) * static_cast<std::size_t>(m.columns());
  const Cell* p = m.cells();
  for (std::size_t i = 0; i < cells; ++i) {
    h ^= p[i] & 0xFF;
    h *= 0x100000001b3ULL;
    h ^= p[i] >> 8;
    h *= 0x100000001b3ULL;
  }
  return h;
}

void json_escape(std::string& out, std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b == '"' || b == '\\') {
      out += '\\';
      out += static_cast<char>(b);
      ++i;
    } else if (b == '\n') {
      out += "\\n", ++i;
    } else if (b == '\r') {
      out += "\\r", ++i;
    } else if (b == '\t') {
      out += "\\t", ++i;
    } else if (std::size_t n = b < 0x20 || b == 0x7F ? 0 : utf8_length(s, i); n > 0) {
      // A valid sequence is copied whole and stays readable in the file; only what fails the test
      // is written as an escape.
      out.append(s.data() + i, n);
      i += n;
    } else {  // a control character, or a byte that is no UTF-8: its value, as in ISO 8859-1
      out += "\\u00";
      append_hex(out, b, 2);
      ++i;
    }
  }
}

std::string json_unescape(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    // A backslash that is the last character has nothing to escape and is kept as it is.
    if (s[i] != '\\' || i + 1 >= s.size()) {
      out += s[i];
      continue;
    }
    const char c = s[++i];
    switch (c) {
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'b': out += '\b'; break;
      case 'f': out += '\f'; break;
      case 'u': {
        unsigned cp = 0;
        // i is on the u here, so the four digits are at i + 1 to i + 4 and must all lie inside s.
        bool ok = i + 4 < s.size();
        for (std::size_t k = 1; ok && k <= 4; ++k) {
          const int v = hex_value(s[i + k]);
          ok = v >= 0;
          cp = cp * 16 + static_cast<unsigned>(v);
        }
        if (!ok) {
          out += "\\u";
          break;
        }
        // Leaves i on the last digit; the loop's own step moves past it.
        i += 4;
        // A surrogate pair from another writer: one character.
        if (cp >= 0xD800 && cp < 0xDC00 && i + 6 < s.size() && s[i + 1] == '\\' && s[i + 2] == 'u') {
          unsigned low = 0;
          bool pair = true;
          for (std::size_t k = 3; pair && k <= 6; ++k) {
            const int v = hex_value(s[i + k]);
            pair = v >= 0;
            low = low * 16 + static_cast<unsigned>(v);
          }
          if (pair && low >= 0xDC00 && low < 0xE000) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            i += 6;
          }
        }
        if (cp < 0x100) {
          out += static_cast<char>(cp);  // a byte, as json_escape wrote it
        } else {
          // From 0x100 up the value cannot be a byte from json_escape(), so it is a character and
          // comes out as UTF-8.
          append_utf8(out, cp);
        }
        break;
      }
      // An escaped quote, backslash or slash stands for itself.
      default: out += c; break;
    }
  }
  return out;
}

bool Recorder::open(const char* path, int rows, int columns, const char* term_name, const char* caps) {
  // A recording still running is ended first, with its idle count written to its own file.
  close();
  // An existing file is emptied, a symbolic link as the last part of the path makes the open fail,
  // and a newly created file is open to its owner alone, as the recording holds what was typed.
  int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  start_ns_ = clock_ns();
  std::string header = "{\"version\": 2, \"width\": " + std::to_string(columns) +
                       ", \"height\": " + std::to_string(rows) +
                       ", \"timestamp\": " + std::to_string(static_cast<long long>(std::time(nullptr))) +
                       ", \"env\": {\"TERM\": \"";
  json_escape(header, term_name != nullptr ? term_name : "");
  header += "\"}, \"casement\": {\"format\": 1, \"build\": \"";
  json_escape(header, build_id());
  header += "\", \"caps\": \"";
  json_escape(header, caps != nullptr ? caps : "");
  header += "\"}}\n";
  if (!write_all(fd, header.data(), header.size())) {
    ::close(fd);
    return false;
  }
  // Set only once the header is written whole: until then every recording call returns early, so
  // no event can come before the header.
  fd_ = fd;
  idle_ = 0;
  return true;
}

void Recorder::close() {
  if (fd_ < 0) return;
  flush_idle();
  ::close(fd_);
  fd_ = -1;
}

// Seconds since open() on the monotonic clock, so setting the system's time does not move the
// events.
double Recorder::now() const noexcept { return static_cast<double>(clock_ns() - start_ns_) / 1e9; }

// Does not write the idle count: a caller has to run flush_idle() first. A resize to 25 rows and
// 80 columns after 1.5 seconds gives [1.500000, "r", "80x25"].
void Recorder::event(char code, std::string_view data) {
  if (fd_ < 0) return;
  char stamp[40];
  std::snprintf(stamp, sizeof stamp, "[%.6f, \"%c\", \"", now(), code);
  line_.assign(stamp);
  json_escape(line_, data);
  line_ += "\"]\n";
  if (!write_all(fd_, line_.data(), line_.size())) {
    ::close(fd_);
    // After a failed write the recording is over; later calls see the negative fd_ and do nothing.
    fd_ = -1;
  }
}

void Recorder::flush_idle() {
  if (idle_ == 0 || fd_ < 0) return;
  char stamp[80];
  // The time is that of the first poll in the run, not of this write, so times in the file still
  // go forward.
  std::snprintf(stamp, sizeof stamp, "[%.6f, \"m\", \"casement idle %ld\"]\n", idle_at_, idle_);
  // Cleared before the write, so that a signal() coming during it does not write the same count
  // again.
  idle_ = 0;
  if (!write_all(fd_, stamp, std::strlen(stamp))) {
    ::close(fd_);
    fd_ = -1;
  }
}

void Recorder::output(std::string_view bytes) {
  if (fd_ < 0 || bytes.empty()) return;
  flush_idle();
  event('o', bytes);
}

void Recorder::input(std::string_view bytes) {
  if (fd_ < 0 || bytes.empty()) return;
  flush_idle();
  event('i', bytes);
}

void Recorder::resize(int rows, int columns) {
  if (fd_ < 0) return;
  flush_idle();
  // Columns come first here, the reverse of the parameters and of the "resize" label in
  // input_label().
  event('r', std::to_string(columns) + "x" + std::to_string(rows));
}

void Recorder::waiting(bool ready) {
  if (fd_ < 0) return;
  if (!ready) {
    // A program that polls while it works asks thousands of times: one event for a run.
    if (idle_++ == 0) idle_at_ = now();
    return;
  }
  // Three polls that found nothing and then one that did, with changes_ at 12, give "casement idle
  // 3" and then "casement ready 12", since marker() writes the count first.
  marker("ready " + std::to_string(changes_));
}

void Recorder::key(KeyCode key) {
  if (fd_ < 0) return;
  std::string label = "key 0x";
  append_hex(label, key, 4);
  label += " " + std::to_string(changes_);
  marker(label);
}

void Recorder::input_event(const pc::InputEvent& event) {
  if (fd_ < 0) return;
  marker("input " + input_label(event));
}

// parse_input_label() reads these words back, so the two have to change together.
std::string input_label(const pc::InputEvent& event) {
  std::string label;
  switch (event.kind) {
    case pc::InputEvent::Kind::KEY:
      label = "key 0x";
      append_hex(label, event.key, 4);
      label += " 0x";
      append_hex(label, event.mods, 2);
      break;
    case pc::InputEvent::Kind::PASTE:
      label = "paste ";
      // Hex keeps spaces and line ends in the text from splitting the word: "Hi" becomes 4869.
      for (unsigned char c : event.text) append_hex(label, c, 2);
      break;
    case pc::InputEvent::Kind::MOUSE:
      // The button and the action are written as their enum values, so renumbering those enums
      // would change the meaning of recordings already made.
      label = "mouse " + std::to_string(event.mouse.row) + " " + std::to_string(event.mouse.column) + " " +
              std::to_string(static_cast<int>(event.mouse.button)) + " " +
              std::to_string(static_cast<int>(event.mouse.action)) + " " + std::to_string(event.mouse.mods);
      break;
    case pc::InputEvent::Kind::RESIZE:
      label = "resize " + std::to_string(event.rows) + " " + std::to_string(event.columns);
      break;
  }
  return label;
}

// Takes the label as input_label() made it, without the "input " that input_event() puts before
// it. The event is set only when true is returned.
bool parse_input_label(const std::string& words, pc::InputEvent* event) {
  std::istringstream in(words);
  std::string kind;
  in >> kind;
  if (kind == "key") {
    std::string key, mods;
    if (!(in >> key >> mods)) return false;
    *event = pc::InputEvent::of_key(static_cast<KeyCode>(std::strtoul(key.c_str(), nullptr, 16)),
                                    static_cast<std::uint8_t>(std::strtoul(mods.c_str(), nullptr, 16)));
    return true;
  }
  if (kind == "paste") {
    std::string hex;
    in >> hex;  // an empty paste has no word
    std::string text;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
      const int hi = hex_value(hex[i]), lo = hex_value(hex[i + 1]);
      if (hi < 0 || lo < 0) return false;
      text += static_cast<char>(hi * 16 + lo);
    }
    *event = pc::InputEvent::of_paste(std::move(text));
    return true;
  }
  if (kind == "mouse") {
    pc::MouseReport m;
    // Read as ints because a stream would take a std::uint8_t as a single character, not as a
    // number.
    int button = 0, action = 0, mods = 0;
    if (!(in >> m.row >> m.column >> button >> action >> mods)) return false;
    m.button = static_cast<pc::MouseReport::Button>(button);
    m.action = static_cast<pc::MouseReport::Action>(action);
    m.mods = static_cast<std::uint8_t>(mods);
    *event = pc::InputEvent::of_mouse(m);
    return true;
  }
  if (kind == "resize") {
    int rows = 0, columns = 0;
    if (!(in >> rows >> columns)) return false;
    *event = pc::InputEvent::of_resize(rows, columns);
    return true;
  }
  return false;
}

void Recorder::beep() { marker("beep"); }

void Recorder::frame(const pc::Machine& m) {
  // Returns before the hash, which goes through the whole screen.
  if (fd_ < 0) return;
  std::string label = "frame " + std::to_string(changes_) + " ";
  const std::uint64_t h = screen_hash(m);
  // The hash goes out in two halves because append_hex() takes an unsigned, which holds 32 bits
  // here.
  append_hex(label, static_cast<unsigned>(h >> 32), 8);
  append_hex(label, static_cast<unsigned>(h & 0xFFFFFFFFu), 8);
  marker(label);
}

void Recorder::last_screen(const pc::Machine& m) {
  if (fd_ < 0) return;
  const pc::CursorState& c = m.cursor();
  // The size, the cursor's place and its shape, then four hex digits per cell, row by row with
  // nothing between them: 25 by 80 makes 8000 digits.
  std::string label = "screen " + std::to_string(m.rows()) + " " + std::to_string(m.columns()) + " " +
                      std::to_string(c.row) + " " + std::to_string(c.col) + " " + std::to_string(c.start) +
                      " " + std::to_string(c.end) + " ";
  const std::size_t cells = static_cast<std::size_t>(m.rows()) * static_cast<std::size_t>(m.columns());
  label.reserve(label.size() + cells * 4);
  // As the screen shows them: the mouse pointer drawn over its cell, as screenshots
  // draw it.
  for (int r = 0; r < m.rows(); ++r)
    for (int c = 0; c < m.columns(); ++c) append_hex(label, m.shown_cell(r, c), 4);
  marker(label);
}

void Recorder::marker(std::string_view label) {
  if (fd_ < 0) return;
  flush_idle();
  std::string data = "casement ";
  data += label;
  event('m', data);
}

void Recorder::signal(int sig) noexcept {
  if (fd_ < 0) return;
  // Formatted by hand: snprintf is not async-signal-safe. The idle count is written
  // first, so that the answers before the signal stay in order.
  char line[160];
  char* p = line;
  // Neither put nor put_time checks for room, so any text added to these lines must still fit the
  // 160 bytes of line.
  auto put = [&p](const char* s) {
    while (*s != 0) *p++ = *s++;
  };
  const std::int64_t ns = clock_ns() - start_ns_;
  auto put_time = [&](std::int64_t t) {
    p = put_unsigned(p, static_cast<unsigned long long>(t / 1000000000));
    *p++ = '.';
    // The rest of the second, cut to microseconds: 1234567890 ns leaves 234567 and gives 1.234567.
    // Dividing by d from 100000 down keeps the leading zeros.
    unsigned long long frac = static_cast<unsigned long long>(t % 1000000000) / 1000;
    for (unsigned long long d = 100000; d > 0; d /= 10) *p++ = static_cast<char>('0' + frac / d % 10);
  };
  if (idle_ > 0) {
    put("[");
    put_time(static_cast<std::int64_t>(idle_at_ * 1e9));
    put(", \"m\", \"casement idle ");
    p = put_unsigned(p, static_cast<unsigned long long>(idle_));
    put("\"]\n");
    // Keeps flush_idle() from writing this run a second time.
    idle_ = 0;
  }
  put("[");
  put_time(ns);
  put(", \"m\", \"casement signal ");
  put(signal_name(sig));
  *p++ = ' ';
  p = put_unsigned(p, changes_);
  put("\"]\n");
  write_all(fd_, line, static_cast<std::size_t>(p - line));
}

// ---- Reading ----

namespace {

// The string value starting at line[i] (just past the opening quote); i ends past the
// closing quote. False when the line ends first.
bool json_string(const std::string& line, std::size_t& i, std::string* out) {
  const std::size_t start = i;
  while (i < line.size() && line[i] != '"') i += line[i] == '\\' ? 2 : 1;
  // A backslash steps over two characters, so an escaped quote does not end the string. One at the
  // very end of the line carries i past it, which also lands here.
  if (i >= line.size()) return false;
  *out = json_unescape(std::string_view(line).substr(start, i - start));
  ++i;
  return true;
}

bool parse_event(const std::string& line, RecordedEvent* e) {
  // [time, "code", "data"]
  std::size_t i = line.find('[');
  if (i == std::string::npos) return false;
  char* end = nullptr;
  e->time = std::strtod(line.c_str() + i + 1, &end);
  // strtod leaves end where it began when there is no number to read.
  if (end == line.c_str() + i + 1) return false;
  i = static_cast<std::size_t>(end - line.c_str());
  i = line.find('"', i);
  if (i == std::string::npos) return false;
  std::string code;
  ++i;
  if (!json_string(line, i, &code) || code.size() != 1) return false;
  e->code = code[0];
  i = line.find('"', i);
  if (i == std::string::npos) return false;
  ++i;
  if (!json_string(line, i, &e->data)) return false;
  // The closing bracket shows that the line is whole; a line cut before it is refused, though e is
  // already filled in part.
  return line.find(']', i) != std::string::npos;
}

// Searches the header's text rather than parsing it: the number after the first quoted key and its
// colon counts. The fallback serves when either is absent; atoi gives 0 when no number follows.
int header_number(const std::string& header, const char* key, int fallback) {
  const std::string k = std::string("\"") + key + "\"";
  std::size_t i = header.find(k);
  if (i == std::string::npos) return fallback;
  i = header.find(':', i + k.size());
  if (i == std::string::npos) return fallback;
  return std::atoi(header.c_str() + i + 1);
}

}  // namespace

bool read_recording(const std::string& path, Recording* out, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "cannot open " + path + ": " + std::strerror(errno);
    return false;
  }
  std::string line;
  // The text must match to the letter, with one space after the colon, as Recorder::open() writes
  // it.
  if (!std::getline(in, line) || line.find("\"version\": 2") == std::string::npos) {
    *error = path + " is not an asciicast v2 recording (its first line has no \"version\": 2)";
    return false;
  }
  out->header = line;
  out->columns = header_number(line, "width", 80);
  out->rows = header_number(line, "height", 25);
  out->events.clear();
  std::size_t number = 1;
  while (std::getline(in, line)) {
    ++number;
    if (line.empty()) continue;
    RecordedEvent e;
    e.line = number;
    if (!parse_event(line, &e)) {
      // A bad line is forgiven only when nothing follows it; the events before it are kept and the
      // reading succeeds.
      if (in.peek() == std::char_traits<char>::eof()) break;  // the last line, cut by a kill
      *error = path + ":" + std::to_string(number) + ": not an event line";
      return false;
    }
    out->events.push_back(std::move(e));
  }
  return true;
}

// Writes the header and the first count events, or all of them when count is larger, in the same
// form as Recorder::event(), so read_recording() can take the text back.
std::string write_recording(const Recording& r, std::size_t count) {
  std::string out = r.header + "\n";
  for (std::size_t k = 0; k < count && k < r.events.size(); ++k) {
    const RecordedEvent& e = r.events[k];
    char stamp[40];
    std::snprintf(stamp, sizeof stamp, "[%.6f, \"%c\", \"", e.time, e.code);
    out += stamp;
    json_escape(out, e.data);
    out += "\"]\n";
  }
  return out;
}

}  // namespace casement::term
