
/*
 * Follows the mixer through opening, falling back, reopening and losing its device, on simulated
 * media with a simulated clock. A reload opens the preferred device or else the default, then
 * brings back sounds, reserved channels, pans and the music track. While the mixer is closed, the
 * event pump retries through a keep-alive; a removed device is handled by its own event, sooner
 * than that. The tests drive both by running the pump up to a chosen time and then reading the
 * simulator, the log and the spoken lines.
 */
#include "audio/catalogue.h"
#include "audio/mixer.h"
#include "audio/music.h"
#include "audio/sound_mgr.h"
#include "audio_fixture.h"
#include "files/settings.h"

using namespace korvel;

namespace {

class MixerTest : public AudioTest {
 protected:
  // Only these three files exist, so the ball and the two hit effects can sound, while the others,
  // such as the goals, are missing after LoadSounds.
  void SetUp() override {
    AudioTest::SetUp();
    sim.devices = {"Speakers", "USB Headset"};
    asset("Sounds/Music/Menu.wav");
    asset("Sounds/Pong/Hit.wav");
    asset("Sounds/Pong/Rolling.wav");
  }
  bool logged_prefix(const std::string& prefix) const {
    for (const auto& l : log())
      if (l.rfind(prefix, 0) == 0) return true;
    return false;
  }
};

TEST_F(MixerTest, AVanishedPreferredDeviceOpensTheDefaultAndKeepsThePreference) {
  CFG.PreferredAudioDevice = "Old Headphones";
  ReloadResult r = _reload_audio_backend();
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.device, std::nullopt);
  EXPECT_TRUE(r.fell_back);
  // The named device is asked for first and the default only after it failed. The fallback changes
  // the current device but not the preference, so a later start can find the headphones again.
  EXPECT_EQ(sim.open_requests, (std::vector<std::optional<std::string>>{"Old Headphones", std::nullopt}));
  EXPECT_EQ(MIX.CurrentAudioDevice, std::nullopt);
  EXPECT_EQ(CFG.PreferredAudioDevice, "Old Headphones");
  EXPECT_EQ(saves, 0);
  EXPECT_GE(sim.mix_channels(-1), 32);
  EXPECT_TRUE(logged("audio: mixer init failed (device=Old Headphones) err=No such device: Old Headphones"));
}

TEST_F(MixerTest, StartUpLogsTheDeviceTheFallbackAndTheFormat) {
  struct Case {
    std::optional<std::string> preferred;
    const char* ok_entry;
  };
  const Case cases[] = {{std::nullopt, "main: mixer init ok (device=default, fallback=False)"},
                        {"USB Headset", "main: mixer init ok (device=USB Headset, fallback=False)"},
                        {"Gone", "main: mixer init ok (device=default, fallback=True)"}};
  // The log grows from round to round, so only its last two entries belong to the current start:
  // the outcome, then the format.
  for (const Case& c : cases) {
    CFG.PreferredAudioDevice = c.preferred;
    EXPECT_TRUE(audio_startup());
    EXPECT_EQ(log()[log().size() - 2], c.ok_entry);
    EXPECT_EQ(log().back(), "main: mixer init -> (44100, S16LSB, 2)");
    EXPECT_EQ(sim.mix_channels(-1), 32);
  }
}

// The first open asks for 44100 Hz and is granted 48000 Hz with one channel. The granted values
// are stored in MixerInitConfig, so the second open asks for those; the buffer size stays at 512.
TEST_F(MixerTest, AGrantedFormatIsAskedForNextTime) {
  sim.granted_frequency = 48000;
  sim.granted_channels = 1;
  ASSERT_TRUE(_reload_audio_backend().ok);
  EXPECT_EQ(sim.open_formats.back().frequency, 44100);
  EXPECT_EQ(MIX.MixerInitConfig.frequency, 48000);
  EXPECT_EQ(MIX.MixerInitConfig.channels, 1);
  ASSERT_TRUE(_reload_audio_backend().ok);
  EXPECT_EQ(sim.open_formats.back().frequency, 48000);
  EXPECT_EQ(sim.open_formats.back().channels, 1);
  EXPECT_EQ(MIX.MixerInitConfig.buffer, 512);
}

