// The real binary where Mirvane is installed already: a second download tells its
// wizard what is installed and what the user chose, an update keeps those choices,
// and the removal takes the installation away (with or without the data folder),
// leaves a bundle of another maker alone, stops at a folder it may not change and
// finishes on a second try, and runs from the installed copy with --uninstall.
// The registration tool sits at its full macOS path, which does not exist here: its
// calls are tested in process (tests/integration/uninstall_test.cpp).
import assert from 'node:assert/strict';
import fsp from 'node:fs/promises';
import path from 'node:path';
import { test } from 'node:test';

import {
  SITE, Sandbox, agentAnswers, processesMatching, request, waitFor, windowAddress,
} from '../support/harness.mjs';

const WIZARD_ADDRESS = /^http:\/\/127\.0\.0\.1:(\d+)\/\?t=([0-9a-f]{32})&mode=(install|uninstall)$/;
const STORED_DEFAULTS = { autostart: false, desktop: false, games: true, launch: true, startmenu: false };

class Wizard {
  constructor(run, address) {
    const [, port, token, mode] = WIZARD_ADDRESS.exec(address) ?? [];
    assert.ok(port, `a wizard address: ${address}`);
    Object.assign(this, { run, port: Number(port), token, mode });
  }

  async info() {
    return JSON.parse((await request({ port: this.port, path: `/api/info?t=${this.token}` })).body);
  }

  async status() {
    return JSON.parse((await request({ port: this.port, path: `/api/status?t=${this.token}` })).body);
  }

  async act(action, opts) {
    // The record shows the last action's end until the new one has begun.
    this.before = JSON.stringify(await this.status());
    this.prefix = action === 'uninstall' ? 'u_' : 's_';
    const reply = await request({
      port: this.port,
      method: 'POST',
      path: `/api/do?t=${this.token}`,
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ action, opts }),
    });
    assert.equal(reply.status, 200);
  }

  // Follows the progress record, as the page does, until the last action is done or
  // has failed.
  async outcome(timeout = 30_000) {
    return waitFor(async () => {
      const status = await this.status();
      const ended = (status.done || status.error) && status.step.startsWith(this.prefix)
        && JSON.stringify(status) !== this.before;
      return ended && status;
    }, { timeout, interval: 200, what: 'the end of the action' });
  }
}

// A home with a browser and a download of Mirvane.
async function downloadBox(t) {
  const box = await Sandbox.forTest(t);
  await box.installBrowser();
  const download = await box.layBundle({ site: `${SITE}\n` });
  return { box, download };
}

// Starts exe and waits for the wizard window it asks for, the nth of the test.
async function startWizard(box, exe, nth, args = []) {
  const run = await box.start(exe, args);
  const windows = await box.waitForWindows(nth);
  return new Wizard(run, windowAddress(windows[nth - 1]));
}

function paths(box) {
  const copy = path.join(box.applications, 'Mirvane.app');
  return {
    copy,
    copyExe: path.join(copy, 'Contents', 'MacOS', 'Mirvane'),
    plist: path.join(copy, 'Contents', 'Info.plist'),
    launchAgent: path.join(box.home, 'Library', 'LaunchAgents', 'app.mirvane.desktop.plist'),
    prefs: path.join(box.dataDir, 'prefs.json'),
  };
}

// Installs from the download through the wizard's API and waits for the end.
async function install(box, download, opts) {
  const wizard = await startWizard(box, download.exe, 1);
  await wizard.act('install', opts);
  assert.equal((await wizard.outcome()).done, true);
  return wizard;
}

async function present(file) {
  return fsp.lstat(file).then(() => true, () => false);
}

