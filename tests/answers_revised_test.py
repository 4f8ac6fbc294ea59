#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Every stored answer of the revised edition's drill banks, worked out
again from its question: exactly, and as the course teaches (a four-place
table of the functions at whole minutes, or π taken as 3.14), to the
precision the page asks for. A stored answer (and each other form it
takes) must come from one of the two ways, within what the page's rule
allows; a question of a kind the check cannot read fails too, so that no
bank goes unchecked.

    tests/answers_revised_test.py ROOT          check ROOT/course/revised
    tests/answers_revised_test.py --self-test   show that a wrong answer is found
"""
import math
import pathlib
import re
import sys
import tempfile

FUNCS = {
    "sin": math.sin,
    "cos": math.cos,
    "tan": math.tan,
    "cot": lambda x: 1 / math.tan(x),
    "sec": lambda x: 1 / math.cos(x),
    "csc": lambda x: 1 / math.sin(x),
}
# Where an acute angle's function can be: sin and cos strictly between 0
# and 1, tan and cot above 0, sec and csc above 1.
RANGES = {"sin": (0, 1), "cos": (0, 1), "tan": (0, math.inf), "cot": (0, math.inf),
          "sec": (1, math.inf), "csc": (1, math.inf)}
GROWS = {"sin": True, "tan": True, "sec": True, "cos": False, "cot": False, "csc": False}

ANGLE = r"(-?\d+(?:\.\d+)?)°(?:(\d+)[′`'])?"


def degrees(m, at=1):
    d = float(m.group(at))
    minutes = m.group(at + 1)
    return d + (float(minutes) / 60 if minutes else 0)


def table(name, deg):
    """The value of the four-place table: the angle to the nearest minute."""
    deg = round(deg * 60) / 60
    return round(FUNCS[name](math.radians(deg)), 4)


def givens(text):
    """α β τ in degrees and a b c H as numbers, from "α = 24°, c = 80"."""
    g = {}
    for m in re.finditer(r"([αβτ])\s*=\s*" + ANGLE, text):
        g[m.group(1)] = degrees(m, 2)
    for m in re.finditer(r"(?<![a-zA-Z])([abcH])\s*=\s*(\d+(?:\.\d+)?)", text):
        g[m.group(1)] = float(m.group(2))
    return g


def solve(g, f):
    """The triangle of the givens with the functions f (sin, cos): angles
    α β τ at A B C opposite a b c; H the altitude from B onto CA."""
    g = dict(g)
    s = lambda d: f("sin", d)
    c_ = lambda d: f("cos", d)
    for _ in range(4):
        angles = [k for k in "αβτ" if k in g]
        if len(angles) == 2:
            g[({"α", "β", "τ"} - set(angles)).pop()] = 180 - sum(g[k] for k in angles)
        if "H" in g and "τ" in g and "a" not in g:
            g["a"] = g["H"] / s(g["τ"])
        pairs = [("a", "α"), ("b", "β"), ("c", "τ")]
        known = [(x, y) for x, y in pairs if x in g and y in g]
        if known:
            x, y = known[0]
            ratio = g[x] / s(g[y])
            for p, q in pairs:
                if q in g and p not in g:
                    g[p] = ratio * s(g[q])
        for (x, y), z in ((("a", "b"), "c"), (("b", "c"), "a"), (("a", "c"), "b")):
            angle = {"c": "τ", "a": "α", "b": "β"}[z]
            if x in g and y in g and angle in g and z not in g:
                g[z] = math.sqrt(g[x] ** 2 + g[y] ** 2 - 2 * g[x] * g[y] * c_(g[angle]))
        # Two sides and the angle opposite one: the other angle by the sines.
        for (x, y), (p, q) in (((("a", "α"), ("b", "β"))), ((("b", "β"), ("a", "α"))),
                               ((("a", "α"), ("c", "τ"))), ((("c", "τ"), ("a", "α"))),
                               ((("c", "τ"), ("b", "β")))):
            if x in g and y in g and p in g and q not in g:
                sin_q = g[p] * s(g[y]) / g[x]
                if 0 < sin_q <= 1:
                    g[q] = math.degrees(math.asin(sin_q))
    return g


def inverse_angle(name, value):
    """The acute angle, in degrees, whose function name has the value: what
    the calculator's inverse key gives."""
    inverse = {"sin": math.asin, "cos": math.acos, "tan": math.atan}[name]
    return math.degrees(inverse(value))


