// The installation and removal of the real Mirvane.exe under Wine, as a player on
// Windows meets them: a download from the browser (with its Zone.Identifier mark)
// installs into %LOCALAPPDATA%\Programs\Mirvane with no admin rights, its shortcuts
// and its values under HKCU; an update keeps the choices; the removal, from the
// wizard and from the installed copy as Settings -> Apps starts it, leaves nothing of
// Mirvane's and everything of another program's. Each story runs once in a box of its
// own, and each of its tests checks one thing of one step.
import assert from 'node:assert/strict';
import fs from 'node:fs/promises';
import path from 'node:path';
import { describe, test } from 'node:test';

import { SITE, agentAnswers, request, waitFor } from '../support/harness.mjs';
import { PROFILE, USER_FOLDER, WineBox, once, windowsPath } from './wine_box.mjs';
import {
  COPY, DATA_DIR, DESKTOP_LINK, DONE, INSTALL_DIR, NONE, PROTOCOL_KEY, REMOVED, RUN_KEY, SLOW, START_MENU_LINK,
  STARTUP_APPROVED_KEY, UNINSTALL_KEY, W, WIZARD_ADDRESS, WizardPage, exists, mirvanesTraces, removalFiles,
  windowAsked,
} from './wizard_page.mjs';

const VERSION = process.env.MIRVANE_VERSION;
const CHILD = path.join(process.env.MIRVANE_WINDOWS_BUILD ?? '', 'tests/windows/child.exe');
const ZONE = '[ZoneTransfer]\r\nZoneId=3\r\nHostUrl=https://mirvane.example/download\r\n';

/** A date by the local clock, as the Settings entry's InstallDate gives it: yyyymmdd. */
function localDate(at = new Date()) {
  const two = (n) => String(n).padStart(2, '0');
  return `${at.getFullYear()}${two(at.getMonth() + 1)}${two(at.getDate())}`;
}

/** What the files of a folder, its subfolders' included, take together: KiB rounded up. */
async function folderKiB(folder) {
  let bytes = 0;
  for (const entry of await fs.readdir(folder, { recursive: true, withFileTypes: true })) {
    if (entry.isFile()) bytes += (await fs.stat(path.join(entry.parentPath, entry.name))).size;
  }
  return Math.ceil(bytes / 1024);
}

/**
 * The Settings entry of an installation of the copy from the install folder, made
 * between the dates `since` and now; its URLInfoAbout the site.
 */
async function settingsEntry(box, since) {
  const { InstallDate, ...entry } = await box.registry(UNINSTALL_KEY);
  assert.ok([since, localDate()].includes(InstallDate), `InstallDate ${InstallDate} is the day of the installation`);
  assert.deepEqual(entry, {
    DisplayName: 'Mirvane',
    DisplayVersion: VERSION,
    Publisher: 'Mirvane',
    DisplayIcon: `${COPY},0`,
    InstallLocation: W(INSTALL_DIR),
    UninstallString: `"${COPY}" --uninstall`,
    QuietUninstallString: `"${COPY}" --uninstall --quiet`,
    URLInfoAbout: SITE,
    EstimatedSize: await folderKiB(box.linuxPath(INSTALL_DIR)),
    NoModify: 1,
    NoRepair: 1,
  });
}

async function installed(box, opts) {
  const wizard = await WizardPage.open(box, await download(box));
  const status = await wizard.act('install', { launch: false, ...opts });
  assert.deepEqual(status, DONE);
  return wizard;
}

// The download as a browser leaves it: Mirvane.exe with site.url and the mark of the
// web (under Wine a stream is a file of its own, named as Windows names the stream).
async function download(box) {
  const exe = await box.layDownload(SITE);
  await fs.writeFile(`${box.linuxPath(exe)}:Zone.Identifier`, ZONE);
  return exe;
}

