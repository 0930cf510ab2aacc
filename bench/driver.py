"""Takes every figure of the benchmark table beside its reference, in one run, and
writes the Markdown report. Started by bench/run inside a private network namespace.

The idle measurement (five minutes) runs in the background, in namespaces of its own,
while the quick figures are taken one after another: an idle agent's CPU time is its
own and does not grow with load elsewhere on the machine.
"""
import argparse
import json
import shutil
import subprocess
import time
from pathlib import Path

import instructions
import machine
import report
import wine_section
from boxes import REPO, Root, as_user
from idle import IdlePhase
from loadgen import NGINX_PORT, IdleConnections, start_nginx, wrk, wrk_command
from probes import cpu_ms, http_body, http_status, quit_agent, wait_until, with_children

AGENT_PORT = 47219
HELD = 2000

FULL = {'idle': 300, 'idle_agents': 3, 'rounds': 9, 'wrk_seconds': 5, 'held_seconds': 3, 'launches': 30}
QUICK = {'idle': 60, 'idle_agents': 2, 'rounds': 2, 'wrk_seconds': 2, 'held_seconds': 2, 'launches': 8}


def stripped(build, root):
    """The shipped form of the executable: the build's, stripped."""
    exe = root.path / 'Mirvane.stripped'
    subprocess.run(['strip', '-o', str(exe), str(build / 'mirvane')], check=True)
    return exe


def run_as_user(argv, box, env=None):
    out = subprocess.run(as_user(argv), env=env or box.env(), cwd=box.path, capture_output=True, text=True)
    if out.returncode != 0:
        raise RuntimeError(f'{argv[:3]} failed: {out.stderr}')
    return out.stdout


def timers(root, box, *args, env=None):
    script = root.path / 'timers.py'
    if not script.exists():
        shutil.copy2(Path(__file__).with_name('timers.py'), script)
        root.give_away(script)
    return json.loads(run_as_user(['/usr/bin/python3', str(script), *map(str, args)], box, env))


def start_load_agent(root, detect=True):
    """A resident agent without a window (--autostart), detection on as a user has it,
    or turned off in its preferences."""
    box = root.box('load' if detect else 'load-no-detection')
    if not detect:
        data = box.home / 'Library' / 'Application Support' / 'Mirvane'
        data.mkdir(parents=True)
        (data / 'prefs.json').write_text('{"games": false}\n')
        root.give_away(box.path)
    agent = root.start([str(box.exe), '--autostart'], env=box.env(), cwd=box.path)
    wait_until(lambda: http_status(AGENT_PORT) == 200, 10, 'the agent to answer')
    return box, agent


def server_cpu_ms(pids):
    return sum(cpu_ms(pid)[0] for pid in pids)


def compare_load(plan, pids):
    """wrk on the agent and on nginx in turns, the order swapped each round, with the
    CPU time each server spent per request (less noisy than rates on a shared machine)."""
    runs = {'agent': [], 'nginx': []}
    ports = {'agent': AGENT_PORT, 'nginx': NGINX_PORT}
    for name, port in ports.items():
        wrk(port, 1)  # warm-up
    for round_ in range(plan['rounds']):
        for name in (['agent', 'nginx'] if round_ % 2 == 0 else ['nginx', 'agent']):
            before = server_cpu_ms(pids[name])
            run = wrk(ports[name], plan['wrk_seconds'])
            run['cpu_us'] = (server_cpu_ms(pids[name]) - before) * 1000 / run['requests']
            runs[name].append(run)
    return runs


def compare_held(plan):
    """"/game" under the same load with and without idle connections held open."""
    runs = {'held': [], 'none': [], 'still_open': []}
    for round_ in range(plan['rounds']):
        for held in ([True, False] if round_ % 2 == 0 else [False, True]):
            if not held:
                runs['none'].append(wrk(AGENT_PORT, plan['held_seconds']))
                continue
            holder = IdleConnections(AGENT_PORT, HELD)
            runs['held'].append(wrk(AGENT_PORT, plan['held_seconds']))
            runs['still_open'].append(holder.still_open())
            holder.close()
            time.sleep(0.5)
    return runs


def handoff(root, box, plan):
    """A second launch to its exit while the agent runs, beside `true`."""
    out = root.path / 'hyperfine.json'
    argv = ['hyperfine', '-N', '--warmup', '5', '--runs', str(plan['launches']), '--export-json', str(out),
            str(box.exe), 'true']
    run_as_user(argv, box)
    results = json.loads(out.read_text())['results']
    return {'handoff': [t * 1000 for t in results[0]['times']], 'true': [t * 1000 for t in results[1]['times']]}


