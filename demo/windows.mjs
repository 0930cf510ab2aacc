// Shows the Windows flow on this machine: the real Mirvane.exe under Wine, downloaded
// into the Windows user's Downloads folder of a temporary prefix (scripts/demo windows
// prepares it with scripts/wine-prefix and exports its environment), and the site's
// app page in Linux's chromium reading the agent that runs under Wine.
//
// The program opens its windows through the browser registered under App Paths, in
// the prefix the stand-in browser, which records the call and stays alive with its
// command line as a window would. The agent watches its window through Toolhelp,
// which lists only Wine's processes and would never see a Linux chromium; so the
// stand-in holds the window's place and the demo opens the same address in Linux's
// chromium: a window of its own on a display (closing it ends the stand-in, so the
// program sees its window close), a headless page otherwise.
import { spawn } from 'node:child_process';
import { readFileSync } from 'node:fs';
import fs from 'node:fs/promises';
import path from 'node:path';
import { chromium } from 'playwright-core';

import { agentAnswers, processesMatching, startDemoSite, waitFor, windowAddress } from '../tests/support/harness.mjs';
import { INSTALL_FOLDER, SEALED, USER_FOLDER, WineBox } from '../tests/windows/wine_box.mjs';
import { currentGame, say, showSitePage, walkWizard, windowWith } from './steps.mjs';

const display = Boolean(process.env.DISPLAY || process.env.WAYLAND_DISPLAY);
const GAME = 'terraria';
const INVITE = 'DEMO42';
const APP = (site) => `${site}/app/?desktop=windows`;
const INSTALLED = `${USER_FOLDER}/${INSTALL_FOLDER}/Mirvane.exe`;
const SHORTCUTS = [`${USER_FOLDER}/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Mirvane.lnk`,
  `${USER_FOLDER}/Desktop/Mirvane.lnk`];
const DATA_FOLDER = `${USER_FOLDER}/AppData/Local/Mirvane`;
const RUN_KEY = 'Software\\Microsoft\\Windows\\CurrentVersion\\Run';
const PROTOCOL_COMMAND_KEY = 'Software\\Classes\\mirvane\\shell\\open\\command';
const UNINSTALL_KEY = 'Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Mirvane';

// The prefix scripts/wine-prefix made (its WINEPREFIX and HOME lie in one folder, the
// layout of a test's box), used in place: the demo is its only user.
class DemoBox extends WineBox {
  get env() {
    // A stand-in window lives as long as the demo may: until Ctrl-C on a display.
    return { ...super.env, MIRVANE_STANDIN_LIFETIME: display ? '86400' : '600' };
  }
}

async function exists(file) {
  return fs.access(file).then(() => true, () => false);
}

// The address of the first window the program asks for.
async function firstWindow(box) {
  const [call] = await waitFor(() => box.browserCalls().then((calls) => calls.length > 0 && calls),
    { timeout: 60_000, interval: 250, what: 'the first window' });
  return windowAddress(call);
}

// Each window the program asks for, opened in a chromium window of its own; when the
// user closes it, the stand-in that holds its place under Wine ends too.
function mirrorWindows(box, windows) {
  let seen = 0;
  const timer = setInterval(async () => {
    const calls = await box.browserCalls();
    for (; seen < calls.length; seen += 1) windows.push(openChromiumWindow(box, calls[seen], seen));
  }, 500);
  return () => clearInterval(timer);
}

function openChromiumWindow(box, call, index) {
  const args = [`--app=${windowAddress(call)}`, `--user-data-dir=${path.join(box.root, `chromium-${index}`)}`,
    '--no-first-run', '--no-default-browser-check', '--class=Mirvane'];
  // Chromium refuses to run as root without this switch.
  if (process.getuid() === 0) args.unshift('--no-sandbox');
  const window = spawn('/usr/bin/chromium', args, { stdio: 'ignore' });
  say(`a window on ${windowAddress(call)}`);
  window.on('exit', () => endStandIn(box, call));
  return window;
}

// The stand-in's Wine process shows its Windows command line to Linux (padded with
// empty arguments): the one of this prefix with the call's arguments stands for the
// closed window. Other prefixes (a test run's) may hold windows with the same ones.
function endStandIn(box, call) {
  const [standIn] = processesMatching(call[1]).filter(({ pid, argv }) =>
    argv.filter(Boolean).slice(1).join('\0') === call.slice(1).join('\0') && inPrefix(pid, box.prefix));
  if (standIn) process.kill(standIn.pid, 'SIGKILL');
}

function inPrefix(pid, prefix) {
  try {
    return readFileSync(`/proc/${pid}/environ`, 'utf8').split('\0').includes(`WINEPREFIX=${prefix}`);
  } catch {
    return false;
  }
}

// What the installation left on the machine, as Windows keeps it; gives the mirvane
// protocol's command.
async function showInstallation(box) {
  const windowsPath = (linuxStyle) => linuxStyle.replaceAll('/', '\\');
  if (await exists(box.linuxPath(INSTALLED))) say(`the installed copy: ${windowsPath(INSTALLED)}`);
  for (const link of SHORTCUTS) if (await exists(box.linuxPath(link))) say(`a shortcut: ${windowsPath(link)}`);
  const run = await box.registry(RUN_KEY);
  say(`HKCU\\${RUN_KEY}: Mirvane = ${run?.Mirvane ?? '(none: start at sign-in is off)'}`);
  const entry = await box.registry(UNINSTALL_KEY);
  say(`Settings > Apps lists ${entry.DisplayName} ${entry.DisplayVersion}, removed by ${entry.UninstallString}`);
  const { '': command } = await box.registry(PROTOCOL_COMMAND_KEY);
  say(`the mirvane protocol opens with ${command}`);
  return command;
}

