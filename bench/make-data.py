#!/usr/bin/env python3
"""Writes the benchmark data from the host side, fast: a folder tree of small files, a large
script, scripts whose items name files that do not exist, and a product to back up (its files
and a script removing them and its registry values)."""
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


def product_files(folder, count, size=8192):
    """count files of size bytes, 100 to a folder."""
    payload = bytes(range(256)) * (size // 256)
    for index in range(count):
        leaf = os.path.join(folder, "part%03d" % (index // 100))
        os.makedirs(leaf, exist_ok=True)
        with open(os.path.join(leaf, "file%05d.bin" % index), "wb") as out:
            out.write(payload)


def backup_script(path, values):
    """The product's data folder (app_path's "data") and values v00000... of
    HKCU\\Software\\Bench Values, in both branches."""
    with open(path, "w", newline="\r\n") as out:
        out.write('<?xml version="1.0"?>\n<corvantis>\n')
        out.write("<version_list><bench>Bench product</bench></version_list>\n")
        out.write('<bench><install_folder name="Bench Product"/></bench>\n')
        out.write("<uninstall_information><bench>\n")
        for branch in ("win_nt", "win_9x"):
            out.write("<%s>\n" % branch)
            out.write('<special_folders op_code="del_folder">\n')
            out.write('  <folder name="data" path="app_path"/>\n</special_folders>\n')
            out.write('<reg_values op_code="del_regvalue">\n')
            for index in range(values):
                out.write('  <value key_path="HKCU\\Software\\Bench Values" name="v%05d"/>\n'
                          % index)
            out.write("</reg_values>\n")
            for section, op in (("special_files", "del_file"), ("shortcuts", "del_shortcut"),
                                ("reg_keys", "del_regkey")):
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
    elif what == "files":
        product_files(sys.argv[2], int(sys.argv[3]))
    elif what == "backup":
        backup_script(sys.argv[2], int(sys.argv[3]))
    else:
        sys.exit("usage: make-data.py tree DIR | large FILE BYTES | items FILE COUNT | "
                 "files DIR COUNT | backup FILE VALUES")


if __name__ == "__main__":
    main()
