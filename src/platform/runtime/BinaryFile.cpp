#include "platform/runtime/BinaryFile.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>

#include "platform/runtime/Error.hpp"

namespace korva::rt {

std::string NormalizePath(const std::string& path) {
  std::string p = path;
  for (auto& c : p)
    if (c == '\\') c = '/';
  return p;
}

bool FileExists(const std::string& path) {
  struct stat st{};
  return !path.empty() && ::stat(NormalizePath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

void BinaryFile::Open(const std::string& path) {
  Close();
  if (path.empty() || path.find('\0') != std::string::npos) Raise(errBadFileName);
  std::string p = NormalizePath(path);
  // Only regular files: opening a named pipe or a device for reading can block for ever. The
  // check comes before the open, and the open does not block, in case the name changes between.
  struct stat named{};
  if (::stat(p.c_str(), &named) == 0 && !S_ISREG(named.st_mode)) Raise(75, "Path/File access error");
  int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) Raise(errFileNotFound);
    Raise(75, "Path/File access error");
  }
  struct stat st{};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    Raise(75, "Path/File access error");
  }
  fd_ = fd;
  size_ = st.st_size;
  pos_ = 0;
}

void BinaryFile::Close() noexcept {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  size_ = 0;
  pos_ = 0;
}

void BinaryFile::ReadBytes(void* dst, size_t n) {
  if (fd_ < 0) Raise(errBadFileName);
  if (n == 0) return;
  auto* out = static_cast<uint8_t*>(dst);
  // Only the part before the end is read; the rest (and whatever a short read leaves) is zeros.
  const size_t avail = pos_ < size_ ? static_cast<size_t>(std::min<uint64_t>(n, uint64_t(size_ - pos_))) : 0;
  size_t got = 0;
  while (got < avail) {
    ssize_t r = ::pread(fd_, out + got, avail - got, pos_ + static_cast<int64_t>(got));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got += static_cast<size_t>(r);
  }
  std::memset(out + got, 0, n - got);
  // The position saturates rather than wrapping for a seek far past the end.
  const auto room = static_cast<uint64_t>(std::numeric_limits<int64_t>::max() - pos_);
  pos_ = n > room ? std::numeric_limits<int64_t>::max() : pos_ + static_cast<int64_t>(n);
}

std::string BinaryFile::ReadString(size_t n) {
  std::string s(n, '\0');
  ReadBytes(s.data(), n);
  return s;
}

std::vector<uint8_t> ReadWholeFile(const std::string& path, size_t limit) {
  BinaryFile f(path);
  if (f.LOF() < 0 || static_cast<uint64_t>(f.LOF()) > limit) Raise(errOutOfMemory);
  std::vector<uint8_t> data;
  try {
    data.resize(static_cast<size_t>(f.LOF()));
  } catch (const std::bad_alloc&) {
    Raise(errOutOfMemory);
  }
  f.ReadBytes(data.data(), data.size());
  return data;
}

}  // namespace korva::rt