def minutes_of_angle(q):
    """The minutes of the acute angle whose function has the given value,
    for a question that gives its whole degrees and asks the minutes:
    "sin α = 0.6: α = 36° ועוד כמה דקות?"."""
    m = re.search(r"^(sin|cos|tan) α = ([\d.]+): α = (\d+)° ועוד כמה דקות\?$", q.strip())
    if not m:
        return None
    d = inverse_angle(m.group(1), float(m.group(2)))
    if int(d) != int(m.group(3)):
        return f"the angle is {d:.4f}°, not {m.group(3)}° and some minutes"
    return [(d - int(d)) * 60]


def exact(name, d):
    return FUNCS[name](math.radians(d))


def course_way(name, d):
    return table(name, d)


def ways(question, also):
    """The values the two ways give, or a reason the check cannot read it."""
    q = question
    if m := re.search(r"מצאו בטבלה את (sin|cos|tan|cot) " + ANGLE, q):
        d = degrees(m, 2)
        return [exact(m.group(1), d), table(m.group(1), d)]
    if m := re.search(r"מצאו את x במעלות: (\w+) (\d+)° = (\w+) x", q):
        return [90 - float(m.group(2))]
    if m := re.search(r"האם הערך (\w+) α = (-?[\d.]+) אפשרי", q):
        lo, hi = RANGES[m.group(1)]
        return [1.0 if lo < float(m.group(2)) < hi else 0.0]
    if m := re.search(r"האם (\w+) α גדל", q):
        return [1.0 if GROWS[m.group(1)] else 0.0]
    if m := re.search(r"מצאו את α במעלות, כאשר (sin|cos|tan) α = ([\d.]+)$", q.strip()):
        return [inverse_angle(m.group(1), float(m.group(2)))]
    if m := re.search(r"נתון (\w+) α = ([\d.]+)\. חשבו את (\w+) α", q):
        d = inverse_angle(m.group(1), float(m.group(2)))
        return [exact(m.group(3), d), table(m.group(3), d)]
    if found := minutes_of_angle(q):
        return found
    if found := from_given_value(q):
        return found
    if found := possible_value(q):
        return found
    if found := worked_by_hand(q):
        return found
    if m := re.search(r"^חשבו את (\w+) " + ANGLE + "$", q.strip()):
        d = degrees(m, 2)
        return [exact(m.group(1), d), table(m.group(1), d)]
    if found := equation(q):
        return found
    if m := re.search(r"באיזה רביע נמצאת הזווית α = (-?\d+)°", q):
        d = float(m.group(1)) % 360
        return [math.floor(d / 90) + 1]
    if m := re.search(r"מצאו ([αx]) חדה:\s+(\w+)\s*\(?(-?\d+)°\)? = (-?)(\w+) \1$", q.strip()):
        name, d, minus = m.group(2), float(m.group(3)), m.group(4) == "-"
        value = exact(name, d)
        for a in range(1, 90):
            if abs((-1 if minus else 1) * exact(name, a) - value) < 1e-9:
                return [float(a)]
        return "no acute angle gives it"
    if m := re.search(r"P\((-?\d+),(-?\d+)\) על הקרן של α\. חשבו את (\w+) α$", q.strip()):
        x, y = float(m.group(1)), float(m.group(2))
        d = math.degrees(math.atan2(y, x))
        return [exact(m.group(3), d)]
    if "כמה משולשים" in also:
        return [triangles(givens(q))]
    if m := re.search(r"חשבו את β (החדה|הקהה)", also):
        return ambiguous_angle(givens(q), m.group(1) == "הקהה")
    if "רוחבו H" in also:
        return river_width(q)
    if "המעגל החוסם" in also:
        return circumradius(givens(q))
    if m := re.search(r"חשבו את הזווית ([αβτ]) במעלות", also):
        return angle_from_sides(givens(q), m.group(1))
    if "אורך הקשת" in also:
        return arc(q)
    if "שטח הגזרה" in also:
        return sector(q)
    if m := re.search(r"בטאו ברדיאנים:\s+(\d+)°", q):
        d = float(m.group(1))
        return [math.radians(d), d * 3.14 / 180]
    if m := re.search(r"בטאו במעלות:\s+([\d.]+) רדיאנים", q):
        r = float(m.group(1))
        return [round(r * 180 / math.pi), round(r * 180 / 3.14)]
    if "שווה שוקיים" in q + " " + also:
        return isosceles(q + " " + also)
    if "השפלה" in q + " " + also or "הגדה" in q + " " + also:
        return sight_line(q + " " + also)
    if "ההגבהה" in q + " " + also:
        return elevation(q + " " + also)
    if m := re.search(r"^נתונים: α = " + ANGLE + r", β = " + ANGLE + r", d = " + NUMBER + "$", q.strip()):
        return two_points(degrees(m, 1), degrees(m, 3), float(m.group(5)))
    task = re.search(r"חשבו את (?:הצלע )?([abcαβ])\b", q + " " + also)
    area = "שטח המשולש" in q + " " + also
    g = givens(q)
    if (task or area) and g:
        right = "τ" not in g and ("נתונים" in q or len([k for k in "αβ" if k in g]) <= 1) and not also
        if right:
            g["τ"] = 90.0
        out = []
        for f in (lambda n, d: exact(n, d), lambda n, d: table(n, d)):
            t = solve(g, f)
            if area:
                if all(k in t for k in ("a", "b", "τ")):
                    out.append(0.5 * t["a"] * t["b"] * f("sin", t["τ"]))
            elif task.group(1) in t:
                out.append(t[task.group(1)])
        return out or "the triangle cannot be solved from the line"
    return "a question of a kind this check cannot read"


