// The update check against a local HTTPS server standing in for the update server, on simulated media,
// on a recording operating system (boxes answered by the test, starts recorded).
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>

#include "files/assets.h"
#include "files/settings.h"
#include "korvel_version.h"
#include "platform/os_recording.h"
#include "report/tls_server.h"
#include "support/sim_fixture.h"
#include "update/kv_update.h"
#include "update/release_keys.h"

using namespace korvel;

namespace fs = std::filesystem;
using testing_tls::Route;
using testing_tls::slurp;
using testing_tls::spit;
using testing_tls::TlsServer;

namespace {

// The game's own version, and the other versions the tests publish, which must differ from it.
const std::string kVersion = kGameVersion;
// Compared at compile time, so raising the game's version to one of these stops the build here.
// Otherwise the check would see a match, ask nothing, and the tests that publish these versions
// would fail for no clear reason.
static_assert(std::string_view(kGameVersion) != "1.24" && std::string_view(kGameVersion) != "1.26" &&
              std::string_view(kGameVersion) != "1.30");

// The spelling is part of the file name. SetUp creates the same file from its own literal, so the
// two must change together.
const std::string kDownloadMusic = "orange-current-music-orginal-high-quality.wav";

using Box = os::RecordingOs::Box;

// A test publishes files on a local server, queues the player's answers, runs check() and then
// reads what the simulated media, the two streams and the recording system have noted. The
// defaults describe a packaged Windows build that is able to replace itself; a test changes only
// what its case needs.
class UpdateCheck : public SimTest {
 protected:
  testing_tls::ScratchDir dir{"update"};
  std::string game_dir, exe, download_dir;
  std::ostringstream out, err;
  // Declared before the guard and the references below because they are bound to it while the
  // fixture is constructed. Members are destroyed in reverse, so the guard ends while the recorder
  // is still alive.
  os::RecordingOs rec;
  os::ScopedOs installed{rec};
  // These are references, not copies: clearing boxes or assigning answers in a test changes the
  // recorder the game is talking to.
  std::vector<Box>& boxes = rec.boxes;
  std::vector<int>& answers = rec.box_answers;  // what the boxes return, in order; 0 once they run out
  std::vector<os::SpawnRequest>& spawns = rec.spawns;
  std::vector<int>& sleeps = rec.sleeps;
  int& foreground_calls = rec.foreground_calls;

  // The base goes first because it resets the game's state and puts the simulated media in place;
  // everything set below has to come after that reset.
  void SetUp() override {
    SimTest::SetUp();
    // The game's files are looked for under a scratch folder, so the three sounds written here are
    // the only ones there, and a test can remove one to see the game do without it.
    ROOT = dir / "assets";
    fs::create_directories(ROOT + "/Sounds/Music");
    for (const char* f : {"updatefound.ogg", "done.ogg", "orange-current-music-orginal-high-quality.wav"})
      spit(ROOT + "/Sounds/Music/" + f, "sound");
    game_dir = dir / "Korvel Game";
    fs::create_directories(game_dir);
    exe = game_dir + "/korvel.exe";
    // Known content, so that the tests of refused downloads can show that the installed game was
    // left as it was.
    spit(exe, "old build");

    rec.windows = true;
    rec.executable = exe;
    // %LOCALAPPDATA%\Korvel, made by the first download.
    download_dir = dir / "Local/Korvel";
    // The folder is only named here, not created. That lets a test prove that nothing was
    // downloaded by finding no folder at all.
    rec.local_folder = download_dir;
    UpdateSeams& u = update_seams();
    // With this on, a different server version leads to the update question; with it off, the
    // check prints the developer notice and lets the game start.
    u.packaged = true;
    u.out = &out;
    u.err = &err;
    // The same key that publish() signs with, so a published build verifies unless a test changes
    // the key, the signature, the build or the version.
    update_server().public_key = testing_release::key().public_b64;

    std::string e;
    // The sounds need an open mixer. The last test closes it again to see the update go through in
    // silence.
    sim.mix_open({44100, 0x8010, 2}, 512, nullptr, e);
  }

  // Separate from publish(), for the tests that set their own routes or want no signed build.
  void serve(TlsServer& server) { update_server().server = server.endpoint(); }

