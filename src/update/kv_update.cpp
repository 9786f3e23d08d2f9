/*
 * Compares the running version with the one the server publishes and, on a packaged Windows build,
 * fetches and starts a replacement. ensure_version_or_exit drives it: it reads the server's text,
 * decides whether to play on, ask or end, and passes that same text to the download so the
 * signature is checked against what was offered. The download is buffered to disk, closed and then
 * verified, and only a verified path reaches the hand-off. Spoken progress takes its language from
 * g_updater_polish, which must therefore be set before a download begins.
 */
#include "update/kv_update.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>

#include "audio/mixer.h"
#include "files/assets.h"
#include "io/background.h"
#include "platform/fileio.h"
#include "platform/media.h"
#include "platform/os.h"
#include "platform/places.h"
#include "platform/strings.h"
#include "report/diag.h"
#include "speech/speech.h"
#include "speech/speech_pacer.h"
#include "update/signature.h"

namespace korvel {

namespace fs = std::filesystem;

namespace {

// Used twice, as the body limit of the version request and as the cut in version_from_bytes, so
// both agree on how much of the file counts.
constexpr std::size_t kVersionBytes = 1024;
constexpr std::size_t kDownloadPiece = 65536;
// A ceiling on the reply only; verify_release_file then accepts exactly 64 bytes.
constexpr std::size_t kSignatureMaxBytes = 4096;
constexpr long kMsPerSecond = 1000;
constexpr long kDownloadTimeoutMs = 30000;
constexpr int kExitWaitMs = 500;

// MessageBoxW: MB_YESNO | MB_ICONINFORMATION | MB_TOPMOST, and MB_OK | MB_ICONINFORMATION | MB_TOPMOST.
constexpr unsigned kQuestionFlags = os::kMbYesNo | os::kMbIconInformation | os::kMbTopmost;
// MB_OK is zero, so it has no term here.
constexpr unsigned kInfoFlags = os::kMbIconInformation | os::kMbTopmost;

// 0x1f is trimmed as a blank, yet first_line_end does not break a line at it.
const char* kWhitespace = " \t\n\r\v\f\x1c\x1d\x1e\x1f";

// The lambda takes unsigned char because std::tolower is undefined for negative values, which a
// plain char above 0x7F can give.
std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

fs::path utf8_path(const std::string& s) { return path_of_utf8(s); }
std::string path_text(const fs::path& p) { return utf8_of_path(p); }

// Keeps the well-formed UTF-8 sequences and drops every byte that belongs to none.
std::string drop_undecodable(const std::string& in) {
  // The lead byte fixes the length, then each continuation byte is checked. On a mismatch only one
  // byte is skipped, so the scan resumes inside the broken sequence and can pick up a good
  // character there: 41 E2 82 42 loses E2, then 82 as a stray continuation byte, and yields "AB".
  std::string out;
  const auto* s = reinterpret_cast<const unsigned char*>(in.data());
  const std::size_t n = in.size();
  std::size_t i = 0;
  while (i < n) {
    unsigned char c = s[i];
    // Stays 0 for bytes that cannot start a character: 80 to BF, C0, C1 and F5 upwards match no
    // branch below.
    std::size_t len = 0;
    unsigned lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    if (c < 0x80) {
      len = 1;
    } else if (c >= 0xC2 && c <= 0xDF) {
      len = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      len = 3;
      // E0 followed by less than A0 would be an overlong form of a shorter sequence, and ED
      // followed by more than 9F would encode a UTF-16 surrogate.
      if (c == 0xE0) lo = 0xA0;
      if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4;
      // F0 followed by less than 90 would again be overlong, and F4 followed by more than 8F would
      // pass U+10FFFF, the last code point.
      if (c == 0xF0) lo = 0x90;
      if (c == 0xF4) hi = 0x8F;
    }
    // The length test comes first, so the loop never reads past the end when the text stops in
    // mid-character, as it can after the cut at 1024 bytes.
    bool ok = len > 0 && i + len <= n;
    for (std::size_t k = 1; ok && k < len; ++k) {
      unsigned char d = s[i + k];
      ok = k == 1 ? (d >= lo && d <= hi) : (d >= 0x80 && d <= 0xBF);
    }
    if (ok) {
      out.append(in, i, len);
      i += len;
    } else {
      ++i;
    }
  }
  return out;
}

// Where the first line ends: any line break, the ASCII separators and U+0085, U+2028, U+2029 included.
std::size_t first_line_end(const std::string& s) {
  // Gives the offset of the break itself, or the full size when there is none, so substr(0,
  // result) is the line without its terminator. The size checks precede the look-ahead because a
  // lead byte may be the last one.
  for (std::size_t i = 0; i < s.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == '\n' || c == '\r' || c == '\v' || c == '\f' || c == 0x1c || c == 0x1d || c == 0x1e) return i;
    if (c == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0x85) return i;
    if (c == 0xE2 && i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0x80 &&
        (static_cast<unsigned char>(s[i + 2]) == 0xA8 || static_cast<unsigned char>(s[i + 2]) == 0xA9))
      return i;
  }
  return s.size();
}

void print_line(std::ostream* stream, const std::string& line) {
  if (!stream) return;
  try {
    *stream << line << '\n';
    // Flushed line by line, so the text is out even when the program ends right after it.
    stream->flush();
  } catch (const std::exception& e) {
    diag_absorbed("update: console line", e.what());
  }
}

std::string single_quoted(const std::string& v) { return "'" + v + "'"; }

// ---- notification sounds, on the music stream at full volume ----

std::string music_file(const std::string& name) { return pjoin(pjoin(ROOT, "Sounds", "Music"), name); }

bool exists(const std::string& path) {
  // With the error_code overload a file system error counts as no such file. An empty path, which
  // done_sound returns when it finds nothing, is refused before any lookup.
  std::error_code ec;
  return !path.empty() && fs::is_regular_file(utf8_path(path), ec);
}

// Plays one notification: the music stops, the volume goes to full whatever the settings say, and the
// file plays once or in a loop. A closed mixer or a missing file leaves the sound out.
void play_notification(const std::string& path, bool looped) {
  try {
    if (!mixer_is_open() || !exists(path)) return;
    media::Media& m = media::get();
    std::string err;
    m.music_halt();
    m.music_volume(128);
    if (looped) {
      // The loop has no end of its own; ensure_version_or_exit stops it with stop_music_stream
      // once the download returns.
      if (m.music_load(path, err)) m.music_play_loop(err);
      return;
    }
    // The stream can only loop; a one-off goes out on a free channel at full volume while the stream is
    // silent, which sounds the same to the player.
    media::ChunkId chunk = m.mix_load(path, err);
    if (chunk == media::kNoChunk) return;
    // -1 asks for the first free channel. The volume belongs to the channel, whose number is known
    // only once mix_play has returned it; a negative result means the sound did not start.
    int channel = m.mix_play(-1, chunk, 0);
    if (channel >= 0) m.mix_volume(channel, 128);
  } catch (const std::exception& e) {
    // The file's path is the one step here that can throw (a name that is not UTF-8 on Windows).
    diag_absorbed("update: notification sound", e.what());
  }
}

void stop_music_stream() noexcept {
  if (mixer_is_open()) media::get().music_halt();
}

std::string done_sound(const std::string& exe_dir) {
  // The Music folder wins over the game's own folder, and both spellings are tried because some
  // file systems tell upper from lower case.
  for (const std::string& candidate :
       {music_file("done.ogg"), music_file("Done.ogg"), pjoin(exe_dir, "done.ogg"), pjoin(exe_dir, "Done.ogg")}) {
    if (exists(candidate)) return candidate;
  }
  return {};
}

// Writes the download in pieces of kDownloadPiece bytes, opening the file at the first piece.
class PieceWriter {
 public:
  explicit PieceWriter(std::string path) : path_(std::move(path)) { buffer_.reserve(kDownloadPiece); }