NUMBER = r"(\d+(?:\.\d+)?)"


def from_given_value(q):
    """"חשבו את cot α כאשר sin α = 0.5": the acute angle of the given value,
    then the asked function of it, exactly and from the table."""
    m = re.search(r"^חשבו את (\w+) α כאשר (sin|cos|tan) α = ([\d.]+)$", q.strip())
    if not m:
        return None
    d = inverse_angle(m.group(2), float(m.group(3)))
    return [exact(m.group(1), d), table(m.group(1), d)]


def worked_by_hand(q):
    """"חשבו בלי מחשבון: sin²25° + sin²65°" is worked out exactly; "מצאו
    את x: sin(x + 10°) = cos 50°" (x alone, in a sum or in a multiple) is
    the acute x, at a whole or half degree, that makes both sides equal
    with every angle in it acute."""
    value = re.search(r"^חשבו בלי מחשבון: (.+)$", q.strip())
    equation = re.search(r"^מצאו את x(?: במעלות)?: (.+) = (.+)$", q.strip())
    if not value and not equation:
        return None
    angles = []

    def fn(name):
        def at(d):
            angles.append(d)
            return exact(name, d)
        return at

    def python(text):
        text = text.replace("°", "").replace("·", "*")
        text = re.sub(r"(\w+)²\s*(\d+(?:\.\d+)?)", r"(\1(\2))**2", text)
        text = re.sub(r"(\w+)\s+(\d+)x", r"\1(\2*x)", text)
        text = re.sub(r"(\w+)\s+(\d+(?:\.\d+)?|x)", r"\1(\2)", text)
        return re.sub(r"(\d)x", r"\1*x", text)

    names = {name: fn(name) for name in FUNCS}
    if value:
        return [eval(python(value.group(1)), {"__builtins__": {}}, names)]
    left, right = python(equation.group(1)), python(equation.group(2))
    found = []
    for half in range(1, 180):
        x = half / 2
        angles.clear()
        scope = dict(names, x=x)
        if abs(eval(left, {"__builtins__": {}}, scope) - eval(right, {"__builtins__": {}}, scope)) < 1e-9 \
                and all(0 < d < 90 for d in angles):
            found.append(x)
    return found if len(found) == 1 else "an equation without exactly one acute x"