describe('a download installs', () => {
  const box = WineBox.forSuite();
  const app = `--app=${SITE}/app/?desktop=windows`;

  const installation = once(async () => {
    const since = localDate();
    const exe = await download(box());
    // Wine's copy carries no stream, as Windows' would: one lies on the copy's name.
    await fs.mkdir(box().linuxPath(INSTALL_DIR), { recursive: true });
    await fs.writeFile(`${box().linuxPath(COPY)}:Zone.Identifier`, ZONE);
    const wizard = await WizardPage.open(box(), exe);
    const offered = (await wizard.info()).stored;
    const status = await wizard.act('install',
      { autostart: true, games: false, desktop: true, startmenu: true, launch: true });
    return { exe, wizard, offered, status, since };
  });

  // The installed copy starts as the companion, and the wizard ends with its window.
  const companion = once(async () => {
    const { wizard } = await installation();
    const exit = await wizard.run.exit(30_000);
    await waitFor(agentAnswers, { timeout: 60_000, what: 'the installed agent' });
    return exit;
  });

  // Read back from the machine for the already-installed view.
  const again = once(async () => {
    await companion();
    return WizardPage.open(box(), (await installation()).exe);
  });

  test('the page offers the usual choices, and the installation ends done', SLOW, async () => {
    const { offered, status } = await installation();
    assert.deepEqual(offered, { autostart: false, desktop: true, games: true, launch: true, startmenu: true });
    assert.deepEqual(status, DONE);
  });

  test('the copy is the download without its mark of the web, with its site beside it', SLOW, async () => {
    const { exe } = await installation();
    assert.deepEqual(await fs.readFile(box().linuxPath(COPY)), await fs.readFile(box().linuxPath(exe)));
    assert.equal(await exists(`${box().linuxPath(COPY)}:Zone.Identifier`), false, 'the mark of the web is gone');
    assert.equal(await exists(`${box().linuxPath(exe)}:Zone.Identifier`), true, 'the download is left as it was');
    // A copy that carries no sealed site finds its own beside itself, data folder or not.
    assert.deepEqual((await fs.readdir(box().linuxPath(INSTALL_DIR))).sort(), ['Mirvane.exe', 'site.url']);
    assert.equal(await fs.readFile(path.join(box().linuxPath(INSTALL_DIR), 'site.url'), 'utf8'), `${SITE}\n`);
  });

  test('the data folder holds the site and the choices', SLOW, async () => {
    await installation();
    const data = box().linuxPath(DATA_DIR);
    assert.equal(await fs.readFile(path.join(data, 'site.url'), 'utf8'), `${SITE}\n`);
    assert.deepEqual(JSON.parse(await fs.readFile(path.join(data, 'prefs.json'), 'utf8')),
      { games: false, autostart: true, last_check: 0, lang: '', desktop: true, startmenu: true });
  });

  test('the start at login, the protocol and the removal entry are the current user\'s alone', SLOW, async () => {
    await installation();
    assert.deepEqual(await box().registry(RUN_KEY), { Mirvane: `"${COPY}" --autostart` });
    assert.deepEqual(await box().registry(PROTOCOL_KEY), { '': 'URL:Mirvane', 'URL Protocol': '' });
    assert.deepEqual(await box().registry(`${PROTOCOL_KEY}\\DefaultIcon`), { '': `"${COPY}",0` });
    assert.deepEqual(await box().registry(`${PROTOCOL_KEY}\\shell\\open\\command`), { '': `"${COPY}" "%1"` });
    await settingsEntry(box(), (await installation()).since);
    // Nothing for every user: the machine's classes have no mirvane key.
    assert.equal(await box().registryAt('HKEY_LOCAL_MACHINE\\Software\\Classes\\mirvane'), undefined);
  });

  test('the Start menu and the desktop have their shortcuts', SLOW, async () => {
    await installation();
    assert.ok(await exists(box().linuxPath(START_MENU_LINK)));
    assert.ok(await exists(box().linuxPath(DESKTOP_LINK)));
  });

  test('the installed copy starts as the companion with its app window, and the wizard ends', SLOW, async () => {
    assert.equal((await companion()).code, 0);
    await windowAsked(box(), (call) => call[1] === app && call.includes(`--user-data-dir=${PROFILE}`), 'the app window');
  });

  // Windows keeps a process's working folder open: a browser working in Downloads or
  // in the install folder would keep the user, or the removal, from deleting it.
  test('the wizard\'s window and the companion\'s work in the system folder, never where their program lies', SLOW, async () => {
    await companion();
    await windowAsked(box(), (call) => call[1] === app, 'the app window');
    const runs = await box().browserRuns();
    assert.ok(runs.some((run) => WIZARD_ADDRESS.test(run.argv[1])), "the wizard's window");
    assert.deepEqual([...new Set(runs.map((run) => run.cwd.toLowerCase()))], ['c:\\windows\\system32']);
  });

  test('the protocol\'s command hands a link to the running copy', SLOW, async () => {
    await companion();
    // The shell would run the protocol's command with the link for %1 (Wine does not
    // read HKCU's classes for links).
    const command = await box().registry(`${PROTOCOL_KEY}\\shell\\open\\command`);
    const [, program, rest] = /^"([^"]+)" (.*)$/.exec(command['']);
    assert.equal(rest, '"%1"');
    const link = box().start(program, ['mirvane://invite/AB12cd']);
    assert.equal((await link.exit(60_000)).code, 0);
    await windowAsked(box(), (call) => call[1] === `--app=${SITE}/i/AB12cd`, "the invite's window");
  });

  test('a later wizard reads the installation back', SLOW, async () => {
    const info = await (await again()).info();
    assert.deepEqual([info.installed, info.installed_version, info.stored],
      [true, VERSION, { autostart: true, desktop: true, games: false, launch: true, startmenu: true }]);
  });

  test('open, from the already-installed view, has the running copy open its window and ends the wizard', SLOW, async () => {
    const wizard = await again();
    const windows = (await box().browserCalls()).length;
    await request({
      port: wizard.port, method: 'POST', path: `/api/do?t=${wizard.token}`,
      headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ action: 'open', opts: {} }),
    });
    assert.equal((await wizard.run.exit(30_000)).code, 0);
    await windowAsked(box(), (call) => call[1] === app, 'the window that open asks for', windows);
  });
});

