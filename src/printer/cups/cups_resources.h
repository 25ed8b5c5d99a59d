#pragma once

#include <cups/cups.h>

#include <string>
#include <utility>

#include "common/unique_handle.h"

namespace korvalen::printer {

// Owners of the libcups objects the backend holds; each is released on every way out.

inline void FreeOneDest(cups_dest_t* dest) {
  cupsFreeDests(1, dest);
}
// One destination as cupsGetNamedDest returns it (with the user's saved options merged in).
using CupsDest = UniqueHandle<cups_dest_t, FreeOneDest>;
using CupsDestInfo = UniqueHandle<cups_dinfo_t, cupsFreeDestInfo>;
using HttpConnection = UniqueHandle<http_t, httpClose>;
// A request or response of the spooler.
using IppMessage = UniqueHandle<ipp_t, ippDelete>;

// An array of destinations as cupsGetDests2 returns it.
class CupsDestArray {
 public:
  CupsDestArray() = default;
  CupsDestArray(int count, cups_dest_t* dests) : count_(count), dests_(dests) {}
  CupsDestArray(CupsDestArray&& other) noexcept
      : count_(std::exchange(other.count_, 0)), dests_(std::exchange(other.dests_, nullptr)) {}
  CupsDestArray& operator=(CupsDestArray&& other) noexcept;
  CupsDestArray(const CupsDestArray&) = delete;
  CupsDestArray& operator=(const CupsDestArray&) = delete;
  ~CupsDestArray() { cupsFreeDests(count_, dests_); }

  int count() const { return count_; }
  cups_dest_t* get() const { return dests_; }
  cups_dest_t& operator[](int index) const { return dests_[index]; }
  // The destination of that name without an instance, or nullptr.
  cups_dest_t* Find(const std::string& name) const {
    return cupsGetDest(name.c_str(), nullptr, count_, dests_);
  }

 private:
  int count_ = 0;
  cups_dest_t* dests_ = nullptr;
};

// A set of job or saved options.
class CupsOptions {
 public:
  CupsOptions() = default;
  CupsOptions(CupsOptions&& other) noexcept
      : count_(std::exchange(other.count_, 0)), options_(std::exchange(other.options_, nullptr)) {}
  CupsOptions(const CupsOptions&) = delete;
  CupsOptions& operator=(const CupsOptions&) = delete;
  ~CupsOptions() { cupsFreeOptions(count_, options_); }

  void Add(const std::string& name, const std::string& value) {
    count_ = cupsAddOption(name.c_str(), value.c_str(), count_, &options_);
  }
  // Adds the options of a text in the form of a command line's or the lpoptions file's.
  void Parse(const std::string& text) { count_ = cupsParseOptions(text.c_str(), count_, &options_); }
  bool Holds(const std::string& name) const {
    return cupsGetOption(name.c_str(), count_, options_) != nullptr;
  }
  int count() const { return count_; }
  cups_option_t* get() const { return options_; }

 private:
  int count_ = 0;
  cups_option_t* options_ = nullptr;
};

// The value of an option of a destination; empty when it has none.
std::string DestOption(const cups_dest_t* dest, const char* name);

// The text libcups gives for its last failure.
std::string LastCupsError();

}  // namespace korvalen::printer