def equation(q):
    """"מצאו את הפתרון הקטן: sin x = -0.5" (or הגדול), or "מצאו את מספר
    הפתרונות: cos x = 0.3": the solutions of sin x = v or cos x = v with x
    from 0° up to 360° (360° left out), found from the acute angle of |v|
    by the quadrants where the function has v's sign; the smaller or the
    larger of them in degrees, or how many there are."""
    m = re.search(r"^מצאו את (הפתרון הקטן|הפתרון הגדול|מספר הפתרונות): (sin|cos) x = (-?[\d.]+)$", q.strip())
    if not m:
        return None
    name, v = m.group(2), float(m.group(3))
    solutions = []
    if abs(v) <= 1:
        a = math.degrees({"sin": math.asin, "cos": math.acos}[name](v))
        pair = (a, 180 - a) if name == "sin" else (a, 360 - a)
        solutions = sorted({round(d % 360, 9) for d in pair})
    if m.group(1) == "מספר הפתרונות":
        return [float(len(solutions))]
    if not solutions:
        return "an equation without solutions asked for one"
    return [solutions[0] if m.group(1) == "הפתרון הקטן" else solutions[-1]]


def possible_value(q):
    """"sin α = 1.2 או sin α = 0.7", the page asking for the possible one:
    of the two values, the one an acute angle's function can take (exactly
    one must fit)."""
    m = re.search(r"^(\w+) α = (-?[\d.]+) או \1 α = (-?[\d.]+)$", q.strip())
    if not m:
        return None
    lo, hi = RANGES[m.group(1)]
    fits = [float(v) for v in (m.group(2), m.group(3)) if lo < float(v) < hi]
    return fits if len(fits) == 1 else "two values of which not exactly one is possible"


def triangles(g):
    """How many triangles two sides a, b and the angle α opposite a give:
    the sine of β from the law of sines, and its obtuse partner when it fits."""
    a, b, alpha = g["a"], g["b"], g["α"]
    sin_beta = b * math.sin(math.radians(alpha)) / a
    if sin_beta > 1 + 1e-9:
        return 0
    if abs(sin_beta - 1) < 1e-9:
        return 1 if alpha < 90 else 0
    beta = math.degrees(math.asin(sin_beta))
    fits = [x for x in {round(beta, 9), round(180 - beta, 9)} if alpha + x < 180 - 1e-9]
    return len(fits)


def ambiguous_angle(g, obtuse):
    """Two sides a, b and the angle α opposite a that give two triangles:
    the acute β of the law of sines, or its obtuse supplement, from the
    exact sine of α and from the four-place table's."""
    out = []
    for sin_alpha in (exact("sin", g["α"]), table("sin", g["α"])):
        beta = math.degrees(math.asin(g["b"] * sin_alpha / g["a"]))
        out.append(180 - beta if obtuse else beta)
    return out


def river_width(text):
    """The width H of a river: C and A on one bank, CA given, the tree B
    across it seen at τ from C and at α from A. By the law of sines
    a = CA·sin α/sin β with β = 180° - τ - α, and H = a·sin τ."""
    m = re.search(r"CA = " + NUMBER, text)
    g = givens(text)
    if not m or "τ" not in g or "α" not in g:
        return "a river whose data the check cannot read"
    ca, beta = float(m.group(1)), 180 - g["τ"] - g["α"]
    return [ca * f("sin", g["α"]) / f("sin", beta) * f("sin", g["τ"]) for f in (exact, table)]


def circumradius(g):
    """The radius R of the circle through the three vertices, from a side
    and the angle opposite it (a/sin α = 2R), the triangle solved first when
    the line gives two angles and another side."""
    out = []
    for f in (exact, table):
        t = solve(g, f)
        pair = next(((x, y) for x, y in (("a", "α"), ("b", "β"), ("c", "τ")) if x in t and y in t), None)
        if pair is None:
            return "a triangle whose circle the check cannot find"
        out.append(t[pair[0]] / (2 * f("sin", t[pair[1]])))
    return out