  bool take(const char* data, std::size_t size) {
    // Counted before anything is stored, so the chunk that crosses the limit is refused whole,
    // while a total of exactly kMaxReleaseBytes still passes. verify_release_file applies the same
    // limit to the finished file.
    total_ += size;
    if (total_ > kMaxReleaseBytes) return false;
    while (size > 0) {
      // A chunk may straddle pieces: with 65,530 bytes held and 10 arriving, 6 fill the buffer, it
      // is written and emptied, and the remaining 4 start the next piece.
      std::size_t room = kDownloadPiece - buffer_.size();
      std::size_t n = std::min(room, size);
      buffer_.insert(buffer_.end(), data, data + n);
      data += n;
      size -= n;
      if (buffer_.size() == kDownloadPiece && !flush()) return false;
    }
    return true;
  }

  // Has to be called once the body is complete: up to 65,535 bytes may still sit in buffer_, and
  // nothing else writes them. The result is taken after close(), because the last bytes may reach
  // the disk only then.
  bool finish() {
    if (!flush()) return false;
    if (!open()) return false;  // an empty body still makes a file, for the signature check to refuse
    out_.close();
    return !out_.fail();
  }

 private:
  bool open() {
    // Truncates a leftover of the same name the first time only; later calls find the stream open.
    // A failed write leaves the stream bad, so good() keeps refusing afterwards, even when finish
    // has nothing left to flush.
    if (!out_.is_open()) out_.open(utf8_path(path_), std::ios::binary | std::ios::trunc);
    return out_.is_open() && out_.good();
  }
  bool flush() {
    if (buffer_.empty()) return true;
    if (!open()) return false;
    out_.write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
    buffer_.clear();
    return out_.good();
  }

