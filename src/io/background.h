// Waiting for the network without freezing the window. A request (the update check, the download, a
// bug report) runs on a worker thread while the game thread goes on pumping events like any screen: the
// window can be closed, the volume keys work, speech goes out, and Windows never marks the game "Not
// Responding". The worker touches nothing but its request and its answer; everything else stays the
// game thread's.
#pragma once

#include <functional>

#include "report/https.h"

namespace korvel {

struct PumpedRequest {
  bool escape_cancels = false;  // Escape gives the request up (the answer is then `cancelled`)
  // Called on the game thread as the body passes each quarter of its announced length: 1, 2, 3 and 4.
  std::function<void(int quarter)> on_quarter;
};

// Performs the request on a worker while this thread pumps events, and returns its answer. Closing the
// window ends the game as on every screen, after the worker has been stopped.
https::Response perform_while_pumping(const https::Server& server, https::Request request,
                                      const PumpedRequest& how = {});

}  // namespace korvel