def angle_from_sides(g, name):
    """An angle of the triangle of three sides, by the law of cosines: its
    cosine exactly, and rounded to four places as a table gives it."""
    opposite = {"α": "a", "β": "b", "τ": "c"}[name]
    near = [g[k] for k in "abc" if k != opposite]
    cosine = (near[0] ** 2 + near[1] ** 2 - g[opposite] ** 2) / (2 * near[0] * near[1])
    return [math.degrees(math.acos(cosine)), math.degrees(math.acos(round(cosine, 4)))]


def arc(text):
    """An arc's length: the central angle in radians times the radius; an
    angle in degrees turned into radians with π, with 3.14 or with 0.01745."""
    radius = re.search(r"רדיוס\D{0,3}?" + NUMBER, text)
    if not radius:
        return "an arc whose radius the check cannot read"
    r = float(radius.group(1))
    if m := re.search(NUMBER + " רדיאנים", text):
        return [float(m.group(1)) * r]
    if m := re.search(NUMBER + "°", text):
        d = float(m.group(1))
        return [math.radians(d) * r, d * 3.14 / 180 * r, d * 0.01745 * r]
    return "an arc whose angle the check cannot read"


def sector(text):
    """A sector's area: half the central angle in radians times the square
    of the radius; an angle in degrees turned into radians with π or 3.14."""
    radius = re.search(r"רדיוס\D{0,3}?" + NUMBER, text)
    if not radius:
        return "a sector whose radius the check cannot read"
    r = float(radius.group(1))
    if m := re.search(NUMBER + " רדיאנים", text):
        return [float(m.group(1)) * r * r / 2]
    if m := re.search(NUMBER + "°", text):
        d = float(m.group(1))
        return [math.radians(d) * r * r / 2, d * 3.14 / 180 * r * r / 2]
    return "a sector whose angle the check cannot read"


def elevation(text):
    """A word problem with an angle of elevation: the right triangle of the
    observer's eyes A, the foot C below the top and the top B, with the
    height h = CB opposite the angle of elevation α, the horizontal
    distance d = AC beside it and a kite's string AB the hypotenuse; eyes
    E above the ground add E to a height."""
    g = {"τ": 90.0}
    parts = {
        "α": r"זווית ההגבהה\D{0,16}?" + NUMBER + "°",
        "a": r"(?:בגובה|גובהו) " + NUMBER + " מ'",
        "b": r"(?:במרחק |ממרחק |צל באורך |צופה )" + NUMBER + " מ'",
        "c": r"חוט באורך " + NUMBER + " מ'",
    }
    for key, pattern in parts.items():
        if m := re.search(pattern, text):
            g[key] = float(m.group(1))
    eyes = re.search(r"עיניו " + NUMBER + " מ' מהקרקע", text)
    asked = [k for k, word in (("a", "חשבו את גובה"), ("α", "חשבו את זווית ההגבהה"), ("b", "חשבו את המרחק"))
             if word in text]
    if len(asked) != 1 or len(g) != 3:
        return "a word problem whose data or question the check cannot read"
    out = []
    for f in (lambda n, d: exact(n, d), lambda n, d: table(n, d)):
        t = solve(g, f)
        if asked[0] in t:
            out.append(t[asked[0]] + (float(eyes.group(1)) if eyes and asked[0] == "a" else 0))
    # The right triangle's own routes with the four-place tangent and
    # cotangent, which round differently in the last place: a height from
    # the distance, or the distance from the height.
    if "α" in g and asked[0] == "b" and "a" in g:
        out += [g["a"] / table("tan", g["α"]), g["a"] * table("cot", g["α"])]
    if "α" in g and asked[0] == "a" and "b" in g:
        lift = float(eyes.group(1)) if eyes else 0
        out += [g["b"] * table("tan", g["α"]) + lift, g["b"] / table("cot", g["α"]) + lift]
    return out or "the triangle cannot be solved from the line"


