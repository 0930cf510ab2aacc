// Weeks of a resident agent's life compressed into minutes: the mix that the soak
// (bench/soak) runs for an hour and a half and the test command for one minute. The agent
// is installed and started as a user starts it (it opens a dedicated window and
// watches it; no preferences, so detection is on) and meets, side by side:
//  - the site's page polling "/game" on a kept-alive connection, with a CORS
//    preflight every tenth time, and now and then a burst of many pages at once;
//  - connections dropped before, during and after a request;
//  - second launches handing off, alternately plain and with an invite link, whose
//    windows the user closes again;
//  - requests to "/open" and "/quit" from anything but an own instance, all refused;
//  - a game that starts and ends, so that the presence changes;
//  - a `ps` that is slow or fails now and then (flaky-ps, first on PATH).
// Every ten seconds it samples the agent's memory, descriptors, threads and
// children and the latency of the page's polls since the last sample.
import { spawn } from 'node:child_process';
import fsp from 'node:fs/promises';
import http from 'node:http';
import net from 'node:net';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { AGENT_PORT, SITE, agentAnswers, processesMatching, request, sleep, waitFor } from './harness.mjs';
import { processFigures } from './process_probe.mjs';
import { exchange, statuses } from './raw_http.mjs';

const SAMPLE_EVERY_MS = 10_000;
// The page polls every 50 ms, a hundred times as often as a real one, and a burst
// brings 200 pages at once with 20 requests each.
const POLL_EVERY_MS = 50;
const PREFLIGHT_EVERY = 10;
const BURST_CONNECTIONS = 200;
const BURST_REQUESTS = 20;
const DROP_EVERY_MS = 100;
const REFUSED_EVERY_MS = 500;
const LAUNCH_GAP_MS = 1_000;
// Bounds on waits, each far above what it takes on a busy machine: the page's fetch,
// a second launch (its hand-off gives up after 2 s), and a window to show up.
const ANSWER_WITHIN_MS = 10_000;
const LAUNCH_WITHIN_MS = 20_000;
const WINDOW_WITHIN_MS = 20_000;
// A child may outlive the mix by one detector period (10 s) plus the slowest call of
// the flaky ps (3 s), after which the detector's next run reaps it; twice that.
const SETTLE_WITHIN_MS = 26_000;
// Command names as `ps -axo comm=` lists them, each known to the game tables.
const GAMES = ['Minecraft', 'cs2', 'Stardew Valley', 'dota2'];
const FLAKY_PS = fileURLToPath(new URL('flaky-ps', import.meta.url));

const ORIGIN = { Origin: SITE };
const PREFLIGHT = { ...ORIGIN, 'Access-Control-Request-Method': 'GET', 'Access-Control-Request-Private-Network': 'true' };
const GAME_REQUEST = 'GET /game HTTP/1.1\r\nHost: 127.0.0.1:47219\r\nOrigin: https://mirvane.example\r\n\r\n';
const PREFLIGHT_REQUEST = 'OPTIONS /game HTTP/1.1\r\nHost: 127.0.0.1:47219\r\nOrigin: https://mirvane.example\r\n'
  + 'Access-Control-Request-Method: GET\r\n\r\n';
const OWN = { 'X-Mirvane': '1' };
// Requests that must not open a window or end the agent.
const REFUSED = [
  { headers: { ...OWN, Host: 'evil.example:47219' } },
  { headers: { ...OWN, Host: 'localhost.evil.example:47219' } },
  { headers: {} },
  { headers: { Origin: 'https://evil.example', 'X-Mirvane': 'true' }, method: 'POST' },
  { headers: PREFLIGHT, method: 'OPTIONS' },
  { raw: 'HTTP/1.0\r\nX-Mirvane: 1\r\n\r\n' },
];
// Ways a client goes away: before sending, mid-header, before reading the answer,
// and mid-header with its sending side closed.
const DROPS = [
  (socket) => socket.destroy(),
  (socket) => { socket.write(GAME_REQUEST.slice(0, 20)); socket.resetAndDestroy(); },
  (socket) => { socket.write(GAME_REQUEST); socket.resetAndDestroy(); },
  (socket) => { socket.write(GAME_REQUEST.slice(0, 30)); socket.end(); },
];

/**
 * Lays out an installed copy with a browser and the flaky ps in `box`, starts the agent
 * with a window that outlives `seconds` (and `env` added to its environment), and waits
 * until it answers and its window runs. Gives { agent, exe, window } (the window's
 * process id).
 */
export async function startMixAgent(box, seconds, env = {}) {
  await box.installBrowser();
  const { exe } = await box.layBundle({ at: path.join(box.applications, 'Mirvane.app'), site: `${SITE}\n` });
  await fsp.copyFile(FLAKY_PS, path.join(box.bin, 'ps'));
  const agent = await box.start(exe, [], { env: { MIRVANE_STANDIN_LIFETIME: String(Math.ceil(seconds) + 600), ...env } });
  await waitFor(agentAnswers, { what: 'the agent to answer /game' });
  const [window] = await waitFor(() => browserWindows(box), { timeout: WINDOW_WITHIN_MS, what: 'the first window' });
  return { agent, exe, window };
}

