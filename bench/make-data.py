#!/usr/bin/env python3
"""Writes the benchmark data from the host side, fast: a folder tree of small files, a large
script, and scripts whose items name files that do not exist."""
import os
import sys


def tree(folder, top=20, middle=10, files=100):
    """top x middle folders of files small files each: 20,000 files in 220 folders."""
    payload = b"x" * 64
    for a in range(top):
        for b in range(middle):
            leaf = os.path.join(folder, "dir%02d" % a, "sub%02d" % b)
            os.makedirs(leaf, exist_ok=True)
            for c in range(files):
                with open(os.path.join(leaf, "file%03d.txt" % c), "wb") as out:
                    out.write(payload)


def items_script(path, versions_items, size_goal=0):
    """A script of one version whose special_files section holds the items; with size_goal,
    as many items as it takes to reach that many bytes."""
    with open(path, "w", newline="\r\n") as out:
        out.write('<?xml version="1.0"?>\n<corvantis>\n')
        out.write("<version_list><bench>Bench product</bench></version_list>\n")
        out.write('<bench><install_folder name="Bench Product"/></bench>\n')
        out.write("<uninstall_information><bench>\n")
        for number, branch in enumerate(("win_nt", "win_9x")):
            out.write("<%s>\n" % branch)
            out.write('<special_files op_code="del_file">\n')
            index = 0
            while True:
                if size_goal:
                    # Half the bytes for each branch.
                    if out.tell() >= size_goal * (number + 1) // 2:
                        break
                elif index >= versions_items:
                    break
                out.write('  <file name="missing\\folder%04d\\file%06d.dll" path="app_path"/>\n'
                          % (index // 1000, index))
                index += 1
            out.write("</special_files>\n")
            for section, op in (("special_folders", "del_folder"), ("shortcuts", "del_shortcut"),
                                ("reg_keys", "del_regkey"), ("reg_values", "del_regvalue")):
                out.write('<%s op_code="%s"/>\n' % (section, op))
            out.write("</%s>\n" % branch)
        out.write("</bench></uninstall_information>\n</corvantis>\n")


def main():
    what = sys.argv[1]
    if what == "tree":
        tree(sys.argv[2])
    elif what == "large":
        items_script(sys.argv[2], 0, size_goal=int(sys.argv[3]))
    elif what == "items":
        items_script(sys.argv[2], int(sys.argv[3]))
    else:
        sys.exit("usage: make-data.py tree DIR | large FILE BYTES | items FILE COUNT")


if __name__ == "__main__":
    main()
