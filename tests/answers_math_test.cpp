// SPDX-License-Identifier: GPL-3.0-or-later
// Links: trig_course
//
// Every expected answer of the six drill banks, worked out again from the
// values its own question shows on the screen, in two ways: with exact
// values of the functions, as a calculator gives them, and as the course
// teaches, with its four-place table and its own formulas. A stored answer
// must be what one of the two ways gives, rounded to its decimals. The
// lines are read as the program writes them (code page 862 bytes), so what
// is checked is what ships.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "screen/display.h"
#include "tests/course_fixture.h"
#include "text/cp862.h"

namespace trig {
namespace {

using cp862::code::kAlpha;
using cp862::code::kBeta;
using cp862::code::kDegree;
using cp862::code::kMinute;
using cp862::code::kTau;

double Rad(double degrees) { return degrees * std::numbers::pi / 180; }
double Deg(double radians) { return radians * 180 / std::numbers::pi; }

// The functions as one way of working has them: exact, or as the course's
// four-place table gives them, every value rounded to four decimals and an
// angle found from a value taken to the nearest minute. The table has a row
// every 2′ and every angle a drill gives stands on a row; between rows,
// halving the difference gives the four places of the minute between.
struct Functions {
  bool fourPlace;
  double Value(double v) const { return fourPlace ? std::round(v * 1e4) / 1e4 : v; }
  double Angle(double degrees) const { return fourPlace ? std::round(degrees * 60) / 60 : degrees; }
  double Sin(double degrees) const { return Value(std::sin(Rad(degrees))); }
  double Cos(double degrees) const { return Value(std::cos(Rad(degrees))); }
  double Tan(double degrees) const { return Value(std::tan(Rad(degrees))); }
  double Cot(double degrees) const { return Value(1 / std::tan(Rad(degrees))); }
  double AngleOfSin(double v) const { return Angle(Deg(std::asin(v))); }
  double AngleOfCos(double v) const { return Angle(Deg(std::acos(v))); }
};
constexpr Functions kExact{false};
constexpr Functions kFourPlace{true};

// A value worked out from a question both ways, or why none could be: the
// exact value, and each value that the course's formulas give with the
// four-place table (none where the course needs no table, as for quadrants).
struct Worked {
  double exact = 0;
  std::vector<double> table;
  std::string error;
};
Worked Fail(std::string why) { return {0, {}, std::move(why)}; }

uint8_t At(std::string_view s, size_t i) { return i < s.size() ? static_cast<uint8_t>(s[i]) : 0; }
bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }

// The decimal number starting at `pos`; moves `pos` past it.
std::optional<double> NumberAt(std::string_view s, size_t& pos) {
  const size_t start = pos;
  while (IsDigit(At(s, pos)) || At(s, pos) == '.') ++pos;
  if (pos == start) return std::nullopt;
  return std::stod(std::string(s.substr(start, pos - start)));
}

// An angle "35°" or "35°36`" at `pos`, in degrees.
std::optional<double> AngleAt(std::string_view s, size_t& pos) {
  const auto degrees = NumberAt(s, pos);
  if (!degrees || At(s, pos) != kDegree) return std::nullopt;
  ++pos;
  size_t p = pos;
  if (const auto minutes = NumberAt(s, p); minutes && At(s, p) == kMinute) {
    pos = p + 1;
    return *degrees + *minutes / 60;
  }
  return *degrees;
}

// ---- Triangles: index 0 is side a and angle α at A, 1 is b and β at B,
// 2 is c and τ at C.

struct Triangle {
  std::optional<double> side[3];
  std::optional<double> angle[3];  // degrees
  std::optional<double> altitudeFromB;
};

// The values a line gives: "α=35°36`", "b=35.42", "H=22" and the like.
std::optional<Triangle> ReadGivens(std::string_view s, std::string& error) {
  Triangle t;
  for (size_t i = 0; i + 1 < s.size(); ++i) {
    if (At(s, i + 1) != '=') continue;
    const uint8_t name = At(s, i);
    size_t pos = i + 2;
    if (name == kAlpha || name == kBeta || name == kTau) {
      const auto a = AngleAt(s, pos);
      if (!a) return error = "an angle that does not read as one", std::nullopt;
      t.angle[name == kAlpha ? 0 : name == kBeta ? 1 : 2] = *a;
    } else if (name == 'a' || name == 'b' || name == 'c' || name == 'H') {
      const auto v = NumberAt(s, pos);
      if (!v) return error = "a length that does not read as one", std::nullopt;
      if (name == 'H') {
        t.altitudeFromB = *v;
      } else {
        t.side[name - 'a'] = *v;
      }
    }
  }
  return t;
}

int CountKnown(const std::optional<double> (&v)[3]) {
  return static_cast<int>(v[0].has_value()) + v[1].has_value() + v[2].has_value();
}

// Solves the triangle from what it gives, with the functions of `f`: the
// altitude H from B onto CA gives a = H / sin τ; two angles give the third;
// then the law of sines (three angles and a side), the law of cosines (two
// sides and the angle between them), or, for an angle opposite a given
// side, the law of sines for the angle opposite the other given side.
std::string Solve(Triangle& t, const Functions& f) {
  if (t.altitudeFromB) {
    if (!t.angle[2]) return "H without τ";
    t.side[0] = *t.altitudeFromB / f.Sin(*t.angle[2]);
  }
  if (CountKnown(t.angle) == 2) {
    for (auto& a : t.angle) {
      if (!a) a = 180 - t.angle[0].value_or(0) - t.angle[1].value_or(0) - t.angle[2].value_or(0);
    }
  }
  if (CountKnown(t.angle) == 3) {
    int k = 0;
    while (k < 3 && !t.side[k]) ++k;
    if (k == 3) return "no side given";
    for (int i = 0; i < 3; ++i) {
      if (i != k) t.side[i] = *t.side[k] * f.Sin(*t.angle[i]) / f.Sin(*t.angle[k]);
    }
    return {};
  }
  if (CountKnown(t.angle) != 1 || CountKnown(t.side) != 2) return "not one angle and two sides";
  int j = 0;
  while (!t.angle[j]) ++j;
  if (t.side[j]) {
    // The angle lies opposite a given side x; the other given side y gives
    // the angle opposite it, acute when y is the shorter.
    const int z = !t.side[(j + 1) % 3] ? (j + 1) % 3 : (j + 2) % 3;
    const int k = 3 - j - z;
    if (*t.side[j] < *t.side[k]) return "two triangles fit the data";
    t.angle[k] = f.AngleOfSin(*t.side[k] * f.Sin(*t.angle[j]) / *t.side[j]);
    t.angle[z] = 180 - *t.angle[j] - *t.angle[k];
    t.side[z] = *t.side[j] * f.Sin(*t.angle[z]) / f.Sin(*t.angle[j]);
    return {};
  }
  const double x = *t.side[(j + 1) % 3];
  const double y = *t.side[(j + 2) % 3];
  t.side[j] = std::sqrt(x * x + y * y - 2 * x * y * f.Cos(*t.angle[j]));
  for (int i = 0; i < 3; ++i) {
    const double p = *t.side[i], q = *t.side[(i + 1) % 3], r = *t.side[(i + 2) % 3];
    if (i != j) t.angle[i] = f.AngleOfCos((q * q + r * r - p * p) / (2 * q * r));
  }
  return {};
}

// "a תא בשח" (compute a) and the like, at the start of a line.
std::optional<int> TaskSide(std::string_view line) {
  const std::string compute = Cp(" תא בשח");
  const uint8_t first = At(line, 0);
  if (first < 'a' || first > 'c' || line.substr(1, compute.size()) != compute) return std::nullopt;
  return first - 'a';
}

// The course's formulas for a right triangle with one side and an acute
// angle given: the wanted side is the given one times, or divided by, the
// function of α or β that is the ratio of the two (sin, cos, tan and cot,
// the functions its table lists). `solved` is the triangle solved exactly.
std::vector<double> RightTriangleWays(const Triangle& solved, int given, int wanted) {
  const double s = *solved.side[given];
  const double ratio = *solved.side[wanted] / s;
  double (Functions::*const functions[])(double)
      const = {&Functions::Sin, &Functions::Cos, &Functions::Tan, &Functions::Cot};
  std::vector<double> ways;
  for (const int acute : {0, 1}) {
    const double angle = *solved.angle[acute];
    for (const auto function : functions) {
      const double exact = (kExact.*function)(angle);
      const double table = (kFourPlace.*function)(angle);
      if (std::abs(exact - ratio) < 1e-9 * ratio) ways.push_back(s * table);
      if (std::abs(exact * ratio - 1) < 1e-9) ways.push_back(s / table);
      // sin β is cos α and tan β is cot α, in the table too: one each.
      if (ways.size() > 1 && std::ranges::count(ways, ways.back()) > 1) ways.pop_back();
    }
  }
  return ways;
}

Worked TriangleAnswer(const DrillQuestionData& q, bool rightAngleAtC) {
  const std::string& line = q.line;
  std::string error;
  auto givens = ReadGivens(line, error);
  if (!givens) return Fail(error);
  if (rightAngleAtC) {
    if (givens->angle[2]) return Fail("τ given in a right triangle");
    givens->angle[2] = 90;
  }
  const auto task = TaskSide(line);
  const bool asksArea = q.second.text.find(Cp("חטש")) != std::string::npos;  // area
  if (!task && !asksArea) return Fail("no task");
  if (task && givens->side[*task]) return Fail("asks for a side that the line gives");
  auto answer = [&](const Triangle& t, const Functions& f) {
    return asksArea ? 0.5 * *t.side[0] * *t.side[1] * f.Sin(*t.angle[2]) : *t.side[*task];
  };
  Triangle exact = *givens;
  if (const std::string why = Solve(exact, kExact); !why.empty()) return Fail(why);
  Worked worked{answer(exact, kExact), {}, {}};
  if (rightAngleAtC && CountKnown(givens->side) == 1 && task) {
    int given = 0;
    while (!givens->side[given]) ++given;
    worked.table = RightTriangleWays(exact, given, *task);
    if (worked.table.empty()) return Fail("no formula of the course gives the side");
  } else if (rightAngleAtC && CountKnown(givens->angle) == 1) {
    worked.table = {worked.exact};  // two sides: Pythagoras, no table
  } else {
    Triangle table = *givens;
    if (const std::string why = Solve(table, kFourPlace); !why.empty()) return Fail(why);
    worked.table = {answer(table, kFourPlace)};
  }
  return worked;
}

// ---- The other banks.

double Function(std::string_view name, double degrees) {
  const double x = Rad(degrees);
  if (name == "sin") return std::sin(x);
  if (name == "cos") return std::cos(x);
  if (name == "tan") return std::tan(x);
  return 1 / std::tan(x);  // cot
}

bool IsFunctionName(std::string_view s) { return s == "sin" || s == "cos" || s == "tan" || s == "cot"; }

// "sin70°14` - חולב אצמ": the function's value, and the table's.
Worked TableAnswer(const DrillQuestionData& q) {
  const std::string& line = q.line;
  const std::string name = line.substr(0, 3);
  size_t pos = 3;
  const auto angle = AngleAt(line, pos);
  if (!IsFunctionName(name) || !angle) return Fail("not a function of an angle");
  const double exact = Function(name, *angle);
  return {exact, {kFourPlace.Value(exact)}, {}};
}

// "? 230°..." asks for the quadrant; "cos150   ..." for the acute angle
// whose value of the same function has the same magnitude, negative when
// the value is.
Worked QuadrantAnswer(const DrillQuestionData& q) {
  const std::string& line = q.line;
  if (line.starts_with("? ")) {
    size_t pos = 2;
    const auto angle = AngleAt(line, pos);
    if (!angle || std::fmod(*angle, 90) == 0) return Fail("no angle inside a quadrant");
    return {std::floor(std::fmod(*angle, 360) / 90) + 1, {}, {}};
  }
  const std::string name = line.substr(0, 3);
  size_t pos = 3;
  const auto angle = NumberAt(line, pos);
  if (!IsFunctionName(name) || !angle) return Fail("not a function of an angle");
  const double half = std::fmod(*angle, 180);
  const double acute = half > 90 ? 180 - half : half;
  return {Function(name, *angle) < 0 ? -acute : acute, {}, {}};
}

// "330°  :םינאידרב אטב" in radians, "ןאידר 5    :..." in degrees: exactly,
// and by the course's rules, with π = 3.14.
Worked RadianAnswer(const DrillQuestionData& q) {
  constexpr double kCoursePi = 3.14;
  const std::string& line = q.line;
  size_t pos = 0;
  while (pos < line.size() && !IsDigit(At(line, pos))) ++pos;
  size_t afterNumber = pos;
  const auto number = NumberAt(line, afterNumber);
  if (!number) return Fail("no number");
  // The course's rules (chapter 8): one degree is 0.01745 radians and
  // radians are cut, not rounded, to two decimals; one radian is 180/3.14
  // degrees, rounded to a whole degree.
  constexpr double kRadiansPerDegree = 0.01745;
  if (At(line, afterNumber) == kDegree)
    return {Rad(*number), {std::floor(*number * kRadiansPerDegree * 100 + 1e-9) / 100}, {}};
  return {Deg(*number), {std::round(*number * 180 / kCoursePi)}, {}};
}

// The stored answer as a number, and the size of one unit of its last
// decimal place.
struct Stored {
  double value;
  double unit;
};
std::optional<Stored> ReadStored(std::string_view answer) {
  if (answer.empty()) return std::nullopt;
  size_t pos = answer[0] == '-' ? 1 : 0;
  const auto v = NumberAt(answer, pos);
  if (!v || pos != answer.size()) return std::nullopt;
  const size_t dot = answer.find('.');
  const int decimals = dot == std::string_view::npos ? 0 : static_cast<int>(answer.size() - dot - 1);
  return Stored{answer[0] == '-' ? -*v : *v, std::pow(10.0, -decimals)};
}

enum class Kind { kTable, kRightTriangle, kQuadrants, kTriangle, kRadians };

// Whether `value`, rounded to the decimals of the stored answer, is it.
bool Gives(double value, const Stored& stored) {
  return std::abs(stored.value - value) <= stored.unit / 2 + 1e-9;
}

TEST(AnswersMathTest, EveryStoredAnswerIsWhatTheExactValuesOrTheCourseTableGive) {
  struct BankCheck {
    int16_t page;
    Kind kind;
  };
  const BankCheck kChecks[] = {
      {23, Kind::kTable},    {31, Kind::kRightTriangle}, {57, Kind::kQuadrants},
      {67, Kind::kTriangle}, {76, Kind::kTriangle},      {83, Kind::kRadians},
  };
  const std::vector<const PageData*> drills = fixture::DrillPages();
  ASSERT_EQ(drills.size(), 6u);
  for (const PageData* drill : drills) {
    const PageData& page = *drill;
    const BankCheck* check = nullptr;
    for (const BankCheck& c : kChecks) {
      if (c.page == page.page) check = &c;
    }
    ASSERT_NE(check, nullptr) << "no way to check the bank of page " << page.page;
    for (size_t n = 0; n < page.drill.questions.size(); ++n) {
      const DrillQuestionData& q = page.drill.questions[n];
      SCOPED_TRACE(testing::Message() << "page " << page.page << " question " << n + 1 << ": "
                                      << cp862::ToUtf8(q.line) << " -> " << q.answer);
      Worked worked;
      switch (check->kind) {
        case Kind::kTable:
          worked = TableAnswer(q);
          break;
        case Kind::kRightTriangle:
          worked = TriangleAnswer(q, true);
          break;
        case Kind::kQuadrants:
          worked = QuadrantAnswer(q);
          break;
        case Kind::kTriangle:
          worked = TriangleAnswer(q, false);
          break;
        case Kind::kRadians:
          worked = RadianAnswer(q);
          break;
      }
      const auto stored = ReadStored(q.answer);
      if (!worked.error.empty() || !stored) {
        ADD_FAILURE() << (stored ? worked.error : "the answer is not a number");
        continue;
      }
      bool given = Gives(worked.exact, *stored);
      testing::Message table;
      for (const double v : worked.table) {
        given = given || Gives(v, *stored);
        table << " " << v;
      }
      EXPECT_TRUE(given) << "neither way gives it: exactly " << worked.exact << ", with the course's table"
                         << (worked.table.empty() ? " (not used)" : table.GetString());
      // Every other form a page takes must come from one of the ways too.
      for (const std::string& other : q.alternatives) {
        const auto value = ReadStored(other);
        ASSERT_TRUE(value.has_value()) << other;
        bool byAWay = Gives(worked.exact, *value);
        for (const double v : worked.table) byAWay = byAWay || Gives(v, *value);
        EXPECT_TRUE(byAWay) << "the other answer " << other << " comes from neither way";
      }
    }
  }
}

}  // namespace
}  // namespace trig