// The browser stand-ins running on the profile (not the `open` calls that start them).
function browserWindows(box) {
  return processesMatching(`--user-data-dir=${box.profileDir}`)
    .filter(({ argv }) => argv.some((arg) => arg.endsWith('/Contents/MacOS/Google Chrome')))
    .map(({ pid }) => pid);
}

/**
 * Runs the mix against the agent for `seconds`, with a burst every `burstEvery`
 * seconds (right after a sample) and a game starting or ending every `gameEvery`.
 * Gives { samples, counts, failures }: a sample every ten seconds from the start, the
 * last once the mix has stopped, each with what `figures` reads of the agent.
 */
export async function runMix({ box, exe, agent, window, seconds, burstEvery, gameEvery, figures = processFigures }) {
  const mix = new Mix(box, exe, window, gameEvery);
  const samples = [];
  const started = Date.now();
  const bursts = [];
  mix.start();
  for (let k = 0; ; k++) {
    await sleep(Math.max(0, started + k * SAMPLE_EVERY_MS - Date.now()));
    const t = (Date.now() - started) / 1000;
    samples.push({ t, ...figures(agent.pid), ...mix.takeLatency() });
    if (t >= seconds) break;
    if (k % (burstEvery * 1000 / SAMPLE_EVERY_MS) === 1) {
      samples.at(-1).burst = true;
      bursts.push(mix.burst());
    }
  }
  await Promise.all(bursts);
  await mix.stop();
  samples.push({ t: (Date.now() - started) / 1000, ...figures(agent.pid), ...mix.takeLatency(), stopped: true });
  return { samples, counts: mix.counts, failures: mix.failures };
}

/**
 * The agent's figures (as `figures` reads them) once no child of it runs or waits to be
 * reaped and, when `fds` is given, it holds at most that many descriptors (a `ps` run's
 * output pipe comes and goes with the run, so the count is read again until the
 * condition holds). When that does not come within the bound, the figures last read.
 */
export async function settledFigures(pid, { fds = Infinity, figures = processFigures } = {}) {
  let last;
  try {
    return await waitFor(() => {
      last = figures(pid);
      return last.children === 0 && last.zombies === 0 && last.fds <= fds && last;
    }, { timeout: SETTLE_WITHIN_MS, what: 'the agent to settle' });
  } catch {
    return last;
  }
}

class Mix {
  constructor(box, exe, window, gameEvery) {
    this.box = box;
    this.exe = exe;
    this.window = window;
    this.gameEvery = gameEvery;
    this.running = false;
    this.actors = [];
    this.latencies = [];
    this.failures = [];
    this.counts = {
      polls: 0, preflights: 0, bursts: 0, burstRequests: 0, drops: 0, refused: 0,
      handoffs: 0, invites: 0, windowsClosed: 0, games: 0, presenceChanges: 0,
    };
    this.windowsSeen = 1;
    this.keepAlive = new http.Agent({ keepAlive: true, maxSockets: 1 });
  }

  start() {
    this.running = true;
    this.actors = [this.poll(), this.drop(), this.refuse(), this.launch(), this.play()]
      .map((actor) => actor.catch((error) => this.fail(`${error.stack}`)));
  }

  async stop() {
    this.running = false;
    await Promise.all(this.actors);
    this.keepAlive.destroy();
  }

  fail(what) {
    this.failures.push(what);
  }