  std::string path_;
  std::vector<char> buffer_;
  std::size_t total_ = 0;
  std::ofstream out_;
};

https::Request updater_get(const char* path, long timeout_ms) {
  https::Request r;
  r.method = "GET";
  r.path = path;
  r.user_agent = UPDATER_USER_AGENT;
  // One limit serves both waits, for the connection and for silence during the transfer. None is
  // set here on the total time, which depends on the size of the build and the player's line.
  r.connect_timeout_ms = timeout_ms;
  r.idle_timeout_ms = timeout_ms;
  return r;
}

// ---- texts ----

struct Texts {
  // Both tables below fill these fields by position, so a new text needs the same place in all
  // three. Every field is a string, so two swapped entries would compile and simply say the wrong
  // thing.
  const char* unreachable;
  const char* question_title;
  const char* question_line1;
  const char* your_version;
  const char* new_version;
  const char* question_last;
  const char* required_title;
  const char* required_text;
  const char* error_title;
  const char* error_text;
  const char* found1;
  const char* you_have;
  const char* server_has;
  const char* starting;
  const char* done;
  const char* dev1;
  const char* dev_local;
  const char* dev_server;
  const char* dev3;
  const char* move_title;
  const char* move_text;
  const char* progress_before;  // a quarter of the download: before and after the percentage
  const char* progress_after;
  const char* check_stalled;
  const char* check_cancelled;
  const char* download_stalled;
};

constexpr Texts kPolish{
    "Nie udało się dogadać z serwerem wersji. Gramy dalej, ale sieciówka może być trochę kapryśna.",
    "Korvel \u2013 nowy update",
    "Yo! Mamy świeżą wersję Korvel!",
    "Twoja wersja: ",
    "Nowa wersja: ",
    "Pobrać update i zagrać na najnowszej łatce?",
    "Aktualizacja wymagana",
    "Aby zagrać w sieci, wymagana jest aktualizacja do najnowszej wersji. Gra zostanie teraz zamknięta.",
    "Błąd aktualizacji",
    "Ups! Nie udało się ściągnąć nowej wersji. Gry nie odpalimy, żeby nie mieszać wersji w sieci.",
    "Nowy Korvel czeka na serwerze!",
    "Masz: ",
    "Na serwerze: ",
    "Odpalam turbo\u2013download aktualizacji...",
    "Pobieranie ukończone \u2013 podmieniamy egze i zaraz ruszasz na świeżej wersji!",
    "DEV INFO: Twoja wersja kodu różni się od tej z serwera.",
    "Lokalnie: ",
    ", na serwerze: ",
    "W trybie developerskim strażnik wersji śpi, więc możesz testować spokojnie.",
    "Aktualizacja niemożliwa",
    "Jest nowa wersja, ale Korvel nie może zapisywać w swoim folderze: przenieś cały folder gry do folderu, "
    "który należy do Ciebie (na przykład do Dokumentów), a do tego czasu grasz na obecnej wersji.",
    "Pobrano ",
    " procent",
    "Serwer wersji nie odpowiada. Gra startuje bez sprawdzania aktualizacji.",
    "Sprawdzanie aktualizacji przerwane.",
    "Serwer aktualizacji przestał odpowiadać, pobieranie przerwane.",
};

// progress_before is empty in this table because English puts the number first: "25 percent
// downloaded" against "Pobrano 25 procent".
constexpr Texts kEnglish{
    "Could not reach the version server. The game will start, but online mode might be a bit cranky.",
    "Korvel \u2013 new update",
    "Yo! A shiny new Korvel is ready!",
    "Your version: ",
    "New version: ",
    "Download the update and jump into the newest build?",
    "Update required",
    "To play online, you must update to the latest version. The game will now close.",
    "Update error",
    "Oops! Failed to download the new version. The game will not start to avoid messy online version mixing.",
    "New hot Korvel build spotted on the server!",
    "You have: ",
    "Server has: ",
    "Kicking off a turbo download of the update...",
    "Download done \u2013 swapping the EXE, you\u2019ll be back in the new build in a second!",
    "DEV INFO: Your source version differs from the server version.",
    "Local: ",
    ", server: ",
    "In dev mode the version guard is relaxed, so you can hack and test freely.",
    "Cannot update",
    "A new version is out, but Korvel cannot write in its own folder: move the whole game folder to a folder "
    "you own (your Documents, for example), and until then you play the version you have.",
    "",
    " percent downloaded",
    "The version server is not answering. The game starts without checking for updates.",
    "Update check cancelled.",
    "The update server stopped answering, so the download was stopped.",
};

const Texts& texts(bool polish) { return polish ? kPolish : kEnglish; }

// The language of the check under way, for what the download says as it goes.
bool g_updater_polish = true;
// _download_new_exe has no language parameter, so its progress callback asks here at each
// announcement.
bool lang_polish() { return g_updater_polish; }

}  // namespace

