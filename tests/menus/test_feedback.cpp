// Feedback reports: the flow with a scripted player, the report text, and the request as a local
// stand-in of the messaging service receives it.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "files/settings.h"
#include "io/input.h"
#include "korvel_version.h"
#include "menus/feedback.h"
#include "platform/os_recording.h"
#include "report/diag_state.h"
#include "report/tls_server.h"
#include "support/sim_fixture.h"

using namespace korvel;

namespace fs = std::filesystem;
using testing_tls::Route;
using testing_tls::TlsServer;

namespace {

// The colon is the eleventh character, so kToken.substr(11) is the part after it. The test that
// reads the log searches for that part as well as for the whole token.
const std::string kToken = "1234567890:AAbbCCddEEffGGhhIIjjKKllMMnnOOppQQr";
const std::string kChat = "-1001234567890";

// Splits a form body into decoded name and value pairs, in the order they were sent. The cuts at
// "&" and "=" are made on the raw text and each piece is decoded afterwards, so an escaped "&"
// stays in its value: "a=1%262" gives the one pair "a", "1&2". Decoding first would split it in
// two.
std::vector<std::pair<std::string, std::string>> form_fields(const std::string& body) {
  auto decode = [](const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
      if (s[i] == '+') {
        out.push_back(' ');
      } else if (s[i] == '%' && i + 2 < s.size()) {
        // The bound i + 2 < s.size() asks for both digits to be there; a "%" too near the end is
        // copied as it is. Each escape gives one byte, so "%C5%82" becomes the two UTF-8 bytes of
        // "ł". std::stoi throws when it finds no hex digit, which fails the test.
        out.push_back(static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16)));
        // Steps over the two digits; the loop's own ++i then passes the last of the three
        // characters.
        i += 2;
      } else {
        out.push_back(s[i]);
      }
    }
    return out;
  };
  std::vector<std::pair<std::string, std::string>> fields;
  std::size_t start = 0;
  // With <= an empty body still gives one pair of empty strings, and a "&" at the end gives an
  // extra empty pair. Callers that count the fields therefore notice a stray separator.
  while (start <= body.size()) {
    std::size_t end = body.find('&', start);
    if (end == std::string::npos) end = body.size();
    std::string part = body.substr(start, end - start);
    std::size_t eq = part.find('=');
    // Cuts at the first "=", so a later one belongs to the value. Without any "=", substr(0, npos)
    // takes the whole part as the name and the value is empty.
    fields.emplace_back(decode(part.substr(0, eq)), eq == std::string::npos ? "" : decode(part.substr(eq + 1)));
    start = end + 1;
  }
  return fields;
}

// One message box as the flow asked for it, kept instead of being put on a screen.
struct Shown {
  std::string title, text;
};

// The fixture plays the user through the feedback seams: it answers the entry boxes from
// name_typed and message_typed, and records what was asked and shown. A test sets the typed texts,
// starts a server if one is needed, runs the flow and then reads the records.
class Feedback : public SimTest {
 protected:
  // Both the input seam and the message seam append here, so the order between the two kinds of
  // box can be checked too.
  std::vector<std::string> asked;  // titles of the entries, in order
  std::vector<Shown> shown;        // message boxes, in order
  std::string name_typed, message_typed;
  // The answer of the audio_device_in_use seam. Empty stands for the system's default device,
  // which the report then names in words.
  std::optional<std::string> in_use;
  // Null until stand_in() is called, so received_text() needs that call first.
  std::unique_ptr<TlsServer> service;
  os::RecordingOs system;
  // Built from system, so it must be declared after it. Members are destroyed in reverse order,
  // which also ends the installation before the recording object goes.
  os::ScopedOs installed{system};

