#!/usr/bin/env python3
"""The documents of check, preview and run with --json, as JsonOutputTest left them, read by
the host's own JSON parser: each must parse whole, and every name of the hostile script must
come back exactly, character for character."""
import json
import sys

FILE = "Caf\u00e9 \u00fc \u20ac.txt"
FOLDER = "Skript \u00fc"
VALUE = 'Tray "7" \\ \u00e9\tend'
ABSENT = 'absent "quoted"\t\r\n.txt'
KEYWORD = 'f\u00fcnf"'
DISPLAY_NAME = 'Produkt "Q" f\u00fcr\tCaf\u00e9'

failures = []


def expect(condition, what):
    if not condition:
        failures.append(what)


def load(folder, name):
    with open(f"{folder}/{name}.json", "rb") as document:
        text = document.read()
    # The console writes ASCII only; the parser gets the bytes as JSON's own encoding.
    return json.loads(text.decode("utf-8"))


def item(document, **fields):
    for each in document["items"]:
        if all(each.get(key) == value for key, value in fields.items()):
            return each
    return None


def check_check(document):
    expect(document["command"] == "check", "check: the command")
    expect(document["script"].endswith("\\" + FOLDER + "\\config.xml"),
           "check: the script's path " + repr(document["script"]))
    messages = [f["message"] for f in document["findings"] if f["severity"] == "error"]
    expect(any('"' + KEYWORD + '"' in m for m in messages),
           "check: the unknown keyword in an error: " + repr(messages))
    expect(document["errors"] == len(messages), "check: the error count")
    warnings = [f for f in document["findings"] if f["severity"] == "warning"]
    expect(document["warnings"] == len(warnings), "check: the warning count")
    expect(document["exitCode"] == 1, "check: exit code 1")
    for finding in document["findings"]:
        expect(isinstance(finding["line"], int) and finding["line"] > 0,
               "check: a line number " + repr(finding))


def check_items(document, command, removed):
    folder = document["script"][: -len("\\config.xml")]
    outcome = "removed"
    found = item(document, target=folder + "\\" + FILE)
    expect(found is not None and found["outcome"] == outcome and found["kind"] == "file",
           command + ": the file beyond ASCII " + repr(found))
    absent = item(document, target=folder + "\\" + ABSENT)
    expect(absent is not None and absent["outcome"] == "not found",
           command + ": the name with quotes and control characters " + repr(absent))
    value = item(document, name=VALUE)
    expect(value is not None and value["outcome"] == outcome and value["kind"] == "value"
           and value["target"].startswith("HKCU\\Software\\JsonTest"),
           command + ": the value " + repr(value))
    keyword = item(document, section="special_files", target="x.dll")
    expect(keyword is not None and keyword["outcome"] == "not found"
           and KEYWORD in keyword["reason"],
           command + ": the unknown keyword's item " + repr(keyword))
    texts = [row["text"] for row in document["rows"]]
    expect("Uninstalled " + DISPLAY_NAME in texts, command + ": the last row " + repr(texts))
    expect(all(row["status"] in ("Ok", "Failed") for row in document["rows"]),
           command + ": the rows' status")
    expect(document["summary"]["removed"] == removed, command + ": the summary's count")
    expect(document["exitCode"] == 0, command + ": exit code 0")


def main(folder):
    check_check(load(folder, "check"))
    preview = load(folder, "preview")
    expect(preview["runExitCode"] == 0, "preview: the run's exit code")
    check_items(preview, "preview", 2)
    check_items(load(folder, "run"), "run", 2)
    for failure in failures:
        print("FAILED:", failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
