/*
 * Keeps the client version in one static string shared by the getter and the setter; the
 * compiled-in version does not reach it unless a caller passes it on.
 */
#include "app/client_version.h"

#include <utility>

#ifndef KORVALEN_FILE_VERSION
#error "KORVALEN_FILE_VERSION must name the build's four-number version"
#endif

namespace korvalen::app {
namespace {

// Built on the first call, so it is ready however early that call comes.
std::string& ClientVersionValue() {
  static std::string version = "0.0.0.0";
  return version;
}

}  // namespace

std::string ReadFileVersion() {
  return KORVALEN_FILE_VERSION;
}

const std::string& ClientVersion() {
  return ClientVersionValue();
}

void SetClientVersion(std::string version) {
  ClientVersionValue() = std::move(version);
}

}  // namespace korvalen::app
