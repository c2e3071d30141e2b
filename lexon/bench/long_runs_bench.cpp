// Long runs through every language: one lexon_PhoneticizeUTF8 call per case
// and language name, on one core, through the built liblexon.so over the
// build's fixture folder (bin/resources.dat). The cases:
//   run:<what>      200,000 characters of one character (a digit, a Latin
//                   letter, a letter of the language's own script, ".", "!",
//                   "&", a line break, a space, a right-to-left mark)
//   pattern:<text>  a short pattern repeated to 200,000 characters
//   marks:<script>  200,000 combining marks without a letter (Hebrew, Arabic)
//   pointed-word    one pointed Hebrew word of 200,000 characters
//   prose           1 MiB of ordinary prose in the language's script
//   latin-prose     1 MiB of English prose, for the Hebrew and Mandarin names
//   long-word       one word of a million letters ("a"), under 3 s and a
//                   peak resident size of the process under 400 MB (10^6 bytes)
//   dates:<unit>@N  German only: dotted dates ("1.", "24.12.2023.", each also
//                   with a space after it) repeated to N = 100,000, 200,000
//                   and 400,000 characters; the goal grows with N
//   grown:<text>@N  texts of the number passes' triggers at N = 50,000,
//                   200,000 and 800,000 characters: English grouped numbers
//                   ("1,000,000,…"), Portuguese digit runs and runs of blanks
//                   after a digit, French fraction characters, Hebrew slash
//                   pairs ("00/01/02/…"); the goal grows with N
// A run or pattern should take under 2 s, the prose under 3 s; slower calls
// are flagged "SLOW". Each language runs in a child process pinned to one
// CPU; a call still running after the cap is ended with its child (which the
// next case replaces) and reported as "> cap". Seconds are the child's CPU
// time in the call (the figure that does not depend on the machine's other
// load) and the wall time beside it, then the process's peak resident size
// during the call.
//
//   bench_long_runs [--cap SECONDS] [--cpu N] [--bin DIR] [--resources DIR]
//                   [--lang NAME]... [--case NAME]... [--verbose]
//     --cap        seconds one call may take (default 10)
//     --cpu        the CPU the calls run on (default: the last one allowed)
//     --bin        the folder of liblexon.so (default: the build's bin/)
//     --resources  the resources folder (default: <bin>/resources.dat)
//     --lang, --case  only these language names / case names (repeatable)
//     --verbose    keep the library's log lines (standard error)
#include <dlfcn.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "lexon.h"