  // The signature covers the version as well as the build, so the text given here must be the one
  // the server later offers. A text of several lines is signed by its first line.
  void publish(TlsServer& server, const std::string& version, const std::string& build) {
    server.route("/kv_version.txt", {200, version});
    server.route("/korvel.exe", {200, build});
    server.route("/korvel.exe.sig", {200, testing_release::sign(testing_release::key(), version, build)});
    serve(server);
  }

  // Runs the check; the exit status when it ended the process, or -1 when it returned true.
  int check(const std::string& version = kVersion, const std::string& language = "pl") {
    // The exit handler set by SimTest throws ProgramExit instead of ending the process, so an exit
    // anywhere inside the check arrives here as an exception carrying its status.
    try {
      // A false return is recorded as a failure but still gives -1, so the caller's own
      // expectation would not show it.
      EXPECT_TRUE(ensure_version_or_exit(version, language));
      return -1;
    } catch (const ProgramExit& e) {
      return e.status;
    }
  }

  // The download waits in the player's local folder, never beside the game.
  std::string new_file() const { return download_dir + "/korvel.exe.new"; }
  // Needed before a test plants a stale download, because SetUp leaves the folder out.
  void make_download_dir() const { fs::create_directories(download_dir); }
};

// The text runs "MZ0;7919;15838;" and so on, so a lost or misplaced piece changes the content. The
// size is tested before each addition, so the result ends at or just past 300000 bytes, and every
// call gives the same bytes, which lets a test sign one copy and publish another.
std::string big_build() {
  std::string b = "MZ";
  for (int i = 0; b.size() < 300000; ++i) b += std::to_string(i * 7919) + ";";
  return b;
}

}  // namespace

TEST_F(UpdateCheck, AVersionFileWithMoreLinesMatchesOnItsFirstLine) {
  TlsServer server;
  publish(server, kVersion + "\nchangelog: faster ball\n", "unused");
  // The local version carries a line break too, so both sides have to be trimmed before they are
  // compared. Silence on both streams and a single request show that it counted as a match.
  EXPECT_EQ(check(kVersion + "\n"), -1);
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(err.str(), "");
  EXPECT_TRUE(boxes.empty());
  auto reqs = server.requests();
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(reqs[0].method, "GET");
  EXPECT_EQ(reqs[0].path, "/kv_version.txt");
  EXPECT_EQ(reqs[0].header("User-Agent"), "Korvel-Updater/1.0");
}

TEST_F(UpdateCheck, OnlyTheFirst1024BytesOfTheVersionFileCount) {
  TlsServer server;
  serve(server);
  // The limit falls inside the first line: of its 1500 sevens 1024 are kept, and the real version
  // on the second line is never reached.
  server.route("/kv_version.txt", {200, std::string(1500, '7') + "\n" + kVersion + "\n"});
  EXPECT_EQ(_read_server_version(), std::string(1024, '7'));
  // Setting the route again replaces the earlier answer. Five megabytes must be cut at the same
  // place as 1501 bytes and a bit.
  server.route("/kv_version.txt", {200, std::string(5 * 1024 * 1024, '8')});
  EXPECT_EQ(_read_server_version(), std::string(1024, '8'));
}

// A plain TEST, since turning bytes into a version needs neither the server nor the fixture.
TEST(UpdateVersionText, UndecodableBytesBlanksAndLaterLinesFallAway) {
  struct Case {
    std::string raw, version;
  };
  // Blank lines and spaces before the version are skipped, and a carriage return alone ends the
  // line. Bytes that are not valid UTF-8 are dropped, whether inside the text or at its end. The
  // Polish word is split into two literals because a hex escape would otherwise take the following
  // "ad" as more digits. In the last case 1023 letters and a two-byte character make 1025 bytes,
  // so the limit leaves half a character, which is dropped.
  const Case cases[] = {
      {kVersion, kVersion},
      {"  \r\n\n " + kVersion + " \r\n1.26", kVersion},
      {kVersion.substr(0, 2) + "\xff" + kVersion.substr(2) + "\xc3", kVersion},
      {"wersja \xc5\x82"
       "adna\n",
       "wersja \xc5\x82"
       "adna"},
      {kVersion + "\r1.26", kVersion},
      {"\n\n", ""},
      {"", ""},
      {std::string(1023, 'a') + "\xc5\x82", std::string(1023, 'a')},  // a character cut in two at the limit
  };
  for (const Case& c : cases) EXPECT_EQ(version_from_bytes(c.raw), c.version) << c.raw;
}

