// What every black-box and page test needs to run the real binary safely: a temporary
// root with its own home, temporary and download folders, a copy of the built bundle,
// the macOS stand-ins first on PATH, the stand-ins' call log, and a clean-up that
// leaves no process and no file behind. Every wait here has a deadline.
//
// When the tests run as root, the binary runs as the unprivileged user nobody, so that
// nothing it does (such as trying the /Applications install candidate) can write to
// the machine's root folder.
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import fs from 'node:fs';
import fsp from 'node:fs/promises';
import http from 'node:http';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';
import { setTimeout as sleep } from 'node:timers/promises';
import { fileURLToPath } from 'node:url';

export { sleep };

export const AGENT_PORT = 47219;
export const NOBODY = 65534;
export const SITE = 'https://mirvane.example';

const repoRoot = fileURLToPath(new URL('../..', import.meta.url));

/** The built bundle that tests copy: MIRVANE_BUNDLE, else the default build's. */
export function bundleSource() {
  return path.resolve(process.env.MIRVANE_BUNDLE ?? path.join(repoRoot, 'build/default/Mirvane.app'));
}

/** The folder of the macOS stand-ins: MIRVANE_STANDINS, else the repository's. */
export function standinsSource() {
  return path.resolve(process.env.MIRVANE_STANDINS ?? path.join(repoRoot, 'tools/standins'));
}

/** Whether started programs can be made to run as nobody (only root may switch). */
export const dropsPrivileges = process.getuid() === 0;

/** The standard start address of the site's app for a site address. */
export function appAddress(site) {
  return `${site}/app/?desktop=mac`;
}

/** The argument vector the `open` stand-in receives for an app window. */
export function windowCall(browserBundle, address, profile, extra = []) {
  return [
    'open', '-na', browserBundle, '--args',
    `--app=${address}`,
    `--user-data-dir=${profile}`,
    '--no-first-run',
    '--no-default-browser-check',
    '--class=Mirvane',
    '--disable-features=Translate',
    ...extra,
  ];
}

/** Whether a logged call is an app window request (`open -na ...`). */
export function isWindowCall(call) {
  return call[0] === 'open' && call[1] === '-na';
}

/** The address of an app window request, taken from its --app= argument. */
export function windowAddress(call) {
  const app = call.find((arg) => arg.startsWith('--app='));
  return app?.slice('--app='.length);
}

/**
 * Polls `check` (which may be async) until it gives a truthy value and returns that
 * value; throws once `timeout` milliseconds have passed.
 */
export async function waitFor(check, { timeout = 10_000, interval = 100, what = 'a condition' } = {}) {
  const deadline = Date.now() + timeout;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() >= deadline) throw new Error(`timed out after ${timeout} ms waiting for ${what}`);
    await sleep(interval);
  }
}

/**
 * One HTTP/1.1 request to 127.0.0.1, on a fresh connection unless an http.Agent that
 * keeps connections alive is given. Gives status, headers (lower-case names) and the
 * body as a Buffer; rejects on a transport error or after `timeout` milliseconds.
 */
export function request({
  port = AGENT_PORT, path: target = '/', method = 'GET', headers = {}, body, timeout = 5_000, agent = false,
} = {}) {
  return new Promise((resolve, reject) => {
    const req = http.request({ host: '127.0.0.1', port, path: target, method, headers, agent });
    req.setTimeout(timeout, () => req.destroy(new Error(`${method} ${target}: no answer in ${timeout} ms`)));
    req.on('error', reject);
    req.on('response', (res) => {
      const chunks = [];
      res.on('data', (chunk) => chunks.push(chunk));
      res.on('error', reject);
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks) }));
    });
    req.end(body);
  });
}

/**
 * Starts the demo stand-in for the site (demo/site-server.mjs) on a loopback port, by
 * default a free one. Gives { server, address }; the caller ends the server.
 */
export async function startDemoSite(port = 0) {
  const script = path.join(repoRoot, 'demo', 'site-server.mjs');
  const server = spawn(process.execPath, [script, String(port)], { stdio: ['ignore', 'pipe', 'inherit'] });
  const ended = once(server, 'exit').then(() => {
    throw new Error(`the demo site could not listen on 127.0.0.1:${port}`);
  });
  const [address] = await Promise.race([once(readline.createInterface({ input: server.stdout }), 'line'), ended]);
  return { server, address };
}

