#pragma once

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>

#include "render/image/free_image_library.h"
#include "render/image/free_image_ptr.h"
#include "render/image/image_limits.h"

namespace korvalen::render {

// Root of the image library's wrappers: making one loads the library when it is not loaded yet.
class TFreeObject {
 public:
  explicit TFreeObject(FreeImageLibrary& library);
  virtual ~TFreeObject() = default;
  TFreeObject(const TFreeObject&) = delete;
  TFreeObject& operator=(const TFreeObject&) = delete;

  virtual bool IsValid() const { return false; }
  const FreeImageEntryPoints& Api() const { return library_.Api(); }

 protected:
  FreeImageLibrary& Library() const { return library_; }

 private:
  FreeImageLibrary& library_;
};

// One image of the library.
class TFreeBitmap : public TFreeObject {
 public:
  // Asked before the held image is replaced by another: true keeps the old image alive (its owner releases
  // it), false lets the bitmap release it.
  using ChangingEvent = std::function<bool(FIBITMAP* old_image, FIBITMAP* new_image)>;
  using ChangeEvent = std::function<void()>;

  explicit TFreeBitmap(FreeImageLibrary& library);
  ~TFreeBitmap() override;

  bool IsValid() const override { return image_ != nullptr; }
  FIBITMAP* Handle() const { return image_.get(); }
  void SetOnChanging(ChangingEvent event) { on_changing_ = std::move(event); }
  void SetOnChange(ChangeEvent event) { on_change_ = std::move(event); }

  // Takes `image` in place of the held one; false (and nothing changes) when it is null.
  virtual bool Replace(FIBITMAP* image);
  // Hands the held image to the caller, who unloads it or gives it back to its owner (a locked page goes
  // back to its multi-page image); the bitmap is empty afterwards.
  [[nodiscard]] FIBITMAP* Release() { return image_.release(); }

  // False when the format is unknown, not readable or the data does not decode, and for a JPEG with more
  // scans than kMaxJpegScans. Throws EImageError when the header declares a size above the limits.
  bool Load(const std::filesystem::path& path);
  // The whole image in memory; recognised by content alone. `bytes` may go once this returns.
  bool LoadFromMemory(std::string_view bytes);
  // The size and resolution alone, for formats whose reader can give them without decoding (others are
  // decoded whole): there is nothing to draw until the image is loaded whole.
  bool LoadHeaderFromMemory(std::string_view bytes);

  unsigned Width() const;
  unsigned Height() const;
  // Dots per inch; 0 when the image records none.
  double HorizontalResolution() const;
  double VerticalResolution() const;

 protected:
  virtual bool DoChanging(FIBITMAP* old_image, FIBITMAP* new_image);
  virtual void Change();

 private:
  bool LoadFromMemory(std::string_view bytes, bool header_only);

  FreeImagePtr image_;
  ChangingEvent on_changing_;
  ChangeEvent on_change_;
};

// A memory stream of the library over bytes the caller keeps alive.
class TFreeMemoryIO : public TFreeObject {
 public:
  TFreeMemoryIO(std::string_view bytes, FreeImageLibrary& library);
  ~TFreeMemoryIO() override;

  bool IsValid() const override { return memory_ != nullptr; }
  FIMEMORY* Handle() const { return memory_; }
  // The format recognised from the content; FIF_UNKNOWN when none, or when its reader is not enabled.
  FREE_IMAGE_FORMAT FileType() const;

 private:
  FIMEMORY* memory_ = nullptr;
};

// A multi-page image, read from a file or from memory. Pages are decoded one at a time, when locked.
class TFreeMultiBitmap : public TFreeObject {
 public:
  explicit TFreeMultiBitmap(FreeImageLibrary& library);
  ~TFreeMultiBitmap() override;

  bool IsValid() const override { return multi_ != nullptr; }
  // `bytes` must stay alive until Close. False when the content is no multi-page image the library reads, or
  // a JPEG with more scans than kMaxJpegScans.
  bool OpenFromMemory(std::string_view bytes);
  // Read from the file as pages are locked: only the page in use is held. The format is recognised from
  // the content; bytes after the image's own data are ignored. False as for OpenFromMemory.
  bool Open(const std::filesystem::path& path);
  int PageCount() const;
  // Decodes page `index` (0-based) into `target`. Throws std::out_of_range for an index outside the image,
  // EImageError for a page above the size limits or one that does not decode.
  void LockPage(int index, TFreeBitmap& target);
  void UnlockPage(TFreeBitmap& target, bool changed);
  void Close(int flags = 0);

 private:
  void CheckPageSize(int index);

  struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };
  using FilePtr = std::unique_ptr<std::FILE, FileCloser>;
  bool OpenPages(FREE_IMAGE_FORMAT format, const std::filesystem::path& path, int flags, FilePtr& file,
                 FIMULTIBITMAP*& multi) const;

  FIMULTIBITMAP* multi_ = nullptr;
  // The file a multi-page image reads from, and a second one for the headers.
  FilePtr file_;
  FilePtr header_file_;
  std::unique_ptr<TFreeMemoryIO> memory_;
  // The same content opened a second time for headers only: a page's size is known before it is decoded.
  std::unique_ptr<TFreeMemoryIO> header_memory_;
  FIMULTIBITMAP* headers_ = nullptr;
};

// The format of a file by its content, else by its name; FIF_UNKNOWN when neither tells.
FREE_IMAGE_FORMAT FileFormat(const FreeImageEntryPoints& api, const std::filesystem::path& path);

}  // namespace korvalen::render
