#pragma once
// Trying the preference store under faults: file helpers, snapshots that prove nothing on disk
// changed, child processes (one that may crash, one that runs as another user, one that holds
// the store open) and a small filesystem that can be filled up.
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>

#include "platform/prefs/pref_store.h"
#include "support/temp_dir.h"

namespace rr::test {

namespace fs = std::filesystem;

inline std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteFile(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

// Bytes that are no store of any kind.
inline std::string Garbage(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + 7) % 251);
  return s;
}

// Everything under a directory: kind, mode, owner, size, modification time and bytes.
struct FileState {
  std::string kind;
  unsigned mode = 0;
  unsigned uid = 0;
  long long mtimeNs = 0;
  std::string bytes;
  bool operator==(const FileState&) const = default;
};
using DirSnapshot = std::map<std::string, FileState>;

inline DirSnapshot Snapshot(const fs::path& dir) {
  DirSnapshot snap;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    struct stat st {};
    if (::lstat(e.path().c_str(), &st) != 0) continue;
    FileState f;
    f.kind = S_ISREG(st.st_mode) ? "file" : S_ISDIR(st.st_mode) ? "dir" : "other";
    f.mode = st.st_mode & 07777;
    f.uid = st.st_uid;
    f.mtimeNs = static_cast<long long>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    if (S_ISREG(st.st_mode)) f.bytes = ReadFile(e.path());
    snap[fs::relative(e.path(), dir).string()] = std::move(f);
  }
  return snap;
}

// What differs between two snapshots, one line per file; empty when nothing does.
inline std::string SnapshotDiff(const DirSnapshot& before, const DirSnapshot& after) {
  std::string out;
  for (const auto& [name, f] : before) {
    const auto it = after.find(name);
    if (it == after.end()) {
      out += name + ": removed\n";
    } else if (!(it->second == f)) {
      out += name + ":";
      if (it->second.bytes != f.bytes) out += " bytes changed";
      if (it->second.mtimeNs != f.mtimeNs) out += " mtime changed";
      if (it->second.mode != f.mode || it->second.uid != f.uid) out += " mode/owner changed";
      if (it->second.kind != f.kind) out += " kind changed";
      out += "\n";
    }
  }
  for (const auto& [name, f] : after) {
    if (!before.count(name)) out += name + ": created\n";
  }
  return out;
}

// Runs `fn` in a child process and returns what it returned, or a text saying how the child
// died (a SIGBUS shows up as a failed comparison rather than a dead test runner). With
// `asOtherUser` the child first becomes user and group 65534 with no supplementary groups.
inline std::string RunInChild(const std::function<std::string()>& fn, bool asOtherUser = false) {
  int fds[2];
  if (::pipe(fds) != 0) return "<pipe failed>";
  const pid_t pid = ::fork();
  if (pid < 0) return "<fork failed>";
  if (pid == 0) {
    ::close(fds[0]);
    if (asOtherUser && (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 ||
                        ::setresuid(65534, 65534, 65534) != 0)) {
      ::_exit(90);
    }
    std::string out;
    try {
      out = fn();
    } catch (...) {
      out = "<exception in the child>";
    }
    const char* p = out.data();
    size_t left = out.size();
    while (left > 0) {
      const ssize_t n = ::write(fds[1], p, left);
      if (n <= 0) ::_exit(91);
      p += n;
      left -= static_cast<size_t>(n);
    }
    ::_exit(0);  // no exit handlers: the parent's, inherited, are not ours to run
  }
  ::close(fds[1]);
  std::string out;
  char buf[4096];
  ssize_t n;
  while ((n = ::read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (WIFSIGNALED(status))
    return "<child killed by signal " + std::to_string(WTERMSIG(status)) + ">";
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return "<child exited with " + std::to_string(WEXITSTATUS(status)) + ">";
  }
  return out;
}

// Read-only cases need a user the files' permissions apply to: as root (which CI is) a child
// switches to another user; anyone else cannot set the files up.
inline bool CanRunAsOtherUser() {
  return ::geteuid() == 0;
}

// Makes everything under `dir` (and `dir`) belong to user and group 65534.
inline void GiveToOtherUser(const fs::path& dir) {
  if (::chown(dir.c_str(), 65534, 65534) != 0) std::abort();
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    if (::lchown(e.path().c_str(), 65534, 65534) != 0) std::abort();
  }
}

