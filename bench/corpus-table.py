#!/usr/bin/env python3
"""Figures of one corpus installer from its snapshots: of what the install added, the share gone
after the removal (with every remainder and why it stays), what existed before and is missing or
changed after (foreign changes), whether the canaries are intact, and for a drafted script what
its second run changed.

Usage: corpus-table.py NAME PREFIX METHOD BEFORE NOISE INSTALLED FINAL [--second AGAIN CODE]
                       [--why DRAFT RUN] CANARY...
A canary is SECTION|PATH|NAME as the snapshot writes the entry. AGAIN is the snapshot after a
second run of the draft on the finished machine, CODE that run's exit code; DRAFT and RUN, the
draft and its run's output, say why a remainder stayed."""
import sys

def entries(path):
    found = {}
    with open(path, 'rb') as handle:
        for raw in handle:
            fields = raw.decode('latin-1').rstrip('\n').split('\t')
            if fields[0] in ('file', 'file64', 'reg', 'reg64', 'shortcut', 'restart'):
                key = (fields[0], fields[1].upper(), fields[2].upper())
                state = '\t'.join(fields[3:])
                if fields[0].startswith('file') and fields[3] == 'dir':
                    state = 'dir'
                found[key] = state
    return found

# The system's own churn, as the draft leaves it out, plus what a Wine session writes at start.
CHURN = ('\\TEMP\\', '\\PREFETCH\\', 'CURRENTVERSION\\EXPLORER', 'CRYPTOGRAPHY\\RNG', 'SYSWOW64',
         '.SNAP', 'DRAFT.XML', 'C:\\CORPUS')

def churn(key):
    return any(word in key[1] or word in key[2] for word in CHURN)

# What the system makes for itself the first time a product of a kind is installed and keeps for
# every later one: Windows Installer's cache folder and the containers of its registration, and
# the account's containers of installed programs and of applications' file types. Only the
# container's own line may stay, never a value or a key below it.
INSTALLER = 'HKLM\\SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\INSTALLER'
SYSTEM_OWN = {
    ('file', 'C:\\WINDOWS\\INSTALLER'): "Windows Installer's cache folder",
    ('reg', 'HKLM\\SOFTWARE\\CLASSES\\INSTALLER'): "Windows Installer's registration",
    ('reg', 'HKLM\\SOFTWARE\\CLASSES\\INSTALLER\\FEATURES'): "Windows Installer's registration",
    ('reg', 'HKLM\\SOFTWARE\\CLASSES\\INSTALLER\\PRODUCTS'): "Windows Installer's registration",
    ('reg', 'HKLM\\SOFTWARE\\CLASSES\\INSTALLER\\UPGRADECODES'): "Windows Installer's registration",
    ('reg', INSTALLER + '\\UPGRADECODES'): "Windows Installer's registration",
    ('reg', INSTALLER + '\\USERDATA'): "Windows Installer's registration",
    ('reg', INSTALLER + '\\USERDATA\\S-1-5-18'): "Windows Installer's registration",
    ('reg', INSTALLER + '\\USERDATA\\S-1-5-18\\COMPONENTS'): "Windows Installer's registration",
    ('reg', INSTALLER + '\\USERDATA\\S-1-5-18\\PRODUCTS'): "Windows Installer's registration",
    ('reg', 'HKCU\\SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\UNINSTALL'):
        "the account's list of installed programs",
    ('reg', 'HKCU\\SOFTWARE\\CLASSES\\APPLICATIONS'): "the account's applications' file types",
}

def system_own(key):
    """Why the entry may stay, or None; a 64-bit view's entry as its 32-bit twin."""
    if key[2]:
        return None
    return SYSTEM_OWN.get((key[0].rstrip('64'), key[1]))

