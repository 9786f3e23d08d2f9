#include "menus/feedback.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "audio/devices.h"
#include "audio/mixer.h"
#include "files/settings.h"
#include "game/state.h"
#include "io/background.h"
#include "korvel_build.h"
#include "menus/feedback_menu.h"
#include "menus/text_entry.h"
#include "platform/media.h"
#include "platform/os.h"
#include "platform/strings.h"
#include "report/diag.h"
#include "speech/speech.h"

namespace korvel {

FeedbackState g_feedback;

void reset_feedback_state() { g_feedback = FeedbackState{}; }

namespace {

constexpr long kSendTimeoutMs = 5000;
constexpr std::size_t kAnswerBodyLimit = 64 * 1024;

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

std::optional<std::string> ask_for_message(const std::string& title, const std::string& prompt);

FeedbackSeams defaults() {
  FeedbackSeams s;
  s.server.host = build::kTgApiHost;
  s.token = build::kTgBotToken;
  s.chat_id = build::kTgChatId;
  s.packaged = build::kPackaged;
  s.input = InputRequester;
  s.message = ask_for_message;
  s.info = FeedbackInfoDialog;
  s.audio_device_in_use = [] { return MIX.CurrentAudioDevice; };
  return s;
}

// Folds a missing name and a blank one into the same absent value, which the report treats as the
// system default: "  " becomes nullopt, " Speakers " becomes "Speakers".
std::optional<std::string> named(const std::optional<std::string>& device) {
  if (!device) return std::nullopt;
  std::string t = trim_ascii_blanks(*device);
  if (t.empty()) return std::nullopt;
  return t;
}

std::vector<std::string> playback_devices() {
  try {
    return _list_audio_devices();
  } catch (const std::exception& e) {
    diag_absorbed("feedback: device list", e.what());
    return {};
  }
}

// Removes every copy of `secret` from a text that is about to be written somewhere.
std::string without(std::string text, const std::string& secret) {
  // An empty search string is found at position 0 every time, so without this return the loop
  // below would not end.
  if (secret.empty()) return text;
  for (std::size_t at; (at = text.find(secret)) != std::string::npos;) text.replace(at, secret.size(), "<token>");
  return text;
}

struct FlowTexts {
  const char* name_title;
  const char* name_prompt;
  const char* message_title;
  const char* message_prompt;
  const char* message_prompt_in_window;  // the game-window box, where Tab sends at once
  const char* anonymous;
  const char* bug;
  const char* suggestion;
  const char* header;
  const char* empty_title;
  const char* empty_text;
  const char* sent_title;
  const char* sent_text;
  const char* failed_title;
  const char* failed_text;
  const char* hint_title;
  const char* hint_text;
  const char* sending;
  const char* cancelled;
  const char* report_cancelled;
};

constexpr FlowTexts kPolish{
    "Twoje imię lub nick",
    "Podaj imię i nazwisko lub nick (opcjonalnie), a następnie naciśnij Enter, aby przejść do kolejnego kroku "
    "formularza.",
    "Treść zgłoszenia",
    "Opisz dokładnie błąd lub sugestię. Możesz pisać w wielu liniach; Enter dodaje nową linię. Po zakończeniu "
    "naciśnij Tab, aby przejść do przycisku Wyślij zgłoszenie i Enter, aby wysłać.",
    "Opisz dokładnie błąd lub sugestię. Możesz pisać w wielu liniach; Enter dodaje nową linię. Po zakończeniu "
    "naciśnij Tab, aby wysłać; Escape anuluje.",
    "Anonim",
    "Błąd",
    "Sugestia",
    "Nowe zgłoszenie z Korvel",
    "Puste zgłoszenie",
    "Treść zgłoszenia nie może być pusta.",
    "Zgłoszenie wysłane",
    "Dziękujemy! Twoje zgłoszenie zostało wysłane do twórcy gry.",
    "Błąd wysyłania",
    "Nie udało się wysłać zgłoszenia. Sprawdź połączenie z internetem i spróbuj ponownie później.",
    "Karta dźwiękowa",
    "Jeśli zgłaszasz problem z dźwiękiem, wejdź w menu główne w pozycję \"Karta dźwiękowa\" i wybierz na liście "
    "swoje urządzenie (np. głośniki lub słuchawki), zamiast używać domyślnej karty systemowej. Dzięki temu "
    "zgłoszenia błędów będą zawierały dokładną nazwę używanego urządzenia audio.",
    "Wysyłanie zgłoszenia. Escape przerywa.",
    "Wysyłanie przerwane. Zgłoszenie nie zostało wysłane.",
    "Anulowano zgłoszenie. Nic nie zostało wysłane.",
};

constexpr FlowTexts kEnglish{
    "Your name or nick",
    "Enter your name or nickname (optional), then press Enter to go to the next step of the form.",
    "Message",
    "Describe the bug or your suggestion. You can write in multiple lines; Enter inserts a new line. When you "
    "are done, press Tab to move to the Send report button and Enter to send.",
    "Describe the bug or your suggestion. You can write in multiple lines; Enter inserts a new line. When you "
    "are done, press Tab to send; Escape cancels.",
    "Anonymous",
    "Bug",
    "Suggestion",
    "New feedback from Korvel",
    "Empty message",
    "The message content cannot be empty.",
    "Report sent",
    "Thank you! Your report has been sent to the game developer.",
    "Send error",
    "Could not send your report. Please check your internet connection and try again later.",
    "Sound device",
    "If you are reporting a sound issue, open the main menu entry \"Sound device\" and select your actual "
    "speakers/headphones on the list instead of using the system default device only. This makes bug reports "
    "include the exact audio device name.",
    "Sending your report. Escape cancels.",
    "Sending cancelled. Your report was not sent.",
    "Report cancelled. Nothing was sent.",
};

const FlowTexts& texts(bool polish) { return polish ? kPolish : kEnglish; }

// The box in use says its own keys: the native dialog has a Send button to Tab to, the game-window box
// sends on Tab at once.
std::optional<std::string> ask_for_message(const std::string& title, const std::string& prompt) {
  const FlowTexts& tx = texts(lang_is_pl());
  std::string text =
      FeedbackMessageDialog(title, prompt, prompt == tx.message_prompt ? tx.message_prompt_in_window : prompt);
  if (g_dialog.EntryCancelled) return std::nullopt;
  return text;
}

constexpr const char* kDefaultDevice = "domyślna karta systemowa";

}  // namespace

FeedbackSeams& feedback_seams() {
  static FeedbackSeams s = defaults();
  return s;
}

void reset_feedback_seams() { feedback_seams() = defaults(); }

std::string form_encode(const std::string& value) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (char ch : value) {
    const auto c = static_cast<unsigned char>(ch);
    if (std::isalnum(c) || c == '_' || c == '.' || c == '-' || c == '~') {
      out.push_back(static_cast<char>(c));
    } else if (c == ' ') {
      out.push_back('+');
    } else {
      out.push_back('%');
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 0xF]);
    }
  }
  return out;
}

