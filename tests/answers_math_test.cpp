// Links: trig_course
//
// Every expected answer of the six drill banks, worked out again from the
// values its own question shows on the screen. The lines are read as the
// program writes them (code page 862 bytes), so what is checked is what
// ships.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>
#include <string>
#include <string_view>

#include "content/drill_banks.h"
#include "screen/display.h"
#include "text/cp862.h"

namespace trig {
namespace {

using cp862::code::kAlpha;
using cp862::code::kBeta;
using cp862::code::kDegree;
using cp862::code::kMinute;
using cp862::code::kTau;

double Rad(double degrees) { return degrees * std::numbers::pi / 180; }

// A value worked out from a question, or why none could be.
struct Worked {
  double value = 0;
  std::string error;
};
Worked Fail(std::string why) { return {0, std::move(why)}; }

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

// Solves the triangle from what it gives: the altitude H from B onto CA
// gives a = H / sin τ; two angles give the third; then the law of sines
// (three angles and a side) or the law of cosines (an angle and two sides,
// the angle between them or opposite one of them).
std::string Solve(Triangle& t) {
  if (t.altitudeFromB) {
    if (!t.angle[2]) return "H without τ";
    t.side[0] = *t.altitudeFromB / std::sin(Rad(*t.angle[2]));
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
      t.side[i] = *t.side[k] * std::sin(Rad(*t.angle[i])) / std::sin(Rad(*t.angle[k]));
    }
    return {};
  }
  if (CountKnown(t.angle) != 1 || CountKnown(t.side) != 2) return "not one angle and two sides";
  int j = 0;
  while (!t.angle[j]) ++j;
  const double A = Rad(*t.angle[j]);
  if (!t.side[j]) {
    const double x = *t.side[(j + 1) % 3];
    const double y = *t.side[(j + 2) % 3];
    t.side[j] = std::sqrt(x * x + y * y - 2 * x * y * std::cos(A));
  } else {
    // The angle lies opposite a given side x; the other given side is y.
    const int z = !t.side[(j + 1) % 3] ? (j + 1) % 3 : (j + 2) % 3;
    const double x = *t.side[j];
    const double y = *t.side[3 - j - z];
    if (x < y) return "two triangles fit the data";
    t.side[z] = y * std::cos(A) + std::sqrt(x * x - y * y * std::sin(A) * std::sin(A));
  }
  for (int i = 0; i < 3; ++i) {
    const double p = *t.side[i], q = *t.side[(i + 1) % 3], r = *t.side[(i + 2) % 3];
    t.angle[i] = std::acos((q * q + r * r - p * p) / (2 * q * r)) * 180 / std::numbers::pi;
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

Worked TriangleAnswer(const DrillQuestion& q, bool rightAngleAtC) {
  const std::string line = Cp(q.line);
  std::string error;
  auto t = ReadGivens(line, error);
  if (!t) return Fail(error);
  if (rightAngleAtC) {
    if (t->angle[2]) return Fail("τ given in a right triangle");
    t->angle[2] = 90;
  }
  const auto task = TaskSide(line);
  const bool asksArea = q.secondLine.find("חטש") != std::string_view::npos;  // area
  if (!task && !asksArea) return Fail("no task");
  if (task && t->side[*task]) return Fail("asks for a side that the line gives");
  if (const std::string why = Solve(*t); !why.empty()) return Fail(why);
  if (asksArea) return {0.5 * *t->side[0] * *t->side[1] * std::sin(Rad(*t->angle[2])), {}};
  return {*t->side[*task], {}};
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

// "sin70°14` - חולב אצמ": the function's value.
Worked TableAnswer(const DrillQuestion& q) {
  const std::string line = Cp(q.line);
  const std::string name = line.substr(0, 3);
  size_t pos = 3;
  const auto angle = AngleAt(line, pos);
  if (!IsFunctionName(name) || !angle) return Fail("not a function of an angle");
  return {Function(name, *angle), {}};
}

// "? 230°..." asks for the quadrant; "cos150   ..." for the acute angle
// whose value of the same function has the same magnitude, negative when
// the value is.
Worked QuadrantAnswer(const DrillQuestion& q) {
  const std::string line = Cp(q.line);
  if (line.starts_with("? ")) {
    size_t pos = 2;
    const auto angle = AngleAt(line, pos);
    if (!angle || std::fmod(*angle, 90) == 0) return Fail("no angle inside a quadrant");
    return {std::floor(std::fmod(*angle, 360) / 90) + 1, {}};
  }
  const std::string name = line.substr(0, 3);
  size_t pos = 3;
  const auto angle = NumberAt(line, pos);
  if (!IsFunctionName(name) || !angle) return Fail("not a function of an angle");
  const double half = std::fmod(*angle, 180);
  const double acute = half > 90 ? 180 - half : half;
  return {Function(name, *angle) < 0 ? -acute : acute, {}};
}

// "330°  :םינאידרב אטב" in radians, "ןאידר 5    :..." in degrees, with
// π = 3.14 as the course teaches it.
Worked RadianAnswer(const DrillQuestion& q) {
  constexpr double kCoursePi = 3.14;
  const std::string line = Cp(q.line);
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
    return {std::floor(*number * kRadiansPerDegree * 100 + 1e-9) / 100, {}};
  return {std::round(*number * 180 / kCoursePi), {}};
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

TEST(AnswersMathTest, EveryStoredAnswerFollowsFromItsQuestion) {
  struct BankCheck {
    int16_t page;
    Kind kind;
    // How far from the worked value a stored answer may lie, in units of its
    // last decimal place: table values are correctly rounded; quadrants and
    // reductions are exact; computed lengths, areas and angles may differ by
    // the rounding of the tables and of the steps the course works with;
    // radians and degrees follow the course's convention exactly.
    double tolerance;
  };
  const BankCheck kChecks[] = {
      {23, Kind::kTable, 0.5},    {31, Kind::kRightTriangle, 1.5}, {57, Kind::kQuadrants, 0},
      {67, Kind::kTriangle, 1.5}, {76, Kind::kTriangle, 1.5},      {83, Kind::kRadians, 0},
  };
  for (const DrillPageData& page : DrillPages()) {
    const BankCheck* check = nullptr;
    for (const BankCheck& c : kChecks) {
      if (c.page == page.page) check = &c;
    }
    ASSERT_NE(check, nullptr) << "no way to check the bank of page " << page.page;
    for (size_t n = 0; n < page.questions.size(); ++n) {
      const DrillQuestion& q = page.questions[n];
      SCOPED_TRACE(testing::Message()
                   << "page " << page.page << " question " << n + 1 << ": " << q.line << " -> " << q.answer);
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
      EXPECT_LE(std::abs(stored->value - worked.value), check->tolerance * stored->unit + 1e-9)
          << "worked out: " << worked.value;
    }
  }
}

}  // namespace
}  // namespace trig