namespace {

constexpr size_t kRunCharacters = 200000;
constexpr size_t kProseBytes = 1 << 20;
constexpr double kRunGoalSeconds = 2.0;
constexpr double kProseGoalSeconds = 3.0;
constexpr size_t kLongWordLetters = 1000000;
constexpr double kLongWordGoalSeconds = 3.0;
constexpr long kLongWordGoalPeakMB = 400;
constexpr size_t kGermanDateCharacters[] = {100000, 200000, 400000};

const char* const kLanguages[] = {"de",        "de_ipa", "en_uk",     "en_uk_ipa", "en_us",
                                  "en_us_ipa", "es_us",  "es_us_ipa", "fr_ca_ipa", "fr_fr_ipa",
                                  "he_il",     "he_il_ipa", "pt_br",  "pt_br_ipa", "zh_cn"};

enum class Script { English, Spanish, German, Portuguese, French, Hebrew, Mandarin };

Script scriptOf(const std::string& language) {
  if (language.rfind("es", 0) == 0) return Script::Spanish;
  if (language.rfind("de", 0) == 0) return Script::German;
  if (language.rfind("pt", 0) == 0) return Script::Portuguese;
  if (language.rfind("fr", 0) == 0) return Script::French;
  if (language.rfind("he", 0) == 0) return Script::Hebrew;
  if (language.rfind("zh", 0) == 0) return Script::Mandarin;
  return Script::English;
}

// A letter of the language's own script (for English, a letter of its loan words).
const char* ownLetter(Script script) {
  switch (script) {
    case Script::English: return "\u00E9";     // é
    case Script::Spanish: return "\u00F1";     // ñ
    case Script::German: return "\u00E4";      // ä
    case Script::Portuguese: return "\u00E3";  // ã
    case Script::French: return "\u00E8";      // è
    case Script::Hebrew: return "\u05E9";      // shin
    case Script::Mandarin: return "\u4E2D";    // 中
  }
  return "a";
}

// Ordinary prose: a paragraph of the language, repeated to the wanted size.
const char* proseParagraph(Script script) {
  switch (script) {
    case Script::English:
      return "The committee met on Tuesday, 12 March, to review the plans for the new library. "
             "Mr. Brown said the building would cost about $4.5 million and open in 2026. "
             "Several members asked whether the old reading room could be kept; others wanted more "
             "space for children's books, computers and quiet study. After two hours of discussion, "
             "they agreed to meet again next week.\n";
    case Script::Spanish:
      return "El comité se reunió el martes 12 de marzo para revisar los planes de la nueva biblioteca. "
             "El Sr. García dijo que el edificio costaría unos 4,5 millones de dólares y abriría en 2026. "
             "Varios miembros preguntaron si se podía conservar la antigua sala de lectura; otros querían "
             "más espacio para libros infantiles, ordenadores y estudio en silencio. Tras dos horas de "
             "debate, acordaron volver a reunirse la próxima semana.\n";
    case Script::German:
      return "Der Ausschuss traf sich am Dienstag, dem 12. März, um die Pläne für die neue Bibliothek zu "
             "prüfen. Herr Braun sagte, das Gebäude werde etwa 4,5 Millionen Euro kosten und 2026 öffnen. "
             "Mehrere Mitglieder fragten, ob der alte Lesesaal erhalten bleiben könne; andere wünschten "
             "mehr Platz für Kinderbücher, Computer und ruhiges Lernen. Nach zwei Stunden Diskussion "
             "einigten sie sich darauf, nächste Woche wieder zusammenzukommen.\n";
    case Script::Portuguese:
      return "O comitê se reuniu na terça-feira, 12 de março, para analisar os planos da nova biblioteca. "
             "O Sr. Silva disse que o prédio custaria cerca de 4,5 milhões de reais e abriria em 2026. "
             "Vários membros perguntaram se a antiga sala de leitura poderia ser mantida; outros queriam "
             "mais espaço para livros infantis, computadores e estudo em silêncio. Depois de duas horas "
             "de discussão, concordaram em se reunir novamente na próxima semana.\n";
    case Script::French:
      return "Le comité s'est réuni le mardi 12 mars pour examiner les plans de la nouvelle bibliothèque. "
             "M. Dupont a dit que le bâtiment coûterait environ 4,5 millions d'euros et ouvrirait en 2026. "
             "Plusieurs membres ont demandé si l'ancienne salle de lecture pouvait être conservée ; "
             "d'autres voulaient plus d'espace pour les livres d'enfants, les ordinateurs et l'étude au "
             "calme. Après deux heures de discussion, ils ont convenu de se revoir la semaine prochaine.\n";
    case Script::Hebrew:
      return "\u05D4\u05D5\u05E2\u05D3\u05D4 \u05E0\u05E4\u05D2\u05E9\u05D4 \u05D1\u05D9\u05D5\u05DD "
             "\u05E9\u05DC\u05D9\u05E9\u05D9, 12 \u05D1\u05DE\u05E8\u05E5, \u05DB\u05D3\u05D9 "
             "\u05DC\u05D1\u05D7\u05D5\u05DF \u05D0\u05EA \u05D4\u05EA\u05D5\u05DB\u05E0\u05D9\u05D5\u05EA "
             "\u05DC\u05E1\u05E4\u05E8\u05D9\u05D9\u05D4 \u05D4\u05D7\u05D3\u05E9\u05D4. "
             "\u05DE\u05E8 \u05DB\u05D4\u05DF \u05D0\u05DE\u05E8 \u05E9\u05D4\u05D1\u05E0\u05D9\u05D9\u05DF "
             "\u05D9\u05E2\u05DC\u05D4 \u05DB-4.5 \u05DE\u05D9\u05DC\u05D9\u05D5\u05DF "
             "\u05E9\u05E7\u05DC\u05D9\u05DD \u05D5\u05D9\u05D9\u05E4\u05EA\u05D7 \u05D1-2026. "
             "\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD, \u05EA\u05D5\u05D3\u05D4 "
             "\u05E8\u05D1\u05D4 \u05DC\u05DB\u05D5\u05DC\u05DD!\n";
    case Script::Mandarin:
      return "\u59D4\u5458\u4F1A\u4E8E\u4E09\u6708\u5341\u4E8C\u65E5\u661F\u671F\u4E8C\u5F00\u4F1A\uFF0C"
             "\u5BA1\u67E5\u65B0\u56FE\u4E66\u9986\u7684\u8BA1\u5212\u3002\u738B\u5148\u751F\u8BF4\uFF0C"
             "\u8FD9\u5EA7\u5EFA\u7B51\u5927\u7EA6\u9700\u8981\u56DB\u767E\u4E94\u5341\u4E07\u5143\uFF0C"
             "\u5C06\u5728\u0032\u0030\u0032\u0036\u5E74\u5F00\u653E\u3002\u4F60\u597D\uFF0C\u4E16\u754C"
             "\uFF01\u4ECA\u5929\u6211\u4EEC\u662F\u4E2D\u56FD\u4EBA\u3002\n";
  }
  return "";
}

struct Case {
  std::string name;
  std::string text;
  double goalSeconds;
  long goalPeakMB = 0;  // 0: not checked
};

// unit repeated to `characters` code points (whole units only).
std::string repeated(const std::string& unit, size_t characters) {
  size_t unitCharacters = 0;
  for (unsigned char c : unit)
    if ((c & 0xC0) != 0x80) ++unitCharacters;
  std::string out;
  out.reserve(unit.size() * (characters / unitCharacters + 1));
  for (size_t n = 0; n + unitCharacters <= characters; n += unitCharacters) out += unit;
  return out;
}

constexpr size_t kGrownCharacters[] = {50000, 200000, 800000};

// A text made to a length of about `characters` code points.
struct GrownText {
  const char* name;
  std::string (*make)(size_t characters);
};

// Two-digit numbers joined by slashes: "00/01/02/…/99/00/…".
std::string slashPairs(size_t characters) {
  std::string out;
  char pair[4];
  for (size_t i = 0; out.size() + 3 <= characters; ++i) {
    std::snprintf(pair, sizeof pair, "%02zu", i % 100);
    out += pair;
    out += '/';
  }
  return out;
}

std::vector<GrownText> grownTexts(Script script) {
  switch (script) {
    case Script::English:
      return {{"1+,000xN", [](size_t n) { return "1" + repeated(",000", n - 1); }},
              {"$1+,000xN+.5%", [](size_t n) { return "$1" + repeated(",000", n - 4) + ".5%"; }}};
    case Script::Portuguese:
      return {{"1+spacesxN+\u00BD", [](size_t n) { return "1" + repeated(" ", n - 2) + "\u00BD"; }},
              {"Pagina 1+tabsxN+fim", [](size_t n) { return "P\u00E1gina 1" + repeated("\t", n - 11) + "fim"; }},
              {"1xN", [](size_t n) { return repeated("1", n); }},
              {"1,+5xN", [](size_t n) { return "1," + repeated("5", n - 2); }},
              {"1xN+%", [](size_t n) { return repeated("1", n - 1) + "%"; }}};
    case Script::French:
      return {{"\u00BDxN", [](size_t n) { return repeated("\u00BD", n); }}};
    case Script::Hebrew:
      return {{"00/01/02/...", slashPairs}};
    default:
      return {};
  }
}

std::vector<Case> casesFor(const std::string& language) {
  const Script script = scriptOf(language);
  std::vector<Case> cases;
  const std::pair<const char*, std::string> runs[] = {
      {"digit", "5"}, {"latin-letter", "a"}, {"own-letter", ownLetter(script)},
      {"dot", "."},   {"exclamation", "!"},  {"ampersand", "&"},
      {"line-break", "\n"}, {"space", " "},  {"rtl-mark", "\u200F"},
  };
  for (const auto& [name, unit] : runs)
    cases.push_back({std::string("run:") + name, repeated(unit, kRunCharacters), kRunGoalSeconds});
  const char* const patterns[] = {"A. ", "U.S.A. ", "1. ", "&amp;", "U.S.A.", "1.", "XIV. ", "12:30 ",
                                  "www.a.b ", "a\u200F"};
  for (const char* pattern : patterns)
    cases.push_back({std::string("pattern:") + pattern, repeated(pattern, kRunCharacters), kRunGoalSeconds});
  // Runs of symbols that read as words glued to each other ("+" is "mais" in Portuguese).
  cases.push_back({"run:plus", repeated("+", kRunCharacters), kRunGoalSeconds});
  cases.push_back({"long-word", std::string(kLongWordLetters, 'a'), kLongWordGoalSeconds, kLongWordGoalPeakMB});
  // German dotted dates, with and without spaces, at three lengths: each
  // doubling of the text should no more than about double the time.
  if (script == Script::German) {
    for (const char* unit : {"1.", "24.12.2023.", "1. ", "24.12.2023. "}) {
      for (const size_t characters : kGermanDateCharacters) {
        cases.push_back({std::string("dates:") + unit + "@" + std::to_string(characters), repeated(unit, characters),
                         kRunGoalSeconds * static_cast<double>(characters) / static_cast<double>(kRunCharacters)});
      }
    }
  }
  // Texts of number passes' triggers, each at three lengths (50,000, 200,000
  // and 800,000 characters) in the names that read them: 200,000 should take
  // no more than about four times 50,000.
  for (const GrownText& grown : grownTexts(script)) {
    for (const size_t characters : kGrownCharacters) {
      cases.push_back({std::string("grown:") + grown.name + "@" + std::to_string(characters), grown.make(characters),
                       kRunGoalSeconds * static_cast<double>(characters) / static_cast<double>(kRunCharacters)});
    }
  }
  // Marks with no letter to carry them (Hebrew points, Arabic vowel marks),
  // and one pointed Hebrew word without a blank.
  const std::pair<const char*, const char*> pointed[] = {
      {"marks:hebrew", "\u05B0\u05B4"}, {"marks:arabic", "\u064E\u0650"},
      {"pointed-word", "\u05D1\u05B0\u05BC\u05E8\u05B5\u05D0"}};
  for (const auto& [name, unit] : pointed) cases.push_back({name, repeated(unit, kRunCharacters), kRunGoalSeconds});
  std::string prose;
  const std::string paragraph = proseParagraph(script);
  while (prose.size() + paragraph.size() <= kProseBytes) prose += paragraph;
  cases.push_back({"prose", prose, kProseGoalSeconds});
  // Languages of another script also meet Latin text, which they read their
  // own way (Mandarin through its English engine).
  if (script == Script::Hebrew || script == Script::Mandarin) {
    std::string latin;
    const std::string english = proseParagraph(Script::English);
    while (latin.size() + english.size() <= kProseBytes) latin += english;
    cases.push_back({"latin-prose", latin, kProseGoalSeconds});
  }
  return cases;
}

// A case name as printed: a pattern in quotes (its blanks count), the
// right-to-left mark named.
std::string printable(const std::string& name) {
  std::string out = name;
  for (const std::string prefix : {"pattern:", "dates:"}) {
    if (name.rfind(prefix, 0) != 0) continue;
    const size_t at = name.rfind('@');
    out = prefix + "\"" + name.substr(prefix.size(), (prefix == "dates:" ? at : name.size()) - prefix.size()) + "\"" +
          (prefix == "dates:" ? name.substr(at) : "");
  }
  for (size_t at; (at = out.find("\u200F")) != std::string::npos;) out.replace(at, 3, "<RLM>");
  return out;
}

// Starts the process's peak resident size afresh at its present size;
// false where the kernel does not allow it.
bool resetPeakResident() {
  const int fd = open("/proc/self/clear_refs", O_WRONLY);
  if (fd < 0) return false;
  const bool done = write(fd, "5", 1) == 1;
  close(fd);
  return done;
}

// The process's peak resident size in KiB (VmHWM), or -1.
long peakResidentKiB() {
  FILE* status = std::fopen("/proc/self/status", "r");
  if (!status) return -1;
  char line[256];
  long kib = -1;
  while (std::fgets(line, sizeof line, status))
    if (std::sscanf(line, "VmHWM: %ld kB", &kib) == 1) break;
  std::fclose(status);
  return kib;
}

double seconds(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

struct Options {
  double capSeconds = 10;
  bool verbose = false;
  int cpu = -1;
  std::string bin = std::string(TALVEX_BINARY_DIR) + "/bin";
  std::string resources;
  std::vector<std::string> languages, cases;
};

bool selected(const std::vector<std::string>& wanted, const std::string& name) {
  if (wanted.empty()) return true;
  for (const std::string& w : wanted)
    if (w == name) return true;
  return false;
}

// The child: loads liblexon and the language (untimed), then runs the cases
// from `first` on, one line per case on `out`:
// "<index> <cpu s> <wall s> <err> <output bytes> <peak KiB>" (peak -1: unknown,
// 0 - peak: the peak since the child started, which could not be reset).
[[noreturn]] void runChild(const Options& options, const std::string& language, const std::vector<Case>& cases,
                           size_t first, int out) {
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(options.cpu, &one);
  sched_setaffinity(0, sizeof(one), &one);
  setenv("OMP_NUM_THREADS", "1", 1);
  setenv("MKL_NUM_THREADS", "1", 1);
  alarm(120);  // loading never takes this long
  void* lexon = dlopen((options.bin + "/liblexon.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!lexon) _exit(3);
  // The engines' log lines (some quote the text) would drown the figures.
  if (!options.verbose) {
    const int devNull = open("/dev/null", O_WRONLY);
    if (devNull >= 0) dup2(devNull, STDERR_FILENO);
  }
  auto initializeOptions = reinterpret_cast<decltype(&lexon_InitializeOptions)>(dlsym(lexon, "lexon_InitializeOptions"));
  auto initializeEx = reinterpret_cast<decltype(&lexon_InitializeEx)>(dlsym(lexon, "lexon_InitializeEx"));
  auto enable = reinterpret_cast<decltype(&lexon_EnableLanguage)>(dlsym(lexon, "lexon_EnableLanguage"));
  auto phoneticize = reinterpret_cast<decltype(&lexon_PhoneticizeUTF8)>(dlsym(lexon, "lexon_PhoneticizeUTF8"));
  auto freeString = reinterpret_cast<decltype(&lexon_Free)>(dlsym(lexon, "lexon_Free"));
  if (!initializeOptions || !initializeEx || !enable || !phoneticize || !freeString) _exit(3);
  lexon_InitOptions init{};
  initializeOptions(&init);
  init.dataPath = options.resources.c_str();
  initializeEx(&init);
  enable(language.c_str());
  // A warm-up call loads whatever the engine opens lazily.
  int err = 0;
  freeString(phoneticize("a", language.c_str(), &err));
  if (err == LEXON_ERR_NOT_LOADED) _exit(4);

  const unsigned cap = static_cast<unsigned>(options.capSeconds + 0.999);
  for (size_t k = first; k < cases.size(); ++k) {
    if (!selected(options.cases, cases[k].name)) continue;
    const std::string& text = cases[k].text;
    err = 0;
    const bool peakReset = resetPeakResident();
    alarm(cap);  // the default action of SIGALRM ends this child
    const double cpu0 = seconds(CLOCK_PROCESS_CPUTIME_ID), wall0 = seconds(CLOCK_MONOTONIC);
    char* result = phoneticize(text.c_str(), language.c_str(), &err);
    const double cpu = seconds(CLOCK_PROCESS_CPUTIME_ID) - cpu0, wall = seconds(CLOCK_MONOTONIC) - wall0;
    alarm(0);
    const long peakKiB = peakResidentKiB();
    const size_t outBytes = result ? std::strlen(result) : 0;
    freeString(result);
    char line[128];
    const int n = std::snprintf(line, sizeof line, "%zu %.3f %.3f %d %zu %ld\n", k, cpu, wall, err, outBytes,
                                peakReset || peakKiB < 0 ? peakKiB : -peakKiB);
    if (write(out, line, static_cast<size_t>(n)) != n) _exit(5);
  }
  _exit(0);
}

struct Worst {
  double seconds = 0;
  std::string what;
  int flagged = 0;
};

Worst benchLanguage(const Options& options, const std::string& language) {
  const std::vector<Case> cases = casesFor(language);
  Worst worst;
  // stopped: the call did not finish (what says why), counted as the cap.
  auto report = [&](const Case& c, const std::string& figures, double cpu, const char* stopped, long peakMB = 0) {
    const bool over = stopped != nullptr;
    const bool slow = over || cpu > c.goalSeconds || (c.goalPeakMB > 0 && peakMB > c.goalPeakMB);
    std::printf("%-10s %-30s %s%s\n", language.c_str(), printable(c.name).c_str(), figures.c_str(),
                slow ? "  SLOW" : "");
    std::fflush(stdout);
    if (slow) ++worst.flagged;
    if (over ? options.capSeconds >= worst.seconds : cpu > worst.seconds) {
      worst.seconds = over ? options.capSeconds : cpu;
      worst.what = printable(c.name) + (over ? std::string(" (") + stopped + ")" : "");
    }
  };
  size_t next = 0;
  while (next < cases.size()) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return worst;
    const pid_t child = fork();
    if (child < 0) return worst;
    if (child == 0) {
      close(pipeFds[0]);
      runChild(options, language, cases, next, pipeFds[1]);
    }
    close(pipeFds[1]);
    std::string buffer;
    char chunk[256];
    ssize_t got;
    while ((got = read(pipeFds[0], chunk, sizeof chunk)) > 0) {
      buffer.append(chunk, static_cast<size_t>(got));
      size_t end;
      while ((end = buffer.find('\n')) != std::string::npos) {
        size_t index = 0, bytes = 0;
        double cpu = 0, wall = 0;
        int err = 0;
        long peakKiB = -1;
        if (std::sscanf(buffer.c_str(), "%zu %lf %lf %d %zu %ld", &index, &cpu, &wall, &err, &bytes, &peakKiB) == 6 &&
            index < cases.size()) {
          char figures[160];
          const long peakMB = peakKiB == -1 ? 0 : (peakKiB < 0 ? -peakKiB : peakKiB) * 1024 / 1000000;
          char peak[48] = "peak ?";
          if (peakKiB != -1)
            std::snprintf(peak, sizeof peak, "peak %s%ld MB", peakKiB < 0 ? "(since start) " : "", peakMB);
          std::snprintf(figures, sizeof figures, "%8.3f s cpu %8.3f s wall  %s  err %d  %zu bytes out", cpu, wall,
                        peak, err, bytes);
          report(cases[index], figures, cpu, nullptr, peakMB);
          next = index + 1;
        }
        buffer.erase(0, end + 1);
      }
    }
    close(pipeFds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) break;
    if (WIFEXITED(status) && (WEXITSTATUS(status) == 3 || WEXITSTATUS(status) == 4)) {
      std::printf("%-10s %s\n", language.c_str(),
                  WEXITSTATUS(status) == 3 ? ("liblexon.so not opened from " + options.bin).c_str()
                                           : ("not loaded from " + options.resources).c_str());
      ++worst.flagged;
      break;
    }
    // The case after the last reported one ended the child.
    while (next < cases.size() && !selected(options.cases, cases[next].name)) ++next;
    if (next >= cases.size()) break;
    char figures[128];
    const char* stopped = "crashed";
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM) {
      std::snprintf(figures, sizeof figures, "   > %.0f s (stopped at the cap)", options.capSeconds);
      stopped = "> cap";
    } else if (WIFSIGNALED(status)) {
      std::snprintf(figures, sizeof figures, "   crashed: signal %d (%s)", WTERMSIG(status),
                    strsignal(WTERMSIG(status)));
    } else {
      std::snprintf(figures, sizeof figures, "   child ended with status %d", WEXITSTATUS(status));
    }
    report(cases[next], figures, 0, stopped);
    ++next;
  }
  return worst;
}

int defaultCpu() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof(allowed), &allowed) != 0) return 0;
  for (int cpu = CPU_SETSIZE - 1; cpu >= 0; --cpu)
    if (CPU_ISSET(cpu, &allowed)) return cpu;
  return 0;
}