void reset_update_state() { g_updater_polish = true; }

bool updater_speaks_polish(const std::string& language) {
  std::string l = lower(language);
  if (l.rfind("pl", 0) == 0) return true;
  if (l.rfind("en", 0) == 0) return false;
  return true;
}

std::string version_from_bytes(const std::string& raw) {
  // The cut comes first, so a character split at byte 1024 is dropped as undecodable. Trimming
  // before the line search skips blank lines at the top, and trimming again removes blanks left
  // before the break: "\r\nv7 \nnotes" becomes "v7 \nnotes", then "v7 ", then "v7".
  std::string text = trim_chars(drop_undecodable(raw.substr(0, kVersionBytes)), kWhitespace);
  return trim_chars(text.substr(0, first_line_end(text)), kWhitespace);
}

std::optional<std::string> _read_server_version(int timeout_s, UpdateWait* how) {
  https::Request r = updater_get(SERVER_VERSION_PATH, static_cast<long>(timeout_s) * kMsPerSecond);
  r.max_body = kVersionBytes;
  PumpedRequest pumped;
  pumped.escape_cancels = true;
  https::Response resp = perform_while_pumping(update_server().server, r, pumped);
  // Filled in before the reply is judged, so a caller that gets no version can still tell a
  // cancelled or stalled wait from a plain failure.
  if (how) *how = {resp.cancelled, resp.stalled};
  if (!resp.answered || resp.status != 200) return std::nullopt;
  std::string version = version_from_bytes(resp.body);
  // A file of blanks or undecodable bytes counts as no answer; otherwise the empty text would
  // differ from the local version and set off an update.
  if (version.empty()) return std::nullopt;
  return version;
}

