"""The Markdown report: the figures beside their references and targets, how each
was taken, and the machine it ran on."""
from statistics import median


def _ms(value):
    return f'{value:.2f} ms'


def _us(value):
    return f'{value:.1f} us'


def _spread(values, fmt):
    return f'{len(values)} runs, {fmt(min(values))} to {fmt(max(values))}'


def _ratios(load, key):
    """The agent's figure over nginx's, round by round: the two ran one after the
    other, so the machine's drift over the run cancels out."""
    return [agent[key] / nginx[key] for agent, nginx in zip(load['agent'], load['nginx'])]


def _ratio_spread(ratios):
    return f'{len(ratios)} rounds, ratios {min(ratios):.2f}x to {max(ratios):.2f}x'


def _verdict(met):
    return 'met' if met else '**missed**'


def instruction_figures(counts):
    """The callgrind rows: instructions per "/game" request, without and with an Origin."""
    plain, origin = counts['agent']['plain'], counts['agent']['origin']
    nginx_plain, nginx_origin = counts['nginx']['plain'], counts['nginx']['origin']
    how = (f'{counts["counted"]:,} requests beyond {counts["warm_up"]:,}, one connection; about 1 % apart from run '
           'to run, whatever the load')
    return [
        ('instructions per "/game" request under callgrind, no Origin', f'{plain:,.0f}', f'nginx {nginx_plain:,.0f}',
         f'{plain / nginx_plain:.2f}x', 'fewer than nginx and at most 6,900',
         _verdict(plain < nginx_plain and plain <= 6900), how),
        ('the same with the site\'s Origin header', f'{origin:,.0f}', f'nginx {nginx_origin:,.0f}',
         f'{origin / nginx_origin:.2f}x', 'fewer than nginx', _verdict(origin < nginx_origin), how),
    ]


def instruction_rows(counts):
    """The callgrind rows alone, as table rows."""
    return '\n'.join('| ' + ' | '.join(row) + ' |' for row in instruction_figures(counts))