  void SetUp() override {
    SimTest::SetUp();
    // The seams are shared between tests, so each test begins from their reset state and sets its
    // own on top.
    reset_feedback_seams();
    FeedbackSeams& s = feedback_seams();
    s.token = kToken;
    s.chat_id = kChat;
    s.packaged = false;
    system.windows = false;
    s.input = [this](const std::string& title, const std::string&, const std::string& def) {
      // Checked on each call: the flow offers no text of its own as the name, so an untouched box
      // means an empty name.
      EXPECT_EQ(def, "");
      asked.push_back(title);
      return name_typed;
    };
    s.message = [this](const std::string& title, const std::string&) {
      asked.push_back(title);
      return message_typed;
    };
    s.info = [this](const std::string& title, const std::string& text) { shown.push_back({title, text}); };
    system.system = os::SystemInfo{"Linux", "6.1.0-18-amd64", "#1 SMP PREEMPT_DYNAMIC Debian 6.1.76-1", "x86_64"};
    std::tm tm{};
    // std::tm counts years from 1900 and months from 0, so 125 and 2 mean March 2025. The report
    // prints this clock as "2025-03-07 09:05".
    tm.tm_year = 2025 - 1900;
    tm.tm_mon = 2;
    tm.tm_mday = 7;
    tm.tm_hour = 9;
    tm.tm_min = 5;
    system.time = tm;
    s.audio_device_in_use = [this] { return in_use; };
    // A padded name, a repeated one and an empty one. The report is expected to trim the first and
    // drop the other two, numbering what is left: "1. Sim Speakers", "2. Headset".
    sim.devices = {"Sim Speakers", " Headset ", "Sim Speakers", ""};
  }

  void TearDown() override {
    // The seams hold lambdas that captured this fixture. They are cleared while it still exists,
    // so that no later call reaches a destroyed object.
    reset_feedback_seams();
    SimTest::TearDown();
  }

  // Starts a local server and points the flow at it; call it before sending. The reference it
  // returns is good until the next call, which replaces the server, or until the fixture ends.
  TlsServer& stand_in(const Route& answer = Route{200, R"({"ok":true})"}) {
    service = std::make_unique<TlsServer>();
    EXPECT_TRUE(service->running()) << "the stand-in service did not start";
    // The token is part of the path, so a request built with another token does not match this
    // route.
    service->route("/bot" + kToken + "/sendMessage", answer);
    feedback_seams().server = service->endpoint();
    return *service;
  }

  // The one report the stand-in received: the decoded text.
  std::string received_text() {
    auto reqs = service->requests();
    EXPECT_EQ(reqs.size(), 1u);
    // EXPECT records a failure and goes on, and ASSERT cannot be used in a function that returns a
    // value. The early returns here and below keep the indexing within bounds after a failed
    // count.
    if (reqs.empty()) return {};
    auto fields = form_fields(reqs[0].body);
    EXPECT_EQ(fields.size(), 2u);
    if (fields.size() != 2) return {};
    EXPECT_EQ(fields[0].first, "chat_id");
    EXPECT_EQ(fields[0].second, kChat);
    EXPECT_EQ(fields[1].first, "text");
    return fields[1].second;
  }
};

}  // namespace

TEST_F(Feedback, ABugReportReachesTheServiceWithEveryLineInOrder) {
  TlsServer& server = stand_in();
  CFG.config_Language = "pl";
  // The blanks around the name and the message are there to be trimmed, while the line break
  // inside the message must survive. The characters "&", "=" and "%" would break the form if they
  // went out unescaped.
  name_typed = "  Zażółć & Co  ";
  message_typed = "\n  Piłka = znika\nPo serwie & odbiciu 100%  \n";
  // The kind is given in capitals here and in small letters in other tests; both must start the
  // bug flow.
  _feedback_collect_and_send("BUG");

  auto reqs = server.requests();
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(reqs[0].method, "POST");
  EXPECT_EQ(reqs[0].path, "/bot" + kToken + "/sendMessage");
  EXPECT_EQ(reqs[0].header("Content-Type"), "application/x-www-form-urlencoded");
  // The raw form: the chat first, Polish letters as UTF-8 bytes, and "&", "=", "%" and line breaks escaped.
  const std::string& body = reqs[0].body;
  // rfind with position 0 tries a match at the very start alone, so comparing with 0 means "begins
  // with".
  EXPECT_EQ(body.rfind("chat_id=-1001234567890&text=Nowe+zg%C5%82oszenie+z+Korvel%0ACzas%3A+2025-03-07+09%3A05%0A", 0),
            0u)
      << body;
  // The escaped line breaks on both sides pin the whole line, so a blank left at either end of the
  // name would fail here.
  EXPECT_NE(body.find("%0ANadawca%3A+Za%C5%BC%C3%B3%C5%82%C4%87+%26+Co%0A"), std::string::npos) << body;
  EXPECT_NE(body.find("%0A%0APi%C5%82ka+%3D+znika%0APo+serwie+%26+odbiciu+100%25%0A%0A"), std::string::npos) << body;

  // Compares the whole decoded text, so an extra line, a changed order or a line break after the
  // last device fails too.
  EXPECT_EQ(received_text(),
            "Nowe zgłoszenie z Korvel\n"
            "Czas: 2025-03-07 09:05\n"
            "Typ: Błąd\n"
            "Nadawca: Zażółć & Co\n"
            "Język gry: pl\n"
            "\n"
            "Piłka = znika\nPo serwie & odbiciu 100%\n"
            "\n"
            "=== Informacje techniczne (automatyczne, dla debugowania) ===\n"
            "Wersja gry: " +
                std::string(kGameVersion) +
                "\n"
                "System operacyjny: Linux 6.1.0-18-amd64 (#1 SMP PREEMPT_DYNAMIC Debian 6.1.76-1)\n"
                "Architektura: x86_64\n"
                "Tryb uruchomienia: uruchomienie deweloperskie (ze źródeł)\n"
                "Karta dźwiękowa (aktywna): domyślna karta systemowa\n"
                "Karta dźwiękowa (preferowana): domyślna karta systemowa\n"
                "Dostępne urządzenia audio (wg SDL2):\n"
                "  1. Sim Speakers\n"
                "  2. Headset");

  // The hint came first, then the two entries, then the result.
  EXPECT_EQ(asked, (std::vector<std::string>{"Twoje imię lub nick", "Treść zgłoszenia"}));
  // ASSERT, because the lines below index both boxes: the sound device hint, then the result.
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].title, "Karta dźwiękowa");
  EXPECT_EQ(shown[1].title, "Zgłoszenie wysłane");
  EXPECT_EQ(shown[1].text, "Dziękujemy! Twoje zgłoszenie zostało wysłane do twórcy gry.");
}

