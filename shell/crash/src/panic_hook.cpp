// The native panic hook.
//
// Exception path (std::terminate): runs on the thread that failed, outside signal context, so it may
// allocate. It builds the record through core (cleaned, redacted, capped), appends it, then calls the
// previous terminate handler (by default std::abort).
//
// Signal path (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT). The handler guarantees:
//   - it only calls async-signal-safe functions (clock_gettime, prctl, fstatat, openat, write, close,
//     sigaction, raise) plus backtrace(), whose unwinder is loaded at install time so it does not allocate;
//   - it takes no lock and allocates nothing: the directory is opened at install, the version and platform
//     are escaped at install, and the line is formatted into a static buffer of fixed size;
//   - its work is bounded: at most kMaxFrames frames, a fixed-size line, one append of that line;
//   - at most one record per process: a second fatal signal (or the SIGABRT that follows the exception
//     path) skips recording and goes straight to the previous disposition;
//   - afterwards the previous handler runs, or the default action when there was none, so the process
//     still dies with the same signal.
// It does not guarantee a record when the process state is beyond repair: a stack overflow on a thread
// other than the main one (only the main thread has an alternate signal stack), a corrupted heap that
// breaks the unwinder, or a crash that also broke the directory descriptor. Frames are printed as
// "module+offset" for the program itself and as raw addresses otherwise, with no symbol lookup, since
// dladdr can take the loader's lock.
#include "shell_crash/panic_hook.hpp"

#include <execinfo.h>
#include <fcntl.h>
#include <link.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>

namespace shell::crash {
namespace {

constexpr std::array kFatalSignals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kMaxFrames = 48;
constexpr std::size_t kLineCapacity = 16384;
constexpr std::size_t kAltStackSize = 64 * 1024;

// Everything the signal handler reads is prepared here at install time.
struct HookState {
  int dir_fd = -1;
  std::array<char, 512> version{};  // escaped, NUL-terminated
  std::array<char, 512> platform{};
  std::array<struct sigaction, kFatalSignals.size()> previous{};
  std::uintptr_t program_load = 0;  // offsets are relative to this, as a symbolizer expects
  std::uintptr_t program_start = 0;
  std::uintptr_t program_end = 0;
  std::array<char, 64> program_name{};
  std::terminate_handler previous_terminate = nullptr;
  std::optional<core::CrashDirectory> directory;  // exception path only
  PanicHookConfig config;
};

HookState g_state;
std::atomic<bool> g_recorded{false};
std::once_flag g_installed;
alignas(16) char g_alt_stack[kAltStackSize];
char g_line[kLineCapacity];

// A bounded writer over the static line buffer; text beyond the capacity is dropped, keeping room for the
// line's end mark.
struct LineWriter {
  static constexpr std::size_t kReserve = 4;  // "\t.\n" and slack
  std::size_t length = 0;