def figures(r):
    """Rows of (figure, Mirvane, reference, ratio, target, verdict, spread)."""
    load, held, idle, plan = r['load'], r['held'], r['idle'], r['plan']
    rps = median(run['rps'] for run in load['agent'])
    nginx_rps = median(run['rps'] for run in load['nginx'])
    p99 = median(run['p99'] for run in load['agent'])
    nginx_p99 = median(run['p99'] for run in load['nginx'])
    cpu_req = median(run['cpu_us'] for run in load['agent'])
    nginx_cpu_req = median(run['cpu_us'] for run in load['nginx'])
    rps_ratios, p99_ratios, cpu_ratios = (_ratios(load, key) for key in ('rps', 'p99', 'cpu_us'))
    quiet = r['load_no_detection']
    quiet_p99 = median(run['p99'] for run in quiet['agent'])
    quiet_nginx_p99 = median(run['p99'] for run in quiet['nginx'])
    quiet_ratios = _ratios(quiet, 'p99')
    rss = median(idle['rss_60']) / 1024
    python_rss = median(idle['reference_rss_60']) / 1024
    idle_ms = plan['idle'] * 1000
    cpu = median(idle['cpu'])
    children = median(idle['children_cpu'])
    handoff, floor = median(r['handoff']), median(r['true'])
    startup = median(r['startup'])
    held_p99 = median(run['p99'] for run in held['held'])
    free_p99 = median(run['p99'] for run in held['none'])
    wizard = median(r['wizard'])
    size = r['size'] / 1e6
    threads = max(idle['threads_max'])
    rate = lambda value: f'{value:,.0f}/s'  # noqa: E731
    return [
        ('"/game" requests per second, keep-alive, `wrk -t1 -c32`', rate(rps), f'nginx {rate(nginx_rps)}',
         f'{median(rps_ratios):.2f}x', 'at least 1.0x nginx', _verdict(median(rps_ratios) >= 1),
         _ratio_spread(rps_ratios)),
        ('"/game" p99 latency under that load', _ms(p99), f'nginx {_ms(nginx_p99)}', f'{median(p99_ratios):.2f}x',
         'at most 1.0x nginx', _verdict(median(p99_ratios) <= 1), _ratio_spread(p99_ratios)),
        ('CPU time per "/game" request under that load (user+system, server processes)', _us(cpu_req),
         f'nginx {_us(nginx_cpu_req)}', f'{median(cpu_ratios):.2f}x', '- (explains the two above)', '-',
         _ratio_spread(cpu_ratios)),
        *instruction_figures(r['instructions']),
        ('"/game" p99 latency under that load, detection off', _ms(quiet_p99), f'nginx {_ms(quiet_nginx_p99)}',
         f'{median(quiet_ratios):.2f}x', '- (explains the p99 above)', '-', _ratio_spread(quiet_ratios)),
        ('resident agent RSS after 60 s idle, detection on', f'{rss:.2f} MB', f'python3 -m http.server {python_rss:.2f} MB',
         f'{rss / python_rss:.2f}x', 'under 4 MB and at most 0.25x', _verdict(rss < 4 and rss <= python_rss / 4),
         _spread([kb / 1024 for kb in idle['rss_60']], lambda v: f'{v:.2f} MB')),
        ('threads of the resident agent', f'{threads}', '-', '-', 'at most 5', _verdict(threads <= 5),
         f'most seen in {len(idle["threads_max"])} agents, sampled every second'),
        (f'agent CPU over {plan["idle"] // 60} min idle, detection on', f'{cpu / idle_ms * 100:.4f} % ({cpu:.0f} ms)',
         f'its ps runs {children / idle_ms * 100:.3f} % ({children:.0f} ms)', '-', 'under 0.05 % of one core',
         _verdict(cpu / idle_ms * 100 < 0.05), _spread(idle['cpu'], lambda v: f'{v:.0f} ms')),
        ('hand-off: second launch to its exit, agent running', _ms(handoff), f'`true` {_ms(floor)}', '-',
         'under 15 ms median', _verdict(handoff < 15), _spread(r['handoff'], _ms)),
        ('start-up: launch to the agent port answering', _ms(startup), '-', '-', 'under 20 ms median',
         _verdict(startup < 20), _spread(r['startup'], _ms)),
        (f'"/game" p99 with {2000:,} idle connections held open', _ms(held_p99), f'without them {_ms(free_p99)}',
         f'{held_p99 / free_p99:.2f}x', 'within 2x', _verdict(held_p99 <= 2 * free_p99),
         _spread([run['p99'] for run in held['held']], _ms)),
        ('wizard: launch to the page\'s first byte', _ms(wizard), '-', '-', 'under 50 ms median', _verdict(wizard < 50),
         _spread(r['wizard'], _ms)),
        ('stripped executable size', f'{size:.2f} MB ({r["size"]:,} bytes)', '-', '-', 'under 3 MB',
         _verdict(size < 3), 'one build'),
    ]


def _table(rows, header):
    lines = ['| ' + ' | '.join(header) + ' |', '|' + '---|' * len(header)]
    lines += ['| ' + ' | '.join(str(cell) for cell in row) + ' |' for row in rows]
    return '\n'.join(lines)


