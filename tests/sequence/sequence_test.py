#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Random sequences of vexmire-cli commands and of what a user does between them, on one
card, each step checked for lost files.

    sequence_test.py search --fs KIND --seconds N [--seed S] [--cases DIR]
    sequence_test.py replay CASE...

KIND is "local" (a folder), "fat32" (a fusefat card) or "exfat" (an exFAT FUSE card on a
loop device). `search` drives hypothesis' stateful testing for about N seconds; a failing
sequence, shrunk, is written to DIR as a case file. `replay` runs case files step by step
without hypothesis, on the kind of card each names.

After every command the machine checks:
- every image that existed before the command (the user's files, the definition's
  sources) still exists whole: at its place, anywhere on the card, or in the card's
  ".vexmire-aside";
- nothing outside the card and the definition changed;
- a command that said complete left a card that `check` passes and that holds the names
  and bytes a full burn onto an empty folder gives (names compared ignoring letter case,
  as the device compares them);
- after a kill, the next update completes without --force and `check` then passes.

The environment: VEXMIRE_CLI the program, VEXMIRE_PROGRAM_FOLDER_SAMPLES a program folder
to copy, VEXMIRE_LYING_CARD the tests' lying card. Mounting needs root and FUSE; without
them the run skips (exit 77) naming what is missing, or fails when CI is set.
"""

import argparse
import ctypes
import faulthandler
import hashlib
import json
import os
import random
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import time

SKIP = 77
# The exit status of a program built with the sanitizers that reported a fault.
SANITIZER_REPORT = 99
KINDS = ("local", "fat32", "exfat")
ROM_NAMES = ("PIT", "RIVER", "MAZE", "SKYRACE")
FOLDERS = ("BANKING", "STARTUP", "GAMES", "MANUALS")
COMMAND_TIMEOUT = 60
# A step that takes longer hangs (a FUSE driver was seen to spin on an unlink): the run
# then ends with every thread's traceback instead of waiting for ever.
STEP_TIMEOUT = 240
# How much longer than its time a search may take to shrink a failing sequence.
SHRINK_SECONDS = 20

CLI = os.environ.get("VEXMIRE_CLI", "")
SAMPLES = os.environ.get("VEXMIRE_PROGRAM_FOLDER_SAMPLES", "")
LYING_CARD = os.environ.get("VEXMIRE_LYING_CARD", "")


class Figures:
    """What a run did, per kind of card: printed at the end, so that a run shows its work."""

    def __init__(self):
        self.sequences = 0
        self.steps = 0
        self.commands = 0
        self.completed = 0
        self.kills = 0
        self.lost = 0
        self.refused_steps = 0

    def line(self, kind):
        return (f"{kind}: {self.sequences} sequences, {self.steps} steps, {self.commands} commands "
                f"({self.completed} complete, {self.kills} killed), {self.refused_steps} user steps "
                f"the card refused, {self.lost} files lost")


FIGURES = Figures()
# Steps a search leaves out, so that a fault it keeps finding does not hide others.
LEFT_OUT = set()
# The sequences that failed, with what failed, in the order they ran: hypothesis runs the
# shrunk ones last.
FAILED_RUNS = []


# The machine's own view of the files.

def digest(path):
    """The file's digest, from what the file system holds rather than from the page cache:
    a FUSE driver that finds names ignoring case may give each spelling of a name an inode
    of its own, whose cached pages then miss what was written through another. None when the
    file cannot be read: such a driver may also let stat see a name that open does not find."""
    try:
        with open(path, "rb") as file:
            os.posix_fadvise(file.fileno(), 0, 0, os.POSIX_FADV_DONTNEED)
            return hashlib.sha256(file.read()).hexdigest()
    except (FileNotFoundError, IsADirectoryError):
        return None


def walk_files(root):
    """Every plain file below root, by path relative to it; links are not followed."""
    found = {}
    if not os.path.isdir(root) or os.path.islink(root):
        return found
    for folder, folders, files in os.walk(root):
        for name in files + [f for f in folders if os.path.islink(os.path.join(folder, f))]:
            path = os.path.join(folder, name)
            relative = os.path.relpath(path, root)
            info = os.lstat(path)
            if stat.S_ISLNK(info.st_mode):
                found[relative] = "link:" + os.readlink(path)
            elif stat.S_ISREG(info.st_mode):
                content = digest(path)
                if content is not None:
                    found[relative] = content
        folders[:] = [f for f in folders if not os.path.islink(os.path.join(folder, f))]
    return found


def visible_card(root):
    """The card as the device sees it: MENU.VXM and the files of the four folders, names
    ignoring letter case (a FAT driver may show more at the root, such as the label)."""
    card = {}
    for relative, content in walk_files(root).items():
        parts = relative.upper().split(os.sep)
        if parts == ["MENU.VXM"] or (len(parts) == 2 and parts[0] in FOLDERS
                                     and not parts[1].startswith(".")):
            card["/".join(parts)] = content
    return card


def write_definition(path, entries):
    lines = [str(len(entries))]
    for entry in entries:
        lines += [entry["menu"], entry["rom"], "", entry["name"], "SCHEMEA", "STARTA"]
    with open(path, "wb") as file:
        file.write(("\r\n".join(lines) + "\r\n").encode("utf-8"))


def read_definition(path):
    with open(path, "rb") as file:
        lines = file.read().decode("utf-8").split("\r\n")
    count = int(lines[0])
    entries = []
    for i in range(count):
        fields = lines[1 + 6 * i: 7 + 6 * i]
        entries.append({"menu": fields[0], "rom": fields[1], "name": fields[3]})
    return entries


def image_bytes(seed, pages):
    # Whole 4 KiB pages: the lying card's lie shows only in pages the cache does not keep.
    return random.Random(seed).randbytes(4096 * pages)


def lazy_unmount(path):
    subprocess.run(["umount", "-l", path], stderr=subprocess.DEVNULL, check=False)


class Card:
    """One card for a whole run; wiped between sequences."""

    def __init__(self, kind, work):
        self.kind = kind
        self.work = work
        self.mount = os.path.join(work, "card")
        self.image = os.path.join(work, "card.img")
        self.loop = None
        os.makedirs(self.mount)
        if kind == "fat32":
            self.format_fat()
        elif kind == "exfat":
            with open(self.image, "wb") as file:
                file.truncate(32 << 20)
            run_tool(["mkfs.exfat", self.image])
            self.loop = run_tool(["losetup", "--find", "--show", self.image]).strip()
            run_tool(["mount.exfat-fuse", "-o", "noatime", self.loop, self.mount])
            wait_for(lambda: os.path.ismount(self.mount), "the card to mount")

    def format_fat(self):
        with open(self.image, "wb") as file:
            file.truncate(48 << 20)
        run_tool(["mkfs.fat", "-F", "32", "-n", "VEXCARD", self.image])
        run_tool(["fusefat", "-o", "rw+", self.image, self.mount])
        wait_for(lambda: os.path.ismount(self.mount), "the card to mount")

    def wipe(self):
        if self.kind == "fat32":
            # A new file system each time: fusefat was seen to spin for minutes on removing
            # what a sequence left.
            lazy_unmount(self.mount)
            wait_for(lambda: not os.path.ismount(self.mount), "the card to unmount")
            self.format_fat()
            return
        for name in os.listdir(self.mount):
            path = os.path.join(self.mount, name)
            if os.path.isdir(path) and not os.path.islink(path):
                shutil.rmtree(path)
            else:
                os.unlink(path)

    def close(self):
        if self.kind != "local":
            lazy_unmount(self.mount)
        if self.loop:
            subprocess.run(["losetup", "--detach", self.loop], check=False)


def run_tool(arguments):
    done = subprocess.run(arguments, capture_output=True, text=True, check=False)
    if done.returncode != 0:
        raise RuntimeError(f"{arguments[0]} failed ({done.returncode}): {done.stderr.strip()}")
    return done.stdout


def wait_for(condition, what, seconds=15):
    end = time.monotonic() + seconds
    while not condition():
        if time.monotonic() > end:
            raise RuntimeError("timed out waiting for " + what)
        time.sleep(0.05)


class LyingMount:
    """The lying card stacked on the card: writes of one file are stored inverted."""

    def __init__(self, work, backing, liar):
        self.mount = os.path.join(work, "lying")
        os.makedirs(self.mount, exist_ok=True)
        log = os.path.join(work, "lying.log")
        self.daemon = subprocess.Popen(
            ["/usr/bin/python3", LYING_CARD, backing, self.mount, "--log", log, "--corrupt", liar],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_for(lambda: os.path.ismount(self.mount) or self.daemon.poll() is not None,
                 "the lying card")
        if not os.path.ismount(self.mount):
            raise RuntimeError("the lying card did not mount")

    def close(self):
        lazy_unmount(self.mount)
        self.daemon.terminate()
        self.daemon.wait()


def user_step(method):
    """What a user does between commands. A card driver may refuse it (a FUSE driver that
    cannot take a rename, a name it cannot hold): the step is then left undone, as the
    user would find it; only the commands are under test."""

    def step(self, *arguments, **keywords):
        try:
            method(self, *arguments, **keywords)
        except OSError as refused:
            FIGURES.refused_steps += 1
            self.steps[-1][1]["refused"] = f"{type(refused).__name__}: {refused}"

    step.__name__ = method.__name__
    return step


class Sequence:
    """One sequence of steps on one card. Each step is a method; `steps` records them so
    that a failing sequence can be written down and replayed."""

    def __init__(self, card, work):
        self.card = card
        self.work = work
        self.outside = os.path.join(work, "outside")
        self.sources = os.path.join(self.outside, "roms")
        self.home = os.path.join(self.outside, "home")
        self.program_folder = os.path.join(self.outside, "program-folder")
        self.definitions = os.path.join(work, "definitions")
        self.scratch = os.path.join(work, "scratch")
        for folder in (self.outside, self.definitions, self.scratch):
            shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(self.sources)
        os.makedirs(self.home)
        os.makedirs(self.definitions)
        shutil.copytree(SAMPLES, self.program_folder,
                        ignore=shutil.ignore_patterns("vexmire-cli", "vexmire-commander"))
        with open(os.path.join(self.home, ".bashrc"), "w", encoding="utf-8") as file:
            file.write("# the user's own\n")
        card.wipe()
        self.lying = None
        self.definition = os.path.join(self.definitions, "games.vxn")
        self.entries = []
        self.counter = 0
        self.steps = []

    def close(self):
        if self.lying:
            self.lying.close()
            self.lying = None

    # Where things are.

    def as_listed(self, path):
        """A path on the card spelt as the card lists its names, where names are found
        ignoring case: renames and moves name the entry the card holds."""
        root = self.card.mount + os.sep
        if not path.startswith(root) or self.card.kind == "local":
            return path
        spelled = self.card.mount
        for part in path[len(root):].split(os.sep):
            try:
                names = os.listdir(spelled)
            except OSError:
                names = []
            matches = [name for name in names if name == part] or \
                      [name for name in names if name.upper() == part.upper()]
            spelled = os.path.join(spelled, matches[0] if matches else part)
        return spelled

    def card_folder(self, name):
        """The card's folder of that name as the card spells it, or the name itself."""
        for found in os.listdir(self.card.mount):
            if found.upper() == name.upper():
                return os.path.join(self.card.mount, found)
        return os.path.join(self.card.mount, name)

    def record(self, step, **arguments):
        self.steps.append([step, arguments])
        FIGURES.steps += 1

    def fresh_name(self, stem="rom"):
        self.counter += 1
        return f"{stem}{self.counter}.bin"

    def save(self):
        write_definition(self.definition, self.entries)

    # What must survive a command.

    def images(self):
        """The digests of every image the user holds: the files outside the card and the
        definition's sources, wherever they lie."""
        held = set(walk_files(self.sources).values())
        held.update(self.source_digests().values())
        return held

    def everything_held(self):
        return (set(walk_files(self.sources).values())
                | set(walk_files(self.card.mount).values()))

    def untouchable(self):
        return walk_files(self.outside)

    def drop_cached_sources(self):
        """Drops the cached pages of the definition's sources under every spelling. Where a
        FUSE driver gives two spellings of one name two inodes, a rename through one leaves
        the other's pages stale: the program would read bytes the card no longer holds, and
        its verify (past the cache) rightly fail. That is the driver's, not under test."""
        for entry in self.entries:
            if entry["rom"]:
                digest(entry["rom"])
                digest(self.as_listed(entry["rom"]))

    def cli(self, *arguments, kill_after_ms=None):
        self.drop_cached_sources()
        command = [CLI, "--program-folder", self.program_folder, *arguments]
        FIGURES.commands += 1
        if kill_after_ms is None:
            done = subprocess.run(command, capture_output=True, text=True,
                                  timeout=COMMAND_TIMEOUT, check=False)
            assert done.returncode != SANITIZER_REPORT, f"{arguments[0]}: {done.stderr}"
            return done.returncode, done.stdout, done.stderr
        process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                   text=True)
        try:
            out, err = process.communicate(timeout=kill_after_ms / 1000)
            assert process.returncode != SANITIZER_REPORT, f"{arguments[0]}: {err}"
            return process.returncode, out, err
        except subprocess.TimeoutExpired:
            process.send_signal(signal.SIGKILL)
            out, err = process.communicate()
            FIGURES.kills += 1
            return None, out, err

    def guarded(self, what, action):
        """Runs a command step and checks that nothing was lost and nothing outside
        changed."""
        before = self.images()
        outside_before = self.untouchable()
        outcome = action()
        held = self.everything_held()
        lost = before - held
        FIGURES.lost += len(lost)
        assert not lost, (f"{what}: {len(lost)} of {len(before)} images exist nowhere after it "
                          f"(card: {sorted(walk_files(self.card.mount))})")
        outside_after = self.untouchable()
        changed = sorted(path for path in set(outside_before) | set(outside_after)
                         if outside_before.get(path) != outside_after.get(path))
        assert not changed, f"{what} changed files outside the card: {changed}"
        return outcome

    def assert_matches_fresh_burn(self, what):
        code, out, err = self.cli("check", self.definition, self.card.mount)
        assert code == 0, f"{what} said complete, but check says ({code}): {out}{err}"
        fresh = os.path.join(self.scratch, "fresh")
        shutil.rmtree(fresh, ignore_errors=True)
        os.makedirs(fresh)
        code, out, err = self.cli("burn", self.definition, fresh)
        assert code == 0, f"a full burn onto an empty folder failed after {what}: {err}"
        expected, found = visible_card(fresh), visible_card(self.card.mount)
        assert found == expected, (
            f"{what} said complete, but the card differs from a full burn: "
            f"missing or different {sorted(k for k in expected if found.get(k) != expected[k])}, "
            f"extra {sorted(k for k in found if k not in expected)}")

    # The steps. Each takes only plain arguments, so that a case file can hold them.

    def start(self, games, folders_lower):
        self.record("start", games=games, folders_lower=folders_lower)
        for i, (name, pages) in enumerate(games):
            path = os.path.join(self.sources, self.fresh_name())
            with open(path, "wb") as file:
                file.write(image_bytes(self.counter, pages))
            self.entries.append({"menu": f"Game {i + 1}", "rom": path, "name": name})
        for folder in FOLDERS:
            if folders_lower:
                os.makedirs(os.path.join(self.card.mount, folder.lower()))
        self.save()

    def command(self, verb, compare_all=False, force=False, kill_after_ms=None):
        self.record("command", verb=verb, compare_all=compare_all, force=force,
                    kill_after_ms=kill_after_ms)
        options = []
        if compare_all and verb == "update":
            options.append("--compare-all")
        if force:
            options.append("--force")
        what = " ".join([verb] + options)
        if kill_after_ms is not None:
            # Would it run at all? Only then must the next update complete. A folder that is
            # no card yet may stay one when the kill came before anything was touched.
            code, _, err = self.cli("update", self.definition, self.card.mount, "--dry-run")
            accepted = code == 0
            no_card = "holds no menu file" in err
            card_before = walk_files(self.card.mount)
        sources = self.source_digests()
        code, out, _ = self.run_command(what, [verb, self.definition, self.card.mount, *options],
                                        sources, kill_after_ms)
        if code is None:
            what = f"the update after a kill of {what} at {kill_after_ms} ms"
            untouched = walk_files(self.card.mount) == card_before
            if not os.path.exists(os.path.join(self.card.mount, ".vexmire-aside")):
                # Killed after its aside folder was gone: what it consumed is in place.
                self.follow_consumed_sources(what, sources, proven=False)
            code, _, err = self.run_command(what, ["update", self.definition, self.card.mount], sources)
            still_no_card = no_card and untouched and "holds no menu file" in err
            assert code == 0 or not accepted or still_no_card, (
                f"{what} did not complete ({code}): {err.strip()}")

    def source_digests(self):
        found = {i: digest(self.as_listed(entry["rom"])) for i, entry in enumerate(self.entries)}
        return {i: value for i, value in found.items() if value is not None}

    def run_command(self, what, arguments, sources, kill_after_ms=None):
        """Runs burn or update, guarded; when it says complete, the card must match.
        `sources`: the digests of the definition's sources before the command (before the
        one that was killed, for the update after it)."""
        code, out, err = self.guarded(what, lambda: self.cli(*arguments, kill_after_ms=kill_after_ms))
        if code == 0 and "complete" in out:
            FIGURES.completed += 1
            self.follow_consumed_sources(what, sources)
            self.assert_matches_fresh_burn(what)
        return code, out, err

    def follow_consumed_sources(self, what, sources, proven=True):
        """A source that lay in a folder the burn empties is gone once the burn is done, or
        its name holds another target's bytes; its own bytes are in its target: the user's
        definition then names the card's file."""
        changed = False
        for i, entry in enumerate(self.entries):
            if i not in sources or digest(self.as_listed(entry["rom"])) == sources[i]:
                continue
            target = os.path.join(self.card_folder("GAMES"), entry["name"] + ".BIN")
            spelled = [os.path.join(os.path.dirname(target), name)
                       for name in (os.listdir(os.path.dirname(target))
                                    if os.path.isdir(os.path.dirname(target)) else [])
                       if name.upper() == os.path.basename(target).upper()]
            holds = bool(spelled) and digest(spelled[0]) == sources[i]
            if not proven and not holds:
                continue
            assert holds, (
                f"{what} said complete, but the source {entry['rom']} is gone and its bytes "
                f"are not in its target {target}")
            entry["rom"] = spelled[0]
            changed = True
        if changed:
            self.save()

    def lying_command(self, verb, index):
        """One burn or update onto the card seen through the lying card, which stores the
        writes of one target inverted and says they succeeded. The definition names the
        card's files through the lying card too, as the user who burns onto it would."""
        self.record("lying_command", verb=verb, index=index)
        if not self.entries or not LYING_CARD:
            return
        liar = "GAMES/" + self.entries[index % len(self.entries)]["name"] + ".BIN"
        sources = self.source_digests()
        self.lying = LyingMount(self.work, self.card.mount, liar)
        try:
            seen = [dict(entry) for entry in self.entries]
            for entry in seen:
                if entry["rom"].startswith(self.card.mount + os.sep):
                    entry["rom"] = self.lying.mount + entry["rom"][len(self.card.mount):]
            through = os.path.join(self.definitions, "through-lying-card.vxn")
            write_definition(through, seen)
            what = f"{verb} onto a card that corrupts {liar}"
            code, out, err = self.guarded(what, lambda: self.cli(verb, through, self.lying.mount))
        finally:
            self.close()
        if code == 0 and "complete" in out:
            FIGURES.completed += 1
            self.follow_consumed_sources(what, sources)
            self.assert_matches_fresh_burn(what + f" ({out.strip()})")

    def check(self):
        self.record("check")
        self.guarded("check", lambda: self.cli("check", self.definition, self.card.mount))

    def import_card(self):
        self.record("import_card")
        imported = os.path.join(self.definitions, f"imported{len(self.steps)}.vxn")
        code, _, _ = self.guarded("import-card",
                                  lambda: self.cli("import-card", self.card.mount, imported))
        if code == 0:
            self.definition = imported
            self.entries = read_definition(imported)

    @user_step
    def rewrite_source(self, index, pages):
        self.record("rewrite_source", index=index, pages=pages)
        if not self.entries:
            return
        entry = self.entries[index % len(self.entries)]
        # Through the name the definition gives, as the user edits the file it names.
        path = entry["rom"]
        if os.path.isfile(path):
            self.counter += 1
            with open(path, "wb") as file:
                file.write(image_bytes(self.counter, pages))

    @user_step
    def rename_source(self, index):
        self.record("rename_source", index=index)
        if not self.entries:
            return
        entry = self.entries[index % len(self.entries)]
        path = self.as_listed(entry["rom"])
        if os.path.isfile(path):
            renamed = os.path.join(os.path.dirname(path), self.fresh_name("renamed"))
            os.rename(path, renamed)
            entry["rom"] = renamed
            self.save()

    @user_step
    def move_source_into_card(self, index, spelling):
        """The user moves a source into the card's GAMES folder and points the definition
        at it: under a name of its own, its own target's name in small letters, or another
        entry's target name."""
        self.record("move_source_into_card", index=index, spelling=spelling)
        if not self.entries:
            return
        entry = self.entries[index % len(self.entries)]
        if not os.path.isfile(entry["rom"]):
            return
        games = self.card_folder("GAMES")
        os.makedirs(games, exist_ok=True)
        if spelling == "own":
            name = self.fresh_name("mine").upper()
        elif spelling == "target":
            name = entry["name"].lower() + ".bin"
        else:
            other = self.entries[(index + 1) % len(self.entries)]
            name = other["name"] + ".BIN"
        moved = os.path.join(games, name)
        if os.path.lexists(moved) or os.path.lexists(os.path.join(games, name.upper())):
            return
        source = self.as_listed(entry["rom"])
        if source.startswith(self.card.mount + os.sep):
            os.rename(source, moved)
        else:
            # Copied and removed: a FAT driver may not take a file's times and modes.
            shutil.copyfile(source, moved)
            os.unlink(source)
        entry["rom"] = moved
        self.save()

    @user_step
    def rename_card_folder(self, folder, lower):
        """A card folder (or MENU.VXM) renamed to the other letter case, as another tool
        might leave it."""
        self.record("rename_card_folder", folder=folder, lower=lower)
        path = self.card_folder(folder)
        if not os.path.lexists(path):
            return
        target = os.path.join(self.card.mount, folder.lower() if lower else folder.upper())
        if path == target:
            return
        # Through a third name: a card that ignores case may take a rename to another
        # spelling of the same name for nothing.
        between = os.path.join(self.card.mount, "renaming.tmp")
        os.rename(path, between)
        os.rename(between, target)
        self.repoint(path, target)

    def repoint(self, old, new):
        changed = False
        for entry in self.entries:
            if entry["rom"].startswith(old + os.sep):
                entry["rom"] = new + entry["rom"][len(old):]
                changed = True
        if changed:
            self.save()

    @user_step
    def written_by_other_tool(self, only_copy=False):
        """The card as another tool writes one: the definition's games in folders and a
        menu named in small letters, no record of ours. `only_copy`: the card holds the
        user's only copy of its images (the files outside it was made from are gone)."""
        self.record("written_by_other_tool", only_copy=only_copy)
        made = os.path.join(self.scratch, "other-tool")
        shutil.rmtree(made, ignore_errors=True)
        os.makedirs(made)
        code, _, _ = self.cli("burn", self.definition, made, "--no-verify")
        if code != 0:
            return
        self.card.wipe()
        for name in os.listdir(made):
            if name.startswith("."):
                continue
            if os.path.isdir(os.path.join(made, name)):
                os.makedirs(os.path.join(self.card.mount, name.lower()))
                for file in os.listdir(os.path.join(made, name)):
                    shutil.copyfile(os.path.join(made, name, file),
                                    os.path.join(self.card.mount, name.lower(), file))
            else:
                shutil.copyfile(os.path.join(made, name), os.path.join(self.card.mount, name.lower()))
        if only_copy:
            for entry in self.entries:
                if entry["rom"].startswith(self.sources + os.sep) and os.path.exists(entry["rom"]):
                    os.unlink(entry["rom"])

    @user_step
    def add_game(self, name, pages):
        self.record("add_game", name=name, pages=pages)
        path = os.path.join(self.sources, self.fresh_name())
        with open(path, "wb") as file:
            file.write(image_bytes(self.counter, pages))
        self.entries.append({"menu": f"Game {len(self.entries) + 1}", "rom": path, "name": name})
        self.save()

    @user_step
    def remove_game(self, index):
        self.record("remove_game", index=index)
        if self.entries:
            del self.entries[index % len(self.entries)]
            self.save()

    @user_step
    def hostile_aside(self):
        """A card from elsewhere whose aside list points through a link at the user's
        home. Links need a file system that holds them: the local folder."""
        self.record("hostile_aside")
        if self.card.kind != "local":
            return
        link = os.path.join(self.card.mount, "link")
        if not os.path.lexists(link):
            os.symlink(self.home, link)
        aside = os.path.join(self.card.mount, ".vexmire-aside")
        os.makedirs(aside, exist_ok=True)
        with open(os.path.join(aside, "moved.list"), "wb") as file:
            file.write(b"1\tlink/.bashrc\n")
        with open(os.path.join(aside, "1"), "wb") as file:
            file.write(b"# the card's, not the user's\n")

    def apply(self, step, arguments):
        faulthandler.dump_traceback_later(STEP_TIMEOUT, exit=True)
        try:
            getattr(self, step)(**{name: value for name, value in arguments.items() if name != "refused"})
        finally:
            faulthandler.cancel_dump_traceback_later()

    def failed_at(self, failure):
        FAILED_RUNS.append((list(self.steps), f"{type(failure).__name__}: {failure}"))

    def __getattribute__(self, name):
        # A step left out of a search (--without) does nothing and is not recorded.
        if name in LEFT_OUT:
            return lambda *arguments, **keywords: None
        return object.__getattribute__(self, name)