TEST_F(Feedback, ASuggestionInEnglishHasNoTechnicalSectionAndIsSentWhole) {
  stand_in();
  CFG.config_Language = "EN";
  // A name made of blanks counts as none, and the report says "Anonymous".
  name_typed = "   ";
  // The length shows that a long text is neither cut nor split: received_text() accepts one
  // request, and the comparison below covers all 6000 letters.
  message_typed = "More chants, please.\n" + std::string(6000, 'x');
  _feedback_collect_and_send("suggestion");
  // The language picks the first line and the values, while the labels "Czas", "Typ", "Nadawca"
  // and "Język gry" stay Polish. The language itself is reported as it is set, in capitals.
  EXPECT_EQ(received_text(),
            "New feedback from Korvel\n"
            "Czas: 2025-03-07 09:05\n"
            "Typ: Suggestion\n"
            "Nadawca: Anonymous\n"
            "Język gry: EN\n"
            "\n"
            "More chants, please.\n" +
                std::string(6000, 'x'));
  ASSERT_EQ(shown.size(), 1u);  // no hint before a suggestion
  EXPECT_EQ(shown[0].title, "Report sent");
  EXPECT_EQ(shown[0].text, "Thank you! Your report has been sent to the game developer.");
}

// The list of devices is expected when both the device in use and the preferred one are the
// default. As soon as either has a name, the report ends with the two device lines.
TEST_F(Feedback, TheDeviceLinesFollowWhatIsInUseAndPreferred) {
  struct Case {
    const char* what;
    std::optional<std::string> in_use, preferred;
    std::vector<std::string> devices;
    std::string tail;
  };
  const std::string def = "domyślna karta systemowa";
  const Case cases[] = {
      {"both default, devices listed",
       {},
       {},
       {"Speakers (Realtek)", "USB Headset"},
       "Karta dźwiękowa (aktywna): " + def + "\nKarta dźwiękowa (preferowana): " + def +
           "\nDostępne urządzenia audio (wg SDL2):\n  1. Speakers (Realtek)\n  2. USB Headset"},
      {"both default, nothing listed",
       {},
       {},
       {},
       "Karta dźwiękowa (aktywna): " + def + "\nKarta dźwiękowa (preferowana): " + def +
           "\nLista urządzeń audio: brak danych z SDL2"},
      {"both named",
       "USB Headset",
       "USB Headset",
       {"Speakers (Realtek)", "USB Headset"},
       "Karta dźwiękowa (aktywna): USB Headset\nKarta dźwiękowa (preferowana): USB Headset"},
      {"preferred one missing, default in use",
       {},
       "Old DAC",
       {"Speakers (Realtek)"},
       "Karta dźwiękowa (aktywna): " + def + "\nKarta dźwiękowa (preferowana): Old DAC"},
      {"named in use, none preferred",
       "Speakers (Realtek)",
       {},
       {"Speakers (Realtek)"},
       "Karta dźwiękowa (aktywna): Speakers (Realtek)\nKarta dźwiękowa (preferowana): " + def},
  };
  for (const Case& c : cases) {
    // The three sources are set before gather_tech_info() is called, because it reads them at that
    // moment.
    in_use = c.in_use;
    CFG.PreferredAudioDevice = c.preferred;
    sim.devices = c.devices;
    FeedbackReport r;
    r.bug = true;
    r.sender = "x";
    r.message = "m";
    r.tech = gather_tech_info();
    std::string text = build_feedback_message(r);
    // Without this check a text shorter than the tail would make the unsigned subtraction below
    // wrap round, and substr would throw.
    ASSERT_GE(text.size(), c.tail.size()) << c.what;
    EXPECT_EQ(text.substr(text.size() - c.tail.size()), c.tail) << c.what;
    // The comparison above fixes how the text ends. This one adds that the line for the device in
    // use stands nowhere earlier, since find returns the first match.
    EXPECT_EQ(text.find("Karta dźwiękowa (aktywna)"), text.size() - c.tail.size()) << c.what;
  }
}

