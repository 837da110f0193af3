#!/usr/bin/env python3
"""Runs every asset generator in order, or, with --check, runs them on a copy of the tree and
reports each generated file that differs from the one in assets/ (exit 1 when any does).

The generators own only what code makes better (procedural models, the interface kit); all other
designer data is edited by hand. assets/README.md lists which files each generator writes.
"""
import filecmp
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(HERE)

# Order matters: later generators read what earlier ones wrote (the templates read the models).
GENERATORS = [
    "make_farm_models.py",
    "make_wash_models.py",
    "make_chicken_models.py",
    "make_map_models.py",
    "make_gameplay_templates.py",
    "make_props.py",
    "make_gameplay_ui.py",
    "make_finish_ui.py",
    "make_shop_ui.py",
    "make_quest_ui.py",
    "make_sprites.py",
    "make_sounds.py",
    "make_room_models.py",
    "make_room_ui.py",
    "make_sheep_level.py",
    "make_room_furniture.py",
]


def run_all(repo, quiet=False):
    for g in GENERATORS:
        out = subprocess.DEVNULL if quiet else None
        r = subprocess.run([sys.executable, os.path.join(repo, "tools", g)], cwd=repo, stdout=out)
        if r.returncode != 0:
            print(f"make_assets: {g} failed with exit status {r.returncode}", file=sys.stderr)
            return False
    return True


def differences(ours, theirs):
    """Files under theirs (a generated copy) that are new or differ from ours, as paths under assets/."""
    out = []
    for root, _, files in os.walk(theirs):
        for f in files:
            t = os.path.join(root, f)
            rel = os.path.relpath(t, theirs)
            o = os.path.join(ours, rel)
            if not os.path.exists(o):
                out.append(f"{rel}: generated but missing from assets/")
            elif not filecmp.cmp(o, t, shallow=False):
                out.append(f"{rel}: differs from what its generator writes")
    return sorted(out)


def check():
    with tempfile.TemporaryDirectory() as tmp:
        shutil.copytree(os.path.join(REPO, "tools"), os.path.join(tmp, "tools"))
        shutil.copytree(os.path.join(REPO, "assets"), os.path.join(tmp, "assets"))
        if not run_all(tmp, quiet=True):
            return 1
        diffs = differences(os.path.join(REPO, "assets"), os.path.join(tmp, "assets"))
    for d in diffs:
        print(f"make_assets --check: {d}")
    if diffs:
        print("make_assets --check: run tools/make_assets.py and commit the result")
        return 1
    print("make_assets --check: every generated file matches its generator")
    return 0


if __name__ == "__main__":
    if sys.argv[1:] == ["--check"]:
        sys.exit(check())
    if sys.argv[1:]:
        print("usage: make_assets.py [--check]", file=sys.stderr)
        sys.exit(2)
    sys.exit(0 if run_all(REPO) else 1)