def reasons(draft_path, run_path):
    """What the draft left out and what its run refused, as (text, reason, view): the text starts
    with the path (a folder's perhaps with its closing backslash) and may go on with the run's
    reason in parentheses, since a path may hold parentheses itself; the view is the registry
    view the run names, if any."""
    found = []
    if draft_path:
        with open(draft_path, encoding='latin-1') as handle:
            text = handle.read()
        if '<!-- Left out:' in text:
            for line in text[text.index('<!-- Left out:'):].splitlines()[1:]:
                path, colon, reason = line.strip().partition(': ')
                if colon:
                    for section in ('reg64 ', 'reg ', 'file64 ', 'file '):
                        if path.startswith(section):
                            path = path[len(section):]
                    found.append((path.upper() + ' (', 'the draft left it out: ' + reason, None))
    if run_path:
        with open(run_path, encoding='latin-1') as handle:
            for line in handle:
                line = line.strip()
                if line.startswith('refused: '):
                    what = line[len('refused: '):]
                    text = what.split(' ', 1)[1].upper()
                    view = None
                    for bits in ('32', '64'):
                        marker = f' ({bits}-BIT VIEW)'
                        if marker in text:
                            view, text = bits, text.replace(marker, '', 1)
                    found.append((text, 'the run refused ' + what, view))
    return found

def why(key, found, method):
    path = key[1]
    view = '64' if key[0].endswith('64') else '32'
    while path:
        for text, reason, refused_view in found:
            if refused_view not in (None, view):
                continue
            if text.startswith(path + ' (') or text.startswith(path + '\\ ('):
                return reason
        path = path.rpartition('\\')[0]
    return 'not in the draft' if method == 'draft' else 'the uninstaller leaves it'

def label(key):
    return f"{key[0]} {key[1]} {key[2]}" if key[2] else f"{key[0]} {key[1]}"

def main(argv):
    name, prefix, method, before_path, noise_path, installed_path, final_path = argv[1:8]
    rest = argv[8:]
    again_path = code = draft_path = run_path = None
    if rest[:1] == ['--second']:
        again_path, code, rest = rest[1], rest[2], rest[3:]
    if rest[:1] == ['--why']:
        draft_path, run_path, rest = rest[1], rest[2], rest[3:]
    found = reasons(draft_path, run_path)
    before, noise, installed, final = (entries(p) for p in (before_path, noise_path,
                                                             installed_path, final_path))
    noisy = {k for k in set(before) | set(noise) if before.get(k) != noise.get(k)}
    added = [k for k in installed if k not in before and k not in noisy and not churn(k)]
    kept = [k for k in added if k in final and system_own(k)]
    remaining = [k for k in added if k in final and not system_own(k)]
    product = len(added) - len(kept)
    foreign = [k for k in before if k not in noisy and not churn(k) and before[k] != final.get(k)
               and k[0] != 'restart']
    intact = 0
    for canary in rest:
        section, path, value = canary.split('|')
        key = (section, path.upper(), value.upper())
        intact += key in before and before.get(key) == final.get(key)
    gone = 100.0 * (product - len(remaining)) / product if product else 100.0
    second = ''
    changed = []
    if again_path:
        again = entries(again_path)
        changed = sorted(k for k in set(final) | set(again)
                         if final.get(k) != again.get(k) and not churn(k))
        second = f"exit {code}, {len(changed)} changed"
    print(f"| {name} | {prefix} | {method} | {product} | {gone:.1f}% | {len(foreign)} | "
          f"{intact}/{len(rest)} | {second} |")
    for key in kept:
        print(f"    system's own, stays: {label(key)} ({system_own(key)})")
    # A remaining folder or key stands for what remains below it.
    tops = []
    for key in sorted(remaining, key=lambda k: (k[0], k[1].split('\\'), k[2])):
        top = tops[-1] if tops else None
        if top and top[0][0] == key[0] and not top[0][2] and (
                key[1] == top[0][1] or key[1].startswith(top[0][1] + '\\')):
            top[1] += 1
        else:
            tops.append([key, 0])
    for key, below in tops:
        more = f" and {below} entries below it" if below else ''
        print(f"    remains: {label(key)}{more} ({why(key, found, method)})")
    for key in foreign:
        print(f"    foreign: {label(key)} (was {before[key]!r}, "
              f"now {final.get(key)!r})")
    for key in changed:
        print(f"    second run changed: {label(key)}")

if __name__ == '__main__':
    main(sys.argv)
