#!/usr/bin/env python3
"""Prints the whole job's table, a line per file system and a column per case, from the JSON
report of kiv_servers_tests (--gtest_output=json:FILE):

    build/tests/kiv_servers_tests --gtest_output=json:/tmp/servers.json
    tests/servers/table.py /tmp/servers.json

pass, FAIL (with the first failure, shortened, below the table), or skip.
"""
import json
import sys

COLUMNS = [
    ("OpenTypeSaveWritesExactBytesAndLeavesNothingBehind", "open, pause save, Save"),
    ("CloseWithoutSavingLeavesTheFileAsItWas", "close + No"),
    ("AKilledWindowsTypedTextIsRecovered", "recovery"),
    ("ASecondWindowIsToldWhoEditsTheFileAlsoOnASecondDesktop", "second window"),
    ("AChangeOnTheServerBeforeSaveIsAskedAbout", "server change"),
    ("SaveAsWritesExactBytesUnderANewName", "Save as"),
    ("TheLanguageStoreOnTheShareKeepsATextWritten", "store"),
]


def main(path):
    with open(path) as f:
        report = json.load(f)
    cells, rows, notes = {}, [], []
    for suite in report["testsuites"]:
        for test in suite["testsuite"]:
            case, _, row = test["name"].partition("/")
            if not row:
                continue
            if row not in rows:
                rows.append(row)
            if test.get("result") == "SKIPPED" or test.get("status") == "NOTRUN":
                cells[row, case] = "skip"
            elif test.get("failures"):
                cells[row, case] = "FAIL"
                lines = test["failures"][0]["failure"].strip().splitlines()
                said = " ".join(line.strip() for line in lines[1:] or lines)
                notes.append(f"{row} / {case}: {said[:300]}")
            else:
                cells[row, case] = "pass"
    print("| file system | " + " | ".join(title for _, title in COLUMNS) + " |")
    print("|---" * (len(COLUMNS) + 1) + "|")
    for row in rows:
        print(f"| {row} | " + " | ".join(cells.get((row, case), "-") for case, _ in COLUMNS) + " |")
    if notes:
        print()
        for note in notes:
            print("- " + note)


if __name__ == "__main__":
    main(sys.argv[1])
