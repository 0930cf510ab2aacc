// The real binary where Mirvane is installed already: a second download tells its
// wizard what is installed and what the user chose, an update keeps those choices,
// and the removal takes the installation away (with or without the data folder),
// leaves a bundle of another maker alone, stops at a folder it may not change and
// finishes on a second try, and runs from the installed copy with --uninstall. Neither
// an installation nor a removal takes what is not Mirvane's, and a HOME that is no
// absolute path counts as none.
// The registration tool sits at its full macOS path, which does not exist here: its
// calls are tested in process (tests/integration/uninstall_test.cpp).
import assert from 'node:assert/strict';
import fsp from 'node:fs/promises';
import path from 'node:path';
import { test } from 'node:test';

import {
  NOBODY, SITE, Sandbox, agentAnswers, chownTree, dropsPrivileges, processesMatching, request, waitFor,
  windowAddress,
} from '../support/harness.mjs';
import { OLDER_VERSION, VERSION } from '../support/version.mjs';

const WIZARD_ADDRESS = /^http:\/\/127\.0\.0\.1:(\d+)\/\?t=([0-9a-f]{32})&mode=(install|uninstall)$/;
const STORED_DEFAULTS = { autostart: false, desktop: false, games: true, launch: true, startmenu: false };
const OTHERS_PLIST = '<plist version="1.0"><dict><key>CFBundleIdentifier</key>'
  + '<string>com.example.other</string></dict></plist>\n';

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
    const own = `<string>${VERSION}</string>`;
    assert.ok(info.includes(own), 'the installed Info.plist names the build\'s version');
    await fsp.writeFile(plist, info.replace(own, `<string>${OLDER_VERSION}</string>`));

    const again = await startWizard(box, download.exe, 2);
    const doc = await again.info();
    assert.equal(doc.installed, true);
    assert.equal(doc.installed_version, OLDER_VERSION);
    assert.equal(doc.version, VERSION);
    assert.equal(doc.mode, 'install');
    assert.deepEqual(doc.defaults, STORED_DEFAULTS);
    assert.deepEqual(doc.stored, { ...STORED_DEFAULTS, autostart: true, games: false });

    // The page sends the stored choices unless the user changes them.
    await again.act('install', { ...doc.defaults, ...doc.stored, launch: false });
    assert.equal((await again.outcome()).done, true);
    assert.equal(await box.readFile(prefs), '{\n  "games": false,\n  "autostart": true,\n  "last_check": 0,\n  "lang": ""\n}');
    assert.ok(await present(launchAgent));
    assert.equal((await again.info()).installed_version, VERSION);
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
      step: 'u_close', pct: 10, done: false, error: 'e_close|a Mirvane window did not close',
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
  await box.writeFile(plist, OTHERS_PLIST);
  await box.writeFile(path.join(copy, 'Contents', 'MacOS', 'Mirvane'), 'theirs');

  const wizard = await startWizard(box, download.exe, 1);
  const doc = await wizard.info();
  assert.equal(doc.installed, true);
  assert.equal(doc.installed_version, '');
  await wizard.act('uninstall', { keep: false });
  assert.deepEqual(await wizard.outcome(), {
    step: 'u_files', pct: 70, done: false, error: `e_files|${copy}: not a Mirvane bundle, left in place`,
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
      step: 'u_files', pct: 70, done: false, error: `e_files|${copy}: Permission denied`,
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

test('an installation replaces a broken copy but never another program\'s bundle', { timeout: 90_000 }, async (t) => {
  const cases = [
    { name: 'another program\'s bundle', plist: OTHERS_PLIST, replaced: false },
    { name: 'a copy with no Info.plist', plist: undefined, replaced: true },
  ];
  for (const { name, plist, replaced } of cases) {
    await t.test(name, async (t) => {
      const { box, download } = await downloadBox(t);
      const { copy, copyExe } = paths(box);
      await box.writeFile(copyExe, 'theirs');
      if (plist) await box.writeFile(paths(box).plist, plist);

      const wizard = await startWizard(box, download.exe, 1);
      await wizard.act('install', { launch: false });
      const end = await wizard.outcome();
      if (replaced) {
        assert.equal(end.done, true);
        assert.notEqual(await box.readFile(copyExe), 'theirs');
        return;
      }
      assert.deepEqual(end, {
        step: 's_copy', pct: 20, done: false, error: `e_copy|${copy}: not a Mirvane bundle, left in place`,
      });
      assert.equal(await box.readFile(copyExe), 'theirs');
      assert.equal(await box.readFile(paths(box).plist), plist);
    });
  }
});

test('remains under the removal\'s name are cleared only when they are Mirvane\'s', { timeout: 90_000 },
  async (t) => {
    const { box, download } = await downloadBox(t);
    const { copy } = paths(box);
    const remains = path.join(box.applications, '.Mirvane.app.removing');
    const wizard = await install(box, download, { launch: false });

    // Another program's bundle by that name stays, and so does the copy that would
    // have to take the name.
    await box.writeFile(path.join(remains, 'Contents', 'Info.plist'), OTHERS_PLIST);
    await wizard.act('uninstall', { keep: true });
    assert.deepEqual(await wizard.outcome(), {
      step: 'u_files', pct: 70, done: false,
      error: `e_files|${remains}: not a Mirvane bundle, left in place\n`
        + `${copy}: left in place, as ${remains} is not Mirvane's`,
    });
    assert.equal(await box.readFile(path.join(remains, 'Contents', 'Info.plist')), OTHERS_PLIST);
    assert.equal((await wizard.info()).installed, true);

    // A removal cut short once its Info.plist, which goes last, was gone leaves folders
    // only: Mirvane's, and cleared.
    await fsp.rm(remains, { recursive: true });
    await fsp.mkdir(path.join(remains, 'Contents', 'MacOS'), { recursive: true });
    if (dropsPrivileges) await chownTree(box.applications, NOBODY);
    await wizard.act('uninstall', { keep: true });
    assert.deepEqual(await wizard.outcome(), { step: 'u_done', pct: 100, done: true, error: '' });
    assert.equal(await present(remains), false);
    assert.equal(await present(copy), false);
  });

test('--uninstall from a copy installed through a linked Applications folder removes that copy',
  { timeout: 90_000 }, async (t) => {
    const box = await Sandbox.forTest(t);
    const apps = path.join(box.root, 'Apps');
    await fsp.mkdir(apps);
    await fsp.symlink(apps, box.applications);
    await box.installBrowser();
    const download = await box.layBundle({ site: `${SITE}\n` });
    const { copyExe } = paths(box);
    const first = await install(box, download, { launch: false });
    await first.act('close');
    await first.run.exit(10_000);

    const wizard = await startWizard(box, copyExe, 2, ['--uninstall']);
    await wizard.act('uninstall', { keep: true });
    assert.deepEqual(await wizard.outcome(), { step: 'u_done', pct: 100, done: true, error: '' });
    assert.deepEqual(await fsp.readdir(apps), ['Google Chrome.app']);
  });

test('a HOME that is no absolute path counts as none: nothing is installed or removed against the working folder',
  { timeout: 90_000 }, async (t) => {
    const { box, download } = await downloadBox(t);
    const { copy, copyExe } = paths(box);
    // Taken against the working folder, the sandbox's root, this would name the
    // sandbox's home. Without a home no browser is found: each wizard's page goes to
    // the default handler.
    const startHomeless = async (exe, args, nth) => {
      const run = await box.start(exe, args, { env: { HOME: path.basename(box.home) } });
      const pages = await waitFor(() => {
        const calls = box.calls('open').filter((call) => call.length === 2 && WIZARD_ADDRESS.test(call[1]));
        return calls.length >= nth && calls;
      }, { what: `wizard page ${nth} at the default handler` });
      return new Wizard(run, pages[nth - 1][1]);
    };

    const setup = await startHomeless(download.exe, [], 1);
    await setup.act('install', { launch: false });
    assert.deepEqual(await setup.outcome(), { step: 's_copy', pct: 20, done: false, error: 'e_copy|' });
    assert.equal(await present(copy), false);
    // One wizard at a time: this one ends before the next starts.
    await setup.act('close');
    await setup.run.exit(10_000);

    const installer = await install(box, download, { launch: false });
    await installer.act('close');
    await installer.run.exit(10_000);
    const removal = await startHomeless(copyExe, ['--uninstall'], 2);
    await removal.act('uninstall', { keep: false });
    assert.deepEqual(await removal.outcome(), {
      step: 'u_close', pct: 10, done: false, error: 'e_folders|HOME is not set to an absolute path: nothing was removed',
    });
    assert.equal(await present(copy), true);
    assert.equal(await present(path.join(box.dataDir, 'prefs.json')), true);
  });
