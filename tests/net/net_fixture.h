// A game on simulated media whose network session holds one end of a real loopback connection; the
// test plays the peer on the other end.
#pragma once

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>

#include "audio/sound_mgr.h"
#include "files/assets.h"
#include "game/state.h"
#include "net/session_state.h"
#include "net_test_util.h"
#include "speech/speech_pacer.h"
#include "support/sim_fixture.h"

namespace korvel {

class NetTest : public SimTest {
 protected:
  netsock::Socket peer;  // the other side: what the test sends and reads

  void SetUp() override {
    SimTest::SetUp();
    // The speech pacer off: these tests are about the protocol, the sessions and chat, not when a title appears; they
    // read the titles right after the step that spoke them, without the pumping passes that would let waiting messages
    // out. Paced, these messages are covered in tests/speech/test_paced_flows.cpp.
    PACE.enabled = false;
  }

  // Connects the session as host (the peer is the guest) or as guest.
  void connect_as(bool host) {
    netsock::Socket ours;
    ASSERT_TRUE(nettest::make_pair(peer, ours));
    SESS.AmServer = host ? 1 : 0;
    if (host)
      SESS.OPID = ours;
    else
      SESS.ConnectionHND = ours;
  }

  void TearDown() override {
    netsock::close(peer);
    SimTest::TearDown();
  }

  void send_from_peer(const std::string& text) { nettest::put(peer, text); }
  // What the game has sent to the peer so far.
  std::string sent_to_peer(int quiet_ms = 50) { return nettest::read_all(peer, quiet_ms); }

  // Waits (in real time, bounded) until the game's end of the connection has something to read, so
  // that the next frame finds it.
  void wait_for_arrival() {
    auto c = role_connection();
    ASSERT_TRUE(c.has_value());
    ASSERT_EQ(netsock::wait_readable(*c, 2000), 1);
  }
};

// Sound effects as small files under a private asset root, so a test can tell which one played.
class SoundedNetTest : public NetTest {
 protected:
  std::filesystem::path root;

  void SetUp() override {
    NetTest::SetUp();
    root = std::filesystem::temp_directory_path() / ("korvel_net_" + std::to_string(::getpid()));
    std::filesystem::create_directories(root);
    ROOT = root.string();
    std::string err;
    ASSERT_TRUE(sim.mix_open({44100, media::kAudioS16Sys, 2}, 512, nullptr, err));
    sim.mix_channels(32);
  }
  void TearDown() override {
    std::filesystem::remove_all(root);
    NetTest::TearDown();
  }

  void load_sounds(std::initializer_list<std::string> names) {
    for (const auto& n : names) {
      std::ofstream(root / (n + ".wav")) << "x";
      SND.load(n, (root / (n + ".wav")).string());
    }
  }

  // How many times the sound registered as `name` has been started.
  int plays_of(const std::string& name) const {
    int n = 0;
    for (const auto& p : sim.plays)
      if (std::filesystem::path(p.path).filename() == name + ".wav") ++n;
    return n;
  }
};

}  // namespace korvel
