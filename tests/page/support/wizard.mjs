// Runs the built program in wizard mode the way a user meets it: a copy of the bundle
// in a Downloads folder of a temporary home, the project's stand-ins for the macOS
// programs first on PATH, and, when the tests run as root, the unprivileged user
// nobody, so that reaching the /Applications candidate can never write the machine's
// root. The wizard's address is read from what the `open` stand-in recorded.
import { spawn } from 'node:child_process';
import fs from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';

import {
  NOBODY, SITE, bundleSource, chownTree, dropsPrivileges as asNobody, sanitizerOptions, sleep, standinsSource,
} from '../../support/harness.mjs';

export { SITE };

const standins = standinsSource();

// A stand-in `ditto` that takes its time, so that the copy step stays on screen for
// a few status polls.
async function writeSlowDitto(binDir, seconds) {
  await fs.mkdir(binDir, { recursive: true });
  const script = path.join(binDir, 'ditto');
  await fs.writeFile(script, `#!/bin/sh\nsleep ${seconds}\nexec "${standins}/ditto" "$@"\n`, { mode: 0o755 });
}

// Options:
//   env          extra environment of the program (LANG, ...)
//   dittoDelay   seconds the copy takes
//   prepareHome  async (home) => ..., run as root after the home was handed to nobody,
//                so that what it creates stays out of nobody's reach
//   args         the program's arguments, such as --uninstall
export async function startWizard({ env = {}, dittoDelay = 0, prepareHome, args = [] } = {}) {
  const root = await fs.mkdtemp(path.join(os.tmpdir(), 'mirvane-page-'));
  const home = path.join(root, 'home');
  const tmp = path.join(root, 'tmp');
  const bin = path.join(root, 'bin');
  const log = path.join(root, 'standins.log');
  const app = path.join(home, 'Downloads', 'Mirvane.app');
  await fs.chmod(root, 0o755);
  await fs.mkdir(tmp, { recursive: true });
  await fs.cp(bundleSource(), app, { recursive: true });
  await fs.mkdir(path.join(app, 'Contents/Resources'), { recursive: true });
  await fs.writeFile(path.join(app, 'Contents/Resources/site.url'), SITE + '\n');
  await fs.writeFile(log, '');
  if (dittoDelay > 0) await writeSlowDitto(bin, dittoDelay);
  if (asNobody) {
    for (const dir of [home, tmp]) await chownTree(dir, NOBODY);
    await fs.lchown(log, NOBODY, NOBODY);
  }
  if (prepareHome) await prepareHome(home);

  const exe = path.join(app, 'Contents/MacOS/Mirvane');
  const childEnv = {
    HOME: home,
    TMPDIR: tmp,
    PATH: [...(dittoDelay > 0 ? [bin] : []), standins, '/usr/bin', '/bin'].join(':'),
    MIRVANE_STANDIN_LOG: log,
    ...sanitizerOptions(),
    ...env,
  };
  const command = asNobody
    ? ['setpriv', ['--reuid=' + NOBODY, '--regid=' + NOBODY, '--clear-groups', '--', exe, ...args]]
    : [exe, args];
  const child = spawn(command[0], command[1], { env: childEnv, cwd: root, stdio: ['ignore', 'ignore', 'pipe'] });
  let stderr = '';
  child.stderr.on('data', (chunk) => { stderr += chunk; });
  const exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));
  let running = true;
  let stopping = false;
  exited.then(({ code, signal }) => {
    running = false;
    // A test that still talks to the program would see no more than a refused connection.
    if (!stopping) console.error(`the wizard ended by itself (code ${code}, signal ${signal}): ${stderr}`);
  });

  const wizard = {
    root,
    home,
    exited,
    get running() { return running; },
    async calls() {
      const text = await fs.readFile(log, 'utf8');
      return text.split('\n').filter(Boolean).map((line) => JSON.parse(line));
    },
    // Everything this run started is ended by its process id: the wizard, and any
    // copy of the program that the `open` stand-in started from the temporary home.
    async stop() {
      stopping = true;
      if (running) child.kill('SIGKILL');
      await exited;
      await killProgramsUnder(root);
      await fs.rm(root, { recursive: true, force: true });
    },
  };

  try {
    wizard.address = await waitForAddress(wizard, () => stderr);
  } catch (error) {
    await wizard.stop();
    throw error;
  }
  return wizard;
}

async function waitForAddress(wizard, stderr) {
  for (let waited = 0; waited < 15000; waited += 50) {
    const call = (await wizard.calls()).find(
      (args) => args[0] === 'open' && args.length === 2 && args[1].startsWith('http://127.0.0.1:'));
    if (call) return call[1];
    if (!wizard.running) throw new Error('the program ended before opening its wizard: ' + stderr());
    await sleep(50);
  }
  throw new Error('the program opened no wizard address within 15 s');
}

async function killProgramsUnder(root) {
  for (const pid of await fs.readdir('/proc')) {
    if (!/^\d+$/.test(pid)) continue;
    const exe = await fs.readlink(`/proc/${pid}/exe`).catch(() => '');
    if (!exe.startsWith(root + path.sep)) continue;
    try {
      process.kill(Number(pid), 'SIGKILL');
    } catch {
      // already gone
    }
  }
}

// The token-free variant of the wizard's address, and one with a wrong token.
export function withToken(address, token) {
  const url = new URL(address);
  if (token === undefined) url.searchParams.delete('t');
  else url.searchParams.set('t', token);
  return url.href;
}