TEST_F(MixerTest, ReopeningReloadsSoundsKeepsReservedChannelsAndRestartsTheTrack) {
  ASSERT_TRUE(audio_startup());
  LoadSounds();
  ChangeMusicTrack("Menu", 1);
  SND.set_pan(SFX_Hit_Op, -100);
  // Channel 39 is 32 + 7, as SFX_Hit_Op is the eighth effect with its own channel. The same number
  // after the reload shows that the reservation was kept.
  ASSERT_EQ(SND.play(SFX_Hit_Op), 39);

  ReloadResult r = _reload_audio_backend("USB Headset");
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.device, "USB Headset");
  EXPECT_EQ(MIX.CurrentAudioDevice, "USB Headset");
  // The rolling sound was the first to reserve a channel and gets 32 again, so the reload did not
  // hand out new numbers.
  EXPECT_EQ(SND.play(SFX_Ballsound), 32);
  EXPECT_EQ(SND.play(SFX_Hit_Op), 39);
  EXPECT_EQ(SND.play(SFX_Goal[8]), std::nullopt) << "still missing";
  EXPECT_EQ(sim.channel(39)->right, 0) << "pans survive";
  EXPECT_EQ(MUS.MusicFilePlaying, "Menu");
  EXPECT_EQ(sim.music_starts, 2u) << "Menu again from its beginning on the new mixer";
  EXPECT_TRUE(sim.music_playing());
  EXPECT_EQ(sim.music_vol, 64);
}

TEST_F(MixerTest, WithNoDeviceTheGameRunsSilentAndRetriesEvery500Ms) {
  sim.devices.clear();
  sim.default_device_fails = true;
  EXPECT_FALSE(audio_startup());
  EXPECT_TRUE(logged("main: mixer init failed during startup"));
  EXPECT_EQ(log().back(), "main: mixer init -> not open");
  // Loading with no mixer still makes the entries and marks them missing. The later reopen needs
  // them to know which sounds to load.
  LoadSounds();
  EXPECT_TRUE(SND.entry(SFX_Hit_Me)->missing);
  EXPECT_EQ(PlaySound(SFX_Hit_Me), std::nullopt);

  // Counted after the start-up attempts, so that the difference holds only the keep-alive's
  // retries.
  const int before = sim.open_attempts;
  pump_until(1600);
  EXPECT_EQ(sim.open_attempts, before + 3) << "at 500, 1000 and 1500 ms";

  sim.devices = {"Speakers"};  // plugged in
  sim.default_device_fails = false;
  // The last retry was at 1500 ms, so the next falls at 2000 ms, inside this stretch.
  pump_until(2100);
  EXPECT_TRUE(mixer_is_open());
  EXPECT_FALSE(SND.entry(SFX_Hit_Me)->missing);
  EXPECT_TRUE(PlaySound(SFX_Hit_Me).has_value()) << "sound is back";
}

// Alt is down from 3000 to 5000 ms. Without the hold, the pump up to 4900 ms would have room for
// several retries at 500 ms apart; with it there are none. After the release a single attempt is
// enough, since it succeeds and the mixer is open again.
TEST_F(MixerTest, HoldingAltPostponesEveryReopen) {
  ASSERT_TRUE(audio_startup());
  ChangeMusicTrack("Menu", 1);
  sim.delay(3000);
  sim.key_down_at(3000, media::key::LAlt);
  sim.key_up_at(5000, media::key::LAlt);
  sim.mix_close();  // the device is lost
  const int before = sim.open_attempts;
  pump_until(4900);
  EXPECT_EQ(sim.open_attempts, before);
  pump_until(5600);
  EXPECT_EQ(sim.open_attempts, before + 1);
  EXPECT_TRUE(mixer_is_open());
  EXPECT_TRUE(sim.music_playing());
  EXPECT_EQ(MUS.MusicFilePlaying, "Menu");
  EXPECT_TRUE(logged("keepalive: mixer re-init"));
}