TEST_F(UpdateCheck, NoUsableAnswerStartsTheGameAfterTheUnreachableLine) {
  const std::string line =
      "Nie udało się dogadać z serwerem wersji. Gramy dalej, ale sieciówka może być trochę kapryśna.\n";
  TlsServer good, foreign(TlsServer::Cert::Foreign), wrong_host(TlsServer::Cert::WrongHost);
  ASSERT_TRUE(good.running());
  ASSERT_TRUE(foreign.running());
  ASSERT_TRUE(wrong_host.running());
  good.route("/kv_version.txt", {200, " \n \n"});
  // Had either certificate been accepted, this version would have been read and the output would
  // not be the unreachable line.
  foreign.route("/kv_version.txt", {200, "9.99"});
  wrong_host.route("/kv_version.txt", {200, "9.99"});
  struct Case {
    const char* what;
    https::Server server;
    // Set only for the cases that use the good server; the loop publishes it just before the
    // check.
    std::optional<Route> route;
  };
  const Case cases[] = {
      {"refused connection", {"127.0.0.1", testing_tls::closed_port(), testing_tls::pki().ca}, {}},
      {"certificate from an unknown CA", foreign.endpoint(), {}},
      {"certificate for another host", wrong_host.endpoint(), {}},
      {"a blank version file", good.endpoint(), Route{200, " \n \n"}},
      {"an empty version file", good.endpoint(), Route{200, ""}},
      {"no version file", good.endpoint(), Route{404, "Not Found"}},
      {"a server error", good.endpoint(), Route{500, "1.26"}},
      {"no host configured", {"", 0, ""}, {}},
  };
  for (const Case& c : cases) {
    if (c.route) good.route("/kv_version.txt", *c.route);
    update_server().server = c.server;
    // The stream is shared by all the cases, so it is emptied to hold one case's line at a time.
    out.str("");
    EXPECT_EQ(check(kVersion, "pl"), -1) << c.what;
    EXPECT_EQ(out.str(), line) << c.what;
    EXPECT_TRUE(boxes.empty()) << c.what;
  }
}

TEST_F(UpdateCheck, AServerSilentPastTheLimitCountsAsUnreachable) {
  TlsServer server;
  ASSERT_TRUE(server.running());
  serve(server);
  // The answer is held back for 3 seconds, while the read below is given a limit of 1.
  server.route("/kv_version.txt", {200, "1.26", 3.0});
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_FALSE(_read_server_version(1).has_value());
  EXPECT_EQ(server.requests().size(), 1u) << "the request reached the silent server";
  // Below 2.9 seconds the late answer cannot have arrived yet, so the read must have ended at its
  // own limit.
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), 2.9);
}

// A server that takes the connection and never answers: the check gives up at its limit and says why,
// or at once when the player presses Escape; either way the game starts.
TEST_F(UpdateCheck, AStalledServerIsSaidAndEscapeGivesTheCheckUp) {
  testing_tls::SilentServer silent;
  ASSERT_TRUE(silent.running());
  update_server().server = silent.endpoint();

  UpdateWait how;
  // First without a key press: the wait runs to its limit and is reported as stalled, not
  // cancelled.
  EXPECT_FALSE(_read_server_version(1, &how).has_value());
  EXPECT_TRUE(how.stalled);
  EXPECT_FALSE(how.cancelled);

  // The press is set ahead on the simulated clock so that it falls while the check is waiting, not
  // before it begins.
  sim.tap_at(sim.now() + 300, media::key::Escape);
  // Giving up by key is not an exit: the cancellation is spoken, the usual unreachable line is
  // printed and the game starts.
  EXPECT_EQ(check(kVersion, "en"), -1);
  EXPECT_EQ(spoken().back(), "Update check cancelled.");
  EXPECT_EQ(out.str(),
            "Could not reach the version server. The game will start, but online mode might be a bit cranky.\n");
  EXPECT_TRUE(boxes.empty());
}

