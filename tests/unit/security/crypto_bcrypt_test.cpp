// The BCrypt crypto provider against published vectors, against values made by OpenSSL's command line
// (an implementation of its own), and against BCrypt's own opposite operations.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "security/bcrypt/bcrypt_error.h"
#include "security/bcrypt/bcrypt_key.h"
#include "security/crypto_provider.h"
#include "security/security_error.h"

namespace korvalen::security {
namespace {

// Reads two digits as one byte, so "0c60" gives 0x0c and 0x60. An odd last digit is dropped
// without an error.
std::string FromHex(std::string_view hex) {
  std::string bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  return bytes;
}

// The span only points into the string, so a string made for the call lives just long enough when
// the span is used within the same full expression.
std::span<const unsigned char> Span(const std::string& bytes) {
  return {reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()};
}

// BCrypt takes non-const pointers even for data it only reads, so callers need a modifiable
// string, which is often a copy made for the call.
PUCHAR Bytes(std::string& bytes) {
  return reinterpret_cast<PUCHAR>(bytes.data());
}

// --- PBKDF2 --------------------------------------------------------------------------------------------

TEST(BcryptPbkdf2Sha1, GivesTheKnownKeys) {
  // The case with zero bytes gives its lengths, 9 and 5, because the pass phrase and the salt must
  // be used beyond the first zero.
  const struct {
    std::string passphrase, salt;
    int iterations;
    std::string key_hex;
  } cases[] = {
      // RFC 6070
      {"password", "salt", 1, "0c0420aeb2698345cf5eac70bf2d83c965ad8ee6"},
      {"password", "salt", 2, "ea600e44311f192490414fa62d3027f05da0c066"},
      {"password", "salt", 4096, "4b26e5f19ecd8cad1b1bff6b7839d8b12183b633"},
      {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096,
       "3d2eec4fe41c849b80c8d83662c0e44a8b291a964cf2f07038"},
      {std::string("pass\0word", 9), std::string("sa\0lt", 5), 4096, "56fa6aa75548099dcc37d7f03425e0c3"},
      // openssl kdf: an empty pass phrase, and the job files' key length of 32 bytes
      {"", FromHex("0102030405060708"), 1000,
       "3b8f820343b4b0d45054ff44daf4a66c6a8248a7a711a44a804d66cd04b0786b"},
  };
  for (const auto& c : cases) {
    // The size of the buffer is the key length asked for. SHA-1 gives 20 bytes a block, so the
    // keys of 25 and 32 bytes need a second block, and the one of 16 bytes is a cut first block.
    std::vector<unsigned char> key(c.key_hex.size() / 2);
    DerivePbkdf2Sha1(c.passphrase, c.salt, c.iterations, key);
    EXPECT_EQ(std::string(key.begin(), key.end()), FromHex(c.key_hex)) << c.passphrase << " " << c.iterations;
  }
}

// --- AES-256-CBC ---------------------------------------------------------------------------------------

// NIST SP 800-38A F.2.5 and F.2.6.
const std::string kNistKey = FromHex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
const std::string kNistIv = FromHex("000102030405060708090a0b0c0d0e0f");
const std::string kNistPlain = FromHex(
    "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e5130c81c46a35ce411e5fbc1191a0a52ef"
    "f69f2445df4f9b17ad2b417be66c3710");
const std::string kNistCipher = FromHex(
    "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d39f23369a9d9bacfa530e26304231461"
    "b2eb05e2c39be9fcda6c19078c6a9d1b");
// The block of sixteen 16s that `openssl enc` appends to the NIST plain text, in the same chain.
const std::string kPaddingBlock = FromHex("3f461796d6b0d6b2e0c2a72b4d80e644");

// The two parts are kept apart because the last block is held back until Finish can check its
// padding. An empty last means that the block was all padding; no value means that Finish refused
// it.
struct Decrypted {
  std::string plain;                // what Update wrote
  std::optional<std::string> last;  // what Finish wrote
};

// Feeds `cipher` in pieces whose sizes repeat `pattern`, each into a buffer with exactly the room the
// interface promises, so that a write beyond it shows up as changed guard bytes.
Decrypted Decrypt(const std::string& cipher, const std::vector<std::size_t>& pattern,
                  const std::string& key = kNistKey, const std::string& iv = kNistIv) {
  // The key must have at least 32 bytes and the IV at least 16, since first<N>() does not allow a
  // shorter span.
  AesCbcDecryption aes(Span(key).first<32>(), Span(iv).first<16>());
  Decrypted result;
  std::size_t at = 0;
  for (std::size_t i = 0; at < cipher.size(); ++i) {
    // The last piece is cut to what is left. Pieces of size 0 are real calls to Update, but a
    // pattern of nothing but zeros would never end the loop.
    const std::size_t size = std::min(pattern[i % pattern.size()], cipher.size() - at);
    // Update can write more than it is given, because bytes kept from earlier pieces come out with
    // the new ones. With 16 bytes held back, a piece of 31 makes 47, which holds two whole blocks,
    // or 32 bytes. The eight # characters behind the promised room are the guard.
    std::string out(size + AesCbcDecryption::kBlockSize + 8, '#');
    const std::size_t written =
        aes.Update(Span(cipher).subspan(at, size), reinterpret_cast<unsigned char*>(out.data()));
    EXPECT_LE(written, size + AesCbcDecryption::kBlockSize);
    EXPECT_EQ(out.substr(size + AesCbcDecryption::kBlockSize), "########");
    result.plain += out.substr(0, written);
    at += size;
  }
  std::string out(AesCbcDecryption::kBlockSize + 8, '#');
  // A count of 0 stores an empty string, while a refusal leaves last without a value. The tests
  // depend on that difference.
  if (const std::optional<std::size_t> written = aes.Finish(reinterpret_cast<unsigned char*>(out.data()))) {
    EXPECT_EQ(out.substr(AesCbcDecryption::kBlockSize), "########");
    result.last = out.substr(0, *written);
  }
  return result;
}

// The sizes lie on, just below and just above block boundaries. For the padded text of 80 bytes,
// {64, 16} brings the padding block alone, {79, 1} brings the very last byte alone, and {1000}
// brings everything in one call.
const std::vector<std::vector<std::size_t>> kPiecePatterns = {
    {1}, {7}, {15}, {16}, {17}, {31, 1}, {0, 16, 0, 5}, {33}, {64, 16}, {79, 1}, {1000}};

TEST(BcryptAesCbc, DecryptsTheNistVectorsFedInPiecesOfAnySize) {
  for (const auto& pattern : kPiecePatterns) {
    SCOPED_TRACE(testing::PrintToString(pattern));
    Decrypted padded = Decrypt(kNistCipher + kPaddingBlock, pattern);
    EXPECT_EQ(padded.plain, kNistPlain) << "all but the padding block is written by Update";
    EXPECT_EQ(padded.last, "");

    // Without the padding block, the last NIST block is held back and its end (…37 10) is no padding.
    Decrypted bare = Decrypt(kNistCipher, pattern);
    // Four blocks go in and three come out, 48 of 64 bytes. The last byte 0x10 claims that the
    // whole block is padding, but the bytes before it are not all 0x10.
    EXPECT_EQ(bare.plain, kNistPlain.substr(0, 48));
    EXPECT_EQ(bare.last, std::nullopt);
  }
}

// CBC encryption without padding by BCrypt, for last blocks of every kind.
std::string EncryptNoPadding(std::string plain) {
  AlgorithmHandle provider;
  EXPECT_EQ(OpenAlgorithm(provider, BCRYPT_AES_ALGORITHM), 0);
  std::wstring mode = BCRYPT_CHAIN_MODE_CBC;
  // The property size is in bytes and includes the terminating zero, hence one more than the
  // length of the string.
  EXPECT_EQ(BCryptSetProperty(provider.get(), BCRYPT_CHAINING_MODE, reinterpret_cast<PUCHAR>(mode.data()),
                              static_cast<ULONG>((mode.size() + 1) * sizeof(wchar_t)), 0),
            0);
  BCRYPT_KEY_HANDLE raw_key = nullptr;
  std::string key = kNistKey, iv = kNistIv;
  EXPECT_EQ(BCryptGenerateSymmetricKey(provider.get(), &raw_key, nullptr, 0, Bytes(key), 32, 0), 0);
  // Declared after provider, so it goes out of scope first and the key is given up before the
  // algorithm it came from.
  KeyHandle owner(raw_key);
  std::string cipher(plain.size(), '\0');
  ULONG size = 0;
  // BCrypt overwrites the IV buffer while it chains, which is why iv is a local copy. Without the
  // padding flag the plain text must be a whole number of blocks, or the call fails and so does
  // the expectation.
  EXPECT_EQ(BCryptEncrypt(raw_key, Bytes(plain), static_cast<ULONG>(plain.size()), nullptr, Bytes(iv), 16,
                          Bytes(cipher), static_cast<ULONG>(cipher.size()), &size, 0),
            0);
  return cipher;
}

TEST(BcryptAesCbc, RemovesRightPaddingAndGivesNothingForWrongPadding) {
  // 21 bytes of body and 11 of tail make two blocks: sixteen b's, then five b's and the tail. The
  // first case removes one padding byte and leaves 5 + 10 = 15 bytes, the second removes five and
  // leaves 5 + 6 = 11.
  const std::string body(21, 'b');  // the plain text before the padding; a block and a part
  // A last byte of n is right only if n is 1 to 16 and the last n bytes all equal n. Zero, 0x11
  // and 0xff are out of range. The last two cases have a possible n, but the first of the n bytes
  // differs: the ending 02 03 03 claims three bytes and has only two.
  const struct {
    std::string tail;                 // completes the last block
    std::optional<std::string> last;  // what Finish writes
  } cases[] = {
      {std::string(10, 'x') + "\x01", "bbbbbxxxxxxxxxx"},
      {std::string(6, 'x') + std::string(5, '\x05'), "bbbbbxxxxxx"},
      {std::string(11, '\x10'), std::nullopt},  // 16 needs the whole last block
      {std::string(10, 'x') + '\0', std::nullopt},
      {std::string(10, 'x') + '\x11', std::nullopt},
      {std::string(10, 'x') + '\xff', std::nullopt},
      {std::string(8, 'x') + "\x02\x03\x03", std::nullopt},
      {std::string(4, 'x') + "\x08\x07\x07\x07\x07\x07\x07", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.tail));
    for (const auto& pattern : kPiecePatterns) {
      Decrypted result = Decrypt(EncryptNoPadding(body + c.tail), pattern);
      // The first block comes out of Update whether the padding is right or wrong. Only Finish
      // tells the two apart, so a caller must not treat the output as complete before it.
      EXPECT_EQ(result.plain, body.substr(0, 16));
      EXPECT_EQ(result.last, c.last);
    }
  }
  const std::string whole = EncryptNoPadding(body + std::string(10, 'x') + "\x01");
  // A last block of 16 padding bytes, and cipher text that is no whole number of blocks or none at all.
  EXPECT_EQ(Decrypt(kNistCipher + kPaddingBlock, {80}).last, "");
  // 20 bytes are one block and a part, 15 are less than a block, and the empty text never reaches
  // Update. Finish has to refuse all three.
  EXPECT_EQ(Decrypt(whole.substr(0, 20), {7}).last, std::nullopt);
  EXPECT_EQ(Decrypt(whole.substr(0, 15), {7}).last, std::nullopt);
  EXPECT_EQ(Decrypt("", {7}).last, std::nullopt);
}

// --- RSA -----------------------------------------------------------------------------------------------

// A 1024-bit key made by `openssl genpkey`, its members from `openssl rsa -text`.
RsaMembers OpenSslKeyMembers() {
  // Builds a new value on each call, so a test can change its members without touching another
  // test. The numbers are big-endian byte strings without leading zeros: 128 bytes for the modulus
  // and D, 3 for the exponent, 64 for the rest.
  RsaMembers m;
  m.modulus = FromHex(
      "c2b584611ef3a4d42c9f740e726e7025f70cae798ead4d2dcffd754ab0b980e083246ecc6aed07fcaaaefac0ded1cfea"
      "c223e12141ed6e16d3c6060085803ff7a7bf7e66d8f22982095b969362750a8d610385ce0335ef354b5e63333d2c128b"
      "c45e2a430f617e2ff015c50b416f17703a4eb5b5c1a9c8b3076929057175db95");
  m.exponent = FromHex("010001");
  m.d = FromHex(
      "129e7f01368f7ff4962bcd525059053a6c2c7746c28109ff56835b4300314d04ab25c1bea47ef4239242d751b83d020f"
      "e5eebe698abf64a6a42bac89423ae862e03bf8d40523b43a08a0ead5db6f09f902fde1b18631244d1f6f9a816ed5f2ff"
      "7de00c308e06876d95e8d942103c105711e49476106217cd1b6d26962ec51c01");
  m.p = FromHex(
      "ffda150efb7bbe384f70ff4891e54682ad786a3ce6fb447a08c57de858b1886f00a78b065377243e5ce7a217cbd719b6"
      "c503d21e986307941b50053694b18695");
  m.q = FromHex(
      "c2d25f94a6497869447a51bc5d1604fd4dea6bc70915adb3e09232e76958313f7dc20e9b891892e1e00a43acb05ebd03"
      "abcc9c52de457b041343026bbf96c101");
  m.dp = FromHex(
      "7dade2044f12b5193224deb20640eb070c3187764d3c86a1afa75bb703c289b3854dc7e41ea1fae2cb7e594879303b88"
      "657500055973e3e8241685c90ef7b995");
  m.dq = FromHex(
      "8288c03ff236d1f5fe4ad2cf19b3b23e22618a3b3ecc06a9ba335ae6108065e6fb94f582a31612fc42c7bdd64c09fe2d"
      "228422cda75df8719f924b61f469c701");
  m.inverse_q = FromHex(
      "5dac743bbf598ecfdcd7fc9d722b8eda6681ed209f5d41cc6ec6769734e4bac31aea5b9c502f778e9b9f38437827af07"
      "28e12b156bb0caa1b1fedfaed10b6ef9");
  return m;
}

// `openssl dgst -sha1 -sign` over kSignedText with that key.
constexpr std::string_view kSignedText = "The public key text of one download.";
const std::string kOpenSslSignature = FromHex(
    "7d89e47586d37ba49fad8663dd220935b373f8eddc4ce87084b169431f8c449bc2b3b824681f2cda58d5775aa65e85d3"
    "690df94d5fe9e9db1cb5f4316ed48fc3346531735374aa016cede9a3c6e3ff4079240a68145d38367577fba3f10ed075"
    "6f63b1555bf1177461f02bbe3ff432915f9ae65cddf06296723fc57c57cc1506");
// `openssl pkeyutl -encrypt -pkeyopt rsa_padding_mode:pkcs1` of "s3cret pass phrase" for that key.
const std::string kOpenSslBlock = FromHex(
    "8f2c6399b95b45eb92b462bf354b77f71cfd11d5b5be34c369ed414b6c04a5799ac0f316a4f476448e38ae867ba32d1b"
    "7fcf99bf22efc5648611e79bd7dbc9965231804caa754964c50762fbdf602e4b2eb37d1d532adf231f84389cc5c2c99c"
    "c928e2f2a8e6e8f575a6948b82d088e6403ff117643f36e31d4425b3db0ab174");

// Every member of a BCrypt key, read from its BCRYPT_RSAFULLPRIVATE_BLOB.
RsaMembers AllMembers(const RsaKeyPair& key) {
  // The first call has no buffer and only asks for the size; the second fills a string of that
  // size.
  ULONG size = 0;
  EXPECT_EQ(BCryptExportKey(BcryptKey(key), nullptr, BCRYPT_RSAFULLPRIVATE_BLOB, nullptr, 0, &size, 0), 0);
  std::string blob(size, '\0');
  EXPECT_EQ(BCryptExportKey(BcryptKey(key), nullptr, BCRYPT_RSAFULLPRIVATE_BLOB, Bytes(blob), size, &size, 0),
            0);
  // The header is copied into a struct of its own instead of being read through a cast pointer, so
  // the alignment of the string's bytes does not matter.
  BCRYPT_RSAKEY_BLOB header;
  std::copy_n(blob.data(), sizeof header, reinterpret_cast<char*>(&header));
  std::size_t at = sizeof header;
  // Cuts the next field from the blob and moves at past it. Fields have a fixed width, so leading
  // zeros are stripped to match the form of RsaMembers. In a field of zeros nothing is found, and
  // std::min turns npos into the field size, which gives an empty string.
  auto take = [&](ULONG length) {
    std::string field = blob.substr(at, length);
    at += length;
    return field.substr(std::min(field.find_first_not_of('\0'), field.size()));
  };
  RsaMembers m;
  // The calls must stay in the order in which the blob stores its fields, because take only moves
  // forward. DP and InverseQ are as wide as P, DQ as wide as Q, and D as wide as the modulus.
  m.exponent = take(header.cbPublicExp);
  m.modulus = take(header.cbModulus);
  m.p = take(header.cbPrime1);
  m.q = take(header.cbPrime2);
  m.dp = take(header.cbPrime1);
  m.dq = take(header.cbPrime2);
  m.inverse_q = take(header.cbPrime1);
  m.d = take(header.cbModulus);
  // The widths must add up to the whole blob; a field that was skipped or read with a wrong width
  // shows up here.
  EXPECT_EQ(at, blob.size());
  return m;
}

std::string Sha1(std::string_view data) {
  std::string digest(20, '\0');
  AlgorithmHandle provider;
  EXPECT_EQ(OpenAlgorithm(provider, BCRYPT_SHA1_ALGORITHM), 0);
  BCRYPT_HASH_HANDLE hash = nullptr;
  EXPECT_EQ(BCryptCreateHash(provider.get(), &hash, nullptr, 0, nullptr, 0, 0), 0);
  // Takes the handle over right after it is made and, being declared after provider, lets go of it
  // first.
  HashHandle owner(hash);
  std::string copy(data);
  EXPECT_EQ(BCryptHashData(hash, Bytes(copy), static_cast<ULONG>(copy.size()), 0), 0);
  EXPECT_EQ(BCryptFinishHash(hash, Bytes(digest), 20, 0), 0);
  return digest;
}

// Hashes the text with its own Sha1 and checks with BCrypt's verification, so it does not rely on
// the signing code under test. The padding info must name SHA-1, since the name of the hash is
// part of what a PKCS #1 v1.5 signature covers.
bool Verifies(const RsaKeyPair& key, std::string_view text, std::string signature) {
  std::string digest = Sha1(text);
  BCRYPT_PKCS1_PADDING_INFO padding{BCRYPT_SHA1_ALGORITHM};
  return BCryptVerifySignature(BcryptKey(key), &padding, Bytes(digest), 20, Bytes(signature),
                               static_cast<ULONG>(signature.size()), BCRYPT_PAD_PKCS1) == 0;
}

// RSAES-PKCS1-v1_5 with the key's public half.
std::string EncryptBlock(const RsaKeyPair& key, std::string plain) {
  // The result fills a whole block however short the plain text is. The padding takes at least 11
  // bytes, so a key of 128 bytes has room for 117; a longer text makes the call fail.
  std::string block(static_cast<std::size_t>(key.BlockSize()), '\0');
  ULONG size = 0;
  EXPECT_EQ(BCryptEncrypt(BcryptKey(key), Bytes(plain), static_cast<ULONG>(plain.size()), nullptr, nullptr, 0,
                          Bytes(block), static_cast<ULONG>(block.size()), &size, BCRYPT_PAD_PKCS1),
            0);
  EXPECT_EQ(size, block.size());
  return block;
}

TEST(BcryptRsa, GeneratedKeysHaveTheStandardExponentAndComeBackFromTheirMembers) {
  for (int bits : {1024, 2048}) {
    SCOPED_TRACE(bits);
    RsaKeyPair key = CreateClientKey(bits);
    EXPECT_EQ(key.BlockSize(), bits / 8);
    const RsaMembers public_members = PublicMembers(key);
    EXPECT_EQ(public_members.modulus.size(), static_cast<std::size_t>(bits / 8));
    EXPECT_NE(public_members.modulus.front(), '\0');
    // The length 3 keeps the zero byte in the middle of 65537.
    EXPECT_EQ(public_members.exponent, std::string("\x01\x00\x01", 3));
    EXPECT_TRUE(public_members.d.empty() && public_members.p.empty() && public_members.inverse_q.empty());

    // Exports every member and builds a second key from them. The checks cross over: the first key
    // encrypts and the rebuilt one decrypts, then the rebuilt one signs and the first verifies, so
    // both halves must belong together.
    RsaKeyPair rebuilt = KeyFromMembers(AllMembers(key));
    EXPECT_EQ(PublicMembers(rebuilt).modulus, public_members.modulus);
    EXPECT_EQ(RsaPkcs1Decrypt(EncryptBlock(key, "for the first key"), rebuilt), "for the first key");
    EXPECT_TRUE(
        Verifies(key, "signed by the rebuilt key", RsaSha1Sign("signed by the rebuilt key", rebuilt)));

    // A moved key pair keeps its key.
    RsaKeyPair moved = std::move(rebuilt);
    EXPECT_EQ(PublicMembers(moved).modulus, public_members.modulus);
  }
}

TEST(BcryptRsa, SignaturesVerifyAndAreTheSameEveryTime) {
  RsaKeyPair key = CreateClientKey(kClientKeyBits);
  const std::string signature = RsaSha1Sign(kSignedText, key);
  EXPECT_EQ(signature.size(), 128u);
  EXPECT_TRUE(Verifies(key, kSignedText, signature));
  EXPECT_FALSE(Verifies(key, "another text", signature));
  EXPECT_EQ(RsaSha1Sign(kSignedText, key), signature) << "PKCS #1 v1.5 signatures have no random part";
  // An empty text still has a SHA-1 digest, so it can be signed like any other.
  EXPECT_TRUE(Verifies(key, "", RsaSha1Sign("", key)));
}

TEST(BcryptRsa, DecryptsWhatThePublicHalfEncrypted) {
  RsaKeyPair key = CreateClientKey(kClientKeyBits);
  // 117 bytes is the most PKCS #1 v1.5 fits into a 1024-bit block.
  for (const std::string& plain :
       {std::string(), std::string("s3cret"), std::string("\0|;\n", 4), std::string(117, '\xff')}) {
    // An empty plain text is a valid result and comes back as an empty string, not as an error.
    EXPECT_EQ(RsaPkcs1Decrypt(EncryptBlock(key, plain), key), plain) << plain.size();
  }
}

TEST(BcryptRsa, BlocksThatDoNotDecryptGiveTheErrorNotBytes) {
  // Fixed blocks and a fixed key, so that no block can decrypt to a valid padding by chance.
  RsaKeyPair key = KeyFromMembers(OpenSslKeyMembers());
  // Flips one bit of one byte and keeps the length of 128 bytes.
  auto damaged = [](std::size_t at) {
    std::string block = kOpenSslBlock;
    block[at] = static_cast<char>(block[at] ^ 0x40);
    return block;
  };
  // Some blocks are no number below the modulus: damaged(0) turns 0x8f into 0xcf, above the
  // modulus's first byte 0xc2, and the modulus itself and the 0xff bytes are too large as well.
  // The zero block decrypts to zero, which has no padding. The last two have 127 and 129 bytes
  // instead of 128.
  for (const std::string& block :
       {damaged(0), damaged(5), damaged(127), std::string(128, '\0'), OpenSslKeyMembers().modulus,
        std::string(128, '\xff'), kOpenSslBlock.substr(1), std::string(kOpenSslBlock) + '\0'}) {
    try {
      const std::string plain = RsaPkcs1Decrypt(block, key);
      ADD_FAILURE() << "decrypted to " << plain.size() << " bytes";
    } catch (const CryptoError& error) {
      EXPECT_TRUE(
          std::string_view(error.what()).starts_with("The RSA block does not decrypt with the client key: "))
          << error.what();
    }
  }
}

TEST(BcryptRsa, AgreesWithOpenSslOnItsKey) {
  RsaKeyPair key = KeyFromMembers(OpenSslKeyMembers());
  EXPECT_EQ(key.BlockSize(), 128);
  const RsaMembers members = PublicMembers(key);
  EXPECT_EQ(members.modulus, OpenSslKeyMembers().modulus);
  EXPECT_EQ(members.exponent, OpenSslKeyMembers().exponent);
  // PKCS #1 v1.5 signatures are fixed by key and text, so the bytes can be compared directly.
  // Encryption pads with random bytes, so the next line decrypts a stored block instead.
  EXPECT_EQ(RsaSha1Sign(kSignedText, key), kOpenSslSignature);
  EXPECT_EQ(RsaPkcs1Decrypt(kOpenSslBlock, key), "s3cret pass phrase");

  // Key files written by other tools give every member its full width, with leading zero bytes.
  RsaMembers wide = OpenSslKeyMembers();
  // Leading zeros do not change a number, so the longer strings must give the same key. D grows to
  // 129 bytes here and is accepted, while the test of inconsistent members puts a 1 in front and
  // is refused.
  wide.modulus.insert(0, 1, '\0');
  wide.d.insert(0, 1, '\0');
  wide.exponent.insert(0, 2, '\0');
  EXPECT_EQ(RsaSha1Sign(kSignedText, KeyFromMembers(wide)), kOpenSslSignature);
}

TEST(BcryptRsa, InconsistentMembersAreRefusedWithWhatIsWrong) {
  // Returns a change that adds to the last byte of the chosen member. It captures by value because
  // member and add are gone when the change runs. Adding 2 keeps an odd number odd, and no last
  // byte used here overflows, so only the relation named in the case breaks.
  auto last_byte_plus = [](std::string RsaMembers::*member, int add) {
    return [=](RsaMembers& m) { (m.*member).back() = static_cast<char>((m.*member).back() + add); };
  };
  // The reasons also fix the order of the checks. Swapping P and Q leaves their product right, so
  // DP is the first to fail. A changed D is reported through DP and not through the exponent. With
  // P of 1 the product is wrong too, but the size of P is reported first.
  const struct {
    const char* name;
    std::function<void(RsaMembers&)> change;
    std::string reason;
  } cases[] = {
      {"modulus", last_byte_plus(&RsaMembers::modulus, 2), "the modulus is not the product of P and Q"},
      {"P", last_byte_plus(&RsaMembers::p, 2), "the modulus is not the product of P and Q"},
      {"Q", last_byte_plus(&RsaMembers::q, 2), "the modulus is not the product of P and Q"},
      {"P and Q swapped", [](RsaMembers& m) { std::swap(m.p, m.q); }, "DP is not D modulo P-1"},
      {"D", last_byte_plus(&RsaMembers::d, 2), "DP is not D modulo P-1"},
      {"DP", last_byte_plus(&RsaMembers::dp, 2), "DP is not D modulo P-1"},
      {"DQ", last_byte_plus(&RsaMembers::dq, 2), "DQ is not D modulo Q-1"},
      {"InverseQ", last_byte_plus(&RsaMembers::inverse_q, 2), "InverseQ is not the inverse of Q modulo P"},
      {"InverseQ + P",
       [](RsaMembers& m) {
         // The same residue, but not reduced: OpenSSL wants exactly q^-1 mod p.
         unsigned carry = 0;
         std::string sum(m.p.size(), '\0');
         // Adds from the last byte to the first, as the numbers are big-endian. It needs P and
         // InverseQ to be equally long, and here both have 64 bytes.
         for (std::size_t i = m.p.size(); i-- > 0;) {
           carry += static_cast<unsigned char>(m.p[i]) + static_cast<unsigned char>(m.inverse_q[i]);
           sum[i] = static_cast<char>(carry & 0xff);
           carry >>= 8;
         }
         // The top bytes 0xff and 0x5d add up to more than 0xff, so a carry remains and becomes a
         // 65th byte in front.
         m.inverse_q = (carry ? std::string(1, '\1') : std::string()) + sum;
       },
       "InverseQ is not the inverse of Q modulo P"},
      {"another odd exponent", [](RsaMembers& m) { m.exponent = FromHex("010003"); },
       "D is not the inverse of the exponent"},
      {"an even exponent", [](RsaMembers& m) { m.exponent = FromHex("010000"); },
       "the exponent is not an odd number above 1"},
      {"exponent 1", [](RsaMembers& m) { m.exponent = FromHex("01"); },
       "the exponent is not an odd number above 1"},
      {"P of 1", [](RsaMembers& m) { m.p = FromHex("01"); }, "P and Q are not both above 1"},
      {"Q of 0", [](RsaMembers& m) { m.q = std::string(3, '\0'); }, "P and Q are not both above 1"},
      {"no modulus", [](RsaMembers& m) { m.modulus = std::string(1, '\0'); },
       "the modulus is not a number of 1 to 16384 bits"},
      {"D longer than the modulus", [](RsaMembers& m) { m.d.insert(0, 1, '\1'); },
       "a member is larger than the modulus"},
  };
  for (const auto& c : cases) {
    // Every case starts from an unchanged key, so exactly one thing is wrong each time.
    RsaMembers members = OpenSslKeyMembers();
    c.change(members);
    try {
      // The built key is dropped; only the exception counts. CryptoError is caught before
      // SecurityError, so it cannot be mistaken for the expected error even if one derives from
      // the other.
      KeyFromMembers(members);
      ADD_FAILURE() << c.name << ": accepted";
    } catch (const CryptoError& error) {
      ADD_FAILURE() << c.name << ": a CryptoError, not a SecurityError about the members: " << error.what();
    } catch (const SecurityError& error) {
      EXPECT_EQ(error.what(), "its members do not form a consistent RSA key: " + c.reason) << c.name;
    }
  }
}

TEST(BcryptRsa, APrimeThatIsNoneFailsTheSigningRoundTrip) {
  // Every relation between the members holds, but P is the product of two primes, so the key does not
  // undo its own signatures.
  RsaMembers m;
  m.modulus = FromHex(
      "a5a63fa45589eadc6a47d8657c3704792ed16b905c58264e9c5960a2cf9514cb14e0b31f80f23ffd50e31006eed37470"
      "31c1c6fd154a3a3db271c7a298e81a182cc8c56c2fe824a51303cbfb101d73a2b9b463e60a66a90f69c4ae57afeae3a5"
      "b4a0bae48aee075b9b191b47e25000db63df987d8b4fa737a79aa4a1f7ab85b3");
  m.exponent = FromHex("010001");
  m.d = FromHex(
      "1468fe907605af4d873ee0f7e82d333ce73ae081020fce70832d340dfb7bc7fb19d071e1a0d6b871b2e4b755d3597490"
      "5a6120ee900ffc4b1bd08f2386a99a854b443bc8793a9fe7758b94d928d115206d23e69572b03274233fb729aded5e9a"
      "55298cec86f7b7ae47d307eef99b1944c18a2b82f10be54d50e4bd17c6fabf21");
  m.p = FromHex(
      "d3125ddc135b2a5ee6f40428ced36879f05b42364237de04716b81d59cffa2f614bda861b0fce96d2f065f89a60d7d33"
      "2047c57fca784cd8026b8f41656e4aa3");
  m.q = FromHex(
      "c8e8bf3afd39a892c893b70f0a36bd070bd9a9d6ccaa04722c0f6b8d6baf69a7cd298b7c8bc149df17fccd7f19195e38"
      "8cab9ae7cc19d29d96177721dc6019b1");
  m.dp = FromHex(
      "aedbd7601bb4f9dc172eee473458d583b78892c8ca80e7effc5a58fc338d605ec6fdfc01ba933b7a556bcd380695c433"
      "d7b93db7c96f7211bda787cd608f474b");
  m.dq = FromHex(
      "88083f62db8e2cbba61f8e351abf5161f1fe20e71590908e159323498ffe2755bcae4289c3bece1bc60c1fbfcce8c649"
      "17c6218e8d3d76c3c89a7ec968839121");
  m.inverse_q = FromHex(
      "bfd1c5f5369a5324ee0389a527986547d8e00a9ca12dc5818d130a5aeceb1b66167d2b4bb22cd9f6636a8dc6a88f5446"
      "2169d3d1ee64b26c0a4b7315c48f3ed1");
  try {
    KeyFromMembers(m);
    ADD_FAILURE() << "accepted";
  } catch (const SecurityError& error) {
    // Either message counts as a refusal: the one about inconsistent members, or the one for a key
    // that cannot be put together at all. The test does not fix which of them comes.
    EXPECT_TRUE(
        std::string_view(error.what()).starts_with("its members do not form a consistent RSA key: ") ||
        std::string_view(error.what()).starts_with("the key cannot be assembled: "))
        << error.what();
  }
}

TEST(BcryptError, NamesTheStatusWithoutBreakingTheSentence) {
  const std::string message =
      WithNtStatusReason("the key cannot be derived", static_cast<NTSTATUS>(0xC000000DL));
  // Only the start and the end are compared, because a description between them may vary with the
  // system. The status closes the message, either bare or in brackets.
  EXPECT_TRUE(message.starts_with("the key cannot be derived: ")) << message;
  EXPECT_TRUE(message.ends_with("0xC000000D") || message.ends_with("(0xC000000D)")) << message;
  // Message texts from Windows often end in CR LF, which would break the sentence in two.
  EXPECT_EQ(message.find_first_of("\r\n"), std::string::npos) << message;
}

}  // namespace
}  // namespace korvalen::security