/**
 * Opens the site's app page in a browser page and lets it read the companion: the page
 * asks for a click before its first read while the browser's loopback permission is
 * undecided, as a user would give it.
 */
export async function openSitePage(page, address) {
  await page.goto(address);
  const state = await page.locator('body[data-state]').getAttribute('data-state');
  if (state === 'asking') await page.click('#show');
}

/** Whether a resident agent answers `/game` on the agent port. */
export async function agentAnswers() {
  try {
    return (await request({ path: '/game', timeout: 1_000 })).status === 200;
  } catch {
    return false;
  }
}

/** Asks a resident agent to end, the way the installation does; errors are ignored. */
export async function quitAgent() {
  try {
    await request({ path: '/quit', headers: { 'X-Mirvane': '1' }, timeout: 2_000 });
  } catch {
    // Nothing listens, or the agent ended before its answer arrived.
  }
}

/** Running processes whose command line contains `text`: [{ pid, argv }]. */
export function processesMatching(text) {
  const found = [];
  for (const pid of livePids()) {
    const argv = readCmdline(pid);
    if (argv.some((arg) => arg.includes(text))) found.push({ pid, argv });
  }
  return found;
}

function livePids() {
  return fs.readdirSync('/proc').filter((name) => /^\d+$/.test(name)).map(Number)
    .filter((pid) => pid !== process.pid && !isZombie(pid));
}

function readCmdline(pid) {
  try {
    return fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0').slice(0, -1);
  } catch {
    return [];
  }
}

function isZombie(pid) {
  try {
    // The state follows the command name, which is in parentheses and may hold spaces.
    const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
    return stat.slice(stat.lastIndexOf(')') + 2).startsWith('Z');
  } catch {
    return true;
  }
}

function cwdOf(pid) {
  try {
    return fs.readlinkSync(`/proc/${pid}/cwd`);
  } catch {
    return '';
  }
}

/** A started program: its output so far, and its end. */
export class Run {
  constructor(child, description) {
    this.child = child;
    this.pid = child.pid;
    this.description = description;
    this.stdoutChunks = [];
    this.stderrChunks = [];
    child.stdout.on('data', (chunk) => this.stdoutChunks.push(chunk));
    child.stderr.on('data', (chunk) => this.stderrChunks.push(chunk));
    this.result = null;
    // 'close' comes after the output pipes are drained, so stdout and stderr are whole.
    this.ended = new Promise((resolve) => {
      child.on('error', (error) => { this.result = { code: null, signal: null, error }; resolve(this.result); });
      child.on('close', (code, signal) => { this.result ??= { code, signal }; resolve(this.result); });
    });
  }

  get stdout() { return Buffer.concat(this.stdoutChunks); }
  get stderr() { return Buffer.concat(this.stderrChunks); }
  get running() { return this.result === null; }

  /** Waits for the end: { code, signal }. Throws after `timeout` milliseconds. */
  async exit(timeout = 10_000) {
    const timer = sleep(timeout, 'timeout', { ref: false });
    const outcome = await Promise.race([this.ended, timer]);
    if (outcome === 'timeout') {
      throw new Error(`${this.description} still running after ${timeout} ms; stderr: ${this.stderr}`);
    }
    if (outcome.error) throw outcome.error;
    return outcome;
  }
}

/**
 * A temporary root for one test:
 *   home/        HOME (its name can be chosen, to hold a space say)
 *   tmp/         TMPDIR
 *   Downloads/   where a downloaded bundle lies
 *   bin/         a copy of the stand-ins, first on PATH
 *   standins.log the stand-ins' call log
 */
export class Sandbox {
  static async create({ homeName = 'home' } = {}) {
    const root = await fsp.realpath(await fsp.mkdtemp(path.join(os.tmpdir(), 'mirvane-e2e-')));
    const box = new Sandbox(root, homeName);
    for (const dir of [box.home, box.tmp, box.downloads, box.bin]) await fsp.mkdir(dir, { recursive: true });
    await fsp.writeFile(box.log, '');
    await box.copyStandins();
    return box;
  }

  /** Creates a sandbox that is cleaned up when the test `t` ends. */
  static async forTest(t, options) {
    const box = await Sandbox.create(options);
    t.after(() => box.cleanup());
    return box;
  }