def ps_run_cost(box, runs=5):
    """CPU time and peak memory of one `ps -axo comm=` run, by /usr/bin/time."""
    user_sys, peak = [], []
    for _ in range(runs):
        out = subprocess.run(as_user(['/usr/bin/time', '-f', '%U %S %M', 'ps', '-axo', 'comm=']), env=box.env(),
                             capture_output=True, text=True, check=True)
        user, system, max_kb = out.stderr.strip().splitlines()[-1].split()
        user_sys.append((float(user) + float(system)) * 1000)
        peak.append(int(max_kb))
    return {'cpu': user_sys, 'max_rss': peak}


def measure(root, build, plan):
    results = {'load_before': machine.loadavg(), 'started': time.strftime('%Y-%m-%d %H:%M %Z')}
    exe = root.exe
    results['size'] = exe.stat().st_size
    results['facts'] = machine.facts(build, exe)

    idle = IdlePhase(root, plan['idle_agents'], plan['idle'])
    idle.start()

    startup_box = root.box('startup')
    results.update(timers(root, startup_box, 'startup', startup_box.exe, plan['launches']))
    load_box, agent = start_load_agent(root)
    nginx, conf = start_nginx(root)
    # The report names no folder of this machine.
    results['nginx_conf'] = conf.read_text().replace(str(conf.parent), '$TMP/nginx')
    if http_body(AGENT_PORT) != http_body(NGINX_PORT):
        raise RuntimeError('the agent and nginx answer "/game" with different bodies')
    results['load'] = compare_load(plan, {'agent': [agent.pid], 'nginx': with_children(nginx.pid)})
    results['held'] = compare_held(plan)
    results.update(handoff(root, load_box, plan))
    quit_agent(AGENT_PORT)
    agent.wait(5)
    # The same load on an agent whose detector does not run `ps` every 10 s: what of
    # the difference to nginx the detection costs.
    _, quiet = start_load_agent(root, detect=False)
    results['load_no_detection'] = compare_load(plan, {'agent': [quiet.pid], 'nginx': with_children(nginx.pid)})
    quit_agent(AGENT_PORT)
    quiet.wait(5)
    nginx.terminate()
    nginx.wait(5)
    results['instructions'] = instructions.measure(root)

    wizard_box = root.box('wizard', installed=False)
    # The wizard's port and token reach the timer through the stand-ins' call log.
    results.update(timers(root, wizard_box, 'wizard', wizard_box.exe, wizard_box.log, plan['launches'],
                          env=wizard_box.env(MIRVANE_STANDIN_LOG=wizard_box.log)))
    results['ps_run'] = ps_run_cost(load_box)
    results['idle'] = idle.finish()
    results['load_after'] = machine.loadavg()
    return results


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument('--build', type=Path, required=True)
    parser.add_argument('--out', type=Path, default=REPO / 'docs' / 'benchmarks.md')
    parser.add_argument('--quick', action='store_true', help='a short rehearsal: fewer runs, 60 s idle')
    parser.add_argument('--json', type=Path, help='also keep the raw measurements here')
    parser.add_argument('--instructions', action='store_true',
                        help='only the instructions per request under callgrind, printed, nothing written')
    args = parser.parse_args()
    plan = QUICK if args.quick else FULL
    build = args.build.resolve()

    started = time.monotonic()
    root = Root(build / 'Mirvane.app', None)
    try:
        root.exe = stripped(build, root)
        if args.instructions:
            print(report.instruction_rows(instructions.measure(root)))
            return
        results = measure(root, build, plan)
    finally:
        root.cleanup()
    results['plan'] = plan
    results['minutes'] = (time.monotonic() - started) / 60
    results['wrk_command'] = ' '.join(wrk_command(AGENT_PORT, plan['wrk_seconds']))
    if args.json:
        args.json.write_text(json.dumps(results, indent=2))
    args.out.parent.mkdir(parents=True, exist_ok=True)
    # The Wine figures come from bench/wine: a full run here keeps them.
    kept = wine_section.taken_from(args.out.read_text()) if args.out.exists() else ''
    args.out.write_text(wine_section.put_into(report.render(results), kept) if kept else report.render(results))
    print(report.summary(results))


if __name__ == '__main__':
    main()
