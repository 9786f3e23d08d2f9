// The log's own state that a fresh run starts without; app/all_state.cpp resets it with the rest.
#pragma once

namespace korvel {

// Forgets how often each place has absorbed a failure (diag_absorbed): the next failure at any place is
// its first again, and is written.
void forget_absorbed_places();

}  // namespace korvel
