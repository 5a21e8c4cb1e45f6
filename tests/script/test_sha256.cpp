// SHA-256 against the standard's examples, fed whole and in pieces.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "script/Script.h"
#include "script/Sha256Blocks.h"

namespace {

// Checks digests of whole texts against known values, then takes such a digest as the measure for
// a text fed in pieces, and compares the two block routines with each other. Bytes lends a
// string's memory without copying it, so the string must live until the call that reads the span
// returns.
std::span<const uint8_t> Bytes(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

TEST(Sha256, GivesTheStandardDigests) {
  struct Case {
    std::string text;
    const char* digest;
  };
  // The third text has 56 bytes, which with the end mark and the 8-byte length no longer fit one
  // 64-byte block. The last is exactly 15625 blocks, so its padding takes a block of its own.
  const Case cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(script::Sha256Hex(Bytes(c.text)), c.digest) << c.text.size();
}

TEST(Sha256, InPiecesOfAnySizeGivesTheSameDigest) {
  std::string text;
  for (int i = 0; i < 1000; ++i) text += char(i * 7);
  const std::string whole = script::Sha256Hex(Bytes(text));
  // Pieces of 63 or 65 bytes split blocks between Updates, so the hasher must carry the rest over;
  // pieces of 64 do not.
  for (size_t piece : {1u, 3u, 55u, 56u, 63u, 64u, 65u, 200u}) {
    script::TSha256 h;
    for (size_t at = 0; at < text.size(); at += piece) h.Update(Bytes(text.substr(at, piece)));
    EXPECT_EQ(script::ToHex(h.Final()), whole) << piece;
  }
}

TEST(Sha256, ReadsOnlyRegularFiles) {
  EXPECT_THROW(script::FileSha256("/dev/zero"), EFileError);
  EXPECT_THROW(script::FileSha256("/no/such/file"), EFileError);
  EXPECT_THROW(script::FileSha256("/tmp"), EFileError);
}

}  // namespace

namespace {

// The blocks with the processor's SHA instructions against the plain ones,
// on seeded states and data.
TEST(Sha256, TheShaInstructionsGiveWhatThePlainBlocksGive) {
  // Running an instruction the processor lacks would kill the process.
  if (!script::Sha256NiAvailable()) GTEST_SKIP() << "this processor has no SHA instructions";
  std::mt19937 g(256);
  for (int round = 0; round < 200; ++round) {
    std::array<uint32_t, 8> plain{};
    for (uint32_t& w : plain) w = g();
    std::array<uint32_t, 8> fast = plain;
    // Whole blocks, 1 to 40 of them, so the state one block leaves is also tested as the start of
    // the next.
    std::vector<uint8_t> data(64 * (1 + g() % 40));
    for (uint8_t& b : data) b = uint8_t(g());
    script::Sha256BlocksReference(plain, data.data(), data.size() / 64);
    script::Sha256BlocksNi(fast, data.data(), data.size() / 64);
    ASSERT_EQ(fast, plain) << "round " << round;
  }
}

}  // namespace