describe('an update and the removals', () => {
  const box = WineBox.forSuite();
  const chosen = { autostart: true, games: true, desktop: false, startmenu: true };
  // Task Manager's Startup apps turns start at sign-in off as Windows 10 and 11 write
  // it: the first byte 03, then the time it was switched.
  const switchedOff = '03000000d2b9f7a1e3c8da01';

  // An installed copy running as the companion, with its window.
  const agent = once(async () => {
    (await installed(box(), chosen)).run.child.kill('SIGKILL');
    const started = box().start(COPY);
    await waitFor(agentAnswers, { timeout: 60_000, what: 'the installed agent' });
    await windowAsked(box(), (call) => call.includes(`--user-data-dir=${PROFILE}`), 'the app window');
    return started;
  });

  // The user turns Mirvane off in Task Manager; then the update, with the choices the
  // page reads back; the agent quits for it.
  const update = once(async () => {
    await agent();
    await box().reg(['add', `HKCU\\${STARTUP_APPROVED_KEY}`, '/v', 'Mirvane', '/t', 'REG_BINARY', '/d', switchedOff, '/f']);
    const wizard = await WizardPage.open(box(), await download(box()));
    const { stored } = await wizard.info();
    const status = await wizard.act('install', { ...stored, launch: false });
    return { wizard, stored, status };
  });

  // Another program's things, some under Mirvane's names, then the removal that keeps
  // the data, while the app's window is open: it is asked to close.
  const other = () => windowsPath(path.join(box().root, 'other.exe'));
  const removal = once(async () => {
    const { wizard } = await update();
    const shortcut = box().start(windowsPath(CHILD), ['shortcut', W(DESKTOP_LINK), other()]);
    assert.equal((await shortcut.exit(60_000)).code, 0);
    await box().setRegistry(RUN_KEY, 'Other', `"${other()}"`);
    await box().setRegistry(`${PROTOCOL_KEY}\\shell\\open\\command`, '', `"${other()}" "%1"`);
    await box().setRegistry('Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Other', 'DisplayName', 'Other');
    const windows = (await box().browserCalls()).length;
    const window = box().start(COPY);
    await waitFor(async () => (await box().browserCalls()).length > windows, { timeout: 60_000, what: 'the app window again' });
    const status = await wizard.act('uninstall', { keep: true });
    return { window, status };
  });

  test('the update\'s page offers the choices made before, start at sign-in as Task Manager turned it off', SLOW, async () => {
    assert.deepEqual((await update()).stored, { ...chosen, autostart: false, launch: true });
  });

  test('the update replaces the running copy, which quits for it', SLOW, async () => {
    const { status } = await update();
    assert.equal(status.error, '');
    assert.equal((await (await agent()).exit(30_000)).code, 0);
    assert.deepEqual((await fs.readdir(box().linuxPath(INSTALL_DIR))).sort(), ['Mirvane.exe', 'site.url']);
  });

  test('the update keeps the choices, on the machine and in the page', SLOW, async () => {
    const { wizard } = await update();
    // Off, as the page's off leaves it: no Run value; Task Manager's switch as the user left it.
    assert.deepEqual(await mirvanesTraces(box()), {
      ...NONE, installFolder: true, dataFolder: true, startMenuLink: true, startupSwitch: true, protocol: true,
      uninstallEntry: true,
    });
    assert.equal((await box().registry(STARTUP_APPROVED_KEY)).Mirvane, switchedOff);
    assert.deepEqual((await wizard.info()).stored, { ...chosen, autostart: false, launch: true });
  });

  test('the removal that keeps the data ends done and closes the app window', SLOW, async () => {
    const { window, status } = await removal();
    assert.deepEqual(status, REMOVED);
    assert.equal((await window.exit(30_000)).code, 0);
  });

  test('the removal leaves the data folder and every other program\'s things', SLOW, async () => {
    await removal();
    assert.deepEqual(await mirvanesTraces(box()), { ...NONE, dataFolder: true, desktopLink: true, protocol: true });
    assert.equal(await fs.readFile(path.join(box().linuxPath(DATA_DIR), 'site.url'), 'utf8'), `${SITE}\n`);
    assert.deepEqual(await box().registry(RUN_KEY), { Other: `"${other()}"` });
    assert.deepEqual(await box().registry(`${PROTOCOL_KEY}\\shell\\open\\command`), { '': `"${other()}" "%1"` });
    assert.equal((await box().registry('Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Other')).DisplayName, 'Other');
  });

  test('a later removal, without keep, takes the data folder too', SLOW, async () => {
    await removal();
    // One wizard at a time: the one that removed ends first.
    assert.equal((await (await update()).wizard.close()).code, 0);
    const later = await WizardPage.open(box(), await download(box()), ['--uninstall']);
    assert.equal((await later.act('uninstall', { keep: false })).error, '');
    assert.deepEqual(await mirvanesTraces(box()), { ...NONE, desktopLink: true, protocol: true });
  });
});

