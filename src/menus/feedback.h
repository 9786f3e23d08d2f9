// Feedback reports: a bug report or a suggestion, sent as one text message through the messaging
// service's bot interface (sendMessage) to the maker's chat.
#pragma once

#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/os.h"
#include "report/https.h"

namespace korvel {

// Lives for the run.
struct FeedbackState {
  bool AudioDebugHintShown = false;
};
extern FeedbackState g_feedback;
void reset_feedback_state();

// Where reports go and what the flow asks of the rest of the game, behind one seam: the game takes its
// build-time settings and the real dialogs; tests script the player and point the client at a stand-in.
// What the system itself answers (Windows or not, its name and version, the local time) comes through
// os::get().
struct FeedbackSeams {
  https::Server server;  // the bot API's host
  std::string token;     // TG_BOT_TOKEN: a secret, never written anywhere
  std::string chat_id;   // TG_CHAT_ID
  bool packaged = false;
  std::function<std::string(const std::string& title, const std::string& prompt, const std::string& def)> input;
  // The report's text; nothing when the player cancelled the box.
  std::function<std::optional<std::string>(const std::string& title, const std::string& prompt)> message;
  std::function<void(const std::string& title, const std::string& text)> info;
  std::function<std::optional<std::string>()> audio_device_in_use;  // CurrentAudioDevice; absent: default
};
FeedbackSeams& feedback_seams();
void reset_feedback_seams();

// Shows the feedback menu and runs the chosen flow; returning brings the player back to the main menu.
void FeedbackMenu();
// The action for a position of the feedback menu; true when the menu is done, false to show it again.
bool feedback_run_choice(int position);

// Asks for the name and the message, sends, and tells the player how it went. "bug" (in any case) is a
// bug report with the technical section; anything else a suggestion.
void _feedback_collect_and_send(const std::string& kind);

// Before a bug report: once per run, a player who never chose a sound device is told how to.
void _maybe_show_audio_hint_for_bug_reports();

// True when the service accepted the message (status 200 within 5 s). Never throws. The game thread
// pumps events meanwhile, and Escape gives the send up (`cancelled` is then set).
bool _send_telegram_message(const std::string& text, bool* cancelled = nullptr);

// ---- the report text ----

struct FeedbackTechInfo {
  std::string version;
  bool windows = false;
  os::SystemInfo system;
  bool packaged = false;
  std::optional<std::string> device_in_use;     // absent: the system default
  std::optional<std::string> preferred_device;  // absent: the system default
  std::vector<std::string> playback_devices;    // as the audio system lists them
};

struct FeedbackReport {
  bool polish = false;  // the interface language: header, kind word and anonymous sender
  bool bug = false;
  std::string sender;
  std::string language;                  // the language code exactly as set
  std::optional<std::tm> time;           // local time; absent leaves the line out
  std::string message;                   // already trimmed
  std::optional<FeedbackTechInfo> tech;  // bug reports
};

std::string build_feedback_message(const FeedbackReport& report);
// The technical details as they stand now.
FeedbackTechInfo gather_tech_info();

// application/x-www-form-urlencoded, UTF-8 bytes: "chat_id=...&text=...".
std::string form_encode(const std::string& value);

}  // namespace korvel
