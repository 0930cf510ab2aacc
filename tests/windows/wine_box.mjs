// What every test of the real Mirvane.exe under Wine needs: a copy of the prepared
// prefix (scripts/windows-test makes it once per run: no Mono or Gecko, no menu
// entries, a user folder with non-ASCII letters, plain folders where Wine would link
// the home folder, the stand-in browser registered under App Paths), a scratch HOME,
// the stand-ins' call log, and a clean-up that ends the prefix's wineserver and
// removes everything. Neither the machine's own ~/.wine nor its home folder is used.
import { execFile, spawn } from 'node:child_process';
import { closeSync, openSync } from 'node:fs';
import fs from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { after, before } from 'node:test';
import { promisify } from 'node:util';

import { sleep } from '../support/harness.mjs';

const run = promisify(execFile);

export const WINE = '/usr/lib/wine/wine64';
export const USER = 'G\u00fcl\u015fen';
export const USER_FOLDER = `C:/users/${USER}`;
export const PROFILE = `${USER_FOLDER}/AppData/Local/Mirvane/Profile`;
// The stand-in browser, where scripts/wine-prefix registers it.
export const BROWSER = `${USER_FOLDER}/AppData/Local/Browser/chrome.exe`;
// Relative to the user folder: where the installed copy lives, the only one that runs as the companion.
export const INSTALL_FOLDER = 'AppData/Local/Programs/Mirvane';

// The download that carries its site sealed in, as a site ships it: the build's
// Mirvane.exe linked again with the demo site's loopback address in its resources
// (cmake/windows-exe.cmake), in the build folder.
export const SEALED = { exe: 'sealed/Mirvane.exe', site: 'http://127.0.0.1:47220' };

const template = process.env.MIRVANE_WINE_TEMPLATE;
const build = process.env.MIRVANE_WINDOWS_BUILD;

/**
 * A step of a story that several tests check: run once, by the first test that needs
 * it, and its outcome (or its failure) shared by every later one. A test checks one
 * thing of a step, so a failed check hides none of the others.
 */
export function once(step) {
  let outcome;
  return () => (outcome ??= step());
}

/** A Windows path for a Linux one, through Wine's Z: drive. */
export function windowsPath(linuxPath) {
  return `Z:${linuxPath.replaceAll('/', '\\')}`;
}

export class WineBox {
  /** A box for one test, removed when the test ends. */
  static forTest(t) {
    return WineBox.create((cleanUp) => t.after(cleanUp));
  }

  /**
   * A box shared by the tests of a describe block, made before the first and removed
   * after the last; called in the block's body. Gives the box's getter.
   */
  static forSuite() {
    let box;
    let cleanUp;
    before(async () => { box = await WineBox.create((end) => { cleanUp = end; }); });
    after(() => cleanUp?.());
    return () => box;
  }

  /** A new box; onCleanUp is handed its removal before anything is laid in it. */
  static async create(onCleanUp) {
    if (!template || !build) throw new Error('MIRVANE_WINE_TEMPLATE and MIRVANE_WINDOWS_BUILD must be set (scripts/windows-test)');
    const root = await fs.mkdtemp(path.join(os.tmpdir(), 'mirvane-wine-'));
    const box = new WineBox(root);
    onCleanUp(() => box.cleanUp());
    await run('cp', ['-a', path.join(template, 'prefix'), box.prefix]);
    await fs.mkdir(box.home);
    return box;
  }

  constructor(root) {
    this.root = root;
    this.prefix = path.join(root, 'prefix');
    this.home = path.join(root, 'home');
    this.log = path.join(root, 'standins.log');
    this.users = path.join(this.prefix, 'drive_c', 'users', USER);
    this.runs = [];
    this.drives = [];
  }

  /**
   * A drive letter of its own, as a second disk: the letter (such as 'd') mapped to a
   * new temporary folder on the machine's memory file system, another file system than
   * the prefix's. Its Linux path; removed with the box.
   */
  async addDrive(letter) {
    const folder = await fs.mkdtemp(path.join('/dev/shm', 'mirvane-drive-'));
    this.drives.push(folder);
    await fs.symlink(folder, path.join(this.prefix, 'dosdevices', `${letter}:`));
    return folder;
  }

