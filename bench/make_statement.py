#!/usr/bin/env python3
"""Writes a large, deterministic checking-account statement for timing the quiet conversion.

Usage: make_statement.py OUT.csv [ROWS]      (ROWS defaults to 1000000, about 70 MB)

The file looks like a US bank's CSV export: a "Date,Description,Amount,Balance" header, month-first
dates running over about two years in order, descriptions of card purchases, ACH debits and
credits, checks, ATM withdrawals, transfers and payroll deposits (a few of them quoted because they
hold a comma), signed amounts with two decimals and the running balance. The same ROWS always give
the same bytes. Only the standard library is used.
"""

import datetime
import random
import sys

SEED = 20240101
START = datetime.date(2023, 1, 2)
DAYS = 730
OPENING_CENTS = 250_000

MERCHANTS = [
    ("WALMART STORE", "BENTONVILLE AR"),
    ("TARGET", "MINNEAPOLIS MN"),
    ("KROGER", "CINCINNATI OH"),
    ("SAFEWAY", "PLEASANTON CA"),
    ("SHELL OIL", "HOUSTON TX"),
    ("CHEVRON", "SAN RAMON CA"),
    ("STARBUCKS", "SEATTLE WA"),
    ("MCDONALD'S F", "CHICAGO IL"),
    ("HOME DEPOT", "ATLANTA GA"),
    ("CVS/PHARMACY", "WOONSOCKET RI"),
    ("WALGREENS", "DEERFIELD IL"),
    ("COSTCO WHSE", "ISSAQUAH WA"),
    ("TRADER JOE'S", "MONROVIA CA"),
    ("BEST BUY", "RICHFIELD MN"),
    ("CHIPOTLE", "NEWPORT BEACH CA"),
]
BILLERS = [
    "STREAMCO.COM 800-555-0100",
    "CITY WATER UTIL WEB PMT",
    "PACIFIC GAS ELEC WEB ONLINE",
    "VERIZON WIRELESS PAYMENTS",
    "GEICO AUTO INSURANCE",
    "COMCAST CABLE COMM",
    "CHASE CREDIT CRD AUTOPAY",
    "SALLIE MAE LOAN PMT",
    "PLANET FITNESS CLUB FEES",
]
EMPLOYERS = ["ACME CORP PAYROLL", "GLOBEX INC DIR DEP", "INITECH PAYROLL PPD"]


def description_and_cents(rng, index, check_number):
    """One transaction: its description and its amount in cents (negative for money out)."""
    kind = rng.random()
    if kind < 0.46:
        name, city = rng.choice(MERCHANTS)
        store = rng.randint(10, 9999)
        card = rng.randint(1000, 9999)
        cents = -rng.randint(150, 18_000)
        if rng.random() < 0.05:
            text = f'"DEBIT CARD PURCHASE, AUT {card} VISA DDA PUR AT {name} {store} {city}"'
        else:
            text = f"POS PURCHASE {card} {name} STORE #{store} {city}"
        return text, cents
    if kind < 0.62:
        return f"ACH DEBIT {rng.choice(BILLERS)}", -rng.randint(1_500, 45_000)
    if kind < 0.70:
        return f"CHECK {check_number}", -rng.randint(2_000, 150_000)
    if kind < 0.77:
        return f"ATM WITHDRAWAL {rng.randint(100000, 999999)} MAIN ST BRANCH", -rng.randint(2, 30) * 1_000
    if kind < 0.85:
        return (
            f"ONLINE TRANSFER TO SAVINGS XXXXXX{rng.randint(1000, 9999)} REF #{index:08d}",
            -rng.randint(5_000, 100_000),
        )
    if kind < 0.92:
        return f"ACH CREDIT VENMO CASHOUT {rng.randint(10**9, 10**10 - 1)}", rng.randint(1_000, 60_000)
    if kind < 0.96:
        return f"MOBILE DEPOSIT REF NO {rng.randint(10**8, 10**9 - 1)}", rng.randint(5_000, 120_000)
    return f"DIRECT DEPOSIT {rng.choice(EMPLOYERS)}", rng.randint(180_000, 420_000)


def money(cents):
    sign = "-" if cents < 0 else ""
    whole, part = divmod(abs(cents), 100)
    return f"{sign}{whole}.{part:02d}"


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    path = sys.argv[1]
    rows = int(sys.argv[2]) if len(sys.argv) == 3 else 1_000_000
    rng = random.Random(SEED)
    balance = OPENING_CENTS
    check_number = 1001
    with open(path, "w", encoding="ascii", newline="") as out:
        out.write("Date,Description,Amount,Balance\r\n")
        for i in range(rows):
            day = START + datetime.timedelta(days=i * DAYS // max(rows, 1))
            text, cents = description_and_cents(rng, i, check_number)
            if text.startswith("CHECK "):
                check_number += 1
            # Keep the balance in a believable range, as its owner would: a deposit instead of a
            # payment when the account would go deep into the red, savings when it grows large.
            if cents < 0 and balance + cents < -50_000:
                cents = rng.randint(180_000, 420_000)
                text = f"DIRECT DEPOSIT {rng.choice(EMPLOYERS)}"
            elif cents > 0 and balance > 2_000_000:
                cents = -rng.randint(500_000, 1_500_000)
                text = f"ONLINE TRANSFER TO SAVINGS XXXXXX{rng.randint(1000, 9999)} REF #{i:08d}"
            balance += cents
            out.write(f"{day.month:02d}/{day.day:02d}/{day.year},{text},{money(cents)},{money(balance)}\r\n")


if __name__ == "__main__":
    main()