TEST_F(UpdateCheck, TheLanguageHintPicksTheTexts) {
  struct Case {
    const char* hint;
    bool polish;
  };
  // English is chosen for "en" in either case, with or without a region. Another language or an
  // empty hint gets Polish.
  const Case cases[] = {{"EN", false}, {"en", false}, {"en-GB", false}, {"pl", true},
                        {"PL", true},  {"de", true},  {"", true}};
  for (const Case& c : cases) EXPECT_EQ(updater_speaks_polish(c.hint), c.polish) << c.hint;

  // A closed port brings out the unreachable line without any server, which is enough to see the
  // hint reach the printed texts.
  update_server().server = {"127.0.0.1", testing_tls::closed_port(), testing_tls::pki().ca};
  check(kVersion, "EN");
  EXPECT_EQ(out.str(),
            "Could not reach the version server. The game will start, but online mode might be a bit cranky.\n");
  out.str("");
  check(kVersion, "de");
  EXPECT_EQ(out.str(),
            "Nie udało się dogadać z serwerem wersji. Gramy dalej, ale sieciówka może być trochę kapryśna.\n");
}

TEST_F(UpdateCheck, ADevelopmentBuildWithAnotherVersionStartsAfterTheNotice) {
  TlsServer server;
  publish(server, "1.30", big_build());
  // The only change from a packaged build: the same mismatch now gives a notice on the error
  // stream, with no box and no download.
  update_seams().packaged = false;
  EXPECT_EQ(check(kVersion, "en"), -1);
  EXPECT_EQ(err.str(),
            "DEV INFO: Your source version differs from the server version.\n"
            "Local: '" +
                kVersion +
                "', server: '1.30'\n"
                "In dev mode the version guard is relaxed, so you can hack and test freely.\n");
  err.str("");
  EXPECT_EQ(check(kVersion, "pl"), -1);
  EXPECT_EQ(err.str(),
            "DEV INFO: Twoja wersja kodu różni się od tej z serwera.\n"
            "Lokalnie: '" +
                kVersion +
                "', na serwerze: '1.30'\n"
                "W trybie developerskim strażnik wersji śpi, więc możesz testować spokojnie.\n");
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(server.requests().size(), 2u);  // the version file twice, never the build
  EXPECT_FALSE(fs::exists(new_file()));
}

TEST_F(UpdateCheck, APackagedBuildThatCannotReplaceItselfStops) {
  TlsServer server;
  publish(server, "1.30", big_build());
  // Without its own path the game does not know which file to replace, so it stops with status 1
  // before asking anything.
  rec.executable.clear();
  EXPECT_EQ(check(), 1);
  EXPECT_EQ(err.str(),
            "Wersja gry jest niezgodna z wersją serwera, a ścieżka EXE nie została wykryta.\n"
            "Zaktualizuj grę ręcznie.\n");

  err.str("");
  rec.executable = exe;
  // The path is known again, so this time it is the system alone that rules out replacing the
  // file.
  rec.windows = false;
  EXPECT_EQ(check(kVersion, "en"), 1);
  EXPECT_EQ(err.str(),
            "Wersja gry jest niezgodna z wersją serwera.\n"
            "Automatyczna aktualizacja jest obecnie wspierana tylko na Windows.\n"
            "Pobierz nową wersję gry ręcznie z serwera.\n");
  EXPECT_TRUE(boxes.empty());
  EXPECT_TRUE(spawns.empty());
}

// Program Files: the new build could never be copied over this one, so the player is told how to make
// that possible and the game starts, at every start, instead of ending.
TEST_F(UpdateCheck, AGameFolderThatCannotBeWrittenTellsThePlayerToMoveItAndStarts) {
  TlsServer server;
  ASSERT_TRUE(server.running());
  publish(server, "1.26", big_build());
  rec.read_only = {game_dir};
  struct Case {
    const char* language;
    const char* title;
    const char* text;
  };
  const Case cases[] = {
      {"pl", "Aktualizacja niemożliwa",
       "Jest nowa wersja, ale Korvel nie może zapisywać w swoim folderze: przenieś cały folder gry do folderu, "
       "który należy do Ciebie (na przykład do Dokumentów), a do tego czasu grasz na obecnej wersji."},
      {"en", "Cannot update",
       "A new version is out, but Korvel cannot write in its own folder: move the whole game folder to a folder "
       "you own (your Documents, for example), and until then you play the version you have."},
  };
  for (const Case& c : cases) {
    // Each round is a fresh start of the game, so the box has to appear again, once per start.
    boxes.clear();
    EXPECT_EQ(check(kVersion, c.language), -1) << "the game starts";
    ASSERT_EQ(boxes.size(), 1u) << "no question: the answer could not be carried out";
    EXPECT_EQ(boxes[0].title, c.title);
    EXPECT_EQ(boxes[0].text, c.text);
    EXPECT_EQ(boxes[0].flags, 262208u);
  }
  EXPECT_TRUE(spawns.empty());
  EXPECT_FALSE(fs::exists(download_dir)) << "nothing downloaded";
  // The folder is found unwritable before any download: each start asks for the version file and
  // nothing else.
  for (const auto& r : server.requests()) EXPECT_EQ(r.path, "/kv_version.txt");
}