FeedbackTechInfo gather_tech_info() {
  FeedbackSeams& s = feedback_seams();
  FeedbackTechInfo t;
  t.version = g_run.Version;
  t.windows = os::is_windows();
  t.packaged = s.packaged;
  // A report goes out with what could be learnt; a part that could not is left empty.
  absorb_failure("feedback: system description", [&] { t.system = os::system_info(); });
  absorb_failure("feedback: device in use", [&] { t.device_in_use = named(s.audio_device_in_use()); });
  t.preferred_device = named(CFG.PreferredAudioDevice);
  // The list is only reported when both are the default, so it is only asked for then.
  if (!t.device_in_use && !t.preferred_device) t.playback_devices = playback_devices();
  return t;
}

// Collects lines and joins them at the end, so an optional part that is absent simply adds no
// line. The technical section needs both the bug flag and the details.
std::string build_feedback_message(const FeedbackReport& r) {
  const FlowTexts& tx = texts(r.polish);
  std::vector<std::string> lines;
  lines.push_back(tx.header);
  if (r.time) {
    char buf[64];
    // std::tm counts years from 1900 and months from 0, so tm_year 124 and tm_mon 0 print as
    // 2024-01.
    std::snprintf(buf, sizeof(buf), "%04d-%02d-%02d %02d:%02d", r.time->tm_year + 1900, r.time->tm_mon + 1,
                  r.time->tm_mday, r.time->tm_hour, r.time->tm_min);
    lines.push_back(std::string("Czas: ") + buf);
  }
  lines.push_back(std::string("Typ: ") + (r.bug ? tx.bug : tx.suggestion));
  lines.push_back("Nadawca: " + r.sender);
  lines.push_back("Język gry: " + r.language);
  lines.push_back("");
  lines.push_back(r.message);

  if (r.bug && r.tech) {
    const FeedbackTechInfo& t = *r.tech;
    lines.push_back("");
    lines.push_back("=== Informacje techniczne (automatyczne, dla debugowania) ===");
    if (!t.version.empty()) lines.push_back("Wersja gry: " + t.version);
    const std::string name = t.windows ? "Windows" : t.system.name;
    // On Windows the name is fixed, so the line also needs a release or a version; elsewhere a
    // non-empty system name is enough. Name "Linux", release "6.1" and no version give "Linux
    // 6.1".
    if (!name.empty() && (!t.windows || !t.system.release.empty() || !t.system.version.empty())) {
      std::string line = "System operacyjny: " + name;
      if (!t.system.release.empty()) line += " " + t.system.release;
      if (!t.system.version.empty()) line += " (" + t.system.version + ")";
      lines.push_back(line);
    }
    if (!t.system.machine.empty()) lines.push_back("Architektura: " + t.system.machine);
    lines.push_back(std::string("Tryb uruchomienia: ") +
                    (t.packaged ? "zbudowany EXE" : "uruchomienie deweloperskie (ze źródeł)"));
    // With neither device named, both lines show the default and the numbered list follows them.
    // One known name is enough to drop the list, and value_or fills in the other.
    if (!t.device_in_use && !t.preferred_device) {
      lines.push_back(std::string("Karta dźwiękowa (aktywna): ") + kDefaultDevice);
      lines.push_back(std::string("Karta dźwiękowa (preferowana): ") + kDefaultDevice);
      if (!t.playback_devices.empty()) {
        lines.push_back("Dostępne urządzenia audio (wg SDL2):");
        for (std::size_t i = 0; i < t.playback_devices.size(); ++i)
          lines.push_back("  " + std::to_string(i + 1) + ". " + t.playback_devices[i]);
      } else {
        lines.push_back("Lista urządzeń audio: brak danych z SDL2");
      }
    } else {
      lines.push_back("Karta dźwiękowa (aktywna): " + t.device_in_use.value_or(kDefaultDevice));
      lines.push_back("Karta dźwiękowa (preferowana): " + t.preferred_device.value_or(kDefaultDevice));
    }
  }

  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out.push_back('\n');
    out += lines[i];
  }
  return out;
}

