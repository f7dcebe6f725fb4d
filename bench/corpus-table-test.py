#!/usr/bin/env python3
"""The corpus table's figures from small snapshots written here: what the install added and
what of it remains (and why), foreign changes, the system's own containers, canaries and the
second run. Run by ctest as bench_CorpusTableTest."""
import os
import subprocess
import sys
import tempfile
import unittest

TABLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'corpus-table.py')

def file_line(path, kind='file', size=5, time='1'):
    return f"file\t{path}\t\t{kind}\t{size}\t20\t{time}"

def key_line(path):
    return f"reg\t{path}\t\tkey"

def value_line(path, name, data):
    return f"reg\t{path}\t={name}\t1\ttext:{data}"

# The machine before the install, as every case starts.
BEFORE = [
    file_line('C:\\Program Files (x86)', 'dir', 0),
    file_line('C:\\Program Files (x86)\\Tool Other', 'dir', 0),
    file_line('C:\\Program Files (x86)\\Tool Other\\keep.txt'),
    file_line('C:\\canary-document.txt'),
    key_line('HKCU\\Software\\Classes\\.canary'),
    value_line('HKCU\\Software\\Classes\\.canary', '', 'canaryfile'),
    key_line('HKLM\\SOFTWARE\\Shared'),
    value_line('HKLM\\SOFTWARE\\Shared', 'Count', '1'),
]
PRODUCT = [
    file_line('C:\\Program Files (x86)\\Tool', 'dir', 0),
    file_line('C:\\Program Files (x86)\\Tool\\tool.exe', size=1000),
    key_line('HKLM\\SOFTWARE\\Classes\\Installer'),
    key_line('HKLM\\SOFTWARE\\Classes\\Installer\\Products'),
    key_line('HKLM\\SOFTWARE\\Classes\\Installer\\Products\\ABC'),
    value_line('HKLM\\SOFTWARE\\Classes\\Installer\\Products\\ABC', 'ProductName', 'Tool'),
]
CANARIES = ['file|C:\\Program Files (x86)\\Tool Other\\keep.txt|',
            'file|C:\\canary-document.txt|', 'reg|HKCU\\Software\\Classes\\.canary|=']

class CorpusTableTest(unittest.TestCase):
    def table(self, final, noise=None, again=None, draft='', run='', method='draft'):
        folder = tempfile.mkdtemp()
        def write(name, lines):
            path = os.path.join(folder, name)
            with open(path, 'w', encoding='latin-1') as handle:
                handle.write(''.join(line + '\n' for line in ['snapshot 1'] + sorted(lines)))
            return path
        args = [sys.executable, TABLE, 'tool', 'win64', method, write('before', BEFORE),
                write('noise', BEFORE if noise is None else noise),
                write('installed', BEFORE + PRODUCT), write('final', final)]
        if again is not None:
            args += ['--second', write('again', again), '0']
        if draft or run:
            args += ['--why', write('draft.xml', [draft]), write('run.txt', [run])]
        done = subprocess.run(args + CANARIES, capture_output=True, text=True, check=True)
        return done.stdout.splitlines()

    def test_a_clean_removal_shows_everything_gone_and_nothing_touched(self):
        lines = self.table(BEFORE, again=BEFORE)
        self.assertEqual(lines, ['| tool | win64 | draft | 6 | 100.0% | 0 | 3/3 | exit 0, 0 changed |'])

    def test_remainders_stand_under_their_topmost_entry_with_the_reason_that_kept_them(self):
        cases = [
            # A key the run refused: what is below it remains for that reason.
            ('', 'refused: key HKLM\\SOFTWARE\\Classes\\Installer\\Products (no product owns it)',
             BEFORE + PRODUCT[2:],
             '    remains: reg HKLM\\SOFTWARE\\CLASSES\\INSTALLER\\PRODUCTS\\ABC and 1 entries '
             'below it (the run refused key HKLM\\SOFTWARE\\Classes\\Installer\\Products '
             '(no product owns it))'),
            # The run names the view it refused: the other view's key is not that one.
            ('', 'refused: key HKLM\\SOFTWARE\\Classes\\Installer\\Products (64-bit view) (no)',
             BEFORE + PRODUCT[2:],
             '    remains: reg HKLM\\SOFTWARE\\CLASSES\\INSTALLER\\PRODUCTS\\ABC and 1 entries '
             'below it (not in the draft)'),
            # A folder the draft left out, its path holding parentheses of its own.
            ('<!-- Left out: 1 change:\n     C:\\Program Files (x86)\\Tool: a protected folder\n-->',
             '', BEFORE + PRODUCT[:2],
             '    remains: file C:\\PROGRAM FILES (X86)\\TOOL and 1 entries below it '
             '(the draft left it out: a protected folder)'),
            # Neither: the draft never named it.
            ('', '', BEFORE + PRODUCT[1:2],
             '    remains: file C:\\PROGRAM FILES (X86)\\TOOL\\TOOL.EXE (not in the draft)'),
        ]
        for draft, run, final, remains in cases:
            with self.subTest(remains=remains):
                self.assertIn(remains, self.table(final, draft=draft, run=run))

    def test_the_system_s_own_containers_may_stay_empty_but_not_what_they_hold(self):
        lines = self.table(BEFORE + PRODUCT[2:4] + PRODUCT[5:])
        self.assertEqual(lines[0], '| tool | win64 | draft | 4 | 75.0% | 0 | 3/3 |  |')
        self.assertIn("    system's own, stays: reg HKLM\\SOFTWARE\\CLASSES\\INSTALLER "
                      "(Windows Installer's registration)", lines)
        self.assertIn("    system's own, stays: reg HKLM\\SOFTWARE\\CLASSES\\INSTALLER\\PRODUCTS "
                      "(Windows Installer's registration)", lines)
        self.assertIn('    remains: reg HKLM\\SOFTWARE\\CLASSES\\INSTALLER\\PRODUCTS\\ABC '
                      '=PRODUCTNAME (not in the draft)', lines)

    def test_foreign_changes_and_canaries_leave_out_the_machine_s_own_churn(self):
        changed = [line for line in BEFORE if 'Count' not in line and 'document' not in line]
        changed.append(value_line('HKLM\\SOFTWARE\\Shared', 'Count', '2'))
        # NOISE shows the document changing as well: that is the machine's, not a removal's.
        noise = [line for line in BEFORE if 'document' not in line]
        lines = self.table(changed, noise=noise, method='own')
        self.assertEqual(lines[0], '| tool | win64 | own | 6 | 100.0% | 1 | 2/3 |  |')
        self.assertEqual(lines[1], "    foreign: reg HKLM\\SOFTWARE\\SHARED =COUNT "
                                   "(was '1\\ttext:1', now '1\\ttext:2')")

    def test_a_second_run_that_changes_the_machine_is_named(self):
        again = [line for line in BEFORE if 'keep.txt' not in line]
        lines = self.table(BEFORE, again=again)
        self.assertEqual(lines[0], '| tool | win64 | draft | 6 | 100.0% | 0 | 3/3 | exit 0, 1 changed |')
        self.assertIn('    second run changed: file C:\\PROGRAM FILES (X86)\\TOOL OTHER\\KEEP.TXT',
                      lines)

if __name__ == '__main__':
    unittest.main()