  void put(char c) {
    if (length + kReserve < kLineCapacity) g_line[length++] = c;
  }
  void put(const char* text) {
    for (; *text != '\0'; ++text) put(*text);
  }
  // Escapes like core::escape_field and drops controls and non-ASCII bytes, so the field stays valid
  // UTF-8 even when the source (a thread name cut at 15 bytes) is not.
  void put_clean(const char* text, std::size_t max) {
    for (std::size_t i = 0; i < max && text[i] != '\0'; ++i) {
      const auto c = static_cast<unsigned char>(text[i]);
      if (c == '%') {
        put("%25");
      } else if (c >= 0x20 && c < 0x7F) {
        put(static_cast<char>(c));
      } else if (c == '\t') {
        put(' ');
      }
    }
  }
  void put_decimal(std::uint64_t value) {
    char digits[24];
    int n = 0;
    do {
      digits[n++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value != 0);
    while (n > 0) put(digits[--n]);
  }
  void put_hex(std::uintptr_t value) {
    put("0x");
    char digits[24];
    int n = 0;
    do {
      digits[n++] = "0123456789abcdef"[value % 16];
      value /= 16;
    } while (value != 0);
    while (n > 0) put(digits[--n]);
  }
  void end() {
    g_line[length++] = '\t';
    g_line[length++] = '.';
    g_line[length++] = '\n';
  }
};

const char* signal_name(int sig) {
  switch (sig) {
    case SIGSEGV:
      return "SIGSEGV";
    case SIGBUS:
      return "SIGBUS";
    case SIGFPE:
      return "SIGFPE";
    case SIGILL:
      return "SIGILL";
    case SIGABRT:
      return "SIGABRT";
    default:
      return "signal";
  }
}

void write_stderr(const char* text) {
  const std::size_t length = std::strlen(text);
  std::size_t done = 0;
  while (done < length) {
    const ssize_t n = ::write(STDERR_FILENO, text + done, length - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

// Appends the formatted line to panic.spool through the pre-opened directory. Answers 0 or an errno.
int append_line(std::size_t length) {
  if (g_state.dir_fd < 0) return EBADF;
  struct stat info {};
  if (::fstatat(g_state.dir_fd, core::kSpoolFileName.data(), &info, 0) == 0 &&
      static_cast<std::uintmax_t>(info.st_size) > core::kSpoolAppendLimit)
    return 0;  // full until the page takes it
  const int fd =
      ::openat(g_state.dir_fd, core::kSpoolFileName.data(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return errno;
  int result = 0;
  std::size_t done = 0;
  while (done < length) {
    const ssize_t n = ::write(fd, g_line + done, length - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      result = n < 0 ? errno : EIO;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  return result;
}

void record_signal(int sig) {
  LineWriter line;
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  const auto at_ms =
      static_cast<std::uint64_t>(now.tv_sec) * 1000 + static_cast<std::uint64_t>(now.tv_nsec) / 1'000'000;

  char thread_name[17] = {};
  ::prctl(PR_GET_NAME, thread_name, 0, 0, 0);

  line.put("v1\t");
  line.put_decimal(at_ms);
  line.put('\t');
  line.put(g_state.version.data());
  line.put('\t');
  line.put(g_state.platform.data());
  line.put('\t');
  if (thread_name[0] != '\0') {
    line.put_clean(thread_name, 16);
  } else {
    line.put(core::kUnnamedThread.data());
  }
  line.put('\t');
  line.put(core::kUnknownLocation.data());
  line.put("\tfatal signal ");
  line.put(signal_name(sig));
  line.put('\t');

  void* frames[kMaxFrames];
  const int count = ::backtrace(frames, kMaxFrames);
  for (int i = 0; i < count; ++i) {
    if (i > 0) line.put("%0A");
    line.put('#');
    line.put_decimal(static_cast<std::uint64_t>(i));
    line.put(' ');
    const auto address = reinterpret_cast<std::uintptr_t>(frames[i]);
    if (address >= g_state.program_start && address < g_state.program_end) {
      line.put_clean(g_state.program_name.data(), g_state.program_name.size());
      line.put('+');
      line.put_hex(address - g_state.program_load);
    } else {
      line.put_hex(address);
    }
  }
  line.end();

  if (append_line(line.length) != 0)
    write_stderr("[kestrune] could not record a panic report: write failed\n");
}

void on_fatal_signal(int sig, siginfo_t* info, void* context) {
  const int saved_errno = errno;
  if (!g_recorded.exchange(true)) record_signal(sig);

  std::size_t index = 0;
  while (index < kFatalSignals.size() && kFatalSignals[index] != sig) ++index;
  struct sigaction previous {};
  if (index < kFatalSignals.size()) previous = g_state.previous[index];
  const bool has_function = (previous.sa_flags & SA_SIGINFO) != 0
                                ? previous.sa_sigaction != nullptr
                                : (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN);
  if (has_function) {
    // Hand over to the handler that was there before us (a sanitizer or a debugging tool).
    ::sigaction(sig, &previous, nullptr);
    if ((previous.sa_flags & SA_SIGINFO) != 0) {
      previous.sa_sigaction(sig, info, context);
    } else {
      previous.sa_handler(sig);
    }
  }
  // The default action ends the process: for a fault the instruction faults again on return, for a raised
  // signal the pending one is delivered as the handler returns.
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  ::sigaction(sig, &fallback, nullptr);
  if (info == nullptr || info->si_code <= 0) ::raise(sig);
  errno = saved_errno;
}

void on_terminate() {
  if (!g_recorded.exchange(true) && g_state.directory) {
    std::optional<std::string> message;
    std::optional<core::SourcePosition> position;
    if (const std::exception_ptr current = std::current_exception()) {
      try {
        std::rethrow_exception(current);
      } catch (const LocatedError& e) {
        message = e.what();
        position = core::SourcePosition{e.where().file_name(), e.where().line(), e.where().column()};
      } catch (const std::exception& e) {
        message = e.what();
      } catch (const std::string& text) {
        message = text;
      } catch (const char* text) {
        if (text != nullptr) message = text;
      } catch (...) {
      }
    } else {
      message = "std::terminate called without an active exception";
    }

    char thread_name[64] = {};
    const bool named =
        pthread_getname_np(pthread_self(), thread_name, sizeof thread_name) == 0 && thread_name[0] != '\0';

    void* frames[kMaxFrames];
    const int count = ::backtrace(frames, kMaxFrames);
    std::string stack;
    if (char** symbols = ::backtrace_symbols(frames, count)) {
      for (int i = 0; i < count; ++i) stack += (i > 0 ? "\n#" : "#") + std::to_string(i) + " " + symbols[i];
      std::free(symbols);
    }

    core::PanicInfo panic;
    panic.version = g_state.config.version;
    panic.platform = g_state.config.platform;
    if (named) panic.thread_name = std::string_view(thread_name);
    if (message) panic.message = *message;
    panic.position = position;
    panic.stack = stack;
    panic.at_ms = static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                 std::chrono::system_clock::now().time_since_epoch())
                                                 .count());
    const auto home =
        g_state.config.home ? std::optional<std::string_view>(*g_state.config.home) : std::nullopt;
    if (auto appended = g_state.directory->append(core::make_panic_record(panic, home)); !appended)
      write_stderr(("[kestrune] could not record a panic report: " + appended.error() + "\n").c_str());
  }
  if (g_state.previous_terminate != nullptr) g_state.previous_terminate();
  std::abort();
}

// The program's own text range, so frames inside it print as offsets a symbolizer can resolve.
int find_program(dl_phdr_info* info, std::size_t, void*) {
  // The first object reported is the program itself.
  std::uintptr_t low = UINTPTR_MAX, high = 0;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    if (info->dlpi_phdr[i].p_type != PT_LOAD) continue;
    const std::uintptr_t start = info->dlpi_addr + info->dlpi_phdr[i].p_vaddr;
    low = std::min(low, start);
    high = std::max(high, start + info->dlpi_phdr[i].p_memsz);
  }
  g_state.program_load = info->dlpi_addr;
  g_state.program_start = low;
  g_state.program_end = high;
  return 1;
}

void copy_escaped(std::array<char, 512>& target, std::string_view text) {
  const std::string escaped = core::escape_field(
      core::shorten(core::clean_crash_text(text, core::LineBreaks::ToSpace), core::kMaxShortField));
  const std::size_t length = std::min(escaped.size(), target.size() - 1);
  std::memcpy(target.data(), escaped.data(), length);
  target[length] = '\0';
}

}  // namespace

std::expected<void, std::string> install_panic_hook(const PanicHookConfig& config) {
  std::error_code error;
  std::filesystem::create_directories(config.directory, error);
  const int fd = ::open(config.directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(config.directory.string() + ": " + std::strerror(errno));

  std::call_once(g_installed, [] {
    char exe[4096] = {};
    const ssize_t exe_length = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    const std::string_view exe_path(exe, exe_length > 0 ? static_cast<std::size_t>(exe_length) : 0);
    const std::size_t slash = exe_path.rfind('/');
    const std::string name(slash == std::string_view::npos ? exe_path : exe_path.substr(slash + 1));
    std::strncpy(g_state.program_name.data(), name.empty() ? "program" : name.c_str(),
                 g_state.program_name.size() - 1);
    ::dl_iterate_phdr(find_program, nullptr);

    // Load the unwinder now: its first use allocates, which a signal handler must not do.
    void* warm[2];
    (void)::backtrace(warm, 2);

    // A stack overflow on the main thread can only be reported from a separate stack.
    stack_t alt{};
    alt.ss_sp = g_alt_stack;
    alt.ss_size = sizeof g_alt_stack;
    ::sigaltstack(&alt, nullptr);

    struct sigaction action {};
    action.sa_sigaction = on_fatal_signal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < kFatalSignals.size(); ++i)
      ::sigaction(kFatalSignals[i], &action, &g_state.previous[i]);

    g_state.previous_terminate = std::set_terminate(on_terminate);
  });

  const int previous_fd = g_state.dir_fd;
  g_state.config = config;
  g_state.directory.emplace(config.directory);
  copy_escaped(g_state.version, config.version);
  copy_escaped(g_state.platform, config.platform);
  g_state.dir_fd = fd;
  if (previous_fd >= 0) ::close(previous_fd);
  return {};
}

}  // namespace shell::crash
