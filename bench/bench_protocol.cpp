// How fast the match protocol is read: the traffic of a rally (paddle steps, strokes, now and then a
// chat line) arrives as one chunk, is decoded and appended to the receive buffer, and HandleStrings acts
// on every line, placing and playing the opponent's sounds on the real mixer. A frame reads one chunk
// of at most 4096 bytes, about 500 such lines; a rally sends a few a frame.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_support.h"
#include "game/state.h"
#include "match/protocol.h"
#include "net/session_state.h"
#include "net/transport.h"

using namespace korvel;

namespace {

// One chunk of typical traffic: `lines` lines, mostly paddle steps, a stroke every tenth line, a chat
// message every hundredth.
std::string rally_chunk(int lines) {
  std::string out;
  int x = 15;
  for (int i = 0; i < lines; ++i) {
    if (i % 100 == 99) {
      out += "_P_CHATnice return, again$";
    } else if (i % 10 == 9) {
      // A stroke is four lines.
      out += "_P_BD2$_P_BS120$_P_BQ40$_P_BE$";
      i += 3;
    } else {
      x = x >= 28 ? 2 : x + 1;
      out += "_P_P" + std::to_string(x) + "$";
    }
  }
  return out;
}

int count_lines(const std::string& s) {
  int n = 0;
  for (char c : s) n += c == '$';
  return n;
}

void BM_ProtocolLines(benchmark::State& state) {
  bench::bring_up_game();
  // A network match in play, as the guest sees it. No connection is needed to read: nothing here sends.
  g_match.VsBot = 0;
  g_match.GameActive = 1;
  SESS.AmServer = 0;
  const std::string chunk = rally_chunk(static_cast<int>(state.range(0)));
  const int lines = count_lines(chunk);
  const uint64_t a0 = bench::allocations();
  std::string text;  // as the transport keeps its own
  for (auto _ : state) {
    text.clear();
    decode_chunk_into(chunk, text);
    append_received(text);
    HandleStrings();
  }
  state.SetItemsProcessed(state.iterations() * lines);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(chunk.size()));
  state.counters["allocs_per_line"] =
      static_cast<double>(bench::allocations() - a0) / static_cast<double>(state.iterations() * lines);
  clear_received();
  g_match = MatchState{};
}

}  // namespace

// A frame's worth in a rally (4 lines), and a full 4096-byte chunk (about 500 lines).
BENCHMARK(BM_ProtocolLines)->Arg(4)->Arg(500)->Unit(benchmark::kMicrosecond)->MinTime(0.5);
