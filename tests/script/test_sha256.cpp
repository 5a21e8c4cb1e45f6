// SHA-256 against the standard's examples, fed whole and in pieces.
#include <gtest/gtest.h>

#include <string>

#include "script/Script.h"

namespace {

// Checks the hasher three ways: in one go against known digests, piece by piece against its own
// one-go result, and on paths that are no regular files; this helper only views the string, which
// has to outlive the span.
std::span<const uint8_t> Bytes(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

TEST(Sha256, GivesTheStandardDigests) {
  struct Case {
    std::string text;
    const char* digest;
  };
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
  // Sizes just under, at and over 64 make a block fill up across pieces, exactly with one, or
  // inside one.
  for (size_t piece : {1u, 3u, 55u, 56u, 63u, 64u, 65u, 200u}) {
    script::TSha256 h;
    for (size_t at = 0; at < text.size(); at += piece) h.Update(Bytes(text.substr(at, piece)));
    EXPECT_EQ(script::ToHex(h.Final()), whole) << piece;
  }
}

TEST(Sha256, ReadsOnlyRegularFiles) {
  // /dev/zero has no end, so it must be refused rather than read through.
  EXPECT_THROW(script::FileSha256("/dev/zero"), EFileError);
  EXPECT_THROW(script::FileSha256("/no/such/file"), EFileError);
  EXPECT_THROW(script::FileSha256("/tmp"), EFileError);
}

}  // namespace
