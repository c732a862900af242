#!/usr/bin/python3
"""A second, independent working of quote prices, dates and the quote file form, for the quotes tests.

Usage: /usr/bin/python3 quote_oracle.py totals IN OUT   IN: a JSON array of {"quote": {...}, "quantity": n}
       /usr/bin/python3 quote_oracle.py dates IN OUT    IN: a JSON array of [text, days, today]
       /usr/bin/python3 quote_oracle.py json IN OUT     IN: one quote object as the program wrote it

Money is float64 worked in the order the pricing rules give; amounts the customer sees are rounded
with decimal's ROUND_HALF_UP on the shortest text of the float (repr), as the rules state.
"""
import datetime
import decimal
import json
import math
import re
import sys

decimal.getcontext().prec = 400


def round_places(x, places):
    if not math.isfinite(x):
        return x
    q = decimal.Decimal(1).scaleb(-places)
    return float(decimal.Decimal(repr(x)).quantize(q, rounding=decimal.ROUND_HALF_UP))


def round_cents(x):
    return round_places(x, 2)


def clamp(x, a, b):
    return a if x < a else b if x > b else x


def pos(x):
    return 0.0 if x < 0 else x


def round_price(r, amount):
    if r["roundTo"] > 0.011:
        return r["roundTo"] * math.ceil(amount / r["roundTo"] - 0.000000001)
    return round_cents(amount)


def sheet_cost(s):
    return float(s.get("cost", 0) or 0) if "cost" in s else float(s["autoCost"])


def tool_wear(r, t):
    price, life = float(t.get("price", 0)), float(t.get("life", 0))
    if t.get("laser", False) and not (price > 0 and life > 0):
        return price, life, 0.0
    pu = price if price > 0 else float(r["toolPrice"])
    lu = life if life > 0 else float(r["toolLife"])
    cost = pu * (float(t["seconds"]) / 3600 / lu) if lu > 0 else 0.0
    return pu, lu, cost


def break_percent(q, p):
    best = None
    for b in q["breaks"]:
        if 1 <= b["quantity"] <= p and (best is None or b["quantity"] >= best["quantity"]):
            best = b
    return clamp(float(best["percent"]), 0.0, 100.0) if best else 0.0


def items_total(q, p):
    s = 0.0
    for it in q["items"]:
        m = float(p) if it["perPart"] else 1.0
        s += round_cents(m * float(it["quantity"]) * float(it["price"]))
    return s