// A child process that holds the game's store in `dataDir` open until this object goes.
class StoreHolder {
 public:
  explicit StoreHolder(const std::string& dataDir) {
    int ready[2], release[2];
    if (::pipe(ready) != 0 || ::pipe(release) != 0) std::abort();
    pid_ = ::fork();
    if (pid_ < 0) std::abort();
    if (pid_ == 0) {
      ::close(ready[0]);
      ::close(release[1]);
      {
        PrefStore store = PrefStore::Open(dataDir);
        const char ok = store.IsInMemory() ? 'm' : 'f';
        store.ReadInt("totalCoins");  // holds the store from the first access on
        if (::write(ready[1], &ok, 1) != 1) ::_exit(92);
        char c;
        while (::read(release[0], &c, 1) > 0) {
        }
      }
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    release_ = release[1];
    char c = 0;
    holding_ = ::read(ready[0], &c, 1) == 1 && c == 'f';
    ::close(ready[0]);
  }
  ~StoreHolder() {
    ::close(release_);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  StoreHolder(const StoreHolder&) = delete;
  StoreHolder& operator=(const StoreHolder&) = delete;

  // True when the child has the file store open.
  bool holding() const { return holding_; }

 private:
  pid_t pid_ = -1;
  int release_ = -1;
  bool holding_ = false;
};

// A small filesystem mounted on a fresh directory: ext4 with 1 KiB blocks on a loop device
// where the machine allows it (a page of a mapped file then spans blocks a full disk cannot
// back), else tmpfs with a size limit. Unmounted with the object.
class SmallFilesystem {
 public:
  explicit SmallFilesystem(int kib) : mountPoint_(root_.path() / "mnt") {
    fs::create_directory(mountPoint_);
    const std::string image = (root_.path() / "fs.img").string();
    const std::string mkfs = "mkfs.ext4 -q -F -b 1024 -m 0 -O ^has_journal '" + image + "' " +
                             std::to_string(kib) + " >/dev/null 2>&1";
    const std::string mount =
        "mount -o loop '" + image + "' '" + mountPoint_.string() + "' >/dev/null 2>&1";
    if (std::system(mkfs.c_str()) == 0 && std::system(mount.c_str()) == 0) {
      kind_ = "ext4";
    } else {
      const std::string size = "size=" + std::to_string(kib) + "k";
      if (::mount("tmpfs", mountPoint_.c_str(), "tmpfs", 0, size.c_str()) == 0) {
        kind_ = "tmpfs";
      } else {
        why_ = std::string("cannot mount a small filesystem here (loop ext4 failed, tmpfs: ") +
               std::strerror(errno) + ")";
      }
    }
    if (!kind_.empty()) ::chmod(mountPoint_.c_str(), 0755);
  }
  ~SmallFilesystem() {
    if (!kind_.empty()) ::umount2(mountPoint_.c_str(), MNT_DETACH);
  }
  SmallFilesystem(const SmallFilesystem&) = delete;
  SmallFilesystem& operator=(const SmallFilesystem&) = delete;

  bool mounted() const { return !kind_.empty(); }
  const std::string& why() const { return why_; }
  const std::string& kind() const { return kind_; }
  const fs::path& path() const { return mountPoint_; }

  // Writes a file until not one more byte fits.
  void Fill() {
    const int fd = ::open((mountPoint_ / "filler").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd < 0) std::abort();
    const std::string chunk(64 * 1024, 'f');
    for (size_t n = chunk.size(); n > 0; n /= 2) {
      while (::write(fd, chunk.data(), n) == static_cast<ssize_t>(n)) {
      }
    }
    ::fsync(fd);
    ::close(fd);
  }
  void Unfill() { fs::remove(mountPoint_ / "filler"); }

 private:
  TempDir root_;
  fs::path mountPoint_;
  std::string kind_, why_;
};

}  // namespace rr::test