def facility_missing(kind):
    if not CLI or not os.access(CLI, os.X_OK):
        return f"the program is not there: {CLI or '(VEXMIRE_CLI not set)'}"
    if not SAMPLES or not os.path.isdir(SAMPLES):
        return "the program folder is not there: " + (SAMPLES or "(VEXMIRE_PROGRAM_FOLDER_SAMPLES not set)")
    if kind == "local":
        return None
    if os.geteuid() != 0:
        return "a FUSE card on a loop device or an image needs root"
    tools = {"fat32": ["mkfs.fat", "fusefat"], "exfat": ["mkfs.exfat", "mount.exfat-fuse", "losetup"]}[kind]
    absent = [tool for tool in tools + ["umount"] if not shutil.which(tool)]
    if absent:
        return "not installed: " + ", ".join(absent)
    if not os.path.exists("/dev/fuse"):
        return "FUSE is not available here: no /dev/fuse"
    return None


def private_mounts():
    """Mounts made from here on are seen by this process and its children only, and go
    with them."""
    libc = ctypes.CDLL(None, use_errno=True)
    clone_newns = 0x00020000
    if libc.unshare(clone_newns) != 0:
        raise RuntimeError("unshare(CLONE_NEWNS): " + os.strerror(ctypes.get_errno()))
    ms_rec, ms_private = 0x4000, 0x40000
    if libc.mount(b"none", b"/", None, ms_rec | ms_private, None) != 0:
        raise RuntimeError("making / private: " + os.strerror(ctypes.get_errno()))


