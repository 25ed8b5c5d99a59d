#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvalen::printer {

// Compares ignoring the letter case of ASCII letters; every other byte must be equal. Printer, paper and tray
// names are looked up this way.
bool SameText(std::string_view a, std::string_view b);

// A list of names, each carrying an object (a backend record, a paper or tray code) at the same position.
template <typename Object>
class NamedList {
 public:
  struct Item {
    std::string name;
    Object object{};
  };

  int Count() const { return static_cast<int>(items_.size()); }
  bool Empty() const { return items_.empty(); }
  const std::string& Name(int index) const { return items_.at(static_cast<size_t>(index)).name; }
  Object& ObjectAt(int index) { return items_.at(static_cast<size_t>(index)).object; }
  const Object& ObjectAt(int index) const { return items_.at(static_cast<size_t>(index)).object; }

  // Position of the name ignoring ASCII letter case; -1 when absent.
  int IndexOf(std::string_view name) const {
    for (size_t i = 0; i < items_.size(); ++i) {
      if (SameText(items_[i].name, name)) return static_cast<int>(i);
    }
    return -1;
  }

  void Add(std::string name, Object object = {}) { items_.push_back({std::move(name), std::move(object)}); }
  void Insert(int index, std::string name, Object object = {}) {
    items_.insert(items_.begin() + index, Item{std::move(name), std::move(object)});
  }
  void Clear() { items_.clear(); }

  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    names.reserve(items_.size());
    for (const auto& item : items_) names.push_back(item.name);
    return names;
  }

  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }
  auto begin() { return items_.begin(); }
  auto end() { return items_.end(); }

 private:
  std::vector<Item> items_;
};

// Papers, trays and media types: the object is the backend's code for the entry.
using CodeList = NamedList<int>;

}  // namespace korvalen::printer
