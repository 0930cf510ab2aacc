"""Launch timings, run as the measured programs' own user so that no privilege switch
lies inside the timed span. Prints one JSON object of millisecond lists.

  timers.py startup EXE RUNS   launch to the agent port answering "/game" with 200
  timers.py wizard EXE LOG RUNS launch to the first byte of the wizard page

The environment (HOME, TMPDIR, PATH with the stand-ins first) is the launched
program's. Polls sleep 0.2 ms between tries, which bounds the timings' resolution.
"""
import json
import os
import signal
import socket
import subprocess
import sys
import time

AGENT_PORT = 47219
POLL = 0.0002
LIMIT = 5.0


def launch(exe):
    return subprocess.Popen([exe], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL, start_new_session=True)


def first_bytes(port, target, headers=''):
    """The first bytes of the answer to one GET, or b'' when nothing answers."""
    try:
        with socket.create_connection(('127.0.0.1', port), timeout=LIMIT) as conn:
            conn.sendall(f'GET {target} HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\n{headers}Connection: close\r\n\r\n'.encode())
            return conn.recv(32)
    except OSError:
        return b''


def startup(exe, runs):
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        agent = launch(exe)
        while not first_bytes(AGENT_PORT, '/game').startswith(b'HTTP/1.1 200'):
            if time.perf_counter() - start > LIMIT:
                raise TimeoutError('the agent did not answer')
            time.sleep(POLL)
        times.append((time.perf_counter() - start) * 1000)
        first_bytes(AGENT_PORT, '/quit', 'X-Mirvane: 1\r\n')
        agent.wait(LIMIT)
    return {'startup': times}


def wizard_address(log):
    """The address the wizard asked `open` to show, once the stand-in logged it."""
    with open(log) as calls:
        for line in calls:
            if line.endswith('\n'):
                call = json.loads(line)
                address = next((arg for arg in call[1:] if '127.0.0.1:' in arg), None)
                if address:
                    return address.removeprefix('--app=')
    return None


def wizard(exe, log, runs):
    times, requested = [], []
    for _ in range(runs):
        open(log, 'w').close()
        start = time.perf_counter()
        process = launch(exe)
        while not (address := wizard_address(log)):
            if time.perf_counter() - start > LIMIT:
                raise TimeoutError('the wizard asked for no window')
            time.sleep(POLL)
        requested.append((time.perf_counter() - start) * 1000)
        hostport, _, target = address.removeprefix('http://').partition('/')
        if not first_bytes(int(hostport.split(':')[1]), '/' + target).startswith(b'HTTP/1.1 200'):
            raise RuntimeError(f'the wizard page did not answer 200 at {address}')
        times.append((time.perf_counter() - start) * 1000)
        os.kill(process.pid, signal.SIGKILL)
        process.wait(LIMIT)
    return {'wizard': times, 'window_requested': requested}


def main(argv):
    if argv[0] == 'startup':
        result = startup(argv[1], int(argv[2]))
    elif argv[0] == 'wizard':
        result = wizard(argv[1], argv[2], int(argv[3]))
    else:
        raise SystemExit(__doc__)
    json.dump(result, sys.stdout)


if __name__ == '__main__':
    main(sys.argv[1:])