describe('--uninstall from the installed copy, as Settings starts it', () => {
  const box = WineBox.forSuite();
  const opts = { autostart: true, desktop: true, startmenu: true, launch: false };
  const otherLink = `${USER_FOLDER}/Desktop/Other.lnk`;

  // Another program's shortcut under Mirvane's name stops the installation at its step.
  const stopped = once(async () => {
    const other = windowsPath(path.join(box().root, 'other.exe'));
    const shortcut = box().start(windowsPath(CHILD), ['shortcut', W(DESKTOP_LINK), other]);
    assert.equal((await shortcut.exit(60_000)).code, 0);
    const setup = await WizardPage.open(box(), await download(box()));
    return { setup, status: await setup.act('install', opts) };
  });

  // Once the user has moved it away, Try again.
  const retried = once(async () => {
    const { setup } = await stopped();
    await fs.rename(box().linuxPath(DESKTOP_LINK), box().linuxPath(otherLink));
    const status = await setup.act('install', opts);
    setup.run.child.kill('SIGKILL');
    await setup.run.exit(10_000);
    return status;
  });

  const removal = once(async () => {
    await retried();
    const wizard = await WizardPage.open(box(), COPY, ['--uninstall']);
    const { mode } = await wizard.info();
    return { wizard, mode, status: await wizard.act('uninstall', { keep: false }) };
  });

  test('another program\'s shortcut under Mirvane\'s name stops the installation at its step', SLOW, async () => {
    assert.deepEqual((await stopped()).status, {
      step: 's_short', pct: 65, done: false, error: `e_short|${DESKTOP_LINK}: not Mirvane's shortcut, left in place`,
    });
  });

  test('once it is moved away, Try again finishes', SLOW, async () => {
    assert.equal((await retried()).error, '');
  });

  test('the installed copy opens the removal, which leaves nothing of Mirvane\'s', SLOW, async () => {
    const { mode, status } = await removal();
    assert.equal(mode, 'uninstall');
    assert.deepEqual(status, REMOVED);
    assert.deepEqual(await mirvanesTraces(box()), NONE);
    assert.ok(await exists(box().linuxPath(otherLink)), "the other program's shortcut stays");
  });

  test('within a minute of the wizard\'s end, neither the moved copy nor its helper is left', SLOW, async () => {
    const { wizard } = await removal();
    assert.equal((await wizard.close()).code, 0);
    await waitFor(async () => (await removalFiles(box())).length === 0, { timeout: 60_000, what: 'the removal\'s files to go' });
  });
});