def _method(r):
    plan, idle = r['plan'], r['idle']
    ps_cpu = median(r['ps_run']['cpu'])
    ps_rss = median(r['ps_run']['max_rss']) / 1024
    still_open = min(r['held']['still_open'])
    rounds, wrk_s, held_s = plan['rounds'], plan['wrk_seconds'], plan['held_seconds']
    return f"""\
Every program runs from a temporary root: its own HOME and TMPDIR, the stand-ins of
`tools/standins` first on PATH, and the shipped (stripped) executable in a bundle copy
installed in the temporary home's Applications folder, so no wizard starts. When the
benchmark is started as root the measured programs run as the user nobody. Port 47219
lies in a private network namespace (`scripts/in-netns`).

- **Load** (`/game`, 57-byte answer): a resident agent started with `--autostart`
  (no window, detection on) and nginx (configuration below) answer in turns,
  {rounds} rounds, the order swapped each round, after a 1 s warm-up each:
  `{r['wrk_command']}` and the same on nginx's port. Requests per second and the
  99 % line of wrk's latency distribution; the table gives the medians, and as the
  ratio the median of the rounds' ratios (each round's two runs lie seconds apart,
  so the shared machine's drift over the run cancels out). The same
  again, after the figures below, with an agent whose preferences turn detection off
  (`{{"games": false}}`), against the same nginx.
- **Instructions per request**: `bench/instructions.py`, also alone as
  `bench/run --instructions`. Agent (detection off) and nginx (the configuration
  below with `master_process off`, so its one process is the worker) each run under
  `valgrind --tool=callgrind --separate-threads=yes` twice: answering
  {r['instructions']['warm_up']:,} requests, then {r['instructions']['warm_up'] + r['instructions']['counted']:,},
  all `GET /game` with the agent's Host (and, for the second row, an `Origin` header
  with the site's origin) on one kept-alive connection, each sent when the answer to
  the one before has arrived. The growth of the serving thread's instruction count (the agent's io
  thread, nginx's process) between the two runs, over {r['instructions']['counted']:,}: start,
  warm-up and end cancel out, and unlike the rates it does not move with the load of
  the machine.
- **Idle connections**: {2000:,} TCP connections opened to the agent and left silent,
  then `wrk -t1 -c32 -d{held_s}s --latency` on `/game`; the same without them, {rounds} rounds
  each in alternating order. The agent closes idle connections after 5 s, so each
  round opens them afresh; at least {still_open:,} were still open when wrk ended.
- **Idle footprint**: {len(idle['cpu'])} agents started as a user would (no argument, a
  browser stand-in installed, so each opens and watches a dedicated window; no
  preferences file, so detection is on), each in a network namespace of its own,
  beside as many `python3 -m http.server` (idle, serving an empty folder). RSS by
  `ps -o rss= -p PID` at 60 s; threads from `/proc/PID/status` every second. CPU time
  from `/proc/PID/stat` (utime+stime of the agent; cutime+cstime for the children it
  waited for: the detector's `ps -axo comm=` and the window watch's
  `ps -axo pid=,command=` runs, one each per 10 s) over {plan['idle']} s, from 5 s after the
  start. One `ps -axo comm=` run on this machine costs {ps_cpu:.0f} ms of CPU and
  {ps_rss:.1f} MB at most (`/usr/bin/time -f '%U %S %M' ps -axo comm=`, median of 5).
  The idle agents run while the other figures are taken.
- **Hand-off**: `hyperfine -N --warmup 5 --runs {plan['launches']} --export-json F
  <installed copy> true` with the load agent running: each launch asks the agent
  through `/open` (which opens its window through the `open` stand-in) and exits.
- **Start-up**: `bench/timers.py startup`: launch of the installed copy with no agent
  running, then `GET /game` on a fresh connection every 0.2 ms until it answers 200;
  `/quit` ends it before the next of {plan['launches']} runs.
- **Wizard**: `bench/timers.py wizard`: launch of a copy in Downloads (so the wizard
  starts), poll of the stand-ins' call log every 0.2 ms for the window request, then
  `GET` of the requested address; time to the first byte of the answer, {plan['launches']} runs.
- **Size**: `strip -o F build/bench/mirvane`, file size.
"""


