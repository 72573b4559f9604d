#include "casement/pc.h"
#include "casement/text.h"
#include "text/internal.h"

namespace casement {

TextState text_state;
textimpl::EchoDebt textimpl::echo_debt;

[[gnu::cold]] [[gnu::noinline]] void textimpl::settle_debt() {
  echo_debt.owed = false;
  pc::settle();  // runs the echo's routine, unless the debt was dropped meanwhile
}

void text_reset() {
  text_state = TextState{};
  textimpl::echo_reset();
  textimpl::echo_debt = textimpl::EchoDebt{};
}

}  // namespace casement