  get env() {
    return {
      PATH: '/usr/bin:/bin',
      // Wine reads file names and arguments in the Unix locale's encoding.
      LANG: 'C.UTF-8',
      HOME: this.home,
      USER,
      LOGNAME: USER,
      WINEPREFIX: this.prefix,
      WINEDEBUG: '-all',
      WINEDLLOVERRIDES: 'mscoree,mshtml=;winemenubuilder.exe=d;winebrowser.exe=d',
      MIRVANE_STANDIN_LOG: windowsPath(this.log),
      // wineserver keeps its socket under TMPDIR: every Wine call of the prefix, the
      // clean-up's `wineserver -k` in a shell included, must look in the same one.
      ...(process.env.TMPDIR && { TMPDIR: process.env.TMPDIR }),
    };
  }

  /**
   * Mirvane.exe (the build's, or the one at exe in the build folder) and, unless site
   * is null, its site.url in the user's Downloads folder; its Windows path.
   */
  layDownload(site, exe) {
    return this.layCopy('Downloads', site, exe);
  }

  /** Mirvane.exe and its site.url where the installation puts the copy; its Windows path. */
  layInstalled(site) {
    return this.layCopy(INSTALL_FOLDER, site);
  }

  async layCopy(folder, site, exe = 'Mirvane.exe') {
    const linuxFolder = path.join(this.users, folder);
    await fs.mkdir(linuxFolder, { recursive: true });
    await fs.copyFile(path.join(build, exe), path.join(linuxFolder, 'Mirvane.exe'));
    if (site) await fs.writeFile(path.join(linuxFolder, 'site.url'), `${site}\n`);
    return `${USER_FOLDER}/${folder}/Mirvane.exe`.replaceAll('/', '\\');
  }