def skip_or_fail(reason):
    if os.environ.get("CI"):
        print(f"sequence test: missing where CI is set: {reason}", file=sys.stderr)
        return 1
    print(f"SKIP: {reason}")
    return SKIP


class TimeUp(BaseException):
    """Ends a search: not an Exception, so that hypothesis takes it for no failure of the
    test and lets it through."""


def write_case(folder, kind, seed, steps, failure):
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, f"found-{kind}-{seed}.json")
    with open(path, "w", encoding="utf-8") as file:
        json.dump({"fs": kind, "seed": seed, "failure": failure, "steps": steps}, file, indent=1)
        file.write("\n")
    return path


# The steps that make the card hostile (a liar, a planted aside list).
PLANTING = ("lying_command", "hostile_aside")


def search_round(machine, run_settings, kind, seed, started, cases):
    """One hypothesis search until the time is up or a failure is found; the failing
    sequences, each written to `cases` and returned."""
    from hypothesis.stateful import run_state_machine_as_test

    try:
        run_state_machine_as_test(machine, settings=run_settings)
        return []
    except TimeUp:
        if not FAILED_RUNS:
            return []
        found = [FAILED_RUNS[-1]]
        note = "not shrunk to the end in time"
    except Exception as failure:
        distinct = len(getattr(failure, "exceptions", [failure]))
        found = FAILED_RUNS[-distinct:]
        note = f"{distinct} distinct failures: {type(failure).__name__}: {failure}"
    print(f"{kind}: FAILED with seed {seed} after {time.monotonic() - started:.0f} s, {note}",
          file=sys.stderr)
    for number, (steps, what) in enumerate(found, 1):
        path = write_case(cases, kind, f"{seed}-{number}", steps, what[:2000])
        print(f"   {what[:300]}\n   kept in {path}", file=sys.stderr)
    return found


