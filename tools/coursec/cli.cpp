// SPDX-License-Identifier: GPL-3.0-or-later
// The coursec command line.
#include "text/cp862.h"
#include "tools/coursec/coursec.h"

namespace trig::coursec {
namespace {

// Turns the command line into one of three jobs: compiling a course folder, previewing page files
// or listing a txt.dat. RunCoursec reads the whole argument list before it starts a job, so a
// usage error leaves the files untouched. The jobs get their streams from the caller; Preview and
// Dump put their result on `out`, and complaints go to `err`. The value that comes back is the
// exit status: 0 for success or help, 1 for a job that failed, 2 for a command line that cannot be
// carried out.
constexpr std::string_view kUsage =
    "usage: coursec --out FILE COURSE_DIR   compile the course folder COURSE_DIR into\n"
    "                                       the txt.dat FILE and course.dat beside it\n"
    "       coursec --preview PAGE_FILE...  show the page as it will look, drawing\n"
    "                                       included, and where each line lands\n"
    "         [--picture FILE.png]          and save it as a 4:3 picture\n"
    "       coursec --dump FILE             list the records of a txt.dat\n";

void Report(const std::vector<Diagnostic>& errors, std::ostream& err) {
  for (const Diagnostic& error : errors) err << error.ToString() << "\n";
}

std::string ErrorCount(size_t n) { return std::to_string(n) + (n == 1 ? " error" : " errors"); }

int Compile(const std::filesystem::path& courseDir, const std::filesystem::path& outPath, std::ostream& out,
            std::ostream& err) {
  // Whatever goes wrong, the file at outPath stays exactly as it was: an
  // earlier good txt.dat is not lost to a mistake in one page.
  std::string error;
  // Tested before the compile, so that an unusable path is told at once and not after the whole
  // folder has been read. The path of course.dat gets the same test further down, before either
  // file is written.
  if (!CheckOutputPath(outPath, error)) {
    err << "coursec: " << error << "\n";
    return 1;
  }
  const CourseCompile course = CompileCourse(courseDir);
  const std::string shownOut = cp862::EscapeControls(outPath.string());
  if (!course.errors.empty()) {
    Report(course.errors, err);
    err << "coursec: " << ErrorCount(course.errors.size()) << "; " << shownOut
        << " not written (what stands there is unchanged)\n";
    return 1;
  }
  // The course's other file goes beside txt.dat, bound to it by its size
  // and check; both are written whole before either replaces the old one.
  const std::string txtDat = BuildTxtDat(course.lines, course.course.recordCount);
  // A copy that can be changed: size and check are known only once the bytes of txt.dat exist, so
  // course.dat has to be encoded after them.
  CourseData data = course.course;
  data.txtDatSize = static_cast<uint32_t>(txtDat.size());
  data.txtDatCrc = Crc32(txtDat);
  // For --out build/txt.dat this is build/course.dat. A bare file name has an empty parent path,
  // which puts course.dat in the current directory.
  const std::filesystem::path dataPath = outPath.parent_path() / "course.dat";
  if (!CheckOutputPath(dataPath, error)) {
    err << "coursec: " << error << "\n";
    return 1;
  }
  const std::string courseDat = EncodeCourse(data);
  const FileToWrite files[] = {{outPath, txtDat}, {dataPath, courseDat}};
  if (!WriteFilesAtomically(files, error)) {
    err << "coursec: " << error << "\n";
    return 1;
  }
  // What a screen reader would miss does not stop the course: it is said,
  // so that the teacher can give the words.
  if (!course.readingGaps.empty()) {
    for (const Diagnostic& gap : course.readingGaps) err << "reading: " << gap.ToString() << "\n";
    err << "coursec: " << course.readingGaps.size() << (course.readingGaps.size() == 1 ? " place" : " places")
        << " a screen reader would read from the screen alone\n";
  }
  (void)out;
  return 0;
}

// Takes the files one by one and goes on after a failure, so one run shows the errors of them all.
// The pictures are printed as they come, the compiled lines of the whole set in one listing at the
// end. One error in one file is enough for status 1.
int Preview(std::span<const std::string> files, const std::string& pngPath, std::ostream& out,
            std::ostream& err) {
  std::vector<Diagnostic> errors;
  std::vector<CompiledLine> lines;
  for (const std::string& file : files) {
    // In its course folder, the page as the program draws it first.
    const std::filesystem::path path(file);
    std::error_code ec;
    // For course/section1/page05.txt the two steps up give course, so course/course.txt is looked
    // for. The `ec` form answers no for a folder that cannot be examined, where the plain form
    // would throw.
    if (std::filesystem::exists(path.parent_path().parent_path() / "course.txt", ec)) {
      std::string picture;
      if (PreviewPagePicture(path, pngPath, picture, errors)) {
        out << cp862::EscapeControls(file) << ": the page as it will look\n" << picture << "\n";
      }
    } else if (!pngPath.empty()) {
      errors.push_back({file, 0, "--picture needs the page file in its course folder"});
    }
    std::string contents;
    std::string error;
    if (!ReadRegularFile(file, contents, error)) {
      errors.push_back({file, 0, error});
      continue;
    }
    std::vector<CompiledLine> pageLines = CompilePageText(file, contents, true, errors);
    const std::optional<int> page = PageFromFileName(std::filesystem::path(file).filename().string());
    // A file that is not named like page05.txt has no page number, and its lines are listed under
    // page 0.
    for (CompiledLine& line : pageLines) line.page = page.value_or(0);
    for (CompiledLine& line : pageLines) lines.push_back(std::move(line));
  }
  out << FormatPreview(lines);
  Report(errors, err);
  if (!errors.empty()) {
    err << "coursec: " << ErrorCount(errors.size()) << "\n";
    return 1;
  }
  return 0;
}

int Dump(const std::filesystem::path& path, std::ostream& out, std::ostream& err) {
  std::string bytes;
  std::string error;
  const std::string shown = cp862::EscapeControls(path.string());
  if (!ReadRegularFile(path, bytes, error)) {
    err << shown << ": " << error << "\n";
    return 1;
  }
  std::vector<Record> records;
  std::vector<std::string> errors;
  const bool sound = ReadTxtDat(bytes, records, errors);
  // The records that could be read are listed even when the file is damaged; `sound` then turns
  // the exit status to 1.
  out << FormatDump(records);
  for (const std::string& problem : errors) {
    err << shown << ": " << problem << "\n";
  }
  return sound ? 0 : 1;
}

}  // namespace

int RunCoursec(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  enum class Mode { kNone, kOut, kPreview, kDump };
  Mode mode = Mode::kNone;
  std::string file;  // of --out or --dump
  std::string picture;
  std::vector<std::string> positional;
  // Gives back the status as well as printing, so that callers can leave with `return
  // usageError(...)`.
  auto usageError = [&](const std::string& message) {
    err << "coursec: " << cp862::EscapeControls(message) << "\n" << kUsage;
    return 2;
  };
  // Refuses a second mode, even the same one again, so a later --out cannot quietly replace the
  // file of an earlier one.
  auto setMode = [&](Mode m) {
    if (mode != Mode::kNone) return false;
    mode = m;
    return true;
  };

  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Acts as soon as it is met: what follows is not looked at, while a mistake before it has
    // already ended the run.
    if (arg == "-h" || arg == "--help") {
      out << kUsage;
      return 0;
    } else if (arg == "--out" || arg == "--dump") {
      if (!setMode(arg == "--out" ? Mode::kOut : Mode::kDump)) {
        return usageError("give one of --out, --preview and --dump");
      }
      if (i + 1 == args.size()) return usageError(arg + " needs a file");
      // The next argument is taken whatever it looks like: `--out --dump` writes to a file named
      // --dump. The increment keeps the loop from reading it a second time.
      file = args[++i];
    } else if (arg == "--picture") {
      if (i + 1 == args.size()) return usageError("--picture needs a file");
      picture = args[++i];
    } else if (arg == "--preview") {
      if (!setMode(Mode::kPreview)) {
        return usageError("give one of --out, --preview and --dump");
      }
    } else if (arg.starts_with("-") && arg.size() > 1) {
      // A lone "-" does not come here; it counts as a file name.
      return usageError("unknown option " + arg);
    } else {
      positional.push_back(arg);
    }
  }

  switch (mode) {
    case Mode::kOut:
      if (!picture.empty()) return usageError("--picture is for --preview");
      if (positional.size() != 1) {
        return usageError("--out needs exactly one course directory");
      }
      return Compile(positional[0], file, out, err);
    case Mode::kPreview:
      if (positional.empty()) {
        return usageError("--preview needs page source files");
      }
      // One picture file has room for one page, so a second page would overwrite the first.
      if (!picture.empty() && positional.size() != 1) return usageError("--picture takes one page file");
      return Preview(positional, picture, out, err);
    case Mode::kDump:
      if (!positional.empty()) {
        return usageError("--dump takes only the file to read");
      }
      return Dump(file, out, err);
    case Mode::kNone:
      break;
  }
  // Reached when no mode was given, so also for an empty command line or one with just file names.
  return usageError("give one of --out, --preview and --dump");
}

}  // namespace trig::coursec
