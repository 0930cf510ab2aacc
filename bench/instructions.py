"""Instructions per "/game" request under callgrind, for the agent and for nginx on the
same requests, with and without the site's Origin header. A count of instructions
does not move with the load of a shared machine as times and rates do, so this row
shows what a change to the request path costs.

Each server runs under callgrind twice: once answering WARM_UP requests, once
answering WARM_UP + COUNTED, all on one kept-alive connection, each request sent once
the answer to the one before has arrived. Start, warm-up and end cost the same in both
runs, so the difference, divided by COUNTED, is what one request costs: parsing,
routing, the checks, the answer and its send, the io loop's turn and the wait for
the next request, user mode only. The agent's threads are counted apart
(--separate-threads): its io thread, where every request is served, is the one
whose count grows; nginx runs as its one worker process (master_process off). The
probe that waits for a server to answer gives it 30 s under callgrind, so that it
sends exactly one request.
"""
import re
import socket

from boxes import SITE
from loadgen import NGINX_PORT, nginx_conf
from probes import http_status, quit_agent, wait_until

AGENT_PORT = 47219
WARM_UP = 200
COUNTED = 2000
VALGRIND = ['valgrind', '--tool=callgrind', '--separate-threads=yes']


def request(port, origin):
    head = f'GET /game HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\n'
    if origin:
        head += f'Origin: {SITE}\r\n'
    return (head + '\r\n').encode()


def send_requests(port, origin, count):
    """count requests on one connection, each after the answer to the one before."""
    data = request(port, origin)
    with socket.create_connection(('127.0.0.1', port), timeout=30) as conn, conn.makefile('rb') as answers:
        for _ in range(count):
            conn.sendall(data)
            status = answers.readline()
            if b' 200 ' not in status:
                raise RuntimeError(f'"/game" answered {status!r} under callgrind')
            length = 0
            while (line := answers.readline()) not in (b'\r\n', b''):
                name, _, value = line.partition(b':')
                if name.strip().lower() == b'content-length':
                    length = int(value)
            answers.read(length)


def thread_counts(prefix):
    """Instructions of each thread of a finished run, by callgrind's thread number."""
    counts = {}
    # One file per thread, prefix-01 and on; prefix itself stays empty.
    for dump in prefix.parent.glob(prefix.name + '-*'):
        total = re.search(r'^totals:\s+(\d+)', dump.read_text(), re.M)
        counts[int(dump.name.rsplit('-', 1)[1])] = int(total.group(1))
    return counts


def agent_run(root, box, folder, origin, count):
    prefix = folder / f'agent-{"origin" if origin else "plain"}-{count}'
    agent = root.start([*VALGRIND, f'--callgrind-out-file={prefix}', str(box.exe), '--autostart'],
                       env=box.env(), cwd=box.path)
    wait_until(lambda: http_status(AGENT_PORT, timeout=30) == 200, 60, 'the agent under callgrind to answer')
    send_requests(AGENT_PORT, origin, count)
    quit_agent(AGENT_PORT)
    agent.wait(60)
    return thread_counts(prefix)


def nginx_run(root, folder, origin, count):
    prefix = folder / f'nginx-{"origin" if origin else "plain"}-{count}'
    conf = folder / 'nginx-callgrind.conf'
    # One process: the worker's loop without a master beside it.
    conf.write_text('master_process off;\n' + nginx_conf(folder))
    root.give_away(conf)
    nginx = root.start([*VALGRIND, f'--callgrind-out-file={prefix}', 'nginx', '-e', str(folder / 'error.log'),
                        '-p', str(folder), '-c', str(conf)], env={'PATH': '/usr/sbin:/usr/bin:/bin'}, cwd=folder)
    wait_until(lambda: http_status(NGINX_PORT, timeout=30) == 200, 60, 'nginx under callgrind to answer')
    send_requests(NGINX_PORT, origin, count)
    nginx.terminate()
    nginx.wait(60)
    return thread_counts(prefix)


def per_request(run):
    """What one counted request costs: the thread whose count grew between the short and
    the long run, its growth divided by COUNTED."""
    short, long_ = run(WARM_UP), run(WARM_UP + COUNTED)
    growth = max(long_[thread] - short.get(thread, 0) for thread in long_)
    return growth / COUNTED


def measure(root):
    """{'agent': {'plain': n, 'origin': n}, 'nginx': {...}}: instructions per request."""
    box = root.box('callgrind')
    # Detection off: the detector's `ps` runs on a thread of its own and would not be
    # counted anyway, but it would slow the run.
    data = box.home / 'Library' / 'Application Support' / 'Mirvane'
    data.mkdir(parents=True)
    (data / 'prefs.json').write_text('{"games": false}\n')
    folder = root.folder('callgrind-out')
    root.give_away(box.path)
    results = {'agent': {}, 'nginx': {}, 'counted': COUNTED, 'warm_up': WARM_UP}
    for origin in (False, True):
        key = 'origin' if origin else 'plain'
        results['agent'][key] = per_request(lambda count: agent_run(root, box, folder, origin, count))
        results['nginx'][key] = per_request(lambda count: nginx_run(root, folder, origin, count))
    return results

