"""Mirvane.exe's figures under Wine, started by bench/wine in a private network
namespace with the prefix prepared and WINEPREFIX, HOME and the rest exported.

Everything here is measured under Wine on Linux, not on Windows: a Win32 call that
Windows serves in its kernel is served by wineserver, another Linux process, so
wineserver's CPU time over the same span is given beside the program's own.
"""
import argparse
import datetime
import json
import os
import resource
import shutil
import subprocess
import time
from pathlib import Path

import wine_section
from boxes import REPO
from probes import cpu_ms, http_status, rss_kb, wait_until

WINE = '/usr/lib/wine/wine64'
SITE = 'https://mirvane.example'
SETTLE = 5
PASSES = 1000
PS_RUNS = 20

BUILD = Path(os.environ['WINE_BENCH_BUILD'])
USER_FOLDER = Path(os.environ['WINEPREFIX']) / 'drive_c' / 'users' / os.environ['WINE_BENCH_USER']


def windows_path(path):
    return 'Z:' + str(path).replace('/', '\\')


def wineserver_pid():
    """The wineserver of this prefix: the one whose environment names it."""
    mine = f"WINEPREFIX={os.environ['WINEPREFIX']}".encode()
    for entry in os.listdir('/proc'):
        try:
            if Path(f'/proc/{entry}/comm').read_text().startswith('wineserver') and \
                    mine in Path(f'/proc/{entry}/environ').read_bytes().split(b'\0'):
                return int(entry)
        except (OSError, ValueError):
            pass
    raise RuntimeError('no wineserver for the prefix')


def start(program, *args):
    return subprocess.Popen([WINE, str(program), *args], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)


def end(process):
    process.kill()
    process.wait()