def compute(q, quantity):
    r = {k: (float(v) if isinstance(v, (int, float)) and not isinstance(v, bool) else v)
         for k, v in q["rates"].items()}
    p = quantity if quantity >= 1 else q["quantity"]
    p = max(p, 1)
    size = max(q["perRun"], 1)
    runs = (p + size - 1) // size
    S = C = 0
    M = 0.0
    for s in q["job"]["sheets"]:
        S += s["setups"]
        C += s["toolChanges"]
        M += pos(sheet_cost(s))
    T = 0.0
    for s in q["job"]["sheets"]:
        T += float(s["seconds"][0])
        T += float(s["seconds"][1])
    h = (pos(r["timeAllowance"]) / 100 + 1) * (T / 3600)
    a = clamp(r["attendance"], 0.0, 100.0)
    w = 0.0
    for t in q["job"]["tools"]:
        w += tool_wear(r, t)[2]
    o = {"parts": p, "runs": runs}
    o["machineHours"] = h * runs
    o["labourHours"] = (a * h / 100 + (S * r["loadMinutes"] + C * r["toolChangeMinutes"]) / 60) * runs + \
        pos(float(q["finishMinutes"])) / 60 * p
    o["materialCost"] = M * runs
    o["wasteCost"] = pos(r["wastePercent"]) * o["materialCost"] / 100
    o["materialTotal"] = o["wasteCost"] + o["materialCost"]
    o["machiningCost"] = r["machineRate"] * o["machineHours"]
    o["toolWearCost"] = w * runs
    o["labourCost"] = o["labourHours"] * r["labourRate"]
    o["overheadCost"] = (o["machineHours"] + o["labourHours"]) * r["overheadRate"]
    o["setupCost"] = (r["labourRate"] + r["overheadRate"]) * pos(float(q["setupHours"]))
    o["designCost"] = pos(float(q["designHours"])) * r["designRate"]
    run_cost = o["machiningCost"] + o["materialTotal"] + o["toolWearCost"] + o["labourCost"] + o["overheadCost"]
    one_off = o["designCost"] + o["setupCost"]
    o["totalCost"] = run_cost + one_off
    f = r["markup"] / 100 + 1
    if one_off > 0 and q["setupApart"]:
        o["unitPrice"] = round_price(r, run_cost * f / p)
        o["setupCharge"] = round_price(r, one_off * f)
    else:
        o["unitPrice"] = round_price(r, o["totalCost"] * f / p)
        o["setupCharge"] = 0.0
    o["itemsTotal"] = items_total(q, p)
    P = round_cents(p * o["unitPrice"] + o["setupCharge"])
    o["minimumTopUp"] = max(round_cents(r["minimumCharge"] - P - o["itemsTotal"]), 0.0)
    o["subtotal"] = round_cents(P + o["itemsTotal"] + o["minimumTopUp"])
    o["breakPercent"] = break_percent(q, p)
    o["breakDiscount"] = round_cents(o["breakPercent"] * o["subtotal"] / 100)
    o["discount"] = clamp(round_cents(clamp(float(q["discountPercent"]), 0.0, 100.0) * o["subtotal"] / 100 +
                                      pos(float(q["discountAmount"]))), 0.0, o["subtotal"] - o["breakDiscount"])
    o["net"] = round_cents(o["subtotal"] - o["breakDiscount"] - o["discount"])
    o["tax1"] = round_cents(r["taxRate"] * o["net"] / 100) if r["taxRate"] > 0 else 0.0
    o["tax2"] = round_cents(r["tax2Rate"] * o["net"] / 100) if r["tax2Name"].strip() and r["tax2Rate"] > 0 else 0.0
    o["total"] = round_cents(o["net"] + o["tax1"] + o["tax2"])
    o["deposit"] = round_cents(clamp(r["depositPercent"], 0.0, 100.0) * o["total"] / 100)
    o["costWithItems"] = o["totalCost"] + o["itemsTotal"]
    o["profit"] = o["net"] - o["costWithItems"]
    o["marginPercent"] = o["profit"] / o["net"] * 100 if o["net"] > 0 else 0.0
    o["wear"] = [list(tool_wear(r, t)) for t in q["job"]["tools"]]
    o["lines"] = lines(q, o)
    return o


def title(q):
    return q["title"].strip() or "Parts as drawn"


def one_off_label(q):
    if q["setupHours"] > 0 and q["designHours"] > 0:
        return "Setup and design"
    if q["designHours"] > 0:
        return "Design and programming"
    return "Setup"