// An invite link handed over the way Windows does it for a mirvane:// link: the
// protocol's command from the registry, the link in place of %1. Wine's shell does not
// read the classes under HKCU, so the demo starts that command itself.
async function openInvite(box, command, site) {
  const [, program] = /^"([^"]+)" "%1"$/.exec(command) ?? [];
  if (!program) throw new Error(`the mirvane protocol's command is ${command}`);
  box.start(program, [`mirvane://invite/${INVITE}`]);
  const address = await windowWith(() => box.browserCalls(), `${site}/i/${INVITE}`);
  say(`mirvane://invite/${INVITE} reached the running agent, which opened ${address}`);
}

// The removal as Settings > Apps starts it: the Settings entry's command, the installed
// copy with --uninstall, whose wizard removes everything, its own folder included, and
// with "Keep my sign-in and settings" turned off the data folder too.
async function removeHeadless(box, browser) {
  const { UninstallString: command } = await box.registry(UNINSTALL_KEY);
  const [, program, argument] = /^"([^"]+)" (--uninstall)$/.exec(command) ?? [];
  if (!program) throw new Error(`the Settings entry's command is ${command}`);
  say(`removing it the way Settings > Apps does: ${command}`);
  box.start(program, [argument]);
  const wizard = await windowWith(() => box.browserCalls(), 'http://127.0.0.1:', /mode=uninstall/);
  const page = await browser.newPage({ viewport: { width: 880, height: 600 } });
  await page.goto(wizard);
  await page.locator('[data-o=keep]').click();
  say(`the wizard shows "${await page.locator('h2').textContent()}"; keeping nothing, clicking Uninstall`);
  await page.click('#ub');
  await page.locator('.view.end .seal.good').waitFor({ timeout: 60_000 });
  await waitFor(async () => !(await agentAnswers()), { timeout: 30_000, what: 'the agent to end' });
  await waitFor(async () => {
    const places = [INSTALLED, ...SHORTCUTS, DATA_FOLDER].map((place) => box.linuxPath(place));
    const files = (await Promise.all(places.map(exists))).some(Boolean);
    const keys = await Promise.all([UNINSTALL_KEY, PROTOCOL_COMMAND_KEY].map((key) => box.registry(key)));
    return !files && keys.every((values) => values === undefined) && !(await box.registry(RUN_KEY))?.Mirvane;
  }, { timeout: 30_000, interval: 1_000, what: 'nothing of Mirvane to be left' });
  say('removed: the agent has ended; no copy, install folder, shortcut, value, key or data folder is left');
}

async function walkHeadless(box, site) {
  const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox'] });
  try {
    const wizard = await firstWindow(box);
    say(`the setup wizard is at ${wizard}`);
    await walkWizard(browser, wizard);
    await waitFor(agentAnswers, { timeout: 30_000, what: 'the installed copy to answer on 127.0.0.1:47219' });
    say('the installed copy is the resident agent on 127.0.0.1:47219');
    const command = await showInstallation(box);
    await showSitePage(browser, await windowWith(() => box.browserCalls(), APP(site)), GAME);
    await openInvite(box, command, site);
    await removeHeadless(box, browser);
  } finally {
    await browser.close();
  }
}

async function main() {
  if (await agentAnswers()) throw new Error('an agent already answers on 127.0.0.1:47219; end it first');
  // The download carries the site's address sealed in: the site listens where it says.
  const { server, address: site } = await startDemoSite(new URL(SEALED.site).port);
  const box = new DemoBox(path.dirname(process.env.WINEPREFIX));
  const windows = [];
  let stopMirror = () => {};
  const finish = () => {
    stopMirror();
    for (const window of windows) window.kill('SIGKILL');
    for (const started of box.runs) started.child.kill('SIGKILL');
    server.kill();
  };
  process.once('SIGINT', () => { finish(); process.exit(0); });
  try {
    say(`the demo site runs at ${site}; the Wine prefix is at ${box.prefix}`);
    const exe = await box.layDownload(null, SEALED.exe);
    await box.startGame(`${GAME}.exe`, 86_400);
    say(`starting ${exe} under Wine, as a user would after a download: one exe, the site's address sealed in`);
    say(`${GAME}.exe plays the game`);
    box.start(exe);

    if (display) {
      stopMirror = mirrorWindows(box, windows);
      say('its windows open in chromium: click Install; the site opens when it is done. Ctrl-C ends the demo.');
      await waitFor(agentAnswers, { timeout: 600_000, interval: 500, what: 'the installed copy to answer' });
      await waitFor(async () => (await currentGame()) === GAME, { timeout: 30_000, interval: 500, what: GAME });
      say(`the installed copy is the resident agent; it reports the game "${GAME}"`);
      await openInvite(box, await showInstallation(box), site);
      await new Promise(() => {});
    }

    await walkHeadless(box, site);
    say('done; the prefix and everything in it are removed again');
  } finally {
    finish();
  }
}

main().catch((error) => {
  console.error(`demo: ${error.message}`);
  process.exit(1);
});
