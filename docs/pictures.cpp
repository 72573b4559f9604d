// Draws the README's pictures from the emulated screen: the converter's dialog in the
// middle of a conversion, and the fields example with its pick list open. Each program
// runs headless on the in-memory PC with scripted keys; the screen is taken at the
// moment that shows it best and written as an SVG image.
//
//   casement_pictures [directory] [--text]
//
// writes upcase.svg and fields.svg into directory (default: the current one); --text
// also prints the text dump of each picture.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "../examples/fields.h"
#include "casement/casement.h"
#include "casement/testing.h"
#include "casement/upcase.h"

namespace {

using namespace casement;
namespace fs = std::filesystem;

// Scripted keys, and a screenshot taken once: when the screen first satisfies a
// condition, or when the script has run out of keys.
class PictureHost : public testing::ScriptedHost {
 public:
  std::function<bool(const pc::Machine&)> when;
  bool when_keys_run_out = false;
  std::optional<testing::ScreenShot> shot;

  void video_changed() override {
    if (!shot && when && when(pc::machine())) shot = testing::screenshot(pc::machine());
  }
  KeyCode key_read() override {
    if (!shot && when_keys_run_out && keys.empty()) shot = testing::screenshot(pc::machine());
    return ScriptedHost::key_read();
  }
};

bool shows(const pc::Machine& m, const char* text) {
  for (int r = 0; r < m.rows(); ++r)
    if (m.text(r).find(text) != std::string::npos) return true;
  return false;
}

// What the converter is given to convert. The picture is taken when the phrase
// "HALFWAY THERE NOW." has been echoed, with more text still to come.
const char* const letter =
    "dear reader,\n"
    "\n"
    "this file is being converted by upcase, one byte at a time. every\n"
    "lower-case letter from a to z becomes its capital; digits (1, 2, 3),\n"
    "punctuation and line ends pass through as they are, and so do the\n"
    "bytes from 0x80 up.\n"
    "\n"
    "each byte is echoed into the window as it is written, so the window\n"
    "scrolls and wraps words the way a text window does.\n"
    "\n"
    "we are halfway there now.\n"
    "\n"
    "the rest of this letter is converted after the picture was taken:\n"
    "it ends with the word finished and a beep, and the dialog stays.\n";

bool write_file(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  return static_cast<bool>(out);
}

bool save(const fs::path& dir, const char* name, const std::optional<testing::ScreenShot>& shot, bool text) {
  if (!shot) {
    std::fprintf(stderr, "casement_pictures: %s: the moment to take the picture never came\n", name);
    return false;
  }
  const fs::path path = dir / (std::string(name) + ".svg");
  if (!write_file(path, testing::screenshot_svg(*shot))) {
    std::fprintf(stderr, "casement_pictures: cannot write %s\n", path.c_str());
    return false;
  }
  if (text) std::fputs(testing::screenshot_text(*shot).c_str(), stdout);
  std::printf("%s\n", path.c_str());
  return true;
}

std::optional<testing::ScreenShot> converter_picture() {
  char scratch[] = "/tmp/casement-pictures-XXXXXX";
  if (mkdtemp(scratch) == nullptr) return std::nullopt;
  const fs::path dir = scratch;
  const fs::path before = fs::current_path();
  std::optional<testing::ScreenShot> shot;
  if (write_file(dir / "letter.txt", letter) && chdir(scratch) == 0) {
    PictureHost host;
    layer_reset();
    pc::install_machine(pc::MachineConfig{}, &host);
    host.type("letter.txt");
    host.press(0x0D);
    host.type("upper.txt");
    host.press(0x0D);
    host.when = [](const pc::Machine& m) { return shows(m, "HALFWAY THERE NOW."); };
    upcase_main();  // a failure ends the process through its terminal error
    if (host.shot) shot = host.shot->crop(0, 0, 21, 79);  // the dialog
    pc::install_machine(pc::MachineConfig{}, nullptr);
    if (chdir(before.c_str()) != 0) shot.reset();
  }
  std::error_code ignored;
  fs::remove_all(dir, ignored);
  return shot;
}

std::optional<testing::ScreenShot> fields_picture() {
  PictureHost host;
  layer_reset();
  pc::install_machine(pc::MachineConfig{}, &host);
  host.type("Ada Lovelace");
  host.press(0x0D);
  host.type("36");
  host.press(0x0D);
  host.type("1234.5");
  host.press(0x0D);
  // The colour field opens its pick list; End moves down it, twice to Blue.
  host.press(0x14F);
  host.press(0x14F);
  host.when_keys_run_out = true;  // then Esc, and Esc again for "Press a key."
  examples::fields_example();
  std::optional<testing::ScreenShot> shot;
  if (host.shot) shot = host.shot->crop(2, 8, 18, 71);  // the window and a margin round it
  pc::install_machine(pc::MachineConfig{}, nullptr);
  return shot;
}

}  // namespace

int main(int argc, char** argv) {
  fs::path dir = ".";
  bool text = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--text") == 0) {
      text = true;
    } else {
      dir = argv[i];
    }
  }
  dir = fs::absolute(dir);
  bool ok = save(dir, "upcase", converter_picture(), text);
  ok = save(dir, "fields", fields_picture(), text) && ok;
  return ok ? 0 : 1;
}
