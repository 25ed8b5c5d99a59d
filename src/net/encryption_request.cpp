/*
 * Reads from a job URL whether encryption is wanted, and builds the query parameters that hand
 * over the client's signed public key.
 */
#include "net/encryption_request.h"

#include "common/base64.h"
#include "common/text.h"
#include "common/url_escape.h"
#include "security/public_key_signature.h"
#include "security/rsa_key_xml.h"

namespace korvalen::net {
namespace {

std::string_view QueryPart(std::string_view url) {
  const std::size_t question = url.find('?');
  if (question == std::string_view::npos) return {};
  std::string_view query = url.substr(question + 1);
  // Without a "#", find gives npos and substr keeps the whole rest.
  return query.substr(0, query.find('#'));
}

}  // namespace

EncryptionRequest ReadEncryptionRequest(std::string_view url) {
  const std::string_view query = QueryPart(url);
  // A plain substring search, so "xencrypt=true" counts too. "encryptPassword=true" does not
  // contain "encrypt=true", so neither flag sets the other.
  return {ContainsIgnoreCase(query, "encrypt=true"), ContainsIgnoreCase(query, "encryptPassword=true")};
}

std::string KeyParameters(const security::RsaKeyPair& client_key,
                          const std::filesystem::path& signing_key_file) {
  const std::string public_key_text = security::ExportPublicKey(client_key);
  // The signature covers the key text itself, not its base64 form.
  const std::string signature = security::SignPublicKey(public_key_text, signing_key_file);
  return "&qvb_pub_key_base64=" + PercentEncode(Base64Encode(public_key_text)) +
         "&qvb_pub_key_signature_base64=" + PercentEncode(signature);
}

}  // namespace korvalen::net
