#!/usr/bin/env python3
"""The outputs bench/peers.sh compares, each brought to one form: sorted lines, one per file or group.

  peers_check.py plan-ours R1 R2 < our console lines     "copy REL" / "delete REL" of the files in R2
  peers_check.py plan-rsync < rsync -ani --delete lines  the same from rsync's itemized changes
  peers_check.py groups < groups separated by blank lines (jdupes, rmlint's fdupes output)
  peers_check.py groups-rdfind RESULTS                   the groups of rdfind's results file
  peers_check.py pairs GROUPS < our console lines        nothing when our pairs agree with GROUPS
"""
import collections
import os
import re
import sys


def plan_ours(r1, r2):
    r1, r2 = r1.rstrip("/") + "/", r2.rstrip("/") + "/"
    out = set()
    for line in sys.stdin:
        line = line.rstrip("\r\n")
        copy = re.search(r"Copier\s+(/.*?) vers (/.*)$", line)
        if copy and copy.group(1).startswith(r1):
            out.add("copy " + copy.group(1)[len(r1):])
            continue
        delete = re.search(r"Supprimer\s+(/.*?)\s*$", line)
        if line.startswith("suppression") and delete and delete.group(1).startswith(r2):
            path = delete.group(1)
            # A directory removed whole takes its files along: rsync names each of them.
            if os.path.isdir(path):
                for root, _, files in os.walk(path):
                    for name in files:
                        out.add("delete " + os.path.join(root, name)[len(r2):])
            else:
                out.add("delete " + path[len(r2):])
    print("\n".join(sorted(out)))


def plan_rsync():
    out = set()
    for line in sys.stdin:
        line = line.rstrip("\n")
        if line.startswith("*deleting ") and not line.endswith("/"):
            out.add("delete " + line[len("*deleting "):].lstrip())
        elif line.startswith(">f"):
            out.add("copy " + line.split(" ", 1)[1])
    print("\n".join(sorted(out)))


def print_groups(groups):
    for g in sorted("\t".join(sorted(g)) for g in groups if len(g) > 1):
        print(g)


def groups():
    found, current = [], []
    for line in sys.stdin:
        line = line.rstrip("\n")
        if line:
            current.append(line)
        elif current:
            found.append(current)
            current = []
    if current:
        found.append(current)
    print_groups(found)


def groups_rdfind(results):
    found = collections.defaultdict(list)
    for line in open(results):
        if line.startswith("#") or not line.strip():
            continue
        fields = line.rstrip("\n").split(" ", 7)
        found[abs(int(fields[1]))].append(fields[7])
    print_groups(found.values())


# Same-directory mode with DA.02: each file is paired with the next of its group ("Supprimer A et conserver
# B"), or, when an earlier pair keeps it, refused by name (its partner then unnamed). Every pair must lie in
# one group, every named file in some group, and a group may hold no more unnamed files than refusals.
def pairs(groups_file):
    group_of = {}
    for i, line in enumerate(open(groups_file)):
        for path in line.rstrip("\n").split("\t"):
            group_of[path] = i
    named = set()
    refusals = collections.Counter()  # by group: partners the lines do not name
    for line in sys.stdin:
        pair = re.search(r"Supprimer\s+(/.*?) et conserver (/.*?)\s*$", line)
        if pair:
            a, b = pair.group(1), pair.group(2)
            named.update((a, b))
            if a not in group_of or group_of.get(a) != group_of.get(b):
                print("not one group of the peer:", a, b)
            continue
        refused = re.search(r"Refusé :\s+(/.*?)est ", line)
        if refused:
            named.add(refused.group(1))
            if refused.group(1) not in group_of:
                print("in no group of the peer:", refused.group(1))
            else:
                refusals[group_of[refused.group(1)]] += 1
    missed = collections.defaultdict(list)
    for path in set(group_of) - named:
        missed[group_of[path]].append(path)
    for group, paths in sorted(missed.items()):
        if len(paths) > refusals[group]:
            print("missed:", " ".join(sorted(paths)))


if __name__ == "__main__":
    command, args = sys.argv[1], sys.argv[2:]
    {"plan-ours": plan_ours, "plan-rsync": plan_rsync, "groups": groups, "groups-rdfind": groups_rdfind,
     "pairs": pairs}[command](*args)
