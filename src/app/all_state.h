// Every subsystem's state back to its start-up values, in one call: the tests start clean with it.
#pragma once

namespace korvel {

void reset_all_state();

}  // namespace korvel