TEST_F(Feedback, TheSystemLinesFollowThePlatformAndLeaveOutWhatIsUnknown) {
  // Filled by hand instead of by gather_tech_info(), so that the Windows wording can be checked on
  // any system.
  FeedbackTechInfo t;
  t.version = kGameVersion;
  t.windows = true;
  t.packaged = true;
  t.system = {"Windows", "10", "10.0.19045", "AMD64"};
  FeedbackReport r;
  r.bug = true;
  r.sender = "Anonim";
  r.language = "pl";
  r.message = "m";
  r.tech = t;
  r.polish = true;
  std::string text = build_feedback_message(r);
  EXPECT_NE(text.find("\nWersja gry: " + std::string(kGameVersion) +
                      "\nSystem operacyjny: Windows 10 (10.0.19045)\nArchitektura: AMD64\n"
                      "Tryb uruchomienia: zbudowany EXE\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("Czas: "), std::string::npos);  // no clock, no time line

  // An empty machine name must take its whole line away, label included.
  r.tech->system = {"Windows", "10", "10.0.19045", ""};
  text = build_feedback_message(r);
  EXPECT_EQ(text.find("Architektura"), std::string::npos);
  r.tech->windows = false;
  r.tech->system = {};
  text = build_feedback_message(r);
  EXPECT_EQ(text.find("System operacyjny"), std::string::npos);
  // The version line is followed directly by the run mode, which shows that the two missing system
  // lines left no blank line between them.
  EXPECT_NE(text.find("Wersja gry: " + std::string(kGameVersion) + "\nTryb uruchomienia: zbudowany EXE\n"),
            std::string::npos)
      << text;
}

TEST_F(Feedback, TheSoundDeviceHintComesOncePerRunAndOnlyWithoutAPreference) {
  stand_in();
  message_typed = "crackling";
  _feedback_collect_and_send("bug");
  _feedback_collect_and_send("bug");
  // Three boxes for two reports: the hint and the thanks for the first, the thanks alone for the
  // second.
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0].title, "Sound device");
  EXPECT_EQ(shown[0].text,
            "If you are reporting a sound issue, open the main menu entry \"Sound device\" and select your actual "
            "speakers/headphones on the list instead of using the system default device only. This makes bug "
            "reports include the exact audio device name.");
  EXPECT_EQ(shown[1].title, "Report sent");
  EXPECT_EQ(shown[2].title, "Report sent");

  // Makes the hint due again, as in a new run. If it stays away now, the reason is the preferred
  // device set below and not that it was shown before.
  reset_feedback_state();
  shown.clear();
  CFG.PreferredAudioDevice = "USB Headset";
  _feedback_collect_and_send("bug");
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].title, "Report sent");
}