int usage(const char* program) {
  std::fprintf(stderr,
               "usage: %s [--cap SECONDS] [--cpu N] [--bin DIR] [--resources DIR] [--lang NAME]... "
               "[--case NAME]... [--verbose]\n",
               program);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  options.cpu = defaultCpu();
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--verbose") {
      options.verbose = true;
      continue;
    }
    if (i + 1 >= argc) return usage(argv[0]);
    const std::string value = argv[++i];
    if (arg == "--cap") options.capSeconds = std::atof(value.c_str());
    else if (arg == "--cpu") options.cpu = std::atoi(value.c_str());
    else if (arg == "--bin") options.bin = value;
    else if (arg == "--resources") options.resources = value;
    else if (arg == "--lang") options.languages.push_back(value);
    else if (arg == "--case") options.cases.push_back(value);
    else return usage(argv[0]);
  }
  if (options.capSeconds < 1 || options.cpu < 0 || options.cpu >= CPU_SETSIZE) return usage(argv[0]);
  if (options.resources.empty()) options.resources = options.bin + "/resources.dat";

  std::printf("one call per case on CPU %d, cap %.0f s; goals: runs and patterns of %zu characters < %.0f s, "
              "%zu bytes of prose < %.0f s, a word of %zu letters < %.0f s and peak < %ld MB (CPU time)\n",
              options.cpu, options.capSeconds, kRunCharacters, kRunGoalSeconds, kProseBytes, kProseGoalSeconds,
              kLongWordLetters, kLongWordGoalSeconds, kLongWordGoalPeakMB);
  int flagged = 0;
  std::vector<std::pair<std::string, Worst>> summary;
  for (const char* language : kLanguages) {
    if (!selected(options.languages, language)) continue;
    const Worst worst = benchLanguage(options, language);
    flagged += worst.flagged;
    summary.emplace_back(language, worst);
  }
  std::printf("\nslowest case per language:\n");
  for (const auto& [language, worst] : summary)
    std::printf("%-10s %8.3f s  %-26s %d flagged\n", language.c_str(), worst.seconds, worst.what.c_str(),
                worst.flagged);
  std::printf("%d case(s) over their goal\n", flagged);
  return flagged == 0 ? 0 : 1;
}