test('a second download sees the installation, and an update keeps the stored choices', { timeout: 120_000 },
  async (t) => {
    const { box, download } = await downloadBox(t);
    const { launchAgent, plist, prefs } = paths(box);
    const first = await install(box, download, { games: false, autostart: true, launch: false });
    await first.act('close');
    await first.run.exit(10_000);

    // The installed copy is an older version.
    const info = await box.readFile(plist);
    await fsp.writeFile(plist, info.replace('<string>7.7.0</string>', '<string>7.6.0</string>'));

    const again = await startWizard(box, download.exe, 2);
    const doc = await again.info();
    assert.equal(doc.installed, true);
    assert.equal(doc.installed_version, '7.6.0');
    assert.equal(doc.version, '7.7.0');
    assert.equal(doc.mode, 'install');
    assert.deepEqual(doc.defaults, STORED_DEFAULTS);
    assert.deepEqual(doc.stored, { ...STORED_DEFAULTS, autostart: true, games: false });

    // The page sends the stored choices unless the user changes them.
    await again.act('install', { ...doc.defaults, ...doc.stored, launch: false });
    assert.equal((await again.outcome()).done, true);
    assert.equal(await box.readFile(prefs), '{\n  "games": false,\n  "autostart": true,\n  "last_check": 0,\n  "lang": ""\n}');
    assert.ok(await present(launchAgent));
    assert.equal((await again.info()).installed_version, '7.7.0');
  });

test('removal takes the running agent, the LaunchAgent, the copy and the data folder, or keeps the data',
  { timeout: 120_000 }, async (t) => {
    for (const keep of [false, true]) {
      await t.test(keep ? 'keep' : 'everything', async (t) => {
        const { box, download } = await downloadBox(t);
        const { copy, launchAgent } = paths(box);
        // With launch on, the installed copy starts and becomes the agent.
        const first = await install(box, download, { games: true, autostart: true, launch: true });
        await waitFor(agentAnswers, { what: 'the installed copy to become the agent' });
        await box.waitForWindows(2); // the agent's own window comes before the next wizard's
        // The wizard's window went with it.
        await first.run.exit(10_000);
        await waitFor(() => processesMatching(box.wizardProfileDir).length === 0,
          { timeout: 3_000, what: "the first wizard's window to end" });

        const wizard = await startWizard(box, download.exe, 3);
        assert.equal((await wizard.info()).installed, true);
        // The site's window, which quitting the agent leaves open, and the wizard's own.
        assert.equal(processesMatching(box.profileDir).length, 1);
        assert.equal(processesMatching(box.wizardProfileDir).length, 1);
        await wizard.act('uninstall', { keep });
        const end = await wizard.outcome();
        assert.deepEqual(end, { step: 'u_done', pct: 100, done: true, error: '' });

        assert.deepEqual(processesMatching(box.profileDir), []);
        assert.equal(processesMatching(box.wizardProfileDir).length, 1);
        assert.equal(await agentAnswers(), false);
        assert.equal(await present(launchAgent), false);
        assert.equal(await present(copy), false);
        assert.deepEqual(await fsp.readdir(box.applications), ['Google Chrome.app']);
        assert.equal(await present(download.bundle), true);
        assert.equal(await present(path.join(box.dataDir, 'prefs.json')), keep);
        assert.equal(await present(path.join(box.dataDir, 'site.url')), keep);
        assert.equal((await wizard.info()).installed, false);
        assert.ok(wizard.run.running, 'the wizard stays for its last view');
      });
    }
  });