def detection_pass(server, folder):
    """One pass in-process, timed by the program itself over PASSES passes; the
    wineserver time of a run without passes (the program's start and end) is taken
    off its share."""
    def run(passes):
        out = folder / f'pass-{passes}.json'
        before = cpu_ms(server)[0]
        subprocess.run([WINE, str(BUILD / 'bench' / 'windows' / 'detection_pass.exe'), str(passes), windows_path(out)], check=True,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return json.loads(out.read_text()), cpu_ms(server)[0] - before

    _, start_ms = run(0)
    timed, server_ms = run(PASSES)
    return {'wall_us': timed['wall_us'] / PASSES, 'cpu_us': timed['cpu_us'] / PASSES,
            'server_us': (server_ms - start_ms) * 1000 / PASSES, 'processes': timed['processes']}


def ps_run():
    """One `ps -axo comm=` as the Mac's agent runs it each pass, here on Linux."""
    walls = []
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    for _ in range(PS_RUNS):
        began = time.perf_counter()
        listing = subprocess.run(['ps', '-axo', 'comm='], capture_output=True, text=True, check=True).stdout
        walls.append(time.perf_counter() - began)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime + after.ru_stime) - (before.ru_utime + before.ru_stime)
    return {'wall_us': sorted(walls)[PS_RUNS // 2] * 1e6, 'cpu_us': cpu / PS_RUNS * 1e6,
            'processes': len(listing.splitlines())}


def idle_agent(server, seconds):
    """The downloaded Mirvane.exe as a player starts it: its window (the stand-in
    browser) opened and watched, detection on; its CPU over the idle span and its
    memory at the end, beside a Windows program that only sleeps."""
    downloads = USER_FOLDER / 'Downloads'
    shutil.copy2(BUILD / 'Mirvane.exe', downloads / 'Mirvane.exe')
    (downloads / 'site.url').write_text(SITE + '\n')
    agent = start(windows_path(downloads / 'Mirvane.exe'))
    try:
        wait_until(lambda: http_status(47219) == 200, 60, 'the agent to answer /game', interval=0.2)
        time.sleep(SETTLE)
        agent_before, server_before = cpu_ms(agent.pid)[0], cpu_ms(server)[0]
        time.sleep(seconds)
        figures = {'cpu_ms': cpu_ms(agent.pid)[0] - agent_before, 'server_ms': cpu_ms(server)[0] - server_before,
                   'rss_kb': rss_kb(agent.pid)}
    finally:
        end(agent)
    sleeper = start(BUILD / 'tests' / 'windows' / 'game.exe', '600')
    try:
        time.sleep(SETTLE)
        figures['reference_rss_kb'] = rss_kb(sleeper.pid)
    finally:
        end(sleeper)
    return figures


def wine_version():
    return subprocess.run(['wine', '--version'], capture_output=True, text=True).stdout.strip()


def section(idle, seconds, one_pass, ps):
    idle_share = idle['cpu_ms'] / (seconds * 1000) * 100
    return f"""{wine_section.HEADING}

Taken by `bench/wine` on {datetime.date.today().isoformat()} with {wine_version()} on the machine
below: Mirvane.exe from the `windows` preset, run under Wine on Linux, not on Windows.
What Windows serves in its kernel, Wine serves in `wineserver`, another Linux process,
so its CPU time over the same span is given beside the program's own; Windows' own
figures will differ and only a real Windows can give them.

| Figure (under Wine) | Mirvane.exe | Reference (same run) |
|---|---|---|
| resident agent RSS after {SETTLE + seconds} s, detection on, its window watched | {idle['rss_kb'] / 1024:.2f} MB | a Windows program that only sleeps {idle['reference_rss_kb'] / 1024:.2f} MB |
| agent CPU over {seconds} s idle, detection on, its window watched | {idle_share:.4f} % ({idle['cpu_ms']:.0f} ms) | wineserver in that span {idle['server_ms']:.0f} ms |
| one detection pass: the process snapshot read and matched, in-process | {one_pass['wall_us']:.0f} us wall, {one_pass['cpu_us']:.0f} us CPU, wineserver {one_pass['server_us']:.0f} us; {one_pass['processes']} processes | one `ps -axo comm=` on Linux: {ps['wall_us']:.0f} us wall, {ps['cpu_us']:.0f} us CPU; {ps['processes']} processes |

How they were taken:

- **Memory**: the downloaded `Mirvane.exe` with its `site.url`, started by Wine's loader
  in the user's Downloads folder, opens its window through the stand-in browser and
  answers `/game`; its resident set (`ps -o rss=`, the Wine loader and Wine's DLLs
  included) after {SETTLE} s of settling and the idle span. The reference is the tests'
  stand-in game, which only sleeps, under the same Wine: what any Windows program costs
  there.
- **Idle CPU**: the agent's own user and system time (`/proc/<pid>/stat`) over {seconds} s
  from {SETTLE} s after it answered: a detection pass every 10 s and the window watch's
  check every 10 s. Wine's other processes (services, explorer) are Wine's own and not
  counted; wineserver's time over the span is shown beside it.
- **Detection pass**: `detection_pass.exe` (bench/windows/) runs the agent's own pass,
  `processNames` and `detectGame`, {PASSES} times and times itself (`QueryPerformanceCounter`,
  `GetProcessTimes`); wineserver's time over that run, less a run without passes, per
  pass. Wine's snapshot lists only the prefix's Windows processes, far fewer than a
  Windows desktop runs. The reference is one run of the `ps` the Mac's agent starts each
  pass, here Linux's procps over this machine's processes, median wall time of
  {PS_RUNS} runs and their mean CPU time (process start included).
"""


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument('--idle', type=int, default=60, help='seconds of idle measured')
    parser.add_argument('--out', type=Path, default=REPO / 'docs' / 'benchmarks.md')
    args = parser.parse_args()

    folder = Path(os.environ['HOME'])
    # A persistent wineserver, so that its CPU time is one process's for the whole run.
    subprocess.run(['wineserver', '-p'], check=True)
    server = wineserver_pid()
    one_pass = detection_pass(server, folder)
    ps = ps_run()
    idle = idle_agent(server, args.idle)
    text = section(idle, args.idle, one_pass, ps)
    print(text)
    old = args.out.read_text() if args.out.exists() else '# Benchmarks\n'
    args.out.write_text(wine_section.put_into(old, text))


if __name__ == '__main__':
    main()