  // Poll latencies since the last call, in milliseconds: the median, the 99th
  // percentile and the slowest.
  takeLatency() {
    const sorted = this.latencies.sort((a, b) => a - b);
    this.latencies = [];
    const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))] ?? null;
    return { polls: sorted.length, p50: at(0.5), p99: at(0.99), max: sorted.at(-1) ?? null };
  }

  // Runs step every `ms` until the mix stops; a step that throws counts as a failure
  // and the actor goes on.
  async every(ms, step) {
    while (this.running) {
      const started = Date.now();
      await step().catch((error) => this.fail(error.message));
      await sleep(Math.max(0, started + ms - Date.now()));
    }
  }

  poll() {
    let key = '';
    return this.every(POLL_EVERY_MS, async () => {
      const started = performance.now();
      if (this.counts.polls % PREFLIGHT_EVERY === 0) {
        const answer = await this.ask({ method: 'OPTIONS', headers: PREFLIGHT });
        if (!answer) return;
        if (answer.status !== 204) return this.fail(`the preflight was answered ${answer.status}`);
        this.counts.preflights++;
      }
      const answer = await this.ask({ headers: ORIGIN });
      this.latencies.push(performance.now() - started);
      this.counts.polls++;
      if (!answer) return;
      if (answer.status !== 200) return this.fail(`/game was answered ${answer.status}`);
      const now = JSON.parse(answer.body).key;
      if (now !== key) this.counts.presenceChanges++;
      key = now;
    });
  }

  // One request on the page's kept-alive connection; null when it got no answer.
  async ask(options) {
    try {
      return await request({ path: '/game', timeout: ANSWER_WITHIN_MS, agent: this.keepAlive, ...options });
    } catch (error) {
      this.fail(`/game got no answer: ${error.message}`);
      return null;
    }
  }

  // Many pages at once, each on a connection of its own with requests pipelined;
  // every fourth goes away as soon as the first answer arrives.
  async burst() {
    this.counts.bursts++;
    const pipelined = Array.from({ length: BURST_REQUESTS }, (_, i) => (i % 4 ? GAME_REQUEST : PREFLIGHT_REQUEST));
    await Promise.all(Array.from({ length: BURST_CONNECTIONS }, async (_, n) => {
      if (n % 4 === 0) return this.vanish(pipelined.join(''));
      const answer = await exchange(AGENT_PORT, pipelined.join(''), { timeout: ANSWER_WITHIN_MS }).catch(() => '');
      const got = statuses(answer);
      this.counts.burstRequests += got.length;
      const want = pipelined.map((text) => (text === GAME_REQUEST ? 200 : 204));
      if (got.join() !== want.join()) this.fail(`a burst connection got ${got.length} of ${want.length} answers`);
    }));
  }

  vanish(bytes) {
    return new Promise((resolve) => {
      const socket = net.connect({ host: '127.0.0.1', port: AGENT_PORT }, () => socket.write(bytes));
      socket.once('data', () => socket.resetAndDestroy());
      socket.on('error', () => {});
      socket.on('close', resolve);
    });
  }

  drop() {
    return this.every(DROP_EVERY_MS, () => new Promise((resolve) => {
      const how = DROPS[this.counts.drops++ % DROPS.length];
      const socket = net.connect({ host: '127.0.0.1', port: AGENT_PORT }, () => how(socket));
      socket.on('error', () => {});
      socket.on('close', resolve);
    }));
  }

  refuse() {
    return this.every(REFUSED_EVERY_MS, async () => {
      const { headers, method, raw } = REFUSED[this.counts.refused % REFUSED.length];
      const target = this.counts.refused++ % 2 ? '/quit' : '/open';
      const status = raw
        ? statuses(await exchange(AGENT_PORT, `GET ${target} ${raw}`, { timeout: ANSWER_WITHIN_MS }))[0]
        : (await request({ path: target, method, headers, timeout: ANSWER_WITHIN_MS })).status;
      if (status !== 403) this.fail(`${target} from a stranger answered ${status}`);
    });
  }

  // Second launches, one after another: the agent opens a window for each, an invite
  // launch opens one more of its own; the user closes them again.
  launch() {
    return this.every(LAUNCH_GAP_MS, async () => {
      const invite = this.counts.handoffs > this.counts.invites;
      const args = invite ? [`mirvane://invite/soak${this.counts.invites}`] : [];
      const run = await this.box.start(this.exe, args);
      const { code } = await run.exit(LAUNCH_WITHIN_MS);
      if (code !== 0) return this.fail(`a second launch ended with ${code}`);
      this.counts[invite ? 'invites' : 'handoffs']++;
      this.windowsSeen += invite ? 2 : 1;
      await waitFor(() => this.box.calls('Google Chrome').length >= this.windowsSeen,
        { timeout: WINDOW_WITHIN_MS, what: `window ${this.windowsSeen}` });
      for (const pid of browserWindows(this.box)) {
        if (pid === this.window) continue;
        process.kill(pid, 'SIGTERM');
        this.counts.windowsClosed++;
      }
    });
  }

  // A game runs for `gameEvery` seconds, then none for as long, then the next.
  async play() {
    // `ps -axo comm=` lists a program by the name it was started under. The names
    // stay for the whole run: a second launch hands the sandbox to nobody first, and
    // a file that vanished meanwhile would fail it.
    const folder = path.join(this.box.root, 'games');
    await fsp.mkdir(folder);
    for (const name of GAMES) await fsp.symlink('/bin/sleep', path.join(folder, name));
    for (let n = 0; this.running; n++) {
      const game = spawn(path.join(folder, GAMES[n % GAMES.length]), ['100000'], { stdio: 'ignore' });
      game.on('error', (error) => this.fail(`a game did not start: ${error.message}`));
      this.counts.games++;
      await this.pause(this.gameEvery);
      game.kill('SIGKILL');
      await this.pause(this.gameEvery);
    }
  }

  // Sleeps `seconds`, or less once the mix stops.
  async pause(seconds) {
    const end = Date.now() + seconds * 1000;
    while (this.running && Date.now() < end) await sleep(Math.min(250, end - Date.now()));
  }
}
