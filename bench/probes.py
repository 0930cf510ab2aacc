"""What the benchmark reads about a running process, and how it asks a port."""
import os
import socket
import subprocess
import time

TICK_MS = 1000 / os.sysconf('SC_CLK_TCK')


def cpu_ms(pid):
    """CPU time of the process itself (all its threads) and of its children that it
    waited for, in milliseconds, from /proc/<pid>/stat."""
    with open(f'/proc/{pid}/stat') as stat:
        # The fields after the command name, which is in parentheses and may hold spaces.
        fields = stat.read().rsplit(')', 1)[1].split()
    utime, stime, cutime, cstime = (int(value) for value in fields[11:15])
    return (utime + stime) * TICK_MS, (cutime + cstime) * TICK_MS


def with_children(pid):
    """The process and its direct children (nginx's master and its worker)."""
    found = [pid]
    for entry in os.listdir('/proc'):
        if entry.isdigit():
            try:
                with open(f'/proc/{entry}/stat') as stat:
                    if int(stat.read().rsplit(')', 1)[1].split()[1]) == pid:
                        found.append(int(entry))
            except OSError:
                pass
    return found


def threads(pid):
    with open(f'/proc/{pid}/status') as status:
        for line in status:
            if line.startswith('Threads:'):
                return int(line.split()[1])
    raise ValueError(f'no thread count for {pid}')


def rss_kb(pid):
    """Resident set size as ps reports it."""
    out = subprocess.run(['ps', '-o', 'rss=', '-p', str(pid)], capture_output=True, text=True, check=True)
    return int(out.stdout.strip())


def http_status(port, path='/game', timeout=1.0, headers=''):
    """The status code of one GET on a fresh connection to 127.0.0.1, or None."""
    try:
        with socket.create_connection(('127.0.0.1', port), timeout=timeout) as conn:
            conn.sendall(f'GET {path} HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\n{headers}Connection: close\r\n\r\n'.encode())
            head = conn.recv(64)
    except OSError:
        return None
    parts = head.split(b' ', 2)
    return int(parts[1]) if len(parts) > 1 and parts[1].isdigit() else None


def http_body(port, path='/game'):
    """The body of one GET on a fresh connection to 127.0.0.1 (read to the close)."""
    with socket.create_connection(('127.0.0.1', port), timeout=5) as conn:
        conn.sendall(f'GET {path} HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\nConnection: close\r\n\r\n'.encode())
        answer = b''
        while chunk := conn.recv(4096):
            answer += chunk
    return answer.partition(b'\r\n\r\n')[2]


def wait_until(check, timeout, what, interval=0.02):
    deadline = time.monotonic() + timeout
    while not (value := check()):
        if time.monotonic() > deadline:
            raise TimeoutError(f'timed out waiting for {what}')
        time.sleep(interval)
    return value


def quit_agent(port=47219):
    """Asks a resident agent to end, the way the installation does."""
    http_status(port, '/quit', headers='X-Mirvane: 1\r\n')