TEST_F(UpdateCheck, AnOlderServerVersionAlsoAsksAndNoEndsTheGame) {
  TlsServer server;
  // Any difference from the server counts, not only a higher number, so an older version brings
  // the same question.
  publish(server, "1.24", big_build());
  // Taken in order: No to the question, then OK to the notice that the game will close.
  answers = {os::kIdNo, os::kIdOk};
  EXPECT_EQ(check(kVersion, "en"), 1);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].title, "Korvel \u2013 new update");
  EXPECT_EQ(boxes[0].text, "Yo! A shiny new Korvel is ready!\n\nYour version: " + kVersion +
                               "\nNew version: 1.24\n\n"
                               "Download the update and jump into the newest build?");
  EXPECT_EQ(boxes[0].flags, 262212u);
  EXPECT_EQ(boxes[1].title, "Update required");
  EXPECT_EQ(boxes[1].text, "To play online, you must update to the latest version. The game will now close.");
  EXPECT_EQ(boxes[1].flags, 262208u);
  EXPECT_EQ(out.str(), "");
  // Only the version file was requested, so the build is not fetched before the player agrees.
  EXPECT_EQ(server.requests().size(), 1u);
  EXPECT_FALSE(fs::exists(new_file()));
  // The update-found sound played once, at full volume.
  ASSERT_EQ(sim.plays.size(), 1u);
  EXPECT_EQ(sim.plays[0].path, ROOT + "/Sounds/Music/updatefound.ogg");
  EXPECT_EQ(sim.plays[0].loops, 0);
  EXPECT_EQ(sim.channel(sim.plays[0].channel)->volume, 128);
}

TEST_F(UpdateCheck, YesDownloadsASignedBuildAndHandsOff) {
  TlsServer server;
  ASSERT_TRUE(server.running());
  const std::string build = big_build();
  publish(server, "1.26", build);
  make_download_dir();
  // Left at the very path the download uses. The comparison with the build below shows that none
  // of it survives.
  spit(new_file(), "a stale download from an earlier try");
  // A low volume beforehand, so that the 128 expected later can only have been set by the check.
  sim.music_vol = 20;
  answers = {os::kIdYes};
  // Status 0 means the new build was started to take over; refusals and failures end with 1.
  EXPECT_EQ(check(kVersion, "pl"), 0);

  EXPECT_EQ(slurp(new_file()), build);
  EXPECT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].title, "Korvel \u2013 nowy update");
  EXPECT_EQ(boxes[0].text, "Yo! Mamy świeżą wersję Korvel!\n\nTwoja wersja: " + kVersion +
                               "\nNowa wersja: 1.26\n\n"
                               "Pobrać update i zagrać na najnowszej łatce?");
  EXPECT_EQ(out.str(), "Nowy Korvel czeka na serwerze!\nMasz: '" + kVersion +
                           "'\nNa serwerze: '1.26'\n"
                           "Odpalam turbo\u2013download aktualizacji...\n"
                           "Pobieranie ukończone \u2013 podmieniamy egze i zaraz ruszasz na świeżej wersji!\n");
  std::vector<std::string> paths;
  for (const auto& r : server.requests()) {
    paths.push_back(r.path);
    EXPECT_EQ(r.header("User-Agent"), "Korvel-Updater/1.0");
  }
  // The order matters: the version decides whether there is anything to fetch, and the signature
  // is asked for after the build.
  EXPECT_EQ(paths, (std::vector<std::string>{"/kv_version.txt", "/korvel.exe", "/korvel.exe.sig"}));

  ASSERT_EQ(spawns.size(), 1u);
  // The downloaded build itself is started and given the path of the game it has to replace, while
  // its working folder is the game's own.
  EXPECT_EQ(spawns[0].argv, (std::vector<std::string>{new_file(), "--apply-update", exe}));
  EXPECT_EQ(spawns[0].working_dir, game_dir);
  EXPECT_EQ(spawns[0].creation_flags, 0x08000208u);
  EXPECT_TRUE(spawns[0].null_output);
  EXPECT_FALSE(spawns[0].environment.has_value());
  EXPECT_TRUE(spawns[0].allow_foreground);
  EXPECT_EQ(foreground_calls, 1);
  // Permission to come to the foreground is given before the new process is started.
  EXPECT_EQ(rec.order, (std::vector<std::string>{"foreground", "spawn"}));
  EXPECT_EQ(sleeps, std::vector<int>{500});

  // Found and done once each on a channel, the download music looped on the stream at full volume and
  // stopped when the download ended.
  ASSERT_EQ(sim.plays.size(), 2u);
  EXPECT_EQ(sim.plays[0].path, ROOT + "/Sounds/Music/updatefound.ogg");
  EXPECT_EQ(sim.plays[1].path, ROOT + "/Sounds/Music/done.ogg");
  EXPECT_EQ(sim.music_path, ROOT + "/Sounds/Music/" + kDownloadMusic);
  EXPECT_EQ(sim.music_starts, 1u);
  EXPECT_EQ(sim.music_vol, 128);
  EXPECT_FALSE(sim.music_is_playing);
  // The download is followed aloud; the first quarter goes out at once, the rest in their turn.
  const std::vector<std::string> said = spoken();
  ASSERT_FALSE(said.empty());
  EXPECT_EQ(said.front(), "Pobrano 25 procent");
}

