// The installation and removal of the real Mirvane.exe under Wine, as a player on
// Windows meets them: a download from the browser (with its Zone.Identifier mark)
// installs into %LOCALAPPDATA%\Programs\Mirvane with no admin rights, its shortcuts
// and its values under HKCU; an update keeps the choices; the removal, from the
// wizard and from the installed copy as Settings -> Apps starts it, leaves nothing of
// Mirvane's and everything of another program's.
import assert from 'node:assert/strict';
import fs from 'node:fs/promises';
import path from 'node:path';
import { test } from 'node:test';

import { SITE, agentAnswers, request, waitFor } from '../support/harness.mjs';
import { USER_FOLDER, WineBox } from './wine_box.mjs';

const VERSION = process.env.MIRVANE_VERSION;
const WIZARD_ADDRESS = /^--app=http:\/\/127\.0\.0\.1:(\d+)\/\?t=([0-9a-f]{32})&mode=(install|uninstall)$/;
const W = (folder) => folder.replaceAll('/', '\\');
const INSTALL_DIR = `${USER_FOLDER}/AppData/Local/Programs/Mirvane`;
const COPY = W(`${INSTALL_DIR}/Mirvane.exe`);
const DATA_DIR = `${USER_FOLDER}/AppData/Local/Mirvane`;
const START_MENU_LINK = `${USER_FOLDER}/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Mirvane.lnk`;
const DESKTOP_LINK = `${USER_FOLDER}/Desktop/Mirvane.lnk`;
const RUN_KEY = 'Software\\Microsoft\\Windows\\CurrentVersion\\Run';
const PROTOCOL_KEY = 'Software\\Classes\\mirvane';
const UNINSTALL_KEY = 'Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Mirvane';
const ZONE = '[ZoneTransfer]\r\nZoneId=3\r\nHostUrl=https://mirvane.example/download\r\n';

/** A running wizard: its page's calls, as the page makes them. */
class WizardPage {
  constructor(box, run, port, token) {
    Object.assign(this, { box, run, port, token });
  }

  static async open(box, exe, args) {
    const before = (await box.browserCalls()).length;
    const run = box.start(exe, args);
    let found;
    await waitFor(async () => {
      found = (await box.browserCalls()).slice(before).map((call) => WIZARD_ADDRESS.exec(call[1])).find(Boolean);
      return Boolean(found);
    }, { timeout: 60_000, what: "the wizard's window" });
    return new WizardPage(box, run, Number(found[1]), found[2]);
  }

  async info() {
    return JSON.parse((await request({ port: this.port, path: `/api/info?t=${this.token}` })).body);
  }

  /** Runs an action and waits for its end: the last status. */
  async act(action, opts) {
    const reply = await request({
      port: this.port, method: 'POST', path: `/api/do?t=${this.token}`,
      headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ action, opts }), timeout: 60_000,
    });
    assert.equal(reply.status, 200);
    let status;
    await waitFor(async () => {
      status = JSON.parse((await request({ port: this.port, path: `/api/status?t=${this.token}` })).body);
      return status.done || status.error !== '';
    }, { timeout: 60_000, interval: 250, what: `the ${action} to end` });
    return status;
  }
}

async function exists(file) {
  return fs.access(file).then(() => true, () => false);
}

// The download as a browser leaves it: Mirvane.exe with site.url and the mark of the
// web (under Wine a stream is a file of its own, named as Windows names the stream).
async function download(box) {
  const exe = await box.layDownload(SITE);
  await fs.writeFile(`${box.linuxPath(exe)}:Zone.Identifier`, ZONE);
  return exe;
}

test('a download installs: the copy without its mark, the shortcuts, HKCU alone, and the installed copy runs', { timeout: 240_000 }, async (t) => {
  const box = await WineBox.forTest(t);
  const exe = await download(box);
  // Wine's copy carries no stream, as Windows' would: one lies on the copy's name.
  await fs.mkdir(box.linuxPath(INSTALL_DIR), { recursive: true });
  await fs.writeFile(`${box.linuxPath(COPY)}:Zone.Identifier`, ZONE);
  const wizard = await WizardPage.open(box, exe, ['--uninstall']);

  const status = await wizard.act('install', { autostart: true, games: false, desktop: true, startmenu: true });
  assert.deepEqual(status, { step: 's_done', pct: 100, done: true, error: '' });

  assert.deepEqual(await fs.readFile(box.linuxPath(COPY)), await fs.readFile(box.linuxPath(exe)));
  assert.equal(await exists(`${box.linuxPath(COPY)}:Zone.Identifier`), false, 'the mark of the web is gone');
  assert.equal(await exists(`${box.linuxPath(exe)}:Zone.Identifier`), true, 'the download is left as it was');
  assert.deepEqual((await fs.readdir(box.linuxPath(INSTALL_DIR))).sort(), ['Mirvane.exe']);
  assert.equal(await fs.readFile(path.join(box.linuxPath(DATA_DIR), 'site.url'), 'utf8'), `${SITE}\n`);
  assert.deepEqual(JSON.parse(await fs.readFile(path.join(box.linuxPath(DATA_DIR), 'prefs.json'), 'utf8')),
    { games: false, autostart: true, last_check: 0, lang: '' });

  assert.deepEqual(await box.registry(RUN_KEY), { Mirvane: `"${COPY}" --autostart` });
  assert.deepEqual(await box.registry(PROTOCOL_KEY), { '': 'URL:Mirvane', 'URL Protocol': '' });
  assert.deepEqual(await box.registry(`${PROTOCOL_KEY}\\DefaultIcon`), { '': `"${COPY}",0` });
  assert.deepEqual(await box.registry(`${PROTOCOL_KEY}\\shell\\open\\command`), { '': `"${COPY}" "%1"` });
  assert.deepEqual(await box.registry(UNINSTALL_KEY), {
    DisplayName: 'Mirvane',
    DisplayVersion: VERSION,
    Publisher: 'Mirvane',
    DisplayIcon: `${COPY},0`,
    InstallLocation: W(INSTALL_DIR),
    UninstallString: `"${COPY}" --uninstall`,
    URLInfoAbout: SITE,
    EstimatedSize: Math.ceil((await fs.stat(box.linuxPath(COPY))).size / 1024),
    NoModify: 1,
    NoRepair: 1,
  });
  // Nothing for every user: the machine's classes have no mirvane key.
  assert.equal(await box.registryAt('HKEY_LOCAL_MACHINE\\Software\\Classes\\mirvane'), undefined);

  assert.ok(await exists(box.linuxPath(START_MENU_LINK)));
  assert.ok(await exists(box.linuxPath(DESKTOP_LINK)));
  assert.deepEqual((await wizard.info()).stored,
    { autostart: true, desktop: true, games: false, launch: true, startmenu: true });
});