bool _send_telegram_message(const std::string& text, bool* cancelled) {
  if (cancelled) *cancelled = false;
  const FeedbackSeams& s = feedback_seams();
  const std::string token = trim_ascii_blanks(s.token);
  const std::string chat = trim_ascii_blanks(s.chat_id);
  if (token.empty() || chat.empty()) {
    _diag("feedback: not sent, the bot is not configured");
    return false;
  }
  try {
    https::Request req;
    req.method = "POST";
    req.path = "/bot" + token + "/sendMessage";
    req.headers = {"Content-Type: application/x-www-form-urlencoded"};
    req.body = "chat_id=" + form_encode(chat) + "&text=" + form_encode(text);
    req.connect_timeout_ms = kSendTimeoutMs;
    req.total_timeout_ms = kSendTimeoutMs;
    req.max_body = kAnswerBodyLimit;
    PumpedRequest pumped;
    pumped.escape_cancels = true;
    https::Response resp = perform_while_pumping(s.server, req, pumped);
    if (resp.answered && resp.status == 200) return true;
    if (resp.cancelled) {
      if (cancelled) *cancelled = true;
      _diag("feedback: not sent, cancelled by the player");
      return false;
    }
    // The path carries the token: the log gets the status or the client's words, scrubbed once more.
    _diag(without("feedback: not sent (" + (resp.answered ? "status " + std::to_string(resp.status) : resp.error) + ")",
                  token));
  } catch (const std::exception&) {
    // Not the failure's own words: they could hold the request's path, which carries the token.
    diag_absorbed("feedback: not sent", "the request could not be made");
  }
  return false;
}

void _maybe_show_audio_hint_for_bug_reports() {
  if (g_feedback.AudioDebugHintShown) return;
  // A player with a chosen device leaves the flag unset, so the hint can still appear later in the
  // run if that choice is cleared.
  if (named(CFG.PreferredAudioDevice)) return;
  const FlowTexts& tx = texts(lang_is_pl());
  feedback_seams().info(tx.hint_title, tx.hint_text);
  g_feedback.AudioDebugHintShown = true;
}

void _feedback_collect_and_send(const std::string& kind) {
  FeedbackSeams& s = feedback_seams();
  const bool polish = lang_is_pl();
  const FlowTexts& tx = texts(polish);
  const bool bug = lower(kind) == "bug";
  if (bug) _maybe_show_audio_hint_for_bug_reports();

  std::string sender = trim_ascii_blanks(s.input(tx.name_title, tx.name_prompt, ""));
  if (sender.empty()) sender = tx.anonymous;
  std::optional<std::string> typed = s.message(tx.message_title, tx.message_prompt);
  if (!typed) {
    Speak(tx.report_cancelled);
    return;
  }
  std::string message = trim_ascii_blanks(*typed);
  if (message.empty()) {
    s.info(tx.empty_title, tx.empty_text);
    return;
  }

  FeedbackReport report;
  report.polish = polish;
  report.bug = bug;
  report.sender = sender;
  report.language = CFG.config_Language;
  absorb_failure("feedback: local time", [&] { report.time = os::local_time(); });
  report.message = message;
  if (bug) report.tech = gather_tech_info();

  Speak(tx.sending);
  bool cancelled = false;
  const bool sent = _send_telegram_message(build_feedback_message(report), &cancelled);
  if (cancelled) {
    Speak(tx.cancelled);
  } else if (sent) {
    s.info(tx.sent_title, tx.sent_text);
  } else {
    s.info(tx.failed_title, tx.failed_text);
  }
}

// True ends the menu whatever came of the send: an empty, cancelled or failed report also leads
// back to the main menu. Positions outside 1 to 3 give false, which makes FeedbackMenu ask again.
bool feedback_run_choice(int position) {
  switch (position) {
    case 1: _feedback_collect_and_send("bug"); return true;
    case 2: _feedback_collect_and_send("suggestion"); return true;
    case 3: return true;
    default: return false;
  }
}

void FeedbackMenu() {
  // Returning is how the main menu comes back: it is the main menu's loop that called us.
  while (!feedback_run_choice(feedback_menu_choice())) {
  }
}

}  // namespace korvel