TEST_F(MixerTest, ALostDeviceIsReplacedByTheDefaultAndItsTrackComesBack) {
  CFG.PreferredAudioDevice = "USB Headset";
  ASSERT_TRUE(audio_startup());
  LoadSounds();
  ChangeMusicTrack("Menu", 1);
  sim.delay(3000);
  const std::size_t said = spoken().size();
  sim.remove_device("USB Headset");
  ASSERT_TRUE(mixer_is_open()) << "as with SDL, the mixer stays open on the lost device";
  // These 20 ms are far shorter than the 500 ms between retries, so it is the removal event that
  // brings the mixer back.
  pump_until(3020);
  EXPECT_TRUE(mixer_is_open());
  EXPECT_FALSE(sim.mixer_lost) << "opened again at the first drain, not at the keep-alive's next look";
  EXPECT_EQ(sim.open_requests.back(), std::nullopt) << "on the system default";
  EXPECT_EQ(sim.mixer_device, std::nullopt);
  EXPECT_EQ(MIX.CurrentAudioDevice, std::nullopt);
  EXPECT_EQ(CFG.PreferredAudioDevice, "USB Headset") << "the next start tries it again";
  EXPECT_TRUE(sim.music_playing());
  EXPECT_EQ(sim.music_started.back(), pjoin(pjoin(ROOT, "Sounds", "Music"), "Menu.wav"));
  // The seventh effect with its own channel, so 32 + 6 = 38: the reservations outlive the change
  // of device too.
  EXPECT_EQ(SND.play(SFX_Hit_Me), 38);
  ASSERT_EQ(spoken().size(), said + 1);
  EXPECT_EQ(spoken().back(), "The sound device was unplugged. Sound now plays on the system's default device.");
  EXPECT_EQ(saves, 0) << "the settings keep the chosen device";
  EXPECT_TRUE(logged("audio: output device removed (device=USB Headset)"));
}

TEST_F(MixerTest, TheRemovalIsSaidInPolishAndAFailedReopenIsLeftToTheKeepAlive) {
  CFG.config_Language = "pl";
  CFG.PreferredAudioDevice = "USB Headset";
  ASSERT_TRUE(audio_startup());
  sim.delay(3000);
  sim.remove_device("USB Headset");
  pump_until(3020);
  EXPECT_EQ(spoken().back(),
            "Urządzenie dźwiękowe zostało odłączone. Dźwięk gra teraz na domyślnym urządzeniu systemu.");

  // Unplugged again, now with no device left to open: nothing is said, and the keep-alive opens the
  // first device that comes back.
  const std::size_t said = spoken().size();
  // The mixer is now on the default device, so both names are taken away and the default is made
  // to fail; otherwise a reopen would still succeed.
  sim.remove_device("Speakers");
  sim.remove_device("USB Headset");
  sim.default_device_fails = true;
  // The lambda is called on the spot and builds an event with just its type set. It is due at the
  // present time, so the next pump takes it.
  sim.at(sim.now(), [] {
    media::Event ev;
    ev.type = media::EventType::AudioDeviceRemoved;
    return ev;
  }());
  pump_until(3100);
  EXPECT_FALSE(mixer_is_open());
  EXPECT_EQ(spoken().size(), said);
  EXPECT_TRUE(logged("audio: no device after the removal; the keep-alive tries again"));
  sim.devices = {"USB Headset"};
  sim.default_device_fails = false;
  // The 900 ms from 3100 to 4000 are longer than one 500 ms interval, so at least one retry falls
  // after the headset is back. It opens by name because the preference was never cleared.
  pump_until(4000);
  EXPECT_TRUE(mixer_is_open());
  EXPECT_EQ(sim.mixer_device, "USB Headset") << "the chosen device, back again";
  EXPECT_EQ(CFG.PreferredAudioDevice, "USB Headset");
}

}  // namespace
