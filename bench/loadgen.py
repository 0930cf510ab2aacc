"""Load on "/game": wrk runs, the nginx reference, and a holder of idle connections."""
import re
import resource
import socket
import subprocess
import time

from boxes import REPO, SITE, as_user
from probes import http_status, wait_until

NGINX_PORT = 8089
# The agent's answer with detection off, in the version the build gives it.
VERSION = (REPO / 'VERSION').read_text().strip()
GAME_BODY = '{"app":"mirvane-desktop","key":"","since":0,"v":"' + VERSION + '"}\n'
# The same headers the agent sets on "/game" for its site, so both answers carry the
# same bytes.
CORS = [
    ('Access-Control-Allow-Origin', SITE),
    ('Access-Control-Allow-Private-Network', 'true'),
    ('Access-Control-Allow-Methods', 'GET, OPTIONS'),
    ('Cache-Control', 'no-store'),
    ('Vary', 'Origin'),
]

NGINX_CONF = """\
# nginx's fastest path for a fixed answer: one worker, no access log, "return 200".
worker_processes 1;
daemon off;
pid {dir}/nginx.pid;
error_log {dir}/error.log warn;
events {{ worker_connections 4096; }}
http {{
  access_log off;
  keepalive_requests 1000000;
  client_body_temp_path {dir}/body;
  proxy_temp_path {dir}/proxy;
  fastcgi_temp_path {dir}/fastcgi;
  uwsgi_temp_path {dir}/uwsgi;
  scgi_temp_path {dir}/scgi;
  server {{
    listen 127.0.0.1:{port};
    location = /game {{
      default_type application/json;
{headers}
      return 200 '{body}';
    }}
  }}
}}
"""


def nginx_conf(folder):
    headers = '\n'.join(f'      add_header {name} "{value}";' for name, value in CORS)
    body = GAME_BODY.replace('\n', '\\n')
    return NGINX_CONF.format(dir=folder, port=NGINX_PORT, headers=headers, body=body)


def start_nginx(root):
    """nginx from a configuration in a temporary folder, as nobody when dropping; its
    error log goes there too (-e), so nothing is written outside the folder."""
    folder = root.folder('nginx')
    conf = folder / 'nginx.conf'
    conf.write_text(nginx_conf(folder))
    root.give_away(folder)
    process = root.start(['nginx', '-e', str(folder / 'error.log'), '-p', str(folder), '-c', str(conf)],
                         env={'PATH': '/usr/sbin:/usr/bin:/bin'}, cwd=folder)
    wait_until(lambda: http_status(NGINX_PORT) == 200, 10, 'nginx to answer')
    return process, conf


def wrk_command(port, seconds, connections=32):
    return ['wrk', '-t1', f'-c{connections}', f'-d{seconds}s', '--latency', f'http://127.0.0.1:{port}/game']


_UNITS_MS = {'us': 0.001, 'ms': 1.0, 's': 1000.0}


def wrk(port, seconds, connections=32):
    """Requests per second, the 99th percentile latency in ms and the socket errors of
    one wrk run. A run with answers other than 2xx is refused: it did not measure "/game"."""
    out = subprocess.run(as_user(wrk_command(port, seconds, connections)), capture_output=True,
                         text=True, check=True).stdout
    if 'Non-2xx' in out:
        raise RuntimeError(f'wrk saw failed requests:\n{out}')
    rps = float(re.search(r'Requests/sec:\s+([\d.]+)', out).group(1))
    value, unit = re.search(r'^\s+99%\s+([\d.]+)(us|ms|s)\s*$', out, re.M).groups()
    errors = re.search(r'Socket errors:(.*)$', out, re.M)
    failed = sum(int(n) for n in re.findall(r'\d+', errors.group(1))) if errors else 0
    requests = int(re.search(r'(\d+) requests in', out).group(1))
    return {'rps': rps, 'p99': float(value) * _UNITS_MS[unit], 'errors': failed, 'requests': requests}


class IdleConnections:
    """Holds open TCP connections that never send a byte."""

    def __init__(self, port, count):
        soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
        if hard != resource.RLIM_INFINITY and hard < count + 64:
            raise RuntimeError(f'the open-file limit {hard} is too low for {count} connections')
        resource.setrlimit(resource.RLIMIT_NOFILE, (max(soft, count + 64), hard))
        self.sockets = []
        for _ in range(count):
            conn = socket.create_connection(('127.0.0.1', port), timeout=5)
            conn.setblocking(False)
            self.sockets.append(conn)
        # Accepted by the kernel is not yet accepted by the server: give it the time.
        time.sleep(0.2)

    def still_open(self):
        """How many are still open: the agent closes idle connections after 5 s."""
        count = 0
        for conn in self.sockets:
            try:
                if conn.recv(1, socket.MSG_PEEK):
                    count += 1
            except BlockingIOError:
                count += 1
            except OSError:
                pass
        return count

    def close(self):
        for conn in self.sockets:
            conn.close()
        self.sockets = []