TEST_F(UpdateCheck, AFailedOrUntrustedDownloadLeavesNoFileAndEndsWithUpdateError) {
  TlsServer server;
  ASSERT_TRUE(server.running());
  const std::string build = big_build();
  struct Case {
    const char* what;
    Route exe;
    Route sig;
    std::string key;
  };
  // Only 100000 of the more than 300000 bytes arrive, although the signature offered with them is
  // valid for the whole build.
  Route cut{200, build};
  cut.cut = 100000;
  // The valid signature and key for this build as "1.26". Each case below spoils one thing, so a
  // refusal can be put down to that alone.
  const std::string good_sig = testing_release::sign(testing_release::key(), "1.26", build);
  const std::string good_key = testing_release::key().public_b64;
  const Case cases[] = {
      {"the build is not there", {404, "Not Found"}, {200, good_sig}, good_key},
      {"the build is cut in the middle", cut, {200, good_sig}, good_key},
      {"no signature is published", {200, build}, {404, "Not Found"}, good_key},
      {"signed by another key",
       {200, build},
       {200, testing_release::sign(testing_release::other_key(), "1.26", build)},
       good_key},
      {"signed as another version",
       {200, build},
       {200, testing_release::sign(testing_release::key(), "1.27", build)},
       good_key},
      {"a signature of another build", {200, build + "!"}, {200, good_sig}, good_key},
      {"a signature that is no signature", {200, build}, {200, "1.26"}, good_key},
      {"no key in this build", {200, build}, {200, good_sig}, ""},
  };
  // serve() rather than publish(), because every round sets the build and signature routes itself.
  serve(server);
  server.route("/kv_version.txt", {200, "1.26"});
  for (const Case& c : cases) {
    server.route("/korvel.exe", c.exe);
    server.route("/korvel.exe.sig", c.sig);
    update_server().public_key = c.key;
    make_download_dir();
    // Planted anew each round: finding no file afterwards then means it was removed, not that it
    // was never there. This holds even for the round without a key, where no build is fetched.
    spit(new_file(), "a stale download from an earlier try");
    boxes.clear();
    // Yes to the update, then OK to the error box.
    answers = {os::kIdYes, os::kIdOk};
    out.str("");
    EXPECT_EQ(check(kVersion, "en"), 1) << c.what;
    EXPECT_FALSE(fs::exists(new_file())) << c.what;
    ASSERT_EQ(boxes.size(), 2u) << c.what;
    EXPECT_EQ(boxes[1].title, "Update error") << c.what;
    EXPECT_EQ(boxes[1].text,
              "Oops! Failed to download the new version. The game will not start to avoid messy online version "
              "mixing.")
        << c.what;
    EXPECT_EQ(boxes[1].flags, 262208u);
    EXPECT_EQ(out.str().find("Download done"), std::string::npos) << c.what;
    EXPECT_TRUE(spawns.empty()) << c.what;
    EXPECT_FALSE(sim.music_is_playing) << c.what;
  }
  EXPECT_EQ(slurp(exe), "old build");
  // Without a key nothing was fetched but the version file.
  int exe_requests = 0;
  for (const auto& r : server.requests()) exe_requests += r.path == "/korvel.exe";
  // Eight cases, of which the one without a key never asks for the build.
  EXPECT_EQ(exe_requests, 7);
}