def lines(q, t):
    p = float(t["parts"])
    P = t["unitPrice"]
    out = []
    if q["detail"] == "Material, machining and labour" and P > 0:
        share = 0.0 if t["setupCharge"] > 0 else t["setupCost"] + t["designCost"]
        hrs = t["labourHours"] + t["machineHours"]
        h = t["machineHours"] * t["overheadCost"] / hrs if hrs > 0 else 0.0
        U = t["materialTotal"]
        V = t["machiningCost"] + t["toolWearCost"] + h
        L = share + (t["overheadCost"] - h + t["labourCost"])
        W = U + V + L
        if W > 0:
            O = 0.0
            big = None
            for name, base in (("Material", U), ("Machining", V), ("Labour and finishing", L)):
                if base > 0:
                    unit = round_cents(base * P / W)
                    O += unit
                    out.append([name, p, unit, 0.0])
                    if big is None or unit > out[big][2]:
                        big = len(out) - 1
            if out:
                out[big][2] = round_cents(out[big][2] + P - O)
                for ln in out:
                    ln[3] = round_cents(ln[2] * p)
    if not out:
        out.append([title(q), p, P, round_cents(P * p)])
    if t["setupCharge"] > 0:
        out.append([one_off_label(q), 1.0, t["setupCharge"], t["setupCharge"]])
    for it in q["items"]:
        n = (p if it["perPart"] else 1.0) * float(it["quantity"])
        text = it["text"].strip()
        if not text and n * float(it["price"]) == 0:
            continue
        out.append([text or "Other", n, float(it["price"]), round_cents(n * float(it["price"]))])
    if t["minimumTopUp"] > 0:
        out.append(["Minimum order charge", 1.0, t["minimumTopUp"], t["minimumTopUp"]])
    return out


def parse_date(text):
    text = text.strip(" \t\n\v\f\r")
    if not re.fullmatch(r"[0-9]{4}-[0-9]{2}-[0-9]{2}", text):
        return None
    try:
        return datetime.date(int(text[0:4]), int(text[5:7]), int(text[8:10]))
    except ValueError:
        return None


def date_case(text, days, today):
    d = parse_date(text)
    added = ""
    if d is not None and days > 0:
        try:
            added = (d + datetime.timedelta(days=days)).isoformat()
        except OverflowError:
            added = ""
    shown = f"{d.day} {d.strftime('%B')} {d.year:04d}" if d is not None else text
    return {"date": d.isoformat() if d else "", "added": added, "shown": shown, "before": text < today}


QUOTE_KEYS = ["number", "date", "status", "title", "customer", "quantity", "perRun", "breaks", "setupHours",
              "designHours", "finishMinutes", "items", "discountPercent", "discountAmount", "discountLabel",
              "leadTime", "notes", "rates", "job", "setupApart", "detail", "showDrawings", "showRenders",
              "showToolpaths", "showBreakdown", "showSignature"]
RATE_KEYS = ["currency", "symbol", "machineRate", "labourRate", "designRate", "overheadRate", "toolPrice",
             "toolLife", "timeAllowance", "attendance", "loadMinutes", "toolChangeMinutes", "wastePercent", "markup",
             "minimumCharge", "roundTo", "taxName", "taxRate", "taxNumber", "tax2Name", "tax2Rate", "validDays",
             "depositPercent", "terms", "paymentDays", "payInfo"]


def describe(text):
    """Key orders and value kinds of one quote as the program wrote it."""
    q = json.loads(text, object_pairs_hook=lambda pairs: dict(pairs))
    kinds = lambda o: {k: type(v).__name__ for k, v in o.items()}
    return {
        "keys": list(q), "quoteKeysOk": list(q)[:len(QUOTE_KEYS)] == QUOTE_KEYS,
        "rateKeysOk": list(q["rates"]) == RATE_KEYS, "customer": list(q["customer"]),
        "breaks": [kinds(b) for b in q["breaks"]], "items": [kinds(i) for i in q["items"]],
        "sheets": [list(s) for s in q["job"]["sheets"]], "tools": [list(t) for t in q["job"]["tools"]],
        "invoice": list(q["invoice"]) if "invoice" in q else None,
        "payments": [kinds(p) for p in q.get("invoice", {}).get("payments", [])],
        "kinds": kinds(q), "rateKinds": kinds(q["rates"]),
    }


def main():
    mode, src, dst = sys.argv[1:4]
    with open(src, encoding="utf-8") as f:
        text = f.read()
    if mode == "totals":
        out = [compute(c["quote"], c["quantity"]) for c in json.loads(text)]
    elif mode == "dates":
        out = [date_case(*c) for c in json.loads(text)]
    else:
        out = describe(text)
    with open(dst, "w", encoding="utf-8") as f:
        json.dump(out, f)


main()