  constructor(root, homeName) {
    this.root = root;
    this.home = path.join(root, homeName);
    this.tmp = path.join(root, 'tmp');
    this.downloads = path.join(root, 'Downloads');
    this.bin = path.join(root, 'bin');
    this.log = path.join(root, 'standins.log');
    this.runs = [];
  }

  get applications() { return path.join(this.home, 'Applications'); }
  get dataDir() { return path.join(this.home, 'Library', 'Application Support', 'Mirvane'); }
  get profileDir() { return path.join(this.dataDir, 'Profile'); }
  get wizardProfileDir() { return path.join(this.tmp, 'mirvane-setup-ui'); }

  async copyStandins() {
    const source = standinsSource();
    for (const name of await fsp.readdir(source)) {
      const from = path.join(source, name);
      const stat = await fsp.stat(from);
      if (stat.isFile() && (stat.mode & 0o111)) await fsp.copyFile(from, path.join(this.bin, name));
    }
  }

  /**
   * The environment of a started program: nothing from outside but a PATH with the
   * stand-ins first. `extra` adds variables; a value of undefined leaves one out.
   */
  env(extra = {}) {
    const env = {
      HOME: this.home,
      TMPDIR: this.tmp,
      PATH: `${this.bin}:/usr/local/bin:/usr/bin:/bin`,
      MIRVANE_STANDIN_LOG: this.log,
      ...sanitizerOptions(),
      ...extra,
    };
    for (const [key, value] of Object.entries(env)) if (value === undefined) delete env[key];
    return env;
  }

  /** Writes a file inside the sandbox (an absolute path), creating its folders. */
  async writeFile(file, content) {
    await fsp.mkdir(path.dirname(file), { recursive: true });
    await fsp.writeFile(file, content);
  }

  async readFile(file) {
    try {
      return await fsp.readFile(file, 'utf8');
    } catch (error) {
      if (error.code === 'ENOENT') return undefined;
      throw error;
    }
  }

  /**
   * Copies the built bundle to `at` (Downloads/Mirvane.app unless given). `site`, when
   * given, becomes the whole content of Contents/Resources/site.url; otherwise the copy
   * has none. Gives { bundle, exe }.
   */
  async layBundle({ at = path.join(this.downloads, 'Mirvane.app'), site } = {}) {
    await fsp.mkdir(path.dirname(at), { recursive: true });
    await fsp.cp(bundleSource(), at, { recursive: true, verbatimSymlinks: true });
    const siteFile = path.join(at, 'Contents', 'Resources', 'site.url');
    await fsp.rm(siteFile, { force: true });
    if (site !== undefined) await this.writeFile(siteFile, site);
    return { bundle: at, exe: path.join(at, 'Contents', 'MacOS', 'Mirvane') };
  }

  /**
   * Copies the bare executable to `dir`/mirvane, outside any bundle, with `site` as the
   * content of a site.url beside it when given. Gives the executable's path.
   */
  async placeExecutable(dir, { site } = {}) {
    const exe = path.join(dir, 'mirvane');
    await fsp.mkdir(dir, { recursive: true });
    await fsp.copyFile(path.join(bundleSource(), 'Contents', 'MacOS', 'Mirvane'), exe);
    await fsp.chmod(exe, 0o755);
    if (site !== undefined) await fsp.writeFile(path.join(dir, 'site.url'), site);
    return exe;
  }

  /**
   * Installs the browser stand-in as `<into>/<name>.app/Contents/MacOS/<name>`, into the
   * home Applications folder unless told otherwise. Gives the bundle's path.
   */
  async installBrowser(name = 'Google Chrome', { into = this.applications } = {}) {
    const bundle = path.join(into, `${name}.app`);
    const exe = path.join(bundle, 'Contents', 'MacOS', name);
    await fsp.mkdir(path.dirname(exe), { recursive: true });
    await fsp.copyFile(path.join(this.bin, 'browser-app'), exe);
    await fsp.chmod(exe, 0o755);
    return bundle;
  }

