#pragma once

#include <istream>
#include <streambuf>
#include <string_view>

namespace korvalen::render {

// A read-only, seekable stream over bytes that the caller keeps alive: the job file in memory, handed to the
// engine without another copy of the (possibly decrypted) document.
class MemoryStream : public std::istream {
 public:
  explicit MemoryStream(std::string_view bytes) : std::istream(nullptr), buffer_(bytes) { rdbuf(&buffer_); }

 private:
  class Buffer : public std::streambuf {
   public:
    explicit Buffer(std::string_view bytes) {
      char* begin = const_cast<char*>(bytes.data());  // the get area is only ever read
      setg(begin, begin, begin + bytes.size());
    }

   protected:
    pos_type seekoff(off_type offset, std::ios_base::seekdir direction, std::ios_base::openmode) override {
      const off_type base = direction == std::ios_base::beg   ? 0
                            : direction == std::ios_base::cur ? gptr() - eback()
                                                              : egptr() - eback();
      return seekpos(pos_type(base + offset), std::ios_base::in);
    }
    pos_type seekpos(pos_type position, std::ios_base::openmode) override {
      const off_type offset = position;
      if (offset < 0 || offset > egptr() - eback()) return pos_type(off_type(-1));
      setg(eback(), eback() + offset, egptr());
      return position;
    }
  };

  Buffer buffer_;
};

}  // namespace korvalen::render