def sight_line(text):
    """A right triangle of a line of sight with one angle given: an angle of
    depression from a height (equal to the angle of elevation from below),
    or the angle at C of a river's width AB, C reached by walking along the
    bank from A. The leg opposite the angle is the height or the width, the
    leg beside it the horizontal distance or the walk."""
    angles = re.findall(NUMBER + "°", text)
    opposite = re.search(r"(?:בגובה |רוחב הנהר )" + NUMBER + " מ'", text)
    beside = re.search(r"(?:במרחק |הולכים |הלכו )" + NUMBER + " מ'", text)
    asked = [k for k, words in (("opposite", ("חשבו את גובה", "חשבו את רוחב")),
                                ("beside", ("חשבו את מרחק", "חשבו כמה מטרים")),
                                ("angle", ("חשבו את זווית", "חשבו את הזווית")))
             if any(w in text for w in words)]
    given = {"angle": len(angles) == 1, "opposite": bool(opposite), "beside": bool(beside)}
    if len(asked) != 1 or given[asked[0]] or sum(given.values()) != 2:
        return "a line of sight whose data or question the check cannot read"
    if asked[0] == "angle":
        return [math.degrees(math.atan(float(opposite.group(1)) / float(beside.group(1))))]
    d = float(angles[0])
    if asked[0] == "opposite":
        return [float(beside.group(1)) * f("tan", d) for f in (exact, table)]
    return [float(opposite.group(1)) / f("tan", d) for f in (exact, table)]


def isosceles(text):
    """An isosceles triangle solved through its altitude to the base, which
    halves the base and the apex angle: two of the leg, the base, the base
    angle and the apex angle given, one of them or the altitude asked."""
    leg = re.search(r"השוק " + NUMBER + r"(?!\d|\.\d|°)", text)
    base = re.search(r"הבסיס " + NUMBER + r"(?!\d|\.\d|°)", text)
    base_angle = re.search(r"זווית הבסיס " + NUMBER + "°", text)
    apex = re.search(r"זווית הראש " + NUMBER + "°", text)
    asked = re.search(r"חשבו את (זווית הבסיס|זווית הראש|אורך הבסיס|אורך השוק|הגובה)", text)
    if not asked:
        return "an isosceles triangle whose question the check cannot read"
    out = []
    for f in (exact, table):
        if base_angle:
            b = float(base_angle.group(1))
        elif apex:
            b = 90 - float(apex.group(1)) / 2
        elif leg and base:
            b = math.degrees(math.acos(float(base.group(1)) / 2 / float(leg.group(1))))
        else:
            return "an isosceles triangle whose data the check cannot read"
        if leg:
            s = float(leg.group(1))
        elif base:
            s = float(base.group(1)) / 2 / f("cos", b)
        else:
            return "an isosceles triangle whose data the check cannot read"
        value = {"זווית הבסיס": b, "זווית הראש": 180 - 2 * b, "אורך הבסיס": 2 * s * f("cos", b),
                 "אורך השוק": s, "הגובה": s * f("sin", b)}[asked.group(1)]
        out.append(value)
    return out


def two_points(alpha, beta, d):
    """A height seen from two points D and E on a line with its foot, E the
    nearer and DE = d, at angles of elevation alpha from D and beta from E:
    h = x·tan beta = (x + d)·tan alpha for the distance x from E to the foot,
    so h = d·tan alpha·tan beta/(tan beta - tan alpha)."""
    out = []
    for f in (exact, table):
        ta, tb = f("tan", alpha), f("tan", beta)
        if tb <= ta:
            return "a height seen from two points whose nearer angle is not the larger"
        out.append(d * ta * tb / (tb - ta))
    return out
def reduced(form):
    """A form such as "-cos30": a function of a whole angle in degrees with
    its sign, as the reduction pages write a value; its exact value, or
    None when the form is a number."""
    m = re.fullmatch(r"(-?)(sin|cos|tan|cot|sec|csc)(\d+)", form)
    if not m:
        return None
    return (-1 if m.group(1) else 1) * exact(m.group(2), float(m.group(3)))


def decimals(s):
    return len(s.split(".")[1]) if "." in s else 0


