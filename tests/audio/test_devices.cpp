/*
 * Covers how an output device is listed, chosen, opened and saved, with simulated devices of which
 * one is listed but refuses to open. Three things are kept apart: the saved preference in CFG, the
 * device the mixer is on in MIX, and the ReloadResult, which describes the attempt. A choice is
 * written to the settings only when it opened as asked, and the fixture's saves counter shows
 * whether a write took place.
 */
#include "audio/devices.h"
#include "audio_fixture.h"
#include "files/settings.h"

using namespace korvel;

namespace {

using Devices = std::vector<std::string>;

class DevicesTest : public AudioTest {
 protected:
  void SetUp() override {
    AudioTest::SetUp();
    sim.devices = {"Speakers", "USB Headset", "Broken DAC"};
    sim.failing_devices = {"Broken DAC"};
  }
  // The player's earlier choice, open and active.
  void start_on(const std::optional<std::string>& device) {
    // The preference has to be set first, because a reload without an argument opens the device
    // named there. The reload saves nothing, so saves is unchanged afterwards.
    CFG.PreferredAudioDevice = device;
    ASSERT_TRUE(_reload_audio_backend().ok);
    ASSERT_EQ(MIX.CurrentAudioDevice, device);
  }
};

TEST_F(DevicesTest, TheListIsTrimmedWithoutBlanksOrRepeats) {
  // Six names shrink to three: the trimmed first one equals the second, the next two are blank,
  // and the tab after USB Headset goes. The order of first appearance is kept.
  sim.devices = {" Speakers ", "Speakers", "", "   ", "USB Headset\t", "HDMI"};
  EXPECT_EQ(_list_audio_devices(), (Devices{"Speakers", "USB Headset", "HDMI"}));
  sim.devices.clear();
  EXPECT_TRUE(_list_audio_devices().empty());
}

TEST_F(DevicesTest, TheActiveDeviceIsNotOpenedAgain) {
  start_on("USB Headset");
  const int opens = sim.open_attempts;
  ReloadResult r = set_audio_device_preference("USB Headset");
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.device, "USB Headset");
  EXPECT_FALSE(r.fell_back);
  EXPECT_EQ(sim.open_attempts, opens);
  EXPECT_EQ(saves, 0);
}

TEST_F(DevicesTest, ANamedDeviceThatOpensBecomesTheSavedPreference) {
  start_on(std::nullopt);
  ReloadResult r = set_audio_device_preference("USB Headset");
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.device, "USB Headset");
  EXPECT_EQ(sim.mixer_device, "USB Headset");
  EXPECT_EQ(CFG.PreferredAudioDevice, "USB Headset");
  EXPECT_EQ(saves, 1);
}

TEST_F(DevicesTest, ChoosingTheSystemDefaultReopensItAndSavesNoPreference) {
  // No value and an empty string both mean the system default, and both are stored as no value.
  for (const std::optional<std::string>& choice : {std::optional<std::string>(), std::optional<std::string>("")}) {
    start_on("USB Headset");
    // The first round leaves one save behind, so the count starts afresh for the second.
    saves = 0;
    ReloadResult r = set_audio_device_preference(choice);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.device, std::nullopt);
    EXPECT_FALSE(r.fell_back);
    EXPECT_TRUE(sim.mixer_open);
    EXPECT_EQ(sim.mixer_device, std::nullopt);
    EXPECT_EQ(CFG.PreferredAudioDevice, std::nullopt);
    EXPECT_EQ(MIX.CurrentAudioDevice, std::nullopt);
    EXPECT_EQ(saves, 1);
  }
}

TEST_F(DevicesTest, AFallbackCountsAsFailureAndRestoresTheOldDevice) {
  start_on("USB Headset");
  // Two steps follow one another here: the attempt falls back to the default, which r reports, and
  // then the old device is opened again, which the mixer and the settings show.
  ReloadResult r = set_audio_device_preference("Broken DAC");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.device, std::nullopt) << "what the attempt opened: the default";
  EXPECT_TRUE(r.fell_back);
  EXPECT_EQ(sim.mixer_device, "USB Headset");
  EXPECT_EQ(MIX.CurrentAudioDevice, "USB Headset");
  EXPECT_EQ(CFG.PreferredAudioDevice, "USB Headset");
  EXPECT_EQ(saves, 0);
}

TEST_F(DevicesTest, AutomaticPickKeepsTheFirstListedDeviceThatOpens) {
  sim.default_device_fails = true;
  // The failing device comes first, so the pick has to go past it, and Speakers must not win over
  // the earlier USB Headset.
  sim.devices = {"Broken DAC", "USB Headset", "Speakers"};
  EXPECT_TRUE(_auto_pick_audio_device());
  EXPECT_EQ(sim.mixer_device, "USB Headset");
  EXPECT_EQ(CFG.PreferredAudioDevice, "USB Headset");
  EXPECT_EQ(saves, 1);
  EXPECT_TRUE(logged("audio: auto-selected device 'USB Headset'"));
}

TEST_F(DevicesTest, AutomaticPickWithNothingToOpenReportsFalse) {
  sim.default_device_fails = true;
  for (const Devices& list : {Devices{}, Devices{"Broken DAC"}}) {
    sim.devices = list;
    EXPECT_FALSE(_auto_pick_audio_device());
    EXPECT_FALSE(sim.mixer_open);
    EXPECT_EQ(CFG.PreferredAudioDevice, std::nullopt);
  }
  EXPECT_EQ(saves, 0);
}

TEST_F(DevicesTest, StartUpWithNoWorkingDefaultPicksADevice) {
  sim.default_device_fails = true;
  sim.devices = {"USB Headset"};
  EXPECT_TRUE(audio_startup());
  EXPECT_TRUE(logged("main: mixer init failed during startup"));
  // The format entry comes last, after the failure entry and the automatic pick, so it shows the
  // mixer that was finally opened.
  EXPECT_EQ(log().back(), "main: mixer init -> (44100, S16LSB, 2)");
  EXPECT_EQ(CFG.PreferredAudioDevice, "USB Headset");
}

}  // namespace
