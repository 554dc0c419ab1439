/*
 * Checks the runtime layer that stands in for clock, message boxes, event pump, binary files,
 * object references and run-time errors. Tests that use Env() script or change its state, call
 * free functions such as Timer or MsgBox, then read back what Env() returned or recorded. That
 * state outlives a single test, so each of them calls Reset first. The file tests read a small
 * file that their fixture writes anew each time, while the last two tests follow reference counts
 * and the path of a thrown Error.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>

#include "platform/runtime/BinaryFile.hpp"
#include "platform/runtime/Environment.hpp"
#include "platform/runtime/Error.hpp"
#include "platform/runtime/Object.hpp"

using namespace korva::rt;

namespace {

// Turns a thrown Error into its number so that it can be compared inline; 0 means that f finished.
// Exceptions of other types are not caught here and reach the test framework.
int ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const Error& e) {
    return e.Number();
  }
  return 0;
}

TEST(Clock, ScriptedAndAdvancedReadings) {
  Env().Reset();
  EXPECT_EQ(TickCount(), 0);  // the tick counts from the environment's start
  Env().ScriptTicks({10, 20});
  EXPECT_EQ(TickCount(), 10);
  EXPECT_EQ(TickCount(), 20);
  EXPECT_EQ(TickCount(), 20);  // script used up: the clock stays where it is
  Env().ScriptTimer({100.4f, 165.3f});
  EXPECT_EQ(Timer(), 100.4f);
  EXPECT_EQ(Timer(), 165.3f);
  // SetTimer leaves the tick alone, while Advance moves both clocks by milliseconds. 86399.5 + 1 s
  // is 86400.5, less a day of 86400 s gives 0.5, and the tick goes from 20 to 1020. Going back 2 s
  // gives -1.5, which becomes 86398.5, and the tick may turn negative.
  Env().SetTimer(86399.5f);
  Env().Advance(1000);
  EXPECT_EQ(Timer(), 0.5f);  // wraps to 0 at midnight
  EXPECT_EQ(TickCount(), 1020);
  Env().Advance(-2000);
  EXPECT_EQ(Timer(), 86398.5f);  // and back over midnight
  EXPECT_EQ(TickCount(), -980);
  Env().SetTick(INT32_MAX);
  Env().Advance(1);
  EXPECT_EQ(TickCount(), INT32_MIN);  // the 32-bit tick wraps
}

TEST(Clock, RealClockReadsSecondsSinceMidnight) {
  Env().Reset();
  Env().UseRealClock(true);
  // Real readings cannot be predicted, so only their range and order are checked, after the
  // environment has been reset.
  const float t = Timer();
  const int32_t a = TickCount();
  const int32_t b = TickCount();
  Env().Reset();
  EXPECT_GE(t, 0.0f);
  EXPECT_LT(t, 86400.0f);
  EXPECT_GE(b - a, 0);
}

TEST(SystemTime, RequestsAreRecordedNeverApplied) {
  Env().Reset();
  SystemTime t;
  t.wYear = 2002;
  t.wMonth = 2;
  t.wDay = 1;
  EXPECT_EQ(Env().RequestSystemTime(t), 0);  // refused, as without the privilege
  Env().SetSystemTimeResult(1);
  EXPECT_EQ(Env().RequestSystemTime(t), 1);
  // Stops the test on a wrong size, because the next lines index into the list.
  ASSERT_EQ(Env().SystemTimeRequests().size(), 2u);
  EXPECT_EQ(Env().SystemTimeRequests()[0].wYear, 2002);
  EXPECT_EQ(Env().SystemTimeRequests()[0].wHour, 0);
}

TEST(MessageBoxes, RecordedPrintedAndAnsweredOk) {
  Env().Reset();
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(MsgBox("Sorry, can't load that pcx file!"), 1);
  EXPECT_EQ(MsgBox("The PCX that was passed didn't have a 256 colour palette! Can't read it!", 48), 1);
  const std::string printed = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(printed.find("Sorry, can't load that pcx file!"), std::string::npos);
  ASSERT_EQ(Env().Messages().size(), 2u);
  EXPECT_EQ(Env().Messages()[0].text, "Sorry, can't load that pcx file!");
  EXPECT_EQ(Env().Messages()[0].style, 0);
  EXPECT_EQ(Env().Messages()[0].title, kDefaultTitle);
  EXPECT_EQ(Env().Messages()[1].style, 48);
  // A presenter may answer in the user's place; the box is still recorded.
  Env().printMessages = false;
  // Style 0 would get 1 here, so the answer 2 below shows that the presenter received the style
  // passed to MsgBox.
  Env().messagePresenter = [](const MessageBoxRecord& r) { return r.style == 0 ? 1 : 2; };
  EXPECT_EQ(MsgBox("x", 1, "Title"), 2);
  EXPECT_EQ(Env().Messages().back().title, "Title");
  Env().ClearMessages();
  EXPECT_TRUE(Env().Messages().empty());
}

TEST(MessagePump, DoEventsCountsAndRunsTheHook) {
  Env().Reset();
  int pumps = 0;
  DoEvents();  // no hook: only counted
  Env().doEventsHook = [&] {
    ++pumps;
    // The condition limits the nesting to one level; without it the hook would call itself
    // endlessly. The count ends at 3: one call without a hook, one outer and one nested.
    if (pumps == 1) DoEvents();  // host code may pump again from inside
  };
  DoEvents();
  EXPECT_EQ(pumps, 2);
  EXPECT_EQ(Env().doEventsCount, 3);
}

// Gives each test its own copy of a nine-byte file. The process id in the folder name keeps test
// processes running at the same time apart.
class BinaryRead : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = ::testing::TempDir() + "korva_bin_" + std::to_string(::getpid());
    ::mkdir(dir_.c_str(), 0700);
    path_ = dir_ + "/data.bin";
    std::ofstream f(path_, std::ios::binary);
    // At one-based positions, 4 to 7 hold 00 00 C0 3F, which is 0x3FC00000 in little-endian order,
    // the Single 1.5. The letters sit at 8 and 9, the last two bytes.
    const unsigned char bytes[] = {0x01, 0x02, 0x03, 0x00, 0x00, 0xC0, 0x3F, 'A', 'B'};
    f.write(reinterpret_cast<const char*>(bytes), sizeof bytes);
  }
  void TearDown() override {
    // The file has to go first, since rmdir removes only an empty folder.
    std::remove(path_.c_str());
    ::rmdir(dir_.c_str());
  }
  std::string dir_, path_;
};

TEST_F(BinaryRead, OneBasedPositionsAndSequentialReads) {
  BinaryFile f(path_);
  EXPECT_TRUE(f.IsOpen());
  EXPECT_EQ(f.LOF(), 9);
  EXPECT_EQ(f.Position(), 1);
  EXPECT_EQ(f.ReadAt<uint8_t>(1), 0x01);
  EXPECT_EQ(f.ReadAt<int16_t>(1), 0x0201);  // little-endian
  EXPECT_EQ(f.Position(), 3);
  EXPECT_EQ(f.Read<uint8_t>(), 0x03);  // sequential: continues after the last read
  // An explicit position also moves the sequential one: four bytes from 4 leave it at 8, where
  // ReadString takes the last two.
  EXPECT_EQ(f.ReadAt<float>(4), 1.5f);
  EXPECT_EQ(f.ReadString(2), "AB");
  EXPECT_TRUE(f.EndOfFile());
}

TEST_F(BinaryRead, ZerosPastTheEnd) {
  BinaryFile f(path_);
  EXPECT_EQ(f.ReadAt<int32_t>(8), 0x4241);  // "AB" then zeros
  EXPECT_EQ(f.ReadAt<uint8_t>(100), 0);
  f.Seek(8);
  const std::string text = f.ReadString(5);  // one character per byte, NULs kept
  EXPECT_EQ(text, std::string("AB\0\0\0", 5));
  // Filled with nonzero values so that the zeros checked below must have been written by the read.
  unsigned char buf[4] = {9, 9, 9, 9};
  f.ReadBytesAt(1000000, buf, sizeof buf);
  EXPECT_EQ(buf[0] | buf[1] | buf[2] | buf[3], 0);
}

TEST_F(BinaryRead, BackslashIsASeparator) {
  std::string dos = path_;
  // Only the last separator is swapped, so the path mixes both kinds.
  dos[dos.rfind('/')] = '\\';
  EXPECT_EQ(NormalizePath("a\\b\\c.mdl"), "a/b/c.mdl");
  EXPECT_TRUE(FileExists(dos));
  BinaryFile f(dos);
  EXPECT_EQ(f.LOF(), 9);
  EXPECT_EQ(ReadWholeFile(dos).size(), 9u);
}

TEST_F(BinaryRead, ErrorsAndReadOnlyOpens) {
  const std::string missing = dir_ + "/missing.dat";
  EXPECT_EQ(ErrorOf([&] { BinaryFile g(missing); }), 53);
  EXPECT_EQ(ErrorOf([&] { BinaryFile g(dir_ + "/no/such/dir.dat"); }), 53);
  EXPECT_FALSE(FileExists(missing));  // a read never creates the file
  EXPECT_EQ(ErrorOf([&] { BinaryFile g(""); }), 52);
  // The explicit length keeps the embedded NUL; built from the literal alone, the string would end
  // after "a".
  EXPECT_EQ(ErrorOf([&] { BinaryFile g(std::string("a\0b", 3)); }), 52);
  EXPECT_EQ(ErrorOf([&] { (void)ReadWholeFile(missing); }), 53);
  EXPECT_NE(ErrorOf([&] { BinaryFile g(dir_); }), 0);  // a folder is no file
  BinaryFile closed;
  EXPECT_EQ(ErrorOf([&] { (void)closed.Read<int32_t>(); }), 52);
  BinaryFile f(path_);
  f.Close();
  EXPECT_FALSE(f.IsOpen());
  EXPECT_EQ(ErrorOf([&] { (void)f.Read<uint8_t>(); }), 52);
  struct stat st{};
  ASSERT_EQ(::stat(path_.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 9);  // untouched by the reads
}

// Counts its living instances through a caller's integer, which must outlive every Probe because
// the destructor writes to it.
struct Probe : Object {
  explicit Probe(int* alive) : alive_(alive) { ++*alive_; }
  ~Probe() override { --*alive_; }
  int Value() const { return 42; }
  int* alive_;
};
struct Other : Object {};

TEST(Objects, ReferenceCountingAndNothing) {
  int alive = 0;
  {
    Ref<Probe> a = New<Probe>(&alive);
    EXPECT_EQ(alive, 1);
    EXPECT_EQ(a->RefCount(), 1);
    Ref<Probe> b = a;
    EXPECT_EQ(a->RefCount(), 2);
    EXPECT_TRUE(a == b);
    Ref<Object> base = a;  // Set between interfaces
    EXPECT_EQ(a->RefCount(), 3);
    EXPECT_EQ(Cast<Probe>(base)->Value(), 42);
    EXPECT_TRUE(Cast<Other>(base).IsNothing());
    // Assigning nullptr and assigning Nothing each give up one reference, taking the count from 3
    // back to 1.
    b = nullptr;
    base = Nothing;
    EXPECT_EQ(a->RefCount(), 1);
  }
  EXPECT_EQ(alive, 0);  // released with the last reference

  Ref<Probe> none;
  EXPECT_TRUE(none.IsNothing());
  EXPECT_TRUE(none == nullptr);
  // Both operators check for an empty reference and raise 91 before the member is reached.
  EXPECT_EQ(ErrorOf([&] { (void)none->Value(); }), 91);
  EXPECT_EQ(ErrorOf([&] { (void)(*none).Value(); }), 91);
  EXPECT_TRUE(Cast<Probe>(Ref<Object>()).IsNothing());
}

TEST(Errors, NumbersTextsAndSkipMode) {
  try {
    Raise(errSubscript);
    // Reached only if Raise returns, so a missing throw fails the test instead of passing
    // unnoticed.
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(e.Number(), 9);
    EXPECT_EQ(e.Description(), "Subscript out of range");
    EXPECT_FALSE(e.IsPlatform());
  }
  try {
    RaisePlatform(static_cast<int32_t>(0x887601C2u));
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(e.Number(), static_cast<int32_t>(0x887601C2u));  // reaches the host unchanged
    EXPECT_EQ(e.HResult(), static_cast<int32_t>(0x887601C2u));
    EXPECT_TRUE(e.IsPlatform());
  }
  for (int n : {5, 6, 7, 9, 11, 13, 52, 53, 62, 91, 380, 424})
    EXPECT_EQ(ErrorText(n).find("Automation error"), std::string::npos) << n;

  // Skip mode: the failing statement is passed over, the next one runs, the error stays readable.
  Err() = {};
  // Raise leaves the first lambda before target becomes 2, so the second adds 10 to 1. A result of
  // 12 would mean that the statement after the error had run.
  int target = 1;
  EXPECT_FALSE(Try([&] {
    Raise(errOverflow);
    target = 2;
  }));
  EXPECT_TRUE(Try([&] { target += 10; }));
  EXPECT_EQ(target, 11);
  EXPECT_EQ(Err().number, 6);
  EXPECT_EQ(Err().description, "Overflow");
  // Nothing but run-time errors is swallowed.
  EXPECT_THROW(Try([] { throw std::logic_error("bug"); }), std::logic_error);
}

}  // namespace
