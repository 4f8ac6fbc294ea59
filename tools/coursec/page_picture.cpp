// SPDX-License-Identifier: GPL-3.0-or-later
// A page as the program will show it: its course compiled, the page drawn
// by the engine itself (text, drawing, highlight boxes, a drill's first
// question), then shown as a grid of cells and, when asked, as the 4:3
// picture of the screen.
#include <stdlib.h>
#include <unistd.h>

#include <optional>

#include "hosts/headless/png_writer.h"
#include "pages/course.h"
#include "screen/display.h"
#include "screen/picture.h"
#include "shell/course_walk.h"
#include "text/cp862.h"
#include "tools/coursec/coursec.h"

namespace trig::coursec {

namespace {

namespace fs = std::filesystem;

// A scratch folder of our own, gone with this object.
class ScratchFolder {
 public:
  ScratchFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/coursec-preview-XXXXXX";
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The screen as cells: each cell's character, or where it holds none but
// the drawing lit some of its pixels, a shade for the line, circle or box
// that passes through it.
std::string Grid(const DisplayModel& m) {
  std::string out = "+" + std::string(kGfxCols, '-') + "+\n";
  for (int row = 0; row < kRows; ++row) {
    out += '|';
    for (int col = 0; col < kGfxCols; ++col) {
      const int16_t ch = m.cellChars[static_cast<size_t>(row)][static_cast<size_t>(col)];
      if (ch > 32) {
        cp862::AppendUtf8(cp862::ToUnicode(static_cast<uint8_t>(ch)), out);
        continue;
      }
      int lit = 0;
      for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x)
          lit += m.pixels[static_cast<size_t>(row * 8 + y)][static_cast<size_t>(col * 8 + x)] != 0;
      }
      out += lit == 0 ? " " : lit < 24 ? "·" : "▒";
    }
    out += "|\n";
  }
  return out + "+" + std::string(kGfxCols, '-') + "+\n";
}

}  // namespace

bool PreviewPagePicture(const fs::path& pageFile, const std::string& pngPath, std::string& picture,
                        std::vector<Diagnostic>& errors) {
  const std::string file = pageFile.string();
  const fs::path sectionDir = pageFile.parent_path();
  const fs::path courseDir = sectionDir.parent_path();
  const std::optional<int> page = PageFromFileName(pageFile.filename().string());
  const std::string sectionName = sectionDir.filename().string();
  std::error_code ec;
  if (!page || !sectionName.starts_with("section") || !fs::exists(courseDir / "course.txt", ec)) {
    errors.push_back({file, 0,
                      "the picture needs the page file in its course folder (COURSE/sectionN/pageNN.txt, "
                      "beside COURSE/course.txt)"});
    return false;
  }
  const int section = std::atoi(sectionName.c_str() + 7);
  CourseCompile compiled = CompileCourse(courseDir);
  if (!compiled.errors.empty()) {
    for (Diagnostic& d : compiled.errors) errors.push_back(std::move(d));
    return false;
  }
  const std::string txtDat = BuildTxtDat(compiled.lines, compiled.course.recordCount);
  compiled.course.txtDatSize = static_cast<uint32_t>(txtDat.size());
  compiled.course.txtDatCrc = Crc32(txtDat);
  const std::string courseDat = EncodeCourse(compiled.course);
  ScratchFolder scratch;
  std::string error;
  const FileToWrite files[] = {{fs::path(scratch.path()) / "txt.dat", txtDat},
                               {fs::path(scratch.path()) / "course.dat", courseDat}};
  if (scratch.path().empty() || !WriteFilesAtomically(files, error)) {
    errors.push_back({file, 0, "cannot make a scratch folder for the picture: " + error});
    return false;
  }
  const std::string chosen = ChosenCourse();
  ChooseCourse(scratch.path() + "/");
  try {
    const CourseData& course = LoadCourse();
    const SectionData* s = course.Section(section);
    const PageData* found = nullptr;
    if (s != nullptr) {
      for (const PageData& p : s->pages) {
        if (p.page == *page) found = &p;
      }
    }
    if (found == nullptr) {
      errors.push_back(
          {file, 0, "course.txt does not list page " + std::to_string(*page) + " in " + sectionName});
    } else {
      DrawPageAsShown(*s, *found);
      picture = Grid(Screen());
      if (!pngPath.empty() && !WritePng(pngPath, RenderPicture(Screen(), 3), error)) {
        errors.push_back({pngPath, 0, error});
      }
    }
  } catch (const CourseFileError& e) {
    errors.push_back({file, 0, e.English()});
  }
  ChooseCourse(chosen);
  return errors.empty();
}

}  // namespace trig::coursec