TEST_F(Feedback, AnEmptyMessageSendsNothing) {
  TlsServer& server = stand_in();
  CFG.config_Language = "pl";
  // Blanks, a line break and a tab: the message is judged after trimming, so this counts as empty.
  message_typed = " \n\t ";
  _feedback_collect_and_send("suggestion");
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].title, "Puste zgłoszenie");
  EXPECT_EQ(shown[0].text, "Treść zgłoszenia nie może być pusta.");
  EXPECT_TRUE(server.requests().empty());
}

// A cancelled box is no empty message: the player hears that the report was cancelled.
TEST_F(Feedback, ACancelledMessageBoxSaysSoAndSendsNothing) {
  TlsServer& server = stand_in();
  // Replaces the fixture's seam, which returns a string. An empty optional means the box was
  // cancelled, while an empty string means it was confirmed with nothing in it.
  feedback_seams().message = [](const std::string&, const std::string&) -> std::optional<std::string> {
    return std::nullopt;
  };
  for (const char* language : {"pl", "en"}) {
    CFG.config_Language = language;
    _feedback_collect_and_send("bug");
    WaitWindowEvent(3000);  // what the first language said has been heard
    EXPECT_EQ(spoken().back(), std::string(language) == "pl" ? "Anulowano zgłoszenie. Nic nie zostało wysłane."
                                                             : "Report cancelled. Nothing was sent.");
  }
  // The boxes are checked by their text and not by their number, because a bug report without a
  // preferred device also brings up the sound device hint.
  for (const auto& s : shown) EXPECT_NE(s.text, "The message content cannot be empty.");
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(Feedback, EveryFailureToSendIsASendErrorAndTheTokenIsNeverWritten) {
  // The log goes to the working folder: a scratch one, with logging on, both undone however the test ends.
  testing_tls::ScratchDir cwd("feedback_cwd");
  // Declared after the scratch folder, so it is destroyed first and puts the old state back while
  // that folder object still exists.
  ScopedDiagState restore;
  fs::current_path(cwd.path());
  DIAG_ENABLED = true;

  TlsServer good;
  TlsServer foreign(TlsServer::Cert::Foreign);
  ASSERT_TRUE(good.running());
  ASSERT_TRUE(foreign.running());
  good.route("/bot" + kToken + "/sendMessage", Route{500, R"({"ok":false})"});
  // Answers with success, so that a report which got past the foreign certificate would show
  // thanks and fail the case.
  foreign.route("/bot" + kToken + "/sendMessage", Route{200, R"({"ok":true})"});
  struct Case {
    const char* what;
    https::Server server;
    std::string token, chat;
    // Whether the server called good should receive one more request. The other server's requests
    // are not counted.
    bool reaches_server;
  };
  // The token of two blanks and the empty chat are paired with a server that is up, so the
  // unchanged count shows that nothing was sent at all.
  const Case cases[] = {
      {"the service refuses", good.endpoint(), kToken, kChat, true},
      {"nobody listens", {"127.0.0.1", testing_tls::closed_port(), testing_tls::pki().ca}, kToken, kChat, false},
      {"a certificate nobody vouches for", foreign.endpoint(), kToken, kChat, false},
      {"no token", good.endpoint(), "  ", kChat, false},
      {"no chat", good.endpoint(), kToken, "", false},
  };
  message_typed = "report";
  for (const Case& c : cases) {
    feedback_seams().server = c.server;
    feedback_seams().token = c.token;
    feedback_seams().chat_id = c.chat;
    // The server keeps its requests for the whole loop, so each case compares with the count
    // before it.
    std::size_t before = good.requests().size();
    shown.clear();
    _feedback_collect_and_send("suggestion");
    ASSERT_EQ(shown.size(), 1u) << c.what;
    EXPECT_EQ(shown[0].title, "Send error") << c.what;
    EXPECT_EQ(shown[0].text, "Could not send your report. Please check your internet connection and try again later.")
        << c.what;
    EXPECT_EQ(good.requests().size(), before + (c.reaches_server ? 1 : 0)) << c.what;
  }

  const std::string log = testing_tls::slurp(cwd / "zt_diag.log");
  EXPECT_NE(log.find("feedback: not sent (status 500)"), std::string::npos) << log;
  EXPECT_EQ(log.find(kToken), std::string::npos) << log;
  // The part after the colon is searched for alone, in case the token was written in pieces or
  // with its front cut off.
  EXPECT_EQ(log.find(kToken.substr(11)), std::string::npos) << log;
  for (const std::string& t : spoken()) EXPECT_EQ(t.find(kToken.substr(11)), std::string::npos);
}

TEST_F(Feedback, AServiceSilentForFiveSecondsIsASendError) {
  // The answer is held back for 8 seconds, well past the 5 the sender waits, so it cannot arrive
  // in time by chance.
  stand_in(Route{200, R"({"ok":true})", 8.0});
  message_typed = "report";
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_FALSE(_send_telegram_message("hello"));
  EXPECT_EQ(service->requests().size(), 1u) << "the report reached the silent service";
  double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  // Measured on the real clock. The lower bound shows that the sender did wait and leaves 0.1
  // seconds for rounding; the upper one leaves 1.5 seconds for a slow machine but stays below the
  // 8 of the answer.
  EXPECT_GE(took, 4.9);
  EXPECT_LT(took, 6.5);
}

// The window stays alive while the report goes out: the player hears that it is being sent, and Escape
// gives a send to a server that never answers up, with no error box after it.
TEST_F(Feedback, EscapeGivesUpASendToAServerThatNeverAnswers) {
  testing_tls::SilentServer silent;
  ASSERT_TRUE(silent.running());
  feedback_seams().server = silent.endpoint();
  message_typed = "report";
  // Put in the script before the call, because the call does not return until the send is over.
  sim.tap_at(500, media::key::Escape);
  _feedback_collect_and_send("suggestion");
  // A suggestion brings no sound device hint, so any box here would be an error box.
  EXPECT_TRUE(shown.empty());
  const std::vector<std::string> said = spoken();
  ASSERT_GE(said.size(), 2u);
  EXPECT_EQ(said[said.size() - 2], "Sending your report. Escape cancels.");
  EXPECT_EQ(said.back(), "Sending cancelled. Your report was not sent.");
  EXPECT_GE(sim.now(), 500u);

  // Counted from the present time, since the simulated clock is already past the first 500.
  sim.tap_at(sim.now() + 500, media::key::Escape);
  // The function returns false for a failure and for a cancelled send alike; this flag tells the
  // two apart.
  bool cancelled = false;
  EXPECT_FALSE(_send_telegram_message("hello", &cancelled));
  EXPECT_TRUE(cancelled);

  CFG.config_Language = "pl";
  sim.tap_at(sim.now() + 500, media::key::Escape);
  _feedback_collect_and_send("suggestion");
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(spoken().back(), "Wysyłanie przerwane. Zgłoszenie nie zostało wysłane.");
}

TEST_F(Feedback, TheMenuPositionsChooseTheFlow) {
  stand_in();
  message_typed = "m";
  struct Case {
    int position;
    bool done;
    std::size_t entries;  // entries asked for
  };
  // Positions 1 and 2 ask for a name and a message, 3 finishes without asking, and 0 and 4 lie
  // outside the menu and report that nothing was done.
  const Case cases[] = {{1, true, 2}, {2, true, 2}, {3, true, 0}, {0, false, 0}, {4, false, 0}};
  for (const Case& c : cases) {
    asked.clear();
    EXPECT_EQ(feedback_run_choice(c.position), c.done) << c.position;
    EXPECT_EQ(asked.size(), c.entries) << c.position;
  }
  auto reqs = service->requests();
  // Two requests for five positions: the bug first, then the suggestion. In each, field 1 is the
  // text, after the chat.
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_NE(form_fields(reqs[0].body)[1].second.find("Typ: Bug"), std::string::npos);
  EXPECT_NE(form_fields(reqs[1].body)[1].second.find("Typ: Suggestion"), std::string::npos);
  EXPECT_EQ(form_fields(reqs[1].body)[1].second.find("Informacje techniczne"), std::string::npos);
}

TEST(FeedbackForm, EncodingKeepsOnlyTheUnreservedCharacters) {
  struct Case {
    std::string in, out;
  };
  // A space becomes "+", so a real "+" has to be escaped as "%2B" or it would be read back as a
  // space. Letters outside ASCII are escaped byte by byte, and the hex digits are capitals.
  const Case cases[] = {
      {"abcXYZ019-_.~", "abcXYZ019-_.~"},
      {"a b", "a+b"},
      {"a&b=c", "a%26b%3Dc"},
      {"line\nbreak\r\n", "line%0Abreak%0D%0A"},
      {"ł", "%C5%82"},
      {"+%/?#", "%2B%25%2F%3F%23"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(form_encode(c.in), c.out) << c.in;
}
