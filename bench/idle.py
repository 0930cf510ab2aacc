"""The resident agent left alone: memory, threads and CPU time, beside a minimal
python3 -m http.server. Runs in the background while the quick figures are taken.

Each agent is a typical run: the installed copy started with no argument, a browser
stand-in installed so that it opens and watches a dedicated window, detection on
(no preferences file), in a network namespace of its own so that several hold port
47219 at once. Its CPU time is counted from SETTLE seconds after the start, once the
window is open, for the idle span; the time of the children it waited for (the ps
runs of the detector and of the window watch) is counted beside it.
"""
import threading
import time

from probes import cpu_ms, rss_kb, threads

SETTLE = 5
RSS_AT = 60
REFERENCE_PORT = 8101


class IdlePhase:
    def __init__(self, root, count, seconds):
        self.root = root
        self.count = count
        self.seconds = seconds
        self.agents = []
        self.references = []
        self.samples = {'threads_max': [], 'threads_60': [], 'rss_60': [], 'rss_end': [], 'reference_rss_60': [],
                        'cpu': [], 'children_cpu': []}
        self.error = None
        self._thread = threading.Thread(target=self._run, daemon=True)

    @property
    def span(self):
        return SETTLE + self.seconds

    def start(self):
        empty = self.root.folder('empty')
        for n in range(self.count):
            box = self.root.box(f'idle-{n}', browser=True)
            # The window must outlive the measurement, or the watch would end the agent.
            env = box.env(MIRVANE_STANDIN_LIFETIME=self.span + 300)
            self.agents.append(self.root.start([str(box.exe)], env=env, cwd=box.path, netns=True))
            reference = ['python3', '-m', 'http.server', '--bind', '127.0.0.1', str(REFERENCE_PORT + n)]
            self.references.append(self.root.start(reference, env={'PATH': '/usr/bin:/bin'}, cwd=empty))
        self.started = time.monotonic()
        self._thread.start()

    def finish(self):
        self._thread.join()
        if self.error:
            raise self.error
        return self.samples

    def _run(self):
        try:
            self._sample()
        except Exception as error:  # reported by finish()
            self.error = error

    def _at(self, offset):
        time.sleep(max(0.0, self.started + offset - time.monotonic()))

    def _sample(self):
        pids = [agent.pid for agent in self.agents]
        peak = {pid: 0 for pid in pids}
        self._at(SETTLE)
        before = {pid: cpu_ms(pid) for pid in pids}
        for second in range(SETTLE, self.span + 1):
            self._at(second)
            self._check_alive()
            for pid in pids:
                peak[pid] = max(peak[pid], threads(pid))
            if second == RSS_AT:
                self.samples['threads_60'] = [threads(pid) for pid in pids]
                self.samples['rss_60'] = [rss_kb(pid) for pid in pids]
                self.samples['reference_rss_60'] = [rss_kb(ref.pid) for ref in self.references]
        for pid in pids:
            own, children = cpu_ms(pid)
            self.samples['cpu'].append(own - before[pid][0])
            self.samples['children_cpu'].append(children - before[pid][1])
        self.samples['rss_end'] = [rss_kb(pid) for pid in pids]
        self.samples['threads_max'] = list(peak.values())

    def _check_alive(self):
        for process in self.agents + self.references:
            if process.poll() is not None:
                raise RuntimeError(f'{process.args} ended during the idle measurement')
