/*
 * Writes the public part of an RSA key as RSAKeyValue XML and reads a whole key back from the same
 * form. Reading goes from the parsed document through MembersOf, which decodes each element, to
 * KeyFromMembers, which builds and checks the key. The decoded numbers sit in an RsaMembers, whose
 * destructor wipes them.
 */
#include "security/rsa_key_xml.h"

#include <optional>
#include <pugixml.hpp>
#include <utility>

#include "common/base64.h"
#include "security/crypto_provider.h"
#include "security/security_error.h"

namespace korvalen::security {
namespace {

std::string_view TrimAsciiSpace(std::string_view text) {
  constexpr std::string_view kSpace = " \t\r\n";
  size_t first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  // In "\n AQAB \n" the first kept character is at 2 and the last at 5, so 5 - 2 + 1 = 4
  // characters remain.
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

// One member of the key as its big-endian bytes.
std::string Member(const pugi::xml_node& root, const char* name, bool is_private) {
  pugi::xml_node element = root.child(name);
  if (!element) {
    throw SecurityError(is_private ? std::string("it has no private part (element ") + name + " is missing)"
                                   : std::string("element ") + name + " is missing");
  }
  std::optional<std::string> bytes = Base64Decode(TrimAsciiSpace(element.child_value()));
  // An element without text is refused like one with bad base64, so no empty number gets into the
  // key.
  if (!bytes || bytes->empty()) {
    if (bytes) WipeBytes(bytes->data(), bytes->size());
    throw SecurityError(std::string("element ") + name + " is not a base64 number");
  }
  return std::move(*bytes);
}

RsaMembers MembersOf(const pugi::xml_node& root) {
  RsaMembers members;
  members.modulus = Member(root, "Modulus", false);
  members.exponent = Member(root, "Exponent", false);
  members.d = Member(root, "D", true);
  members.p = Member(root, "P", true);
  members.q = Member(root, "Q", true);
  members.dp = Member(root, "DP", true);
  members.dq = Member(root, "DQ", true);
  members.inverse_q = Member(root, "InverseQ", true);
  return members;
}

}  // namespace

// The result has no private elements, so ReadPrivateKeyXml would refuse it for its missing D.
std::string ExportPublicKey(const RsaKeyPair& key) {
  const RsaMembers members = PublicMembers(key);
  return "<RSAKeyValue><Modulus>" + Base64Encode(members.modulus) + "</Modulus><Exponent>" +
         Base64Encode(members.exponent) + "</Exponent></RSAKeyValue>";
}

RsaKeyPair ReadPrivateKeyXml(std::string_view xml) {
  // Parsed in a buffer of our own, so that no copy of the private numbers outlives this call.
  std::string buffer(xml);
  // Declared after `buffer` and before `document`, so on every way out the document goes first,
  // then the text is wiped, and only then is the buffer freed.
  struct Wipe {
    std::string& text;
    ~Wipe() { WipeBytes(text.data(), text.size()); }
  } wipe{buffer};
  pugi::xml_document document;
  // Parsing in place changes the buffer and leaves the nodes pointing into it, so it must not be
  // resized or wiped while the document is in use.
  pugi::xml_parse_result parsed = document.load_buffer_inplace(buffer.data(), buffer.size());
  if (!parsed) throw SecurityError(std::string("it is not well-formed XML (") + parsed.description() + ")");
  pugi::xml_node root = document.document_element();
  if (std::string_view(root.name()) != "RSAKeyValue")
    throw SecurityError("its root element is not RSAKeyValue");

  return KeyFromMembers(MembersOf(root));
}

}  // namespace korvalen::security
