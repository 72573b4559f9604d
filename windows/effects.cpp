// The opening and closing effects: how a window's rectangle travels between the
// screen image and the display.
#include <chrono>
#include <thread>

#include "casement/pc.h"
#include "casement/windows.h"

namespace casement {

void effectpause(int count) {
  if (count <= 1) return;
  // The pause only means something if the person at the terminal sees each step.
  pc::machine().host().sync();
  std::this_thread::sleep_for(std::chrono::microseconds(10L * count));
}

}  // namespace casement