std::optional<std::string> _download_new_exe(const std::string& target_dir, const std::string& exe_name,
                                             const std::string& version, UpdateWait* how) {
  const UpdateServer& server = update_server();
  // The suffix is added to the whole name, so "korvel.exe" is fetched as "korvel.exe.new".
  const std::string target = path_text(utf8_path(target_dir) / utf8_path(exe_name + ".new"));
  // The common way out for the failures below. absorb_failure keeps a failed removal from
  // replacing the result, which is absent either way.
  auto fail = [&]() -> std::optional<std::string> {
    absorb_failure("update: partial download not removed", [&] { os::remove_file(target); });
    return std::nullopt;
  };
  try {
    // Without a key nothing downloaded can be trusted, so nothing is downloaded.
    if (!decode_release_key(server.public_key)) return fail();

    https::Request get = updater_get(SERVER_EXE_PATH, kDownloadTimeoutMs);
    PieceWriter writer(target);
    // The lambda holds writer by reference, so writer has to outlive the request. take answers
    // false when the size limit is passed or a write fails.
    get.on_body = [&writer](const char* data, std::size_t size) { return writer.take(data, size); };
    PumpedRequest pumped;
    // Quarter 3, for example, is announced as "75 percent downloaded".
    pumped.on_quarter = [&](int quarter) {
      const Texts& t = texts(lang_polish());
      Speak(std::string(t.progress_before) + std::to_string(quarter * 25) + t.progress_after);
    };
    https::Response resp = perform_while_pumping(server.server, get, pumped);
    if (how) *how = {resp.cancelled, resp.stalled};
    if (!resp.answered || resp.status != 200) return fail();
    // The file must be complete and closed before verify_release_file opens it by name and
    // measures it.
    if (!writer.finish()) return fail();

    https::Request sig = updater_get(SERVER_SIGNATURE_PATH, kDownloadTimeoutMs);
    sig.max_body = kSignatureMaxBytes;
    // Sent without a PumpedRequest of its own, so no quarters are announced for the signature.
    https::Response sig_resp = perform_while_pumping(server.server, sig);
    // Overwrites what the first request reported: how describes the last request made.
    if (how) *how = {sig_resp.cancelled, sig_resp.stalled};
    if (!sig_resp.answered || sig_resp.status != 200) return fail();
    if (!verify_release_file(server.public_key, sig_resp.body, version, target)) return fail();
    return target;
  } catch (const std::exception& e) {
    diag_absorbed("update: download", e.what());
    return fail();
  }
}

void _spawn_self_updater(const std::string& exe_path, const std::string& new_exe_path) {
  os::SpawnRequest r;
  // The new build is the program that runs and the old path is its argument. Windows does not let
  // a running executable be overwritten, so the copying is left to a process started from a
  // different file.
  r.argv = {new_exe_path, "--apply-update", exe_path};
  // The installed game's folder, not the folder the download lies in.
  r.working_dir = path_text(utf8_path(exe_path).parent_path());
  r.creation_flags = os::kCreateNoWindow | os::kCreateNewProcessGroup | os::kDetachedProcess;
  r.null_output = true;
  // The hand-off passes the foreground on to the new game (we are gone by the time that starts).
  r.allow_foreground = true;
  absorb_failure("update: hand-off not started", [&] { os::spawn_process(r); });
}

bool _ask_user_for_update_windows(const std::string& local_version, const std::string& server_version, bool polish) {
  const Texts& t = texts(polish);
  const std::string text = std::string(t.question_line1) + "\n\n" + t.your_version + local_version + "\n" +
                           t.new_version + server_version + "\n\n" + t.question_last;
  int answer = 0;
  try {
    // A box that was shown returns a nonzero button id, so 0 is free to mean that none came up,
    // whether the call failed or threw.
    answer = os::message_box(t.question_title, text, kQuestionFlags);
  } catch (const std::exception& e) {
    diag_absorbed("update: question box", e.what());
    answer = 0;
  }
  // No box to ask with: the player gets the update rather than a game that cannot play online.
  if (answer == 0) return true;
  return answer == os::kIdYes;
}

void _show_info_windows(const std::string& title, const std::string& text) {
  int shown = 0;
  try {
    shown = os::message_box(title, text, kInfoFlags);
  } catch (const std::exception& e) {
    diag_absorbed("update: message box", e.what());
    shown = 0;
  }
  if (shown == 0) print_line(update_seams().err, text);
}

