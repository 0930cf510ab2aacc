// A wizard of the real Mirvane.exe under Wine, driven through its page's own calls,
// and the places where an installation leaves its traces: what the tests that install
// and remove it share.
import assert from 'node:assert/strict';
import fs from 'node:fs/promises';
import path from 'node:path';

import { request, waitFor } from '../support/harness.mjs';
import { USER_FOLDER } from './wine_box.mjs';

export const WIZARD_ADDRESS = /^--app=http:\/\/127\.0\.0\.1:(\d+)\/\?t=([0-9a-f]{32})&mode=(install|uninstall)$/;
export const W = (folder) => folder.replaceAll('/', '\\');
export const INSTALL_DIR = `${USER_FOLDER}/AppData/Local/Programs/Mirvane`;
export const COPY = W(`${INSTALL_DIR}/Mirvane.exe`);
export const DATA_DIR = `${USER_FOLDER}/AppData/Local/Mirvane`;
export const START_MENU_LINK = `${USER_FOLDER}/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Mirvane.lnk`;
export const DESKTOP_LINK = `${USER_FOLDER}/Desktop/Mirvane.lnk`;
export const RUN_KEY = 'Software\\Microsoft\\Windows\\CurrentVersion\\Run';
// Task Manager's Startup apps keeps its switch for each Run value here.
export const STARTUP_APPROVED_KEY = 'Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run';
export const PROTOCOL_KEY = 'Software\\Classes\\mirvane';
export const UNINSTALL_KEY = 'Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Mirvane';

/** A running wizard: its page's calls, as the page makes them. */
export class WizardPage {
  constructor(box, run, port, token) {
    Object.assign(this, { box, run, port, token });
  }

  static async open(box, exe, args = []) {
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

  async status() {
    return JSON.parse((await request({ port: this.port, path: `/api/status?t=${this.token}` })).body);
  }

  /** Runs an action and waits for its end: the last status. */
  async act(action, opts) {
    // The action runs on after the answer: until it starts, the status is the last one's.
    const before = JSON.stringify(await this.status());
    const reply = await request({
      port: this.port, method: 'POST', path: `/api/do?t=${this.token}`,
      headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ action, opts }), timeout: 60_000,
    });
    assert.equal(reply.status, 200);
    let status;
    await waitFor(async () => {
      status = await this.status();
      return (status.done || status.error !== '') && JSON.stringify(status) !== before;
    }, { timeout: 60_000, interval: 250, what: `the ${action} to end` });
    return status;
  }

  /** Closes the page, as its close button does, and waits for the wizard's end. */
  async close() {
    await request({
      port: this.port, method: 'POST', path: `/api/do?t=${this.token}`,
      headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ action: 'close', opts: {} }),
    }).catch(() => null);
    return this.run.exit(30_000);
  }
}

export async function exists(file) {
  return fs.access(file).then(() => true, () => false);
}

export const DONE = { step: 's_done', pct: 100, done: true, error: '' };
export const REMOVED = { step: 'u_done', pct: 100, done: true, error: '' };
// Every step starts programs under Wine, each start costing seconds.
export const SLOW = { timeout: 300_000 };

/** Everything of Mirvane's that an installation may leave on the machine. */
export async function mirvanesTraces(box) {
  const linux = (file) => box.linuxPath(file);
  const run = await box.registry(RUN_KEY);
  return {
    installFolder: await exists(linux(INSTALL_DIR)),
    dataFolder: await exists(linux(DATA_DIR)),
    startMenuLink: await exists(linux(START_MENU_LINK)),
    desktopLink: await exists(linux(DESKTOP_LINK)),
    runValue: run?.Mirvane !== undefined,
    startupSwitch: (await box.registry(STARTUP_APPROVED_KEY))?.Mirvane !== undefined,
    protocol: (await box.registry(PROTOCOL_KEY)) !== undefined,
    uninstallEntry: (await box.registry(UNINSTALL_KEY)) !== undefined,
  };
}

/**
 * The files a removal run from the installed copy leaves while it ends: its moved copy
 * and the helper that deletes it, beside the install folder, and in the temporary
 * folder, where earlier versions put them; and there the wizard's browser profile,
 * which the wizard removes as it ends. Their Linux paths.
 */
export async function removalFiles(box, temporary = box.linuxPath(`${USER_FOLDER}/Temp`)) {
  const found = [];
  for (const folder of [path.dirname(box.linuxPath(INSTALL_DIR)), temporary]) {
    const names = await fs.readdir(folder).catch(() => []);
    found.push(...names.filter((name) => /^mirvane-((removed|cleanup)-\d+\.exe|setup-ui)$/.test(name)).map((name) => path.join(folder, name)));
  }
  return found;
}

export const NONE = {
  installFolder: false, dataFolder: false, startMenuLink: false, desktopLink: false,
  runValue: false, startupSwitch: false, protocol: false, uninstallEntry: false,
};

/** Whether the stand-in browser was asked, after the first `from` calls, for a window that passes `wanted`. */
export async function windowAsked(box, wanted, what, from = 0) {
  await waitFor(async () => (await box.browserCalls()).slice(from).some(wanted), { timeout: 30_000, what });
}
