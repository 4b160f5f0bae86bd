// One running instance per user on Linux: an exclusive lock decides who runs, and a Unix socket beside it
// carries later starts' arguments to the running instance. Both live in a private per-user folder.
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <utility>

#include "shell/blocking_call.hpp"
#include "shell/platform/main_loop.hpp"
#include "shell/platform/single_instance.hpp"

namespace shell::platform {
namespace {

constexpr std::size_t kMaxHandOverBytes = 64 * 1024;
constexpr auto kConnectRetryFor = std::chrono::seconds(2);

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

// A folder only we can enter: owned by us, a real directory (not a link), mode 0700.
bool is_private_dir(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
         (st.st_mode & 0777) == 0700;
}

std::expected<std::string, std::string> instance_dir() {
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime == '/') {
    if (is_private_dir(runtime)) return std::string(runtime);
  }
  const std::string fallback = "/tmp/brindlow-" + std::to_string(::getuid());
  if (::mkdir(fallback.c_str(), 0700) != 0 && errno != EEXIST)
    return std::unexpected("cannot create " + fallback + ": " + std::strerror(errno));
  if (!is_private_dir(fallback)) return std::unexpected(fallback + " is not a private folder of this user");
  return fallback;
}

std::expected<sockaddr_un, std::string> socket_address(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof(address.sun_path)) return std::unexpected("socket path too long: " + path);
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return address;
}

bool peer_is_us(int fd) {
  ucred cred{};
  socklen_t len = sizeof(cred);
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == ::getuid();
}

bool write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Arguments travel NUL-terminated, one after another; the sender closes its side when done.
std::string encode(const Arguments& arguments) {
  std::string out;
  for (const auto& argument : arguments) out.append(argument).push_back('\0');
  return out;
}

Arguments decode(const std::string& bytes) {
  Arguments out;
  std::size_t start = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\0') {
      out.emplace_back(bytes.substr(start, i - start));
      start = i + 1;
    }
  }
  return out;
}

void serve_one(Fd client, const std::function<void(Arguments)>& on_arguments) {
  if (!peer_is_us(client.get())) return;
  timeval timeout{2, 0};
  ::setsockopt(client.get(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
  std::string bytes;
  char buffer[4096];
  while (bytes.size() <= kMaxHandOverBytes) {
    const ssize_t n = ::recv(client.get(), buffer, sizeof(buffer), 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return;
    if (n == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  if (bytes.size() > kMaxHandOverBytes) return;
  write_all(client.get(), "ok\n", 3);
  post_to_main_loop(
      [on_arguments, arguments = decode(bytes)]() mutable { on_arguments(std::move(arguments)); });
}

class SocketInstanceOwner final : public InstanceOwner {
 public:
  SocketInstanceOwner(Fd lock, std::string socket_path)
      : lock_(std::move(lock)), socket_path_(std::move(socket_path)) {}
  ~SocketInstanceOwner() override {
    // The listener thread keeps its descriptor; removing the path is enough for later starts to take over.
    ::unlink(socket_path_.c_str());
  }

 private:
  Fd lock_;
  std::string socket_path_;
};

// One attempt: connect, send, and wait for the running instance's "ok".
bool try_hand_over(const sockaddr_un& address, const Arguments& arguments) {
  Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (fd.get() < 0) return false;
  if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) return false;
  if (!peer_is_us(fd.get())) return false;
  const auto bytes = encode(arguments);
  if (!write_all(fd.get(), bytes.data(), bytes.size())) return false;
  ::shutdown(fd.get(), SHUT_WR);
  timeval timeout{5, 0};
  ::setsockopt(fd.get(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
  char answer[8];
  return ::recv(fd.get(), answer, sizeof(answer), 0) > 0;
}

bool hand_over(const sockaddr_un& address, const Arguments& arguments) {
  // The running instance may still be starting up and not listening yet, or be briefly out of descriptors.
  const auto give_up = std::chrono::steady_clock::now() + kConnectRetryFor;
  while (!try_hand_over(address, arguments)) {
    if (std::chrono::steady_clock::now() >= give_up) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

// Errors of accept that pass: the listener must outlive them, or every later start would find nobody.
bool accept_error_is_transient(int error) {
  switch (error) {
    case EINTR:
    case ECONNABORTED:
    case EPROTO:
    case EPERM:
    case EMFILE:
    case ENFILE:
    case ENOBUFS:
    case ENOMEM:
      return true;
    default:
      return false;
  }
}

}  // namespace

std::expected<InstanceClaim, std::string> claim_instance(const Arguments& own_arguments,
                                                         std::function<void(Arguments)> on_arguments) {
  auto dir = instance_dir();
  if (!dir) return std::unexpected(dir.error());
  const std::string lock_path = *dir + "/kestrune.lock";
  const std::string socket_path = *dir + "/kestrune.sock";
  auto address = socket_address(socket_path);
  if (!address) return std::unexpected(address.error());

  Fd lock(::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (lock.get() < 0) return std::unexpected("cannot open " + lock_path + ": " + std::strerror(errno));
  if (::flock(lock.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK)
      return std::unexpected("cannot lock " + lock_path + ": " + std::strerror(errno));
    // Another process owns the instance: whatever happens now, this one never becomes a second one.
    if (!hand_over(*address, own_arguments)) return InstanceClaim{nullptr, false, true};
    return InstanceClaim{nullptr, true, false};
  }

  // We hold the lock, so a socket file left behind is stale (its owner died without removing it).
  ::unlink(socket_path.c_str());
  Fd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (listener.get() < 0)
    return std::unexpected(std::string("cannot create socket: ") + std::strerror(errno));
  const mode_t previous = ::umask(077);
  const int bound = ::bind(listener.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof(*address));
  ::umask(previous);
  if (bound != 0 || ::listen(listener.get(), 8) != 0)
    return std::unexpected("cannot listen on " + socket_path + ": " + std::strerror(errno));

  const int listen_fd = listener.release();
  std::thread([listen_fd, on_arguments = std::move(on_arguments)] {
    name_current_thread("instance-listen");
    while (true) {
      const int client = ::accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) {
        const int error = errno;
        if (!accept_error_is_transient(error)) return;
        // Out of descriptors or memory: give the process a moment to release some instead of spinning.
        if (error != EINTR && error != ECONNABORTED)
          std::this_thread::sleep_for(std::chrono::milliseconds(100));
        continue;
      }
      serve_one(Fd(client), on_arguments);
    }
  }).detach();
  return InstanceClaim{std::make_unique<SocketInstanceOwner>(std::move(lock), socket_path), false, false};
}

}  // namespace shell::platform