describe('--install --quiet and --uninstall --quiet, as deployment tools run them', () => {
  const box = WineBox.forSuite();
  const otherLink = `${USER_FOLDER}/Desktop/Other.lnk`;
  let runs = 0;

  /** Runs exe with args to its end: its status and what it wrote on standard output and error. */
  async function quietly(exe, args) {
    const output = path.join(box().root, `output-${(runs += 1)}.txt`);
    const { code } = await box().start(exe, args, { output }).exit(120_000);
    return { code, output: await fs.readFile(output, 'utf8') };
  }

  // A download that knows no site has nothing to install with; nobody is there to
  // close a message box, so it must not wait for one.
  const siteless = once(async () => quietly(await box().layDownload(null), ['--install', '--quiet']));

  // Another program's shortcut under Mirvane's name stops the installation at its step.
  const refused = once(async () => {
    await siteless();
    const other = windowsPath(path.join(box().root, 'other.exe'));
    const shortcut = box().start(windowsPath(CHILD), ['shortcut', W(DESKTOP_LINK), other]);
    assert.equal((await shortcut.exit(60_000)).code, 0);
    return quietly(await download(box()), ['--install', '--quiet']);
  });

  // Once it is moved away, the same command again. The copy from the failed run is
  // there, so the choices are read back from the machine, as the already-installed
  // view reads them: no Desktop shortcut of Mirvane's, so none is made; the rest are
  // the defaults.
  const installed = once(async () => {
    await refused();
    await fs.rename(box().linuxPath(DESKTOP_LINK), box().linuxPath(otherLink));
    const since = localDate();
    return { since, ...(await quietly(await download(box()), ['--install', '--quiet'])) };
  });

  // The user changes the choices on the page; a later quiet update keeps them.
  const updated = once(async () => {
    await installed();
    const wizard = await WizardPage.open(box(), await download(box()));
    assert.deepEqual(await wizard.act('install',
      { autostart: true, games: false, desktop: false, startmenu: true, launch: false }), DONE);
    // Closed as the user closes it: its profile goes with it, and so does the lock
    // that a quiet setup beside it would meet.
    assert.equal((await wizard.close()).code, 0);
    return quietly(await download(box()), ['--install', '--quiet']);
  });

  // The Settings entry's quiet command, as a tool runs it, with no site address left
  // anywhere: the removal needs none.
  const removed = once(async () => {
    await updated();
    for (const folder of [DATA_DIR, INSTALL_DIR]) await fs.rm(path.join(box().linuxPath(folder), 'site.url'), { force: true });
    const [, program, rest] = /^"([^"]+)" (.*)$/.exec((await box().registry(UNINSTALL_KEY)).QuietUninstallString);
    return quietly(program, rest.split(' '));
  });

  test('without a site address the installation fails at once, with the message on standard error', SLOW, async () => {
    const { code, output } = await siteless();
    assert.equal(code, 3);
    assert.equal(output, 'Mirvane: site adresi bulunamad\u0131. L\u00fctfen uygulamay\u0131 sitenin \u0130ndir sayfas\u0131ndan yeniden indir.\r\n');
    assert.deepEqual(await mirvanesTraces(box()), NONE);
  });

  test('a failed step gives status 1, one line naming it, and leaves what the page would', SLOW, async () => {
    const { code, output } = await refused();
    assert.equal(code, 1);
    assert.equal(output, `Mirvane: the installation failed: e_short: ${DESKTOP_LINK}: not Mirvane's shortcut, left in place\r\n`);
    // The page's installation stops at the same step: the copy and the choices in
    // place, the Start menu's shortcut made, nothing registered.
    assert.deepEqual(await mirvanesTraces(box()),
      { ...NONE, installFolder: true, dataFolder: true, startMenuLink: true, desktopLink: true });
  });

  test('the quiet installation ends with status 0 and installs with the choices the page would offer', SLOW, async () => {
    const { code, output } = await installed();
    assert.deepEqual({ code, output }, { code: 0, output: '' });
    assert.deepEqual(await mirvanesTraces(box()), { ...NONE, installFolder: true, dataFolder: true,
      startMenuLink: true, protocol: true, uninstallEntry: true });
    assert.deepEqual(JSON.parse(await fs.readFile(path.join(box().linuxPath(DATA_DIR), 'prefs.json'), 'utf8')),
      { games: true, autostart: false, last_check: 0, lang: '', desktop: false, startmenu: true });
    assert.equal(await fs.readFile(path.join(box().linuxPath(DATA_DIR), 'site.url'), 'utf8'), `${SITE}\n`);
  });

  test('its Settings entry carries the date, the quiet removal and the folder\'s size', SLOW, async () => {
    await settingsEntry(box(), (await installed()).since);
  });

  test('a quiet update keeps the choices made on the page', SLOW, async () => {
    const { code, output } = await updated();
    assert.deepEqual({ code, output }, { code: 0, output: '' });
    assert.deepEqual(await box().registry(RUN_KEY), { Mirvane: `"${COPY}" --autostart` });
    assert.equal(await exists(box().linuxPath(DESKTOP_LINK)), false, 'no Desktop shortcut, as chosen');
    assert.equal(await exists(box().linuxPath(START_MENU_LINK)), true);
    assert.equal(JSON.parse(await fs.readFile(path.join(box().linuxPath(DATA_DIR), 'prefs.json'), 'utf8')).games, false);
  });

  test('the quiet removal ends with status 0 and leaves only the data folder, as the page\'s default keeps it', SLOW, async () => {
    const { code, output } = await removed();
    assert.deepEqual({ code, output }, { code: 0, output: '' });
    assert.deepEqual(await mirvanesTraces(box()), { ...NONE, dataFolder: true });
    assert.ok(await exists(path.join(box().linuxPath(DATA_DIR), 'prefs.json')));
    assert.ok(await exists(box().linuxPath(otherLink)), "the other program's shortcut stays");
    await waitFor(async () => (await removalFiles(box())).length === 0, { timeout: 60_000, what: 'the removal\'s files to go' });
  });

  // After the removal that kept the data folder, nothing of Mirvane's is on the
  // machine but that folder: a new download's wizard, then a quiet installation.
  const reinstalled = once(async () => {
    await removed();
    const wizard = await WizardPage.open(box(), await download(box()));
    const info = await wizard.info();
    assert.equal((await wizard.close()).code, 0);
    return { info, ...(await quietly(await download(box()), ['--install', '--quiet'])) };
  });

  test('after the removal that kept the data, a new wizard offers the choices last made', SLOW, async () => {
    const { info } = await reinstalled();
    assert.deepEqual([info.installed, info.stored],
      [false, { autostart: true, games: false, desktop: false, startmenu: true, launch: true }]);
  });

  test('and a quiet installation takes them', SLOW, async () => {
    const { code, output } = await reinstalled();
    assert.deepEqual({ code, output }, { code: 0, output: '' });
    assert.deepEqual(await box().registry(RUN_KEY), { Mirvane: `"${COPY}" --autostart` });
    assert.equal(await exists(box().linuxPath(DESKTOP_LINK)), false, 'no Desktop shortcut, as chosen');
    assert.equal(await exists(box().linuxPath(START_MENU_LINK)), true);
  });

  test('no quiet run showed a window or started the program', SLOW, async () => {
    await removed();
    // The story's only windows are the wizards' pages: the change of choices, the look after the removal.
    const windows = (await box().browserCalls()).filter((call) => !WIZARD_ADDRESS.test(call[1]));
    assert.deepEqual(windows, []);
  });
});