def rule_of(text):
    m = re.search(r"^rule within (\d+) (\d+)$", text, re.M)
    if m:
        return int(m.group(1)), int(m.group(2))
    return 0, 0


def gives(value, stored, slack):
    """The stored answer is the value to its own precision, or within the
    rule's slack of units in its last place."""
    places = decimals(stored)
    unit = 10 ** -places
    target = float(stored)
    allowed = slack[0] if places > 0 else slack[1]
    return abs(round(value, places) - target) <= allowed * unit + 1e-9


def check(root):
    faults = []
    checked = 0
    for path in sorted((root / "course" / "revised").glob("section*/page*.txt")):
        text = path.read_text(encoding="utf-8")
        if "\nheading " not in "\n" + text:
            continue
        slack = rule_of(text)
        lines = text.splitlines()
        for i, line in enumerate(lines):
            m = re.match(r"^q ([^|]+)\| (.*)$", line)
            if not m:
                continue
            forms = m.group(1).split()
            also = lines[i + 1].split("| ", 1)[1] if i + 1 < len(lines) and lines[i + 1].startswith("also ") else ""
            found = ways(m.group(2), also)
            checked += 1
            where = f"{path.relative_to(root)}:{i + 1}"
            if isinstance(found, str):
                faults.append(f"{where}: {found}: {m.group(2)}")
                continue
            for form in forms:
                value = reduced(form)
                if value is not None:
                    # A reduced form is right only when it is the value itself.
                    if abs(value - found[0]) > 1e-9:
                        faults.append(f"{where}: {form} is not the value of the question: {m.group(2)}")
                    continue
                if not any(gives(v, form, slack) for v in found):
                    shown = ", ".join(f"{v:.4f}" for v in found)
                    faults.append(f"{where}: {form} comes from neither way ({shown}): {m.group(2)} {also}")
    for f in faults:
        print(f)
    print(f"{checked} answers of the revised edition checked, {len(faults)} fault(s)")
    return 1 if faults or checked == 0 else 0


