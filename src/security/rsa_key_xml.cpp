#include "security/rsa_key_xml.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>

#include <optional>
#include <pugixml.hpp>
#include <utility>
#include <vector>

#include "common/base64.h"
#include "security/openssl_error.h"
#include "security/security_error.h"

namespace korvalen::security {
namespace {

std::string BignumParam(const RsaKeyPair& key, const char* name) {
  BIGNUM* raw = nullptr;
  if (EVP_PKEY_get_bn_param(key.get(), name, &raw) != 1)
    throw CryptoError(WithOpenSslReason("The RSA key has no readable " + std::string(name)));
  BignumPtr number(raw);
  std::string bytes(static_cast<size_t>(BN_num_bytes(number.get())), '\0');
  BN_bn2bin(number.get(), reinterpret_cast<unsigned char*>(bytes.data()));
  return bytes;
}

std::string_view TrimAsciiSpace(std::string_view text) {
  constexpr std::string_view kSpace = " \t\r\n";
  size_t first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

// One member of the key as a big number. Private members are flagged secret, so OpenSSL wipes them when they
// are freed and keeps them in its secure heap when the program has one.
BignumPtr Member(const pugi::xml_node& root, const char* name, bool is_private) {
  pugi::xml_node element = root.child(name);
  if (!element) {
    throw SecurityError(is_private ? std::string("it has no private part (element ") + name + " is missing)"
                                   : std::string("element ") + name + " is missing");
  }
  std::optional<std::string> bytes = Base64Decode(TrimAsciiSpace(element.child_value()));
  if (!bytes || bytes->empty())
    throw SecurityError(std::string("element ") + name + " is not a base64 number");
  BignumPtr number(is_private ? BN_secure_new() : BN_new());
  bool converted = number && BN_bin2bn(reinterpret_cast<const unsigned char*>(bytes->data()),
                                       static_cast<int>(bytes->size()), number.get()) != nullptr;
  OPENSSL_cleanse(bytes->data(), bytes->size());
  if (!converted) throw SecurityError(WithOpenSslReason(std::string("element ") + name + " cannot be read"));
  return number;
}

struct KeyMember {
  const char* element;
  const char* param;
  bool is_private;
};

constexpr KeyMember kMembers[] = {
    {"Modulus", OSSL_PKEY_PARAM_RSA_N, false},   {"Exponent", OSSL_PKEY_PARAM_RSA_E, false},
    {"D", OSSL_PKEY_PARAM_RSA_D, true},          {"P", OSSL_PKEY_PARAM_RSA_FACTOR1, true},
    {"Q", OSSL_PKEY_PARAM_RSA_FACTOR2, true},    {"DP", OSSL_PKEY_PARAM_RSA_EXPONENT1, true},
    {"DQ", OSSL_PKEY_PARAM_RSA_EXPONENT2, true}, {"InverseQ", OSSL_PKEY_PARAM_RSA_COEFFICIENT1, true},
};

PkeyPtr KeyFromMembers(const pugi::xml_node& root) {
  ParamBuildPtr build(OSSL_PARAM_BLD_new());
  if (!build) throw SecurityError(WithOpenSslReason("out of memory"));
  // The builder refers to the numbers until the parameters are made, so they must outlive that step.
  std::vector<BignumPtr> numbers;
  for (const KeyMember& member : kMembers) {
    numbers.push_back(Member(root, member.element, member.is_private));
    if (OSSL_PARAM_BLD_push_BN(build.get(), member.param, numbers.back().get()) != 1)
      throw SecurityError(WithOpenSslReason("the key cannot be assembled"));
  }
  ParamsPtr params(OSSL_PARAM_BLD_to_param(build.get()));
  PkeyCtxPtr context(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
  EVP_PKEY* raw = nullptr;
  if (!params || !context || EVP_PKEY_fromdata_init(context.get()) != 1 ||
      EVP_PKEY_fromdata(context.get(), &raw, EVP_PKEY_KEYPAIR, params.get()) != 1) {
    throw SecurityError(WithOpenSslReason("the key cannot be assembled"));
  }
  return PkeyPtr(raw);
}

}  // namespace

std::string ExportPublicKey(const RsaKeyPair& key) {
  return "<RSAKeyValue><Modulus>" + Base64Encode(BignumParam(key, OSSL_PKEY_PARAM_RSA_N)) +
         "</Modulus><Exponent>" + Base64Encode(BignumParam(key, OSSL_PKEY_PARAM_RSA_E)) +
         "</Exponent></RSAKeyValue>";
}

RsaKeyPair ReadPrivateKeyXml(std::string_view xml) {
  // Parsed in a buffer of our own, so that no copy of the private numbers outlives this call.
  std::string buffer(xml);
  struct Wipe {
    std::string& text;
    ~Wipe() { OPENSSL_cleanse(text.data(), text.size()); }
  } wipe{buffer};
  pugi::xml_document document;
  pugi::xml_parse_result parsed = document.load_buffer_inplace(buffer.data(), buffer.size());
  if (!parsed) throw SecurityError(std::string("it is not well-formed XML (") + parsed.description() + ")");
  pugi::xml_node root = document.document_element();
  if (std::string_view(root.name()) != "RSAKeyValue")
    throw SecurityError("its root element is not RSAKeyValue");

  PkeyPtr key = KeyFromMembers(root);
  PkeyCtxPtr check(EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr));
  if (!check || EVP_PKEY_check(check.get()) != 1)
    throw SecurityError(WithOpenSslReason("its members do not form a consistent RSA key"));
  return RsaKeyPair(std::move(key));
}

}  // namespace korvalen::security