  /**
   * Starts `exe` with `args` in a process group of its own, its working directory the
   * sandbox root, as nobody when the tests run as root (`asNobody: false` keeps the
   * current user). `env` adds environment variables.
   */
  async start(exe, args = [], { env = {}, asNobody = dropsPrivileges } = {}) {
    let argv = [exe, ...args];
    if (asNobody) {
      await chownTree(this.root, NOBODY);
      argv = ['setpriv', `--reuid=${NOBODY}`, `--regid=${NOBODY}`, '--clear-groups', '--', ...argv];
    }
    const child = spawn(argv[0], argv.slice(1), {
      cwd: this.root,
      env: this.env(env),
      detached: true,
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    const run = new Run(child, `${path.basename(exe)} ${args.join(' ')}`.trim());
    this.runs.push(run);
    return run;
  }

  /**
   * Starts a process named `name` in the sandbox, standing in for a game that the
   * detector knows; it ends with the sandbox.
   */
  async startGame(name) {
    const exe = path.join(this.root, 'games', name);
    await fsp.mkdir(path.dirname(exe), { recursive: true });
    await fsp.copyFile('/bin/sleep', exe);
    await fsp.chmod(exe, 0o755);
    const child = spawn(exe, ['3600'], { cwd: this.root, detached: true, stdio: ['ignore', 'pipe', 'pipe'] });
    this.runs.push(new Run(child, name));
  }

  /** The stand-ins' calls so far, each an argument vector with the program's name first. */
  calls(program) {
    const text = fs.readFileSync(this.log, 'utf8');
    // A line still being written has no line feed yet; it is read next time.
    const lines = text.slice(0, text.lastIndexOf('\n') + 1).split('\n').filter(Boolean);
    const calls = lines.map((line) => JSON.parse(line));
    return program === undefined ? calls : calls.filter((call) => call[0] === program);
  }

  /** The app window requests so far. */
  windowCalls() {
    return this.calls().filter(isWindowCall);
  }

  /** Waits until at least `count` app window requests were logged, and gives them. */
  async waitForWindows(count = 1, timeout = 15_000) {
    return waitFor(() => {
      const calls = this.windowCalls();
      return calls.length >= count && calls;
    }, { timeout, what: `${count} app window request(s) in ${this.log}` });
  }

  /**
   * Ends every process the test started (their process groups, and anything else whose
   * command line or working directory lies in the sandbox), then removes the sandbox.
   */
  async cleanup() {
    for (const run of this.runs) {
      if (!run.running) continue;
      try {
        process.kill(-run.pid, 'SIGKILL');
      } catch {
        // The group is gone already.
      }
    }
    const inside = (text) => text === this.root || text.startsWith(`${this.root}/`);
    const strays = () => livePids().filter((pid) =>
      inside(cwdOf(pid)) || readCmdline(pid).some((arg) => arg.includes(`${this.root}/`)));
    for (const pid of strays()) {
      try {
        process.kill(pid, 'SIGKILL');
      } catch {
        // It ended meanwhile.
      }
    }
    await Promise.all(this.runs.map((run) => run.exit(5_000).catch(() => {})));
    await waitFor(() => strays().length === 0, { timeout: 5_000, what: 'the sandbox processes to end' })
      .catch(() => {});
    await fsp.rm(this.root, { recursive: true, force: true, maxRetries: 3 });
  }
}

// A sanitized build reads its options, such as where to write its reports, from the
// environment; they pass through to the binary under test unchanged.
export function sanitizerOptions() {
  const names = ['ASAN_OPTIONS', 'UBSAN_OPTIONS', 'LSAN_OPTIONS', 'TSAN_OPTIONS'];
  return Object.fromEntries(names.filter((name) => process.env[name]).map((name) => [name, process.env[name]]));
}

/** Hands a folder and everything in it to `uid`, without following links. */
export async function chownTree(dir, uid) {
  await fsp.lchown(dir, uid, uid);
  for (const entry of await fsp.readdir(dir, { withFileTypes: true })) {
    const full = path.join(dir, entry.name);
    if (entry.isDirectory()) await chownTree(full, uid);
    else await fsp.lchown(full, uid, uid);
  }
}

/** Starts a TCP listener on the agent port that accepts connections and never answers. */
export async function silentListener(port = AGENT_PORT) {
  const sockets = new Set();
  const server = net.createServer((socket) => {
    sockets.add(socket);
    socket.on('close', () => sockets.delete(socket));
    socket.on('error', () => {});
  });
  server.listen(port, '127.0.0.1');
  await once(server, 'listening');
  return {
    async close() {
      for (const socket of sockets) socket.destroy();
      server.close();
      await once(server, 'close');
    },
  };
}