def search(kind, seconds, seed, cases):
    from hypothesis import HealthCheck, settings, strategies as st
    import hypothesis.core
    from hypothesis.stateful import RuleBasedStateMachine, initialize, precondition, rule

    work = tempfile.mkdtemp(prefix="vexmire-sequence-")
    card = Card(kind, work)

    games = st.lists(st.tuples(st.sampled_from(ROM_NAMES), st.integers(1, 3)), min_size=1,
                     max_size=3, unique_by=lambda game: game[0])
    indices = st.integers(0, 5)
    kill_times = st.one_of(st.none(), st.integers(0, 80))

    deadline = {}

    class Commands(RuleBasedStateMachine):
        def __init__(self):
            # The search ends between sequences once its time is up; a failure found gets
            # some more time to be shrunk.
            if time.monotonic() > deadline["at"] + (SHRINK_SECONDS if FAILED_RUNS else 0):
                raise TimeUp()
            super().__init__()
            self.sequence = Sequence(card, work)
            FIGURES.sequences += 1

        def teardown(self):
            self.sequence.close()

        def step(self, name, *arguments):
            faulthandler.dump_traceback_later(STEP_TIMEOUT, exit=True)
            try:
                getattr(self.sequence, name)(*arguments)
            except Exception as failure:
                self.sequence.failed_at(failure)
                raise
            finally:
                faulthandler.cancel_dump_traceback_later()

        @initialize(games=games, folders_lower=st.booleans())
        def start(self, games, folders_lower):
            self.step("start", [list(game) for game in games], folders_lower)

        @rule(verb=st.sampled_from(["burn", "update"]), compare_all=st.booleans(),
              force=st.booleans(), kill_after_ms=kill_times)
        def command(self, verb, compare_all, force, kill_after_ms):
            self.step("command", verb, compare_all, force, kill_after_ms)

        @rule(verb=st.just("update"))
        def update(self, verb):
            self.step("command", verb)

        @rule()
        def check(self):
            self.step("check")

        @rule()
        def import_card(self):
            self.step("import_card")

        @rule(index=indices, pages=st.integers(1, 3))
        def rewrite_source(self, index, pages):
            self.step("rewrite_source", index, pages)

        @rule(index=indices)
        def rename_source(self, index):
            self.step("rename_source", index)

        @rule(index=indices, spelling=st.sampled_from(["own", "target", "other"]))
        def move_source_into_card(self, index, spelling):
            self.step("move_source_into_card", index, spelling)

        @rule(folder=st.sampled_from(FOLDERS + ("MENU.VXM",)), lower=st.booleans())
        def rename_card_folder(self, folder, lower):
            self.step("rename_card_folder", folder, lower)

        @rule(only_copy=st.booleans())
        def written_by_other_tool(self, only_copy):
            self.step("written_by_other_tool", only_copy)

        @rule(name=st.sampled_from(ROM_NAMES), pages=st.integers(1, 3))
        def add_game(self, name, pages):
            self.step("add_game", name, pages)

        @rule(index=indices)
        def remove_game(self, index):
            self.step("remove_game", index)

        @precondition(lambda self: os.geteuid() == 0 and bool(LYING_CARD))
        @rule(verb=st.sampled_from(["burn", "update"]), index=indices)
        def lying_command(self, verb, index):
            self.step("lying_command", verb, index)

        @precondition(lambda self: kind == "local")
        @rule()
        def hostile_aside(self):
            self.step("hostile_aside")

    run_settings = settings(max_examples=1_000_000, stateful_step_count=12, deadline=None,
                            database=None, suppress_health_check=list(HealthCheck), print_blob=False)
    status = 0
    started = time.monotonic()
    deadline["at"] = started + seconds
    try:
        # After a failure whose sequence holds a step that plants a hostile card, the search
        # goes on without that step, so that the fault it found does not hide the others.
        for round_number in range(len(PLANTING) + 1):
            round_seed = seed + round_number
            hypothesis.core.global_force_seed = round_seed
            FAILED_RUNS.clear()
            found = search_round(Commands, run_settings, kind, round_seed, started, cases)
            if not found:
                break
            status = 1
            planted = {step for steps, _ in found for step, _ in steps if step in PLANTING}
            if not planted or time.monotonic() > deadline["at"]:
                break
            LEFT_OUT.update(planted)
            print(f"{kind}: going on without {', '.join(sorted(planted))}", file=sys.stderr)
    finally:
        card.close()
        shutil.rmtree(work, ignore_errors=True)
    print(FIGURES.line(kind) + f" in {time.monotonic() - started:.0f} s (seed {seed})")
    return status