test('a window that does not close stops the removal before anything goes; Try again finishes it',
  { timeout: 90_000 }, async (t) => {
    const { box, download } = await downloadBox(t);
    const { copy, launchAgent } = paths(box);
    const first = await install(box, download, { autostart: true, launch: false });
    const chrome = path.join(box.applications, 'Google Chrome.app', 'Contents', 'MacOS', 'Google Chrome');
    const window = await box.start(chrome, [`--app=${SITE}/app/?desktop=mac`, `--user-data-dir=${box.profileDir}`],
      { env: { MIRVANE_STANDIN_TERM: 'ignore' } });
    await waitFor(() => processesMatching(box.profileDir).length === 1, { what: 'the stubborn window' });

    await first.act('uninstall', { keep: false });
    assert.deepEqual(await first.outcome(), {
      step: 'u_close', pct: 10, done: false, error: 'u_close|a Mirvane window did not close',
    });
    assert.ok(window.running);
    assert.equal(await present(copy), true);
    assert.equal(await present(launchAgent), true);
    assert.equal(await present(path.join(box.dataDir, 'prefs.json')), true);

    // The user closes it.
    process.kill(window.pid, 'SIGKILL');
    await window.exit(5_000);
    await first.act('uninstall', { keep: false });
    assert.deepEqual(await first.outcome(), { step: 'u_done', pct: 100, done: true, error: '' });
    assert.equal(await present(copy), false);
    assert.equal(await present(box.dataDir), false);
  });

test('a bundle of another maker at the install path is left whole and named', { timeout: 60_000 }, async (t) => {
  const { box, download } = await downloadBox(t);
  const { copy, plist } = paths(box);
  await box.writeFile(plist, '<plist version="1.0"><dict><key>CFBundleIdentifier</key>'
    + '<string>com.example.other</string></dict></plist>\n');
  await box.writeFile(path.join(copy, 'Contents', 'MacOS', 'Mirvane'), 'theirs');

  const wizard = await startWizard(box, download.exe, 1);
  const doc = await wizard.info();
  assert.equal(doc.installed, true);
  assert.equal(doc.installed_version, '');
  await wizard.act('uninstall', { keep: false });
  assert.deepEqual(await wizard.outcome(), {
    step: 'u_files', pct: 70, done: false, error: `u_files|${copy}: not a Mirvane bundle, left in place`,
  });
  assert.equal(await box.readFile(path.join(copy, 'Contents', 'MacOS', 'Mirvane')), 'theirs');
  assert.equal(await present(box.dataDir), false);
});

test('a folder the removal may not change stops it at its step; the second try finishes', { timeout: 90_000 },
  async (t) => {
    const { box, download } = await downloadBox(t);
    const { copy, copyExe, launchAgent } = paths(box);
    const first = await install(box, download, { autostart: true, launch: false });

    await fsp.chmod(box.applications, 0o555);
    await first.act('uninstall', { keep: false });
    assert.deepEqual(await first.outcome(), {
      step: 'u_files', pct: 70, done: false, error: `u_files|${copy}: Permission denied`,
    });
    // What went before stays removed; the copy is whole and the data folder untouched.
    assert.equal(await present(launchAgent), false);
    assert.notEqual(await box.readFile(copyExe), undefined);
    assert.equal(await present(path.join(box.dataDir, 'prefs.json')), true);

    await fsp.chmod(box.applications, 0o755);
    await first.act('uninstall', { keep: false });
    assert.deepEqual(await first.outcome(), { step: 'u_done', pct: 100, done: true, error: '' });
    assert.equal(await present(copy), false);
    assert.equal(await present(box.dataDir), false);
  });

test('--uninstall starts the installed copy in the removal, which removes that copy', { timeout: 90_000 },
  async (t) => {
    const { box, download } = await downloadBox(t);
    const { copy, copyExe, launchAgent } = paths(box);
    const first = await install(box, download, { autostart: true, launch: false });
    await first.act('close');
    await first.run.exit(10_000);

    const wizard = await startWizard(box, copyExe, 2, ['--uninstall']);
    assert.equal(wizard.mode, 'uninstall');
    assert.equal((await wizard.info()).mode, 'uninstall');
    await wizard.act('uninstall', { keep: true });
    assert.deepEqual(await wizard.outcome(), { step: 'u_done', pct: 100, done: true, error: '' });
    assert.equal(await present(copy), false);
    assert.equal(await present(launchAgent), false);
    assert.equal(await present(path.join(box.dataDir, 'site.url')), true);
    assert.ok(wizard.run.running);
  });