// The temporary folder on a second disk (a drive letter mapped to another file system):
// the running copy moves beside the install folder, on its own disk, so the removal
// from Settings ends as on one disk.
describe('--uninstall from the installed copy, with the temporary folder on another disk', () => {
  const box = WineBox.forSuite();

  const removal = once(async () => {
    const drive = await box().addDrive('d');
    await fs.mkdir(path.join(drive, 'Temp'));
    for (const name of ['TEMP', 'TMP']) await box().reg(['add', 'HKCU\\Environment', '/v', name, '/d', 'D:\\Temp', '/f']);
    const { code } = await box().start(await download(box()), ['--install', '--quiet']).exit(120_000);
    assert.equal(code, 0);
    const wizard = await WizardPage.open(box(), COPY, ['--uninstall']);
    return { drive, wizard, status: await wizard.act('uninstall', { keep: false }) };
  });

  test('the removal ends done and leaves nothing of Mirvane\'s, on either disk', SLOW, async () => {
    const { drive, wizard, status } = await removal();
    const calls = await box().browserCalls();
    const onD = (call) => call.some((arg) => /^--user-data-dir=D:[\\/]Temp[\\/]/i.test(arg));
    assert.ok(calls.some(onD), `the wizard's window keeps its profile on the second disk: ${JSON.stringify(calls)}`);
    assert.deepEqual(status, REMOVED);
    assert.deepEqual(await mirvanesTraces(box()), NONE);
    assert.equal((await wizard.close()).code, 0);
    const temporary = path.join(drive, 'Temp');
    await waitFor(async () => (await removalFiles(box(), temporary)).length === 0, { timeout: 60_000, what: 'the removal\'s files to go' });
  });
});