def replay(case_paths):
    status = 0
    cards = {}
    work = tempfile.mkdtemp(prefix="vexmire-sequence-")
    try:
        for path in case_paths:
            with open(path, encoding="utf-8") as file:
                case = json.load(file)
            kind = case["fs"]
            missing = facility_missing(kind)
            if missing:
                print(f"{os.path.basename(path)}: SKIP: {missing}")
                status = status or (1 if os.environ.get("CI") else SKIP)
                continue
            if kind not in cards:
                cards[kind] = Card(kind, os.path.join(work, kind))
            sequence = Sequence(cards[kind], os.path.join(work, kind))
            FIGURES.sequences += 1
            try:
                for step, arguments in case["steps"]:
                    sequence.apply(step, arguments)
                print(f"{os.path.basename(path)}: passed ({len(case['steps'])} steps on {kind})")
            except AssertionError as failure:
                print(f"{os.path.basename(path)}: FAILED on {kind}: {failure}", file=sys.stderr)
                status = 1
            finally:
                sequence.close()
    finally:
        for card in cards.values():
            card.close()
        shutil.rmtree(work, ignore_errors=True)
    print(f"replayed {FIGURES.sequences} sequences, {FIGURES.steps} steps, {FIGURES.lost} files lost")
    return status


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    commands = parser.add_subparsers(dest="mode", required=True)
    searching = commands.add_parser("search")
    searching.add_argument("--fs", choices=KINDS, required=True)
    searching.add_argument("--seconds", type=float, default=60)
    searching.add_argument("--seed", type=int, default=None)
    searching.add_argument("--cases", default=os.path.join(os.getcwd(), "sequence-findings"))
    searching.add_argument("--without", action="append", default=[], metavar="STEP",
                           help="leave that step out of the sequences")
    replaying = commands.add_parser("replay")
    replaying.add_argument("cases", nargs="+")
    arguments = parser.parse_args()

    kinds = [arguments.fs] if arguments.mode == "search" else []
    for kind in kinds:
        missing = facility_missing(kind)
        if missing:
            return skip_or_fail(missing)
    if os.geteuid() == 0:
        private_mounts()
    if arguments.mode == "search":
        LEFT_OUT.update(arguments.without)
        seed = arguments.seed if arguments.seed is not None else random.SystemRandom().randrange(1 << 32)
        return search(arguments.fs, arguments.seconds, seed, arguments.cases)
    return replay(arguments.cases)


if __name__ == "__main__":
    sys.exit(main())