# The self-test's drill: each question with what the check must say of it
# (None: nothing, it is right), one kind of fault or form per row.
SELF_TEST = [
    ("q 32.54 | נתונים: α = 24°, c = 80. חשבו את a", None),
    ("q 32.60 | נתונים: α = 24°, c = 80. חשבו את a", "32.60 comes from neither way"),
    ("q 30 | מצאו α חדה:  cos 150° = -cos α", None),
    ("q 7 | איך קוראים לך?", "a question of a kind"),
    ("q 28.0 | עומדים במרחק 40 מ' מעץ. זווית ההגבהה\n"
     "also 2 17 width 38 | לראשו 35°. חשבו את גובה העץ.", None),
    ("q 29.0 | עומדים במרחק 40 מ' מעץ. זווית ההגבהה\n"
     "also 2 17 width 38 | לראשו 35°. חשבו את גובה העץ.", "29.0 comes from neither way"),
    ("q 1 | a = 6,  b = 8,  α = 40°\n"
     "also 5 18 width 32 | כמה משולשים יש? 0, 1 או 2", "1 comes from neither way"),
    ("q 27.3 | נתונים: α = 30°, β = 45°, d = 20", None),
    ("q 27.5 | נתונים: α = 30°, β = 45°, d = 20", "27.5 comes from neither way"),
    ("q 0.50 | חשבו את cos α כאשר sin α = 0.28", "0.50 comes from neither way"),
    ("q 1.2 | sin α = 1.2 או sin α = 0.7", "1.2 comes from neither way"),
    ("q 16.26 | מצאו את α במעלות, כאשר sin α = 0.28", None),
    ("q 16.30 | מצאו את α במעלות, כאשר sin α = 0.28", "16.30 comes from neither way"),
    ("q 52 | sin α = 0.6: α = 36° ועוד כמה דקות?", None),
    ("q 53 | sin α = 0.6: α = 36° ועוד כמה דקות?", "53 comes from neither way"),
    ("q 52 | sin α = 0.6: α = 37° ועוד כמה דקות?", "the angle is 36.8699°, not 37°"),
    ("q -0.87 -cos30 -sin60 | חשבו את cos 150°", None),
    ("q -0.87 cos30 | חשבו את cos 150°", "cos30 is not the value"),
    ("q 156.3 | מראש צוק בגובה 60 מ' רואים סירה בזווית\n"
     "also 3 17 width 37 | השפלה של 21°. חשבו את מרחקה מהצוק.", None),
    ("q 48.2 | הלכו 35 מ' לאורך הגדה, והזווית לעץ\n"
     "also 3 17 width 37 | היא 54°. חשבו את רוחב הנהר.", None),
    ("q 48.5 | הלכו 35 מ' לאורך הגדה, והזווית לעץ\n"
     "also 3 17 width 37 | היא 54°. חשבו את רוחב הנהר.", "48.5 comes from neither way"),
    ("q 69.5 | במשולש שווה שוקיים השוק 20 והבסיס 14.\n"
     "also 3 17 width 37 | חשבו את זווית הבסיס במעלות.", None),
    ("q 11.3 | במשולש שווה שוקיים השוק 9 וזווית\n"
     "also 3 17 width 37 | הבסיס 52°. חשבו את אורך הבסיס.", "11.3 comes from neither way"),
    ("q 347.3 347.2 | מאונייה רואים מגדלור בגובה 55 מ'.\n"
     "also 3 17 width 37 | זווית ההגבהה 9° לראשו. חשבו את המרחק.", None),
    ("q 347.0 | מאונייה רואים מגדלור בגובה 55 מ'.\n"
     "also 3 17 width 37 | זווית ההגבהה 9° לראשו. חשבו את המרחק.", "347.0 comes from neither way"),
    ("q 330 | מצאו את הפתרון הגדול: sin x = -0.5", None),
    ("q 210 | מצאו את הפתרון הגדול: sin x = -0.5", "210 comes from neither way"),
    ("q 2 | מצאו את מספר הפתרונות: cos x = -1", "2 comes from neither way"),
    ("q 12.57 12.56 | זווית מרכזית 90° ורדיוס 4\n"
     "also 6 18 width 30 | חשבו את שטח הגזרה", None),
    ("q 12.60 | זווית מרכזית 90° ורדיוס 4\n"
     "also 6 18 width 30 | חשבו את שטח הגזרה", "12.60 comes from neither way"),
    ("q 6.39 | α = 50°,  β = 60°,  c = 12\n"
     "also 5 18 width 32 | חשבו את רדיוס המעגל החוסם R", None),
    ("q 6.93 | α = 50°,  β = 60°,  c = 12\n"
     "also 5 18 width 32 | חשבו את רדיוס המעגל החוסם R", "6.93 comes from neither way"),
]


def self_test():
    import contextlib
    import io
    with tempfile.TemporaryDirectory() as tmp:
        root = pathlib.Path(tmp)
        page = root / "course" / "revised" / "section1" / "page35.txt"
        page.parent.mkdir(parents=True)
        lines = ["heading 4 10", "questions 2 16", "rule within 1 0"]
        expected = []
        for source, fault in SELF_TEST:
            expected.append((len(lines) + 1, fault))
            lines += source.split("\n")
        page.write_text("\n".join(lines) + "\n", encoding="utf-8")
        out = io.StringIO()
        with contextlib.redirect_stdout(out):
            status = check(root)
        said = out.getvalue()
        wrong = []
        for line, fault in expected:
            where = f"page35.txt:{line}:"
            if fault is None and where in said:
                wrong.append(f"line {line} is right, and the check says it is not")
            elif fault is not None and f"{where} {fault}" not in said:
                wrong.append(f"line {line}: the check does not say '{fault}'")
        if status != 1 or wrong:
            print(said)
            print("\n".join(wrong))
            return 1
    print(f"the check tells the {sum(f is None for _, f in SELF_TEST)} right questions of its self-test "
          f"from the {sum(f is not None for _, f in SELF_TEST)} wrong ones")
    return 0


if __name__ == "__main__":
    if sys.argv[1:] == ["--self-test"]:
        sys.exit(self_test())
    sys.exit(check(pathlib.Path(sys.argv[1])))
