#!/usr/bin/python3
"""Reads a QBO/OFX file with python3-ofxparse and prints what it read as one JSON object.

Usage: ofxparse_read.py FILE

Exit code 0 with the JSON on standard output; any parse failure (ofxparse raises on malformed
dates, amounts and aggregates when fail_fast is on) exits non-zero with the error on standard error.
Dates are printed as yyyymmddHHMMSS exactly as ofxparse returns them.
"""

import json
import sys

from ofxparse import OfxParser
from ofxparse.ofxparse import AccountType

KINDS = {
    AccountType.Bank: "bank",
    AccountType.CreditCard: "creditcard",
    AccountType.Investment: "investment",
}


def date_text(value):
    return value.strftime("%Y%m%d%H%M%S") if value is not None else ""


def transaction(t):
    return {
        "fitid": t.id,
        "type": t.type,
        "date": date_text(t.date),
        "amount": str(t.amount),
        "name": t.payee,
        "memo": t.memo,
        "checknum": t.checknum,
    }


def account(a):
    s = a.statement
    out = {
        "kind": KINDS.get(a.type, "unknown"),
        "acctid": a.account_id,
        "bankid": getattr(a, "routing_number", ""),
        "accttype": getattr(a, "account_type", ""),
        "curdef": getattr(a, "curdef", None) or getattr(s, "currency", ""),
        "start": date_text(getattr(s, "start_date", None)),
        "end": date_text(getattr(s, "end_date", None)),
        "balance": str(getattr(s, "balance", "")),
        "transactions": [transaction(t) for t in s.transactions],
    }
    return out


def main():
    with open(sys.argv[1], "rb") as fh:
        ofx = OfxParser.parse(fh, fail_fast=True)
    json.dump({"accounts": [account(a) for a in ofx.accounts]}, sys.stdout, ensure_ascii=False)
    sys.stdout.write("\n")


if __name__ == "__main__":
    main()
