#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#pragma GCC visibility push(default)
namespace korva::rt {

/// A file opened for binary read (Open ... For Binary Access Read). Never creates a file.
/// Positions are 1-based as in the run time; reads past the end give zero bytes.
class BinaryFile {
 public:
  BinaryFile() = default;
  /// Opens path; raises as Open.
  explicit BinaryFile(const std::string& path) { Open(path); }
  ~BinaryFile() { Close(); }
  BinaryFile(const BinaryFile&) = delete;
  BinaryFile& operator=(const BinaryFile&) = delete;

  /// Raises 52 for an empty name, 53 for a missing file, 75 when it cannot be read or is not a
  /// regular file (never waits on a pipe or a device).
  void Open(const std::string& path);
  /// Closes the file (no effect when closed).
  void Close() noexcept;
  /// Whether a file is open.
  bool IsOpen() const noexcept { return fd_ >= 0; }
  /// The file's length in bytes.
  int64_t LOF() const noexcept { return size_; }
  /// The next 1-based position (Seek of the run time).
  int64_t Position() const noexcept { return pos_ + 1; }  // next 1-based position
  /// Moves to 1-based position pos1 (below 1 means 1).
  void Seek(int64_t pos1) noexcept { pos_ = pos1 < 1 ? 0 : pos1 - 1; }
  /// Whether the position is at or past the end.
  bool EndOfFile() const noexcept { return pos_ >= size_; }

  /// Reads n bytes at the current position; bytes past the end read as 0.
  void ReadBytes(void* dst, size_t n);
  /// Reads n bytes at 1-based position pos1.
  void ReadBytesAt(int64_t pos1, void* dst, size_t n) {
    Seek(pos1);
    ReadBytes(dst, n);
  }
  template <class T>
  /// Reads a T at the current position (Get of the run time).
  T Read() {
    static_assert(std::is_trivially_copyable_v<T>);
    T v;
    ReadBytes(&v, sizeof v);
    return v;
  }
  template <class T>
  /// Reads a T at 1-based position pos1.
  T ReadAt(int64_t pos1) {
    Seek(pos1);
    return Read<T>();
  }
  /// Fixed-length string: one character per byte, NULs kept.
  std::string ReadString(size_t n);

 private:
  int fd_ = -1;
  int64_t size_ = 0;
  int64_t pos_ = 0;
};

/// Reads a whole file (read-only). Raises as BinaryFile::Open; limit guards memory.
std::vector<uint8_t> ReadWholeFile(const std::string& path, size_t limit = size_t(1) << 31);

/// The run time's path form: '\' is a separator too.
std::string NormalizePath(const std::string& path);
/// Whether path names an existing regular file.
bool FileExists(const std::string& path);

}  // namespace korva::rt
#pragma GCC visibility pop