def render(r):
    rows = figures(r)
    header = ['Figure', 'Mirvane', 'Reference (same run)', 'Ratio', 'Target', 'Verdict', 'Spread']
    facts = _table([(key, f'`{value}`' if key in ('Compile flags (main.cpp)', 'Link command') else value)
                    for key, value in r['facts'].items()], ['Machine', ''])
    return f"""\
# Benchmarks

What the resident agent costs while the user is not looking, and how fast it answers
the site's page, each figure measured beside its reference in the same run. Run it
with one command (about six minutes; it installs wrk, hyperfine, nginx-light, time,
procps and valgrind from Debian's packages and builds `build/bench`):

```sh
bench/run
```

It rewrites this file. Benchmarks are not part of the test command. The run below
started {r['started']} and took {r['minutes']:.1f} minutes; the machine is shared, so
its load average was {r['load_before']} at the start and {r['load_after']} at the end.
Figures are medians; the spread column gives the runs behind each, and for the
rows measured against nginx the range of the rounds' ratios.

{_table(rows, header)}

## What the figures led to

Profiles (callgrind, perf, strace, `/proc/PID/smaps`) of the first runs found these
causes, fixed in the product:

- Launch cost and agent memory: RE2 compiles a counted repetition into one copy of
  its class per count. The site file's `{{3,250}}` cost every launch about ten million
  instructions and the agent 400 KB of heap, the deep link's `{{1,64}}` another
  million. The limits were first applied after the match; now the three patterns
  are matched by the program's own code, which counts as it goes.
- Agent memory: on Linux, Boost and the C++ runtime are linked into the
  executable, so the agent maps libc alone instead of eight libraries whose pages it
  touches while loading (libm's came in only through two rounding-mode functions).
- Threads: children started without waiting are reaped by the runner's own calls and
  by kill, not by a thread each.
- Load: the answer's header block is written by hand (Beast's field container
  allocated a node per header), the `/game` document is rebuilt only when the presence
  changes, and the io thread's reactor takes no per-descriptor locks.
- Load, second round (0.92x to above 1.0x nginx's rate; user-mode instructions per
  request down from about 8,400 to 7,400 by callgrind, nginx's worker about 8,300): each connection
  has one deadline that a request moves with a clock read, enforced by a timer that
  wakes once per time-out, where Beast's stream with a time-out set and cancelled a
  timer for every read and write; the io objects name their executor type instead of
  the type-erased one; an answer is written at once, in one buffer with one plain
  `send`, and goes through the io loop only when the socket cannot take it all; a
  kept-alive connection reuses its request, response and output buffer, so a
  request allocates almost nothing; and the sockets set `TCP_NODELAY`, without which
  wrk's latency distribution had a second hump (p99 0.80 ms against nginx's 0.58 ms
  on a quiet machine, 0.48 ms against 0.47 ms with it).
- Load, third round (the origin check at no cost): counted with callgrind, the checks
  of the Host and Origin headers had raised a "/game" request from 6,789 instructions
  to 7,479 (and 806 more with an Origin header), while the rates against nginx moved
  with the machine alone. The case-insensitive compare of header names and values now
  settles the usual case, the text written exactly as expected, with one plain
  compare first, and the headers that every "/game" answer carries, CORS and the
  type, are written into one block when the agent starts instead of set and written
  for each answer: 5,722 without an Origin header and 6,747 with the site's, against
  nginx's 8,303 and 8,853. The table's figures, taken after the later changes (among
  them the refusal of a request with two Host headers, which counts the Host fields
  of every request), are about 230 and 430 higher; not yet profiled. What the Origin
  header still costs is mostly Beast's parsing and the copy of one more header.

What is left of the p99 difference has two causes, neither in the serving code. The
detector's `ps -axo comm=` takes 10 to 20 ms of CPU every 10 s on one of the two
cores while wrk and the server need both (the row with detection off shows the
share). And Linux counts a reference on the socket's file for every `recv` and
`send` of a process with more than one thread (`fdget`/`fput`: 3.9 % of the agent's
CPU under load in `perf`, 0.7 % of single-threaded nginx's); the agent's detector,
window watch and queue consumers are threads of their own by design.
- Hand-off: the data directory's site copy is rewritten, and flushed to disk, only
  when it changed.

## How each figure was taken

{_method(r)}
## Machine and build

{facts}

## nginx configuration

```nginx
{r['nginx_conf'].rstrip()}
```
"""


def summary(r):
    return '\n'.join(f'{row[5]:>12}  {row[0]}: {row[1]} ({row[2]})' for row in figures(r))