  /** The prefix's Linux path for a path of its C: drive given the Windows way. */
  linuxPath(windows) {
    const rest = windows.replaceAll('\\', '/').replace(/^C:\//i, '');
    return path.join(this.prefix, 'drive_c', rest);
  }

  /**
   * The values of a key under HKCU, by name ("" for the default value): a text as a
   * string, a DWORD as a number. None when the key is not there. Read through
   * `reg export`, whose file is UTF-16 (`reg query` prints in the console's code page).
   */
  async registry(key) {
    return this.registryAt(`HKEY_CURRENT_USER\\${key}`);
  }

  /** The values of a key given with its root's full name, such as HKEY_LOCAL_MACHINE\\Software. */
  async registryAt(key) {
    const file = path.join(this.root, 'export.reg');
    await fs.rm(file, { force: true });
    const exported = await run(WINE, ['reg', 'export', key, windowsPath(file), '/y'], { env: this.env })
      .then(() => true, () => false);
    if (!exported) return undefined;
    const text = (await fs.readFile(file)).toString('utf16le').replace(/^\uFEFF/, '');
    return parseRegFile(text)[key.toLowerCase()];
  }

  /** Writes a text value under HKCU, as another program would. */
  async setRegistry(key, name, data) {
    const named = name === '' ? ['/ve'] : ['/v', name];
    await this.reg(['add', `HKCU\\${key}`, ...named, '/d', data, '/f']);
  }

  /** Runs Windows' `reg` in the prefix with these arguments. */
  async reg(args) {
    await run(WINE, ['reg', ...args], { env: this.env });
  }

  /**
   * Starts a Windows program of the prefix by its Windows path; with `output`, its
   * standard output and error go to that file, which outlives any program it starts;
   * `env` adds to the box's environment, for it and all it starts.
   */
  start(program, args = [], { output, env } = {}) {
    const file = output ? openSync(output, 'w') : 'ignore';
    const started = new WineRun(spawn(WINE, [program, ...args], { env: { ...this.env, ...env }, stdio: ['ignore', file, file] }));
    if (output) closeSync(file);
    this.runs.push(started);
    return started;
  }

  /** Starts the stand-in game under a game's executable name, for seconds. */
  async startGame(name, seconds) {
    const exe = path.join(this.root, name);
    await fs.copyFile(path.join(build, 'tests/windows/game.exe'), exe);
    return this.start(windowsPath(exe), [String(seconds)]);
  }

  /** The argument vectors the stand-in browser recorded, in order. */
  async browserCalls() {
    return (await this.browserRuns()).map((run) => run.argv);
  }

  /** Each start of the stand-in browser, in order: { argv, cwd }, cwd its working folder. */
  async browserRuns() {
    return (await this.standinLines()).filter((line) => !Array.isArray(line));
  }

  /** The requests to close a stand-in browser's window: [what, its arguments...], in order. */
  async browserCloses() {
    return (await this.standinLines()).filter((line) => Array.isArray(line) && line[0] === 'closed').map((line) => line.slice(1));
  }

  /** The profile folders of the stand-in browsers running now, one for each, with forward slashes. */
  async browsersAlive() {
    const prefix = `${path.basename(this.log)}.alive-`;
    const names = (await fs.readdir(path.dirname(this.log))).filter((name) => name.startsWith(prefix));
    const profiles = await Promise.all(names.map((name) => fs.readFile(path.join(path.dirname(this.log), name), 'utf8').catch(() => null)));
    return profiles.filter((profile) => profile !== null).map((profile) => profile.replaceAll('\\', '/'));
  }

  async standinLines() {
    const text = await fs.readFile(this.log, 'utf8').catch(() => '');
    return text.split('\n').filter(Boolean).map((line) => JSON.parse(line));
  }

  async cleanUp() {
    await run('wineserver', ['-k'], { env: this.env }).catch(() => {});
    for (const started of this.runs) if (started.running) started.child.kill('SIGKILL');
    await fs.rm(this.root, { recursive: true, force: true });
    for (const folder of this.drives) await fs.rm(folder, { recursive: true, force: true });
  }
}

// A .reg file's keys (lower case) with their values: "text", dword:hex as a number,
// hex:bytes (binary, one line's worth: a longer value wraps) as its hexadecimal digits.
function parseRegFile(text) {
  const keys = {};
  let values;
  for (const line of text.split(/\r?\n/)) {
    const key = /^\[(.*)\]$/.exec(line);
    if (key) {
      values = {};
      keys[key[1].toLowerCase()] = values;
      continue;
    }
    const value = /^(@|"(?:[^"\\]|\\.)*")=(?:"((?:[^"\\]|\\.)*)"|dword:([0-9a-f]{8})|hex:((?:[0-9a-f]{2},?)*))$/.exec(line);
    if (!value || !values) continue;
    const unescape = (quoted) => quoted.replace(/\\(.)/g, '$1');
    const name = value[1] === '@' ? '' : unescape(value[1].slice(1, -1));
    if (value[3] !== undefined) values[name] = parseInt(value[3], 16);
    else if (value[4] !== undefined) values[name] = value[4].replaceAll(',', '');
    else values[name] = unescape(value[2]);
  }
  return keys;
}

/**
 * A program started under Wine, and its end. Its output is not kept: the processes it
 * starts get Wine's Unix descriptors, so a pipe of ours would stay open as long as
 * the browser it started, long after the program itself has ended.
 */
class WineRun {
  constructor(child) {
    this.child = child;
    this.result = null;
    this.ended = new Promise((resolve) => {
      child.on('exit', (code, signal) => { this.result = { code, signal }; resolve(this.result); });
    });
  }

  get running() { return this.result === null; }

  /** Waits for the end: { code, signal }. Throws after `timeout` milliseconds. */
  async exit(timeout) {
    const outcome = await Promise.race([this.ended, sleep(timeout, 'timeout', { ref: false })]);
    if (outcome === 'timeout') throw new Error(`still running after ${timeout} ms`);
    return outcome;
  }
}