// The build and its signature are good, but the server now offers them as "1.27": the game that would
// install them is told a version they were not released as, so it refuses rather than loop on updates.
TEST_F(UpdateCheck, ACorrectlySignedBuildOfferedUnderAnotherVersionIsRefused) {
  TlsServer server;
  const std::string build = big_build();
  publish(server, "1.26\n", build);
  // Only the version file is replaced. The build and its signature stay as made for "1.26", so the
  // player is offered 1.27 and the refusal comes after the download.
  server.route("/kv_version.txt", {200, "1.27\n"});
  answers = {os::kIdYes, os::kIdOk};
  EXPECT_EQ(check(kVersion, "en"), 1);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_NE(boxes[0].text.find("New version: 1.27"), std::string::npos);
  EXPECT_EQ(boxes[1].title, "Update error");
  EXPECT_FALSE(fs::exists(new_file()));
  EXPECT_TRUE(spawns.empty());
  EXPECT_EQ(slurp(exe), "old build");

  // The same files offered as the version they were signed for are taken.
  server.route("/kv_version.txt", {200, "1.26\n"});
  boxes.clear();
  answers = {os::kIdYes};
  EXPECT_EQ(check(kVersion, "en"), 0);
  EXPECT_EQ(slurp(new_file()), build);
  // Counted over both runs: the refused one started nothing.
  EXPECT_EQ(spawns.size(), 1u);
}

TEST_F(UpdateCheck, WithoutBoxesTheAnswerIsYesAndMessagesGoToTheErrorStream) {
  TlsServer server;
  publish(server, "1.26", big_build());
  // The missing build makes the download fail, so that there is a second message to show.
  server.route("/korvel.exe", {404, "Not Found"});
  answers = {};  // no box can be shown
  // With no answers queued each box returns 0. For the question that counts as yes, which is why
  // the download is tried and fails; for the error it sends the text to the error stream.
  EXPECT_EQ(check(kVersion, "pl"), 1);
  EXPECT_EQ(boxes.size(), 2u);  // both were tried
  EXPECT_EQ(err.str(),
            "Ups! Nie udało się ściągnąć nowej wersji. Gry nie odpalimy, żeby nie mieszać wersji w sieci.\n");
}

TEST_F(UpdateCheck, AClosedMixerOrMissingSoundsLeaveTheSoundsOut) {
  TlsServer server;
  publish(server, "1.26", big_build());
  // One missing file silences that sound only; the update still goes through and the done sound is
  // played.
  fs::remove(ROOT + "/Sounds/Music/updatefound.ogg");
  answers = {os::kIdYes};
  EXPECT_EQ(check(), 0);
  ASSERT_EQ(sim.plays.size(), 1u);  // only the done sound
  EXPECT_EQ(sim.plays[0].path, ROOT + "/Sounds/Music/done.ogg");

  // The event pump runs while the check waits, and its keep-alive reopens a lost mixer as on every
  // screen: here no device is left to open it on.
  sim.mix_close();
  // Neither a listed device nor the default one can be opened, so the mixer stays closed for the
  // whole check.
  sim.devices.clear();
  sim.default_device_fails = true;
  // The first run left its sound and music counts behind; they are cleared so that the zeros below
  // speak for the second run.
  sim.plays.clear();
  sim.music_starts = 0;
  answers = {os::kIdYes};
  // Still 0: the download and the hand-off do not depend on sound.
  EXPECT_EQ(check(), 0);
  EXPECT_TRUE(sim.plays.empty());
  EXPECT_EQ(sim.music_starts, 0u);
}
