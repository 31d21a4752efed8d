#!/usr/bin/env python3
"""Builds the installed quillet.db from store/schema.sql: make_db.py SCHEMA OUTPUT."""
import os
import sqlite3
import sys


def main() -> int:
    if len(sys.argv) != 3:
        print("usage: make_db.py SCHEMA OUTPUT", file=sys.stderr)
        return 2
    schema, output = sys.argv[1], sys.argv[2]
    with open(schema, encoding="utf-8") as f:
        script = f.read()
    temp = output + ".tmp"
    if os.path.exists(temp):
        os.remove(temp)
    db = sqlite3.connect(temp)
    db.executescript(script)
    db.commit()
    db.close()
    os.replace(temp, output)
    return 0


if __name__ == "__main__":
    sys.exit(main())
