// SPDX-License-Identifier: GPL-3.0-or-later
// Where the student stopped, for a course that offers to go back there
// (its `resume KEY` setting): the last page shown of each section,
// remembered on the student's own machine only, and nothing else.
#pragma once

#include <optional>
#include <string>

namespace trig {

// Where the remembered places are kept: a file in the window, the
// browser's local storage in the browser, memory alone for a key script.
class PlaceStore {
 public:
  virtual ~PlaceStore() = default;
  // The saved text, or nothing when there is none yet.
  virtual std::optional<std::string> Load() = 0;
  virtual void Save(const std::string& text) = 0;
};

// The store to use from now on (null: memory alone). Not owned.
void SetPlaceStore(PlaceStore* store);

// Page `page` of section `section` of the chosen course is on the screen.
void RememberPlace(int section, int page);
// The page of `section` of the chosen course where the student stopped.
std::optional<int> RememberedPlace(int section);

// The places as text, one "COURSE SECTION PAGE" a line after a first line
// that names the format; and read back. A text that is not such a list is
// damaged: nothing, and `error` says why.
std::string PlacesText(const std::string& course, int section, int page, const std::string& before);
std::optional<std::string> CheckPlacesText(const std::string& text, std::string& error);

// The file of the window's places: $XDG_STATE_HOME/trig/places, else
// ~/.local/state/trig/places; written whole under a temporary name and
// renamed. A damaged file is ignored with a message on standard error.
class PlaceFile : public PlaceStore {
 public:
  // The file the environment gives, or "" when there is no home to keep it in.
  static std::string DefaultPath();
  explicit PlaceFile(std::string path) : path_(std::move(path)) {}
  std::optional<std::string> Load() override;
  void Save(const std::string& text) override;

 private:
  std::string path_;
};

}  // namespace trig
