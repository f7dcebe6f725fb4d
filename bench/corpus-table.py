#!/usr/bin/env python3
"""Figures of one corpus installer from its snapshots: of what the install added, the share gone
after the removal (with every remainder), what existed before and is missing or changed after
(foreign changes), and whether the canaries are intact.

Usage: corpus-table.py NAME METHOD BEFORE NOISE INSTALLED FINAL CANARY...
A canary is SECTION|PATH|NAME as the snapshot writes the entry."""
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

name, method, before_path, noise_path, installed_path, final_path = sys.argv[1:7]
canaries = sys.argv[7:]
before, noise, installed, final = (entries(p) for p in (before_path, noise_path, installed_path,
                                                         final_path))
noisy = {k for k in set(before) | set(noise) if before.get(k) != noise.get(k)}
added = [k for k in installed if k not in before and k not in noisy and not churn(k)]
remaining = [k for k in added if k in final]
foreign = [k for k in before if k not in noisy and not churn(k) and before[k] != final.get(k)
           and k[0] != 'restart']
intact = 0
for canary in canaries:
    section, path, value = canary.split('|')
    key = (section, path.upper(), value.upper())
    intact += key in before and before.get(key) == final.get(key)
gone = 100.0 * (len(added) - len(remaining)) / len(added) if added else 100.0
print(f"| {name} | {method} | {len(added)} | {gone:.1f}% | {len(foreign)} | "
      f"{intact}/{len(canaries)} |")
for key in remaining[:20]:
    print(f"    remains: {key[0]} {key[1]} {key[2]}")
for key in foreign[:20]:
    print(f"    foreign: {key[0]} {key[1]} {key[2]} (was {before[key]!r}, now {final.get(key)!r})")
