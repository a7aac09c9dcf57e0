// One read of a file shared by a helper thread and the calling thread: both see every byte
// once and in order, whatever the piece size and ring length; a consumer that fails, a
// short file and a throwing consumer end the read with false; the call returns only after
// the helper is done, and the helper takes no signals.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <csignal>
#include <stdexcept>
#include <string>
#include <thread>

#include "PackageTestKit.h"
#include "package/PartBuilder.h"
#include "package/PieceRing.h"

namespace {

// What one consumer saw: the bytes in the order given, and whether the offsets followed on.
struct Seen {
  std::string bytes;
  size_t pieces = 0;
  bool inOrder = true;
  bool onCaller = true;  // every call ran on the calling thread
  bool sigintBlocked = false;

  PieceConsumer Consumer(std::thread::id caller, size_t failAt = SIZE_MAX, bool throwInstead = false) {
    return [this, caller, failAt, throwInstead](const uint8_t* data, size_t length, uint64_t offset) {
      inOrder = inOrder && offset == bytes.size();
      onCaller = onCaller && std::this_thread::get_id() == caller;
      sigset_t mask;
      pthread_sigmask(SIG_BLOCK, nullptr, &mask);
      sigintBlocked = sigismember(&mask, SIGINT) == 1;
      bytes.append(reinterpret_cast<const char*>(data), length);
      if (pieces++ == failAt) {
        if (throwInstead) throw std::runtime_error("consumer failed");
        return false;
      }
      return true;
    };
  }
};

class PieceRingTest : public ::testing::Test {
 protected:
  // Writes `size` bytes of a pattern and opens them.
  int Open(size_t size) {
    const std::vector<uint8_t> bytes = GeneratePayload(size, static_cast<uint32_t>(size));
    m_content.assign(bytes.begin(), bytes.end());
    pkg_test::WriteFile(m_dir / "file", m_content);
    m_fd = open((m_dir / "file").c_str(), O_RDONLY | O_CLOEXEC);
    return m_fd;
  }
  void TearDown() override {
    if (m_fd >= 0) close(m_fd);
  }

  pkg_test::TempDir m_dir;
  std::string m_content;
  int m_fd = -1;
  const std::thread::id m_caller = std::this_thread::get_id();
};

TEST_F(PieceRingTest, BothSidesSeeEveryByteOnceInOrder) {
  const struct {
    size_t size, pieceSize, pieces;
  } cases[] = {
      {0, 4096, 4},
      {1, 4096, 4},
      {4095, 4096, 4},
      {4096, 4096, 4},
      {4097, 4096, 4},
      {10 * 4096 + 5, 4096, 2},
      {10 * 4096 + 5, 4096, 1},  // the reader waits for the helper at every piece
      {3 << 20, PieceRingShape{}.pieceSize, PieceRingShape{}.pieces},  // the loader's own shape
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("size " + std::to_string(c.size) + ", pieces " + std::to_string(c.pieceSize) + " x " +
                 std::to_string(c.pieces));
    const int fd = Open(c.size);
    Seen helper, caller;
    ASSERT_TRUE(ReadFileInPieces(fd, c.size, helper.Consumer(m_caller), caller.Consumer(m_caller),
                                 {c.pieceSize, c.pieces}));
    // Everything the helper did is finished and visible once the call returned.
    EXPECT_EQ(helper.bytes, m_content);
    EXPECT_EQ(caller.bytes, m_content);
    EXPECT_TRUE(helper.inOrder && caller.inOrder);
    EXPECT_EQ(helper.pieces, caller.pieces);
    EXPECT_TRUE(caller.onCaller);
    EXPECT_EQ(helper.onCaller, helper.pieces == 0);  // the helper's side runs on its own thread
    close(fd);
    m_fd = -1;
  }
}

TEST_F(PieceRingTest, AFailureOnEitherSideEndsTheReadEarly) {
  constexpr size_t kPiece = 4096, kPieces = 2, kTotal = 40;
  const struct {
    const char* what;
    bool helperFails, throwInstead;
  } cases[] = {
      {"helper returns false", true, false},
      {"helper throws", true, true},
      {"caller returns false", false, false},
      {"caller throws", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const int fd = Open(kPiece * kTotal);
    Seen helper, caller;
    const size_t failAt = 3;
    EXPECT_FALSE(ReadFileInPieces(
        fd, kPiece * kTotal, helper.Consumer(m_caller, c.helperFails ? failAt : SIZE_MAX, c.throwInstead),
        caller.Consumer(m_caller, c.helperFails ? SIZE_MAX : failAt, c.throwInstead), {kPiece, kPieces}));
    // The reader may be a ring ahead of the helper, but not read the whole file.
    EXPECT_LE(caller.pieces, failAt + kPieces + 1);
    EXPECT_LE(helper.pieces, failAt + kPieces + 1);
    close(fd);
    m_fd = -1;
  }
}

TEST_F(PieceRingTest, AFileShorterThanAskedIsNotReadWhole) {
  const int fd = Open(10000);
  Seen helper, caller;
  EXPECT_FALSE(ReadFileInPieces(fd, 20000, helper.Consumer(m_caller), caller.Consumer(m_caller), {4096, 4}));
  // What was handed on is the file as it is, never bytes from beyond its end.
  EXPECT_EQ(caller.bytes, m_content.substr(0, caller.bytes.size()));
  EXPECT_EQ(helper.bytes, m_content.substr(0, helper.bytes.size()));
  EXPECT_LT(caller.bytes.size(), m_content.size());
}

TEST_F(PieceRingTest, SignalsReachTheCallerNotTheHelper) {
  const int fd = Open(3 * 4096);
  Seen helper, caller;
  ASSERT_TRUE(
      ReadFileInPieces(fd, 3 * 4096, helper.Consumer(m_caller), caller.Consumer(m_caller), {4096, 4}));
  EXPECT_TRUE(helper.sigintBlocked);
  EXPECT_FALSE(caller.sigintBlocked);
}

}  // namespace
