"""Temporary homes for the measured programs, laid out as the black-box tests lay them.

Everything a run writes lies under one temporary root: each box has its own home,
temporary folder and copy of the macOS stand-ins (first on PATH), and a copy of the
bundle either installed in the home's Applications folder (so no wizard starts) or
lying in Downloads (so the wizard starts). When the benchmark was started as root,
every measured program runs as the user nobody, who owns the root and nothing else.
"""
import os
import shutil
import signal
import subprocess
import tempfile
import time
from pathlib import Path

NOBODY = 65534
SITE = 'https://mirvane.example'
DROP = os.environ.get('BENCH_DROP') == '1'
REPO = Path(__file__).resolve().parent.parent
STANDINS = REPO / 'tools' / 'standins'
EXE_IN_BUNDLE = Path('Contents', 'MacOS', 'Mirvane')


def as_user(argv):
    """The argument vector that runs argv as nobody when privileges are dropped."""
    if not DROP:
        return list(argv)
    return ['setpriv', f'--reuid={NOBODY}', f'--regid={NOBODY}', '--clear-groups', '--', *argv]


def in_own_netns(argv):
    """Runs argv in a network namespace of its own with loopback up. The program keeps
    the process id of the returned command, since every step execs the next."""
    return ['unshare', '-n', '--', 'sh', '-c', 'ip link set lo up && exec "$@"', 'netns', *argv]


class Box:
    """One program's home: home/, tmp/, bin/ (the stand-ins) and the bundle."""

    def __init__(self, path, exe):
        self.path = path
        self.home = path / 'home'
        self.tmp = path / 'tmp'
        self.bin = path / 'bin'
        self.log = path / 'standins.log'
        self.exe = exe

    def env(self, **extra):
        env = {
            'HOME': str(self.home),
            'TMPDIR': str(self.tmp),
            'PATH': f'{self.bin}:/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin',
            'LANG': 'C.UTF-8',
        }
        env.update({key: str(value) for key, value in extra.items()})
        return env


class Root:
    """The run's temporary root, the processes started in it, and their clean-up."""

    def __init__(self, bundle, exe):
        self.path = Path(tempfile.mkdtemp(prefix='mirvane-bench-')).resolve()
        self.bundle = bundle
        self.exe = exe
        self.started = []

    def box(self, name, *, installed=True, browser=False):
        path = self.path / name
        box = Box(path, None)
        for folder in (box.home, box.tmp, box.bin):
            folder.mkdir(parents=True)
        for standin in STANDINS.iterdir():
            if standin.is_file() and os.access(standin, os.X_OK):
                shutil.copy2(standin, box.bin / standin.name)
        apps = box.home / 'Applications' if installed else path / 'Downloads'
        box.exe = self._lay_bundle(apps / 'Mirvane.app')
        if browser:
            chrome = box.home / 'Applications' / 'Google Chrome.app' / 'Contents' / 'MacOS' / 'Google Chrome'
            chrome.parent.mkdir(parents=True)
            shutil.copy2(STANDINS / 'browser-app', chrome)
        box.log.touch()
        self.give_away(path)
        return box

    def _lay_bundle(self, at):
        shutil.copytree(self.bundle, at, symlinks=True)
        exe = at / EXE_IN_BUNDLE
        shutil.copy2(self.exe, exe)
        resources = at / 'Contents' / 'Resources'
        resources.mkdir(exist_ok=True)
        (resources / 'site.url').write_text(SITE + '\n')
        return exe

    def folder(self, name):
        path = self.path / name
        path.mkdir(parents=True)
        self.give_away(path)
        return path

    def give_away(self, path):
        """Hands a tree to nobody, so that the programs running as nobody may write in it."""
        if not DROP:
            return
        os.chown(self.path, NOBODY, NOBODY)
        for folder, dirs, files in os.walk(path):
            for name in [folder, *(os.path.join(folder, entry) for entry in dirs + files)]:
                os.lchown(name, NOBODY, NOBODY)

    def start(self, argv, *, env, cwd, netns=False):
        """Starts argv as nobody (when dropping), optionally in a network namespace of
        its own, in a session of its own, with no input and discarded output."""
        argv = as_user(argv)
        if netns:
            argv = in_own_netns(argv)
        process = subprocess.Popen(argv, env=env, cwd=cwd, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                   start_new_session=True)
        self.started.append(process)
        return process

    def cleanup(self):
        """Ends every process started here and everything else whose working folder or
        command line lies in the root (browser stand-ins, say), then removes the root."""
        for process in self.started:
            if process.poll() is None:
                _kill(process.pid)
        for process in self.started:
            try:
                process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                pass
        deadline = time.monotonic() + 5
        while (strays := self._strays()) and time.monotonic() < deadline:
            for pid in strays:
                _kill(pid)
            time.sleep(0.1)
        shutil.rmtree(self.path, ignore_errors=True)

    def _strays(self):
        inside = str(self.path) + '/'
        found = []
        for entry in Path('/proc').iterdir():
            if not entry.name.isdigit() or int(entry.name) == os.getpid():
                continue
            try:
                cwd = os.readlink(entry / 'cwd') + '/'
                cmdline = (entry / 'cmdline').read_bytes().decode(errors='replace')
                state = (entry / 'stat').read_text().rsplit(')', 1)[1].split()[0]
            except OSError:
                continue
            if state != 'Z' and (cwd.startswith(inside) or inside in cmdline):
                found.append(int(entry.name))
        return found


def _kill(pid):
    try:
        os.kill(pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