bool ensure_version_or_exit(const std::string& version, const std::string& language) {
  const UpdateSeams& seams = update_seams();
  const bool polish = updater_speaks_polish(language);
  const Texts& t = texts(polish);
  // Trimmed with the same set as the server's text, because the two are compared byte for byte.
  const std::string local = trim_chars(version, kWhitespace);

  g_updater_polish = polish;
  UpdateWait check;
  std::optional<std::string> server = _read_server_version(5, &check);
  if (!server) {
    print_line(seams.out, t.unreachable);
    // Only a server that answers the connection and then says nothing is worth a word: without a network
    // the game starts as quietly as ever.
    if (check.cancelled)
      Speak(t.check_cancelled);
    else if (check.stalled)
      Speak(t.check_stalled);
    return true;
  }
  // Any difference counts, not just a newer number: a server that goes back to an older text also
  // sets off the update.
  if (*server == local) return true;

  // An unpackaged build is only told about the difference and starts, so nothing below this point
  // runs for it.
  if (!seams.packaged) {
    print_line(seams.err, t.dev1);
    print_line(seams.err, std::string(t.dev_local) + single_quoted(local) + t.dev_server + single_quoted(*server));
    print_line(seams.err, t.dev3);
    return true;
  }

  const std::string exe = os::executable_path();
  // The path is needed both as the target of the hand-off and to find the game's folder, so
  // without it the program ends before either is derived.
  if (exe.empty()) {
    print_line(seams.err, "Wersja gry jest niezgodna z wersją serwera, a ścieżka EXE nie została wykryta.");
    print_line(seams.err, "Zaktualizuj grę ręcznie.");
    speech_last_words();
    exit_program(1);
  }
  if (!os::is_windows()) {
    print_line(seams.err, "Wersja gry jest niezgodna z wersją serwera.");
    print_line(seams.err, "Automatyczna aktualizacja jest obecnie wspierana tylko na Windows.");
    print_line(seams.err, "Pobierz nową wersję gry ręcznie z serwera.");
    speech_last_words();
    exit_program(1);
  }

  const fs::path exe_path = utf8_path(exe);
  const std::string exe_dir = path_text(exe_path.parent_path());
  // Plays before the folder is tested, so it is heard whether the player then gets the question or
  // the advice to move the game.
  play_notification(music_file("updatefound.ogg"), false);
  // The new build must be copied over this one. Where that cannot be (Program Files, a read-only share)
  // the player learns how to make it possible, and plays on: a game that ended at every start would be
  // worse than an old one.
  if (!os::folder_writable(exe_dir)) {
    _show_info_windows(t.move_title, t.move_text);
    return true;
  }
  if (!_ask_user_for_update_windows(local, *server, polish)) {
    _show_info_windows(t.required_title, t.required_text);
    speech_last_words();
    exit_program(1);
  }
  print_line(seams.out, t.found1);
  print_line(seams.out, std::string(t.you_have) + single_quoted(local));
  print_line(seams.out, std::string(t.server_has) + single_quoted(*server));
  print_line(seams.out, t.starting);

  play_notification(music_file("orange-current-music-orginal-high-quality.wav"), true);
  // The download waits in the player's own folder (%LOCALAPPDATA%\Korvel), never half-written beside the game.
  std::optional<std::string> downloaded;
  const std::string download_dir = places::download_folder();
  std::error_code made;
  fs::create_directories(utf8_path(download_dir), made);
  UpdateWait download;
  // When the folder could not be made the download is not tried. downloaded then stays empty and
  // the failure branch below handles both cases; download keeps its defaults, so no stall is
  // announced.
  if (!made) downloaded = _download_new_exe(download_dir, path_text(exe_path.filename()), *server, &download);
  // Halted before the result is looked at, so the loop ends on failure as well as on success.
  stop_music_stream();
  if (!downloaded) {
    if (download.stalled) Speak(t.download_stalled);
    _show_info_windows(t.error_title, t.error_text);
    speech_last_words();
    exit_program(1);
  }
  print_line(seams.out, t.done);
  // The stream is already silent here, so this sound does not compete with the download loop.
  play_notification(done_sound(exe_dir), false);
  absorb_failure("update: foreground right", [] { os::allow_set_foreground_any(); });
  // The running game comes first and the download second, the reverse of their order on the new
  // process's command line.
  _spawn_self_updater(exe, *downloaded);
  os::sleep_ms(kExitWaitMs);
  exit_program(0);
}

}  // namespace korvel
